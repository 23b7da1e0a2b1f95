// brantwick-cli: the update session on the command line, for scripts and
// benches with several radios at once (one process per port).
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <unistd.h>

#include "cli/BenchCommand.h"
#include "cli/CliTexts.h"
#include "cli/ConsoleFrontEnd.h"
#include "cli/EventStreamFrontEnd.h"
#include "cli/HistoryCommand.h"
#include "cli/JsonOutput.h"
#include "cli/PortArgument.h"
#include "cli/RadiosCommand.h"
#include "history/HistoryStore.h"
#include "history/RecordJson.h"
#include "images/FirmwareSetCheck.h"
#include "images/WorkingDirectory.h"
#include "multiradio/EventLine.h"
#include "platform/PortProbe.h"
#include "platform/StandardStreams.h"
#include "qt/Assembly.h"
#include "qt/PortMap.h"
#include "qt/QtResourceStore.h"
#include "qt/Settings.h"
#include "qt/TerminationSignals.h"
#include "qt/Translations.h"
#include "qt/UdevPorts.h"
#include "report/UpdateReport.h"
#include "session/SerialNumber.h"
#include "session/SessionOutcome.h"
#include "session/SessionTexts.h"
#include "session/UpdateSession.h"
#include "session/VersionText.h"
#include "texts/TextFormat.h"

