// What the window does with each state of its settings file: a file that
// cannot be read as written is reported once and stops every update, since it
// would otherwise pass for a missing one (shipped passwords, built-in ports).
#include <QDir>

#include "tests/support/DriverFixture.h"
#include "tests/support/PseudoTerminal.h"

#include "passwords/FactoryPasswords.h"
#include "tests/support/FakePort.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/WindowControls.h"
#include <sys/stat.h>
#include <unistd.h>

namespace {

class SettingsFile : public TDriverFixture {
  protected:
    void SetUp() override {
        TDriverFixture::SetUp();
        const uint8_t salt[] = {9, 8, 7, 6};
        Heron = MakePasswordDigest("heron", salt, 1000);
        WriteFirmwareSet(ShortPauseAttributes(utApplication), TTestImages{});
        // Only terminals are ports: both names lead to a pseudo-terminal.
        for (const char* name : {"port1", "port1,x"})
            ASSERT_EQ(
                ::symlink(Line.SlavePath().c_str(), Dir.filePath(name).toLocal8Bit().constData()),
                0);
    }

    TPseudoTerminal Line;

    QString Ini() const { return Dir.filePath("brantwick.ini"); }

    // The administrator changed the password and bound COM1; `line` comes
    // between the two.
    std::string Text(const std::string& line) const {
        return "[Ports]\nCOM1=" + Dir.filePath("port1").toStdString() + "\n" + line +
               "\n[General]\nApplicationPassword=" + Heron + "\n";
    }

    TMainWindow& MakeForm() {
        Form.reset();
        Settings = std::make_unique<TSettings>(Ini());
        Resources = MakeDirectoryResourceStore(Dir.filePath("firmware").toStdString());
        Assembly = std::make_unique<TAssembly>(*Resources, *Settings, Port, Port);
        Form = std::make_unique<TMainWindow>(*Assembly, "/opt/brantwick/Brantwick", &Dialogs);
        return *Form;
    }

    std::vector<TRecordedBox> BoxesCaptioned(const QString& caption) const {
        std::vector<TRecordedBox> found;
        for (const TRecordedBox& box : Boxes)
            if (box.caption == caption)
                found.push_back(box);
        return found;
    }

    std::string Heron;
    TFakePort Port;
    std::unique_ptr<TResourceStore> Resources;
    std::unique_ptr<TAssembly> Assembly;
    std::unique_ptr<TMainWindow> Form;
};

TEST_F(SettingsFile, ADamagedFileIsReportedOnceAndStopsEveryUpdate) {
    struct Row {
        const char* name;
        std::function<void()> make;
        const char* reason; // empty: the file is sound
    };
    const Row rows[] = {
        {"missing", [] {}, ""},
        {"fine", [&] { WriteFile(Ini(), Text("COM2=/dev/ttyUSB0")); }, ""},
        {"a folder", [&] { QDir().mkpath(Ini()); }, "is a folder"},
        {"random bytes", [&] { WriteFile(Ini(), "\xb7\x02\xe9[Ports]\n\x81\x93\n" + Text("")); },
         "not UTF-8"},
        {"quote left open", [&] { WriteFile(Ini(), Text("COM2=\"/dev/ttyUSB0")); },
         "line 3 opens a quote"},
        // Opened, either would hold the window: a FIFO waits for a writer, a
        // device never ends.
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(Ini().toLocal8Bit().constData(), 0600), 0); },
         "is not a regular file"},
        {"a link to a device",
         [&] { ASSERT_EQ(::symlink("/dev/zero", Ini().toLocal8Bit().constData()), 0); },
         "is not a regular file"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QDir(Ini()).removeRecursively();
        QFile::remove(Ini());
        row.make();
        Boxes.clear();
        DialogsShown = 0;
        TMainWindow& form = MakeForm();
        const bool damaged = *row.reason != '\0';

        ASSERT_EQ(BoxesCaptioned("Settings").size(), damaged ? 1u : 0u);
        if (damaged) {
            const QString text = BoxesCaptioned("Settings")[0].text;
            EXPECT_TRUE(text.contains(Ini())) << text.toStdString();
            EXPECT_TRUE(text.contains(QLatin1String(row.reason))) << text.toStdString();
            EXPECT_EQ(Controls(form).StatusLine->text(),
                      "Settings file unusable; no port is opened until it is repaired.");
            // COM1's binding is not read from a damaged file.
            EXPECT_EQ(Controls(form)
                          .PortList->itemData(form.Ports().RowOfComNumber(1), Qt::ToolTipRole)
                          .toString(),
                      "/dev/ttyS0");
        } else {
            EXPECT_EQ(Controls(form).StatusLine->text(), "Idle");
        }

        // Where the file is damaged the shipped password would be taken, and
        // is not even asked for.
        PressStart(form, damaged ? "pelican" : "wrong");
        EXPECT_EQ(DialogsShown, damaged ? 0 : 1);
        EXPECT_FALSE((form.Session().State() == ssUpdating));
        EXPECT_EQ(BoxesCaptioned("Settings").size(), damaged ? 2u : 0u);
        EXPECT_TRUE(Port.Sent.empty());
        if (damaged) {
            EXPECT_EQ(Controls(form).StatusLine->text(),
                      "Settings file unusable; no port is opened until it is repaired.");
            // Nor is a readout: the damaged file may bind this very port.
            Controls(form).Retrieve->click();
            EXPECT_EQ(BoxesCaptioned("Settings").size(), 3u);
            EXPECT_EQ(Port.OpenAttempts, 0);
        }
    }
}

