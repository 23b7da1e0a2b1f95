/*
 * Keeps one constant table that ties each way a run can end to its name, exit code, rank, texts
 * and failure kinds, and answers lookups from it. The compile-time checks under the table are what
 * the lookups rest on: OutcomeRow uses the enum value as an index, and the searches by kind or
 * name stop at their first match. A transfer failure is turned into an outcome by OutcomeOf, and
 * the outcome then leads to its row. The phase names have a smaller table of the same make. Both
 * tables are constant, so the lookups can be called in any order.
 */
#include "session/SessionOutcome.h"

#include <cstdio>
#include <iterator>

#include "session/SessionTexts.h"

// The header's extern declaration gives this const external linkage, so the default of
// TOutcomeRow::Text and the test in EveryRowWhole mean the same object.
const TTextDefinition OutcomeTextMissing{"", ""};

namespace {

// One row per way to end, in the order of TSessionOutcome: the checks below
// hold it to that. The ranks are the several radios' order: a run that may
// have stopped mid-write first.
constexpr TOutcomeRow Outcomes[] = {
    {.Outcome = soSuccess,
     .Name = "success",
     .ExitCode = ecSuccess,
     .Rank = 13,
     .Help = BW_TRANSLATE_NOOP("ExitCodeHelp", "success"),
     .Text = otNone,
     .FailureKinds = {{fkNone, "none"}}},
    {.Outcome = soWithdrawn,
     .Name = "withdrawn",
     .ExitCode = ecPassword,
     .Rank = 10,
     .Text = otNoPasswordGiven},
    {.Outcome = soWrongPassword,
     .Name = "wrong-password",
     .ExitCode = ecPassword,
     .Rank = 9,
     .Help = BW_TRANSLATE_NOOP("ExitCodeHelp", "wrong password, or none given"),
     .Text = otWrongPassword},
    {.Outcome = soSettingsProblem,
     .Name = "settings-problem",
     .ExitCode = ecSettings,
     .Rank = 8,
     .Help = BW_TRANSLATE_NOOP("ExitCodeHelp", "the settings file cannot be used"),
     .Text = otNone},
    {.Outcome = soFileProblem,
     .Name = "firmware-problem",
     .ExitCode = ecFirmware,
     .Rank = 5,
     .MayLeaveRadioHalfWritten = true,
     .Help =
         BW_TRANSLATE_NOOP("ExitCodeHelp", "the embedded firmware could not be read, extracted or "
                                           "sent, or does\nnot match its digests"),
     .Text = otNone,
     .FailureKinds = {{fkFile, "file"}}},
    {.Outcome = soPortProblem,
     .Name = "port-problem",
     .ExitCode = ecPort,
     .Rank = 6,
     .Help = BW_TRANSLATE_NOOP("ExitCodeHelp",
                               "port problem (missing, in use, no permission, not a serial port)"),
     .Text = otNone,
     .FailureKinds = {{fkPort, "port"}}},
    {.Outcome = soNoAnswer,
     .Name = "no-answer",
     .ExitCode = ecNoAnswer,
     .Rank = 4,
     .MayLeaveRadioHalfWritten = true,
     .Help = BW_TRANSLATE_NOOP("ExitCodeHelp", "the radio did not answer"),
     .Text = otNone,
     .FailureKinds = {{fkNoResponse, "no-response"}}},
    {.Outcome = soWrongRadio,
     .Name = "wrong-radio",
     .ExitCode = ecWrongRadio,
     .Rank = 7,
     .Help = BW_TRANSLATE_NOOP("ExitCodeHelp", "wrong radio, or its boot version does not fit"),
     .Text = otNone},
    {.Outcome = soTransferFailed,
     .Name = "transfer-failed",
     .ExitCode = ecTransfer,
     .Rank = 1,
     .MayLeaveRadioHalfWritten = true,
     .Help = BW_TRANSLATE_NOOP("ExitCodeHelp", "checksum or verify failure"),
     .Text = otNone,
     .FailureKinds = {{fkChecksum, "checksum"}, {fkVerify, "verify"}}},
    {.Outcome = soStopped,
     .Name = "stopped",
     .ExitCode = ecStopped,
     .Rank = 3,
     .MayLeaveRadioHalfWritten = true,
     .Help = BW_TRANSLATE_NOOP("ExitCodeHelp", "stopped by a signal (SIGINT, SIGTERM, SIGHUP)"),
     .Text = otUpdateStopped,
     .FailureKinds = {{fkStopped, "stopped"}}},
    {.Outcome = soBusy, .Name = "busy", .ExitCode = ecOtherFailure, .Rank = 11, .Text = otBusy},
    {.Outcome = soCableLost,
     .Name = "cable-lost",
     .ExitCode = ecCableLost,
     .Rank = 2,
     .MayLeaveRadioHalfWritten = true,
     .Help = BW_TRANSLATE_NOOP(
         "ExitCodeHelp",
         "the cable or the radio was disconnected during the update or readout\n(update the radio "
         "again before it is used)"),
     .Text = otNone,
     .FailureKinds = {{fkCableLost, "cable-lost"}}},
    {.Outcome = soUsageError,
     .Name = "usage-error",
     .ExitCode = ecUsage,
     .Rank = 12,
     .Scope = osCommand,
     .Help = BW_TRANSLATE_NOOP("ExitCodeHelp", "usage error"),
     .Text = otNone},
    {.Outcome = soUnexpectedError,
     .Name = "unexpected-error",
     .ExitCode = ecOtherFailure,
     .Rank = 0,
     .MayLeaveRadioHalfWritten = true,
     .Scope = osProcess,
     .Help =
         BW_TRANSLATE_NOOP("ExitCodeHelp", "an unexpected error, the results could not be written "
                                           "whole, or\nthe history could not be "
                                           "read"),
     .Text = otNone},
};

// OutcomeRow depends on this order: with two rows swapped, each of the two outcomes would report
// the other's exit code and name. The size is compared first because a missing last row would
// leave the others still in step.
constexpr bool InOutcomeOrder() {
    if (std::size(Outcomes) != soOutcomeCount)
        return false;
    int outcome = 0;
    for (const TOutcomeRow& row : Outcomes)
        if (row.Outcome != outcome++)
            return false;
    return true;
}
static_assert(InOutcomeOrder(), "one row per outcome, in the enum's order");

// Usable in constant evaluation, unlike std::strcmp. The loop ends at the first difference or at
// the end of a, so a word that is only the beginning of the other compares '\0' with a letter and
// is unequal. Neither pointer may be null.
constexpr bool SameWords(const char* a, const char* b) {
    while (*a && *a == *b)
        ++a, ++b;
    return *a == *b;
}

// Refuses the defaults of TOutcomeRow: a null name, the placeholder text and ecCodeCount, which is
// just past the valid codes. Names must differ because OutcomeNamed returns the first row that
// matches.
constexpr bool EveryRowWhole() {
    for (const TOutcomeRow& row : Outcomes) {
        if (!row.Name || !*row.Name || row.Text == TTextId(OutcomeTextMissing) ||
            row.ExitCode < ecSuccess || row.ExitCode >= ecCodeCount)
            return false;
        for (const TOutcomeRow& other : Outcomes)
            if (&other != &row && SameWords(other.Name, row.Name))
                return false;
    }
    return true;
}
static_assert(EveryRowWhole(), "every row has its own name, its text (otNone where the step "
                               "says it) and an exit code");

// Asks for exactly one holder of each rank from 0 to soOutcomeCount - 1. As there are as many rows
// as ranks, a row left at the default -1 leaves some rank without a holder and fails too.
constexpr bool RanksArePlaces() {
    for (int rank = 0; rank < soOutcomeCount; ++rank) {
        int holders = 0;
        for (const TOutcomeRow& row : Outcomes)
            holders += row.Rank == rank;
        if (holders != 1)
            return false;
    }
    return true;
}
static_assert(RanksArePlaces(), "every row has a rank, and no two the same");

// What the several radios' order promises: a radio that may be half-written
// is reported before one that cannot be.
constexpr bool HalfWrittenRankFirst() {
    // As the table stands, the rows marked half-written hold ranks 0 to 5 and the others 6 to 13.
    // Marking soWrongRadio, rank 7, would fail here as long as soPortProblem, rank 6, stays
    // unmarked.
    for (const TOutcomeRow& row : Outcomes)
        for (const TOutcomeRow& other : Outcomes)
            if (row.MayLeaveRadioHalfWritten && !other.MayLeaveRadioHalfWritten &&
                row.Rank > other.Rank)
                return false;
    return true;
}
static_assert(HalfWrittenRankFirst(), "a radio that may be half-written ranks first");

// Outcomes may share an exit code, but only one of them may carry its help line: soWithdrawn
// leaves it to soWrongPassword, and soBusy to soUnexpectedError. A code with no line fails as
// well, so ExitCodeHelp prints each code exactly once.
constexpr bool OneHelpLinePerCode() {
    for (int code = ecSuccess; code < ecCodeCount; ++code) {
        int lines = 0;
        for (const TOutcomeRow& row : Outcomes)
            lines += row.ExitCode == code && row.Help;
        if (lines != 1)
            return false;
    }
    return true;
}
static_assert(OneHelpLinePerCode(), "the help says each exit code once");

// Counts entries rather than rows, so a kind listed twice in the same row gives 2 and is refused
// below.
constexpr int OutcomesOfKind(TFailureKind kind) {
    int outcomes = 0;
    for (const TOutcomeRow& row : Outcomes)
        for (const TFailureKindName& named : row.FailureKinds)
            outcomes += named.Kind == kind;
    return outcomes;
}

// The first loop lets OutcomeOf and KindRow stop at the first match, since there is no second. The
// second refuses entries outside the enum's range or without a word. A row may still list several
// kinds, as soTransferFailed does, or none.
constexpr bool EveryKindLeadsSomewhere() {
    for (int kind = fkNone; kind < fkKindCount; ++kind)
        if (OutcomesOfKind(static_cast<TFailureKind>(kind)) != 1)
            return false;
    for (const TOutcomeRow& row : Outcomes)
        for (const TFailureKindName& named : row.FailureKinds)
            if (named.Kind < fkNone || named.Kind >= fkKindCount || !named.Name || !*named.Name)
                return false;
    return true;
}
static_assert(EveryKindLeadsSomewhere(), "every failure kind has its name and one outcome");

// The result points into the table's static data and stays valid for the whole run. It is null for
// a value no row lists, which callers at run time have to handle.
constexpr const TFailureKindName* KindRow(TFailureKind kind) {
    for (const TOutcomeRow& row : Outcomes)
        for (const TFailureKindName& named : row.FailureKinds)
            if (named.Kind == kind)
                return &named;
    return nullptr;
}

struct TPhaseName {
    TDownloadPhase Phase;
    const char* Name;
};

// One row per phase, in the order of TDownloadPhase.
constexpr TPhaseName PhaseNames[] = {
    {dpBeforeDownload, "before-download"},
    {dpLoader, "loader"},
    {dpErase, "erase"},
    {dpCode, "code"},
    {dpDspPage, "dsp-page"},
};

// The last test fixes the number of rows: five rows leave the counter at 5, one past dpDspPage,
// and a dropped last row leaves it at 4. A phase added after dpDspPage needs its row and this
// bound changed together.
constexpr bool InPhaseOrder() {
    int phase = 0;
    for (const TPhaseName& row : PhaseNames)
        if (row.Phase != phase++)
            return false;
    return phase == dpDspPage + 1;
}
static_assert(InPhaseOrder(), "one name per phase, in the enum's order");

} // namespace

