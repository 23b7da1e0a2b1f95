#pragma once
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "session/RecordFields.h"
#include "session/SessionOutcome.h"
#include "session/SessionRecord.h"

// The result objects of this program, built once for every reader: --json,
// the bench's result lines and the history. Keys are stable names; a value
// that travels between programs never depends on the operator's language.

// What every result object starts with: command, outcome, exitCode and text
// (in English).
QJsonObject ResultJson(const QString& command, TSessionOutcome outcome, const std::string& text);
// `history` or `radios` when the history cannot be read: outcome
// "history-unreadable", exit code ecOtherFailure.
QJsonObject HistoryUnreadableJson(const QString& command, const std::string& text);
// Several results in one: command, outcome, exitCode and the list under
// "results", without a text of its own.
QJsonObject CombinedResultJson(const QString& command, TSessionOutcome outcome,
                               const QJsonArray& results);
// A download's failure whole: kind, download, where, image (null outside a
// download), flashTouched, and what its kind carries (address, resends, or
// device and reason).
QJsonObject FailureJson(const TTransferFailure& failure);

// A radio's unfinished update as a reading's `--json` carries it
// (unfinishedUpdate): startedAt, station, outcome; null for none.
QJsonValue UnfinishedUpdateJson(const std::optional<THistoryRecord>& update);

// One update or readout as `--json` and `history --json` print it: port,
// device, serialNumber, versionsBefore, versionsAfter, firmwareLabel,
// setSha256, startedAt, endedAt, durationSeconds, outcome, exitCode, text,
// kind, station, operator, afterReading, adapter. Versions are an object of
// the seven version keys, or null when the radio was not read.
QJsonObject RecordJson(const TSessionRecord& record);

// An update's or readout's result: the record's fields with the command, the
// outcome and text as the operator was told them, the failure when a
// download ended it, and the versions read (none: no "versions" key).
QJsonObject SessionResultJson(const QString& command, const TSessionRecord& record,
                              TSessionOutcome outcome, const TOperatorText& told,
                              const TTransferFailure& failure,
                              const std::vector<TVersionLine>& versions);
