// The window beside a history another program holds and a depot that never
// answers: its event loop keeps running through Retrieve and after it, and the
// record is written once the history is free.
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <optional>

#include "history/HistoryStore.h"
#include "tests/support/DriverFixture.h"
#include "tests/support/FakePort.h"
#include "tests/support/HistoryLock.h"
#include "tests/support/PseudoTerminal.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/SilentListener.h"
#include "tests/support/UpdateRadio.h"
#include "tests/support/WindowControls.h"

namespace {

using namespace std::chrono_literals;

// The longest the event loop went without running a 10 ms timer.
class TLoopWatch {
  public:
    TLoopWatch() {
        m_Clock.start();
        QObject::connect(&m_Timer, &QTimer::timeout,
                         [this] { m_Longest = std::max(m_Longest, m_Clock.restart()); });
        m_Timer.start(10);
    }
    qint64 LongestMs() const { return m_Longest; }

  private:
    QTimer m_Timer;
    QElapsedTimer m_Clock;
    qint64 m_Longest = 0;
};

class WindowRecords : public TDriverFixture {
  protected:
    void SetUp() override {
        TDriverFixture::SetUp();
        m_DataHome.emplace("XDG_DATA_HOME", Dir.filePath("data").toStdString());
        ASSERT_TRUE(QFile::link(QString::fromStdString(Line.SlavePath()), Dir.filePath("port1")));
        Settings->SetValue("Ports/COM1", Dir.filePath("port1"));
        Settings->SetValue("History/Database",
                           QString("postgresql://technician@127.0.0.1:%1/depot").arg(Silent.Port));
        WriteFirmwareSet(ShortPauseAttributes(utApplication), TTestImages{});
        Resources = MakeDirectoryResourceStore(Dir.filePath("firmware").toStdString());
        // The history exists, as after the station's first session.
        THistoryStore first(HistoryFile());
        ASSERT_TRUE(first.Flush());
    }
    void TearDown() override {
        Form.reset();
        m_DataHome.reset();
        TDriverFixture::TearDown();
    }
    QString HistoryFile() const { return Dir.filePath("data/Brantwick/brantwick-history.sqlite"); }

    TSilentListener Silent;
    TPseudoTerminal Line;
    TFakePort Port;
    TUpdateRadio Radio{Port};
    std::unique_ptr<TResourceStore> Resources;
    std::unique_ptr<TAssembly> Assembly;
    std::unique_ptr<TMainWindow> Form;

  private:
    std::optional<TScopedEnvironment> m_DataHome;
};

TEST_F(WindowRecords, RetrieveKeepsTheWindowRunningBesideAHeldHistoryAndASilentDepot) {
    THistoryLock lock(HOLD_HISTORY_LOCK_PATH, HistoryFile().toStdString());
    ASSERT_TRUE(lock.Held) << lock.Errors();
    Assembly = std::make_unique<TAssembly>(*Resources, *Settings, Port, Port);
    Form = std::make_unique<TMainWindow>(*Assembly, "/opt/brantwick/Brantwick", &Dialogs);
    Form->show();
    TLoopWatch watch;

    Controls(*Form).Retrieve->click();
    // Long enough for the depot's connect and the history's retries to pass.
    QTest::qWait(3000);
    // A wait for either on this thread would stop the loop for seconds.
    EXPECT_LT(watch.LongestMs(), 1000) << "the event loop stood still";
    std::printf("[ longest event-loop gap %lld ms ]\n", static_cast<long long>(watch.LongestMs()));
    EXPECT_TRUE(Controls(*Form).Retrieve->isEnabled());

    lock.Release();
    EXPECT_TRUE(Form->History().Flush(5s));
    THistoryStore reader(HistoryFile(), {}, THistoryStore::huRead);
    std::vector<THistoryRecord> records;
    ASSERT_TRUE(reader.Read({}, records, nullptr));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].Record.Kind, skReadout);
    EXPECT_EQ(records[0].Outcome, "success");
}

} // namespace
