#include "dsp/DspDownload.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "download/DownloadSession.h"
#include "download/SRecord.h"
#include "dsp/DspPaging.h"

namespace {

constexpr int DspBlockByteCount = 130;

// Separate from the flash download's session, so a DSP download never
// disturbs its state.
DownloadSession DspSession;
// The radio's sum differed for at least one pair. The radio expects the
// transfer to go on regardless, so this only decides the outcome.
bool DspMismatch = false;
PageFileSet DspPages;
char LineBuffer[LineBufferSize];
uint8_t PageBuffer[PieceBytes];

void Status(const std::string& text) {
    if (DspSession.status)
        DspSession.status(DspSession.statusForm, text);
}

void SetBar(int64_t maximum) {
    if (!DspSession.progressBar)
        return;
    DspSession.progressBar->SetRange(0,
                                     static_cast<int32_t>(std::min<int64_t>(maximum, INT32_MAX)));
    DspSession.progressBar->SetPosition(0);
}

void Send(int id) {
    TLinkMessage message;
    BuildMessage(message, id, true);
    SendLinkMessage(*DspSession.link, message);
}

// Waits for `id` or a plain message 49; either counts, the reply is not examined.
TLinkMessage Await(int id) {
    TLinkMessage expected;
    TLinkMessage alternative;
    BuildMessage(expected, id, true);
    BuildMessage(alternative, 49, true);
    uint8_t whichReply = 0;
    TLinkMessage reply = ReceiveOneOf(*DspSession.link, expected, ReplyLength(id, true), false,
                                      alternative, ReplyLength(49, true), whichReply);
    DspSession.result = LinkResult(*DspSession.link);
    return reply;
}

void ResetBlock() {
    BuildMessage(DspSession.block, 48, true);
    DspSession.block.Count = DspBlockByteCount;
    DspSession.fill = 2;
}

void ShowDspError(TLinkResult result) {
    if (result == lrNoResponse)
        Status("Communication problem during DSP download.");
    else if (result == lrCancelled)
        Status("DSP download timed out or canceled by user.");
}

// Only S9 ends the loader; every other line is read as an S3 record.
bool EndsLoader(const char* line) {
    return line[0] == 'S' && line[1] == '9';
}

void ShowOverlongLine(int lineNumber) {
    Status("Loader file has a record too long to send (line " + std::to_string(lineNumber) + ").");
}

void FlushDspBlock() {
    DownloadSession& s = DspSession;
    if (s.result != lrOk || s.fill < DspBlockByteCount)
        return;
    SendLinkMessage(*s.link, s.block);
    if (s.secondOfPair) {
        const TLinkMessage reply = Await(3);
        if (s.result != lrOk)
            return;
        // Message 49 carries no sum; -1 can never equal a 16-bit sum, so it
        // counts as a mismatch instead of comparing whatever the buffer holds.
        const int32_t radioSum = reply.Count >= 4 ? reply.Bytes[2] * 256 + reply.Bytes[3] : -1;
        if (radioSum == s.sum) {
            Send(6);
        } else {
            Send(7);
            DspMismatch = true;
        }
    }
    Await(8);
    if (s.result != lrOk)
        return;
    if (s.secondOfPair) {
        s.secondOfPair = false;
        s.sum = 0;
    } else {
        s.secondOfPair = true;
    }
    ResetBlock();
    s.progress += 64;
    if (s.progressBar)
        s.progressBar->SetPosition(s.progress);
}

void AddDspWord(uint16_t word) {
    DownloadSession& s = DspSession;
    FlushDspBlock();
    if (s.result != lrOk)
        return;
    s.block.Bytes[s.fill] = static_cast<uint8_t>(word & 0xFF);
    s.block.Bytes[s.fill + 1] = static_cast<uint8_t>(word >> 8);
    s.fill += 2;
    s.sum = static_cast<uint16_t>(s.sum + word);
}

void FinishDspBlocks() {
    DownloadSession& s = DspSession;
    while (s.result == lrOk && s.fill < DspBlockByteCount)
        AddDspWord(DspFillerWord);
    FlushDspBlock();
    if (s.secondOfPair) {
        while (s.result == lrOk && s.fill < DspBlockByteCount)
            AddDspWord(DspFillerWord);
        FlushDspBlock();
    }
}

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

TLinkResult DspLoaderDownload(std::FILE* loaderFile) {
    DownloadSession& s = DspSession;
    // Found before the loader is announced, the radio gets none of it.
    if (const int overlong = FirstOverlongLine(loaderFile, EndsLoader)) {
        ShowOverlongLine(overlong);
        s.result = lrRecordTooLong;
        return s.result;
    }
    SetBar(FileSize(fileno(loaderFile)) / 4 + 64);
    s.progress = 0;

    Send(47);
    Await(8);
    if (s.result != lrOk) {
        ShowDspError(s.result);
        return s.result;
    }
    s.sum = 0;
    s.secondOfPair = false;
    ResetBlock();
    Status("Downloading Loader code...");

    int lineNumber = 0;
    while (s.result == lrOk) {
        const TReadResult read = ReadLine(loaderFile, LineBuffer);
        if (read == rdEnd)
            break;
        ++lineNumber;
        if (read == rdTooLong) {
            ShowOverlongLine(lineNumber);
            s.result = lrRecordTooLong;
            return s.result;
        }
        if (EndsLoader(LineBuffer))
            break;
        s.progress += 4;
        const int length = TextLength(LineBuffer);
        const int dataChars = 2 * (HexToInt(LineBuffer + 2, std::clamp(length - 2, 0, 2)) - 5);
        for (int offset = 0; offset < dataChars && 12 + offset + 4 <= length && s.result == lrOk;
             offset += 4)
            AddDspWord(DataWordAt(LineBuffer, 12 + offset));
    }
    if (s.result == lrOk) {
        FinishDspBlocks();
        Send(5);
    }
    s.result = LinkResult(*s.link);
    if (s.result != lrOk) {
        ShowDspError(s.result);
        return s.result;
    }
    return lrOk;
}

void SendPageBytes(int count) {
    // An odd length only comes from raw data cut short by the end of the
    // object file; the missing high byte reads as zero like any uncovered byte.
    if (count % 2 != 0)
        PageBuffer[count] = 0;
    for (int i = 0; i < count && DspSession.result == lrOk; i += 2)
        AddDspWord(static_cast<uint16_t>(PageBuffer[i] + 256 * PageBuffer[i + 1]));
}

bool ReadPagePiece(int fd, int64_t position, int count, int page) {
    int done = 0;
    while (done < count) {
        const ssize_t got = pread(fd, PageBuffer + done, static_cast<size_t>(count - done),
                                  static_cast<off_t>(position + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            const std::string reason = got < 0 ? std::strerror(errno) : "file ends early";
            Status("DSP download failed: cannot read page file " + DspPages.Names[page] + " (" +
                   reason + ").");
            return false;
        }
        done += static_cast<int>(got);
    }
    return true;
}

// False when the page file does not give back what the paging wrote; the
// status line then says so and nothing more may go to the radio as this page.
bool SendPageFile(int fd, int seq, int page) {
    DownloadSession& s = DspSession;
    const int64_t size = FileSize(fd);
    if (size != DspPages.Extent[page]) {
        Status("DSP download failed: page file " + DspPages.Names[page] +
               " does not hold the page that was written.");
        return false;
    }
    SetBar(size / 2 + 128);
    s.progress = 0;
    Status("Downloading page " + std::to_string(seq) + " of " + std::to_string(DspPages.UsedCount) +
           " from input DSP file ...");

    int64_t done = 0;
    while (s.result == lrOk && size - PieceBytes > done) {
        if (!ReadPagePiece(fd, done, PieceBytes, page))
            return false;
        SendPageBytes(PieceBytes);
        done += PieceBytes;
    }
    // After a failure the rest may exceed the buffer; nothing of it would be sent.
    if (s.result == lrOk) {
        const int rest = static_cast<int>(size - done);
        if (!ReadPagePiece(fd, done, rest, page))
            return false;
        SendPageBytes(rest);
    }
    FinishDspBlocks();
    return true;
}

// Ends the page phase early: the page files go, whatever they hold.
TLinkResult AbandonPages(TLinkResult result) {
    DeletePageFiles(DspPages);
    DspSession.result = result;
    return result;
}

TLinkResult DspPageDownload(int objectFd, const std::string& pageDirectory) {
    DownloadSession& s = DspSession;
    const int first = SectionTableStart(objectFd);
    const int count = SectionCount(objectFd);
    if (!CreatePageFiles(DspPages, pageDirectory)) {
        Status(DspPages.Error);
        return AbandonPages(lrCancelled);
    }
    Status("Preparing to download ...");

    s.result = lrOk;
    Send(1);
    Await(8);
    if (s.result != lrOk) {
        ShowDspError(s.result);
        return AbandonPages(s.result);
    }
    s.sum = 0;
    s.secondOfPair = false;
    ResetBlock();
    s.progress = 0;
    if (s.progressBar)
        s.progressBar->SetPosition(0);

    const bool paged = PageSections(objectFd, first, count, DspPages);
    ClosePageFiles(DspPages);
    if (!paged) {
        Status(DspPages.Error);
        return AbandonPages(lrCancelled);
    }

    int seq = 1;
    for (int p = 0; p < PageFileCount; ++p) {
        if (!DspPages.Used[p])
            continue;
        DspPages.Fds[p] = open(DspPages.Names[p].c_str(), O_RDONLY | O_CLOEXEC);
        if (DspPages.Fds[p] < 0) {
            Status("DSP download failed: cannot read page file " + DspPages.Names[p] + " (" +
                   std::strerror(errno) + ").");
            return AbandonPages(lrCancelled);
        }
        if (!SendPageFile(DspPages.Fds[p], seq, p))
            return AbandonPages(lrCancelled);
        // Also after a failed transfer: the radio closes the page on message 11.
        Send(11);
        Await(4);
        if (s.result != lrOk) {
            ShowDspError(s.result);
            return AbandonPages(s.result);
        }
        ++seq;
    }
    Send(5);
    DeletePageFiles(DspPages);
    if (DspMismatch) {
        Status("DSP download failed: the radio reported a checksum mismatch.");
        s.result = lrCancelled;
        return lrCancelled;
    }
    Status("Download finished");
    return lrOk;
}

} // namespace

TLinkResult DspDownload(TCommLink& link, std::FILE* loaderFile, int objectFd,
                        TStatusCallback status, TBrantwickMainDispForm* statusForm,
                        const std::string& pageDirectory, TProgressBar* progressBar) {
    DownloadSession& s = DspSession;
    s.link = &link;
    s.status = status;
    s.statusForm = statusForm;
    s.progressBar = progressBar;
    DspMismatch = false;
    if (!AddWatchdog(link, DownloadWatchdogTicks)) {
        s.result = lrNoResponse;
        return lrNoResponse;
    }
    s.result = lrOk;
    s.result = DspLoaderDownload(loaderFile);
    if (s.result == lrOk)
        s.result = DspPageDownload(objectFd, pageDirectory);
    RemoveWatchdog(link);
    return s.result;
}
