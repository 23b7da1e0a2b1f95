/*
 * Defines the English patterns for port, input file and settings problems and for the port
 * doctor's verdicts and fixes, and gathers their addresses in one table. Each BW_TEXT makes a
 * constant object that text ids point at, and ComposeText later fills its numbered places.
 * PlatformTexts hands out the table, in which FindText can look up a name. A new text belongs
 * between the two counter reads and also needs a table entry, or the count check stops the build.
 */
#include "texts/PlatformTexts.h"

#include <iterator>

namespace {
// An included header may already have advanced the counter, so its start is kept and only the
// difference is used.
constexpr int TextsBefore = __COUNTER__;
} // namespace

// The header's extern declaration gives this const object external linkage; without it the name
// would be local to this file. The macro drops the context, so Source is just "%1: %2".
BW_TEXT(otBoxLine, BW_TRANSLATE_NOOP("OperatorText", "%1: %2"));

BW_TEXT(otCodeDownload, BW_TRANSLATE_NOOP("OperatorText", "Code"));
BW_TEXT(otDspDownload, BW_TRANSLATE_NOOP("OperatorText", "DSP"));

BW_TEXT(otPseudoTerminal, BW_TRANSLATE_NOOP("OperatorText", "pseudo-terminal"));
BW_TEXT(otDeviceMissing, BW_TRANSLATE_NOOP("OperatorText", "missing (%1)"));
BW_TEXT(otDeviceInUse, BW_TRANSLATE_NOOP("OperatorText", "in use by another program"));
BW_TEXT(otDeviceNoPermission, BW_TRANSLATE_NOOP("OperatorText", "no permission (%1)"));
// A place without an argument stays empty, so this pattern given only %1 would break off after
// "belongs to group"; with no group to name, otDeviceNoPermission fits.
BW_TEXT(otDeviceNoPermissionGroup,
        BW_TRANSLATE_NOOP("OperatorText", "no permission (%1), the device belongs to group %2"));
BW_TEXT(otDeviceNotTerminal,
        BW_TRANSLATE_NOOP("OperatorText", "not a serial port (not a terminal)"));
BW_TEXT(otInputUnreadable, BW_TRANSLATE_NOOP("OperatorText", "%1: cannot be read (%2)"));
BW_TEXT(otInputNotRegular, BW_TRANSLATE_NOOP("OperatorText", "%1: not a regular file (%2)"));
// The kinds have no places and can be nested: otInputNotRegular with "a.s19" and otKindFifo
// composes to "a.s19: not a regular file (a FIFO)". Nested, the kind passes through the translator
// too, which plain words do not.
BW_TEXT(otKindFolder, BW_TRANSLATE_NOOP("OperatorText", "a folder"));
BW_TEXT(otKindFifo, BW_TRANSLATE_NOOP("OperatorText", "a FIFO"));
BW_TEXT(otKindDevice, BW_TRANSLATE_NOOP("OperatorText", "a device"));
BW_TEXT(otKindSocket, BW_TRANSLATE_NOOP("OperatorText", "a socket"));
BW_TEXT(otKindNotFile, BW_TRANSLATE_NOOP("OperatorText", "not a file"));
BW_TEXT(otSettingsTooLarge, BW_TRANSLATE_NOOP("OperatorText", "it is larger than %1 bytes"));
// Same pattern as otBoxLine but a separate text, because ids compare by the definition's address
// and not by its source.
BW_TEXT(otFileProblem, BW_TRANSLATE_NOOP("OperatorText", "%1: %2"));

BW_TEXT(otDoctorMissing, BW_TRANSLATE_NOOP("OperatorText", "the device does not exist (%1)"));
BW_TEXT(otDoctorFixMissing,
        BW_TRANSLATE_NOOP("OperatorText", "Plug the adapter in, or choose the port it is on."));
BW_TEXT(otDoctorNotTerminal,
        BW_TRANSLATE_NOOP("OperatorText", "the device is not a serial port (not a terminal)"));
BW_TEXT(otDoctorFixNotTerminal,
        BW_TRANSLATE_NOOP("OperatorText", "Choose the device of the serial adapter."));
BW_TEXT(otDoctorNoPermission,
        BW_TRANSLATE_NOOP("OperatorText",
                          "this user may not open the device (%1); it belongs to group %2"));
