/*
 * Plays the radio's end of a serial link for a host program, without doing any transport itself.
 * Feed takes the host's bytes one at a time, passes them through the frame reader, and each
 * finished frame is counted, checked and dispatched by message id. Two nested states steer the
 * transfer of images: the phase of the whole update, and the position within the current pair of
 * 128-byte blocks. Replies and echoes gather in m_Out, which Feed hands back with the times they
 * may start. Host mistakes are noted as violations, and many of them leave the session running. In
 * replay mode the protocol is bypassed and the input is compared byte by byte with a recording.
 */
#include "tools/virtual-radio/RadioEngine.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "link/FrameCodec.h"
#include "platform/Hex.h"

namespace {

// Everything the host may send, with the decoded length it must have.
struct THostMessage {
    int Id;
    // Counts the two opcode bytes too: the 130 of message 48 is 2 plus a block of 128, and the 3
    // of message 42 is 2 plus the rate code.
    int Length;
};
constexpr THostMessage HostMessages[] = {
    {42, 3}, {35, 2}, {30, 2},   {28, 2}, {26, 2}, {24, 2}, {56, 2}, {58, 2},
    {47, 2}, {1, 2},  {48, 130}, {6, 2},  {7, 2},  {5, 2},  {11, 2},
};

// Matches on the opcode pair alone; OnFrame checks the length afterwards, so that a known message
// of the wrong size gets its own report. The result points into the constant table and stays
// valid.
const THostMessage* FindHostMessage(const TLinkMessage& message) {
    if (message.Count < 2)
        return nullptr;
    for (const THostMessage& candidate : HostMessages) {
        // The lookup result is used as an index without a check, so each id in HostMessages must
        // exist in the catalogue.
        const TMessageSpec& spec = MessageCatalogue[FindMessageSpec(candidate.Id)];
        if (spec.FramedOp1 == message.Bytes[0] && spec.FramedOp2 == message.Bytes[1])
            return &candidate;
    }
    return nullptr;
}

// Lets Reply choose the negative answer: 51 for these ids, 49 for the rest.
bool IsQuery(int id) {
    return id == 35 || id == 30 || id == 28 || id == 26 || id == 24 || id == 56 || id == 58;
}

// 0 stands for an unknown code, such as 2. The caller tests for it before storing the rate,
// because ByteTime divides by it.
int32_t RateOfCode(int code) {
    switch (code) {
    case 0:
        return 9600;
    case 1:
        return 19200;
    case 3:
        return 38400;
    case 4:
        return 57600;
    case 5:
        return 115200;
    default:
        return 0;
    }
}

// Little-endian words of the pair, modulo 65536.
uint16_t PairSum(const uint8_t* first, const uint8_t* second) {
    uint16_t sum = 0;
    for (int i = 0; i < 128; i += 2) {
        // The bytes 34 12 add 0x1234. A block of all FF adds 65535 for each of its 64 words, which
        // leaves 65536 - 64 = 65472 if the other block is zero.
        sum = static_cast<uint16_t>(sum + first[i] + 256 * first[i + 1]);
        sum = static_cast<uint16_t>(sum + second[i] + 256 * second[i + 1]);
    }
    return sum;
}

std::string JsonString(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string Hex2(uint8_t a, uint8_t b) {
    return HexByte(a) + " " + HexByte(b);
}

} // namespace

// The seed is read from m_Options because the parameter has been moved from by then. This relies
// on m_Options being declared before m_Random in the class.
RadioEngine::RadioEngine(TRadioOptions options)
    : m_Options(std::move(options)), m_Random(m_Options.Seed) {
    if (m_Options.Replaying && !m_Options.Replay.empty())
        m_Baud = m_Options.Replay.front().HostBaud;
    // With no steps ReplayStepDone is never reached, so nothing later would set this.
    if (m_Options.Replaying && m_Options.Replay.empty())
        m_Finished = true;
}

std::vector<TRadioOutput> RadioEngine::Feed(const uint8_t* data, size_t count, TRadioTime now) {
    m_Out.clear();
    m_Now = now;
    for (size_t i = 0; i < count; ++i) {
        // Worked out anew for each byte, since a frame completed earlier in this buffer may have
        // changed the rate.
        const TRadioTime byteTime = ByteTime(m_Baud);
        // With pacing, bytes read together are spread out as the wire would carry them: at 19200 a
        // byte takes 520833 ns, so two bytes read at time 0 arrive at 520833 and 1041666. A later
        // read starts from its own time if the line has been idle.
        m_Arrival = m_Options.Pacing ? std::max(now, m_Arrival) + byteTime : now;
        ++m_BytesReceived;
        // Only the first start flag after a finished frame sets the start time; a repeated flag
        // does not move it.
        if (data[i] == StartFlag && m_BetweenFrames) {
            m_BetweenFrames = false;
            m_FrameStart = m_Options.Pacing ? m_Arrival - byteTime : now;
        }
        // One measurement per delivered reply: the flag is cleared at the first start flag, and a
        // start flag read before the reply's end adds no value.
        if (data[i] == StartFlag && m_ReplyEndPending) {
            m_ReplyEndPending = false;
            if (now >= m_ReplyEnd)
                m_Turnarounds.push_back(now - m_ReplyEnd);
        }
        if (m_Options.Echo && !m_HangupDue) {
            // On a shared line the host hears its own byte as it goes out.
            const TRadioTime start = m_Options.Pacing ? m_Arrival - byteTime : now;
            // Echoed bytes share one output as long as no reply has come between them and the byte
            // time is the same, which keeps their order relative to replies.
            if (!m_Out.empty() && !m_Out.back().IsReply && m_Out.back().ByteTimeNs == byteTime)
                m_Out.back().Bytes.push_back(data[i]);
            else
                m_Out.push_back({start, byteTime, {data[i]}, false});
        }
        if (m_Options.Replaying) {
            FeedReplay(data[i], now);
            continue;
        }
        if (m_Options.RecordExchanges && !m_BetweenFrames) {
            // A start flag begins the frame again, as the reader takes it.
            if (data[i] == StartFlag)
                m_FrameBytes.clear();
            m_FrameBytes.push_back(data[i]);
        }
        const HostFrameReader::TEvent event = m_Reader.Feed(data[i]);
        if (event != HostFrameReader::TEvent::None) {
            m_BetweenFrames = true;
            // Marks where this frame's own output begins, so that replies to earlier frames in the
            // same buffer are not counted for it.
            const size_t before = m_Out.size();
            // Stays -1 unless OnFrame accepts the frame as a known message of the right length.
            m_FrameId = -1;
            OnFrame(event, m_Reader.Message());
            if (m_Options.RecordFrameTimes)
                m_FrameArrivals.push_back({now, m_FrameId});
            if (m_Options.RecordExchanges) {
                size_t replyBytes = 0;
                for (size_t k = before; k < m_Out.size(); ++k)
                    replyBytes += m_Out[k].IsReply ? m_Out[k].Bytes.size() : 0;
                m_Exchanges.push_back({std::move(m_FrameBytes), replyBytes});
                // A moved-from vector has no guaranteed content, so it is emptied explicitly
                // before the next frame.
                m_FrameBytes.clear();
            }
        }
    }
    // Returning a member would copy it; the move avoids that, and the clear at the top of the next
    // call puts m_Out back into a known state.
    return std::move(m_Out);
}

// The frame reader runs alongside only to tell where a frame ends; the verdict comes from
// comparing bytes. After a mismatch or a hangup further input is ignored.
void RadioEngine::FeedReplay(uint8_t byte, TRadioTime now) {
    if (m_HangupDue || m_MismatchFound)
        return;
    const bool framed = m_Reader.Feed(byte) != HostFrameReader::TEvent::None;
    if (framed)
        m_BetweenFrames = true;
    // Stands in for the recorded write once the recording is used up, so that any further byte
    // counts as a difference. It must outlive the reference below.
    const std::vector<uint8_t> none;
    const std::vector<uint8_t>& recorded =
        m_Step < m_Options.Replay.size() ? m_Options.Replay[m_Step].Host : none;
    if (m_StepBytes.empty() && !m_Options.Pacing)
        m_FrameStart = now;
    // The size test comes first and keeps the index in range. Once set, the flag stays set, even
    // if later bytes match again.
    if (m_StepBytes.size() >= recorded.size() || recorded[m_StepBytes.size()] != byte)
        m_StepDiffers = true;
    m_StepBytes.push_back(byte);
    if (!m_StepDiffers) {
        // The answer is due as soon as the last recorded byte has matched, whether or not the
        // write was a frame.
        if (m_StepBytes.size() == recorded.size())
            ReplayStepDone();
        return;
    }
    // A differing frame is read to its end, so the report shows all of it;
    // a write that is not a frame, as far as the recorded one went.
    constexpr size_t MostShown = 1024;
    // The byte that ends a frame has already set m_BetweenFrames above, so it has to be counted as
    // inside by way of framed.
    const bool inFrame = !m_BetweenFrames || framed;
    if (framed || (!inFrame && m_StepBytes.size() >= recorded.size()) ||
        m_StepBytes.size() >= MostShown) {
        ++m_FramesReceived;
        m_MismatchFound = true;
        // m_Step counts the writes already matched: after three of them the differing one is
        // number 4.
        m_Mismatch.Frame = static_cast<int64_t>(m_Step) + 1;
        m_Mismatch.Line = m_Step < m_Options.Replay.size() ? m_Options.Replay[m_Step].Line : 0;
        m_Mismatch.Recorded = recorded;
        m_Mismatch.Received = std::move(m_StepBytes);
        m_StepBytes.clear();
        Violation("host frame differs from the recording");
        // Answers past a difference would be to another conversation.
        m_HangupDue = true;
    }
}

void RadioEngine::ReplayStepDone() {
    const TReplayStep& step = m_Options.Replay[m_Step];
    ++m_FramesReceived;
    m_StepBytes.clear();
    ++m_Step;
    // The count includes the current write, so a HangupAfter of 3 leaves the third write
    // unanswered, while a SilentAfter of 3 still answers it and goes quiet from the fourth.
    if (m_Options.HangupAfter >= 0 && m_FramesReceived >= m_Options.HangupAfter) {
        m_HangupDue = true;
        return;
    }
    const bool silent = m_Options.SilentAfter >= 0 && m_FramesReceived > m_Options.SilentAfter;
    if (!step.Reply.empty() && !silent) {
        TRadioOutput out;
        out.IsReply = true;
        // The reply goes out at its own recorded rate, which may differ from the rate the host
        // wrote at.
        out.ByteTimeNs = ByteTime(step.ReplyBaud);
        out.NotBefore = (m_Options.Pacing ? m_Arrival : m_Now) + m_Options.ReplyDelayNs;
        out.RequestStart = m_FrameStart;
        for (int i = 0; i < m_Options.Noise; ++i)
            out.Bytes.push_back(static_cast<uint8_t>(m_Random()));
        out.Bytes.insert(out.Bytes.end(), step.Reply.begin(), step.Reply.end());
        m_Out.push_back(std::move(out));
        ++m_FramesSent;
    }
    // The host changes the rate after the reply to its request for it.
    if (m_Step < m_Options.Replay.size()) {
        m_Baud = m_Options.Replay[m_Step].HostBaud;
    } else {
        m_Baud = step.ReplyBaud;
        m_Finished = true;
    }
}

// Arms one turnaround measurement, which Feed completes at the host's next start flag. A second
// call before that replaces the time.
void RadioEngine::ReplyDelivered(TRadioTime when) {
    m_ReplyEndPending = true;
    m_ReplyEnd = when;
}

// Stamps the text with the current frame count, so callers must have counted the frame first.
void RadioEngine::Violation(const std::string& text) {
    m_Violations.push_back({m_FramesReceived, text});
}

// Every frame is counted here, damaged ones included, since the hangup and silence limits and the
// violation numbers depend on the count. A frame refused below gets no reply.
void RadioEngine::OnFrame(HostFrameReader::TEvent event, const TLinkMessage& message) {
    ++m_FramesReceived;
    if (m_HangupDue)
        return;
    if (m_Options.HangupAfter >= 0 && m_FramesReceived >= m_Options.HangupAfter) {
        m_HangupDue = true;
        return;
    }
    if (event == HostFrameReader::TEvent::BadChecksum) {
        Violation("bad checksum");
        return;
    }
    if (event == HostFrameReader::TEvent::Malformed) {
        Violation("malformed frame (header, escape pair or size)");
        return;
    }
    const THostMessage* known = FindHostMessage(message);
    if (known == nullptr) {
        Violation("unknown opcode " + (message.Count >= 2 ? Hex2(message.Bytes[0], message.Bytes[1])
                                                          : std::string("(too short)")));
        return;
    }
    // The handlers read Bytes[2] or a whole 128-byte block without checking the length, so they
    // depend on this test.
    if (message.Count != known->Length) {
        Violation("message " + std::to_string(known->Id) + " with " +
                  std::to_string(message.Count) + " bytes instead of " +
                  std::to_string(known->Length));
        return;
    }
    // The array has 64 entries, so ids in HostMessages must stay below 64.
    ++m_RequestCounts[known->Id];
    m_FrameId = known->Id;
    OnMessage(known->Id, message);
}

void RadioEngine::OnMessage(int id, const TLinkMessage& message) {
    switch (id) {
    // No reply is sent. The new rate applies from the next byte on, even within the same buffer.
    case 42: {
        const int code = message.Bytes[2];
        m_BaudCodes.push_back(code);
        if (RateOfCode(code) == 0)
            Violation("unknown rate code " + std::to_string(code));
        else
            m_Baud = RateOfCode(code);
        // A host that gave up on an update starts its next session here.
        if (m_Phase == TPhase::Image || m_Phase == TPhase::Pages)
            AbortImage();
        m_Phase = TPhase::Idle;
        return;
    }
    case 35:
        // The two pointers are the begin and end of a range, here and in the queries below, so the
        // payload is the option's bytes.
        Reply(id, 36, {m_Options.FileFormat, m_Options.FileFormat + 2});
        return;
    case 30:
        Reply(id, 31, {m_Options.DspVersion, m_Options.DspVersion + 3});
        return;
    case 28:
        Reply(id, 29, {m_Options.Controller, m_Options.Controller + 3});
        return;
    case 26:
        Reply(id, 27, {m_Options.HardwareRevision, m_Options.HardwareRevision + 3});
        return;
    case 24:
        Reply(id, 25, {m_Options.SerialNumber, m_Options.SerialNumber + 8});
        return;
    case 56:
        Reply(id, 57, {m_Options.BootLoad, m_Options.BootLoad + 2});
        return;
    case 58:
        Reply(id, 59, {m_Options.Tpx, m_Options.Tpx + 2});
        return;
    case 47:
        if (m_Phase == TPhase::Image || m_Phase == TPhase::Pages) {
            Violation("announcement (47) inside an unfinished image");
            AbortImage();
        }
        // A second announcement after a finished first image shows that this is a flash update, so
        // the doubts held back during that image now count as violations.
        if (m_Phase == TPhase::BetweenImages) {
            if (m_Options.Mode == TRadioOptions::TMode::Dsp)
                Violation("code announcement (47) where the page phase (1) belongs");
            for (const TRadioViolation& v : m_Tentative)
                m_Violations.push_back(v);
            m_Tentative.clear();
            m_ImageInUpdate = 2;
        } else {
            m_ImageInUpdate = 1;
            m_UpdateIsDsp = false;
            m_Tentative.clear();
        }
        StartImage(false);
        // The image has been started in either case, so blocks that follow a 49 are still
        // accepted.
        Reply(id, m_Options.NakAnnounce ? 49 : 8);
        return;
    case 1:
        if (m_Phase == TPhase::BetweenImages) {
            if (m_Options.Mode == TRadioOptions::TMode::Flash)
                Violation("page phase (1) where the code announcement (47) belongs");
            // The page phase shows that the first image was a DSP loader, for which the held-back
            // findings are no fault.
            m_Tentative.clear();
            // Outside Dsp mode OnEnd could not yet tell a loader from flash code and saved it as
            // image1.bin; the name is corrected now that the kind is known.
            if (!m_Images.empty() && m_Images.back().Name == "image1.bin") {
                if (!m_Options.SaveDir.empty()) {
                    const std::string from = m_Options.SaveDir + "/image1.bin";
                    const std::string to = m_Options.SaveDir + "/loader.bin";
                    if (std::rename(from.c_str(), to.c_str()) != 0)
                        m_SaveErrors.push_back(to + ": " + std::strerror(errno));
                }
                m_Images.back().Name = "loader.bin";
            }
        } else {
            // The violation is noted, but the page phase starts all the same.
            Violation("page phase (1) without a finished loader");
            if (m_Phase == TPhase::Image || m_Phase == TPhase::Pages)
                AbortImage();
        }
        m_UpdateIsDsp = true;
        m_PageNumber = 0;
        StartImage(true);
        Reply(id, m_Options.NakAnnounce ? 49 : 8);
        return;
    case 48:
        OnBlock(message);
        return;
    case 6:
        OnVerdict(true);
        return;
    case 7:
        OnVerdict(false);
        return;
    case 5:
        OnEnd();
        return;
    case 11:
        if (m_Phase != TPhase::Pages) {
            Violation("page end (11) outside the page phase");
            return;
        }
        if (m_Pair != TPairState::FirstBlock)
            Violation("page end (11) inside a pair");
        ++m_PageNumber;
        SaveUnit("page" + std::to_string(m_PageNumber) + ".bin");
        // Must follow SaveUnit, because it empties m_Unit. It also restarts the pair count, so
        // WrongSumAt applies to each page afresh.
        StartImage(true);
        Reply(id, 4);
        return;
    }
}

void RadioEngine::StartImage(bool pages) {
    m_Phase = pages ? TPhase::Pages : TPhase::Image;
    m_Pair = TPairState::FirstBlock;
    m_PairNumber = 0;
    m_WrongSumDone = false;
    m_UnitResends = 0;
    m_Unit.clear();
}

// Drops the bytes received so far without saving them or listing them among the images.
void RadioEngine::AbortImage() {
    ++m_AbortedUnits;
    m_Phase = TPhase::Idle;
    m_Pair = TPairState::FirstBlock;
    m_Unit.clear();
}

// KnownDsp and KnownFlash are both false during the first image in Auto mode, so a false result
// from one does not imply the other. Findings that matter only for flash go to m_Tentative in that
// case.
bool RadioEngine::KnownDsp() const {
    return m_Options.Mode == TRadioOptions::TMode::Dsp || m_Phase == TPhase::Pages;
}

bool RadioEngine::KnownFlash() const {
    return m_Options.Mode == TRadioOptions::TMode::Flash ||
           (m_Phase == TPhase::Image && m_ImageInUpdate == 2 && !m_UpdateIsDsp);
}

void RadioEngine::OnBlock(const TLinkMessage& message) {
    if (m_Phase != TPhase::Image && m_Phase != TPhase::Pages) {
        Violation("data block outside an image");
        return;
    }
    const uint8_t* data = message.Bytes + 2;
    switch (m_Pair) {
    case TPairState::FirstBlock:
        std::memcpy(m_FirstBlock, data, 128);
        // Counted at the first block, so the number is already 1 for the first pair when
        // WrongSumAt and VerifyFailAt are compared with it.
        ++m_PairNumber;
        m_Pair = TPairState::SecondBlock;
        Reply(48, 8);
        return;
    case TPairState::SecondBlock: {
        std::memcpy(m_SecondBlock, data, 128);
        m_TrueSum = PairSum(m_FirstBlock, m_SecondBlock);
        m_ReportedSum = m_TrueSum;
        if (m_PairNumber == m_Options.WrongSumAt && !m_WrongSumDone) {
            // XOR with a nonzero constant always gives a different sum: 0x1234 is reported as
            // 0x486E.
            m_ReportedSum = static_cast<uint16_t>(m_TrueSum ^ 0x5A5A);
            m_WrongSumDone = true;
        }
        m_Pair = TPairState::AwaitVerdict;
        // The sum travels high byte first, although PairSum reads the blocks as little-endian
        // words.
        Reply(48, 3,
              {static_cast<uint8_t>(m_ReportedSum >> 8), static_cast<uint8_t>(m_ReportedSum)});
        return;
    }
    case TPairState::AwaitVerdict:
        Violation("data block while the pair's sum awaits its verdict (6 or 7)");
        return;
    case TPairState::AwaitResend:
        if (std::memcmp(data, m_SecondBlock, 128) != 0 && !KnownFlash()) {
            // Either a flash host resending the wrong bytes, or a DSP host going
            // on after the mismatch; the next announcement tells which.
            m_Tentative.push_back({m_FramesReceived, "resend differs from the block it repeats"});
            // The state is changed before the call, so the block is taken as the first of a new
            // pair and the recursion goes just one level deep.
            m_Pair = TPairState::FirstBlock;
            OnBlock(message);
            return;
        }
        if (std::memcmp(data, m_SecondBlock, 128) != 0)
            Violation("resend differs from the block it repeats");
        // Three scopes: the current pair, the current image or page, and the whole run. The resent
        // bytes are not stored, as OnVerdict has already added the pair to m_Unit. The state stays
        // AwaitResend, so a further copy counts as another resend, and the fifth is reported but
        // still answered.
        ++m_Resends;
        ++m_UnitResends;
        ++m_TotalResends;
        if (m_Resends > 4)
            Violation("resend number " + std::to_string(m_Resends) + " (more than four)");
        Reply(48, 8);
        return;
    }
}

void RadioEngine::OnVerdict(bool hostSaysMatch) {
    if (m_Phase == TPhase::Idle || m_Phase == TPhase::BetweenImages) {
        Violation(std::string("verdict (") + (hostSaysMatch ? "6" : "7") + ") outside an image");
        return;
    }
    if (m_Pair != TPairState::AwaitVerdict) {
        Violation(std::string("verdict (") + (hostSaysMatch ? "6" : "7") +
                  ") without a sum report");
        return;
    }
    // The host sees only the reported sum, so 7 is the right verdict exactly when that sum was
    // falsified.
    const bool sumsEqual = m_ReportedSum == m_TrueSum;
    if (hostSaysMatch && !sumsEqual)
        Violation("6 for a pair whose reported sum was wrong");
    if (!hostSaysMatch && sumsEqual)
        Violation("7 for a pair whose reported sum was right");
    // The pair is kept whichever verdict came, so each pair appears once in the saved image.
    m_Unit.insert(m_Unit.end(), m_FirstBlock, m_FirstBlock + 128);
    m_Unit.insert(m_Unit.end(), m_SecondBlock, m_SecondBlock + 128);

    const bool dsp = KnownDsp();
    // After a 7 a DSP transfer goes on with the next pair; otherwise the second block is expected
    // again.
    m_Pair = hostSaysMatch || dsp ? TPairState::FirstBlock : TPairState::AwaitResend;
    m_Resends = 0;
    if (!dsp && m_PairNumber == m_Options.VerifyFailAt) {
        // Without a given address, the failure is placed at the start of the pair: pair 3 gives 2
        // * 256 = 512, sent high byte first as 00 00 02 00.
        const uint32_t address = m_Options.VerifyAddressGiven
                                     ? m_Options.VerifyAddress
                                     : static_cast<uint32_t>(m_PairNumber - 1) * 256;
        Reply(hostSaysMatch ? 6 : 7, 49,
              {static_cast<uint8_t>(address >> 24), static_cast<uint8_t>(address >> 16),
               static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address)});
        return;
    }
    Reply(hostSaysMatch ? 6 : 7, 8);
}

