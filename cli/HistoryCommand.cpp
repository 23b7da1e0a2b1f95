#include "cli/HistoryCommand.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <utility>

#include "history/HistoryFormat.h"
#include "history/ResultJson.h"
#include "qt/Translations.h"
#include "report/UpdateReport.h"
#include "session/SessionOutcome.h"

namespace {

void Print(const QByteArray& text) {
    std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stdout);
    std::fflush(stdout);
}

} // namespace

std::optional<std::chrono::system_clock::time_point> ParseSince(const QString& text) {
    using std::chrono::microseconds;
    using std::chrono::system_clock;
    // Qt's own ISO reading takes a date from the front of a date and time and
    // lets odd hours through: the whole text has one of these shapes or none.
    static const QRegularExpression shape(QRegularExpression::anchoredPattern(
        "([0-9]{4})-([0-9]{2})-([0-9]{2})"
        "(?:T([0-9]{2}):([0-9]{2})(?::([0-9]{2})(?:\\.([0-9]{1,9}))?)?"
        "(Z|([+-])([0-9]{2})(?::([0-9]{2}))?)?)?"));
    const QRegularExpressionMatch match = shape.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const auto number = [&](int group) { return match.captured(group).toInt(); };
    const QDate date(number(1), number(2), number(3));
    if (!date.isValid())
        return std::nullopt;
    qint64 instant = 0; // microseconds since the epoch
    if (!match.hasCaptured(4)) {
        const QDateTime midnight = date.startOfDay();
        if (!midnight.isValid())
            return std::nullopt;
        instant = midnight.toMSecsSinceEpoch() * 1000;
    } else {
        const QTime time(number(4), number(5), number(6));
        if (!time.isValid())
            return std::nullopt;
        const bool local = !match.hasCaptured(8);
        const QDateTime wall(date, time, local ? Qt::LocalTime : Qt::UTC);
        if (!wall.isValid())
            return std::nullopt;
        instant = wall.toMSecsSinceEpoch() * 1000;
        if (match.hasCaptured(9)) {
            const int hours = number(10);
            const int minutes = number(11);
            if (hours > 23 || minutes > 59)
                return std::nullopt;
            const qint64 offset = (hours * 60 + minutes) * 60 * qint64(1000000);
            instant -= match.captured(9) == "-" ? -offset : offset;
        }
        // Records keep microseconds: a finer fraction rounds up, so that no
        // record before the instant is taken.
        const QString fraction = match.captured(7).leftJustified(9, '0');
        instant += fraction.left(6).toLongLong() + (fraction.mid(6).toInt() > 0 ? 1 : 0);
    }
    // The clock holds a few centuries around 1970; any four-digit year fits
    // in microseconds, and what lies beyond the clock is its nearest end.
    const qint64 earliest =
        std::chrono::duration_cast<microseconds>(system_clock::time_point::min().time_since_epoch())
            .count();
    const qint64 latest =
        std::chrono::duration_cast<microseconds>(system_clock::time_point::max().time_since_epoch())
            .count();
    return system_clock::time_point(std::chrono::duration_cast<system_clock::duration>(
        microseconds(std::clamp(instant, earliest, latest))));
}

bool IsHistoryOutcome(const QString& name) {
    const std::vector<std::string> names = HistoryOutcomeNames();
    return std::find(names.begin(), names.end(), name.toStdString()) != names.end();
}

namespace {

// The person's table: start, kind, serial number, outcome, port, firmware,
// operator and station. In the operator's language; the outcomes keep the
// names a filter takes.
QStringList TableRow(const THistoryRecord& entry) {
    const auto shown = [](const char* source) {
        return QCoreApplication::translate("HistoryTable", source);
    };
    const TSessionRecord& record = entry.Record;
    // Line breaks in a label or a name would break the table's shape.
    const auto line = [](const std::string& text) {
        static const QRegularExpression controls("[\\x00-\\x1f\\x7f]");
        return QString::fromStdString(text).replace(controls, " ");
    };
    return {QString::fromStdString(IsoTime(record.StartedAt)),
            record.Kind == skReadout ? shown(QT_TRANSLATE_NOOP("HistoryTable", "readout"))
                                     : shown(QT_TRANSLATE_NOOP("HistoryTable", "update")),
            line(record.SerialNumber()), line(entry.Outcome), line(record.Port),
            record.Slot.empty() ? QString("-") : line(record.Slot),
            // A readout sent nothing: no firmware to name.
            record.Kind == skReadout
                ? QString("-")
                : line(ComposeText(record.Firmware.DisplayText(), OperatorTextTranslator())),
            line(record.Operator) + "@" + line(record.Station)};
}

QStringList TableHeadings() {
    QStringList headings;
    for (const char* heading :
         {QT_TRANSLATE_NOOP("HistoryTable", "Started"), QT_TRANSLATE_NOOP("HistoryTable", "Kind"),
          QT_TRANSLATE_NOOP("HistoryTable", "Serial number"),
          QT_TRANSLATE_NOOP("HistoryTable", "Outcome"), QT_TRANSLATE_NOOP("HistoryTable", "Port"),
          QT_TRANSLATE_NOOP("HistoryTable", "Slot"), QT_TRANSLATE_NOOP("HistoryTable", "Firmware"),
          QT_TRANSLATE_NOOP("HistoryTable", "Operator")})
        headings << QCoreApplication::translate("HistoryTable", heading);
    return headings;
}

constexpr size_t HistoryTableMeasuredRows = 1000;

// Each record goes out as it is read, a few at a time: a million take no more
// memory than one. Nothing is printed when the file cannot be read at all.
bool Stream(THistorySource& source, const THistoryFilter& filter, QByteArray out,
            const QByteArray& end, TOperatorText& error,
            const std::function<QByteArray(const THistoryRecord&)>& format) {
    const bool read = source.Read(
        filter,
        [&](const THistoryRecord& entry, const THistoryPosition&) {
            out += format(entry);
            if (out.size() > 1 << 16)
                Print(std::exchange(out, {}));
            // A reader that went away (`| head`) reads no more: the rest is not read.
            return !std::ferror(stdout);
        },
        error);
    if (read)
        Print(out + end);
    return read;
}

} // namespace

