/*
 * Builds the JSON objects that report results, failures and unfinished updates. Results of a
 * session outcome take its name and its exit code from the same value, so the two cannot disagree;
 * an unreadable history has no such outcome and states both itself. A session's full result starts
 * from the stored record, lays the common head over it, and then adds the failure and the versions
 * if there are any. Nothing is kept between calls.
 */
#include "history/ResultJson.h"

#include <QJsonArray>

#include "history/HistoryFormat.h"

namespace {

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// The head of every result object, session outcome or not.
QJsonObject ResultHead(const QString& command, const std::string& outcome, TExitCode code,
                       const std::string& text) {
    return QJsonObject{{"command", command},
                       {"outcome", Q(outcome)},
                       {"exitCode", static_cast<int>(code)},
                       {"text", Q(text)}};
}

} // namespace

QJsonObject ResultJson(const QString& command, TSessionOutcome outcome, const std::string& text) {
    return ResultHead(command, OutcomeName(outcome), ExitCodeFor(outcome), text);
}

QJsonObject HistoryUnreadableJson(const QString& command, const std::string& text) {
    return ResultHead(command, "history-unreadable", ecOtherFailure, text);
}

QJsonObject CombinedResultJson(const QString& command, TSessionOutcome outcome,
                               const QJsonArray& results) {
    // The common head has a text key in every case, so it is built with an empty text and the key
    // is taken out again rather than left as an empty string.
    QJsonObject object = ResultJson(command, outcome, {});
    object.remove("text");
    object["results"] = results;
    return object;
}

QJsonObject FailureJson(const TTransferFailure& failure) {
    // The flash update's texts call its loader part of the code download;
    // a script is told which image it was.
    const std::string download =
        failure.Phase == dpLoader ? std::string("Loader") : SourceText(failure.Download);
    // An empty image name becomes JSON null, so the key is present either way and a reader need
    // not treat an empty string as a name.
    const std::string image = FailureImageName(failure);
    QJsonObject details{{"kind", Q(FailureKindName(failure.Kind))},
                        {"download", Q(download)},
                        {"where", Q(ComposeText(failure.Where))},
                        {"image", image.empty() ? QJsonValue() : QJsonValue(Q(image))},
                        {"flashTouched", failure.FlashTouched()}};
    if (failure.Kind == fkVerify)
        details["address"] = static_cast<qint64>(failure.Address);
    if (failure.Kind == fkChecksum)
        details["resends"] = failure.Resends;
    if (failure.Kind == fkPort) {
        details["device"] = Q(failure.Device);
        details["reason"] = Q(failure.Reason);
    }
    return details;
}

QJsonValue UnfinishedUpdateJson(const std::optional<THistoryRecord>& update) {
    if (!update)
        return QJsonValue();
    return QJsonObject{{"startedAt", Q(IsoTime(update->Record.StartedAt))},
                       {"station", Q(update->Record.Station)},
                       {"outcome", Q(update->Outcome)}};
}

QJsonObject RecordJson(const TSessionRecord& record) {
    THistoryRecord entry;
    entry.Record = record;
    // Name and code both follow the record's own outcome; SessionResultJson may replace them
    // afterwards.
    entry.Outcome = OutcomeName(record.Result.Outcome);
    entry.ExitCode = static_cast<int>(ExitCodeFor(record.Result.Outcome));
    return HistoryJson(entry);
}

QJsonObject SessionResultJson(const QString& command, const TSessionRecord& record,
                              TSessionOutcome outcome, const TOperatorText& told,
                              const TTransferFailure& failure,
                              const std::vector<TVersionLine>& versions) {
    QJsonObject object = RecordJson(record);
    const QJsonObject head = ResultJson(command, outcome, ComposeText(told));
    // The head goes over the record, not under it: the record's outcome, exitCode and text give
    // way to what the operator was told, and command is added. If the caller passes another
    // outcome than the one recorded, the object holds the caller's, with the exit code that
    // belongs to it.
    for (auto key = head.begin(); key != head.end(); ++key)
        object[key.key()] = key.value();
    if (failure.Kind != fkNone)
        object["failure"] = FailureJson(failure);
    if (!versions.empty()) {
        QJsonObject fields;
        for (const TVersionLine& line : versions)
            fields[Q(line.Key)] = Q(line.ValueText());
        object["versions"] = fields;
    }
    return object;
}
