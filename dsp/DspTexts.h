#pragma once
#include "texts/OperatorTexts.h"

// The texts the DSP download shows: its steps, its page files and where in it something happened.
// Their English is in DspTexts.cpp. A text that a lower layer shows as well is declared there
// instead.

// Steps of an update and a readout
extern const TTextDefinition otDownloadingDspLoader;
extern const TTextDefinition otDownloadingPage;
extern const TTextDefinition otDspDownloadFinished;

// Download failures
extern const TTextDefinition otPageFileUnreadable;
extern const TTextDefinition otPageFileChanged;
extern const TTextDefinition otPageFileNotCreated;
extern const TTextDefinition otPageFileNotWritten;
extern const TTextDefinition otSectionBeforePage;
extern const TTextDefinition otPageTooLarge;
extern const TTextDefinition otDspFileUnreadable;
extern const TTextDefinition otDspFileCutShort;
extern const TTextDefinition otFileEndsEarly;

// Names of the images: what the progress bar counts, and where in a
// download something happened
extern const TTextDefinition otProgressPage;
extern const TTextDefinition otImageDsp;
extern const TTextDefinition otImagePage;

// This layer's texts, for finding one by its name.
TTextTable DspTexts();
