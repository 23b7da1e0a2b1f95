// What the window adds to an update, offscreen, with the fake port and its
// simulated clock: the password dialog, the Boot button, Start turning into
// Stop, and the close query. What the session decides is tested on the
// session itself.
#include "session/SessionTexts.h"
#include "tests/support/DriverFixture.h"
#include "tests/support/FakePort.h"
#include "tests/support/PseudoTerminal.h"
#include "tests/support/SessionBus.h"
#include "tests/support/SessionEnd.h"
#include "tests/support/UpdateRadio.h"
#include "tests/support/WindowControls.h"
#include <QApplication>

#include "qt/Translations.h"
#include "texts/OperatorTexts.h"
#include "window/DesktopNotifier.h"

namespace {

class UpdateDriver : public TDriverFixture {
  protected:
    void SetUp() override {
        Form.reset();
        TDriverFixture::SetUp();
        // Only terminals are ports.
        QFile::remove(Dir.filePath("port1"));
        ASSERT_TRUE(QFile::link(QString::fromStdString(Line.SlavePath()), Dir.filePath("port1")));
        Settings->SetValue("Ports/COM1", Dir.filePath("port1"));
    }

    TMainWindow& MakeForm(const TImageAttributes& record) {
        Form.reset();
        WriteFirmwareSet(record, Images);
        Resources = MakeDirectoryResourceStore(Dir.filePath("firmware").toStdString());
        Assembly = std::make_unique<TAssembly>(*Resources, *Settings, Port, Port);
        Form = std::make_unique<TMainWindow>(*Assembly, "/opt/brantwick/Brantwick", &Dialogs);
        Form->Session().AddRecorder(End);
        Form->show();
        return *Form;
    }

    // The update ended as every update must: idle, port closed, no files left.
    void ExpectEndedClean() {
        EXPECT_FALSE((Form->Session().State() == ssUpdating));
        EXPECT_EQ(Controls(*Form).Start->text(), "&Start");
        EXPECT_TRUE(Controls(*Form).PortList->isEnabled());
        EXPECT_TRUE(Controls(*Form).Retrieve->isEnabled());
        EXPECT_FALSE(Port.IsOpen());
        EXPECT_TRUE(Form->Session().WorkingDirectory().Path().empty());
        EXPECT_TRUE(LeftInTmp().empty());
    }

    QString Status() const { return Controls(*Form).StatusLine->text(); }
    // The update ended as `outcome`, and the status line says what the
    // session said about it.
    void ExpectEndedAs(TSessionOutcome outcome) {
        ASSERT_TRUE(End.Last);
        EXPECT_EQ(OutcomeName(End.Last->Outcome), OutcomeName(outcome));
        EXPECT_EQ(Status(), QString::fromStdString(ComposeText(End.Last->Message)));
    }

