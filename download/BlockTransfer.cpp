/*
 * Sends images to the radio as pairs of 130-byte blocks, with a policy that sets flash and DSP
 * downloads apart. DownloadImage turns S-records into words and AppendWord packs them into the
 * block buffer. FlushFullBlock sends a full block, compares sums after the second of a pair and
 * waits for the acknowledgement. These steps share the fill position, the pair state and one
 * failure, which the loops test through Ok(). Announce or BeginImage must come between images,
 * because sum and pair state carry over otherwise.
 */
#include "download/BlockTransfer.h"

#include <algorithm>
#include <climits>
#include <sys/stat.h>

#include "download/DownloadTexts.h"
#include "download/SRecord.h"
#include "texts/PlatformTexts.h"

namespace {

constexpr int VerifyAddressBytes = 4;
// One unit for each word: data fills bytes 2 to 129 of a block, which is 128 bytes or 64 words.
constexpr int ProgressPerBlock = 64;

TLinkMessage Message(TMessageId id) {
    TLinkMessage message;
    BuildMessage(message, id, true);
    return message;
}

// Gives 0 when the size cannot be read; only the progress range depends on it. The file position
// is not moved.
long FileSize(std::FILE* file) {
    struct stat info;
    if (fstat(fileno(file), &info) != 0)
        return 0;
    return static_cast<long>(info.st_size);
}

} // namespace

TBlockTransfer::TBlockTransfer(TCommLink& link, TTransferObserver& observer,
                               const TBlockTransferPolicy& policy)
    : m_Link(link), m_Observer(observer), m_Policy(policy) {
    ResetBlock();
}

// The outcome of the send is not looked at here; it surfaces at the next FailFromLink.
void TBlockTransfer::Send(TMessageId id) {
    SendLinkMessage(m_Link, Message(id));
}

TLinkMessage TBlockTransfer::Await(TMessageId id, const TOperatorText& where) {
    uint8_t which = 0;
    const TLinkMessage reply =
        ReceiveOneOf(m_Link, Message(id), ReplyLength(id, true), false, Message(miDownloadNegative),
                     ReplyLength(miDownloadNegative, true), which);
    FailFromLink(where);
    return reply;
}

TLinkMessage TBlockTransfer::AwaitAck(uint8_t& which) {
    which = 0;
    // Lengthens only the expected 49, so that FlushFullBlock finds the address in bytes 2 to 5 of
    // the reply.
    const int extra = m_Policy.NegativeCarriesVerifyAddress ? VerifyAddressBytes : 0;
    const TLinkMessage reply = ReceiveOneOf(
        m_Link, Message(miAcknowledge), ReplyLength(miAcknowledge, true), false,
        Message(miDownloadNegative), ReplyLength(miDownloadNegative, true) + extra, which);
    FailFromLink(PairWhere());
    return reply;
}

void TBlockTransfer::FailFromLink(const TOperatorText& where) {
    if (Ok() && LinkResult(m_Link) != lrOk)
        m_Failure = Phased(LinkFailure(m_Link, m_Policy.Download, where));
}

TOperatorText TBlockTransfer::PairWhere() const {
    // m_Pairs counts finished pairs, so the one under way is one higher: with none finished the
    // text names pair 1.
    return Text(otWherePair, {m_Image, std::to_string(m_Pairs + 1)});
}

TTransferFailure TBlockTransfer::PairFailure(TFailureKind kind) const {
    TTransferFailure failure;
    failure.Kind = kind;
    failure.Download = m_Policy.Download;
    failure.Where = PairWhere();
    return Phased(failure);
}

TTransferFailure TBlockTransfer::Phased(TTransferFailure failure) const {
    // dpBeforeDownload doubles as "no phase given". A failure already stamped with a later phase
    // keeps it, so the first mismatch still names its own phase when FailOnMismatch passes it
    // through here again.
    if (failure.Phase == dpBeforeDownload) {
        failure.Phase = m_Phase;
        failure.Page = m_Page;
    }
    return failure;
}

bool TBlockTransfer::Announce(TMessageId announce, const TOperatorText& imageName) {
    m_Image = imageName;
    Send(announce);
    Await(miAcknowledge, Text(otWhereStart, {imageName}));
    if (!Ok())
        return false;
    BeginImage(imageName);
    return true;
}

