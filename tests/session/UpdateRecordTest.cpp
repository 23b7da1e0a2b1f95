// What an update and a readout leave for the record: the radio read before
// the download, and the log a technician sends to support.
#include <algorithm>
#include <fstream>

#include "download/BlockTransfer.h"
#include "download/DownloadTexts.h"
#include "download/FlashUpdate.h"
#include "session/SessionTexts.h"
#include "tests/session/SessionFixture.h"
#include "tests/support/ReadOnlyFolder.h"
#include "tests/support/UpdateLogEntries.h"
#include "updatelog/UpdateLog.h"

namespace {

// Keeps every event as one line of text, in order.
class TEventRecorder final : public TSessionRecorder {
  public:
    // The tests compare positions in this list, so each callback appends at the end and nothing is
    // sorted or merged.
    std::vector<std::string> Events;

    void Began(const TSessionRecord& record) override {
        Events.push_back("began " + record.Port + " " + record.Device);
    }
    // One event for each version line, under "after" or "radio" depending on which reading it came
    // from. A reading that brought no versions leaves no event at all, which is how the tests
    // recognise a silent radio.
    void RadioIdentified(const TSessionRecord& record, bool afterUpdate) override {
        for (const TVersionLine& line : afterUpdate ? record.VersionsAfter : record.VersionsBefore)
            Events.push_back((afterUpdate ? "after " : "radio ") + line.Key + " " +
                             line.ValueText());
    }
    void Step(const TStepEvent& event) override { Events.push_back("step " + StepText(event)); }
    void Stopped() override { Events.push_back("stop"); }
    void Ended(const TSessionRecord& record) override {
        Events.push_back("ended " + OutcomeName(record.Result.Outcome));
    }

