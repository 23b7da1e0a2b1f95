// brantwick-cli history over records made through the store and by real
// updates against virtual radios.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

#include "cli/HistoryCommand.h"
#include "history/HistoryStore.h"
#include "tests/support/CsvTable.h"
#include "tests/support/HistoryRecords.h"
#include "tests/support/PostgresServer.h"
#include "tests/support/RadioProcess.h"

namespace {

// ExitCode starts at -1, a value none of the tests expects, so a TRun that was never filled in
// cannot pass for a finished run.
struct TRun {
    int ExitCode = -1;
    std::string Out;
    std::string Err;
};

// EXPECT rather than ASSERT, because ASSERT needs a function returning void. Text that is not a
// JSON array therefore marks the test as failed and comes back as an empty array, so callers check
// the size before they index.
QJsonArray ParseArray(const std::string& text) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(text), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << text;
    EXPECT_TRUE(document.isArray()) << text;
    return document.array();
}

// Each test gets its own temporary directory, and every run of the program has its settings, data
// and temporary files pointed into it. A history therefore starts empty and holds just what the
// test itself put there.
class HistoryCommand : public testing::Test {
  protected:
    // The path has to agree with the XDG_DATA_HOME that Start sets: the program looks under data/,
    // and the tests write to the same file through the store or block it.
    QString HistoryFile() const {
        return QString::fromStdString(Dir.File("data/Brantwick/brantwick-history.sqlite"));
    }

    // Starts the program without waiting for it, so that two can run side by side; Finish collects
    // the result. The ASSERT inside leaves only this helper, not the calling test, and it is also
    // why the function returns void.
    void Start(QProcess& program, const std::vector<std::string>& args,
               const std::string& input = {}) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("TMPDIR", QString::fromStdString(Dir.Path()));
        environment.insert("XDG_CONFIG_HOME", QString::fromStdString(Dir.File("config")));
        environment.insert("XDG_DATA_HOME", QString::fromStdString(Dir.File("data")));
        // The output is read in English, whatever the desk's language.
        environment.insert("LANGUAGE", Language);
        // LC_ALL outranks LANG and the other LC_ variables, so Language is what varies between
        // runs. UTF-8 keeps text such as the German "heißt" intact on the way to the test.
        environment.insert("LC_ALL", "C.UTF-8");
        program.setProcessEnvironment(environment);
        QStringList list;
        for (const std::string& arg : args)
            list << QString::fromStdString(arg);
        // The settings path is added after the test's own arguments on every run. The file need
        // not exist; a test that wants settings writes brantwick.ini into Dir first.
        program.start(CLI_PATH,
                      list << "--settings" << QString::fromStdString(Dir.File("brantwick.ini")));
        ASSERT_TRUE(program.waitForStarted());
        // The input is queued, and the channel closes once it has been written. With no input the
        // program meets end of file at once instead of waiting for someone to type.
        program.write(input.data(), static_cast<qint64>(input.size()));
        program.closeWriteChannel();
    }

    // Waits up to three minutes (180000 ms), then takes both streams. Call it once for each Start:
    // waitForFinished returns false for a QProcess already seen to finish, which would fail the
    // test.
    static TRun Finish(QProcess& program) {
        TRun run;
        EXPECT_TRUE(program.waitForFinished(180000));
        run.ExitCode = program.exitCode();
        run.Out = program.readAllStandardOutput().toStdString();
        run.Err = program.readAllStandardError().toStdString();
        return run;
    }

    // The whole round for a command that needs no input: start, wait, collect.
    TRun Run(const std::vector<std::string>& args) {
        QProcess program;
        Start(program, args);
        return Finish(program);
    }

    TTempDir Dir;
    // Copied into the environment by Start, so set it before the run it is meant for. Left alone
    // it is empty, and the messages come out in English.
    QString Language;
};

