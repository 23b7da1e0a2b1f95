#include "platform/SmallFile.h"
#include "texts/PlatformTexts.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int Refuse(TSmallFile& refused, TSmallFileResult result, int error, mode_t mode = 0) {
    refused.Result = result;
    refused.Error = error;
    refused.Mode = mode;
    refused.Text.clear();
    return -1;
}

bool IsMissing(int error) {
    return error == ENOENT || error == ENOTDIR;
}

} // namespace

int OpenRegularFile(const std::string& path, TSmallFile& refused) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return Refuse(refused, IsMissing(errno) ? sfMissing : sfUnreadable, errno);
    if (!S_ISREG(info.st_mode))
        return Refuse(refused, sfNotRegular, 0, info.st_mode);
    // Without O_NONBLOCK a FIFO put there since the look would wait for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return Refuse(refused, IsMissing(errno) ? sfMissing : sfUnreadable, errno);
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        const int error = errno;
        const bool regular = S_ISREG(info.st_mode);
        ::close(fd);
        return regular ? Refuse(refused, sfUnreadable, error)
                       : Refuse(refused, sfNotRegular, 0, info.st_mode);
    }
    return fd;
}

TSmallFile ReadSmallFile(const std::string& path, size_t maxBytes) {
    TSmallFile file;
    const int fd = OpenRegularFile(path, file);
    if (fd < 0)
        return file;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && static_cast<unsigned long long>(info.st_size) > maxBytes) {
        ::close(fd);
        Refuse(file, sfTooLarge, 0);
        return file;
    }
    // One byte beyond the cap tells a file that grew since the look.
    std::string& text = file.Text;
    text.resize(maxBytes + 1);
    size_t size = 0;
    while (size < text.size()) {
        const ssize_t got = ::read(fd, text.data() + size, text.size() - size);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            const int error = errno;
            ::close(fd);
            Refuse(file, sfUnreadable, error);
            return file;
        }
        if (got == 0)
            break;
        size += static_cast<size_t>(got);
    }
    ::close(fd);
    if (size > maxBytes) {
        Refuse(file, sfTooLarge, 0);
        return file;
    }
    text.resize(size);
    file.Result = sfRead;
    return file;
}

TOperatorText FileKindText(mode_t mode) {
    if (S_ISDIR(mode))
        return Text(otKindFolder);
    if (S_ISFIFO(mode))
        return Text(otKindFifo);
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return Text(otKindDevice);
    if (S_ISSOCK(mode))
        return Text(otKindSocket);
    return Text(otKindNotFile);
}

TOperatorText SmallFileProblem(const std::string& path, const TSmallFile& file, size_t maxBytes) {
    switch (file.Result) {
    case sfRead:
        return {};
    case sfMissing:
    case sfUnreadable:
        return Text(otInputUnreadable, {path, std::strerror(file.Error)});
    case sfNotRegular:
        return Text(otInputNotRegular, {path, FileKindText(file.Mode)});
    case sfTooLarge:
        return Text(otFileProblem, {path, Text(otSettingsTooLarge, {std::to_string(maxBytes)})});
    }
    return {};
}
