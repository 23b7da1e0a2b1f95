/*
 * Defines the messages about the settings file and gathers them in one table. The compiler's
 * __COUNTER__ is read before the first definition and after the last, so that the build stops when
 * a text is defined but not listed. A new text therefore goes between the two readings and into
 * the table as well.
 */
#include "settingsfile/SettingsFileTexts.h"

#include <iterator>

namespace {
// Any other use of __COUNTER__ between here and the assertion would upset the count.
constexpr int TextsBefore = __COUNTER__;
} // namespace

BW_TEXT(otSettingMeansNothingThere,
        BW_TRANSLATE_NOOP("OperatorText",
                          "%1, line %2: %3 means nothing under [%4] and is not read."));
BW_TEXT(otSettingBelongsElsewhere,
        BW_TRANSLATE_NOOP("OperatorText", "%1, line %2: %3 means nothing under [%4] and is not "
                                          "read; it belongs under [%5]."));
// Names no line, because the encoding is checked before lines are counted.
BW_TEXT(otSettingsNotUtf8, BW_TRANSLATE_NOOP("OperatorText", "it is not UTF-8 text"));
BW_TEXT(otSettingsLineControl,
        BW_TRANSLATE_NOOP("OperatorText", "line %1 holds a control character"));
BW_TEXT(otSettingsLineOpenQuote,
        BW_TRANSLATE_NOOP("OperatorText", "line %1 opens a quote that is not closed on that line"));
BW_TEXT(otSettingsLineOpenSection,
        BW_TRANSLATE_NOOP("OperatorText",
                          "line %1 opens a section name without closing it with ]"));
BW_TEXT(otSettingsLineAfterSection,
        BW_TRANSLATE_NOOP("OperatorText", "line %1 has text after its section name"));
BW_TEXT(otSettingsLineNoSetting,
        BW_TRANSLATE_NOOP("OperatorText",
                          "line %1 is neither a section, a setting (name=value) nor a comment"));
BW_TEXT(otSettingsLineNoName,
        BW_TRANSLATE_NOOP("OperatorText", "line %1 has a value without a setting name"));

namespace {

constexpr const TTextDefinition* Texts[] = {
    &otSettingsLineNoName,      &otSettingsLineNoSetting,    &otSettingsLineAfterSection,
    &otSettingsLineOpenSection, &otSettingsLineOpenQuote,    &otSettingsLineControl,
    &otSettingsNotUtf8,         &otSettingMeansNothingThere, &otSettingBelongsElsewhere};
// If TextsBefore is n, the nine texts take n+1 to n+9 and this line n+10, which leaves 9. Only the
// number is compared, not which texts are listed.
static_assert(std::size(Texts) == __COUNTER__ - TextsBefore - 1,
              "the table lists every text defined above");

} // namespace

TTextTable SettingsFileTexts() {
    return Texts;
}
