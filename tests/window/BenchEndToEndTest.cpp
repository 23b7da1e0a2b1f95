// The bench from its buttons to real brantwick-cli processes, each on its own
// virtual radio over a pseudo-terminal, with the firmware set built into the
// program. Whole updates take real time: the radios are not paced, but the
// flash's erase pause is the radio's.
#include <QApplication>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "download/DownloadTexts.h"
#include "multiradio/AutoStartBench.h"
#include "qt/QtMessagePump.h"
#include "qt/QtPortComponent.h"
#include "qt/QtResourceStore.h"
#include "qt/Settings.h"
#include "qt/Translations.h"
#include "session/SessionTexts.h"
#include "tests/support/RadioProcess.h"
#include "tests/support/SavedImages.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/WindowControls.h"
#include "window/BenchWindow.h"
#include "window/MainWindow.h"

namespace {

// Not the shipped password: the processes must read the window's settings.
const char* const BenchPassword = "kestrel";
constexpr int WholeUpdateMs = 300000;

std::string SerialOption(int comNumber) {
    return "0A00FF100102030" + std::to_string(comNumber);
}
std::string SerialShown(int comNumber) {
    return "0A-00-FF-10-01-02-03-0" + std::to_string(comNumber);
}

class TBenchEndToEnd : public testing::Test {
  protected:
    void SetUp() override {
        for (const char* folder : {"config", "data", "tmp"})
            std::filesystem::create_directories(m_Dir.File(folder));
        // What every radio's process runs on: the build's program, folders of
        // the test's own, English.
        const std::pair<const char*, std::string> environment[] = {
            {"BRANTWICK_CLI", CLI_PATH},
            {"XDG_CONFIG_HOME", m_Dir.File("config")},
            {"XDG_DATA_HOME", m_Dir.File("data")},
            {"TMPDIR", m_Dir.File("tmp")},
            {"LANGUAGE", ""},
            {"LC_ALL", "C.UTF-8"},
        };
        for (const auto& [name, value] : environment)
            m_Environment.push_back(std::make_unique<TScopedEnvironment>(name, value));
    }

    void TearDown() override {
        // Every process the bench started has ended before its radio goes.
        if (m_Form && m_Form->Bench()) {
            m_Form->Bench()->EndOnTerminationSignal();
            EXPECT_TRUE(QTest::qWaitFor([&] { return !m_Form->Bench()->Running(); }, 60000));
        }
        m_Form.reset();
        m_Radios.clear();
    }

    // The virtual radio of COM `comNumber`, with its own serial number.
    TRadioProcess& StartRadio(int comNumber, std::vector<std::string> options = {},
                              TRadioEnd end = reAfterUpdate) {
        auto& dir = m_RadioDirs[comNumber];
        dir = std::make_unique<TTempDir>();
        auto& radio = m_Radios[comNumber];
        if (std::find(options.begin(), options.end(), "--serial") == options.end())
            options.insert(options.end(), {"--serial", SerialOption(comNumber)});
        radio = std::make_unique<TRadioProcess>(VIRTUAL_RADIO_PATH, *dir, options, end);
        EXPECT_FALSE(radio->Device.empty());
        return *radio;
    }
    const TTempDir& RadioDir(int comNumber) { return *m_RadioDirs.at(comNumber); }

    // The window on a settings file binding each radio's port, with the
    // password set as an administrator sets it; the bench open, its radios'
    // ports ticked.
    TBenchWindow& OpenBench(const std::string& moreSettings = {}) {
        const std::string file = m_Dir.File("brantwick.ini");
        {
            std::ofstream ini(file);
            ini << "[Ports]\n";
            for (const auto& [comNumber, radio] : m_Radios)
                ini << "COM" << comNumber << "=" << radio->Device << "\n";
            ini << moreSettings;
        }
        QProcess setPassword;
        setPassword.start(SET_PASSWORD_PATH,
                          {"--settings", QString::fromStdString(file), "ApplicationPassword"});
        EXPECT_TRUE(setPassword.waitForStarted());
        setPassword.write(QByteArray(BenchPassword) + "\n");
        setPassword.closeWriteChannel();
        EXPECT_TRUE(setPassword.waitForFinished());
        EXPECT_EQ(setPassword.exitCode(), 0) << setPassword.readAllStandardError().toStdString();

        m_Settings = std::make_unique<TSettings>(QString::fromStdString(file));
        m_Assembly = std::make_unique<TAssembly>(m_Resources, *m_Settings, m_Port, m_Pump);
        m_Form = std::make_unique<TMainWindow>(*m_Assembly, "/opt/brantwick/brantwick", &Dialogs);
        m_Form->ShowBench();
        TBenchWindow& bench = *m_Form->Bench();
        for (const auto& [comNumber, radio] : m_Radios)
            TBenchControls(bench).Tick(comNumber);
        for (const auto& [comNumber, radio] : m_Radios)
            EXPECT_TRUE(TBenchRowControls::Exists(bench, comNumber)) << comNumber;
        return bench;
    }

