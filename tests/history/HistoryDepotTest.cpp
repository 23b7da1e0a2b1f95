// The depot's shared history on a real PostgreSQL server the test starts,
// and the [History] Database setting that names it.
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <fstream>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

#include "history/DepotSchema.h"
#include "history/HistoryDepot.h"
#include "history/HistoryStore.h"
#include "history/HistoryThreads.h"
#include "history/HistoryWriter.h"
#include "qt/Settings.h"
#include "tests/support/HistoryRecords.h"
#include "tests/support/PostgresServer.h"
#include "tests/support/SilentListener.h"
#include "tests/support/TempDir.h"

namespace {

TEST(DepotUri, NamesTheServerOrIsRefused) {
    // Options: the URI's own, before the bounds every connection gets.
    struct Row {
        const char* Case;
        const char* Uri;
        bool Usable;
        QString Host;
        int Port;
        QString Database;
        QString User;
        QString Options;
    } rows[] = {
        {"host and database", "postgresql://ana@depot.example/history", true, "depot.example", -1,
         "history", "ana", "connect_timeout=2"},
        {"port and TLS", "postgresql://ana@10.0.0.5:5433/history?sslmode=verify-full", true,
         "10.0.0.5", 5433, "history", "ana", "sslmode='verify-full';connect_timeout=2"},
        {"socket folder", "postgresql:///history?host=/run/postgresql", true, "/run/postgresql", -1,
         "history", "", "connect_timeout=2"},
        {"a shorter timeout", "postgres://db/h?connect_timeout=1", true, "db", -1, "h", "",
         "connect_timeout=1"},
        {"a longer timeout is ours", "postgres://db/h?connect_timeout=9", true, "db", -1, "h", "",
         "connect_timeout=2"},
        {"no timeout is ours", "postgres://db/h?connect_timeout=0", true, "db", -1, "h", "",
         "connect_timeout=2"},
        {"server options go first", "postgres://db/h?options=-c%20work_mem%3D4MB", true, "db", -1,
         "h", "", "connect_timeout=2;options='-c work_mem=4MB -c statement_timeout="},
        {"service file", "postgresql:///?service=depot", true, "", -1, "", "",
         "service='depot';connect_timeout=2"},
        {"password", "postgresql://ana:hunter2@db/history", false, "", -1, "", "", ""},
        {"password in the query", "postgresql://db/history?password=hunter2", false, "", -1, "", "",
         ""},
        {"another scheme", "mysql://ana@db/history", false, "", -1, "", "", ""},
        {"an option that would split", "postgresql://db/h?options=a%3Bb", false, "", -1, "", "",
         ""},
    };
    for (const Row& row : rows) {
        TOperatorText text;
        const std::optional<TDepotAddress> address = ParseDepotUri(row.Uri, text);
        const std::string problem = ComposeText(text);
        ASSERT_EQ(address.has_value(), row.Usable) << row.Case << ": " << problem;
        EXPECT_EQ(problem.find("hunter2"), std::string::npos) << row.Case;
        if (!address) {
            EXPECT_NE(problem.find("not used"), std::string::npos) << row.Case;
            continue;
        }
        EXPECT_EQ(address->Host.toStdString(), row.Host.toStdString()) << row.Case;
        EXPECT_EQ(address->Port, row.Port) << row.Case;
        EXPECT_EQ(address->DatabaseName.toStdString(), row.Database.toStdString()) << row.Case;
        EXPECT_EQ(address->UserName.toStdString(), row.User.toStdString()) << row.Case;
        const std::string options = address->Options.toStdString();
        EXPECT_EQ(options.rfind(row.Options.toStdString(), 0), 0u) << row.Case << ": " << options;
        for (const char* bound :
             {"statement_timeout=2500", "lock_timeout=2000", "tcp_user_timeout="})
            EXPECT_NE(options.find(bound), std::string::npos) << row.Case << ": " << options;
    }
}

void RecordSession(THistoryStore& store, const std::string& serial) {
    const TSessionRecord record = SampleHistoryRecord(serial);
    store.Began(record);
    store.RadioIdentified(record, false);
    store.Ended(record);
    store.Flush();
}

class Depot : public testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(Server.Problem(), "") << "the test's PostgreSQL server"; }
    QString File() const { return QString::fromStdString(Dir.File("history.sqlite")); }
    int Pending(THistoryStore& store) {
        int count = -1;
        EXPECT_TRUE(store.PendingCount(count));
        return count;
    }
    QString Count(const QString& what = "count(*)") {
        const std::vector<QStringList> rows = Server.Query("SELECT " + what + " FROM updates");
        return rows.empty() ? QString() : rows[0].value(0);
    }

    TTempDir Dir;
    TPostgresServer Server;
};

