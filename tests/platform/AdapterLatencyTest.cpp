#include <cerrno>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <stdexcept>
#include <sys/stat.h>

#include "platform/AdapterLatency.h"
#include "qt/QtPortComponent.h"
#include "session/SlowAdapter.h"
#include "tests/support/PseudoTerminal.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

// The part of /sys the latency check reads, for one line and its driver.
class TFakeSysfs {
  public:
    void AddLine(const std::string& line, const std::string& driver,
                 const std::string& latencyTimer = {}) {
        const fs::path device = fs::path(m_Root.Path()) / "class/tty" / line / "device";
        fs::create_directories(device);
        fs::create_symlink("../../../../bus/usb-serial/drivers/" + driver, device / "driver");
        if (!latencyTimer.empty()) {
            const fs::path port = fs::path(m_Root.Path()) / "bus/usb-serial/devices" / line;
            fs::create_directories(port);
            std::ofstream(port / "latency_timer") << latencyTimer << "\n";
        }
    }
    // A FIFO where the timer's file belongs: nothing writes to it, so an
    // open that waited for a writer would never return.
    void AddLineWithFifoTimer(const std::string& line) {
        AddLine(line, "ftdi_sio");
        const fs::path port = fs::path(m_Root.Path()) / "bus/usb-serial/devices" / line;
        fs::create_directories(port);
        if (::mkfifo((port / "latency_timer").c_str(), 0644) != 0)
            throw std::runtime_error("mkfifo failed");
    }
    // A built-in UART as kernels since 6.3 show it: the tty's device is the
    // serial core's port, its driver one level up.
    void AddSerialCoreLine(const std::string& line, const std::string& driver) {
        const fs::path tty = fs::path(m_Root.Path()) / "class/tty" / line;
        fs::create_directories(tty / "device");
        fs::create_symlink("../../../bus/serial-base", tty / "device/subsystem");
        fs::create_symlink("../../../bus/serial-base/drivers/port", tty / "device/driver");
        fs::create_symlink("../../bus/pnp/drivers/" + driver, tty / "driver");
    }
    const std::string& Root() const { return m_Root.Path(); }

  private:
    // Owns the folder, so a path from Root() is of use only while this object lives.
    TTempDir m_Root;
};

