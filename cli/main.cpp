// brantwick-cli: the update session on the command line, for scripts and
// benches with several radios at once (one process per port).
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <unistd.h>

#include "cli/ConsoleFrontEnd.h"
#include "cli/HistoryCommand.h"
#include "cli/PortArgument.h"
#include "images/FirmwareSetCheck.h"
#include "images/WorkingDirectory.h"
#include "platform/PortProbe.h"
#include "platform/StandardStreams.h"
#include "qt/Assembly.h"
#include "qt/HistoryStore.h"
#include "qt/PortMap.h"
#include "qt/QtResourceStore.h"
#include "qt/RecordJson.h"
#include "qt/Settings.h"
#include "qt/TerminationSignals.h"
#include "qt/Translations.h"
#include "qt/UdevPorts.h"
#include "session/SessionOutcome.h"
#include "session/UpdateSession.h"
#include "session/VersionText.h"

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
  history   the updates and readouts recorded on this station, newest first
            (--serial, --since, --outcome and --limit choose; --json or
            --csv for machines)

The factory password is the first line of standard input (without echo on a
terminal) or of --password-file; one LF or CR LF ending it is dropped. Progress
goes to standard error; results to standard output.)");

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

void PrintJson(const QJsonObject& object) {
    const QByteArray text = QJsonDocument(object).toJson(QJsonDocument::Indented);
    std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stdout);
    std::fflush(stdout);
}

QJsonObject ResultObject(const QString& command, TExitCode code, const std::string& outcome,
                         const std::string& text) {
    return QJsonObject{{"command", command},
                       {"outcome", Q(outcome)},
                       {"exitCode", static_cast<int>(code)},
                       {"text", Q(text)}};
}

// Printed once on standard error; with --json the result object says it too.
int UsageError(const QString& text, bool json, const QString& command) {
    std::fprintf(stderr, "brantwick-cli: %s\nTry 'brantwick-cli --help'.\n",
                 text.toLocal8Bit().constData());
    if (json)
        PrintJson(ResultObject(command, ExitCodeFor(soUsageError), OutcomeName(soUsageError),
                               text.toStdString()));
    return ExitCodeFor(soUsageError);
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
    if (const std::string problem = settings.FileProblem(); !problem.empty()) {
        const std::string text = ComposeText(Text(otSettingsFileProblem, {problem}));
        std::fprintf(stderr, "%s\n", text.c_str());
        if (json) {
            QJsonObject result =
                ResultObject("ports", ecSettings, OutcomeName(soSettingsProblem), text);
            result["settingsProblem"] = Q(problem);
            PrintJson(result);
        }
        return ecSettings;
    }
    const TSettingsPortDirectory directory(settings);
    const TUdevPorts database;
    QJsonArray ports;
    for (int n = 1; n <= PortCount; ++n) {
        const TPortChoice choice = directory.ComPort(n);
        std::string problem = choice.Problem;
        if (problem.empty())
            problem = ProbePort(choice.Device).Reason;
        const TPortDescription port = DescribeDevice(database, choice.Device);
        const std::string summary = PortSummary(port);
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
                        problem.empty() ? "available" : problem.c_str());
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

int ShowSetInfo(TResourceStore& resources, bool json) {
    TImageAttributes attributes;
    if (!LoadImageAttributes(resources, attributes)) {
        const std::string text = ComposeText(Text(otAttributesUnreadable));
        std::fprintf(stderr, "%s\n", text.c_str());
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
    std::string problem;
    for (const TImageSummary& image : images)
        if (image.MissingParts > 0 && problem.empty())
            problem = "The embedded " + image.Set + " " + image.Image + " lacks " +
                      std::to_string(image.MissingParts) + " of its " +
                      std::to_string(image.Parts) + " parts.";
    if (!check.Problem.empty())
        problem += (problem.empty() ? "" : " ") +
                   ("The set's identity does not match the images: " + check.Problem + ".");
    const TExitCode code = problem.empty() ? ecSuccess : ecFirmware;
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
            "info", code, OutcomeName(problem.empty() ? soSuccess : soFileProblem), problem);
        result["set"] = set;
        PrintJson(result);
    } else {
        std::printf("Target radio\n");
        std::printf("  Series:       %s\n", SeriesName(attributes.Series).c_str());
        std::printf("  Platform:     %s\n", PlatformName(attributes.Platform).c_str());
        std::printf("  Branch:       %s\n", BranchName(attributes.Branch).c_str());
        std::printf("  Upgrade type: %s\n", UpgradeTypeName(attributes.UpgradeType).c_str());
        if (HasBootVersion(attributes))
            std::printf("  Boot version: %s\n", bootVersion.c_str());
        std::printf("Firmware set\n");
        std::printf("  Label:        %s\n",
                    identity.Label.empty() ? "none" : identity.Label.c_str());
        std::printf("  SHA-256:      %s\n",
                    identity.SetSha256.empty() ? "-" : identity.SetSha256.c_str());
        std::printf("Images\n");
        for (const TImageSummary& image : images) {
            const std::string name = image.Set + " " + image.Image;
            std::printf("  %-18s %d part%s  %10llu bytes  SHA-256 %s\n", name.c_str(), image.Parts,
                        image.Parts == 1 ? " " : "s", static_cast<unsigned long long>(image.Size),
                        image.Sha256.empty() ? "-" : image.Sha256.c_str());
        }
    }
    if (!problem.empty())
        std::fprintf(stderr, "%s\n", problem.c_str());
    return code;
}