    // `untilUpdating`: returns once the radios read first are being updated.
    void PressStart(TBenchWindow& bench, bool untilUpdating = true) {
        Dialogs.OnPassword = [this](TPasswordDialog& dialog) {
            ++PasswordsAsked;
            TPasswordControls(dialog).Field->setText(BenchPassword);
            dialog.accept();
        };
        TBenchControls(bench).Start->click();
        ASSERT_NE(bench.Radios(), nullptr);
        ASSERT_TRUE(bench.Running());
        // Each radio is read before any is updated.
        if (untilUpdating) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return bench.Updating(); }, 60000));
        }
    }

    static QString LoaderStep() {
        return QString::fromStdString(ComposeText(Text(otDownloadingLoader)));
    }

    static bool WaitForEnd(const TBenchWindow& bench) {
        return QTest::qWaitFor([&] { return !bench.Running(); }, WholeUpdateMs);
    }

    static const TBenchRadio& RadioOf(const TBenchWindow& bench, int comNumber) {
        const std::string name = "COM" + std::to_string(comNumber);
        for (size_t i = 0; i < bench.Radios()->Count(); ++i)
            if (bench.Radios()->Radio(i).Port().Name == name)
                return bench.Radios()->Radio(i);
        throw std::runtime_error("no radio on " + name);
    }

    // Empty when the radio kept exactly the embedded set's application images.
    std::string ImagesDifference(int comNumber) {
        const std::string set = BRANTWICK_SET_DIR;
        std::string code;
        for (int part = 1; part <= 9; ++part)
            code += ReadWhole(set + "/CODE_" + std::to_string(part));
        const std::string loader = Difference(ReadWhole(RadioDir(comNumber).File("image1.bin")),
                                              AsSent(SRecordData(ReadWhole(set + "/LOADER_1"))));
        const std::string image = Difference(ReadWhole(RadioDir(comNumber).File("image2.bin")),
                                             AsSent(SRecordData(code)));
        return loader.empty() && image.empty() ? std::string()
                                               : "loader: " + loader + "; code: " + image;
    }

    struct TAskedBox {
        QString text;
        QString caption;
        QMessageBox::StandardButtons buttons;
    };

    TScriptedDialogs Dialogs;
    int PasswordsAsked = 0;
    std::vector<TAskedBox> Boxes;
    // By COM number.
    std::map<int, std::unique_ptr<TRadioProcess>> m_Radios;
    std::unique_ptr<TMainWindow> m_Form;

  private:
    TTempDir m_Dir;
    std::vector<std::unique_ptr<TScopedEnvironment>> m_Environment;
    std::map<int, std::unique_ptr<TTempDir>> m_RadioDirs;
    TQtResourceStore m_Resources;
    TQtPortComponent m_Port;
    TQtMessagePump m_Pump;
    std::unique_ptr<TSettings> m_Settings;
    std::unique_ptr<TAssembly> m_Assembly;
};

