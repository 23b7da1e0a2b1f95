/*
 * Prints radio summaries from a history source as a JSON array, CSV or a text table. RunRadios
 * hands the source a callback that formats each radio with RadioJson, RadioCsvRow or TableRow into
 * one buffer, which is written out in portions so that a long list is not held whole. The table
 * keeps its first rows back until the column widths are known. A radio may lack a last success, a
 * last reading or an unfinished update, and each format marks the gap its own way: null, an empty
 * cell or a dash.
 */
#include "cli/RadiosCommand.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <cstdio>
#include <utility>

#include "cli/CliTexts.h"
#include "history/DepotSchema.h"
#include "history/FieldValues.h"
#include "history/HistoryFormat.h"
#include "history/HistoryTexts.h"
#include "history/ResultJson.h"
#include "qt/Translations.h"

namespace {

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

void Print(const QByteArray& text) {
    std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stdout);
    std::fflush(stdout);
}

// The start time of the record, or JSON null without one; RadioCsvRow turns that null into an
// empty cell.
QJsonValue When(const std::optional<THistoryRecord>& record) {
    return record ? QJsonValue(Q(IsoTime(record->Record.StartedAt))) : QJsonValue();
}

// The versions a reading found: after the update where there is a reading
// after it, else before.
const std::vector<TVersionLine>& ReadVersions(const TSessionRecord& record) {
    return record.VersionsAfter.empty() ? record.VersionsBefore : record.VersionsAfter;
}

QJsonObject Versions(const std::vector<TVersionLine>& lines) {
    QJsonObject versions;
    // An object holds one value for a key, so the last entry wins if a key repeats.
    for (const TFieldEntry& entry : VersionEntries(lines))
        versions[Q(entry.Key)] = Q(entry.Value);
    return versions;
}

// Entries "a" = "1" and "b" = "2" become "a 1; b 2". The serial number is left out, as the CSV row
// has a column for it.
QString VersionsText(const std::vector<TVersionLine>& lines) {
    QStringList words;
    for (const TFieldEntry& entry : VersionEntries(lines))
        if (entry.Key != "serialNumber")
            words << Q(entry.Key + " " + entry.Value);
    return words.join("; ");
}

QString Line(const std::string& text) {
    // Line breaks in a label or a name would break the table's shape.
    static const QRegularExpression controls("[\\x00-\\x1f\\x7f]");
    // Each control character becomes one space, so a CR LF pair leaves two.
    return Q(text).replace(controls, " ");
}

// QT_TRANSLATE_NOOP only marks a literal for the translation files; the lookup happens here, under
// the same "RadiosTable" context the marks use.
QString Translated(const char* source) {
    return QCoreApplication::translate("RadiosTable", source);
}

QStringList TableHeadings() {
    QStringList headings;
    // The order must match the cells of TableRow, since headings, cells and widths are paired by
    // position alone.
    for (const char* heading :
         {QT_TRANSLATE_NOOP("RadiosTable", "Serial number"),
          QT_TRANSLATE_NOOP("RadiosTable", "Firmware"), QT_TRANSLATE_NOOP("RadiosTable", "Updated"),
          QT_TRANSLATE_NOOP("RadiosTable", "By"), QT_TRANSLATE_NOOP("RadiosTable", "Last read"),
          QT_TRANSLATE_NOOP("RadiosTable", "Needs update")})
        headings << Translated(heading);
    return headings;
}

QStringList TableRow(const TRadioSummary& radio) {
    const auto at = [](const std::optional<THistoryRecord>& record) {
        return record ? Q(IsoTime(record->Record.StartedAt)) : QString("-");
    };
    const auto by = [](const std::optional<THistoryRecord>& record) {
        return record ? Line(record->Record.Operator) + "@" + Line(record->Record.Station)
                      : QString("-");
    };
    QString needs = "-";
    // Reads "yes (outcome, time@station)" when an update did not finish, so the cell shows where
    // to look and not just that something is wrong.
    if (radio.Unfinished)
        needs = Translated(QT_TRANSLATE_NOOP("RadiosTable", "yes")) + " (" +
                Q(radio.Unfinished->Outcome) + ", " + at(radio.Unfinished) + "@" +
                Line(radio.Unfinished->Record.Station) + ")";
    return {Line(radio.SerialNumber),
            radio.LastSuccess ? Line(radio.LastSuccess->Record.Firmware.Label) : QString("-"),
            at(radio.LastSuccess),
            by(radio.LastSuccess),
            radio.LastReading
                ? at(radio.LastReading) + "@" + Line(radio.LastReading->Record.Station)
                : QString("-"),
            needs};
}

