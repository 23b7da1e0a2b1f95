// The update sequence as the session decides it, on the fake port and its
// simulated clock: erase pauses and watchdogs pass in no real time.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <numeric>
#include <sys/mount.h>
#include <sys/stat.h>

#include "download/BlockTransfer.h"
#include "tests/session/SessionFixture.h"
#include "tests/support/CoffWriter.h"
#include "tests/support/SavedImages.h"
#include "tests/support/UpdateLogEntries.h"

namespace {

using UpdateSession = TSessionFixture;

// What every ending of an update adds: up to the loader's end the radio's
// firmware is as it was; from the erase on it may be half-written.
const std::string Unchanged = " The radio's firmware was not changed.";
// Both endings begin with a space because they are appended directly to a finished sentence, as in
// "Update stopped." + UpdateAgain.
const std::string UpdateAgain =
    " The radio may be left without working firmware: update it again before it is used.";

// Crosses the three upgrade types with the boot choice and with what was typed. The choice matters
// for the combined type: with boot chosen "marigold" starts the update and "pelican" is refused,
// and without it the two change places. An empty field counts as a wrong password, while
// std::nullopt means that the operator withdrew.
TEST_F(UpdateSession, OnlyTheRightPasswordForTheUpgradeTypeStartsAnUpdate) {
    struct Row {
        const char* name;
        uint8_t upgradeType;
        bool bootSelected;
        std::optional<std::string> typed; // nothing: withdrawn
        TSessionOutcome outcome;
    };
    const Row rows[] = {
        {"application password", utApplication, false, "pelican", soSuccess},
        {"withdrawn with the right password typed", utApplication, false, std::nullopt,
         soWithdrawn},
        {"other letter case", utApplication, false, "Pelican", soWrongPassword},
        {"empty field", utApplication, false, "", soWrongPassword},
        {"boot password for an application update", utApplication, false, "marigold",
         soWrongPassword},
        {"boot update takes the boot password", utBoot, false, "marigold", soSuccess},
        {"boot update refuses the application password", utBoot, false, "pelican", soWrongPassword},
        {"boot chosen takes the boot password", utApplicationBoot, true, "marigold", soSuccess},
        {"boot chosen refuses the application password", utApplicationBoot, true, "pelican",
         soWrongPassword},
        {"application chosen takes the application password", utApplicationBoot, false, "pelican",
         soSuccess},
        {"application chosen refuses the boot password", utApplicationBoot, false, "marigold",
         soWrongPassword},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        MakeSession(ShortPauseAttributes(row.upgradeType));
        const TSessionResult result = Update(row.typed, row.bootSelected);

        const bool starts = row.outcome == soSuccess;
        // A boot-only set asks for the boot password even though bootSelected is false. A combined
        // set does so only when boot was chosen.
        const bool bootAsked = row.upgradeType == utBoot || row.bootSelected;
        // The expected vector has one element, so this also proves that the operator was asked
        // exactly once, with no second try after a wrong password.
        EXPECT_EQ(FrontEnd.PasswordsAsked, std::vector<bool>{bootAsked});
        EXPECT_TRUE(FrontEnd.Boxes.empty());
        EXPECT_EQ(result.Outcome, row.outcome);
        // A withdrawal carries an empty message without the usual ending, while a wrong password
        // says that the firmware was not changed.
        EXPECT_EQ(ComposeText(result.Message),
                  starts ? "Download finished."
                  : row.outcome == soWithdrawn
                      ? ""
                      : "The password is not the factory password." + Unchanged);
        EXPECT_EQ(!Port->Written.empty(), starts);
        if (!starts) {
            EXPECT_TRUE(FrontEnd.Statuses.empty()) << "a refused password changes nothing";
            EXPECT_TRUE(FrontEnd.States.empty());
        } else {
            // A started update reports two states. The refused rows above report none, so the
            // front end never sees ssUpdating before the password is accepted.
            EXPECT_EQ(FrontEnd.States, (std::vector<TSessionState>{ssUpdating, ssIdle}));
        }
        ExpectEndedClean();
    }
}

// Shows that the boot images, the boot version check and the boot argument are three separate
// decisions. A boot-only set sends the application images but gets the check and the argument.
// Boot chosen from a combined set sends the boot images and gets the check, but not the argument.
TEST_F(UpdateSession, UpgradeTypeAndBootChoiceDecideImagesChecksAndPause) {
    struct Row {
        const char* name;
        uint8_t upgradeType;
        bool bootSelected;
        std::string password;
        bool bootImages;
        // The application rows count 3: the first readout, the target check and the last readout.
        // The boot rows count 4 because the boot version check asks once more.
        int bootQueries; // the readouts before and after the download ask once each too
        // Compared as time, not as a number of waits. For a pause of 18 the slices, each counted
        // as n + 1, must add up to 19, however many slices the session cuts the pause into.
        int32_t pause;   // tells the boot argument
    };
    // Radio type 5 pauses 1440 ticks after the loader, 18 when the boot argument is set.
    const Row rows[] = {
        {"application", utApplication, false, "pelican", false, 3, 1440},
        {"boot: application images, boot check, boot argument", utBoot, false, "marigold", false, 4,
         18},
        {"application of a combined set", utApplicationBoot, false, "pelican", false, 3, 1440},
        {"boot of a combined set: boot images and check, no boot argument", utApplicationBoot, true,
         "marigold", true, 4, 1440},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TImageAttributes record = ShortPauseAttributes(row.upgradeType);
        record.Platform = 1;
        TUpdateSession& session = MakeSession(record);
        // The radio answers boot 1.9. Its major equals the record's and its minor differs from the
        // record's 5, so the boot rows get past the version check and reach the download.
        Radio->Boot[0] = 1;
        Radio->Boot[1] = 9;
        // The pauses in the table hold for radio type 5, so another type would make the later
        // failures misleading. The assertion ends the test at once in that case.
        ASSERT_EQ(session.IntendedRadio(), 5);
        const TSessionResult result = Update(row.password, row.bootSelected);

        EXPECT_EQ(result.Outcome, soSuccess);
        EXPECT_EQ(ComposeText(result.Message), "Download finished.");
        EXPECT_EQ(FrontEnd.LastStatus(), "Download finished.");
        EXPECT_EQ(Radio->BootQueries, row.bootQueries);
        // A wait of n ticks lasts n + 1: the slices last as long as one wait of the pause.
        EXPECT_EQ(std::accumulate(Port->Delays.begin(), Port->Delays.end(), int32_t{0},
                                  [](int32_t sum, int32_t n) { return sum + n + 1; }),
                  row.pause + 1);
        // The loader is the first unit and the code the second. The size is asserted because the
        // next checks index both.
        ASSERT_EQ(Radio->Units.size(), 2u);
        // Compared with == inside EXPECT_TRUE, so a mismatch does not print two whole images as
        // EXPECT_EQ would.
        EXPECT_TRUE(Radio->Units[0] ==
                    AsSent(row.bootImages ? Images.bootLoader : Images.appLoader));
        EXPECT_TRUE(Radio->Units[1] == AsSent(row.bootImages ? Images.bootCode : Images.appCode));
        EXPECT_TRUE(FrontEnd.Boxes.empty());
        ExpectEndedClean();
    }
}

// Builds an object file with one section of 200 words, cuts it into the three code parts of the
// set, and follows it to the radio. The session has to join the parts again and turn them into
// page files before it can send them.
TEST_F(UpdateSession, DspUpdateSendsTheObjectFileAsPagesFromThePrivateDirectory) {
    TCoffFile object;
    TCoffSection section;
    section.words = 200;
    object.sections = {section};
    const std::vector<uint8_t> coff = BuildCoff(object);
    // A DSP set's code parts are pieces of the object file.
    const size_t third = coff.size() / 3;
    // Takes the half-open range from `from` up to but not including `to`, so neighbouring pieces
    // neither overlap nor leave a gap. The last piece runs to coff.size() and takes up the
    // remainder of the division: 500 bytes would give 166, 166 and 168.
    const auto piece = [&](size_t from, size_t to) {
        return std::string(coff.begin() + long(from), coff.begin() + long(to));
    };
    TUpdateSession& session =
        MakeSession(ShortPauseAttributes(utDsp), {}, [&](const std::string& set) {
            ASSERT_TRUE(WriteBytes(set + "/CODE_1", piece(0, third)));
            ASSERT_TRUE(WriteBytes(set + "/CODE_2", piece(third, 2 * third)));
            ASSERT_TRUE(WriteBytes(set + "/CODE_3", piece(2 * third, coff.size())));
            // The identity has to be written last, over the parts as they now are. With the
            // digests of the replaced parts the set would be refused before anything is sent.
            ASSERT_TRUE(WriteTestSetIdentity(set));
        });
    std::vector<std::string> pagesSeen;
    // The working directory is gone once Update returns, so its file names are gathered while the
    // radio handles message 11. The empty() test keeps the first listing that found something.
    Radio->OnMessage = [&](int id) {
        if (id == 11 && pagesSeen.empty())
            for (const auto& entry :
                 std::filesystem::directory_iterator(session.WorkingDirectory().Path()))
                pagesSeen.push_back(entry.path().filename().string());
    };
    const TSessionResult result = Update("pelican");

    EXPECT_EQ(result.Outcome, soSuccess);
    // The DSP update ends with the same words as the others but without the full stop.
    EXPECT_EQ(FrontEnd.LastStatus(), "Download finished");
    EXPECT_TRUE(Port->Delays.empty()) << "no erase pause";
    ASSERT_EQ(Radio->Units.size(), 2u);
    // The section's 200 words take 400 bytes and stand at the end of the object file, so the
    // second unit must begin with the file's last 400 bytes. The headers in front of them are not
    // part of what the unit starts with.
    EXPECT_EQ(std::vector<uint8_t>(Radio->Units[1].begin(), Radio->Units[1].begin() + 400),
              std::vector<uint8_t>(coff.end() - 400, coff.end()));
    EXPECT_NE(std::find(pagesSeen.begin(), pagesSeen.end(), "Page0"), pagesSeen.end());
    EXPECT_TRUE(FrontEnd.Boxes.empty());
    ExpectEndedClean();
}

// Against the record's 1.5, a radio at 1.5 is refused as current and one at 2.3 for its major,
// while 1.7 and 1.2 both pass. A lower minor in the file is therefore no obstacle, and going back
// to it is allowed.
TEST_F(UpdateSession, BootVersionCheckStopsOnlyAnEqualMinorOrAnotherMajor) {
    struct Row {
        const char* name;
        uint8_t major, minor;
        bool silent;
        TSessionOutcome outcome;
        std::string status;
    };
    // The record carries boot 1.5.
    const Row rows[] = {
        {"current", 1, 5, false, soWrongRadio,
         "The boot version is current and does not need to be upgraded."},
        {"major differs", 2, 3, false, soWrongRadio,
         "Error: the major boot versions of the radio and file are different."},
        {"minor higher passes", 1, 7, false, soSuccess, "Download finished."},
        {"minor lower passes", 1, 2, false, soSuccess, "Download finished."},
        {"no reply", 1, 3, true, soNoAnswer,
         "Communication error while trying to retrieve boot version."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        MakeSession(ShortPauseAttributes(utBoot));
        Radio->Boot[0] = row.major;
        Radio->Boot[1] = row.minor;
        Radio->SilentOnBoot = row.silent;
        bool targetCheckShown = false;
        // The status line keeps changing, so it is sampled at each message the radio receives.
        // Once the target check has been seen the flag stays true, and it must still be false at
        // the end when the boot check refused the radio.
        Radio->OnMessage = [&](int) {
            targetCheckShown =
                targetCheckShown || FrontEnd.LastStatus() == "Checking target radio...";
        };
        const TSessionResult result = Update("marigold");

        EXPECT_EQ(result.Outcome, row.outcome);
        // Only the refusals carry the ending about unchanged firmware. A finished download stands
        // as it is in the row.
        const std::string told = row.outcome == soSuccess ? row.status : row.status + Unchanged;
        EXPECT_EQ(ComposeText(result.Message), told);
        EXPECT_EQ(FrontEnd.LastStatus(), told);
        const bool passes = row.outcome == soSuccess;
        EXPECT_EQ(targetCheckShown, passes);
        // One of them the readout's before the checks; an update that ended
        // well reads the radio once more.
        EXPECT_EQ(Radio->BootQueries, passes ? 4 : 2);
        // A refused radio never begins an image, while one that passes gets both the loader and
        // the code.
        EXPECT_EQ(Radio->Units.size(), passes ? 2u : 0u);
        EXPECT_TRUE(FrontEnd.Boxes.empty());
        ExpectEndedClean();
    }
}

// A radio that answers with the wrong type and one that does not answer end differently:
// soWrongRadio against soNoAnswer. For a silent radio the series picks the sentence. Series 1
// reports the missing boot version, series 0 the general communication error.
TEST_F(UpdateSession, TargetCheckRefusesAnotherRadioBeforeAnythingIsSent) {
    struct Row {
        const char* name;
        uint8_t series;
        uint8_t major, minor;
        bool silent;
        TSessionOutcome outcome;
        std::string status;
    };
    const Row rows[] = {
        {"another radio type", 1, 4, 0, false, soWrongRadio,
         "Target radio is not of the same type as the intended radio."},
        {"same type, another branch", 1, 2, 3, false, soWrongRadio,
         "Target radio is not of the same type as the intended radio."},
        {"no reply from a radio that must give its boot version", 1, 1, 3, true, soNoAnswer,
         "The target radio did not report its boot version."},
        {"no reply from a radio that need not", 0, 1, 9, true, soNoAnswer,
         "Communication error while trying to check target radio."},
        {"the intended radio", 1, 1, 9, false, soSuccess, "Download finished."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TImageAttributes record = ShortPauseAttributes(utApplication);
        record.Series = row.series;
        record.Platform = 1;
        MakeSession(record);
        Radio->Boot[0] = row.major;
        Radio->Boot[1] = row.minor;
        Radio->SilentOnBoot = row.silent;
        const TSessionResult result = Update("pelican");

        EXPECT_EQ(result.Outcome, row.outcome);
        const std::string told = row.outcome == soSuccess ? row.status : row.status + Unchanged;
        EXPECT_EQ(ComposeText(result.Message), told);
        EXPECT_EQ(FrontEnd.LastStatus(), told);
        // The refusal is judged by the images begun and not by the bytes written, because the
        // query that finds the wrong radio has to go out first.
        EXPECT_EQ(Radio->Units.size(), row.outcome == soSuccess ? 2u : 0u);
        EXPECT_TRUE(FrontEnd.Boxes.empty());
        ExpectEndedClean();
    }
}

// Looks into the working directory from inside the download, since it exists only while the update
// runs. Afterwards the test checks that the directory lay directly in the fixture's TMPDIR and
// that it has been removed.
TEST_F(UpdateSession, WorkingFilesLiveInAPrivateDirectoryDuringTheDownload) {
    TUpdateSession& session = MakeSession(ShortPauseAttributes(utApplication));
    std::string seen;
    Radio->OnMessage = [&](int id) {
        // Inspects the directory at the first message 47 and skips the later ones. A path left in
        // `seen` also tells the code after the update that this inspection took place.
        if (id != 47 || !seen.empty())
            return;
        seen = session.WorkingDirectory().Path();
        struct stat info {};
        ASSERT_EQ(stat(seen.c_str(), &info), 0);
        // The mask drops the file type bits and keeps the permissions. 0700 means that only the
        // owner can list, enter or change the directory.
        EXPECT_EQ(info.st_mode & 0777, 0700u);
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(seen))
            names.push_back(entry.path().filename().string());
        // A directory iterator gives its entries in no particular order, so the names are sorted
        // before the comparison.
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"Code.hex", "Loader.hex"}));
        const std::vector<uint8_t> loader = TTempDir::Read(seen + "/Loader.hex");
        EXPECT_EQ(std::string(loader.begin(), loader.end()),
                  SRecords(Images.appLoader, false, 0x2000));
    };
    const TSessionResult result = Update("pelican");

    // Without this the checks below could run on an empty path, and exists() would be false for a
    // directory that was never looked at.
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(std::filesystem::path(seen).parent_path(), Dir.File("tmp"));
    EXPECT_FALSE(std::filesystem::exists(seen));
    EXPECT_EQ(result.Outcome, soSuccess);
    EXPECT_EQ(FrontEnd.LastStatus(), "Download finished.");
    ExpectEndedClean();
}

