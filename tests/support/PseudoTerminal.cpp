/*
 * Plays the far end of a serial line through the master of a pseudo-terminal. The master does not
 * block, so Write and Read wait in poll and retry after interruptions. Hangup ends its use.
 */
#include "tests/support/PseudoTerminal.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

TPseudoTerminal::TPseudoTerminal() {
    // Close-on-exec keeps a program started by the test from holding the master open after Hangup.
    m_Master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    // The slave cannot be opened until it is granted and unlocked.
    if (m_Master < 0 || ::grantpt(m_Master) != 0 || ::unlockpt(m_Master) != 0)
        throw std::runtime_error("no pseudo-terminal");
    char name[128] = {};
    if (::ptsname_r(m_Master, name, sizeof name) != 0)
        throw std::runtime_error("no pseudo-terminal name");
    m_SlavePath = name;
}

TPseudoTerminal::~TPseudoTerminal() {
    Hangup();
}

void TPseudoTerminal::Hangup() {
    if (m_Master >= 0)
        ::close(m_Master);
    // Makes a second call, such as the destructor's, harmless: the old number may belong to
    // another file by then.
    m_Master = -1;
}

void TPseudoTerminal::Write(const std::vector<uint8_t>& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(m_Master, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (n < 0 && errno == EAGAIN) {
            // The buffer is full until the slave's side reads, so wait briefly and try again.
            pollfd out{m_Master, POLLOUT, 0};
            ::poll(&out, 1, 100);
        } else if (n < 0 && errno != EINTR) {
            throw std::runtime_error("pseudo-terminal write failed");
        }
    }
}

// Returns fewer bytes, possibly none, on timeout or a dropped line.
std::vector<uint8_t> TPseudoTerminal::Read(size_t count, int timeoutMs) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::vector<uint8_t> bytes;
    while (bytes.size() < count) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            break;
        pollfd in{m_Master, POLLIN, 0};
        if (::poll(&in, 1, static_cast<int>(left)) <= 0)
            continue;
        uint8_t buffer[256];
        // Takes no more than is still wanted, so later bytes wait for the next Read: 300 is at
        // most 256, then 44.
        const ssize_t n = ::read(m_Master, buffer, std::min(sizeof buffer, count - bytes.size()));
        if (n > 0)
            bytes.insert(bytes.end(), buffer, buffer + n);
        else if (n < 0 && errno != EAGAIN && errno != EINTR)
            break; // EIO: nobody has the slave open
    }
    return bytes;
}

int32_t TPseudoTerminal::SlaveBaud() const {
    termios settings{};
    if (::tcgetattr(m_Master, &settings) != 0)
        return -1;
    // The speed is a code, not a number of bauds. 0 means a rate not listed here, -1 unreadable
    // settings.
    switch (::cfgetospeed(&settings)) {
    case B9600:
        return 9600;
    case B19200:
        return 19200;
    case B38400:
        return 38400;
    case B57600:
        return 57600;
    case B115200:
        return 115200;
    default:
        return 0;
    }
}
