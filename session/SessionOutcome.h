#pragma once
#include <cstdint>
#include <string>

#include "link/LinkResult.h"

// How an update or a readout ended, in terms a script can act on.
enum TSessionOutcome : int32_t {
    soSuccess,
    soWithdrawn, // the operator withdrew at the password
    soWrongPassword,
    soSettingsProblem, // the settings file cannot be relied on
    soFileProblem,     // the embedded set could not be extracted or sent whole
    soPortProblem,
    soNoAnswer,       // the radio did not answer
    soWrongRadio,     // not the intended radio, or its boot version does not fit
    soTransferFailed, // a checksum the resends did not clear, or a verify failure
    soStopped,        // Stop, the close query, or a termination request
    soBusy,           // another update or readout is running
    soCableLost,      // the line hung up: the cable was pulled or the radio went away
};

struct TSessionResult {
    TSessionOutcome Outcome = soSuccess;
    // The last text the operator was shown about it (status line or box).
    std::string Text;
    // Set when a download ended it.
    TTransferFailure Failure;
};

// The operator's text and the outcome of a download's failure.
TSessionOutcome OutcomeOf(const TTransferFailure& failure);
// Stable words for machine-readable output: "success", "wrong-password"...
std::string OutcomeName(TSessionOutcome outcome);
