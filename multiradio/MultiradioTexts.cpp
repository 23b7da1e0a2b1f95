/*
 * Defines the operator texts about a radio's own process that ended badly, with numbered places
 * for their arguments, and gathers them in one table that MultiradioTexts hands out. A
 * compile-time count ties the definitions to the table, so adding a text to one and not the other
 * stops the build.
 */
#include "multiradio/MultiradioTexts.h"

#include <iterator>

namespace {
// The counter's value before the first text. The check below holds only while each BW_TEXT
// advances __COUNTER__ by one and nothing else between the two uses it.
constexpr int TextsBefore = __COUNTER__;
} // namespace

BW_TEXT(otBenchEndedWithoutResult,
        BW_TRANSLATE_NOOP("OperatorText",
                          "The program updating this radio ended without a result (%1)."));
BW_TEXT(otBenchExitCode, BW_TRANSLATE_NOOP("OperatorText", "exit code %1"));
BW_TEXT(otBenchKilledOrCrashed, BW_TRANSLATE_NOOP("OperatorText", "it was killed or crashed"));
BW_TEXT(otBenchNotStarted, BW_TRANSLATE_NOOP("OperatorText", "it could not be started: %1"));
BW_TEXT(otBenchExitDisagrees,
        BW_TRANSLATE_NOOP("OperatorText",
                          "The program updating this radio reported \"%1\", but how it ended does "
                          "not agree (%2): its result cannot be trusted."));
BW_TEXT(otBenchOtherProtocol,
        BW_TRANSLATE_NOOP("OperatorText", "%1 speaks protocol %2, this program %3."));
BW_TEXT(otBenchKilledUnfinished,
        BW_TRANSLATE_NOOP("OperatorText",
                          "The program updating this radio did not stop within %1 seconds and was "
                          "killed: the update did not end cleanly."));
BW_TEXT(otBenchKilledPastErase,
        BW_TRANSLATE_NOOP("OperatorText",
                          "The program updating this radio did not stop within %1 seconds and was "
                          "killed after the radio's flash was erased: the radio may be "
                          "half-written; update it again before it is used."));

namespace {

constexpr const TTextDefinition* Texts[] = {&otBenchEndedWithoutResult, &otBenchExitCode,
                                            &otBenchKilledOrCrashed,    &otBenchNotStarted,
                                            &otBenchExitDisagrees,      &otBenchOtherProtocol,
                                            &otBenchKilledUnfinished,   &otBenchKilledPastErase};
// With TextsBefore at n, the eight texts take n+1 to n+8 and this use reads n+9, so n+9 - n - 1
// gives 8.
static_assert(std::size(Texts) == __COUNTER__ - TextsBefore - 1,
              "the table lists every text defined above");

} // namespace

TTextTable MultiradioTexts() {
    return Texts;
}
