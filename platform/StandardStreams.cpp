#include "platform/StandardStreams.h"

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

void PrepareStandardStreams() {
    std::signal(SIGPIPE, SIG_IGN);
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1)
            continue;
        // The lowest free number is this one, as every lower one is open.
        const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != fd) {
            ::dup2(opened, fd);
            ::close(opened);
        }
    }
}

bool StreamWhole(std::FILE* stream) {
    const bool flushed = std::fflush(stream) == 0;
    return flushed && std::ferror(stream) == 0;
}
