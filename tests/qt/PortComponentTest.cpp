#include <QCoreApplication>
#include <QEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <gtest/gtest.h>
#include <iostream>
#include <optional>
#include <sys/file.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "link/Comm.h"
#include "platform/DeviceLock.h"
#include "platform/PortProbe.h"
#include "qt/PortMap.h"
#include "qt/QtMessagePump.h"
#include "qt/QtPortComponent.h"
#include "qt/Settings.h"
#include "tests/support/PseudoTerminal.h"
#include "tests/support/TempDir.h"
#include "texts/PlatformTexts.h"
#include "tools/virtual-radio/RadioFrames.h"

namespace {

constexpr int RadioCom = 7;
constexpr int MissingCom = 8;

// A link on the real component, with COM7 bound to a fresh pseudo-terminal.
class PortComponentTest : public ::testing::Test {
  public:
    PortComponentTest() : settings(directory.filePath(QStringLiteral("brantwick.ini"))) {
        settings.SetValue(QStringLiteral("Ports/COM%1").arg(RadioCom),
                          QString::fromStdString(pty.SlavePath()));
        settings.SetValue(QStringLiteral("Ports/COM%1").arg(MissingCom),
                          directory.filePath(QStringLiteral("no-such-tty")));
        InitCommLink(link, pump);
        Choose(port, RadioCom);
    }

    // As a front end resolves the port: through the settings' map.
    void Choose(TQtPortComponent& component, int comNumber) {
        component.SetPort(TSettingsPortDirectory(settings).ComPort(comNumber));
    }