// Two radios take the whole set; one falls silent and one's line hangs up in
// the loader. Each row tells its own radio's story, and the two good ones
// never notice the others.
TEST_F(TBenchEndToEnd, TwoGoodRadiosAreUpdatedWhileASilentAndAHungUpOneFail) {
    const std::map<int, TSessionOutcome> expected = {
        {1, soSuccess}, {2, soSuccess}, {3, soNoAnswer}, {4, soCableLost}};
    StartRadio(1);
    StartRadio(2);
    StartRadio(3, {"--silent-after", "40"});
    StartRadio(4, {"--hangup-after", "60"});
    TBenchWindow& bench = OpenBench();

    PressStart(bench);
    EXPECT_EQ(PasswordsAsked, 1) << "one password for every radio";
    EXPECT_FALSE(TBenchControls(bench).Start->isEnabled());
    EXPECT_TRUE(TBenchControls(bench).StopAll->isEnabled());
    // The countdown each row shows while its radio erases its flash.
    std::map<int, int> countdownsShown;
    for (const auto& [comNumber, outcome] : expected) {
        const int n = comNumber;
        QObject::connect(&RadioOf(bench, n), &TBenchRadio::EventReceived, &bench,
                         [&, n](const TRadioEvent& event) {
                             if (event.Kind != ekStep || event.Step.Step != tsErasePause)
                                 return;
                             EXPECT_EQ(TBenchRowControls(bench, n).EraseCountdown->text(),
                                       QString("%1 s left").arg(event.Step.SecondsLeft));
                             ++countdownsShown[n];
                         });
    }
    ASSERT_TRUE(WaitForEnd(bench));

    for (const auto& [comNumber, outcome] : expected) {
        SCOPED_TRACE("COM" + std::to_string(comNumber));
        const TBenchRadio& radio = RadioOf(bench, comNumber);
        const TBenchRowControls row(bench, comNumber);
        EXPECT_EQ(radio.Outcome(), outcome) << radio.ResultText().toStdString();
        // The row says what the radio's own session recorded.
        EXPECT_EQ(row.Outcome->text(), radio.Result().value("text").toString());
        EXPECT_EQ(row.SerialNumber->text().toStdString(), SerialShown(comNumber));
        EXPECT_EQ(row.Versions->text(), "Controller 2.0.1\nDSP 1.2.3");
        EXPECT_TRUE(row.EraseCountdown->text().isEmpty());
        EXPECT_FALSE(row.Stop->isEnabled());
        EXPECT_EQ(row.State->text(), outcome == soSuccess ? "Done — safe to unplug" : "Failed");
        // Its ending, not the step it was at.
        EXPECT_FALSE(row.Step->text().contains("...")) << row.Step->text().toStdString();
    }
    EXPECT_EQ(TBenchControls(bench).Summary->text(), "2 done, 2 failed");
    for (int good : {1, 2}) {
        SCOPED_TRACE("COM" + std::to_string(good));
        EXPECT_GE(countdownsShown[good], 30) << "the 40 s pause, second by second";
        EXPECT_TRUE(m_Radios.at(good)->Wait(20000).has_value()) << "the radio took the end";
        EXPECT_EQ(ImagesDifference(good), "");
        EXPECT_EQ(TBenchRowControls(bench, good).Outcome->text().toStdString(),
                  ComposeText(Text(otDownloadFinished)));
        const QProgressBar& bar = *TBenchRowControls(bench, good).Progress;
        EXPECT_EQ(bar.value(), bar.maximum());
        EXPECT_TRUE(bar.text().endsWith("100%")) << bar.text().toStdString();
    }
    // A radio that left the line after its end keeps its row, greyed, the
    // reason where the step was.
    const auto stepShown = [&bench](int comNumber, const QString& ending) {
        const TBenchRowControls row(bench, comNumber);
        // The port's problem, but for the device the row names already.
        const QString reason =
            TBenchControls(bench).PortEntry(comNumber)->toolTip(0).section(": ", 1);
        return row.Port->isEnabled() ? row.Step->text() == ending : row.Step->text() == reason;
    };
    for (int good : {1, 2})
        EXPECT_TRUE(stepShown(good, QString()))
            << TBenchRowControls(bench, good).Step->text().toStdString();
    for (int failed : {3, 4}) {
        SCOPED_TRACE("COM" + std::to_string(failed));
        const TBenchRowControls row(bench, failed);
        EXPECT_TRUE(stepShown(failed, "Ended during: " + LoaderStep().remove(" ...")))
            << row.Step->text().toStdString();
        EXPECT_FALSE(row.Progress->isEnabled()) << "a bar that no longer moves is greyed";
    }
    EXPECT_EQ(countdownsShown[3] + countdownsShown[4], 0) << "both failed in the loader";
    EXPECT_NE(TBenchRowControls(bench, 3).Outcome->text(),
              TBenchRowControls(bench, 4).Outcome->text());
    EXPECT_TRUE(TBenchControls(bench).Start->isEnabled());
    EXPECT_FALSE(TBenchControls(bench).StopAll->isEnabled());
    EXPECT_TRUE(TBenchControls(bench).PortList->isEnabled());
}

