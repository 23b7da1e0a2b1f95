// Both images of a flash update sent to the virtual radio over a pseudo-
// terminal through the real port component; the erase pause is left out.
#include <sys/resource.h>

#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "download/BlockTransfer.h"
#include "tests/support/PtyLink.h"
#include "tests/support/RadioProcess.h"
#include "tests/support/SampleImage.h"

namespace {

// Message 42 goes out at 19200 before the timed part.
constexpr long long RateChangeFrameBytes = 8;

// User plus system time of this process, without the radio's, which runs separately. Callers
// subtract two readings.
double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The temporary file has no name to clean up and vanishes when it is closed. The rewind lets
// DownloadImage read from the first record.
std::FILE* ImageFile(int words) {
    std::FILE* file = std::tmpfile();
    std::fputs(MakeImage(words).c_str(), file);
    std::rewind(file);
    return file;
}

// state.range(0): paced (1) or not; range(1): data words of the code image.
void BM_TwoStageUpdate(benchmark::State& state) {
    const bool paced = state.range(0) != 0;
    const int codeWords = static_cast<int>(state.range(1));
    const int loaderWords = 4096;
    // Each started run of 128 words counts as two blocks. The loader's 4096 words make 64; 32768
    // code words add 512, for 576 in all, and 131072 add 2048, for 2112.
    const long long blocks = 2 * ((loaderWords + 127) / 128) + 2 * ((codeWords + 127) / 128);
    // Sums over the iterations, turned into means or ratios after the loop.
    double wall = 0, cpu = 0, wire = 0, turnaroundUs = 0, turnaroundP99Us = 0, turnarounds = 0;
    for (auto _ : state) {
        // A fresh folder and radio for each iteration, so the report read below covers a single
        // update.
        TTempDir dir;
        std::FILE* loader = ImageFile(loaderWords);
        std::FILE* code = ImageFile(codeWords);
        TTransferFailure failure;
        {
            TRadioProcess radio(VIRTUAL_RADIO_PATH, dir,
                                paced ? std::vector<std::string>{"--pace"}
                                      : std::vector<std::string>{});
            TPtyLink pty(radio.Device);
            // Let the rate change land before the clock starts.
            pty.pump.DelayTicks(2);
            // From here to stop is the measured part; making the images, starting the radio and
            // reading its report stay outside it.
            const double cpuStart = CpuSeconds();
            const auto start = std::chrono::steady_clock::now();
            TSilentObserver observer;
            TBlockTransfer transfer(pty.link, observer, FlashTransferPolicy);
            AddWatchdog(pty.link, DownloadWatchdogTicks);
            failure = DownloadImage(transfer, loader, false);
            // The code image is sent only after the loader has gone through, over the same
            // transfer object.
            if (!failure.Failed())
                failure = DownloadImage(transfer, code, true);
            const auto stop = std::chrono::steady_clock::now();
            const double seconds = std::chrono::duration<double>(stop - start).count();
            wall += seconds;
            cpu += CpuSeconds() - cpuStart;
            // The benchmark is registered with UseManualTime, so this is the time it reports; each
            // iteration that completes must set it.
            state.SetIterationTime(seconds);
            RemoveWatchdog(pty.link);
            pty.pump.DelayTicks(4);
            radio.Wait(5000);
            const std::string report = ReadWhole(dir.File("report.json"));
            const long long bytes = ReportNumber(report, "bytes_received") +
                                    ReportNumber(report, "bytes_sent") - RateChangeFrameBytes;
            wire += static_cast<double>(bytes) * 10.0 / 115200.0;
            // Medians are added here and divided by the iterations later, so the counter is a mean
            // of medians, not the median of all turnarounds. The p99 below is treated alike.
            turnaroundUs += static_cast<double>(ReportNumber(report, "median"));
            turnaroundP99Us += static_cast<double>(ReportNumber(report, "p99"));
            turnarounds += static_cast<double>(ReportNumber(report, "count"));
            if (report.find("\"violations\": []") == std::string::npos)
                state.SkipWithError("the radio reported a protocol violation");
        }
        // Closed before the failure check, so the break below leaves no stream open.
        std::fclose(loader);
        std::fclose(code);
        if (failure.Failed()) {
            state.SkipWithError("the update failed");
            break;
        }
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["blocks"] = static_cast<double>(blocks);
    // wall covers n updates, so the blocks are multiplied by n: 576 blocks, 2 iterations and 20 s
    // give 57.6.
    state.counters["blocks_per_s"] = static_cast<double>(blocks) * n / wall;
    state.counters["wire_s"] = wire / n;
    // A ratio of the two sums, so longer iterations weigh more. It can be near 1 only from above
    // when paced; unpaced runs are not held to the line rate.
    state.counters["wall_over_wire"] = wall / wire;
    // The host's time from a reply's last byte to its next byte, as the radio saw it.
    state.counters["turnaround_median_us"] = turnaroundUs / n;
    state.counters["turnaround_p99_us"] = turnaroundP99Us / n;
    state.counters["turnarounds"] = turnarounds / n;
    state.counters["cpu_pct_of_wall"] = 100.0 * cpu / wall;
    rusage usage{};
    // The peak is the process's since it started, so a later argument set also carries the peak of
    // an earlier one.
    getrusage(RUSAGE_SELF, &usage);
    state.counters["maxrss_kB"] = static_cast<double>(usage.ru_maxrss);
}
BENCHMARK(BM_TwoStageUpdate)
    ->ArgNames({"paced", "code_words"})
    ->Args({1, 32768})
    ->Args({0, 131072})
    ->Iterations(2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Made before any benchmark runs and kept until all have ended, as the Qt parts of the link
    // need an application object.
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
