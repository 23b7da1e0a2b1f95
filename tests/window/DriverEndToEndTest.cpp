// Whole updates from the Start button through the real port component to the
// virtual-radio program on a pseudo-terminal. These take real time.
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <QTimer>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include "download/DownloadTexts.h"
#include "images/FirmwareIdentity.h"
#include "platform/PortProbe.h"
#include "qt/QtMessagePump.h"
#include "qt/QtPortComponent.h"
#include "qt/QtResourceStore.h"
#include "qt/TerminationSignals.h"
#include "session/SessionRecorder.h"
#include "tests/support/DriverFixture.h"
#include "tests/support/SessionBus.h"
#include "tests/support/WindowControls.h"
#include "texts/OperatorTexts.h"
#include "window/DesktopNotifier.h"

namespace {

class TStepWatch final : public TSessionRecorder {
  public:
    void Began(const TSessionRecord&) override {}
    void RadioIdentified(const TSessionRecord&, bool) override {}
    void Step(const TStepEvent& event) override {
        if (OnStep)
            OnStep(event);
    }
    void Stopped() override {}
    void Ended(const TSessionRecord&) override {}
    std::function<void(const TStepEvent&)> OnStep;
};

class DriverEndToEnd : public TDriverFixture {
  protected:
    void SetUp() override {
        TDriverFixture::SetUp();
        Settings->SetValue("Ports/COM1", RadioLink());
        m_Port = std::make_unique<TQtPortComponent>();
    }

    void TearDown() override {
        Form.reset();
        m_Assembly.reset();
        if (m_Radio.state() != QProcess::NotRunning) {
            m_Radio.kill();
            m_Radio.waitForFinished();
        }
        TDriverFixture::TearDown();
    }

    QString RadioLink() const { return Dir.filePath("radio-port"); }

    void StartRadio(const QStringList& options = {}) {
        m_Radio.start(VIRTUAL_RADIO_PATH,
                      QStringList{"--link", RadioLink(), "--report", Dir.filePath("report.json"),
                                  "--save-dir", Dir.filePath("saved")} +
                          options);
        ASSERT_TRUE(m_Radio.waitForStarted());
        for (int i = 0; i < 100 && !QFile::exists(RadioLink()); ++i)
            QThread::msleep(50);
        ASSERT_TRUE(QFile::exists(RadioLink()));
    }

    // The radio saves the code image when the end message arrives, which can be
    // after the window has closed the port: wait for it to exit on its own.
    std::string RadioReportAfterEnd() {
        // It may have gone already, while the window read it after the update.
        if (m_Radio.state() != QProcess::NotRunning) {
            EXPECT_TRUE(m_Radio.waitForFinished(10000));
        }
        EXPECT_EQ(m_Radio.exitStatus(), QProcess::NormalExit);
        return ReadWhole(Dir.filePath("report.json"));
    }

    std::string RadioReport() {
        m_Radio.terminate();
        EXPECT_TRUE(m_Radio.waitForFinished(5000));
        return ReadWhole(Dir.filePath("report.json"));
    }

    TMainWindow& MakeForm(TResourceStore& resources) {
        m_Assembly = std::make_unique<TAssembly>(resources, *Settings, *m_Port, m_Pump);
        Form = std::make_unique<TMainWindow>(*m_Assembly, "/opt/brantwick/Brantwick", &Dialogs);
        return *Form;
    }

    void ExpectEndedClean(bool radioStillThere = true) {
        EXPECT_FALSE((Form->Session().State() == ssUpdating));
        EXPECT_EQ(Controls(*Form).Start->text(), "&Start");
        EXPECT_FALSE(m_Port->IsOpen());
        if (radioStillThere) {
            EXPECT_TRUE(ProbeDevice(RadioLink().toStdString())) << "the port is free again";
        }
        EXPECT_TRUE(LeftInTmp().empty());
    }

    // Runs `start` inside the application's loop, as the program runs the
    // window, until something asks the loop to quit. False when only the
    // guard, long after any signal should have been handled, ended it.
    static bool RunUntilQuit(const std::function<void()>& start) {
        bool guardFired = false;
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [&] {
            guardFired = true;
            QCoreApplication::quit();
        });
        guard.start(120000);
        QTimer::singleShot(0, start);
        QApplication::exec();
        return !guardFired;
    }

    std::unique_ptr<TMainWindow> Form;
    // The session's steps as they happen, for a test to act on.
    TStepWatch Steps;

  private:
    std::unique_ptr<TQtPortComponent> m_Port;
    TQtMessagePump m_Pump;
    std::unique_ptr<TAssembly> m_Assembly;
    QProcess m_Radio;
};