// Stop on one row stops that radio in its loader; the other takes the whole
// update.
TEST_F(TBenchEndToEnd, StopOnOneRowStopsOnlyThatRadio) {
    // Paced at the line's rate, the loader lasts long enough to be stopped in.
    StartRadio(1, {"--pace"});
    StartRadio(2);
    TBenchWindow& bench = OpenBench();
    PressStart(bench);
    const TBenchRowControls stopped(bench, 1);
    const TBenchRowControls other(bench, 2);
    const QString loader = LoaderStep();
    ASSERT_TRUE(QTest::qWaitFor([&] { return stopped.Step->text() == loader; }, 60000));

    stopped.Stop->click();

    EXPECT_FALSE(stopped.Stop->isEnabled());
    EXPECT_TRUE(other.Stop->isEnabled());
    EXPECT_TRUE(RadioOf(bench, 1).StopRequested());
    EXPECT_FALSE(RadioOf(bench, 2).StopRequested());
    ASSERT_TRUE(WaitForEnd(bench));
    EXPECT_EQ(RadioOf(bench, 1).Outcome(), soStopped);
    EXPECT_EQ(stopped.Outcome->text().toStdString(),
              ComposeText(Text(otUpdateStopped)) + " The radio's firmware was not changed.");
    EXPECT_EQ(stopped.Step->text(), "Ended during: " + QString(loader).remove(" ..."))
        << "where it was stopped";
    EXPECT_EQ(stopped.State->text(), "Stopped") << "the flash was not touched";
    EXPECT_EQ(other.State->text(), "Done — safe to unplug");
    EXPECT_FALSE(RadioDir(1).Exists("image2.bin")) << "no code reached the stopped radio";
    EXPECT_EQ(RadioOf(bench, 2).Outcome(), soSuccess)
        << RadioOf(bench, 2).ResultText().toStdString();
    EXPECT_TRUE(m_Radios.at(2)->Wait(20000).has_value());
    EXPECT_EQ(ImagesDifference(2), "");
}

// A radio's process that ignores the termination Stop sends is killed once
// its grace is over, and its row says that the update did not end cleanly.
TEST_F(TBenchEndToEnd, StopEndsARadioWhoseProcessIgnoresTerminationAfterItsGrace) {
    StartRadio(1, {}, reWhenStopped);
    const TScopedEnvironment deaf("BRANTWICK_CLI", BENCH_CHILDREN_DIR "/ignores-term.sh");
    TBenchWindow& bench = OpenBench();
    // Stopped while it is read, before any update.
    PressStart(bench, false);
    const TBenchRowControls row(bench, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !row.Step->text().isEmpty(); }, 20000));
    const qint64 child = RadioOf(bench, 1).ProcessId();
    ASSERT_GT(child, 0);

    row.Stop->click();

    ASSERT_TRUE(QTest::qWaitFor([&] { return !bench.Running(); }, 4 * TBenchRadio::StopGraceMs));
    EXPECT_EQ(RadioOf(bench, 1).Outcome(), soUnexpectedError);
    EXPECT_TRUE(row.Outcome->text().contains("the update did not end cleanly"))
        << row.Outcome->text().toStdString();
    EXPECT_NE(::kill(static_cast<pid_t>(child), 0), 0) << "the process is gone";
    QCoreApplication::processEvents();
    EXPECT_FALSE(bench.Running()) << "no update follows for a radio stopped while it was read";
}

