#include "history/HistoryFormat.h"

#include <QJsonDocument>
#include <QStringList>

#include "history/FieldValues.h"

namespace {

QString CsvValue(const TRecordField& field, const TFieldValue& value) {
    if (std::holds_alternative<std::monostate>(value))
        return {};
    if (const double* number = std::get_if<double>(&value))
        return QString::number(*number, 'f', 3);
    if (const bool* flag = std::get_if<bool>(&value))
        return *flag ? "1" : "0";
    if (const int64_t* number = std::get_if<int64_t>(&value); number && field.Type != ftTime)
        return QString::number(*number);
    if (const TFieldEntries* entries = std::get_if<TFieldEntries>(&value))
        return EntriesText(*entries);
    return JsonValue(field, value).toString();
}

} // namespace

QJsonObject HistoryJson(const THistoryRecord& entry) {
    QJsonObject object;
    for (const TRecordField& field : RecordFields())
        if (field.JsonKey)
            object[field.JsonKey] = JsonValue(field, field.Get(entry));
    return object;
}

const std::vector<QString>& HistoryColumns() {
    static const std::vector<QString> columns = [] {
        std::vector<QString> keys;
        for (const TRecordField& field : RecordFields())
            if (field.InCsv)
                keys.push_back(field.JsonKey);
        return keys;
    }();
    return columns;
}

QString CsvField(const QString& text) {
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) &&
        !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QByteArray HistoryCsvHeader() {
    QStringList header;
    for (const QString& column : HistoryColumns())
        header << column;
    return (header.join(QLatin1Char(',')) + "\r\n").toUtf8();
}

QByteArray HistoryCsvRow(const THistoryRecord& entry) {
    QStringList row;
    for (const TRecordField& field : RecordFields())
        if (field.InCsv)
            row << CsvField(CsvValue(field, field.Get(entry)));
    return (row.join(QLatin1Char(',')) + "\r\n").toUtf8();
}

QByteArray HistoryCsv(const std::vector<THistoryRecord>& records) {
    QByteArray text = HistoryCsvHeader();
    for (const THistoryRecord& entry : records)
        text += HistoryCsvRow(entry);
    return text;
}
