#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include "link/Comm.h"
#include "platform/TransferObserver.h"
#include "texts/PlatformTexts.h"

constexpr int BlockByteCount = 130;
constexpr int BlockResendLimit = 4;
constexpr uint16_t FillerWord = 0xFFFF;
constexpr uint16_t DspFillerWord = 0x2020;

// What tells the flash download and the DSP download apart in the exchange of
// blocks; everything else they share.
struct TBlockTransferPolicy {
    // Pads the last pair of an image.
    uint16_t Filler;
    // Flash: a pair whose sum differs goes again, up to BlockResendLimit
    // times, then the download fails. DSP: the radio expects the transfer to
    // go on; the mismatch only decides the outcome at the end.
    bool ResendOnMismatch;
    // Flash: a 49 awaited after a block carries 4 bytes, the address at which
    // the radio could not verify its flash. DSP: a plain 49 counts as an
    // acknowledgement.
    bool NegativeCarriesVerifyAddress;
    // otCodeDownload or otDspDownload, for the operator's texts.
    TTextId Download;
};

inline constexpr TBlockTransferPolicy FlashTransferPolicy{FillerWord, true, true, otCodeDownload};
inline constexpr TBlockTransferPolicy DspTransferPolicy{DspFillerWord, false, false, otDspDownload};

// One download's exchange of 130-byte blocks in pairs with the radio: the
// block being filled, the running sum of the pair, the pair state and the
// resends. Refers to the link and the observer; owns neither. The failure
// sticks: after the first one nothing more goes out.
class TBlockTransfer {
  public:
    TBlockTransfer(TCommLink& link, TTransferObserver& observer,
                   const TBlockTransferPolicy& policy);

    // Sends `announce` and waits for 8 or 49 (either lets the image begin),
    // then starts a fresh image called `imageName` in the operator's texts.
    bool Announce(TMessageId announce, const TOperatorText& imageName);
    void BeginImage(const TOperatorText& imageName);
    void AppendWord(uint16_t word);
    // Pads with the filler to whole pairs and sends what is left.
    void FinishImage();

    void Send(TMessageId id);
    // Waits for `id` or a plain 49; either counts. `where` names the wait
    // should the radio stay silent.
    TLinkMessage Await(TMessageId id, const TOperatorText& where);

    // The progress bar runs from 0 to `maximum` per image, named `label`;
    // every block adds 64.
    void StartProgress(int64_t maximum, const TOperatorText& label);
    void AddProgress(int32_t amount);
    // Back to 0 on the current range.
    void ResetProgress();
    // Counts toward the bar without moving it; the next block shows it.
    void CountProgress(int32_t amount) { m_Progress += amount; }
    // Renames the image in the operator's texts without touching the pair state.
    void NameImage(const TOperatorText& imageName) { m_Image = imageName; }
    // Where the update now is; every failure from here on says so.
    void EnterPhase(TDownloadPhase phase, int32_t page = 0) {
        m_Phase = phase;
        m_Page = page;
    }

    // Ends the transfer for a reason outside the link (a file that cannot
    // be read, a record too long to send).
    void Fail(const TTransferFailure& failure);
    // Ends the transfer when the link's last exchange did not go through;
    // `where` names what was under way.
    void FailFromLink(const TOperatorText& where);
    // Shows the failure's text on the status line, once.
    void ReportFailure();

    bool Ok() const { return !m_Failure.Failed(); }
    // fkNone while the transfer goes well.
    const TTransferFailure& Failure() const { return m_Failure; }
    // DSP: some pair's sum differed.
    bool Mismatched() const { return m_Mismatched; }
    // Ends a DSP transfer that ran to its end with a mismatch as a failure
    // at the first pair that differed.
    void FailOnMismatch();
    int32_t PairsSent() const { return m_Pairs; }

    TCommLink& Link() { return m_Link; }
    TTransferObserver& Observer() { return m_Observer; }

  private:
    void ResetBlock();
    void FlushFullBlock();
    // Waits for 8 or 49 (with the verify address when the policy says so).
    TLinkMessage AwaitAck(uint8_t& which);
    TOperatorText PairWhere() const;
    TTransferFailure PairFailure(TFailureKind kind) const;
    TTransferFailure Phased(TTransferFailure failure) const;

    TCommLink& m_Link;
    TTransferObserver& m_Observer;
    const TBlockTransferPolicy m_Policy;
    TLinkMessage m_Block;
    int32_t m_Fill = 2;
    uint16_t m_Sum = 0;
    bool m_SecondOfPair = false;
    int32_t m_Pairs = 0;
    int32_t m_Progress = 0;
    bool m_Mismatched = false;
    TTransferFailure m_FirstMismatch;
    TOperatorText m_Image;
    TDownloadPhase m_Phase = dpBeforeDownload;
    int32_t m_Page = 0;
    TTransferFailure m_Failure;
    bool m_Reported = false;
};

// Sends one flash S-record image, read on from the file's current position;
// the file is neither rewound nor closed. isApplication picks the image's
// name in the texts ("Application" / "Loader"). An image holding a line that
// cannot be read whole fails as RecordTooLong, on the status line too, and is
// then not announced.
TTransferFailure DownloadImage(TBlockTransfer& transfer, std::FILE* file, bool isApplication);
// The failure of an image holding a line too long for the reader.
TTransferFailure RecordTooLong(const TOperatorText& image, int lineNumber);
