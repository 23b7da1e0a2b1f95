/*
 * Converts a record's field values between the variant the program holds and the forms Qt gives to
 * JSON and SQL. Each field's Type picks the conversion, and std::monostate stands for no value in
 * both directions. ExactJsonValue and FromExactJson are a pair, used by ExactRecordJson and
 * RecordFromExactJson to carry whole records; SqlValue and FromSql serve the databases. Times are
 * int64_t microseconds inside, and turn into text in JsonValue and SqlValue, so a time has to be
 * read back from an exact microsecond column instead.
 */
#include "history/FieldValues.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <chrono>

namespace {

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

std::chrono::system_clock::time_point TimeOf(int64_t microseconds) {
    return TimeOfMicroseconds(microseconds);
}

// The type a null is given when a value is missing. Booleans are int here, for stores that keep
// them as numbers; SqlValue handles a true boolean column before it asks.
QMetaType ColumnType(const TRecordField& field) {
    switch (field.Type) {
    case ftInteger:
        return QMetaType::fromType<qint64>();
    case ftReal:
        return QMetaType::fromType<double>();
    case ftBoolean:
        return QMetaType::fromType<int>();
    default:
        return QMetaType::fromType<QString>();
    }
}

// Keys are unique in a JSON object: of two entries with the same key the later one stays.
QJsonObject EntriesObject(const TFieldEntries& entries) {
    QJsonObject object;
    for (const TFieldEntry& entry : entries)
        object[Q(entry.Key)] = Q(entry.Value);
    return object;
}

// Entries come back in the object's key order, not the order they were written in, and a value
// that is not a string becomes an empty one.
TFieldEntries EntriesOfObject(const QJsonObject& object) {
    TFieldEntries entries;
    for (auto it = object.begin(); it != object.end(); ++it)
        entries.push_back({it.key().toStdString(), it.value().toString().toStdString()});
    return entries;
}

} // namespace

QString EntriesText(const TFieldEntries& entries) {
    return QString::fromUtf8(QJsonDocument(EntriesObject(entries)).toJson(QJsonDocument::Compact));
}

// Text that is not a JSON object gives no entries rather than an error.
TFieldEntries EntriesFromText(const QString& text) {
    return EntriesOfObject(QJsonDocument::fromJson(text.toUtf8()).object());
}

QJsonValue JsonValue(const TRecordField& field, const TFieldValue& value) {
    // This has to come before the time case, because std::get on a variant without a number
    // throws.
    if (std::holds_alternative<std::monostate>(value))
        return QJsonValue::Null;
    if (field.Type == ftTime)
        return Q(IsoTime(TimeOf(std::get<int64_t>(value))));
    return ExactJsonValue(field, value);
}

// The value's own alternative decides the form, so the field is not consulted and a time stays a
// plain number. The cast to qint64 is there because int64_t may be a different type of the same
// size, which would leave the choice of QJsonValue constructor ambiguous.
QJsonValue ExactJsonValue(const TRecordField&, const TFieldValue& value) {
    struct TToJson {
        QJsonValue operator()(std::monostate) const { return QJsonValue::Null; }
        QJsonValue operator()(int64_t number) const { return static_cast<qint64>(number); }
        QJsonValue operator()(double number) const { return number; }
        QJsonValue operator()(bool flag) const { return flag; }
        QJsonValue operator()(const std::string& text) const { return Q(text); }
        QJsonValue operator()(const TFieldEntries& entries) const { return EntriesObject(entries); }
    };
    return std::visit(TToJson{}, value);
}

// A key missing from the object arrives as undefined and counts as no value, just like null. A
// value of the wrong JSON type is not refused: it takes the type's default, so the string "12" in
// an integer field gives 0.
TFieldValue FromExactJson(const TRecordField& field, const QJsonValue& value) {
    if (value.isNull() || value.isUndefined())
        return std::monostate{};
    switch (field.Type) {
    case ftText:
        return value.toString().toStdString();
    case ftInteger:
    case ftTime:
        return static_cast<int64_t>(value.toInteger());
    case ftReal:
        return value.toDouble();
    case ftBoolean:
        return value.toBool();
    case ftEntries:
        return EntriesOfObject(value.toObject());
    }
    return std::monostate{};
}

QVariant SqlValue(const TRecordField& field, const TFieldValue& value, bool booleansAsNumbers) {
    if (std::holds_alternative<std::monostate>(value))
        return field.Type == ftBoolean && !booleansAsNumbers ? QVariant(QMetaType::fromType<bool>())
                                                              : QVariant(ColumnType(field));
    switch (field.Type) {
    case ftText:
        return Q(std::get<std::string>(value));
    case ftInteger:
        return static_cast<qint64>(std::get<int64_t>(value));
    case ftReal:
        return std::get<double>(value);
    case ftBoolean:
        return booleansAsNumbers ? QVariant(std::get<bool>(value) ? 1 : 0)
                                 : QVariant(std::get<bool>(value));
    case ftTime:
        return Q(IsoTime(TimeOf(std::get<int64_t>(value))));
    case ftEntries:
        return EntriesText(std::get<TFieldEntries>(value));
    }
    return {};
}

// A missing time is still a null of the integer type, to match the column it is bound to.
QVariant TimeMicroseconds(const TFieldValue& value) {
    if (const int64_t* microseconds = std::get_if<int64_t>(&value))
        return static_cast<qint64>(*microseconds);
    return QVariant(QMetaType::fromType<qint64>());
}

TFieldValue FromSql(const TRecordField& field, const QVariant& value) {
    if (value.isNull())
        return std::monostate{};
    switch (field.Type) {
    case ftText:
        return value.toString().toStdString();
    case ftInteger:
    case ftTime:
        return static_cast<int64_t>(value.toLongLong());
    case ftReal:
        return value.toDouble();
    case ftBoolean:
        // Takes a boolean in either stored form: 1 or a real true by its number, the text "true"
        // by the second test, since text that is not a number converts to 0.
        return value.toLongLong() != 0 || value.toString() == "true";
    case ftEntries:
        return EntriesFromText(value.toString());
    }
    return std::monostate{};
}

QJsonObject ExactRecordJson(const THistoryRecord& entry) {
    QJsonObject object;
    for (const TRecordField& field : RecordFields())
        object[field.Column] = ExactJsonValue(field, field.Get(entry));
    return object;
}

THistoryRecord RecordFromExactJson(const QJsonObject& object) {
    THistoryRecord entry;
    // A field without a setter is written by ExactRecordJson but skipped here. The others are set
    // even when their key is missing, then with no value.
    for (const TRecordField& field : RecordFields())
        if (field.Set)
            field.Set(entry, FromExactJson(field, object.value(field.Column)));
    return entry;
}