    // What the window's opener does.
    bool OpenPort(std::string& error) {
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

    TPseudoTerminal pty;
    QTemporaryDir directory;
    TSettings settings;
    TQtPortComponent port;
    TQtMessagePump pump;
    TCommLink link;
};

// Holds a device as another program would: a child process opens and locks it
// until this object goes; with `lockFile`, it takes that lock too, as this
// program takes the lock by device number.
class TLockingProcess {
  public:
    explicit TLockingProcess(const std::string& path, const std::string& lockFile = {}) {
        int ready[2], release[2];
        if (::pipe2(ready, O_CLOEXEC) != 0 || ::pipe2(release, O_CLOEXEC) != 0)
            return;
        m_Child = ::fork();
        if (m_Child == 0) {
            // Only async-signal-safe calls in the child of a threaded process.
            ::close(release[1]);
            const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
            const int lock =
                lockFile.empty() ? -1 : ::open(lockFile.c_str(), O_RDONLY | O_CREAT, 0644);
            const char locked =
                fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
                (lockFile.empty() || (lock >= 0 && ::flock(lock, LOCK_EX | LOCK_NB) == 0));
            (void)!::write(ready[1], &locked, 1);
            char byte = 0;
            (void)!::read(release[0], &byte, 1); // end of file when released
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        char locked = 0;
        m_Locked = m_Child > 0 && ::read(ready[0], &locked, 1) == 1 && locked;
        ::close(ready[0]);
        m_Release = release[1];
    }
    ~TLockingProcess() {
        ::close(m_Release);
        if (m_Child > 0)
            ::waitpid(m_Child, nullptr, 0);
    }
    bool Locked() const { return m_Locked; }

  private:
    pid_t m_Child = -1;
    int m_Release = -1;
    bool m_Locked = false;
};

// Opens files as an unprivileged user would, on this thread only, while it lives.
class TOrdinaryUser {
  public:
    TOrdinaryUser() {
        ::setfsgid(Nobody);
        ::setfsuid(Nobody);
    }
    ~TOrdinaryUser() {
        ::setfsuid(0);
        ::setfsgid(0);
    }
    static constexpr uid_t Nobody = 65534;
};

struct TDeviceCase {
    std::string name;
    std::string path;
    TDeviceState state;
    std::string reason;
    bool asOrdinaryUser = false;
};

// Every kind of device a port may be bound to, each with what the probe and
// the opener must say about it.
class DeviceCases : public PortComponentTest {
  protected:
    void SetUp() override {
        const std::string dir = directory.path().toStdString();
        ASSERT_EQ(::mkfifo((dir + "/fifo").c_str(), 0600), 0);
        QFile file(directory.filePath(QStringLiteral("file")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(locker.Locked());
        settings.SetValue(QStringLiteral("Ports/COM9"), QString::fromStdString(held.SlavePath()));
        Choose(holder, 9);
        holder.Open();

        const std::string notTerminal = "not a serial port (not a terminal)";
        const std::string inUse = "in use by another program";
        cases = {
            {"pseudo-terminal", pty.SlavePath(), dsAvailable, ""},
            {"/dev/null", "/dev/null", dsNotTerminal, notTerminal},
            {"/dev/zero", "/dev/zero", dsNotTerminal, notTerminal},
            {"FIFO", dir + "/fifo", dsNotTerminal, notTerminal},
            {"regular file", dir + "/file", dsNotTerminal, notTerminal},
            {"missing", dir + "/no-such-tty", dsMissing, "missing (No such file or directory)"},
            {"pseudo-terminal locked by another process", locked.SlavePath(), dsInUse, inUse},
            {"pseudo-terminal held by another component here", held.SlavePath(), dsInUse, inUse},
        };
        // Root alone can hand a device to the dialout group; the probe then
        // runs as a user outside it.
        const group* dialout = ::getgrnam("dialout");
        if (::geteuid() == 0 && dialout) {
            ASSERT_EQ(::chown(guarded.SlavePath().c_str(), 0, dialout->gr_gid), 0);
            ASSERT_EQ(::chmod(guarded.SlavePath().c_str(), 0660), 0);
            // The component reads its port map as that user too.
            ASSERT_EQ(::chmod(directory.path().toLocal8Bit().constData(), 0755), 0);
            ASSERT_EQ(::chmod(settings.FilePath().toLocal8Bit().constData(), 0644), 0);
            cases.push_back({"pseudo-terminal of the dialout group", guarded.SlavePath(),
                             dsNoPermission,
                             "no permission (Permission denied), the device belongs to group "
                             "dialout",
                             true});
        } else {
            std::cout << "[ NOTE ] not root: the no-permission case is left out\n";
        }
    }

    TPseudoTerminal locked;
    TPseudoTerminal held;
    TPseudoTerminal guarded;
    TLockingProcess locker{locked.SlavePath()};
    TQtPortComponent holder;
    std::vector<TDeviceCase> cases;
};

TEST_F(DeviceCases, OnlyTerminalsProbeAvailableAndTheProbeSaysWhy) {
    for (const TDeviceCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<TOrdinaryUser> user;
        if (c.asOrdinaryUser)
            user.emplace();
        const TPortProbe probe = ProbePort(c.path);
        EXPECT_EQ(probe.State, c.state);
        EXPECT_EQ(ComposeText(probe.Reason), c.reason);
        EXPECT_EQ(ProbeDevice(c.path), c.state == dsAvailable);
    }
}

TEST_F(DeviceCases, OpenErrorsNameTheDeviceAndTheReason) {
    for (const TDeviceCase& c : cases) {
        SCOPED_TRACE(c.name);
        settings.SetValue(QStringLiteral("Ports/COM%1").arg(MissingCom),
                          QString::fromStdString(c.path));
        Choose(port, MissingCom);
        std::optional<TOrdinaryUser> user;
        if (c.asOrdinaryUser)
            user.emplace();
        std::string text;
        TOperatorText cause;
        const bool opened = OpenLink(link, port, text, &cause);
        user.reset();
        EXPECT_EQ(opened, c.state == dsAvailable);
        EXPECT_EQ(port.IsOpen(), opened);
        if (opened) {
            EXPECT_EQ(text, "");
            CloseLink(link);
            continue;
        }
        const bool refused = c.state == dsInUse || c.state == dsNoPermission;
        EXPECT_EQ(text, refused ? "The chosen COM port is in use or not available"
                                : "Unable to start communication: COM port error");
        EXPECT_EQ(ComposeText(cause), c.path + ": " + c.reason);
    }

    // Each refusal leaves the component able to open a free port.
    Choose(port, RadioCom);
    std::string text;
    EXPECT_TRUE(OpenLink(link, port, text)) << text;
    CloseLink(link);
}

TEST_F(PortComponentTest, PortOutsideTheMapIsNamedByItsNumber) {
    Choose(port, 65);
    try {
        port.Open();
        ADD_FAILURE() << "opened";
    } catch (const EPortInUse& error) {
        ADD_FAILURE() << error.what();
    } catch (const EPortError& error) {
        EXPECT_STREQ(error.what(), "COM65: no device for this port");
    }
    EXPECT_FALSE(port.IsOpen());
}

TEST_F(PortComponentTest, ProbeSeesThePortHeldHere) {
    EXPECT_TRUE(ProbeDevice(pty.SlavePath()));
    port.Open();
    ASSERT_TRUE(port.IsOpen());
    EXPECT_FALSE(ProbeDevice(pty.SlavePath()));
    port.Close();
    EXPECT_FALSE(port.IsOpen());
    EXPECT_TRUE(ProbeDevice(pty.SlavePath()));
    EXPECT_FALSE(ProbeDevice(port.Port().Device + "-missing"));
}

TEST_F(PortComponentTest, BaudChangeLeavesTheLineBeforeTheRateChanges) {
    std::string error;
    ASSERT_TRUE(OpenPort(error)) << error;
    EXPECT_EQ(pty.SlaveBaud(), 19200);

    SendBaudChange(link, 115200);

    // Read without pumping: the frame must already have been handed to the line.
    EXPECT_EQ(pty.SlaveBaud(), 115200);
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
    EXPECT_EQ(pty.Read(8, 1000),
              (std::vector<uint8_t>{0xBA, 0x7F, 0x01, 0x09, 0x00, 0x05, 0x72, 0x7E}));
    pump.DelayTicks(1);
    CloseLink(link);
    EXPECT_FALSE(port.IsOpen());
}

TEST_F(PortComponentTest, ReplyArrivesThroughTheWait) {
    std::string error;
    ASSERT_TRUE(OpenPort(error)) << error;
    ASSERT_TRUE(AddWatchdog(link, QueryWatchdogTicks));

    // The radio answers message 3 with the negative reply, in two pieces.
    std::thread radio([this] {
        HostFrameReader reader;
        bool got = false;
        while (!got) {
            const std::vector<uint8_t> bytes = pty.Read(1, 3000);
            if (bytes.empty())
                return;
            got = reader.Feed(bytes[0]) == HostFrameReader::TEvent::Message;
        }
        const std::vector<uint8_t> reply = RadioReply(7);
        const auto half = reply.begin() + static_cast<std::ptrdiff_t>(reply.size() / 2);
        pty.Write({reply.begin(), half});
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        pty.Write({half, reply.end()});
    });
    TLinkMessage request = Framed(3);
    request.Bytes[2] = 0x12;
    request.Bytes[3] = 0x34;
    request.Count = 4;
    SendLinkMessage(link, request);
    uint8_t which = 0xFF;
    const TLinkMessage reply = ReceiveOneOf(link, Framed(6), ReplyLength(6, true), false, Framed(7),
                                            ReplyLength(7, true), which);
    radio.join();

    EXPECT_EQ(LinkResult(link), lrOk);
    EXPECT_EQ(which, 1);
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

    const auto start = std::chrono::steady_clock::now();
    uint8_t which = 0;
    ReceiveOneOf(link, Framed(6), ReplyLength(6, true), false, Framed(7), ReplyLength(7, true),
                 which);
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::steady_clock::now() - start)
                             .count();

    EXPECT_EQ(LinkResult(link), lrNoResponse);
    EXPECT_GE(elapsed, QueryWatchdogTicks * TickMilliseconds);
    // One tick of tolerance over the latest expiry for scheduling on a busy machine.
    EXPECT_LE(elapsed, (QueryWatchdogTicks + 2) * TickMilliseconds);
}

TEST_F(PortComponentTest, TimerTriggers) {
    std::vector<int> fired;
    int first = 0;
    int second = 0;
    // Removing a trigger from its own expiry is allowed.
    first = pump.AddTimerTrigger([&] {
        fired.push_back(first);
        pump.RemoveTrigger(first);
    });
    second = pump.AddTimerTrigger([&] {
        fired.push_back(second);
        pump.RemoveTrigger(second);
    });
    EXPECT_GT(first, 0);
    EXPECT_GT(second, 0);
    EXPECT_NE(first, second);

    pump.SetTimerTrigger(first, 2, true);
    pump.SetTimerTrigger(second, 1, true);
    pump.SetTimerTrigger(second, 0, false);
    // Expiry reaches the handler through the event queue, never from the call.
    EXPECT_TRUE(fired.empty());
    pump.DelayTicks(4);
    EXPECT_EQ(fired, std::vector<int>{first});

    // A removed trigger's handle is free again and SetTimerTrigger on it does nothing.
    pump.SetTimerTrigger(first, 1, true);
    const int reused = pump.AddTimerTrigger([&] { fired.push_back(-1); });
    EXPECT_EQ(reused, first);
    pump.RemoveTrigger(second);
    pump.DelayTicks(2);
    EXPECT_EQ(fired, std::vector<int>{first});
    pump.RemoveTrigger(reused);
}

TEST_F(PortComponentTest, TickDelayEndsWhenTheApplicationIsAskedToQuit) {
    TQtMessagePump quitAware;
    QTimer::singleShot(50, [] {
        QCoreApplication::postEvent(QCoreApplication::instance(), new QEvent(QEvent::Quit));
    });
    const int64_t start = TQtMessagePump::Milliseconds();
    quitAware.DelayTicks(200); // 11 s unless the quit request ends it
    EXPECT_LT(TQtMessagePump::Milliseconds() - start, 5000);

    // A later delay runs its full length again.
    const int64_t again = TQtMessagePump::Milliseconds();
    quitAware.DelayTicks(2);
    EXPECT_GE(TQtMessagePump::Milliseconds() - again, 2 * TickMilliseconds);
}

TEST_F(PortComponentTest, DroppedLineClosesThePortUnderAWait) {
    std::string error;
    ASSERT_TRUE(OpenPort(error)) << error;
    ASSERT_TRUE(AddWatchdog(link, QueryWatchdogTicks));
    pty.Hangup();

    uint8_t which = 0;
    ReceiveOneOf(link, Framed(6), ReplyLength(6, true), false, Framed(7), ReplyLength(7, true),
                 which);
    // Ended by the hang-up, not by the watchdog; the port closes itself at
    // the next turn of the event loop.
    EXPECT_EQ(LinkResult(link), lrDisconnected);
    EXPECT_EQ(LinkFailure(link, otCodeDownload, Verbatim("here")).Kind, fkCableLost);
    EXPECT_TRUE(port.HungUp());
    pump.ProcessMessages();
    EXPECT_FALSE(port.IsOpen());
    // Nothing can be left queued for a line that is gone.
    SendLinkMessage(link, Framed(6));
    CloseLink(link);
    EXPECT_EQ(port.OutBuffUsed(), 0);
}

// The erase pause waits on the pump alone: a hang-up must end it there.
TEST_F(PortComponentTest, HangUpEndsATickDelayThatWatchesTheLine) {
    std::string error;
    ASSERT_TRUE(OpenPort(error)) << error;
    EXPECT_FALSE(port.HungUp());
    QTimer::singleShot(50, [this] { pty.Hangup(); });
    const int64_t start = TQtMessagePump::Milliseconds();
    pump.DelayTicksWhile(720, [this] { return !LineLost(link); }); // 40 s unless it ends early
    EXPECT_LT(TQtMessagePump::Milliseconds() - start, 720 * TickMilliseconds);
    EXPECT_TRUE(port.HungUp());
    // A fresh open starts without the old hang-up.
    CloseLink(link);
    TPseudoTerminal again;
    settings.SetValue(QStringLiteral("Ports/COM%1").arg(RadioCom),
                      QString::fromStdString(again.SlavePath()));
    Choose(port, RadioCom);
    ASSERT_TRUE(OpenPort(error)) << error;
    EXPECT_FALSE(port.HungUp());
    CloseLink(link);
}

// Qt's close puts the line's first settings back at once: nothing may change
// the line before the last byte handed over has had its wire time.
TEST_F(PortComponentTest, CloseWaitsForTheLastBytesWireTime) {
    using TClock = TQtPortComponent::TClock;
    TClock::time_point now = TClock::now();
    std::vector<TClock::time_point> sleeps;
    std::vector<int32_t> rateDuringSleep;
    port.SetDrainClock({[&] { return now; },
                        [&](TClock::time_point until) {
                            sleeps.push_back(until);
                            rateDuringSleep.push_back(pty.SlaveBaud());
                            now = std::max(now, until);
                        }});
    port.SetBaud(115200);
    const int32_t original = pty.SlaveBaud();
    port.Open();
    ASSERT_EQ(pty.SlaveBaud(), 115200);
    const TClock::time_point sent = now;
    const std::vector<uint8_t> frame(100, 0x55);
    port.PutBlock(frame.data(), static_cast<int>(frame.size()));

    port.Close();

    // 100 bytes of 10 bits at 115200 bit/s.
    const auto wire = std::chrono::microseconds(100 * 10'000'000 / 115200);
    ASSERT_FALSE(sleeps.empty());
    EXPECT_GE(sleeps.back(), sent + wire);
    EXPECT_EQ(rateDuringSleep, std::vector<int32_t>(sleeps.size(), 115200));
    EXPECT_EQ(pty.SlaveBaud(), original) << "the first settings come back after the wait";
    EXPECT_EQ(pty.Read(100, 1000), frame);
}

// A radio that reads faster than the line rate (a pseudo-terminal) lets the
// sum of wire times run far ahead of the clock: the close waits only for what
// the kernel and a device could still hold, not minutes.
TEST_F(PortComponentTest, CloseAfterAFastReaderWaitsOnlyForWhatCanStillBeQueued) {
    using TClock = TQtPortComponent::TClock;
    TClock::time_point now = TClock::now();
    TClock::time_point latest = now;
    port.SetDrainClock(
        {[&] { return now; }, [&](TClock::time_point until) { latest = std::max(latest, until); }});
    port.SetBaud(19200);
    port.Open();
    const std::vector<uint8_t> frame(130, 0x55);
    for (int i = 0; i < 200; ++i) {
        port.PutBlock(frame.data(), static_cast<int>(frame.size()));
        ASSERT_EQ(pty.Read(frame.size(), 1000).size(), frame.size());
    }

    port.Close();

    // 26,000 bytes are 13.5 s at 19200 bit/s; a 4 KiB buffer and two
    // characters are 2.1 s.
    EXPECT_LE(latest - now, std::chrono::microseconds((4096 + 2) * 10'000'000LL / 19200));
}

TEST_F(PortComponentTest, ClosedPortSendsNothingAndStaysClosed) {
    std::string error;
    ASSERT_TRUE(OpenPort(error)) << error;
    CloseLink(link);
    ASSERT_FALSE(port.IsOpen());
    const uint8_t bytes[] = {1, 2, 3};
    port.PutBlock(bytes, 3);
    SendLinkMessage(link, Framed(6));
    EXPECT_FALSE(port.IsOpen());
    EXPECT_FALSE(port.CharReady());
    EXPECT_EQ(port.OutBuffUsed(), 0);
    EXPECT_FALSE(port.CTS());
}

// Two names of one device: whichever is open, here or in another process,
// the other is in use for the component and for the probe.
void ExpectOnePort(const std::string& device, const std::string& alias,
                   const std::string& lockDirectory) {
    const std::pair<std::string, std::string> orders[] = {{device, alias}, {alias, device}};
    for (const auto& [first, second] : orders) {
        SCOPED_TRACE(first + " open, then " + second);
        TQtPortComponent holder;
        holder.SetLockDirectory(lockDirectory);
        holder.SetPort({first, first, {}});
        holder.Open();
        ASSERT_TRUE(holder.IsOpen());

        TQtPortComponent other;
        other.SetLockDirectory(lockDirectory);
        other.SetPort({second, second, {}});
        EXPECT_THROW(other.Open(), EPortInUse);
        EXPECT_FALSE(other.IsOpen());
        EXPECT_EQ(ProbePort(second, lockDirectory).State, dsInUse);

        holder.Close();
        EXPECT_EQ(ProbePort(second, lockDirectory).State, dsAvailable);
        other.Open();
        EXPECT_TRUE(other.IsOpen());
        other.Close();
    }

    // The device's lock file's name, as this program makes it.
    const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const std::string lockFile = lockDirectory + "/" + DeviceLockName(fd);
    ::close(fd);
    {
        const TLockingProcess elsewhere(alias, lockFile);
        ASSERT_TRUE(elsewhere.Locked());
        TQtPortComponent here;
        here.SetLockDirectory(lockDirectory);
        here.SetPort({device, device, {}});
        EXPECT_THROW(here.Open(), EPortInUse);
        EXPECT_EQ(ProbePort(device, lockDirectory).State, dsInUse);
    }
    EXPECT_EQ(ProbePort(device, lockDirectory).State, dsAvailable);
}

TEST(DeviceNumberLock, ALinkAndItsDeviceAreOnePort) {
    TPseudoTerminal pty;
    const TTempDir dir;
    ASSERT_EQ(::symlink(pty.SlavePath().c_str(), dir.File("link").c_str()), 0);
    ExpectOnePort(pty.SlavePath(), dir.File("link"), dir.Path());
    // A link to the link is the same device again.
    ASSERT_EQ(::symlink(dir.File("link").c_str(), dir.File("link2").c_str()), 0);
    ExpectOnePort(dir.File("link2"), dir.File("link"), dir.Path());
}

// A second node made with mknod has an inode, and so a flock, of its own.
TEST(DeviceNumberLock, TwoNodesOfOneDeviceAreOnePort) {
    TPseudoTerminal pty;
    const TTempDir dir;
    std::string device;
    std::string why;
    // A pseudo-terminal opens through its own devpts node only on most
    // kernels; a built-in UART opens through any node.
    for (const std::string& candidate : {pty.SlavePath(), std::string("/dev/ttyS0")}) {
        struct stat info {};
        const std::string alias = dir.File("alias");
        ::unlink(alias.c_str());
        if (::stat(candidate.c_str(), &info) != 0 || !S_ISCHR(info.st_mode)) {
            why += candidate + ": no such character device; ";
            continue;
        }
        if (::mknod(alias.c_str(), S_IFCHR | 0600, info.st_rdev) != 0) {
            why += candidate + ": mknod: " + std::strerror(errno) + "; ";
            continue;
        }
        if (ProbePort(candidate, dir.Path()).State != dsAvailable ||
            ProbePort(alias, dir.Path()).State != dsAvailable) {
            why += candidate + ": it or its alias does not open as a free terminal; ";
            continue;
        }
        device = candidate;
        break;
    }
    if (device.empty())
        GTEST_SKIP() << "no second node of a device could be made and opened: " << why;
    ExpectOnePort(device, dir.File("alias"), dir.Path());
}

TEST(DeviceNumberLock, NoLockFileLeavesTheNodesOwnLock) {
    TPseudoTerminal pty;
    const TTempDir dir;
    const std::string missing = dir.File("no-such-folder");
    TQtPortComponent first;
    first.SetLockDirectory(missing);
    first.SetPort({pty.SlavePath(), pty.SlavePath(), {}});
    first.Open();
    EXPECT_TRUE(first.IsOpen());
    EXPECT_EQ(ProbePort(pty.SlavePath(), missing).State, dsInUse);
    // A FIFO where the lock file belongs is never taken for one.
    ASSERT_EQ(::mkfifo(dir.File("brantwick-fifo").c_str(), 0600), 0);
    const int fd = ::open(pty.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::rename(dir.File("brantwick-fifo").c_str(), dir.File(DeviceLockName(fd)).c_str()),
              0);
    ::close(fd);
    first.Close();
    TQtPortComponent second;
    second.SetLockDirectory(dir.Path());
    second.SetPort({pty.SlavePath(), pty.SlavePath(), {}});
    second.Open();
    EXPECT_TRUE(second.IsOpen());
}

} // namespace
