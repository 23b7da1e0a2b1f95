#include "passwords/PasswordInput.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <openssl/crypto.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "passwords/FactoryPasswords.h"
#include "passwords/PasswordTexts.h"

namespace {

constexpr int PollMs = 100;

TOperatorText CannotRead(const TTextArgument& name, int error) {
    return Text(otInputUnreadable, {name, std::strerror(error)});
}

TTextId KindOf(mode_t mode) {
    if (S_ISDIR(mode))
        return otKindFolder;
    if (S_ISFIFO(mode))
        return otKindFifo;
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return otKindDevice;
    if (S_ISSOCK(mode))
        return otKindSocket;
    return otKindNotFile;
}

TOperatorText NotRegular(const TTextArgument& name, mode_t mode) {
    return Text(otInputNotRegular, {name, Text(KindOf(mode))});
}

TOperatorText TooLong() {
    return Text(otPasswordTooLong, {std::to_string(MaxPasswordBytes)});
}

TPasswordInput Refused(TPasswordInputResult result, TOperatorText problem) {
    TPasswordInput input;
    input.Result = result;
    input.Problem = std::move(problem);
    return input;
}

// One byte at a time: nothing past the first line is taken from a pipe that
// another reader may share.
TPasswordInput ReadFirstLine(int fd, const TTextArgument& name,
                             const std::function<bool()>& keepWaiting, bool canWait) {
    TPasswordInput input;
    std::string& line = input.Password;
    // Room for the longest password and its line end, so the text is never
    // moved to a larger buffer, leaving the old one behind.
    line.reserve(MaxPasswordBytes + 2);
    bool lineEnd = false;
    for (;;) {
        if (canWait) {
            pollfd ready{fd, POLLIN, 0};
            const int polled = ::poll(&ready, 1, PollMs);
            if (!keepWaiting()) {
                WipePassword(line);
                return Refused(piAbandoned, {});
            }
            if (polled < 0 && errno != EINTR) {
                const int error = errno;
                WipePassword(line);
                return Refused(piUnreadable, CannotRead(name, error));
            }
            if (polled <= 0)
                continue;
        }
        char c = 0;
        const ssize_t got = ::read(fd, &c, 1);
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (got < 0) {
            const int error = errno;
            WipePassword(line);
            return Refused(piUnreadable, CannotRead(name, error));
        }
        if (got == 0)
            break;
        if (c == '\n') {
            lineEnd = true;
            break;
        }
        if (c == '\0') {
            WipePassword(line);
            return Refused(piNulByte, Text(otPasswordNulByte));
        }
        // One byte more than the longest password may still be the CR of a
        // CR LF.
        if (line.size() > MaxPasswordBytes) {
            WipePassword(line);
            return Refused(piTooLong, TooLong());
        }
        line += c;
    }
    if (lineEnd && !line.empty() && line.back() == '\r')
        line.pop_back();
    if (line.size() > MaxPasswordBytes) {
        WipePassword(line);
        return Refused(piTooLong, TooLong());
    }
    if (line.empty())
        return Refused(piNothing, {});
    input.Result = piPassword;
    return input;
}

} // namespace

TPasswordInput ReadPasswordInput(int fd, const TTextArgument& name,
                                 const std::function<bool()>& keepWaiting) {
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return Refused(piUnreadable, CannotRead(name, errno));
    // A folder cannot be read at all; whatever else stands there (a pipe, a
    // terminal, a file, /dev/null) is read as a stream.
    if (S_ISDIR(info.st_mode))
        return Refused(piUnreadable, NotRegular(name, info.st_mode));
    return ReadFirstLine(fd, name, keepWaiting, true);
}

TPasswordInput ReadPasswordFile(const std::string& path) {
    // Looked at before it is opened: opening a device can have effects of its
    // own (a serial port raises its lines).
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return Refused(piUnreadable, CannotRead(path, errno));
    if (!S_ISREG(info.st_mode))
        return Refused(piUnreadable, NotRegular(path, info.st_mode));
    // Without O_NONBLOCK a FIFO put there since would wait for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return Refused(piUnreadable, CannotRead(path, errno));
    TPasswordInput input;
    if (::fstat(fd, &info) != 0)
        input = Refused(piUnreadable, CannotRead(path, errno));
    else if (!S_ISREG(info.st_mode))
        input = Refused(piUnreadable, NotRegular(path, info.st_mode));
    else
        input = ReadFirstLine(
            fd, path, [] { return true; }, false);
    ::close(fd);
    return input;
}

void WipePassword(std::string& password) {
    // Within the capacity nothing moves.
    password.resize(password.capacity());
    OPENSSL_cleanse(password.data(), password.size());
    password.clear();
}

void KeepPasswordsOutOfCoreDumps() {
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}
