#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "link/LinkResult.h"
#include "session/ExitCodes.h"
#include "texts/OperatorTexts.h"

// How an update or a readout ended, in terms a script can act on. Each has
// one row in the outcome table: its name, exit code, help line and text.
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
    // The command line's own, never a session's.
    soUsageError,
    soUnexpectedError, // an exception, or results that could not be written whole
};

inline constexpr TSessionOutcome LastSessionOutcome = soCableLost;

struct TOutcomeRow {
    TSessionOutcome Outcome;
    // As the update log, the history and --json show it: "success", "wrong-password"...
    const char* Name;
    TExitCode ExitCode;
    // Its line under "Exit codes:" in brantwick-cli --help; null where an
    // earlier row of the same code says it.
    const char* Help;
    // What the operator is told; otNone where the step that ended it says it
    // (which download, pair, address, device).
    TTextId Text;
};

const TOutcomeRow& OutcomeRow(TSessionOutcome outcome);
std::string OutcomeName(TSessionOutcome outcome);
TExitCode ExitCodeFor(TSessionOutcome outcome);
// The session outcome called `name`, if any.
std::optional<TSessionOutcome> OutcomeNamed(const std::string& name);
// A source text in the operator's language.
using TPlainTranslator = std::function<std::string(const char* source)>;
// The "Exit codes:" part of the help, one entry per code in order; English
// without a translator.
std::string ExitCodeHelp(const TPlainTranslator& translate = {});

struct TSessionResult {
    TSessionOutcome Outcome = soSuccess;
    // The last text the operator was shown about it (status line or box), in English.
    std::string Text;
    // Set when a download ended it.
    TTransferFailure Failure;
    // Text as the operator reads it, in any language.
    TOperatorText Message;
};

// The outcome of a download's failure.
TSessionOutcome OutcomeOf(const TTransferFailure& failure);
// Stable words for machine-readable output: "checksum", "cable-lost"...
std::string FailureKindName(TFailureKind kind);
