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
// The records as CSV (RFC 4180): a header row, then one row each. Lines end
// in CR LF. A column is a field's JSON key, but for the versions: one column
// before and one after for each line of the version panel, side by side in
// the panel's order (controller_before, controller_after, ...), then
// other_before and other_after with any key the panel does not know as a JSON
// object, empty when there is none. Times are ISO 8601 with their offset.
QByteArray HistoryCsv(const std::vector<THistoryRecord>& records);
QByteArray HistoryCsvHeader();
QByteArray HistoryCsvRow(const THistoryRecord& entry);
// The headings of the CSV's columns, in their order; the same for every
// record, as the header goes out before the first of them is read.
const std::vector<QString>& HistoryColumns();
// The CSV's name of a version panel key: snake case without "_version"
// ("controllerVersion" is "controller").
QString VersionColumn(const std::string& key);
// One field of a CSV row, quoted where it must be.
QString CsvField(const QString& text);
