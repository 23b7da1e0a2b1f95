#pragma once
#include "texts/OperatorTexts.h"

// The texts only the command line shows. Their English is in CliTexts.cpp. A text that a lower
// layer shows as well is declared there instead.

// A settings file that cannot be used
extern const TTextDefinition otSettingsFileProblem;

// Asking for a password, and the time an erase has left
extern const TTextDefinition otPasswordPrompt;
extern const TTextDefinition otBootPasswordPrompt;
extern const TTextDefinition otSentence;
extern const TTextDefinition otTimeLeft;

// depot init
extern const TTextDefinition otDepotReady;
extern const TTextDefinition otDepotNotMade;

// This layer's texts, for finding one by its name.
TTextTable CliTexts();
