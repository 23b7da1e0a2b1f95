#include "qt/QtTexts.h"

#include <iterator>

namespace {
constexpr int TextsBefore = __COUNTER__;
} // namespace

BW_TEXT(otNoDeviceForPort, BW_TRANSLATE_NOOP("OperatorText", "%1: no device for this port"));
BW_TEXT(otSettingEmpty, BW_TRANSLATE_NOOP("OperatorText", "The setting %1 is empty."));
BW_TEXT(otSettingNotAbsolute,
        BW_TRANSLATE_NOOP("OperatorText", "The setting %1 is not an absolute device path."));
BW_TEXT(otSettingControlCharacter,
        BW_TRANSLATE_NOOP("OperatorText", "The setting %1 holds a control character."));

BW_TEXT(otSettingsIsFolder,
        BW_TRANSLATE_NOOP("OperatorText", "it is a folder, not a settings file"));
BW_TEXT(otSettingsNotRegular, BW_TRANSLATE_NOOP("OperatorText", "it is not a regular file"));
BW_TEXT(otSettingsUnreadableBecause, BW_TRANSLATE_NOOP("OperatorText", "it cannot be read (%1)"));
BW_TEXT(otSettingsUnreadable, BW_TRANSLATE_NOOP("OperatorText", "it cannot be read"));
BW_TEXT(otSettingsTooLarge, BW_TRANSLATE_NOOP("OperatorText", "it is larger than %1 bytes"));
BW_TEXT(otSettingsNotIni, BW_TRANSLATE_NOOP("OperatorText", "it is not in the settings format"));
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
BW_TEXT(otSettingsOthersMayChange,
        BW_TRANSLATE_NOOP("OperatorText",
                          "it may be changed by other users; its passwords are not used"));
BW_TEXT(otSettingsFolderOthersMayChange,
        BW_TRANSLATE_NOOP("OperatorText",
                          "its folder may be changed by other users; its passwords are not used"));
BW_TEXT(otSettingsParentNotFolder, BW_TRANSLATE_NOOP("OperatorText", "%1 is not a folder"));
BW_TEXT(otSettingsReadOnly, BW_TRANSLATE_NOOP("OperatorText", "it is read-only for this user"));
BW_TEXT(otSettingsNotWritable, BW_TRANSLATE_NOOP("OperatorText", "it cannot be written"));
BW_TEXT(otSettingsValueLost, BW_TRANSLATE_NOOP("OperatorText", "the new value did not reach it"));
BW_TEXT(otPasswordSettingUnused,
        BW_TRANSLATE_NOOP("OperatorText", "%1 in %2 is not used: %3 sets it for every user."));

namespace {

constexpr const TTextDefinition* Texts[] = {&otNoDeviceForPort,
                                            &otSettingEmpty,
                                            &otSettingNotAbsolute,
                                            &otSettingControlCharacter,
                                            &otSettingsIsFolder,
                                            &otSettingsNotRegular,
                                            &otSettingsUnreadableBecause,
                                            &otSettingsUnreadable,
                                            &otSettingsTooLarge,
                                            &otSettingsNotIni,
                                            &otSettingsNotUtf8,
                                            &otSettingsLineControl,
                                            &otSettingsLineOpenQuote,
                                            &otSettingsLineOpenSection,
                                            &otSettingsLineAfterSection,
                                            &otSettingsLineNoSetting,
                                            &otSettingsLineNoName,
                                            &otSettingsOthersMayChange,
                                            &otSettingsFolderOthersMayChange,
                                            &otSettingsParentNotFolder,
                                            &otSettingsReadOnly,
                                            &otSettingsNotWritable,
                                            &otSettingsValueLost,
                                            &otPasswordSettingUnused};
static_assert(std::size(Texts) == __COUNTER__ - TextsBefore - 1,
              "the table lists every text defined above");

} // namespace

TTextTable QtTexts() {
    return Texts;
}
