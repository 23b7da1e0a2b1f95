// The outcome table against what scripts, stored records and the help rely on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "session/BenchOutcome.h"
#include "session/SessionOutcome.h"

namespace {

TEST(OutcomeTable, HoldsOneRowPerOutcomeUnderItsStableNameAndCode) {
    // Scripts and stored records read these words and numbers.
    const struct {
        TSessionOutcome outcome;
        const char* name;
        int exitCode;
    } known[] = {
        {soSuccess, "success", 0},
        {soWithdrawn, "withdrawn", 3},
        {soWrongPassword, "wrong-password", 3},
        {soSettingsProblem, "settings-problem", 4},
        {soFileProblem, "firmware-problem", 9},
        {soPortProblem, "port-problem", 5},
        {soNoAnswer, "no-answer", 6},
        {soWrongRadio, "wrong-radio", 7},
        {soTransferFailed, "transfer-failed", 8},
        {soStopped, "stopped", 10},
        {soBusy, "busy", 1},
        {soCableLost, "cable-lost", 11},
        {soUsageError, "usage-error", 2},
        {soUnexpectedError, "unexpected-error", 1},
    };
    ASSERT_EQ(OutcomeTable().size(), std::size(known));
    for (const auto& row : known) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(OutcomeRow(row.outcome).Outcome, row.outcome);
        EXPECT_EQ(OutcomeName(row.outcome), row.name);
        EXPECT_EQ(ExitCodeFor(row.outcome), row.exitCode);
    }
}

TEST(OutcomeTable, EverySessionsNameReadsBackAsItsOutcome) {
    for (const TOutcomeRow& row : OutcomeTable()) {
        SCOPED_TRACE(row.Name);
        if (row.Scope == osSession)
            EXPECT_EQ(OutcomeNamed(row.Name), row.Outcome);
        else
            // The command line's own never come from a session's record.
            EXPECT_EQ(OutcomeNamed(row.Name), std::nullopt);
    }
    EXPECT_EQ(OutcomeNamed("Success"), std::nullopt);
    EXPECT_EQ(OutcomeNamed(""), std::nullopt);
}

TEST(OutcomeTable, TheHelpListsEachExitCodeOnceInOrder) {
    std::istringstream help(ExitCodeHelp());
    std::vector<int> listed;
    for (std::string line; std::getline(help, line);)
        // "  11  the cable ...": a code; its continuation lines are indented further.
        if (line.size() > 2 && line.starts_with("  ") && std::isdigit(line[2]))
            listed.push_back(std::atoi(line.c_str()));
    std::vector<int> every(ecCodeCount);
    for (int code = 0; code < ecCodeCount; ++code)
        every[code] = code;
    EXPECT_EQ(listed, every) << ExitCodeHelp();
}

TEST(OutcomeTable, RanksSeveralRadiosInTheKnownOrder) {
    std::vector<TSessionOutcome> ranked;
    for (const TOutcomeRow& row : OutcomeTable())
        ranked.push_back(row.Outcome);
    std::sort(ranked.begin(), ranked.end(), [](TSessionOutcome a, TSessionOutcome b) {
        return SeverityRank(a) < SeverityRank(b);
    });
    const std::vector<TSessionOutcome> known = {
        soUnexpectedError, soTransferFailed, soCableLost,  soStopped,         soNoAnswer,
        soFileProblem,     soPortProblem,    soWrongRadio, soSettingsProblem, soWrongPassword,
        soWithdrawn,       soBusy,           soUsageError, soSuccess};
    EXPECT_EQ(ranked, known);
    EXPECT_EQ(SeverityRank(soUnexpectedError), 0);
    EXPECT_EQ(SeveralRadiosExitOrder(), "1, 8, 11, 10, 6, 9, 5, 7, 4, 3");
}

