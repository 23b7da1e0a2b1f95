/*
 * Defines the English wording of what the update session tells the operator, and gathers pointers
 * to the definitions in one table. Code that shows a text names its definition and supplies the
 * values for %1, %2 and %3, as the slot and adapter code does through Text(); SessionTexts() gives
 * out the table for a search by name. A new text needs its extern declaration in the header, its
 * BW_TEXT here and its entry in the table. A count at compile time ties the last two together.
 */
#include "session/SessionTexts.h"

#include <iterator>

namespace {
// __COUNTER__ goes up by one at each use in the translation unit, and the check after the table
// relies on each BW_TEXT using it once. This reading marks where the count begins, so it must stay
// above the first text and below the includes, whose macros may use the counter too. Nothing else
// in between may use it.
constexpr int TextsBefore = __COUNTER__;
} // namespace

BW_TEXT(otExtracting, BW_TRANSLATE_NOOP("OperatorText", "Extracting embedded files..."));
BW_TEXT(otCheckingTarget, BW_TRANSLATE_NOOP("OperatorText", "Checking target radio..."));
BW_TEXT(otUpdateStopped, BW_TRANSLATE_NOOP("OperatorText", "Update stopped."));
// %1 is a whole sentence telling what ended the update. With otUpdateStopped in it the operator
// reads "Update stopped. The radio's firmware was not changed."
BW_TEXT(otFirmwareNotChanged,
        BW_TRANSLATE_NOOP("OperatorText", "%1 The radio's firmware was not changed."));
// The counterpart for an update that ended once the flash may have been erased, the point
// FlashTouched marks in the record. The two must not be mixed up: this one warns against using the
// radio as it is.
BW_TEXT(otMayBeLeftWithoutFirmware,
        BW_TRANSLATE_NOOP("OperatorText", "%1 The radio may be left without working firmware: "
                                          "update it again before it is used."));

BW_TEXT(otBusy, BW_TRANSLATE_NOOP("OperatorText", "An update or readout is already running."));
BW_TEXT(otAttributesUnreadable,
        BW_TRANSLATE_NOOP("OperatorText", "Could not read embedded file attributes."));
// One line without the reason; otSettingsUnusable tells the same at more length, with the reason
// in %1 and a blank line before the consequence.
BW_TEXT(otSettingsUnusableStatus,
        BW_TRANSLATE_NOOP("OperatorText",
                          "Settings file unusable; no port is opened until it is repaired."));
BW_TEXT(otSettingsUnusable,
        BW_TRANSLATE_NOOP("OperatorText",
                          "The settings file cannot be used: %1\n\nNo update or readout can "
                          "start until it is repaired."));
BW_TEXT(otSetDoesNotMatch,
        BW_TRANSLATE_NOOP(
            "OperatorText",
            "The embedded firmware set does not match its digests, so nothing is sent: %1."));
BW_TEXT(otWrongPassword,
        BW_TRANSLATE_NOOP("OperatorText", "The password is not the factory password."));
BW_TEXT(otNoPasswordGiven, BW_TRANSLATE_NOOP("OperatorText", "No password given."));
BW_TEXT(otNoWorkingFolder,
        BW_TRANSLATE_NOOP("OperatorText",
                          "Could not create a working folder for the embedded files."));
BW_TEXT(otFilesNotWritten,
        BW_TRANSLATE_NOOP("OperatorText",
                          "Could not write the embedded files to the working folder."));
// The longer form of otFilesNotWritten: %1 is the folder, %2 what went wrong there.
BW_TEXT(otFilesNotWrittenTo,
        BW_TRANSLATE_NOOP("OperatorText",
                          "Could not write the embedded files to the working folder %1: %2."));
BW_TEXT(otLoaderUnreadable,
        BW_TRANSLATE_NOOP("OperatorText", "Could not read embedded Loader file."));
BW_TEXT(otCodeUnreadable, BW_TRANSLATE_NOOP("OperatorText", "Could not read embedded Code file."));
BW_TEXT(otFilesNotOpened,
        BW_TRANSLATE_NOOP("OperatorText", "Could not open the extracted firmware files."));
BW_TEXT(otPortNotOpened, BW_TRANSLATE_NOOP("OperatorText", "The COM port could not be opened."));
BW_TEXT(otPortUnavailable,
        BW_TRANSLATE_NOOP("OperatorText", "Selected COM port is in use or not available."));
// Opens with the sentence of otPortUnavailable and adds the reason on a second line, so a change
// of wording belongs in both.
BW_TEXT(otPortUnavailableBecause,
        BW_TRANSLATE_NOOP("OperatorText", "Selected COM port is in use or not available.\n%1"));