TEST_F(HistoryCommand, PrintsTheChosenRecordsNewestFirstAsJsonOrCsv) {
    const std::string first = "0A-00-FF-10-01-02-03-04";
    const std::string second = "0B-11-22-33-44-55-66-77";
    {
        // The block ends the store's life before the program opens the same file, so the runs
        // below read what a closed store left behind.
        THistoryStore store(HistoryFile());
        struct TMade {
            std::string Serial;
            double AgeDays;
            TSessionOutcome Outcome;
            std::string Label;
        };
        // Listed oldest first, with ages of 3, 1 and 0 days, so the output has to come back in the
        // reverse order. The middle label carries a comma, quotes and a line break, the characters
        // that CSV has to quote.
        for (const TMade& made : {TMade{first, 3, soSuccess, "Release 6"},
                                  TMade{second, 1, soStopped, "Release 7, \"field\"\nsecond line"},
                                  TMade{first, 0, soTransferFailed, "Release 7"}}) {
            // The age is handed over in seconds: 3 days become 259200. Every sample is made with
            // the first serial number, and the next line then puts the row's own one at index 4 of
            // both version lists.
            TSessionRecord record = SampleHistoryRecord(first, made.AgeDays * 86400, made.Outcome);
            record.VersionsBefore[4].Value = record.VersionsAfter[4].Value = Verbatim(made.Serial);
            record.Firmware.Label = made.Label;
            // Only the stopped record gets a slot, so both a filled and an empty slot can be
            // checked below.
            if (made.Outcome == soStopped)
                record.Slot = "Slot 3";
            store.Began(record);
            store.Ended(record);
        }
    }

    const TRun all = Run({"history", "--json"});
    ASSERT_EQ(all.ExitCode, 0) << all.Err;
    const QJsonArray records = ParseArray(all.Out);
    // Stops here on a wrong count, because indexes 0 to 2 are read below.
    ASSERT_EQ(records.size(), 3);
    // Index 0 is the record of age 0, the failed transfer; index 1 is the stopped one and index 2
    // the oldest, "Release 6".
    const QJsonObject newest = records[0].toObject();
    for (const char* key : {"port", "device", "serialNumber", "versionsBefore", "versionsAfter",
                            "firmwareLabel", "setSha256", "startedAt", "endedAt", "durationSeconds",
                            "outcome", "exitCode", "text", "kind", "station", "operator"})
        EXPECT_TRUE(newest.contains(key)) << key;
    EXPECT_EQ(newest["outcome"].toString(), "transfer-failed");
    EXPECT_EQ(newest["exitCode"].toInt(), 8);
    // This version and the duration of 61.5 seconds are not set above; they come from
    // SampleHistoryRecord and must change along with it.
    EXPECT_EQ(newest["versionsAfter"].toObject()["controllerVersion"].toString(), "7.2.0");
    EXPECT_EQ(newest["durationSeconds"].toDouble(), 61.5);
    EXPECT_TRUE(QDateTime::fromString(newest["startedAt"].toString(), Qt::ISODate).isValid());
    EXPECT_EQ(records[2].toObject()["firmwareLabel"].toString(), "Release 6");
    EXPECT_EQ(records[1].toObject()["slot"].toString(), "Slot 3");
    // toString gives an empty string for an absent key as well, so this holds whether the slot is
    // left out or written empty.
    EXPECT_EQ(newest["slot"].toString(), "");

    // Labels are the expected records, newest first. Two days back lets in ages 0 and 1 but not 3;
    // twelve hours back lets in only age 0. A serial number matches without regard to dashes or
    // case, and in part: 33-44 lies inside 0B-11-22-33-44-55-66-77.
    struct Row {
        const char* Case;
        std::vector<std::string> Options;
        std::vector<std::string> Labels;
    } rows[] = {
        {"serial", {"--serial", first}, {"Release 7", "Release 6"}},
        {"outcome", {"--outcome", "stopped"}, {"Release 7, \"field\"\nsecond line"}},
        {"since",
         {"--since", QDate::currentDate().addDays(-2).toString(Qt::ISODate).toStdString()},
         {"Release 7", "Release 7, \"field\"\nsecond line"}},
        {"since an instant",
         {"--since",
          QDateTime::currentDateTimeUtc().addSecs(-12 * 3600).toString(Qt::ISODate).toStdString()},
         {"Release 7"}},
        {"since year 9999", {"--since", "9999-12-31T23:59:59Z"}, {}},
        {"since year 0001",
         {"--since", "0001-01-01"},
         {"Release 7", "Release 7, \"field\"\nsecond line", "Release 6"}},
        {"limit", {"--limit", "1"}, {"Release 7"}},
        {"serial undashed, lower case",
         {"--serial", "0a00ff1001020304"},
         {"Release 7", "Release 6"}},
        {"part of a serial", {"--serial", "33-44"}, {"Release 7, \"field\"\nsecond line"}},
        {"no match", {"--serial", "0A-00-FF-10-01-02-03-05"}, {}},
        {"kind", {"--kind", "readout"}, {}},
    };
    for (const Row& row : rows) {
        std::vector<std::string> args = {"history", "--csv"};
        args.insert(args.end(), row.Options.begin(), row.Options.end());
        const TRun run = Run(args);
        ASSERT_EQ(run.ExitCode, 0) << row.Case << run.Err;
        const std::vector<std::vector<std::string>> table = ParseCsv(run.Out);
        // The header row is expected even when no record matches, so a table without any row is an
        // error and not an empty result.
        ASSERT_FALSE(table.empty()) << row.Case;
        // The column is found by its name, so adding or moving columns does not break the test.
        const auto column = std::find(table[0].begin(), table[0].end(), "firmwareLabel");
        ASSERT_NE(column, table[0].end()) << row.Case;
        std::vector<std::string> labels;
        // Row 0 is the header; the records start at 1.
        for (size_t i = 1; i < table.size(); ++i) {
            // A label whose comma or line break was not quoted would split into extra fields or
            // rows, and its row would no longer be as wide as the header.
            EXPECT_EQ(table[i].size(), table[0].size()) << row.Case << " row " << i;
            labels.push_back(table[i][size_t(column - table[0].begin())]);
        }
        EXPECT_EQ(labels, row.Labels) << row.Case;
    }

    // Without --json or --csv: a table a person reads.
    const TRun table = Run({"history", "--serial", second});
    EXPECT_EQ(table.ExitCode, 0);
    EXPECT_NE(table.Out.find("Serial number"), std::string::npos) << table.Out;
    // Pins the order of the columns (serial number, outcome, port, slot) and the two spaces
    // between them. Only the stopped record has this serial number, hence its outcome and slot.
    EXPECT_NE(table.Out.find(second + "  stopped  COM7  Slot 3  "), std::string::npos) << table.Out;
}

