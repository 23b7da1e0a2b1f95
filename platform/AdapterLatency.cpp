#include "platform/AdapterLatency.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <unistd.h>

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

std::string DriverOf(const std::string& sysfsRoot, const std::string& line) {
    const std::string link = sysfsRoot + "/class/tty/" + line + "/device/driver";
    char target[PATH_MAX];
    const ssize_t length = ::readlink(link.c_str(), target, sizeof target - 1);
    if (length <= 0)
        return {};
    return BaseName(std::string(target, static_cast<size_t>(length)));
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
        std::ifstream in(file);
        int timer = 0;
        if (in >> timer && timer > 0) {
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
