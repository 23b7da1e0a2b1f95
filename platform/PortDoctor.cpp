/*
 * Looks for what on this host may keep a serial port from working well, and words each finding
 * with a fix where there is one. ExaminePort goes from the device node to the processes holding it
 * and on to the USB adapter behind it, and stops early once the later checks have nothing to work
 * on. It reads /proc, sysfs, the udev rules and the given properties, and changes no setting
 * itself; roots and folders come from TDoctorSystem, so another tree can stand in for the host's.
 */
#include "platform/PortDoctor.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include "platform/SafeText.h"
#include "texts/PlatformTexts.h"

namespace fs = std::filesystem;

namespace {

// Words from /proc, sysfs and udev never steer a terminal or a window.
std::string Outside(const std::string& words) {
    return ShownSafe(words);
}

// A small sysfs or /proc file, trimmed; empty unless a regular file (a FIFO
// put in its place must not block us).
std::string ReadSmall(const fs::path& path) {
    std::error_code error;
    if (!fs::is_regular_file(path, error))
        return {};
    std::ifstream in(path);
    std::string text;
    // Only the first line counts, which is all that the single-value files read here hold.
    std::getline(in, text);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    return text;
}

std::string Property(const TDeviceProperties& properties, const std::string& name) {
    const auto found = properties.find(name);
    return found == properties.end() ? std::string() : found->second;
}

int DefaultOpenError(const std::string& device) {
    // O_NONBLOCK keeps the open from waiting for a carrier, and O_NOCTTY keeps the port from
    // becoming this process's controlling terminal.
    const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno;
    termios settings{};
    // tcgetattr fails on anything but a terminal, usually with ENOTTY. The errno is taken before
    // close can change it.
    const int error = ::tcgetattr(fd, &settings) == 0 ? 0 : errno;
    ::close(fd);
    return error;
}

// The group is named in the permission advice. A group id without an entry is given as its number,
// and "dialout" is the guess when the node cannot be read.
std::string GroupOf(const std::string& device) {
    struct stat info {};
    if (::stat(device.c_str(), &info) != 0)
        return "dialout";
    const group* owner = ::getgrgid(info.st_gid);
    return owner ? owner->gr_name : std::to_string(info.st_gid);
}

bool AllDigits(const std::string& text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Processes by pid, read only where /proc allows.
std::vector<std::pair<int, fs::path>> Processes(const std::string& procRoot) {
    std::vector<std::pair<int, fs::path>> found;
    std::error_code error;
    // increment with an error code ends the loop on a failure, where ++ would throw; what was
    // found until then is kept.
    for (fs::directory_iterator it(procRoot, error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (AllDigits(name))
            found.emplace_back(std::stoi(name), it->path());
    }
    // By pid, so holders are reported in a steady order whatever order the folder lists them in.
    std::sort(found.begin(), found.end());
    return found;
}

// Each entry in a process's fd folder is a link to the open file. A folder this user may not read
// yields no entries, so such a process counts as not holding the device.
bool Holds(const fs::path& process, const std::string& device, const std::string& resolved) {
    std::error_code error;
    for (fs::directory_iterator it(process / "fd", error), end; !error && it != end;
         it.increment(error)) {
        std::error_code linkError;
        const fs::path target = fs::read_symlink(it->path(), linkError);
        if (!linkError && (target == device || target == resolved))
            return true;
    }
    return false;
}

// UNIX 98 pseudo-terminal slaves have majors 136 to 143.
bool PseudoTerminal(const std::string& device) {
    struct stat info {};
    if (::stat(device.c_str(), &info) != 0 || !S_ISCHR(info.st_mode))
        return false;
    const unsigned int major = ::major(info.st_rdev);
    return major >= 136 && major <= 143;
}

// The whole name must match. The kernel cuts comm to 15 characters, so a longer name passed here
// would not be found.
bool Runs(const std::vector<std::pair<int, fs::path>>& processes, const std::string& comm) {
    return std::any_of(processes.begin(), processes.end(),
                       [&](const auto& p) { return ReadSmall(p.second / "comm") == comm; });
}

// The USB device folder above the tty in sysfs (the one with idVendor).
fs::path UsbDevice(const fs::path& ttyDevice) {
    std::error_code error;
    fs::path at = fs::canonical(ttyDevice, error);
    if (error)
        return {};
    // Tries the tty's own device folder and up to three parents. From .../1-2/1-2:1.0/ttyUSB0 the
    // folder 1-2 is reached on the third try. Empty when none has an idVendor.
    for (int up = 0; up < 4 && !at.empty() && at != at.root_path(); ++up, at = at.parent_path())
        if (fs::is_regular_file(at / "idVendor", error))
            return at;
    return {};
}

// The lines of brltty's udev rules that name vendor and product.
bool RuleClaims(const std::string& line, const std::string& vendor, const std::string& product) {
    // Searches for the exact text, as in ATTRS{idVendor}=="1a86"; a rule with other spacing or
    // letter case does not match.
    const auto quoted = [&](const std::string& key, const std::string& value) {
        return line.find(key + "}==\"" + value + "\"") != std::string::npos;
    };
    return quoted("ATTRS{idVendor", vendor) && quoted("ATTRS{idProduct", product);
}

// What the rule folders say of brltty: whether it has a rules file at all, whether one names this
// adapter, and the file to mention in the advice.
struct TBrailleRules {
    bool Installed = false;
    bool Claims = false;
    std::string RuleName;
};

TBrailleRules BrailleRules(const std::vector<std::string>& folders, const std::string& vendor,
                           const std::string& product) {
    TBrailleRules found;
    for (const std::string& folder : folders) {
        std::error_code error;
        for (fs::directory_iterator it(folder, error), end; !error && it != end;
             it.increment(error)) {
            const std::string name = it->path().filename().string();
            if (name.find("brltty") == std::string::npos || !it->is_regular_file())
                continue;
            found.Installed = true;
            if (found.RuleName.empty())
                found.RuleName = name;
            std::ifstream in(it->path());
            // Vendor and product must stand on the same line, as one udev rule does.
            for (std::string line; std::getline(in, line);)
                if (RuleClaims(line, vendor, product)) {
                    found.Claims = true;
                    // A file that claims the adapter replaces the first one found, so the advice
                    // names the file that matters.
                    found.RuleName = name;
                }
        }
    }
    return found;
}

// The USB-serial chips brltty's rules claim on common desktops, for a
// running brltty whose rules we cannot read.
bool CommonlyClaimed(const std::string& vendor, const std::string& product) {
    return (vendor == "1a86" && product == "7523") || (vendor == "10c4" && product == "ea60");
}

std::string Attributes(const std::string& vendor, const std::string& product) {
    return "ATTRS{idVendor}==\"" + vendor + "\", ATTRS{idProduct}==\"" + product + "\"";
}

} // namespace

TDoctorSystem HostSystem() {
    TDoctorSystem system;
    // ExaminePort skips this pid, so a port this program has open itself is not reported as held.
    system.OwnPid = static_cast<int>(::getpid());
    return system;
}

TDoctorReport ExaminePort(const TDoctorSystem& system, const std::string& device,
                          const TDeviceProperties& properties) {
    TDoctorReport report;
    report.Device = device;
    auto& findings = report.Findings;
    // Everything added this way is a problem. The not-USB finding is pushed directly, since it is
    // a note, which Problems leaves out.
    const auto add = [&](TDoctorCheck check, TOperatorText verdict, TOperatorText fix = {}) {
        findings.push_back({check, false, std::move(verdict), std::move(fix)});
    };

    // 1, 2: exists, is a terminal, this user may open it.
    const int openError = system.OpenError ? system.OpenError(device) : DefaultOpenError(device);
    // The open error decides how far the examination goes. EBUSY passes like success: the device
    // is there, and the search for holders below may tell who has it.
    switch (openError) {
    case 0:
    case EBUSY:
        break;
    case ENOENT:
    case ENODEV:
    case ENXIO:
        add(dcDevice, Text(otDoctorMissing, {std::strerror(openError)}), Text(otDoctorFixMissing));
        // Without a device there are no holders or adapter to look for.
        return report;
    case ENOTTY:
    case EINVAL:
        add(dcDevice, Text(otDoctorNotTerminal), Text(otDoctorFixNotTerminal));
        return report;
    case EACCES:
    case EPERM: {
        const std::string group = Outside(GroupOf(device));
        add(dcPermission, Text(otDoctorNoPermission, {std::strerror(openError), group}),
            Text(otDoctorFixPermission, {group}));
        // Goes on after the finding, since the later checks read /proc and sysfs and need no
        // access to the port.
        break;
    }
    default:
        add(dcDevice, Text(otDoctorOpenFailed, {std::strerror(openError)}));
        break;
    }

    // 3: other holders.
    std::error_code error;
    // The links in /proc name the real node, so a by-id name has to be resolved to, say,
    // /dev/ttyUSB0 to match. If that fails the name is used as given.
    const fs::path resolvedPath = fs::canonical(device, error);
    const std::string resolved = error ? device : resolvedPath.string();
    const auto processes = Processes(system.ProcRoot);
    // A pseudo-terminal's far end often keeps the slave open too, as a
    // simulator or a bridge does: that is the cable, no rival.
    const bool pseudoTerminal = PseudoTerminal(resolved);
    for (const auto& [pid, folder] : processes) {
        if (pseudoTerminal || pid == system.OwnPid || !Holds(folder, device, resolved))
            continue;
        const std::string name = Outside(ReadSmall(folder / "comm"));
        add(dcHolder, Text(otDoctorHeld, {name, std::to_string(pid)}),
            Text(otDoctorFixHeld, {name, std::to_string(pid)}));
    }

    // The rest concerns the USB adapter behind the tty.
    const std::string tty = fs::path(resolved).filename().string();
    // For /dev/ttyUSB0 this is class/tty/ttyUSB0/device under the sysfs root, a link into the
    // device tree.
    const fs::path ttyDevice = fs::path(system.SysRoot) / "class" / "tty" / tty / "device";
    std::error_code driverError;
    // Above the serial core's own "port" and "ctrl" layers, which say nothing
    // of the hardware.
    fs::path driverAt = ttyDevice;
    // ".." is appended rather than taken off as text, so the system follows the device link first
    // and then goes to the real parent. Three steps at most.
    for (int up = 0; up < 3; ++up, driverAt /= "..") {
        std::error_code subsystemError;
        // A subsystem link that cannot be read gives an empty name, which also ends the climb.
        if (fs::read_symlink(driverAt / "subsystem", subsystemError).filename() != "serial-base")
            break;
    }
    const fs::path driverLink = fs::read_symlink(driverAt / "driver", driverError);
    // The driver link's last part is the driver's name. Where there is no link, udev's
    // ID_USB_DRIVER serves, and DRIVER after it.
    report.Driver = Outside(driverError ? Property(properties, "ID_USB_DRIVER")
                                        : driverLink.filename().string());
    if (report.Driver.empty())
        report.Driver = Outside(Property(properties, "DRIVER"));
    const fs::path usb = UsbDevice(ttyDevice);
    std::string vendor = ReadSmall(usb / "idVendor");
    std::string product = ReadSmall(usb / "idProduct");
    // Without a USB folder in sysfs the ids come from udev's properties.
    if (usb.empty()) {
        vendor = Property(properties, "ID_VENDOR_ID");
        product = Property(properties, "ID_MODEL_ID");
    }
    vendor = Outside(vendor);
    product = Outside(product);
    // The checks below need both ids, for matching rules and for the rules they suggest. A
    // built-in UART ends here with a note, not a problem.
    if (vendor.empty() || product.empty()) {
        findings.push_back({dcNotUsb, true, Text(otDoctorNotUsb), {}});
        return report;
    }
    report.UsbId = vendor + ":" + product;

    // 4: ModemManager probes what udev does not tell it to ignore.
    if (Runs(processes, "ModemManager") && Property(properties, "ID_MM_DEVICE_IGNORE") != "1")
        add(dcModemProbe, Text(otDoctorModemProbe, {report.UsbId}),
            Text(otDoctorFixModemProbe, {"SUBSYSTEM==\"usb\", " + Attributes(vendor, product) +
                                         ", ENV{ID_MM_DEVICE_IGNORE}=\"1\""}));

    // 5: brltty takes the chips its rules name.
    const TBrailleRules braille = BrailleRules(system.RulesFolders, vendor, product);
    const bool brailleRuns = Runs(processes, "brltty");
    // Rules that can be read decide: if they do not name the adapter, a running brltty is no
    // finding. Only when no rules file was found does the list of common chips speak, and then
    // only while brltty runs.
    if (braille.Claims || (brailleRuns && !braille.Installed && CommonlyClaimed(vendor, product)))
        add(dcBrailleClaim, Text(otDoctorBraille, {report.UsbId}),
            Text(otDoctorFixBraille,
                 {braille.RuleName.empty() ? std::string("85-brltty.rules") : braille.RuleName}));

    // 6: an idle adapter suspended drops the line.
    if (ReadSmall(usb / "power" / "control") == "auto")
        add(dcAutosuspend, Text(otDoctorAutosuspend),
            Text(otDoctorFixAutosuspend,
                 {"ACTION==\"add\", SUBSYSTEM==\"usb\", ATTR{idVendor}==\"" + vendor +
                  "\", ATTR{idProduct}==\"" + product + "\", ATTR{power/control}=\"on\""}));

    // 7: ftdi_sio holds short replies for the timer's period.
    const std::string latency = ReadSmall(ttyDevice / "latency_timer");
    // "16" is a finding and "1" is not. An adapter without the file reads as empty, which is not
    // all digits, and at most five digits keep stoi within range.
    if (AllDigits(latency) && latency.size() < 6 && std::stoi(latency) > 1)
        add(dcLatency, Text(otDoctorLatency, {latency}),
            Text(otDoctorFixLatency,
                 {latency, "ACTION==\"add\", SUBSYSTEM==\"usb-serial\", DRIVER==\"ftdi_sio\", "
                           "ATTR{latency_timer}=\"1\""}));
    return report;
}

TDoctorReport ExamineDevice(const TPortWatch& watch, const std::string& device) {
    return ExaminePort(HostSystem(), device, watch.Properties(device));
}

// Keeps the order of the report, so what stopped the examination early comes last.
std::vector<TDoctorFinding> Problems(const TDoctorReport& report) {
    std::vector<TDoctorFinding> problems;
    for (const TDoctorFinding& finding : report.Findings)
        if (!finding.Note)
            problems.push_back(finding);
    return problems;
}

// Without a default case the compiler can warn when a new check has no name here; the last return
// serves values outside the enumeration.
const char* DoctorCheckName(TDoctorCheck check) {
    switch (check) {
    case dcDevice:
        return "device";
    case dcPermission:
        return "permission";
    case dcHolder:
        return "holder";
    case dcModemProbe:
        return "modem-manager";
    case dcBrailleClaim:
        return "brltty";
    case dcAutosuspend:
        return "autosuspend";
    case dcLatency:
        return "latency-timer";
    case dcNotUsb:
        return "not-usb";
    }
    return "unknown";
}