// Closed while radios are updating: asked once; No keeps them going, Yes stops
// them all, and the window goes only once every process has ended, without
// holding up its own event loop meanwhile.
TEST_F(TBenchEndToEnd, ClosingWhileUpdatingAsksOnceThenStopsEveryRadioFirst) {
    StartRadio(1, {"--pace"});
    StartRadio(2, {"--pace"});
    TBenchWindow& bench = OpenBench();
    QMessageBox::StandardButton answer = QMessageBox::No;
    Dialogs.OnBox = [&](const QString& text, const QString& caption, QMessageBox::Icon,
                        QMessageBox::StandardButtons buttons) {
        Boxes.push_back({text, caption, buttons});
        return answer;
    };
    PressStart(bench);
    std::map<int, qint64> processes;
    for (int comNumber : {1, 2})
        processes[comNumber] = RadioOf(bench, comNumber).ProcessId();
    const QString loader = LoaderStep();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return TBenchRowControls(bench, 1).Step->text() == loader &&
                   TBenchRowControls(bench, 2).Step->text() == loader;
        },
        60000));

    EXPECT_FALSE(bench.close());
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_TRUE(bench.isVisible());
    EXPECT_FALSE(RadioOf(bench, 1).StopRequested());
    EXPECT_FALSE(RadioOf(bench, 2).StopRequested());

    answer = QMessageBox::Yes;
    EXPECT_FALSE(bench.close());
    // Returned at once: the processes end while the window goes on.
    EXPECT_TRUE(bench.isVisible());
    EXPECT_TRUE(bench.Running());
    EXPECT_TRUE(bench.Closing());
    EXPECT_TRUE(RadioOf(bench, 1).StopRequested());
    EXPECT_TRUE(RadioOf(bench, 2).StopRequested());
    EXPECT_FALSE(bench.close()) << "still ending";
    EXPECT_EQ(Boxes.size(), 2u) << "asked once more, not again";

    ASSERT_TRUE(QTest::qWaitFor([&] { return !bench.isVisible(); }, 60000));
    EXPECT_FALSE(bench.Running());
    for (int comNumber : {1, 2}) {
        SCOPED_TRACE("COM" + std::to_string(comNumber));
        EXPECT_EQ(RadioOf(bench, comNumber).Outcome(), soStopped);
        EXPECT_EQ(::kill(static_cast<pid_t>(processes[comNumber]), 0), -1) << "the process is gone";
    }
}

// Exit in the window goes through the bench's own question, and both close
// once the bench's radios have ended.
TEST_F(TBenchEndToEnd, ExitWhileTheBenchUpdatesClosesBothOnceTheRadiosHaveEnded) {
    StartRadio(1, {"--pace"});
    TBenchWindow& bench = OpenBench();
    TMainWindow& form = *m_Form;
    form.show();
    Dialogs.OnBox = [this](const QString& text, const QString& caption, QMessageBox::Icon,
                           QMessageBox::StandardButtons buttons) {
        Boxes.push_back({text, caption, buttons});
        return QMessageBox::Yes;
    };
    PressStart(bench);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return TBenchRowControls(bench, 1).Step->text() == LoaderStep(); }, 60000));

    Controls(form).Exit->trigger();

    EXPECT_EQ(Boxes.size(), 1u);
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(RadioOf(bench, 1).StopRequested());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form.isVisible(); }, 60000));
    EXPECT_FALSE(bench.isVisible());
    EXPECT_EQ(RadioOf(bench, 1).Outcome(), soStopped);
}

// SIGTERM and the like while the bench updates: every radio is stopped without
// a question, and the program's loop ends only once each process has.
TEST_F(TBenchEndToEnd, ATerminationSignalStopsEveryRadioBeforeTheProgramQuits) {
    StartRadio(1, {"--pace"});
    StartRadio(2, {"--pace"});
    TBenchWindow& bench = OpenBench();
    PressStart(bench);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return TBenchRowControls(bench, 1).Step->text() == LoaderStep() &&
                   TBenchRowControls(bench, 2).Step->text() == LoaderStep();
        },
        60000));

    bool guardFired = false;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] {
        guardFired = true;
        QCoreApplication::quit();
    });
    guard.start(60000);
    QTimer::singleShot(0, [this] { m_Form->EndOnTerminationSignal(); });
    QApplication::exec();

    EXPECT_FALSE(guardFired);
    EXPECT_FALSE(bench.Running());
    EXPECT_FALSE(bench.isVisible());
    EXPECT_TRUE(Boxes.empty());
    for (int comNumber : {1, 2})
        EXPECT_EQ(RadioOf(bench, comNumber).Outcome(), soStopped) << comNumber;
}

// Read Versions needs no password and fills every row from its own radio.
TEST_F(TBenchEndToEnd, ReadVersionsFillsEachRowFromItsRadio) {
    StartRadio(1, {"--controller", "2.1.0"}, reWhenStopped);
    StartRadio(2, {"--dsp", "1.4.0"}, reWhenStopped);
    TBenchWindow& bench = OpenBench();
    Dialogs.OnPassword = [this](TPasswordDialog& dialog) {
        ++PasswordsAsked;
        dialog.reject();
    };

    TBenchControls(bench).ReadVersions->click();
    ASSERT_TRUE(WaitForEnd(bench));

    EXPECT_EQ(PasswordsAsked, 0);
    const std::pair<int, QString> versions[] = {{1, "Controller 2.1.0\nDSP 1.2.3"},
                                                {2, "Controller 2.0.1\nDSP 1.4.0"}};
    for (const auto& [comNumber, shown] : versions) {
        SCOPED_TRACE("COM" + std::to_string(comNumber));
        const TBenchRowControls row(bench, comNumber);
        EXPECT_EQ(RadioOf(bench, comNumber).Outcome(), soSuccess);
        EXPECT_EQ(row.SerialNumber->text().toStdString(), SerialShown(comNumber));
        EXPECT_EQ(row.Versions->text(), shown);
        EXPECT_EQ(row.Outcome->text(), "Versions read.");
    }
}