// m_Mismatched and m_FirstMismatch are left alone, so a mismatch in one image still counts after
// the next has begun.
void TBlockTransfer::BeginImage(const TOperatorText& imageName) {
    m_Image = imageName;
    m_Sum = 0;
    m_SecondOfPair = false;
    m_Pairs = 0;
    ResetBlock();
}

void TBlockTransfer::ResetBlock() {
    BuildMessage(m_Block, miDataBlock, true);
    m_Block.Count = BlockByteCount;
    // Data starts at byte 2. From there m_Fill moves in steps of two and lands exactly on
    // BlockByteCount.
    m_Fill = 2;
}

void TBlockTransfer::FlushFullBlock() {
    // A block that is not full is left as it is, which lets AppendWord call this before every
    // word.
    if (!Ok() || m_Fill < BlockByteCount)
        return;
    SendLinkMessage(m_Link, m_Block);

    bool mismatched = false;
    if (m_SecondOfPair) {
        uint8_t which = 0;
        const TLinkMessage reply = ReceiveOneOf(
            m_Link, Message(miChecksumReport), ReplyLength(miChecksumReport, true), false,
            Message(miDownloadNegative), ReplyLength(miDownloadNegative, true), which);
        FailFromLink(PairWhere());
        if (!Ok())
            return;
        // Message 49 carries no sum: -1 can never equal a 16-bit sum, so such
        // a pair counts as mismatched.
        const int32_t radioSum = which == 1 ? -1 : reply.Bytes[2] * 256 + reply.Bytes[3];
        // The radio's sum comes high byte first: 12 and 34 hex give 0x1234. m_Sum covers both
        // blocks, as it is cleared only when a pair is complete.
        mismatched = radioSum != m_Sum;
        Send(mismatched ? miChecksumMismatch : miChecksumConfirmed);
        // Later mismatches do not overwrite the first, which is the one FailOnMismatch reports.
        if (mismatched && !m_Mismatched) {
            m_Mismatched = true;
            m_FirstMismatch = PairFailure(fkChecksum);
        }
    }

    int resends = 0;
    for (;;) {
        uint8_t which = 0;
        const TLinkMessage reply = AwaitAck(which);
        if (!Ok())
            return;
        // After the first block of a pair, and throughout a DSP download, either answer lets the
        // transfer go on.
        if (!m_SecondOfPair || !m_Policy.NegativeCarriesVerifyAddress)
            break;
        if (which == 1) {
            const uint8_t* a = reply.Bytes + 2;
            m_Failure = PairFailure(fkVerify);
            // High byte first: 00 01 20 00 gives 0x00012000. The casts keep a top byte of 80 hex
            // or more from being shifted into the sign bit of an int.
            m_Failure.Address = static_cast<uint32_t>(a[0]) << 24 |
                                static_cast<uint32_t>(a[1]) << 16 |
                                static_cast<uint32_t>(a[2]) << 8 | a[3];
            return;
        }
        if (!mismatched || !m_Policy.ResendOnMismatch)
            break;
        // The block buffer still holds the pair's second block.
        SendLinkMessage(m_Link, m_Block);
        ++m_Link.Resends;
        // The local count is for this pair alone, while the link's counter runs on. With a limit
        // of 4, the fourth resend ends the transfer without waiting for another answer.
        if (++resends == BlockResendLimit) {
            m_Failure = PairFailure(fkChecksum);
            m_Failure.Resends = resends;
            return;
        }
    }

    if (m_SecondOfPair) {
        m_SecondOfPair = false;
        m_Sum = 0;
        ++m_Pairs;
    } else {
        m_SecondOfPair = true;
    }
    ResetBlock();
    AddProgress(ProgressPerBlock);
}

void TBlockTransfer::AppendWord(uint16_t word) {
    FlushFullBlock();
    if (!Ok())
        return;
    // Low byte first, so 0x1234 is stored as 34 12.
    m_Block.Bytes[m_Fill] = static_cast<uint8_t>(word & 0xFF);
    m_Block.Bytes[m_Fill + 1] = static_cast<uint8_t>(word >> 8);
    m_Fill += 2;
    // Wraps at 16 bits to match the two-byte sum the radio reports: 0xFFFF plus 2 gives 1.
    m_Sum = static_cast<uint16_t>(m_Sum + word);
}