// Only the exit code, 2, is checked here; the wording is left to the next test. A misspelt outcome
// has to be refused, since otherwise it would look like a history without matches.
TEST_F(HistoryCommand, WrongOptionsAreUsageErrors) {
    struct Row {
        const char* Case;
        std::vector<std::string> Args;
    } rows[] = {
        {"json and csv", {"history", "--json", "--csv"}},
        {"no limit", {"history", "--limit", "0"}},
        {"limit not a number", {"history", "--limit", "ten"}},
        {"date not a date", {"history", "--since", "yesterday"}},
        {"unknown outcome", {"history", "--outcome", "sucess"}},
        {"a port", {"history", "--port", "COM1"}},
        {"history option elsewhere", {"ports", "--serial", "0A"}},
    };
    for (const Row& row : rows) {
        const TRun run = Run(row.Args);
        EXPECT_EQ(run.ExitCode, 2) << row.Case << ": " << run.Err;
    }
}

// A filter the program cannot take as meant is refused with the reason, in
// English for a script and in the operator's language on the terminal.
TEST_F(HistoryCommand, RefusedFiltersSayWhatTheyTake) {
    // Each text in Said must occur somewhere on standard error. The list of outcomes is checked in
    // pieces, which leaves the names between them open. In "since twice" the second value is no
    // date either, yet the repetition is what must be reported.
    struct Row {
        const char* Case;
        std::vector<std::string> Args;
        const char* Language;
        std::vector<std::string> Said; // each on standard error
    } rows[] = {
        {"unknown outcome",
         {"history", "--outcome", "failed"},
         "",
         {"no outcome is called failed; --outcome takes success, withdrawn, ",
          ", transfer-failed, ", ", cable-lost, in-progress, cut-short"}},
        {"unknown outcome in German",
         {"history", "--outcome", "failed"},
         "de",
         {"kein Ergebnis heißt failed; --outcome erwartet success, ", "cut-short"}},
        {"serial twice",
         {"history", "--serial", "A", "--serial", "B"},
         "",
         {"--serial is given more than once"}},
        {"since twice",
         {"history", "--since", "2027-01-01", "--since", "nonsense"},
         "",
         {"--since is given more than once"}},
        {"outcome twice",
         {"history", "--outcome", "success", "--outcome", "stopped"},
         "",
         {"--outcome is given more than once"}},
        {"limit twice in German",
         {"history", "--limit", "1", "--limit", "2"},
         "de",
         {"--limit ist mehr als einmal angegeben"}},
        {"malformed time",
         {"history", "--since", "2027-01-02T25:00"},
         "",
         {"--since takes an ISO 8601 date or date and time, not 2027-01-02T25:00"}},
        {"unknown kind",
         {"history", "--kind", "flash"},
         "",
         {"--kind takes update or readout, not flash"}},
        {"a history filter for radios",
         {"radios", "--outcome", "success"},
         "",
         {"--outcome is for history"}},
        {"radios' own option for history",
         {"history", "--needs-update"},
         "de",
         {"--needs-update gilt nur für radios"}},
        {"depot without init", {"depot"}, "", {"depot takes init"}},
        {"depot init without its URI", {"depot", "init"}, "", {"depot init needs --database"}},
        {"--database for another command",
         {"history", "--database", "postgresql:///depot"},
         "",
         {"--database is for depot"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Case);
        // Start reads this for both runs of the row, the plain one and the one with --json.
        Language = row.Language;
        const TRun run = Run(row.Args);
        EXPECT_EQ(run.ExitCode, 2) << run.Err;
        for (const std::string& said : row.Said)
            EXPECT_NE(run.Err.find(said), std::string::npos) << run.Err;
        // Without --json a refusal goes to standard error alone, so a script reading standard
        // output gets nothing it could take for records.
        EXPECT_TRUE(run.Out.empty()) << run.Out;

        // --json keeps the English text whatever the language.
        std::vector<std::string> args = row.Args;
        args.push_back("--json");
        const TRun json = Run(args);
        EXPECT_EQ(json.ExitCode, 2) << json.Err;
        // A refusal is a single JSON object, unlike the array that a successful history prints. If
        // the output does not parse, the object is empty and the checks below fail.
        const QJsonObject result =
            QJsonDocument::fromJson(QByteArray::fromStdString(json.Out)).object();
        EXPECT_EQ(result["outcome"].toString(), "usage-error");
        EXPECT_EQ(result["exitCode"].toInt(-1), 2);
        const std::string text = result["text"].toString().toStdString();
        // In English the JSON text must also appear on standard error. In German it must not: the
        // terminal then says "--limit ist mehr als einmal angegeben" while the JSON stays English.
        if (row.Language[0] == '\0')
            EXPECT_NE(json.Err.find(text), std::string::npos) << json.Err;
        else
            EXPECT_EQ(json.Err.find(text), std::string::npos) << "German on the terminal";
        // The second argument is the option or word at issue, such as --limit, and the text has to
        // name it. A lone "depot" has no second argument, so it is skipped.
        if (row.Args.size() > 1) {
            EXPECT_NE(text.find(row.Args[1]), std::string::npos) << text;
        }
    }
}

TEST_F(HistoryCommand, AHistoryThatCannotBeReadEndsWithExitCodeOne) {
    // A directory is put where the database file belongs, so it cannot be opened as one. This
    // works whatever rights the test runs with, which taking away read permission would not.
    std::filesystem::create_directories(HistoryFile().toStdString());
    const TRun run = Run({"history", "--json"});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_NE(run.Err.find("history cannot be read"), std::string::npos) << run.Err;
}

// The radios have a directory each, but both updates share the fixture's Dir and so write to one
// history file.
TEST_F(HistoryCommand, TwoUpdatesAtOnceKeepEachRadiosOwnRecord) {
    TTempDir firstDir, secondDir;
    TRadioProcess firstRadio(VIRTUAL_RADIO_PATH, firstDir, {"--serial", "0A00FF1001020304"});
    TRadioProcess secondRadio(VIRTUAL_RADIO_PATH, secondDir, {"--serial", "0B11223344556677"});
    ASSERT_FALSE(firstRadio.Device.empty());
    ASSERT_FALSE(secondRadio.Device.empty());

    QProcess firstUpdate, secondUpdate;
    // Both are started before either is waited for, so their sessions can overlap. Using Run here
    // would put them one after the other.
    Start(firstUpdate, {"update", "--port", firstRadio.Device}, "pelican\n");
    Start(secondUpdate, {"update", "--port", secondRadio.Device}, "pelican\n");
    const TRun firstRun = Finish(firstUpdate);
    const TRun secondRun = Finish(secondUpdate);
    ASSERT_EQ(firstRun.ExitCode, 0) << firstRun.Err;
    ASSERT_EQ(secondRun.ExitCode, 0) << secondRun.Err;

    const TRun run = Run({"history", "--json"});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    // Keyed by serial number because the order of two updates started together is not fixed. A
    // record that mixed up the radios would pair a serial number with the wrong port.
    std::map<std::string, std::string> portBySerial;
    for (const QJsonValue& value : ParseArray(run.Out)) {
        const QJsonObject record = value.toObject();
        EXPECT_EQ(record["outcome"].toString(), "success");
        // The default of -1 matters here: without it a missing exitCode would read as 0 and pass
        // for success.
        EXPECT_EQ(record["exitCode"].toInt(-1), 0);
        EXPECT_EQ(record["kind"].toString(), "update");
        EXPECT_EQ(record["text"].toString(), "Download finished.");
        EXPECT_EQ(record["versionsBefore"].toObject()["serialNumber"], record["serialNumber"]);
        portBySerial[record["serialNumber"].toString().toStdString()] =
            record["port"].toString().toStdString();
    }
    // The radios were given their serial numbers without dashes; the history shows them in pairs,
    // so 0A00FF1001020304 becomes 0A-00-FF-10-01-02-03-04.
    EXPECT_EQ(portBySerial, (std::map<std::string, std::string>{
                                {"0A-00-FF-10-01-02-03-04", firstRadio.Device},
                                {"0B-11-22-33-44-55-66-77", secondRadio.Device}}));
}

TEST_F(HistoryCommand, AReadoutReachesTheDepotTheSettingsName) {
    TPostgresServer server;
    ASSERT_EQ(server.Problem(), "") << "the test's PostgreSQL server";
    // This is the file that Start passes as --settings. The stream is a temporary, closed at the
    // end of the statement, so the text is on disk before the program runs.
    std::ofstream(Dir.File("brantwick.ini"))
        << "[History]\nDatabase=" << server.Uri().toStdString() << "\n";
    TTempDir radioDir;
    TRadioProcess radio(VIRTUAL_RADIO_PATH, radioDir, {"--serial", "0C11223344556677"});
    ASSERT_FALSE(radio.Device.empty());

    const TRun run = Run({"versions", "--port", radio.Device});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    // Exit code 0 alone is not enough: a complaint about the history on standard error fails the
    // test even though the reading itself succeeded.
    EXPECT_EQ(run.Err.find("history"), std::string::npos) << run.Err;
    // Asks the database directly instead of going through the program's own history command, so
    // the test sees what really arrived there.
    const std::vector<QStringList> rows =
        server.Query("SELECT kind, port, serial_number, outcome, exit_code FROM updates");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].join('|').toStdString(),
              "readout|" + radio.Device + "|0C-11-22-33-44-55-66-77|success|0");
}

