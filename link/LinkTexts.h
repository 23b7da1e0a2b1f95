#pragma once
#include "texts/OperatorTexts.h"

// The texts the link shows: its port and the failures of a download. Their English is in
// LinkTexts.cpp. A text that a lower layer shows as well is declared there instead.

// The port that would not open
extern const TTextDefinition otPortInUse;
extern const TTextDefinition otPortFailed;

// Download failures
extern const TTextDefinition otDownloadStopped;
extern const TTextDefinition otNoResponse;
extern const TTextDefinition otNoResponseAt;
extern const TTextDefinition otChecksumAfterResends;
extern const TTextDefinition otChecksumAfterResendsAt;
extern const TTextDefinition otChecksumReported;
extern const TTextDefinition otChecksumReportedAt;
extern const TTextDefinition otVerifyFailed;
extern const TTextDefinition otPortError;
extern const TTextDefinition otPortErrorBecause;
extern const TTextDefinition otThePort;
extern const TTextDefinition otCableLostReadout;
extern const TTextDefinition otCableLostAt;
extern const TTextDefinition otCableLostDuring;
extern const TTextDefinition otCableLostDuringAt;

// A reply overdue; %1 counts the seconds
extern const TTextDefinition otWaitingForRadio;

// Names of the downloads in the failures' texts
extern const TTextDefinition otCodeDownloadInSentence;

// This layer's texts, for finding one by its name.
TTextTable LinkTexts();
