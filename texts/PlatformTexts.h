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

// This layer's texts, for finding one by its name.
TTextTable PlatformTexts();
