/*
 * Maps session outcomes to exit codes and failure kinds to fixed words. Neither switch has a
 * default, so compiler warnings can point out an enumerator left unhandled; the return after each
 * covers values outside the cases.
 */
#include "session/ExitCodes.h"

TExitCode ExitCodeFor(TSessionOutcome outcome) {
    switch (outcome) {
    case soSuccess:
        return ecSuccess;
    case soWithdrawn:
    // A withdrawn session shares its code with a wrong password, so the exit code alone cannot
    // tell them apart.
    case soWrongPassword:
        return ecPassword;
    case soSettingsProblem:
        return ecSettings;
    case soFileProblem:
        return ecFirmware;
    case soPortProblem:
        return ecPort;
    case soNoAnswer:
        return ecNoAnswer;
    case soWrongRadio:
        return ecWrongRadio;
    case soTransferFailed:
        return ecTransfer;
    case soStopped:
        return ecStopped;
    case soBusy:
        // Same code as the fallback below.
        return ecOtherFailure;
    case soCableLost:
        return ecCableLost;
    }
    return ecOtherFailure;
}

std::string FailureKindName(TFailureKind kind) {
    switch (kind) {
    case fkNone:
        return "none";
    case fkStopped:
        return "stopped";
    case fkNoResponse:
        return "no-response";
    case fkChecksum:
        return "checksum";
    case fkVerify:
        return "verify";
    case fkPort:
        return "port";
    case fkFile:
        return "file";
    case fkCableLost:
        return "cable-lost";
    }
    return "unknown";
}
