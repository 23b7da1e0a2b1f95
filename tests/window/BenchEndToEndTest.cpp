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
        options.insert(options.end(), {"--serial", SerialOption(comNumber)});
        auto& radio = m_Radios[comNumber];
        radio = std::make_unique<TRadioProcess>(VIRTUAL_RADIO_PATH, *dir, options, end);
        EXPECT_FALSE(radio->Device.empty());
        return *radio;
    }
    const TTempDir& RadioDir(int comNumber) { return *m_RadioDirs.at(comNumber); }

    // The window on a settings file binding each radio's port, with the
    // password set as an administrator sets it; the bench open, its radios'
    // ports ticked.
    TBenchWindow& OpenBench() {
        const std::string file = m_Dir.File("brantwick.ini");
        {
            std::ofstream ini(file);
            ini << "[Ports]\n";
            for (const auto& [comNumber, radio] : m_Radios)
                ini << "COM" << comNumber << "=" << radio->Device << "\n";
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

    void PressStart(TBenchWindow& bench) {
        Dialogs.OnPassword = [this](TPasswordDialog& dialog) {
            ++PasswordsAsked;
            TPasswordControls(dialog).Field->setText(BenchPassword);
            dialog.accept();
        };
        TBenchControls(bench).Start->click();
        ASSERT_NE(bench.Radios(), nullptr);
        ASSERT_TRUE(bench.Running());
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
    }
    for (int good : {1, 2}) {
        SCOPED_TRACE("COM" + std::to_string(good));
        EXPECT_GE(countdownsShown[good], 30) << "the 40 s pause, second by second";
        EXPECT_TRUE(m_Radios.at(good)->Wait(20000).has_value()) << "the radio took the end";
        EXPECT_EQ(ImagesDifference(good), "");
        EXPECT_EQ(TBenchRowControls(bench, good).Outcome->text().toStdString(),
                  ComposeText(Text(otDownloadFinished)));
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
    EXPECT_EQ(stopped.Step->text(), loader) << "where it was stopped";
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
    PressStart(bench);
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

} // namespace
