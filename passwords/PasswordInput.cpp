#include "passwords/PasswordInput.h"

#include <cerrno>
#include <cstring>
#include <openssl/crypto.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "passwords/FactoryPasswords.h"
#include "passwords/PasswordTexts.h"
#include "platform/SmallFile.h"
#include "texts/PlatformTexts.h"

namespace {

constexpr int PollMs = 100;

TOperatorText CannotRead(const TTextArgument& name, int error) {
    return Text(otInputUnreadable, {name, std::strerror(error)});
}

TOperatorText NotRegular(const TTextArgument& name, mode_t mode) {
    return Text(otInputNotRegular, {name, FileKindText(mode)});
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
    TSmallFile refused;
    const int fd = OpenRegularFile(path, refused);
    if (fd < 0)
        return Refused(piUnreadable, SmallFileProblem(path, refused, MaxPasswordBytes));
    TPasswordInput input = ReadFirstLine(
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
