// The depot's schema as the package ships it, a file a DBA runs with psql:
// the program's own script, and a depot a station can write to.
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include "history/DepotSchema.h"
#include "history/HistoryStore.h"
#include "tests/support/HistoryRecords.h"
#include "tests/support/PostgresServer.h"
#include "tests/support/TempDir.h"

namespace {

struct TPsqlRun {
    int ExitCode = -1;
    std::string Err;
};

TPsqlRun RunScript(const TPostgresServer& server, const QString& login) {
    QProcess psql;
    psql.start(QStandardPaths::findExecutable("psql"),
               {"-X", "-q", "-h", server.SocketFolder(), "-U", login, "-d", "depot", "-f",
                DEPOT_SQL_PATH});
    TPsqlRun run;
    if (!psql.waitForFinished(60000) || psql.exitStatus() != QProcess::NormalExit)
        return run;
    run.ExitCode = psql.exitCode();
    run.Err = psql.readAllStandardError().toStdString();
    return run;
}

// What a station's rights and queries rest on, as the catalogue has it.
std::vector<QStringList> Catalogue(TPostgresServer& server) {
    std::vector<QStringList> rows = server.Query(
        "SELECT column_name, data_type, is_nullable, coalesce(column_default, '') "
        "FROM information_schema.columns WHERE table_name IN ('updates', 'brantwick_schema') "
        "ORDER BY table_name, ordinal_position");
    for (const QStringList& row :
         server.Query("SELECT indexdef FROM pg_indexes WHERE tablename = 'updates' ORDER BY 1"))
        rows.push_back(row);
    for (const QStringList& row : server.Query(
             "SELECT c.relname, coalesce(array_to_string(c.relacl, ','), '') FROM pg_class c "
             "WHERE c.relname IN ('updates', 'brantwick_schema', 'updates_id_seq') ORDER BY 1"))
        rows.push_back(row);
    return rows;
}

} // namespace

TEST(DepotScript, TheShippedFileMakesTheDepotDepotInitMakes) {
    QFile file(DEPOT_SQL_PATH);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << DEPOT_SQL_PATH;
    EXPECT_EQ(QString::fromUtf8(file.readAll()).toStdString(), DepotInitScript().toStdString())
        << "the file built is not the program's script";
    ASSERT_FALSE(QStandardPaths::findExecutable("psql").isEmpty()) << "psql is not installed";

    TPostgresServer server(TPostgresServer::dsEmpty);
    ASSERT_EQ(server.Problem(), "") << "the test's PostgreSQL server";
    // Without the owner's rights it stops at the first refusal and leaves nothing.
    const TPsqlRun refused = RunScript(server, "technician");
    EXPECT_NE(refused.ExitCode, 0) << "psql went on past an error";
    EXPECT_NE(refused.Err.find("permission denied"), std::string::npos) << refused.Err;
    EXPECT_EQ(server.Query("SELECT count(*) FROM pg_roles WHERE rolname LIKE 'brantwick%'"),
              (std::vector<QStringList>{{"0"}}));
    // The owner, and again as after an upgrade: quietly done both times.
    for (int run = 0; run < 2; ++run) {
        const TPsqlRun made = RunScript(server, "owner");
        EXPECT_EQ(made.ExitCode, 0) << "run " << run << ": " << made.Err;
        EXPECT_EQ(made.Err, "") << "run " << run;
    }
    server.Query(QString("GRANT %1 TO technician").arg(DepotStationRole));

    // A station with nothing but its role writes its records.
    TTempDir dir;
    {
        THistoryStore store(QString::fromStdString(dir.File("station.sqlite")),
                            server.Uri("technician"));
        std::vector<std::string> problems;
        store.OnProblem = [&](const TOperatorText& p) { problems.push_back(ComposeText(p)); };
        TSessionRecord record = SampleHistoryRecord("0A-00-FF-10-01-02-03-04");
        record.Station = "Bench 3";
        store.Began(record);
        store.RadioIdentified(record, false);
        store.Ended(record);
        store.Flush();
        EXPECT_TRUE(problems.empty()) << problems.front();
        int pending = -1;
        EXPECT_TRUE(store.PendingCount(pending));
        EXPECT_EQ(pending, 0);
    }
    EXPECT_EQ(server.Query("SELECT station, serial_number, outcome FROM updates"),
              (std::vector<QStringList>{{"Bench 3", "0A-00-FF-10-01-02-03-04", "success"}}));
    EXPECT_EQ(server.Query("SELECT tableowner FROM pg_tables WHERE tablename = 'updates'"),
              (std::vector<QStringList>{{"owner"}}));

    // Column for column, index for index, right for right what the owner's
    // statements make when the program runs them.
    TPostgresServer byProgram(TPostgresServer::dsReady);
    ASSERT_EQ(byProgram.Problem(), "");
    const std::vector<QStringList> expected = Catalogue(byProgram);
    EXPECT_GT(expected.size(), 20u);
    EXPECT_EQ(Catalogue(server), expected);
}