// Sends a Stop from the fake clock while Update is still running, and checks that the code image
// is not begun, the state passes through ssStopping, and the working directory is removed.
TEST_F(UpdateSession, StopDuringTheDownloadEndsItAtOnce) {
    TUpdateSession& session = MakeSession(ShortPauseAttributes(utApplication));
    std::string seen;
    Radio->OnMessage = [&](int id) {
        if (id == 48 && Radio->Blocks == 2) {
            seen = session.WorkingDirectory().Path();
            EXPECT_EQ(session.State(), ssUpdating);
            // The Stop is scheduled 5 ms ahead and not called here, so it arrives between
            // messages, as a press of a button would, and not inside the radio's handling of
            // message 48.
            Port->At(Port->Now() + 5, [&] { session.Stop(); });
        }
    };
    const TSessionResult result = Update("pelican");

    EXPECT_EQ(FrontEnd.PasswordsAsked.size(), 1u) << "Stop asks for no password";
    EXPECT_EQ(Radio->Units.size(), 1u) << "the code image never started";
    EXPECT_EQ(result.Outcome, soStopped);
    // The loader had gone through: the radio was erasing when the Stop came.
    EXPECT_EQ(ComposeText(result.Message), "Update stopped." + UpdateAgain);
    EXPECT_EQ(FrontEnd.LastStatus(), "Update stopped." + UpdateAgain);
    // The front end is told of ssStopping before ssIdle, so it can show that the Stop was taken
    // while the update is still unwinding.
    EXPECT_EQ(FrontEnd.States, (std::vector<TSessionState>{ssUpdating, ssStopping, ssIdle}));
    ASSERT_FALSE(seen.empty());
    EXPECT_FALSE(std::filesystem::exists(seen));
    ExpectEndedClean();
}

