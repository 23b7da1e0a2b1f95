// Several radios updated at once, each by its own brantwick-cli process
// against its own virtual radio on a pseudo-terminal, paced at the line rate;
// beside one update run alone. Each run's wall time is set against the wire
// time of its bytes plus the erase pause, and the processor time of all the
// children is summed. Every run must exit 0 and leave the radio holding the
// embedded set.
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/AwakeProcessors.h"
#include "bench/support/BenchOptions.h"
#include "bench/support/CliProcess.h"
#include "bench/support/SampleSet.h"
#include "bench/support/WireTime.h"
#include "tests/support/RadioProcess.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// Joins both parts of a rusage time, so {2 s, 250000 us} gives 2.25.
double Seconds(const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

// Counts only children that have ended and been waited for, so main takes a reading before and
// after each round and subtracts. The virtual radios are children too, which is why this total is
// larger than the sum of CliCpu.
double ChildrenCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
}

// FNV-1a over 64 bits, with the multiplication wrapping on purpose. Used only to print a short
// fingerprint; main compares the images themselves byte for byte. Empty input gives back the
// starting value.
uint64_t Fnv1a(const std::string& bytes) {
    uint64_t hash = 0xcbf29ce484222325ull;
    for (const char c : bytes) {
        // The cast matters where char is signed: byte 0xff would otherwise widen to 64 one bits
        // and change the whole hash instead of its low byte.
        hash ^= static_cast<uint8_t>(c);
        hash *= 0x100000001b3ull;
    }
    return hash;
}

struct TOptions {
    int Count = 8;
    bool Paced = true;
    bool Awake = false;
    std::string Radio = VIRTUAL_RADIO_PATH;
    // Left empty here; main fills it from DefaultCliPath before parsing, so that --cli can
    // override it.
    std::string Cli;
    std::string Password = "pelican";
    int LimitSeconds = 1800;
};

// One update: a radio, a brantwick-cli process, and the scratch directory that
// holds the radio's report and images, the settings and the working files.
struct TRun {
    std::string Name;
    // Declared before Radio so that it is destroyed after it: the radio's object never outlives
    // the directory it was given.
    TTempDir Dir;
    std::unique_ptr<TRadioProcess> Radio;
    TCliProcess Cli;
    // Set by the run's waiter thread, or by RunTogether when the process could not start, and
    // polled by RunTogether. Being atomic it also makes TRun immovable, so runs are held and
    // passed by pointer.
    std::atomic<bool> Done{false};
    // Empty when the radio had not ended in the time RunTogether gave it, which Check reports as a
    // problem.
    std::optional<int> RadioExit;

    // Filled by Check.
    bool Ok = false;
    // Empty means the run is good. Ok is derived from it and has to be worked out again after each
    // later AddProblem.
    std::string Problem;
    double Wire = 0;
    double Ratio = 0;
    long long Resends = -1;
    std::string Image1, Image2;

    double Wall() const { return Cli.Wall(); }
    double CliCpu() const { return Cli.CpuSeconds(); }
};

// Has to succeed before StartCli, which takes the port from Radio->Device. An empty device name is
// how a failed start shows.
bool StartRadio(TRun& run, const TOptions& options) {
    run.Radio = std::make_unique<TRadioProcess>(options.Radio, run.Dir,
                                                options.Paced ? std::vector<std::string>{"--pace"}
                                                              : std::vector<std::string>{});
    if (run.Radio->Device.empty()) {
        std::fprintf(stderr, "parallel_bench: the virtual radio did not start (%s)\n",
                     options.Radio.c_str());
        return false;
    }
    return true;
}

// The settings path lies in the run's own directory, so runs going on at once share no settings
// file. The password is handed over apart from the argument list.
bool StartCli(TRun& run, const TOptions& options) {
    return StartCli(run.Cli, options.Cli,
                    {"update", "--port", run.Radio->Device, "--settings",
                     run.Dir.File("brantwick.ini"), "--json"},
                    run.Dir, options.Password);
}

