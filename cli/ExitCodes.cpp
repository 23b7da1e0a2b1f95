/*
 * Maps session outcomes to process exit codes, and outcomes and transfer failures to the fixed
 * words used in JSON output. Exit codes are coarser than the words: a withdrawn password and a
 * wrong one both exit with ecPassword, but read "withdrawn" and "wrong-password". The functions
 * keep no state, and each has a fallback for a value without a case.
 */
#include "cli/ExitCodes.h"

TExitCode ExitCodeFor(TSessionOutcome outcome) {
    switch (outcome) {
    case soSuccess:
        return ecSuccess;
    case soWithdrawn:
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
        return ecOtherFailure;
    }
    // With no default in the switch, a compiler can warn when an enumerator lacks a case; at run
    // time such a value ends here.
    return ecOtherFailure;
}

std::string OutcomeName(TSessionOutcome outcome) {
    switch (outcome) {
    case soSuccess:
        return "success";
    case soWithdrawn:
        return "withdrawn";
    case soWrongPassword:
        return "wrong-password";
    case soSettingsProblem:
        return "settings-problem";
    case soFileProblem:
        return "firmware-problem";
    case soPortProblem:
        return "port-problem";
    case soNoAnswer:
        return "no-answer";
    case soWrongRadio:
        return "wrong-radio";
    case soTransferFailed:
        return "transfer-failed";
    case soStopped:
        return "stopped";
    case soBusy:
        return "busy";
    }
    return "unknown";
}

// The word becomes "kind" in the JSON failure details.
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
    }
    return "unknown";
}
