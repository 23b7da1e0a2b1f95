// What two stations' histories say of one radio, asked together as a
// reading asks this station's file and the depot.
#include <QDateTime>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

#include "history/HistorySource.h"
#include "history/HistoryStore.h"
#include "history/UnfinishedUpdate.h"
#include "tests/support/HistoryRecords.h"

namespace {

const std::string Serial = "0A-00-FF-10-01-02-03-04";

// One session's record as a station's store keeps it.
void RecordSession(THistoryStore& store, const TSessionRecord& record) {
    store.Began(record);
    store.RadioIdentified(record, false);
    if (record.FlashTouched)
        store.FlashTouched(record);
    store.Ended(record);
}

struct TEntry {
    int station; // 0 or 1
    double ageSeconds;
    TSessionOutcome outcome;
    bool flashTouched; // the radio had begun erasing its flash
    std::string serial = Serial;
};

TEST(UnfinishedUpdate, TheNewestUpdateThatMayHaveLeftTheRadioHalfWrittenUnlessASuccessFollowed) {
    const struct {
        const char* name;
        std::vector<TEntry> history;
        std::optional<double> recalledAge; // the recalled update's, or none
    } rows[] = {
        {"a stop after the erase", {{0, 60, soStopped, true}}, 60},
        {"a failure in the loader leaves the firmware as it was",
         {{0, 60, soTransferFailed, false}},
         std::nullopt},
        {"a refused radio never reached its flash", {{0, 60, soWrongRadio, false}}, std::nullopt},
        {"the other station's later success clears it",
         {{0, 60, soCableLost, true}, {1, 30, soSuccess, true}},
         std::nullopt},
        {"a success before it does not", {{1, 90, soSuccess, true}, {0, 60, soNoAnswer, true}}, 60},
        {"the newest of two, each station's own",
         {{0, 90, soStopped, true}, {1, 60, soTransferFailed, true}},
         60},
        {"another radio's says nothing of this one",
         {{0, 60, soStopped, true, "0A-00-FF-10-01-02-03-05"}},
         std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir dir;
        const QString files[] = {dir.filePath("bench3.sqlite"), dir.filePath("bench5.sqlite")};
        const std::string stations[] = {"Bench 3", "Bench 5"};
        for (int station = 0; station < 2; ++station) {
            THistoryStore store(files[station]);
            for (const TEntry& entry : row.history) {
                if (entry.station != station)
                    continue;
                TSessionRecord record =
                    SampleHistoryRecord(entry.serial, entry.ageSeconds, entry.outcome);
                record.Station = stations[station];
                record.FlashTouched = entry.flashTouched;
                RecordSession(store, record);
            }
            store.Finish();
        }
        const auto first = FileHistory(files[0]);
        const auto second = FileHistory(files[1]);
        THistorySource* const sources[] = {first.get(), second.get()};

        const TUnfinishedUpdate found = FindUnfinishedUpdate(sources, Serial);

        EXPECT_TRUE(found.Answered);
        ASSERT_EQ(found.Update.has_value(), row.recalledAge.has_value());
        if (!found.Update)
            continue;
        for (const TEntry& entry : row.history)
            if (entry.ageSeconds == *row.recalledAge) {
                EXPECT_EQ(found.Update->Record.Station, stations[entry.station]);
                EXPECT_EQ(found.Update->Outcome, OutcomeName(entry.outcome));
            }
    }
}

TEST(UnfinishedUpdate, AHistoryThatCannotBeReadHidesNothingTheOtherKnows) {
    QTemporaryDir dir;
    {
        THistoryStore store(dir.filePath("bench3.sqlite"));
        TSessionRecord record = SampleHistoryRecord(Serial, 60, soStopped);
        record.Station = "Bench 3";
        record.FlashTouched = true;
        RecordSession(store, record);
        store.Finish();
    }
    // A folder where the file should be: it cannot be read.
    ASSERT_TRUE(QDir(dir.path()).mkpath("unreadable.sqlite"));
    const auto good = FileHistory(dir.filePath("bench3.sqlite"));
    const auto broken = FileHistory(dir.filePath("unreadable.sqlite"));
    THistorySource* const sources[] = {broken.get(), good.get()};

    const TUnfinishedUpdate found = FindUnfinishedUpdate(sources, Serial);

    EXPECT_TRUE(found.Answered);
    EXPECT_FALSE(found.Problem.Empty());
    ASSERT_TRUE(found.Update.has_value());
    EXPECT_EQ(found.Update->Record.Station, "Bench 3");

    THistorySource* const brokenOnly[] = {broken.get()};
    const TUnfinishedUpdate none = FindUnfinishedUpdate(brokenOnly, Serial);
    EXPECT_FALSE(none.Answered);
    EXPECT_FALSE(none.Update.has_value());
}

TEST(UnfinishedUpdate, TheNoticeNamesTheStationAndTheLocalTimeToTheMinute) {
    THistoryRecord update;
    update.Record.Station = "Bench 3";
    // 2027-01-02 10:14:59 local time.
    const QDateTime local(QDate(2027, 1, 2), QTime(10, 14, 59));
    update.Record.StartedAt =
        std::chrono::system_clock::time_point(std::chrono::milliseconds(local.toMSecsSinceEpoch()));
    EXPECT_EQ(ComposeText(UnfinishedUpdateNotice(update)),
              "This radio's last update, at Bench 3 on 2027-01-02 10:14, did not finish: update "
              "it again.");
}

} // namespace
