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

namespace {

// The lock file at `path` opened and locked; -1 with `error` set when it
// cannot be had, -1 with `error` 0 when there is none to be had.
int LockFile(const std::string& path, int& error) {
    error = 0;
    // Read-only is enough for flock, and lets another user's process open a
    // lock file this one made. No link is followed and nothing but a regular
    // file is kept, so nothing put in the shared folder is opened as a device.
    const int fd = ::open(
        path.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
    if (fd < 0)
        return -1;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return -1;
    }
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR)
            continue;
        error = errno;
        ::close(fd);
        return -1;
    }
    return fd;
}

// Whether `path` still names the file open on `fd`: a holder unlinks the
// file before it lets go, so a lock won on a file no longer there, or on one
// since replaced, is no lock.
bool StillNamed(int fd, const std::string& path) {
    struct stat open {};
    struct stat named {};
    return ::fstat(fd, &open) == 0 && ::lstat(path.c_str(), &named) == 0 &&
           open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

} // namespace

int TDeviceNumberLock::Take(int deviceFd, const std::string& directory) {
    Release();
    const std::string name = DeviceLockName(deviceFd);
    if (name.empty())
        return 0;
    const std::string path = directory + "/" + name;
    for (;;) {
        int error = 0;
        const int fd = LockFile(path, error);
        if (fd < 0)
            return error;
        if (StillNamed(fd, path)) {
            m_Fd = fd;
            m_Path = path;
            return 0;
        }
        // Lost to a holder's release: the file it unlinked, or its successor.
        ::close(fd);
    }
}

void TDeviceNumberLock::Release() {
    if (m_Fd < 0)
        return;
    // Unlinked while still locked: one who opened it meanwhile finds it gone
    // once the lock is theirs, and tries again on a file of its own. Where
    // another user's file cannot be unlinked it stays for the next one.
    ::unlink(m_Path.c_str());
    ::close(m_Fd);
    m_Fd = -1;
    m_Path.clear();
}
