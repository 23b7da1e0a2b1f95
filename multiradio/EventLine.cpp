/*
 * Writes and reads the lines by which a radio's process reports to the bench, each a JSON object
 * whose "event" member names its kind. The writers build an object and pass it to Line;
 * ParseEventLine goes the other way, choosing the fields to read by that name. Operator texts
 * travel as a table name with arguments rather than as finished wording. TextJson and TextFrom,
 * like FailureJson and FailureFrom, are two halves of one format, so a member renamed in one must
 * be renamed in the other.
 */
#include "multiradio/EventLine.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <iterator>
#include <optional>

#include "qt/TextRegistry.h"
#include "session/SessionOutcome.h"

namespace {

// Ties a step to its name in the lines. Both ends must agree on the name, so changing one makes
// the step unreadable to a build that has the old table.
struct TStepName {
    TTransferStep Step;
    const char* Name;
};

// One row per step, in the order of TTransferStep.
constexpr TStepName StepNames[] = {
    {tsNote, "note"},
    {tsExtracting, "extracting"},
    {tsCheckingRadio, "checking-radio"},
    {tsPreparing, "preparing"},
    {tsDownloadingLoader, "downloading-loader"},
    {tsDownloadingCode, "downloading-code"},
    {tsDownloadingPage, "downloading-page"},
    {tsErasePause, "erase-pause"},
    {tsFinished, "finished"},
    {tsFailed, "failed"},
    {tsStopped, "stopped"},
    {tsRefused, "refused"},
    {tsBox, "box"},
};

// Checked at compile time because StepName uses the step as an index into the table. Each row must
// hold the next number, counted from 0, and a name that is not empty: without the row for
// tsPreparing, tsDownloadingLoader (4) would meet the count 3 and fail. The last comparison ties
// the table's end to tsBox, so a new last step needs both a row and a change there.
constexpr bool InStepOrder() {
    int step = 0;
    for (const TStepName& row : StepNames)
        if (row.Step != step++ || !row.Name || !*row.Name)
            return false;
    return step == tsBox + 1;
}
static_assert(InStepOrder(), "one name per step, in the enum's order");

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// The compact form has no line breaks of its own and JSON escapes those inside strings, so the
// newline added here is the only one. TBenchRadio::ReadEvents relies on that to find where a line
// ends.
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
    // A missing member comes here as an empty object, so optional texts such as "caption" or
    // "where" read as an empty text.
    if (name.isEmpty())
        return {};
    const TTextDefinition* definition = SessionTextNamed(name.toStdString());
    // The child may be another build of the same protocol: a name this one
    // lacks must not become another text; the operator reads it as it came.
    if (!definition)
        return Verbatim(name.toStdString());
    TOperatorText text;
    text.Id = *definition;
    // The outermost text has depth 0, so nested objects are followed down to depth 4. One below
    // that goes through toString, which gives an empty string for an object: the argument loses
    // its words but keeps its place, and those after it do not shift.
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

// Only "kind" is written every time. A field at its zero, empty or none value is left out, and
// FailureFrom accepts its absence.
QJsonObject FailureJson(const TTransferFailure& failure) {
    QJsonObject object{{"kind", Q(FailureKindName(failure.Kind))}};
    if (failure.Download != TTextId(otNone))
        object["download"] = QString::fromUtf8(failure.Download.Name());
    if (failure.Where.Id != TTextId(otNone))
        object["where"] = TextJson(failure.Where);
    // JSON values take signed integers, and the wider type keeps high addresses positive:
    // 0xFFFFFFFF goes out as 4294967295, not as -1.
    if (failure.Address)
        object["address"] = static_cast<qint64>(failure.Address);
    if (failure.Resends)
        object["resends"] = failure.Resends;
    if (!failure.Device.empty())
        object["device"] = Q(failure.Device);
    if (!failure.Reason.empty())
        object["reason"] = Q(failure.Reason);
    if (failure.Problem.Id != TTextId(otNone))
        object["problem"] = TextJson(failure.Problem);
    if (failure.Readout)
        object["readout"] = true;
    if (failure.Phase != dpBeforeDownload)
        object["phase"] = Q(DownloadPhaseName(failure.Phase));
    if (failure.Page)
        object["page"] = failure.Page;
    return object;
}

// Goes through the names FailureKindName gives, so reading and writing share one list. The kinds
// must run without gaps from fkNone up to fkKindCount.
std::optional<TFailureKind> FailureKindNamed(const QString& name) {
    for (int kind = fkNone; kind < fkKindCount; ++kind)
        if (name.toStdString() == FailureKindName(static_cast<TFailureKind>(kind)))
            return static_cast<TFailureKind>(kind);
    return std::nullopt;
}

// A failure that names no kind, or one this build does not know, is no line
// of ours.
std::optional<TTransferFailure> FailureFrom(const QJsonValue& value) {
    const QJsonObject object = value.toObject();
    const std::optional<TFailureKind> kind = FailureKindNamed(object.value("kind").toString());
    if (!kind)
        return std::nullopt;
    TTransferFailure failure;
    failure.Kind = *kind;
    // A download name this build does not know is passed over and the failure is still read,
    // whereas an unknown kind or phase rejects it.
    if (const TTextDefinition* download =
            SessionTextNamed(object.value("download").toString().toStdString()))
        failure.Download = *download;
    failure.Where = TextFrom(object.value("where"));
    const qint64 address = object.value("address").toInteger();
    // Tested before the cast, which would wrap 4294967296 round to 0. A missing address reads as 0
    // and passes.
    if (address < 0 || address > 0xFFFFFFFFLL)
        return std::nullopt;
    failure.Address = static_cast<uint32_t>(address);
    failure.Resends = object.value("resends").toInt();
    failure.Device = object.value("device").toString().toStdString();
    failure.Reason = object.value("reason").toString().toStdString();
    failure.Problem = TextFrom(object.value("problem"));
    failure.Readout = object.value("readout").toBool();
    // The phase is written only when it is not dpBeforeDownload, so its absence is normal and
    // leaves the field as constructed; a name that is present must be known.
    if (object.contains("phase")) {
        const std::optional<TDownloadPhase> phase =
            DownloadPhaseNamed(object.value("phase").toString().toStdString());
        if (!phase)
            return std::nullopt;
        failure.Phase = *phase;
    }
    failure.Page = object.value("page").toInt();
    return failure;
}

} // namespace

