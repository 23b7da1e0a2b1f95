// Records never hold up the wire or the program: a history file another
// program holds locked and a depot that never answers delay a record, not a
// frame, and never keep brantwick-cli from ending. Real programs throughout:
// brantwick-cli, the virtual radio on a pseudo-terminal, a second program
// holding the history's lock, a real PostgreSQL.
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <sstream>

#include "session/SerialNumber.h"
#include "tests/support/CliProgram.h"
#include "tests/support/DepotTableLock.h"
#include "tests/support/HistoryLock.h"
#include "tests/support/PostgresServer.h"
#include "tests/support/RadioProcess.h"
#include "tests/support/SilentListener.h"

namespace {

// The growth of the longest gap between frames that a locked history may
// cause: none is due, but a loaded machine may stall any run for a moment.
// A write waiting on the lock on the session's thread adds seconds.
constexpr double AllowedGapGrowthMs = 50 + 950;
// How much longer than a readout with the depot answering one may take while
// the depot does not answer, and how soon after SIGTERM any run ends.
constexpr double DepotWaitBoundSeconds = 3.0;
constexpr double SignalBoundSeconds = 1.0;
// A run still going after this is hung; it is killed so the test can go on.
constexpr int HungAfterMs = 30000;
constexpr int DepotHungAfterMs = 15000;

constexpr char Password[] = "pelican\n";

// "0A00000000000001" as records carry it: "0A-00-00-00-00-00-00-01".
std::string SerialAsShown(const std::string& hex) {
    std::string shown;
    for (size_t i = 0; i < hex.size(); i += 2)
        shown += (i ? "-" : "") + hex.substr(i, 2);
    return shown;
}

std::string Radio(int n) {
    char hex[17];
    std::snprintf(hex, sizeof hex, "0A0000000000%04X", n);
    return hex;
}

// The longest time between the arrivals of two frames in the radio's
// --frame-times file, leaving out the erase pause (from the loader's end
// message to the code's announcement).
double LongestGapMs(const std::string& frameTimes, std::string& where) {
    std::istringstream in(ReadWhole(frameTimes));
    long long at = 0, previousAt = -1;
    int id = 0, previousId = -1, frame = 0;
    double longest = -1;
    while (in >> at >> id) {
        ++frame;
        const bool erasePause = previousId == 5 && id == 47;
        if (previousAt >= 0 && !erasePause && double(at - previousAt) / 1e6 > longest) {
            longest = double(at - previousAt) / 1e6;
            where = "before frame " + std::to_string(frame) + " (message " + std::to_string(id) +
                    ")";
        }
        previousAt = at;
        previousId = id;
    }
    return longest;
}

class RecordsWait : public testing::Test {
  protected:
    struct TUpdate {
        TCliRun Run;
        double LongestGapMs = -1;
        std::string Where;
        int Frames = 0;
    };

    // A whole update of radio `serial`, timed frame by frame at the radio.
    TUpdate Update(const std::string& serial) {
        TTempDir radioDir;
        const std::string frameTimes = radioDir.File("frames.txt");
        TRadioProcess radio(VIRTUAL_RADIO_PATH, radioDir,
                            {"--serial", serial, "--frame-times", frameTimes});
        TUpdate update;
        if (radio.Device.empty()) {
            ADD_FAILURE() << "the virtual radio did not start";
            return update;
        }
        update.Run = Cli.Run({"update", "--port", radio.Device}, Password, 300000);
        radio.Terminate();
        update.LongestGapMs = LongestGapMs(frameTimes, update.Where);
        update.Frames = int(ReportNumber(ReadWhole(radioDir.File("report.json")), "frames_received"));
        return update;
    }

    // A readout of radio `serial`.
    TCliRun Readout(const std::string& serial) {
        TTempDir radioDir;
        TRadioProcess radio(VIRTUAL_RADIO_PATH, radioDir, {"--serial", serial});
        if (radio.Device.empty()) {
            ADD_FAILURE() << "the virtual radio did not start";
            return {};
        }
        return Cli.Run({"versions", "--port", radio.Device}, {}, DepotHungAfterMs);
    }

    // A readout of radio `serial` sent SIGTERM `afterSeconds` after its
    // start; the seconds from the signal to its end, or -1 when it had ended
    // before the signal.
    TCliRun SignalledReadout(const std::string& serial, double afterSeconds, double& toEnd) {
        TTempDir radioDir;
        TRadioProcess radio(VIRTUAL_RADIO_PATH, radioDir, {"--serial", serial});
        if (radio.Device.empty()) {
            ADD_FAILURE() << "the virtual radio did not start";
            return {};
        }
        QProcess program;
        Cli.Start(program, {"versions", "--port", radio.Device});
        program.waitForFinished(int(afterSeconds * 1000));
        toEnd = -1;
        if (program.state() == QProcess::NotRunning)
            return Cli.Finish(program);
        QElapsedTimer sinceSignal;
        sinceSignal.start();
        ::kill(pid_t(program.processId()), SIGTERM);
        TCliRun run = Cli.Finish(program, DepotHungAfterMs);
        toEnd = double(sinceSignal.nsecsElapsed()) / 1e9;
        return run;
    }

