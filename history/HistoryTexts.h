#pragma once
#include "texts/OperatorTexts.h"

// The texts the update history and the depot show. Their English is in HistoryTexts.cpp. A text
// that a lower layer shows as well is declared there instead.

// The update history and the depot's
extern const TTextDefinition otNoSqliteDriver;
extern const TTextDefinition otFolderNotMade;
extern const TTextDefinition otHistorySchemaLater;
extern const TTextDefinition otDepotUnusable;
extern const TTextDefinition otDepotNotPostgres;
extern const TTextDefinition otDepotHoldsPassword;
extern const TTextDefinition otDepotOptionRefused;
extern const TTextDefinition otNoPostgresDriver;
extern const TTextDefinition otDepotSchemaLater;
extern const TTextDefinition otDepotRefusesRecords;
extern const TTextDefinition otHistoryUnreadable;
extern const TTextDefinition otHistoryBusy;
extern const TTextDefinition otHistoryFull;
extern const TTextDefinition otHistoryNotRegular;
extern const TTextDefinition otHistoryReadOnly;
extern const TTextDefinition otDepotNoAnswer;
extern const TTextDefinition otDepotSchemaMissing;
extern const TTextDefinition otDepotSchemaOlder;
extern const TTextDefinition otDepotUnreadable;
extern const TTextDefinition otNoDepotConfigured;
extern const TTextDefinition otLastUpdateUnfinished;

// This layer's texts, for finding one by its name.
TTextTable HistoryTexts();
