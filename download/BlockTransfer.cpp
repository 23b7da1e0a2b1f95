#include "download/BlockTransfer.h"

#include <string>
#include <sys/stat.h>

#include "download/DownloadSession.h"
#include "download/SRecord.h"

namespace {

constexpr int AnnounceId = 47;
constexpr int AckId = 8;
constexpr int VerifyFailureId = 49;
constexpr int BlockId = 48;
constexpr int PairSumId = 3;
constexpr int SumMatchId = 6;
constexpr int SumMismatchId = 7;
constexpr int EndImageId = 5;
constexpr int VerifyAddressBytes = 4;
constexpr int ProgressPerBlock = 64;

DownloadSession Session;

TLinkMessage Message(int id) {
    TLinkMessage message;
    BuildMessage(message, id, true);
    return message;
}

void Send(int id) {
    SendLinkMessage(*Session.link, Message(id));
}

void ShowStatus(const std::string& text) {
    if (Session.status)
        Session.status(Session.statusForm, text);
}

void ResetBlock() {
    BuildMessage(Session.block, BlockId, true);
    Session.block.Count = BlockByteCount;
    Session.fill = 2;
}

// Waits for message 8 or for message 49 with `extraB` payload bytes.
TLinkMessage AwaitAckOr49(int extraB, uint8_t& which) {
    which = 0;
    const TLinkMessage reply =
        ReceiveOneOf(*Session.link, Message(AckId), ReplyLength(AckId, true), false,
                     Message(VerifyFailureId), ReplyLength(VerifyFailureId, true) + extraB, which);
    Session.result = LinkResult(*Session.link);
    return reply;
}

void ReportDownloadError(TLinkResult result) {
    switch (result) {
    case lrNoResponse:
        ShowStatus("Communication problem during code download.");
        break;
    case lrCancelled:
        ShowStatus("Code download timed out or canceled by user.");
        break;
    default:
        break;
    }
}

void ReportOverlongLine(bool isApplication, int lineNumber) {
    ShowStatus(std::string(isApplication ? "Code" : "Loader") +
               " file has a record too long to send (line " + std::to_string(lineNumber) + ").");
}

void ReportVerifyFailure(const uint8_t* address) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text = "Flash Verify failed at address: 0x";
    for (int i = 0; i < VerifyAddressBytes; ++i) {
        text += digits[address[i] >> 4];
        text += digits[address[i] & 0x0F];
    }
    ShowStatus(text);
}

void FlushFullBlock() {
    if (Session.result != lrOk || Session.fill < BlockByteCount)
        return;
    SendLinkMessage(*Session.link, Session.block);

    bool mismatched = false;
    if (Session.secondOfPair) {
        uint8_t which = 0;
        const TLinkMessage reply =
            ReceiveOneOf(*Session.link, Message(PairSumId), ReplyLength(PairSumId, true), false,
                         Message(VerifyFailureId), ReplyLength(VerifyFailureId, true), which);
        Session.result = LinkResult(*Session.link);
        if (Session.result != lrOk)
            return;
        // Message 49 carries no sum: -1 can never equal a 16-bit sum, so such
        // a pair counts as mismatched.
        const int32_t radioSum = which == 1 ? -1 : reply.Bytes[2] * 256 + reply.Bytes[3];
        mismatched = radioSum != Session.sum;
        Send(mismatched ? SumMismatchId : SumMatchId);
    }

    int resends = 0;
    for (;;) {
        uint8_t which = 0;
        const TLinkMessage reply = AwaitAckOr49(VerifyAddressBytes, which);
        if (Session.result != lrOk)
            return;
        if (!Session.secondOfPair)
            break;
        if (which == 1) {
            ReportVerifyFailure(reply.Bytes + 2);
            Session.result = lrVerifyFailed;
            return;
        }
        if (!mismatched)
            break;
        // The block buffer still holds the pair's second block.
        SendLinkMessage(*Session.link, Session.block);
        if (++resends == BlockResendLimit) {
            Session.result = lrCancelled;
            return;
        }
    }

    if (Session.secondOfPair) {
        Session.secondOfPair = false;
        Session.sum = 0;
    } else {
        Session.secondOfPair = true;
    }
    ResetBlock();
    Session.progress += ProgressPerBlock;
    if (Session.progressBar)
        Session.progressBar->SetPosition(Session.progress);
}