TEST(AdapterLatency, ReportsTheTimerAndWarnsWithTheTimeItAdds) {
    TFakeSysfs sysfs;
    sysfs.AddLine("ttyUSB0", "ftdi_sio", "16");
    sysfs.AddLine("ttyUSB1", "ftdi_sio", "1");
    sysfs.AddLine("ttyUSB2", "cp210x");
    sysfs.AddLine("ttyUSB3", "ftdi_sio");
    sysfs.AddSerialCoreLine("ttyS0", "serial");
    sysfs.AddLineWithFifoTimer("ttyUSB4");
    // Short exchanges of 14 bytes each way and back: 14.785 ms held each at 16 ms.
    const TUpdateExchanges exchanges{{7, 7, 8'000}};
    struct TRow {
        const char* name;
        std::string device;
        int serialError;
        bool lowLatency;
        std::string report;
        int timerMs;
        std::string addedTime; // empty: no warning
    };
    const TRow rows[] = {
        {"FTDI still at its default", "/dev/ttyUSB0", 0, true, "ftdi_sio: latency timer 16 ms", 16,
         "about 2 minutes"},
        {"FTDI at 1 ms", "/dev/ttyUSB1", 0, true, "ftdi_sio: latency timer 1 ms", 1, ""},
        {"CP210x", "/dev/ttyUSB2", 0, true, "cp210x: no host-settable timer", 0, ""},
        {"built-in UART", "/dev/ttyS0", 0, true, "serial: no host-settable timer", 0, ""},
        {"pseudo-terminal", "/dev/pts/7", ENOTTY, false, "pseudo-terminal: not applicable", 0, ""},
        {"flag refused", "/dev/ttyUSB2", EPERM, false,
         "cp210x: no host-settable timer; low latency refused (Operation not permitted)", 0, ""},
        {"FTDI timer file missing", "/dev/ttyUSB3", 0, true,
         "ftdi_sio: latency timer not readable at " + sysfs.Root() +
             "/bus/usb-serial/devices/ttyUSB3/latency_timer",
         0, ""},
        {"FIFO in place of the timer's file", "/dev/ttyUSB4", 0, true,
         "ftdi_sio: latency timer not readable at " + sysfs.Root() +
             "/bus/usb-serial/devices/ttyUSB4/latency_timer",
         0, ""},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        const TAdapterLatency found =
            FindAdapterLatency(sysfs.Root(), row.device, row.serialError, row.lowLatency);
        EXPECT_EQ(found.Report, row.report);
        EXPECT_EQ(found.TimerMs, row.timerMs);
        const std::string warning = SlowAdapterWarning(found, exchanges);
        if (row.addedTime.empty()) {
            EXPECT_EQ(warning, "");
            continue;
        }
        EXPECT_NE(warning.find(std::to_string(row.timerMs) + " ms latency timer"),
                  std::string::npos)
            << warning;
        EXPECT_NE(warning.find("takes " + row.addedTime + " longer"), std::string::npos) << warning;
        EXPECT_NE(
            warning.find("echo 1 | sudo tee /sys/bus/usb-serial/devices/ttyUSB0/latency_timer"),
            std::string::npos)
            << warning;
    }
}

// Worked by hand at 115200 bit/s, 10 bits a byte (86.806 µs): the reply
// reaches the host at the first expiry after the wire time R of both frames.
TEST(AdapterLatency, EachExchangeWaitsForTheExpiryAfterItsWireTime) {
    using std::chrono::microseconds;
    struct TRow {
        const char* name;
        int timerMs;
        int64_t requestBytes;
        int64_t replyBytes;
        int64_t heldUs;
    };
    const TRow rows[] = {
        // R = 142 bytes = 12.326 ms.
        {"block and its acknowledgement, 16 ms", 16, 135, 7, 3'674},
        {"block and its acknowledgement, 4 ms", 4, 135, 7, 3'674},
        // R = 144 bytes = 12.5 ms.
        {"second block and the pair's sum, 16 ms", 16, 135, 9, 3'500},
        {"second block and the pair's sum, 1 ms", 1, 135, 9, 500},
        // R = 14 bytes = 1.215 ms: held almost a whole period.
        {"verdict and its acknowledgement, 16 ms", 16, 7, 7, 14'785},
        {"verdict and its acknowledgement, 4 ms", 4, 7, 7, 2'785},
        // R = 1152 bytes = 100 ms.
        {"wire time a whole number of periods", 4, 1089, 63, 0},
        {"wire time between periods", 16, 1089, 63, 12'000},
        // The last packet full: the adapter passes it on at once.
        {"reply of one full packet", 16, 7, 62, 0},
        {"reply of two full packets", 16, 7, 124, 0},
        {"reply one byte over a packet", 16, 7, 63, 9'924},
        {"no timer", 0, 7, 7, 0},
        {"no reply", 16, 7, 0, 0},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ExchangeHold(row.timerMs, row.requestBytes, row.replyBytes, 115'200),
                  microseconds(row.heldUs));
    }
}

TEST(AdapterLatency, DelaySumsTheExchangesOfTheImages) {
    using std::chrono::milliseconds;
    const TTempDir dir;
    // A DSP code file counts by its size: 300 bytes are 3 blocks, 2 pairs.
    std::ofstream(dir.File("code.bin")) << std::string(300, 'x');
    const TUpdateExchanges exchanges =
        ExchangesToSend(dir.File("missing.hex"), dir.File("code.bin"), true);
    EXPECT_EQ(RoundTrips(exchanges), 7);
    // The announcement's 14.785 ms and two pairs' 3.674 + 3.5 + 14.785 ms.
    EXPECT_EQ(LatencyDelay(16, exchanges), milliseconds(58));
    struct TRow {
        const char* name;
        int timerMs;
        TUpdateExchanges exchanges;
        milliseconds delay;
        std::string rough;
    };
    const TRow rows[] = {
        {"pairs at 16 ms",
         16,
         {{135, 7, 1000}, {135, 9, 1000}, {7, 7, 1000}},
         milliseconds(21'959),
         "about 22 seconds"},
        {"pairs at 4 ms",
         4,
         {{135, 7, 1000}, {135, 9, 1000}, {7, 7, 1000}},
         milliseconds(9'959),
         "about 10 seconds"},
        {"short exchanges at the largest timer",
         255,
         {{7, 7, 1000}},
         milliseconds(253'785),
         "about 4 minutes"},
        {"1 ms, whole periods", 1, {{1089, 63, 1000}}, milliseconds(0), "about 0 seconds"},
        {"nothing to send", 16, {}, milliseconds(0), "about 0 seconds"},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        const milliseconds delay = LatencyDelay(row.timerMs, row.exchanges);
        EXPECT_EQ(delay, row.delay);
        EXPECT_EQ(ComposeText(RoughDuration(delay)), row.rough);
    }
}

// The real component over a pseudo-terminal: the serial settings ioctls answer
// ENOTTY, which is no error and says what the line is.
TEST(AdapterLatency, RealComponentOnAPseudoTerminalIsNotApplicable) {
    TPseudoTerminal line;
    TFakeSysfs sysfs;
    TQtPortComponent port;
    // Set before Open(), and to a tree without any line, so the report cannot come from the real
    // /sys of the machine that runs the test.
    port.SetSysfsRoot(sysfs.Root());
    // Before a port is opened there is nothing to report, which is told apart from "not
    // applicable" by the empty text.
    EXPECT_EQ(port.AdapterLatency().Report, "");
    port.SetPort({line.SlavePath(), line.SlavePath(), {}});
    port.Open();
    EXPECT_EQ(port.AdapterLatency().Report, "pseudo-terminal: not applicable");
    EXPECT_EQ(port.AdapterLatency().TimerMs, 0);
}

} // namespace
