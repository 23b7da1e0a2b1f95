#include "texts/OperatorTexts.h"

#include "texts/TextFormat.h"

namespace {

struct TTextRow {
    TTextId Id;
    const char* Source;
};

// In the order of TTextId: the check below holds it to that.
constexpr TTextRow TextTable[] = {
    {otNone, ""},
    {otVerbatim, "%1"},
    {otBoxLine, BW_TRANSLATE_NOOP("OperatorText", "%1: %2")},

    {otExtracting, BW_TRANSLATE_NOOP("OperatorText", "Extracting embedded files...")},
    {otCheckingTarget, BW_TRANSLATE_NOOP("OperatorText", "Checking target radio...")},
    {otPreparing, BW_TRANSLATE_NOOP("OperatorText", "Preparing to download ...")},
    {otDownloadingLoader, BW_TRANSLATE_NOOP("OperatorText", "Downloading Loader code ...")},
    {otDownloadingApplication,
     BW_TRANSLATE_NOOP("OperatorText", "Downloading Application code ...")},
    {otDownloadingDspLoader, BW_TRANSLATE_NOOP("OperatorText", "Downloading Loader code...")},
    {otDownloadingPage,
     BW_TRANSLATE_NOOP("OperatorText", "Downloading page %1 of %2 from input DSP file ...")},
    {otErasePause, BW_TRANSLATE_NOOP("OperatorText", "Erasing flash: %1 s left...")},
    {otDownloadFinished, BW_TRANSLATE_NOOP("OperatorText", "Download finished.")},
    {otDspDownloadFinished, BW_TRANSLATE_NOOP("OperatorText", "Download finished")},
    {otUpdateStopped, BW_TRANSLATE_NOOP("OperatorText", "Update stopped.")},

    {otBusy, BW_TRANSLATE_NOOP("OperatorText", "An update or readout is already running.")},
    {otAttributesUnreadable,
     BW_TRANSLATE_NOOP("OperatorText", "Could not read embedded file attributes.")},
    {otSettingsUnusableStatus,
     BW_TRANSLATE_NOOP("OperatorText",
                       "Settings file unusable; no port is opened until it is repaired.")},
    {otSettingsUnusable,
     BW_TRANSLATE_NOOP("OperatorText",
                       "The settings file cannot be used: %1\n\nNo update or readout can "
                       "start until it is repaired.")},
    {otSettingsFileProblem,
     BW_TRANSLATE_NOOP("OperatorText", "The settings file cannot be used: %1")},
    {otSetDoesNotMatch,
     BW_TRANSLATE_NOOP(
         "OperatorText",
         "The embedded firmware set does not match its digests, so nothing is sent: %1.")},
    {otWrongPassword,
     BW_TRANSLATE_NOOP("OperatorText", "The password is not the factory password.")},
    {otNoPasswordGiven, BW_TRANSLATE_NOOP("OperatorText", "No password given.")},
    {otNoWorkingFolder,
     BW_TRANSLATE_NOOP("OperatorText",
                       "Could not create a working folder for the embedded files.")},
    {otFilesNotWritten,
     BW_TRANSLATE_NOOP("OperatorText",
                       "Could not write the embedded files to the working folder.")},
    {otFilesNotWrittenTo,
     BW_TRANSLATE_NOOP("OperatorText",
                       "Could not write the embedded files to the working folder %1: %2.")},
    {otLoaderUnreadable, BW_TRANSLATE_NOOP("OperatorText", "Could not read embedded Loader file.")},
    {otCodeUnreadable, BW_TRANSLATE_NOOP("OperatorText", "Could not read embedded Code file.")},
    {otFilesNotOpened,
     BW_TRANSLATE_NOOP("OperatorText", "Could not open the extracted firmware files.")},
    {otPortNotOpened, BW_TRANSLATE_NOOP("OperatorText", "The COM port could not be opened.")},
    {otPortUnavailable,
     BW_TRANSLATE_NOOP("OperatorText", "Selected COM port is in use or not available.")},
    {otPortUnavailableBecause,
     BW_TRANSLATE_NOOP("OperatorText", "Selected COM port is in use or not available.\n%1")},
    {otPortInUse,
     BW_TRANSLATE_NOOP("OperatorText", "The chosen COM port is in use or not available")},
    {otPortFailed,
     BW_TRANSLATE_NOOP("OperatorText", "Unable to start communication: COM port error")},
    {otPortRefusedBecause, BW_TRANSLATE_NOOP("OperatorText", "%1\n%2")},
    {otVersionsNotRead,
     BW_TRANSLATE_NOOP(
         "OperatorText",
         "Could not read the radio's serial number and versions; the update goes on.")},
    {otBootVersionCommError,
     BW_TRANSLATE_NOOP("OperatorText",
                       "Communication error while trying to retrieve boot version.")},
    {otBootMajorDiffers,
     BW_TRANSLATE_NOOP("OperatorText",
                       "Error: the major boot versions of the radio and file are different.")},
    {otBootCurrent,
     BW_TRANSLATE_NOOP("OperatorText",
                       "The boot version is current and does not need to be upgraded.")},
    {otNoBootVersionReported,
     BW_TRANSLATE_NOOP("OperatorText", "The target radio did not report its boot version.")},
    {otTargetCommError,
     BW_TRANSLATE_NOOP("OperatorText", "Communication error while trying to check target radio.")},
    {otWrongTarget,
     BW_TRANSLATE_NOOP("OperatorText",
                       "Target radio is not of the same type as the intended radio.")},
    {otReallyQuit, BW_TRANSLATE_NOOP("OperatorText", "Update in progress.  Really quit ?")},
    {otReadoutCommError,
     BW_TRANSLATE_NOOP("OperatorText",
                       "Communication error while retrieving version information.")},
    {otSlowAdapter,
     BW_TRANSLATE_NOOP(
         "OperatorText",
         "The cable's adapter holds each reply for its %1 ms latency timer: this update takes %2 "
         "longer. Fix: the package's udev rule (plug the cable in again), or echo 1 | sudo tee "
         "/sys/bus/usb-serial/devices/%3/latency_timer")},
    {otAboutOneSecond, BW_TRANSLATE_NOOP("OperatorText", "about 1 second")},
    {otAboutSeconds, BW_TRANSLATE_NOOP("OperatorText", "about %1 seconds")},
    {otAboutMinutes, BW_TRANSLATE_NOOP("OperatorText", "about %1 minutes")},

    {otCaptionEmbeddedFiles, BW_TRANSLATE_NOOP("OperatorText", "Embedded Files")},
    {otCaptionSettings, BW_TRANSLATE_NOOP("OperatorText", "Settings")},
    {otCaptionComPort, BW_TRANSLATE_NOOP("OperatorText", "COM Port")},
    {otCaptionConfirm, BW_TRANSLATE_NOOP("OperatorText", "Confirm")},
    {otCaptionCommunication, BW_TRANSLATE_NOOP("OperatorText", "Communication")},

    {otDownloadStopped, BW_TRANSLATE_NOOP("OperatorText", "%1 download stopped by the operator.")},
    {otNoResponse,
     BW_TRANSLATE_NOOP("OperatorText",
                       "Communication problem during %1 download: the radio stopped answering.")},
    {otNoResponseAt,
     BW_TRANSLATE_NOOP(
         "OperatorText",
         "Communication problem during %1 download: the radio stopped answering (%2).")},
    {otChecksumAfterResends,
     BW_TRANSLATE_NOOP("OperatorText", "%1 download failed: checksum mismatch after %3 resends.")},
    {otChecksumAfterResendsAt,
     BW_TRANSLATE_NOOP("OperatorText",
                       "%1 download failed: checksum mismatch (%2) after %3 resends.")},
    {otChecksumReported,
     BW_TRANSLATE_NOOP("OperatorText",
                       "%1 download failed: the radio reported a checksum mismatch.")},
    {otChecksumReportedAt,
     BW_TRANSLATE_NOOP("OperatorText",
                       "%1 download failed: the radio reported a checksum mismatch (%2).")},
    {otVerifyFailed, BW_TRANSLATE_NOOP("OperatorText", "Flash Verify failed at address: 0x%1")},
    {otPortError, BW_TRANSLATE_NOOP("OperatorText", "COM port error on %1.")},
    {otPortErrorBecause, BW_TRANSLATE_NOOP("OperatorText", "COM port error on %1: %2.")},
    {otThePort, BW_TRANSLATE_NOOP("OperatorText", "the port")},
    {otCableLostReadout,
     BW_TRANSLATE_NOOP("OperatorText",
                       "Cable or radio disconnected while retrieving version information; "
                       "reconnect and retrieve again.")},
    {otCableLostAt,
     BW_TRANSLATE_NOOP("OperatorText",
                       "Cable or radio disconnected %1. Reconnect and start the update again "
                       "before the radio is used.")},
    {otCableLostDuring,
     BW_TRANSLATE_NOOP("OperatorText",
                       "Cable or radio disconnected during %1 download. Reconnect and start "
                       "the update again before the radio is used.")},
    {otCableLostDuringAt,
     BW_TRANSLATE_NOOP("OperatorText",
                       "Cable or radio disconnected during %1 download (%2). Reconnect and "
                       "start the update again before the radio is used.")},
    {otRecordTooLong,
     BW_TRANSLATE_NOOP("OperatorText", "%1 file has a record too long to send (line %2).")},
    {otPageFileUnreadable,
     BW_TRANSLATE_NOOP("OperatorText", "DSP download failed: cannot read page file %1 (%2).")},
    {otPageFileChanged,
     BW_TRANSLATE_NOOP(
         "OperatorText",
         "DSP download failed: page file %1 does not hold the page that was written.")},
    {otPageFileNotCreated,
     BW_TRANSLATE_NOOP("OperatorText", "DSP download failed: cannot create page file %1 (%2).")},
    {otPageFileNotWritten,
     BW_TRANSLATE_NOOP("OperatorText", "DSP download failed: cannot write page file %1 (%2).")},
    {otSectionBeforePage,
     BW_TRANSLATE_NOOP(
         "OperatorText",
         "DSP download failed: a section of the DSP file lies before the start of page %1.")},
    {otPageTooLarge,
     BW_TRANSLATE_NOOP(
         "OperatorText",
         "DSP download failed: a section of the DSP file would make page %1 larger than 16 MiB.")},
    {otDspFileUnreadable,
     BW_TRANSLATE_NOOP("OperatorText", "DSP download failed: cannot read the DSP file (%1).")},
    {otDspFileCutShort,
     BW_TRANSLATE_NOOP("OperatorText",
                       "DSP download failed: the DSP file ends inside its section table.")},

    {otFileEndsEarly, BW_TRANSLATE_NOOP("OperatorText", "file ends early")},

    {otWherePair, BW_TRANSLATE_NOOP("OperatorText", "%1, pair %2")},
    {otWhereStart, BW_TRANSLATE_NOOP("OperatorText", "%1, start")},
    {otWhereEnd, BW_TRANSLATE_NOOP("OperatorText", "%1, end")},
    {otWherePreparing, BW_TRANSLATE_NOOP("OperatorText", "preparing the download")},
    {otWhereErasing, BW_TRANSLATE_NOOP("OperatorText", "erasing flash")},
    {otWhereReadingVersions,
     BW_TRANSLATE_NOOP("OperatorText", "while reading the radio's versions")},
    {otWhereReadingBootVersion,
     BW_TRANSLATE_NOOP("OperatorText", "while reading the boot version")},
    {otWhereCheckingTarget, BW_TRANSLATE_NOOP("OperatorText", "while checking the target radio")},

    {otImageLoader, BW_TRANSLATE_NOOP("OperatorText", "Loader")},
    {otImageCode, BW_TRANSLATE_NOOP("OperatorText", "Code")},
    {otProgressPage, BW_TRANSLATE_NOOP("OperatorText", "Page %1 of %2")},
    {otImageDsp, BW_TRANSLATE_NOOP("OperatorText", "DSP image")},
    {otImagePage, BW_TRANSLATE_NOOP("OperatorText", "page %1 of %2")},

    {otCodeDownload, BW_TRANSLATE_NOOP("OperatorText", "Code")},
    {otCodeDownloadInSentence, BW_TRANSLATE_NOOP("OperatorText", "code")},
    {otDspDownload, BW_TRANSLATE_NOOP("OperatorText", "DSP")},

    {otFileFormatVersion, BW_TRANSLATE_NOOP("OperatorText", "File Format Version")},
    {otDspSoftwareVersion, BW_TRANSLATE_NOOP("OperatorText", "DSP Software Version")},
    {otControllerVersion, BW_TRANSLATE_NOOP("OperatorText", "Controller Version")},
    {otHardwareRevision, BW_TRANSLATE_NOOP("OperatorText", "Hardware Revision")},
    {otRadioSerialNumber, BW_TRANSLATE_NOOP("OperatorText", "Radio Serial Number")},
    {otBootLoadVersion, BW_TRANSLATE_NOOP("OperatorText", "Boot Load Version")},
    {otTpxVersion, BW_TRANSLATE_NOOP("OperatorText", "TPX Version")},
    {otNotApplicable, BW_TRANSLATE_NOOP("OperatorText", "Not Applicable")},
    {otNotReadAfterUpdate, BW_TRANSLATE_NOOP("OperatorText", "not read after the update")},

    {otUpgradeApplication, BW_TRANSLATE_NOOP("OperatorText", "Application")},
    {otUpgradeBoot, BW_TRANSLATE_NOOP("OperatorText", "Boot")},
    {otUpgradeDsp, BW_TRANSLATE_NOOP("OperatorText", "DSP")},
    {otUpgradeApplicationBoot, BW_TRANSLATE_NOOP("OperatorText", "Application_Boot")},
    {otUnknownIndex, BW_TRANSLATE_NOOP("OperatorText", "Unknown (%1)")},

    {otPseudoTerminal, BW_TRANSLATE_NOOP("OperatorText", "pseudo-terminal")},
    {otDeviceMissing, BW_TRANSLATE_NOOP("OperatorText", "missing (%1)")},
    {otDeviceInUse, BW_TRANSLATE_NOOP("OperatorText", "in use by another program")},
    {otDeviceNoPermission, BW_TRANSLATE_NOOP("OperatorText", "no permission (%1)")},
    {otDeviceNoPermissionGroup,
     BW_TRANSLATE_NOOP("OperatorText", "no permission (%1), the device belongs to group %2")},
    {otDeviceNotTerminal, BW_TRANSLATE_NOOP("OperatorText", "not a serial port (not a terminal)")},
    {otNoDeviceForPort, BW_TRANSLATE_NOOP("OperatorText", "%1: no device for this port")},
    {otSettingEmpty, BW_TRANSLATE_NOOP("OperatorText", "The setting %1 is empty.")},
    {otSettingNotAbsolute,
     BW_TRANSLATE_NOOP("OperatorText", "The setting %1 is not an absolute device path.")},
    {otSettingControlCharacter,
     BW_TRANSLATE_NOOP("OperatorText", "The setting %1 holds a control character.")},

    {otSetRecordUnreadable,
     BW_TRANSLATE_NOOP("OperatorText", "the attributes record cannot be read")},
    {otSetWithoutIdentity,
     BW_TRANSLATE_NOOP("OperatorText", "the set carries no identity (FIRMWAREIDENTITY_)")},
    {otSetIdentityMalformed, BW_TRANSLATE_NOOP("OperatorText", "the identity's %1")},
    {otSetImageIncomplete,
     BW_TRANSLATE_NOOP("OperatorText",
                       "the %1 lacks %2 of its %3 parts, so the set cannot be checked")},
    {otSetNoImageDigest,
     BW_TRANSLATE_NOOP("OperatorText", "the identity gives no digest of the %1")},
    {otSetImageDigestDiffers,
     BW_TRANSLATE_NOOP("OperatorText", "the %1's SHA-256 is %2…, the identity says %3…")},
    {otSetImageUnknown,
     BW_TRANSLATE_NOOP("OperatorText", "the identity names a %1 the set does not hold")},
    {otSetNoSetDigest,
     BW_TRANSLATE_NOOP("OperatorText", "the identity gives no digest of the whole set")},
    {otSetDigestDiffers,
     BW_TRANSLATE_NOOP("OperatorText", "the set's SHA-256 is %1…, the identity says %2…")},
    {otSetDigestDiffersInRecord,
     BW_TRANSLATE_NOOP("OperatorText", "the set's SHA-256 is %1…, the identity says %2… (the "
                                       "attributes record differs)")},
    {otSetUnreadable, BW_TRANSLATE_NOOP("OperatorText", "the set cannot be read: %1")},
    {otProblemList, BW_TRANSLATE_NOOP("OperatorText", "%1; %2")},
    {otSetByDigest, BW_TRANSLATE_NOOP("OperatorText", "SHA-256 %1")},
    {otUnidentifiedSet, BW_TRANSLATE_NOOP("OperatorText", "unidentified set")},

    {otFileProblem, BW_TRANSLATE_NOOP("OperatorText", "%1: %2")},
    {otSettingsIsFolder, BW_TRANSLATE_NOOP("OperatorText", "it is a folder, not a settings file")},
    {otSettingsNotRegular, BW_TRANSLATE_NOOP("OperatorText", "it is not a regular file")},
    {otSettingsUnreadableBecause, BW_TRANSLATE_NOOP("OperatorText", "it cannot be read (%1)")},
    {otSettingsUnreadable, BW_TRANSLATE_NOOP("OperatorText", "it cannot be read")},
    {otSettingsTooLarge, BW_TRANSLATE_NOOP("OperatorText", "it is larger than %1 bytes")},
    {otSettingsNotIni, BW_TRANSLATE_NOOP("OperatorText", "it is not in the settings format")},
    {otSettingsNotUtf8, BW_TRANSLATE_NOOP("OperatorText", "it is not UTF-8 text")},
    {otSettingsLineControl, BW_TRANSLATE_NOOP("OperatorText", "line %1 holds a control character")},
    {otSettingsLineOpenQuote,
     BW_TRANSLATE_NOOP("OperatorText", "line %1 opens a quote that is not closed on that line")},
    {otSettingsLineOpenSection,
     BW_TRANSLATE_NOOP("OperatorText", "line %1 opens a section name without closing it with ]")},
    {otSettingsLineAfterSection,
     BW_TRANSLATE_NOOP("OperatorText", "line %1 has text after its section name")},
    {otSettingsLineNoSetting,
     BW_TRANSLATE_NOOP("OperatorText",
                       "line %1 is neither a section, a setting (name=value) nor a comment")},
    {otSettingsLineNoName,
     BW_TRANSLATE_NOOP("OperatorText", "line %1 has a value without a setting name")},
    {otSettingsOthersMayChange,
     BW_TRANSLATE_NOOP("OperatorText",
                       "it may be changed by other users; its passwords are not used")},
    {otSettingsFolderOthersMayChange,
     BW_TRANSLATE_NOOP("OperatorText",
                       "its folder may be changed by other users; its passwords are not used")},
    {otSettingsParentNotFolder, BW_TRANSLATE_NOOP("OperatorText", "%1 is not a folder")},
    {otSettingsReadOnly, BW_TRANSLATE_NOOP("OperatorText", "it is read-only for this user")},
    {otSettingsNotWritable, BW_TRANSLATE_NOOP("OperatorText", "it cannot be written")},
    {otSettingsValueLost, BW_TRANSLATE_NOOP("OperatorText", "the new value did not reach it")},
    {otPasswordSettingUnused,
     BW_TRANSLATE_NOOP("OperatorText", "%1 in %2 is not used: %3 sets it for every user.")},

    {otStandardInput, BW_TRANSLATE_NOOP("OperatorText", "standard input")},
    {otInputUnreadable, BW_TRANSLATE_NOOP("OperatorText", "%1: cannot be read (%2)")},
    {otInputNotRegular, BW_TRANSLATE_NOOP("OperatorText", "%1: not a regular file (%2)")},
    {otKindFolder, BW_TRANSLATE_NOOP("OperatorText", "a folder")},
    {otKindFifo, BW_TRANSLATE_NOOP("OperatorText", "a FIFO")},
    {otKindDevice, BW_TRANSLATE_NOOP("OperatorText", "a device")},
    {otKindSocket, BW_TRANSLATE_NOOP("OperatorText", "a socket")},
    {otKindNotFile, BW_TRANSLATE_NOOP("OperatorText", "not a file")},
    {otPasswordTooLong, BW_TRANSLATE_NOOP("OperatorText", "The password is longer than %1 bytes")},
    {otPasswordNulByte, BW_TRANSLATE_NOOP("OperatorText", "The password holds a NUL byte")},
    {otPasswordPrompt, BW_TRANSLATE_NOOP("OperatorText", "Application password: ")},
    {otBootPasswordPrompt, BW_TRANSLATE_NOOP("OperatorText", "Boot password: ")},
    {otSentence, BW_TRANSLATE_NOOP("OperatorText", "%1.")},
    {otTimeLeft, BW_TRANSLATE_NOOP("OperatorText", "%1 left")},

    {otNoUpdateRecorded,
     BW_TRANSLATE_NOOP("OperatorText", "No update of the radio %1 is recorded in this station's "
                                       "update history")},
    {otReportNotWritten, BW_TRANSLATE_NOOP("OperatorText", "The report cannot be written to %1: %2")},
    {otReportNotDrawn, BW_TRANSLATE_NOOP("OperatorText", "the PDF could not be drawn")},

    {otNoSqliteDriver,
     BW_TRANSLATE_NOOP("OperatorText", "Qt's SQLite driver (QSQLITE) is not installed")},
    {otFolderNotMade, BW_TRANSLATE_NOOP("OperatorText", "%1: the folder cannot be made")},
    {otHistorySchemaLater,
     BW_TRANSLATE_NOOP("OperatorText", "%1: written by a later Brantwick (history schema %2)")},
    {otDepotUnusable,
     BW_TRANSLATE_NOOP("OperatorText",
                       "[History] Database cannot be used: %1. The depot's history is not used; "
                       "records stay in this station's history.")},
    {otDepotNotPostgres, BW_TRANSLATE_NOOP("OperatorText", "it is not a postgresql:// URI")},
    {otDepotHoldsPassword,
     BW_TRANSLATE_NOOP("OperatorText",
                       "it holds a password, which belongs in ~/.pgpass (or the file PGPASSFILE "
                       "names) or in a service file")},
    {otDepotOptionRefused, BW_TRANSLATE_NOOP("OperatorText", "its option %1 cannot be passed on")},
    {otNoPostgresDriver,
     BW_TRANSLATE_NOOP("OperatorText",
                       "Qt's PostgreSQL driver (QPSQL, package libqt6sql6-psql) is not installed")},
    {otDepotSchemaLater,
     BW_TRANSLATE_NOOP("OperatorText", "its table updates is of a later Brantwick (schema %1)")},
    {otDepotRefusesRecords,
     BW_TRANSLATE_NOOP("OperatorText",
                       "The depot's history database cannot take records: %1\nThey wait in %2 and "
                       "go there later.")},
    {otHistoryUnreadable,
     BW_TRANSLATE_NOOP("OperatorText", "The update history cannot be read: %1")},
    {otHistoryBusy,
     BW_TRANSLATE_NOOP("OperatorText", "%1 is in use by another program: records wait and are "
                                       "written once it is free")},
    {otHistoryFull,
     BW_TRANSLATE_NOOP("OperatorText", "%1: the disk is full: records wait and are written once "
                                       "there is room")},
    {otHistoryNotRegular,
     BW_TRANSLATE_NOOP("OperatorText",
                       "%1 is not a regular file: the update history is not kept there")},
    {otHistoryReadOnly,
     BW_TRANSLATE_NOOP("OperatorText", "%1 is read-only: records are not kept in it")},
    {otDepotNoAnswer, BW_TRANSLATE_NOOP("OperatorText", "it did not answer in time")},
    {otDepotSchemaMissing,
     BW_TRANSLATE_NOOP("OperatorText",
                       "it has no Brantwick schema yet: its owner makes it with "
                       "brantwick-cli depot init --database URI")},
    {otDepotSchemaOlder,
     BW_TRANSLATE_NOOP("OperatorText",
                       "its schema is version %1, older than this program's %2: its owner "
                       "brings it up to date with brantwick-cli depot init --database URI")},
    {otDepotUnreadable,
     BW_TRANSLATE_NOOP("OperatorText",
                       "The depot's history cannot be read: %1")},
    {otDepotReady,
     BW_TRANSLATE_NOOP("OperatorText",
                       "The depot holds schema version %1. Grant %2 to each station's login "
                       "and %3 to each reader's.")},
    {otDepotNotMade,
     BW_TRANSLATE_NOOP("OperatorText",
                       "The depot's schema could not be made: %1")},
    {otNoDepotConfigured,
     BW_TRANSLATE_NOOP("OperatorText",
                       "No depot is configured: [History] Database in the settings names "
                       "one.")},
    {otSettingMeansNothingThere, BW_TRANSLATE_NOOP("OperatorText", "%1, line %2: %3 means nothing under [%4] and is not read.")},
    {otSettingBelongsElsewhere, BW_TRANSLATE_NOOP("OperatorText", "%1, line %2: %3 means nothing under [%4] and is not read; it belongs under [%5].")},
};

constexpr bool InIdOrder() {
    int id = 0;
    for (const TTextRow& row : TextTable)
        if (row.Id != id++)
            return false;
    return id == otTextCount;
}
static_assert(InIdOrder(), "one row per text id, in the enum's order");

} // namespace

const char* SourceText(TTextId id) {
    return id >= 0 && id < otTextCount ? TextTable[id].Source : "";
}

std::string ComposeText(const TOperatorText& text) {
    return ComposeText(text, nullptr);
}

std::string ComposeText(const TOperatorText& text, const TTextTranslator& translate) {
    std::vector<std::string> arguments;
    arguments.reserve(text.Arguments.size());
    for (const TTextArgument& argument : text.Arguments)
        arguments.push_back(argument.Nested() ? ComposeText(*argument.Nested(), translate)
                                              : argument.Words());
    const char* source = SourceText(text.Id);
    return FormatText(translate ? translate(text.Id, source) : std::string(source), arguments);
}