// The hands-free bench asks idle slots every few seconds: those polls would
// bury the real records.
TEST_F(HistoryCommand, APollOfAnIdleSlotLeavesNoRecordWhereAReadingLeavesOne) {
    TTempDir radioDir;
    TRadioProcess radio(VIRTUAL_RADIO_PATH, radioDir, {"--serial", "0C11223344556677"});
    ASSERT_FALSE(radio.Device.empty());
    const std::filesystem::path data = Dir.File("data/Brantwick");
    // Tries a port that does not exist and then a radio that answers; neither poll may leave a
    // record. These polls must come before the recorded reading below, which puts files into the
    // data directory.
    for (const char* empty : {"/dev/brantwick-no-such-port", radio.Device.c_str()}) {
        SCOPED_TRACE(empty);
        const TRun poll = Run({"versions", "--port", empty, "--unrecorded", "--events"});
        // The exit code is not checked, since one of the two ports cannot be read. The result
        // event shows that the poll ran to its end.
        EXPECT_NE(poll.Out.find("\"result\""), std::string::npos) << poll.Out;
        // The directory may be missing or empty. exists comes first because is_empty throws for a
        // path that is not there.
        EXPECT_FALSE(std::filesystem::exists(data) && !std::filesystem::is_empty(data))
            << "a poll left files in " << data;
    }
    const TRun reading = Run({"versions", "--port", radio.Device});
    ASSERT_EQ(reading.ExitCode, 0) << reading.Err;
    const TRun history = Run({"history", "--json"});
    ASSERT_EQ(history.ExitCode, 0) << history.Err;
    // The one record belongs to the plain reading, which also shows that the empty directory after
    // the polls was not due to a history that never gets written.
    EXPECT_EQ(ParseArray(history.Out).size(), 1);
    EXPECT_EQ(Run({"update", "--port", radio.Device, "--unrecorded"}).ExitCode, 2)
        << "a poll is a reading only";
}

