// The history in its SQLite file: what a record keeps, what the filters
// choose, several programs at once, one killed mid-update.
#include <QProcess>
#include <gtest/gtest.h>
#include <map>
#include <set>

#include "history/HistoryFormat.h"
#include "history/HistoryStore.h"
#include "history/ResultJson.h"
#include "session/SessionTexts.h"
#include "tests/support/HistoryRecords.h"
#include "tests/support/TempDir.h"

namespace {

using namespace std::chrono;

// As the file keeps them: to the microsecond.
system_clock::time_point Microseconds(system_clock::time_point time) {
    // The cast cuts off what is finer, so .123456789 s becomes .123456000 s; the return type then
    // takes the value back without loss.
    return time_point_cast<microseconds>(time);
}

// Every default leaves its condition open: Filter("") returns all three records in the "none" row
// below. A limit of 0 therefore means no limit, not an empty answer.
THistoryFilter Filter(std::string serial, bool part = false,
                      std::optional<system_clock::time_point> since = {}, std::string outcome = {},
                      int limit = 0) {
    THistoryFilter filter;
    filter.SerialNumber = std::move(serial);
    filter.SerialPart = part;
    filter.Since = since;
    filter.Outcome = std::move(outcome);
    filter.Limit = limit;
    return filter;
}

THistoryFilter OutcomeFilter(const std::string& outcome) {
    return Filter({}, false, {}, outcome);
}

// Flushes first, so that what the test has just handed to the store is in the file before the
// query runs. The checks are EXPECT because ASSERT needs a function returning void; after a
// failure the caller goes on with whatever was read, which is why callers assert the size before
// they index.
std::vector<THistoryRecord> ReadAll(THistoryStore& store, const THistoryFilter& filter = {}) {
    EXPECT_TRUE(store.Flush()) << ComposeText(store.Problem());
    std::vector<THistoryRecord> records;
    TOperatorText error;
    EXPECT_TRUE(store.Read(filter, records, &error)) << ComposeText(error);
    return records;
}

class HistoryStore : public testing::Test {
  protected:
    // GoogleTest builds a new fixture for each test, so the path belongs to the running test
    // alone.
    QString File() const { return QString::fromStdString(Dir.File("history.sqlite")); }
    TTempDir Dir;
};

TEST_F(HistoryStore, KeepsEveryFieldFromBeginningToEnd) {
    THistoryStore store(File());
    TSessionRecord record = SampleHistoryRecord("0A-00-FF-10-01-02-03-04");
    // The JSON comparison below sets the record in memory against the one read back; a finer rest
    // left here would exist on one side only.
    record.StartedAt = Microseconds(record.StartedAt);
    record.EndedAt = Microseconds(record.EndedAt);
    record.AfterReading = {};
    // What a session can know at its beginning: a copy of the full record without its end and
    // without versions. Being a copy, it stands for the same update, so the later Ended must
    // complete this row.
    TSessionRecord begun = record;
    begun.Ended = false;
    begun.VersionsBefore.clear();
    begun.VersionsAfter.clear();

    store.Began(begun);
    store.Step({tsCheckingRadio, Text(otCheckingTarget)});
    std::vector<THistoryRecord> records = ReadAll(store);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].Outcome, "in-progress");
    EXPECT_FALSE(records[0].ExitCode);
    EXPECT_FALSE(records[0].Record.Ended);
    EXPECT_TRUE(records[0].Record.VersionsBefore.empty());

    store.Ended(record);
    records = ReadAll(store);
    ASSERT_EQ(records.size(), 1u) << "completed in place, not added";
    // One comparison covers all that the JSON carries, so a field lost on the way through the file
    // shows here without a check of its own.
    EXPECT_EQ(HistoryJson(records[0]), RecordJson(record));
    EXPECT_EQ(records[0].Outcome, "success");
    EXPECT_EQ(records[0].ExitCode, 0);
    ASSERT_EQ(records[0].Record.VersionsAfter.size(), 7u);
    EXPECT_EQ(ComposeText(records[0].Record.VersionsAfter[2].Heading), "Controller Version");
    // Keyed by image name, so the order in which the digests come back does not matter.
    std::map<std::string, std::string> images;
    for (const TImageDigest& image : records[0].Record.Firmware.Images)
        images[image.Image] = image.Sha256;
    EXPECT_EQ(images, (std::map<std::string, std::string>{{"code", std::string(64, 'c')},
                                                          {"loader", std::string(64, 'b')}}));

    // A stopped update keeps its own exit code.
    TSessionRecord stopped = SampleHistoryRecord("0A-00-FF-10-01-02-03-04", 0, soStopped);
    store.Began(stopped);
    store.Ended(stopped);
    // Both updates have the same serial number, so the outcome is what tells them apart here.
    records = ReadAll(store, OutcomeFilter("stopped"));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].ExitCode, 10);
    EXPECT_EQ(ComposeText(records[0].Record.Result.Message), "Update stopped.");
}

