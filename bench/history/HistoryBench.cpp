// The update history's costs: what recording adds to an update (Began, the
// radio read, a few steps, Ended), `brantwick-cli history --serial S` over
// 100,000 records, and eight programs recording at once.
//
//   history_bench [--cli PATH] [benchmark options]
//   history_bench --record FILE SERIAL COUNT   (the child of the eight)
#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "bench/support/BenchOptions.h"
#include "download/DownloadTexts.h"
#include "download/FlashUpdate.h"
#include "history/FieldValues.h"
#include "history/HistoryFormat.h"
#include "history/HistoryStore.h"
#include "session/SessionTexts.h"
#include "tests/support/HistoryRecords.h"

namespace {

// The build's own path unless `main` replaces it from --cli, which must happen before the
// benchmarks run.
QString CliPath = BRANTWICK_CLI_PATH;
constexpr int FilledRecords = 100000;
// Spread evenly over the filled records, so each radio owns 100,000 / 1,000 = 100 of them, the
// figure to expect in the by-serial "records" counters.
constexpr int FilledSerials = 1000;

// Puts the low 16 bits of `n` into the last two bytes as hex: 999 is 0x3E7 and gives
// 0A-00-FF-10-00-00-03-E7. Numbers from 65,536 up would repeat earlier serials.
QString SerialOf(int n) {
    return QString("0A-00-FF-10-00-00-%1-%2")
        .arg((n >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
        .arg(n & 0xFF, 2, 16, QLatin1Char('0'))
        .toUpper();
}

// Plays `count` whole updates through the store in the order a session makes its calls. Both the
// single-update benchmark and the --record child run it, so a change here shifts both
// measurements.
void RecordSessions(THistoryStore& store, const std::string& serial, int count) {
    for (int i = 0; i < count; ++i) {
        TSessionRecord record = SampleHistoryRecord(serial);
        record.ProcessId = ::getpid();
        // The record goes to `Began` as unfinished; the end time, the flag and the message are
        // filled in only just before `Ended`.
        record.Ended = false;
        store.Began(record);
        store.RadioIdentified(record, false);
        for (const TStepEvent& step :
             {TStepEvent{tsCheckingRadio, Text(otCheckingTarget)},
              TStepEvent{tsPreparing, Text(otPreparing)},
              TStepEvent{tsDownloadingLoader, Text(otDownloadingLoader)}, ErasePauseEvent(40 * 18),
              TStepEvent{tsDownloadingCode, Text(otDownloadingApplication)}})
            store.Step(step);
        store.RadioIdentified(record, true);
        record.EndedAt = std::chrono::system_clock::now();
        record.Ended = true;
        record.Result.Message = Verbatim("Download finished. " + std::to_string(i));
        store.Ended(record);
    }
}

// The store is opened once, outside the loop, so opening it isn't timed. The file grows by one
// record per iteration, and `store`, declared after `dir`, is destroyed before the directory is
// removed.
void BM_RecordOneUpdate(benchmark::State& state) {
    QTemporaryDir dir;
    THistoryStore store(dir.filePath("history.sqlite"));
    for (auto _ : state)
        RecordSessions(store, "0A-00-FF-10-01-02-03-04", 1);
    state.counters["problem"] = store.Problem().Empty() ? 0 : 1;
}
BENCHMARK(BM_RecordOneUpdate)->Unit(benchmark::kMillisecond)->UseRealTime();

// 100,000 records of 1,000 radios in one transaction, as years of a bench's
// updates would leave them.
bool Fill(const QString& file) {
    { THistoryStore schema(file); }
    // Stays false when the connection or the transaction can't be opened, so the callers see that
    // as a failed fill too.
    bool filled = false;
    {
        // The inner scope destroys the query and the connection object before `removeDatabase`,
        // which Qt requires. The name has to be freed because `Fill` can run several times in one
        // process.
        QSqlDatabase database = QSqlDatabase::addDatabase("QSQLITE", "fill");
        database.setDatabaseName(file);
        if (database.open() && database.transaction()) {
            QSqlQuery query(database);
            // Nine placeholders, bound by position: the `addBindValue` calls below must keep the
            // order of the question marks.
            query.prepare(
                "INSERT INTO updates (record_id, kind, station, operator, pid, port, device, "
                "boot_update, serial_number, versions_before, versions_after, after_reading, "
                "adapter, firmware_label, set_sha256, image_sha256, started_at, started_us, "
                "ended_at, ended_us, duration_seconds, outcome, exit_code, text) VALUES (?, "
                "'update', 'bench', 'ana', 1, 'COM7', '/dev/ttyUSB0', 0, ?, ?, ?, '', '', "
                "'Release 7', ?, NULL, ?, ?, ?, ?, 61.5, 'success', 0, 'Download finished.')");
            const TSessionRecord sample = SampleHistoryRecord("x");
            const int64_t now = std::chrono::duration_cast<std::chrono::microseconds>(
                                    std::chrono::system_clock::now().time_since_epoch())
                                    .count();
            filled = true;
            for (int n = 0; n < FilledRecords && filled; ++n) {
                std::vector<TVersionLine> versions = sample.VersionsBefore;
                // The same serial goes into the version texts and, through `ValueText`, into the
                // serial_number column, so the two agree in every row. The sample must have at
                // least five version lines.
                versions[4].Value = Verbatim(SerialOf(n % FilledSerials).toStdString());
                // Starts lie a minute apart, oldest first: row 0 is 100,000 minutes back, the last
                // row one minute. The cast keeps the product, up to 6,000,000,000,000, in 64 bits.
                const int64_t started = now - int64_t(FilledRecords - n) * 60000000;
                query.addBindValue(QString("fill-%1").arg(n));
                query.addBindValue(QString::fromStdString(versions[4].ValueText()));
                query.addBindValue(EntriesText(VersionEntries(versions)));
                query.addBindValue(EntriesText(VersionEntries(versions)));
                query.addBindValue(QString(64, 'a'));
                query.addBindValue(QString::fromStdString(IsoTime(
                    std::chrono::system_clock::time_point(std::chrono::microseconds(started)))));
                query.addBindValue(qint64(started));
                query.addBindValue(QString::fromStdString(IsoTime(
                    std::chrono::system_clock::time_point(std::chrono::microseconds(started)))));
                query.addBindValue(qint64(started + 61500000));
                filled = query.exec();
            }
            if (!filled)
                std::fprintf(stderr, "fill: %s\n", query.lastError().text().toUtf8().constData());
            // Commits only if every insert succeeded; otherwise closing the connection drops the
            // open transaction, leaving no partial fill.
            filled = filled && database.commit();
        }
        database.close();
    }
    QSqlDatabase::removeDatabase("fill");
    return filled;
}

// Times the whole command as a user meets it: process start, query, JSON output and exit. The fill
// comes before the loop and isn't timed.
void BM_CliHistoryBySerial(benchmark::State& state) {
    QTemporaryDir dir;
    const QString file = dir.filePath("data/Brantwick/" + QString(HistoryFileName));
    // SQLite creates a missing file but not its directories.
    QDir().mkpath(dir.filePath("data/Brantwick"));
    if (!Fill(file)) {
        state.SkipWithError("the history could not be filled");
        return;
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_DATA_HOME", dir.filePath("data"));
    int serial = 0;
    qint64 printed = 0;
    for (auto _ : state) {
        QProcess cli;
        cli.setProcessEnvironment(environment);
        cli.start(CliPath, {"history", "--json", "--serial", SerialOf(serial++ % FilledSerials)});
        // `waitForFinished` also returns false when the program couldn't be started, so a wrong
        // path ends up here as well.
        if (!cli.waitForFinished(60000) || cli.exitCode() != 0) {
            state.SkipWithError("brantwick-cli history failed");
            return;
        }
        printed = cli.readAllStandardOutput().count("\"startedAt\"");
    }
    state.counters["records"] = double(printed);
}
// With the count fixed, the library doesn't call the function repeatedly to find one, which would
// repeat the fill each time.
BENCHMARK(BM_CliHistoryBySerial)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

// The same lookup inside this process: set against the command's time, it shows what process start
// and printing add.
void BM_ReadBySerial(benchmark::State& state) {
    QTemporaryDir dir;
    const QString file = dir.filePath("history.sqlite");
    if (!Fill(file)) {
        state.SkipWithError("the history could not be filled");
        return;
    }
    THistoryStore store(file);
    int serial = 0;
    size_t found = 0;
    for (auto _ : state) {
        THistoryFilter filter;
        filter.SerialNumber = SerialOf(serial++ % FilledSerials).toStdString();
        std::vector<THistoryRecord> records;
        store.Read(filter, records, nullptr);
        found = records.size();
    }
    state.counters["records"] = double(found);
}
BENCHMARK(BM_ReadBySerial)->Unit(benchmark::kMillisecond)->UseRealTime();

// Eight programs, each recording `sessions` whole updates at once; every
// record must be there and complete.
void BM_EightProgramsAtOnce(benchmark::State& state) {
    constexpr int programs = 8;
    const int sessions = static_cast<int>(state.range(0));
    int lost = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        const QString file = dir.filePath("history.sqlite");
        state.ResumeTiming();
        // Held by pointer because a QProcess can be neither copied nor moved.
        std::vector<std::unique_ptr<QProcess>> children;
        for (int n = 0; n < programs; ++n) {
            children.push_back(std::make_unique<QProcess>());
            // Starts this same executable; `main` recognises the four arguments. The file doesn't
            // exist yet, so the children also compete to create it.
            children.back()->start(QCoreApplication::applicationFilePath(),
                                   {"--record", file, SerialOf(n), QString::number(sessions)});
        }
        for (auto& child : children)
            if (!child->waitForFinished(600000) || child->exitCode() != 0)
                ++lost;
        state.PauseTiming();
        THistoryStore store(file);
        std::vector<THistoryRecord> records;
        store.Read({}, records, nullptr);
        int complete = 0;
        for (const THistoryRecord& entry : records)
            complete += entry.Outcome == "success" && entry.Record.Ended;
        // Missing and unfinished records both count, on top of one for each failed child: one that
        // dies after 30 of 100 updates adds 1 + 70 = 71.
        lost += programs * sessions - complete;
        state.ResumeTiming();
    }
    state.counters["lost"] = lost;
    // The 8 × 100 = 800 records are per iteration; the flag multiplies them by the iterations
    // before dividing by the time.
    state.counters["records_per_s"] = benchmark::Counter(
        double(programs * sessions), benchmark::Counter::kIsIterationInvariantRate);
    if (lost)
        state.SkipWithError("records were lost");
}
BENCHMARK(BM_EightProgramsAtOnce)
    ->Arg(100)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    // Checked before option parsing, so a child never reaches the benchmark library.
    if (argc == 5 && std::strcmp(argv[1], "--record") == 0) {
        THistoryStore store(QString::fromLocal8Bit(argv[2]));
        RecordSessions(store, argv[3], std::atoi(argv[4]));
        // The parent reads this exit code and counts a nonzero one as a loss.
        return store.Problem().Empty() ? 0 : 1;
    }
    // What is not ours is Google Benchmark's.
    std::string cli = CliPath.toStdString();
    if (!TBenchOptions().Text("--cli", cli).LeaveOthers().Parse(argc, argv)) {
        std::fputs("Usage: history_bench [--cli PATH] [benchmark options]\n", stderr);
        return 2;
    }
    CliPath = QString::fromLocal8Bit(cli.c_str());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
