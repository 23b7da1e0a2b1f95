#include "passwords/PasswordTexts.h"

#include <iterator>

namespace {
constexpr int TextsBefore = __COUNTER__;
} // namespace

BW_TEXT(otStandardInput, BW_TRANSLATE_NOOP("OperatorText", "standard input"));
BW_TEXT(otInputUnreadable, BW_TRANSLATE_NOOP("OperatorText", "%1: cannot be read (%2)"));
BW_TEXT(otInputNotRegular, BW_TRANSLATE_NOOP("OperatorText", "%1: not a regular file (%2)"));
BW_TEXT(otKindFolder, BW_TRANSLATE_NOOP("OperatorText", "a folder"));
BW_TEXT(otKindFifo, BW_TRANSLATE_NOOP("OperatorText", "a FIFO"));
BW_TEXT(otKindDevice, BW_TRANSLATE_NOOP("OperatorText", "a device"));
BW_TEXT(otKindSocket, BW_TRANSLATE_NOOP("OperatorText", "a socket"));
BW_TEXT(otKindNotFile, BW_TRANSLATE_NOOP("OperatorText", "not a file"));
BW_TEXT(otPasswordTooLong,
        BW_TRANSLATE_NOOP("OperatorText", "The password is longer than %1 bytes"));
BW_TEXT(otPasswordNulByte, BW_TRANSLATE_NOOP("OperatorText", "The password holds a NUL byte"));

namespace {

constexpr const TTextDefinition* Texts[] = {
    &otStandardInput,   &otInputUnreadable, &otInputNotRegular, &otKindFolder,
    &otKindFifo,        &otKindDevice,      &otKindSocket,      &otKindNotFile,
    &otPasswordTooLong, &otPasswordNulByte};
static_assert(std::size(Texts) == __COUNTER__ - TextsBefore - 1,
              "the table lists every text defined above");

} // namespace

TTextTable PasswordTexts() {
    return Texts;
}
