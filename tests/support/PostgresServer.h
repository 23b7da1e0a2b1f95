#pragma once
#include <QString>
#include <QStringList>
#include <string>
#include <vector>

// A PostgreSQL server of its own for a test: initdb in a temporary folder,
// listening only on a Unix socket there. Running as root, the server's
// programs run as the user postgres (initdb refuses root). The login `owner`
// owns database `depot`; `technician` and `station_b` are stations (granted
// brantwick_station only), `reader` reads (brantwick_reader). Their passwords
// are in a PGPASSFILE this helper writes and names in the environment while
// it lives.
class TPostgresServer {
  public:
    enum TDepotState {
        dsReady, // the owner made the schema, each login has its role
        dsEmpty, // the database and the logins, nothing else
    };
    explicit TPostgresServer(TDepotState state = dsReady);
    ~TPostgresServer();
    TPostgresServer(const TPostgresServer&) = delete;
    TPostgresServer& operator=(const TPostgresServer&) = delete;

    // Why the server is not running, or empty while it is.
    const std::string& Problem() const { return m_Problem; }
    // [History] Database for the depot: postgresql:///depot?host=<folder>&user=<login>
    QString Uri(const QString& login = "technician") const;
    // Where the server's socket is: the host of a connection of the test's own.
    const QString& SocketFolder() const { return m_Folder; }
    bool Stop();
    bool Start();
    // Each row's columns as text, run as the administrator (or `login`);
    // empty on failure (the failure is a test failure).
    std::vector<QStringList> Query(const QString& sql, const QString& login = "admin");
    // Each statement in turn on one connection; the last one's rows.
    std::vector<QStringList> Query(const QStringList& statements, const QString& login);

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
