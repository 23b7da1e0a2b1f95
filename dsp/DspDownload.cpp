#include "dsp/DspDownload.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "download/BlockTransfer.h"
#include "download/DownloadTexts.h"
#include "download/SRecord.h"
#include "dsp/DspPaging.h"
#include "dsp/DspTexts.h"
#include "texts/PlatformTexts.h"

namespace {

int64_t FileSize(int fd) {
    struct stat info;
    return fstat(fd, &info) == 0 ? static_cast<int64_t>(info.st_size) : 0;
}

// Characters before the line end; a byte count that claims more than this is
// not followed past the line.
int TextLength(const char* line) {
    int length = 0;
    while (length < LineBufferSize && line[length] != '\0' && line[length] != '\r' &&
           line[length] != '\n')
        ++length;
    return length;
}

// Only S9 ends the loader; every other line is read as an S3 record.
bool EndsLoader(const char* line) {
    return line[0] == 'S' && line[1] == '9';
}

// One DSP download: the loader, then the pages of the object file.
class TDspDownload {
  public:
    TDspDownload(TCommLink& link, TTransferObserver& observer)
        : m_Transfer(link, observer, DspTransferPolicy), m_Observer(observer) {}

    TTransferFailure Run(std::FILE* loaderFile, int objectFd, const std::string& pageDirectory) {
        if (DownloadLoader(loaderFile))
            DownloadPages(objectFd, pageDirectory);
        m_Transfer.ReportFailure();
        return m_Transfer.Failure();
    }

  private:
    void FailWith(const TOperatorText& problem) {
        TTransferFailure failure;
        failure.Kind = fkFile;
        failure.Problem = problem;
        m_Transfer.Fail(failure);
    }

    bool DownloadLoader(std::FILE* loaderFile) {
        m_Transfer.EnterPhase(dpLoader);
        // Found before the loader is announced, the radio gets none of it.
        if (const int overlong = FirstOverlongLine(loaderFile, EndsLoader)) {
            m_Transfer.Fail(RecordTooLong(Text(otImageLoader), overlong));
            return false;
        }
        m_Transfer.StartProgress(FileSize(fileno(loaderFile)) / 4 + 64, Text(otImageLoader));
        if (!m_Transfer.Announce(miCodeDownloadStart, Text(otImageLoader)))
            return false;
        m_Observer.ShowStep({tsDownloadingLoader, Text(otDownloadingDspLoader)});

        int lineNumber = 0;
        while (m_Transfer.Ok()) {
            const TReadResult read = ReadLine(loaderFile, m_Line);
            if (read == rdEnd)
                break;
            ++lineNumber;
            if (read == rdTooLong) {
                m_Transfer.Fail(RecordTooLong(Text(otImageLoader), lineNumber));
                return false;
            }
            if (EndsLoader(m_Line))
                break;
            m_Transfer.CountProgress(4);
            const int length = TextLength(m_Line);
            const int dataChars = 2 * (HexToInt(m_Line + 2, std::clamp(length - 2, 0, 2)) - 5);
            for (int offset = 0; offset < dataChars && 12 + offset + 4 <= length && m_Transfer.Ok();
                 offset += 4)
                m_Transfer.AppendWord(DataWordAt(m_Line, 12 + offset));
        }
        if (m_Transfer.Ok()) {
            m_Transfer.FinishImage();
            m_Transfer.Send(miDownloadEnd);
        }
        m_Transfer.FailFromLink(Text(otWhereEnd, {Text(otImageLoader)}));
        return m_Transfer.Ok();
    }

    void SendPageBytes(int count) {
        // An odd length only comes from raw data cut short by the end of the
        // object file; the missing high byte reads as zero like any uncovered byte.
        if (count % 2 != 0)
            m_Piece[count] = 0;
        for (int i = 0; i < count && m_Transfer.Ok(); i += 2)
            m_Transfer.AppendWord(static_cast<uint16_t>(m_Piece[i] + 256 * m_Piece[i + 1]));
    }

    bool ReadPagePiece(int fd, int64_t position, int count, int page) {
        int done = 0;
        while (done < count) {
            const ssize_t got = pread(fd, m_Piece + done, static_cast<size_t>(count - done),
                                      static_cast<off_t>(position + done));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0) {
                const TTextArgument reason = got < 0 ? TTextArgument(std::strerror(errno))
                                                     : TTextArgument(Text(otFileEndsEarly));
                FailWith(Text(otPageFileUnreadable, {m_Pages.Names[page], reason}));
                return false;
            }
            done += static_cast<int>(got);
        }
        return true;
    }