void AppendWord(uint16_t word) {
    FlushFullBlock();
    if (Session.result != lrOk)
        return;
    Session.block.Bytes[Session.fill] = static_cast<uint8_t>(word & 0xFF);
    Session.block.Bytes[Session.fill + 1] = static_cast<uint8_t>(word >> 8);
    Session.fill += 2;
    Session.sum = static_cast<uint16_t>(Session.sum + word);
}

void FillAndFlush() {
    while (Session.result == lrOk && Session.fill < BlockByteCount)
        AppendWord(FillerWord);
    FlushFullBlock();
}

// Every image goes out as whole pairs of blocks.
void FinishImage() {
    FillAndFlush();
    if (Session.secondOfPair)
        FillAndFlush();
}

long FileSize(std::FILE* file) {
    struct stat info;
    if (fstat(fileno(file), &info) != 0)
        return 0;
    return static_cast<long>(info.st_size);
}

} // namespace

void BeginDownloadSession(TCommLink& link, TStatusCallback status,
                          TBrantwickMainDispForm* statusForm, TProgressBar* progressBar) {
    Session.link = &link;
    Session.status = status;
    Session.statusForm = statusForm;
    Session.progressBar = progressBar;
    Session.result = lrOk;
}

TLinkResult DownloadImage(std::FILE* file, bool isApplication) {
    // Found before the image is announced, the radio gets none of it.
    if (const int overlong = FirstOverlongLine(file, IsEndRecord)) {
        ReportOverlongLine(isApplication, overlong);
        Session.result = lrRecordTooLong;
        return Session.result;
    }
    Session.progress = 0;
    if (Session.progressBar) {
        Session.progressBar->SetRange(0, static_cast<int32_t>(FileSize(file) / 4 + 64));
        Session.progressBar->SetPosition(0);
    }

    Send(AnnounceId);
    uint8_t which = 0;
    // Either reply lets the download begin.
    AwaitAckOr49(0, which);
    if (Session.result != lrOk) {
        ReportDownloadError(Session.result);
        return Session.result;
    }

    Session.sum = 0;
    Session.secondOfPair = false;
    ResetBlock();
    ShowStatus(std::string("Downloading ") + (isApplication ? "Application " : "Loader ") +
               "code ...");

    char line[LineBufferSize];
    uint16_t words[MaxRecordWords];
    TRecordKind kind = rkOther;
    int lineNumber = 0;
    while (Session.result == lrOk) {
        const TReadResult read = NextDataRecord(file, line, kind, lineNumber);
        if (read == rdEnd)
            break;
        if (read == rdTooLong) {
            ReportOverlongLine(isApplication, lineNumber);
            Session.result = lrRecordTooLong;
            return Session.result;
        }
        Session.progress += RecordLayout[kind].ProgressWeight;
        const int count = RecordDataWords(line, words);
        for (int i = 0; i < count && Session.result == lrOk; ++i)
            AppendWord(words[i]);
    }

    if (Session.result == lrOk) {
        FinishImage();
        Send(EndImageId);
    }
    if (Session.result == lrVerifyFailed)
        return Session.result;
    if (Session.result != lrOk) {
        ReportDownloadError(Session.result);
        return Session.result;
    }
    // A Stop that landed while message 5 was queued.
    Session.result = LinkResult(*Session.link);
    if (Session.result != lrOk)
        ReportDownloadError(Session.result);
    return Session.result;
}
