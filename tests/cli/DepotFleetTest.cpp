// Two stations and a depot's owner on one real PostgreSQL: least privilege
// enforced by the server, the fleet's answers from the tool.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QUrlQuery>
#include <gtest/gtest.h>
#include <thread>

#include "history/DepotSchema.h"
#include "history/HistoryStore.h"
#include "tests/support/CliProgram.h"
#include "tests/support/HistoryRecords.h"
#include "tests/support/PdfText.h"
#include "tests/support/PostgresServer.h"
#include "tests/support/TempDir.h"

namespace {

// One session's record as a station's store keeps it.
void Record(THistoryStore& store, TSessionRecord record) {
    store.Began(record);
    store.RadioIdentified(record, false);
    if (record.FlashTouched)
        store.FlashTouched(record);
    store.Ended(record);
}

TSessionRecord At(const std::string& serial, double ageSeconds, TSessionOutcome outcome,
                  const std::string& station, const std::string& label = "Release 7") {
    TSessionRecord record = SampleHistoryRecord(serial, ageSeconds, outcome);
    record.Station = station;
    record.Firmware.Label = label;
    record.FlashTouched = true;
    return record;
}

// A statement as a login runs it, and the server's error code (empty: done).
std::string Refusal(const TPostgresServer& server, const QString& login, const QString& sql) {
    const QString name = "depot-fleet-" + login;
    std::string code;
    {
        QSqlDatabase database = QSqlDatabase::addDatabase("QPSQL", name);
        database.setHostName(server.SocketFolder());
        database.setDatabaseName("depot");
        database.setUserName(login);
        if (!database.open())
            return "no connection: " + database.lastError().text().toStdString();
        QSqlQuery query(database);
        if (!query.exec(sql))
            code = query.lastError().nativeErrorCode().toStdString();
        database.close();
    }
    QSqlDatabase::removeDatabase(name);
    return code;
}

QJsonArray JsonArray(const std::string& text) {
    return QJsonDocument::fromJson(QByteArray::fromStdString(text)).array();
}

constexpr char Insufficient[] = "42501";

} // namespace