QByteArray TableLine(const QStringList& cells, const std::vector<qsizetype>& widths) {
    QString text;
    for (qsizetype i = 0; i < cells.size(); ++i)
        text += i + 1 == cells.size() ? cells[i] : cells[i].leftJustified(widths[size_t(i)] + 2);
    return (text + "\n").toLocal8Bit();
}

QByteArray ArrayElement(const QJsonObject& object) {
    QByteArray text = QJsonDocument(object).toJson(QJsonDocument::Indented);
    text.chop(1);
    text.prepend("    ");
    text.replace("\n", "\n    ");
    return text;
}

int RunHistory(THistorySource& source, const THistoryFilter& filter, THistoryFormat format) {
    TOperatorText error;
    bool read = false;
    switch (format) {
    case hfJson: {
        bool first = true;
        read = Stream(source, filter, "[", "\n]\n", error, [&](const THistoryRecord& entry) {
            const QByteArray element = (first ? "\n" : ",\n") + ArrayElement(HistoryJson(entry));
            first = false;
            return element;
        });
        break;
    }
    case hfCsv:
        read = Stream(source, filter, HistoryCsvHeader(), {}, error, HistoryCsvRow);
        break;
    case hfTable: {
        // The columns are as wide as the first records need: a person reads
        // the newest, and a million are not held to measure them.
        const QStringList headings = TableHeadings();
        std::vector<qsizetype> widths;
        for (const QString& heading : headings)
            widths.push_back(heading.size());
        std::vector<QStringList> first;
        QByteArray out;
        const auto measured = [&] {
            for (const QStringList& row : first)
                for (qsizetype i = 0; i < row.size(); ++i)
                    widths[size_t(i)] = std::max(widths[size_t(i)], row[i].size());
            out = TableLine(headings, widths);
            for (const QStringList& row : first)
                out += TableLine(row, widths);
            first.clear();
        };
        bool measuring = true;
        read = Stream(source, filter, {}, {}, error, [&](const THistoryRecord& entry) {
            if (!measuring)
                return TableLine(TableRow(entry), widths);
            first.push_back(TableRow(entry));
            if (first.size() < HistoryTableMeasuredRows)
                return QByteArray();
            measuring = false;
            measured();
            return std::exchange(out, {});
        });
        if (read && measuring) {
            measured();
            Print(out);
        }
        break;
    }
    }
    if (!read) {
        const TOperatorText& message = error;
        const std::string text = ComposeText(message);
        std::fprintf(stderr, "brantwick-cli: %s\n",
                     ComposeText(message, OperatorTextTranslator()).c_str());
        if (format == hfJson)
            Print(QJsonDocument(HistoryUnreadableJson("history", text))
                      .toJson(QJsonDocument::Indented));
        return ecOtherFailure;
    }
    return ecSuccess;
}

bool AsksForReport(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0)
            return false;
        if (std::strcmp(argv[i], "--report") == 0 || std::strncmp(argv[i], "--report=", 9) == 0)
            return true;
    }
    return false;
}

int RunHistoryReport(THistorySource& source, const std::string& serialNumber,
                     const QString& reportPath) {
    const auto failed = [](const TOperatorText& problem) {
        std::fprintf(stderr, "brantwick-cli: %s\n",
                     ComposeText(problem, OperatorTextTranslator()).c_str());
        return ecOtherFailure;
    };
    TOperatorText problem;
    const std::optional<THistoryRecord> update = LatestUpdate(source, serialNumber, problem);
    if (!update)
        return failed(problem);
    problem = WriteUpdateReport(*update, reportPath);
    if (!problem.Empty())
        return failed(problem);
    const QString said = QCoreApplication::translate(
                             "brantwick-cli", "Wrote the report on the update of %1 (%2) to %3.")
                             .arg(QString::fromStdString(serialNumber),
                                  QString::fromStdString(IsoTime(update->Record.StartedAt)),
                                  QFileInfo(reportPath).absoluteFilePath());
    Print((said + "\n").toLocal8Bit());
    return ecSuccess;
}