TEST_F(Depot, EveryRecordArrivesWithItsColumns) {
    THistoryStore store(File(), Server.Uri());
    std::vector<std::string> problems;
    store.OnProblem = [&](const TOperatorText& problem) {
        problems.push_back(ComposeText(problem));
    };
    RecordSession(store, "0A-00-FF-10-01-02-03-04");

    EXPECT_TRUE(problems.empty()) << problems.front();
    EXPECT_EQ(Pending(store), 0);
    const std::vector<QStringList> rows = Server.Query(
        "SELECT kind, port, device, serial_number, versions_before->>'controllerVersion', "
        "versions_after->>'serialNumber', firmware_label, set_sha256, outcome, exit_code, text, "
        "operator, round(duration_seconds::numeric, 1), ended_at - started_at > interval '61 s', "
        "image_sha256->>'loader' = repeat('b', 64) FROM updates");
    ASSERT_EQ(rows.size(), 1u);
    const QStringList expected{"update",
                               "COM7",
                               "/dev/ttyUSB0",
                               "0A-00-FF-10-01-02-03-04",
                               "7.1.0",
                               "0A-00-FF-10-01-02-03-04",
                               "Release 7, \"field\"",
                               QString(64, 'a'),
                               "success",
                               "0",
                               "Download finished.",
                               "ana",
                               "61.5",
                               "true",
                               "true"};
    EXPECT_EQ(rows[0].join('|').toStdString(), expected.join('|').toStdString());
    EXPECT_EQ(Server.Query("SELECT version FROM brantwick_schema"),
              (std::vector<QStringList>{{QString::number(DepotSchemaVersion)}}));
}

