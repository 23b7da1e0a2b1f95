#pragma once
#include "texts/OperatorTexts.h"

// The texts the update session shows: its steps, refusals, boxes and the version panel. Their
// English is in SessionTexts.cpp. A text that a lower layer shows as well is declared there
// instead.

// Steps of an update and a readout
extern const TTextDefinition otExtracting;
extern const TTextDefinition otCheckingTarget;
extern const TTextDefinition otUpdateStopped;

// How an update that did not succeed left the radio, after what ended it
extern const TTextDefinition otFirmwareNotChanged;
extern const TTextDefinition otMayBeLeftWithoutFirmware;

// Refusals and failures the session tells
extern const TTextDefinition otBusy;
extern const TTextDefinition otAttributesUnreadable;
extern const TTextDefinition otSettingsUnusableStatus;
extern const TTextDefinition otSettingsUnusable;
extern const TTextDefinition otSetDoesNotMatch;
extern const TTextDefinition otWrongPassword;
extern const TTextDefinition otNoPasswordGiven;
extern const TTextDefinition otNoWorkingFolder;
extern const TTextDefinition otFilesNotWritten;
extern const TTextDefinition otFilesNotWrittenTo;
extern const TTextDefinition otLoaderUnreadable;
extern const TTextDefinition otCodeUnreadable;
extern const TTextDefinition otFilesNotOpened;
extern const TTextDefinition otPortNotOpened;
extern const TTextDefinition otPortUnavailable;
extern const TTextDefinition otPortUnavailableBecause;
extern const TTextDefinition otPortRefusedBecause;
extern const TTextDefinition otVersionsNotRead;
extern const TTextDefinition otBootVersionCommError;
extern const TTextDefinition otBootMajorDiffers;
extern const TTextDefinition otBootCurrent;
extern const TTextDefinition otNoBootVersionReported;
extern const TTextDefinition otTargetCommError;
extern const TTextDefinition otWrongTarget;
extern const TTextDefinition otReallyQuit;
extern const TTextDefinition otReadoutCommError;
extern const TTextDefinition otSlowAdapter;
extern const TTextDefinition otPortCheckNote;
extern const TTextDefinition otPortCheckNoteFix;
extern const TTextDefinition otSlotUpdatesFailed;
extern const TTextDefinition otSlotUpdatesResent;
extern const TTextDefinition otAboutOneSecond;
extern const TTextDefinition otAboutSeconds;
extern const TTextDefinition otAboutMinutes;

// Box captions
extern const TTextDefinition otCaptionEmbeddedFiles;
extern const TTextDefinition otCaptionSettings;
extern const TTextDefinition otCaptionComPort;
extern const TTextDefinition otCaptionConfirm;
extern const TTextDefinition otCaptionCommunication;

// Where in an update something happened
extern const TTextDefinition otWhereReadingVersions;
extern const TTextDefinition otWhereReadingBootVersion;
extern const TTextDefinition otWhereCheckingTarget;

// The version panel
extern const TTextDefinition otFileFormatVersion;
extern const TTextDefinition otDspSoftwareVersion;
extern const TTextDefinition otControllerVersion;
extern const TTextDefinition otHardwareRevision;
extern const TTextDefinition otRadioSerialNumber;
extern const TTextDefinition otBootLoadVersion;
extern const TTextDefinition otTpxVersion;
extern const TTextDefinition otNotApplicable;
extern const TTextDefinition otNotReadAfterUpdate;

// The settings files

// This layer's texts, for finding one by its name.
TTextTable SessionTexts();