    // False when the page file does not give back what the paging wrote;
    // nothing more may then go to the radio as this page.
    bool SendPageFile(int fd, int seq, int page) {
        const int64_t size = FileSize(fd);
        if (size != m_Pages.Extent[page]) {
            FailWith(Text(otPageFileChanged, {m_Pages.Names[page]}));
            return false;
        }
        const std::vector<TTextArgument> pageCount = {std::to_string(seq),
                                                      std::to_string(m_Pages.UsedCount)};
        m_Transfer.StartProgress(size / 2 + 128, Text(otProgressPage, pageCount));
        m_Transfer.NameImage(Text(otImagePage, pageCount));
        m_Transfer.EnterPhase(dpDspPage, seq);
        m_Observer.ShowStep({tsDownloadingPage, Text(otDownloadingPage, pageCount)});

        int64_t done = 0;
        while (m_Transfer.Ok() && size - PieceBytes > done) {
            if (!ReadPagePiece(fd, done, PieceBytes, page))
                return false;
            SendPageBytes(PieceBytes);
            done += PieceBytes;
        }
        // After a failure the rest may exceed the buffer; nothing of it would be sent.
        if (m_Transfer.Ok()) {
            const int rest = static_cast<int>(size - done);
            if (!ReadPagePiece(fd, done, rest, page))
                return false;
            SendPageBytes(rest);
        }
        m_Transfer.FinishImage();
        return true;
    }

    void DownloadPages(int objectFd, const std::string& pageDirectory) {
        const int first = SectionTableStart(objectFd);
        const int count = SectionCount(objectFd);
        // The page files go on every way out, whatever they hold.
        struct TPageRemover {
            PageFileSet& pages;
            ~TPageRemover() { DeletePageFiles(pages); }
        } remover{m_Pages};
        if (!CreatePageFiles(m_Pages, pageDirectory)) {
            FailWith(m_Pages.Problem);
            return;
        }
        m_Observer.ShowStep({tsPreparing, Text(otPreparing)});

        // The radio makes room for the image once it is announced.
        m_Transfer.EnterPhase(dpDspPage, 1);
        m_Observer.FlashTouched();
        if (!m_Transfer.Announce(miDspImageStart, Text(otImageDsp)))
            return;
        m_Transfer.ResetProgress();

        const bool paged = PageSections(objectFd, first, count, m_Pages);
        ClosePageFiles(m_Pages);
        if (!paged) {
            FailWith(m_Pages.Problem);
            return;
        }

        int seq = 1;
        for (int p = 0; p < PageFileCount; ++p) {
            if (!m_Pages.Used[p])
                continue;
            m_Pages.Fds[p] = open(m_Pages.Names[p].c_str(), O_RDONLY | O_CLOEXEC);
            if (m_Pages.Fds[p] < 0) {
                FailWith(Text(otPageFileUnreadable, {m_Pages.Names[p], std::strerror(errno)}));
                return;
            }
            if (!SendPageFile(m_Pages.Fds[p], seq, p))
                return;
            // Also after a failed transfer: the radio closes the page on message 11.
            m_Transfer.Send(miPageEnd);
            m_Transfer.Await(
                miPageEndAck,
                Text(otWhereEnd, {Text(otImagePage,
                                       {std::to_string(seq), std::to_string(m_Pages.UsedCount)})}));
            if (!m_Transfer.Ok())
                return;
            ++seq;
        }
        m_Transfer.Send(miDownloadEnd);
        m_Transfer.FailOnMismatch();
        if (m_Transfer.Ok())
            m_Observer.ShowStep({tsFinished, Text(otDspDownloadFinished)});
    }

    TBlockTransfer m_Transfer;
    TTransferObserver& m_Observer;
    PageFileSet m_Pages;
    char m_Line[LineBufferSize] = {};
    uint8_t m_Piece[PieceBytes + 1] = {};
};

} // namespace

TTransferFailure DspDownload(TCommLink& link, std::FILE* loaderFile, int objectFd,
                             TTransferObserver& observer, const std::string& pageDirectory) {
    if (!AddWatchdog(link, DownloadWatchdogTicks))
        return LinkFailure(link, otDspDownload, Text(otWherePreparing));
    // The piece buffer is too large for the stack of a program with small threads.
    auto download = std::make_unique<TDspDownload>(link, observer);
    const TTransferFailure failure = download->Run(loaderFile, objectFd, pageDirectory);
    RemoveWatchdog(link);
    return failure;
}