// Each record carries a one-letter name as its message, and a row joins the letters in the order
// read. "CBA" thus checks the choice and the order in one string.
TEST_F(HistoryStore, FiltersChooseNewestFirst) {
    THistoryStore store(File());
    const std::string first = "0A-00-FF-10-01-02-03-04";
    const std::string second = "0B-11-22-33-44-55-66-77";
    struct TMade {
        std::string Serial;
        double AgeSeconds;
        TSessionOutcome Outcome;
        std::string Name;
    };
    for (const TMade& made :
         {TMade{first, 3 * 86400.0, soSuccess, "A"}, TMade{second, 86400.0, soStopped, "B"},
          TMade{first, 0.0, soSuccess, "C"}}) {
        TSessionRecord record = SampleHistoryRecord(made.Serial, made.AgeSeconds, made.Outcome);
        record.Result.Message = Verbatim(made.Name);
        store.Began(record);
        store.Ended(record);
    }
    // The cuts fall between the records' ages of 3, 1 and 0 days: daysAgo(2) leaves out A, while
    // daysAgo(4) lets all three through.
    const auto daysAgo = [](int days) { return system_clock::now() - hours(24 * days); };
    // "FF-10" stands inside the first serial only: as a whole serial it finds nothing, as a part
    // it finds C and A. In the last row A and C both pass the serial, time and outcome, and the
    // limit of 1 keeps the newer, so the limit must apply after the ordering.
    struct Row {
        const char* Case;
        THistoryFilter Filter;
        std::string Expected;
    } rows[] = {
        {"none", Filter(""), "CBA"},
        {"serial", Filter(first), "CA"},
        {"serial of no record", Filter("FF-10"), ""},
        {"part of a serial", Filter("FF-10", true), "CA"},
        {"a wildcard is a character", Filter("%", true), ""},
        {"since", Filter("", false, daysAgo(2)), "CB"},
        {"outcome", OutcomeFilter("stopped"), "B"},
        {"limit", Filter("", false, {}, "", 2), "CB"},
        {"all at once", Filter(first, false, daysAgo(4), "success", 1), "C"},
    };
    for (const Row& row : rows) {
        std::string found;
        for (const THistoryRecord& entry : ReadAll(store, row.Filter))
            found += ComposeText(entry.Record.Result.Message);
        EXPECT_EQ(found, row.Expected) << row.Case;
    }
}

TEST_F(HistoryStore, AFileThatCannotBeUsedIsToldOnceAndNeverStopsASession) {
    // /dev/null is a device, not a directory, so no file can be made beneath it, not even by root.
    THistoryStore store("/dev/null/history.sqlite");
    std::vector<std::string> problems;
    store.OnProblem = [&](const TOperatorText& problem) {
        problems.push_back(ComposeText(problem));
    };
    // Two sessions, since one could not show whether the problem is told again.
    for (int session = 0; session < 2; ++session) {
        const TSessionRecord record = SampleHistoryRecord("0A-00-FF-10-01-02-03-04");
        store.Began(record);
        store.RadioIdentified(record, false);
        store.Ended(record);
    }
    // The count is taken after the flush, so a problem that arrives while it waits is included.
    EXPECT_FALSE(store.Flush());
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("/dev/null"), std::string::npos) << problems[0];
    std::vector<THistoryRecord> records;
    TOperatorText error;
    EXPECT_FALSE(store.Read({}, records, &error));
    EXPECT_FALSE(error.Empty());
}

