#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// Marks a source text for Qt's lupdate (told to read it as QT_TRANSLATE_NOOP)
// without the core knowing Qt.
#define BW_TRANSLATE_NOOP(context, text) text

inline constexpr char OperatorTextContext[] = "OperatorText";

// Every text the session and the downloads show the operator. The English
// source of each, with its numbered places, is in OperatorTexts.cpp.
enum TTextId : int32_t {
    otNone,     // no text: an empty line
    otVerbatim, // "%1": words that come from elsewhere (the system, the settings)
    otBoxLine,  // a box told on one line: caption, then text

    // Steps of an update and a readout
    otExtracting,
    otCheckingTarget,
    otPreparing,
    otDownloadingLoader,
    otDownloadingApplication,
    otDownloadingDspLoader,
    otDownloadingPage,
    otErasePause,
    otDownloadFinished,
    otDspDownloadFinished,
    otUpdateStopped,

    // Refusals and failures the session tells
    otBusy,
    otAttributesUnreadable,
    otSettingsUnusableStatus,
    otSettingsUnusable,
    otSettingsFileProblem,
    otSetDoesNotMatch,
    otWrongPassword,
    otNoPasswordGiven,
    otNoWorkingFolder,
    otFilesNotWritten,
    otFilesNotWrittenTo,
    otLoaderUnreadable,
    otCodeUnreadable,
    otFilesNotOpened,
    otPortNotOpened,
    otPortUnavailable,
    otPortUnavailableBecause,
    otPortInUse,
    otPortFailed,
    otPortRefusedBecause,
    otVersionsNotRead,
    otBootVersionCommError,
    otBootMajorDiffers,
    otBootCurrent,
    otNoBootVersionReported,
    otTargetCommError,
    otWrongTarget,
    otReallyQuit,
    otReadoutCommError,
    otSlowAdapter,
    otAboutOneSecond,
    otAboutSeconds,
    otAboutMinutes,

    // Box captions
    otCaptionEmbeddedFiles,
    otCaptionSettings,
    otCaptionComPort,
    otCaptionConfirm,
    otCaptionCommunication,

    // Download failures
    otDownloadStopped,
    otNoResponse,
    otNoResponseAt,
    otChecksumAfterResends,
    otChecksumAfterResendsAt,
    otChecksumReported,
    otChecksumReportedAt,
    otVerifyFailed,
    otPortError,
    otPortErrorBecause,
    otThePort,
    otCableLostReadout,
    otCableLostAt,
    otCableLostDuring,
    otCableLostDuringAt,
    otRecordTooLong,
    otPageFileUnreadable,
    otPageFileChanged,
    otPageFileNotCreated,
    otPageFileNotWritten,
    otSectionBeforePage,
    otPageTooLarge,
    otDspFileUnreadable,
    otDspFileCutShort,
    otFileEndsEarly,

    // Where in an update something happened
    otWherePair,
    otWhereStart,
    otWhereEnd,
    otWherePreparing,
    otWhereErasing,
    otWhereReadingVersions,
    otWhereReadingBootVersion,
    otWhereCheckingTarget,

    // Names of the images: what the progress bar counts, and where in a
    // download something happened
    otImageLoader,
    otImageCode,
    otProgressPage,
    otImageDsp,
    otImagePage,

    // Names of the downloads in the failures' texts
    otCodeDownload,
    otCodeDownloadInSentence,
    otDspDownload,

    // The version panel
    otFileFormatVersion,
    otDspSoftwareVersion,
    otControllerVersion,
    otHardwareRevision,
    otRadioSerialNumber,
    otBootLoadVersion,
    otTpxVersion,
    otNotApplicable,
    otNotReadAfterUpdate,

    // The intended target radio
    otUpgradeApplication,
    otUpgradeBoot,
    otUpgradeDsp,
    otUpgradeApplicationBoot,
    otUnknownIndex,

    // The port list
    otPseudoTerminal,
    otDeviceMissing,
    otDeviceInUse,
    otDeviceNoPermission,
    otDeviceNoPermissionGroup,
    otDeviceNotTerminal,
    otNoDeviceForPort,
    otSettingEmpty,
    otSettingNotAbsolute,
    otSettingControlCharacter,

    // The embedded set checked against its identity
    otSetRecordUnreadable,
    otSetWithoutIdentity,
    otSetIdentityMalformed,
    otSetImageIncomplete,
    otSetNoImageDigest,
    otSetImageDigestDiffers,
    otSetImageUnknown,
    otSetNoSetDigest,
    otSetDigestDiffers,
    otSetDigestDiffersInRecord,
    otSetUnreadable,
    otProblemList,
    otSetByDigest,
    otUnidentifiedSet,

