// A whole application update of the embedded sample firmware set, from the
// Start button of the real window (offscreen) through the real port component
// to the virtual radio on a pseudo-terminal, paced at the line rate: the wall
// time against the wire time plus the erase pause, processor time and memory.
// With --adapter-latency-ms the radio sits behind a modelled USB adapter and
// the update runs once per period given, the cost per round trip beside what
// the adapter's timer predicts.
#include <sys/resource.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "bench/support/AwakeProcessors.h"
#include "bench/support/BenchOptions.h"
#include "bench/support/EmbeddedResource.h"
#include "bench/support/WindowBench.h"
#include "bench/support/WireTime.h"
#include "download/FlashUpdate.h"
#include "images/ImageAttributes.h"
#include "images/ImageExtraction.h"
#include "link/Comm.h"
#include "qt/Assembly.h"
#include "qt/QtResourceStore.h"
#include "qt/Settings.h"
#include "session/SlowAdapter.h"
#include "tests/support/RadioProcess.h"
#include "tests/support/SavedImages.h"
#include "tests/support/WindowControls.h"
#include "window/MainWindow.h"
#include "window/PasswordDialog.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// User plus system time of this process over all its threads. RUSAGE_SELF leaves out child
// processes, so what the virtual radio uses does not count as the host's.
double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Whole seconds and microseconds are summed apart: 1 s + 2 s and 300000 us + 400000 us give
    // 3.7.
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

long PeakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux gives ru_maxrss in kilobytes. It is the high-water mark of the whole process, so with
    // several periods a later run reports at least the peak of the runs before it.
    return usage.ru_maxrss;
}

int Usage() {
    std::fputs("Usage: update_bench [--unpaced] [--awake] [--radio PATH]\n"
               "                    [--adapter-latency-ms T[,T...]]\n"
               "One application update of the embedded sample set from the offscreen window's\n"
               "Start button, COM 1 bound to a virtual radio paced at the line rate.\n"
               "--awake keeps the processors from sleeping (idle-priority busy processes), so\n"
               "that the machine's wake-up latency is left out.\n"
               "--adapter-latency-ms runs the update once per period T (0: no adapter) with\n"
               "the radio behind a modelled USB adapter whose timer runs every T ms.\n",
               stderr);
    return 2;
}

// The slow-adapter warning's figure for the embedded set, in seconds, counted
// as the session counts it when the port opens; -1 when the set cannot be
// extracted.
double WarningsPrediction(int timerMs) {
    // Holds the extracted images only while they are counted; the folder is removed when the
    // function returns. RunUpdate calls this with TMPDIR still pointing into its own scratch
    // directory, so the folder is made there.
    const QTemporaryDir work;
    TQtResourceStore store;
    TImageAttributes record;
    // Needs both the attributes and a joined code image. The -1 is printed as it stands and can't
    // meet the 10% goal in RunUpdate, since its distance from a positive cost is more than the
    // cost itself.
    if (!LoadImageAttributes(store, record) ||
        !ExtractImages(store, record, false, work.path().toStdString()).CodeJoined)
        return -1;
    const TUpdateExchanges exchanges =
        ExchangesToSend(work.filePath("Loader.hex").toStdString(),
                        work.filePath("Code.hex").toStdString(), record.UpgradeType == utDsp);
    return static_cast<double>(LatencyDelay(timerMs, exchanges).count()) / 1000.0;
}

// What one update's run gives the comparison of adapter periods.
struct TRunFigures {
    // Set before RunUpdate can return early, so a failed run still carries its period and main can
    // still find the run with period 0.
    int64_t latencyMs = 0;
    // Stays false when RunUpdate returns early, with the figures below left at 0. One false here
    // makes the program's exit status 1.
    bool ok = false;
    double wall = 0;
    double expected = 0; // wire + pause
    long long replies = 0;
    long long heldUs = 0;      // the adapter's hold of the replies' last bytes, summed
    // For example, with T = 16 ms a reply of R = 20 ms gives 2 * 16 - 20 = 12 ms, and one of 5 ms
    // gives 16 - 5 = 11 ms.
    long long predictedUs = 0; // ceil(R/T)*T - R over the replies, summed
};