std::string StepName(TTransferStep step) {
    // A negative step becomes a huge index here and so gets "unknown" like one past the end.
    // StepNamed finds no row of that name, so a line carrying it is not read as a step.
    const auto index = static_cast<size_t>(step);
    return index < std::size(StepNames) ? StepNames[index].Name : "unknown";
}

std::optional<TTransferStep> StepNamed(const std::string& name) {
    for (const TStepName& row : StepNames)
        if (name == row.Name)
            return row.Step;
    return std::nullopt;
}

QByteArray HelloLine() {
    return Line({{"event", "hello"}, {"protocol", EventProtocol}, {"program", "brantwick-cli"}});
}

QByteArray StepLine(const TStepEvent& event) {
    QJsonObject object{
        {"event", "step"}, {"step", Q(StepName(event.Step))}, {"text", TextJson(event.Text)}};
    // The next three members go out only with the step they belong to. For other steps the reader
    // finds them missing and takes zero seconds and an empty caption.
    if (event.Step == tsErasePause)
        object["secondsLeft"] = event.SecondsLeft;
    if (event.Step == tsBox)
        object["caption"] = TextJson(event.Caption);
    if (event.Step == tsFailed)
        object["failure"] = FailureJson(event.Failure);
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
    // The flag chooses the list and is also sent along, since nothing else in the line tells the
    // versions before an update from those after it.
    for (const TVersionLine& line : afterUpdate ? record.VersionsAfter : record.VersionsBefore)
        versions.append(QJsonObject{{"key", Q(line.Key)},
                                    {"heading", TextJson(line.Heading)},
                                    {"value", TextJson(line.Value)}});
    return Line({{"event", "radio"},
                 {"serialNumber", Q(record.SerialNumber())},
                 {"afterUpdate", afterUpdate},
                 {"versions", versions}});
}

QByteArray RadioWaitLine(int32_t secondsWaited) {
    return Line({{"event", "wait"}, {"seconds", secondsWaited}});
}

QByteArray ResultLine(const QJsonObject& result) {
    // Works on a copy, so the caller's object does not gain the "event" member. ParseEventLine
    // removes it again, and the reader gets the members the caller passed in.
    QJsonObject object = result;
    object["event"] = "result";
    return Line(object);
}

// Each branch sets Kind only after its fields have been read, so a line that is no JSON object,
// has an unknown event name or fails halfway returns with Kind as constructed. A step named
// "paused", for instance, has no row in StepNames and returns before ekStep is set. Numbers that
// are missing or of the wrong type read as 0 and do not reject the line.
TRadioEvent ParseEventLine(const QByteArray& line) {
    TRadioEvent event;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(line, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return event;
    const QJsonObject object = document.object();
    const QString kind = object.value("event").toString();
    if (kind == QLatin1String("hello")) {
        event.Protocol = object.value("protocol").toInt();
        event.Kind = ekHello;
    } else if (kind == QLatin1String("step")) {
        const std::optional<TTransferStep> step =
            StepNamed(object.value("step").toString().toStdString());
        if (!step)
            return event;
        event.Step = TStepEvent(*step, TextFrom(object.value("text")));
        event.Step.SecondsLeft = object.value("secondsLeft").toInt();
        event.Step.Caption = TextFrom(object.value("caption"));
        // Looked for in any step, not just tsFailed. If it is there but FailureFrom cannot read
        // it, the whole step is given up rather than passed on without its failure.
        if (object.contains("failure")) {
            const std::optional<TTransferFailure> failure = FailureFrom(object.value("failure"));
            if (!failure)
                return event;
            event.Step.Failure = *failure;
        }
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
    } else if (kind == QLatin1String("wait")) {
        event.SecondsWaited = object.value("seconds").toInt();
        event.Kind = ekRadioWait;
    } else if (kind == QLatin1String("result")) {
        event.Result = object;
        event.Result.remove("event");
        event.Kind = ekResult;
    }
    return event;
}