struct TRadioCommand {
    QString Command;
    TPortChoice Port;
    bool Boot = false;
    bool Json = false;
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
    termination.OnSignal = [&](int) {
        frontEnd.RequestEnd();
        if (running)
            running->Terminate();
    };

    TRecordedSession& recorded = assembly.Connect(frontEnd);
    TUpdateSession& session = recorded.Session();
    recorded.Log().OnProblem = [](const std::string& problem) {
        SayProblem(QT_TRANSLATE_NOOP("brantwick-cli", "the update log cannot be written: %1"),
                   problem);
    };
    recorded.History().OnProblem = [](const std::string& problem) {
        SayProblem(QT_TRANSLATE_NOOP("brantwick-cli", "the update history: %1"), problem);
    };
    running = &session;
    // A signal that came before the session existed.
    assembly.Pump().ProcessMessages();

    TSessionResult result;
    TVersionBlock block{};
    const bool update = command.Command == QLatin1String("update");
    if (!session.LoadAttributes())
        result = {soFileProblem, ComposeText(Text(otAttributesUnreadable)), {}};
    else if (update)
        result = session.Update(command.Port, command.Boot);
    else
        result = session.Retrieve(command.Port, block);
    running = nullptr;
    if (const std::string problem = assembly.WireTraceProblem(); !problem.empty())
        SayProblem(QT_TRANSLATE_NOOP("brantwick-cli", "the wire trace cannot be written: %1"),
                   problem);

    if (result.Outcome == soWithdrawn && result.Text.empty())
        result.Text = frontEnd.WithdrawnText();
    const TExitCode code = ExitCodeFor(result.Outcome);
    frontEnd.Conclude(result.Outcome == soSuccess && !update ? std::string() : result.Text);

    const std::vector<TVersionLine> versions =
        result.Outcome == soSuccess && !update ? FormatVersionLines(block, session.IntendedRadio())
                                               : std::vector<TVersionLine>{};
    if (command.Json) {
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
        PrintJson(object);
    } else {
        for (const TVersionLine& line : versions)
            std::printf("%s: %s\n", ComposeText(line.Heading, OperatorTextTranslator()).c_str(),
                        ComposeText(line.Value, OperatorTextTranslator()).c_str());
        std::fflush(stdout);
    }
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
    const QCommandLineOption settingsFile(
        "settings",
        QCoreApplication::translate("brantwick-cli",
                                    "Use only this settings file (for tests and administrators); "
                                    "the default is the user's settings over the system-wide "
                                    "ones."),
        "FILE");
    const QCommandLineOption serial(
        "serial",
        QCoreApplication::translate("brantwick-cli", "history: records of this serial number."),
        "S");
    const QCommandLineOption since(
        "since",
        QCoreApplication::translate("brantwick-cli", "history: records from DATE (ISO 8601) on."),
        "DATE");
    const QCommandLineOption outcome(
        "outcome", QCoreApplication::translate("brantwick-cli", "history: records that ended so."),
        "NAME");
    const QCommandLineOption limit(
        "limit", QCoreApplication::translate("brantwick-cli", "history: the newest N records."),
        "N");
    const QCommandLineOption csv(
        "csv", QCoreApplication::translate("brantwick-cli", "history: CSV with a header row."));
    const std::vector<const QCommandLineOption*> historyOptions = {&serial, &since, &outcome,
                                                                   &limit, &csv};
    parser.addOptions({help, version, port, boot, passwordFile, json, settingsFile});
    for (const QCommandLineOption* option : historyOptions)
        parser.addOption(*option);
    parser.addPositionalArgument(
        "command",
        QCoreApplication::translate("brantwick-cli", "ports, info, versions, update or history."));