// One complete update in a fresh scratch directory with its own radio, settings file and window.
// Setup failures return at once; after the Start click, failures only clear ok, so that the
// radio's report and the figures are still printed. The order of the locals matters: they are
// destroyed in reverse, the window before the recorder and the radio, and the scratch directory
// after them.
TRunFigures RunUpdate(bool paced, const std::string& radioPath, int64_t latencyMs,
                      const TAwakeProcessors& busy) {
    TRunFigures figures;
    figures.latencyMs = latencyMs;
    // The next run's scratch directory goes where this one's did not.
    struct TRestoreTmpDir {
        // A copy, because setenv may invalidate the pointer getenv returned. Empty means the
        // variable was not set at all, which has to be restored with unsetenv and not with an
        // empty value. Being declared before dir, the guard runs after dir is gone.
        std::optional<std::string> saved;
        ~TRestoreTmpDir() {
            if (saved)
                setenv("TMPDIR", saved->c_str(), 1);
            else
                unsetenv("TMPDIR");
        }
    } restore{getenv("TMPDIR") ? std::optional<std::string>(getenv("TMPDIR")) : std::nullopt};
    TTempDir dir;
    // The working files of the update go to the scratch directory.
    QDir().mkpath(QString::fromStdString(dir.File("tmp")));
    // Has to come after dir is made, which belongs in the original temporary directory, and before
    // the window's objects, whose working files are to land in here.
    setenv("TMPDIR", dir.File("tmp").c_str(), 1);
    // The radio saves what it receives into dir and exits after the code's end message.
    std::vector<std::string> radioOptions;
    if (paced)
        radioOptions.push_back("--pace");
    // Period 0 passes no adapter option at all, so that run is the plain line the other periods
    // are compared with.
    if (latencyMs > 0)
        radioOptions.insert(radioOptions.end(),
                            {"--adapter-latency-ms", std::to_string(latencyMs)});
    TRadioProcess radio(radioPath, dir, radioOptions);
    if (radio.Device.empty()) {
        std::fprintf(stderr, "update_bench: the virtual radio did not start (%s)\n",
                     radioPath.c_str());
        return figures;
    }
    // The assembly below gets only this file's path, so the COM1 entry written here is what leads
    // the window to the radio's pseudo-terminal.
    const std::unique_ptr<TSettings> settingsFile = SettingsWithRadioOnCom1(dir, radio);

    // Must outlive the window, which is given a pointer to its Dialogs. A box is answered with Ok
    // and recorded, so an unexpected one does not wait for a user but fails the run below.
    TBoxRecorder recorder;
    const std::vector<std::string>& boxes = recorder.Boxes;
    int dialogs = 0;
    // open() returns without waiting for the dialog to finish, so the password can be typed and Ok
    // clicked right here. The count later shows that the password was asked for exactly once.
    recorder.Dialogs.OnPassword = [&dialogs](TPasswordDialog& dialog) {
        ++dialogs;
        dialog.open();
        TPasswordControls(dialog).Field->setText("pelican");
        TPasswordControls(dialog).Ok->click();
    };

    TAssembly assembly(settingsFile->FilePath());
    TMainWindow form(assembly, QCoreApplication::applicationFilePath(), &recorder.Dialogs);
    form.show();
    QCoreApplication::processEvents();
    // The update is only comparable when the first port, bound to the radio, and the application
    // images are what Start will use, so this is checked before the clock starts.
    if (Controls(form).PortList->currentIndex() != 0 || !Controls(form).Application->isChecked()) {
        std::fprintf(stderr, "update_bench: COM 1 or the Application choice is not selected\n");
        return figures;
    }

    // Each status text with the moment it was first seen (to within the poll).
    struct TPhase {
        double at;
        std::string text;
    };
    // The first texts come before the event loop runs again.
    std::vector<TPhase> phases{{0.0, "(password, extraction, port opening)"}};
    Clock::time_point start;
    QTimer watch;
    // A text that comes and goes between two polls is missed, and its time is counted to the phase
    // before it.
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const std::string text = Controls(form).StatusLine->text().toStdString();
        // Only changes are kept. back() is valid from the first poll on because the list starts
        // with one entry.
        if (phases.back().text != text)
            phases.push_back({Seconds(Clock::now() - start), text});
    });

    // Read just outside the wall clock's span, so the two getrusage calls do not lengthen the wall
    // time.
    const double cpuStart = CpuSeconds();
    start = Clock::now();
    watch.start();
    // click() runs the connected slots before it returns, so the whole update takes place inside
    // this call and the next reading ends the wall time. The watch timer fires only while events
    // are processed within it.
    Controls(form).Start->click();
    const double wall = Seconds(Clock::now() - start);
    const double cpu = CpuSeconds() - cpuStart;
    watch.stop();
    const std::string status = Controls(form).StatusLine->text().toStdString();

    // All three are needed: a second password request or a box means the update took another path,
    // even if the last status line reads as finished.
    bool ok = dialogs == 1 && boxes.empty() && status == "Download finished.";
    if (!ok)
        std::fprintf(stderr, "update_bench: the update did not finish: \"%s\"%s%s\n",
                     status.c_str(), boxes.empty() ? "" : ", box ",
                     boxes.empty() ? "" : boxes.front().c_str());
    // The report and the images are read only after the radio has ended, by itself within 20 s or
    // by Terminate; before that they could be incomplete.
    if (!radio.Wait(20000)) {
        std::fprintf(stderr, "update_bench: the radio did not end after the update\n");
        radio.Terminate();
        ok = false;
    }
    const std::string report = ReadWhole(dir.File("report.json"));
    // The search is for the exact text of an empty list, so an empty or cut-off report fails as
    // well. One resend is enough to fail the run, since it would add bytes and time to the
    // figures.
    if (report.find("\"violations\": []") == std::string::npos ||
        ReportNumber(report, "updates_completed") != 1 || ReportNumber(report, "resends") != 0) {
        std::fprintf(stderr, "update_bench: the radio saw something wrong:\n%s", report.c_str());
        ok = false;
    }
    std::string code;
    // The parts are joined in ascending order before the S-records are decoded, giving the single
    // code image the radio is expected to have saved.
    for (int n = 1; n <= form.Session().Attributes().AppCodeParts; ++n)
        code += EmbeddedResource(QString("CODE_%1").arg(n));
    // Compares with the data in the form AsSent gives it, not with the raw S-record data. An empty
    // result means the images are equal.
    const std::string loaderDiff = Difference(ReadWhole(dir.File("image1.bin")),
                                              AsSent(SRecordData(EmbeddedResource("LOADER_1"))));
    const std::string codeDiff =
        Difference(ReadWhole(dir.File("image2.bin")), AsSent(SRecordData(code)));
    if (!loaderDiff.empty() || !codeDiff.empty()) {
        std::fprintf(stderr, "update_bench: the radio's images differ: loader %s, code %s\n",
                     loaderDiff.empty() ? "same" : loaderDiff.c_str(),
                     codeDiff.empty() ? "same" : codeDiff.c_str());
        ok = false;
    }

    const double toRadio = static_cast<double>(ReportNumber(report, "bytes_received"));
    const double fromRadio = static_cast<double>(ReportNumber(report, "bytes_sent"));
    // Only the first rate change goes out at 19200.
    const double slowBytes = RateChangeFrameBytes();
    const double fastBytes = toRadio + fromRadio - slowBytes;
    // Ten bits a byte on the line: 1,152,000 bytes at 115200 take 100 s. This is the sum
    // ReportWireSeconds makes, kept in parts here because the slow and fast shares are printed
    // separately; a change to one belongs in the other.
    const double wire = slowBytes * 10.0 / 19200 + fastBytes * 10.0 / 115200;
    const TErasePause pause = ErasePauseFor(form.Session().IntendedRadio(), false);
    // A tick counts as 55 ms, so 100 ticks make 5.5 s.
    const double pauseSeconds = pause.Ticks * 0.055;
    const double expected = wire + pauseSeconds;

    std::printf("Application update of the embedded sample set, offscreen window, virtual radio "
                "%s\n",
                paced ? "paced at the line rate" : "unpaced");
    if (latencyMs > 0)
        std::printf("  (behind a modelled USB adapter: 62-byte packets, %lld ms timer)\n",
                    static_cast<long long>(latencyMs));
    if (busy.On())
        std::printf("  (processors kept awake by idle-priority busy processes)\n");
    std::printf("  %-44s %12.3f s\n", "wall, Start click to the end", wall);
    std::printf("  %-44s %12.3f s\n", "wire time of all bytes (10 bits a byte)", wire);
    std::printf("    %-42s %12.0f bytes\n", "host to radio", toRadio);
    std::printf("    %-42s %12.0f bytes\n", "radio to host", fromRadio);
    std::printf("    %-42s %12.0f bytes (%.4f s)\n", "at 19200 (the first rate change)", slowBytes,
                slowBytes * 10.0 / 19200);
    std::printf("    %-42s %12.0f bytes (%.3f s)\n", "at 115200", fastBytes,
                fastBytes * 10.0 / 115200);
    std::printf("  %-44s %12.3f s (radio type %d, %d ticks)\n", "erase pause", pauseSeconds,
                form.Session().IntendedRadio(), pause.Ticks);
    std::printf("  %-44s %12.4f\n", "wall / (wire + pause)", wall / expected);
    std::printf("  %-44s %12.3f s (%.1f%% of the wall)\n", "host processor time", cpu,
                100.0 * cpu / wall);
    std::printf("  %-44s %12ld kB\n", "peak memory (ru_maxrss)", PeakKilobytes());
    std::printf("  %-44s %12lld us / %lld us / %lld us\n", "host turnaround median / p99 / max",
                ReportNumber(report, "median"), ReportNumber(report, "p99"),
                ReportNumber(report, "max"));
    std::printf("  %-44s %12lld\n", "frames exchanged",
                ReportNumber(report, "frames_received") + ReportNumber(report, "frames_sent"));
    std::printf("  phases (status line, polled every 5 ms):\n");
    for (size_t i = 0; i < phases.size(); ++i) {
        // A phase lasts until the next one begins, the last until the end of the wall time. With
        // phases at 0 and 0.4 s and a wall of 10 s, they last 0.4 s and 9.6 s.
        const double end = i + 1 < phases.size() ? phases[i + 1].at : wall;
        std::printf("    %9.3f s %9.3f s  %s\n", phases[i].at, end - phases[i].at,
                    phases[i].text.c_str());
    }
    std::printf("  images in the radio equal the S-record data: %s\n", ok ? "yes" : "NO");
    // Without pacing the bytes do not take their wire time, so the comparison would mean nothing.
    // With 100 s expected, up to 102 s meets the goal. The goals are only printed; they do not
    // change ok or the exit status.
    if (paced)
        std::printf("  goal: wall within 2%% of wire + pause: %s\n",
                    wall <= 1.02 * expected ? "met" : "NOT met");
    std::printf("  goal: peak memory under 100 MB: %s\n",
                PeakKilobytes() < 100'000 ? "met" : "NOT met");
    std::fflush(stdout);
    figures.ok = ok;
    figures.wall = wall;
    figures.expected = expected;
    figures.replies = ReportNumber(report, "replies");
    figures.heldUs = ReportNumber(report, "held_us");
    figures.predictedUs = ReportNumber(report, "predicted_us");
    if (latencyMs > 0) {
        // What the adapter cost against what the warning told the technician:
        // each exchange ends on a timer expiry, so the wall above the wire
        // time and the pause is the adapter's.
        const double added = wall - expected;
        const double told = WarningsPrediction(static_cast<int>(latencyMs));
        std::printf("  %-44s %12.3f s\n", "wall - (wire + pause)", added);
        std::printf("  %-44s %12.3f s over %lld replies\n", "the adapter's hold (virtual radio)",
                    static_cast<double>(figures.heldUs) / 1e6, figures.replies);
        std::printf("  %-44s %12.3f s\n", "the warning's prediction", told);
        // Positive when the warning promised more than the adapter cost: 11 s told against 10 s
        // added prints +10.0%. When nothing was added there is nothing to divide by, so 0 is
        // printed and the goal below counts as not met.
        std::printf("  %-44s %+11.1f%%\n", "prediction against wall - (wire + pause)",
                    added > 0 ? 100.0 * (told - added) / added : 0.0);
        std::printf("  goal: prediction within 10%% of it: %s\n",
                    added > 0 && std::abs(told - added) <= 0.1 * added ? "met" : "NOT met");
        std::fflush(stdout);
    }
    return figures;
}