// An update's endings stay on their rows through a later Read Versions: the
// versions go to their own column, the readout's ending to the step's. A
// radio left with half its code needs attention, not a mere failure.
TEST_F(TBenchEndToEnd, ReadVersionsKeepsEachRowsUpdateEnding) {
    StartRadio(1, {}, reWhenStopped);
    // Past the loader's pairs: the code's fails, after the erase.
    StartRadio(2, {"--verify-fail-at", "3000"}, reWhenStopped);
    TBenchWindow& bench = OpenBench();
    PressStart(bench);
    ASSERT_TRUE(WaitForEnd(bench));
    ASSERT_EQ(RadioOf(bench, 1).Outcome(), soSuccess);
    ASSERT_EQ(RadioOf(bench, 2).Outcome(), soTransferFailed);
    const std::map<int, QString> states = {{1, "Done — safe to unplug"}, {2, "Needs attention"}};
    std::map<int, QString> outcomes;
    for (const auto& [comNumber, state] : states) {
        const TBenchRowControls row(bench, comNumber);
        EXPECT_EQ(row.State->text(), state) << comNumber;
        outcomes[comNumber] = row.Outcome->text();
    }
    EXPECT_TRUE(outcomes[2].contains("Verify")) << outcomes[2].toStdString();
    const QString summary = TBenchControls(bench).Summary->text();
    EXPECT_EQ(summary, "1 done, 1 needing attention");

    TBenchControls(bench).ReadVersions->click();
    ASSERT_TRUE(WaitForEnd(bench));

    for (const auto& [comNumber, state] : states) {
        SCOPED_TRACE("COM" + std::to_string(comNumber));
        const TBenchRowControls row(bench, comNumber);
        EXPECT_EQ(RadioOf(bench, comNumber).Outcome(), soSuccess);
        EXPECT_EQ(row.State->text(), state);
        EXPECT_EQ(row.Outcome->text(), outcomes[comNumber]);
        EXPECT_EQ(row.Step->text(), "Versions read.");
        // The history recalls the update that may have left the radio
        // half-written, once, beside its serial number.
        const QString shown = row.SerialNumber->text();
        EXPECT_EQ(shown.section('\n', 0, 0).toStdString(), SerialShown(comNumber));
        const QString recalled = shown.section('\n', 1).replace('\n', ' ');
        if (comNumber == 2) {
            EXPECT_TRUE(recalled.startsWith("This radio's last update, at "))
                << recalled.toStdString();
            EXPECT_TRUE(recalled.endsWith(", did not finish: update it again."));
        } else {
            EXPECT_TRUE(recalled.isEmpty()) << recalled.toStdString();
        }
        EXPECT_FALSE(row.Versions->text().isEmpty());
    }
    EXPECT_EQ(TBenchControls(bench).Summary->text(), summary);
}

