/*
 * Makes a log-style file ready for appending: its missing folders first, then the file, then a
 * check of what was really opened. Folder creation recurses up to the nearest existing ancestor
 * and works back down, and its errno, like a failed open, becomes the caller's `problem` text. The
 * caller owns the descriptor it gets back.
 */
#include "platform/AppendFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Keeps the errno of the folder that could not be made, so a read-only parent
// reads as the permission problem it is.
int MakePrivateFolders(const std::string& directory) {
    struct stat info {};
    if (::stat(directory.c_str(), &info) == 0)
        return S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
    if (errno != ENOENT)
        return errno;
    // With only "/a" there, "/a/b/c" recurses to "/a/b" and then "/a", which ends it; b and c are
    // made on the way back.
    const size_t slash = directory.find_last_of('/');
    if (slash != std::string::npos && slash > 0)
        if (const int error = MakePrivateFolders(directory.substr(0, slash)))
            return error;
    // EEXIST is success: another process may have made the folder since the stat.
    if (::mkdir(directory.c_str(), 0700) != 0 && errno != EEXIST)
        return errno;
    return 0;
}

int OpenAppendFile(const std::string& directory, const std::string& name, bool truncate,
                   std::string& problem) {
    if (const int error = MakePrivateFolders(directory)) {
        problem = directory + ": " + std::strerror(error);
        return -1;
    }
    const std::string path = directory + "/" + name;
    // Non-blocking: a FIFO without a reader would otherwise wait for one.
    const int flags = O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK |
                      O_NOCTTY | (truncate ? O_TRUNC : 0);
    const int fd = ::open(path.c_str(), flags, 0600);
    if (fd < 0) {
        const int error = errno;
        problem = path + ": " +
                  (error == ELOOP   ? std::string("a symbolic link, which is not followed")
                   : error == ENXIO ? std::string("not a regular file")
                                    : std::string(std::strerror(error)));
        return -1;
    }
    // Judged on the descriptor, not the path, so the file checked is the very one that will be
    // written.
    struct stat info {};
    const bool statted = ::fstat(fd, &info) == 0;
    if (!statted || !S_ISREG(info.st_mode)) {
        problem = path + ": " + (statted ? "not a regular file" : std::strerror(errno));
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, O_APPEND);
    return fd;
}
