#pragma once
#include <string>

#include "link/LinkResult.h"
#include "session/SessionOutcome.h"

// What brantwick-cli returns; scripts act on these, so the numbers never change.
enum TExitCode : int {
    ecSuccess = 0,
    ecOtherFailure = 1, // nothing below fits (an unexpected error)
    ecUsage = 2,
    ecPassword = 3, // wrong password, or none given
    ecSettings = 4,
    ecPort = 5,
    ecNoAnswer = 6,
    ecWrongRadio = 7, // not the intended radio, or its boot version does not fit
    ecTransfer = 8,   // a checksum the resends did not clear, or a verify failure
    ecFirmware = 9,   // the embedded set could not be extracted, read or sent whole
    ecStopped = 10,   // a termination signal
    ecCableLost = 11, // the line hung up during the update or readout
};

TExitCode ExitCodeFor(TSessionOutcome outcome);
std::string FailureKindName(TFailureKind kind);