// How many rows the table holds back for measuring, which bounds both the memory used and the wait
// for the first output.
constexpr size_t MeasuredRows = 1000;

} // namespace

QJsonObject RadioJson(const TRadioSummary& radio) {
    QJsonObject object{{"serialNumber", Q(radio.SerialNumber)},
                       {"needsUpdate", radio.NeedsUpdate()}};
    // Stays null without a successful update, and the key is written either way; lastReading and
    // unfinishedUpdate below follow the same pattern.
    QJsonValue lastUpdate;
    if (radio.LastSuccess) {
        const TSessionRecord& record = radio.LastSuccess->Record;
        lastUpdate = QJsonObject{{"startedAt", When(radio.LastSuccess)},
                                 {"station", Q(record.Station)},
                                 {"operator", Q(record.Operator)},
                                 {"firmwareLabel", Q(record.Firmware.Label)},
                                 {"setSha256", Q(record.Firmware.SetSha256)},
                                 {"versionsAfter", Versions(record.VersionsAfter)}};
    }
    object["lastUpdate"] = lastUpdate;
    QJsonValue lastReading;
    if (radio.LastReading) {
        const TSessionRecord& record = radio.LastReading->Record;
        // A record of any kind but skReadout is given as "update".
        lastReading = QJsonObject{{"startedAt", When(radio.LastReading)},
                                  {"station", Q(record.Station)},
                                  {"operator", Q(record.Operator)},
                                  {"kind", record.Kind == skReadout ? "readout" : "update"},
                                  {"versions", Versions(ReadVersions(record))}};
    }
    object["lastReading"] = lastReading;
    QJsonValue unfinished;
    if (radio.Unfinished) {
        const TSessionRecord& record = radio.Unfinished->Record;
        // The outcome belongs to the history record, while the message comes from the session's
        // own result inside it.
        unfinished = QJsonObject{{"startedAt", When(radio.Unfinished)},
                                 {"station", Q(record.Station)},
                                 {"operator", Q(record.Operator)},
                                 {"outcome", Q(radio.Unfinished->Outcome)},
                                 {"firmwareLabel", Q(record.Firmware.Label)},
                                 {"text", Q(ComposeText(record.Result.Message))}};
    }
    object["unfinishedUpdate"] = unfinished;
    return object;
}

// The 14 names must stay in step with the cells of RadioCsvRow, which are matched to them by
// position.
QByteArray RadiosCsvHeader() {
    return "serialNumber,firmwareLabel,setSha256,updatedAt,updatedAtStation,updatedBy,"
           "versionsAfter,lastReadAt,lastReadAtStation,lastReadVersions,needsUpdate,"
           "unfinishedAt,unfinishedAtStation,unfinishedOutcome\r\n";
}

QByteArray RadioCsvRow(const TRadioSummary& radio) {
    const auto text = [](const QJsonValue& value) {
        return value.isNull() ? QString() : value.toString();
    };
    // Calls the getter only when there is a record, so the getters below can use it unchecked.
    const auto field = [](const std::optional<THistoryRecord>& record,
                          const std::function<QString(const THistoryRecord&)>& get) {
        return record ? get(*record) : QString();
    };
    const QStringList cells = {
        Q(radio.SerialNumber),
        field(radio.LastSuccess,
              [](const THistoryRecord& r) { return Q(r.Record.Firmware.Label); }),
        field(radio.LastSuccess,
              [](const THistoryRecord& r) { return Q(r.Record.Firmware.SetSha256); }),
        text(When(radio.LastSuccess)),
        field(radio.LastSuccess, [](const THistoryRecord& r) { return Q(r.Record.Station); }),
        field(radio.LastSuccess, [](const THistoryRecord& r) { return Q(r.Record.Operator); }),
        field(radio.LastSuccess,
              [](const THistoryRecord& r) { return VersionsText(r.Record.VersionsAfter); }),
        text(When(radio.LastReading)),
        field(radio.LastReading, [](const THistoryRecord& r) { return Q(r.Record.Station); }),
        field(radio.LastReading,
              [](const THistoryRecord& r) { return VersionsText(ReadVersions(r.Record)); }),
        radio.NeedsUpdate() ? "1" : "0",
        text(When(radio.Unfinished)),
        field(radio.Unfinished, [](const THistoryRecord& r) { return Q(r.Record.Station); }),
        field(radio.Unfinished, [](const THistoryRecord& r) { return Q(r.Outcome); }),
    };
    // Each cell goes through CsvField before the join, so the separating commas are added outside
    // the cells.
    QStringList quoted;
    for (const QString& cell : cells)
        quoted << CsvField(cell);
    return (quoted.join(',') + "\r\n").toUtf8();
}

