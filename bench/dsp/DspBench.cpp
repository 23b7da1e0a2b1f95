// A DSP update of a 1 MiB object file (pages 0, 5 and 8) after a small loader,
// through the real port component to the virtual radio on a pseudo-terminal,
// paced at the line rate: the wall time against the wire time.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/support/AwakeProcessors.h"
#include "bench/support/BenchOptions.h"
#include "bench/support/WireTime.h"
#include "dsp/DspDownload.h"
#include "tests/support/CoffWriter.h"
#include "tests/support/PtyLink.h"
#include "tests/support/RadioProcess.h"
#include "tests/support/SRecordWriter.h"

namespace {

using Clock = std::chrono::steady_clock;

// 3 × 174762 words: 1,048,572 bytes of section data.
constexpr int32_t SectionWords = 174762;
// The order matters: main makes one section per entry, and the radio's saved files are numbered by
// position, so page 5, the second entry, is compared with page2.bin.
constexpr uint8_t Pages[] = {0, 5, 8};
// 2048 words are 4096 bytes, exactly 16 runs of 256, so AsSent adds no fill to the loader. A count
// that is no multiple of 128 would bring fill bytes into that comparison.
constexpr int LoaderWords = 2048;

// Set just before DspDownload starts; the observer subtracts it, so it must hold the start time
// before the first status arrives.
Clock::time_point g_Start;
struct TStatusSeen {
    double at;
    std::string text;
};
// Filled in time order while the download runs and read afterwards, when each entry's end is taken
// from the entry after it.
std::vector<TStatusSeen> g_Statuses;

// Each status line with the time it was shown.
class TTimedStatuses final : public TTransferObserver {
  public:
    // The time is taken as the call arrives, in seconds since g_Start, so a status lasts until the
    // following call.
    void ShowStep(const TStepEvent& event) override {
        g_Statuses.push_back(
            {std::chrono::duration<double>(Clock::now() - g_Start).count(), StepText(event)});
    }
    void SetProgressRange(int32_t, int32_t) override {}
    void SetProgressPosition(int32_t) override {}
};

// Adds user and system time of this process alone; the radio runs as a process of its own and is
// not counted. 2 s and 500000 us give 2.5. Callers take the difference of two readings.
double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// S3 records of 16 data bytes, then S9.
std::string LoaderRecords(const std::vector<uint8_t>& bytes) {
    // The S9 record ends the file. Its count byte 03 and two zero address bytes sum to 03, whose
    // ones' complement is the checksum FC.
    return DataRecords(bytes, '3', 0) + "S9030000FC\r\n";
}

// What the radio keeps of a loader or a page: its bytes, then 20 to whole pairs.
std::vector<uint8_t> AsSent(std::vector<uint8_t> bytes) {
    // Rounds up to 256-byte pairs and gives even empty data one pair: 0 and 256 bytes give 1, 257
    // give 2. A page of 349524 bytes takes 1366 pairs, 349696 bytes, so its last 172 bytes are
    // fill.
    const size_t pairs = std::max<size_t>(1, (bytes.size() + 255) / 256);
    bytes.resize(pairs * 256, 0x20);
    return bytes;
}

// The sizes are compared first because std::equal reads as many bytes from saved as expected
// holds. The cast is needed where char is signed: a saved 0xFF would otherwise be -1 and never
// equal 255.
bool SameAs(const std::string& saved, const std::vector<uint8_t>& expected) {
    return saved.size() == expected.size() &&
           std::equal(expected.begin(), expected.end(), saved.begin(),
                      [](uint8_t a, char b) { return a == static_cast<uint8_t>(b); });
}

int Usage() {
    std::fputs("Usage: dsp_bench [--unpaced] [--awake] [--radio PATH]\n"
               "One DSP download (small loader, 1 MiB object file on pages 0, 5, 8) to a\n"
               "virtual radio paced at the line rate.\n"
               "--awake keeps the processors from sleeping (idle-priority busy processes), so\n"
               "that the machine's wake-up latency is left out.\n",
               stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    bool paced = true;
    bool awake = false;
    std::string radioPath = VIRTUAL_RADIO_PATH;
    if (!TBenchOptions()
             .Flag("--unpaced", paced, false)
             .Flag("--awake", awake)
             .Text("--radio", radioPath)
             .Parse(argc, argv))
        return Usage();
    // Lives until main returns, so it spans the whole timed part.
    const TAwakeProcessors busy(awake);
    // The last argument 0 leaves a platform already set in the environment in force. It has to
    // come before the QApplication, which reads the variable when it is constructed.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);

    TTempDir dir;
    const std::string pageDir = dir.File("pages") + "/";
    // The radio saves loader.bin, page1.bin... here.
    const std::string saveDir = dir.Path();
    if (::mkdir(pageDir.c_str(), 0700) != 0) {
        std::fprintf(stderr, "dsp_bench: cannot make the scratch folders in %s\n",
                     dir.Path().c_str());
        return 1;
    }

    TCoffFile coff;
    for (uint8_t page : Pages)
        coff.sections.push_back({0, SectionWords, page, std::nullopt, std::nullopt});
    const std::vector<uint8_t> object = BuildCoff(coff);
    const std::vector<uint8_t> loaderBytes = Pattern(2 * LoaderWords, 0x5C);
    const std::string loaderText = LoaderRecords(loaderBytes);
    {
        // fclose is part of the check because buffered data may reach the disk only then, and a
        // full disk would show up there rather than in fwrite.
        std::FILE* file = std::fopen(dir.File("dsp.out").c_str(), "wb");
        if (file == nullptr ||
            std::fwrite(object.data(), 1, object.size(), file) != object.size() ||
            std::fclose(file) != 0) {
            std::fprintf(stderr, "dsp_bench: cannot write the object file\n");
            return 1;
        }
    }
    // One stream is written and then read by the download. The rewind below is required between
    // writing and reading, and puts the reader at the first record.
    std::FILE* loader = std::fopen(dir.File("Loader.hex").c_str(), "w+");
    if (loader == nullptr) {
        std::fprintf(stderr, "dsp_bench: cannot write the loader file\n");
        return 1;
    }
    std::fputs(loaderText.c_str(), loader);
    std::rewind(loader);
    const int objectFd = ::open(dir.File("dsp.out").c_str(), O_RDONLY | O_CLOEXEC);

    TTransferFailure failure;
    failure.Kind = fkNoResponse;
    double wall = 0;
    double cpu = 0;
    // Declared outside the block because it is read after the radio has ended but used long after
    // the radio object is gone.
    std::string report;
    {
        std::vector<std::string> options = {"--mode", "dsp"};
        if (paced)
            options.push_back("--pace");
        TRadioProcess radio(radioPath, dir, options);
        if (radio.Device.empty()) {
            std::fprintf(stderr, "dsp_bench: the virtual radio did not start (%s)\n",
                         radioPath.c_str());
            return 1;
        }
        {
            // The inner block destroys the link before the wait for the radio begins.
            TPtyLink pty(radio.Device);
            if (!pty.opened) {
                std::fprintf(stderr, "dsp_bench: cannot open %s\n", radio.Device.c_str());
                return 1;
            }
            // Let the rate change land before the clock starts.
            pty.pump.DelayTicks(2);
            // Processor time and wall time start together after the rate change, so its bytes have
            // to be taken off the wire time below.
            const double cpuStart = CpuSeconds();
            g_Start = Clock::now();
            TTimedStatuses statuses;
            failure = DspDownload(pty.link, loader, objectFd, statuses, pageDir);
            wall = std::chrono::duration<double>(Clock::now() - g_Start).count();
            cpu = CpuSeconds() - cpuStart;
        }
        // A radio that does not end in time is told to stop, and the run goes on to judge whatever
        // report there is.
        if (!radio.Wait(10000)) {
            std::fprintf(stderr, "dsp_bench: the radio did not end after the download\n");
            radio.Terminate();
        }
        report = ReadWhole(dir.File("report.json"));
    }
    std::fclose(loader);
    ::close(objectFd);

    // The checks below clear ok without returning, so one run reports each difference it finds and
    // still prints its timings.
    bool ok = !failure.Failed();
    if (!ok)
        std::fprintf(stderr, "dsp_bench: the download ended with failure kind %d\n",
                     static_cast<int>(failure.Kind));
    // The text is matched literally, so it depends on the report writing an empty list with
    // exactly this spacing. Exactly one completed update is expected.
    if (report.find("\"violations\": []") == std::string::npos ||
        ReportNumber(report, "updates_completed") != 1) {
        std::fprintf(stderr, "dsp_bench: the radio saw something wrong:\n%s", report.c_str());
        ok = false;
    }
    if (!SameAs(ReadWhole(saveDir + "/loader.bin"), AsSent(loaderBytes))) {
        std::fprintf(stderr, "dsp_bench: the radio's loader differs from the S-record data\n");
        ok = false;
    }
    for (size_t k = 0; k < coff.sections.size(); ++k) {
        const std::string name = "page" + std::to_string(k + 1) + ".bin";
        // The same k picks the section and its generated data, while the file name counts from 1.
        if (!SameAs(ReadWhole(saveDir + "/" + name), AsSent(SectionData(coff.sections[k], k)))) {
            std::fprintf(stderr, "dsp_bench: the radio's %s differs from page %d's data\n",
                         name.c_str(), Pages[k]);
            ok = false;
        }
    }

    // The report counts from the radio's side: what it received is what the host sent.
    const double toRadio = static_cast<double>(ReportNumber(report, "bytes_received"));
    const double fromRadio = static_cast<double>(ReportNumber(report, "bytes_sent"));
    // The rate change went out at 19200 before the clock started.
    const double timedBytes = toRadio + fromRadio - RateChangeFrameBytes();
    // Each byte takes ten bit times: a start bit, eight data bits and a stop bit. 1,152,000 bytes
    // would take 100 s.
    const double wire = timedBytes * 10.0 / 115200;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);

    std::printf("DSP download, %zu-byte object file (pages 0, 5, 8) after a %d-word loader, "
                "virtual radio %s\n",
                object.size(), LoaderWords, paced ? "paced at the line rate" : "unpaced");
    if (busy.On())
        std::printf("  (processors kept awake by idle-priority busy processes)\n");
    std::printf("  %-40s %12.3f s\n", "wall, DspDownload", wall);
    std::printf("  %-40s %12.3f s (%.0f bytes at 115200: %.0f to the radio, %.0f from it)\n",
                "wire time", wire, timedBytes, toRadio - RateChangeFrameBytes(), fromRadio);
    std::printf("  %-40s %12.4f\n", "wall / wire", wall / wire);
    std::printf("  %-40s %12.3f s (%.1f%% of the wall)\n", "host processor time", cpu,
                100.0 * cpu / wall);
    std::printf("  %-40s %12ld kB\n", "peak memory (ru_maxrss)", usage.ru_maxrss);
    std::printf("  %-40s %12lld us / %lld us / %lld us\n", "host turnaround median / p99 / max",
                ReportNumber(report, "median"), ReportNumber(report, "p99"),
                ReportNumber(report, "max"));
    std::printf("  %-40s %12lld\n", "frames exchanged",
                ReportNumber(report, "frames_received") + ReportNumber(report, "frames_sent"));
    std::printf("  status texts:\n");
    for (size_t i = 0; i < g_Statuses.size(); ++i) {
        // The last status has no successor and lasts until the end of the download. Statuses at
        // 1.0 s and 4.5 s give the first one 3.5 s.
        const double end = i + 1 < g_Statuses.size() ? g_Statuses[i + 1].at : wall;
        std::printf("    %9.3f s %9.3f s  %s\n", g_Statuses[i].at, end - g_Statuses[i].at,
                    g_Statuses[i].text.c_str());
    }
    std::printf("  loader and pages in the radio equal what was sent: %s\n", ok ? "yes" : "NO");
    // Without pacing the wall time is not bound to the line rate, so the goal is left out. A
    // missed goal is printed but does not change the exit status.
    if (paced)
        std::printf("  goal: wall within 2%% of the wire time: %s\n",
                    wall <= 1.02 * wire ? "met" : "NOT met");
    std::fflush(stdout);
    return ok ? 0 : 1;
}