// Two radios that report one serial number are both marked and updated
// only once the operator says so; the others go ahead meanwhile.
TEST_F(TBenchEndToEnd, TwoRadiosWithOneSerialNumberWaitForTheOperator) {
    StartRadio(1, {"--serial", SerialOption(7)}, reWhenStopped);
    StartRadio(2, {"--serial", SerialOption(7)}, reWhenStopped);
    StartRadio(3);
    TBenchWindow& bench = OpenBench();
    Dialogs.OnBox = [this](const QString& text, const QString& caption, QMessageBox::Icon,
                           QMessageBox::StandardButtons buttons) {
        Boxes.push_back({text, caption, buttons});
        return QMessageBox::No;
    };

    PressStart(bench);

    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_TRUE(Boxes[0].text.contains(
        QString::fromStdString("COM 1, COM 2 report the serial number " + SerialShown(7))))
        << Boxes[0].text.toStdString();
    EXPECT_EQ(Boxes[0].buttons, QMessageBox::Yes | QMessageBox::No);
    ASSERT_EQ(bench.Radios()->Count(), 1u) << "only the radio of its own serial number";
    EXPECT_EQ(bench.Radios()->Radio(0).Port().Name, "COM3");
    ASSERT_TRUE(WaitForEnd(bench));
    EXPECT_EQ(RadioOf(bench, 3).Outcome(), soSuccess);
    for (int comNumber : {1, 2}) {
        SCOPED_TRACE("COM" + std::to_string(comNumber));
        const TBenchRowControls row(bench, comNumber);
        EXPECT_EQ(row.State->text(), "Needs attention");
        EXPECT_EQ(row.Step->text(), "Another radio on the bench reports this serial number.");
        EXPECT_EQ(row.SerialNumber->text().toStdString(), SerialShown(7));
        EXPECT_FALSE(RadioDir(comNumber).Exists("image1.bin")) << "nothing was sent to it";
    }
    EXPECT_EQ(TBenchControls(bench).Summary->text(), "1 done, 2 needing attention");

    // Read on their own, they are marked again; the updated one keeps its ending.
    TBenchControls(bench).ReadVersions->click();
    ASSERT_TRUE(WaitForEnd(bench));
    QCoreApplication::processEvents();
    for (int comNumber : {1, 2})
        EXPECT_EQ(TBenchRowControls(bench, comNumber).Step->text(),
                  "Another radio on the bench reports this serial number.")
            << comNumber;
    EXPECT_EQ(TBenchControls(bench).Summary->text(), "1 done, 2 needing attention");
}

} // namespace

// Hands-free: after one Start and its password, the radio swapped in on a
// slot whose radio failed is updated by itself, and a radio done that stays on
// its slot is not updated again.
TEST_F(TBenchEndToEnd, HandsFreeUpdatesTheRadioSwappedInOnASlotByItself) {
    // One cable, one path, whichever radio is on it.
    const TTempDir cables;
    const std::string cable = cables.File("com1");
    StartRadio(1, {"--link", cable, "--silent-after", "40"}, reWhenStopped).Device = cable;
    TBenchWindow& bench = OpenBench("[Bench]\nAutoStart=true\n");
    auto* handsFree = bench.findChild<TAutoStartBench*>();
    ASSERT_NE(handsFree, nullptr);
    int polls = 0;
    QObject::connect(handsFree, &TAutoStartBench::SlotPolled, &bench, [&] { ++polls; });
    PressStart(bench);
    const TBenchRowControls row(bench, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return RadioOf(bench, 1).Finished(); }, WholeUpdateMs));
    EXPECT_EQ(RadioOf(bench, 1).Outcome(), soNoAnswer);
    EXPECT_TRUE(bench.Running()) << "hands-free goes on after Start's radios";
    EXPECT_FALSE(TBenchControls(bench).Start->isEnabled());
    EXPECT_TRUE(TBenchControls(bench).StopAll->isEnabled());

    m_Radios.at(1)->Terminate();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return row.Step->text() == "waiting for the next radio"; }, 60000))
        << row.Step->text().toStdString();

    StartRadio(1, {"--link", cable, "--serial", "0A00FF1001020399"}, reWhenStopped).Device = cable;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return row.SerialNumber->text() == "0A-00-FF-10-01-02-03-99"; }, 30000))
        << "the new radio's update began by itself";
    ASSERT_TRUE(QTest::qWaitFor([&] { return row.Step->text() == "done — unplug"; }, WholeUpdateMs))
        << row.Step->text().toStdString() << " / " << row.Outcome->text().toStdString();
    EXPECT_EQ(row.Outcome->text().toStdString(), ComposeText(Text(otDownloadFinished)));
    EXPECT_EQ(PasswordsAsked, 1) << "the password of the one Start";
    EXPECT_EQ(ImagesDifference(1), "");

    // Still on its slot, answering every poll: left as it is.
    const int pollsWhenDone = polls;
    ASSERT_TRUE(QTest::qWaitFor([&] { return polls >= pollsWhenDone + 2; }, 60000));
    EXPECT_EQ(row.Step->text(), "done — unplug");

    TBenchControls(bench).StopAll->click();
    ASSERT_TRUE(WaitForEnd(bench));
    EXPECT_TRUE(TBenchControls(bench).Start->isEnabled());
    m_Radios.at(1)->Terminate();
    EXPECT_EQ(ReportNumber(ReadWhole(RadioDir(1).File("report.json")), "updates_completed"), 1);
}