// Message 5 gets no reply. A pair still without a verdict is missing from the saved file, because
// only OnVerdict adds to m_Unit.
void RadioEngine::OnEnd() {
    if (m_Phase == TPhase::Idle || m_Phase == TPhase::BetweenImages) {
        Violation("end (5) outside an image");
        return;
    }
    if (m_Pair == TPairState::SecondBlock || m_Pair == TPairState::AwaitVerdict)
        Violation("end (5) inside a pair");
    if (m_Pair == TPairState::AwaitResend && m_Resends == 0) {
        const TRadioViolation v{m_FramesReceived, "end (5) where a resend was due"};
        if (KnownFlash())
            m_Violations.push_back(v);
        else if (!KnownDsp())
            m_Tentative.push_back(v);
    }
    if (m_Phase == TPhase::Pages) {
        // After a page end (11) the unit is empty and nothing is left to save. Leftover data is
        // saved as the next page.
        if (!m_Unit.empty() || m_Pair != TPairState::FirstBlock) {
            Violation("end (5) inside an unfinished page");
            SaveUnit("page" + std::to_string(++m_PageNumber) + ".bin");
        }
    } else {
        const bool dspLoader = m_ImageInUpdate == 1 && m_Options.Mode == TRadioOptions::TMode::Dsp;
        SaveUnit(dspLoader ? "loader.bin" : "image" + std::to_string(m_ImageInUpdate) + ".bin");
        // The first image does not complete the update: the next message, 47 or 1, decides between
        // flash code and DSP pages.
        if (m_ImageInUpdate == 1) {
            m_Phase = TPhase::BetweenImages;
            m_Pair = TPairState::FirstBlock;
            return;
        }
    }
    m_Phase = TPhase::Idle;
    m_Pair = TPairState::FirstBlock;
    ++m_UpdatesCompleted;
    if (m_Options.ExitAfterEnd)
        m_Finished = true;
}