    std::vector<QJsonObject> HistoryOf(const std::string& serial) {
        const TCliRun history = Cli.Run({"history", "--json"}, {}, HungAfterMs);
        EXPECT_EQ(history.ExitCode, 0) << history.Err;
        return RecordsOf(history.Out, SerialAsShown(serial));
    }

    static std::vector<std::string> DepotOutcomes(TPostgresServer& server,
                                                  const std::string& serial) {
        std::vector<std::string> outcomes;
        for (const QStringList& row :
             server.Query(QString("SELECT outcome FROM updates WHERE serial_number = '%1'")
                              .arg(QString::fromStdString(SerialAsShown(serial)))))
            outcomes.push_back(row.value(0).toStdString());
        return outcomes;
    }

    void UseDepot(const QString& uri) {
        Cli.WriteSettings("[History]\nDatabase=" + uri.toStdString() + "\n");
    }

    TTempDir Dir;
    TCliProgram Cli{Dir};
};

TEST_F(RecordsWait, ALockedHistoryHoldsUpNoFrameAndTheRecordIsWrittenOnceItIsFree) {
    // With the history free: the file is made, and this machine's own gaps
    // between frames are known.
    const TUpdate free = Update(Radio(1));
    ASSERT_TRUE(free.Run.Ended && free.Run.ExitCode == 0) << free.Run.Err;
    ASSERT_GT(free.Frames, 100);
    ASSERT_TRUE(std::filesystem::exists(Cli.HistoryFile()));

    THistoryLock lock(HOLD_HISTORY_LOCK_PATH, Cli.HistoryFile());
    ASSERT_TRUE(lock.Held) << lock.Errors();
    const TUpdate locked = Update(Radio(2));
    lock.Release();

    ASSERT_TRUE(locked.Run.Ended) << "the update did not end; it said:\n" << locked.Run.Err;
    EXPECT_EQ(locked.Run.ExitCode, 0) << locked.Run.Err;
    EXPECT_EQ(locked.Frames, free.Frames);
    EXPECT_LT(locked.LongestGapMs, free.LongestGapMs + AllowedGapGrowthMs)
        << "the longest gap between frames grew from " << free.LongestGapMs << " ms ("
        << free.Where << ") to " << locked.LongestGapMs << " ms (" << locked.Where << ")";
    EXPECT_EQ(LinesWith(locked.Run.Err, "records wait"), 1) << locked.Run.Err;
    std::printf("[ longest gap between frames: history free %.1f ms, held %.1f ms ]\n",
                double(free.LongestGapMs), double(locked.LongestGapMs));

    const std::vector<QJsonObject> records = HistoryOf(Radio(2));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]["outcome"].toString(), "success");
    EXPECT_EQ(records[0]["kind"].toString(), "update");
    EXPECT_EQ(HistoryOf(Radio(1)).size(), 1u);
}