int RunRadios(THistorySource& source, const TRadioFilter& filter, THistoryFormat format) {
    QByteArray out;
    bool first = true;
    // Empty until the columns are measured, which the code below uses as its sign that table rows
    // are still being held back. The headings alone are enough to fill it.
    std::vector<qsizetype> widths;
    std::vector<QStringList> measuring;
    const QStringList headings = TableHeadings();
    // Fixes each width at the longest of the heading and the held rows: a heading of 2 characters
    // over cells of 7 and 11 gives 11. The headings and the held rows are then written in their
    // order, and later rows use the same widths.
    const auto measured = [&] {
        for (const QString& heading : headings)
            widths.push_back(heading.size());
        for (const QStringList& row : measuring)
            for (qsizetype i = 0; i < row.size(); ++i)
                widths[size_t(i)] = std::max(widths[size_t(i)], row[i].size());
        out += TableLine(headings, widths);
        for (const QStringList& row : measuring)
            out += TableLine(row, widths);
        measuring.clear();
    };
    // The array is opened by hand because its elements are written one by one, not built as one
    // document.
    if (format == hfJson)
        out = "[";
    else if (format == hfCsv)
        out = RadiosCsvHeader();
    TOperatorText problem;
    const bool read = source.Radios(
        filter,
        [&](const TRadioSummary& radio) {
            switch (format) {
            case hfJson:
                // The separator goes before an element, so no comma follows the last one, whose
                // position is not known in advance.
                out += (first ? "\n" : ",\n") + ArrayElement(RadioJson(radio));
                break;
            case hfCsv:
                out += RadioCsvRow(radio);
                break;
            case hfTable:
                // The columns are as wide as the first radios need.
                if (widths.empty()) {
                    measuring.push_back(TableRow(radio));
                    // The 1000th radio triggers the measuring; from the 1001st on, rows go
                    // straight to the buffer.
                    if (measuring.size() >= MeasuredRows)
                        measured();
                } else {
                    out += TableLine(TableRow(radio), widths);
                }
                break;
            }
            first = false;
            // Past 65536 bytes the buffer is printed and left empty for the next rows.
            if (out.size() > 1 << 16)
                Print(std::exchange(out, {}));
            // Tells the source after each radio whether standard output still takes data.
            return !std::ferror(stdout);
        },
        problem);
    // What is left in the buffer is dropped. If nothing was printed before the failure, standard
    // output gets only the error object for JSON and nothing for CSV or a table.
    if (!read) {
        std::fprintf(stderr, "brantwick-cli: %s\n",
                     ComposeText(problem, OperatorTextTranslator()).c_str());
        if (format == hfJson)
            Print(QJsonDocument(HistoryUnreadableJson("radios", ComposeText(problem)))
                      .toJson(QJsonDocument::Indented));
        return ecOtherFailure;
    }
    // With fewer than 1000 radios the callback never measured, so the held rows are written here;
    // with none, the table is its headings alone.
    if (format == hfTable && widths.empty())
        measured();
    // Without radios the output is "[]"; otherwise the bracket goes on a line of its own after the
    // last element.
    if (format == hfJson)
        out += first ? "]\n" : "\n]\n";
    Print(out);
    return ecSuccess;
}
