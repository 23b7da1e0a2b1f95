/*
 * Defines the texts about reading passwords and about the settings files that hold them, and lists
 * them in the table PasswordTexts returns, with a compile-time check that the two agree in number.
 */
#include "passwords/PasswordTexts.h"

#include <iterator>

namespace {
constexpr int TextsBefore = __COUNTER__;
} // namespace

BW_TEXT(otStandardInput, BW_TRANSLATE_NOOP("OperatorText", "standard input"));
BW_TEXT(otPasswordTooLong,
        BW_TRANSLATE_NOOP("OperatorText", "The password is longer than %1 bytes"));
BW_TEXT(otPasswordNulByte, BW_TRANSLATE_NOOP("OperatorText", "The password holds a NUL byte"));
// PasswordFilesProblem passes this, like the folder's text below, as the reason beside a file's
// path, hence the small first letter.
BW_TEXT(otSettingsOthersMayChange,
        BW_TRANSLATE_NOOP("OperatorText",
                          "it may be changed by other users; its passwords are not used"));
BW_TEXT(otSettingsFolderOthersMayChange,
        BW_TRANSLATE_NOOP("OperatorText",
                          "its folder may be changed by other users; its passwords are not used"));
// PasswordSettingNotice fills in the setting, the written file and the file that wins, in that
// order.
BW_TEXT(otPasswordSettingUnused,
        BW_TRANSLATE_NOOP("OperatorText", "%1 in %2 is not used: %3 sets it for every user."));

namespace {

constexpr const TTextDefinition* Texts[] = {
    &otPasswordSettingUnused,   &otSettingsFolderOthersMayChange,
    &otSettingsOthersMayChange, &otStandardInput,
    &otPasswordTooLong,         &otPasswordNulByte};
// Six texts move the counter by six, and this use by one more, which the subtraction takes off.
static_assert(std::size(Texts) == __COUNTER__ - TextsBefore - 1,
              "the table lists every text defined above");

} // namespace

TTextTable PasswordTexts() {
    return Texts;
}