// --since read directly: what each text means as an instant, and what is
// refused.
TEST(HistorySince, ReadsDatesAndInstantsAndRefusesTheRest) {
    using std::chrono::system_clock;
    // Builds the expected instant from UTC parts, independent of the time zone of the machine.
    const auto utc = [](int year, int month, int day, int hour, int minute) {
        return QDateTime(QDate(year, month, day), QTime(hour, minute), Qt::UTC).toMSecsSinceEpoch();
    };
    // Takes a time built in the machine's own zone, so the rows without an offset hold wherever
    // the test runs.
    const auto local = [](const QDateTime& time) { return time.toMSecsSinceEpoch(); };
    // The ends of the clock's range, cut to milliseconds just as the loop cuts the parsed value.
    // Where system_clock counts nanoseconds in 64 bits, it reaches only from about 1677 to 2262,
    // so the years 1 and 9999 must land on these ends rather than overflow.
    const qint64 earliest = std::chrono::duration_cast<std::chrono::milliseconds>(
                                system_clock::time_point::min().time_since_epoch())
                                .count();
    const qint64 latest = std::chrono::duration_cast<std::chrono::milliseconds>(
                              system_clock::time_point::max().time_since_epoch())
                              .count();
    // An offset is subtracted to reach UTC: 23:00+01:00 is 22:00 the same day, and 23:30-05:00 is
    // 04:30 the next day. Text without an offset is local time. Anything left over after a valid
    // time, even a line break, gets the whole text refused.
    struct Row {
        const char* Case;
        const char* Text;
        std::optional<qint64> Milliseconds; // since the epoch; none: refused
    } rows[] = {
        {"a date, from its local midnight", "2027-01-02", local(QDate(2027, 1, 2).startOfDay())},
        {"a date and time in UTC", "2027-01-02T23:00:00Z", utc(2027, 1, 2, 23, 0)},
        {"ahead of UTC", "2027-01-02T23:00:00+01:00", utc(2027, 1, 2, 22, 0)},
        {"behind UTC, across midnight", "2027-01-02T23:30-05:00", utc(2027, 1, 3, 4, 30)},
        {"a fraction of a second", "2027-01-02T23:00:00.250Z", utc(2027, 1, 2, 23, 0) + 250},
        {"without an offset: local time", "2027-01-02T23:00",
         local(QDateTime(QDate(2027, 1, 2), QTime(23, 0)))},
        {"year 9999: the clock's end", "9999-12-31T23:59:59Z", latest},
        {"year 9999 as a date", "9999-12-31", latest},
        {"year 0001: the clock's start", "0001-01-01", earliest},
        {"hour 25", "2027-01-02T25:00", std::nullopt},
        {"the 30th of February", "2027-02-30", std::nullopt},
        {"an offset of 25 hours", "2027-01-02T23:00+25:00", std::nullopt},
        {"something after the offset", "2027-01-02T23:00:00Zjunk", std::nullopt},
        {"a line break after the date", "2027-01-02\n", std::nullopt},
        {"a year of two digits", "27-01-02", std::nullopt},
        {"empty", "", std::nullopt},
        {"garbage", "yesterday", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Case);
        const std::optional<system_clock::time_point> since = ParseSince(row.Text);
        // Once both sides agree on whether there is a value, checking since alone is enough to
        // read Milliseconds as well.
        ASSERT_EQ(since.has_value(), row.Milliseconds.has_value());
        if (since) {
            // Compared in milliseconds because the clock may count more finely; the row with .250
            // shows that the fraction survives.
            EXPECT_EQ(
                std::chrono::duration_cast<std::chrono::milliseconds>(since->time_since_epoch())
                    .count(),
                *row.Milliseconds);
        }
    }
}

} // namespace
