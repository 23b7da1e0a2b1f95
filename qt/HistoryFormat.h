#pragma once
#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <vector>

#include "images/FirmwareIdentity.h"
#include "session/VersionText.h"

struct THistoryRecord;

// One history record as `history --json` prints it: RecordJson's keys, with
// the history's outcome ("cut-short", "in-progress" too) and an exitCode that
// is null while the record was never completed.
QJsonObject HistoryJson(const THistoryRecord& entry);
// The records as CSV (RFC 4180): a header row of the JSON keys, then one row
// each; versions are their JSON object. Lines end in CR LF.
QByteArray HistoryCsv(const std::vector<THistoryRecord>& records);
// The keys of HistoryJson in the CSV's column order.
const std::vector<QString>& HistoryColumns();
// One field of a CSV row, quoted where it must be.
QString CsvField(const QString& text);
// A table for a person: start, kind, serial number, outcome, port, firmware,
// operator and station, newest first as given.
QString HistoryTable(const std::vector<THistoryRecord>& records);

// A text the history keeps in English, read back: the words of the text table
// it may hold are those texts again, anything else stays as it is written.
TOperatorText StoredText(const QString& text);
// Versions as the text of a JSON object of their keys; restored in the
// version panel's order, headings included.
QString VersionsText(const std::vector<TVersionLine>& versions);
std::vector<TVersionLine> VersionsFromText(const QString& text);
// Image digests as the text of a JSON object: image name to SHA-256.
QString ImageDigestsText(const std::vector<TImageDigest>& images);
std::vector<TImageDigest> ImageDigestsFromText(const QString& text);
