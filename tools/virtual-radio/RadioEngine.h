#pragma once
#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "link/MessageCatalogue.h"
#include "tools/virtual-radio/RadioFrames.h"
#include "wiretrace/TraceReader.h"

// Times are nanoseconds on whatever monotonic clock the caller uses.
using TRadioTime = int64_t;

struct TRadioOptions {
    enum class TMode { Auto, Flash, Dsp };

    uint8_t FileFormat[2] = {1, 2};
    uint8_t DspVersion[3] = {1, 2, 3};
    uint8_t Controller[3] = {2, 0, 1};
    uint8_t HardwareRevision[3] = {1, 0, 0};
    uint8_t SerialNumber[8] = {0x0A, 0x00, 0xFF, 0x10, 0x01, 0x02, 0x03, 0x04};
    // 1.12 lets the sample firmware (boot 1.13) through the boot version check.
    uint8_t BootLoad[2] = {1, 12};
    uint8_t Tpx[2] = {3, 4};

    std::set<int> SilentOn;   // request ids left unanswered
    std::set<int> NegativeOn; // request ids answered with 51 (queries) or plain 49
    int64_t SilentAfter = -1; // frames received before going quiet
    int64_t HangupAfter = -1; // frames received before the line drops
    int WrongSumAt = 0;       // pair, 1-based, of every image (a DSP page counts as one)
    int VerifyFailAt = 0;     // pair, 1-based, of every flash image
    bool VerifyAddressGiven = false;
    uint32_t VerifyAddress = 0;
    int Noise = 0; // random bytes before each reply
    uint32_t Seed = 1;
    bool Echo = false;
    bool NakAnnounce = false;
    int64_t ReplyDelayNs = 0;
    bool Pacing = false;
    // A USB adapter between the radio and the host: it passes the radio's
    // bytes on when AdapterPacketBytes are buffered or when its free-running
    // timer of this period expires. 0: no adapter.
    int64_t AdapterLatencyNs = 0;
    bool ExitAfterEnd = false;
    // Keep every host frame with the length of its answer (Exchanges()).
    bool RecordExchanges = false;
    // Keep when each host frame arrived (FrameArrivals()).
    bool RecordFrameTimes = false;
    TMode Mode = TMode::Auto;
    std::string SaveDir; // empty: images are not written
    // Plays back a recorded session in place of the protocol: each host write
    // is answered with what the radio sent then.
    bool Replaying = false;
    std::vector<TReplayStep> Replay;
};

// A host write that was not the recorded one. Frame counts the recorded
// writes, 1-based; Line is the trace's (0 past its end).
struct TReplayMismatch {
    int64_t Frame = 0;
    int Line = 0;
    std::vector<uint8_t> Recorded;
    std::vector<uint8_t> Received;
};

// Bytes for the host and the earliest moment their first bit may go on the
// line. ByteTimeNs is the wire time of one byte at the rate they go out at.
struct TRadioOutput {
    TRadioTime NotBefore = 0;
    TRadioTime ByteTimeNs = 0;
    std::vector<uint8_t> Bytes;
    bool IsReply = false; // a radio frame (with its noise), not an echo
    // Replies: the modelled moment the request's first byte went on the line.
    TRadioTime RequestStart = 0;
};

// What a USB adapter's bulk packet carries: 64 bytes less two of modem status.
constexpr int AdapterPacketBytes = 62;

struct TRadioViolation {
    int64_t Frame; // number of the host frame, 1-based
    std::string Text;
};

// A host frame as it arrived, and how many bytes the radio answered it with.
struct TRadioExchange {
    std::vector<uint8_t> Request;
    size_t ReplyBytes = 0;
};

// When a host frame's last byte was read, and its message id (-1 when it was
// not a known message).
struct TFrameArrival {
    TRadioTime At;
    int Id;
};

struct TSavedImage {
    std::string Name; // file name inside the save directory
    int64_t Bytes;
    int Resends;
};

// The radio's side of the protocol, without any transport: the caller feeds it
// the host's bytes with the time they were read and writes out what it returns.
class RadioEngine {
  public:
    explicit RadioEngine(TRadioOptions options);

    std::vector<TRadioOutput> Feed(const uint8_t* data, size_t count, TRadioTime now);
    // The last byte of a reply reached the host (turnaround latency starts here).
    void ReplyDelivered(TRadioTime when);
    void BytesSent(size_t count) { m_BytesSent += static_cast<int64_t>(count); }
    // The adapter held a reply's last byte `heldNs`; a round trip locked to
    // its timer predicts `predictedNs`.
    void AdapterHeld(TRadioTime heldNs, TRadioTime predictedNs) {
        ++m_AdapterReplies;
        m_AdapterHeldNs += heldNs;
        m_AdapterPredictedNs += predictedNs;
    }

