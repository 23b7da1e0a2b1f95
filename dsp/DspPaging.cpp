#include "dsp/DspPaging.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

#include "dsp/DspTexts.h"

namespace {

// Returns false so that a caller can store the reason and leave in one statement; the English text
// is composed from the stored copy, as the argument has been moved from.
bool Fail(PageFileSet& set, TOperatorText problem) {
    set.Problem = std::move(problem);
    set.Error = ComposeText(set.Problem);
    return false;
}

// Reads up to `count` bytes at `position`; fewer only at the end of the file.
// -1 on a read error (errno set). A negative position lies outside every file.
int64_t ReadAt(int fd, uint8_t* buffer, int64_t count, int64_t position) {
    if (position < 0)
        return 0;
    int64_t done = 0;
    while (done < count) {
        const ssize_t got = pread(fd, buffer + done, static_cast<size_t>(count - done),
                                  static_cast<off_t>(position + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

bool WriteAt(int fd, const uint8_t* buffer, int64_t count, int64_t position) {
    int64_t done = 0;
    while (done < count) {
        const ssize_t put = pwrite(fd, buffer + done, static_cast<size_t>(count - done),
                                   static_cast<off_t>(position + done));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            // A write of zero bytes sets no errno, yet callers put errno into their message.
            if (put == 0)
                errno = ENOSPC;
            return false;
        }
        done += put;
    }
    return true;
}

// Little-endian: 34 12 00 00 gives 0x1234. Assembled unsigned, so the top byte is not shifted into
// a sign bit.
int32_t Int32At(const uint8_t* bytes) {
    const uint32_t value = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                           static_cast<uint32_t>(bytes[2]) << 16 |
                           static_cast<uint32_t>(bytes[3]) << 24;
    return static_cast<int32_t>(value);
}

// Only these pages are memory the loader can fill.
bool PageTakesData(int page) {
    return page == 0 || page == 2 || page == 5 || page == 6 || page == 7 || page == 8;
}

} // namespace

int SectionTableStart(int objectFd) {
    uint8_t size[2] = {};
    // If nothing can be read, both bytes stay zero and the table is taken to start at 22.
    ReadAt(objectFd, size, 2, 16);
    return (size[0] != 0 || size[1] != 0) ? FileHeaderBytes + OptionalHeaderBytes : FileHeaderBytes;
}

int SectionCount(int objectFd) {
    uint8_t count[2] = {};
    if (ReadAt(objectFd, count, 2, 2) != 2)
        return 0;
    // FF FF becomes -1, for which PageSections reads no header and succeeds.
    return static_cast<int16_t>(static_cast<uint16_t>(count[0] | count[1] << 8));
}

bool CreatePageFiles(PageFileSet& set, const std::string& directory) {
    ClosePageFiles(set);
    set.Error.clear();
    set.Problem = {};
    std::string prefix = directory;
    if (!prefix.empty() && prefix.back() != '/')
        prefix += '/';
    // Every name is set before any file is opened, so DeletePageFiles can clean up after a
    // creation that stops halfway.
    for (int p = 0; p < PageFileCount; ++p) {
        set.Names[p] = prefix + "Page" + std::to_string(p);
        set.Used[p] = false;
        set.Extent[p] = 0;
    }
    set.UsedCount = 0;
    for (int p = 0; p < PageFileCount; ++p) {
        set.Fds[p] = open(set.Names[p].c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (set.Fds[p] < 0) {
            // Saved first, since closing the other files may change errno.
            const int error = errno;
            ClosePageFiles(set);
            return Fail(set, Text(otPageFileNotCreated, {set.Names[p], std::strerror(error)}));
        }
    }
    return true;
}

bool CopySectionToPage(int objectFd, PageFileSet& set, int32_t words, int64_t source,
                       int64_t destination, int page) {
    // Tested before the range checks, so an ignored page cannot fail the download. It also keeps
    // `page`, a header byte of up to 255, inside the nine-entry arrays.
    if (!PageTakesData(page) || words < 0)
        return true;
    if (destination < 0) {
        return Fail(set, Text(otSectionBeforePage, {std::to_string(page)}));
    }
    if (destination + 2 * static_cast<int64_t>(words) > MaxPageFileBytes) {
        return Fail(set, Text(otPageTooLarge, {std::to_string(page)}));
    }
    // One piece at a time through a buffer of this call's own.
    std::vector<uint8_t> piece(static_cast<size_t>(PieceBytes));
    int64_t remaining = words;
    // The body runs at least once, so a section of 0 words still marks its page used. 16001 words
    // take chunks of 32000 and 2 bytes; exactly 16000 take 32000 and then an empty pass.
    do {
        const int64_t chunk = remaining > PieceWords ? PieceBytes : 2 * remaining;
        const int64_t got = ReadAt(objectFd, piece.data(), chunk, source);
        if (got < 0)
            return Fail(set, Text(otDspFileUnreadable, {std::strerror(errno)}));
        if (got > 0) {
            if (!WriteAt(set.Fds[page], piece.data(), got, destination))
                return Fail(set,
                            Text(otPageFileNotWritten, {set.Names[page], std::strerror(errno)}));
            // Sections may come in any order, so a lower one must not shrink the length. Gaps
            // between them read back as zeros.
            set.Extent[page] = std::max(set.Extent[page], destination + got);
        }
        if (!set.Used[page]) {
            set.Used[page] = true;
            ++set.UsedCount;
        }
        // The object file ends inside this section: nothing more of it exists.
        if (got < chunk)
            break;
        source += PieceBytes;
        destination += PieceBytes;
        remaining -= PieceWords;
    } while (remaining >= 0);
    return true;
}

bool PageSections(int objectFd, int firstHeader, int count, PageFileSet& set) {
    set.Error.clear();
    set.Problem = {};
    for (int k = 0; k < count; ++k) {
        uint8_t header[SectionHeaderBytes];
        const int64_t position = firstHeader + static_cast<int64_t>(SectionHeaderBytes) * k;
        const int64_t got = ReadAt(objectFd, header, SectionHeaderBytes, position);
        if (got < 0)
            return Fail(set, Text(otDspFileUnreadable, {std::strerror(errno)}));
        if (got < SectionHeaderBytes)
            return Fail(set, Text(otDspFileCutShort));
        // Address and size count 16-bit words, while the raw data position is in bytes. Address
        // 0x100 therefore lands at byte 512 of the page file.
        const int32_t address = Int32At(header + 12);
        const int32_t words = Int32At(header + 16);
        const int32_t rawData = Int32At(header + 20);
        const int page = header[39];
        if (!CopySectionToPage(objectFd, set, words, rawData, 2 * static_cast<int64_t>(address),
                               page))
            return false;
    }
    return true;
}

// Resetting to -1 makes a second call harmless; names, flags and lengths survive for reading the
// pages back.
void ClosePageFiles(PageFileSet& set) {
    for (int& fd : set.Fds) {
        if (fd >= 0)
            close(fd);
        fd = -1;
    }
}

void DeletePageFiles(PageFileSet& set) {
    ClosePageFiles(set);
    for (const std::string& name : set.Names)
        if (!name.empty())
            unlink(name.c_str());
}
