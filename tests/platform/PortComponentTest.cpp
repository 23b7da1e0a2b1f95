/*
 * Runs the Qt port component, the message pump and the link layer together over a pseudo-terminal
 * whose far end plays the radio. The fixture maps COM numbers to device paths in a temporary
 * settings file. Messages go from the link through the port to the line; replies and timer
 * expiries come back while a wait or a delay handles events. A test that waits for a reply first
 * calls OpenPort and then AddWatchdog, since the watchdog is what ends a silent wait.
 */
#include <QCoreApplication>
#include <QEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

#include "link/Comm.h"
#include "platform/PortProbe.h"
#include "platform/qt/QtMessagePump.h"
#include "platform/qt/QtPortComponent.h"
#include "platform/qt/Settings.h"
#include "tests/platform/PseudoTerminal.h"
#include "tools/virtual-radio/RadioFrames.h"

namespace {

// COM7 is mapped to the pseudo-terminal and COM8 to a path that does not exist, so a failed open
// can be told from a missing mapping.
constexpr int RadioCom = 7;
constexpr int MissingCom = 8;

// A link on the real component, with COM7 bound to a fresh pseudo-terminal.
class PortComponentTest : public ::testing::Test {
  public:
    // settings is built from directory and port from settings; this works because the members are
    // declared in that order.
    PortComponentTest()
        : settings(directory.filePath(QStringLiteral("brantwick.ini"))), port(settings) {
        settings.SetValue(QStringLiteral("Ports/COM%1").arg(RadioCom),
                          QString::fromStdString(pty.SlavePath()));
        settings.SetValue(QStringLiteral("Ports/COM%1").arg(MissingCom),
                          directory.filePath(QStringLiteral("no-such-tty")));
        InitCommLink(link, pump);
        // Passes every timer expiry to the link as its watchdog, whatever the handle. A test with
        // triggers of its own has to replace this handler.
        port.OnTriggerTimer = [this](int) { WatchdogExpired(link); };
        port.SetComNumber(RadioCom);
    }

    // What the window's opener does.
    bool OpenPort(std::string& error) {
        // On failure the error text is filled in and the link is left inactive. On success the
        // link is framed at 19200 baud, the rate from which the baud change tests start.
        if (!OpenLink(link, port, error))
            return false;
        SetActive(link, true);
        SetLinkMode(link, lmFramed);
        SetLinkBaud(link, 19200);
        return true;
    }

    static TLinkMessage Framed(int id) {
        TLinkMessage message;
        BuildMessage(message, id, true);
        return message;
    }

