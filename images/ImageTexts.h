#pragma once
#include "texts/OperatorTexts.h"

// The texts the images layer shows: the intended radio and the embedded set checked against its
// identity. Their English is in ImageTexts.cpp. A text that a lower layer shows as well is declared
// there instead.

// The intended target radio
extern const TTextDefinition otUpgradeApplication;
extern const TTextDefinition otUpgradeBoot;
extern const TTextDefinition otUpgradeDsp;
extern const TTextDefinition otUpgradeApplicationBoot;
extern const TTextDefinition otUnknownIndex;

// The embedded set checked against its identity
extern const TTextDefinition otSetRecordUnreadable;
extern const TTextDefinition otSetWithoutIdentity;
extern const TTextDefinition otSetIdentityMalformed;
extern const TTextDefinition otSetImageIncomplete;
extern const TTextDefinition otSetNoImageDigest;
extern const TTextDefinition otSetImageDigestDiffers;
extern const TTextDefinition otSetImageUnknown;
extern const TTextDefinition otSetNoSetDigest;
extern const TTextDefinition otSetDigestDiffers;
extern const TTextDefinition otSetDigestDiffersInRecord;
extern const TTextDefinition otSetUnreadable;
extern const TTextDefinition otProblemList;
extern const TTextDefinition otSetByDigest;
extern const TTextDefinition otUnidentifiedSet;

// This layer's texts, for finding one by its name.
TTextTable ImageTexts();
