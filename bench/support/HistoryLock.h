#pragma once
// Another process holding the history file's write lock for as long as it
// lives: it opens the SQLite file and stays inside BEGIN IMMEDIATE, as a
// program stuck halfway through a write would. Every writer then waits for
// its busy timeout; readers of the WAL file go on.
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>

#include <cstdio>
#include <string>
#include <vector>

extern char** environ;

inline constexpr char HoldHistoryLockOption[] = "--hold-history-lock";

// The child's side: takes the lock, says "locked" on stdout, and keeps it
// until a signal ends the process. Returns only when the lock was not had.
inline int HoldHistoryLock(const QString& file) {
    {
        QSqlDatabase database = QSqlDatabase::addDatabase("QSQLITE", "lock-holder");
        database.setDatabaseName(file);
        QSqlQuery query(database);
        if (!database.open() || !query.exec("BEGIN IMMEDIATE")) {
            std::fprintf(stderr, "cannot lock %s: %s\n", file.toLocal8Bit().constData(),
                         query.lastError().text().toLocal8Bit().constData());
            return 1;
        }
        std::printf("locked\n");
        std::fflush(stdout);
        for (;;)
            ::pause();
    }
}

// The parent's side: `program --hold-history-lock file`, running with the
// lock held once Held() is true.
class THistoryLock {
  public:
    THistoryLock(const std::string& program, const std::string& file) {
        std::vector<std::string> args{program, HoldHistoryLockOption, file};
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        int out[2];
        if (::pipe(out) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        if (posix_spawn(&m_Pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            m_Pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        std::string line;
        char c;
        pollfd fd{out[0], POLLIN, 0};
        while (m_Pid > 0 && ::poll(&fd, 1, 15000) == 1 && ::read(out[0], &c, 1) == 1 && c != '\n')
            line += c;
        ::close(out[0]);
        m_Held = line == "locked";
    }
    ~THistoryLock() { Release(); }
    THistoryLock(const THistoryLock&) = delete;
    THistoryLock& operator=(const THistoryLock&) = delete;

    bool Held() const { return m_Held; }
    // Whether the holder is still there, so the lock was held throughout.
    bool StillHeld() const {
        return m_Held && m_Pid > 0 && ::waitpid(m_Pid, nullptr, WNOHANG) == 0;
    }
    // The lock goes with the process.
    void Release() {
        if (m_Pid <= 0)
            return;
        ::kill(m_Pid, SIGTERM);
        ::waitpid(m_Pid, nullptr, 0);
        m_Pid = -1;
    }

  private:
    pid_t m_Pid = -1;
    bool m_Held = false;
};
