// The Start command on the real window, offscreen, with the fake port and its
// simulated clock: erase pauses and watchdogs pass in no real time.
#include <cerrno>
#include <cstring>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/driver/DriverFixture.h"
#include "tests/dsp/CoffWriter.h"
#include "tests/support/FakePort.h"
#include "tests/support/PseudoTerminal.h"

namespace {

// Answers the boot load version query and runs the radio's side of the block
// exchange: every image (47) and page phase (1) becomes one unit of data.
class TFakeRadio {
  public:
    // The handler captures this, so the object must stay where it was built for as long as the
    // port may deliver messages.
    explicit TFakeRadio(TFakePort& port) : m_Port(port) {
        port.Radio = [this](const TLinkMessage& message) { Hear(message); };
    }

    // Major, then minor, sent in this order as the payload of reply 57. The fixture keeps one
    // radio for all rows of a test, so a changed value lasts until a row sets it again.
    uint8_t Boot[2] = {1, 3};
    // The query still counts in BootQueries but gets no reply, so the update has to give up by
    // itself.
    bool SilentOnBoot = false;
    int BootQueries = 0;
    // Counts message 48 across all units. It goes up after OnMessage has run, so a hook that sees
    // 2 is looking at the third block.
    int Blocks = 0;
    // One entry per message 47 or 1, holding the blocks as received, filler included. Index 0 is
    // therefore the loader and index 1 the code image or DSP page.
    std::vector<std::vector<uint8_t>> Units;
    std::vector<int> Ids;
    // Runs before the radio answers message `id`.
    std::function<void(int id)> OnMessage;

  private:
    // Both framed opcode bytes must match, and the first catalogue entry that fits wins. The -1
    // for an unknown message falls to the default case in Hear, so it gets no reply.
    static int IdOf(const TLinkMessage& message) {
        for (const TMessageSpec& spec : MessageCatalogue)
            if (spec.FramedOp1 == message.Bytes[0] && spec.FramedOp2 == message.Bytes[1])
                return spec.MessageId;
        return -1;
    }

    // The order matters: the id is noted, the hook runs, and then counters change and the reply
    // goes out. A hook therefore sees the state before this message, while the sender still waits
    // for its answer.
    void Hear(const TLinkMessage& message) {
        const int id = IdOf(message);
        Ids.push_back(id);
        if (OnMessage)
            OnMessage(id);
        switch (id) {
        case 56:
            ++BootQueries;
            if (!SilentOnBoot)
                m_Port.Reply(57, {Boot[0], Boot[1]});
            break;
        case 47:
        case 1:
            Units.emplace_back();
            // Pairs are counted within a unit, so the next block has to be taken as the first of a
            // pair even if the previous unit was cut off halfway.
            m_Second = false;
            m_Port.Reply(8);
            break;
        case 48: {
            ++Blocks;
            // Two opcode bytes come before the 128 data bytes.
            const uint8_t* data = message.Bytes + 2;
            // back() on an empty vector is undefined, so a block that comes before any opening
            // message gets a unit of its own.
            if (Units.empty())
                Units.emplace_back();
            Units.back().insert(Units.back().end(), data, data + 128);
            // The first block of a pair is only acknowledged; its bytes are kept because the
            // checksum covers both blocks and goes out after the second.
            if (!m_Second) {
                std::copy(data, data + 128, m_First);
                m_Second = true;
                m_Port.Reply(8);
                break;
            }
            m_Second = false;
            // Adds the 128 words of the pair, low byte first, modulo 65536. A pair of pure 0x20
            // filler gives 128 * 0x2020 = 0x101000, which is cut to 0x1000.
            uint16_t sum = 0;
            for (int i = 0; i < 128; i += 2)
                sum = static_cast<uint16_t>(sum + m_First[i] + 256 * m_First[i + 1] + data[i] +
                                            256 * data[i + 1]);
            // The sum travels high byte first, unlike the words it was made from: 0x1000 goes out
            // as 10 00.
            m_Port.Reply(3, {static_cast<uint8_t>(sum >> 8), static_cast<uint8_t>(sum)});
            break;
        }
        case 6:
        case 7:
            m_Port.Reply(8);
            break;
        case 11:
            m_Second = false;
            m_Port.Reply(4);
            break;
        // Message 5 lands here too: it expects no reply, and the erase pause after the loader
        // follows it.
        default:
            break;
        }
    }

