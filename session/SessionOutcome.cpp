#include "session/SessionOutcome.h"

TSessionOutcome OutcomeOf(const TTransferFailure& failure) {
    switch (failure.Kind) {
    case fkNone:
        return soSuccess;
    case fkStopped:
        return soStopped;
    case fkNoResponse:
        return soNoAnswer;
    case fkChecksum:
    case fkVerify:
        return soTransferFailed;
    case fkPort:
        return soPortProblem;
    case fkFile:
        return soFileProblem;
    case fkCableLost:
        return soCableLost;
    }
    return soTransferFailed;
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
    case soCableLost:
        return "cable-lost";
    }
    return "unknown";
}
