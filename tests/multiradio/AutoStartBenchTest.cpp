// The hands-free bench's processes through a stub child found as
// $BRANTWICK_CLI: which commands run when, and where the password goes.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

#include "multiradio/AutoStartBench.h"
#include "multiradio/RadioBench.h"
#include "session/SessionOutcome.h"

namespace {

const char* const Password = "plover";

// Runs the event loop between checks, because news from the child processes arrives through it.
// Returns false once the limit has passed with the condition still unmet.
bool WaitFor(const std::function<bool()>& done, int ms) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

// The slot the stub child reads its radio from, and the runs it notes.
class TSlot {
  public:
    TSlot() {
        qputenv("BRANTWICK_CLI", CHILDREN_DIR "/slot-radio.sh");
        qputenv("SLOT_DIR", QFile::encodeName(m_Dir.path()));
        qputenv("SLOT_PASSWORD", Password);
        qputenv("NO_ANSWER_EXIT", QByteArray::number(ExitCodeFor(soNoAnswer)));
    }
    ~TSlot() {
        for (const char* name : {"BRANTWICK_CLI", "SLOT_DIR", "SLOT_PASSWORD", "NO_ANSWER_EXIT"})
            qunsetenv(name);
    }
    TSlot(const TSlot&) = delete;
    TSlot& operator=(const TSlot&) = delete;
    // An empty serial number: no radio.
    void Holds(const QByteArray& serialNumber) {
        // Each call replaces the whole content, so the slot holds one radio at most. The function
        // returns void because ASSERT_TRUE leaves it with a bare return.
        QFile file(m_Dir.filePath("serial"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(serialNumber);
    }
    QStringList Runs() const {
        QFile file(m_Dir.filePath("runs"));
        // No file means that no run has been noted yet, which counts as an empty list.
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    }

  private:
    QTemporaryDir m_Dir;
};

TBenchCommand UpdateCommand() {
    TBenchCommand command;
    command.Program = RadioProgram();
    command.Command = "update";
    return command;
}

TEST(AutoStartBench, ARadioSwappedInIsUpdatedWithTheStartPasswordAndPollsCarryNone) {
    TSlot slot;
    slot.Holds("0A-00-FF-10-01-02-03-01");
    TRadioBench bench({{"COM1", "/dev/null", {}}}, UpdateCommand());
    TAutoStartBench handsFree(true);
    std::optional<TAutoStartSlot> state;
    std::vector<TBenchRadio*> started;
    int polls = 0;
    bool ended = false;
    // The signals are connected before anything starts, so no early change of state is missed.
    QObject::connect(&handsFree, &TAutoStartBench::SlotChanged,
                     [&](size_t, TAutoStartSlot now) { state = now; });
    QObject::connect(&handsFree, &TAutoStartBench::UpdateStarted,
                     [&](size_t, TBenchRadio* radio) { started.push_back(radio); });
    QObject::connect(&handsFree, &TAutoStartBench::SlotPolled, [&] { ++polls; });
    QObject::connect(&handsFree, &TAutoStartBench::Ended, [&] { ended = true; });

    // StartAll runs the first update and Begin then takes over the bench. Both get the password,
    // though only updates may pass it on to the child.
    bench.StartAll(std::string(Password));
    handsFree.Begin(bench, Password);
    ASSERT_TRUE(WaitFor([&] { return state == asDone; }, 10000));
    // The radio just updated answers every poll and is left alone.
    ASSERT_TRUE(WaitFor([&] { return polls >= 2; }, 10000));
    // The update begun by StartAll is not reported through UpdateStarted, so the list stays empty
    // until a radio is swapped in.
    EXPECT_TRUE(started.empty());
    EXPECT_EQ(state, asDone);

    // The swap takes two steps: the bench must first see the slot empty and go to asWaiting, then
    // find a serial number that ends in 02 instead of 01.
    slot.Holds("");
    ASSERT_TRUE(WaitFor([&] { return state == asWaiting; }, 10000));
    slot.Holds("0A-00-FF-10-01-02-03-02");
    ASSERT_TRUE(WaitFor([&] { return started.size() == 1; }, 10000));
    ASSERT_TRUE(WaitFor([&] { return started[0]->Finished() && state == asDone; }, 10000));
    EXPECT_EQ(started[0]->Outcome(), soSuccess) << started[0]->ResultText().toStdString();
    EXPECT_TRUE(handsFree.Active());

    handsFree.End();
    // End finishes later, through the Ended signal, because a child may still be running and needs
    // time to stop.
    ASSERT_TRUE(WaitFor([&] { return ended; }, 4 * TBenchRadio::StopGraceMs));
    EXPECT_FALSE(handsFree.Active());
    EXPECT_EQ(started.size(), 1u);

    const QStringList runs = slot.Runs();
    // Five is the two updates plus at least three polls between them.
    ASSERT_GE(runs.size(), 5) << runs.join(", ").toStdString();
    EXPECT_EQ(runs.front(), "update right") << "Start's own";
    EXPECT_EQ(runs.back(), "update right") << "the new radio's, by itself";
    // Skips the first and last runs, which are the updates. With five runs it checks 1, 2 and 3,
    // each a poll without a password.
    for (qsizetype i = 1; i + 1 < runs.size(); ++i)
        EXPECT_EQ(runs[i], "versions none") << i;
}

TEST(AutoStartBench, OffItNeverBegins) {
    TSlot slot;
    slot.Holds("0A-00-FF-10-01-02-03-01");
    TRadioBench bench({{"COM1", "/dev/null", {}}}, UpdateCommand());
    TAutoStartBench handsFree(false);
    // Start gets no password here while Begin does. The single run noted as "update none" shows
    // that Begin neither polled nor passed its password on.
    bench.StartAll(std::nullopt);
    handsFree.Begin(bench, Password);
    EXPECT_FALSE(handsFree.Active());
    ASSERT_TRUE(WaitFor([&] { return bench.AllFinished(); }, 10000));
    EXPECT_FALSE(handsFree.Active());
    EXPECT_EQ(slot.Runs(), QStringList{"update none"});
}

} // namespace
