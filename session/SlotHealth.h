#pragma once
#include <span>
#include <string>
#include <vector>

#include "session/RecordFields.h"

// Which slot of the station wears out a cable, read from the history.
//
// The rule: each slot's latest updates on this station are looked at, at
// most SlotHealthLatest of them (records still in progress aside). A slot
// with fewer than SlotHealthFewest says nothing yet. It is flagged when at
// least SlotHealthLeastBad of them went wrong and its share of bad updates
// is at least twice that of all the station's other slots together (their
// own latest, at least SlotHealthFewest of them in all), or the others had
// none. With no other slot to compare with, nothing is flagged: many
// failures everywhere point at the radios or the firmware, not a cable.
//
// Two things count as going wrong, each judged on its own: failures where
// the cable or the link failed (no answer, a port error, a checksum the
// resends did not clear, the line lost; not a refused password, a Stop or
// the wrong radio), and updates that needed resends. A verify failure of the
// radio's flash counts too: the history keeps it under the checksum's
// outcome.
// A flash pair whose sum differs is sent again up to the limit and then
// fails the update, so resends mostly come with a checksum failure, and the
// failures, told first when both hold, flag such a slot already; the second
// count catches resends that came with another ending (a Stop among them).
inline constexpr int SlotHealthLatest = 10;
inline constexpr int SlotHealthFewest = 4;
inline constexpr int SlotHealthLeastBad = 3;

enum TSlotTrouble { stFailures, stResends };

struct TSlotWarning {
    std::string Slot;
    TSlotTrouble Trouble = stFailures;
    int Bad = 0;     // of its latest updates, those that went wrong so
    int Updates = 0; // its latest updates looked at
    bool operator==(const TSlotWarning&) const = default;
};

// Whether an update that ended with `outcome` (a history outcome name)
// failed because the cable or the link did.
bool IsLinkFailure(const std::string& outcome);

// The slots of `updates` that the rule flags, in the order of their names.
// `updates` are one station's records in any order; readouts, records
// without a slot and those still in progress are passed over.
std::vector<TSlotWarning> SlotWarnings(std::span<const THistoryRecord> updates);

// "Slot 3: 4 of its last 10 updates failed; check its cable."
TOperatorText SlotWarningText(const TSlotWarning& warning);
