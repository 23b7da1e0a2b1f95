#include "session/SessionOutcome.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "session/SessionTexts.h"

namespace {

// In the order of TSessionOutcome: the check below holds it to that.
constexpr TOutcomeRow OutcomeTable[] = {
    {soSuccess, "success", ecSuccess, BW_TRANSLATE_NOOP("ExitCodeHelp", "success"), otNone},
    {soWithdrawn, "withdrawn", ecPassword, nullptr, otNoPasswordGiven},
    {soWrongPassword, "wrong-password", ecPassword,
     BW_TRANSLATE_NOOP("ExitCodeHelp", "wrong password, or none given"), otWrongPassword},
    {soSettingsProblem, "settings-problem", ecSettings,
     BW_TRANSLATE_NOOP("ExitCodeHelp", "the settings file cannot be used"), otNone},
    {soFileProblem, "firmware-problem", ecFirmware,
     BW_TRANSLATE_NOOP("ExitCodeHelp", "the embedded firmware could not be read, extracted or "
                                       "sent, or does\nnot match its digests"),
     otNone},
    {soPortProblem, "port-problem", ecPort,
     BW_TRANSLATE_NOOP("ExitCodeHelp",
                       "port problem (missing, in use, no permission, not a serial port)"),
     otNone},
    {soNoAnswer, "no-answer", ecNoAnswer,
     BW_TRANSLATE_NOOP("ExitCodeHelp", "the radio did not answer"), otNone},
    {soWrongRadio, "wrong-radio", ecWrongRadio,
     BW_TRANSLATE_NOOP("ExitCodeHelp", "wrong radio, or its boot version does not fit"), otNone},
    {soTransferFailed, "transfer-failed", ecTransfer,
     BW_TRANSLATE_NOOP("ExitCodeHelp", "checksum or verify failure"), otNone},
    {soStopped, "stopped", ecStopped,
     BW_TRANSLATE_NOOP("ExitCodeHelp", "stopped by a signal (SIGINT, SIGTERM, SIGHUP)"),
     otUpdateStopped},
    {soBusy, "busy", ecOtherFailure, nullptr, otBusy},
    {soCableLost, "cable-lost", ecCableLost,
     BW_TRANSLATE_NOOP(
         "ExitCodeHelp",
         "the cable or the radio was disconnected during the update or readout\n(update the radio "
         "again before it is used)"),
     otNone},
    {soUsageError, "usage-error", ecUsage, BW_TRANSLATE_NOOP("ExitCodeHelp", "usage error"),
     otNone},
    {soUnexpectedError, "unexpected-error", ecOtherFailure,
     BW_TRANSLATE_NOOP("ExitCodeHelp", "an unexpected error, the results could not be written "
                                       "whole, or\nthe history could not be "
                                       "read"),
     otNone},
};

constexpr bool InOutcomeOrder() {
    int outcome = 0;
    for (const TOutcomeRow& row : OutcomeTable)
        if (row.Outcome != outcome++)
            return false;
    return true;
}
static_assert(InOutcomeOrder(), "one row per outcome, in the enum's order");

struct TFailureKindRow {
    TFailureKind Kind;
    const char* Name;
};

constexpr TFailureKindRow FailureKindTable[] = {
    {fkNone, "none"},         {fkStopped, "stopped"},      {fkNoResponse, "no-response"},
    {fkChecksum, "checksum"}, {fkVerify, "verify"},        {fkPort, "port"},
    {fkFile, "file"},         {fkCableLost, "cable-lost"},
};

} // namespace

const TOutcomeRow& OutcomeRow(TSessionOutcome outcome) {
    const auto index = static_cast<size_t>(outcome);
    return index < std::size(OutcomeTable) ? OutcomeTable[index] : OutcomeTable[soUnexpectedError];
}

std::string OutcomeName(TSessionOutcome outcome) {
    return OutcomeRow(outcome).Name;
}

TExitCode ExitCodeFor(TSessionOutcome outcome) {
    return OutcomeRow(outcome).ExitCode;
}

std::optional<TSessionOutcome> OutcomeNamed(const std::string& name) {
    for (const TOutcomeRow& row : OutcomeTable)
        if (row.Outcome <= LastSessionOutcome && name == row.Name)
            return row.Outcome;
    return std::nullopt;
}

std::string ExitCodeHelp(const TPlainTranslator& translate) {
    const auto said = [&](const char* text) { return translate ? translate(text) : text; };
    std::string help = "\n" + said(BW_TRANSLATE_NOOP("ExitCodeHelp", "Exit codes:")) + "\n";
    for (int code = ecSuccess; code <= ecCableLost; ++code)
        for (const TOutcomeRow& row : OutcomeTable) {
            if (row.ExitCode != code || !row.Help)
                continue;
            char number[8];
            std::snprintf(number, sizeof number, "  %-4d", code);
            help += number;
            for (const char c : said(row.Help))
                help += c == '\n' ? std::string("\n      ") : std::string(1, c);
            help += '\n';
        }
    return help;
}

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

std::string FailureKindName(TFailureKind kind) {
    for (const TFailureKindRow& row : FailureKindTable)
        if (row.Kind == kind)
            return row.Name;
    return "unknown";
}