std::span<const TOutcomeRow> OutcomeTable() {
    return Outcomes;
}

// The cast turns a negative value into a huge index, so one comparison catches both ends. Any
// value without a row, soOutcomeCount included, is treated as soUnexpectedError, and callers
// always get a valid reference.
const TOutcomeRow& OutcomeRow(TSessionOutcome outcome) {
    const auto index = static_cast<size_t>(outcome);
    return index < std::size(Outcomes) ? Outcomes[index] : Outcomes[soUnexpectedError];
}

std::string OutcomeName(TSessionOutcome outcome) {
    return OutcomeRow(outcome).Name;
}

TExitCode ExitCodeFor(TSessionOutcome outcome) {
    return OutcomeRow(outcome).ExitCode;
}

// The scope test keeps "usage-error" and "unexpected-error" from being read back as a session's
// outcome, though OutcomeName gives those words out. The match is exact, case included.
std::optional<TSessionOutcome> OutcomeNamed(const std::string& name) {
    for (const TOutcomeRow& row : Outcomes)
        if (row.Scope == osSession && name == row.Name)
            return row.Outcome;
    return std::nullopt;
}

// Goes through the codes outside and the rows inside, because the table is in outcome order while
// the help is to rise by exit code.
std::string ExitCodeHelp(const TPlainTranslator& translate) {
    const auto said = [&](const char* text) { return translate ? translate(text) : text; };
    std::string help = "\n" + said(BW_TRANSLATE_NOOP("ExitCodeHelp", "Exit codes:")) + "\n";
    for (int code = ecSuccess; code < ecCodeCount; ++code)
        for (const TOutcomeRow& row : Outcomes) {
            if (row.ExitCode != code || !row.Help)
                continue;
            char number[8];
            // Two spaces and the code padded to four columns: code 3 becomes "  3   ", six
            // characters and the terminator in a buffer of eight.
            std::snprintf(number, sizeof number, "  %-4d", code);
            help += number;
            // A line break inside a help text is followed by six spaces, the width of the number
            // column, so that its next line starts under the first.
            for (const char c : said(row.Help))
                help += c == '\n' ? std::string("\n      ") : std::string(1, c);
            help += '\n';
        }
    return help;
}