void RadioEngine::SaveUnit(const std::string& name) {
    // Listed before any file work, so the report shows the image even when no directory is set or
    // writing fails.
    m_Images.push_back({name, static_cast<int64_t>(m_Unit.size()), m_UnitResends});
    if (m_Options.SaveDir.empty())
        return;
    // A directory that already exists is fine. Only the last part of the path is created, so its
    // parent must exist.
    if (::mkdir(m_Options.SaveDir.c_str(), 0777) != 0 && errno != EEXIST) {
        m_SaveErrors.push_back(m_Options.SaveDir + ": " + std::strerror(errno));
        return;
    }
    const std::string path = m_Options.SaveDir + "/" + name;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    bool ok = file != nullptr;
    if (ok && !m_Unit.empty())
        ok = std::fwrite(m_Unit.data(), 1, m_Unit.size(), file) == m_Unit.size();
    // Closed even after a failed write, to release the handle; buffered data may fail to reach the
    // disk only at this point.
    if (file != nullptr && std::fclose(file) != 0)
        ok = false;
    if (!ok)
        m_SaveErrors.push_back(path + ": " + std::strerror(errno));
}

// Leaving a request unanswered affects only the output: whatever state the handler has already
// changed stays changed.
void RadioEngine::Reply(int requestId, int replyId, const std::vector<uint8_t>& payload) {
    if (m_HangupDue)
        return;
    if (m_Options.SilentAfter >= 0 && m_FramesReceived > m_Options.SilentAfter)
        return;
    if (m_Options.SilentOn.count(requestId) != 0)
        return;
    std::vector<uint8_t> frame;
    // The choice goes by the request's id, and the normal payload is dropped.
    if (m_Options.NegativeOn.count(requestId) != 0)
        frame = RadioReply(IsQuery(requestId) ? 51 : 49);
    else
        frame = RadioReply(replyId, payload);

    TRadioOutput out;
    out.IsReply = true;
    out.ByteTimeNs = ByteTime(m_Baud);
    // With pacing, the delay counts from the modelled end of the request's last byte, not from the
    // time it was read.
    out.NotBefore = (m_Options.Pacing ? m_Arrival : m_Now) + m_Options.ReplyDelayNs;
    out.RequestStart = m_FrameStart;
    for (int i = 0; i < m_Options.Noise; ++i)
        out.Bytes.push_back(static_cast<uint8_t>(m_Random()));
    out.Bytes.insert(out.Bytes.end(), frame.begin(), frame.end());
    m_Out.push_back(std::move(out));
    ++m_FramesSent;
}