TEST_F(DriverEndToEnd, ApplicationUpdateLeavesTheImagesInTheRadio) {
    const TTestImages images;
    WriteFirmwareSet(ShortPauseAttributes(utApplication), images);
    auto resources = MakeDirectoryResourceStore(Dir.filePath("firmware").toStdString());
    StartRadio({"--boot", "1.3", "--exit-after-end"});
    TMainWindow& form = MakeForm(*resources);
    PressStart(form, "pelican");

    EXPECT_EQ(Controls(form).StatusLine->text().toStdString(),
              ComposeText(Text(otDownloadFinished)));
    EXPECT_TRUE(Boxes.empty());
    const std::string report = RadioReportAfterEnd();
    EXPECT_NE(report.find("\"violations\": []"), std::string::npos) << report;
    const std::vector<uint8_t> loader = AsSent(images.appLoader);
    const std::vector<uint8_t> code = AsSent(images.appCode);
    EXPECT_EQ(Difference(ReadWhole(Dir.filePath("saved/image1.bin")), loader), "");
    EXPECT_EQ(Difference(ReadWhole(Dir.filePath("saved/image2.bin")), code), "");
    ExpectEndedClean(false);
}

TEST_F(DriverEndToEnd, APortHeldByAnotherProgramIsRefused) {
    WriteFirmwareSet(ShortPauseAttributes(utApplication), TTestImages{});
    auto resources = MakeDirectoryResourceStore(Dir.filePath("firmware").toStdString());
    StartRadio();
    TMainWindow& form = MakeForm(*resources);
    const int held = ::open(RadioLink().toUtf8().constData(), O_RDWR | O_NOCTTY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    PressStart(form, "pelican");
    ::close(held);

    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].caption, "COM Port");
    EXPECT_EQ(Boxes[0].text, "Selected COM port is in use or not available.\n" + RadioLink() +
                                 ": in use by another program");
    ExpectEndedClean();
    const std::string report = RadioReport();
    EXPECT_NE(report.find("\"frames_received\": 0"), std::string::npos) << report;
}

// The firmware set built into the program: nine code parts, 8.6 MB of S-records.
TEST_F(DriverEndToEnd, TheEmbeddedSampleSetUpdatesTheRadio) {
    TQtResourceStore resources;
    StartRadio({"--exit-after-end"});
    TMainWindow& form = MakeForm(resources);
    ASSERT_EQ(form.Session().Attributes().UpgradeType, utApplicationBoot);
    ASSERT_TRUE(Controls(form).Application->isChecked());
    PressStart(form, "pelican");

    EXPECT_EQ(Controls(form).StatusLine->text().toStdString(),
              ComposeText(Text(otDownloadFinished)));
    EXPECT_TRUE(Boxes.empty());
    const std::string report = RadioReportAfterEnd();
    EXPECT_NE(report.find("\"violations\": []"), std::string::npos) << report;
    const QString set = BRANTWICK_SET_DIR;
    std::string codeText;
    for (int n = 1; n <= form.Session().Attributes().AppCodeParts; ++n)
        codeText += ReadWhole(set + QString("/CODE_%1").arg(n));
    const std::vector<uint8_t> loader = AsSent(SRecordData(ReadWhole(set + "/LOADER_1")));
    const std::vector<uint8_t> code = AsSent(SRecordData(codeText));
    EXPECT_EQ(Difference(ReadWhole(Dir.filePath("saved/image1.bin")), loader), "");
    EXPECT_EQ(Difference(ReadWhole(Dir.filePath("saved/image2.bin")), code), "");
    ExpectEndedClean(false);
}

// Raises a signal at the process the first time an image part is read once
// armed: the set's check reads every part before the operator is asked, the
// extraction after.
class TSignallingStore final : public TResourceStore {
  public:
    TSignallingStore(std::unique_ptr<TResourceStore> inner, int signal)
        : m_Inner(std::move(inner)), m_Signal(signal) {}
    void Arm() { m_Armed = true; }
    TResource Find(std::string_view name, std::string_view type) override {
        if (m_Armed && m_Signal != 0 && name != ImageAttributesResource &&
            name != FirmwareIdentityName) {
            std::raise(m_Signal);
            m_Signal = 0;
            Raised = true;
        }
        return m_Inner->Find(name, type);
    }
    bool Raised = false;

  private:
    std::unique_ptr<TResourceStore> m_Inner;
    int m_Signal;
    bool m_Armed = false;
};

enum class TPhase { PasswordDialog, Extraction, Download, ErasePause };

