// The update log the window keeps for support, offscreen, on the fake port
// and its simulated clock, with the user's data folder in the test's own.
#include <QAction>
#include <QPushButton>
#include <QUrl>
#include <cstdlib>
#include <optional>

#include "qt/SupportFiles.h"
#include "tests/support/DriverFixture.h"
#include "tests/support/FakePort.h"
#include "tests/support/PseudoTerminal.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/SessionEnd.h"
#include "tests/support/UpdateLogEntries.h"
#include "tests/support/UpdateRadio.h"
#include "tests/support/WindowControls.h"
#include "updatelog/UpdateLog.h"
#include "wiretrace/TracingPort.h"

namespace {

// Gives each test a window wired to the fake port, a firmware set on disk and a log folder inside
// the test's own directory. SetUp stops short of making the window, so that a test can still
// change the environment or the trace path before it calls MakeForm.
class TUpdateLogFixture : public TDriverFixture {
  protected:
    void SetUp() override {
        TDriverFixture::SetUp();
        // The variable has to be in place before MakeForm, because the window looks for its log
        // folder as it starts.
        m_DataHome.emplace("XDG_DATA_HOME", Dir.filePath("data").toStdString());
        // The link gives the pseudo terminal a fixed path. The COM1 setting names that path, and
        // the tests expect the log to report it as the device.
        ASSERT_TRUE(QFile::link(QString::fromStdString(Line.SlavePath()), Dir.filePath("port1")));
        Settings->SetValue("Ports/COM1", Dir.filePath("port1"));
        WriteFirmwareSet(ShortPauseAttributes(utApplication), TTestImages{});
        const std::string set = Dir.filePath("firmware").toStdString();
        ASSERT_TRUE(WriteTestSetIdentity(set, "Release 7"));
        Resources = MakeDirectoryResourceStore(set);
        // Read from the same store the window is given, so the hashes in a log entry can be
        // compared with these.
        Identity = IdentifySet(*Resources);
    }

    // The window finds its log folder as it starts. Its port is traced as a
    // technician's would be for support.
    void MakeForm(const QString& tracePath = {}) {
        // An empty path means wire.log in the test's directory. A test that needs the trace to
        // fail passes a path of its own.
        Trace = std::make_unique<TWireTrace>(
            (tracePath.isEmpty() ? Dir.filePath("wire.log") : tracePath).toStdString(), 1 << 20);
        // The assembly gets a plain pointer to the trace. The fixture keeps ownership, so the
        // trace has to outlive the assembly.
        Assembly = std::make_unique<TAssembly>(*Resources, *Settings, Port, Port, Trace.get());
        Form = std::make_unique<TMainWindow>(*Assembly, "/opt/brantwick/Brantwick", &Dialogs);
        Form->show();
    }

    // Takes things down in the reverse of the order they were made: the window was built on the
    // assembly, and the assembly on the trace. The environment override goes after them, so it
    // covers the window's whole life.
    void TearDown() override {
        Form.reset();
        Assembly.reset();
        Trace.reset();
        m_DataHome.reset();
        TDriverFixture::TearDown();
    }

    // Built from the folder SetUp chose, not read from the environment, so it does not follow a
    // test that points XDG_DATA_HOME elsewhere.
    std::string LogPath() const {
        return Dir.filePath("data/Brantwick/").toStdString() + UpdateLogFileName;
    }

    TFirmwareIdentity Identity;
    TPseudoTerminal Line;
    TFakePort Port;
    TUpdateRadio Radio{Port};
    std::unique_ptr<TWireTrace> Trace;
    std::unique_ptr<TResourceStore> Resources;
    std::unique_ptr<TAssembly> Assembly;
    // Declared before the window, so it outlives the session it records.
    TSessionEnd End;
    std::unique_ptr<TMainWindow> Form;