// Has no words of its own: the caller supplies both lines, and this fixes just their order and the
// line break.
BW_TEXT(otPortRefusedBecause, BW_TRANSLATE_NOOP("OperatorText", "%1\n%2"));
BW_TEXT(otVersionsNotRead,
        BW_TRANSLATE_NOOP(
            "OperatorText",
            "Could not read the radio's serial number and versions; the update goes on."));
BW_TEXT(otBootVersionCommError,
        BW_TRANSLATE_NOOP("OperatorText",
                          "Communication error while trying to retrieve boot version."));
BW_TEXT(otBootMajorDiffers,
        BW_TRANSLATE_NOOP("OperatorText",
                          "Error: the major boot versions of the radio and file are different."));
BW_TEXT(otBootCurrent,
        BW_TRANSLATE_NOOP("OperatorText",
                          "The boot version is current and does not need to be upgraded."));
BW_TEXT(otNoBootVersionReported,
        BW_TRANSLATE_NOOP("OperatorText", "The target radio did not report its boot version."));
BW_TEXT(otTargetCommError,
        BW_TRANSLATE_NOOP("OperatorText",
                          "Communication error while trying to check target radio."));
BW_TEXT(otWrongTarget,
        BW_TRANSLATE_NOOP("OperatorText",
                          "Target radio is not of the same type as the intended radio."));
BW_TEXT(otReallyQuit, BW_TRANSLATE_NOOP("OperatorText", "Update in progress.  Really quit ?"));
BW_TEXT(otReadoutCommError,
        BW_TRANSLATE_NOOP("OperatorText",
                          "Communication error while retrieving version information."));
// A full stop follows %1 here and in the next text, so the finding is passed without one. In the
// longer text nothing follows %2, so the remedy brings its own punctuation.
BW_TEXT(otPortCheckNote, BW_TRANSLATE_NOOP("OperatorText", "Port check: %1."));
BW_TEXT(otPortCheckNoteFix, BW_TRANSLATE_NOOP("OperatorText", "Port check: %1. Fix: %2"));
// SlowAdapterNotice fills this: %1 is the timer in milliseconds, %2 a text from RoughDuration such
// as "about 2 minutes", %3 the adapter's tty name. The last completes a path in a command the
// operator may copy, so spaces and slashes around it matter. Adjacent literals are joined with
// nothing between them, hence the space that ends the first two pieces.
BW_TEXT(
    otSlowAdapter,
    BW_TRANSLATE_NOOP(
        "OperatorText",
        "The cable's adapter holds each reply for its %1 ms latency timer: this update takes %2 "
        "longer. Fix: the package's udev rule (plug the cable in again), or echo 1 | sudo tee "
        "/sys/bus/usb-serial/devices/%3/latency_timer"));
// %1 the slot's name (or USB path), %2 of %3 of its latest updates.
BW_TEXT(otSlotUpdatesFailed,
        BW_TRANSLATE_NOOP("OperatorText",
                          "%1: %2 of its last %3 updates failed; check its cable."));
// Takes its arguments in the same order as otSlotUpdatesFailed, because SlotWarningText picks one
// of the two and passes the same list to either.
BW_TEXT(otSlotUpdatesResent,
        BW_TRANSLATE_NOOP("OperatorText",
                          "%1: %2 of its last %3 updates needed resends; check its cable."));
// Separate because the %1 form would read "about 1 seconds". A duration that rounds to zero does
// use the plural form.
BW_TEXT(otAboutOneSecond, BW_TRANSLATE_NOOP("OperatorText", "about 1 second"));
BW_TEXT(otAboutSeconds, BW_TRANSLATE_NOOP("OperatorText", "about %1 seconds"));
// Needs no singular: RoughDuration turns to minutes at 90 seconds, which already rounds to 2.
BW_TEXT(otAboutMinutes, BW_TRANSLATE_NOOP("OperatorText", "about %1 minutes"));

BW_TEXT(otCaptionEmbeddedFiles, BW_TRANSLATE_NOOP("OperatorText", "Embedded Files"));
BW_TEXT(otCaptionSettings, BW_TRANSLATE_NOOP("OperatorText", "Settings"));
BW_TEXT(otCaptionComPort, BW_TRANSLATE_NOOP("OperatorText", "COM Port"));
BW_TEXT(otCaptionConfirm, BW_TRANSLATE_NOOP("OperatorText", "Confirm"));
BW_TEXT(otCaptionCommunication, BW_TRANSLATE_NOOP("OperatorText", "Communication"));