// The radio keeps reporting wrong sums, so the session resends up to its limit and gives up by
// itself. The outcome must name the transfer and its checksum and must not pass for a Stop by the
// operator.
TEST_F(UpdateSession, ASumTheResendsNeverClearIsATransferFailureNotAStop) {
    TUpdateSession& session = MakeSession(ShortPauseAttributes(utApplication));
    Radio->WrongSums = true;
    const TSessionResult result = Update("pelican");

    EXPECT_EQ(session.State(), ssIdle);
    EXPECT_EQ(result.Outcome, soTransferFailed);
    EXPECT_EQ(result.Failure.Kind, fkChecksum);
    EXPECT_EQ(result.Failure.Resends, BlockResendLimit);
    // The failure falls in the loader, before the erase, so the message ends with the unchanged
    // firmware and not with the advice to update again.
    EXPECT_EQ(ComposeText(result.Message),
              "Code download failed: checksum mismatch (Loader, pair 1) after 4 resends." +
                  Unchanged);
    EXPECT_EQ(FrontEnd.LastStatus(), ComposeText(result.Message));
    // Two blocks make the first pair, and the second of them goes out again for each resend: 2 + 4
    // = 6. The first block of the pair is not repeated.
    EXPECT_EQ(Radio->Blocks, 2 + BlockResendLimit) << "the pair's second block, four times more";
    ExpectEndedClean();
}

