#pragma once
#include "texts/OperatorTexts.h"

// The texts reading a password from standard input or a file shows. Their English is in
// PasswordTexts.cpp. A text that a lower layer shows as well is declared there instead.

// Reading a password from standard input or a file
extern const TTextDefinition otStandardInput;
extern const TTextDefinition otInputUnreadable;
extern const TTextDefinition otInputNotRegular;
extern const TTextDefinition otKindFolder;
extern const TTextDefinition otKindFifo;
extern const TTextDefinition otKindDevice;
extern const TTextDefinition otKindSocket;
extern const TTextDefinition otKindNotFile;
extern const TTextDefinition otPasswordTooLong;
extern const TTextDefinition otPasswordNulByte;

// This layer's texts, for finding one by its name.
TTextTable PasswordTexts();