void TBlockTransfer::FinishImage() {
    // Every image goes out as whole pairs of blocks.
    for (int half = 0; half < 2; ++half) {
        // With 10 words, the first pass pads 54 and the second sends a block of filler alone. With
        // 70 words the first pass completes the pair, so the second stops here. Exactly 128 words
        // need no padding, because AppendWord leaves a full block unsent until another word comes.
        if (half == 1 && !m_SecondOfPair)
            break;
        while (Ok() && m_Fill < BlockByteCount)
            AppendWord(m_Policy.Filler);
        FlushFullBlock();
    }
}

void TBlockTransfer::StartProgress(int64_t maximum, const TOperatorText& label) {
    m_Observer.SetProgressLabel(label);
    m_Progress = 0;
    m_Observer.SetProgressRange(0, static_cast<int32_t>(std::min<int64_t>(maximum, INT32_MAX)));
    m_Observer.SetProgressPosition(0);
}

void TBlockTransfer::ResetProgress() {
    m_Progress = 0;
    m_Observer.SetProgressPosition(0);
}

void TBlockTransfer::AddProgress(int32_t amount) {
    m_Progress += amount;
    m_Observer.SetProgressPosition(m_Progress);
}

void TBlockTransfer::Fail(const TTransferFailure& failure) {
    if (!Ok())
        return;
    m_Failure = Phased(failure);
    // Failures built outside the class, such as RecordTooLong, do not set the download themselves.
    if (m_Failure.Download == otNone)
        m_Failure.Download = m_Policy.Download;
}

void TBlockTransfer::FailOnMismatch() {
    // A transfer that has already failed keeps its own failure, because Fail ignores later ones.
    if (m_Mismatched)
        Fail(m_FirstMismatch);
}

void TBlockTransfer::ReportFailure() {
    if (Ok() || m_Reported)
        return;
    m_Reported = true;
    TStepEvent event{tsFailed, FailureMessage(m_Failure)};
    event.Failure = m_Failure;
    m_Observer.ShowStep(event);
}

TTransferFailure RecordTooLong(const TOperatorText& image, int lineNumber) {
    TTransferFailure failure;
    failure.Kind = fkFile;
    failure.Problem = Text(otRecordTooLong, {image, std::to_string(lineNumber)});
    return failure;
}

TTransferFailure DownloadImage(TBlockTransfer& transfer, std::FILE* file, bool isApplication) {
    const TOperatorText image = Text(isApplication ? otImageCode : otImageLoader);
    transfer.EnterPhase(isApplication ? dpCode : dpLoader);
    // Found before the image is announced, the radio gets none of it.
    if (const int overlong = FirstOverlongLine(file, IsEndRecord)) {
        transfer.Fail(RecordTooLong(image, overlong));
        transfer.ReportFailure();
        return transfer.Failure();
    }
    // Four hex digits make one word, hence a quarter of the file size; the extra 64 leaves room
    // for padding. A 40000-byte file gives a maximum of 10064.
    transfer.StartProgress(FileSize(file) / 4 + 64, image);
    if (!transfer.Announce(miCodeDownloadStart, image)) {
        transfer.ReportFailure();
        return transfer.Failure();
    }
    transfer.Observer().ShowStep(
        {isApplication ? tsDownloadingCode : tsDownloadingLoader,
         Text(isApplication ? otDownloadingApplication : otDownloadingLoader)});

    char line[LineBufferSize];
    uint16_t words[MaxRecordWords];
    TRecordKind kind = rkOther;
    int lineNumber = 0;
    while (transfer.Ok()) {
        const TReadResult read = NextDataRecord(file, line, kind, lineNumber);
        if (read == rdEnd)
            break;
        if (read == rdTooLong) {
            // A file that could not be scanned ahead: the image ends without message 5.
            transfer.Fail(RecordTooLong(image, lineNumber));
            transfer.ReportFailure();
            return transfer.Failure();
        }
        // The weight stands for the characters around the data, a quarter unit each. An S1 line
        // with 32 data bytes and CR LF has 76 characters, or 19 units: 16 for its words and 3 for
        // the rest.
        transfer.CountProgress(RecordLayout[kind].ProgressWeight);
        const int count = RecordDataWords(line, words);
        for (int i = 0; i < count && transfer.Ok(); ++i)
            transfer.AppendWord(words[i]);
    }

    if (transfer.Ok()) {
        transfer.FinishImage();
        transfer.Send(miDownloadEnd);
    }
    // A Stop that landed while message 5 was queued.
    transfer.FailFromLink(Text(otWhereEnd, {image}));
    transfer.ReportFailure();
    return transfer.Failure();
}
