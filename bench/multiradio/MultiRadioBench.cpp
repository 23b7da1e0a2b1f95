// A bench of radios updated by one call: eight virtual radios (by default),
// each on its own pseudo-terminal and paced at the line rate, updated by one
// `brantwick-cli update --port P1 ... --port P8 --json`, which runs a child
// process per radio. Beside it one single-port update alone. Each radio's
// time is set against the lone update's (both as wall time over wire time
// plus erase pause); the processor time of the parent and its children is
// taken as a share of one processor over the run, and their memory is
// sampled every 100 ms. Every radio must end holding the embedded set.
#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/AwakeProcessors.h"
#include "bench/support/BenchOptions.h"
#include "bench/support/CliProcess.h"
#include "bench/support/SampleSet.h"
#include "bench/support/WindowBench.h"
#include "bench/support/WireTime.h"
#include "qt/Assembly.h"
#include "tests/support/RadioProcess.h"
#include "tests/support/WindowControls.h"
#include "window/BenchWindow.h"
#include "window/MainWindow.h"

namespace {

using Clock = std::chrono::steady_clock;

struct TOptions {
    int Count = 8;
    bool Paced = true;
    bool Awake = false;
    bool Window = false;
    std::string Radio = VIRTUAL_RADIO_PATH;
    std::string Cli;
    std::string Password = "pelican";
    int LimitSeconds = 1800;
};

// Memory of a process tree, sampled from /proc.
struct TMemory {
    long long RssKb = 0;
    long long PssKb = 0;
    int Processes = 0;
};

// The field `name:` of a /proc file in kB, or -1.
long long ProcKilobytes(const std::string& path, const std::string& name) {
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(name + ":", 0) == 0)
            return std::atoll(line.c_str() + name.size() + 1);
    return -1;
}

// `root` and every process below it, found through each process's parent.
std::vector<pid_t> ProcessTree(pid_t root) {
    std::multimap<pid_t, pid_t> children;
    if (DIR* proc = opendir("/proc")) {
        while (const dirent* entry = readdir(proc)) {
            const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
            if (pid <= 0)
                continue;
            std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
            std::string text((std::istreambuf_iterator<char>(stat)), {});
            // The name in parentheses may hold spaces; the parent follows the state.
            const size_t close = text.rfind(')');
            if (close == std::string::npos)
                continue;
            std::istringstream rest(text.substr(close + 1));
            char state = 0;
            pid_t parent = 0;
            rest >> state >> parent;
            children.emplace(parent, pid);
        }
        closedir(proc);
    }
    std::vector<pid_t> tree{root};
    for (size_t i = 0; i < tree.size(); ++i) {
        const auto [begin, end] = children.equal_range(tree[i]);
        for (auto it = begin; it != end; ++it)
            tree.push_back(it->second);
    }
    return tree;
}

// Samples the tree under a process every 100 ms while it lives and keeps
// the highest sums. `skip` (the virtual radios) are left out.
class TMemorySampler {
  public:
    TMemorySampler(pid_t root, std::vector<pid_t> skip)
        : m_Root(root), m_Skip(std::move(skip)), m_Thread([this] { Run(); }) {}
    ~TMemorySampler() { Stop(); }
    TMemorySampler(const TMemorySampler&) = delete;
    TMemorySampler& operator=(const TMemorySampler&) = delete;

    void Stop() {
        m_Stop = true;
        if (m_Thread.joinable())
            m_Thread.join();
    }
    TMemory PeakRss() const { return m_PeakRss; }
    TMemory PeakPss() const { return m_PeakPss; }
    int Samples() const { return m_Samples; }
    // The sampling thread's own processor time, once stopped: a walk over
    // every process of the machine ten times a second, the benchmark's cost
    // and not the program's, though it runs in the window's process.
    double CpuSeconds() const { return m_CpuSeconds; }

