#pragma once

// What brantwick-cli returns; scripts act on these, so the numbers never
// change. Which outcome returns which, and the help's words for each, are in
// the outcome table (session/SessionOutcome.cpp).
enum TExitCode : int {
    ecSuccess = 0,
    ecOtherFailure = 1,
    ecUsage = 2,
    ecPassword = 3,
    ecSettings = 4,
    ecPort = 5,
    ecNoAnswer = 6,
    ecWrongRadio = 7,
    ecTransfer = 8,
    ecFirmware = 9,
    ecStopped = 10,
    ecCableLost = 11,
    ecCodeCount, // not a code: the outcome table gives each one above its help line
};
