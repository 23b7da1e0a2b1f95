#pragma once
#include <string>
#include <vector>

#include "session/SessionOutcome.h"

// Several radios at once end with the most serious of their outcomes, so a
// script that only reads the exit code still learns the worst that happened.
// The rows' ranks give the order. From the most serious: the outcomes that may
// leave a radio half-written (a run that ended unexpectedly, a transfer
// failure, a cable lost, a Stop), then a radio that never answered, a port
// problem, the wrong radio (nothing written), then what every radio shares:
// the firmware set, the settings, the password, a busy session; success last.
TSessionOutcome MostSeriousOutcome(const std::vector<TSessionOutcome>& outcomes);
// Its rank in that order: 0 is the most serious.
int SeverityRank(TSessionOutcome outcome);
// The exit codes a radio among several can end with, most serious first and
// each once: "1, 8, 11, ...". Success and a usage error, which ends the
// command before any radio, are not among them.
std::string SeveralRadiosExitOrder();
// `description` with its "%1" replaced by SeveralRadiosExitOrder(), and the
// paragraph holding it filled again to the help's width.
std::string WithSeveralRadiosExitOrder(const std::string& description);
