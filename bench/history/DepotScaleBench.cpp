// The fleet's questions over a depot of a million records on a real
// PostgreSQL: one radio's history and summary, and every radio's summary,
// as a station's reader asks them with brantwick-cli.
//
//   depot_scale_bench [--cli PATH] [--records N] [--radios R] [--stations S]
//                     [--count C] [--cache DIR] [--fresh] [--explain]
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStringList>

#include <libpq-fe.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench/support/BenchOptions.h"
#include "bench/support/CliProcess.h"
#include "bench/support/PostgresCluster.h"
#include "history/DepotSchema.h"
#include "history/FieldValues.h"
#include "tests/support/HistoryRecords.h"
#include "tests/support/TempDir.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::system_clock;
// The memory goal is applied to every command, the time goals just to the measures that name one.
// Measure prints the verdicts; a missed goal does not fail the run.
constexpr double MemoryGoalMb = 100;
constexpr double OneRadioGoalMs = 200;
constexpr double AllRadiosGoalMs = 5000;
// Raised whenever the fill makes other records: a kept depot is then made again.
constexpr int FillVersion = 1;

// The numbers feed modulo operations and table sizes in TFleetRecords, so main checks their ranges
// before anything uses them. Those that shape the records also go into FillKey; Count, Explain and
// the paths do not, so changing them keeps a filled depot usable.
struct TOptions {
    std::string Cli;
    long long Records = 1000000;
    int Radios = 100000;
    int Stations = 50;
    int Count = 3;
    std::string Cache;
    bool Fresh = false;
    bool Explain = false;
};

