#include "platform/PortProbe.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "texts/PlatformTexts.h"

namespace {

TPortProbe Refused(int error, const std::string& path) {
    return {DeviceErrorState(error), DeviceErrorText(error, path)};
}

// The group whose members may open the device (dialout for serial ports).
std::string OwningGroup(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return {};
    // stat needs no right to open the device itself, so the group can be named after a refusal;
    // one without an entry is given by number.
    const group* owner = ::getgrgid(info.st_gid);
    return owner ? owner->gr_name : std::to_string(info.st_gid);
}

} // namespace

TDeviceState DeviceErrorState(int error) {
    switch (error) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
        return dsMissing;
    case EBUSY:
    case EWOULDBLOCK:
        return dsInUse;
    case EACCES:
    case EPERM:
        return dsNoPermission;
    case ENOTTY:
        return dsNotTerminal;
    default:
        return dsFailed;
    }
}

TOperatorText DeviceErrorText(int error, const std::string& path) {
    const std::string system = std::strerror(error);
    switch (DeviceErrorState(error)) {
    case dsAvailable:
        break;
    case dsMissing:
        return Text(otDeviceMissing, {system});
    case dsInUse:
        // flock's EWOULDBLOCK reads "Resource temporarily unavailable": no help.
        return Text(otDeviceInUse);
    case dsNoPermission: {
        const std::string group = OwningGroup(path);
        if (group.empty())
            return Text(otDeviceNoPermission, {system});
        return Text(otDeviceNoPermissionGroup, {system, group});
    }
    case dsNotTerminal:
        return Text(otDeviceNotTerminal);
    case dsFailed:
        break;
    }
    return Verbatim(system);
}

TPortProbe ProbePort(const std::string& path, const std::string& lockDirectory) {
    // O_NONBLOCK: a modem-control port would otherwise wait for carrier, and a
    // FIFO for a writer.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return Refused(errno, path);
    TPortProbe probe{dsAvailable, {}};
    termios settings{};
    if (::tcgetattr(fd, &settings) != 0)
        probe = Refused(errno, path);
    else if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        probe = Refused(errno, path);
    else if (TDeviceNumberLock byNumber; const int error = byNumber.Take(fd, lockDirectory))
        probe = Refused(error, path);
    ::close(fd);
    return probe;
}

bool ProbeDevice(const std::string& path) {
    return ProbePort(path).State == dsAvailable;
}
