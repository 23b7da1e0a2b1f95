#include "platform/DeviceLock.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

std::string DeviceLockDirectory(const std::string& preferred) {
    if (::access(preferred.c_str(), W_OK | X_OK) == 0)
        return preferred;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        runtime && *runtime && ::access(runtime, W_OK | X_OK) == 0)
        return runtime;
    const char* temporary = std::getenv("TMPDIR");
    return temporary && *temporary ? temporary : "/tmp";
}

std::string DeviceLockName(int deviceFd) {
    struct stat info {};
    if (::fstat(deviceFd, &info) != 0 || !(S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)))
        return {};
    return "brantwick-" + std::to_string(major(info.st_rdev)) + "-" +
           std::to_string(minor(info.st_rdev)) + ".lock";
}

TDeviceNumberLock::~TDeviceNumberLock() {
    Release();
}

int TDeviceNumberLock::Take(int deviceFd, const std::string& directory) {
    Release();
    const std::string name = DeviceLockName(deviceFd);
    if (name.empty())
        return 0;
    // Read-only is enough for flock, and lets another user's process open a
    // lock file this one made. No link is followed and nothing but a regular
    // file is kept, so nothing put in the shared folder is opened as a device.
    const int fd =
        ::open((directory + "/" + name).c_str(),
               O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
    if (fd < 0)
        return 0;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return 0;
    }
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR)
            continue;
        const int error = errno;
        ::close(fd);
        return error;
    }
    m_Fd = fd;
    return 0;
}

void TDeviceNumberLock::Release() {
    if (m_Fd >= 0)
        ::close(m_Fd);
    m_Fd = -1;
}