bool LeftHalfWritten(TSessionOutcome outcome, bool flashTouched) {
    return flashTouched && OutcomeRow(outcome).MayLeaveRadioHalfWritten;
}

TOperatorText WithFirmwareState(TSessionOutcome outcome, bool flashTouched,
                                const TOperatorText& message) {
    // Returning a message that already carries one of the two firmware texts keeps it from being
    // wrapped twice when it passes through here again.
    if (outcome == soSuccess || message.Empty() || message.Id == otFirmwareNotChanged ||
        message.Id == otMayBeLeftWithoutFirmware)
        return message;
    // The original message becomes the argument of the firmware text. For soStopped, a touched
    // flash gives otMayBeLeftWithoutFirmware around it, an untouched one otFirmwareNotChanged.
    return Text(LeftHalfWritten(outcome, flashTouched) ? otMayBeLeftWithoutFirmware
                                                       : otFirmwareNotChanged,
                {message});
}

// fkVerify, for example, is found in the soTransferFailed row. A kind in no row also ends as
// soTransferFailed, so an unknown failure is never reported as a success.
TSessionOutcome OutcomeOf(const TTransferFailure& failure) {
    for (const TOutcomeRow& row : Outcomes)
        for (const TFailureKindName& named : row.FailureKinds)
            if (named.Kind == failure.Kind)
                return row.Outcome;
    return soTransferFailed;
}