// Both places take the first argument, so "dialout" appears in the sentence and in the command.
// $USER is not a place and stays for the shell to expand.
BW_TEXT(otDoctorFixPermission,
        BW_TRANSLATE_NOOP("OperatorText",
                          "Join the group %1: sudo adduser $USER %1, then log out and in again."));
BW_TEXT(otDoctorOpenFailed, BW_TRANSLATE_NOOP("OperatorText", "the device does not open (%1)"));
BW_TEXT(otDoctorHeld, BW_TRANSLATE_NOOP("OperatorText", "%1 (pid %2) holds the port"));
// Name and pid are numbered as in otDoctorHeld, so one argument list fits both: "term" and "812"
// end in "kill 812".
BW_TEXT(otDoctorFixHeld, BW_TRANSLATE_NOOP("OperatorText", "Close %1, or end it: kill %2"));
BW_TEXT(otDoctorModemProbe,
        BW_TRANSLATE_NOOP("OperatorText",
                          "ModemManager probes this adapter (%1) and sends it bytes"));
// The adjacent literals join into one source, so a piece that ends between words must carry its
// own space. Nothing follows %1, which leaves the rule line free of trailing punctuation.
BW_TEXT(otDoctorFixModemProbe,
        BW_TRANSLATE_NOOP("OperatorText",
                          "Make it leave the adapter alone with this line in "
                          "/etc/udev/rules.d/99-brantwick.rules, then plug the adapter in "
                          "again: %1"));
BW_TEXT(otDoctorBraille,
        BW_TRANSLATE_NOOP("OperatorText", "brltty claims this adapter (%1) as a braille display"));
// The pattern supplies the folder, so %1 must be a bare file name. A link to /dev/null under that
// name in /etc makes udev ignore the packaged rule of the same name.
BW_TEXT(otDoctorFixBraille,
        BW_TRANSLATE_NOOP("OperatorText", "Remove it: sudo apt remove brltty; or mask its rule: "
                                          "sudo ln -s /dev/null /etc/udev/rules.d/%1"));
BW_TEXT(otDoctorAutosuspend,
        BW_TRANSLATE_NOOP("OperatorText",
                          "USB autosuspend is on for this adapter (power/control: auto)"));
BW_TEXT(otDoctorFixAutosuspend,
        BW_TRANSLATE_NOOP("OperatorText",
                          "Keep it powered with this line in /etc/udev/rules.d/99-brantwick.rules: "
                          "%1"));
BW_TEXT(otDoctorLatency, BW_TRANSLATE_NOOP("OperatorText", "the adapter's latency timer is %1 ms"));
// %1 is the timer value, as in otDoctorLatency, and the rule line comes second.
BW_TEXT(otDoctorFixLatency,
        BW_TRANSLATE_NOOP("OperatorText",
                          "This program asks for low latency (1 ms) when it opens the port; if "
                          "the timer stays at %1 ms, set it with this line in "
                          "/etc/udev/rules.d/99-brantwick.rules: %2"));
BW_TEXT(otDoctorNotUsb,
        BW_TRANSLATE_NOOP("OperatorText", "not a USB adapter: the USB checks do not apply"));

namespace {

// The order is free, since FindText compares names.
constexpr const TTextDefinition* Texts[] = {&otDoctorMissing,
                                            &otDoctorFixMissing,
                                            &otDoctorNotTerminal,
                                            &otDoctorFixNotTerminal,
                                            &otDoctorNoPermission,
                                            &otDoctorFixPermission,
                                            &otDoctorOpenFailed,
                                            &otDoctorHeld,
                                            &otDoctorFixHeld,
                                            &otDoctorModemProbe,
                                            &otDoctorFixModemProbe,
                                            &otDoctorBraille,
                                            &otDoctorFixBraille,
                                            &otDoctorAutosuspend,
                                            &otDoctorFixAutosuspend,
                                            &otDoctorLatency,
                                            &otDoctorFixLatency,
                                            &otDoctorNotUsb,
                                            &otFileProblem,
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
// With 36 texts the counter runs from n to n+37 here, and 37 - 1 = 36 entries. Any other use of
// __COUNTER__ between the two reads would upset the sum.
static_assert(std::size(Texts) == __COUNTER__ - TextsBefore - 1,
              "the table lists every text defined above");

} // namespace

TTextTable PlatformTexts() {
    // The returned span only refers to the array, which lives as long as the program, so callers
    // may keep it.
    return Texts;
}