// These three are phrases to be set into a sentence, so they begin in lower case and have no full
// stop.
BW_TEXT(otWhereReadingVersions,
        BW_TRANSLATE_NOOP("OperatorText", "while reading the radio's versions"));
BW_TEXT(otWhereReadingBootVersion,
        BW_TRANSLATE_NOOP("OperatorText", "while reading the boot version"));
BW_TEXT(otWhereCheckingTarget,
        BW_TRANSLATE_NOOP("OperatorText", "while checking the target radio"));

BW_TEXT(otFileFormatVersion, BW_TRANSLATE_NOOP("OperatorText", "File Format Version"));
BW_TEXT(otDspSoftwareVersion, BW_TRANSLATE_NOOP("OperatorText", "DSP Software Version"));
BW_TEXT(otControllerVersion, BW_TRANSLATE_NOOP("OperatorText", "Controller Version"));
BW_TEXT(otHardwareRevision, BW_TRANSLATE_NOOP("OperatorText", "Hardware Revision"));
BW_TEXT(otRadioSerialNumber, BW_TRANSLATE_NOOP("OperatorText", "Radio Serial Number"));
BW_TEXT(otBootLoadVersion, BW_TRANSLATE_NOOP("OperatorText", "Boot Load Version"));
BW_TEXT(otTpxVersion, BW_TRANSLATE_NOOP("OperatorText", "TPX Version"));
BW_TEXT(otNotApplicable, BW_TRANSLATE_NOOP("OperatorText", "Not Applicable"));
BW_TEXT(otNotReadAfterUpdate, BW_TRANSLATE_NOOP("OperatorText", "not read after the update"));

namespace {

// Pointers rather than copies, so the table and the code that shows a text refer to the same
// objects. The order is free: otSlowAdapter stands before the port check notes here but after them
// above.
constexpr const TTextDefinition* Texts[] = {&otExtracting,
                                            &otCheckingTarget,
                                            &otUpdateStopped,
                                            &otFirmwareNotChanged,
                                            &otMayBeLeftWithoutFirmware,
                                            &otBusy,
                                            &otAttributesUnreadable,
                                            &otSettingsUnusableStatus,
                                            &otSettingsUnusable,
                                            &otSetDoesNotMatch,
                                            &otWrongPassword,
                                            &otNoPasswordGiven,
                                            &otNoWorkingFolder,
                                            &otFilesNotWritten,
                                            &otFilesNotWrittenTo,
                                            &otLoaderUnreadable,
                                            &otCodeUnreadable,
                                            &otFilesNotOpened,
                                            &otPortNotOpened,
                                            &otPortUnavailable,
                                            &otPortUnavailableBecause,
                                            &otPortRefusedBecause,
                                            &otVersionsNotRead,
                                            &otBootVersionCommError,
                                            &otBootMajorDiffers,
                                            &otBootCurrent,
                                            &otNoBootVersionReported,
                                            &otTargetCommError,
                                            &otWrongTarget,
                                            &otReallyQuit,
                                            &otReadoutCommError,
                                            &otSlowAdapter,
                                            &otPortCheckNote,
                                            &otPortCheckNoteFix,
                                            &otSlotUpdatesFailed,
                                            &otSlotUpdatesResent,
                                            &otAboutOneSecond,
                                            &otAboutSeconds,
                                            &otAboutMinutes,
                                            &otCaptionEmbeddedFiles,
                                            &otCaptionSettings,
                                            &otCaptionComPort,
                                            &otCaptionConfirm,
                                            &otCaptionCommunication,
                                            &otWhereReadingVersions,
                                            &otWhereReadingBootVersion,
                                            &otWhereCheckingTarget,
                                            &otFileFormatVersion,
                                            &otDspSoftwareVersion,
                                            &otControllerVersion,
                                            &otHardwareRevision,
                                            &otRadioSerialNumber,
                                            &otBootLoadVersion,
                                            &otTpxVersion,
                                            &otNotApplicable,
                                            &otNotReadAfterUpdate};
// If TextsBefore is 0, the 56 texts take 1 to 56 and this use reads 57, so 57 - 0 - 1 = 56, the
// size of the table. A text defined but not listed makes the right side larger and stops the
// build. Numbers used up earlier cancel out in the subtraction.
static_assert(std::size(Texts) == __COUNTER__ - TextsBefore - 1,
              "the table lists every text defined above");

} // namespace

// The array has static storage, so a table that refers to it stays valid after the return.
TTextTable SessionTexts() {
    return Texts;
}
