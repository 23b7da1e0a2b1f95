#pragma once
#include <QString>
#include <QStringList>
#include <string>
#include <vector>

// A PostgreSQL server of its own for a test: initdb in a temporary folder,
// listening only on a Unix socket there. Running as root, the server's
// programs run as the user postgres (initdb refuses root). A role
// `technician` owns database `depot`; its password is in a PGPASSFILE this
// helper writes and names in the environment while it lives.
class TPostgresServer {
  public:
    TPostgresServer();
    ~TPostgresServer();
    TPostgresServer(const TPostgresServer&) = delete;
    TPostgresServer& operator=(const TPostgresServer&) = delete;

    // Why the server is not running, or empty while it is.
    const std::string& Problem() const { return m_Problem; }
    // [History] Database for the depot: postgresql:///depot?host=<folder>&user=technician
    QString Uri() const;
    // Where the server's socket is: the host of a connection of the test's own.
    const QString& SocketFolder() const { return m_Folder; }
    bool Stop();
    bool Start();
    // Each row's columns as text, run as the administrator; empty on failure
    // (the failure is a test failure).
    std::vector<QStringList> Query(const QString& sql);

  private:
    bool Run(const QStringList& arguments, std::string* output = nullptr);

    std::string m_Problem;
    QString m_BinDir;
    QString m_Folder;
    QString m_SavedPassFile;
    bool m_HadPassFile = false;
    bool m_AsPostgresUser = false;
    bool m_Running = false;
};
