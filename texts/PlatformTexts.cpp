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
BW_TEXT(otInputUnreadable, BW_TRANSLATE_NOOP("OperatorText", "%1: cannot be read (%2)"));
BW_TEXT(otInputNotRegular, BW_TRANSLATE_NOOP("OperatorText", "%1: not a regular file (%2)"));
BW_TEXT(otKindFolder, BW_TRANSLATE_NOOP("OperatorText", "a folder"));
BW_TEXT(otKindFifo, BW_TRANSLATE_NOOP("OperatorText", "a FIFO"));
BW_TEXT(otKindDevice, BW_TRANSLATE_NOOP("OperatorText", "a device"));
BW_TEXT(otKindSocket, BW_TRANSLATE_NOOP("OperatorText", "a socket"));
BW_TEXT(otKindNotFile, BW_TRANSLATE_NOOP("OperatorText", "not a file"));
BW_TEXT(otSettingsTooLarge, BW_TRANSLATE_NOOP("OperatorText", "it is larger than %1 bytes"));
BW_TEXT(otFileProblem, BW_TRANSLATE_NOOP("OperatorText", "%1: %2"));

namespace {

constexpr const TTextDefinition* Texts[] = {&otFileProblem,
                                            &otSettingsTooLarge,
                                            &otKindNotFile,
                                            &otKindSocket,
                                            &otKindDevice,
                                            &otKindFifo,
                                            &otKindFolder,
                                            &otInputNotRegular,
                                            &otInputUnreadable,
                                            &otBoxLine,
                                            &otCodeDownload,
                                            &otDspDownload,
                                            &otPseudoTerminal,
                                            &otDeviceMissing,
                                            &otDeviceInUse,
                                            &otDeviceNoPermission,
                                            &otDeviceNoPermissionGroup,
                                            &otDeviceNotTerminal};
static_assert(std::size(Texts) == __COUNTER__ - TextsBefore - 1,
              "the table lists every text defined above");

} // namespace

TTextTable PlatformTexts() {
    return Texts;
}
