#pragma once
#include "texts/OperatorTexts.h"

// The texts the customer's report shows. Their English is in ReportTexts.cpp. A text that a lower
// layer shows as well is declared there instead.

// The customer's report on an update
extern const TTextDefinition otNoUpdateRecorded;
extern const TTextDefinition otReportNotWritten;
extern const TTextDefinition otReportNotDrawn;

// This layer's texts, for finding one by its name.
TTextTable ReportTexts();
