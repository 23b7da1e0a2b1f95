/*
 * Defines the command line's own operator texts and hands them out as one table. A text added here
 * must also go into Texts, or the build stops.
 */
#include "cli/CliTexts.h"

#include <iterator>

namespace {
constexpr int TextsBefore = __COUNTER__;
} // namespace

BW_TEXT(otSettingsFileProblem,
        BW_TRANSLATE_NOOP("OperatorText", "The settings file cannot be used: %1"));

BW_TEXT(otPasswordPrompt, BW_TRANSLATE_NOOP("OperatorText", "Application password: "));
BW_TEXT(otBootPasswordPrompt, BW_TRANSLATE_NOOP("OperatorText", "Boot password: "));
BW_TEXT(otSentence, BW_TRANSLATE_NOOP("OperatorText", "%1."));
BW_TEXT(otTimeLeft, BW_TRANSLATE_NOOP("OperatorText", "%1 left"));

BW_TEXT(otDepotReady,
        BW_TRANSLATE_NOOP("OperatorText",
                          "The depot holds schema version %1. Grant %2 to each station's login "
                          "and %3 to each reader's."));
BW_TEXT(otDepotNotMade,
        BW_TRANSLATE_NOOP("OperatorText", "The depot's schema could not be made: %1"));

namespace {

constexpr const TTextDefinition* Texts[] = {
    &otSettingsFileProblem, &otPasswordPrompt, &otBootPasswordPrompt, &otSentence, &otTimeLeft,
    &otDepotReady,          &otDepotNotMade};
// Each BW_TEXT takes one value of __COUNTER__. If TextsBefore is 10, the seven texts take 11 to 17
// and this line gets 18: 18 - 10 - 1 = 7.
static_assert(std::size(Texts) == __COUNTER__ - TextsBefore - 1,
              "the table lists every text defined above");

} // namespace

TTextTable CliTexts() {
    return Texts;
}