TEST(DepotFleet, TheOwnerMakesTheSchemaOnceAndStationsMayOnlyInsertAndRead) {
    TTempDir dir;
    TPostgresServer server(TPostgresServer::dsEmpty);
    ASSERT_EQ(server.Problem(), "") << "the test's PostgreSQL server";
    TCliProgram cli(dir);
    cli.WriteSettings("[History]\nDatabase=" + server.Uri().toStdString() + "\n");

    // A station before the owner made anything: told plainly what to run.
    {
        THistoryStore store(QString::fromStdString(dir.File("early.sqlite")), server.Uri());
        std::vector<std::string> problems;
        store.OnProblem = [&](const TOperatorText& p) { problems.push_back(ComposeText(p)); };
        Record(store, At("0A-00-00-00-00-00-00-01", 10, soSuccess, "Bench 1"));
        store.Flush();
        ASSERT_EQ(problems.size(), 1u);
        EXPECT_NE(problems[0].find("brantwick-cli depot init --database"), std::string::npos)
            << problems[0];
    }
    EXPECT_TRUE(server.Query("SELECT 1 FROM pg_tables WHERE tablename = 'updates'").empty())
        << "a station made the table";

    // The owner, twice: the second finds the work done.
    for (int run = 0; run < 2; ++run) {
        const TCliRun init =
            cli.Run({"depot", "init", "--database", server.Uri("owner").toStdString()});
        ASSERT_EQ(init.ExitCode, 0) << init.Err;
        EXPECT_NE(init.Out.find("brantwick_station"), std::string::npos) << init.Out;
    }
    EXPECT_EQ(server.Query("SELECT tableowner FROM pg_tables WHERE tablename = 'updates'"),
              (std::vector<QStringList>{{"owner"}}));
    // Without the owner's rights: a plain refusal, exit 1.
    const TCliRun refused =
        cli.Run({"depot", "init", "--database", server.Uri("technician").toStdString()});
    EXPECT_EQ(refused.ExitCode, 1);
    EXPECT_NE(refused.Err.find("The depot's schema could not be made"), std::string::npos)
        << refused.Err;
    // A password in the URI is refused before anything is sent.
    const TCliRun withPassword =
        cli.Run({"depot", "init", "--database", "postgresql://owner:secret@localhost/depot"});
    EXPECT_EQ(withPassword.ExitCode, 1);
    EXPECT_EQ(withPassword.Err.find("secret"), std::string::npos) << withPassword.Err;
    EXPECT_NE(withPassword.Err.find("The depot's schema could not be made: it holds a password"),
              std::string::npos)
        << withPassword.Err;

    server.Query("GRANT brantwick_station TO technician, station_b");
    server.Query("GRANT brantwick_reader TO reader");

    // Two stations at once, each with its own login and file.
    const auto station = [&](const QString& login, const std::string& name,
                             const std::string& serial) {
        THistoryStore store(QString::fromStdString(dir.File(name + ".sqlite")), server.Uri(login),
                            THistoryStore::huRecord, name);
        for (int i = 0; i < 20; ++i)
            Record(store, At(serial, 100 - i, i % 2 ? soSuccess : soTransferFailed, name));
        store.Flush();
    };
    std::thread a(station, "technician", "Bench A", "0A-00-00-00-00-00-00-0A");
    std::thread b(station, "station_b", "Bench B", "0A-00-00-00-00-00-00-0B");
    a.join();
    b.join();
    EXPECT_EQ(server.Query("SELECT station, count(*) FROM updates GROUP BY station ORDER BY 1"),
              (std::vector<QStringList>{{"Bench A", "20"}, {"Bench B", "20"}}));

    // What no station may do to another's rows, nor to its own; the server refuses.
    const QString others = "station = 'Bench A'";
    struct Row {
        const char* Case;
        QString Login;
        QString Sql;
    } rows[] = {
        {"update another's", "station_b", "UPDATE updates SET outcome = 'success' WHERE " + others},
        {"update its own", "technician", "UPDATE updates SET outcome = 'success' WHERE " + others},
        {"delete", "station_b", "DELETE FROM updates WHERE " + others},
        {"truncate", "station_b", "TRUNCATE updates"},
        {"drop", "station_b", "DROP TABLE updates"},
        {"alter", "station_b", "ALTER TABLE updates ADD COLUMN x integer"},
        {"create", "station_b", "CREATE TABLE mine (x integer)"},
        {"schema version", "station_b", "UPDATE brantwick_schema SET version = 9"},
        {"a reader inserts", "reader", "INSERT INTO updates (record_id) VALUES ('forged')"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(Refusal(server, row.Login, row.Sql), Insufficient) << row.Case;
    EXPECT_EQ(Refusal(server, "reader", "SELECT count(*) FROM updates"), "") << "a reader reads";
    EXPECT_EQ(server.Query("SELECT count(*) FROM updates WHERE outcome = 'success'"),
              (std::vector<QStringList>{{"20"}}));

    // A depot of a later schema: said, and nothing sent.
    const int later = DepotSchemaVersion + 1;
    server.Query(QString("UPDATE brantwick_schema SET version = %1").arg(later));
    {
        THistoryStore store(QString::fromStdString(dir.File("late.sqlite")), server.Uri());
        std::vector<std::string> problems;
        store.OnProblem = [&](const TOperatorText& p) { problems.push_back(ComposeText(p)); };
        Record(store, At("0A-00-00-00-00-00-00-02", 10, soSuccess, "Bench 1"));
        store.Flush();
        ASSERT_EQ(problems.size(), 1u);
        EXPECT_NE(problems[0].find("later Brantwick (schema " + std::to_string(later) + ")"),
                  std::string::npos)
            << problems[0];
    }
}

// A depot made by an earlier program, without the slots: its owner's next
// init adds them in place, and the roles keep their rights over them.
TEST(DepotFleet, AnEarlierDepotGainsTheSlotsAtItsOwnersInit) {
    TTempDir dir;
    TPostgresServer server(TPostgresServer::dsEmpty);
    ASSERT_EQ(server.Problem(), "") << "the test's PostgreSQL server";
    TCliProgram cli(dir);
    const auto init = [&] {
        const TCliRun run =
            cli.Run({"depot", "init", "--database", server.Uri("owner").toStdString()});
        EXPECT_EQ(run.ExitCode, 0) << run.Err;
    };
    init();
    server.Query("ALTER TABLE updates DROP COLUMN slot, DROP COLUMN resends");
    server.Query("UPDATE brantwick_schema SET version = 2");
    server.Query("GRANT brantwick_station TO technician");
    server.Query("GRANT brantwick_reader TO reader");
    {
        THistoryStore store(QString::fromStdString(dir.File("early.sqlite")),
                            server.Uri("technician"));
        std::vector<std::string> problems;
        store.OnProblem = [&](const TOperatorText& p) { problems.push_back(ComposeText(p)); };
        Record(store, At("0A-00-00-00-00-00-00-01", 10, soSuccess, "Bench 1"));
        store.Flush();
        EXPECT_EQ(problems.size(), 1u) << "an earlier depot takes no records";
    }

    init();
    EXPECT_EQ(server.Query("SELECT version FROM brantwick_schema"),
              (std::vector<QStringList>{{QString::number(DepotSchemaVersion)}}));
    {
        THistoryStore store(QString::fromStdString(dir.File("station.sqlite")),
                            server.Uri("technician"));
        std::vector<std::string> problems;
        store.OnProblem = [&](const TOperatorText& p) { problems.push_back(ComposeText(p)); };
        TSessionRecord record = At("0A-00-00-00-00-00-00-02", 10, soNoAnswer, "Bench 1");
        record.Slot = "Slot 3";
        record.Resends = 2;
        Record(store, record);
        store.Flush();
        EXPECT_TRUE(problems.empty()) << problems.front();
    }
    EXPECT_EQ(Refusal(server, "reader", "SELECT slot, resends FROM updates"), "");
    EXPECT_EQ(Refusal(server, "technician", "UPDATE updates SET slot = 'elsewhere'"), Insufficient);
    EXPECT_EQ(server.Query("SELECT slot, resends FROM updates WHERE serial_number = "
                           "'0A-00-00-00-00-00-00-02'"),
              (std::vector<QStringList>{{"Slot 3", "2"}}));
}

class Fleet : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(Server.Problem(), "") << "the test's PostgreSQL server";
        Cli.WriteSettings("[History]\nDatabase=" + Server.Uri("reader").toStdString() + "\n");
    }
    QString File(const std::string& name) const { return QString::fromStdString(Dir.File(name)); }

    TTempDir Dir;
    TPostgresServer Server;
    TCliProgram Cli{Dir};
};

