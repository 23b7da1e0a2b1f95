/*
 * Writes a line-based log of serial traffic to a file that several processes may share. Note and
 * Sent add a complete line to a buffer and write it out at once, while received bytes gather on an
 * open line until a pause, another entry, a flush or a full buffer ends it. WriteOut takes the
 * lock, checks which file now bears the name, and rotates when the size bound would be passed. The
 * first failure switches the trace off for good; it is kept as a text and not thrown, so tracing
 * does not disturb the port.
 */
#include "wiretrace/WireTrace.h"

#include "platform/AppendFile.h"
#include "platform/Hex.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <exception>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

constexpr char Header[] = "# Brantwick wire trace: time (UTC), process, port; > host to radio, "
                          "< radio to host, * note\n";
// Without the terminating zero, which is not written.
constexpr size_t HeaderBytes = sizeof Header - 1;

void AppendHex(std::string& line, uint8_t byte) {
    line += ' ';
    line += HexByte(byte);
}

std::pair<std::string, std::string> FolderAndName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return {".", path};
    return {path.substr(0, slash), path.substr(slash + 1)};
}

} // namespace

TWireTrace::TWireTrace(std::string path, uint64_t maxBytes, TClock clock)
    : m_Path(std::move(path)), m_MaxBytes(maxBytes), m_Clock(std::move(clock)) {
    try {
        // The extra room takes the line that carries the buffer past its limit before it is
        // written out.
        m_Buffer.reserve(BufferBytes + 256);
        SetPort("");
        if (OpenFile()) {
            const auto [folder, name] = FolderAndName(m_Path);
            // A file of its own, since rotation renames the trace and a lock on it would move
            // along.
            m_Lock = std::make_unique<TFileLock>(folder, name + ".lock");
        }
    } catch (const std::exception& e) {
        Fail(e.what(), 0);
    }
}

TWireTrace::~TWireTrace() {
    // Received bytes may still wait in the buffer. After a failure the buffer is empty and the
    // descriptor -1, so nothing happens here.
    Flush();
    if (m_Fd >= 0)
        ::close(m_Fd);
}

std::chrono::system_clock::time_point TWireTrace::Now() const {
    return m_Clock ? m_Clock() : std::chrono::system_clock::now();
}

void TWireTrace::SetPort(const std::string& port) {
    if (m_Failed)
        return;
    try {
        std::string column = port.empty() ? "-" : port;
        // Keeps the column one word: "COM 3" becomes "COM_3". The cast keeps bytes above 0x7F, as
        // in UTF-8 names, from counting as negative and being replaced.
        for (char& c : column)
            if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F)
                c = '_';
        // Process 4321 on COM3 gives " 4321 COM3 ", ready to stand between time and marker. Lines
        // already begun keep their old tag.
        m_LineTag = " " + std::to_string(::getpid()) + " " + column + " ";
    } catch (const std::exception& e) {
        Fail(e.what(), 0);
    }
}

void TWireTrace::Note(const std::string& text) {
    if (m_Failed)
        return;
    try {
        EndReceivedRun();
        StartLine(Now(), '*');
        m_Buffer += ' ';
        // A line break inside the text would split the entry, so control characters become spaces.
        for (char c : text) {
            const auto u = static_cast<unsigned char>(c);
            m_Buffer += (u < 0x20 || u == 0x7F) ? ' ' : c;
        }
        m_Buffer += '\n';
        WriteOut();
    } catch (const std::exception& e) {
        Fail(e.what(), 0);
    }
}

void TWireTrace::Sent(const uint8_t* data, int count) {
    if (m_Failed || count <= 0)
        return;
    try {
        EndReceivedRun();
        StartLine(Now(), '>');
        for (int i = 0; i < count; ++i)
            AppendHex(m_Buffer, data[i]);
        m_Buffer += '\n';
        WriteOut();
    } catch (const std::exception& e) {
        Fail(e.what(), 0);
    }
}

void TWireTrace::Received(uint8_t byte) {
    if (m_Failed)
        return;
    try {
        const auto now = Now();
        // Measured from the previous byte, not from the start of the line, so a steady stream
        // stays on one line under the time of its first byte.
        if (m_Open == lkReceived && now - m_LastReceived > ReceiveGap)
            EndReceivedRun();
        if (m_Open != lkReceived) {
            StartLine(now, '<');
            m_Open = lkReceived;
        }
        m_LastReceived = now;
        AppendHex(m_Buffer, byte);
        // Writing out also ends the line, so the next byte starts a new one even without a pause.
        if (m_Buffer.size() >= BufferBytes)
            WriteOut();
    } catch (const std::exception& e) {
        Fail(e.what(), 0);
    }
}

void TWireTrace::Flush() {
    if (m_Failed)
        return;
    try {
        WriteOut();
    } catch (const std::exception& e) {
        Fail(e.what(), 0);
    }
}

void TWireTrace::StartLine(std::chrono::system_clock::time_point time, char marker) {
    using namespace std::chrono;
    const auto sinceEpoch = time.time_since_epoch();
    // Rounds down, so the microseconds are never negative: a quarter second before the epoch is
    // second -1 plus 750000.
    const auto secs = floor<seconds>(sinceEpoch);
    const auto micros = duration_cast<microseconds>(sinceEpoch - secs).count();
    const std::time_t whole = static_cast<std::time_t>(secs.count());
    std::tm parts{};
    ::gmtime_r(&whole, &parts);
    char text[48];
    const int length =
        std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%06dZ",
                      parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour,
                      parts.tm_min, parts.tm_sec, static_cast<int>(micros));
    m_Buffer.append(text, static_cast<size_t>(length));
    m_Buffer += m_LineTag;
    m_Buffer += marker;
}

