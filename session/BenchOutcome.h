#pragma once
#include <vector>

#include "session/SessionOutcome.h"

// Several radios at once end with the most serious of their outcomes, so a
// script that only reads the exit code still learns the worst that happened.
// From the most serious: a run that ended unexpectedly (it may have stopped
// mid-write), a transfer failure, a cable lost, a Stop (each may leave a
// radio half-written), then a radio that never answered, a port problem, the
// wrong radio (nothing written), then what every radio shares: the firmware
// set, the settings, the password, a busy session; success last.
TSessionOutcome MostSeriousOutcome(const std::vector<TSessionOutcome>& outcomes);
// Its rank in that order: 0 is the most serious.
int SeverityRank(TSessionOutcome outcome);