// Reads a comma-separated list such as "0,1,16" into 0, 1 and 16, in the order given. Values
// before a bad item are already appended when it returns false.
bool ParseLatencies(const std::string& text, std::vector<int64_t>& latencies) {
    size_t start = 0;
    // The <= gives an empty text, or one ending in a comma, a last empty item, which is then
    // refused. After the final item start is size + 1, which ends the loop.
    while (start <= text.size()) {
        const size_t comma = std::min(text.find(',', start), text.size());
        char* end = nullptr;
        const std::string item = text.substr(start, comma - start);
        const long long value = std::strtoll(item.c_str(), &end, 10);
        // The empty check is needed because strtoll turns "" into 0 with nothing left over, which
        // would pass as a valid period. Trailing text as in "16ms" is refused, and an overflowing
        // number is clamped by strtoll and fails the range of 0 to 1000.
        if (item.empty() || *end != '\0' || value < 0 || value > 1000)
            return false;
        latencies.push_back(value);
        start = comma + 1;
    }
    return !latencies.empty();
}

} // namespace

int main(int argc, char** argv) {
    bool paced = true;
    bool awake = false;
    std::string radioPath = VIRTUAL_RADIO_PATH;
    std::vector<int64_t> latencies;
    if (!TBenchOptions()
             .Flag("--unpaced", paced, false)
             .Flag("--awake", awake)
             .Text("--radio", radioPath)
             .Value("--adapter-latency-ms",
                    [&latencies](const char* text) { return ParseLatencies(text, latencies); })
             .Parse(argc, argv))
        return Usage();
    // Without the option there is one run with no adapter, and no comparison table.
    if (latencies.empty())
        latencies.push_back(0);
    // Lives until main returns, so one set of busy processes covers all the runs.
    const TAwakeProcessors busy(awake);
    // Must come before QApplication, which picks its platform plugin when constructed. The final 0
    // keeps a value already in the environment, so the window can be shown on a real display.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);

    std::vector<TRunFigures> runs;
    bool ok = true;
    for (const int64_t latencyMs : latencies) {
        runs.push_back(RunUpdate(paced, radioPath, latencyMs, busy));
        // One failed run keeps ok false, but the remaining periods are still measured.
        ok = ok && runs.back().ok;
    }
    // The cost of the adapter is the time an update takes beyond the run
    // without it, spread over the round trips.
    const auto without = std::find_if(runs.begin(), runs.end(),
                                      [](const TRunFigures& run) { return run.latencyMs == 0; });
    // The run with period 0 may stand anywhere in the list. Without it, or with a single run,
    // there is nothing to compare.
    if (runs.size() > 1 && without != runs.end()) {
        std::printf("Adapter timer against no adapter (%s):\n",
                    paced ? "paced" : "unpaced, no prediction");
        std::printf("  %6s %10s %8s %10s %14s %14s %14s\n", "T ms", "wall s", "vs none",
                    "round trips", "cost/trip ms", "held/trip ms", "predicted ms");
        for (const TRunFigures& run : runs) {
            // Avoids a division by zero for a run that ended early and has no replies.
            const double trips = static_cast<double>(std::max(1LL, run.replies));
            // For example, 110 s against 100 s over 2000 replies shows +10.00% and 5.000 ms a
            // trip. The hold and prediction are sums in microseconds, so 10,000,000 us over the
            // same replies is also 5.000 ms. A run without adapter shows 0 in the last three
            // columns.
            std::printf("  %6lld %10.3f %+7.2f%% %10lld %14.3f %14.3f %14.3f\n",
                        static_cast<long long>(run.latencyMs), run.wall,
                        100.0 * (run.wall / without->wall - 1.0), run.replies,
                        run.latencyMs > 0 ? 1000.0 * (run.wall - without->wall) / trips : 0.0,
                        run.latencyMs > 0 ? static_cast<double>(run.heldUs) / 1000.0 / trips : 0.0,
                        run.latencyMs > 0 ? static_cast<double>(run.predictedUs) / 1000.0 / trips
                                          : 0.0);
        }
        std::fflush(stdout);
    }
    return ok ? 0 : 1;
}