    // The order matters: members are destroyed in reverse, so link and pump go before port, and
    // port goes before the settings and the terminal it uses.
    TPseudoTerminal pty;
    QTemporaryDir directory;
    TSettings settings;
    TQtPortComponent port;
    TQtMessagePump pump;
    TCommLink link;
};

// Each row fails twice on purpose: first on the component, to see the exception type and its
// detailed text, then through OpenLink, to see the short text for the operator. The last step
// shows that neither attempt left the port blocked.
TEST_F(PortComponentTest, OpenFailures) {
    struct Row {
        const char* name;
        int com;
        // Brings about the obstacle and returns the function that clears it, so the row's set-up
        // stays in force across both attempts.
        std::function<std::function<void()>(PortComponentTest&)> hold; // returns the release
        bool inUse;
        const char* text;
    };
    const Row rows[] = {
        {"held by another component of this program", RadioCom,
         [](PortComponentTest& t) {
             // Shared ownership keeps the other component alive inside the release function after
             // this lambda has returned; std::function also needs a copyable capture.
             auto other = std::make_shared<TQtPortComponent>(t.settings);
             other->SetComNumber(RadioCom);
             other->Open();
             return std::function<void()>([other] { other->Close(); });
         },
         true, "The chosen COM port is in use or not available"},
        {"locked by another program", RadioCom,
         [](PortComponentTest& t) {
             // O_NOCTTY keeps the terminal from becoming the test's controlling terminal.
             const int fd = ::open(t.pty.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
             // flock() locks belong to the open file description, so this one conflicts with the
             // component's own open even within one process, just as another program's would.
             // Closing the descriptor releases it.
             EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
             return std::function<void()>([fd] { ::close(fd); });
         },
         true, "The chosen COM port is in use or not available"},
        {"no such device", MissingCom,
         [](PortComponentTest&) { return std::function<void()>([] {}); }, false,
         "Unable to start communication: COM port error"},
        {"outside the port map", 65,
         [](PortComponentTest&) { return std::function<void()>([] {}); }, false,
         "Unable to start communication: COM port error"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::function<void()> release = row.hold(*this);
        port.SetComNumber(row.com);
        try {
            port.Open();
            // Reached only if Open() did not throw, so a success is not passed over in silence.
            ADD_FAILURE() << "opened";
        } catch (const EPortInUse& error) {
            // Only the two rows where someone holds the port may end here; a missing device must
            // not be reported as busy.
            EXPECT_TRUE(row.inUse) << error.what();
        } catch (const EPortError& error) {
            EXPECT_FALSE(row.inUse) << error.what();
            // The port and its device stay in the text for the operator.
            EXPECT_NE(std::string(error.what()).find(port.DevicePath().toStdString()),
                      std::string::npos)
                << error.what();
        }
        EXPECT_FALSE(port.IsOpen());

        std::string text;
        EXPECT_FALSE(OpenLink(link, port, text));
        EXPECT_EQ(text, row.text);
        // Not before both attempts are over, or OpenLink would find the port free and succeed.
        release();

        // Once released the port opens.
        port.SetComNumber(RadioCom);
        ASSERT_TRUE(OpenLink(link, port, text)) << row.name;
        CloseLink(link);
    }
}

// The probe answers whether the device could be opened now: not while this program holds it, again
// once it is closed, and not for a path that does not exist.
TEST_F(PortComponentTest, ProbeSeesThePortHeldHere) {
    EXPECT_TRUE(ProbeDevice(pty.SlavePath()));
    port.Open();
    ASSERT_TRUE(port.IsOpen());
    EXPECT_FALSE(ProbeDevice(pty.SlavePath()));
    port.Close();
    EXPECT_FALSE(port.IsOpen());
    EXPECT_TRUE(ProbeDevice(pty.SlavePath()));
    EXPECT_FALSE(ProbeDevice(port.DevicePath().toStdString() + "-missing"));
}

TEST_F(PortComponentTest, BaudChangeLeavesTheLineBeforeTheRateChanges) {
    std::string error;
    ASSERT_TRUE(OpenPort(error)) << error;
    EXPECT_EQ(pty.SlaveBaud(), 19200);

    // The frame has to go out at the old rate, because the radio still listens at 19200. Changing
    // the rate first would garble the very message that announces it.
    SendBaudChange(link, 115200);

    // Read without pumping: the frame must already have been handed to the line.
    EXPECT_EQ(pty.SlaveBaud(), 115200);
    // Asks for nine bytes where eight are expected, so an extra byte behind the frame would show.
    EXPECT_EQ(pty.Read(9, 200),
              (std::vector<uint8_t>{0xBA, 0x7F, 0x01, 0x09, 0x00, 0x05, 0x72, 0x7E}));
    EXPECT_EQ(port.Baud(), 115200);
    EXPECT_EQ(port.OutBuffUsed(), 0);
    EXPECT_EQ(port.OutBuffFree(), TQtPortComponent::OutputBufferSize);
}

TEST_F(PortComponentTest, RS485WithoutModemLinesStillSends) {
    // A pseudo-terminal refuses both the driver's RS-485 mode and the modem
    // lines: RTS is driven by hand, in vain, and CTS reads as not asserted.
    port.SetRS485Mode(true);
    std::string error;
    ASSERT_TRUE(OpenPort(error)) << error;
    EXPECT_FALSE(port.CTS());
    SendBaudChange(link, 115200);
    // The same eight bytes as without RS-485: lacking control lines must neither hold back the
    // frame nor change it.
    EXPECT_EQ(pty.Read(8, 1000),
              (std::vector<uint8_t>{0xBA, 0x7F, 0x01, 0x09, 0x00, 0x05, 0x72, 0x7E}));
    pump.DelayTicks(1);
    CloseLink(link);
    EXPECT_FALSE(port.IsOpen());
}

// A thread plays the radio because ReceiveOneOf blocks this one. It waits for a complete request,
// then answers with message 7, the second of the two replies that the link is told to accept.
TEST_F(PortComponentTest, ReplyArrivesThroughTheWait) {
    std::string error;
    ASSERT_TRUE(OpenPort(error)) << error;
    ASSERT_TRUE(AddWatchdog(link, QueryWatchdogTicks));

    // The radio answers message 3 with the negative reply, in two pieces.
    std::thread radio([this] {
        HostFrameReader reader;
        bool got = false;
        while (!got) {
            // Reads byte by byte, so nothing behind the end of the request is taken. An empty read
            // ends the thread without a reply; the wait then fails by its watchdog and join()
            // still returns.
            const std::vector<uint8_t> bytes = pty.Read(1, 3000);
            if (bytes.empty())
                return;
            got = reader.Feed(bytes[0]) == HostFrameReader::TEvent::Message;
        }
        const std::vector<uint8_t> reply = RadioReply(7);
        const auto half = reply.begin() + static_cast<std::ptrdiff_t>(reply.size() / 2);
        pty.Write({reply.begin(), half});
        // The pause lets the first half arrive alone, so the receiver has to keep a partial frame
        // and go on waiting.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        pty.Write({half, reply.end()});
    });
    TLinkMessage request = Framed(3);
    // Two payload bytes behind the two that BuildMessage filled in, which is why Count becomes 4.
    request.Bytes[2] = 0x12;
    request.Bytes[3] = 0x34;
    request.Count = 4;
    SendLinkMessage(link, request);
    // Starts as neither 0 nor 1, so the 1 expected below must have been set by the call.
    uint8_t which = 0xFF;
    const TLinkMessage reply = ReceiveOneOf(link, Framed(6), ReplyLength(6, true), false, Framed(7),
                                            ReplyLength(7, true), which);
    // Joined before the checks: a failing ASSERT leaves the function, and destroying a thread that
    // is still joinable would end the whole program.
    radio.join();

    EXPECT_EQ(LinkResult(link), lrOk);
    EXPECT_EQ(which, 1);
    // Fatal, because the next two lines read the bytes that this count vouches for.
    ASSERT_EQ(reply.Count, 2);
    EXPECT_EQ(reply.Bytes[0], Framed(7).Bytes[0]);
    EXPECT_EQ(reply.Bytes[1], Framed(7).Bytes[1]);
    RemoveWatchdog(link);
    CloseLink(link);
    EXPECT_FALSE(port.IsOpen());
}

TEST_F(PortComponentTest, WatchdogEndsASilentWaitWithinOneTick) {
    std::string error;
    ASSERT_TRUE(OpenPort(error)) << error;
    ASSERT_TRUE(AddWatchdog(link, QueryWatchdogTicks));

    // A steady clock, since an adjustment of the system time during the wait would falsify the
    // bounds.
    const auto start = std::chrono::steady_clock::now();
    uint8_t which = 0;
    ReceiveOneOf(link, Framed(6), ReplyLength(6, true), false, Framed(7), ReplyLength(7, true),
                 which);
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::steady_clock::now() - start)
                             .count();

    EXPECT_EQ(LinkResult(link), lrNoResponse);
    // The silent line must be given its full time: an expiry even one tick early would cut off a
    // slow but valid reply.
    EXPECT_GE(elapsed, QueryWatchdogTicks * TickMilliseconds);
    // One tick of tolerance over the latest expiry for scheduling on a busy machine.
    EXPECT_LE(elapsed, (QueryWatchdogTicks + 2) * TickMilliseconds);
}

// Follows two triggers through arming, disarming, removal and reuse of a handle. Only first is
// ever due, so each further entry in fired points to a fault in one of these steps.
TEST_F(PortComponentTest, TimerTriggers) {
    const int first = port.AddTimerTrigger();
    const int second = port.AddTimerTrigger();
    EXPECT_GT(first, 0);
    EXPECT_GT(second, 0);
    EXPECT_NE(first, second);

    std::vector<int> fired;
    port.OnTriggerTimer = [&](int handle) {
        fired.push_back(handle);
        // Removing a trigger from its own expiry is allowed.
        port.RemoveTrigger(handle);
    };
    port.SetTimerTrigger(first, 2, true);
    port.SetTimerTrigger(second, 1, true);
    // Disarmed after being set to one tick. It would have been due before first, so its absence
    // from fired shows that the later call wins.
    port.SetTimerTrigger(second, 0, false);
    // Expiry reaches the handler through the event queue, never from the call.
    EXPECT_TRUE(fired.empty());
    // Four ticks are twice what first needs, which leaves room for a second expiry that the
    // removal in the handler must prevent.
    pump.DelayTicks(4);
    EXPECT_EQ(fired, std::vector<int>{first});

    // A removed trigger's handle is free again and SetTimerTrigger on it does nothing.
    port.SetTimerTrigger(first, 1, true);
    // The handle is live again but has not been armed since. If the call above had left a time
    // behind, it would fire during the delay below.
    EXPECT_EQ(port.AddTimerTrigger(), first);
    port.RemoveTrigger(second);
    pump.DelayTicks(2);
    EXPECT_EQ(fired, std::vector<int>{first});
}

TEST_F(PortComponentTest, TickDelayEndsWhenTheApplicationIsAskedToQuit) {
    TQtMessagePump quitAware;
    // Posted from the event loop after 50 ms, so the request arrives while the delay is already
    // running.
    QTimer::singleShot(50, [] {
        QCoreApplication::postEvent(QCoreApplication::instance(), new QEvent(QEvent::Quit));
    });
    const int64_t start = TQtMessagePump::Milliseconds();
    quitAware.DelayTicks(200); // 11 s unless the quit request ends it
    // A wide margin on both sides: far above the 50 ms of the request, far below the 11 s of the
    // full delay.
    EXPECT_LT(TQtMessagePump::Milliseconds() - start, 5000);

    // A later delay runs its full length again.
    const int64_t again = TQtMessagePump::Milliseconds();
    quitAware.DelayTicks(2);
    // The quit request ends just the delay it met. If the pump remembered it, this delay would
    // return at once.
    EXPECT_GE(TQtMessagePump::Milliseconds() - again, 2 * TickMilliseconds);
}

TEST_F(PortComponentTest, DroppedLineClosesThePortUnderAWait) {
    std::string error;
    ASSERT_TRUE(OpenPort(error)) << error;
    ASSERT_TRUE(AddWatchdog(link, QueryWatchdogTicks));
    // The line is gone before the wait begins, so the loss has to be noticed by the wait itself
    // while it handles events.
    pty.Hangup();

    uint8_t which = 0;
    ReceiveOneOf(link, Framed(6), ReplyLength(6, true), false, Framed(7), ReplyLength(7, true),
                 which);
    // Ended by the closed port, not by the watchdog: the port is closed already.
    EXPECT_EQ(LinkResult(link), lrNoResponse);
    EXPECT_FALSE(port.IsOpen());
    // Nothing can be left queued for a line that is gone.
    SendLinkMessage(link, Framed(6));
    // Closing the link after the port has closed itself must do no harm, as the link's owner
    // cannot know which came first.
    CloseLink(link);
    EXPECT_EQ(port.OutBuffUsed(), 0);
}

TEST_F(PortComponentTest, ClosedPortSendsNothingAndStaysClosed) {
    std::string error;
    ASSERT_TRUE(OpenPort(error)) << error;
    CloseLink(link);
    ASSERT_FALSE(port.IsOpen());
    const uint8_t bytes[] = {1, 2, 3};
    // Tried on the component and then through the link: both must drop the bytes without an
    // exception, without queueing them and without opening the port again.
    port.PutBlock(bytes, 3);
    SendLinkMessage(link, Framed(6));
    EXPECT_FALSE(port.IsOpen());
    EXPECT_FALSE(port.CharReady());
    EXPECT_EQ(port.OutBuffUsed(), 0);
    EXPECT_FALSE(port.CTS());
}

} // namespace
