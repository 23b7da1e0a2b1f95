#pragma once
#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "history/HistorySource.h"
#include "history/HistoryStore.h"

enum THistoryFormat { hfTable, hfJson, hfCsv };

// --since: a date (from its local midnight) or a date and time, with an
// offset from UTC or Z (without: local time), as an instant; nothing for
// text it cannot read whole. An instant beyond what the clock holds is the
// clock's nearest end.
std::optional<std::chrono::system_clock::time_point> ParseSince(const QString& text);
// What --outcome takes: HistoryOutcomeNames() (session/RecordFields.h).
bool IsHistoryOutcome(const QString& name);

// One line of a person's table: each cell but the last padded to its
// column's width and two spaces.
QByteArray TableLine(const QStringList& cells, const std::vector<qsizetype>& widths);
// One JSON array element as QJsonDocument indents it inside an array.
QByteArray ArrayElement(const QJsonObject& object);

// `history`: the records of `source` (this station's file, or the depot)
// that pass `filter`, newest first, on standard output. ecOtherFailure when
// it cannot be read.
int RunHistory(THistorySource& source, const THistoryFilter& filter, THistoryFormat format);

// Whether the arguments hold --report, known before they are parsed: a
// report needs the program to start as a GUI application (ReportApplication).
bool AsksForReport(int argc, char** argv);
// `history --report`: the latest update in `source` of the radio whose whole
// serial number is `serialNumber` as the customer's report at `reportPath`; where it
// went on standard output. ecOtherFailure, with why on standard error, when
// the history cannot be read, holds no update of the radio, or the report
// cannot be written.
int RunHistoryReport(THistorySource& source, const std::string& serialNumber,
                     const QString& reportPath);