  private:
    // Optional because its value depends on Dir, which is used only in SetUp, and because TearDown
    // has to end it at a set point.
    std::optional<TScopedEnvironment> m_DataHome;
};

using UpdateLog = TUpdateLogFixture;

// All rows run through one window and one log file, so the test also shows that a later entry
// leaves the earlier ones in place.
TEST_F(UpdateLog, EachUpdateAppendsAnEntryWithTheRadioTheStepsAndTheOutcome) {
    struct Row {
        const char* name;
        std::string typed;
        uint8_t radioMajor; // the intended radio's is 1
        bool stop;          // Stop while the loader goes out
        std::string outcome;
        std::string text;
        // False only for the wrong password: that update is refused before the radio is asked
        // anything, so the entry has no radio values.
        bool radioRead;
    };
    const Row rows[] = {
        {"success", "pelican", 1, false, "success", "Download finished.", true},
        {"another radio on the cable", "pelican", 4, false, "wrong-radio",
         "Target radio is not of the same type as the intended radio. The radio's firmware was "
         "not changed.",
         true},
        {"stopped", "pelican", 1, true, "stopped",
         "Update stopped. The radio may be left without working firmware: update it again before "
         "it is used.",
         true},
        {"wrong password", "pelican-7", 1, false, "wrong-password",
         "The password is not the factory password. The radio's firmware was not changed.", false},
    };
    MakeForm();
    size_t entries = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Radio.Boot[0] = row.radioMajor;
        // The radio's block count runs on from row to row, so the stop is placed relative to it:
        // with 5 blocks counted before the row, the click is scheduled when the count stands at 7.
        const int blocksBefore = Radio.Blocks;
        // Set afresh for each row, since it refers to that row and its block count. The click is
        // put on the port's clock 5 ticks ahead, so it does not run inside the message being
        // handled.
        Radio.OnMessage = [&](int id) {
            if (row.stop && id == 48 && Radio.Blocks == blocksBefore + 2)
                Port.At(Port.Now() + 5, [&] { Controls(*Form).Start->click(); });
        };
        PressStart(*Form, row.typed);
        if (row.outcome != "wrong-password") {
            ASSERT_EQ(Controls(*Form).StatusLine->text().toStdString(), row.text);
        }

        const std::string text = ReadTextFile(LogPath());
        EXPECT_EQ(text.find(row.typed), std::string::npos) << "the password is never written";
        // Brings the file up to date before it is read back.
        Trace->Flush();
        std::string wire = ReadTextFile(Dir.filePath("wire.log").toStdString());
        // Without this check an empty trace would pass the two password searches below.
        EXPECT_NE(wire.find(" > "), std::string::npos) << "the frames are traced";
        // Lower case lets one search match hex digits written either way. The cast to unsigned
        // char matters because tolower is undefined for negative values.
        std::transform(wire.begin(), wire.end(), wire.begin(),
                       [](unsigned char c) { return std::tolower(c); });
        EXPECT_EQ(wire.find(row.typed), std::string::npos);
        // These are the character codes of "pelican", which also begins "pelican-7", so one
        // pattern serves every row.
        EXPECT_EQ(wire.find("70 65 6c 69 63 61 6e"), std::string::npos) << "nor in hex";
        const std::vector<TLogEntry> parsed = ParseLogEntries(text);
        // The count is raised before it is compared: the first row expects 1 entry and the fourth
        // expects 4, so refused and stopped updates are logged too. Stopping here on a mismatch
        // also keeps back() off an empty list.
        ASSERT_EQ(parsed.size(), ++entries);
        const TLogEntry& entry = parsed.back();
        EXPECT_TRUE(entry.Complete);
        EXPECT_EQ(entry.Kind, "update");
        // Only the length is compared, 24 characters with the zone offset, because the time itself
        // changes from run to run.
        EXPECT_EQ(entry.Time.size(), std::string("2026-12-16T08:01:02+0100").size()) << entry.Time;
        EXPECT_EQ(entry.Field("user"), CurrentUserName());
        EXPECT_EQ(entry.Field("port"), "COM1");
        EXPECT_EQ(entry.Field("device"), Dir.filePath("port1").toStdString());
        EXPECT_EQ(entry.Field("firmware"), "Release 7");
        EXPECT_EQ(entry.Field("set-sha256"), Identity.SetSha256);
        EXPECT_EQ(entry.Field("image-sha256"), "loader " + Identity.Images[0].Sha256);
        EXPECT_EQ(entry.Field("radio serialNumber"),
                  row.radioRead ? "0A-00-FF-10-01-02-03-04" : "(none)");
        EXPECT_EQ(entry.Field("radio dspSoftwareVersion"), row.radioRead ? "1.2.3" : "(none)");
        EXPECT_EQ(entry.Field("outcome"), row.outcome);
        EXPECT_EQ(entry.Field("text"), row.text);
        EXPECT_EQ(entry.Stops, row.stop ? 1 : 0);
        // The step's presence shows whether the update got as far as the radio, which has to agree
        // with the radio fields above.
        const bool checked = std::find(entry.Steps.begin(), entry.Steps.end(),
                                       "Checking target radio...") != entry.Steps.end();
        EXPECT_EQ(checked, row.radioRead);
        // The wrong password row makes no claim about steps. For the others the list must hold
        // something before front() and back() may be used, and its last step is the text the
        // operator was left with.
        if (row.outcome != "wrong-password") {
            ASSERT_FALSE(entry.Steps.empty());
            EXPECT_EQ(entry.Steps.front(), "Extracting embedded files...");
            EXPECT_EQ(entry.Steps.back(), row.text);
        }
    }
}

