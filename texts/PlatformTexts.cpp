#include "texts/PlatformTexts.h"

#include <iterator>

namespace {
constexpr int TextsBefore = __COUNTER__;
} // namespace

BW_TEXT(otBoxLine, BW_TRANSLATE_NOOP("OperatorText", "%1: %2"));

BW_TEXT(otCodeDownload, BW_TRANSLATE_NOOP("OperatorText", "Code"));
BW_TEXT(otDspDownload, BW_TRANSLATE_NOOP("OperatorText", "DSP"));

BW_TEXT(otPseudoTerminal, BW_TRANSLATE_NOOP("OperatorText", "pseudo-terminal"));
BW_TEXT(otDeviceMissing, BW_TRANSLATE_NOOP("OperatorText", "missing (%1)"));
BW_TEXT(otDeviceInUse, BW_TRANSLATE_NOOP("OperatorText", "in use by another program"));
BW_TEXT(otDeviceNoPermission, BW_TRANSLATE_NOOP("OperatorText", "no permission (%1)"));
BW_TEXT(otDeviceNoPermissionGroup,
        BW_TRANSLATE_NOOP("OperatorText", "no permission (%1), the device belongs to group %2"));
BW_TEXT(otDeviceNotTerminal,
        BW_TRANSLATE_NOOP("OperatorText", "not a serial port (not a terminal)"));

namespace {

constexpr const TTextDefinition* Texts[] = {
    &otBoxLine,          &otCodeDownload, &otDspDownload,        &otPseudoTerminal,
    &otDeviceMissing,    &otDeviceInUse,  &otDeviceNoPermission, &otDeviceNoPermissionGroup,
    &otDeviceNotTerminal};
static_assert(std::size(Texts) == __COUNTER__ - TextsBefore - 1,
              "the table lists every text defined above");

} // namespace

TTextTable PlatformTexts() {
    return Texts;
}
