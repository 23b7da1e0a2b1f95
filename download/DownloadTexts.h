#pragma once
#include "texts/OperatorTexts.h"

// The texts the flash update shows: its steps and where in it something happened. Their English is
// in DownloadTexts.cpp. A text that a lower layer shows as well is declared there instead.

// Steps of an update and a readout
extern const TTextDefinition otPreparing;
extern const TTextDefinition otDownloadingLoader;
extern const TTextDefinition otDownloadingApplication;
extern const TTextDefinition otErasePause;
extern const TTextDefinition otDownloadFinished;

// Download failures
extern const TTextDefinition otRecordTooLong;

// Where in an update something happened
extern const TTextDefinition otWherePair;
extern const TTextDefinition otWhereStart;
extern const TTextDefinition otWhereEnd;
extern const TTextDefinition otWherePreparing;
extern const TTextDefinition otWhereErasing;

// Names of the images: what the progress bar counts, and where in a
// download something happened
extern const TTextDefinition otImageLoader;
extern const TTextDefinition otImageCode;

// This layer's texts, for finding one by its name.
TTextTable DownloadTexts();