TEST_F(Depot, RecordsWaitWhileItIsDownAndArriveOnce) {
    ASSERT_TRUE(Server.Stop());
    THistoryStore store(File(), Server.Uri());
    std::vector<std::string> problems;
    store.OnProblem = [&](const TOperatorText& problem) {
        problems.push_back(ComposeText(problem));
    };
    RecordSession(store, "0A-00-00-00-00-00-00-01");
    RecordSession(store, "0A-00-00-00-00-00-00-02");
    ASSERT_EQ(problems.size(), 1u) << "told once";
    EXPECT_NE(problems[0].find("wait"), std::string::npos) << problems[0];
    EXPECT_EQ(Pending(store), 2);

    ASSERT_TRUE(Server.Start()) << Server.Problem();
    RecordSession(store, "0A-00-00-00-00-00-00-03");
    EXPECT_EQ(Pending(store), 0);
    EXPECT_EQ(Count(), "3");

    // Another program on the same file sends nothing twice.
    THistoryStore other(File(), Server.Uri());
    RecordSession(other, "0A-00-00-00-00-00-00-04");
    EXPECT_EQ(Count(), "4");
    EXPECT_EQ(Count("count(DISTINCT serial_number)"), "4");
    EXPECT_EQ(problems.size(), 1u);
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Each row: a depot that stalls, and how the program ends beside it. The
// bounds are generous for a loaded machine; without them each case hangs.
TEST_F(Depot, AStalledDepotNeverHoldsUpTheProgramAndGetsItsRecordOnceLater) {
    TSilentListener silent;
    ASSERT_GT(silent.Port, 0);
    struct Row {
        const char* Case;
        bool LockTable; // else the silent server
        QString Query;
        bool Signalled;
        double MostSeconds;
    } rows[] = {
        {"a table another session locks", true, "", false, 2.5},
        {"a table another session locks, and a signal", true, "", true, 1.2},
        {"a server that never answers", false, "", false, 2.5},
        {"a server that never answers, connect_timeout=0", false, "?connect_timeout=0", false, 2.5},
        {"a server that never answers, and a signal", false, "", true, 1.2},
    };
    // The table exists, as after the first station's first record.
    {
        THistoryStore first(File(), Server.Uri());
        RecordSession(first, "0A-00-00-00-00-00-00-00");
    }
    ASSERT_EQ(Count(), "1");
    int serial = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Case);
        QSqlDatabase locker = QSqlDatabase::addDatabase("QPSQL", "locker");
        locker.setHostName(Server.SocketFolder());
        locker.setDatabaseName("depot");
        locker.setUserName("admin");
        if (row.LockTable) {
            ASSERT_TRUE(locker.open()) << locker.lastError().text().toStdString();
            ASSERT_TRUE(locker.transaction());
            ASSERT_TRUE(QSqlQuery(locker).exec("LOCK TABLE updates IN ACCESS EXCLUSIVE MODE"));
        }
        const std::string radio = "0A-00-00-00-00-00-00-0" + std::to_string(++serial);
        std::chrono::steady_clock::time_point ended;
        {
            THistoryStore store(
                File(), row.LockTable ? Server.Uri()
                                      : QString("postgresql://technician@127.0.0.1:%1/depot%2")
                                            .arg(silent.Port)
                                            .arg(row.Query));
            const TSessionRecord record = SampleHistoryRecord(radio);
            store.Began(record);
            store.Ended(record);
            // The session is over: the writer is at the depot now.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            if (row.Signalled)
                store.Terminate();
            ended = std::chrono::steady_clock::now();
        }
        EXPECT_LT(SecondsSince(ended), row.MostSeconds) << "the program's end was held up";
        if (row.LockTable) {
            locker.rollback();
            locker.close();
        }
        locker = {};
        QSqlDatabase::removeDatabase("locker");
        std::vector<THistoryRecord> records;
        THistoryStore reader(File(), {}, THistoryStore::huRead);
        ASSERT_TRUE(reader.Read({}, records, nullptr));
        ASSERT_FALSE(records.empty());
        EXPECT_EQ(records[0].Record.SerialNumber(), radio);
        EXPECT_EQ(records[0].Outcome, "success") << "kept in the file while the depot stalls";
    }
    // The next program with a depot that answers sends what waited, once.
    THistoryStore store(File(), Server.Uri());
    EXPECT_TRUE(store.Flush());
    EXPECT_EQ(Pending(store), 0);
    EXPECT_EQ(Count(), QString::number(1 + serial));
    EXPECT_EQ(Count("count(DISTINCT record_id)"), QString::number(1 + serial));
}

// A connect cannot be cut short: a writer whose bound ends inside one leaves
// its thread there, and the program must then end without its destructors.
TEST_F(Depot, AWriterCutOffInsideAConnectSaysItLeftAThreadRunning) {
    TSilentListener silent;
    ASSERT_GT(silent.Port, 0);
    TOperatorText problem;
    std::optional<TDepotAddress> address = ParseDepotUri(
        QString("postgresql://technician@127.0.0.1:%1/depot").arg(silent.Port), problem);
    ASSERT_TRUE(address.has_value()) << ComposeText(problem);
    THistoryWriter writer(File(), std::move(address), "Bench 1");
    THistoryRecord record;
    record.Record = SampleHistoryRecord("0A-00-00-00-00-00-00-0F");
    record.Record.Ended = true;
    record.Outcome = "success";
    record.RecordId = "cut-off-in-connect";
    record.Revision = 1;
    record.DepotPending = true;
    writer.Hand(record);
    // Written to the file by now, and the depot's thread inside its connect
    // (which takes two seconds to give up).
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const auto start = std::chrono::steady_clock::now();
    writer.Finish(std::chrono::milliseconds(100));
    EXPECT_LT(SecondsSince(start), 1.0) << "the end waited for the connect";
    EXPECT_TRUE(HistoryThreadLeftRunning());
    // This test program ends normally: the thread's connect gives up first.
    std::this_thread::sleep_for(std::chrono::seconds(DepotConnectTimeoutSeconds + 1));
}

