#pragma once
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QUrlQuery>
#include <string>

// A second connection to the test's depot holding table `updates` in ACCESS
// EXCLUSIVE mode, so that every station's statement on it waits, until
// Release or the end of its life.
class TDepotTableLock {
  public:
    // `depotUri`: TPostgresServer::Uri(); the administrator's password is in
    // the PGPASSFILE the server names.
    explicit TDepotTableLock(const QString& depotUri) {
        m_Database = QSqlDatabase::addDatabase("QPSQL", "depot-table-lock");
        m_Database.setHostName(QUrlQuery(QUrl(depotUri)).queryItemValue("host"));
        m_Database.setDatabaseName("depot");
        m_Database.setUserName("admin");
        if (!m_Database.open()) {
            Problem = m_Database.lastError().text().toStdString();
            return;
        }
        QSqlQuery query(m_Database);
        if (!query.exec("BEGIN") ||
            !query.exec("LOCK TABLE updates IN ACCESS EXCLUSIVE MODE NOWAIT"))
            Problem = query.lastError().text().toStdString();
    }
    ~TDepotTableLock() {
        Release();
        m_Database = QSqlDatabase();
        QSqlDatabase::removeDatabase("depot-table-lock");
    }
    TDepotTableLock(const TDepotTableLock&) = delete;
    TDepotTableLock& operator=(const TDepotTableLock&) = delete;

    void Release() {
        if (!m_Database.isOpen())
            return;
        QSqlQuery(m_Database).exec("ROLLBACK");
        m_Database.close();
    }

    // Why the lock is not held, or empty.
    std::string Problem;

  private:
    QSqlDatabase m_Database;
};
