#include "qt/RecordJson.h"

#include <QJsonValue>

#include "session/SessionOutcome.h"

namespace {

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

} // namespace

QJsonValue VersionsJson(const std::vector<TVersionLine>& versions) {
    if (versions.empty())
        return QJsonValue::Null;
    QJsonObject fields;
    for (const TVersionLine& line : versions)
        fields[Q(line.Key)] = Q(line.ValueText());
    return fields;
}

QJsonObject RecordJson(const TSessionRecord& record) {
    const auto time = [&](std::chrono::system_clock::time_point at, bool known) {
        return known ? QJsonValue(Q(IsoTime(at))) : QJsonValue(QJsonValue::Null);
    };
    return QJsonObject{
        {"kind", record.Kind == skUpdate ? "update" : "readout"},
        {"port", Q(record.Port)},
        {"device", Q(record.Device)},
        {"serialNumber", Q(record.SerialNumber())},
        {"versionsBefore", VersionsJson(record.VersionsBefore)},
        {"versionsAfter", VersionsJson(record.VersionsAfter)},
        {"afterReading", Q(ComposeText(record.AfterReading))},
        {"firmwareLabel", Q(record.Firmware.Label)},
        {"setSha256", Q(record.Firmware.SetSha256)},
        {"startedAt", time(record.StartedAt, true)},
        {"endedAt", time(record.EndedAt, record.Ended)},
        {"durationSeconds", record.Ended ? QJsonValue(record.DurationSeconds()) : QJsonValue()},
        {"outcome", Q(OutcomeName(record.Result.Outcome))},
        {"exitCode", static_cast<int>(ExitCodeFor(record.Result.Outcome))},
        {"text", Q(record.Result.Text)},
        {"station", Q(record.Station)},
        {"operator", Q(record.Operator)},
        {"adapter", Q(record.Adapter)},
    };
}