namespace {

const char* const Description =
    QT_TRANSLATE_NOOP("brantwick-cli",
                      R"(Updates a radio with the firmware set built into this program, or reads
its versions, over a serial port.

Commands:
  ports     every port COM1-COM64, its device, and whether it can be opened
  info      the embedded firmware set: target radio, upgrade type, label and
            digest, and each image's size and SHA-256, checked against the
            digests the set carries
  versions  the radio's version information (needs --port)
  update    a whole update with the embedded set (needs --port; --boot picks
            the boot images of a set that carries both)
            Both take several --port: every radio at once, each in its own
            process; --json then prints one object with each radio's result
            under "results"
  history   the updates and readouts recorded on this station, newest first
            (--serial, --since, --outcome, --kind and --limit choose; --json or
            --csv for machines; --depot reads every station's, from the depot)
  radios    one row per radio the history knows: the firmware its last
            successful update sent, when, where and by whom, its last reading,
            and whether an update since did not finish (--needs-update: only
            those; --serial, --depot, --json and --csv as for history)
  depot init
            makes or migrates the depot's schema and its roles brantwick_station
            and brantwick_reader (--database URI, as the depot's owner)

The factory password is the first line of standard input (without echo on a
terminal) or of --password-file; one LF or CR LF ending it is dropped. Progress
goes to standard error; results to standard output.

With several ports the exit code is 0 when every radio succeeded, else the
code of the most serious failure among them, in this order: 1, 8, 11, 10, 6,
5, 7, 9, 4, 3 (a radio that may be half-written first).)");

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

std::string S(const QString& text) {
    return text.toStdString();
}

QJsonObject ResultObject(const QString& command, TExitCode code, const std::string& outcome,
                         const std::string& text) {
    return QJsonObject{{"command", command},
                       {"outcome", Q(outcome)},
                       {"exitCode", static_cast<int>(code)},
                       {"text", Q(text)}};
}

// A text of this program as --json keeps it, in English, and as the operator
// reads it.
struct TCliText {
    std::string English;
    std::string Shown;
};

// `source` marked with QT_TRANSLATE_NOOP in the context "brantwick-cli"; a
// text of the table among its arguments is in the same language as it.
TCliText CliText(const char* source, const std::vector<TTextArgument>& arguments = {}) {
    std::vector<std::string> english;
    std::vector<std::string> shown;
    for (const TTextArgument& argument : arguments) {
        const TOperatorText* nested = argument.Nested();
        english.push_back(nested ? ComposeText(*nested) : argument.Words());
        shown.push_back(nested ? ComposeText(*nested, OperatorTextTranslator()) : argument.Words());
    }
    const std::string pattern = QCoreApplication::translate("brantwick-cli", source).toStdString();
    return {FormatText(source, english), FormatText(pattern, shown)};
}

std::string Shown(const char* source, const std::vector<TTextArgument>& arguments = {}) {
    return CliText(source, arguments).Shown;
}

std::string Shown(const TOperatorText& text) {
    return ComposeText(text, OperatorTextTranslator());
}

// Printed once on standard error; with --json the result object says it too.
int UsageError(const TCliText& text, bool json, const QString& command) {
    std::fprintf(stderr, "brantwick-cli: %s\n%s\n", text.Shown.c_str(),
                 Shown(QT_TRANSLATE_NOOP("brantwick-cli", "Try 'brantwick-cli --help'.")).c_str());
    if (json)
        PrintJson(ResultObject(command, ExitCodeFor(soUsageError), OutcomeName(soUsageError),
                               text.English));
    return ExitCodeFor(soUsageError);
}

// Why the arguments do not parse, in Qt's own words: in English as well as in
// the operator's language, parsed a second time with Qt's texts untranslated.
TCliText ParseError(QCommandLineParser& parser, const QStringList& arguments) {
    const std::string shown = parser.errorText().toStdString();
    const TUntranslated english("QCommandLineParser");
    parser.parse(arguments);
    return {parser.errorText().toStdString(), shown};
}

// The device a port leads to, as the file system resolves it, so that COM1
// and the device it is bound to, or a link to it, are one port.
std::string ResolvedDevice(const TPortChoice& port) {
    const std::string& device = port.Device;
    std::error_code error;
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(device, error);
    return error ? device : resolved.string();
}

int ListPorts(const TSettings& settings, bool json) {
    // A damaged file may bind any port anywhere: nothing is probed on a guess.
    if (const TOperatorText problem = settings.FileProblem(); !problem.Empty()) {
        const TOperatorText message = Text(otSettingsFileProblem, {problem});
        const std::string text = ComposeText(message);
        std::fprintf(stderr, "%s\n", Shown(message).c_str());
        if (json) {
            QJsonObject result =
                ResultObject("ports", ecSettings, OutcomeName(soSettingsProblem), text);
            result["settingsProblem"] = Q(ComposeText(problem));
            PrintJson(result);
        }
        return ecSettings;
    }
    const TSettingsPortDirectory directory(settings);
    const TUdevPorts database;
    const std::string available = Shown(QT_TRANSLATE_NOOP("brantwick-cli", "available"));
    QJsonArray ports;
    for (int n = 1; n <= PortCount; ++n) {
        const TPortChoice choice = directory.ComPort(n);
        TOperatorText why = choice.Problem;
        if (why.Empty())
            why = ProbePort(choice.Device).Reason;
        const std::string problem = ComposeText(why);
        const TPortDescription port = DescribeDevice(database, choice.Device);
        const std::string summary = Shown(PortSummary(port));
        const std::string& com = choice.Name;
        if (json)
            ports.append(QJsonObject{{"port", Q(com)},
                                     {"device", Q(choice.Device)},
                                     {"present", port.Present},
                                     {"byId", Q(port.ById)},
                                     {"vendor", Q(port.Vendor)},
                                     {"model", Q(port.Model)},
                                     {"usbSerial", Q(port.UsbSerial)},
                                     {"driver", Q(port.Driver)},
                                     {"available", problem.empty()},
                                     {"reason", Q(problem)},
                                     {"problem", Q(problem)}});
        else
            std::printf("%-6s %-24s %s%s\n", com.c_str(),
                        choice.Device.empty() ? "-" : choice.Device.c_str(),
                        summary.empty() ? "" : (summary + "  ").c_str(),
                        problem.empty() ? available.c_str() : Shown(why).c_str());
    }
    if (json) {
        QJsonObject result = ResultObject("ports", ecSuccess, OutcomeName(soSuccess), "");
        result["ports"] = ports;
        result["settingsProblem"] = QString();
        PrintJson(result);
    }
    return ecSuccess;
}

bool HasBootVersion(const TImageAttributes& attributes) {
    return attributes.UpgradeType == utBoot || attributes.UpgradeType == utApplicationBoot;
}

// `text` and spaces to `width` characters, however many bytes each takes.
std::string Padded(const std::string& text, qsizetype width) {
    return QString::fromStdString(text).leftJustified(width).toStdString();
}

// info's table for a person, in the operator's language; the labels line up
// however long their translations are.
void PrintSetTable(const TImageAttributes& attributes, const TFirmwareIdentity& identity,
                   const std::vector<TImageSummary>& images) {
    const std::string series = Shown(QT_TRANSLATE_NOOP("brantwick-cli", "Series:"));
    const std::string platform = Shown(QT_TRANSLATE_NOOP("brantwick-cli", "Platform:"));
    const std::string branch = Shown(QT_TRANSLATE_NOOP("brantwick-cli", "Branch:"));
    const std::string upgradeType = Shown(QT_TRANSLATE_NOOP("brantwick-cli", "Upgrade type:"));
    const std::string bootVersion = Shown(QT_TRANSLATE_NOOP("brantwick-cli", "Boot version:"));
    const std::string label = Shown(QT_TRANSLATE_NOOP("brantwick-cli", "Label:"));
    const std::string digest = Shown(QT_TRANSLATE_NOOP("brantwick-cli", "SHA-256:"));
    qsizetype width = 0;
    for (const std::string* text :
         {&series, &platform, &branch, &upgradeType, &bootVersion, &label, &digest})
        width = std::max(width, QString::fromStdString(*text).size() + 1);
    const auto line = [width](const std::string& heading, const std::string& value) {
        std::printf("  %s%s\n", Padded(heading, width).c_str(), value.c_str());
    };

    std::printf("%s\n", Shown(QT_TRANSLATE_NOOP("brantwick-cli", "Target radio")).c_str());
    line(series, Shown(SeriesText(attributes.Series)));
    line(platform, Shown(PlatformText(attributes.Platform)));
    line(branch, Shown(BranchText(attributes.Branch)));
    line(upgradeType, Shown(UpgradeTypeText(attributes.UpgradeType)));
    if (HasBootVersion(attributes))
        line(bootVersion,
             std::to_string(attributes.BootMajor) + "." + std::to_string(attributes.BootMinor));
    std::printf("%s\n", Shown(QT_TRANSLATE_NOOP("brantwick-cli", "Firmware set")).c_str());
    line(label, identity.Label.empty() ? Shown(QT_TRANSLATE_NOOP("brantwick-cli", "none"))
                                       : identity.Label);
    line(digest, identity.SetSha256.empty() ? "-" : identity.SetSha256);
    std::printf("%s\n", Shown(QT_TRANSLATE_NOOP("brantwick-cli", "Images")).c_str());
    const auto plural = [](int count) {
        return Shown(QT_TRANSLATE_NOOP("brantwick-cli", "%1 parts"), {std::to_string(count)});
    };
    const auto parts = [&plural](int count) {
        return count == 1 ? Shown(QT_TRANSLATE_NOOP("brantwick-cli", "%1 part"), {"1"})
                          : plural(count);
    };
    // One part takes the room of many, so that the columns after it line up.
    qsizetype partsWidth = 0;
    for (const TImageSummary& image : images)
        partsWidth = std::max({partsWidth, QString::fromStdString(parts(image.Parts)).size(),
                               QString::fromStdString(plural(image.Parts)).size()});
    for (const TImageSummary& image : images) {
        char size[24];
        std::snprintf(size, sizeof size, "%10llu", static_cast<unsigned long long>(image.Size));
        std::printf("  %s %s  %s  SHA-256 %s\n", Padded(image.Set + " " + image.Image, 18).c_str(),
                    Padded(parts(image.Parts), partsWidth).c_str(),
                    Shown(QT_TRANSLATE_NOOP("brantwick-cli", "%1 bytes"), {size}).c_str(),
                    image.Sha256.empty() ? "-" : image.Sha256.c_str());
    }
}

int ShowSetInfo(TResourceStore& resources, bool json) {
    TImageAttributes attributes;
    if (!LoadImageAttributes(resources, attributes)) {
        const std::string text = ComposeText(Text(otAttributesUnreadable));
        std::fprintf(stderr, "%s\n", Shown(Text(otAttributesUnreadable)).c_str());
        if (json)
            PrintJson(ResultObject("info", ecFirmware, OutcomeName(soFileProblem), text));
        return ecFirmware;
    }
    // Every image counts here, whichever an update would send.
    const TSetCheck check = CheckFirmwareSet(resources, SetImageNames(attributes));
    const std::vector<TImageSummary>& images = check.Images;
    const TFirmwareIdentity& identity = check.Computed;
    const std::string bootVersion =
        std::to_string(attributes.BootMajor) + "." + std::to_string(attributes.BootMinor);
    TCliText problem;
    const auto add = [&problem](const TCliText& text) {
        const auto join = [](const std::string& first, const std::string& next) {
            return first.empty() ? next : first + " " + next;
        };
        problem = {join(problem.English, text.English), join(problem.Shown, text.Shown)};
    };
    for (const TImageSummary& image : images)
        if (image.MissingParts > 0) {
            add(CliText(QT_TRANSLATE_NOOP("brantwick-cli", "The embedded %1 %2 lacks %3 of its "
                                                           "%4 parts."),
                        {image.Set, image.Image, std::to_string(image.MissingParts),
                         std::to_string(image.Parts)}));
            break;
        }
    if (!check.Problem.Empty())
        add(CliText(
            QT_TRANSLATE_NOOP("brantwick-cli", "The set's identity does not match the images: %1."),
            {check.Problem}));
    const bool sound = problem.English.empty();
    const TExitCode code = sound ? ecSuccess : ecFirmware;
    if (json) {
        QJsonObject set{{"series", Q(SeriesName(attributes.Series))},
                        {"platform", Q(PlatformName(attributes.Platform))},
                        {"branch", Q(BranchName(attributes.Branch))},
                        {"upgradeType", Q(UpgradeTypeName(attributes.UpgradeType))},
                        {"label", Q(identity.Label)},
                        {"setSha256", Q(identity.SetSha256)}};
        if (HasBootVersion(attributes))
            set["bootVersion"] = Q(bootVersion);
        QJsonArray list;
        for (const TImageSummary& image : images)
            list.append(QJsonObject{{"set", Q(image.Set)},
                                    {"image", Q(image.Image)},
                                    {"parts", image.Parts},
                                    {"missingParts", image.MissingParts},
                                    {"size", static_cast<qint64>(image.Size)},
                                    {"sha256", Q(image.Sha256)}});
        set["images"] = list;
        QJsonObject result = ResultObject(
            "info", code, OutcomeName(sound ? soSuccess : soFileProblem), problem.English);
        result["set"] = set;
        PrintJson(result);
    } else {
        PrintSetTable(attributes, identity, images);
    }
    if (!sound)
        std::fprintf(stderr, "%s\n", problem.Shown.c_str());
    return code;
}

struct TRadioCommand {
    QString Command;
    TPortChoice Port;
    bool Boot = false;
    bool Json = false;
    // Event lines on standard output, the result the last of them.
    bool Events = false;
    TPasswordSource Password;
};

// One line on standard error, in the operator's language.
void SayProblem(const char* pattern, const std::string& problem) {
    const QString text = QCoreApplication::translate("brantwick-cli", pattern).arg(Q(problem));
    std::fprintf(stderr, "brantwick-cli: %s\n", text.toLocal8Bit().constData());
}

// Versions and update: the session on the port, ended early by a signal.
int RunOnRadio(const TRadioCommand& command, TAssembly& assembly) {
    // Before anything is written: a kill must not leave the firmware behind.
    TTerminationSignals termination;
    TConsoleFrontEnd frontEnd(stderr, ::isatty(STDERR_FILENO) != 0, assembly.Pump(),
                              command.Password);
    frontEnd.TranslateWith(OperatorTextTranslator());
    TUpdateSession* running = nullptr;
    THistoryStore* history = nullptr;
    termination.OnSignal = [&](int) {
        frontEnd.RequestEnd();
        if (running)
            running->Terminate();
        // A depot that keeps the end waiting is not waited for.
        if (history)
            history->Terminate();
    };

    TEventStreamFrontEnd events(stdout, frontEnd);
    TSessionFrontEnd& shown = command.Events ? static_cast<TSessionFrontEnd&>(events) : frontEnd;
    TRecordedSession& recorded = assembly.Connect(shown);
    TUpdateSession& session = recorded.Session();
    if (command.Events)
        recorded.Session().AddRecorder(events);
    recorded.Log().OnProblem = [](const std::string& problem) {
        SayProblem(QT_TRANSLATE_NOOP("brantwick-cli", "the update log cannot be written: %1"),
                   problem);
    };
    recorded.History().OnProblem = [](const TOperatorText& problem) {
        SayProblem(QT_TRANSLATE_NOOP("brantwick-cli", "the update history: %1"), Shown(problem));
    };
    running = &session;
    history = &recorded.History();
    // A signal that came before the session existed.
    assembly.Pump().ProcessMessages();

    TSessionResult result;
    TVersionBlock block{};
    const bool update = command.Command == QLatin1String("update");
    if (!session.LoadAttributes())
        result = {soFileProblem,
                  ComposeText(Text(otAttributesUnreadable)),
                  {},
                  Text(otAttributesUnreadable)};
    else if (update)
        result = session.Update(command.Port, command.Boot);
    else
        result = session.Retrieve(command.Port, block);
    running = nullptr;
    if (const std::string problem = assembly.WireTraceProblem(); !problem.empty())
        SayProblem(QT_TRANSLATE_NOOP("brantwick-cli", "the wire trace cannot be written: %1"),
                   problem);

    if (result.Outcome == soWithdrawn && result.Text.empty()) {
        result.Message = frontEnd.WithdrawnMessage();
        result.Text = ComposeText(result.Message);
    }
    const TExitCode code = ExitCodeFor(result.Outcome);
    if (result.Outcome == soSuccess && !update)
        frontEnd.Conclude({}, {});
    else
        frontEnd.Conclude(result.Text, result.Message);

    const std::vector<TVersionLine> versions =
        result.Outcome == soSuccess && !update ? FormatVersionLines(block, session.IntendedRadio())
                                               : std::vector<TVersionLine>{};
    if (command.Json || command.Events) {
        // The record as the session kept it, with the result as told here.
        TSessionRecord record = session.Record();
        record.Result = result;
        record.Port = command.Port.Name;
        record.Device = command.Port.Device;
        if (!record.Ended) {
            record.Kind = update ? skUpdate : skReadout;
            record.Firmware = session.Firmware();
            record.EndedAt = record.StartedAt = std::chrono::system_clock::now();
            record.Ended = true;
        }
        QJsonObject object = RecordJson(record);
        object["command"] = command.Command;
        if (result.Failure.Kind != fkNone) {
            const TTransferFailure& failure = result.Failure;
            QJsonObject details{{"kind", Q(FailureKindName(failure.Kind))},
                                {"download", Q(SourceText(failure.Download))},
                                {"where", Q(ComposeText(failure.Where))}};
            if (failure.Kind == fkVerify)
                details["address"] = static_cast<qint64>(failure.Address);
            if (failure.Kind == fkChecksum)
                details["resends"] = failure.Resends;
            if (failure.Kind == fkPort) {
                details["device"] = Q(failure.Device);
                details["reason"] = Q(failure.Reason);
            }
            object["failure"] = details;
        }
        if (!versions.empty()) {
            QJsonObject fields;
            for (const TVersionLine& line : versions)
                fields[Q(line.Key)] = Q(line.ValueText());
            object["versions"] = fields;
        }
        if (command.Events) {
            const QByteArray line = ResultLine(object);
            std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stdout);
            std::fflush(stdout);
        } else {
            PrintJson(object);
        }
    } else {
        for (const TVersionLine& line : versions)
            std::printf("%s: %s\n", ComposeText(line.Heading, OperatorTextTranslator()).c_str(),
                        ComposeText(line.Value, OperatorTextTranslator()).c_str());
        std::fflush(stdout);
    }
    // The port is closed and the result told: the records go now, and a
    // signal still ends the wait.
    recorded.History().Finish([&] { assembly.Pump().ProcessMessages(); });
    return code;
}

// The exit code once everything is written: a result that could not be
// written whole (a closed pipe, a full disk) is a failure of its own, though
// the update itself ran to its end. Without --json the outcome is the last
// line on standard error.
int Finish(int code, bool json) {
    const bool resultsWhole = StreamWhole(stdout) && (json || StreamWhole(stderr));
    return resultsWhole ? code : ecOtherFailure;
}

int RunCommandLine(bool& jsonWanted) {
    QCoreApplication::setApplicationName("brantwick-cli");
    QCoreApplication::setApplicationVersion(BRANTWICK_VERSION);

    QCommandLineParser parser;
    // Help and messages in the operator's language; --json stays English.
    parser.setApplicationDescription(QCoreApplication::translate("brantwick-cli", Description));
    const QCommandLineOption help(
        {"h", "help"}, QCoreApplication::translate("brantwick-cli", "Show this help and exit."));
    const QCommandLineOption version(
        "version", QCoreApplication::translate("brantwick-cli", "Show the version and exit."));
    const QCommandLineOption port(
        "port",
        QCoreApplication::translate("brantwick-cli", "The port: COM1-COM64 or a device path."),
        "PORT");
    const QCommandLineOption boot(
        "boot", QCoreApplication::translate("brantwick-cli",
                                            "update: the boot images of a set that carries both."));
    const QCommandLineOption passwordFile(
        "password-file",
        QCoreApplication::translate("brantwick-cli",
                                    "update: read the password from FILE, not standard input."),
        "FILE");
    const QCommandLineOption json(
        "json", QCoreApplication::translate("brantwick-cli",
                                            "Print one JSON result object on standard output."));
    const QCommandLineOption events(
        "events",
        QCoreApplication::translate("brantwick-cli",
                                    "versions, update: print each event as one JSON line on "
                                    "standard output, the result last (for programs that drive "
                                    "several radios)."));
    const QCommandLineOption settingsFile(
        "settings",
        QCoreApplication::translate("brantwick-cli",
                                    "Use only this settings file (for tests and administrators); "
                                    "the default is the user's settings over the system-wide "
                                    "ones."),
        "FILE");
    const QCommandLineOption serial(
        "serial",
        QCoreApplication::translate("brantwick-cli",
                                    "history, radios: records of this serial number, or of those "
                                    "holding this part of one (dashes and case do not matter)."),
        "S");
    const QCommandLineOption since(
        "since",
        QCoreApplication::translate("brantwick-cli", "history: records from DATE (ISO 8601) on."),
        "DATE");
    const QCommandLineOption outcome(
        "outcome", QCoreApplication::translate("brantwick-cli", "history: records that ended so."),
        "NAME");
    const QCommandLineOption kind(
        "kind",
        QCoreApplication::translate("brantwick-cli", "history: update or readout records only."),
        "KIND");
    const QCommandLineOption limit(
        "limit", QCoreApplication::translate("brantwick-cli", "history: the newest N records."),
        "N");
    const QCommandLineOption csv(
        "csv", QCoreApplication::translate("brantwick-cli", "history, radios: CSV with a header row."));
    const QCommandLineOption depot(
        "depot", QCoreApplication::translate(
                     "brantwick-cli", "history, radios: read the depot (every station's records)."));
    const QCommandLineOption needsUpdate(
        "needs-update",
        QCoreApplication::translate("brantwick-cli",
                                    "radios: only those whose last update did not finish."));
    const QCommandLineOption database(
        "database",
        QCoreApplication::translate("brantwick-cli",
                                    "depot init: the depot's postgresql:// URI, as its owner."),
        "URI");
    const QCommandLineOption report(
        "report",
        QCoreApplication::translate("brantwick-cli", "history: the latest update of the radio "
                                                     "--serial names, as a one-page PDF report "
                                                     "for its owner, written to FILE."),
        "FILE");
    // Which command takes which option beyond the common ones.
    const std::vector<std::pair<const QCommandLineOption*, QStringList>> commandOptions = {
        {&serial, {"history", "radios"}}, {&since, {"history"}},   {&outcome, {"history"}},
        {&kind, {"history"}},             {&limit, {"history"}},   {&csv, {"history", "radios"}},
        {&depot, {"history", "radios"}},  {&needsUpdate, {"radios"}}, {&database, {"depot"}},
        {&report, {"history"}},
    };
    parser.addOptions({help, version, port, boot, passwordFile, json, events, settingsFile});
    for (const auto& [option, commands] : commandOptions)
        parser.addOption(*option);
    parser.addPositionalArgument(
        "command",
        QCoreApplication::translate("brantwick-cli",
                                    "ports, info, versions, update, history, radios or depot init."));

    // Known before the arguments are: a usage error answers in JSON too.
    const bool parsed = parser.parse(QCoreApplication::arguments());
    const bool wantsJson = parsed ? parser.isSet(json)
                                  : QCoreApplication::arguments().contains(QLatin1String("--json"));
    const QStringList positional = parsed ? parser.positionalArguments() : QStringList();
    // `depot init` is one command in two words.
    const bool depotInit = positional == QStringList{"depot", "init"};
    const QString command =
        positional.size() == 1 || depotInit ? positional.front() : QString();
    const auto usage = [&](const TCliText& text) { return UsageError(text, wantsJson, command); };
    if (!parsed)
        return usage(ParseError(parser, QCoreApplication::arguments()));
    if (parser.isSet(help)) {
        const std::string exitCodes = ExitCodeHelp([](const char* source) {
            return QCoreApplication::translate("ExitCodeHelp", source).toLocal8Bit().toStdString();
        });
        std::printf("%s%s", parser.helpText().toLocal8Bit().constData(), exitCodes.c_str());
        return ecSuccess;
    }
    if (parser.isSet(version)) {
        TQtResourceStore resources;
        std::printf("brantwick-cli %s\n%s\n", BRANTWICK_VERSION,
                    FirmwareSetVersionLine(resources).c_str());
        return ecSuccess;
    }
    jsonWanted = wantsJson;
    if (!positional.isEmpty() && positional.front() == "depot" && !depotInit)
        return usage(CliText(QT_TRANSLATE_NOOP("brantwick-cli", "depot takes init")));
    if (positional.size() != 1 && !depotInit)
        return usage(positional.isEmpty()
                         ? CliText(QT_TRANSLATE_NOOP("brantwick-cli", "no command given"))
                         : CliText(QT_TRANSLATE_NOOP("brantwick-cli", "one command at a time")));
    const bool onRadio = command == "versions" || command == "update";
    const bool history = command == "history";
    const bool radios = command == "radios";
    if (!onRadio && !history && !radios && !depotInit && command != "ports" && command != "info")
        return usage(
            CliText(QT_TRANSLATE_NOOP("brantwick-cli", "unknown command %1"), {S(command)}));
    if (onRadio != parser.isSet(port))
        return usage(
            onRadio
                ? CliText(QT_TRANSLATE_NOOP("brantwick-cli", "%1 needs --port"), {S(command)})
                : CliText(QT_TRANSLATE_NOOP("brantwick-cli", "--port is for versions and update")));
    if (!onRadio && parser.isSet(events))
        return usage(
            CliText(QT_TRANSLATE_NOOP("brantwick-cli", "--events is for versions and update")));
    if (parser.isSet(events) && wantsJson)
        return usage(CliText(QT_TRANSLATE_NOOP("brantwick-cli", "--json or --events, not both")));
    if (command != "update" && (parser.isSet(boot) || parser.isSet(passwordFile)))
        return usage(CliText(
            QT_TRANSLATE_NOOP("brantwick-cli", "--boot and --password-file are for update")));
    for (const auto& [option, commands] : commandOptions)
        if (!commands.contains(command) && parser.isSet(*option))
            return usage(CliText(QT_TRANSLATE_NOOP("brantwick-cli", "--%1 is for %2"),
                                 {S(option->names().front()), S(commands.join(", "))}));
    if (depotInit && !parser.isSet(database))
        return usage(CliText(QT_TRANSLATE_NOOP("brantwick-cli", "depot init needs --database")));
    // The parser would quietly take the last of two.
    for (const QCommandLineOption* option :
         {&passwordFile, &settingsFile, &serial, &since, &outcome, &kind, &limit, &database,
          &report})
        if (parser.values(*option).size() > 1)
            return usage(CliText(QT_TRANSLATE_NOOP("brantwick-cli", "--%1 is given more than once"),
                                 {S(option->names().front())}));
    THistoryFilter filter;
    if ((history || radios) && parser.isSet(csv) && wantsJson)
        return usage(CliText(QT_TRANSLATE_NOOP("brantwick-cli", "--json or --csv, not both")));
    std::string reportSerial;
    if (history && parser.isSet(report)) {
        for (const QCommandLineOption* other : {&since, &outcome, &kind, &limit, &csv, &json})
            if (parser.isSet(*other))
                return usage(CliText(QT_TRANSLATE_NOOP("brantwick-cli", "--report takes no --%1"),
                                     {S(other->names().front())}));
        const std::optional<std::string> whole = WholeSerialNumber(S(parser.value(serial)));
        if (!whole)
            return usage(CliText(QT_TRANSLATE_NOOP("brantwick-cli",
                                                   "--report needs --serial with the radio's "
                                                   "whole serial number (16 hex digits)")));
        reportSerial = *whole;
    }
    if (history) {
        if (parser.isSet(csv) && wantsJson)
            return usage(CliText(QT_TRANSLATE_NOOP("brantwick-cli", "--json or --csv, not both")));
        filter.SerialNumber = parser.value(serial).toStdString();
        filter.SerialPart = true;
        filter.Kind = parser.value(kind).toStdString();
        if (parser.isSet(kind) && filter.Kind != "update" && filter.Kind != "readout")
            return usage(CliText(
                QT_TRANSLATE_NOOP("brantwick-cli", "--kind takes update or readout, not %1"),
                {S(parser.value(kind))}));
        filter.Outcome = parser.value(outcome).toStdString();
        if (parser.isSet(outcome) && !IsHistoryOutcome(parser.value(outcome))) {
            std::string names;
            for (const std::string& name : HistoryOutcomeNames())
                names += (names.empty() ? "" : ", ") + name;
            return usage(CliText(
                QT_TRANSLATE_NOOP("brantwick-cli", "no outcome is called %1; --outcome takes %2"),
                {S(parser.value(outcome)), names}));
        }
        if (parser.isSet(since) && !(filter.Since = ParseSince(parser.value(since))))
            return usage(CliText(QT_TRANSLATE_NOOP("brantwick-cli",
                                                   "--since takes an ISO 8601 date or date and "
                                                   "time, not %1"),
                                 {S(parser.value(since))}));
        bool number = true;
        filter.Limit = parser.isSet(limit) ? parser.value(limit).toInt(&number) : 0;
        if (!number || filter.Limit < 0 || (parser.isSet(limit) && filter.Limit == 0))
            return usage(CliText(
                QT_TRANSLATE_NOOP("brantwick-cli", "--limit takes a positive number, not %1"),
                {S(parser.value(limit))}));
    }

    TRadioCommand radio;
    radio.Command = command;
    radio.Json = wantsJson;
    radio.Events = parser.isSet(events);
    radio.Boot = parser.isSet(boot);
    radio.Password.FilePath = parser.value(passwordFile).toStdString();
    const QStringList given = parser.values(port);
    for (const QString& text : given)
        if (!IsPortArgument(text.toStdString()))
            return usage(CliText(QT_TRANSLATE_NOOP("brantwick-cli", "--port takes COM1-COM64 or an "
                                                                    "absolute device path, not %1"),
                                 {S(text)}));

    try {
        if (depotInit)
            return RunDepotInit(parser.value(database));
        if (history || radios) {
            const THistoryFormat format = wantsJson ? hfJson : (parser.isSet(csv) ? hfCsv : hfTable);
            std::unique_ptr<THistorySource> source;
            if (parser.isSet(depot)) {
                const auto settings = parser.value(settingsFile).isEmpty()
                                          ? std::make_unique<TSettings>()
                                          : std::make_unique<TSettings>(parser.value(settingsFile));
                TOperatorText problem;
                source = DepotHistory(HistoryDatabase(*settings), problem);
                if (!source)
                    return usage({ComposeText(problem), ComposeText(problem, OperatorTextTranslator())});
            } else {
                source = FileHistory(HistoryFilePath());
            }
            if (history && !reportSerial.empty())
                return RunHistoryReport(*source, reportSerial, parser.value(report));
            if (history)
                return RunHistory(*source, filter, format);
            TRadioFilter chosen;
            chosen.SerialNumber = parser.value(serial).toStdString();
            chosen.NeedsUpdateOnly = parser.isSet(needsUpdate);
            return RunRadios(*source, chosen, format);
        }
        TWorkingDirectory::RemoveStale();
        TAssembly assembly(parser.value(settingsFile));
        const TSettingsPortDirectory directory(assembly.Settings());
        std::vector<TPortChoice> ports;
        for (const QString& text : given)
            ports.push_back(*ChoosePort(text.toStdString(), directory));
        if (ports.size() > 1) {
            for (size_t i = 0; i < ports.size(); ++i)
                for (size_t j = i + 1; j < ports.size(); ++j)
                    if (ResolvedDevice(ports[i]) == ResolvedDevice(ports[j]))
                        return usage(CliText(
                            QT_TRANSLATE_NOOP("brantwick-cli", "%1 and %2 are the same port"),
                            {S(given[qsizetype(i)]), S(given[qsizetype(j)])}));
            if (radio.Events)
                return usage(CliText(QT_TRANSLATE_NOOP("brantwick-cli", "--events takes one --port")));
            TBenchRun run;
            run.Command = command;
            run.Ports = ports;
            run.Boot = radio.Boot;
            run.Json = wantsJson;
            run.SettingsFile = parser.value(settingsFile);
            run.Password = radio.Password;
            return RunBench(run, assembly.Pump());
        }
        if (onRadio)
            radio.Port = ports.front();
        if (command == "ports")
            return ListPorts(assembly.Settings(), radio.Json);
        if (command == "info")
            return ShowSetInfo(assembly.Resources(), radio.Json);
        return RunOnRadio(radio, assembly);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "brantwick-cli: %s\n", error.what());
        return ExitCodeFor(soUnexpectedError);
    }
}

} // namespace

int main(int argc, char* argv[]) {
    PrepareStandardStreams();
    const std::unique_ptr<QCoreApplication> application =
        AsksForReport(argc, argv) ? ReportApplication(argc, argv)
                                  : std::make_unique<QCoreApplication>(argc, argv);
    const TTranslations translations;
    bool json = false;
    const int code = RunCommandLine(json);
    return Finish(code, json);
}
