/*
 * Wraps flock in a bounded wait: the constructor opens the lock file, Lock polls without blocking
 * until the patience runs out, and the destructor closes the descriptor.
 */
#include "platform/FileLock.h"

#include <cerrno>
#include <ctime>
#include <sys/file.h>
#include <unistd.h>

#include "platform/AppendFile.h"

TFileLock::TFileLock(const std::string& directory, const std::string& name) {
    m_Fd = OpenAppendFile(directory, name, false, m_Problem);
}

TFileLock::~TFileLock() {
    if (m_Fd >= 0)
        ::close(m_Fd);
}

bool TFileLock::Lock(std::chrono::microseconds patience) {
    if (m_Fd < 0)
        return false;
    const auto giveUp = std::chrono::steady_clock::now() + patience;
    for (;;) {
        if (::flock(m_Fd, LOCK_EX | LOCK_NB) == 0)
            return true;
        if (errno == EINTR)
            continue;
        // The clock is checked only after a failed try, so zero patience still gets one. Errors
        // other than a held lock end the wait at once.
        if (errno != EWOULDBLOCK || std::chrono::steady_clock::now() >= giveUp)
            return false;
        // Holders keep it for a rename and a write: a short nap is enough.
        const timespec nap{0, 100'000};
        ::nanosleep(&nap, nullptr);
    }
}

void TFileLock::Unlock() {
    if (m_Fd >= 0)
        ::flock(m_Fd, LOCK_UN);
}