    // The settings files
    otFileProblem,
    otSettingsIsFolder,
    otSettingsNotRegular,
    otSettingsUnreadableBecause,
    otSettingsUnreadable,
    otSettingsTooLarge,
    otSettingsNotIni,
    otSettingsNotUtf8,
    otSettingsLineControl,
    otSettingsLineOpenQuote,
    otSettingsLineOpenSection,
    otSettingsLineAfterSection,
    otSettingsLineNoSetting,
    otSettingsLineNoName,
    otSettingsOthersMayChange,
    otSettingsFolderOthersMayChange,
    otSettingsParentNotFolder,
    otSettingsReadOnly,
    otSettingsNotWritable,
    otSettingsValueLost,
    otPasswordSettingUnused,

    // Reading a password from standard input or a file
    otStandardInput,
    otInputUnreadable,
    otInputNotRegular,
    otKindFolder,
    otKindFifo,
    otKindDevice,
    otKindSocket,
    otKindNotFile,
    otPasswordTooLong,
    otPasswordNulByte,
    otPasswordPrompt,
    otBootPasswordPrompt,
    otSentence,
    otTimeLeft,

    // The customer's report on an update
    otNoUpdateRecorded,
    otReportNotWritten,
    otReportNotDrawn,

    // The update history and the depot's
    otNoSqliteDriver,
    otFolderNotMade,
    otHistorySchemaLater,
    otDepotUnusable,
    otDepotNotPostgres,
    otDepotHoldsPassword,
    otDepotOptionRefused,
    otNoPostgresDriver,
    otDepotSchemaLater,
    otDepotRefusesRecords,
    otHistoryUnreadable,
    otHistoryBusy,
    otHistoryFull,
    otHistoryNotRegular,
    otHistoryReadOnly,
    otDepotNoAnswer,
    otDepotSchemaMissing,
    otDepotSchemaOlder,
    otDepotUnreadable,
    otDepotReady,
    otDepotNotMade,
    otNoDepotConfigured,
    otSettingMeansNothingThere,
    otSettingBelongsElsewhere,

    otTextCount
};

struct TOperatorText;

// What fills one place of a text: words from elsewhere (a number, a device,
// the system's words), shown as they are, or another text of the table,
// composed in the same language as the text around it.
class TTextArgument {
  public:
    // Defined below, where a text is complete: its vector may not be made
    // or used before.
    TTextArgument(std::string words);
    TTextArgument(const char* words);
    TTextArgument(TOperatorText text);

    // The nested text, or null for words.
    const TOperatorText* Nested() const;
    const std::string& Words() const { return m_Words; }
    bool operator==(const TTextArgument& other) const;

  private:
    std::string m_Words;
    // Holds the one nested text, if any: a text cannot hold itself directly.
    std::vector<TOperatorText> m_Nested;
};

// A text as the operator will read it: which one, and what fills its places.
struct TOperatorText {
    TTextId Id = otNone;
    std::vector<TTextArgument> Arguments;

    bool Empty() const { return Id == otNone; }
    bool operator==(const TOperatorText&) const = default;
};

inline TTextArgument::TTextArgument(std::string words) : m_Words(std::move(words)) {}
inline TTextArgument::TTextArgument(const char* words) : m_Words(words) {}
inline TTextArgument::TTextArgument(TOperatorText text) : m_Nested{std::move(text)} {}

inline const TOperatorText* TTextArgument::Nested() const {
    return m_Nested.empty() ? nullptr : &m_Nested.front();
}

inline bool TTextArgument::operator==(const TTextArgument& other) const {
    return m_Words == other.m_Words && m_Nested == other.m_Nested;
}

inline TOperatorText Text(TTextId id, std::vector<TTextArgument> arguments = {}) {
    return {id, std::move(arguments)};
}

// Words from elsewhere as a text of their own.
inline TOperatorText Verbatim(std::string words) {
    return {otVerbatim, {std::move(words)}};
}

// The English source of `id`, with its numbered places.
const char* SourceText(TTextId id);

// Gives the translation of a source text, or the source itself.
using TTextTranslator = std::function<std::string(TTextId id, const char* source)>;

// In English: the update log, --json and the history keep these.
std::string ComposeText(const TOperatorText& text);
// For the screen, through the front end's translation.
std::string ComposeText(const TOperatorText& text, const TTextTranslator& translate);
