#include "multiradio/EventLine.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <optional>

#include "qt/TextRegistry.h"
#include "session/SessionOutcome.h"

namespace {

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

QByteArray Line(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

// A place holds words, or a text of the table (an object, like the text).
QJsonObject TextJson(const TOperatorText& text) {
    QJsonArray arguments;
    for (const TTextArgument& argument : text.Arguments)
        if (const TOperatorText* nested = argument.Nested())
            arguments.append(TextJson(*nested));
        else
            arguments.append(Q(argument.Words()));
    return QJsonObject{{"id", QString::fromUtf8(text.Id.Name())}, {"args", arguments}};
}

// Texts nest only as deep as the table makes them; a line that nests deeper
// is not one of ours.
constexpr int DeepestText = 4;

TOperatorText TextFrom(const QJsonValue& value, int depth = 0) {
    const QJsonObject object = value.toObject();
    const QString name = object.value("id").toString();
    if (name.isEmpty())
        return {};
    const TTextDefinition* definition = SessionTextNamed(name.toStdString());
    // Both ends are one build, but a stray name must not become another
    // text: the operator reads it as it came.
    if (!definition)
        return Verbatim(name.toStdString());
    TOperatorText text;
    text.Id = *definition;
    for (const QJsonValue& argument : object.value("args").toArray())
        if (argument.isObject() && depth < DeepestText)
            text.Arguments.emplace_back(TextFrom(argument, depth + 1));
        else
            text.Arguments.emplace_back(argument.toString().toStdString());
    return text;
}

std::vector<TVersionLine> VersionsFrom(const QJsonValue& value) {
    std::vector<TVersionLine> versions;
    for (const QJsonValue& line : value.toArray()) {
        const QJsonObject object = line.toObject();
        versions.push_back({TextFrom(object.value("heading")),
                            object.value("key").toString().toStdString(),
                            TextFrom(object.value("value"))});
    }
    return versions;
}

} // namespace

QByteArray StepLine(const TStepEvent& event) {
    QJsonObject object{
        {"event", "step"}, {"step", static_cast<int>(event.Step)}, {"text", TextJson(event.Text)}};
    if (event.Step == tsErasePause)
        object["secondsLeft"] = event.SecondsLeft;
    if (event.Step == tsBox)
        object["caption"] = TextJson(event.Caption);
    if (event.Step == tsFailed)
        object["failureKind"] = static_cast<int>(event.Failure.Kind);
    return Line(object);
}

QByteArray ProgressRangeLine(int32_t minimum, int32_t maximum) {
    return Line({{"event", "range"}, {"minimum", minimum}, {"maximum", maximum}});
}

QByteArray ProgressPositionLine(int32_t position) {
    return Line({{"event", "position"}, {"position", position}});
}

QByteArray ProgressLabelLine(const TOperatorText& label) {
    return Line({{"event", "label"}, {"text", TextJson(label)}});
}

QByteArray RadioReadLine(const TSessionRecord& record, bool afterUpdate) {
    QJsonArray versions;
    for (const TVersionLine& line : afterUpdate ? record.VersionsAfter : record.VersionsBefore)
        versions.append(QJsonObject{{"key", Q(line.Key)},
                                    {"heading", TextJson(line.Heading)},
                                    {"value", TextJson(line.Value)}});
    return Line({{"event", "radio"},
                 {"serialNumber", Q(record.SerialNumber())},
                 {"afterUpdate", afterUpdate},
                 {"versions", versions}});
}

QByteArray ResultLine(const QJsonObject& result) {
    QJsonObject object = result;
    object["event"] = "result";
    return Line(object);
}

TRadioEvent ParseEventLine(const QByteArray& line) {
    TRadioEvent event;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(line, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return event;
    const QJsonObject object = document.object();
    const QString kind = object.value("event").toString();
    if (kind == QLatin1String("step")) {
        const int step = object.value("step").toInt(-1);
        if (step < tsNote || step > tsBox)
            return event;
        event.Step = TStepEvent(static_cast<TTransferStep>(step), TextFrom(object.value("text")));
        event.Step.SecondsLeft = object.value("secondsLeft").toInt();
        event.Step.Caption = TextFrom(object.value("caption"));
        const std::optional<TFailureKind> failure =
            FailureKindNumbered(object.value("failureKind").toInt(fkNone));
        if (!failure)
            return event;
        event.Step.Failure.Kind = *failure;
        event.Kind = ekStep;
    } else if (kind == QLatin1String("range")) {
        event.Minimum = object.value("minimum").toInt();
        event.Maximum = object.value("maximum").toInt();
        event.Kind = ekProgressRange;
    } else if (kind == QLatin1String("position")) {
        event.Position = object.value("position").toInt();
        event.Kind = ekProgressPosition;
    } else if (kind == QLatin1String("label")) {
        event.Label = TextFrom(object.value("text"));
        event.Kind = ekProgressLabel;
    } else if (kind == QLatin1String("radio")) {
        event.SerialNumber = object.value("serialNumber").toString().toStdString();
        event.AfterUpdate = object.value("afterUpdate").toBool();
        event.Versions = VersionsFrom(object.value("versions"));
        event.Kind = ekRadioRead;
    } else if (kind == QLatin1String("result")) {
        event.Result = object;
        event.Result.remove("event");
        event.Kind = ekResult;
    }
    return event;
}