// Writes the radio's number as the last four bytes in hexadecimal, so each number has its own
// serial. 12345 is 0x3039 and gives 0A-00-FF-10-00-00-30-39. The queries in main rebuild serials
// with the same function, which is how they find radios that exist.
QString SerialOf(int radio) {
    return QString("0A-00-FF-10-%1-%2-%3-%4")
        .arg((radio >> 24) & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((radio >> 16) & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((radio >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
        .arg(radio & 0xFF, 2, 16, QLatin1Char('0'))
        .toUpper();
}

// Oldest first. The index is what the records carry as a release, and Versions derives version
// numbers from it, so reordering changes the fleet's story.
const char* const Labels[] = {"Release 5", "Release 6", "Release 7", "Release 8"};
// Has to equal the number of labels, since it bounds the index into them.
constexpr int LabelCount = 4;

// The records of a depot that has served `stations` benches for three years:
// made in time order, each radio's in turn with its own story (a failed
// update mostly followed by a good one, releases rolled out over the years),
// so that one radio's rows lie scattered over the table as they would.
class TFleetRecords {
  public:
    // Keeps a reference to options, which must outlive this object. The seed is fixed, so equal
    // options draw the same sequence in the same build; the start times still move with the clock.
    // The members in the initializer list are sized by Radios, one entry per radio.
    explicit TFleetRecords(const TOptions& options)
        : m_Options(options), m_Random(20240601), m_Home(size_t(options.Radios)),
          m_Label(size_t(options.Radios)), m_Unfinished(size_t(options.Radios), false),
          m_Order(size_t(options.Radios)) {
        for (int radio = 0; radio < options.Radios; ++radio) {
            // Each radio gets a home station and starts on one of the two oldest releases, index 0
            // or 1.
            m_Home[size_t(radio)] = int(m_Random() % unsigned(options.Stations));
            m_Label[size_t(radio)] = int(m_Random() % 2);
            m_Order[size_t(radio)] = radio;
        }
        // Every radio once, then at random: about records/radios each.
        std::shuffle(m_Order.begin(), m_Order.end(), m_Random);
        m_Base = SampleHistoryRecord("", 0, soSuccess);
        // Taken once, so that all records are placed against the same end of the three years
        // however long the fill lasts.
        m_Now = system_clock::now();
        m_Span = std::chrono::hours(24 * 365 * 3);
        // Digests are derived from the label, so all updates to one release carry the same set and
        // image digests, as records of one firmware set would.
        for (int label = 0; label < LabelCount; ++label) {
            const QByteArray name = Labels[label];
            m_SetDigest.push_back(Digest(name + " set"));
            m_Images.push_back(
                {{"loader", Digest(name + " loader")}, {"code", Digest(name + " code")}});
        }
    }

    // Must be called with index rising from 0 without gaps: each call advances the random sequence
    // and may change the radio's installed release and unfinished mark, which its later records
    // depend on.
    THistoryRecord Make(long long index) {
        // The first Radios records go through the shuffled order, so each radio has at least one.
        // With a million records and 100000 radios, the other 900000 are drawn at random, nine
        // more per radio on average.
        const int radio = index < m_Options.Radios ? m_Order[size_t(index)]
                                                   : int(m_Random() % unsigned(m_Options.Radios));
        // How far through the three years the record lies. Record 500000 of a million has share
        // 0.5: it started about a year and a half ago and its release is int(0.5 * 4) = 2, Release
        // 7.
        const double share = double(index) / double(m_Options.Records);
        // At a million records the steps are about 95 s, more than the random part of under 60 s,
        // so start times keep rising with the index. With many more records neighbours can change
        // places.
        const auto started = m_Now - m_Span +
                             std::chrono::duration_cast<system_clock::duration>(m_Span * share) +
                             std::chrono::milliseconds(m_Random() % 60000);
        const int release = std::min(LabelCount - 1, int(share * LabelCount));
        // The newest records, as many as there are stations, stand for work still going on. An
        // update among them that got an answer is given the in-progress outcome.
        const bool running = index >= m_Options.Records - m_Options.Stations;
        // A radio is mostly served at its home; in 15 of 100 cases a station is drawn from all of
        // them, which may be the home again.
        int station = m_Home[size_t(radio)];
        if (Chance(0.15))
            station = int(m_Random() % unsigned(m_Options.Stations));

        // Starts as a copy of the sample record, so a field that is not set below keeps the
        // sample's value.
        TSessionRecord record = m_Base;
        record.Station = "Bench " + std::to_string(station + 1);
        static const char* const names[] = {"ana",   "ben",  "carla", "dmitri", "eva",  "farid",
                                            "greta", "hugo", "ines",  "jonas",  "kira", "lars",
                                            "mona",  "nils", "olga",  "piet",   "rosa", "sven",
                                            "tara",  "uwe",  "vera",  "wim",    "xenia"};
        // Each station has three operators in a row of the list, wrapping at its end: station 0
        // uses entries 0 to 2, station 7 uses 21, 22 and 0 of the 23.
        record.Operator = names[size_t(station * 3 + int(m_Random() % 3)) % std::size(names)];
        // Both names come from one number from 1 to 4, so they stay paired: COM33 with ttyUSB0, up
        // to COM36 with ttyUSB3.
        const int port = 1 + int(m_Random() % 4);
        record.Port = "COM" + std::to_string(port + 32);
        record.Device = "/dev/ttyUSB" + std::to_string(port - 1);
        record.ProcessId = 1000 + int64_t(m_Random() % 60000);
        record.Adapter = Chance(0.8) ? "ftdi_sio, latency timer 1 ms" : "cp210x";
        record.StartedAt = started;
        // Cleared here because the copied sample may hold values for them; the update branch sets
        // again what applies.
        record.BootUpdate = false;
        record.VersionsAfter.clear();
        record.AfterReading = {};
        record.FlashTouched = false;
        record.Ended = !running;

        std::string outcome;
        // The length of a readout; the update branch replaces it.
        double seconds = 4;
        const bool readout = Chance(0.3);
        const bool answered = !Chance(0.02);
        if (readout) {
            record.Kind = skReadout;
            record.Firmware = {};
            // Of the readouts that got an answer, 3 in 100 lose the cable. Chance is evaluated
            // just for those, so the number of draws per record varies.
            outcome = !answered ? "no-answer" : Chance(0.03) ? "cable-lost" : "success";
            record.Result.Message =
                Verbatim(outcome == "success"      ? "Versions read."
                         : outcome == "cable-lost" ? "The cable or the radio was disconnected."
                                                   : "The radio did not answer.");
        } else {
            record.Kind = skUpdate;
            record.BootUpdate = Chance(0.01);
            record.Firmware.Label = Labels[release];
            record.Firmware.SetSha256 = m_SetDigest[size_t(release)];
            record.Firmware.Images = m_Images[size_t(release)];
            // One draw from 0 to 0.9999 is cut into bands. With good at 0.9 the bands are 90%
            // success, 3% failed transfer, 2% lost cable, 3% stopped and 2% cut short. After an
            // unfinished update good is 0.95, so lost cable reaches up to 1 and the last two
            // cannot occur.
            const double roll = double(m_Random() % 10000) / 10000.0;
            const double good = m_Unfinished[size_t(radio)] ? 0.95 : 0.9;
            if (!answered)
                outcome = "no-answer";
            else if (running)
                outcome = InProgressOutcome;
            else if (roll < good)
                outcome = "success";
            else if (roll < good + 0.03)
                outcome = "transfer-failed";
            else if (roll < good + 0.05)
                outcome = "cable-lost";
            else if (roll < good + 0.08)
                outcome = "stopped";
            else
                outcome = CutShortOutcome;
            // Without an answer nothing was written. A stopped update has touched the flash in
            // half the cases; every other answered one has, including one in progress.
            record.FlashTouched = answered && !(outcome == "stopped" && Chance(0.5));
            // A success takes 340 to 399 s, another answered update 5 to 334 s, and one without an
            // answer 6 s.
            seconds = outcome == "success" ? 340 + double(m_Random() % 60)
                      : answered           ? 5 + double(m_Random() % 330)
                                           : 6;
            record.Result.Message = Verbatim(
                outcome == "success"           ? "Download finished."
                : outcome == "transfer-failed" ? "Block 812 of the code image was not accepted."
                : outcome == "cable-lost"      ? "The cable or the radio was disconnected."
                : outcome == "stopped"         ? "Update stopped."
                : outcome == "no-answer"       ? "The radio did not answer."
                                               : "Sending the code image: block 1290 of 4410");
            // Success alone moves the radio to the release and clears its unfinished mark. Any
            // other ended update that touched the flash sets the mark, which raises the odds of
            // the radio's next update.
            if (outcome == "success") {
                record.VersionsAfter = Versions(release, radio);
                m_Label[size_t(radio)] = release;
                m_Unfinished[size_t(radio)] = false;
            } else if (record.FlashTouched && outcome != InProgressOutcome) {
                m_Unfinished[size_t(radio)] = true;
            }
        }
        record.VersionsBefore =
            answered ? Versions(m_Label[size_t(radio)], radio) : std::vector<TVersionLine>{};
        // A cut-short session is usually not among the running ones, so the flag set earlier would
        // still call it ended.
        if (outcome == CutShortOutcome || outcome == InProgressOutcome)
            record.Ended = false;
        // The length is a floating-point number of seconds and needs the cast to the clock's whole
        // ticks.
        record.EndedAt = started + std::chrono::duration_cast<system_clock::duration>(
                                       std::chrono::duration<double>(seconds));

        THistoryRecord entry;
        entry.RecordId = RecordId();
        entry.Record = record;
        entry.Outcome = outcome;
        // An outcome name without a TSessionOutcome leaves the result's outcome and the exit code
        // as they were.
        if (const std::optional<TSessionOutcome> ended = OutcomeNamed(outcome)) {
            entry.Record.Result.Outcome = *ended;
            entry.ExitCode = int(ExitCodeFor(*ended));
        }
        return entry;
    }

  private:
    // Takes one draw from the shared sequence per call and compares it in millionths: 0.15 is true
    // for 0 to 149999. An added or removed call shifts all later records, which calls for a higher
    // FillVersion.
    bool Chance(double p) { return double(m_Random() % 1000000) < p * 1000000; }

    static std::string Digest(const QByteArray& text) {
        return QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex().toStdString();
    }

    // Takes the sample's lines and replaces three values by key, leaving the others alone. Label 2
    // gives controller version 7.7.0 and DSP version 3.4.2, and the serial number is the radio's
    // own.
    std::vector<TVersionLine> Versions(int label, int radio) const {
        std::vector<TVersionLine> lines = m_Base.VersionsBefore;
        for (TVersionLine& line : lines) {
            if (line.Key == "controllerVersion")
                line.Value = Verbatim("7." + std::to_string(label + 5) + ".0");
            else if (line.Key == "dspSoftwareVersion")
                line.Value = Verbatim("3.4." + std::to_string(label));
            else if (line.Key == "serialNumber")
                line.Value = Verbatim(SerialOf(radio).toStdString());
        }
        return lines;
    }

    // Lays out two draws as a version 4 UUID: the third group starts with the fixed digit 4, and
    // the fourth has its top bits set to 10, so it starts with 8, 9, a or b. The text is 36
    // characters and a terminator, within the 40. Coming from the seeded generator, the ids repeat
    // from fill to fill.
    std::string RecordId() {
        const uint64_t high = m_Random(), low = m_Random();
        char text[40];
        std::snprintf(text, sizeof text, "%08x-%04x-4%03x-%04x-%012llx", unsigned(high >> 32),
                      unsigned(high >> 16) & 0xFFFF, unsigned(high) & 0xFFF,
                      0x8000 | (unsigned(low >> 48) & 0x3FFF),
                      static_cast<unsigned long long>(low & 0xFFFFFFFFFFFFULL));
        return text;
    }

    const TOptions& m_Options;
    std::mt19937_64 m_Random;
    // Indexed by radio number, like the two after it: the station that usually serves the radio,
    // counted from 0.
    std::vector<int> m_Home;
    // Index into Labels of the release the radio runs now, as left by its last successful update.
    std::vector<int> m_Label;
    // True from an update that touched the flash and did not succeed until the next success.
    std::vector<bool> m_Unfinished;
    // A shuffled list of all radio numbers, used up by the first Radios records.
    std::vector<int> m_Order;
    TSessionRecord m_Base;
    system_clock::time_point m_Now;
    system_clock::duration m_Span{};
    std::vector<std::string> m_SetDigest;
    std::vector<std::vector<TImageDigest>> m_Images;
};

// A value in COPY's text format.
void AppendCopyText(std::string& line, const QString& text) {
    // Looking at single bytes is enough in UTF-8, where no byte of a multi-byte character equals a
    // tab, line end or backslash. Unescaped, a tab would start another column and a line end
    // another row.
    for (const char c : text.toUtf8()) {
        switch (c) {
        case '\\':
            line += "\\\\";
            break;
        case '\t':
            line += "\\t";
            break;
        case '\n':
            line += "\\n";
            break;
        case '\r':
            line += "\\r";
            break;
        default:
            line += c;
        }
    }
}

// Appends one column's value without a separator, which the caller writes. An absent value becomes
// \N; a text with those two characters cannot be mistaken for it, because its backslash is
// doubled.
void AppendCopyValue(std::string& line, const TRecordField& field, const TFieldValue& value) {
    if (std::holds_alternative<std::monostate>(value)) {
        line += "\\N";
        return;
    }
    switch (field.Type) {
    case ftTime: {
        // The value is microseconds since 1970. Whole seconds are formatted in UTC and the
        // microseconds appended by hand, since QDateTime keeps milliseconds: 1500000 gives
        // 1970-01-01 00:00:01.500000+00. The remainder is a proper fraction for times from 1970
        // on, as all made here are.
        const int64_t us = std::get<int64_t>(value);
        line += QDateTime::fromMSecsSinceEpoch(us / 1000, Qt::UTC)
                    .toString("yyyy-MM-dd HH:mm:ss")
                    .toStdString();
        char fraction[16];
        std::snprintf(fraction, sizeof fraction, ".%06lld+00",
                      static_cast<long long>(us % 1000000));
        line += fraction;
        break;
    }
    case ftBoolean:
        line += std::get<bool>(value) ? "t" : "f";
        break;
    default:
        // The remaining types go through the program's own conversion for SQL and are then
        // escaped, as their text may hold any character.
        AppendCopyText(line, SqlValue(field, value, false).toString());
    }
}

// The records, sent with COPY as the depot's owner; every column the depot has.
bool FillDepot(const TOptions& options, const TPostgresCluster& cluster) {
    PGconn* connection = cluster.Connect("owner");
    if (!connection)
        return false;
    // COPY matches values to columns by position. The row loop below walks the same fields with
    // the same InDepot test, so the two must change together.
    QStringList columns;
    for (const TRecordField& field : RecordFields())
        if (InDepot(field))
            columns << field.Column;
    const QByteArray copy = "COPY updates (" + columns.join(", ").toUtf8() + ") FROM STDIN";
    // A COPY FROM STDIN that is accepted answers with PGRES_COPY_IN, and the connection then takes
    // data until PQputCopyEnd. Any other status means no data may be sent.
    PGresult* started = PQexec(connection, copy.constData());
    const bool copying = PQresultStatus(started) == PGRES_COPY_IN;
    PQclear(started);
    if (!copying) {
        std::fprintf(stderr, "COPY refused: %s", PQerrorMessage(connection));
        PQfinish(connection);
        return false;
    }
    TFleetRecords fleet(options);
    std::string chunk;
    bool sent = true;
    const Clock::time_point start = Clock::now();
    // Rising indexes, as Make requires; a failed send ends the loop.
    for (long long i = 0; sent && i < options.Records; ++i) {
        const THistoryRecord entry = fleet.Make(i);
        bool first = true;
        for (const TRecordField& field : RecordFields()) {
            if (!InDepot(field))
                continue;
            if (!first)
                chunk += '\t';
            first = false;
            AppendCopyValue(chunk, field, field.Get(entry));
        }
        chunk += '\n';
        // Rows are gathered to a little over 1 MiB per call. The second condition sends the
        // remainder with the last record.
        if (chunk.size() > (1 << 20) || i + 1 == options.Records) {
            sent = PQputCopyData(connection, chunk.data(), int(chunk.size())) == 1;
            chunk.clear();
        }
        if ((i + 1) % 100000 == 0) {
            std::printf("    %lld records sent (%.0f s)\n", i + 1,
                        std::chrono::duration<double>(Clock::now() - start).count());
            std::fflush(stdout);
        }
    }
    // Called even after a failed send, because it stands first in the expression; && sent then
    // keeps the earlier failure. A message instead of nullptr makes the server abandon the COPY,
    // so no part of the rows stays in the table.
    sent = PQputCopyEnd(connection, sent ? nullptr : "the fill stopped") == 1 && sent;
    // The server's verdict on the whole COPY. A row it refuses, for example for a bad value, shows
    // up here although each send had succeeded.
    PGresult* result = PQgetResult(connection);
    sent = sent && PQresultStatus(result) == PGRES_COMMAND_OK;
    if (!sent)
        std::fprintf(stderr, "COPY failed: %s", PQerrorMessage(connection));
    PQclear(result);
    PQfinish(connection);
    return sent;
}

// What a kept depot must have been made with to be used again.
QByteArray FillKey(const TOptions& options) {
    // One line with all that shapes the depot's contents; the hash of the init script makes a
    // schema change count too. It is compared byte for byte, so any difference leads to a new
    // fill.
    return QString("fill %1, records %2, radios %3, stations %4, schema script %5\n")
        .arg(FillVersion)
        .arg(options.Records)
        .arg(options.Radios)
        .arg(options.Stations)
        .arg(
            QString(QCryptographicHash::hash(DepotInitScript().toUtf8(), QCryptographicHash::Sha256)
                        .toHex()))
        .toUtf8();
}

// Settings each run's server starts with: fsync off only speeds the fill;
// auto_explain is loaded for --explain and stays silent until asked.
QString ServerSettings(const TOptions& options) {
    // The library has to be named at server start because shared_preload_libraries cannot be
    // changed in a running server, which is why --explain is already needed here.
    return QString("-c fsync=off") +
           (options.Explain ? " -c shared_preload_libraries=auto_explain" : "");
}

const QStringList Logins = {"owner", "reader", "bench3"};

// Leaves the server running with a filled depot, either the kept one or a new one, and returns
// false when neither can be had.
bool PrepareDepot(const TOptions& options, TPostgresCluster& cluster, const TTempDir& scratch) {
    // Lies in the cluster's folder, so it is kept along with the data it describes. It is written
    // as the last step, after the fill and the vacuum have succeeded.
    const QString keyFile = cluster.Folder() + "/bench-fill";
    QFile kept(keyFile);
    if (!options.Fresh && cluster.HasData() && kept.open(QIODevice::ReadOnly) &&
        kept.readAll() == FillKey(options)) {
        std::string count;
        // A matching key is not enough: the server must also start, and the table must hold
        // exactly the asked number of records. Otherwise the depot is made anew.
        if (cluster.WritePassFile(Logins) && cluster.Start(ServerSettings(options)) &&
            cluster.Exec("owner", {"SELECT count(*) FROM updates"}, "depot", &count) &&
            std::atoll(count.c_str()) == options.Records) {
            std::printf("  depot: %s records in %s (kept from an earlier run)\n", count.c_str(),
                        cluster.Folder().toLocal8Bit().constData());
            return true;
        }
        // The server may be running from the attempt above, and the steps below create and start
        // the cluster again.
        cluster.Stop();
    }
    const Clock::time_point start = Clock::now();
    if (!cluster.Create(Logins) || !cluster.Start(ServerSettings(options)))
        return false;
    // The roles have to exist before the schema is made: the init command below logs in as owner,
    // who owns the database and may create further roles.
    if (!cluster.Exec("admin",
                      {"CREATE ROLE owner LOGIN CREATEROLE PASSWORD 'owner-secret'",
                       "CREATE ROLE reader LOGIN PASSWORD 'reader-secret'",
                       "CREATE ROLE bench3 LOGIN PASSWORD 'bench3-secret'",
                       "CREATE DATABASE depot OWNER owner"},
                      "postgres"))
        return false;
    // The schema as its owner makes it: the program's own command.
    const TPipedRun init = RunCliPiped(
        options.Cli, {"depot", "init", "--database", cluster.Uri("owner").toStdString()}, {},
        scratch);
    if (init.Status != 0) {
        std::fprintf(stderr, "depot init failed (exit %d): %s\n", init.Status, init.Error.c_str());
        return false;
    }
    // Until here reader and bench3 can merely log in. The measured commands run as reader, so they
    // work with a reader's rights, not the owner's.
    if (!cluster.Exec("admin", {QString("GRANT %1 TO bench3").arg(DepotStationRole),
                                QString("GRANT %1 TO reader").arg(DepotReaderRole)}))
        return false;
    std::printf("  filling the depot: %lld records of %d radios from %d stations\n",
                options.Records, options.Radios, options.Stations);
    if (!FillDepot(options, cluster))
        return false;
    const double copied = std::chrono::duration<double>(Clock::now() - start).count();
    // What autovacuum would have done by now on a depot in service.
    if (!cluster.Exec("owner", {"VACUUM (ANALYZE) updates"}))
        return false;
    // Just for the line printed below; if the query fails, the depot is still used.
    std::string size;
    cluster.Exec("owner",
                 {"SELECT pg_size_pretty(pg_table_size('updates')) || ' table, ' || "
                  "pg_size_pretty(pg_indexes_size('updates')) || ' indexes'"},
                 "depot", &size);
    std::printf("  depot: made in %.0f s (COPY %.0f s), %s, in %s\n",
                std::chrono::duration<double>(Clock::now() - start).count(), copied, size.c_str(),
                cluster.Folder().toLocal8Bit().constData());
    // From now on a run with the same options may take this depot as it is. If the key cannot be
    // written, the run ends as failed.
    QFile key(keyFile);
    return key.open(QIODevice::WriteOnly | QIODevice::Truncate) && key.write(FillKey(options)) > 0;
}

struct TMeasure {
    const char* Label;
    // One argument list per start of the program, without the settings option, which Measure and
    // Explain put in front. There must be at least one, as Explain takes the first.
    std::vector<std::vector<std::string>> Runs;
    double WallGoalMs; // 0: none
};

// Starts a new process for each argument list, so every figure includes start-up and login, and
// prints one table row. False means that a run failed, not that a goal was missed.
bool Measure(const TOptions& options, const TMeasure& measure, const std::string& settings,
             const TTempDir& scratch) {
    std::vector<double> walls, cpus;
    double peak = 0;
    long long bytes = 0, lines = 0;
    bool ok = true;
    for (const std::vector<std::string>& arguments : measure.Runs) {
        std::vector<std::string> args = {"--settings", settings};
        args.insert(args.end(), arguments.begin(), arguments.end());
        const TPipedRun run = RunCliPiped(
            options.Cli, args,
            {"XDG_DATA_HOME=" + scratch.File("data"), "XDG_CONFIG_HOME=" + scratch.File("config")},
            scratch);
        // A failed run is reported and left out of the figures; the others still run and are
        // shown.
        if (run.Status != 0) {
            std::printf("  %-30s FAILED (exit %d): %s\n", measure.Label, run.Status,
                        run.Error.c_str());
            ok = false;
            continue;
        }
        walls.push_back(run.Wall * 1000);
        cpus.push_back(run.CpuSeconds * 1000);
        // Memory, bytes and lines are the largest over the runs, whereas the processor time
        // printed is the median.
        peak = std::max(peak, run.PeakMb);
        bytes = std::max(bytes, run.Bytes);
        lines = std::max(lines, run.Lines);
    }
    // With no successful run there is no first, median or last element to read below.
    if (walls.empty())
        return false;
    std::sort(walls.begin(), walls.end());
    std::sort(cpus.begin(), cpus.end());
    // For an even count this is the upper of the two middle values: of 30 runs the 16th fastest,
    // of 3 the second.
    const double median = walls[walls.size() / 2];
    std::string verdict = peak < MemoryGoalMb ? "memory within goal" : "MEMORY OVER GOAL";
    // The slowest run has to be within the goal too, so a single outlier is enough for the
    // over-goal verdict. Without a goal just the memory is judged.
    if (measure.WallGoalMs > 0)
        verdict += median < measure.WallGoalMs && walls.back() < measure.WallGoalMs
                       ? ", time within goal"
                       : ", TIME OVER GOAL";
    std::printf("  %-30s %4zu %9.1f %9.1f %9.1f %9.1f %8.1f %12lld %8lld  %s\n", measure.Label,
                walls.size(), walls.front(), median, walls.back(), cpus[cpus.size() / 2], peak,
                bytes, lines, verdict.c_str());
    std::fflush(stdout);
    return ok;
}

// Each command once more with its plans logged by the server: the program's
// own statements, as EXPLAIN (ANALYZE, BUFFERS) shows them.
void Explain(const TOptions& options, const TPostgresCluster& cluster,
             const std::vector<TMeasure>& measures, const std::string& settings,
             const TTempDir& scratch) {
    // Settings put on a role take effect at its next login, and each program start logs in anew.
    // The duration of 0 has every statement logged, however short.
    const QStringList on = {"ALTER ROLE reader SET auto_explain.log_min_duration = 0",
                            "ALTER ROLE reader SET auto_explain.log_analyze = on",
                            "ALTER ROLE reader SET auto_explain.log_buffers = on"};
    if (!cluster.Exec("admin", on))
        return;
    for (const TMeasure& measure : measures) {
        QFile log(cluster.LogFile());
        // The log grows through the whole session; its size before the run marks where this
        // command's plans begin.
        const qint64 from = log.size();
        std::vector<std::string> args = {"--settings", settings};
        args.insert(args.end(), measure.Runs.front().begin(), measure.Runs.front().end());
        // One run per command, with the arguments of its first measured run. Its output and exit
        // status are not looked at, since the plans are read from the server's log.
        RunCliPiped(
            options.Cli, args,
            {"XDG_DATA_HOME=" + scratch.File("data"), "XDG_CONFIG_HOME=" + scratch.File("config")},
            scratch);
        if (!log.open(QIODevice::ReadOnly) || !log.seek(from))
            continue;
        std::printf("\n== %s: the server's plans ==\n%s", measure.Label, log.readAll().constData());
    }
    // Role settings are stored in the database, and the depot is kept: without the reset, the
    // reader's statements would go on being logged with their cost in later runs that load
    // auto_explain.
    cluster.Exec("admin", {"ALTER ROLE reader RESET ALL"});
}

int Usage() {
    std::fputs(
        "Usage: depot_scale_bench [--cli PATH] [--records N] [--radios R] [--stations S]\n"
        "                         [--count C] [--cache DIR] [--fresh] [--explain]\n"
        "Starts a PostgreSQL server of its own in DIR (default\n"
        "$TMPDIR/brantwick-depot-scale-bench), has brantwick-cli depot init make the schema as\n"
        "the owner, and fills it with COPY: N records (default 1000000) of R radios (default\n"
        "100000) from S stations (default 50). The filled depot is kept for the next run\n"
        "while it fits the build's schema; --fresh makes it again. Then, as a reader with\n"
        "brantwick-cli: history --depot --serial S and radios --depot --serial S (10 C runs,\n"
        "a radio each; C defaults to 3), the same with the serial's last six digits and\n"
        "history --depot --limit 50 (10 C each), and radios --depot, --needs-update, --csv\n"
        "and --json over every radio (C each), output read through a pipe; peak memory\n"
        "from wait4. --explain then runs each once with the server logging its plans.\n"
        "--cli defaults to $BRANTWICK_CLI, else the build tree's.\n",
        stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    TOptions options;
    // Defaults that depend on the environment are set before parsing, so that --cli and --cache
    // replace them. An empty TMPDIR counts as unset.
    options.Cli = DefaultCliPath();
    const char* tmp = std::getenv("TMPDIR");
    options.Cache = std::string(tmp && *tmp ? tmp : "/tmp") + "/brantwick-depot-scale-bench";
    if (!TBenchOptions()
             .Text("--cli", options.Cli)
             .Number("--records", options.Records)
             .Number("--radios", options.Radios)
             .Number("--stations", options.Stations)
             .Number("--count", options.Count)
             .Text("--cache", options.Cache)
             .Flag("--fresh", options.Fresh)
             .Flag("--explain", options.Explain)
             .Parse(argc, argv))
        return Usage();
    // Each radio needs a record of its own, so Records may not be below Radios. Radios and
    // Stations are divisors and may not be 0, and a Count of at least 1 gives each measure a run.
    if (options.Radios < 1 || options.Records < options.Radios || options.Stations < 1 ||
        options.Stations > options.Records || options.Count < 1)
        return Usage();

    std::printf("brantwick-cli over a depot on PostgreSQL (goals: one radio under %.0f ms, every "
                "radio under %.0f s, peak memory under %.0f MB)\n",
                OneRadioGoalMs, AllRadiosGoalMs / 1000, MemoryGoalMb);
    // Declared before the cluster and so destroyed after it; the folder stays in place while the
    // cluster is taken down.
    TTempDir scratch;
    TPostgresCluster cluster(QString::fromStdString(options.Cache), true);
    if (!PrepareDepot(options, cluster, scratch))
        return 1;

    const std::string settings = scratch.File("brantwick.ini");
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before the first command reads it.
    std::ofstream(settings) << "[History]\nDatabase=" << cluster.Uri("reader").toStdString()
                            << "\nStation=Bench 3\n";
    enum TSerial { tsNone, tsWhole, tsPart };
    // Builds the argument lists for one measure. Run n asks for radio (n * 7919 + 12345) modulo
    // Radios; at the default 100000, no radio comes up twice in the 30 runs. Run 0 asks for 12345,
    // whose whole serial ends in 00-30-39 and whose part is 003039.
    const auto each = [&](int runs, std::vector<std::string> arguments, TSerial serial) {
        std::vector<std::vector<std::string>> all;
        for (int n = 0; n < runs; ++n) {
            std::vector<std::string> run = arguments;
            // Not radio 0: its last digits are zeros that many serial numbers hold.
            const QString whole = SerialOf((n * 7919 + 12345) % options.Radios);
            // As a technician types one off a label: the last six digits.
            const QString part = QString(whole).remove('-').right(6);
            if (serial != tsNone)
                run.insert(run.end(),
                           {"--serial", (serial == tsWhole ? whole : part).toStdString()});
            all.push_back(run);
        }
        return all;
    };
    // Commands about one radio or with a limit get ten times the runs of those over all radios: 30
    // against 3 by default.
    const int many = 10 * options.Count;
    const std::vector<TMeasure> measures = {
        {"history --depot --serial S", each(many, {"history", "--depot"}, tsWhole), OneRadioGoalMs},
        {"radios --depot --serial S", each(many, {"radios", "--depot"}, tsWhole), OneRadioGoalMs},
        {"history --depot --serial PART", each(many, {"history", "--depot"}, tsPart), 0},
        {"radios --depot --serial PART", each(many, {"radios", "--depot"}, tsPart), 0},
        {"history --depot --limit 50", each(many, {"history", "--depot", "--limit", "50"}, tsNone),
         0},
        {"radios --depot", each(options.Count, {"radios", "--depot"}, tsNone), AllRadiosGoalMs},
        {"radios --depot --needs-update",
         each(options.Count, {"radios", "--depot", "--needs-update"}, tsNone), 0},
        {"radios --depot --csv", each(options.Count, {"radios", "--depot", "--csv"}, tsNone), 0},
        {"radios --depot --json", each(options.Count, {"radios", "--depot", "--json"}, tsNone), 0},
    };
    // cpu: the program's own processor time, the median run's; the rest of
    // the wall time is the server's and the wait for it.
    std::printf("  %-30s %4s %9s %9s %9s %9s %8s %12s %8s\n", "command (as a reader)", "runs",
                "min ms", "median ms", "max ms", "cpu ms", "peak MB", "output bytes", "lines");
    bool ok = true;
    // Measure stands left of &&, so the remaining commands are still measured after one has
    // failed.
    for (const TMeasure& measure : measures)
        ok = Measure(options, measure, settings, scratch) && ok;
    // Comes after all measuring, so the logging of plans does not weigh on the times above.
    if (options.Explain)
        Explain(options, cluster, measures, settings, scratch);
    return ok ? 0 : 1;
}
