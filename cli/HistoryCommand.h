#pragma once
#include <QString>
#include <chrono>
#include <optional>

#include "history/HistoryStore.h"

enum THistoryFormat { hfTable, hfJson, hfCsv };

// --since: a date (from its local midnight) or a date and time, with or
// without an offset from UTC (without: local time).
std::optional<std::chrono::system_clock::time_point> ParseSince(const QString& text);
// Whether --outcome names something a record can hold.
bool IsHistoryOutcome(const QString& name);

// `history`: the records of the history file at `filePath` that pass
// `filter`, newest first, on standard output. ecOtherFailure when the file
// cannot be read.
int RunHistory(const QString& filePath, const THistoryFilter& filter, THistoryFormat format);
