// hold-history-lock FILE: holds SQLite's write lock on FILE (BEGIN IMMEDIATE)
// until standard input closes, as another program writing the history would.
// Says "held" on standard output once the lock is taken.
#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (argc != 2) {
        std::fputs("Usage: hold-history-lock FILE\n", stderr);
        return 2;
    }
    int code = 0;
    {
        QSqlDatabase database = QSqlDatabase::addDatabase("QSQLITE", "held");
        database.setDatabaseName(QString::fromLocal8Bit(argv[1]));
        // The program under test may be writing at this moment: wait for it.
        database.setConnectOptions("QSQLITE_BUSY_TIMEOUT=20000");
        QSqlQuery query(database);
        if (!database.open() || !query.exec("BEGIN IMMEDIATE")) {
            std::fprintf(stderr, "hold-history-lock: %s: %s\n", argv[1],
                         (database.isOpen() ? query.lastError() : database.lastError())
                             .text()
                             .toLocal8Bit()
                             .constData());
            code = 1;
        } else {
            std::puts("held");
            std::fflush(stdout);
            char buffer[256];
            while (::read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
            }
            query.exec("ROLLBACK");
        }
        database.close();
    }
    QSqlDatabase::removeDatabase("held");
    return code;
}
