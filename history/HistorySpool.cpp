/*
 * Keeps records in a file of JSON lines until the history has them, and takes over such files from
 * processes that are gone. The lock tells the two apart: the kernel drops it when its process
 * ends, however that happens. A process's own file goes through Reserve, Append and Clear; a left
 * one through TakeOrphans and then Release. m_Bytes counts what still waits and decides whether
 * the destructor removes the file.
 */
#include "history/HistorySpool.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "history/FieldValues.h"
#include "platform/AppendFile.h"
#include "session/SessionTexts.h"
#include "texts/PlatformTexts.h"

namespace {

constexpr char SpoolSuffix[] = ".spool";

// One write may take only part of the bytes, so the loop goes on from where it stopped; a signal's
// interruption is simply tried again.
bool WriteAll(int fd, const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        done += written;
    }
    return true;
}

QByteArray ReadAll(int fd) {
    QByteArray bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return bytes;
        bytes.append(buffer, got);
    }
}

} // namespace

THistorySpool::THistorySpool(const QString& historyPath) : m_Folder(historyPath + SpoolSuffix) {}

// An empty file is removed while still locked, so no other program can take it up in between. One
// with records stays, and closing it frees the lock for the next program.
THistorySpool::~THistorySpool() {
    if (m_Descriptor < 0)
        return;
    if (m_Bytes == 0)
        ::unlink(QFile::encodeName(m_Path).constData());
    ::close(m_Descriptor);
}

bool THistorySpool::Reserve() {
    if (m_Descriptor >= 0)
        return true;
    if (MakePrivateFolders(m_Folder.toStdString()) != 0)
        return false;
    // A process id can come round again while an old file still bears it; twelve random hex digits
    // keep the names apart.
    m_Path = QString("%1/%2-%3%4")
                 .arg(m_Folder)
                 .arg(::getpid())
                 .arg(QUuid::createUuid().toString(QUuid::Id128).left(12), SpoolSuffix);
    // O_APPEND makes writing start at 0 again after Clear has cut the file. O_CLOEXEC keeps a
    // started program from inheriting the descriptor, and with it the lock, beyond this process's
    // end.
    const int fd = ::open(QFile::encodeName(m_Path).constData(),
                          O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_APPEND, 0600);
    if (fd < 0)
        return false;
    // Held for the process's life: an unlocked file is an orphan's.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        ::unlink(QFile::encodeName(m_Path).constData());
        return false;
    }
    // Room without size: appends within it need no free block.
    ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, SpoolReserveBytes);
    // Set last: after a failure above it is still -1, and the next call tries again under a new
    // name.
    m_Descriptor = fd;
    return true;
}

bool THistorySpool::Append(const std::vector<THistoryRecord>& records, TOperatorText& problem) {
    if (!Reserve()) {
        problem = Text(otFileProblem, {m_Folder.toStdString(), std::strerror(errno)});
        return false;
    }
    // Compact JSON escapes line breaks inside strings, so a newline byte can only end a record.
    QByteArray lines;
    for (const THistoryRecord& entry : records)
        lines += QJsonDocument(ExactRecordJson(entry)).toJson(QJsonDocument::Compact) + '\n';
    if (!WriteAll(m_Descriptor, lines) || ::fdatasync(m_Descriptor) != 0) {
        problem = Text(otFileProblem, {m_Path.toStdString(), std::strerror(errno)});
        return false;
    }
    m_Bytes += lines.size();
    return true;
}

void THistorySpool::Clear() {
    if (m_Descriptor < 0 || m_Bytes == 0)
        return;
    // Cutting the file can give up its reserved room, which is why it is reserved again. If the
    // cut fails, m_Bytes stays and so does the file.
    if (::ftruncate(m_Descriptor, 0) == 0) {
        m_Bytes = 0;
        ::fallocate(m_Descriptor, FALLOC_FL_KEEP_SIZE, 0, SpoolReserveBytes);
    }
}

// The caller must Release each entry, as it holds an open, locked descriptor.
std::vector<THistorySpool::TOrphan> THistorySpool::TakeOrphans() {
    std::vector<TOrphan> orphans;
    const QStringList names =
        QDir(m_Folder).entryList({QString("*") + SpoolSuffix}, QDir::Files | QDir::System);
    for (const QString& name : names) {
        const QString path = m_Folder + "/" + name;
        if (path == m_Path)
            continue;
        // O_NONBLOCK keeps the open from hanging on something that is no regular file, which the
        // next check turns away.
        const int fd = ::open(QFile::encodeName(path).constData(),
                              O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0)
            continue;
        struct stat info {};
        if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
            ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd); // alive, or not a spool at all
            continue;
        }
        // Records keep the order they were appended in. The empty piece after the last newline
        // yields none, and a file without records is still returned, so that Release can remove
        // it.
        TOrphan orphan{fd, path, {}};
        for (const QByteArray& line : ReadAll(fd).split('\n'))
            if (std::optional<THistoryRecord> record = SpoolRecordOf(line))
                orphan.Records.push_back(std::move(*record));
        orphans.push_back(std::move(orphan));
    }
    return orphans;
}

std::optional<THistoryRecord> SpoolRecordOf(const QByteArray& line) {
    // A line cut off by a kill is the one state that never was.
    const QJsonDocument document = QJsonDocument::fromJson(line);
    if (!document.isObject())
        return std::nullopt;
    // A line damaged into other JSON names no record: none is made of it.
    THistoryRecord record = RecordFromExactJson(document.object());
    // The raw value is checked as well as the record made from it: a record_id that is not a
    // string is refused.
    if (!document.object().value("record_id").isString() || record.RecordId.empty() ||
        record.Outcome.empty())
        return std::nullopt;
    return record;
}

// Removal comes before closing, while the lock still holds others off. The descriptor becomes -1,
// so a second call does nothing.
void THistorySpool::Release(TOrphan& orphan, bool written) {
    if (orphan.Descriptor < 0)
        return;
    if (written)
        ::unlink(QFile::encodeName(orphan.Path).constData());
    ::close(orphan.Descriptor);
    orphan.Descriptor = -1;
}