TEST_F(UpdateLog, ARetrieveAppendsAReadoutEntry) {
    MakeForm();
    Controls(*Form).Retrieve->click();

    ASSERT_EQ(Controls(*Form).RadioSerialNumber->text(), "0A-00-FF-10-01-02-03-04");
    const std::vector<TLogEntry> parsed = ParseLogEntries(ReadTextFile(LogPath()));
    ASSERT_EQ(parsed.size(), 1u);
    EXPECT_TRUE(parsed[0].Complete);
    EXPECT_EQ(parsed[0].Kind, "readout");
    EXPECT_EQ(parsed[0].Field("port"), "COM1");
    // A readout sends no firmware: the entry names none.
    EXPECT_EQ(parsed[0].Field("firmware"), "(none)");
    EXPECT_EQ(parsed[0].Field("radio serialNumber"), "0A-00-FF-10-01-02-03-04");
    EXPECT_EQ(parsed[0].Field("outcome"), "success");
}

// The menu item is triggered twice, before and after the first update: the first opens the folder,
// which must exist by then, and the second opens the log file.
TEST_F(UpdateLog, HelpShowsTheLogOrItsFolderBeforeThereIsOne) {
    MakeForm();
    const QString folder = Dir.filePath("data/Brantwick");
    Controls(*Form).ShowUpdateLog->trigger();
    PressStart(*Form, "pelican");
    Controls(*Form).ShowUpdateLog->trigger();

    EXPECT_EQ(Dialogs.OpenedUrls,
              (std::vector<QUrl>{QUrl::fromLocalFile(folder),
                                 QUrl::fromLocalFile(QString::fromStdString(LogPath()))}));
    EXPECT_TRUE(QDir(folder).exists());
    EXPECT_EQ(Controls(*Form).ShowUpdateLog->text(), "Show Update &Log");
}

// Support needs the log; the operator needs the update more.
TEST_F(UpdateLog, ALogThatCannotBeWrittenIsShownOnceAndTheUpdatesGoOn) {
    // A plain file stands where a folder is needed, so nothing can be created beneath it, whatever
    // rights the user running the test has.
    WriteFile(Dir.filePath("not-a-folder"), "x");
    // Replaces the value from SetUp, which the last argument, 1, allows, and does so before
    // MakeForm because the window settles its log folder at the start.
    setenv("XDG_DATA_HOME", Dir.filePath("not-a-folder").toUtf8().constData(), 1);
    MakeForm();
    // The recorder reports how each session ended, so the test can tell a finished update from one
    // the log failure cut short.
    Form->Session().AddRecorder(End);
    for (int press = 1; press <= 2; ++press) {
        SCOPED_TRACE(press);
        PressStart(*Form, "pelican");
        ASSERT_TRUE(End.Last);
        EXPECT_EQ(End.Last->Outcome, soSuccess);
    }

    // Two updates ran, yet there is one box: the failure is not reported again at the second
    // press.
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].caption, "Update Log");
    EXPECT_EQ(Boxes[0].icon, QMessageBox::Warning);
    EXPECT_TRUE(Boxes[0].text.contains(Dir.filePath("not-a-folder/Brantwick")))
        << Boxes[0].text.toStdString();
}

TEST_F(UpdateLog, ATraceThatCannotBeWrittenIsShownOnceAndTheUpdatesGoOn) {
    WriteFile(Dir.filePath("not-a-folder"), "x");
    // The data folder is left as SetUp made it, so the trace is the only thing that fails and the
    // single box must be about it.
    MakeForm(Dir.filePath("not-a-folder/wire.log"));
    Form->Session().AddRecorder(End);
    for (int press = 1; press <= 2; ++press) {
        SCOPED_TRACE(press);
        PressStart(*Form, "pelican");
        ASSERT_TRUE(End.Last);
        EXPECT_EQ(End.Last->Outcome, soSuccess);
    }

    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].caption, "Wire Trace");
    // Named by the folder that could not be made.
    EXPECT_TRUE(Boxes[0].text.contains(Dir.filePath("not-a-folder") + ": Not a directory"))
        << Boxes[0].text.toStdString();
}

} // namespace
