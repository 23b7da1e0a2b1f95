#include <cerrno>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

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
    TTempDir m_Root;
};

TEST(AdapterLatency, ReportsTheTimerAndWarnsWithTheTimeItAdds) {
    TFakeSysfs sysfs;
    sysfs.AddLine("ttyUSB0", "ftdi_sio", "16");
    sysfs.AddLine("ttyUSB1", "ftdi_sio", "1");
    sysfs.AddLine("ttyUSB2", "cp210x");
    sysfs.AddLine("ttyUSB3", "ftdi_sio");
    sysfs.AddSerialCoreLine("ttyS0", "serial");
    // About the sample set's exchanges: 7 ms held per round trip of 25 ms at 16 ms.
    constexpr int64_t RoundTrips = 17'500;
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
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        const TAdapterLatency found =
            FindAdapterLatency(sysfs.Root(), row.device, row.serialError, row.lowLatency);
        EXPECT_EQ(found.Report, row.report);
        EXPECT_EQ(found.TimerMs, row.timerMs);
        const std::string warning = SlowAdapterWarning(found, RoundTrips);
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

TEST(AdapterLatency, DelayIsTheWaitForTheTimersNextExpiry) {
    using std::chrono::milliseconds;
    struct TRow {
        const char* name;
        int timerMs;
        int64_t roundTrips;
        milliseconds roundTrip;
        milliseconds delay;
        std::string rough;
    };
    const TRow rows[] = {
        {"16 ms, sample set", 16, 17'500, milliseconds(25), milliseconds(122'500),
         "about 2 minutes"},
        {"16 ms, a whole number of periods", 16, 1000, milliseconds(32), milliseconds(0),
         "about 0 seconds"},
        {"timer longer than the exchange", 16, 1000, milliseconds(5), milliseconds(11'000),
         "about 11 seconds"},
        {"1 ms", 1, 17'500, milliseconds(25), milliseconds(0), "about 0 seconds"},
        {"largest timer", 255, 17'500, milliseconds(25), milliseconds(4'025'000),
         "about 67 minutes"},
        {"nothing to send", 16, 0, milliseconds(25), milliseconds(0), "about 0 seconds"},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        const milliseconds delay = LatencyDelay(row.timerMs, row.roundTrips, row.roundTrip);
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
    port.SetSysfsRoot(sysfs.Root());
    EXPECT_EQ(port.AdapterLatency().Report, "");
    port.SetPort({line.SlavePath(), line.SlavePath(), {}});
    port.Open();
    EXPECT_EQ(port.AdapterLatency().Report, "pseudo-terminal: not applicable");
    EXPECT_EQ(port.AdapterLatency().TimerMs, 0);
}

} // namespace
