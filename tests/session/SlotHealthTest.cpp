// The slots' health as the history tells it: station histories written as one
// letter per update, newest first.
#include <gtest/gtest.h>

#include "session/SlotHealth.h"

namespace {

using namespace std::chrono_literals;

// '.' success, 'n' no answer, 'l' cable lost, 'x' checksum (transfer failed),
// 's' stopped, 'w' wrong radio, 'k' cut short, 'p' still in progress,
// 'r' success after resends, 'R' a readout that got no answer.
THistoryRecord Update(const std::string& slot, char letter) {
    THistoryRecord entry;
    entry.Record.Slot = slot;
    // A readout gets the same no-answer outcome as 'n', so Kind is what tells the two apart.
    entry.Record.Kind = letter == 'R' ? skReadout : skUpdate;
    entry.Record.Ended = letter != 'p';
    switch (letter) {
    case 'n':
    case 'R':
        entry.Outcome = "no-answer";
        break;
    case 'l':
        entry.Outcome = "cable-lost";
        break;
    case 'x':
        entry.Outcome = "transfer-failed";
        break;
    case 's':
        entry.Outcome = "stopped";
        break;
    case 'w':
        entry.Outcome = "wrong-radio";
        break;
    case 'k':
        entry.Outcome = CutShortOutcome;
        break;
    case 'p':
        entry.Outcome = InProgressOutcome;
        break;
    case 'r':
        // Resent blocks do not make an update fail: the entry falls through to the success outcome
        // and carries a count above zero beside it.
        entry.Record.Resends = 2;
        [[fallthrough]];
    // An unknown letter lands here too, so a slip in a history string becomes a healthy update
    // instead of an error.
    default:
        entry.Outcome = "success";
    }
    return entry;
}

// The slots' updates interleaved in time, as a bench makes them: the first
// letter of every slot is the newest.
std::vector<THistoryRecord> Station(const std::vector<std::pair<std::string, std::string>>& slots) {
    std::vector<THistoryRecord> records;
    // Counted from the clock's epoch, not from the current time, so the times are the same in each
    // run. Letter i lies i hours earlier: in "n.." the failure is at hour 1000 and the oldest
    // success at hour 998.
    const auto newest = std::chrono::system_clock::time_point{} + 1000h;
    for (const auto& [slot, letters] : slots)
        for (size_t i = 0; i < letters.size(); ++i) {
            THistoryRecord entry = Update(slot, letters[i]);
            entry.Record.StartedAt = newest - std::chrono::hours(i);
            // Entries come out slot after slot, so the times fall within one slot and jump back to
            // the newest at the next one.
            records.push_back(entry);
        }
    return records;
}

// One string for all warnings lets a single comparison check their number, wording and order; no
// warnings give an empty string.
std::string Told(const std::vector<TSlotWarning>& warnings) {
    std::string told;
    for (const TSlotWarning& warning : warnings)
        told += (told.empty() ? "" : " | ") + ComposeText(SlotWarningText(warning));
    return told;
}

TEST(SlotHealth, FlagsOnlyASlotClearlyWorseThanTheRestOfTheStation) {
    struct Row {
        const char* name;
        std::vector<std::pair<std::string, std::string>> slots;
        std::string told;
    };
    // Three failures among the latest ten are enough for a warning, two are not. Three updates are
    // too few to judge, whether the slot's own or the others', while "nnn." with four is judged.
    // The share must reach twice that of the other slots: B and C fail 4 of 20, so A is flagged at
    // 4 of 10, exactly double, and passed over at 3 of 10. In the last row A is flagged although B
    // counts among the others: 3 of 10 against 4 of 30.
    const Row rows[] = {
        {"a healthy station", {{"A", ".........."}, {"B", ".n........"}, {"C", ".........."}}, ""},
        {"one bad slot",
         {{"Slot 3", "n.l.x.n..."}, {"B", ".........."}, {"C", "...n......"}},
         "Slot 3: 4 of its last 10 updates failed; check its cable."},
        {"all equally bad", {{"A", "nn.n......"}, {"B", "n..n..n..."}, {"C", ".nn..n...."}}, ""},
        {"too few updates to judge", {{"A", "nnn"}, {"B", ".........."}}, ""},
        {"too few updates elsewhere to compare with", {{"A", "nnnn......"}, {"B", "..."}}, ""},
        {"the only slot of the station", {{"A", "nnnnnnnnnn"}}, ""},
        {"resends only",
         {{"A", "r.r..r...."}, {"B", ".........."}, {"C", "....r....."}},
         "A: 3 of its last 10 updates needed resends; check its cable."},
        {"failures told before resends",
         {{"A", "nrnrn....."}, {"B", ".........."}},
         "A: 3 of its last 10 updates failed; check its cable."},
        {"two failures are not yet a pattern", {{"A", "nn........"}, {"B", ".........."}}, ""},
        {"stops, wrong radios and cut-short updates are no cable's fault",
         {{"A", "sssswwkk.."}, {"B", ".........."}},
         ""},
        {"failures older than the latest ten are forgotten",
         {{"A", "..........nnnnn"}, {"B", ".........."}},
         ""},
        {"exactly twice the others' share",
         {{"A", "nnnn......"}, {"B", "n...n....."}, {"C", "..n....n.."}},
         "A: 4 of its last 10 updates failed; check its cable."},
        {"less than twice the others' share",
         {{"A", "nnn......."}, {"B", "n...n....."}, {"C", "..n....n.."}},
         ""},
        {"updates still running and readouts are passed over",
         {{"A", "ppRRnnn......."}, {"B", ".........."}},
         "A: 3 of its last 10 updates failed; check its cable."},
        {"few updates judged on what there is",
         {{"A", "nnn."}, {"B", "........"}},
         "A: 3 of its last 4 updates failed; check its cable."},
        {"two bad slots on a healthy station",
         {{"A", "nnn......."}, {"B", "llll......"}, {"C", ".........."}, {"D", ".........."}},
         "A: 3 of its last 10 updates failed; check its cable. | "
         "B: 4 of its last 10 updates failed; check its cable."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::vector<THistoryRecord> records = Station(row.slots);
        EXPECT_EQ(Told(SlotWarnings(records)), row.told);
    }
}

// Ten failures under an empty slot name, beside two healthy slots. Taken as a slot of their own
// they would stand at 10 of 10 against 0 of 20 and be flagged.
TEST(SlotHealth, RecordsWithoutASlotAreNoSlot) {
    std::vector<THistoryRecord> records = Station({{"A", ".........."}, {"B", ".........."}});
    for (int i = 0; i < 10; ++i)
        records.push_back(Update("", 'n'));
    EXPECT_EQ(Told(SlotWarnings(records)), "");
}

TEST(SlotHealth, OnlyTheCableOrTheLinkFailing) {
    // The four outcomes marked true are the ones that count against a cable. A name the program
    // does not know is no link failure, so an unfamiliar outcome in a history cannot raise a
    // warning.
    const std::pair<const char*, bool> rows[] = {
        {"no-answer", true},         {"port-problem", true},   {"transfer-failed", true},
        {"cable-lost", true},        {"success", false},       {"stopped", false},
        {"wrong-password", false},   {"withdrawn", false},     {"wrong-radio", false},
        {"firmware-problem", false}, {CutShortOutcome, false}, {"no such outcome", false},
    };
    for (const auto& [outcome, linkFailure] : rows)
        EXPECT_EQ(IsLinkFailure(outcome), linkFailure) << outcome;
}

} // namespace