// Starts every run's process as close together as the spawns allow and waits
// for all of them; one blocking wait per process, so each end is seen at once.
void RunTogether(std::vector<TRun*>& runs, const TOptions& options) {
    std::vector<std::thread> waiters;
    for (TRun* run : runs) {
        if (!StartCli(*run, options)) {
            // No waiter thread will exist for this run, so it is marked done here; otherwise the
            // loop below would never end.
            run->Done = true;
            continue;
        }
        waiters.emplace_back([run] {
            WaitForCli(run->Cli);
            run->Done = true;
        });
    }
    // The limit counts from the last spawn and is shared by all the runs, not granted to each.
    const auto deadline = Clock::now() + std::chrono::seconds(options.LimitSeconds);
    bool killed = false;
    // Goes on after the kill as well, until each waiter has seen its process end. The 50 ms poll
    // only delays leaving this loop; the waiters block on their processes independently.
    while (!std::all_of(runs.begin(), runs.end(), [](TRun* r) { return r->Done.load(); })) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (!killed && Clock::now() > deadline) {
            std::fprintf(stderr, "parallel_bench: over %d s; ending the runs still going\n",
                         options.LimitSeconds);
            // The pid test keeps kill from being called with 0, which would signal the benchmark's
            // own process group, or with a negative number, which addresses a group or more.
            for (TRun* run : runs)
                if (!run->Done && run->Cli.Pid > 0)
                    kill(run->Cli.Pid, SIGTERM);
            killed = true;
        }
    }
    // Joining first makes the exit status written by each waiter ready to read below.
    for (std::thread& t : waiters)
        t.join();
    // A radio ends by itself after the update's end message; one whose update
    // failed never will.
    const auto radioDeadline = Clock::now() + std::chrono::seconds(20);
    // The radios are waited for one after another against one deadline: if the first takes 6 s,
    // the second has about 14000 ms left. A negative remainder becomes 0, and the value fits an
    // int because it is at most 20000.
    for (TRun* run : runs) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(radioDeadline - Clock::now());
        run->RadioExit =
            run->Radio->Wait(run->Cli.Status == 0 ? std::max<int>(0, left.count()) : 0);
        if (!run->RadioExit)
            run->Radio->Terminate();
    }
}

// Folds each stretch of spaces and line ends into one space and drops leading ones, so "\n a\r\n
// b\n" becomes "a b " with one trailing space kept. Tabs pass through unchanged.
std::string OneLine(const std::string& text) {
    std::string line;
    for (const char c : text) {
        const bool space = c == '\n' || c == '\r' || c == ' ';
        if (!space)
            line += c;
        else if (!line.empty() && line.back() != ' ')
            line += ' ';
    }
    return line;
}

// Appends with "; " between entries, so one run can report several faults. It leaves Ok alone.
void AddProblem(TRun& run, const std::string& text) {
    run.Problem += (run.Problem.empty() ? "" : "; ") + text;
}

// Exit code, the radio's report, wire time and the images the radio kept.
void Check(TRun& run, double pauseSeconds) {
    run.Ok = true;
    if (run.Cli.Status != 0) {
        AddProblem(run, "exit " + std::to_string(run.Cli.Status));
        const std::string said = ReadWhole(run.Cli.Out) + ReadWhole(run.Cli.Err);
        if (!said.empty())
            AddProblem(run, "said: " + OneLine(said).substr(0, 300));
    }
    if (!run.RadioExit)
        AddProblem(run, "radio did not end after the update");
    const std::string report = ReadWhole(run.Dir.File("report.json"));
    run.Resends = ReportNumber(report, "resends");
    // The match is on exact text, spacing included, so an empty report counts as a problem too. A
    // single resend also fails the run, even if the update completed.
    if (report.find("\"violations\": []") == std::string::npos ||
        ReportNumber(report, "updates_completed") != 1 || run.Resends != 0)
        AddProblem(run, "the radio saw something wrong: " + OneLine(report).substr(0, 400));
    run.Wire = ReportWireSeconds(ReportNumber(report, "bytes_received"),
                                 ReportNumber(report, "bytes_sent"));
    // With 100 s on the wire, a 2 s pause and 107.1 s of wall time this is 107.1 / 102 = 1.05.
    // Without pacing it may fall below 1, since the radio does not hold to the line rate.
    run.Ratio = run.Wall() / (run.Wire + pauseSeconds);
    run.Image1 = ReadWhole(run.Dir.File("image1.bin"));
    run.Image2 = ReadWhole(run.Dir.File("image2.bin"));
    // Provisional: main may still add an image problem and then sets Ok again.
    run.Ok = run.Problem.empty();
}

