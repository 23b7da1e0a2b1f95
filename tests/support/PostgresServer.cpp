/*
 * Sets up a throwaway PostgreSQL cluster in a temporary folder, serves it over a Unix socket there
 * and deletes it at the end. The constructor works in a fixed order: find the server programs,
 * make the folder, run initdb, point PGPASSFILE at a generated password file, start the server,
 * then create the logins and the depot database. The first setup step that fails leaves its reason
 * in m_Problem and ends the constructor, while failed SQL is reported as a test failure by Query.
 * Uri and Query both give the folder as the host, which libpq takes as a socket directory.
 */
#include "tests/support/PostgresServer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>
#include <cstdlib>
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include "history/DepotSchema.h"

namespace {

const char AdminPassword[] = "admin-secret";
// Every login's password is its name's: they reach libpq through the
// PGPASSFILE, as a depot's would.
const char* const Logins[] = {"owner", "technician", "station_b", "reader"};
// Gives each Query call a connection name of its own, since Qt replaces a connection when a name
// is added again.
int ConnectionCount = 0;

QString LatestBinDir() {
    const QDir versions("/usr/lib/postgresql");
    QStringList found;
    for (const QString& version : versions.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (QFile::exists(versions.filePath(version + "/bin/initdb")))
            found << versions.filePath(version + "/bin");
    // Shorter paths come first and equal lengths compare as text, so 9 sorts before 16 and 15
    // before 16; back() then yields 16.
    std::sort(found.begin(), found.end(), [](const QString& a, const QString& b) {
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    return found.isEmpty() ? QString() : found.back();
}

bool WriteFile(const QString& path, const QByteArray& text, QFile::Permissions permissions) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size() &&
           file.setPermissions(permissions);
}

} // namespace

TPostgresServer::TPostgresServer(TDepotState state) {
    m_BinDir = LatestBinDir();
    if (m_BinDir.isEmpty()) {
        m_Problem = "PostgreSQL's server programs (/usr/lib/postgresql/<version>/bin/initdb) are "
                    "missing: scripts/install-deps installs the package postgresql";
        return;
    }
    QByteArray pattern = QDir::tempPath().toUtf8() + "/brantwick-pg.XXXXXX";
    if (!::mkdtemp(pattern.data())) {
        m_Problem = "no temporary folder";
        return;
    }
    // mkdtemp has replaced the X's in place, so pattern now holds the real path.
    m_Folder = QString::fromUtf8(pattern);
    // PostgreSQL refuses to run as root, so Run then switches to the user postgres. That user must
    // own the folder, because mkdtemp opens it to its owner alone.
    m_AsPostgresUser = ::geteuid() == 0;
    if (m_AsPostgresUser) {
        const passwd* user = ::getpwnam("postgres");
        if (!user || ::chown(pattern.constData(), user->pw_uid, user->pw_gid) != 0) {
            m_Problem = "running as root, and there is no user postgres to run the server as";
            return;
        }
    }
    const QString passwordFile = m_Folder + "/admin-password";
    if (!WriteFile(passwordFile, AdminPassword, QFile::ReadOwner | QFile::WriteOwner) ||
        (m_AsPostgresUser &&
         ::chown(passwordFile.toUtf8().constData(), ::getpwnam("postgres")->pw_uid, 0) != 0)) {
        m_Problem = "cannot write the administrator's password file";
        return;
    }
    std::string output;
    if (!Run({m_BinDir + "/initdb", "-D", m_Folder + "/data", "-U", "admin", "--auth=scram-sha-256",
              "--pwfile=" + passwordFile, "--locale=C", "-E", "UTF8", "--no-sync"},
             &output)) {
        m_Problem = "initdb failed: " + output;
        return;
    }
    // The technician's password reaches libpq the way a depot's would.
    m_HadPassFile = std::getenv("PGPASSFILE") != nullptr;
    // Copied now, because the setenv below may invalidate the pointer getenv returned.
    if (m_HadPassFile)
        m_SavedPassFile = QString::fromLocal8Bit(std::getenv("PGPASSFILE"));
    const QString passFile = m_Folder + "/pgpass";
    // The fields are host, port, database, user and password, and a star matches anything. libpq
    // ignores the file when group or others have access, hence the owner-only permissions below.
    QByteArray passwords = QByteArray("*:*:*:admin:") + AdminPassword + "\n";
    for (const char* login : Logins)
        passwords += QByteArray("*:*:*:") + login + ":" + login + "-secret\n";
    if (!WriteFile(passFile, passwords, QFile::ReadOwner | QFile::WriteOwner)) {
        m_Problem = "cannot write the password file";
        return;
    }
    ::setenv("PGPASSFILE", passFile.toLocal8Bit().constData(), 1);
    if (!Start())
        return;
    // The depot's owner makes the roles stations are granted.
    for (const char* login : Logins)
        Query(QString("CREATE ROLE %1 LOGIN PASSWORD '%1-secret'%2")
                  .arg(login, QString(login) == "owner" ? " CREATEROLE" : ""));
    // Stands in a call of its own because CREATE DATABASE cannot run inside a transaction, and
    // comes before anything that connects to depot.
    Query("CREATE DATABASE depot OWNER owner");
    // dsEmpty ends here, with the logins and a depot database on which DepotInitStatements has not
    // run.
    if (state == dsEmpty)
        return;
    // As a depot's lead sets one up: the owner's schema, each login its role.
    Query(QStringList{"BEGIN"} + DepotInitStatements() + QStringList{"COMMIT"}, "owner");
    Query(QString("GRANT %1 TO technician, station_b").arg(DepotStationRole));
    Query(QString("GRANT %1 TO reader").arg(DepotReaderRole));
}

TPostgresServer::~TPostgresServer() {
    // The server has to be down before its data folder is removed from under it.
    if (m_Running)
        Stop();
    if (m_HadPassFile)
        ::setenv("PGPASSFILE", m_SavedPassFile.toLocal8Bit().constData(), 1);
    else
        ::unsetenv("PGPASSFILE");
    if (!m_Folder.isEmpty())
        QDir(m_Folder).removeRecursively();
}

bool TPostgresServer::Run(const QStringList& arguments, std::string* output) {
    QProcess process;
    // Error output is merged in, so that m_Problem can quote what the tool complained about.
    process.setProcessChannelMode(QProcess::MergedChannels);
    QStringList command = arguments;
    if (m_AsPostgresUser)
        command = QStringList{"/usr/sbin/runuser", "-u", "postgres", "--"} + command;
    process.start(command.front(), command.mid(1));
    const bool finished = process.waitForFinished(120000);
    if (output)
        *output = process.readAll().toStdString();
    return finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

QString TPostgresServer::Uri(const QString& login) const {
    return "postgresql:///depot?host=" + m_Folder + "&user=" + login;
}

bool TPostgresServer::Start() {
    std::string output;
    // The -w makes pg_ctl wait until the server accepts connections, so a Query may follow at
    // once. With no listen address there is no TCP port to clash with another server.
    if (!Run({m_BinDir + "/pg_ctl", "-D", m_Folder + "/data", "-l", m_Folder + "/server.log", "-w",
              "-o",
              "-c listen_addresses='' -c unix_socket_directories='" + m_Folder + "' -c fsync=off",
              "start"},
             &output)) {
        QFile log(m_Folder + "/server.log");
        log.open(QIODevice::ReadOnly);
        m_Problem = "the server did not start: " + output + log.readAll().toStdString();
        return false;
    }
    m_Running = true;
    return true;
}

bool TPostgresServer::Stop() {
    // Fast mode disconnects open clients instead of waiting for them. If pg_ctl fails, m_Running
    // stays true and the destructor tries again.
    m_Running = !Run({m_BinDir + "/pg_ctl", "-D", m_Folder + "/data", "-m", "fast", "-w", "stop"});
    return !m_Running;
}

std::vector<QStringList> TPostgresServer::Query(const QString& sql, const QString& login) {
    return Query(QStringList{sql}, login);
}

std::vector<QStringList> TPostgresServer::Query(const QStringList& statements,
                                                const QString& login) {
    // The first statement picks the database for the whole list, so the list must not be empty.
    // Roles and the database itself are created from postgres, as depot does not exist yet.
    const QString& sql = statements.front();
    std::vector<QStringList> rows;
    const QString name = QString("postgres-server-%1").arg(ConnectionCount++);
    {
        QSqlDatabase database = QSqlDatabase::addDatabase("QPSQL", name);
        database.setHostName(m_Folder);
        database.setDatabaseName(sql.startsWith("CREATE DATABASE") || sql.startsWith("CREATE ROLE")
                                     ? "postgres"
                                     : "depot");
        database.setUserName(login);
        if (!database.open()) {
            ADD_FAILURE() << database.lastError().text().toStdString();
        } else {
            // All statements share one connection, which lets BEGIN and COMMIT span the list. A
            // failed one is reported and the rest still run; inside a transaction PostgreSQL
            // rejects them, and COMMIT rolls back.
            QSqlQuery query(database);
            for (const QString& statement : statements)
                if (!query.exec(statement))
                    ADD_FAILURE() << statement.toStdString() << ": "
                                  << query.lastError().text().toStdString();
            // Rows come from the last statement alone, and a NULL turns into an empty string.
            while (query.isSelect() && query.next()) {
                QStringList row;
                for (int i = 0; i < query.record().count(); ++i)
                    row << query.value(i).toString();
                rows.push_back(row);
            }
        }
        database.close();
    }
    // Comes after the inner block, because Qt wants every QSqlDatabase and QSqlQuery on a
    // connection gone before it is removed.
    QSqlDatabase::removeDatabase(name);
    return rows;
}