  private:
    void Run() {
        while (!m_Stop) {
            TMemory now;
            for (const pid_t pid : ProcessTree(m_Root)) {
                if (std::find(m_Skip.begin(), m_Skip.end(), pid) != m_Skip.end())
                    continue;
                const std::string rollup = "/proc/" + std::to_string(pid) + "/smaps_rollup";
                const long long rss = ProcKilobytes(rollup, "Rss");
                const long long pss = ProcKilobytes(rollup, "Pss");
                if (rss < 0 || pss < 0)
                    continue; // ended between the listing and the reading
                now.RssKb += rss;
                now.PssKb += pss;
                ++now.Processes;
            }
            ++m_Samples;
            if (now.RssKb > m_PeakRss.RssKb)
                m_PeakRss = now;
            if (now.PssKb > m_PeakPss.PssKb)
                m_PeakPss = now;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        timespec used{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &used);
        m_CpuSeconds = static_cast<double>(used.tv_sec) + static_cast<double>(used.tv_nsec) / 1e9;
    }

    pid_t m_Root;
    std::vector<pid_t> m_Skip;
    std::atomic<bool> m_Stop{false};
    TMemory m_PeakRss, m_PeakPss;
    int m_Samples = 0;
    double m_CpuSeconds = 0;
    std::thread m_Thread; // last: it starts once the rest is in place
};

// One radio's update as the driver saw it end.
struct TRadioResult {
    std::string Outcome;
    int ExitCode = -1;
    double Duration = 0; // durationSeconds of its result
};

// What a driver hands back after all the radios have ended.
struct TDriven {
    bool Started = false;
    int ExitCode = -1;
    double Wall = 0;       // the whole call
    double CpuSeconds = 0; // our processes only, not the virtual radios
    // With the window: its own share of CpuSeconds (its process less the
    // memory sampling), the rest being its children's; -1 without a window.
    double WindowCpuSeconds = -1;
    double SamplerCpuSeconds = 0; // left out of CpuSeconds
    TMemory PeakRss, PeakPss;
    int MemorySamples = 0;
    double LongestGapMs = -1;         // the window's event loop; -1 without a window
    std::vector<TRadioResult> Radios; // in the order of the devices
    std::string Problem;
};

TRadioResult ResultOf(const QJsonObject& object) {
    return {object.value("outcome").toString().toStdString(), object.value("exitCode").toInt(-1),
            object.value("durationSeconds").toDouble(-1)};
}

// One brantwick-cli call with a --port for each device. A single device runs
// in the call's own process; several run as its children.
TDriven DriveWithCli(const TOptions& options, const std::vector<std::string>& devices,
                     const std::vector<pid_t>& radios, const TTempDir& dir) {
    TDriven driven;
    std::vector<std::string> arguments{"update"};
    for (const std::string& device : devices)
        arguments.insert(arguments.end(), {"--port", device});
    // A private, empty settings file: the user's own never binds these ports.
    std::ofstream(dir.File("brantwick.ini")).flush();
    arguments.insert(arguments.end(), {"--settings", dir.File("brantwick.ini"), "--json"});

    TCliProcess cli;
    if (!StartCli(cli, options.Cli, arguments, dir, options.Password)) {
        driven.Problem = "cannot start " + options.Cli;
        return driven;
    }
    driven.Started = true;
    TMemorySampler memory(cli.Pid, radios);
    std::atomic<bool> done{false};
    std::thread limit([&] {
        const auto deadline = Clock::now() + std::chrono::seconds(options.LimitSeconds);
        while (!done && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (!done) {
            std::fprintf(stderr, "multiradio_bench: over %d s; stopping the call\n",
                         options.LimitSeconds);
            kill(cli.Pid, SIGTERM);
        }
    });
    // wait4's figures hold the call and every child it waited for.
    WaitForCli(cli);
    done = true;
    limit.join();
    memory.Stop();
    driven.ExitCode = cli.Status;
    driven.Wall = cli.Wall();
    driven.CpuSeconds = cli.CpuSeconds();
    driven.PeakRss = memory.PeakRss();
    driven.PeakPss = memory.PeakPss();
    driven.MemorySamples = memory.Samples();

    const std::string out = ReadWhole(cli.Out);
    QJsonParseError error{};
    const QJsonObject result =
        QJsonDocument::fromJson(QByteArray::fromStdString(out), &error).object();
    if (error.error != QJsonParseError::NoError) {
        driven.Problem = "no JSON result: " + ReadWhole(cli.Err).substr(0, 300);
        return driven;
    }
    if (devices.size() == 1) {
        driven.Radios.push_back(ResultOf(result));
    } else {
        for (const QJsonValue value : result.value("results").toArray())
            driven.Radios.push_back(ResultOf(value.toObject()));
    }
    return driven;
}

double ProcessorSeconds(int who) {
    rusage usage{};
    getrusage(who, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The window's bench view, in this process (offscreen), COM n bound to the
// n-th device: its radios' processes are this process's children, the
// memory is sampled from here down. The event loop's health is the longest
// gap between the ticks of a 10 ms timer while the radios run.
TDriven DriveWithWindow(const TOptions& options, const std::vector<std::string>& devices,
                        const std::vector<pid_t>& radios, const TTempDir& dir) {
    TDriven driven;
    const std::string file = dir.File("brantwick.ini");
    {
        std::ofstream ini(file);
        ini << "[Ports]\n";
        for (size_t i = 0; i < devices.size(); ++i)
            ini << "COM" << i + 1 << "=" << devices[i] << "\n";
    }
    setenv("BRANTWICK_CLI", options.Cli.c_str(), 1);
    TAssembly assembly(QString::fromStdString(file));
    TBoxRecorder boxes;
    boxes.Dialogs.OnPassword = [&](TPasswordDialog& dialog) {
        TPasswordControls(dialog).Field->setText(QString::fromStdString(options.Password));
        dialog.accept();
    };
    TMainWindow form(assembly, "/opt/brantwick/brantwick", &boxes.Dialogs);
    form.ShowBench();
    TBenchWindow& bench = *form.Bench();
    const TBenchControls controls(bench);
    for (size_t i = 0; i < devices.size(); ++i)
        controls.Tick(static_cast<int>(i) + 1);

    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(10);
    Clock::time_point lastTick = Clock::now();
    double longestGapMs = 0;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const Clock::time_point now = Clock::now();
        longestGapMs = std::max(longestGapMs,
                                std::chrono::duration<double, std::milli>(now - lastTick).count());
        lastTick = now;
    });
    // Only processes that ended and were waited for count as children: the
    // radios still run until the driver returns.
    const double selfBefore = ProcessorSeconds(RUSAGE_SELF);
    const double childrenBefore = ProcessorSeconds(RUSAGE_CHILDREN);
    TMemorySampler memory(getpid(), radios);
    const Clock::time_point start = Clock::now();
    controls.Start->click();
    driven.Started = bench.Running();
    lastTick = Clock::now();
    ticker.start();
    const Clock::time_point deadline = start + std::chrono::seconds(options.LimitSeconds);
    // Waits for events (the ticker's among them) rather than spinning.
    while (bench.Running() && Clock::now() < deadline)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    ticker.stop();
    if (bench.Running()) {
        std::fprintf(stderr, "multiradio_bench: over %d s; stopping the bench\n",
                     options.LimitSeconds);
        controls.StopAll->click();
        ticker.start();
        while (bench.Running())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        ticker.stop();
    }
    driven.Wall = std::chrono::duration<double>(Clock::now() - start).count();
    memory.Stop();
    driven.SamplerCpuSeconds = memory.CpuSeconds();
    driven.WindowCpuSeconds = ProcessorSeconds(RUSAGE_SELF) - selfBefore - driven.SamplerCpuSeconds;
    driven.CpuSeconds =
        driven.WindowCpuSeconds + ProcessorSeconds(RUSAGE_CHILDREN) - childrenBefore;
    driven.PeakRss = memory.PeakRss();
    driven.PeakPss = memory.PeakPss();
    driven.MemorySamples = memory.Samples();
    driven.LongestGapMs = longestGapMs;
    const TRadioBench* ran = bench.Radios();
    if (!ran) {
        driven.Problem = "the bench started no radio";
        for (const std::string& box : boxes.Boxes)
            driven.Problem += "; " + box;
        return driven;
    }
    driven.ExitCode = ExitCodeFor(ran->CombinedOutcome());
    for (size_t i = 0; i < devices.size(); ++i) {
        const std::string name = "COM" + std::to_string(i + 1);
        for (size_t j = 0; j < ran->Count(); ++j)
            if (ran->Radio(j).Port().Name == name)
                driven.Radios.push_back(ResultOf(ran->Radio(j).Result()));
    }
    return driven;
}

// How the radios are driven: one brantwick-cli call, or the window's bench
// view; the figures are the same.
using TDriver = TDriven (*)(const TOptions&, const std::vector<std::string>&,
                            const std::vector<pid_t>&, const TTempDir&);

// One radio of the bench, checked against its report and the set.
struct TRadioRun {
    std::string Name;
    TTempDir Dir;
    std::unique_ptr<TRadioProcess> Radio;
    TRadioResult Result;
    double Wire = 0;
    double Ratio = 0;
    long long TurnaroundMedian = -1, TurnaroundP99 = -1; // us, as the radio saw the host
    std::string Problem;
};

void Check(TRadioRun& run, const TSampleSet& set) {
    auto problem = [&run](const std::string& text) {
        run.Problem += (run.Problem.empty() ? "" : "; ") + text;
    };
    if (run.Result.Outcome != "success" || run.Result.ExitCode != 0)
        problem("outcome " + run.Result.Outcome + ", exit " + std::to_string(run.Result.ExitCode));
    if (!run.Radio->Wait(run.Result.ExitCode == 0 ? 20000 : 0)) {
        run.Radio->Terminate();
        problem("radio did not end after the update");
    }
    const std::string report = ReadWhole(run.Dir.File("report.json"));
    if (report.find("\"violations\": []") == std::string::npos ||
        ReportNumber(report, "updates_completed") != 1 || ReportNumber(report, "resends") != 0)
        problem("the radio saw something wrong");
    if (const std::string images = set.ImagesProblem(run.Dir); !images.empty())
        problem(images);
    run.Wire = ReportWireSeconds(ReportNumber(report, "bytes_received"),
                                 ReportNumber(report, "bytes_sent"));
    run.Ratio = run.Result.Duration / (run.Wire + set.PauseSeconds);
    run.TurnaroundMedian = ReportNumber(report, "median");
    run.TurnaroundP99 = ReportNumber(report, "p99");
}

// Radios up, the driver's call, every radio checked. False when a radio
// would not start.
bool RunBench(const TOptions& options, TDriver drive, const TSampleSet& set,
              std::vector<std::unique_ptr<TRadioRun>>& runs, TDriven& driven, int count,
              const std::string& name) {
    std::vector<std::string> devices;
    std::vector<pid_t> radios;
    for (int i = 0; i < count; ++i) {
        auto run = std::make_unique<TRadioRun>();
        run->Name = count == 1 ? name : name + " " + std::to_string(i + 1);
        run->Radio = std::make_unique<TRadioProcess>(
            options.Radio, run->Dir,
            options.Paced ? std::vector<std::string>{"--pace"} : std::vector<std::string>{});
        if (run->Radio->Device.empty()) {
            std::fprintf(stderr, "multiradio_bench: the virtual radio did not start (%s)\n",
                         options.Radio.c_str());
            return false;
        }
        devices.push_back(run->Radio->Device);
        radios.push_back(run->Radio->Pid());
        runs.push_back(std::move(run));
    }
    TTempDir dir;
    driven = drive(options, devices, radios, dir);
    for (size_t i = 0; i < runs.size(); ++i) {
        if (i < driven.Radios.size())
            runs[i]->Result = driven.Radios[i];
        Check(*runs[i], set);
    }
    return true;
}

void PrintRun(const TRadioRun& run, double loneRatio) {
    std::printf("  %-10s %10.3f %9.3f %9.4f %+8.2f%% %6lld %6lld  %-8s %s\n", run.Name.c_str(),
                run.Result.Duration, run.Wire, run.Ratio, 100.0 * (run.Ratio / loneRatio - 1.0),
                run.TurnaroundMedian, run.TurnaroundP99, run.Result.Outcome.c_str(),
                run.Problem.empty() ? "ok" : run.Problem.c_str());
}

void PrintCall(const char* what, const TDriven& driven) {
    std::printf("  %s: exit %d, wall %.3f s\n", what, driven.ExitCode, driven.Wall);
    std::printf("    %-46s %9.3f s = %.1f%% of one processor\n",
                "processor time, call and its children", driven.CpuSeconds,
                100.0 * driven.CpuSeconds / std::max(driven.Wall, 1e-9));
    if (driven.WindowCpuSeconds >= 0) {
        const double wall = std::max(driven.Wall, 1e-9);
        std::printf("      %-44s %9.3f s = %.1f%%\n", "the window's process",
                    driven.WindowCpuSeconds, 100.0 * driven.WindowCpuSeconds / wall);
        std::printf("      %-44s %9.3f s = %.1f%%\n", "its children (brantwick-cli)",
                    driven.CpuSeconds - driven.WindowCpuSeconds,
                    100.0 * (driven.CpuSeconds - driven.WindowCpuSeconds) / wall);
        std::printf("      %-44s %9.3f s = %.1f%% (left out)\n",
                    "the benchmark's memory sampling in it", driven.SamplerCpuSeconds,
                    100.0 * driven.SamplerCpuSeconds / wall);
    }
    std::printf("    %-46s %9.1f MB RSS (%d processes); %.1f MB PSS (%d processes)\n",
                "peak memory, call and its children", driven.PeakRss.RssKb / 1024.0,
                driven.PeakRss.Processes, driven.PeakPss.PssKb / 1024.0, driven.PeakPss.Processes);
    std::printf("    %-46s %9d\n", "memory samples (every 100 ms)", driven.MemorySamples);
    if (driven.LongestGapMs >= 0)
        std::printf("    %-46s %9.1f ms\n", "longest gap between 10 ms ticks of the window",
                    driven.LongestGapMs);
    if (!driven.Problem.empty())
        std::printf("    %s\n", driven.Problem.c_str());
}

int Usage() {
    std::fputs("Usage: multiradio_bench [--count N] [--cli PATH] [--radio PATH] [--password TEXT]\n"
               "                        [--limit SECONDS] [--unpaced] [--awake] [--window]\n"
               "One brantwick-cli update alone, then one call updating N radios (default 8), each\n"
               "a virtual radio on its own pseudo-terminal paced at the line rate: each radio's\n"
               "wall time over wire time plus erase pause against the lone update's (goal within\n"
               "5%), processor time of the call and its children as a share of one processor\n"
               "(goal under 25%), their peak memory (goal under 200 MB). --cli defaults to\n"
               "$BRANTWICK_CLI, else the build tree's. --limit stops a call still going after\n"
               "that long (default 1800). --awake keeps the processors from sleeping. --window\n"
               "drives the window's bench view (offscreen) instead of brantwick-cli, and adds\n"
               "the longest gap between the window's 10 ms timer ticks (goal under 50 ms).\n",
               stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    TOptions options;
    options.Cli = DefaultCliPath();
    if (!TBenchOptions()
             .Number("--count", options.Count)
             .Text("--cli", options.Cli)
             .Text("--radio", options.Radio)
             .Text("--password", options.Password)
             .Number("--limit", options.LimitSeconds)
             .Flag("--unpaced", options.Paced, false)
             .Flag("--awake", options.Awake)
             .Flag("--window", options.Window)
             .Parse(argc, argv) ||
        options.Count < 2 || options.LimitSeconds < 1)
        return Usage();
    const TDriver drive = options.Window ? DriveWithWindow : DriveWithCli;
    if (access(options.Cli.c_str(), X_OK) != 0) {
        std::fprintf(stderr, "multiradio_bench: no brantwick-cli at %s (give --cli PATH)\n",
                     options.Cli.c_str());
        return 1;
    }
    const TAwakeProcessors busy(options.Awake);
    if (options.Window && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    TSampleSet set;
    if (!set.Load()) {
        std::fprintf(stderr, "multiradio_bench: cannot read the embedded attributes\n");
        return 1;
    }
    // The history records go to a scratch data folder, not the user's.
    TTempDir data;
    setenv("XDG_DATA_HOME", data.Path().c_str(), 1);

    std::vector<std::unique_ptr<TRadioRun>> lone, bench;
    TDriven loneCall, benchCall;
    if (!RunBench(options, drive, set, lone, loneCall, 1, "alone") ||
        !RunBench(options, drive, set, bench, benchCall, options.Count, "radio"))
        return 1;
    const TRadioRun& single = *lone.front();

    std::printf("Update of the embedded sample set on %d radios by %s, virtual radios %s\n",
                options.Count,
                options.Window ? "the window's bench view" : "one brantwick-cli call",
                options.Paced ? "paced at the line rate" : "unpaced");
    std::printf("  cli %s\n", options.Cli.c_str());
    if (busy.On())
        std::printf("  (processors kept awake by idle-priority busy processes)\n");
    std::printf("  erase pause %.3f s (radio type %d, %d ticks); ratio = duration / (wire + "
                "pause)\n",
                set.PauseSeconds, set.RadioType, set.PauseTicks);
    std::printf("  %-10s %10s %9s %9s %9s %6s %6s  %-8s\n", "radio", "duration s", "wire s",
                "ratio", "vs alone", "median", "p99", "outcome");
    std::printf("  (median, p99: host turnaround in us, as each radio saw it)\n");
    PrintRun(single, single.Ratio);
    for (const auto& run : bench)
        PrintRun(*run, single.Ratio);
    PrintCall("alone", loneCall);
    PrintCall("bench", benchCall);

    const auto slowest =
        std::max_element(bench.begin(), bench.end(),
                         [](const auto& a, const auto& b) { return a->Ratio < b->Ratio; });
    const double slowestAgainst = 100.0 * ((*slowest)->Ratio / single.Ratio - 1.0);
    const double cpuShare = 100.0 * benchCall.CpuSeconds / std::max(benchCall.Wall, 1e-9);
    const double peakMb = benchCall.PeakRss.RssKb / 1024.0;
    const bool allOk = single.Problem.empty() && loneCall.ExitCode == 0 &&
                       benchCall.ExitCode == 0 &&
                       benchCall.Radios.size() == static_cast<size_t>(options.Count) &&
                       std::all_of(bench.begin(), bench.end(),
                                   [](const auto& run) { return run->Problem.empty(); });
    std::printf("  %-50s %+8.2f%% (%s)\n", "slowest radio against the lone update", slowestAgainst,
                (*slowest)->Name.c_str());
    std::printf("  every call exited 0, %d success results, every radio holds the set: %s\n",
                options.Count, allOk ? "yes" : "NO");
    if (options.Paced)
        std::printf("  goal: every radio within 5%% of the lone update: %s\n",
                    slowestAgainst <= 5.0 ? "met" : "NOT met");
    // The bench view is held to more than the command line: its window
    // drives the same children and must add little to them.
    const double cpuGoal = options.Window ? 15.0 : 25.0;
    std::printf("  goal: processor time under %.0f%% of one processor: %s\n", cpuGoal,
                cpuShare < cpuGoal ? "met" : "NOT met");
    std::printf("  goal: peak memory (sum of RSS) under 200 MB: %s\n",
                peakMb < 200.0 ? "met" : "NOT met");
    if (options.Window)
        std::printf("  goal: the window's event loop never blocked over 50 ms: %s\n",
                    benchCall.LongestGapMs < 50.0 ? "met" : "NOT met");
    std::fflush(stdout);
    return allOk ? 0 : 1;
}
