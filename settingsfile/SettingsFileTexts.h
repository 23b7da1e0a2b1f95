#pragma once
#include "texts/OperatorTexts.h"

// The texts reading the settings file's lines shows. Their English is in
// SettingsFileTexts.cpp.

// A setting that nothing reads where it stands
extern const TTextDefinition otSettingMeansNothingThere;
extern const TTextDefinition otSettingBelongsElsewhere;
extern const TTextDefinition otSettingsNotUtf8;
extern const TTextDefinition otSettingsLineControl;
extern const TTextDefinition otSettingsLineOpenQuote;
extern const TTextDefinition otSettingsLineOpenSection;
extern const TTextDefinition otSettingsLineAfterSection;
extern const TTextDefinition otSettingsLineNoSetting;
extern const TTextDefinition otSettingsLineNoName;

// This layer's texts, for finding one by its name.
TTextTable SettingsFileTexts();
