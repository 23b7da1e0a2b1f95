/*
 * Compares the slots of one station by how often their recent updates went wrong. SlotWarnings
 * sorts the usable records newest first, tallies them per slot and for the station as a whole,
 * then sets each slot against the rest. IsLinkFailure decides from the outcome's name which
 * endings count as failures, and SlotWarningText words a result for the operator.
 */
#include "session/SlotHealth.h"

#include <algorithm>
#include <map>

#include "session/SessionTexts.h"

namespace {

bool IsLinkFault(TFailureKind kind) {
    switch (kind) {
    case fkNoResponse:
    case fkChecksum:
    case fkPort:
    case fkCableLost:
        return true;
    // The radio's flash, the operator, the firmware set: no cable's doing.
    case fkNone:
    case fkStopped:
    case fkVerify:
    case fkFile:
    case fkKindCount:
        return false;
    }
    // Reached only by a value that is no enumerator. Without a default label the compiler can warn
    // when a new kind is not sorted above.
    return false;
}

struct TTally {
    int Updates = 0;
    int Failures = 0;
    int Resent = 0;
};

int BadOf(const TTally& tally, TSlotTrouble trouble) {
    return trouble == stFailures ? tally.Failures : tally.Resent;
}

// `bad` of `updates` against `otherBad` of `otherUpdates`: at least twice
// the others' share, compared without division.
bool ClearlyWorse(int bad, int updates, int otherBad, int otherUpdates) {
    // 3 of 10 against 2 of 14 gives 42 >= 40 and passes; against 3 of 14 it gives 42 >= 60 and
    // does not.
    return otherBad == 0 || int64_t{bad} * otherUpdates >= 2 * int64_t{otherBad} * updates;
}

} // namespace

bool IsLinkFailure(const std::string& outcome) {
    const std::optional<TSessionOutcome> named = OutcomeNamed(outcome);
    if (!named)
        return false;
    const TOutcomeRow& row = OutcomeRow(*named);
    return std::any_of(row.FailureKinds.begin(), row.FailureKinds.end(),
                       [](const TFailureKindName& kind) { return IsLinkFault(kind.Kind); });
}

std::vector<TSlotWarning> SlotWarnings(std::span<const THistoryRecord> updates) {
    std::vector<const THistoryRecord*> newestFirst;
    for (const THistoryRecord& entry : updates)
        if (entry.Record.Kind == skUpdate && !entry.Record.Slot.empty() &&
            entry.Outcome != InProgressOutcome)
            newestFirst.push_back(&entry);
    // The cap below keeps the first records it meets, so they must come newest first.
    std::stable_sort(newestFirst.begin(), newestFirst.end(),
                     [](const THistoryRecord* a, const THistoryRecord* b) {
                         return a->Record.StartedAt > b->Record.StartedAt;
                     });
    std::map<std::string, TTally> slots;
    TTally station;
    for (const THistoryRecord* entry : newestFirst) {
        TTally& tally = slots[entry->Record.Slot];
        // A record past the cap is left out of the station's tally too. The station is thus the
        // exact sum of the slots, and subtracting one slot leaves the others.
        if (tally.Updates == SlotHealthLatest)
            continue;
        const bool failed = IsLinkFailure(entry->Outcome);
        const bool resent = entry->Record.Resends > 0;
        for (TTally* counted : {&tally, &station}) {
            ++counted->Updates;
            counted->Failures += failed ? 1 : 0;
            counted->Resent += resent ? 1 : 0;
        }
    }
    std::vector<TSlotWarning> warnings;
    for (const auto& [slot, tally] : slots) {
        if (tally.Updates < SlotHealthFewest)
            continue;
        const int otherUpdates = station.Updates - tally.Updates;
        if (otherUpdates < SlotHealthFewest)
            continue;
        for (const TSlotTrouble trouble : {stFailures, stResends}) {
            const int bad = BadOf(tally, trouble);
            if (bad >= SlotHealthLeastBad &&
                ClearlyWorse(bad, tally.Updates, BadOf(station, trouble) - bad, otherUpdates)) {
                warnings.push_back({slot, trouble, bad, tally.Updates});
                // Failures are tried first, so a slot gets at most one warning.
                break;
            }
        }
    }
    return warnings;
}

TOperatorText SlotWarningText(const TSlotWarning& warning) {
    return Text(warning.Trouble == stFailures ? otSlotUpdatesFailed : otSlotUpdatesResent,
                {warning.Slot, std::to_string(warning.Bad), std::to_string(warning.Updates)});
}