// A kill in the middle of an update must leave neither the firmware on disk
// nor the port held: the program ends as on Stop with Yes to the close query.
TEST_F(DriverEndToEnd, ATerminationSignalEndsTheUpdateCleanlyAndQuits) {
    struct Row {
        const char* name;
        TPhase phase;
        int signal;
    };
    const Row rows[] = {
        {"SIGHUP with the password dialog open", TPhase::PasswordDialog, SIGHUP},
        {"SIGINT while the images are written out", TPhase::Extraction, SIGINT},
        {"SIGTERM during the code download", TPhase::Download, SIGTERM},
        {"SIGTERM in the erase pause", TPhase::ErasePause, SIGTERM},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TearDown();
        SetUp();
        TImageAttributes record = ShortPauseAttributes(utApplication);
        if (row.phase == TPhase::ErasePause)
            record.Platform = 1; // radio type 5: an 80 second pause
        WriteFirmwareSet(record, TTestImages{});
        TSignallingStore resources(
            MakeDirectoryResourceStore(Dir.filePath("firmware").toStdString()),
            row.phase == TPhase::Extraction ? row.signal : 0);
        StartRadio({"--boot", row.phase == TPhase::ErasePause ? "1.9" : "1.3"});
        TMainWindow& form = MakeForm(resources);
        form.show();
        TTerminationSignals termination;
        termination.OnSignal = [&](int) { form.EndOnTerminationSignal(); };

        bool raised = false;
        const auto raiseWhen = [&](bool now) {
            if (now && !raised) {
                raised = true;
                std::raise(row.signal);
            }
        };
        if (row.phase == TPhase::Extraction) {
            Dialogs.OnPassword = [&, answer = Dialogs.OnPassword](TPasswordDialog& dialog) {
                resources.Arm();
                answer(dialog);
            };
        }
        if (row.phase == TPhase::PasswordDialog) {
            Dialogs.OnPassword = [&](TPasswordDialog& dialog) {
                dialog.open();
                TPasswordControls(dialog).Field->setText("pelican");
                raiseWhen(true);
                EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog.isVisible(); }, 10000));
                // The operator's OK, a moment too late.
                dialog.accept();
            };
        }
        Steps.OnStep = [&](const TStepEvent& event) {
            raiseWhen(row.phase == TPhase::Download && event.Step == tsDownloadingCode);
        };
        form.Session().AddRecorder(Steps);
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            raiseWhen(row.phase == TPhase::ErasePause &&
                      Controls(form).StatusLine->text().startsWith("Erasing flash"));
        });
        watch.start(10);

        EXPECT_TRUE(RunUntilQuit([&] { PressStart(form, "pelican"); }));
        watch.stop();
        // What it raises with ends with this row.
        Steps.OnStep = nullptr;

        EXPECT_TRUE(raised || resources.Raised);
        EXPECT_FALSE(form.isVisible());
        // Up to the loader's end the radio's firmware is as it was.
        const QString stopped =
            row.phase == TPhase::Extraction
                ? "Update stopped. The radio's firmware was not changed."
                : "Update stopped. The radio may be left without working firmware: update it "
                  "again before it is used.";
        EXPECT_EQ(Controls(form).StatusLine->text(),
                  row.phase == TPhase::PasswordDialog ? QString("Idle") : stopped);
        ExpectEndedClean();
        if (row.phase == TPhase::PasswordDialog) {
            const std::string report = RadioReport();
            EXPECT_NE(report.find("\"frames_received\": 0"), std::string::npos) << report;
        }
    }
}

// The program itself, idle, with its window or its bench: it removes what a
// killed run left, and a signal ends it with its normal exit.
TEST_F(DriverEndToEnd, TheProgramRemovesAKilledRunsFolderAndQuitsOnASignal) {
    const pid_t dead = fork();
    if (dead == 0)
        _exit(0);
    waitpid(dead, nullptr, 0);
    ASSERT_TRUE(QDir(Dir.path()).mkpath("runtime"));
    QFile::setPermissions(Dir.filePath("runtime"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const std::pair<int, QStringList> rows[] = {
        {SIGTERM, {}}, {SIGINT, {}}, {SIGHUP, {}}, {SIGTERM, {"--bench"}}, {SIGHUP, {"--bench"}}};
    for (const auto& [signal, arguments] : rows) {
        SCOPED_TRACE(std::string(strsignal(signal)) + " " + arguments.join(' ').toStdString());
        const QString leftover = Dir.filePath(QString("tmp/brantwick-update.%1.Ab3dEf").arg(dead));
        ASSERT_TRUE(QDir().mkpath(leftover));
        WriteFile(leftover + "/Code.hex", "S9030000FC\r\n");

        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        // The output is read in English, whatever the desk's language.
        environment.insert("LANGUAGE", "");
        environment.insert("LC_ALL", "C.UTF-8");
        environment.insert("TMPDIR", Dir.filePath("tmp"));
        environment.insert("XDG_CONFIG_HOME", Dir.filePath("config"));
        // Else Qt makes its runtime folder in TMPDIR.
        environment.insert("XDG_RUNTIME_DIR", Dir.filePath("runtime"));
        program.setProcessEnvironment(environment);
        program.start(BRANTWICK_PATH, arguments);
        ASSERT_TRUE(program.waitForStarted());
        // Gone means the signals are already being handled, whether the
        // window is up yet or not.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !QFile::exists(leftover); }, 20000));
        ::kill(static_cast<pid_t>(program.processId()), signal);

        ASSERT_TRUE(program.waitForFinished(20000));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0);
        EXPECT_TRUE(LeftInTmp().empty());
    }
}

} // namespace

