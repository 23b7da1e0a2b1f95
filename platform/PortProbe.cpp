#include "platform/PortProbe.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

bool ProbeDevice(const std::string& path) {
    // O_NONBLOCK: a modem-control port would otherwise wait for carrier.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return free;
}
