#pragma once
#include "texts/OperatorTexts.h"

// The texts the Qt adapters show: the port map and the settings files. Their English is in
// QtTexts.cpp. A text that a lower layer shows as well is declared there instead.

// The port list
extern const TTextDefinition otNoDeviceForPort;
extern const TTextDefinition otSettingEmpty;
extern const TTextDefinition otSettingNotAbsolute;
extern const TTextDefinition otSettingControlCharacter;

// The settings files
extern const TTextDefinition otSettingsIsFolder;
extern const TTextDefinition otSettingsNotRegular;
extern const TTextDefinition otSettingsUnreadableBecause;
extern const TTextDefinition otSettingsUnreadable;
extern const TTextDefinition otSettingsNotIni;
extern const TTextDefinition otSettingsParentNotFolder;
extern const TTextDefinition otSettingsReadOnly;
extern const TTextDefinition otSettingsNotWritable;
extern const TTextDefinition otSettingsValueLost;

// This layer's texts, for finding one by its name.
TTextTable QtTexts();