TEST_F(Depot, AnUpdateKilledMidwayReachesTheDepotCutShortWhoeverOpensTheFileFirst) {
    QProcess writer;
    writer.start(HISTORY_WRITER_PATH, {File(), "0C-00-00-00-00-00-00-01", "hang", Server.Uri()});
    ASSERT_TRUE(writer.waitForReadyRead(30000));
    writer.kill();
    ASSERT_TRUE(writer.waitForFinished(30000));
    {
        // `history`: no depot, and it must not forget the record is the depot's.
        THistoryStore reader(File(), {}, THistoryStore::huRead);
        std::vector<THistoryRecord> records;
        ASSERT_TRUE(reader.Read({}, records, nullptr));
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].Outcome, "cut-short");
    }
    THistoryStore store(File(), Server.Uri());
    EXPECT_TRUE(store.Flush());
    EXPECT_EQ(Pending(store), 0);
    EXPECT_EQ(Server.Query("SELECT outcome, serial_number FROM updates"),
              (std::vector<QStringList>{{"cut-short", "0C-00-00-00-00-00-00-01"}}));
}

TEST(DepotPassword, AUriWithAPasswordIsRefusedAndRecordsStayLocal) {
    TTempDir dir;
    THistoryStore store(QString::fromStdString(dir.File("history.sqlite")),
                        "postgresql://technician:hunter2@localhost/depot");
    std::vector<std::string> problems;
    store.OnProblem = [&](const TOperatorText& problem) {
        problems.push_back(ComposeText(problem));
    };
    RecordSession(store, "0A-00-FF-10-01-02-03-04");
    RecordSession(store, "0A-00-FF-10-01-02-03-04");

    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("password"), std::string::npos) << problems[0];
    EXPECT_EQ(problems[0].find("hunter2"), std::string::npos) << problems[0];
    int pending = -1;
    EXPECT_TRUE(store.PendingCount(pending));
    EXPECT_EQ(pending, 0) << "nothing waits for a depot that is not used";
    std::vector<THistoryRecord> records;
    EXPECT_TRUE(store.Read({}, records, nullptr));
    EXPECT_EQ(records.size(), 2u);
}

} // namespace

namespace {

// The INI reader must hand the URI over as written: it splits at commas and
// treats a leading @ and quotes on its own.
TEST(HistorySetting, TheUriComesFromTheSettingsFileAsWritten) {
    struct Row {
        const char* Case;
        std::string Line;
        QString Expected;
    } rows[] = {
        {"absent", "", ""},
        {"host and database", "Database=postgresql://ana@depot.example/history",
         "postgresql://ana@depot.example/history"},
        {"port and options",
         "Database=postgresql://ana@db:5433/h?sslmode=require&application_name=x",
         "postgresql://ana@db:5433/h?sslmode=require&application_name=x"},
        {"socket folder", "Database=postgresql:///h?host=/run/postgresql",
         "postgresql:///h?host=/run/postgresql"},
        {"spaces around", "Database =  postgresql:///h  ", "postgresql:///h"},
        {"a comma in an option", "Database=postgresql:///h?application_name=a,b",
         "postgresql:///h?application_name=a,b"},
    };
    for (const Row& row : rows) {
        TTempDir dir;
        const std::string file = dir.File("brantwick.ini");
        std::ofstream(file) << "[History]\n" << row.Line << "\n";
        const TSettings settings(QString::fromStdString(file));
        EXPECT_EQ(settings.Problem().toStdString(), "") << row.Case;
        EXPECT_EQ(HistoryDatabase(settings).toStdString(), row.Expected.toStdString()) << row.Case;
    }
}

} // namespace
