/*
 * Turns history records into JSON, CSV and a plain table, and converts versions and image digests
 * to and from the JSON text they are stored as. The CSV is filled from each record's JSON object,
 * column by column, so a new column has to be a JSON key first. The table reads the records
 * directly and is the only output in the operator's language.
 */
#include "qt/HistoryFormat.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>

#include "qt/HistoryStore.h"
#include "qt/RecordJson.h"
#include "qt/Translations.h"

namespace {

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// QJsonObject keeps its keys sorted, so equal contents give equal text whatever the order of
// insertion.
QString CompactJson(const QJsonObject& object) {
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// Text that is not a JSON object, empty text included, gives an empty object.
QJsonObject ObjectOf(const QString& text) {
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

// A null or missing key gives an empty field. Whole numbers lose their decimals, others keep
// three: 42.0 becomes 42 and 12.3456 becomes 12.346.
QString CsvValue(const QJsonValue& value) {
    if (value.isNull() || value.isUndefined())
        return {};
    if (value.isObject())
        return CompactJson(value.toObject());
    if (value.isDouble()) {
        const double number = value.toDouble();
        return number == static_cast<int>(number) ? QString::number(static_cast<int>(number))
                                                  : QString::number(number, 'f', 3);
    }
    return value.toString();
}

} // namespace

QJsonObject HistoryJson(const THistoryRecord& entry) {
    QJsonObject object = RecordJson(entry.Record);
    // Set after RecordJson(), so the history's outcome replaces any that is already there.
    object["outcome"] = Q(entry.Outcome);
    object["exitCode"] = entry.ExitCode ? QJsonValue(*entry.ExitCode) : QJsonValue();
    return object;
}

// A name here that is no key of HistoryJson() gives an empty column without any error.
const std::vector<QString>& HistoryColumns() {
    static const std::vector<QString> columns = {
        "startedAt",     "endedAt",      "durationSeconds", "kind",          "port",
        "device",        "serialNumber", "outcome",         "exitCode",      "text",
        "firmwareLabel", "setSha256",    "versionsBefore",  "versionsAfter", "afterReading",
        "adapter",       "station",      "operator"};
    return columns;
}

QString CsvField(const QString& text) {
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) &&
        !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
        return text;
    QString quoted = text;
    // The text a"b,c becomes "a""b,c".
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QByteArray HistoryCsv(const std::vector<THistoryRecord>& records) {
    QStringList header;
    for (const QString& column : HistoryColumns())
        header << column;
    QString text = header.join(QLatin1Char(',')) + "\r\n";
    for (const THistoryRecord& entry : records) {
        const QJsonObject object = HistoryJson(entry);
        QStringList row;
        for (const QString& column : HistoryColumns())
            row << CsvField(CsvValue(object[column]));
        text += row.join(QLatin1Char(',')) + "\r\n";
    }
    return text.toUtf8();
}

QString HistoryTable(const std::vector<THistoryRecord>& records) {
    // In the operator's language; the outcomes keep the names a filter takes.
    const auto shown = [](const char* source) {
        // QT_TRANSLATE_NOOP below only marks the words for the translation files; the lookup
        // happens here, when the table is made.
        return QCoreApplication::translate("HistoryTable", source);
    };
    QStringList headings;
    for (const char* heading :
         {QT_TRANSLATE_NOOP("HistoryTable", "Started"), QT_TRANSLATE_NOOP("HistoryTable", "Kind"),
          QT_TRANSLATE_NOOP("HistoryTable", "Serial number"),
          QT_TRANSLATE_NOOP("HistoryTable", "Outcome"), QT_TRANSLATE_NOOP("HistoryTable", "Port"),
          QT_TRANSLATE_NOOP("HistoryTable", "Firmware"),
          QT_TRANSLATE_NOOP("HistoryTable", "Operator")})
        headings << shown(heading);
    std::vector<QStringList> rows;
    for (const THistoryRecord& entry : records) {
        const TSessionRecord& record = entry.Record;
        // Line breaks in a label or a name would break the table's shape.
        const auto line = [](const std::string& text) {
            return Q(text).replace(QRegularExpression("[\\x00-\\x1f]"), " ");
        };
        // The cells follow the order of the headings, and a row must not have more of them: the
        // widths are indexed by heading.
        rows.push_back({Q(IsoTime(record.StartedAt)),
                        record.Kind == skReadout
                            ? shown(QT_TRANSLATE_NOOP("HistoryTable", "readout"))
                            : shown(QT_TRANSLATE_NOOP("HistoryTable", "update")),
                        line(record.SerialNumber()), line(entry.Outcome), line(record.Port),
                        line(ComposeText(record.Firmware.DisplayText(), OperatorTextTranslator())),
                        line(record.Operator) + "@" + line(record.Station)});
    }
    // A column is as wide as its longest cell or heading: Port with COM12 below it takes 5, and 7
    // with the gap. The last column stays unpadded.
    std::vector<qsizetype> widths;
    for (const QString& heading : headings)
        widths.push_back(heading.size());
    for (const QStringList& row : rows)
        for (qsizetype i = 0; i < row.size(); ++i)
            widths[size_t(i)] = std::max(widths[size_t(i)], row[i].size());
    const auto format = [&](const QStringList& cells) {
        QString text;
        for (qsizetype i = 0; i < cells.size(); ++i)
            text +=
                i + 1 == cells.size() ? cells[i] : cells[i].leftJustified(widths[size_t(i)] + 2);
        return text + "\n";
    };
    QString text = format(headings);
    for (const QStringList& row : rows)
        text += format(row);
    return text;
}

TOperatorText StoredText(const QString& text) {
    if (text.isEmpty())
        return {};
    const std::string words = text.toStdString();
    // The comparison is with the source text, so that a match can be shown in the operator's
    // language again. It has to be exact: rewording one of these in the text table leaves older
    // entries verbatim.
    for (const TTextId id : {otNotApplicable, otNotReadAfterUpdate})
        if (words == SourceText(id))
            return Text(id);
    return Verbatim(words);
}

QString VersionsText(const std::vector<TVersionLine>& versions) {
    return CompactJson(VersionsJson(versions).toObject());
}

std::vector<TVersionLine> VersionsFromText(const QString& text) {
    if (text.isEmpty())
        return {};
    QJsonObject object = ObjectOf(text);
    std::vector<TVersionLine> lines;
    // An empty version block supplies the keys and headings in panel order. take() removes what is
    // found, so the loop below sees only keys not known here. A key the text lacks is left out
    // rather than shown empty.
    for (TVersionLine line : FormatVersionLines(TVersionBlock{}, 0)) {
        const QString key = Q(line.Key);
        if (!object.contains(key))
            continue;
        line.Value = StoredText(object.take(key).toString());
        lines.push_back(line);
    }
    // Keys a later version may add keep their place at the end.
    for (auto it = object.begin(); it != object.end(); ++it)
        lines.push_back({Verbatim(it.key().toStdString()), it.key().toStdString(),
                         StoredText(it.value().toString())});
    return lines;
}

// Keyed by image name, so a later image of the same name replaces the earlier one.
QString ImageDigestsText(const std::vector<TImageDigest>& images) {
    QJsonObject object;
    for (const TImageDigest& image : images)
        object[Q(image.Image)] = Q(image.Sha256);
    return CompactJson(object);
}

// The images come back sorted by name, not in the order ImageDigestsText() was given.
std::vector<TImageDigest> ImageDigestsFromText(const QString& text) {
    std::vector<TImageDigest> images;
    const QJsonObject object = ObjectOf(text);
    for (auto it = object.begin(); it != object.end(); ++it)
        images.push_back({it.key().toStdString(), it.value().toString().toStdString()});
    return images;
}