// Calls Stop and then Update from a clock callback while the first Update is still on the call
// stack. This shows that the session does not become free at the Stop but only when the stopped
// update has returned.
TEST_F(UpdateSession, StopDuringTheErasePauseEndsThePauseAndRefusesANewUpdateUntilUnwound) {
    TImageAttributes record = ShortPauseAttributes(utApplication);
    record.Platform = 1; // radio type 5: the long erase pause
    TUpdateSession& session = MakeSession(record);
    // Goes with platform 1, as in the accepted row of the target check test. The update has to get
    // past that check to reach the erase pause at all.
    Radio->Boot[1] = 9;
    // A value of -1 marks that the callback never ran. The assertion after the update relies on
    // it, because the fake clock gives no negative time.
    int64_t stoppedAt = -1;
    std::string statusInPause;
    TSessionResult second;
    Radio->OnMessage = [&](int id) {
        if (id != 5)
            return;
        // Stop a second into the pause after the loader, and ask for a new
        // update at once, as a double click would.
        Port->At(Port->Now() + 1000, [&] {
            statusInPause = FrontEnd.LastStatus();
            stoppedAt = Port->Now();
            session.Stop();
            // The state is ssStopping and not yet ssIdle, which is why the Update on the next line
            // has to come back with soBusy.
            EXPECT_EQ(session.State(), ssStopping);
            second = session.Update(Com1(), false);
        });
    };
    const TSessionResult result = Update("pelican");

    // Proves that the pause had begun. With no delays recorded the sum below would be 0 and would
    // pass without showing anything.
    ASSERT_FALSE(Port->Delays.empty());
    EXPECT_LT(std::accumulate(Port->Delays.begin(), Port->Delays.end(), int32_t{0}), 1440)
        << "no more of the pause after the Stop";
    EXPECT_EQ(statusInPause, "Erasing flash: 79 s left...");
    ASSERT_GE(stoppedAt, 0);
    // The simulated clock must not have moved since the callback, so not even the rest of the
    // current slice is waited out.
    EXPECT_EQ(Port->Now(), stoppedAt) << "the pause ended with the Stop";
    EXPECT_EQ(second.Outcome, soBusy) << "no update starts inside the stopped one";
    // One question in all: the second Update was turned away before it asked for a password.
    EXPECT_EQ(FrontEnd.PasswordsAsked.size(), 1u);
    EXPECT_EQ(Radio->Units.size(), 1u);
    EXPECT_EQ(result.Outcome, soStopped);
    EXPECT_EQ(FrontEnd.LastStatus(), "Update stopped." + UpdateAgain);
    EXPECT_EQ(FrontEnd.States, (std::vector<TSessionState>{ssUpdating, ssStopping, ssIdle}));
    ExpectEndedClean();
}

