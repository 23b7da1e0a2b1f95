// The window's own time per exchange in a whole update of the embedded set,
// side by side with brantwick-cli and with a host of nothing but poll, read
// and write replaying the same frames: each against its own virtual radio
// paced at the line rate, which measures the host's turnaround (its reply's
// last byte to the next request's first byte). The window runs offscreen in
// this process, started by its Start button, the password through its dialog.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench/support/AwakeProcessors.h"
#include "bench/support/BenchOptions.h"
#include "bench/support/PacedUpdate.h"
#include "bench/support/ReplayHost.h"
#include "bench/support/WindowBench.h"
#include "qt/Assembly.h"
#include "tests/support/WindowControls.h"
#include "window/MainWindow.h"
#include "window/PasswordDialog.h"

namespace {

// What the command line can change. Radio and Password have working defaults here; Cli stays empty
// until main gives it DefaultCliPath(), before the arguments are parsed.
struct TOptions {
    int Count = 1;
    bool Awake = false;
    std::string Radio = VIRTUAL_RADIO_PATH;
    std::string Cli;
    std::string Password = "pelican";
};

// The first three fields of the file, the load over 1, 5 and 15 minutes. A file that cannot be
// read leaves the strings empty and only the two spaces come back, which the report prints without
// failing.
std::string LoadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

// One update from the window's Start button, COM 1 bound to the radio.
TUpdateFigures WindowRun(const TOptions& options, const TSampleSet& set) {
    TUpdateFigures figures;
    figures.Host = "window";
    TTempDir dir;
    // The radio has to be up before the settings are written, because they bind COM 1 to the
    // device it reports.
    TRadioProcess radio(options.Radio, dir, {"--pace"});
    if (radio.Device.empty()) {
        figures.Problem = "the virtual radio did not start";
        return figures;
    }
    const std::unique_ptr<TSettings> settings = SettingsWithRadioOnCom1(dir, radio);
    TBoxRecorder recorder;
    int dialogs = 0;
    // Called while the Start click is still being handled. open() shows the dialog without waiting
    // for it, so the next two lines can fill the field and press OK; the count lets the check
    // below tell one question from none or several.
    recorder.Dialogs.OnPassword = [&](TPasswordDialog& dialog) {
        ++dialogs;
        dialog.open();
        TPasswordControls(dialog).Field->setText(QString::fromStdString(options.Password));
        TPasswordControls(dialog).Ok->click();
    };
    {
        // The inner block ends the window and its assembly before the radio's report is read. The
        // form is built on the assembly, so it is declared second and destroyed first.
        TAssembly assembly(settings->FilePath());
        TMainWindow form(assembly, QCoreApplication::applicationFilePath(), &recorder.Dialogs);
        form.show();
        QCoreApplication::processEvents();
        // A window that starts with another port or the Boot choice would measure something else,
        // so the run is given up before Start is pressed. No update will come to end the radio,
        // hence the Terminate().
        if (Controls(form).PortList->currentIndex() != 0 ||
            !Controls(form).Application->isChecked()) {
            figures.Problem = "COM 1 or the Application choice is not selected";
            radio.Terminate();
            return figures;
        }
        // The click returns when the update has ended, so the time around it is the whole run,
        // with the password dialog and the erase pause in it. The status line can be read straight
        // after.
        const auto start = std::chrono::steady_clock::now();
        Controls(form).Start->click();
        figures.Wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const std::string status = Controls(form).StatusLine->text().toStdString();
        // All three must hold: the password asked exactly once, no message box, and the closing
        // status. A finished status after a second password question still counts as a problem.
        // Only the first box is quoted.
        if (dialogs != 1 || !recorder.Boxes.empty() || status != "Download finished.")
            figures.Problem = " the update did not finish: \"" + status + "\"" +
                              (recorder.Boxes.empty() ? "" : ", box " + recorder.Boxes.front()) +
                              ";";
    }
    ReadRadioReport(figures, radio, dir, set);
    return figures;
}

// One brantwick-cli update with the same password and radio program as the window's run. main
// calls it unpaced with a file for the exchanges to make the recording, and paced without one for
// the figures.
TUpdateFigures CliRun(const TOptions& options, const TSampleSet& set, bool paced,
                      const std::string& exchanges = {}) {
    TCliUpdate run;
    run.Radio = options.Radio;
    run.Cli = options.Cli;
    run.Password = options.Password;
    run.Paced = paced;
    run.RecordExchanges = exchanges;
    return RunCliUpdate(run, set);
}

// The replay sends the code's first frame at once; the others wait out the
// erase pause, which is no host time.
double Pause(const TUpdateFigures& f, const TSampleSet& set) {
    // The replay is known by its Host text alone. If the name RunReplay gives changes, this must
    // change too, or the replay would have a pause taken off that it never waited.
    return f.Host == "poll/read/write replay" ? 0.0 : set.PauseSeconds;
}

// Wall time beyond the wire time and the pause, shared out over the exchanges.
double HostPerExchange(const TUpdateFigures& f, const TSampleSet& set) {
    // In microseconds: a wall time of 100 s with 90 s on the wire, a 9 s pause and 10,000
    // exchanges leaves 1 s, or 100 us each. Without samples it is -1, which also avoids dividing
    // by zero.
    return f.Count > 0 ? 1e6 * (f.Wall - f.Wire - Pause(f, set)) / static_cast<double>(f.Count)
                       : -1;
}

// One row under the heading main prints; the column widths of the two must agree. The ratio is 1
// when the host adds nothing: a wall time of 105 s against 100 s of wire and 5 s of pause.
void Print(const TUpdateFigures& f, const TSampleSet& set) {
    std::printf("  %-24s %8.3f %8.3f %8.4f %8lld %7lld %7lld %8lld %9.1f  %s\n", f.Host.c_str(),
                f.Wall, f.Wire, f.Wall / (f.Wire + Pause(f, set)), f.Count, f.Median, f.P99, f.Max,
                HostPerExchange(f, set), f.Ok ? "ok" : "FAILED");
    if (!f.Problem.empty())
        std::printf("    %s\n", f.Problem.c_str());
    // A round takes many minutes, and output into a file or pipe would otherwise sit in the buffer
    // until the end.
    std::fflush(stdout);
}

int Usage() {
    std::fputs("Usage: window_turnaround_bench [--count N] [--cli PATH] [--radio PATH]\n"
               "                               [--password TEXT] [--awake]\n"
               "One unpaced brantwick-cli update records the frames of an update of the\n"
               "embedded set; then N times (default 1) the poll/read/write replay, the window\n"
               "(offscreen) and brantwick-cli each update a virtual radio paced at the line\n"
               "rate, one after another, and each radio reports the host turnaround. About\n"
               "18 minutes a round. --cli defaults to $BRANTWICK_CLI, else the build tree's.\n"
               "--awake keeps the processors from sleeping.\n",
               stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    TOptions options;
    options.Cli = DefaultCliPath();
    // A count below 1 is a usage error as well, so at least one round runs and the final verdict
    // never rests on empty lists.
    if (!TBenchOptions()
             .Number("--count", options.Count)
             .Text("--cli", options.Cli)
             .Text("--radio", options.Radio)
             .Text("--password", options.Password)
             .Flag("--awake", options.Awake)
             .Parse(argc, argv) ||
        options.Count < 1)
        return Usage();
    const TAwakeProcessors busy(options.Awake);
    // Set before the QApplication is made, since its constructor picks the platform plugin. A
    // platform the caller chose is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    TSampleSet set;
    if (!set.Load()) {
        std::fprintf(stderr, "window_turnaround_bench: cannot read the embedded attributes\n");
        return 1;
    }
    // The history records go to a scratch data folder, not the user's.
    TTempDir data;
    // Set before the first update, so that the window in this process and programs started from it
    // see the scratch folder. `data` is declared in main and so outlives every run.
    setenv("XDG_DATA_HOME", data.Path().c_str(), 1);

    TTempDir scratch;
    const std::string recorded = scratch.File("exchanges.txt");
    // The recording run is unpaced because only its frames matter; its times are not reported.
    // Without a good recording the replay has nothing to send, so failure here ends the program.
    const TUpdateFigures capture = CliRun(options, set, false, recorded);
    const std::vector<TExchange> exchanges = ReadExchanges(recorded);
    if (!capture.Ok || exchanges.empty()) {
        std::fprintf(stderr, "window_turnaround_bench: the recording run failed:%s\n",
                     capture.Problem.c_str());
        return 1;
    }

    std::printf("Host time per exchange in an update of the embedded set, virtual radios paced "
                "at the line rate\n");
    std::printf("  %zu frames recorded from an unpaced brantwick-cli run; erase pause %.3f s\n",
                exchanges.size(), set.PauseSeconds);
    std::printf("  ratio = wall / (wire + erase pause), the replay's without the pause; "
                "host/exch = (wall - wire - pause) / samples\n");
    std::printf("  median, p99, max: host turnaround in us as each radio saw it\n");
    if (busy.On())
        std::printf("  (processors kept awake by idle-priority busy processes)\n");
    std::printf("  %-24s %8s %8s %8s %8s %7s %7s %8s %9s\n", "host", "wall s", "wire s", "ratio",
                "samples", "median", "p99", "max", "host/exch");
    std::vector<TUpdateFigures> replays, windows, clis;
    for (int run = 0; run < options.Count; ++run) {
        std::printf("  round %d, load average %s\n", run + 1, LoadAverage().c_str());
        // The three hosts take turns within a round instead of each doing all its runs together,
        // so a change in the machine's load touches all three alike.
        replays.push_back(RunReplay(options.Radio, set, exchanges));
        Print(replays.back(), set);
        windows.push_back(WindowRun(options, set));
        Print(windows.back(), set);
        clis.push_back(CliRun(options, set, true));
        Print(clis.back(), set);
        const TUpdateFigures& replay = replays.back();
        // The replay's median is the floor for a host on this machine, so the others are shown as
        // their distance from it: 130 us against 100 us prints +30. A failed run's median would
        // make the comparison meaningless.
        if (replay.Ok && windows.back().Ok && clis.back().Ok)
            std::printf("  median beyond the replay's: window %+lld us, brantwick-cli %+lld us "
                        "(goal within 50 us)\n",
                        windows.back().Median - replay.Median, clis.back().Median - replay.Median);
    }
    std::printf("  load average at the end %s\n", LoadAverage().c_str());
    const auto allOk = [](const std::vector<TUpdateFigures>& runs) {
        return std::all_of(runs.begin(), runs.end(), [](const TUpdateFigures& f) { return f.Ok; });
    };
    // The exit code follows the runs' success only. Missing the 50 us goal is printed but does not
    // fail the program.
    const bool ok = allOk(replays) && allOk(windows) && allOk(clis);
    std::printf("  every run ended well and left the set in its radio: %s\n", ok ? "yes" : "NO");
    return ok ? 0 : 1;
}