    TFakePort& m_Port;
    bool m_Second = false;
    uint8_t m_First[128] = {};
};

// Joins the real window to the fake port and radio. Table tests call TearDown and SetUp again for
// each row, but Port, Radio and Images are members that live through the whole test, so a row must
// reset the counters and answers it relies on.
class UpdateDriver : public TDriverFixture {
  protected:
    void SetUp() override {
        // A later row gets here with the previous window still in place. That window was built on
        // *Settings, so it goes before the base class sets up again.
        Form.reset();
        TDriverFixture::SetUp();
        // Only terminals are ports.
        QFile::remove(Dir.filePath("port1"));
        // The window is given a link to the terminal's slave side, which passes as a port.
        // QFile::link does not overwrite an existing name, so port1 has to be removed first.
        ASSERT_TRUE(QFile::link(QString::fromStdString(Line.SlavePath()), Dir.filePath("port1")));
        Settings->SetValue("Ports/COM1", Dir.filePath("port1"));
    }

    // Writes the firmware set, then the store over it, then the window over the store. Settings
    // such as the port's outcome can still be changed afterwards, up to the press on Start.
    TBrantwickMainDispForm& MakeForm(const TImageAttributes& record,
                                     const QString& missingPart = {}) {
        // The old window holds a reference to *Resources, which is replaced below, so it must be
        // destroyed first.
        Form.reset();
        WriteFirmwareSet(record, Images, missingPart);
        Resources = MakeDirectoryResourceStore(Dir.filePath("firmware").toStdString());
        Form = std::make_unique<TBrantwickMainDispForm>(*Resources, *Settings, Port, Port,
                                                        "/opt/brantwick/Brantwick", &Dialogs);
        Form->show();
        return *Form;
    }

    // The update ended as every update must: idle, port closed, no files left.
    void ExpectEndedClean() {
        EXPECT_FALSE(Form->m_UpdateInProgress);
        EXPECT_EQ(Form->m_StartButton->text(), "&Start");
        EXPECT_TRUE(Form->m_ComportComboBox->isEnabled());
        EXPECT_TRUE(Form->m_RetrieveVersionInfoButton->isEnabled());
        EXPECT_FALSE(Port.IsOpen());
        // The empty path shows that the session has let go of its directory; the listing shows
        // that the directory is gone from the disk as well.
        EXPECT_TRUE(Form->Session().WorkingDirectory().Path().empty());
        EXPECT_TRUE(LeftInTmp().empty());
    }

    QString Status() const { return Form->m_StatusLabel->text(); }