    // Position of the first event with exactly this text, or -1 if there is none. Because -1 is
    // less than any position, a test of order needs its own check that the event is there.
    long IndexOf(const std::string& event) const {
        const auto found = std::find(Events.begin(), Events.end(), event);
        return found == Events.end() ? -1 : found - Events.begin();
    }
};

// Looked for both among the front end's statuses and, behind "step ", among the recorded events,
// so it has to match the session's text word for word.
const std::string ReadoutFailed =
    "Could not read the radio's serial number and versions; the update goes on.";

using UpdateRecord = TSessionFixture;

// Both rows must end as a success with the same two units downloaded. What differs is the trace
// the readout leaves: a serial number in the record, or a step saying that it failed.
TEST_F(UpdateRecord, TheRadioIsReadAfterTheRateChangeAndItsSilenceDoesNotEndTheUpdate) {
    struct Row {
        const char* name;
        bool silent;
        std::string serial; // as recorded; empty: no versions recorded
    };
    const Row rows[] = {
        {"the radio answers", false, "0A-00-FF-10-01-02-03-04"},
        {"the radio leaves the version queries unanswered", true, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TUpdateSession& session = MakeSession(ShortPauseAttributes(utApplication));
        TEventRecorder recorder;
        session.AddRecorder(recorder);
        // Set after MakeSession and before the update starts, so the radio is already silent when
        // the first version query reaches it.
        Radio->SilentOnVersions = row.silent;
        const TSessionResult result = Update("pelican");

        EXPECT_EQ(result.Outcome, soSuccess);
        EXPECT_EQ(FrontEnd.LastStatus(), "Download finished.");
        EXPECT_EQ(Radio->Units.size(), 2u);
        // The rate change, then the queries, before anything is downloaded.
        const std::vector<int> ids = Port->SentIds();
        // Stops the row here if too little was sent, because the next check builds a vector from
        // the first two ids and would otherwise run past the end.
        ASSERT_GE(ids.size(), 6u);
        EXPECT_EQ(std::vector<int>(ids.begin(), ids.begin() + 2), (std::vector<int>{42, 35}));
        const auto firstDownload = std::find(ids.begin(), ids.end(), 47);
        // The search ends at the first 47, so a 24 sent later does not count, and "not found" is
        // firstDownload instead of ids.end(). In the silent row 24 is never sent before the
        // download: the session gives up on the readout without putting that query.
        const bool serialAsked = std::find(ids.begin(), firstDownload, 24) != firstDownload;
        EXPECT_EQ(serialAsked, !row.silent);
        const bool failureShown = std::find(FrontEnd.Statuses.begin(), FrontEnd.Statuses.end(),
                                            ReadoutFailed) != FrontEnd.Statuses.end();
        EXPECT_EQ(failureShown, row.silent);

        // In the silent row the serial is empty and this looks for the bare prefix, which must be
        // absent because no version lines were recorded.
        const long serial = recorder.IndexOf("radio serialNumber " + row.serial);
        const long check = recorder.IndexOf("step Checking target radio...");
        // Both branches below measure against this position, so without the step there is nothing
        // to compare and the row ends.
        ASSERT_GE(check, 0);
        if (row.serial.empty()) {
            EXPECT_EQ(serial, -1);
            EXPECT_LT(recorder.IndexOf("step " + ReadoutFailed), check);
        } else {
            // Needed beside the comparison below, which a missing event at -1 would pass as well.
            EXPECT_GE(serial, 0);
            EXPECT_LT(serial, check);
        }
        // Began has to come before any step or version line, and Ended after the last of them, so
        // that a recorder can open and close its entry around everything else.
        EXPECT_EQ(recorder.Events.front(), "began COM1 " + PortDevice());
        EXPECT_EQ(recorder.Events.back(), "ended success");
        ExpectEndedClean();
    }
}

// Which radio carries what, before and after: a radio that restarts silent
// leaves the update a success, asked once.
TEST_F(UpdateRecord, TheRadioIsReadAgainAfterADownloadThatEndedWell) {
    struct Row {
        const char* name;
        bool silentAfter;
    };
    for (const Row& row : {Row{"the radio answers afterwards", false},
                           Row{"the radio is silent afterwards", true}}) {
        SCOPED_TRACE(row.name);
        TUpdateSession& session = MakeSession(ShortPauseAttributes(utApplication));
        TEventRecorder recorder;
        session.AddRecorder(recorder);
        // The radio falls silent when an image's end, message 5, arrives. By then the reading
        // before the download is done, so VersionsBefore is filled in both rows and only the
        // second reading goes unanswered.
        Radio->OnMessage = [&](int id) {
            if (id == 5)
                Radio->SilentOnVersions = row.silentAfter;
        };
        const TSessionResult result = Update("pelican");

        EXPECT_EQ(result.Outcome, soSuccess);
        EXPECT_EQ(ComposeText(result.Message), "Download finished.");
        const TSessionRecord& record = session.Record();
        EXPECT_EQ(record.Port, "COM1");
        EXPECT_EQ(record.SerialNumber(), "0A-00-FF-10-01-02-03-04");
        EXPECT_EQ(record.VersionsBefore.size(), 7u);
        EXPECT_EQ(record.VersionsAfter.size(), row.silentAfter ? 0u : 7u);
        // A silent radio leaves a reason in the record in place of the seven lines, so a reader
        // can tell an attempt that failed from a reading with nothing to report.
        EXPECT_EQ(ComposeText(record.AfterReading),
                  row.silentAfter ? "not read after the update" : "");
        EXPECT_TRUE(record.Ended);
        EXPECT_LE(record.StartedAt, record.EndedAt);
        // After the last image's end, one round of queries at most.
        const std::vector<int>& ids = Radio->Ids;
        // Searching backwards finds the last 5, and base() of that reverse iterator points at the
        // element just behind it. For ids 5, 47, 5, 35 the range from lastEnd to the end is
        // therefore just the 35.
        const auto lastEnd = std::find(ids.rbegin(), ids.rend(), 5).base();
        // Exactly one query in both rows: the second reading is attempted, and a radio that does
        // not answer is not asked again.
        EXPECT_EQ(std::count(lastEnd, ids.end(), 35), 1);
        EXPECT_EQ(recorder.IndexOf("after serialNumber 0A-00-FF-10-01-02-03-04") >= 0,
                  !row.silentAfter);
        EXPECT_EQ(recorder.Events.back(), "ended success");
        ExpectEndedClean();
    }
}

// A failed download is not followed by a reading: the radio may be half-written.
TEST_F(UpdateRecord, AFailedUpdateIsNotReadAfterwards) {
    TUpdateSession& session = MakeSession(ShortPauseAttributes(utApplication));
    // Stops the session from within the radio's handling of message 48, so the stop falls in the
    // middle of the update and not before or after it.
    Radio->OnMessage = [&](int id) {
        if (id == 48)
            Session->Stop();
    };
    EXPECT_EQ(Update("pelican").Outcome, soStopped);
    EXPECT_TRUE(session.Record().VersionsAfter.empty());
    // Empty, unlike after a radio that stayed silent: no second reading was tried, so there is no
    // failed one to explain.
    EXPECT_TRUE(session.Record().AfterReading.Empty());
    EXPECT_EQ(session.Record().Result.Outcome, soStopped);
}

// Support needs the log; the operator needs the update more.
TEST_F(UpdateRecord, ALogThatCannotBeWrittenIsReportedOnceAndTheUpdatesGoOn) {
    // A plain file stands where the log's parent folder should be. Making a folder below it fails
    // for any user, even one whom folder permissions do not hold back.
    std::ofstream(Dir.File("not-a-folder")) << "x";
    TUpdateSession& session = MakeSession(ShortPauseAttributes(utApplication));
    TUpdateLog log(Dir.File("not-a-folder/Brantwick"));
    std::vector<std::string> problems;
    log.OnProblem = [&](const std::string& problem) { problems.push_back(problem); };
    session.AddRecorder(log);

    EXPECT_EQ(Update("pelican").Outcome, soSuccess);
    EXPECT_EQ(Update("pelican").Outcome, soSuccess);

    // Two updates met the same obstacle but the callback ran once, so an operator who updates many
    // radios is not told again for each of them.
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find(Dir.File("not-a-folder/Brantwick")), std::string::npos)
        << problems[0];
    // The problem can still be asked for after the updates, although the callback stays quiet
    // about it.
    EXPECT_FALSE(log.Problem().empty());
    EXPECT_EQ(FrontEnd.LastStatus(), "Download finished.");
    ExpectEndedClean();
}

// The data folder's own reason, not the "No such file" of the log file that
// could not be made in it.
TEST_F(UpdateRecord, AReadOnlyDataFolderIsReportedForWhatItIs) {
    const TReadOnlyFolder data(Dir.File("data"));
    // An empty reason means that writing could not be denied on this system, and the test would
    // then have nothing to show.
    if (data.Reason().empty())
        GTEST_SKIP() << "no read-only folder can be made here";
    MakeSession(ShortPauseAttributes(utApplication));
    TUpdateLog log(data.Path() + "/Brantwick");
    std::vector<std::string> problems;
    log.OnProblem = [&](const std::string& problem) { problems.push_back(problem); };
    Session->AddRecorder(log);

    EXPECT_EQ(Update("pelican").Outcome, soSuccess);

    ASSERT_EQ(problems.size(), 1u);
    // The whole text is compared, path and reason, so an error from a later attempt to open the
    // log file in the missing folder would not pass.
    EXPECT_EQ(problems[0], data.Path() + "/Brantwick: " + data.Reason());
}

// Drives the log directly, without a session or radio: Began, one step and Ended make a whole
// entry, and the port name tells the four entries apart afterwards.
TEST_F(UpdateRecord, AFullLogMovesAsideAndOnlyTwoOldOnesAreKept) {
    struct Row {
        const char* name;
        uint64_t maxBytes;
        // The ports of the entries in the log, .1 and .2 after four entries.
        std::vector<std::vector<std::string>> ports;
    };
    // With a bound of 1 byte any entry overfills the log, so the next one starts a new file. COM1
    // is moved to .1 for COM2 and on to .2 for COM3, and COM4 pushes it out, which leaves COM4,
    // COM3 and COM2, newest first.
    const Row rows[] = {
        {"under the bound", UpdateLogMaxBytes, {{"COM1", "COM2", "COM3", "COM4"}, {}, {}}},
        {"every entry fills it", 1, {{"COM4"}, {"COM3"}, {"COM2"}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A folder for each row, so the second row does not find the first row's entries.
        const std::string folder = Dir.File(std::string("log-") + row.name);
        TUpdateLog log(folder, row.maxBytes);
        for (int com = 1; com <= 4; ++com) {
            TSessionRecord record;
            record.Port = "COM" + std::to_string(com);
            log.Began(record);
            log.Step({tsCheckingRadio, Text(otCheckingTarget)});
            log.Ended(record);
        }

        const std::string path = folder + "/" + UpdateLogFileName;
        const std::string files[] = {path, path + ".1", path + ".2"};
        for (size_t i = 0; i < 3; ++i) {
            std::vector<std::string> ports;
            for (const TLogEntry& entry : ParseLogEntries(ReadTextFile(files[i]))) {
                // An entry must stay whole in one file; the move to .1 may happen between entries
                // but not inside one.
                EXPECT_TRUE(entry.Complete);
                ports.push_back(entry.Field("port"));
            }
            EXPECT_EQ(ports, row.ports[i]) << files[i];
        }
        EXPECT_FALSE(std::filesystem::exists(path + ".3"));
    }
}

// The countdown arrives as one event a second, and logging each would bury the other steps. The
// log keeps the first line of a run: ticks go 18 to the second, so 54, 36 and 18 leave "3 s left"
// alone.
TEST_F(UpdateRecord, TheEraseCountdownIsOneStepOfTheEntry) {
    const std::string folder = Dir.File("countdown");
    TUpdateLog log(folder);
    for (int entry = 0; entry < 2; ++entry) {
        log.Began(TSessionRecord{});
        log.Step({tsDownloadingLoader, Text(otDownloadingLoader)});
        for (const int32_t ticks : {3 * 18, 2 * 18, 18})
            log.Step(ErasePauseEvent(ticks));
        // A different step ends the first countdown, so the one that follows is new and gets its
        // own line, 40 s for 720 ticks.
        log.Step({tsDownloadingCode, Text(otDownloadingApplication)});
        // A countdown cut short by Stop is still its first line, in the next entry too.
        log.Step(ErasePauseEvent(40 * 18));
        log.Ended(TSessionRecord{});
    }

    const auto entries = ParseLogEntries(ReadTextFile(folder + "/" + UpdateLogFileName));
    ASSERT_EQ(entries.size(), 2u);
    for (const TLogEntry& entry : entries)
        EXPECT_EQ(entry.Steps, (std::vector<std::string>{"Downloading Loader code ...",
                                                         "Erasing flash: 3 s left...",
                                                         "Downloading Application code ...",
                                                         "Erasing flash: 40 s left..."}));
}

// What opening the port found of the adapter goes into the record and the
// log; a latency timer above 1 ms is told once per update, with its cost.
TEST_F(UpdateRecord, TheAdaptersLatencyIsRecordedAndASlowTimerToldOnce) {
    // Just the start of the warning; the rest, which tells the cost, is not fixed by this test.
    // Hence the prefix comparisons below.
    const std::string warningStart = "The cable's adapter holds each reply for its 16 ms";
    struct Row {
        const char* name;
        TAdapterLatency latency;
        bool update;
        bool warned;
    };
    // Two conditions decide the warning: a timer above 1 ms and an update, not a readout. The
    // third row has the slow timer but reads only, so the adapter is recorded and nothing is said.
    // The pseudo-terminal's 0 stands for no timer and does not warn.
    const Row rows[] = {
        {"FTDI at 16 ms, update", {"ftdi_sio: latency timer 16 ms", 16, "ttyUSB0"}, true, true},
        {"FTDI at 1 ms, update", {"ftdi_sio: latency timer 1 ms", 1, "ttyUSB0"}, true, false},
        {"FTDI at 16 ms, readout", {"ftdi_sio: latency timer 16 ms", 16, "ttyUSB0"}, false, false},
        {"pseudo-terminal", {"pseudo-terminal: not applicable", 0, "pts/3"}, true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string folder = Dir.File(std::string("log-") + row.name);
        TUpdateSession& session = MakeSession(ShortPauseAttributes(utApplication));
        TUpdateLog log(folder);
        session.AddRecorder(log);
        // Has to be in place before the port is opened, since that is when the session learns
        // about the adapter.
        Port->Latency = row.latency;
        TVersionBlock block{};
        const TSessionResult result =
            row.update ? Update("pelican") : session.Retrieve(Com1(), block);
        EXPECT_EQ(result.Outcome, soSuccess);

        EXPECT_EQ(session.Record().Adapter, row.latency.Report);
        // Asking rfind for position 0 tests the start of the text alone. The matches are counted,
        // not just looked for, so a warning repeated within one update fails the row.
        const auto warnings = std::count_if(
            FrontEnd.Statuses.begin(), FrontEnd.Statuses.end(),
            [&](const std::string& text) { return text.rfind(warningStart, 0) == 0; });
        EXPECT_EQ(warnings, row.warned ? 1 : 0);
        const auto entries = ParseLogEntries(ReadTextFile(folder + "/" + UpdateLogFileName));
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].Field("adapter"), row.latency.Report);
        // The operator's warning and the log's step must agree, so that support sees in the log
        // what was shown at the bench.
        const bool logged =
            std::any_of(entries[0].Steps.begin(), entries[0].Steps.end(),
                        [&](const std::string& step) { return step.rfind(warningStart, 0) == 0; });
        EXPECT_EQ(logged, row.warned);
    }
}

} // namespace

namespace {

// Blanks at the ends are cut and a line break inside becomes a blank, so "  Bench\n2 " gives
// "Bench 2". If nothing is left, the name falls back to the host's, as it does without a setting.
TEST(StationName, IsTheSettingAsOneLineElseTheHostName) {
    struct Row {
        const char* Case;
        std::optional<std::string> Setting;
        std::string Expected; // empty: the host name
    } rows[] = {
        {"not set", std::nullopt, ""},
        {"a name of its own", "Bench 2", "Bench 2"},
        {"blanks around it and a line break in it", "  Bench\n2 ", "Bench 2"},
        {"only blanks", "   ", ""},
    };
    for (const Row& row : rows) {
        TMemorySettings settings;
        // The key is left out altogether for "not set", which keeps that case apart from a setting
        // that holds only blanks.
        if (row.Setting)
            settings.Values[StationSetting] = *row.Setting;
        // The host name differs from machine to machine, so the expected value comes from the
        // overload without settings instead of a fixed text.
        EXPECT_EQ(StationName(settings), row.Expected.empty() ? StationName() : row.Expected)
            << row.Case;
    }
}

TEST_F(UpdateRecord, TheRecordNamesTheStationTheSettingsName) {
    Settings.Values[StationSetting] = "Bench 2";
    TUpdateSession& session = MakeSession(ShortPauseAttributes(utApplication));
    ASSERT_EQ(Update("pelican").Outcome, soSuccess);
    EXPECT_EQ(session.Record().Station, "Bench 2");
}

// Where on the station the cable is, as the port directory knows it, and how
// many blocks went again: a noisy cable shows in both.
TEST_F(UpdateRecord, TheRecordNamesTheSlotAndCountsTheResends) {
    TUpdateSession& session = MakeSession(ShortPauseAttributes(utApplication));
    // Slots are looked up by the device behind the port, not by its COM name.
    Ports.Slots[PortDevice()] = "Slot 3";
    ASSERT_EQ(Update("pelican").Outcome, soSuccess);
    EXPECT_EQ(session.Record().Slot, "Slot 3");
    EXPECT_EQ(session.Record().Resends, 0);

    Radio->WrongSums = true;
    ASSERT_EQ(Update("pelican").Outcome, soTransferFailed);
    // With every sum wrong, the resends run up to the limit and the update then ends as a failed
    // transfer. The count stops exactly there, so no further block was tried.
    EXPECT_EQ(session.Record().Resends, BlockResendLimit);

    // Another radio on the same session, on a port of no known slot.
    Ports.Slots.clear();
    // A new radio has correct sums again, while the session is the one that just failed. Slot and
    // count must be taken anew for this update: a leftover "Slot 3" or the old count would blame
    // the wrong cable.
    Radio = std::make_unique<TUpdateRadio>(*Port);
    ASSERT_EQ(Update("pelican").Outcome, soSuccess);
    EXPECT_EQ(session.Record().Slot, "");
    EXPECT_EQ(session.Record().Resends, 0) << "counted afresh for each update";
}

} // namespace