TEST_F(Fleet, RecordsMadeBeforeADepotWasNamedArriveOnce) {
    {
        THistoryStore local(File("a.sqlite"), QString(), THistoryStore::huRecord, "Bench A");
        for (int i = 0; i < 3; ++i)
            Record(local,
                   At("0A-00-00-00-00-00-00-0" + std::to_string(i), 50 - i, soSuccess, "Bench A"));
        local.Flush();
    }
    for (int run = 0; run < 2; ++run) {
        THistoryStore store(File("a.sqlite"), Server.Uri(), THistoryStore::huRecord, "Bench A");
        if (run == 1)
            Record(store, At("0A-00-00-00-00-00-00-09", 1, soSuccess, "Bench A"));
        store.Flush();
        int pending = -1;
        EXPECT_TRUE(store.PendingCount(pending));
        EXPECT_EQ(pending, 0);
    }
    EXPECT_EQ(Server.Query("SELECT count(*), count(DISTINCT record_id) FROM updates"),
              (std::vector<QStringList>{{"4", "4"}}));
}

TEST_F(Fleet, HistoryAndRadiosAnswerAcrossStations) {
    const std::string radio = "0A-00-FF-10-01-02-03-31";
    const std::string readOnly = "0A-00-FF-10-01-02-03-32";
    {
        THistoryStore a(File("a.sqlite"), Server.Uri("technician"), THistoryStore::huRecord,
                        "Bench A");
        THistoryStore b(File("b.sqlite"), Server.Uri("station_b"), THistoryStore::huRecord,
                        "Bench B");
        // Updated at A, then at B with a newer set; then read at A.
        Record(a, At(radio, 300, soSuccess, "Bench A", "Release 6"));
        Record(b, At(radio, 200, soSuccess, "Bench B", "Release 7"));
        TSessionRecord readout = At(radio, 100, soSuccess, "Bench A");
        readout.Kind = skReadout;
        readout.Firmware = {};
        readout.FlashTouched = false;
        readout.VersionsAfter.clear();
        Record(a, readout);
        // A radio only ever read carries no firmware of ours.
        TSessionRecord onlyRead = readout;
        onlyRead.VersionsBefore[4].Value = Verbatim(readOnly);
        onlyRead.Station = "Bench B";
        Record(b, onlyRead);
        a.Flush();
        b.Flush();
    }

    const TCliRun history =
        Cli.Run({"history", "--depot", "--json", "--serial", "0a00ff1001020331"});
    ASSERT_EQ(history.ExitCode, 0) << history.Err;
    const QJsonArray records = JsonArray(history.Out);
    ASSERT_EQ(records.size(), 3) << history.Out;
    EXPECT_EQ(records[0].toObject()["kind"].toString(), "readout");
    EXPECT_EQ(records[0].toObject()["firmwareLabel"].toString(), "");
    EXPECT_EQ(records[1].toObject()["station"].toString(), "Bench B");
    EXPECT_EQ(records[2].toObject()["station"].toString(), "Bench A");
    // This station's own file, without --depot, knows nothing of the depot's.
    EXPECT_EQ(JsonArray(Cli.Run({"history", "--json"}).Out).size(), 0);

    const auto radios = [&](const std::vector<std::string>& options) {
        std::vector<std::string> args = {"radios", "--depot", "--json"};
        args.insert(args.end(), options.begin(), options.end());
        const TCliRun run = Cli.Run(args);
        EXPECT_EQ(run.ExitCode, 0) << run.Err;
        return JsonArray(run.Out);
    };
    const QJsonArray all = radios({});
    ASSERT_EQ(all.size(), 2) << "one row per radio";
    const QJsonObject updated = all[0].toObject();
    EXPECT_EQ(updated["serialNumber"].toString().toStdString(), radio);
    EXPECT_EQ(updated["lastUpdate"]["firmwareLabel"].toString(), "Release 7");
    EXPECT_EQ(updated["lastUpdate"]["station"].toString(), "Bench B");
    EXPECT_EQ(updated["lastUpdate"]["operator"].toString(), "ana");
    EXPECT_EQ(updated["lastUpdate"]["setSha256"].toString(), QString(64, 'a'));
    EXPECT_EQ(updated["lastUpdate"]["versionsAfter"]["controllerVersion"].toString(), "7.2.0");
    EXPECT_EQ(updated["lastReading"]["kind"].toString(), "readout");
    EXPECT_EQ(updated["lastReading"]["station"].toString(), "Bench A");
    EXPECT_FALSE(updated["needsUpdate"].toBool());
    EXPECT_TRUE(updated["unfinishedUpdate"].isNull());
    const QJsonObject read = all[1].toObject();
    EXPECT_EQ(read["serialNumber"].toString().toStdString(), readOnly);
    EXPECT_TRUE(read["lastUpdate"].isNull()) << "a readout never carries firmware";
    EXPECT_EQ(read["lastReading"]["station"].toString(), "Bench B");

    // An update that did not finish, then one stopped before its first
    // block, then a success: needs update only in between.
    const auto add = [&](TSessionRecord record) {
        THistoryStore a(File("a.sqlite"), Server.Uri("technician"), THistoryStore::huRecord,
                        "Bench A");
        Record(a, record);
        a.Flush();
    };
    add(At(radio, 50, soCableLost, "Bench A"));
    TSessionRecord early = At(radio, 40, soStopped, "Bench A");
    early.FlashTouched = false;
    add(early);
    const QJsonArray needs = radios({"--needs-update"});
    ASSERT_EQ(needs.size(), 1);
    EXPECT_EQ(needs[0]["unfinishedUpdate"]["outcome"].toString(), "cable-lost");
    EXPECT_EQ(needs[0]["unfinishedUpdate"]["station"].toString(), "Bench A");
    EXPECT_EQ(needs[0]["lastUpdate"]["firmwareLabel"].toString(), "Release 7");
    add(At(radio, 10, soSuccess, "Bench A", "Release 8"));
    EXPECT_EQ(radios({"--needs-update"}).size(), 0);
    const QJsonArray one = radios({"--serial", "ff-10-01-02-03-31"});
    ASSERT_EQ(one.size(), 1);
    EXPECT_EQ(one[0]["lastUpdate"]["firmwareLabel"].toString(), "Release 8");
    EXPECT_EQ(one[0]["lastUpdate"]["station"].toString(), "Bench A");

    // The customer's report, of the depot's latest update of the radio.
    const std::string report = Dir.File("report.pdf");
    const TCliRun reported = Cli.Run({"history", "--depot", "--serial", radio, "--report", report});
    ASSERT_EQ(reported.ExitCode, 0) << reported.Err;
    const std::string page = PdfText(report);
    for (const char* field : {"Release 8", "Bench A", "0A-00-FF-10-01-02-03-31"})
        EXPECT_NE(page.find(field), std::string::npos) << field << "\n" << page;

    // This station's file alone answers the same question the same way.
    EXPECT_EQ(LinesWith(Cli.Run({"radios", "--csv"}).Out, radio), 0) << "nothing recorded here";
    {
        THistoryStore own(QString::fromStdString(Cli.HistoryFile()));
        Record(own, At(radio, 30, soSuccess, "Bench C", "Release 7"));
        Record(own, At(radio, 20, soTransferFailed, "Bench C"));
        own.Flush();
    }
    const TCliRun local = Cli.Run({"radios", "--json", "--needs-update"});
    ASSERT_EQ(local.ExitCode, 0) << local.Err;
    const QJsonArray mine = JsonArray(local.Out);
    ASSERT_EQ(mine.size(), 1) << local.Out;
    EXPECT_EQ(mine[0]["lastUpdate"]["station"].toString(), "Bench C");
    EXPECT_EQ(mine[0]["unfinishedUpdate"]["outcome"].toString(), "transfer-failed");
    const TCliRun csv = Cli.Run({"radios", "--csv"});
    EXPECT_EQ(LinesWith(csv.Out, radio + ",Release 7,"), 1) << csv.Out;
}

TEST_F(Fleet, ADepotNotConfiguredOrUnreachableIsSaidPlainly) {
    TTempDir other;
    TCliProgram bare(other);
    bare.WriteSettings("");
    const TCliRun none = bare.Run({"radios", "--depot"});
    EXPECT_EQ(none.ExitCode, 2);
    EXPECT_NE(none.Err.find("No depot is configured"), std::string::npos) << none.Err;
    ASSERT_TRUE(Server.Stop());
    const TCliRun down = Cli.Run({"history", "--depot", "--json"});
    EXPECT_EQ(down.ExitCode, 1);
    EXPECT_NE(down.Err.find("The depot's history cannot be read"), std::string::npos) << down.Err;
    EXPECT_EQ(QJsonDocument::fromJson(QByteArray::fromStdString(down.Out)).object()["outcome"],
              "history-unreadable");
}
