/*
 * Turns history records into JSON objects and CSV text, both driven by the field table that
 * RecordFields() returns. JSON takes the fields that have a key; CSV takes those marked InCsv and
 * spreads the two version fields over paired columns. HistoryColumns and HistoryCsvRow walk the
 * table separately, so they must skip and expand the same fields in the same order, or values land
 * under the wrong headings. The version panel's keys are worked out once and fix the set of
 * columns for every row.
 */
#include "history/HistoryFormat.h"

#include <QJsonDocument>
#include <QStringList>
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string_view>

#include "history/FieldValues.h"

namespace {

// What none of the branches takes, a time among them, ends as JsonValue's text. toString() gives
// an empty string for JSON that is not a string, so a new value type needs its own branch unless
// JsonValue makes a string of it.
QString CsvValue(const TRecordField& field, const TFieldValue& value) {
    if (std::holds_alternative<std::monostate>(value))
        return {};
    // Three decimals, so 12.5 becomes "12.500". QString::number ignores the locale: the decimal
    // sign is a point and cannot split the cell.
    if (const double* number = std::get_if<double>(&value))
        return QString::number(*number, 'f', 3);
    if (const bool* flag = std::get_if<bool>(&value))
        return *flag ? "1" : "0";
    // A time is held as int64_t too; without the type check it would come out as a bare count.
    if (const int64_t* number = std::get_if<int64_t>(&value); number && field.Type != ftTime)
        return QString::number(*number);
    if (const TFieldEntries* entries = std::get_if<TFieldEntries>(&value))
        return EntriesText(*entries);
    return JsonValue(field, value).toString();
}

// The versions' two fields, whose columns stand side by side where the
// versions before would stand.
constexpr char VersionsBeforeKey[] = "versionsBefore";
constexpr char VersionsAfterKey[] = "versionsAfter";

// A field may have no key, and a string_view must not be built from a null pointer, so that is
// tested first.
bool IsField(const TRecordField& field, const char* jsonKey) {
    return field.JsonKey && std::string_view(field.JsonKey) == jsonKey;
}

// HistoryCsvRow keeps this pointer in a static, so the table's entries must stay where they are
// while the program runs.
const TRecordField* FieldWithKey(const char* jsonKey) {
    for (const TRecordField& field : RecordFields())
        if (IsField(field, jsonKey))
            return &field;
    return nullptr;
}

// The keys of the version panel's lines, in its order: the CSV's columns are
// fixed before any record is read. A heading carries no value and has none.
const std::vector<std::string>& PanelKeys() {
    static const std::vector<std::string> keys = [] {
        std::vector<std::string> found;
        for (const TVersionLine& line : FormatVersionLines(TVersionBlock{}, 0))
            if (!line.Key.empty() && !line.Value.Empty())
                found.push_back(line.Key);
        return found;
    }();
    return keys;
}

bool InPanel(const std::string& key) {
    const std::vector<std::string>& keys = PanelKeys();
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// A missing key gives an empty cell rather than none, which keeps the later cells of the row under
// their headings.
QString EntryValue(const TFieldEntries& entries, const std::string& key) {
    for (const TFieldEntry& entry : entries)
        if (entry.Key == key)
            return QString::fromStdString(entry.Value);
    return {};
}

// Keys of a later version, or of a damaged file, kept rather than dropped.
QString OtherEntries(const TFieldEntries& entries) {
    TFieldEntries others;
    for (const TFieldEntry& entry : entries)
        if (!InPanel(entry.Key))
            others.push_back(entry);
    // Tested here so that a record without such keys leaves the cell blank instead of showing an
    // empty object.
    return others.empty() ? QString() : EntriesText(others);
}

TFieldEntries EntriesOf(const TFieldValue& value) {
    const TFieldEntries* entries = std::get_if<TFieldEntries>(&value);
    return entries ? *entries : TFieldEntries();
}

} // namespace

// "controllerVersion" becomes "controller_version", then loses its last eight characters:
// "controller". Each capital gets its own underscore, so "fooID" would be "foo_i_d"; a capital at
// the start gets none.
QString VersionColumn(const std::string& key) {
    QString column;
    for (const char c : key) {
        // The cast matters: isupper and tolower are undefined for a negative char, which a
        // non-ASCII byte can be.
        if (std::isupper(static_cast<unsigned char>(c))) {
            if (!column.isEmpty())
                column += QLatin1Char('_');
            column += QLatin1Char(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
        } else {
            column += QLatin1Char(c);
        }
    }
    if (column.endsWith(QLatin1String("_version")))
        column.chop(int(std::strlen("_version")));
    return column;
}

QJsonObject HistoryJson(const THistoryRecord& entry) {
    QJsonObject object;
    for (const TRecordField& field : RecordFields())
        if (field.JsonKey)
            object[field.JsonKey] = JsonValue(field, field.Get(entry));
    return object;
}

const std::vector<QString>& HistoryColumns() {
    static const std::vector<QString> columns = [] {
        std::vector<QString> headings;
        for (const TRecordField& field : RecordFields()) {
            // The versions after get no place of their own: their columns are made together with
            // those of the versions before.
            if (!field.InCsv || IsField(field, VersionsAfterKey))
                continue;
            if (!IsField(field, VersionsBeforeKey)) {
                headings.push_back(field.JsonKey);
                continue;
            }
            for (const std::string& key : PanelKeys())
                headings.insert(headings.end(),
                                {VersionColumn(key) + "_before", VersionColumn(key) + "_after"});
            headings.insert(headings.end(), {"other_before", "other_after"});
        }
        return headings;
    }();
    return columns;
}

// The text a "b" becomes "a ""b""", outer quotes included. Text with no comma, quote or line break
// is returned unchanged, the empty one too.
QString CsvField(const QString& text) {
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) &&
        !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
        return text;
    QString quoted = text;
    // Inner quotes are doubled before the outer ones are added, which must stay single.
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
    static const TRecordField* const versionsAfter = FieldWithKey(VersionsAfterKey);
    QStringList row;
    for (const TRecordField& field : RecordFields()) {
        // Compared by address, which works because both pointers lead into the same table.
        if (!field.InCsv || &field == versionsAfter)
            continue;
        if (!IsField(field, VersionsBeforeKey)) {
            row << CsvField(CsvValue(field, field.Get(entry)));
            continue;
        }
        const TFieldEntries before = EntriesOf(field.Get(entry));
        const TFieldEntries after =
            versionsAfter ? EntriesOf(versionsAfter->Get(entry)) : TFieldEntries();
        // Before and after alternate for each key, as in HistoryColumns; the two cells for other
        // keys close the group.
        for (const std::string& key : PanelKeys())
            row << CsvField(EntryValue(before, key)) << CsvField(EntryValue(after, key));
        row << CsvField(OtherEntries(before)) << CsvField(OtherEntries(after));
    }
    return (row.join(QLatin1Char(',')) + "\r\n").toUtf8();
}

// Builds the whole text in memory. A caller that reads record by record can send the header and
// then the rows to the same effect.
QByteArray HistoryCsv(const std::vector<THistoryRecord>& records) {
    QByteArray text = HistoryCsvHeader();
    for (const THistoryRecord& entry : records)
        text += HistoryCsvRow(entry);
    return text;
}
