#pragma once
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QVariant>

#include "session/RecordFields.h"

// The record's field values as Qt carries them to the stores and the JSON.

// Entries as the text of a JSON object: "{"code":"...","loader":"..."}".
QString EntriesText(const TFieldEntries& entries);
TFieldEntries EntriesFromText(const QString& text);

// As --json shows it: times as IsoTime, entries as an object, none as null.
QJsonValue JsonValue(const TRecordField& field, const TFieldValue& value);
// Exactly, for the spool: times as microseconds, so nothing is lost on the way.
QJsonValue ExactJsonValue(const TRecordField& field, const TFieldValue& value);
TFieldValue FromExactJson(const TRecordField& field, const QJsonValue& value);

// For a SQL statement's place: entries as their JSON text, booleans as the
// store wants them, none as a null of the column's type. A time is its
// IsoTime text here; its exact microseconds are TimeMicroseconds.
QVariant SqlValue(const TRecordField& field, const TFieldValue& value, bool booleansAsNumbers);
QVariant TimeMicroseconds(const TFieldValue& value);
// A column read back; a time from its exact column.
TFieldValue FromSql(const TRecordField& field, const QVariant& value);

// The record as one JSON object of every field, exactly (the spool's line).
QJsonObject ExactRecordJson(const THistoryRecord& entry);
THistoryRecord RecordFromExactJson(const QJsonObject& object);