namespace {

QRect StartInWindow(const TMainWindow& form) {
    const QPushButton* start = Controls(form).Start;
    return {start->mapTo(&form, QPoint(0, 0)), start->size()};
}

void Settle() {
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QApplication::processEvents();
    }
}

// The window around an update, with the radio on its cable: what was read
// survives a wrong password, a radio gone silent is waited for in seconds,
// its failure stays with its port and reaches the desktop of an operator who
// looks elsewhere, and Start stays where it was throughout.
TEST_F(DriverEndToEnd, TheWindowAroundAnUpdateThatTheRadioLeavesUnanswered) {
    TSessionBus bus;
    ASSERT_FALSE(bus.Address().isEmpty()) << "dbus-daemon did not start";
    TFakeNotifications service;
    ASSERT_TRUE(service.Serve(bus.Connect("service")));
    TDesktopNotifier notifier(bus.Connect("window"));

    const TTestImages images;
    WriteFirmwareSet(ShortPauseAttributes(utApplication), images);
    auto resources = MakeDirectoryResourceStore(Dir.filePath("firmware").toStdString());
    StartRadio({"--boot", "1.3", "--silent-on", "48"});
    TMainWindow& form = MakeForm(*resources);
    form.NotifyEndsThrough(notifier);
    form.show();
    if (!form.IsVersionPanelShown())
        form.ShowOrHideVersionPanel();
    Settle();
    const QRect start = StartInWindow(form);

    Controls(form).Retrieve->click();
    Settle();
    const QString serial = Controls(form).RadioSerialNumber->text();
    const QString reading = Controls(form).VersionReading->text();
    const QString status = Controls(form).StatusLine->text();
    ASSERT_EQ(serial, "0A-00-FF-10-01-02-03-04");
    EXPECT_EQ(StartInWindow(form), start);

    PressStart(form, "heron");
    EXPECT_EQ(Controls(form).RadioSerialNumber->text(), serial);
    EXPECT_EQ(Controls(form).VersionReading->text(), reading);
    EXPECT_EQ(Controls(form).StatusLine->text(), status);
    EXPECT_TRUE(service.Calls.empty());

    QWidget elsewhere;
    elsewhere.show();
    elsewhere.activateWindow();
    Settle();
    ASSERT_FALSE(form.isActiveWindow());
    QStringList seen;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const QString now = Controls(form).StatusLine->text();
        if (seen.isEmpty() || seen.back() != now)
            seen << now;
    });
    watch.start(200);
    PressStart(form, "pelican");
    watch.stop();
    Settle();

    const QString failure = Controls(form).StatusLine->text();
    EXPECT_TRUE(failure.contains("stopped answering")) << failure.toStdString();
    // Counted from the second second, a line for each, and the step said
    // again before the failure.
    const QStringList counted = seen.filter("Waiting for the radio to answer\u2026 ");
    EXPECT_TRUE(counted.contains("Waiting for the radio to answer\u2026 2 s"))
        << seen.join(" | ").toStdString();
    EXPECT_TRUE(counted.contains("Waiting for the radio to answer\u2026 10 s"))
        << seen.join(" | ").toStdString();
    EXPECT_FALSE(counted.contains("Waiting for the radio to answer\u2026 1 s"));
    EXPECT_EQ(StartInWindow(form), start);

    ASSERT_TRUE(service.AwaitCall());
    EXPECT_EQ(service.Calls[0].summary, "The update on COM 1 has ended");
    EXPECT_EQ(service.Calls[0].body, failure);

    Controls(form).PortList->setCurrentIndex(Controls(form).PortList->findData(2));
    EXPECT_EQ(Controls(form).StatusLine->text(), "Idle");
    Controls(form).PortList->setCurrentIndex(Controls(form).PortList->findData(1));
    EXPECT_EQ(Controls(form).StatusLine->text(), failure);
    Settle();
    EXPECT_EQ(StartInWindow(form), start);
    ExpectEndedClean();
}

} // namespace
