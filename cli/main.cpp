// brantwick-cli: the update session on the command line, for scripts and
// benches with several radios at once (one process per port).
#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

#include "cli/BenchCommand.h"
#include "cli/CliText.h"
#include "cli/CommandOptions.h"
#include "cli/DepotCommand.h"
#include "cli/DoctorCommand.h"
#include "cli/HistoryCommand.h"
#include "cli/HistoryCommandLine.h"
#include "cli/InfoCommand.h"
#include "cli/PortArgument.h"
#include "cli/PortsCommand.h"
#include "cli/SessionCommand.h"
#include "images/FirmwareSetCheck.h"
#include "images/WorkingDirectory.h"
#include "platform/StandardStreams.h"
#include "history/HistoryThreads.h"
#include "qt/Assembly.h"
#include "qt/PortMap.h"
#include "qt/QtResourceStore.h"
#include "qt/Translations.h"
#include "qt/UdevPorts.h"
#include "report/UpdateReport.h"

namespace {

// The exit code once everything is written: a result that could not be
// written whole (a closed pipe, a full disk) is a failure of its own, though
// the update itself ran to its end. Without --json the outcome is the last
// line on standard error.
int Finish(int code, bool json) {
    // A failure code from the command is replaced as well when the output is not whole, so
    // ecOtherFailure can hide a more specific code.
    const bool resultsWhole = StreamWhole(stdout) && (json || StreamWhole(stderr));
    return resultsWhole ? code : ecOtherFailure;
}

// Answers --help, --version and usage errors first, then builds the assembly and hands over to one
// command. jsonWanted is written only after those early answers. Until then the caller's false
// stands, and Finish checks standard error too.
int RunCommandLine(bool& jsonWanted) {
    QCoreApplication::setApplicationName("brantwick-cli");
    QCoreApplication::setApplicationVersion(BRANTWICK_VERSION);
    QCommandLineParser parser;
    const TCommandOptions options;
    DescribeCommandLine(parser, options);

    // Known before the arguments are: a usage error answers in JSON too.
    const QStringList arguments = QCoreApplication::arguments();
    // parse() only reports failure, where process() would print its own message and exit. That
    // keeps usage errors on the path through ReportUsageError.
    const bool parsed = parser.parse(arguments);
    // After a failed parse the parser's options cannot be relied on, so the raw arguments are
    // searched for the exact spelling --json.
    const bool json =
        parsed ? parser.isSet(options.Json) : arguments.contains(QLatin1String("--json"));
    const QString command = parsed ? CommandOf(parser.positionalArguments()) : QString();
    const auto usage = [&](const TUsageError& error) {
        return ReportUsageError(error, json, command);
    };
    if (!parsed)
        return usage(ParseError(parser, arguments));
    // Answered before CheckCommandLine, so help and version work on a command line that is
    // otherwise incomplete. Help wins when both are given.
    if (parser.isSet(options.Help)) {
        std::printf("%s", HelpText(parser).c_str());
        return ecSuccess;
    }
    if (parser.isSet(options.Version)) {
        TQtResourceStore resources;
        std::printf("brantwick-cli %s\n%s\n", BRANTWICK_VERSION,
                    FirmwareSetVersionLine(resources).c_str());
        return ecSuccess;
    }
    jsonWanted = json;
    if (const std::optional<TUsageError> error = CheckCommandLine(parser, options))
        return usage(*error);
    const QStringList given = parser.values(options.Port);
    // Looks only at the form of each text, before anything is opened. The ChoosePort results
    // further down are dereferenced without a check of their own and rely on this loop having run.
    for (const QString& text : given)
        if (!IsPortArgument(text.toStdString()))
            return usage(Usage(QT_TRANSLATE_NOOP("brantwick-cli", "--port takes COM1-COM64 or an "
                                                                  "absolute device path, not %1"),
                               {text.toStdString()}));

    try {
        // These commands return before stale working directories are removed and before the
        // assembly reads the settings file.
        if (command == "depot")
            return RunDepotInit(parser.value(options.Database));
        if (command == "history" || command == "radios")
            return RunHistoryCommandLine(parser, options, command);
        TWorkingDirectory::RemoveStale();
        TAssembly assembly(parser.value(options.Settings));
        if (command == "ports") {
            const TUdevPorts database;
            THistoryStore history(HistoryFilePath(), QString(), THistoryStore::huRead,
                                  StationName(assembly.Settings()));
            return RunPorts(assembly.Settings(), assembly.Ports(), database, &history,
                            {.Json = json, .PresentOnly = parser.isSet(options.Present)});
        }
        if (command == "info")
            return RunInfo(assembly.Resources(), json);
        if (command == "doctor") {
            // Without --port the loop adds nothing, and RunDoctor gets an empty list.
            std::vector<TPortChoice> chosen;
            for (const QString& text : given)
                chosen.push_back(*ChoosePort(text.toStdString(), assembly.Ports()));
            return RunDoctor(assembly.Settings(), assembly.Ports(), chosen, json);
        }

        TRadioCommand radio;
        radio.Command = command;
        radio.Json = json;
        radio.Events = parser.isSet(options.Events);
        radio.Unrecorded = parser.isSet(options.Unrecorded);
        radio.Boot = parser.isSet(options.Boot);
        radio.Password.FilePath = parser.value(options.PasswordFile).toStdString();
        const TPortDirectory& directory = assembly.Ports();
        std::vector<TPortChoice> ports;
        for (const QString& text : given)
            ports.push_back(*ChoosePort(text.toStdString(), directory));
        // A single port is served in this process through the assembly; several go to RunBench
        // below.
        if (ports.size() == 1) {
            radio.Port = ports.front();
            return RunOnRadio(radio, assembly);
        }
        // ports was filled in the order of given, one entry for each text, so an index into one
        // fits the other. If entries 0 and 2 resolve to the same port, the message shows given[0]
        // and given[2] as the user typed them.
        if (const auto repeated = RepeatedPort(ports))
            return usage(Usage(QT_TRANSLATE_NOOP("brantwick-cli", "%1 and %2 are the same port"),
                               {given[qsizetype(repeated->first)].toStdString(),
                                given[qsizetype(repeated->second)].toStdString()}));
        if (radio.Events)
            return usage(Usage(QT_TRANSLATE_NOOP("brantwick-cli", "--events takes one --port")));
        TBenchRun run;
        run.Command = command;
        run.Ports = ports;
        run.Boot = radio.Boot;
        run.Json = json;
        run.SettingsFile = parser.value(options.Settings);
        run.Password = radio.Password;
        return RunBench(run, assembly.Pump());
    } catch (const std::exception& error) {
        // An exception from building the assembly or from a command becomes an exit code here, so
        // main still gets to Finish and the thread check.
        std::fprintf(stderr, "brantwick-cli: %s\n", error.what());
        return ExitCodeFor(soUnexpectedError);
    }
}

} // namespace

int main(int argc, char* argv[]) {
    PrepareStandardStreams();
    // The application object must exist before QCoreApplication::arguments() is called. The choice
    // between the two kinds is made from argv, since the parser has not run yet.
    const std::unique_ptr<QCoreApplication> application =
        AsksForReport(argc, argv) ? ReportApplication(argc, argv)
                                  : std::make_unique<QCoreApplication>(argc, argv);
    // Declared after the application and so destroyed before it; it stays alive while the command
    // runs.
    const TTranslations translations;
    bool json = false;
    const int code = Finish(RunCommandLine(json), json);
    // A normal return from main would destroy static objects while the history thread may still be
    // using them. _Exit skips that teardown, but it need not flush stdio either, so all streams
    // are flushed by hand first.
    if (HistoryThreadLeftRunning()) {
        std::fflush(nullptr);
        std::_Exit(code);
    }
    return code;
}
