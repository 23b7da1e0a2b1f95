// Retrieve pressed in the real main window (offscreen) against the virtual radio
// over a pseudo-terminal: the wall time of each readout against the time its
// bytes need on the wire.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/support/BenchOptions.h"
#include "bench/support/WindowBench.h"
#include "bench/support/WireTime.h"
#include "link/Comm.h"
#include "qt/Assembly.h"
#include "qt/Settings.h"
#include "tests/support/RadioProcess.h"
#include "tests/support/WindowControls.h"
#include "window/MainWindow.h"

namespace {

using Clock = std::chrono::steady_clock;

// Converting to a floating-point duration keeps fractions of a millisecond: 1,500,000 ns comes
// back as 1.5.
double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// Takes its own copy, so sorting leaves the caller's order alone. The values must not be empty. An
// even count averages the middle pair: 1, 2, 4, 9 gives (2 + 4) / 2 = 3.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Charges ten bit times for each byte and scales to milliseconds: 1152 bytes at 115200 take 100
// ms.
double WireMs(double bytes, int rate) {
    return bytes * 10.0 * 1000.0 / rate;
}

int Usage() {
    std::fputs("Usage: readout_bench [--count N] [--paced] [--radio PATH]\n"
               "Presses Retrieve N times (default 20) in the offscreen window, COM 1 bound to\n"
               "a virtual radio (unpaced unless --paced).\n",
               stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    // The final 0 keeps a platform the caller has already set. This has to come before
    // QApplication is constructed, which is when Qt picks its platform.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    int count = 20;
    bool paced = false;
    std::string radioPath = VIRTUAL_RADIO_PATH;
    // The count is tested after Parse has stored it, so "--count abc", read as 0, ends in the
    // usage text. At least one readout is needed below for the median, the minimum and the
    // per-readout division.
    if (!TBenchOptions()
             .Number("--count", count)
             .Flag("--paced", paced)
             .Text("--radio", radioPath)
             .Parse(argc, argv) ||
        count < 1)
        return Usage();

    // Declared before the radio so that it is destroyed after it; the radio's report is read from
    // this directory at the end.
    TTempDir dir;
    TRadioProcess radio(radioPath, dir,
                        paced ? std::vector<std::string>{"--pace"} : std::vector<std::string>{});
    if (radio.Device.empty()) {
        std::fprintf(stderr, "readout_bench: the virtual radio did not start (%s)\n",
                     radioPath.c_str());
        return 1;
    }
    const std::unique_ptr<TSettings> settingsFile = SettingsWithRadioOnCom1(dir, radio);

    TBoxRecorder recorder;
    // A reference, not a copy, so boxes recorded during a later readout show up in the check after
    // it.
    const std::vector<std::string>& boxes = recorder.Boxes;
    TAssembly assembly(settingsFile->FilePath());
    TMainWindow form(assembly, QCoreApplication::applicationFilePath(), &recorder.Dialogs);
    form.show();
    QCoreApplication::processEvents();
    if (Controls(form).PortList->currentIndex() != 0) {
        std::fprintf(stderr, "readout_bench: COM 1 (the virtual radio) is not selected\n");
        return 1;
    }

    // Every open probes all 64 ports first; timed apart to show its share.
    std::vector<double> probeMs;
    for (int i = 0; i < 5; ++i) {
        const auto start = Clock::now();
        form.Ports().Probe();
        probeMs.push_back(Ms(Clock::now() - start));
    }

    std::vector<double> wallMs;
    for (int i = 0; i < count; ++i) {
        // Emptied before each press, so that values left by the previous readout cannot pass for a
        // new one.
        Controls(form).FileFormatVersion->clear();
        Controls(form).RadioSerialNumber->clear();
        Controls(form).TpxVersion->clear();
        const auto start = Clock::now();
        // The clock stops as soon as click() returns and the fields are checked right after, with
        // no event processing in between, so the readout has to be complete by then.
        Controls(form).Retrieve->click();
        wallMs.push_back(Ms(Clock::now() - start));
        if (!boxes.empty() || Controls(form).FileFormatVersion->text() != "1.2" ||
            Controls(form).RadioSerialNumber->text() != "0A-00-FF-10-01-02-03-04" ||
            Controls(form).TpxVersion->text() != "3.4") {
            std::fprintf(stderr, "readout_bench: Retrieve %d did not fill the panel (%s)\n", i + 1,
                         boxes.empty() ? "no box" : boxes.front().c_str());
            return 1;
        }
    }

    // The radio is stopped first and its report read afterwards; the totals in it cover the whole
    // run and are divided by the count below.
    radio.Terminate();
    const std::string report = ReadWhole(dir.File("report.json"));
    // The violations text must match exactly, spacing included. The second figure has to grow by
    // two per readout, 40 for 20 of them.
    if (report.find("\"violations\": []") == std::string::npos ||
        ReportNumber(report, "42") != 2LL * count) {
        std::fprintf(stderr, "readout_bench: the radio saw something wrong:\n%s", report.c_str());
        return 1;
    }
    const double n = count;
    const double toRadio = static_cast<double>(ReportNumber(report, "bytes_received")) / n;
    const double fromRadio = static_cast<double>(ReportNumber(report, "bytes_sent")) / n;
    const double frames = static_cast<double>(ReportNumber(report, "frames_received") +
                                              ReportNumber(report, "frames_sent")) /
                          n;
    // The first rate change goes out at 19200; everything after it at 115200.
    const double slowBytes = RateChangeFrameBytes();
    // Both directions are added up as if they never overlap. With 100 bytes out, 500 back and 20
    // of them slow, 580 are fast: 10.42 ms + 50.35 ms = 60.76 ms.
    const double fastBytes = toRadio + fromRadio - slowBytes;
    const double wireMs = WireMs(slowBytes, 19200) + WireMs(fastBytes, 115200);

    // The wire time is one average for the whole run, so the same amount comes off each wall time.
    // Without pacing the result can be negative: a 40 ms wall against 60 ms of wire gives -20.
    std::vector<double> beyondMs;
    for (double w : wallMs)
        beyondMs.push_back(w - wireMs);
    const double minWall = *std::min_element(wallMs.begin(), wallMs.end());
    const double maxWall = *std::max_element(wallMs.begin(), wallMs.end());
    const double medianWall = Median(wallMs);

    std::printf("Retrieve in the offscreen window, virtual radio %s, %d readouts\n",
                paced ? "paced at the line rate" : "unpaced", count);
    std::printf("%-34s %9s %9s %9s\n", "", "min", "median", "max");
    std::printf("%-34s %9.2f %9.2f %9.2f\n", "wall per Retrieve (ms)", minWall, medianWall,
                maxWall);
    std::printf("%-34s %9.2f %9.2f %9.2f\n", "wall beyond wire time (ms)", minWall - wireMs,
                Median(beyondMs), maxWall - wireMs);
    std::printf("%-34s %9.2f %9.2f %9.2f\n", "probe of the 64 ports (ms)",
                *std::min_element(probeMs.begin(), probeMs.end()), Median(probeMs),
                *std::max_element(probeMs.begin(), probeMs.end()));
    std::printf("wire time per Retrieve: %.2f ms = %.0f bytes at 19200 (%.2f ms) + %.0f bytes at "
                "115200 (%.2f ms)\n",
                wireMs, slowBytes, WireMs(slowBytes, 19200), fastBytes, WireMs(fastBytes, 115200));
    std::printf("per Retrieve: %.0f bytes to the radio, %.0f from it, %.0f frames\n", toRadio,
                fromRadio, frames);
    std::printf("host turnaround as the radio saw it: median %lld us, p99 %lld us, max %lld us\n",
                ReportNumber(report, "median"), ReportNumber(report, "p99"),
                ReportNumber(report, "max"));
    if (!paced)
        std::printf("unpaced, the wire takes no real time: the wall itself is the host's share\n");
    // Judged by the slowest readout, not the median, and strictly: 160 ms against 60 ms of wire is
    // exactly 100 and does not meet it.
    const bool met = maxWall - wireMs < 100.0;
    std::printf("goal: every Retrieve under 100 ms beyond its wire time: %s\n",
                met ? "met" : "NOT met");
    std::fflush(stdout);
    // A missed goal is only printed and still exits with 0. Failed setup, a wrong readout or a bad
    // radio report exit with 1, bad options with 2.
    return 0;
}