    TTestImages Images;
    TPseudoTerminal Line;
    TFakePort Port;
    TUpdateRadio Radio{Port};
    std::unique_ptr<TResourceStore> Resources;
    std::unique_ptr<TAssembly> Assembly;
    std::unique_ptr<TMainWindow> Form;
    TSessionEnd End;
};

TEST_F(UpdateDriver, OnlyOkOrEnterWithTheRightPasswordStartsAnUpdate) {
    struct Row {
        const char* name;
        uint8_t upgradeType;
        bool bootSelected;
        std::string typed;
        TDialogEnd end;
        bool starts;
    };
    // Which password each upgrade type takes is the session's; the window
    // brings the dialog's end, the field trimmed and the Boot button to it.
    const Row rows[] = {
        {"application password, OK", utApplication, false, "pelican", TDialogEnd::Ok, true},
        {"application password, Enter", utApplication, false, "pelican", TDialogEnd::Enter, true},
        {"blanks and tabs around it", utApplication, false, " \tpelican  ", TDialogEnd::Ok, true},
        {"right password, Cancel", utApplication, false, "pelican", TDialogEnd::Cancel, false},
        {"right password, Escape", utApplication, false, "pelican", TDialogEnd::Escape, false},
        {"right password, close button", utApplication, false, "pelican", TDialogEnd::Close, false},
        {"blanks only", utApplication, false, "   ", TDialogEnd::Enter, false},
        {"Boot button on a combined set takes the boot password", utApplicationBoot, true,
         "marigold", TDialogEnd::Ok, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TearDown();
        SetUp();
        Port.Written.clear();
        Boxes.clear();
        DialogsShown = 0;
        TMainWindow& form = MakeForm(ShortPauseAttributes(row.upgradeType));
        if (row.bootSelected)
            Controls(form).Boot->click();
        const QString statusBefore = Status();
        PressStart(form, row.typed, row.end);

        EXPECT_EQ(DialogsShown, 1);
        EXPECT_EQ(Form->OpenPasswordDialog(), nullptr);
        EXPECT_TRUE(Boxes.empty());
        EXPECT_EQ(!Port.Written.empty(), row.starts);
        if (row.starts) {
            ExpectEndedAs(soSuccess);
        } else {
            EXPECT_EQ(Status(), statusBefore) << "a refused password changes nothing";
        }
        ExpectEndedClean();
    }
}

// The session refuses a new update while a stopped one unwinds; the window
// shows it by leaving Start disabled until then.
TEST_F(UpdateDriver, StartTurnsIntoStopAndStaysOffUntilTheStoppedUpdateUnwinds) {
    TImageAttributes record = ShortPauseAttributes(utApplication);
    record.Platform = 1; // radio type 5: the long erase pause
    Radio.Boot[1] = 9;
    TMainWindow& form = MakeForm(record);
    QString textInPause;
    bool enabledAfterStop = true;
    bool stopped = false;
    Radio.OnMessage = [&](int id) {
        if (id != 5)
            return;
        // Stop a second into the pause after the loader, and press again at
        // once, as a double click would.
        Port.At(Port.Now() + 1000, [&] {
            textInPause = Controls(form).Start->text();
            Controls(form).Start->click();
            stopped = true;
            enabledAfterStop = Controls(form).Start->isEnabled();
            Controls(form).Start->click();
        });
    };
    PressStart(form, "pelican");

    ASSERT_TRUE(stopped);
    EXPECT_EQ(textInPause, "&Stop");
    EXPECT_FALSE(enabledAfterStop) << "no update starts inside the stopped one";
    EXPECT_EQ(DialogsShown, 1) << "Stop asks for no password";
    EXPECT_EQ(Radio.Units.size(), 1u);
    ExpectEndedAs(soStopped);
    EXPECT_TRUE(Controls(form).Start->isEnabled());
    ExpectEndedClean();
}

// The choice of application or boot images cannot change under a running
// update, nor while a stopped one unwinds: the finished window shows the
// choice that was sent.
TEST_F(UpdateDriver, ImageChoiceIsLockedWhileAnUpdateRuns) {
    struct Row {
        const char* name;
        bool stop;
    };
    const Row rows[] = {{"update runs to its end", false}, {"update stopped", true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TearDown();
        SetUp();
        TMainWindow& form = MakeForm(ShortPauseAttributes(utApplicationBoot));
        const TWindowControls c = Controls(form);
        c.Boot->click();
        ASSERT_TRUE(c.Boot->isChecked());
        bool seen = false;
        bool choiceEnabled = true;
        bool choiceEnabledWhileStopping = true;
        Radio.OnMessage = [&](int) {
            if (seen)
                return;
            seen = true;
            choiceEnabled = c.Application->isEnabled() || c.Boot->isEnabled();
            // The technician tries to switch all the same.
            c.Application->click();
            if (row.stop)
                Port.At(Port.Now() + 5, [&] {
                    c.Start->click();
                    choiceEnabledWhileStopping = c.Application->isEnabled() || c.Boot->isEnabled();
                });
        };
        PressStart(form, "marigold");

        ASSERT_TRUE(seen);
        EXPECT_FALSE(choiceEnabled);
        if (row.stop) {
            EXPECT_FALSE(choiceEnabledWhileStopping);
        }
        EXPECT_TRUE(c.Boot->isChecked()) << "the window shows the choice that was sent";
        EXPECT_FALSE(c.Application->isChecked());
        EXPECT_TRUE(c.Application->isEnabled()) << "unlocked once the update has ended";
        EXPECT_TRUE(c.Boot->isEnabled());
        ExpectEndedClean();
        Radio.OnMessage = nullptr;
    }
}

// What the session answers to the close query is tested on the session; the
// window asks it as a Yes/No question and keeps or closes itself.
TEST_F(UpdateDriver, CloseQueryDuringAnUpdate) {
    struct Row {
        const char* name;
        QMessageBox::StandardButton answer;
        bool closes;
    };
    const Row rows[] = {
        {"No keeps the window open", QMessageBox::No, false},
        {"Yes closes it", QMessageBox::Yes, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TearDown();
        SetUp();
        Radio.Blocks = 0;
        Boxes.clear();
        BoxAnswer = row.answer;
        TMainWindow& form = MakeForm(ShortPauseAttributes(utApplication));
        Radio.OnMessage = [&](int id) {
            if (id == 48 && Radio.Blocks == 2)
                Port.At(Port.Now() + 5, [&] { form.close(); });
        };
        PressStart(form, "pelican");

        ASSERT_EQ(Boxes.size(), 1u);
        EXPECT_EQ(Boxes[0].text, "Update in progress.  Really quit ?");
        EXPECT_EQ(Boxes[0].icon, QMessageBox::Question);
        EXPECT_EQ(Boxes[0].buttons, QMessageBox::Yes | QMessageBox::No);
        EXPECT_EQ(form.isVisible(), !row.closes);
        ExpectEndedClean();
        Radio.OnMessage = nullptr;
    }
}

} // namespace

namespace {

// The panel shows the radio on the cable being updated: blank at Start, the
// reading before the download, then the one after it; another port blanks it.
TEST_F(UpdateDriver, TheVersionPanelFollowsTheRadioBeingUpdated) {
    TMainWindow& form = MakeForm(ShortPauseAttributes(utApplication));
    Controls(form).Retrieve->click();
    ASSERT_EQ(Controls(form).RadioSerialNumber->text(), "0A-00-FF-10-01-02-03-04");
    EXPECT_TRUE(Controls(form).VersionReading->text().startsWith("Read on COM1 at "))
        << Controls(form).VersionReading->text().toStdString();

    QString serialAtStart;
    QString readingAtDownload;
    Radio.OnMessage = [&](int id) {
        if (id == 42 && serialAtStart.isEmpty())
            serialAtStart = Controls(form).RadioSerialNumber->text();
        if (id == 47 && readingAtDownload.isEmpty())
            readingAtDownload = Controls(form).VersionReading->text();
    };
    PressStart(form, "pelican");

    ExpectEndedAs(soSuccess);
    EXPECT_EQ(serialAtStart, "<Blank>");
    EXPECT_TRUE(readingAtDownload.endsWith(", before the update."))
        << readingAtDownload.toStdString();
    EXPECT_TRUE(Controls(form).VersionReading->text().startsWith("Read on COM1 at "))
        << Controls(form).VersionReading->text().toStdString();
    EXPECT_TRUE(Controls(form).VersionReading->text().endsWith(", after the update."))
        << Controls(form).VersionReading->text().toStdString();
    EXPECT_EQ(Controls(form).RadioSerialNumber->text(), "0A-00-FF-10-01-02-03-04");

    Controls(form).PortList->setCurrentIndex(Controls(form).PortList->findData(2));
    EXPECT_EQ(Controls(form).RadioSerialNumber->text(), "<Blank>");
    EXPECT_EQ(Controls(form).FileFormatVersion->text(), "<Blank>");
    EXPECT_TRUE(Controls(form).VersionReading->text().isEmpty());
    ExpectEndedClean();
}

// A radio restarting into its new firmware may be silent: the values stay
// those from before, and the panel says so.
TEST_F(UpdateDriver, ARadioSilentAfterTheUpdateKeepsItsEarlierReadingMarked) {
    TMainWindow& form = MakeForm(ShortPauseAttributes(utApplication));
    Radio.OnMessage = [&](int id) {
        if (id == 5)
            Radio.SilentOnVersions = true;
    };
    PressStart(form, "pelican");

    ExpectEndedAs(soSuccess);
    EXPECT_EQ(Controls(form).RadioSerialNumber->text(), "0A-00-FF-10-01-02-03-04");
    EXPECT_TRUE(Controls(form).VersionReading->text().endsWith(
        ", before the update; not read after the update."))
        << Controls(form).VersionReading->text().toStdString();
    ExpectEndedClean();
}

} // namespace

namespace {

// An unavailable port stays chosen; Start names why and asks nothing.
TEST_F(UpdateDriver, StartOnAnUnavailablePortSaysWhyAndStartsNothing) {
    Settings->SetValue("Ports/COM2", Dir.filePath("unplugged"));
    TMainWindow& form = MakeForm(ShortPauseAttributes(utApplication));
    Controls(form).PortList->setCurrentIndex(Controls(form).PortList->findData(2));
    ASSERT_EQ(form.Ports().SelectedComNumber(), 2);
    PressStart(form, "pelican");

    EXPECT_EQ(DialogsShown, 0);
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].caption, "COM Port");
    EXPECT_TRUE(Boxes[0].text.contains(Dir.filePath("unplugged") + ": missing"))
        << Boxes[0].text.toStdString();
    EXPECT_EQ(form.Ports().SelectedComNumber(), 2);
    EXPECT_EQ(Status().toStdString(), ComposeText(Text(otPortNotOpened)));
    EXPECT_TRUE(Port.Written.empty());
    ExpectEndedClean();
}

} // namespace

namespace {

// Everything an update shows in the window, to compare before and after.
struct TShownState {
    std::vector<QString> panel;
    QString status;
    int bar;
    bool barText;
    QString barFormat;
    bool operator==(const TShownState&) const = default;
};

TShownState Shown(const TMainWindow& form) {
    const TWindowControls c = Controls(form);
    return {{c.FileFormatVersion->text(), c.DspSoftwareVersion->text(),
             c.ControllerVersionHeading->text(), c.ControllerVersion->text(),
             c.HardwareRevision->text(), c.RadioSerialNumber->text(), c.BootLoadVersion->text(),
             c.TpxVersion->text(), c.VersionReading->text()},
            c.StatusLine->text(),
            c.Progress->value(),
            c.Progress->isTextVisible(),
            c.Progress->format()};
}

void SelectPort(TMainWindow& form, int comNumber) {
    Controls(form).PortList->setCurrentIndex(Controls(form).PortList->findData(comNumber));
}

TEST_F(UpdateDriver, EachPortKeepsItsOwnStatusLine) {
    const struct {
        const char* language;
        const char* idle;
    } rows[] = {{"C", "Idle"}, {"de", "Bereit"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.language);
        TTranslations translations(row.language);
        ASSERT_TRUE(translations.Found());
        TMainWindow& form = MakeForm(ShortPauseAttributes(utApplication));
        // The radio falls silent at the first block.
        Radio.OnMessage = [&](int id) { Radio.ReplyAfterMs = id == 48 ? 60'000 : 1; };
        PressStart(form, "pelican");
        ASSERT_TRUE(End.Last);
        ASSERT_EQ(OutcomeName(End.Last->Outcome), OutcomeName(soNoAnswer));
        const QString failure = Status();
        ASSERT_NE(failure, row.idle);

        SelectPort(form, 2);
        EXPECT_EQ(Status(), row.idle) << "COM 2 has done nothing yet";
        // What COM 2 was told stays with it, as COM 1's failure does.
        Controls(form).Start->click();
        const QString refusal = Status();
        EXPECT_NE(refusal, row.idle);
        EXPECT_NE(refusal, failure);
        SelectPort(form, 1);
        EXPECT_EQ(Status(), failure);
        SelectPort(form, 3);
        EXPECT_EQ(Status(), row.idle);
        SelectPort(form, 2);
        EXPECT_EQ(Status(), refusal);
        Radio.OnMessage = nullptr;
        Radio.ReplyAfterMs = 1;
        Form.reset();
    }
}

// The password is asked before anything of the last update or reading goes:
// without the right one the window shows what it showed.
TEST_F(UpdateDriver, AWithdrawnOrRefusedPasswordLeavesEverythingAsItWas) {
    const struct {
        const char* name;
        std::string typed;
        TDialogEnd end;
    } rows[] = {
        {"wrong password", "heron", TDialogEnd::Ok},
        {"Cancel", "pelican", TDialogEnd::Cancel},
        {"Escape", "pelican", TDialogEnd::Escape},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TMainWindow& form = MakeForm(ShortPauseAttributes(utApplication));
        // An update that went through: the panel read after it, the bar full.
        PressStart(form, "pelican");
        ExpectEndedAs(soSuccess);
        const TShownState before = Shown(form);
        ASSERT_EQ(before.panel[5], "0A-00-FF-10-01-02-03-04");
        ASSERT_TRUE(before.panel[8].endsWith(", after the update."))
            << before.panel[8].toStdString();
        ASSERT_GT(before.bar, 0);
        const size_t written = Port.Written.size();

        PressStart(form, row.typed, row.end);
        EXPECT_EQ(Port.Written.size(), written) << "nothing went to the radio";
        const TShownState after = Shown(form);
        EXPECT_EQ(after.panel, before.panel);
        EXPECT_EQ(after.status, before.status);
        EXPECT_EQ(after.bar, before.bar);
        EXPECT_EQ(after.barText, before.barText);
        EXPECT_EQ(after.barFormat, before.barFormat);
        ExpectEndedClean();
        Form.reset();
    }
}

// A radio that takes five seconds over one answer: from the second second
// the status line counts, then says the step again.
TEST_F(UpdateDriver, AnOverdueAnswerIsCountedOnTheStatusLine) {
    const struct {
        const char* language;
        const char* waitingThreeSeconds;
    } rows[] = {{"C", "Waiting for the radio to answer\u2026 3 s"},
                {"de", "Warte auf die Antwort des Funkger\u00e4ts\u2026 3 s"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.language);
        TTranslations translations(row.language);
        TMainWindow& form = MakeForm(ShortPauseAttributes(utApplication));
        QString stepBefore;
        QString atOneSecond;
        QString atThreeSeconds;
        QString afterTheAnswer;
        int blocks = 0;
        Radio.OnMessage = [&](int id) {
            Radio.ReplyAfterMs = 1;
            if (id != 48)
                return;
            if (++blocks == 1) {
                stepBefore = Status();
                Radio.ReplyAfterMs = 5000;
                const int64_t sent = Port.Now();
                Port.At(sent + 1500, [&] { atOneSecond = Status(); });
                Port.At(sent + 3500, [&] { atThreeSeconds = Status(); });
            } else if (blocks == 2) {
                afterTheAnswer = Status();
            }
        };
        PressStart(form, "pelican");
        ASSERT_TRUE(End.Last);
        EXPECT_EQ(OutcomeName(End.Last->Outcome), OutcomeName(soSuccess));
        EXPECT_FALSE(stepBefore.isEmpty());
        EXPECT_EQ(atOneSecond, stepBefore);
        EXPECT_EQ(atThreeSeconds, row.waitingThreeSeconds);
        EXPECT_EQ(afterTheAnswer, stepBefore);
        Radio.OnMessage = nullptr;
        Form.reset();
    }
}

void Settle() {
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QApplication::processEvents();
    }
}

QRect StartInWindow(const TMainWindow& form) {
    const QPushButton* start = Controls(form).Start;
    return {start->mapTo(&form, QPoint(0, 0)), start->size()};
}

// Start sits where the operator's hand expects it, whatever the panels say.
TEST_F(UpdateDriver, StartKeepsItsPlaceWhateverThePanelsShow) {
    Settings->SetValue("Ports/COM2", Dir.filePath("unplugged"));
    TMainWindow& form = MakeForm(ShortPauseAttributes(utApplication));
    if (!form.IsVersionPanelShown())
        form.ShowOrHideVersionPanel();
    Settle();
    const QRect idle = StartInWindow(form);
    const QSize window = form.size();
    const std::vector<std::pair<const char*, std::function<void()>>> states = {
        {"versions read", [&] { Controls(form).Retrieve->click(); }},
        {"an update done, read after it", [&] { PressStart(form, "pelican"); }},
        {"an update that failed",
         [&] {
             Radio.OnMessage = [&](int id) { Radio.ReplyAfterMs = id == 48 ? 60'000 : 1; };
             PressStart(form, "pelican");
             Radio.OnMessage = nullptr;
             Radio.ReplyAfterMs = 1;
         }},
        {"a port that cannot be used", [&] { SelectPort(form, 2); }},
        {"Start refused on it", [&] { Controls(form).Start->click(); }},
        {"back to the first port", [&] { SelectPort(form, 1); }},
        {"the version panel collapsed", [&] { form.ShowOrHideVersionPanel(); }},
    };
    for (const auto& [name, change] : states) {
        SCOPED_TRACE(name);
        change();
        Settle();
        const QRect start = StartInWindow(form);
        EXPECT_EQ(start, idle) << "at " << start.x() << "," << start.y() << " " << start.width()
                               << "x" << start.height() << ", idle at " << idle.x() << ","
                               << idle.y() << "; status " << Status().toStdString();
        EXPECT_EQ(form.height(), window.height());
    }
}

// An update that ends while the operator looks elsewhere is told on the
// desktop; one they watch end, or one refused at the password, is not.
TEST_F(UpdateDriver, AnUpdateEndingWhileTheWindowIsNotActiveIsToldOnTheDesktop) {
    TSessionBus bus;
    ASSERT_FALSE(bus.Address().isEmpty()) << "dbus-daemon did not start";
    TFakeNotifications service;
    ASSERT_TRUE(service.Serve(bus.Connect("service")));
    TDesktopNotifier notifier(bus.Connect("window"));
    const struct {
        const char* name;
        bool windowActive;
        const char* sound; // Window/Sound
        std::string typed;
        bool told;
    } rows[] = {
        {"behind another window", false, "", "pelican", true},
        {"behind another window, with a sound", false, "true", "pelican", true},
        {"in front of the operator", true, "true", "pelican", false},
        {"refused at the password", false, "true", "heron", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Settings->SetValue("Window/Sound", row.sound);
        service.Calls.clear();
        TMainWindow& form = MakeForm(ShortPauseAttributes(utApplication));
        form.NotifyEndsThrough(notifier);
        QWidget elsewhere;
        elsewhere.show();
        QWidget& active = row.windowActive ? static_cast<QWidget&>(form) : elsewhere;
        active.activateWindow();
        Settle();
        ASSERT_EQ(form.isActiveWindow(), row.windowActive);

        PressStart(form, row.typed);
        if (!row.told) {
            EXPECT_FALSE(service.AwaitCall(300));
            Form.reset();
            continue;
        }
        ExpectEndedAs(soSuccess);
        ASSERT_TRUE(service.AwaitCall());
        ASSERT_EQ(service.Calls.size(), 1u);
        EXPECT_EQ(service.Calls[0].summary, "The update on COM 1 has ended");
        EXPECT_EQ(service.Calls[0].body, Status());
        EXPECT_EQ(service.Calls[0].hints.contains("sound-name"), std::string(row.sound) == "true");
        Form.reset();
    }
}

} // namespace
