#pragma once
#include "texts/OperatorTexts.h"

// The texts reading a password from standard input or a file shows. Their English is in
// PasswordTexts.cpp. A text that a lower layer shows as well is declared there instead.

// Reading a password from standard input or a file
extern const TTextDefinition otStandardInput;
extern const TTextDefinition otPasswordTooLong;
extern const TTextDefinition otPasswordNulByte;
extern const TTextDefinition otSettingsOthersMayChange;
extern const TTextDefinition otSettingsFolderOthersMayChange;
extern const TTextDefinition otPasswordSettingUnused;

// This layer's texts, for finding one by its name.
TTextTable PasswordTexts();
