#include "cli/HistoryCommand.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>

#include "qt/HistoryFormat.h"
#include "qt/Translations.h"
#include "session/SessionOutcome.h"

namespace {

void Print(const QByteArray& text) {
    std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stdout);
    std::fflush(stdout);
}

} // namespace

std::optional<std::chrono::system_clock::time_point> ParseSince(const QString& text) {
    QDateTime time;
    const QDate date = QDate::fromString(text, Qt::ISODate);
    if (date.isValid())
        time = date.startOfDay();
    else
        time = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!time.isValid())
        return std::nullopt;
    return std::chrono::system_clock::time_point(
        std::chrono::milliseconds(time.toMSecsSinceEpoch()));
}

bool IsHistoryOutcome(const QString& name) {
    const std::string text = name.toStdString();
    return OutcomeNamed(text) || text == InProgressOutcome || text == CutShortOutcome;
}

int RunHistory(const QString& filePath, const THistoryFilter& filter, THistoryFormat format) {
    THistoryStore store(filePath);
    std::vector<THistoryRecord> records;
    TOperatorText error;
    if (!store.Read(filter, records, &error)) {
        const TOperatorText message = Text(otHistoryUnreadable, {error});
        const std::string text = ComposeText(message);
        std::fprintf(stderr, "brantwick-cli: %s\n",
                     ComposeText(message, OperatorTextTranslator()).c_str());
        if (format == hfJson)
            Print(QJsonDocument(QJsonObject{{"command", "history"},
                                            {"outcome", "history-unreadable"},
                                            {"exitCode", static_cast<int>(ecOtherFailure)},
                                            {"text", QString::fromStdString(text)}})
                      .toJson(QJsonDocument::Indented));
        return ecOtherFailure;
    }
    switch (format) {
    case hfJson: {
        QJsonArray array;
        for (const THistoryRecord& entry : records)
            array.append(HistoryJson(entry));
        Print(QJsonDocument(array).toJson(QJsonDocument::Indented));
        break;
    }
    case hfCsv:
        Print(HistoryCsv(records));
        break;
    case hfTable:
        Print(HistoryTable(records).toLocal8Bit());
        break;
    }
    return ecSuccess;
}
