#pragma once
// A PostgreSQL server of the benchmark's own, as tests/support/PostgresServer
// makes one for a test, but reporting on stderr instead of failing a test,
// and in a folder that may outlive the run so that a large depot is filled
// once. It listens only on a Unix socket in that folder; run as root, the
// server's programs run as the user postgres (initdb refuses root). The
// logins' passwords are their names followed by "-secret", in a PGPASSFILE
// named in the environment while the object lives.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>

#include <libpq-fe.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

class TPostgresCluster {
  public:
    // `folder` is made when missing; its data folder is kept when `keep`.
    TPostgresCluster(QString folder, bool keep) : m_Folder(std::move(folder)), m_Keep(keep) {
        const QDir versions("/usr/lib/postgresql");
        QStringList found;
        for (const QString& version : versions.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            if (QFile::exists(versions.filePath(version + "/bin/initdb")))
                found << versions.filePath(version + "/bin");
        std::sort(found.begin(), found.end(), [](const QString& a, const QString& b) {
            return a.size() != b.size() ? a.size() < b.size() : a < b;
        });
        if (!found.isEmpty())
            m_BinDir = found.back();
        m_AsPostgresUser = ::geteuid() == 0;
        m_PassFile = QDir::tempPath() + QString("/brantwick-bench-pgpass-%1").arg(::getpid());
    }
    ~TPostgresCluster() {
        Stop();
        QFile::remove(m_PassFile);
        if (!m_Keep)
            QDir(m_Folder).removeRecursively();
    }
    TPostgresCluster(const TPostgresCluster&) = delete;
    TPostgresCluster& operator=(const TPostgresCluster&) = delete;

    const QString& Folder() const { return m_Folder; }
    QString LogFile() const { return m_Folder + "/server.log"; }
    bool HasData() const { return QFile::exists(m_Folder + "/data/PG_VERSION"); }
    // postgresql:///depot?host=<folder>&user=<login>, as [History] Database takes it.
    QString Uri(const QString& login, const QString& database = "depot") const {
        return "postgresql:///" + database + "?host=" + m_Folder + "&user=" + login;
    }

    // A new, empty cluster whose administrator is `admin`; the folder's old
    // contents are gone.
    bool Create(const QStringList& logins) {
        if (m_BinDir.isEmpty())
            return Fail("PostgreSQL's server programs (/usr/lib/postgresql/<version>/bin/initdb) "
                        "are missing: scripts/install-deps installs the package postgresql");
        QDir(m_Folder).removeRecursively();
        if (!QDir().mkpath(m_Folder) || !Own(m_Folder))
            return Fail("cannot make " + m_Folder.toStdString() + " for the server");
        const QString adminPassword = m_Folder + "/admin-password";
        if (!Write(adminPassword, "admin-secret") || !Own(adminPassword))
            return Fail("cannot write the administrator's password file");
        std::string output;
        if (!Run({m_BinDir + "/initdb", "-D", m_Folder + "/data", "-U", "admin",
                  "--auth=scram-sha-256", "--pwfile=" + adminPassword, "--locale=C", "-E", "UTF8",
                  "--no-sync"},
                 &output))
            return Fail("initdb failed: " + output);
        return WritePassFile(logins);
    }

    // The passwords of `logins` (and the administrator's) where libpq finds them.
    bool WritePassFile(const QStringList& logins) {
        QByteArray passwords = "*:*:*:admin:admin-secret\n";
        for (const QString& login : logins)
            passwords += "*:*:*:" + login.toUtf8() + ":" + login.toUtf8() + "-secret\n";
        if (!Write(m_PassFile, passwords))
            return Fail("cannot write the password file");
        ::setenv("PGPASSFILE", m_PassFile.toLocal8Bit().constData(), 1);
        return true;
    }

    // `settings` are the server's -c options beyond the socket's.
    bool Start(const QString& settings = QString()) {
        if (QFile::exists(m_Folder + "/data/postmaster.pid"))
            // Left running by a run that was killed.
            Run({m_BinDir + "/pg_ctl", "-D", m_Folder + "/data", "-m", "fast", "-w", "stop"});
        std::string output;
        if (!Run(
                {m_BinDir + "/pg_ctl", "-D", m_Folder + "/data", "-l", LogFile(), "-w", "-o",
                 "-c listen_addresses='' -c unix_socket_directories='" + m_Folder + "' " + settings,
                 "start"},
                &output))
            return Fail("the server did not start: " + output);
        m_Running = true;
        return true;
    }

    void Stop() {
        if (m_Running)
            Run({m_BinDir + "/pg_ctl", "-D", m_Folder + "/data", "-m", "fast", "-w", "stop"});
        m_Running = false;
    }

    // A connection as `login`; null (the reason on stderr) when refused.
    PGconn* Connect(const QString& login, const QString& database = "depot") const {
        const QByteArray info =
            QString("host='%1' dbname='%2' user='%3'").arg(m_Folder, database, login).toUtf8();
        PGconn* connection = PQconnectdb(info.constData());
        if (PQstatus(connection) != CONNECTION_OK) {
            std::fprintf(stderr, "cannot connect as %s: %s", login.toLocal8Bit().constData(),
                         PQerrorMessage(connection));
            PQfinish(connection);
            return nullptr;
        }
        return connection;
    }

    // Each statement in turn as `login`; false (the failing one on stderr)
    // at the first that fails. `last` gets the last one's first value.
    bool Exec(const QString& login, const QStringList& statements,
              const QString& database = "depot", std::string* last = nullptr) const {
        PGconn* connection = Connect(login, database);
        if (!connection)
            return false;
        bool done = true;
        for (const QString& statement : statements) {
            PGresult* result = PQexec(connection, statement.toUtf8().constData());
            const ExecStatusType status = PQresultStatus(result);
            done = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
            if (!done)
                std::fprintf(stderr, "%s: %s", statement.left(200).toLocal8Bit().constData(),
                             PQerrorMessage(connection));
            else if (last && status == PGRES_TUPLES_OK && PQntuples(result) > 0)
                *last = PQgetvalue(result, 0, 0);
            PQclear(result);
            if (!done)
                break;
        }
        PQfinish(connection);
        return done;
    }

  private:
    bool Fail(const std::string& why) const {
        std::fprintf(stderr, "%s\n", why.c_str());
        return false;
    }

    static bool Write(const QString& path, const QByteArray& text) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
               file.write(text) == text.size() &&
               file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }

    bool Own(const QString& path) const {
        if (!m_AsPostgresUser)
            return true;
        const passwd* user = ::getpwnam("postgres");
        return user && ::chown(path.toLocal8Bit().constData(), user->pw_uid, user->pw_gid) == 0;
    }

    bool Run(const QStringList& arguments, std::string* output = nullptr) const {
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        QStringList command = arguments;
        if (m_AsPostgresUser)
            command = QStringList{"/usr/sbin/runuser", "-u", "postgres", "--"} + command;
        process.start(command.front(), command.mid(1));
        const bool finished = process.waitForFinished(300000);
        if (output)
            *output = process.readAll().toStdString();
        return finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    }

    QString m_BinDir;
    QString m_Folder;
    QString m_PassFile;
    bool m_Keep = false;
    bool m_AsPostgresUser = false;
    bool m_Running = false;
};
