// The host's own time per exchange in a whole update of the embedded set: the
// virtual radio, paced at the line rate, measures how long the host takes from
// its reply's last byte to the next request's first byte. brantwick-cli is set
// against a host of nothing but poll, read and write that replays the same
// frames, taken from an earlier run of brantwick-cli, against the same kind of
// radio: what the machine itself allows.
#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/AwakeProcessors.h"
#include "bench/support/BenchOptions.h"
#include "bench/support/PacedUpdate.h"
#include "bench/support/ReplayHost.h"

namespace {

using Clock = std::chrono::steady_clock;

// --replay-only clears Cli, which drops the paced runs; the recording run still needs the program
// at CliPath. That path is filled in by main before the options are parsed.
struct TOptions {
    int Count = 1;
    bool Awake = false;
    bool Cli = true;
    std::string Radio = VIRTUAL_RADIO_PATH;
    std::string CliPath;
    std::string Password = "pelican";
};

using TFigures = TUpdateFigures;

// One update by brantwick-cli; with `exchanges` the radio records the frames.
TFigures CliRun(const TOptions& options, const TSampleSet& set, bool paced,
                const std::string& exchanges = {}) {
    // Pacing is a parameter here and not an option, because one invocation needs both kinds: the
    // recording run is unpaced, the measured runs are paced.
    TCliUpdate run;
    run.Radio = options.Radio;
    run.Cli = options.CliPath;
    run.Password = options.Password;
    run.Paced = paced;
    run.RecordExchanges = exchanges;
    return RunCliUpdate(run, set);
}

// Hands the recorded frames to the plain host. The command line program has no part in this run,
// so CliPath and Password are not used.
TFigures ReplayRun(const TOptions& options, const TSampleSet& set,
                   const std::vector<TExchange>& exchanges) {
    return RunReplay(options.Radio, set, exchanges);
}

// The column widths must stay in step with the header line in main.
void Print(const TFigures& f) {
    std::printf("  %-24s %8.3f %8.3f %8lld %8lld %8lld %8lld  %s\n", f.Host.c_str(), f.Wall, f.Wire,
                f.Count, f.Median, f.P99, f.Max, f.Ok ? "ok" : "FAILED");
    if (!f.Problem.empty())
        std::printf("    %s\n", f.Problem.c_str());
    // Shows each row as soon as its run of several minutes is over, even when the output goes to a
    // file or a pipe.
    std::fflush(stdout);
}

// Median and range of one figure over the runs of one host.
void Summary(const char* host, const std::vector<TFigures>& runs, long long TFigures::*field,
             const char* name) {
    // Failed runs are left out, so the count printed at the end of the line can be lower than
    // --count.
    std::vector<long long> values;
    for (const TFigures& run : runs)
        if (run.Ok)
            values.push_back(run.*field);
    // With --replay-only the list for brantwick-cli is empty, and its summary calls print nothing.
    if (values.empty())
        return;
    std::sort(values.begin(), values.end());
    // After sorting, index size / 2 is the middle of an odd number of runs and the upper middle of
    // an even one: of two runs, the slower.
    std::printf("  %-24s %-10s median of runs %6lld us, range %lld to %lld us (%zu runs)\n", host,
                name, values[values.size() / 2], values.front(), values.back(), values.size());
}

// Returns 2, apart from the 1 that main gives for a failed run.
int Usage() {
    std::fputs("Usage: turnaround_bench [--count N] [--cli PATH] [--radio PATH] [--password TEXT]\n"
               "                        [--replay-only] [--awake]\n"
               "One unpaced brantwick-cli update records the frames of an update of the\n"
               "embedded set; then N times (default 1) a plain poll/read/write host replays\n"
               "them, and brantwick-cli updates, each against its own virtual radio paced at\n"
               "the line rate, which reports the host turnaround (its reply's last byte to\n"
               "the next request's first byte). About 6 minutes a run. --replay-only leaves\n"
               "out the paced brantwick-cli runs. --cli defaults to $BRANTWICK_CLI, else the\n"
               "build tree's. --awake keeps the processors from sleeping.\n",
               stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    TOptions options;
    options.CliPath = DefaultCliPath();
    // A count of 0 is refused because two empty lists would pass the final check and report
    // success without a measurement.
    if (!TBenchOptions()
             .Number("--count", options.Count)
             .Text("--cli", options.CliPath)
             .Text("--radio", options.Radio)
             .Text("--password", options.Password)
             .Flag("--replay-only", options.Cli, false)
             .Flag("--awake", options.Awake)
             .Parse(argc, argv) ||
        options.Count < 1)
        return Usage();
    // Lives until main returns, so the processors are kept awake through the recording run and all
    // the measured ones.
    const TAwakeProcessors busy(options.Awake);
    QCoreApplication application(argc, argv);
    TSampleSet set;
    if (!set.Load()) {
        std::fprintf(stderr, "turnaround_bench: cannot read the embedded attributes\n");
        return 1;
    }

    // Holds the recorded frames. The directory belongs to main's scope, so it is there both when
    // the radio writes the file and when it is read back.
    TTempDir scratch;
    const std::string recorded = scratch.File("exchanges.txt");
    // Unpaced, since only the order and content of the frames are wanted and the line rate would
    // add minutes. Its timing is neither printed nor summed up.
    const TFigures capture = CliRun(options, set, false, recorded);
    const std::vector<TExchange> exchanges = ReadExchanges(recorded);
    // Both conditions are needed: frames from an update that failed would replay a broken session,
    // and an empty list would leave the replay nothing to send.
    if (!capture.Ok || exchanges.empty()) {
        std::fprintf(stderr, "turnaround_bench: the recording run failed:%s\n",
                     capture.Problem.c_str());
        return 1;
    }
    // A frame with no reply bytes got no answer. The printout sets the answered ones against the
    // total.
    size_t answered = 0;
    for (const TExchange& exchange : exchanges)
        answered += exchange.ReplyBytes > 0 ? 1 : 0;

    std::printf("Host turnaround in an update of the embedded set, virtual radio paced at the "
                "line rate\n");
    std::printf("  %zu frames recorded from an unpaced brantwick-cli run, %zu of them answered\n",
                exchanges.size(), answered);
    std::printf("  (the replay sends the next frame at once where brantwick-cli waits out the "
                "erase pause)\n");
    if (busy.On())
        std::printf("  (processors kept awake by idle-priority busy processes)\n");
    std::printf("  %-24s %8s %8s %8s %8s %8s %8s\n", "host", "wall s", "wire s", "samples",
                "median", "p99", "max us");
    std::vector<TFigures> replays, clis;
    // Each pass does one replay and then one update, so a slow drift of the machine falls on both
    // hosts and not on one of them.
    for (int run = 0; run < options.Count; ++run) {
        replays.push_back(ReplayRun(options, set, exchanges));
        Print(replays.back());
        if (options.Cli) {
            clis.push_back(CliRun(options, set, true));
            Print(clis.back());
        }
    }
    Summary("poll/read/write replay", replays, &TFigures::Median, "median");
    Summary("poll/read/write replay", replays, &TFigures::P99, "p99");
    Summary("brantwick-cli", clis, &TFigures::Median, "median");
    Summary("brantwick-cli", clis, &TFigures::P99, "p99");
    // all_of is true for an empty list, so with --replay-only the replays alone decide. The
    // figures of the two hosts are not compared here; a slow host that finishes well still gives
    // exit status 0.
    const bool ok =
        std::all_of(replays.begin(), replays.end(), [](const TFigures& f) { return f.Ok; }) &&
        std::all_of(clis.begin(), clis.end(), [](const TFigures& f) { return f.Ok; });
    std::printf("  every run ended well and left the set in its radio: %s\n", ok ? "yes" : "NO");
    return ok ? 0 : 1;
}