    TTestImages Images;
    TPseudoTerminal Line;
    TFakePort Port;
    // Initialised from Port, which must therefore stay declared above it.
    TFakeRadio Radio{Port};
    std::unique_ptr<TResourceStore> Resources;
    // Declared last so that it is destroyed first: the window refers to *Resources and Port until
    // its end.
    std::unique_ptr<TBrantwickMainDispForm> Form;
};

// The expected password follows what would be written: the boot one for a boot update or when boot
// is chosen in a combined set, otherwise the application one. Surrounding blanks and tabs are
// ignored, letter case is not.
TEST_F(UpdateDriver, OnlyOkOrEnterWithTheRightPasswordStartsAnUpdate) {
    struct Row {
        const char* name;
        uint8_t upgradeType;
        bool bootSelected;
        std::string typed;
        TDialogEnd end;
        bool starts;
    };
    const Row rows[] = {
        {"application password, OK", utApplication, false, "pelican", TDialogEnd::Ok, true},
        {"application password, Enter", utApplication, false, "pelican", TDialogEnd::Enter, true},
        {"blanks and tabs around it", utApplication, false, " \tpelican  ", TDialogEnd::Ok, true},
        {"right password, Cancel", utApplication, false, "pelican", TDialogEnd::Cancel, false},
        {"right password, Escape", utApplication, false, "pelican", TDialogEnd::Escape, false},
        {"right password, close button", utApplication, false, "pelican", TDialogEnd::Close, false},
        {"other letter case", utApplication, false, "Pelican", TDialogEnd::Ok, false},
        {"empty field", utApplication, false, "", TDialogEnd::Ok, false},
        {"blanks only", utApplication, false, "   ", TDialogEnd::Enter, false},
        {"boot password for an application update", utApplication, false, "marigold",
         TDialogEnd::Ok, false},
        {"boot update takes the boot password", utBoot, false, "marigold", TDialogEnd::Ok, true},
        {"boot update refuses the application password", utBoot, false, "pelican", TDialogEnd::Ok,
         false},
        {"boot chosen takes the boot password", utApplicationBoot, true, "marigold", TDialogEnd::Ok,
         true},
        {"boot chosen refuses the application password", utApplicationBoot, true, "pelican",
         TDialogEnd::Ok, false},
        {"application chosen takes the application password", utApplicationBoot, false, "pelican",
         TDialogEnd::Ok, true},
        {"application chosen refuses the boot password", utApplicationBoot, false, "marigold",
         TDialogEnd::Ok, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // GoogleTest calls SetUp and TearDown once around the whole test. Calling them in this
        // order between rows keeps the calls paired, as the last row is torn down by the
        // framework.
        TearDown();
        SetUp();
        // These records are not tied to the window, so without clearing them a refused row would
        // see the bytes written by an accepted one.
        Port.Written.clear();
        Boxes.clear();
        DialogsShown = 0;
        TBrantwickMainDispForm& form = MakeForm(ShortPauseAttributes(row.upgradeType));
        if (row.bootSelected)
            form.m_BootRadioButton->click();
        PressStart(form, row.typed, row.end);

        EXPECT_EQ(DialogsShown, 1);
        // No password dialog may stay open, however it was ended.
        EXPECT_EQ(Form->OpenPasswordDialog(), nullptr);
        EXPECT_TRUE(Boxes.empty());
        // Bytes on the port are the proof of a start; a refusal must come before the first one.
        EXPECT_EQ(!Port.Written.empty(), row.starts);
        EXPECT_EQ(Status(), row.starts ? "Download finished." : "Idle")
            << "a refused password changes nothing";
        ExpectEndedClean();
    }
}

// The outcome is read from three traces: the units received tell which images were sent, the boot
// queries which checks ran, and the delays whether the boot argument was set.
TEST_F(UpdateDriver, UpgradeTypeAndBootChoiceDecideImagesChecksAndPause) {
    struct Row {
        const char* name;
        uint8_t upgradeType;
        bool bootSelected;
        std::string password;
        bool bootImages;
        // The target check makes one query. A boot update makes another one before it, for the
        // boot version check, hence 2.
        int bootQueries;
        std::vector<int32_t> pauses; // the erase pause tells the boot argument
    };
    // Radio type 5 pauses 1440 ticks after the loader, 18 when the boot argument is set.
    const Row rows[] = {
        {"application", utApplication, false, "pelican", false, 1, {1440}},
        {"boot: application images, boot check, boot argument",
         utBoot,
         false,
         "marigold",
         false,
         2,
         {18}},
        {"application of a combined set", utApplicationBoot, false, "pelican", false, 1, {1440}},
        {"boot of a combined set: boot images and check, no boot argument",
         utApplicationBoot,
         true,
         "marigold",
         true,
         2,
         {1440}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TearDown();
        SetUp();
        Port.Delays.clear();
        Radio.Units.clear();
        Radio.BootQueries = 0;
        // Boot 1.9 has to get through both checks: its major equals that of the record's boot 1.5
        // while its minor differs, and with Platform 1 it counts as the intended radio.
        Radio.Boot[0] = 1;
        Radio.Boot[1] = 9;
        TImageAttributes record = ShortPauseAttributes(row.upgradeType);
        record.Platform = 1;
        TBrantwickMainDispForm& form = MakeForm(record);
        ASSERT_EQ(form.Session().IntendedRadio(), 5);
        if (row.bootSelected)
            form.m_BootRadioButton->click();
        PressStart(form, row.password);

        EXPECT_EQ(Status(), "Download finished.");
        EXPECT_EQ(Radio.BootQueries, row.bootQueries);
        EXPECT_EQ(Port.Delays, row.pauses);
        // Stops the test when a unit is missing, since the two comparisons below index into the
        // vector.
        ASSERT_EQ(Radio.Units.size(), 2u);
        EXPECT_TRUE(Radio.Units[0] ==
                    AsSent(row.bootImages ? Images.bootLoader : Images.appLoader));
        EXPECT_TRUE(Radio.Units[1] == AsSent(row.bootImages ? Images.bootCode : Images.appCode));
        EXPECT_TRUE(Boxes.empty());
        ExpectEndedClean();
    }
}

// Follows a DSP set from its stored parts to the radio. MakeForm does not fit here, because the
// code parts must be replaced after the set is written and before the store and window are made.
TEST_F(UpdateDriver, DspUpdateSendsTheObjectFileAsPagesFromThePrivateDirectory) {
    TCoffFile object;
    TCoffSection section;
    section.words = 200;
    object.sections = {section};
    const std::vector<uint8_t> coff = BuildCoff(object);
    const TImageAttributes record = ShortPauseAttributes(utDsp);
    WriteFirmwareSet(record, Images);
    // A DSP set's code parts are pieces of the object file.
    const size_t third = coff.size() / 3;
    WriteFile(Firmware("CODE_1"), std::string(coff.begin(), coff.begin() + long(third)));
    WriteFile(Firmware("CODE_2"),
              std::string(coff.begin() + long(third), coff.begin() + long(2 * third)));
    WriteFile(Firmware("CODE_3"), std::string(coff.begin() + long(2 * third), coff.end()));
    Resources = MakeDirectoryResourceStore(Dir.filePath("firmware").toStdString());
    Form = std::make_unique<TBrantwickMainDispForm>(*Resources, *Settings, Port, Port,
                                                    "/opt/brantwick/Brantwick", &Dialogs);
    std::vector<std::string> pagesSeen;
    // Message 11 closes a page, and the hook runs before the reply, so the page file is still on
    // disk at this moment. After the update the directory is gone and could not be listed.
    Radio.OnMessage = [&](int id) {
        if (id == 11 && pagesSeen.empty())
            for (const auto& entry :
                 std::filesystem::directory_iterator(Form->Session().WorkingDirectory().Path()))
                pagesSeen.push_back(entry.path().filename().string());
    };
    PressStart(*Form, "pelican");

    // The DSP path ends without a full stop, unlike the "Download finished." of the other updates,
    // so the two texts cannot share one constant.
    EXPECT_EQ(Status(), "Download finished");
    EXPECT_TRUE(Port.Delays.empty()) << "no erase pause";
    ASSERT_EQ(Radio.Units.size(), 2u);
    // The 200 words are 400 bytes and end the object file. They fill four blocks of 128, so the
    // unit holds 512 bytes and the last 112 are filler, left out of the comparison.
    EXPECT_EQ(std::vector<uint8_t>(Radio.Units[1].begin(), Radio.Units[1].begin() + 400),
              std::vector<uint8_t>(coff.end() - 400, coff.end()));
    EXPECT_NE(std::find(pagesSeen.begin(), pagesSeen.end(), "Page0"), pagesSeen.end());
    EXPECT_TRUE(Boxes.empty());
    ExpectEndedClean();
}

// The check looks for a difference, not for a newer version: against 1.5 both 1.7 and 1.2 go on,
// while 1.5 itself and 2.3 stop.
TEST_F(UpdateDriver, BootVersionCheckStopsOnlyAnEqualMinorOrAnotherMajor) {
    struct Row {
        const char* name;
        uint8_t major, minor;
        bool silent;
        QString status;
    };
    // The record carries boot 1.5.
    const Row rows[] = {
        {"current", 1, 5, false, "The boot version is current and does not need to be upgraded."},
        {"major differs", 2, 3, false,
         "Error: the major boot versions of the radio and file are different."},
        {"minor higher passes", 1, 7, false, "Download finished."},
        {"minor lower passes", 1, 2, false, "Download finished."},
        {"no reply", 1, 3, true, "Communication error while trying to retrieve boot version."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TearDown();
        SetUp();
        Radio.Units.clear();
        Radio.BootQueries = 0;
        Radio.Boot[0] = row.major;
        Radio.Boot[1] = row.minor;
        Radio.SilentOnBoot = row.silent;
        bool targetCheckShown = false;
        // The text of the target check is soon replaced by the next step, so it is sampled at each
        // message the radio receives rather than after the end.
        Radio.OnMessage = [&](int) {
            targetCheckShown = targetCheckShown || Status() == "Checking target radio...";
        };
        PressStart(MakeForm(ShortPauseAttributes(utBoot)), "marigold");

        EXPECT_EQ(Status(), row.status);
        const bool passes = row.status == "Download finished.";
        EXPECT_EQ(targetCheckShown, passes);
        // The first query serves the version check. A second one, from the target check, follows
        // only if the first check let the update go on.
        EXPECT_EQ(Radio.BootQueries, passes ? 2 : 1);
        EXPECT_EQ(Radio.Units.size(), passes ? 2u : 0u);
        ExpectEndedClean();
    }
}

// Every refusal must leave Units empty, which means that not even the message opening the loader
// went out.
TEST_F(UpdateDriver, TargetCheckRefusesAnotherRadioBeforeAnythingIsSent) {
    struct Row {
        const char* name;
        uint8_t series;
        uint8_t major, minor;
        bool silent;
        QString status;
    };
    const Row rows[] = {
        {"another radio type", 1, 4, 0, false,
         "Target radio is not of the same type as the intended radio."},
        {"same type, another branch", 1, 2, 3, false,
         "Target radio is not of the same type as the intended radio."},
        {"no reply from a radio that must give its boot version", 1, 1, 3, true,
         "The target radio did not report its boot version."},
        {"no reply from a radio that need not", 0, 1, 9, true,
         "Communication error while trying to check target radio."},
        {"the intended radio", 1, 1, 9, false, "Download finished."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TearDown();
        SetUp();
        Radio.Units.clear();
        Radio.Boot[0] = row.major;
        Radio.Boot[1] = row.minor;
        Radio.SilentOnBoot = row.silent;
        TImageAttributes record = ShortPauseAttributes(utApplication);
        // The series decides how silence is reported: with 1 the radio must give its boot version,
        // with 0 it need not. The update ends in both cases and only the text differs.
        record.Series = row.series;
        record.Platform = 1;
        PressStart(MakeForm(record), "pelican");

        EXPECT_EQ(Status(), row.status);
        EXPECT_EQ(Radio.Units.size(), row.status == "Download finished." ? 2u : 0u);
        EXPECT_TRUE(Boxes.empty());
        ExpectEndedClean();
    }
}

TEST_F(UpdateDriver, WorkingFilesLiveInAPrivateDirectoryDuringTheDownload) {
    TBrantwickMainDispForm& form = MakeForm(ShortPauseAttributes(utApplication));
    std::string seen;
    Radio.OnMessage = [&](int id) {
        // Looks once, at the message that opens the loader. Both files must already be written by
        // then.
        if (id != 47 || !seen.empty())
            return;
        seen = form.Session().WorkingDirectory().Path();
        struct stat info {};
        // Inside a lambda a failed ASSERT leaves only the lambda; the rest of the test still runs.
        ASSERT_EQ(stat(seen.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u);
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(seen))
            names.push_back(entry.path().filename().string());
        // directory_iterator gives names in no fixed order.
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"Code.hex", "Loader.hex"}));
        EXPECT_EQ(ReadWhole(QString::fromStdString(seen + "/Loader.hex")),
                  SRecords(Images.appLoader, false, 0x2000));
    };
    PressStart(form, "pelican");

    // Shows that the hook ran at all; otherwise its checks would have been skipped unnoticed.
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(std::filesystem::path(seen).parent_path(), Dir.filePath("tmp").toStdString());
    EXPECT_FALSE(std::filesystem::exists(seen));
    EXPECT_EQ(Status(), "Download finished.");
    ExpectEndedClean();
}

TEST_F(UpdateDriver, StopDuringTheDownloadEndsItAtOnce) {
    TBrantwickMainDispForm& form = MakeForm(ShortPauseAttributes(utApplication));
    std::string seen;
    Radio.OnMessage = [&](int id) {
        // Blocks is still 2 while the third block arrives, so the Stop falls in the middle of the
        // loader.
        if (id == 48 && Radio.Blocks == 2) {
            seen = form.Session().WorkingDirectory().Path();
            EXPECT_EQ(form.m_StartButton->text(), "&Stop");
            // The click is put 5 ms ahead on the simulated clock, so it arrives while the download
            // is waiting and not from inside the sending of this block.
            Port.At(Port.Now() + 5, [&] { form.m_StartButton->click(); });
        }
    };
    PressStart(form, "pelican");

    EXPECT_EQ(DialogsShown, 1) << "Stop asks for no password";
    EXPECT_EQ(Radio.Units.size(), 1u) << "the code image never started";
    EXPECT_EQ(Status(), "Update stopped.");
    ASSERT_FALSE(seen.empty());
    EXPECT_FALSE(std::filesystem::exists(seen));
    ExpectEndedClean();
}

TEST_F(UpdateDriver, StopDuringTheErasePauseLeavesTheWindowIdleAtOnce) {
    TImageAttributes record = ShortPauseAttributes(utApplication);
    record.Platform = 1; // radio type 5: the long erase pause
    Radio.Boot[1] = 9;
    TBrantwickMainDispForm& form = MakeForm(record);
    // Stays -1 if the pause never came, which the check on stoppedAt below reports.
    int64_t stoppedAt = -1;
    QString statusInPause;
    bool enabledAfterStop = true;
    Radio.OnMessage = [&](int id) {
        // The first message 5 follows the loader and leads into the erase pause.
        if (id != 5)
            return;
        // Stop a second into the pause after the loader, and press again at
        // once, as a double click would.
        Port.At(Port.Now() + 1000, [&] {
            statusInPause = Status();
            stoppedAt = Port.Now();
            form.m_StartButton->click();
            // The first click stops the update and must disable the button.
            // QAbstractButton::click() does nothing on a disabled button, so the second click can
            // neither ask for a password nor start another update.
            enabledAfterStop = form.m_StartButton->isEnabled();
            form.m_StartButton->click();
        });
    };
    PressStart(form, "pelican");

    // The port notes the length that was asked for, so a pause cut short still shows as 1440.
    ASSERT_EQ(Port.Delays, std::vector<int32_t>{1440});
    // 1440 ticks at 18 a second make the 80 seconds shown.
    EXPECT_EQ(statusInPause, "Erasing flash (80 seconds)...");
    ASSERT_GE(stoppedAt, 0);
    // The simulated clock has not moved since the click; a pause that ran on would have added
    // about 79 seconds.
    EXPECT_EQ(Port.Now(), stoppedAt) << "the pause ended with the Stop";
    EXPECT_FALSE(enabledAfterStop) << "no update starts inside the stopped one";
    EXPECT_EQ(DialogsShown, 1);
    EXPECT_EQ(Radio.Units.size(), 1u);
    EXPECT_EQ(Status(), "Update stopped.");
    EXPECT_TRUE(form.m_StartButton->isEnabled());
    ExpectEndedClean();
}

// A full disk is not a damaged program: the operator must learn which folder
// could not be written and why, and the status line must say the update ended.
TEST_F(UpdateDriver, AFullDiskIsReportedAsAFolderThatCouldNotBeWritten) {
    const std::string tmp = Dir.filePath("tmp").toStdString();
    // Mounting needs privileges the test run may lack, so the test is skipped then. The 4 KB are
    // too little for the working files, which makes a write fail with ENOSPC.
    if (::mount("tmpfs", tmp.c_str(), "tmpfs", 0, "size=4k,mode=0700") != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs here: " << std::strerror(errno);
    PressStart(MakeForm(ShortPauseAttributes(utApplication)), "pelican");
    // Must be read before the unmount, which discards the contents of the tmpfs and would make any
    // leftover invisible.
    std::vector<std::string> left = LeftInTmp();
    ::umount(tmp.c_str());

    ASSERT_EQ(Boxes.size(), 1u);
    const std::string text = Boxes[0].text.toStdString();
    // The directory name goes on after the process id with a part that differs per directory, so
    // only the start and the end of the text are compared.
    const std::string start = "Could not write the embedded files to the working folder " + tmp +
                              "/brantwick-update." + std::to_string(getpid()) + ".";
    EXPECT_EQ(text.rfind(start, 0), 0u) << text;
    EXPECT_TRUE(text.ends_with(": No space left on device.")) << text;
    EXPECT_EQ(Boxes[0].caption, "Embedded Files");
    EXPECT_EQ(Boxes[0].icon, QMessageBox::Critical);
    EXPECT_EQ(Status(), "Could not write the embedded files to the working folder.");
    EXPECT_TRUE(Port.Written.empty());
    EXPECT_TRUE(left.empty());
    ExpectEndedClean();
}

// Closes the window in the middle of the loader and answers the question both ways: No must let
// both images go out, Yes must stop before the code image.
TEST_F(UpdateDriver, CloseQueryDuringAnUpdate) {
    struct Row {
        const char* name;
        QMessageBox::StandardButton answer;
        bool closes;
        QString status;
    };
    const Row rows[] = {
        {"No keeps the update running", QMessageBox::No, false, "Download finished."},
        {"Yes ends it and closes", QMessageBox::Yes, true, "Update stopped."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TearDown();
        SetUp();
        Radio.Units.clear();
        // The hook waits for a count of exactly 2. Left over from the complete download of the
        // first row, the count would already be higher and the second row would never close the
        // window.
        Radio.Blocks = 0;
        Boxes.clear();
        BoxAnswer = row.answer;
        TBrantwickMainDispForm& form = MakeForm(ShortPauseAttributes(utApplication));
        Radio.OnMessage = [&](int id) {
            if (id == 48 && Radio.Blocks == 2)
                Port.At(Port.Now() + 5, [&] { form.close(); });
        };
        PressStart(form, "pelican");

        ASSERT_EQ(Boxes.size(), 1u);
        EXPECT_EQ(Boxes[0].text, "Update in progress.  Really quit ?");
        EXPECT_EQ(Boxes[0].caption, "Confirm");
        EXPECT_EQ(Boxes[0].icon, QMessageBox::Question);
        EXPECT_EQ(Boxes[0].buttons, QMessageBox::Yes | QMessageBox::No);
        EXPECT_EQ(form.isVisible(), !row.closes);
        EXPECT_EQ(Radio.Units.size(), row.closes ? 1u : 2u);
        if (!row.status.isEmpty()) {
            EXPECT_EQ(Status(), row.status);
        }
        ExpectEndedClean();
        // The hook refers to this row's local variables, so it is removed before they go out of
        // scope.
        Radio.OnMessage = nullptr;
    }
}

TEST_F(UpdateDriver, ClosingWhileIdleAsksNothing) {
    TBrantwickMainDispForm& form = MakeForm(ShortPauseAttributes(utApplication));
    EXPECT_TRUE(form.close());
    EXPECT_TRUE(Boxes.empty());
    EXPECT_FALSE(form.isVisible());
}

TEST_F(UpdateDriver, AMissingImagePartStopsBeforeThePortOpens) {
    struct Row {
        const char* name;
        QString missing;
        std::vector<QString> boxes;
    };
    const Row rows[] = {
        {"loader part", "LOADER_1", {"Could not read embedded Loader file."}},
        {"middle code part", "CODE_2", {"Could not read embedded Code file."}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TearDown();
        SetUp();
        Boxes.clear();
        Port.Written.clear();
        // The named part is left out of the set on disk, so the store has nothing to give when
        // Start asks for it.
        PressStart(MakeForm(ShortPauseAttributes(utApplication), row.missing), "pelican");

        std::vector<QString> texts;
        // Collecting the texts lets one comparison check their number, order and wording.
        for (const TRecordedBox& box : Boxes) {
            texts.push_back(box.text);
            EXPECT_EQ(box.caption, "Embedded Files");
            EXPECT_EQ(box.icon, QMessageBox::Critical);
        }
        EXPECT_EQ(texts, row.boxes);
        EXPECT_TRUE(Port.Written.empty()) << "nothing goes to the radio";
        EXPECT_EQ(Status(), row.boxes[0]) << "no step shown under way once idle";
        ExpectEndedClean();
    }
}

TEST_F(UpdateDriver, APortThatCannotBeOpenedEndsIdle) {
    struct Row {
        const char* name;
        bool portFileExists;
        TFakePort::TOpenOutcome outcome;
        QString box;
    };
    const Row rows[] = {
        {"gone since start-up", false, TFakePort::TOpenOutcome::Ok,
         "Selected COM port is in use or not available."},
        {"held by another program", true, TFakePort::TOpenOutcome::InUse,
         "The chosen COM port is in use or not available"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TearDown();
        SetUp();
        Boxes.clear();
        Port.Written.clear();
        Port.OpenOutcome = row.outcome;
        TBrantwickMainDispForm& form = MakeForm(ShortPauseAttributes(utApplication));
        // Removed after the window is built: the port was there at start-up and its loss is
        // noticed only on Start.
        if (!row.portFileExists)
            QFile::remove(Dir.filePath("port1"));
        PressStart(form, "pelican");

        ASSERT_EQ(Boxes.size(), 1u);
        // The device and the reason follow on a line of their own.
        EXPECT_EQ(Boxes[0].text,
                  row.box + "\n" +
                      (row.portFileExists
                           ? "in use"
                           : Dir.filePath("port1") + ": missing (No such file or directory)"));
        EXPECT_EQ(Boxes[0].caption, "COM Port");
        EXPECT_EQ(Status(), "The COM port could not be opened.");
        EXPECT_TRUE(Port.Written.empty());
        ExpectEndedClean();
    }
}

} // namespace
