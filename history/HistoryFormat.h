#pragma once
#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <vector>

#include "session/RecordFields.h"

// One history record as `history --json` prints it: RecordJson's keys, with
// the history's outcome ("cut-short", "in-progress" too) and an exitCode that
// is null while the record was never completed.
QJsonObject HistoryJson(const THistoryRecord& entry);
// The records as CSV (RFC 4180): a header row of the JSON keys, then one row
// each; versions are their JSON object. Lines end in CR LF.
QByteArray HistoryCsv(const std::vector<THistoryRecord>& records);
QByteArray HistoryCsvHeader();
QByteArray HistoryCsvRow(const THistoryRecord& entry);
// The JSON keys of the CSV's columns, in their order.
const std::vector<QString>& HistoryColumns();
// One field of a CSV row, quoted where it must be.
QString CsvField(const QString& text);
