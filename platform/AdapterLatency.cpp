#include "platform/AdapterLatency.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <unistd.h>

#include "platform/SmallFile.h"

namespace {

std::string BaseName(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The kernel's name of the line behind `device`, which may be a link such
// as a /dev/serial/by-id name.
std::string LineName(const std::string& device) {
    char target[PATH_MAX];
    return BaseName(::realpath(device.c_str(), target) ? std::string(target) : device);
}

std::string LinkTarget(const std::string& link) {
    char target[PATH_MAX];
    const ssize_t length = ::readlink(link.c_str(), target, sizeof target - 1);
    return length > 0 ? std::string(target, static_cast<size_t>(length)) : std::string();
}

// The driver of the line's device, above the serial core's own "port" and
// "ctrl" layers, which say nothing of the hardware.
std::string DriverOf(const std::string& sysfsRoot, const std::string& line) {
    std::string device = sysfsRoot + "/class/tty/" + line + "/device";
    for (int up = 0; up < 3 && BaseName(LinkTarget(device + "/subsystem")) == "serial-base"; ++up)
        device += "/..";
    return BaseName(LinkTarget(device + "/driver"));
}

} // namespace

TAdapterLatency FindAdapterLatency(const std::string& sysfsRoot, const std::string& device,
                                   int serialError, bool lowLatency) {
    TAdapterLatency found;
    found.Line = LineName(device);
    const std::string driver = DriverOf(sysfsRoot, found.Line);
    // A pseudo-terminal has neither serial settings nor a driver in sysfs:
    // nothing holds its replies back.
    if (serialError == ENOTTY) {
        found.Report =
            (driver.empty() ? std::string("pseudo-terminal") : driver) + ": not applicable";
        return found;
    }
    const std::string name = driver.empty() ? std::string("unknown driver") : driver;
    if (driver == "ftdi_sio") {
        const std::string file =
            sysfsRoot + "/bus/usb-serial/devices/" + found.Line + "/latency_timer";
        // sysfs gives every attribute a size of one page.
        const TSmallFile text = ReadSmallFile(file, 4096);
        std::istringstream in(text.Text);
        int timer = 0;
        if (text.Result == sfRead && in >> timer && timer > 0) {
            found.TimerMs = timer;
            found.Report = name + ": latency timer " + std::to_string(timer) + " ms";
        } else {
            found.Report = name + ": latency timer not readable at " + file;
        }
    } else {
        found.Report = name + ": no host-settable timer";
    }
    if (serialError != 0)
        found.Report += "; low latency refused (" + std::string(std::strerror(serialError)) + ")";
    else if (!lowLatency)
        found.Report += "; low latency not kept by the driver";
    return found;
}
