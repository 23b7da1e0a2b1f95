#include "cli/BenchCommand.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonArray>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <sys/ioctl.h>
#include <unistd.h>

#include "cli/JsonOutput.h"
#include "history/ResultJson.h"
#include "multiradio/RadioBench.h"
#include "platform/SafeText.h"
#include "qt/TerminationSignals.h"
#include "qt/Translations.h"
#include "session/BenchOutcome.h"
#include "session/SessionTexts.h"

namespace {

constexpr int RedrawIntervalMs = 100;
constexpr int BarWidth = 20;

std::string Local(const QString& text) {
    return text.toLocal8Bit().toStdString();
}

// What one radio's line shows.
struct TRadioLine {
    std::string Port;
    std::string Serial;
    std::string Step;
    int32_t Minimum = 0;
    int32_t Maximum = 0;
    int32_t Position = 0;
    bool Countdown = false;
    // A step said how it ended; the result need not say it again.
    bool Concluded = false;
    bool Done = false;
    std::vector<TVersionLine> Versions;
};

class TBenchConsole {
  public:
    TBenchConsole(std::FILE* out, bool terminal, TRadioBench& bench)
        : m_Out(out), m_Terminal(terminal), m_Translate(OperatorTextTranslator()) {
        for (size_t i = 0; i < bench.Count(); ++i)
            m_Lines.push_back(
                {bench.Radio(i).Port().Name, {}, {}, 0, 0, 0, false, false, false, {}});
        if (m_Terminal) {
            m_Timer.setInterval(RedrawIntervalMs);
            QObject::connect(&m_Timer, &QTimer::timeout, [this] { Draw(false); });
            m_Timer.start();
            Draw(true);
        }
    }

    void Event(size_t radio, const TRadioEvent& event) {
        TRadioLine& line = m_Lines[radio];
        switch (event.Kind) {
        case ekStep: {
            const std::string text = StepText(event.Step, m_Translate);
            const bool countdown = event.Step.Step == tsErasePause;
            if (!m_Terminal && !(countdown && line.Countdown))
                Print(line.Port + ": " + text);
            line.Countdown = countdown;
            line.Step = text;
            const TTransferStep step = event.Step.Step;
            line.Concluded =
                step == tsFinished || step == tsFailed || step == tsStopped || step == tsRefused;
            break;
        }
        case ekProgressRange:
            line.Minimum = event.Minimum;
            line.Maximum = event.Maximum;
            line.Position = event.Minimum;
            break;
        case ekProgressPosition:
            line.Position = event.Position;
            break;
        case ekRadioRead:
            line.Serial = event.SerialNumber;
            line.Versions = event.Versions;
            break;
        default:
            break;
        }
        m_Dirty = true;
    }

    void Finished(size_t radio, const TBenchRadio& from) {
        TRadioLine& line = m_Lines[radio];
        line.Done = true;
        line.Countdown = false;
        const std::string text = Local(from.ResultText());
        if (!line.Concluded && !text.empty()) {
            line.Step = text;
            if (!m_Terminal)
                Print(line.Port + ": " + line.Step);
        }
        m_Dirty = true;
    }

    void End() {
        if (m_Terminal) {
            m_Timer.stop();
            Draw(true);
        }
    }

    const TRadioLine& Line(size_t radio) const { return m_Lines[radio]; }

  private:
    // Every line carries the child's words (its step's arguments, its serial
    // number, its error output): nothing of them may steer the terminal.
    void Print(const std::string& text) {
        std::fprintf(m_Out, "%s\n", ShownSafe(text).c_str());
        std::fflush(m_Out);
    }

    std::string Bar(const TRadioLine& line) const {
        if (line.Done || line.Countdown || line.Maximum <= line.Minimum)
            return {};
        const double done = std::clamp(
            double(line.Position - line.Minimum) / double(line.Maximum - line.Minimum), 0.0, 1.0);
        const int filled = static_cast<int>(done * BarWidth);
        char percent[8];
        std::snprintf(percent, sizeof percent, "%3d%%", static_cast<int>(done * 100));
        return " [" + std::string(filled, '#') + std::string(BarWidth - filled, ' ') + "] " +
               percent;
    }

    // Every radio's line once more, in place of the last drawing. Lines are
    // cut to the terminal's width: a wrapped line would throw the count off.
    void Draw(bool force) {
        if (!m_Dirty && !force)
            return;
        winsize size{};
        const size_t width =
            ioctl(fileno(m_Out), TIOCGWINSZ, &size) == 0 && size.ws_col > 1 ? size.ws_col - 1 : 79;
        std::string frame;
        if (m_Drawn)
            frame += "\x1b[" + std::to_string(m_Lines.size()) + "A";
        for (const TRadioLine& line : m_Lines) {
            std::string text = line.Port;
            if (!line.Serial.empty())
                text += " (" + line.Serial + ")";
            text += ": " + line.Step;
            text = ShownSafe(text) + Bar(line);
            if (text.size() > width)
                text.resize(width);
            frame += "\r\x1b[2K" + text + "\n";
        }
        std::fputs(frame.c_str(), m_Out);
        std::fflush(m_Out);
        m_Drawn = true;
        m_Dirty = false;
    }

    std::FILE* m_Out;
    bool m_Terminal;
    TTextTranslator m_Translate;
    std::vector<TRadioLine> m_Lines;
    QTimer m_Timer;
    bool m_Dirty = false;
    bool m_Drawn = false;
};

} // namespace

int RunBench(const TBenchRun& run, TMessagePump& pump) {
    TTerminationSignals termination;
    bool endRequested = false;
    TRadioBench* running = nullptr;
    const bool terminal = ::isatty(STDERR_FILENO) != 0;
    TConsoleFrontEnd passwordInput(stderr, terminal, pump, run.Password);
    passwordInput.TranslateWith(OperatorTextTranslator());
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
        if (!password || endRequested) {
            const TSessionOutcome outcome = password ? soStopped : soWithdrawn;
            const TOperatorText message =
                password ? Text(otUpdateStopped) : passwordInput.WithdrawnMessage();
            const std::string text = ComposeText(message);
            passwordInput.Conclude(text, message);
            if (run.Json) {
                QJsonObject result = ResultJson(run.Command, outcome, text);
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
    if (endRequested)
        bench.StopAll();
    if (!bench.AllFinished())
        loop.exec();
    running = nullptr;
    console.End();

    if (run.Json) {
        PrintJson(bench.CombinedResult());
    } else if (!update) {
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
