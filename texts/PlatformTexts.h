#pragma once
#include "texts/OperatorTexts.h"

// The texts the platform layer shows (the port list), and the names of the downloads and the box
// line, which every layer above shows too. Their English is in PlatformTexts.cpp.

extern const TTextDefinition otBoxLine; // a box told on one line: caption, then text

// Names of the downloads in the failures' texts
extern const TTextDefinition otCodeDownload;
extern const TTextDefinition otDspDownload;

// The port list
extern const TTextDefinition otPseudoTerminal;
extern const TTextDefinition otDeviceMissing;
extern const TTextDefinition otDeviceInUse;
extern const TTextDefinition otDeviceNoPermission;
extern const TTextDefinition otDeviceNoPermissionGroup;
extern const TTextDefinition otDeviceNotTerminal;
extern const TTextDefinition otInputUnreadable;
extern const TTextDefinition otInputNotRegular;
extern const TTextDefinition otKindFolder;
extern const TTextDefinition otKindFifo;
extern const TTextDefinition otKindDevice;
extern const TTextDefinition otKindSocket;
extern const TTextDefinition otKindNotFile;
extern const TTextDefinition otSettingsTooLarge;
extern const TTextDefinition otFileProblem;

// The port doctor: a verdict, then its fix
extern const TTextDefinition otDoctorMissing;
extern const TTextDefinition otDoctorFixMissing;
extern const TTextDefinition otDoctorNotTerminal;
extern const TTextDefinition otDoctorFixNotTerminal;
extern const TTextDefinition otDoctorNoPermission;
extern const TTextDefinition otDoctorFixPermission;
extern const TTextDefinition otDoctorOpenFailed;
extern const TTextDefinition otDoctorHeld;
extern const TTextDefinition otDoctorFixHeld;
extern const TTextDefinition otDoctorModemProbe;
extern const TTextDefinition otDoctorFixModemProbe;
extern const TTextDefinition otDoctorBraille;
extern const TTextDefinition otDoctorFixBraille;
extern const TTextDefinition otDoctorAutosuspend;
extern const TTextDefinition otDoctorFixAutosuspend;
extern const TTextDefinition otDoctorLatency;
extern const TTextDefinition otDoctorFixLatency;
extern const TTextDefinition otDoctorNotUsb;

// This layer's texts, for finding one by its name.
TTextTable PlatformTexts();