std::string RadioEngine::ReportJson() const {
    std::ostringstream json;
    json << "{\n";
    json << "  \"frames_received\": " << m_FramesReceived << ",\n";
    json << "  \"frames_sent\": " << m_FramesSent << ",\n";
    json << "  \"bytes_received\": " << m_BytesReceived << ",\n";
    json << "  \"bytes_sent\": " << m_BytesSent << ",\n";
    json << "  \"baud\": " << m_Baud << ",\n";
    json << "  \"baud_codes\": [";
    for (size_t i = 0; i < m_BaudCodes.size(); ++i)
        json << (i ? ", " : "") << m_BaudCodes[i];
    json << "],\n";
    json << "  \"requests\": {";
    bool first = true;
    // The bound matches the size of m_RequestCounts. As unused ids are skipped, the comma depends
    // on a flag and not on the index.
    for (int id = 0; id < 64; ++id) {
        if (m_RequestCounts[id] == 0)
            continue;
        json << (first ? "" : ", ") << "\"" << id << "\": " << m_RequestCounts[id];
        first = false;
    }
    json << "},\n";
    json << "  \"updates_completed\": " << m_UpdatesCompleted << ",\n";
    if (m_Options.Replaying) {
        auto hex = [](const std::vector<uint8_t>& bytes) {
            static const char digits[] = "0123456789abcdef";
            std::string text;
            for (const uint8_t b : bytes) {
                if (!text.empty())
                    text += ' ';
                text += digits[b >> 4];
                text += digits[b & 15];
            }
            return "\"" + text + "\"";
        };
        json << "  \"replay\": {\"recorded\": " << m_Options.Replay.size()
             << ", \"answered\": " << m_Step << ", \"mismatch\": ";
        if (m_MismatchFound)
            json << "{\"frame\": " << m_Mismatch.Frame << ", \"line\": " << m_Mismatch.Line
                 << ", \"recorded\": " << hex(m_Mismatch.Recorded)
                 << ", \"received\": " << hex(m_Mismatch.Received) << "}";
        else
            json << "null";
        json << "},\n";
    }
    if (m_Options.AdapterLatencyNs > 0)
        json << "  \"adapter\": {\"latency_us\": " << m_Options.AdapterLatencyNs / 1000
             << ", \"replies\": " << m_AdapterReplies << ", \"held_us\": " << m_AdapterHeldNs / 1000
             << ", \"predicted_us\": " << m_AdapterPredictedNs / 1000 << "},\n";
    json << "  \"aborted_images\": " << m_AbortedUnits << ",\n";
    json << "  \"resends\": " << m_TotalResends << ",\n";
    json << "  \"images\": [";
    for (size_t i = 0; i < m_Images.size(); ++i) {
        json << (i ? "," : "") << "\n    {\"file\": " << JsonString(m_Images[i].Name)
             << ", \"bytes\": " << m_Images[i].Bytes << ", \"resends\": " << m_Images[i].Resends
             << "}";
    }
    json << (m_Images.empty() ? "" : "\n  ") << "],\n";
    // The size covers only pairs that have had their verdict; blocks of an open pair are not
    // included.
    if (m_Phase == TPhase::Image || m_Phase == TPhase::Pages) {
        json << "  \"unfinished\": {\"bytes\": " << m_Unit.size()
             << ", \"resends\": " << m_UnitResends << "},\n";
    }
    json << "  \"save_errors\": [";
    for (size_t i = 0; i < m_SaveErrors.size(); ++i)
        json << (i ? ", " : "") << JsonString(m_SaveErrors[i]);
    json << "],\n";
    json << "  \"violations\": [";
    for (size_t i = 0; i < m_Violations.size(); ++i) {
        json << (i ? "," : "") << "\n    {\"frame\": " << m_Violations[i].Frame
             << ", \"text\": " << JsonString(m_Violations[i].Text) << "}";
    }
    json << (m_Violations.empty() ? "" : "\n  ") << "],\n";

    // A copy is sorted, as the method is const and TurnaroundsNs returns the values in order of
    // arrival.
    std::vector<int64_t> sorted = m_Turnarounds;
    std::sort(sorted.begin(), sorted.end());
    // This is the last key and writes no comma after its object, so new keys belong before it.
    json << "  \"turnaround_us\": {\"count\": " << sorted.size();
    if (!sorted.empty()) {
        // Nearest-rank percentiles.
        auto rank = [&sorted](double p) {
            // Adding just under 1 rounds up: of 10 values the median is 5.999999 cut to 5, the
            // fifth smallest, and p99 is 10.899999 cut to 10, the largest. The clamp keeps the
            // rank between 1 and the count.
            size_t index = static_cast<size_t>(p * static_cast<double>(sorted.size()) + 0.999999);
            return sorted[std::clamp<size_t>(index, 1, sorted.size()) - 1] / 1000;
        };
        json << ", \"min\": " << sorted.front() / 1000 << ", \"median\": " << rank(0.5)
             << ", \"p99\": " << rank(0.99) << ", \"max\": " << sorted.back() / 1000;
    }
    json << "}\n}\n";
    return json.str();
}
