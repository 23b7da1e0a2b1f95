// A paced update's host time per exchange while another process holds the
// history file's write lock for the whole run, beside the same update with
// the file free. Records must never be on the wire's time, so the two should
// be equal within noise.
//
//   locked_update_bench [--count N] [--cli PATH] [--radio PATH] [--unpaced] [--awake]
//   locked_update_bench --hold-history-lock FILE   (the lock holder)
#include <QCoreApplication>
#include <QDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/support/AwakeProcessors.h"
#include "bench/support/BenchOptions.h"
#include "bench/support/HistoryLock.h"
#include "bench/support/PacedUpdate.h"
#include "history/HistoryStore.h"

namespace {

// The flags work on these defaults: --unpaced clears Paced, --awake sets Awake. CliPath starts
// empty because main fills it from DefaultCliPath() before parsing, so that --cli can still
// override it.
struct TOptions {
    int Count = 1;
    bool Paced = true;
    bool Awake = false;
    std::string Radio = VIRTUAL_RADIO_PATH;
    std::string CliPath;
    std::string Password = "pelican";
};

// One printed row. Locked is kept apart from the figures because the summaries pick their runs by
// it.
struct TRun {
    bool Locked = false;
    TUpdateFigures Update;
    int Records = 0;   // in the file after the run
    int Completed = 0; // of them, ended with an outcome
};

// Performs one update against a history file of its own. The temporary directory is new for each
// run, so the records counted at the end come from this update alone.
TRun Run(const TOptions& options, const TSampleSet& set, bool locked) {
    TRun run;
    run.Locked = locked;
    TTempDir data;
    // This folder and file name have to match where the updater looks under XDG_DATA_HOME, set
    // below. Otherwise the lock would sit on a file the update never opens.
    const std::string folder = data.File("Brantwick");
    const std::string file = folder + "/" + HistoryFileName;
    // SQLite creates a missing file but not a missing directory, so the folder has to be there
    // before the store opens.
    QDir().mkpath(QString::fromStdString(folder));
    // The file exists, with its schema, before anyone locks it.
    { THistoryStore schema(QString::fromStdString(file)); }

    TCliUpdate update;
    update.Radio = options.Radio;
    update.Cli = options.CliPath;
    update.Password = options.Password;
    update.Paced = options.Paced;
    update.Environment = {"XDG_DATA_HOME=" + data.Path()};
    if (locked) {
        // The holder is this same program, started again with the hold option that main tests for
        // first. The lock object lives to the end of this block, so it spans the whole update and
        // is gone before the file is opened again below.
        THistoryLock lock(QCoreApplication::applicationFilePath().toStdString(), file);
        if (!lock.Held()) {
            run.Update.Problem = "the history file could not be locked";
            return run;
        }
        run.Update = RunCliUpdate(update, set);
        // Asked after the update, because a holder that died halfway would have turned part of the
        // run into a free one. The text is appended, so a problem reported by the update itself is
        // kept. Clearing Ok takes the run out of the summaries and makes the program return 1.
        if (!lock.StillHeld()) {
            run.Update.Problem += " the lock holder ended during the run;";
            run.Update.Ok = false;
        }
    } else {
        run.Update = RunCliUpdate(update, set);
    }
    // Set only now, since the assignment from RunCliUpdate replaces the whole struct, Host
    // included.
    run.Update.Host = locked ? "locked" : "free";

    THistoryStore store(QString::fromStdString(file));
    std::vector<THistoryRecord> records;
    store.Read({}, records, nullptr);
    run.Records = static_cast<int>(records.size());
    // A record counts as completed when it carries an exit code. One record with a code prints as
    // 1/1, and one without as 0/1.
    for (const THistoryRecord& record : records)
        run.Completed += record.ExitCode.has_value();
    return run;
}

void Print(const TRun& run) {
    const TUpdateFigures& f = run.Update;
    // The widths follow the header line in main; the five digits, the slash and a one-digit total
    // fill its seven-character records column.
    std::printf("  %-8s %8.3f %8.3f %8lld %8lld %8lld %10lld %5d/%d  %s\n", f.Host.c_str(), f.Wall,
                f.Wire, f.Count, f.Median, f.P99, f.Max, run.Completed, run.Records,
                f.Ok ? "ok" : "FAILED");
    if (!f.Problem.empty())
        std::printf("    %s\n", f.Problem.c_str());
    // A paced run takes minutes, and output sent to a pipe or file is buffered in blocks, so
    // without the flush finished rows would stay unseen.
    std::fflush(stdout);
}

// Median and range over the good runs of one kind.
void Summary(const std::vector<TRun>& runs, bool locked, long long TUpdateFigures::*field,
             const char* name) {
    std::vector<long long> values;
    for (const TRun& run : runs)
        if (run.Locked == locked && run.Update.Ok)
            values.push_back(run.Update.*field);
    // front(), back() and the middle element need at least one value, so a kind without a good run
    // gets no summary line.
    if (values.empty())
        return;
    std::sort(values.begin(), values.end());
    // With an even number of runs this takes the upper of the two middle values: of four sorted
    // runs it prints the third.
    std::printf("  %-8s %-8s median of runs %10lld us, range %lld to %lld us (%zu runs)\n",
                locked ? "locked" : "free", name, values[values.size() / 2], values.front(),
                values.back(), values.size());
}

// Subtracts within each run before sorting, so a wall time is always paired with its own wire
// time. A run of 362.5 s with 360.0 s on the wire contributes 2.5 s.
void WallSummary(const std::vector<TRun>& runs, bool locked) {
    std::vector<double> values;
    for (const TRun& run : runs)
        if (run.Locked == locked && run.Update.Ok)
            values.push_back(run.Update.Wall - run.Update.Wire);
    if (values.empty())
        return;
    std::sort(values.begin(), values.end());
    std::printf("  %-8s %-8s median of runs %10.3f s beyond the wire time (%zu runs)\n",
                locked ? "locked" : "free", "wall", values[values.size() / 2], values.size());
}

// Returns 2 for main to pass on, which keeps a wrong command line apart from a failed run, which
// gives 1.
int Usage() {
    std::fputs(
        "Usage: locked_update_bench [--count N] [--cli PATH] [--radio PATH] [--password TEXT]\n"
        "                           [--unpaced] [--awake]\n"
        "N times (default 1) one brantwick-cli update of the embedded set with its history\n"
        "file free, and one while another process holds the file's write lock (BEGIN\n"
        "IMMEDIATE) for the whole update, each against its own virtual radio paced at the\n"
        "line rate, which reports the host turnaround (its reply's last byte to the next\n"
        "request's first byte). About 6 minutes a paced update. --cli defaults to\n"
        "$BRANTWICK_CLI, else the build tree's. --awake keeps the processors from sleeping.\n",
        stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    // Has to come before the option parser, which is not told of this option, and before the busy
    // processes and the table, which belong to the measuring process alone.
    if (argc == 3 && std::string(argv[1]) == HoldHistoryLockOption) {
        QCoreApplication application(argc, argv);
        return HoldHistoryLock(QString::fromLocal8Bit(argv[2]));
    }
    TOptions options;
    options.CliPath = DefaultCliPath();
    // A count below 1 is refused because no runs at all would pass the final check: all_of is true
    // for an empty range.
    if (!TBenchOptions()
             .Number("--count", options.Count)
             .Text("--cli", options.CliPath)
             .Text("--radio", options.Radio)
             .Text("--password", options.Password)
             .Flag("--unpaced", options.Paced, false)
             .Flag("--awake", options.Awake)
             .Parse(argc, argv) ||
        options.Count < 1)
        return Usage();
    // A named object, so that it lasts until main returns and covers all the runs; a temporary
    // would be gone at the end of the statement.
    const TAwakeProcessors busy(options.Awake);
    QCoreApplication application(argc, argv);
    TSampleSet set;
    if (!set.Load()) {
        std::fprintf(stderr, "locked_update_bench: cannot read the embedded attributes\n");
        return 1;
    }

    std::printf("Host turnaround in an update of the embedded set, history file free and "
                "write-locked by another process\n");
    std::printf("  virtual radio %s; max: the largest gap from a reply to the next request\n",
                options.Paced ? "paced at the line rate" : "unpaced");
    if (busy.On())
        std::printf("  (processors kept awake by idle-priority busy processes)\n");
    std::printf("  %-8s %8s %8s %8s %8s %8s %10s %7s\n", "history", "wall s", "wire s", "samples",
                "median", "p99", "max us", "records");
    std::vector<TRun> runs;
    // For n = 0 the list is {false, true}, for n = 1 it is {true, false}, so --count 2 runs free,
    // locked, locked, free.
    for (int n = 0; n < options.Count; ++n)
        // Alternating which goes first keeps a drift of the machine out of the difference.
        for (const bool locked : {n % 2 == 1, n % 2 == 0}) {
            runs.push_back(Run(options, set, locked));
            Print(runs.back());
        }
    for (const bool locked : {false, true}) {
        Summary(runs, locked, &TUpdateFigures::Median, "median");
        Summary(runs, locked, &TUpdateFigures::P99, "p99");
        Summary(runs, locked, &TUpdateFigures::Max, "max gap");
        WallSummary(runs, locked);
    }
    // The exit status depends on the updates having ended well. A difference between the locked
    // and free figures is left for the reader to judge and does not change it.
    const bool ok =
        std::all_of(runs.begin(), runs.end(), [](const TRun& r) { return r.Update.Ok; });
    std::printf("  every update ended well and left the set in its radio: %s\n", ok ? "yes" : "NO");
    return ok ? 0 : 1;
}
