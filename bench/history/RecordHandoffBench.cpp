// What handing a record to the history costs the session's thread: the time
// each recorder call of a THistoryStore takes with a real file, free and
// while another process holds the file's write lock. The session calls these
// between frames, so each must return in microseconds either way.
//
//   record_handoff_bench [--sessions N] [--steps K] [--locked-sessions M] [--locked-steps L]
//   record_handoff_bench --hold-history-lock FILE   (the lock holder)
#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench/support/BenchOptions.h"
#include "bench/support/HistoryLock.h"
#include "download/DownloadTexts.h"
#include "download/FlashUpdate.h"
#include "history/HistoryStore.h"
#include "session/SessionTexts.h"
#include "tests/support/HistoryRecords.h"
#include "tests/support/TempDir.h"

namespace {

using Clock = std::chrono::steady_clock;
// Compared with the 99th percentile in Report. It decides the label on a row, not the exit status.
constexpr double GoalMicroseconds = 50;

// Call name → the duration of each call, in microseconds.
using TTimes = std::map<std::string, std::vector<double>>;

// Runs the call once on the calling thread and files its duration under the name. The first use of
// a name creates its list.
template <typename TCall> void Timed(TTimes& times, const char* name, TCall&& call) {
    const Clock::time_point start = Clock::now();
    call();
    times[name].push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
}

// `sessions` whole updates as a session reports them, each call timed.
void RecordSessions(THistoryStore& store, int sessions, int steps, TTimes* times) {
    // Step events that the loop below goes through in turn, starting again at the first: with
    // seven steps, a session sends all five and then the first two once more.
    const std::vector<TStepEvent> stepEvents{
        {tsCheckingRadio, Text(otCheckingTarget)},           {tsPreparing, Text(otPreparing)},
        {tsDownloadingLoader, Text(otDownloadingLoader)},    ErasePauseEvent(40 * 18),
        {tsDownloadingCode, Text(otDownloadingApplication)},
    };
    // With a null `times` the calls take the same path and their durations go into a map that is
    // dropped, so the warm-up session needs no code of its own.
    TTimes ignored;
    TTimes& into = times ? *times : ignored;
    for (int i = 0; i < sessions; ++i) {
        // Each session starts from a new sample, marked as under way in this process. The same
        // record is turned into a finished one just before the last call.
        TSessionRecord record = SampleHistoryRecord("0A-00-FF-10-01-02-03-04");
        record.ProcessId = ::getpid();
        record.Ended = false;
        Timed(into, "Began", [&] { store.Began(record); });
        Timed(into, "RadioIdentified", [&] { store.RadioIdentified(record, false); });
        for (int s = 0; s < steps; ++s)
            Timed(into, "Step", [&] { store.Step(stepEvents[size_t(s) % stepEvents.size()]); });
        // The second identification of the session, this time with `true`. Both are filed under
        // one name, so 1000 sessions give 2000 RadioIdentified samples beside 1000 of Began.
        Timed(into, "RadioIdentified", [&] { store.RadioIdentified(record, true); });
        record.EndedAt = std::chrono::system_clock::now();
        record.Ended = true;
        Timed(into, "Ended", [&] { store.Ended(record); });
    }
}

// Nearest rank, as the virtual radio reports its figures.
double Rank(const std::vector<double>& sorted, double p) {
    // Adding 0.999999 before the cut rounds a fraction up, giving a rank that counts from 1. For
    // 1000 values and p = 0.99 that is rank 990, at index 989; for two values it is 1.98, so rank
    // 2, the larger one. The values must be sorted and there must be at least one, since the clamp
    // needs an upper bound of 1 or more.
    const size_t index = static_cast<size_t>(p * static_cast<double>(sorted.size()) + 0.999999);
    return sorted[std::clamp<size_t>(index, 1, sorted.size()) - 1];
}

// Sorts the lists in place and prints them in the order a session makes the calls, where the map
// would give them alphabetically. Looking up a name that was never timed adds an empty list, which
// is why the map is not const.
void Report(const char* variant, TTimes& times) {
    for (const char* name : {"Began", "RadioIdentified", "Step", "Ended"}) {
        std::vector<double>& values = times[name];
        // Reached with --steps 0, where no Step was timed. Rank, front() and back() need a value.
        if (values.empty())
            continue;
        std::sort(values.begin(), values.end());
        const double p99 = Rank(values, 0.99);
        // The verdict rests on p99, not on the maximum. Among 1000 calls the ten slowest do not
        // affect it, but in the default locked pass, with two or four samples a name, p99 is the
        // maximum and a single slow call decides.
        std::printf("  %-8s %-16s %7zu %12.1f %12.1f %12.1f %12.1f  %s\n", variant, name,
                    values.size(), values.front(), Rank(values, 0.5), p99, values.back(),
                    p99 < GoalMicroseconds ? "within goal" : "OVER GOAL");
    }
    std::fflush(stdout);
}

int Usage() {
    std::fputs("Usage: record_handoff_bench [--sessions N] [--steps K] [--locked-sessions M]\n"
               "                            [--locked-steps L]\n"
               "Times each recorder call of a history store on a real SQLite file: N sessions\n"
               "(default 1000) of Began, RadioIdentified, K steps (default 5), RadioIdentified\n"
               "and Ended with the file free, then M sessions (default 2) of L steps (default\n"
               "1) with the file write-locked by another process for the whole run. A call\n"
               "that waits for the lock waits the store's busy timeout, so M and L stay small.\n",
               stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    // The process started by THistoryLock ends here, holding the lock on the file named in its
    // argument instead of measuring.
    if (argc == 3 && std::string(argv[1]) == HoldHistoryLockOption)
        return HoldHistoryLock(QString::fromLocal8Bit(argv[2]));
    int sessions = 1000, steps = 5, lockedSessions = 2, lockedSteps = 1;
    if (!TBenchOptions()
             .Number("--sessions", sessions)
             .Number("--steps", steps)
             .Number("--locked-sessions", lockedSessions)
             .Number("--locked-steps", lockedSteps)
             .Parse(argc, argv))
        return Usage();
    // The free pass needs at least one session. Zero steps leave out the Step calls, and zero
    // locked sessions leave out the locked pass.
    if (sessions < 1 || steps < 0 || lockedSessions < 0 || lockedSteps < 0)
        return Usage();

    std::printf("Time per recorder call of a history store on a SQLite file, in microseconds "
                "(goal: p99 under %.0f)\n",
                GoalMicroseconds);
    std::printf("  %-8s %-16s %7s %12s %12s %12s %12s\n", "file", "call", "calls", "min", "median",
                "p99", "max");
    bool ok = true;
    for (const bool locked : {false, true}) {
        if (locked && lockedSessions == 0)
            continue;
        // Each pass has its own directory and store, so the locked pass does not start with the
        // thousand sessions of the free one.
        TTempDir dir;
        const std::string file = dir.File(HistoryFileName);
        // Opened before the lock is taken, as a program opens its history at start.
        THistoryStore store(QString::fromStdString(file));
        // One untimed session while the file is still free, so that the cost of first use does not
        // fall into the samples.
        RecordSessions(store, 1, steps, nullptr);
        TTimes times;
        // In the locked pass this span also takes in starting the lock holder and letting it go,
        // so the total printed is more than the sum of the calls.
        const Clock::time_point start = Clock::now();
        if (locked) {
            THistoryLock lock(QCoreApplication::applicationFilePath().toStdString(), file);
            // Without the lock the figures would be those of a free file, so the pass is left
            // without a report and the exit status becomes 1.
            if (!lock.Held()) {
                std::printf("  the history file could not be locked\n");
                ok = false;
                continue;
            }
            RecordSessions(store, lockedSessions, lockedSteps, &times);
            // Asked once the sessions are through: a holder that ended early would have let some
            // calls meet a free file.
            ok = ok && lock.StillHeld();
        } else {
            RecordSessions(store, sessions, steps, &times);
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        Report(locked ? "locked" : "free", times);
        // The store's problem is printed for the reader. The exit status depends only on whether
        // the lock was taken and kept.
        std::printf("  %-8s %.3f s for %d sessions; file problem: %s\n", locked ? "locked" : "free",
                    seconds, locked ? lockedSessions : sessions,
                    store.Problem().Empty() ? "none" : ComposeText(store.Problem()).c_str());
    }
    return ok ? 0 : 1;
}