std::string FailureKindName(TFailureKind kind) {
    const TFailureKindName* named = KindRow(kind);
    return named ? named->Name : "unknown";
}

// The number of fkNone is a kind as well, so a returned value does not by itself mean that
// something failed.
std::optional<TFailureKind> FailureKindNumbered(int number) {
    const TFailureKindName* named = KindRow(static_cast<TFailureKind>(number));
    if (!named)
        return std::nullopt;
    return named->Kind;
}

// Goes by the phase alone, and by the page for a DSP page; the failure's kind is not looked at, so
// callers must know that there was a failure.
std::string FailureImageName(const TTransferFailure& failure) {
    switch (failure.Phase) {
    case dpBeforeDownload:
        return {};
    case dpLoader:
        return "loader";
    case dpErase:
    case dpCode:
        return "code";
    case dpDspPage:
        return "dsp page " + std::to_string(failure.Page);
    }
    return {};
}

// InPhaseOrder is what allows the phase to serve as the index here. Values outside the table give
// "unknown", which DownloadPhaseNamed does not turn back into a phase.
std::string DownloadPhaseName(TDownloadPhase phase) {
    const auto index = static_cast<size_t>(phase);
    return index < std::size(PhaseNames) ? PhaseNames[index].Name : "unknown";
}

std::optional<TDownloadPhase> DownloadPhaseNamed(const std::string& name) {
    for (const TPhaseName& row : PhaseNames)
        if (name == row.Name)
            return row.Phase;
    return std::nullopt;
}
