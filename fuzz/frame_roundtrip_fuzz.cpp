// Any message of up to 147 bytes, framed by EncodeFrame and rewrapped as the
// radio would send it, decodes to itself.
// Input: first header byte of the radio frame, then the message.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/FuzzCheck.h"
#include "link/FrameCodec.h"

namespace {

bool Special(uint8_t b) {
    return b == StartFlag || b == EndFlag || b == EscapeByte;
}

uint8_t Unescape(uint8_t second) {
    return second == 0x00 ? StartFlag : second == 0x01 ? EndFlag : EscapeByte;
}

void PutRadio(std::vector<uint8_t>& out, uint8_t b) {
    TLinkFrame scratch;
    const int next = PutEscaped(scratch, b, 0);
    out.insert(out.end(), scratch.Bytes, scratch.Bytes + next);
}

// The host frame BA 7F 01 <message> <sum> 7E with the header swapped for the
// radio's (header1, 7F) and the checksum corrected for the change.
std::vector<uint8_t> Rewrap(const TLinkFrame& frame, uint8_t header1) {
    // The checksum is the escape pair or single byte in front of the end flag;
    // a lone 0x10 is always the start of a pair, never a pair's second byte.
    const bool escapedSum = frame.Bytes[frame.Count - 3] == EscapeByte;
    const int sumAt = frame.Count - (escapedSum ? 3 : 2);
    const uint8_t hostSum =
        escapedSum ? Unescape(frame.Bytes[frame.Count - 2]) : frame.Bytes[frame.Count - 2];
    const uint8_t radioSum =
        static_cast<uint8_t>(hostSum + HostHeader1 + HostHeader2 - header1 - ReplyHeader2);
    std::vector<uint8_t> out{StartFlag};
    PutRadio(out, header1);
    out.push_back(ReplyHeader2);
    out.insert(out.end(), frame.Bytes + 3, frame.Bytes + sumAt);
    PutRadio(out, radioSum);
    out.push_back(EndFlag);
    return out;
}

// Feeds the whole frame; the decoder must accept exactly at its last byte.
bool AcceptsAtEnd(FrameDecoder& decoder, const std::vector<uint8_t>& wire) {
    for (size_t i = 0; i < wire.size(); ++i)
        if (decoder.Feed(wire[i]))
            return i + 1 == wire.size();
    return false;
}

bool Same(const TLinkMessage& x, const TLinkMessage& y) {
    return x.Count == y.Count && std::memcmp(x.Bytes, y.Bytes, static_cast<size_t>(x.Count)) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const uint8_t header1 = data[0];
    TLinkMessage message;
    message.Count = static_cast<int32_t>(std::min<size_t>(size - 1, MaxEncodableMessage));
    std::memcpy(message.Bytes, data + 1, static_cast<size_t>(message.Count));

    const TLinkFrame frame = EncodeFrame(message);
    FUZZ_CHECK(frame.Count <= LinkFrameCapacity);
    FUZZ_CHECK(frame.Bytes[0] == StartFlag && frame.Bytes[1] == HostHeader1 &&
               frame.Bytes[2] == HostHeader2 && frame.Bytes[frame.Count - 1] == EndFlag);
    for (int i = 1; i < frame.Count - 1; ++i)
        FUZZ_CHECK(frame.Bytes[i] != StartFlag && frame.Bytes[i] != EndFlag);

    // The host's own frame, heard back, is never taken for a reply.
    {
        FrameDecoder decoder = FrameDecoder::AnyFrame();
        for (int i = 0; i < frame.Count; ++i)
            FUZZ_CHECK(!decoder.Feed(frame.Bytes[i]));
    }

    const std::vector<uint8_t> wire = Rewrap(frame, header1);
    if (Special(header1)) {
        // An escaped first header byte pushes 7F out of second place: never closed.
        FrameDecoder decoder = FrameDecoder::AnyFrame();
        for (uint8_t b : wire)
            FUZZ_CHECK(!decoder.Feed(b));
        return 0;
    }

    FrameDecoder any = FrameDecoder::AnyFrame();
    FUZZ_CHECK(AcceptsAtEnd(any, wire));
    FUZZ_CHECK(Same(any.Message(), message));

    if (message.Count == 0)
        return 0;
    // Expected as A: its own opcode and length.
    TLinkMessage own;
    own.Count = std::min(message.Count, 2);
    std::memcpy(own.Bytes, message.Bytes, static_cast<size_t>(own.Count));
    TLinkMessage other = own;
    other.Bytes[0] = static_cast<uint8_t>(other.Bytes[0] + 1);
    uint8_t which = 0xEE;
    FrameDecoder asA(own, message.Count, other, message.Count, &which);
    FUZZ_CHECK(AcceptsAtEnd(asA, wire));
    FUZZ_CHECK(which == 0);
    FUZZ_CHECK(Same(asA.Message(), message));

    // Expected as B behind an A that does not fit.
    which = 0xEE;
    FrameDecoder asB(other, message.Count, own, message.Count, &which);
    FUZZ_CHECK(AcceptsAtEnd(asB, wire));
    FUZZ_CHECK(which == 1);
    FUZZ_CHECK(Same(asB.Message(), message));

    // One byte more or less than the message has: never accepted.
    which = 0xEE;
    FrameDecoder wrongLength(own, message.Count + 1, own, message.Count - 1, &which);
    for (uint8_t b : wire)
        FUZZ_CHECK(!wrongLength.Feed(b));
    FUZZ_CHECK(which == 0);
    return 0;
}
