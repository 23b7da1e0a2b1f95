#pragma once
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>

#include "link/LinkResult.h"
#include "session/ExitCodes.h"
#include "texts/OperatorTexts.h"

// How an update or a readout ended, in terms a script can act on. Each has
// one row in the outcome table (session/SessionOutcome.cpp).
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
    soUsageError,
    soUnexpectedError, // an exception, or results that could not be written whole
    soOutcomeCount,    // not an outcome: every one above has its row
};

// Who can end a run that way.
enum TOutcomeScope : int32_t {
    osSession, // an update or a readout; the history and a bench child's result name it
    // The command line's own: a radio's process may end so, but no session does.
    osProcess,
    osCommand, // the command line's own, before any radio is reached
};

// A failure kind's stable word in machine-readable output: "checksum",
// "cable-lost"...
struct TFailureKindName {
    TFailureKind Kind;
    const char* Name;
};

// Stands in a row that names no text, so that the table's check refuses it;
// a row that says nothing names otNone.
extern const TTextDefinition OutcomeTextMissing;

// One way to end. The defaults mark a column left out: the table's checks
// refuse them, so a row cannot compile without its name, text or rank.

struct TOutcomeRow {
    TSessionOutcome Outcome = soOutcomeCount;
    // As the update log, the history, --json and the event lines show it.
    const char* Name = nullptr;
    TExitCode ExitCode = ecCodeCount;
    // Among several radios the most serious outcome (0) is the one reported.
    int Rank = -1;
    // An update that ends so after the radio began erasing its flash may
    // leave it holding half an image: it must not be used until an update
    // has run through. Ended before the erase, its firmware is as it was.
    bool MayLeaveRadioHalfWritten = false;
    TOutcomeScope Scope = osSession;
    // Its line under "Exit codes:" in brantwick-cli --help; null where
    // another row of the same code says it.
    const char* Help = nullptr;
    // What the operator is told; otNone where the step that ended it says it
    // (which download, pair, address, device).
    TTextId Text = OutcomeTextMissing;
    // The failures a download or a step of a session ends with that lead here.
    std::initializer_list<TFailureKindName> FailureKinds = {};
};

// Every row, in the order of TSessionOutcome.
std::span<const TOutcomeRow> OutcomeTable();
const TOutcomeRow& OutcomeRow(TSessionOutcome outcome);
std::string OutcomeName(TSessionOutcome outcome);
TExitCode ExitCodeFor(TSessionOutcome outcome);
// The session outcome called `name`, if any; the command line's own are no
// session's.
std::optional<TSessionOutcome> OutcomeNamed(const std::string& name);
// A source text in the operator's language.
using TPlainTranslator = std::function<std::string(const char* source)>;
// The "Exit codes:" part of the help, one entry per code in order; English
// without a translator.
std::string ExitCodeHelp(const TPlainTranslator& translate = {});

struct TSessionResult {
    TSessionOutcome Outcome = soSuccess;
    // The last text the operator was shown about it (status line or box);
    // each front end, the log and the history compose it in their language.
    TOperatorText Message;
    // Set when a download, or a step that failed like one, ended it.
    TTransferFailure Failure;
};

// Whether an update that ended so may have left the radio without working
// firmware: its outcome may, and the radio had begun erasing its flash.
bool LeftHalfWritten(TSessionOutcome outcome, bool flashTouched);
// `message` with what became of the radio's firmware: unchanged, or perhaps
// half-written and to be updated again. Success, an empty message and one
// that says it already stay as they are.
TOperatorText WithFirmwareState(TSessionOutcome outcome, bool flashTouched,
                                const TOperatorText& message);

// The outcome of a download's failure; soSuccess for fkNone.
TSessionOutcome OutcomeOf(const TTransferFailure& failure);
// Stable words for machine-readable output: "checksum", "cable-lost"...
std::string FailureKindName(TFailureKind kind);
// The image a failure ended, for machine-readable output: "loader", "code"
// (its erase included) or "dsp page 2"; empty outside a download.
std::string FailureImageName(const TTransferFailure& failure);
// A phase's stable word for the event lines: "loader", "erase"...
std::string DownloadPhaseName(TDownloadPhase phase);
std::optional<TDownloadPhase> DownloadPhaseNamed(const std::string& name);
// The kind a stored or sent number stands for, if it is one.
std::optional<TFailureKind> FailureKindNumbered(int number);
