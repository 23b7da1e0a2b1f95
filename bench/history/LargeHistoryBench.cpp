// Memory and time of `brantwick-cli history` over a history of a million
// records: the whole history as a table, as CSV and as JSON, and one radio's
// records. A station's history grows for years; printing it must not grow the
// program with it.
//
//   large_history_bench [--cli PATH] [--records N] [--radios R] [--count C]
//                       [--cache DIR] [--fresh]
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/support/BenchOptions.h"
#include "bench/support/CliProcess.h"
#include "download/FlashUpdate.h"
#include "history/HistoryStore.h"
#include "session/SessionTexts.h"
#include "tests/support/HistoryRecords.h"
#include "tests/support/TempDir.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double MemoryGoalMb = 100;
constexpr double SerialGoalMs = 200;

struct TOptions {
    std::string Cli;
    long long Records = 1000000;
    int Radios = 10000;
    int Count = 3;
    std::string Cache;
    bool Fresh = false;
};

// The serial numbers the copies are spread over, as the fill's SQL writes them.
QString SerialOf(int n) {
    return QString("0A-00-FF-10-00-00-%1-%2")
        .arg((n >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
        .arg(n & 0xFF, 2, 16, QLatin1Char('0'))
        .toUpper();
}

// Runs `sql` on a plain connection to `file`; empty, or what went wrong.
template <typename TWork> QString WithDatabase(const QString& file, bool readOnly, TWork&& work) {
    QString problem;
    {
        QSqlDatabase database = QSqlDatabase::addDatabase("QSQLITE", "large-history");
        database.setDatabaseName(file);
        if (readOnly)
            database.setConnectOptions("QSQLITE_OPEN_READONLY");
        if (!database.open())
            problem = database.lastError().text();
        else
            problem = work(database);
        database.close();
    }
    QSqlDatabase::removeDatabase("large-history");
    return problem;
}

// The schema as the program makes it (every table's and index's SQL and the
// version), to tell whether a cached file still fits the build.
QString SchemaOf(const QString& file, long long* records) {
    QString schema;
    const QString problem = WithDatabase(file, true, [&](QSqlDatabase& database) {
        QSqlQuery query(database);
        if (!query.exec("SELECT group_concat(coalesce(sql, name), ';') FROM "
                        "(SELECT name, sql FROM sqlite_master ORDER BY name)") ||
            !query.next())
            return query.lastError().text();
        schema = query.value(0).toString();
        if (!query.exec("PRAGMA user_version") || !query.next())
            return query.lastError().text();
        schema += ";version " + query.value(0).toString();
        if (records) {
            if (!query.exec("SELECT count(*) FROM updates") || !query.next())
                return query.lastError().text();
            *records = query.value(0).toLongLong();
        }
        return QString();
    });
    return problem.isEmpty() ? schema : QString();
}

// A few records as sessions leave them, written by the store itself.
void RecordRealSessions(const QString& file, int count) {
    THistoryStore store(file);
    const TSessionOutcome outcomes[] = {soSuccess, soSuccess, soStopped, soTransferFailed};
    for (int i = 0; i < count; ++i) {
        const TSessionOutcome outcome = outcomes[i % 4];
        TSessionRecord record = SampleHistoryRecord("0A-00-FF-10-01-02-03-04", 0, outcome);
        record.Ended = false;
        store.Began(record);
        store.RadioIdentified(record, false);
        store.Step({tsCheckingRadio, Text(otCheckingTarget)});
        store.Step(ErasePauseEvent(40 * 18));
        store.RadioIdentified(record, true);
        record.Ended = true;
        store.Ended(record);
    }
}

// Copies the real records with SQL alone, whatever the columns: each copy a
// record id of its own, a serial number among `radios` (in its text columns
// too), and a start a minute before the one before it.
QString MultiplyRecords(const QString& file, long long copies, int radios) {
    return WithDatabase(file, false, [&](QSqlDatabase& database) {
        QSqlQuery query(database);
        if (!query.exec("SELECT count(*) FROM updates") || !query.next())
            return query.lastError().text();
        const long long real = query.value(0).toLongLong();
        if (!query.exec("PRAGMA table_info(updates)"))
            return query.lastError().text();
        QStringList names, types;
        bool hasSerial = false;
        while (query.next()) {
            if (query.value(5).toInt() != 0) // the primary key numbers itself
                continue;
            names << query.value(1).toString();
            types << query.value(2).toString().toUpper();
            hasSerial = hasSerial || names.back() == "serial_number";
        }
        // g: the copy's number among all records, the real ones first.
        const QString g = QString("(copy.i * %1 + src.rank + %1)").arg(real);
        // Concatenated: QString::arg would take printf's %02X for a place of its own.
        const QString radio = "(" + g + " % " + QString::number(radios) + ")";
        const QString serial =
            "printf('0A-00-FF-10-00-00-%02X-%02X', " + radio + " / 256, " + radio + " % 256)";
        const QString shift = QString("(%1 * 60000000)").arg(g);
        QStringList values;
        for (qsizetype i = 0; i < names.size(); ++i) {
            const QString& name = names[i];
            const QString column = "src." + name;
            // A time is a pair: X_at as written, X_us exact.
            const QString base =
                name.endsWith("_at") || name.endsWith("_us") ? name.chopped(3) : QString();
            const bool time =
                !base.isEmpty() && names.contains(base + "_at") && names.contains(base + "_us");
            if (name == "record_id")
                values << QString("%1 || '-' || %2").arg(column, g);
            else if (name == "serial_number")
                values << serial;
            else if (time && name.endsWith("_us"))
                values << QString("%1 - %2").arg(column, shift);
            else if (time)
                // The local time of the shifted microseconds, the zone as written.
                values << QString(
                              "CASE WHEN %1 IS NULL THEN NULL ELSE strftime('%Y-%m-%dT%H:%M:%S', "
                              "(src.%2_us - %3) / 1000000, 'unixepoch', 'localtime') || "
                              "substr(%1, 20) END")
                              .arg(column, base, shift);
            else if (hasSerial && types[i].contains("TEXT"))
                values << QString("replace(%1, coalesce(src.serial_number, ''), %2)")
                              .arg(column, serial);
            else
                values << column;
        }
        const QString statement =
            QString("INSERT INTO updates (%1) "
                    "WITH RECURSIVE copy(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM copy "
                    "WHERE i + 1 < %2) "
                    // The store's upserts leave gaps in the ids: the real ones are ranked.
                    "SELECT %3 FROM copy, (SELECT *, row_number() OVER (ORDER BY id) - 1 AS rank "
                    "FROM updates) AS src")
                .arg(names.join(", "), QString::number(copies), values.join(", "));
        if (!database.transaction())
            return database.lastError().text();
        if (!query.exec(statement)) {
            const QString problem = query.lastError().text() + "\n" + statement;
            database.rollback();
            return problem;
        }
        if (!database.commit())
            return database.lastError().text();
        // Left in the WAL, the copies would be read through it by every run.
        query.exec("PRAGMA wal_checkpoint(TRUNCATE)");
        return QString();
    });
}

// The cached file when it fits this build and size, else a new one.
bool PrepareHistory(const TOptions& options, const QString& file) {
    QString expected;
    {
        TTempDir fresh;
        const QString empty = QString::fromStdString(fresh.File("empty.sqlite"));
        { THistoryStore schema(empty); }
        expected = SchemaOf(empty, nullptr);
    }
    long long records = 0;
    if (!options.Fresh && QFile::exists(file) && SchemaOf(file, &records) == expected &&
        !expected.isEmpty() && records == options.Records) {
        std::printf("  history: %lld records in %s (cached)\n", records,
                    file.toLocal8Bit().constData());
        return true;
    }
    for (const char* suffix : {"", "-wal", "-shm"})
        QFile::remove(file + suffix);
    QDir().mkpath(QFileInfo(file).absolutePath());
    const Clock::time_point start = Clock::now();
    constexpr int real = 4;
    RecordRealSessions(file, real);
    const QString problem = MultiplyRecords(file, options.Records / real - 1, options.Radios);
    if (!problem.isEmpty()) {
        std::fprintf(stderr, "large_history_bench: the copies could not be made: %s\n",
                     problem.toLocal8Bit().constData());
        return false;
    }
    SchemaOf(file, &records);
    std::printf("  history: %lld records of %d radios made in %.1f s in %s\n", records,
                options.Radios, std::chrono::duration<double>(Clock::now() - start).count(),
                file.toLocal8Bit().constData());
    return records == options.Records;
}

// Runs one command `count` times and prints its figures against the goals.
bool Measure(const TOptions& options, const char* label,
             const std::vector<std::vector<std::string>>& commands, const std::string& dataHome,
             const TTempDir& scratch, double wallGoalMs) {
    std::vector<double> walls;
    double peak = 0;
    long long bytes = 0, lines = 0;
    bool ok = true;
    for (const std::vector<std::string>& arguments : commands) {
        const TPipedRun call =
            RunCliPiped(options.Cli, arguments, {"XDG_DATA_HOME=" + dataHome}, scratch);
        if (call.Status != 0) {
            std::printf("  %-24s FAILED (exit %d): %s\n", label, call.Status, call.Error.c_str());
            ok = false;
            continue;
        }
        walls.push_back(call.Wall * 1000);
        peak = std::max(peak, call.PeakMb);
        bytes = call.Bytes;
        lines = call.Lines;
    }
    if (walls.empty())
        return false;
    std::sort(walls.begin(), walls.end());
    const double median = walls[walls.size() / 2];
    std::string verdict = peak < MemoryGoalMb ? "memory within goal" : "MEMORY OVER GOAL";
    if (wallGoalMs > 0)
        verdict += median < wallGoalMs ? ", time within goal" : ", TIME OVER GOAL";
    std::printf("  %-24s %4zu %10.1f %10.1f %10.1f %9.1f %12lld %9lld  %s\n", label, walls.size(),
                walls.front(), median, walls.back(), peak, bytes, lines, verdict.c_str());
    std::fflush(stdout);
    return ok;
}

int Usage() {
    std::fputs(
        "Usage: large_history_bench [--cli PATH] [--records N] [--radios R] [--count C]\n"
        "                           [--cache DIR] [--fresh]\n"
        "Makes a history of N records (default 1000000) of R radios (default 10000): a few\n"
        "records written by the history store, copied with SQL. It is kept in DIR (default\n"
        "$TMPDIR/brantwick-large-history-bench) for the next run while it fits the build's\n"
        "schema; --fresh makes it again. Then C times (default 3) brantwick-cli history,\n"
        "history --csv and history --json, and 10 C times history --serial S for one radio,\n"
        "each timed, its output read through a pipe; peak memory from wait4. --cli defaults\n"
        "to $BRANTWICK_CLI, else the build tree's.\n",
        stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    TOptions options;
    options.Cli = DefaultCliPath();
    const char* tmp = std::getenv("TMPDIR");
    options.Cache = std::string(tmp && *tmp ? tmp : "/tmp") + "/brantwick-large-history-bench";
    if (!TBenchOptions()
             .Text("--cli", options.Cli)
             .Number("--records", options.Records)
             .Number("--radios", options.Radios)
             .Number("--count", options.Count)
             .Text("--cache", options.Cache)
             .Flag("--fresh", options.Fresh)
             .Parse(argc, argv))
        return Usage();
    if (options.Records < 8 || options.Radios < 1 || options.Radios > 65536 || options.Count < 1)
        return Usage();

    std::printf("brantwick-cli history over a large history (goals: peak memory under %.0f MB, "
                "--serial under %.0f ms)\n",
                MemoryGoalMb, SerialGoalMs);
    const std::string dataHome = options.Cache + "/data";
    const QString file =
        QString::fromStdString(dataHome + "/Brantwick/") + QString(HistoryFileName);
    if (!PrepareHistory(options, file))
        return 1;

    TTempDir scratch;
    std::printf("  %-24s %4s %10s %10s %10s %9s %12s %9s\n", "command", "runs", "min ms",
                "median ms", "max ms", "peak MB", "output bytes", "lines");
    bool ok = true;
    for (const auto& [label, arguments] :
         std::vector<std::pair<const char*, std::vector<std::string>>>{
             {"history", {"history"}},
             {"history --csv", {"history", "--csv"}},
             {"history --json", {"history", "--json"}}})
        ok = Measure(options, label,
                     std::vector<std::vector<std::string>>(size_t(options.Count), arguments),
                     dataHome, scratch, 0) &&
             ok;
    std::vector<std::vector<std::string>> bySerial;
    for (int n = 0; n < 10 * options.Count; ++n)
        bySerial.push_back(
            {"history", "--serial", SerialOf((n * 7919) % options.Radios).toStdString()});
    ok = Measure(options, "history --serial S", bySerial, dataHome, scratch, SerialGoalMs) && ok;
    return ok ? 0 : 1;
}