TEST_F(RecordsWait, EveryDepotWaitIsBoundedAndTheRecordArrivesOnceLater) {
    TPostgresServer server;
    ASSERT_EQ(server.Problem(), "") << "the test's PostgreSQL server";
    TSilentListener silent;
    ASSERT_GT(silent.Port, 0);
    const QString silentUri = QString("postgresql://technician@127.0.0.1:%1/depot").arg(silent.Port);

    // With the depot answering: its table is made, and a readout's own time
    // is known.
    UseDepot(server.Uri());
    const TCliRun free = Readout(Radio(1));
    ASSERT_TRUE(free.Ended && free.ExitCode == 0) << free.Err;
    ASSERT_EQ(DepotOutcomes(server, Radio(1)), std::vector<std::string>{"success"});

    // Locked rows first: a silent depot's records stay pending for good.
    struct Row {
        const char* Case;
        QString Uri;
        bool LockTable;
    } rows[] = {
        {"table locked", server.Uri(), true},
        {"table locked, connect_timeout=0", server.Uri() + "&connect_timeout=0", true},
        {"silent server", silentUri, false},
        {"silent server, connect_timeout=0", silentUri + "?connect_timeout=0", false},
    };
    int radio = 2;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Case);
        std::optional<TDepotTableLock> lock;
        if (row.LockTable) {
            lock.emplace(server.Uri());
            ASSERT_EQ(lock->Problem, "");
        }
        UseDepot(row.Uri);
        const std::string waited = Radio(radio++);
        const std::string signalled = Radio(radio++);

        const TCliRun run = Readout(waited);
        if (!run.Ended)
            ADD_FAILURE() << "killed, still running after " << DepotHungAfterMs
                          << " ms; it said:\n"
                          << run.Err;
        else
            EXPECT_EQ(run.ExitCode, 0) << run.Err;
        EXPECT_LT(run.Seconds, free.Seconds + DepotWaitBoundSeconds)
            << "unlocked it took " << free.Seconds << " s; it said:\n"
            << run.Err;

        double toEnd = -1;
        const TCliRun stopped = SignalledReadout(signalled, 1.0, toEnd);
        if (toEnd < 0) {
            std::printf("[ %s ] ended before SIGTERM, after %.2f s\n", row.Case, stopped.Seconds);
        } else {
            EXPECT_LT(toEnd, SignalBoundSeconds) << stopped.Err;
            if (!stopped.Ended) {
                ADD_FAILURE() << "killed, still running " << DepotHungAfterMs
                              << " ms after SIGTERM; it said:\n"
                              << stopped.Err;
            } else {
                EXPECT_FALSE(stopped.Crashed);
                // The readout had ended well: the signal only cut the depot's wait.
                EXPECT_EQ(stopped.ExitCode, 0) << stopped.Err;
            }
        }
        EXPECT_EQ(HistoryOf(waited).size(), 1u);
        EXPECT_EQ(HistoryOf(signalled).size(), 1u);
        if (!lock)
            continue;

        lock->Release();
        const std::string later = Radio(radio++);
        const TCliRun sender = Readout(later);
        EXPECT_EQ(sender.ExitCode, 0) << sender.Err;
        EXPECT_EQ(DepotOutcomes(server, waited), std::vector<std::string>{"success"});
        EXPECT_EQ(DepotOutcomes(server, signalled).size(), 1u);
        EXPECT_EQ(DepotOutcomes(server, later), std::vector<std::string>{"success"});
    }
}

TEST_F(RecordsWait, AnUpdateKilledMidDownloadReachesTheDepotCutShort) {
    TPostgresServer server;
    ASSERT_EQ(server.Problem(), "") << "the test's PostgreSQL server";
    UseDepot(server.Uri());
    const std::string killed = Radio(1);
    {
        TTempDir radioDir;
        TRadioProcess radio(VIRTUAL_RADIO_PATH, radioDir, {"--serial", killed});
        ASSERT_FALSE(radio.Device.empty());
        QProcess update;
        Cli.Start(update, {"update", "--port", radio.Device}, Password);
        update.setReadChannel(QProcess::StandardError);
        std::string said;
        // Killed once the radio began erasing its flash: it may be half-written.
        while (said.find("Erasing flash") == std::string::npos &&
               update.state() != QProcess::NotRunning && Cli.Elapsed() < 120) {
            update.waitForReadyRead(100);
            said += update.readAllStandardError().toStdString();
        }
        ASSERT_NE(said.find("Erasing flash"), std::string::npos)
            << "the erase did not begin; it said:\n"
            << said;
        // The record says so from the history's own thread, a moment later.
        QThread::msleep(1000);
        ::kill(pid_t(update.processId()), SIGKILL);
        const TCliRun run = Cli.Finish(update);
        ASSERT_TRUE(run.Crashed) << "it ended before the kill; it said:\n" << said << run.Err;
    }

    // A reader of the file alone, then the next session with the depot.
    const std::vector<QJsonObject> records = HistoryOf(killed);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]["outcome"].toString(), "cut-short");
    // Killed after the erase began, it may be half-written: it needs its update.
    const TCliRun radios = Cli.Run({"radios", "--json", "--needs-update"});
    const QJsonArray needing = QJsonDocument::fromJson(QByteArray::fromStdString(radios.Out)).array();
    ASSERT_EQ(needing.size(), 1) << radios.Out;
    EXPECT_EQ(needing[0].toObject()["serialNumber"].toString().toStdString(),
              *WholeSerialNumber(killed));
    EXPECT_EQ(needing[0].toObject()["unfinishedUpdate"].toObject()["outcome"].toString(),
              "cut-short");
    const TCliRun next = Readout(Radio(2));
    EXPECT_EQ(next.ExitCode, 0) << next.Err;
    EXPECT_EQ(DepotOutcomes(server, killed), std::vector<std::string>{"cut-short"});
    EXPECT_EQ(DepotOutcomes(server, Radio(2)), std::vector<std::string>{"success"});
}

} // namespace