// Where an update ended decides what the operator is told of the radio: up to
// the loader's end its firmware is as it was; from the erase on, an ending
// that can come there may have left it half-written.
TEST(OutcomeTable, SaysForEveryOutcomeAndPhaseWhatBecameOfTheFirmware) {
    const std::string unchanged = "Ended. The radio's firmware was not changed.";
    const std::string again = "Ended. The radio may be left without working firmware: update it "
                              "again before it is used.";
    const std::string asSaid = "Ended.";
    const struct {
        TSessionOutcome outcome;
        std::string beforeErase; // the checks, the port, the loader
        std::string fromErase;   // the erase pause, the code, the DSP pages
    } rows[] = {
        {soSuccess, asSaid, asSaid},
        {soWithdrawn, unchanged, unchanged},
        {soWrongPassword, unchanged, unchanged},
        {soSettingsProblem, unchanged, unchanged},
        {soFileProblem, unchanged, again},
        {soPortProblem, unchanged, unchanged},
        {soNoAnswer, unchanged, again},
        {soWrongRadio, unchanged, unchanged},
        {soTransferFailed, unchanged, again},
        {soStopped, unchanged, again},
        {soBusy, unchanged, unchanged},
        {soCableLost, unchanged, again},
        {soUsageError, unchanged, unchanged},
        {soUnexpectedError, unchanged, again},
    };
    ASSERT_EQ(std::size(rows), static_cast<size_t>(soOutcomeCount));
    const struct {
        const char* name;
        TDownloadPhase phase;
        int page;
        std::string image; // as --json names it
        bool fromErase;
    } phases[] = {
        {"before any download", dpBeforeDownload, 0, "", false},
        {"the loader", dpLoader, 0, "loader", false},
        {"the erase pause", dpErase, 0, "code", true},
        {"the code", dpCode, 0, "code", true},
        {"a DSP page", dpDspPage, 3, "dsp page 3", true},
    };
    const TOperatorText said = Verbatim("Ended.");
    for (const auto& row : rows)
        for (const auto& phase : phases) {
            SCOPED_TRACE(OutcomeName(row.outcome) + " in " + phase.name);
            TTransferFailure failure;
            failure.Kind = fkNoResponse;
            failure.Phase = phase.phase;
            failure.Page = phase.page;
            EXPECT_EQ(failure.FlashTouched(), phase.fromErase);
            EXPECT_EQ(FailureImageName(failure), phase.image);
            const TOperatorText told = WithFirmwareState(row.outcome, failure.FlashTouched(), said);
            EXPECT_EQ(ComposeText(told), phase.fromErase ? row.fromErase : row.beforeErase);
            EXPECT_EQ(LeftHalfWritten(row.outcome, failure.FlashTouched()),
                      ComposeText(told) == again);
            // Said once, however often the ending passes by.
            EXPECT_EQ(WithFirmwareState(row.outcome, failure.FlashTouched(), told), told);
        }
    // Nothing to add the radio's state to: the front end says why.
    EXPECT_TRUE(WithFirmwareState(soWithdrawn, false, {}).Empty());
}

TEST(OutcomeTable, EveryFailureKindLeadsToExactlyOneOutcome) {
    const struct {
        TFailureKind kind;
        const char* name; // as --json and the event lines' readers know it
        TSessionOutcome outcome;
    } known[] = {
        {fkNone, "none", soSuccess},
        {fkStopped, "stopped", soStopped},
        {fkNoResponse, "no-response", soNoAnswer},
        {fkChecksum, "checksum", soTransferFailed},
        {fkVerify, "verify", soTransferFailed},
        {fkPort, "port", soPortProblem},
        {fkFile, "file", soFileProblem},
        {fkCableLost, "cable-lost", soCableLost},
    };
    ASSERT_EQ(std::size(known), static_cast<size_t>(fkKindCount));
    for (const auto& row : known) {
        SCOPED_TRACE(row.name);
        int rows = 0;
        for (const TOutcomeRow& outcome : OutcomeTable())
            for (const TFailureKindName& named : outcome.FailureKinds)
                rows += named.Kind == row.kind;
        EXPECT_EQ(rows, 1);
        TTransferFailure failure;
        failure.Kind = row.kind;
        EXPECT_EQ(OutcomeOf(failure), row.outcome);
        EXPECT_EQ(FailureKindName(row.kind), row.name);
        EXPECT_EQ(FailureKindNumbered(static_cast<int>(row.kind)), row.kind);
    }
    // A number from a line that is no kind of this build.
    EXPECT_EQ(FailureKindNumbered(fkKindCount), std::nullopt);
    EXPECT_EQ(FailureKindNumbered(-1), std::nullopt);
}

TEST(OutcomeTable, TheHelpsOrderSentenceKeepsItsLines) {
    const std::string before = "Progress goes to standard error.\n\n";
    const std::string sentence =
        "With several ports the exit code is 0 when every radio succeeded, else the\n"
        "code of the most serious failure among them, in this order: %1 (a radio that may be "
        "half-written first).";
    EXPECT_EQ(WithSeveralRadiosExitOrder(before + sentence),
              before +
                  "With several ports the exit code is 0 when every radio succeeded, else the\n"
                  "code of the most serious failure among them, in this order: 1, 8, 11, 10, 6,\n"
                  "9, 5, 7, 4, 3 (a radio that may be half-written first).");
    // Letters of several bytes count as one column.
    EXPECT_EQ(WithSeveralRadiosExitOrder("Bei mehreren Ports ist der Exit-Code 0, wenn jedes "
                                         "Funkgerät erfolgreich war, sonst: %1."),
              "Bei mehreren Ports ist der Exit-Code 0, wenn jedes Funkgerät erfolgreich war,\n"
              "sonst: 1, 8, 11, 10, 6, 9, 5, 7, 4, 3.");
    EXPECT_EQ(WithSeveralRadiosExitOrder("No order here."), "No order here.");
}

} // namespace