// A pulled cable ends the update at once wherever it happens, the erase pause
// included, and says so with the step: never a silent radio after the pause.
TEST_F(UpdateSession, LostCableEndsTheUpdateAtOnceNamingTheStep) {
    // Each row names a moment by a condition on the incoming message and the radio's state, and
    // gives the text, the images begun and the phase expected when the cable goes then. The two
    // rows from the erase on end with UpdateAgain, the three before it with Unchanged.
    struct Row {
        const char* name;
        std::function<bool(TUpdateRadio&, int id)> at; // before the radio answers message id
        int64_t afterMs;
        std::string text;
        size_t units; // images the radio began
        TDownloadPhase phase;
    };
    // Counts the boot queries, message 56, for the row that means the target check. The first
    // query belongs to the readout of the versions, so that row waits for the second. The lambda
    // holds the counter by reference, and each row has to set it back to 0.
    int bootQueries = 0;
    const Row rows[] = {
        {"reading the versions", [](TUpdateRadio&, int id) { return id == 35; }, 1,
         "Cable or radio disconnected while reading the radio's versions." + Unchanged, 0,
         dpBeforeDownload},
        {"checking the target radio",
         [&](TUpdateRadio&, int id) { return id == 56 && ++bootQueries == 2; }, 1,
         "Cable or radio disconnected while checking the target radio." + Unchanged, 0,
         dpBeforeDownload},
        {"a pair of the loader",
         [](TUpdateRadio& radio, int id) { return id == 48 && radio.Blocks == 3; }, 1,
         "Cable or radio disconnected during code download (Loader, pair 2)." + Unchanged, 1,
         dpLoader},
        {"the erase pause", [](TUpdateRadio&, int id) { return id == 5; }, 1000,
         "Cable or radio disconnected during code download (erasing flash)." + UpdateAgain, 1,
         dpErase},
        {"a pair of the code",
         [](TUpdateRadio& radio, int id) { return id == 48 && radio.Units.size() == 2; }, 1,
         "Cable or radio disconnected during code download (Code, pair 1)." + UpdateAgain, 2,
         dpCode},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        bootQueries = 0;
        TImageAttributes record = ShortPauseAttributes(utApplication);
        record.Platform = 1; // radio type 5: the long erase pause
        TUpdateSession& session = MakeSession(record);
        Radio->Boot[1] = 9;
        int64_t hungUpAt = -1;
        Radio->OnMessage = [&](int id) {
            // The time is tested first, so once a hang-up is scheduled the condition is not
            // evaluated again and no second hang-up follows.
            if (hungUpAt >= 0 || !row.at(*Radio, id))
                return;
            // Holds the moment at which the cable goes, not the moment of scheduling. The erase
            // row puts it 1000 ms ahead, so it falls inside the pause, and the other rows 1 ms
            // ahead.
            hungUpAt = Port->Now() + row.afterMs;
            Port->At(hungUpAt, [&] { Port->HangUp(); });
        };
        const TSessionResult result = Update("pelican");

        EXPECT_EQ(result.Outcome, soCableLost);
        EXPECT_EQ(result.Failure.Kind, fkCableLost);
        EXPECT_EQ(ComposeText(result.Message), row.text);
        EXPECT_EQ(FrontEnd.LastStatus(), row.text);
        // The phase is also compared by order below: dpErase and dpCode count as touched flash,
        // dpBeforeDownload and dpLoader do not. That depends on the order in which the phases are
        // declared.
        EXPECT_EQ(result.Failure.Phase, row.phase);
        // The record says so too, for a history that must recall the radio.
        EXPECT_EQ(session.Record().FlashTouched, row.phase >= dpErase);
        ASSERT_GE(hungUpAt, 0);
        // Measured on the fake clock from the hang-up itself. In the erase row this rules out that
        // the session waits for the rest of the long pause before it notices.
        EXPECT_LT(Port->Now() - hungUpAt, 1000) << "ended within a second of the hang-up";
        EXPECT_EQ(Radio->Units.size(), row.units);
        // A lost cable leads directly from updating to idle. ssStopping belongs to a Stop by the
        // operator.
        EXPECT_EQ(FrontEnd.States, (std::vector<TSessionState>{ssUpdating, ssIdle}));
        ExpectEndedClean();
    }
}