TEST_F(HistoryStore, EightProgramsRecordingAtOnceLoseNothing) {
    constexpr int programs = 8;
    constexpr int sessions = 25;
    // A QProcess can be neither copied nor moved, so the vector holds pointers to them.
    std::vector<std::unique_ptr<QProcess>> writers;
    for (int n = 0; n < programs; ++n) {
        writers.push_back(std::make_unique<QProcess>());
        writers.back()->start(HISTORY_WRITER_PATH,
                              {File(), QString("SERIAL-%1").arg(n), QString::number(sessions)});
    }
    // Waiting starts after all eight have been started; waiting inside the first loop would run
    // them one after another.
    for (auto& writer : writers) {
        ASSERT_TRUE(writer->waitForFinished(120000));
        // history_writer exits with 1 if its store told any problem, and its error output says
        // which.
        EXPECT_EQ(writer->exitCode(), 0) << writer->readAllStandardError().toStdString();
    }

    THistoryStore store(File());
    const std::vector<THistoryRecord> records = ReadAll(store);
    EXPECT_EQ(records.size(), size_t(programs * sessions));
    // The total of 8 * 25 = 200 could hide one record lost and another doubled. The writer numbers
    // its messages from 0 to 24, so 25 different texts under each serial show that each session is
    // there.
    std::map<std::string, std::set<std::string>> textsBySerial;
    for (const THistoryRecord& entry : records) {
        EXPECT_EQ(entry.Outcome, "success");
        EXPECT_TRUE(entry.Record.Ended);
        EXPECT_EQ(entry.Record.VersionsAfter.size(), 7u);
        textsBySerial[entry.Record.SerialNumber()].insert(ComposeText(entry.Record.Result.Message));
    }
    ASSERT_EQ(textsBySerial.size(), size_t(programs));
    for (const auto& [serial, texts] : textsBySerial)
        EXPECT_EQ(texts.size(), size_t(sessions)) << serial;
}

TEST_F(HistoryStore, AProgramKilledMidUpdateLeavesACutShortRecord) {
    QProcess writer;
    writer.start(HISTORY_WRITER_PATH, {File(), "0C-00-00-00-00-00-00-01", "hang"});
    // The writer prints its line after flushing, so the record has been handed over and flushed by
    // the time this returns.
    ASSERT_TRUE(writer.waitForReadyRead(30000));
    ASSERT_EQ(writer.readLine().trimmed(), "began");

    {
        // Alive, its record is only under way.
        THistoryStore store(File());
        const std::vector<THistoryRecord> records = ReadAll(store);
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].Outcome, "in-progress");
    }
    // On Unix this is SIGKILL: the writer runs no destructor and reports no end.
    writer.kill();
    // Waits until the process is gone, so that the store opened next cannot still find it alive.
    ASSERT_TRUE(writer.waitForFinished(30000));

    THistoryStore store(File());
    const std::vector<THistoryRecord> records = ReadAll(store);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].Outcome, "cut-short");
    // No value at all, which differs from the 0 of a success.
    EXPECT_FALSE(records[0].ExitCode);
    EXPECT_FALSE(records[0].Record.Ended);
    EXPECT_EQ(records[0].Record.SerialNumber(), "0C-00-00-00-00-00-00-01");
    // The writer's last step before it hung; its text stands where a finished update has its
    // closing message.
    EXPECT_EQ(ComposeText(records[0].Record.Result.Message), "Downloading Application code ...");
    EXPECT_EQ(ReadAll(store, OutcomeFilter("cut-short")).size(), 1u);
}

} // namespace