    bool HangupDue() const { return m_HangupDue; }
    bool Finished() const { return m_Finished; }
    int32_t Baud() const { return m_Baud; }
    TRadioTime ByteTimeNs() const { return ByteTime(m_Baud); }
    static TRadioTime ByteTime(int32_t baud) { return 10'000'000'000LL / baud; }

    const std::vector<TRadioViolation>& Violations() const { return m_Violations; }
    const std::vector<TSavedImage>& Images() const { return m_Images; }
    const std::vector<int>& BaudCodes() const { return m_BaudCodes; }
    const std::vector<int64_t>& TurnaroundsNs() const { return m_Turnarounds; }
    const std::vector<TRadioExchange>& Exchanges() const { return m_Exchanges; }
    const std::vector<TFrameArrival>& FrameArrivals() const { return m_FrameArrivals; }
    int64_t FramesReceived() const { return m_FramesReceived; }
    int64_t FramesSent() const { return m_FramesSent; }
    int64_t UpdatesCompleted() const { return m_UpdatesCompleted; }

    const TReplayMismatch* ReplayMismatch() const {
        return m_MismatchFound ? &m_Mismatch : nullptr;
    }
    size_t ReplayAnswered() const { return m_Step; }

    std::string ReportJson() const;

  private:
    enum class TPhase { Idle, Image, BetweenImages, Pages };
    enum class TPairState { FirstBlock, SecondBlock, AwaitVerdict, AwaitResend };

    void OnFrame(HostFrameReader::TEvent event, const TLinkMessage& message);
    void OnMessage(int id, const TLinkMessage& message);
    void OnBlock(const TLinkMessage& message);
    void OnVerdict(bool hostSaysMatch);
    void OnEnd();
    void StartImage(bool pages);
    void AbortImage();
    bool KnownDsp() const;
    bool KnownFlash() const;
    void SaveUnit(const std::string& name);
    void Reply(int requestId, int replyId, const std::vector<uint8_t>& payload = {});
    void Violation(const std::string& text);
    void FeedReplay(uint8_t byte, TRadioTime now);
    void ReplayStepDone();

    TRadioOptions m_Options;
    HostFrameReader m_Reader;
    std::mt19937 m_Random;
    std::vector<TRadioOutput> m_Out;

    int32_t m_Baud = 19200;
    TRadioTime m_Now = 0;
    TRadioTime m_Arrival = 0;    // modelled end of the last host byte on the wire
    TRadioTime m_FrameStart = 0; // modelled start of the host frame being read
    bool m_BetweenFrames = true;
    bool m_ReplyEndPending = false;
    TRadioTime m_ReplyEnd = 0;

    TPhase m_Phase = TPhase::Idle;
    TPairState m_Pair = TPairState::FirstBlock;
    bool m_UpdateIsDsp = false; // the page phase was entered
    int m_ImageInUpdate = 0;    // 1 = loader, 2 = code of a flash update
    int m_PageNumber = 0;
    int m_PairNumber = 0;        // pairs finished or in progress in this unit
    bool m_WrongSumDone = false; // once per unit
    uint16_t m_ReportedSum = 0;
    uint16_t m_TrueSum = 0;
    int m_Resends = 0;
    int m_UnitResends = 0;
    uint8_t m_FirstBlock[128] = {};
    uint8_t m_SecondBlock[128] = {};
    std::vector<uint8_t> m_Unit; // the image or page being received
    // Found while the kind of update was still open; they count only if it
    // turns out to be a flash update.
    std::vector<TRadioViolation> m_Tentative;

    bool m_Finished = false;
    bool m_HangupDue = false;
    int64_t m_FramesReceived = 0;
    int64_t m_FramesSent = 0;
    int64_t m_BytesReceived = 0;
    int64_t m_BytesSent = 0;
    int64_t m_UpdatesCompleted = 0;
    int64_t m_AbortedUnits = 0;
    int64_t m_TotalResends = 0;
    std::vector<TRadioViolation> m_Violations;
    std::vector<TSavedImage> m_Images;
    std::vector<int> m_BaudCodes;
    std::vector<int64_t> m_Turnarounds;
    std::vector<TRadioExchange> m_Exchanges;
    std::vector<TFrameArrival> m_FrameArrivals;
    int m_FrameId = -1;                // of the frame just read
    std::vector<uint8_t> m_FrameBytes; // the frame being read, when recording
    std::vector<std::string> m_SaveErrors;
    int m_RequestCounts[64] = {};
    int64_t m_AdapterReplies = 0;
    TRadioTime m_AdapterHeldNs = 0;
    TRadioTime m_AdapterPredictedNs = 0;

    size_t m_Step = 0;                // recorded host writes answered
    std::vector<uint8_t> m_StepBytes; // of the write being read
    bool m_StepDiffers = false;
    bool m_MismatchFound = false;
    TReplayMismatch m_Mismatch;
};