// A full disk is not a damaged program: the operator must learn which folder
// could not be written and why, and the status line must say the update ended.
TEST_F(UpdateSession, AFullDiskIsReportedAsAFolderThatCouldNotBeWritten) {
    const std::string tmp = Dir.File("tmp");
    MakeSession(ShortPauseAttributes(utApplication));
    // Puts a file system of 4 KB over the fixture's temporary directory, so that writing the
    // images runs out of space. Mounting needs rights that an ordinary user often lacks, and then
    // the test is skipped and not failed.
    if (::mount("tmpfs", tmp.c_str(), "tmpfs", 0, "size=4k,mode=0700") != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs here: " << std::strerror(errno);
    const TSessionResult result = Update("pelican");
    // Has to be read before the unmount. Afterwards the path shows the directory underneath again,
    // so files left on the small file system would no longer be seen, not even by
    // ExpectEndedClean.
    std::vector<std::string> left = LeftInTmp();
    ::umount(tmp.c_str());

    ASSERT_EQ(FrontEnd.Boxes.size(), 1u);
    const std::string& text = FrontEnd.Boxes[0].Text;
    const std::string start = "Could not write the embedded files to the working folder " + tmp +
                              "/brantwick-update." + std::to_string(getpid()) + ".";
    // A position of 0 means that the text begins with `start`. The directory's name goes on after
    // the process id with a part the test cannot foresee, so only the beginning and the end of the
    // text are compared.
    EXPECT_EQ(text.rfind(start, 0), 0u) << text;
    EXPECT_TRUE(text.ends_with(": No space left on device.")) << text;
    EXPECT_EQ(FrontEnd.Boxes[0].Caption, "Embedded Files");
    EXPECT_EQ(FrontEnd.Boxes[0].Kind, bkCritical);
    EXPECT_EQ(result.Outcome, soFileProblem);
    // The result and the status line leave out the path and the system's reason, which the box
    // alone gives.
    EXPECT_EQ(ComposeText(result.Message),
              "Could not write the embedded files to the working folder." + Unchanged);
    EXPECT_EQ(FrontEnd.LastStatus(), ComposeText(result.Message));
    EXPECT_TRUE(Port->Written.empty());
    EXPECT_TRUE(left.empty());
    ExpectEndedClean();
}

// Asks to close while the download runs. The box is answered with QuestionAnswer: No must leave
// the update to finish as if nothing had been asked, and Yes must stop it exactly as a Stop would.
TEST_F(UpdateSession, CloseQueryDuringAnUpdate) {
    struct Row {
        const char* name;
        TBoxAnswer answer;
        bool closes;
        TSessionOutcome outcome;
        std::string status;
    };
    const Row rows[] = {
        {"No keeps the update running", baNo, false, soSuccess, "Download finished."},
        {"Yes ends it and closes", baYes, true, soStopped, "Update stopped." + UpdateAgain},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TUpdateSession& session = MakeSession(ShortPauseAttributes(utApplication));
        FrontEnd.QuestionAnswer = row.answer;
        // Starts empty, so a MayClose that was never called differs from one that returned false.
        // The row with No could otherwise pass without the question.
        std::optional<bool> mayClose;
        Radio->OnMessage = [&](int id) {
            if (id == 48 && Radio->Blocks == 2)
                Port->At(Port->Now() + 5, [&] { mayClose = session.MayClose(); });
        };
        const TSessionResult result = Update("pelican");

        ASSERT_EQ(FrontEnd.Boxes.size(), 1u);
        EXPECT_EQ(FrontEnd.Boxes[0].Text, "Update in progress.  Really quit ?");
        EXPECT_EQ(FrontEnd.Boxes[0].Caption, "Confirm");
        EXPECT_EQ(FrontEnd.Boxes[0].Kind, bkQuestion);
        EXPECT_EQ(mayClose, std::optional<bool>(row.closes));
        // With No the radio gets both images. With Yes only the loader had begun, and the code
        // image never follows.
        EXPECT_EQ(Radio->Units.size(), row.closes ? 1u : 2u);
        EXPECT_EQ(result.Outcome, row.outcome);
        EXPECT_EQ(FrontEnd.LastStatus(), row.status);
        ExpectEndedClean();
    }
}

// The counterpart of the test above: with no update running there is nothing to confirm, so the
// answer is yes without a box.
TEST_F(UpdateSession, ClosingWhileIdleAsksNothing) {
    TUpdateSession& session = MakeSession(ShortPauseAttributes(utApplication));
    EXPECT_TRUE(session.MayClose());
    EXPECT_TRUE(FrontEnd.Boxes.empty());
}

// Leaves one part out of the set and gives the right password, so the missing part is what ends
// the update. The attributes still load, as MakeSession expects, and the gap shows only when
// Update needs the image.
TEST_F(UpdateSession, AMissingImagePartStopsBeforeThePortOpens) {
    struct Row {
        const char* name;
        std::string missing;
        std::vector<std::string> boxes;
    };
    const Row rows[] = {
        {"loader part", "LOADER_1", {"Could not read embedded Loader file."}},
        {"middle code part", "CODE_2", {"Could not read embedded Code file."}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        MakeSession(ShortPauseAttributes(utApplication), row.missing);
        const TSessionResult result = Update("pelican");

        std::vector<std::string> texts;
        for (const TRecordingFrontEnd::TBox& box : FrontEnd.Boxes) {
            texts.push_back(box.Text);
            EXPECT_EQ(box.Caption, "Embedded Files");
            EXPECT_EQ(box.Kind, bkCritical);
        }
        // The whole list is compared, so a second box, such as one for the code after the loader
        // has failed, would be caught as well.
        EXPECT_EQ(texts, row.boxes);
        EXPECT_TRUE(Port->Written.empty()) << "nothing goes to the radio";
        EXPECT_EQ(result.Outcome, soFileProblem);
        EXPECT_EQ(ComposeText(result.Message), row.boxes[0] + Unchanged);
        EXPECT_EQ(FrontEnd.LastStatus(), row.boxes[0] + Unchanged)
            << "no step shown under way once idle";
        ExpectEndedClean();
    }
}

// A set that does not bear out the digests it carries never reaches a radio,
// and what is recorded is what was computed.
TEST_F(UpdateSession, ATamperedSetIsRefusedBeforeAnythingIsSent) {
    // The tampering is handed to MakeSession as its edit, so it runs after a complete set has been
    // written and before the session reads it. The box must name what differs, or say that the set
    // has no identity.
    struct Row {
        const char* name;
        std::function<void(const std::string& set)> tamper;
        std::string named; // part of the box
    };
    // Reads the file, lets `edit` change the text in memory and writes it back over the same path.
    // The rows flip the lowest bit of one byte, as 0x30 becomes 0x31, so the length stays the same
    // and only the content can give the change away.
    const auto rewrite = [](const std::string& path,
                            const std::function<void(std::string&)>& edit) {
        std::string text = ReadTextFile(path);
        edit(text);
        ASSERT_TRUE(WriteBytes(path, text));
    };
    const Row rows[] = {
        {"a code part changed",
         [&](const std::string& set) {
             rewrite(set + "/CODE_2", [](std::string& text) { text[20] ^= 1; });
         },
         "the code's SHA-256 is "},
        {"the record changed",
         [&](const std::string& set) {
             rewrite(set + "/RESOURCEATTRIBUTES_", [](std::string& text) { text[26] ^= 1; });
         },
         "(the attributes record differs)"},
        {"the digests deleted",
         [&](const std::string& set) { ASSERT_TRUE(WriteBytes(set + "/FIRMWAREIDENTITY_", "")); },
         "the set carries no identity"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        MakeSession(ShortPauseAttributes(utApplication), {}, row.tamper);
        // Computed here from the files as the tampering left them, independently of the session,
        // to compare with what the session records.
        const TFirmwareIdentity computed =
            IdentifySet(*MakeDirectoryResourceStore(Dir.File("firmware")));
        const TSessionResult result = Update("pelican");

        ASSERT_EQ(FrontEnd.Boxes.size(), 1u);
        EXPECT_EQ(FrontEnd.Boxes[0].Caption, "Embedded Files");
        EXPECT_TRUE(FrontEnd.Boxes[0].Text.starts_with(
            "The embedded firmware set does not match its digests, so nothing is sent: "));
        EXPECT_NE(FrontEnd.Boxes[0].Text.find(row.named), std::string::npos)
            << FrontEnd.Boxes[0].Text;
        // The set is checked before the password, unlike a port that cannot be opened, which shows
        // only after the right password.
        EXPECT_TRUE(FrontEnd.PasswordsAsked.empty()) << "refused before the operator is asked";
        EXPECT_EQ(result.Outcome, soFileProblem);
        EXPECT_EQ(ComposeText(result.Message), FrontEnd.Boxes[0].Text + Unchanged);
        EXPECT_TRUE(Port->Written.empty());
        // The recorded digest must be that of the files actually present. Had the session copied
        // the digest the set carries, this would differ in the rows that changed a part.
        EXPECT_EQ(Session->Firmware().SetSha256, computed.SetSha256);
        ExpectEndedClean();
    }
}

// Covers the two places where opening can fail. The unplugged row leaves OpenOutcome at Ok, so its
// refusal has to come from the probe, and the other row passes the probe and fails in the port's
// own open.
TEST_F(UpdateSession, APortThatCannotBeOpenedEndsIdle) {
    struct Row {
        const char* name;
        bool plugged;
        TFakePort::TOpenOutcome outcome;
        std::string box;
    };
    const Row rows[] = {
        {"gone since start-up", false, TFakePort::TOpenOutcome::Ok,
         "Selected COM port is in use or not available."},
        {"held by another program", true, TFakePort::TOpenOutcome::InUse,
         "The chosen COM port is in use or not available"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        MakeSession(ShortPauseAttributes(utApplication));
        // Has to follow MakeSession, which makes a new port and plugs the device in again. Set
        // earlier, both the outcome and the unplugging would be lost.
        Port->OpenOutcome = row.outcome;
        if (!row.plugged)
            Ports.Unplug(PortDevice());
        const TSessionResult result = Update("pelican");

        ASSERT_EQ(FrontEnd.Boxes.size(), 1u);
        // The device and the reason follow on a line of their own.
        const std::string box =
            row.box + "\n" +
            (row.plugged ? "in use" : PortDevice() + ": missing (No such file or directory)");
        EXPECT_EQ(FrontEnd.Boxes[0].Text, box);
        EXPECT_EQ(FrontEnd.Boxes[0].Caption, "COM Port");
        EXPECT_EQ(FrontEnd.Boxes[0].Kind, bkCritical);
        EXPECT_EQ(result.Outcome, soPortProblem);
        EXPECT_EQ(ComposeText(result.Message), box + Unchanged);
        // The status line gets a short sentence of its own, while the result carries the whole
        // text of the box and the ending about the firmware.
        EXPECT_EQ(FrontEnd.LastStatus(), "The COM port could not be opened.");
        EXPECT_TRUE(Port->Written.empty());
        ExpectEndedClean();
    }
}

} // namespace

namespace {

using SessionHostWarnings = TSessionFixture;

// What the host does to the port is told before the update and stops nothing.
TEST_F(SessionHostWarnings, EachFindingIsANoteAndTheUpdateGoesOn) {
    // The set and the port are sound here, so the findings added below are all that could disturb
    // the update. The report must be stored after this call, because MakeSession replaces Ports.
    MakeSession(ShortPauseAttributes(utApplication));
    TDoctorReport report{PortDevice(), "ftdi_sio", "0403:6001", {}};
    // Builds a finding with the flag off and, unless one is given, without a fix. The last finding
    // in the list is written out in full because it has the flag on.
    const auto finding = [](TDoctorCheck check, TOperatorText verdict, TOperatorText fix = {}) {
        return TDoctorFinding{check, false, std::move(verdict), std::move(fix)};
    };
    report.Findings = {
        finding(dcHolder, Text(otVerbatim, {"minicom holds it"}), Text(otVerbatim, {"kill 42"})),
        finding(dcModemProbe, Text(otVerbatim, {"ModemManager probes it"}),
                Text(otVerbatim, {"the rule"})),
        finding(dcAutosuspend, Text(otVerbatim, {"autosuspend is on"})),
        // Told once the port is open, by the slow-adapter note.
        finding(dcLatency, Text(otVerbatim, {"timer at 16 ms"}), Text(otVerbatim, {"1 ms"})),
        {dcNotUsb, true, Text(otVerbatim, {"a note only"}), {}},
    };
    // Reports are looked up by device path, so the key has to be the device that Com1() resolves
    // to, not the name COM1.
    Ports.Reports[PortDevice()] = report;
    const TSessionResult result = Update("pelican");

    EXPECT_EQ(result.Outcome, soSuccess);
    std::vector<std::string> notes;
    for (const std::string& status : FrontEnd.Statuses)
        if (status.rfind("Port check: ", 0) == 0)
            notes.push_back(status);
    // Five findings give three notes, in the order of the report. The latency finding and the one
    // with the flag on are left out. A finding without a fix ends after its verdict, with no
    // "Fix:" behind it.
    EXPECT_EQ(notes, (std::vector<std::string>{
                         "Port check: minicom holds it. Fix: kill 42",
                         "Port check: ModemManager probes it. Fix: the rule",
                         "Port check: autosuspend is on.",
                     }));
}

} // namespace