std::string ImageText(const std::string& image) {
    // Room for the longest case: 20 digits of size, " B ", 16 hex digits and the end mark make 40.
    char text[48];
    std::snprintf(text, sizeof text, "%zu B %016llx", image.size(),
                  static_cast<unsigned long long>(Fnv1a(image)));
    return text;
}

void PrintRun(const TRun& run) {
    std::printf("  %-8s %9.3f %9.3f %9.4f %9.3f  %s  %s  %s\n", run.Name.c_str(), run.Wall(),
                run.Wire, run.Ratio, run.CliCpu(), ImageText(run.Image1).c_str(),
                ImageText(run.Image2).c_str(), run.Ok ? "ok" : "FAILED");
    if (!run.Problem.empty())
        std::printf("           %s\n", run.Problem.c_str());
}

int Usage() {
    std::fputs("Usage: parallel_bench [--count N] [--cli PATH] [--radio PATH] [--password TEXT]\n"
               "                      [--limit SECONDS] [--unpaced] [--awake]\n"
               "One brantwick-cli update alone, then N (default 8) at once, each against its own\n"
               "virtual radio paced at the line rate: wall time against wire time plus erase\n"
               "pause, and the processor time of all the children. --cli defaults to\n"
               "$BRANTWICK_CLI, else the build tree's brantwick-cli. --limit ends runs still\n"
               "going after that long (default 1800). --awake keeps the processors from sleeping\n"
               "(idle-priority busy processes).\n",
               stderr);
    // Distinct from 1, which main returns for a failed set-up or a failed run.
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    TOptions options;
    options.Cli = DefaultCliPath();
    // At least one run is required: further down the slowest run is dereferenced and the mean is
    // divided by the number of runs.
    if (!TBenchOptions()
             .Number("--count", options.Count)
             .Text("--cli", options.Cli)
             .Text("--radio", options.Radio)
             .Text("--password", options.Password)
             .Number("--limit", options.LimitSeconds)
             .Flag("--unpaced", options.Paced, false)
             .Flag("--awake", options.Awake)
             .Parse(argc, argv) ||
        options.Count < 1 || options.LimitSeconds < 1)
        return Usage();
    if (access(options.Cli.c_str(), X_OK) != 0) {
        std::fprintf(stderr, "parallel_bench: no brantwick-cli at %s (give --cli PATH)\n",
                     options.Cli.c_str());
        return 1;
    }
    // Lives until main returns, so the lone run and the parallel ones are measured under the same
    // conditions.
    const TAwakeProcessors busy(options.Awake);
    QCoreApplication application(argc, argv);

    // The pause the update waits out after the loader, for the embedded set's radio.
    TSampleSet set;
    if (!set.Load()) {
        std::fprintf(stderr, "parallel_bench: cannot read the embedded attributes\n");
        return 1;
    }
    const int radioType = set.RadioType;
    const double pauseSeconds = set.PauseSeconds;

    // One alone first.
    TRun single;
    single.Name = "alone";
    const double singleCpuStart = ChildrenCpuSeconds();
    if (!StartRadio(single, options))
        return 1;
    std::vector<TRun*> alone{&single};
    // The span starts with the radio already up and, since RunTogether also waits for the radio,
    // includes the radio's own ending. It therefore differs from single.Wall() and serves only the
    // processor share.
    const auto singleStart = Clock::now();
    RunTogether(alone, options);
    const double singleSpan = Seconds(Clock::now() - singleStart);
    const double singleCpu = ChildrenCpuSeconds() - singleCpuStart;
    Check(single, pauseSeconds);
    // The single run's images must be the embedded set itself.
    if (const std::string images = set.ImagesProblem(single.Dir); !images.empty())
        AddProblem(single, images);
    single.Ok = single.Problem.empty();

    // Then all at once, every radio up before the first process starts.
    std::vector<std::unique_ptr<TRun>> runs;
    // Plain pointers into runs, which owns the objects. They stay valid while runs grows, because
    // only the unique_ptrs move.
    std::vector<TRun*> together;
    const double parallelCpuStart = ChildrenCpuSeconds();
    for (int i = 0; i < options.Count; ++i) {
        runs.push_back(std::make_unique<TRun>());
        runs.back()->Name = "radio " + std::to_string(i + 1);
        if (!StartRadio(*runs.back(), options))
            return 1;
        together.push_back(runs.back().get());
    }
    const auto parallelStart = Clock::now();
    RunTogether(together, options);
    const double parallelSpan = Seconds(Clock::now() - parallelStart);
    const double parallelCpu = ChildrenCpuSeconds() - parallelCpuStart;
    double parallelCliCpu = 0;
    for (TRun* run : together) {
        Check(*run, pauseSeconds);
        // The lone run was checked against the embedded set, so equality with it carries that
        // check over. Should the lone run's images be wrong, single.Ok already makes the overall
        // result fail.
        if (run->Image1 != single.Image1 || run->Image2 != single.Image2)
            AddProblem(*run, "images differ from the single run's");
        run->Ok = run->Problem.empty();
        parallelCliCpu += run->CliCpu();
    }

    std::printf("brantwick-cli update of the embedded sample set, virtual radios %s\n",
                options.Paced ? "paced at the line rate" : "unpaced");
    std::printf("  cli %s\n", options.Cli.c_str());
    if (busy.On())
        std::printf("  (processors kept awake by idle-priority busy processes)\n");
    std::printf("  erase pause %.3f s (radio type %d, %d ticks); ratio = wall / (wire + pause)\n",
                pauseSeconds, radioType, set.PauseTicks);
    std::printf("  %-8s %9s %9s %9s %9s  %-27s %-27s\n", "run", "wall s", "wire s", "ratio",
                "cli cpu s", "image1 (loader) size fnv", "image2 (code) size fnv");
    PrintRun(single);
    for (const TRun* run : together)
        PrintRun(*run);

    // On a tie the first run is named.
    const auto slowest = std::max_element(together.begin(), together.end(),
                                          [](TRun* a, TRun* b) { return a->Ratio < b->Ratio; });
    const double slowestRatio = (*slowest)->Ratio;
    double sumRatio = 0;
    for (const TRun* run : together)
        sumRatio += run->Ratio;
    std::printf("  %-50s %9.4f (%s)\n", "slowest ratio of the parallel runs", slowestRatio,
                (*slowest)->Name.c_str());
    std::printf("  %-50s %9.4f\n", "mean ratio of the parallel runs", sumRatio / together.size());
    std::printf("  %-50s %9.4f\n", "single run's ratio", single.Ratio);
    // With a lone ratio of 1.02 and a slowest of 1.05 this prints +2.94%, and the goal below is
    // met because 1.05 * 1.02 = 1.071.
    std::printf("  %-50s %+8.2f%%\n", "slowest against single",
                100.0 * (slowestRatio / single.Ratio - 1.0));
    // The share is of one processor, so 12 s over a 60 s span is 20.0%, and work spread over
    // several processors can exceed 100%.
    std::printf("  %-50s %9.3f s over %.3f s (%.1f%% of one processor)\n",
                "processor time, alone (all children)", singleCpu, singleSpan,
                100.0 * singleCpu / singleSpan);
    std::printf("    %-48s %9.3f s\n", "of it brantwick-cli", single.CliCpu());
    std::printf("  %-50s %9.3f s over %.3f s (%.1f%% of one processor)\n",
                "processor time, all at once (all children)", parallelCpu, parallelSpan,
                100.0 * parallelCpu / parallelSpan);
    std::printf("    %-48s %9.3f s\n", "of it brantwick-cli", parallelCliCpu);
    const bool allOk =
        single.Ok && std::all_of(together.begin(), together.end(), [](TRun* r) { return r->Ok; });
    std::printf("  every run exited 0 and left the set in its radio: %s\n", allOk ? "yes" : "NO");
    if (options.Paced)
        std::printf("  goal: slowest within 5%% of the single run's ratio: %s\n",
                    slowestRatio <= 1.05 * single.Ratio ? "met" : "NOT met");
    std::fflush(stdout);
    // Only correctness decides the exit code: a missed 5% goal is printed but still returns 0.
    return allOk ? 0 : 1;
}