    // Known before the arguments are: a usage error answers in JSON too.
    const bool parsed = parser.parse(QCoreApplication::arguments());
    const bool wantsJson = parsed ? parser.isSet(json)
                                  : QCoreApplication::arguments().contains(QLatin1String("--json"));
    const QStringList positional = parsed ? parser.positionalArguments() : QStringList();
    const QString command = positional.size() == 1 ? positional.front() : QString();
    const auto usage = [&](const QString& text) { return UsageError(text, wantsJson, command); };
    if (!parsed)
        return usage(parser.errorText());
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
    if (positional.size() != 1)
        return usage(positional.isEmpty() ? "no command given" : "one command at a time");
    const bool onRadio = command == "versions" || command == "update";
    const bool history = command == "history";
    if (!onRadio && !history && command != "ports" && command != "info")
        return usage("unknown command " + command);
    if (onRadio != parser.isSet(port))
        return usage(onRadio ? command + " needs --port" : "--port is for versions and update");
    if (command != "update" && (parser.isSet(boot) || parser.isSet(passwordFile)))
        return usage("--boot and --password-file are for update");
    for (const QCommandLineOption* option : historyOptions)
        if (!history && parser.isSet(*option))
            return usage("--" + option->names().front() + " is for history");
    THistoryFilter filter;
    if (history) {
        if (parser.isSet(csv) && wantsJson)
            return usage("--json or --csv, not both");
        filter.SerialNumber = parser.value(serial).toStdString();
        filter.Outcome = parser.value(outcome).toStdString();
        if (parser.isSet(outcome) && !IsHistoryOutcome(parser.value(outcome)))
            return usage("no outcome is called " + parser.value(outcome));
        if (parser.isSet(since) && !(filter.Since = ParseSince(parser.value(since))))
            return usage("--since takes an ISO 8601 date, not " + parser.value(since));
        bool number = true;
        filter.Limit = parser.isSet(limit) ? parser.value(limit).toInt(&number) : 0;
        if (!number || filter.Limit < 0 || (parser.isSet(limit) && filter.Limit == 0))
            return usage("--limit takes a positive number, not " + parser.value(limit));
    }
    // The parser would quietly take the last of two.
    for (const QCommandLineOption* option : {&passwordFile, &settingsFile})
        if (parser.values(*option).size() > 1)
            return usage("--" + option->names().front() + " is given more than once");

    TRadioCommand radio;
    radio.Command = command;
    radio.Json = wantsJson;
    radio.Boot = parser.isSet(boot);
    radio.Password.FilePath = parser.value(passwordFile).toStdString();
    const QStringList given = parser.values(port);
    for (const QString& text : given)
        if (!IsPortArgument(text.toStdString()))
            return usage("--port takes COM1-COM64 or an absolute device path, not " + text);

    try {
        if (history)
            return RunHistory(HistoryFilePath(), filter,
                              wantsJson ? hfJson : (parser.isSet(csv) ? hfCsv : hfTable));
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
                        return usage(given[qsizetype(i)] + " and " + given[qsizetype(j)] +
                                     " are the same port");
            return usage("one --port at a time");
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
    QCoreApplication application(argc, argv);
    const TTranslations translations;
    bool json = false;
    const int code = RunCommandLine(json);
    return Finish(code, json);
}
