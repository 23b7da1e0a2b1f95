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
BW_TEXT(otSettingsNotIni, BW_TRANSLATE_NOOP("OperatorText", "it is not in the settings format"));
BW_TEXT(otSettingsParentNotFolder, BW_TRANSLATE_NOOP("OperatorText", "%1 is not a folder"));
BW_TEXT(otSettingsReadOnly, BW_TRANSLATE_NOOP("OperatorText", "it is read-only for this user"));
BW_TEXT(otSettingsNotWritable, BW_TRANSLATE_NOOP("OperatorText", "it cannot be written"));
BW_TEXT(otSettingsValueLost, BW_TRANSLATE_NOOP("OperatorText", "the new value did not reach it"));

namespace {

constexpr const TTextDefinition* Texts[] = {
    &otNoDeviceForPort,           &otSettingEmpty,       &otSettingNotAbsolute,
    &otSettingControlCharacter,   &otSettingsIsFolder,   &otSettingsNotRegular,
    &otSettingsUnreadableBecause, &otSettingsUnreadable, &otSettingsNotIni,
    &otSettingsParentNotFolder,   &otSettingsReadOnly,   &otSettingsNotWritable,
    &otSettingsValueLost};
static_assert(std::size(Texts) == __COUNTER__ - TextsBefore - 1,
              "the table lists every text defined above");

} // namespace

TTextTable QtTexts() {
    return Texts;
}