TEST_F(SettingsFile, AFileRepairedWhileTheWindowIsOpenIsUsed) {
    WriteFile(Ini(), Text("COM2=\"/dev/ttyUSB0"));
    TMainWindow& form = MakeForm();
    ASSERT_EQ(BoxesCaptioned("Settings").size(), 1u);
    WriteFile(Ini(), Text("COM2=/dev/ttyUSB0"));
    Typed = "pelican";
    Controls(form).Start->click();
    EXPECT_EQ(DialogsShown, 1);
    EXPECT_EQ(BoxesCaptioned("Settings").size(), 1u);
    EXPECT_TRUE(Port.Sent.empty()) << "the password changed by the administrator holds";
}

// A binding that is not one usable path leaves its port without a device:
// shown unavailable with the reason, and refused by name when chosen.
TEST_F(SettingsFile, ABindingThatIsNotAPathIsRefusedByName) {
    struct Row {
        const char* name;
        std::string value;
        const char* tooltip;
        bool available;
    };
    const std::string commaPath = Dir.filePath("port1,x").toStdString();
    const Row rows[] = {
        {"a path with a comma", commaPath, "", true},
        {"empty", "", "The setting Ports/COM1 is empty.", false},
        {"a relative name", "ttyS0", "The setting Ports/COM1 is not an absolute device path.",
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        WriteFile(Ini(), "[Ports]\nCOM1=" + row.value + "\n");
        Boxes.clear();
        TMainWindow& form = MakeForm();
        EXPECT_TRUE(Boxes.empty());
        const int row1 = form.Ports().RowOfComNumber(1);
        const QString tooltip = Controls(form).PortList->itemData(row1, Qt::ToolTipRole).toString();
        EXPECT_EQ(tooltip.toStdString(), *row.tooltip ? row.tooltip : commaPath);
        EXPECT_EQ(form.Ports().IsAvailable(row1), row.available);

        Controls(form).Retrieve->click();
        if (row.available) {
            EXPECT_EQ(Port.Port().Device, commaPath);
        } else {
            ASSERT_EQ(Boxes.size(), 1u);
            EXPECT_EQ(Boxes[0].text.toStdString(), row.tooltip);
            EXPECT_EQ(Boxes[0].caption, "COM Port");
            EXPECT_FALSE(Port.IsOpen());
        }
        Port.SetPort({});
    }
}

// The administrator's digest holds over the one in the window's settings file,
// and the status line says so while the password is asked for.
TEST_F(SettingsFile, AnAdministratorsPasswordHoldsAndTheStatusLineSaysSo) {
    const TScopedEnvironment systemFolder("XDG_CONFIG_DIRS", Dir.filePath("xdg").toStdString());
    const QString system = Dir.filePath("xdg/Brantwick/brantwick.ini");
    ASSERT_TRUE(QDir().mkpath(Dir.filePath("xdg/Brantwick")));
    const uint8_t salt[] = {2, 7, 1, 8};
    WriteFile(system,
              "[General]\nApplicationPassword=" + MakePasswordDigest("osprey", salt, 1000) + "\n");
    WriteFile(Ini(), Text(""));
    TMainWindow& form = MakeForm();
    QString shownWhileAsked;
    const auto typeIn = Dialogs.OnPassword;
    Dialogs.OnPassword = [&](TPasswordDialog& dialog) {
        shownWhileAsked = Controls(form).StatusLine->text();
        typeIn(dialog);
    };

    PressStart(form, "heron");
    EXPECT_EQ(shownWhileAsked, "ApplicationPassword in " + Ini() + " is not used: " + system +
                                   " sets it for every user.");
    EXPECT_TRUE(Port.Sent.empty()) << "the user's own password is not the one that counts";

    PressStart(form, "osprey");
    EXPECT_FALSE(Port.Sent.empty()) << "the administrator's password starts the update";
}

TEST_F(SettingsFile, ASettingWhereNothingReadsItIsNamedAndStopsNothing) {
    // Added below the section the window's own write put last.
    WriteFile(Ini(), Text("") + "[Window]\nLastPort=COM1\nCOM5=/dev/ttyUSB0\n");
    TMainWindow& form = MakeForm();
    QString shownWhileAsked;
    const auto typeIn = Dialogs.OnPassword;
    Dialogs.OnPassword = [&](TPasswordDialog& dialog) {
        shownWhileAsked = Controls(form).StatusLine->text();
        typeIn(dialog);
    };

    PressStart(form, "heron");
    EXPECT_EQ(shownWhileAsked, Ini() + ", line 8: COM5 means nothing under [Window] and is not "
                                       "read; it belongs under [Ports].");
    EXPECT_FALSE(Port.Sent.empty());
}

} // namespace
