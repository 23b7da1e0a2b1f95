/*
 * Carries out `versions` or `update` on several ports at once and returns the exit code of the
 * combined outcome. For an update the password is asked once, before any radio starts; then the
 * bench starts all radios and an event loop runs until the last has finished. The radios' events
 * reach the console view by index, so bench and console must number them alike. Progress goes to
 * standard error, the JSON object or the version lines to standard output.
 */
#include "cli/BenchCommand.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonArray>
#include <cstdio>
#include <unistd.h>

#include "cli/BenchTerminalView.h"
#include "cli/JsonOutput.h"
#include "history/ResultJson.h"
#include "multiradio/RadioBench.h"
#include "platform/SafeText.h"
#include "qt/TerminationSignals.h"
#include "qt/Translations.h"
#include "session/BenchOutcome.h"
#include "session/SessionTexts.h"

int RunBench(const TBenchRun& run, TMessagePump& pump) {
    TTerminationSignals termination;
    bool endRequested = false;
    TRadioBench* running = nullptr;
    const bool terminal = ::isatty(STDERR_FILENO) != 0;
    TConsoleFrontEnd passwordInput(stderr, terminal, pump, run.Password);
    passwordInput.TranslateWith(OperatorTextTranslator());
    // A signal may come at the password prompt or while radios run, so it is noted, passed to the
    // prompt, and passed to the bench once `running` points to it.
    termination.OnSignal = [&](int) {
        endRequested = true;
        passwordInput.RequestEnd();
        if (running)
            running->StopAll();
    };

    const bool update = run.Command == QLatin1String("update");
    std::optional<std::string> password;
    if (update) {
        // One password for every radio; each process checks it for itself.
        password = passwordInput.AskPassword(run.Boot);
        // A password typed before the end was requested still counts as stopped; no password at
        // all is a withdrawal with the prompt's own message. No radio has been started in either
        // case.
        if (!password || endRequested) {
            const TSessionOutcome outcome = password ? soStopped : soWithdrawn;
            const TOperatorText message =
                password ? Text(otUpdateStopped) : passwordInput.WithdrawnMessage();
            const std::string text = ComposeText(message);
            passwordInput.Conclude(text, message);
            if (run.Json) {
                QJsonObject result = ResultJson(run.Command, outcome, text);
                // The empty array keeps `results` present for readers of the JSON although no
                // radio ran.
                result["results"] = QJsonArray();
                PrintJson(result);
            }
            return ExitCodeFor(outcome);
        }
    }

    TBenchCommand command;
    command.Program = RadioProgram();
    command.Command = run.Command;
    command.Boot = run.Boot;
    command.SettingsFile = run.SettingsFile;
    TRadioBench bench(run.Ports, command);
    TBenchConsole console(stderr, terminal, bench);
    for (size_t i = 0; i < bench.Count(); ++i) {
        TBenchRadio& radio = bench.Radio(i);
        QObject::connect(&radio, &TBenchRadio::EventReceived,
                         [&console, i](const TRadioEvent& event) { console.Event(i, event); });
        QObject::connect(&radio, &TBenchRadio::RadioFinished,
                         [&console, &radio, i] { console.Finished(i, radio); });
    }
    QEventLoop loop;
    QObject::connect(&bench, &TRadioBench::AllRadiosFinished, &loop, &QEventLoop::quit);
    running = &bench;
    bench.StartAll(password);
    if (password)
        std::fill(password->begin(), password->end(), '\0');
    // An end requested before `running` was set reached no radio through OnSignal, so it is passed
    // on here.
    if (endRequested)
        bench.StopAll();
    // If all radios finished during StartAll, the quit came before the loop ran and had no effect;
    // exec() would then wait forever.
    if (!bench.AllFinished())
        loop.exec();
    running = nullptr;
    console.End();

    if (run.Json) {
        PrintJson(bench.CombinedResult());
    } else if (!update) {
        // Only radios that succeeded are listed; how the others ended is on their console lines.
        for (size_t i = 0; i < bench.Count(); ++i)
            if (bench.Radio(i).Outcome() == soSuccess)
                for (const TVersionLine& line : console.Line(i).Versions)
                    std::printf(
                        "%s: %s: %s\n", ShownSafe(console.Line(i).Port).c_str(),
                        ComposeText(line.Heading, OperatorTextTranslator()).c_str(),
                        ShownSafe(ComposeText(line.Value, OperatorTextTranslator())).c_str());
        std::fflush(stdout);
    }
    return ExitCodeFor(bench.CombinedOutcome());
}