// Must run before any other line starts; without it the new entry would be joined to the received
// bytes.
void TWireTrace::EndReceivedRun() {
    if (m_Open == lkReceived)
        m_Buffer += '\n';
    m_Open = lkNone;
}

// Whole lines only, so a rotation never splits one; a line longer than the
// bound still goes whole into a fresh file. The lock is held from reading the
// size to the last write, so the size read is the size written to.
void TWireTrace::WriteOut() {
    // From here on the buffer ends in a line break, which the searches below depend on to find one
    // each time.
    EndReceivedRun();
    if (m_Buffer.empty())
        return;
    std::optional<TFileLock::THold> hold;
    if (m_Lock) {
        // After a missed lock the next try does not wait, so a holder that never lets go costs the
        // full patience once and not at every write. Writing goes on without the lock.
        hold.emplace(*m_Lock, m_LockMissed ? std::chrono::microseconds(0) : LockPatience);
        m_LockMissed = !hold->Held();
    }
    if (!FollowFile())
        return;
    if (m_HeaderDue) {
        m_HeaderDue = false;
        // The header comes with this trace's first write, also into a file that already has lines;
        // if it no longer fits there, a fresh file is started.
        if (m_FileBytes > 0 && m_FileBytes + HeaderBytes > m_MaxBytes)
            Rotate(); // which starts the new file with the header
        else
            WriteAll(Header, HeaderBytes);
    }
    // Each round takes as many whole lines as still fit. With a bound of 1000, a file of 900 and
    // two lines of 60, the first brings it to 960; the second would make 1020, so the file is
    // rotated and the line goes into the next one.
    size_t start = 0;
    while (!m_Failed && start < m_Buffer.size()) {
        size_t end = start;
        while (end < m_Buffer.size()) {
            const size_t next = m_Buffer.find('\n', end) + 1;
            if (m_FileBytes + (next - start) > m_MaxBytes)
                break;
            end = next;
        }
        if (end == start) {
            // Rotating a file that holds no more than a header gains nothing and would repeat
            // forever, so an oversized line is written there whole.
            if (m_FileBytes > HeaderBytes) {
                Rotate();
                continue;
            }
            end = m_Buffer.find('\n', start) + 1;
        }
        if (WriteAll(m_Buffer.data() + start, end - start))
            start = end;
    }
    m_Buffer.clear();
}

bool TWireTrace::OpenFile() {
    const auto [directory, name] = FolderAndName(m_Path);
    std::string problem;
    m_Fd = OpenAppendFile(directory, name, false, problem);
    if (m_Fd < 0) {
        FailWith(problem);
        return false;
    }
    struct stat status {};
    if (::fstat(m_Fd, &status) != 0) {
        Fail("", errno);
        return false;
    }
    m_FileBytes = static_cast<uint64_t>(status.st_size);
    // Inode and device identify the file itself, whatever its name becomes; FollowFile compares
    // them.
    m_FileId = {status.st_ino, status.st_dev};
    return true;
}

// Another process may have moved our file aside since the last write: the
// lines belong in the file under the name now, and its size is what counts.
bool TWireTrace::FollowFile() {
    struct stat named {};
    if (::lstat(m_Path.c_str(), &named) == 0 && named.st_ino == m_FileId.first &&
        named.st_dev == m_FileId.second) {
        // Taken anew at each write, because other processes append to the same file.
        m_FileBytes = static_cast<uint64_t>(named.st_size);
        return true;
    }
    ::close(m_Fd);
    m_Fd = -1;
    return OpenFile();
}

// A write may take just part of the data, so the loop goes on with the rest and counts what really
// reached the file.
bool TWireTrace::WriteAll(const char* data, size_t count) {
    while (count > 0) {
        const ssize_t written = ::write(m_Fd, data, count);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            Fail("", errno);
            // The failure has released the buffer that the data may point into, so it must not be
            // touched again.
            return false;
        }
        data += written;
        count -= static_cast<size_t>(written);
        m_FileBytes += static_cast<uint64_t>(written);
    }
    return true;
}

// Keeps one older file: the rename replaces an earlier ".1".
bool TWireTrace::Rotate() {
    ::close(m_Fd);
    // Marked closed at once: building the names below may throw, and the failure path would
    // otherwise close the same descriptor again.
    m_Fd = -1;
    // Gone already: another process, writing without the lock, moved it first.
    if (::rename(m_Path.c_str(), (m_Path + ".1").c_str()) != 0 && errno != ENOENT) {
        Fail("", errno);
        return false;
    }
    // Not truncated: without the lock the file under the name may be another's.
    return OpenFile() && (m_FileBytes > 0 || WriteAll(Header, HeaderBytes));
}

void TWireTrace::Fail(const std::string& what, int error) {
    std::string problem;
    try {
        // A system error number takes precedence over the text. If memory runs out while
        // composing, the trace still fails, with an empty problem.
        problem = m_Path + ": " + (error != 0 ? std::strerror(error) : what);
    } catch (...) {
    }
    FailWith(problem);
}

void TWireTrace::FailWith(const std::string& problem) {
    // The first problem is the one kept; later ones are usually its consequences.
    if (m_Failed)
        return;
    m_Failed = true;
    try {
        m_Problem = problem;
    } catch (...) {
    }
    if (m_Fd >= 0)
        ::close(m_Fd);
    m_Fd = -1;
    // Swapping gives the memory back, which clear() would keep reserved.
    std::string().swap(m_Buffer);
    m_Open = lkNone;
}
