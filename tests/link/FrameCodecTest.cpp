/*
 * Compares encoded frames with known bytes, and feeds byte streams into the frame decoder and the
 * raw collector one byte at a time. Host frames carry the header 7F 01 and radio frames 01 7F, so
 * decoder streams come from the radio side's encoder or are spelled out by hand. Feed returns true
 * on the byte that completes a message, which is then read from the receiver. The tables give the
 * number of bytes used up, which shows where in the stream a message was taken.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "link/FrameCodec.h"
#include "tools/virtual-radio/RadioFrames.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

TLinkMessage Message(const Bytes& bytes) {
    TLinkMessage message;
    // Precondition: the bytes fit the message's buffer, as the loop does not look at its size.
    for (uint8_t b : bytes)
        message.Bytes[message.Count++] = b;
    return message;
}

Bytes Content(const TLinkMessage& message) {
    return Bytes(message.Bytes, message.Bytes + message.Count);
}

TLinkMessage Built(int id, bool framed = true) {
    TLinkMessage message;
    BuildMessage(message, id, framed);
    return message;
}

// A frame as the radio sends it, built by the radio side's own encoder.
Bytes Radio(const Bytes& message, uint8_t header1 = 0x01) {
    return EncodeRadioFrame(message.data(), static_cast<int>(message.size()), header1);
}

// Feeds until the receiver accepts; returns how many bytes it took, 0 when none.
template <typename Receiver> size_t FeedUntilAccepted(Receiver& receiver, const Bytes& stream) {
    // Stops at the first acceptance and leaves the rest of the stream unfed. Counting from 1 keeps
    // 0 free to mean that nothing was accepted.
    for (size_t i = 0; i < stream.size(); ++i)
        if (receiver.Feed(stream[i]))
            return i + 1;
    return 0;
}

// Reply 36 with payload 01 02. In hex, 01 + 7F + 04 + 1D + 01 + 02 = A4, and the checksum 5C
// brings that to 100, whose low byte is 0.
const Bytes Reply36 = {0xBA, 0x01, 0x7F, 0x04, 0x1D, 0x01, 0x02, 0x5C, 0x7E};

} // namespace

TEST(FrameCodec, EncodesKnownFrames) {
    struct Row {
        const char* name;
        Bytes message;
        Bytes frame;
    };
    // The checksum covers header and message before escaping and is then escaped like the rest: BA
    // becomes 10 00, 7E becomes 10 01 and 10 becomes 10 02. For message 1 the sum is 7F + 01 + 02
    // + 00 = 82 in hex, so the checksum is 7E and goes out as 10 01; sent plainly it would end the
    // frame early.
    const Row rows[] = {
        {"baud change rate code 5",
         {0x09, 0x00, 0x05},
         {0xBA, 0x7F, 0x01, 0x09, 0x00, 0x05, 0x72, 0x7E}},
        {"baud change rate code 1",
         {0x09, 0x00, 0x01},
         {0xBA, 0x7F, 0x01, 0x09, 0x00, 0x01, 0x76, 0x7E}},
        {"file format request 35", {0x04, 0x1C}, {0xBA, 0x7F, 0x01, 0x04, 0x1C, 0x60, 0x7E}},
        {"code download start 47", {0x02, 0x01}, {0xBA, 0x7F, 0x01, 0x02, 0x01, 0x7D, 0x7E}},
        {"checksum 7E escaped (message 1)",
         {0x02, 0x00},
         {0xBA, 0x7F, 0x01, 0x02, 0x00, 0x10, 0x01, 0x7E}},
        {"flags and escape inside the message",
         {0x02, 0x09, 0xBA, 0x7E, 0x10},
         {0xBA, 0x7F, 0x01, 0x02, 0x09, 0x10, 0x00, 0x10, 0x01, 0x10, 0x02, 0x2D, 0x7E}},
        {"empty message", {}, {0xBA, 0x7F, 0x01, 0x80, 0x7E}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const TLinkFrame frame = EncodeFrame(Message(row.message));
        EXPECT_EQ(Bytes(frame.Bytes, frame.Bytes + frame.Count), row.frame);
    }
}

TEST(FrameCodec, LongestMessageOfStartFlagsFits) {
    // A start flag takes two bytes on the wire, so this message doubles in size and puts the most
    // load on the frame buffer.
    const TLinkMessage message = Message(Bytes(MaxEncodableMessage, StartFlag));
    const TLinkFrame frame = EncodeFrame(message);
    // 3 header bytes, 147 escape pairs, checksum 0xB2 unescaped, end flag.
    ASSERT_EQ(frame.Count, 3 + 2 * MaxEncodableMessage + 1 + 1);
    // 147 times BA leaves CE in the low byte; adding 80 for the header gives 4E, and 100 - 4E = B2
    // in hex.
    EXPECT_EQ(frame.Bytes[frame.Count - 2], 0xB2);
    EXPECT_EQ(frame.Bytes[frame.Count - 1], EndFlag);
}

// Expected reply 36 as A, the negative reply 51 as B.
TEST(FrameCodec, OneOfTwoDecoder) {
    struct Row {
        const char* name;
        Bytes stream;
        size_t consumed; // bytes fed when accepted; 0: nothing accepted
        Bytes message;
        // Becomes 0 when an end flag closes a frame, accepted or not, and 1 for an accepted B. It
        // stays 0xEE when no frame was closed. The value therefore has a meaning only after Feed
        // has returned true.
        uint8_t whichAfter; // starts at 0xEE
    };
    const Bytes answer = {0x04, 0x1D, 0x01, 0x02};
    Bytes badSum = Reply36;
    badSum[7] = 0x5D;
    // The same message with the header the other way round. An end flag closes a frame only if the
    // second header byte is 7F, which keeps the host's own bytes, when read back, from passing as
    // a reply.
    const Bytes hostEcho = {0xBA, 0x7F, 0x01, 0x04, 0x1D, 0x01, 0x02, 0x5C, 0x7E};
    const Bytes unframed(Reply36.begin() + 1, Reply36.end());
    // Would read as 04 1D 03 02, whose sum is right, if the pair were taken loosely.
    const Bytes badPair = {0xBA, 0x01, 0x7F, 0x04, 0x1D, 0x10, 0x03, 0x02, 0x5A, 0x7E};
    // 301 bytes are one more than the decoder collects. A correct reply without its start flag
    // follows, to show that correct bytes alone do not bring the decoder back.
    const Bytes noise = Join({{0xBA}, Bytes(301, 0x55), unframed});
    // The counts tell which frame was taken: 18 is a rejected frame of nine bytes plus the good
    // one, 9 is the first of two. With BA 27 as payload the sum is 82 in hex and the checksum 7E;
    // BA and 7E both go out as pairs, so nine bytes become 11.
    const Row rows[] = {
        {"reply 36 known frame", Reply36, 9, answer, 0},
        {"changed checksum is discarded", badSum, 0, {}, 0},
        {"good frame after a bad checksum", Join({badSum, Reply36}), 18, answer, 0},
        {"one payload byte too many", Radio({0x04, 0x1D, 0x01, 0x02, 0x03}), 0, {}, 0},
        {"one payload byte too few", Radio({0x04, 0x1D, 0x01}), 0, {}, 0},
        {"host's own echo is never closed", hostEcho, 0, {}, 0xEE},
        {"echo thrown away by the next start flag", Join({hostEcho, Reply36}), 18, answer, 0},
        {"start flag mid-frame restarts", Join({{0xBA, 0x01, 0x7F, 0x04, 0x1D, 0x09}, Reply36}), 15,
         answer, 0},
        {"end flag after one byte is ignored",
         {0xBA, 0x01, 0x7E, 0x7F, 0x04, 0x1D, 0x01, 0x02, 0x5C, 0x7E},
         10,
         answer,
         0},
        {"end flag right after the start flag is ignored",
         {0xBA, 0x7E, 0x01, 0x7F, 0x04, 0x1D, 0x01, 0x02, 0x5C, 0x7E},
         10,
         answer,
         0},
        {"back to back: the first acceptable wins",
         Join({Reply36, Radio({0x04, 0x1D, 0x03, 0x04})}), 9, answer, 0},
        {"back to back: wrong opcode skipped", Join({Radio({0x04, 0x0C, 0x01, 0x02}), Reply36}), 18,
         answer, 0},
        {"negative reply as B", Radio({0x04, 0x20}), 7, {0x04, 0x20}, 1},
        {"B opcode with a wrong length", Radio({0x04, 0x20, 0x00}), 0, {}, 0},
        {"any first header byte", Radio(answer, 0x42), 9, answer, 0},
        {"start flag in the payload, end flag as checksum",
         Radio({0x04, 0x1D, 0xBA, 0x27}),
         11,
         {0x04, 0x1D, 0xBA, 0x27},
         0},
        {"escape byte in the payload and as checksum",
         Radio({0x04, 0x1D, 0x10, 0x3F}),
         11,
         {0x04, 0x1D, 0x10, 0x3F},
         0},
        {"bytes before any start flag form a frame", unframed, 8, answer, 0},
        {"unknown escape pair discards the frame", badPair, 0, {}, 0},
        {"good frame after an unknown escape pair", Join({badPair, Reply36}), 19, answer, 0},
        {"escape as the last byte discards the frame",
         {0xBA, 0x01, 0x7F, 0x04, 0x1D, 0x01, 0x02, 0x5C, 0x10, 0x7E},
         0,
         {},
         0},
        {"over 300 bytes without a border: what follows is ignored", noise, 0, {}, 0xEE},
        {"over 300 bytes without a border: the next start flag resynchronises",
         Join({noise, Reply36}), noise.size() + 9, answer, 0},
    };
    const TLinkMessage a = Built(36);
    const TLinkMessage b = Built(51);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        uint8_t which = 0xEE;
        // The expected messages hold just the opcodes. The lengths, 4 for reply 36 and 2 for reply
        // 51, are what turns away a payload of the wrong size.
        FrameDecoder decoder(a, ReplyLength(36, true), b, ReplyLength(51, true), &which);
        const size_t consumed = FeedUntilAccepted(decoder, row.stream);
        EXPECT_EQ(consumed, row.consumed);
        if (row.consumed != 0) {
            EXPECT_EQ(Content(decoder.Message()), row.message);
        }
        EXPECT_EQ(which, row.whichAfter);
    }
}

TEST(FrameCodec, SingleByteOpcodeComparesFirstByteOnly) {
    uint8_t which = 0xEE;
    // The Count of the expected message sets how many opcode bytes are compared. Here it is 1, so
    // 0x99 in second place does not matter, but the length of 4 still has to match.
    FrameDecoder decoder(Message({0x04}), 4, Message({0x05}), 2, &which);
    const Bytes message = {0x04, 0x99, 0x01, 0x02};
    EXPECT_EQ(FeedUntilAccepted(decoder, Radio(message)), 9u);
    EXPECT_EQ(Content(decoder.Message()), message);
    EXPECT_EQ(which, 0);
}

TEST(FrameCodec, AnyFrameDecoder) {
    struct Row {
        const char* name;
        Bytes stream;
        size_t consumed;
        Bytes message;
    };
    // 297 bytes, two of header and one of checksum make 300. Nothing here needs escaping, so with
    // the two flags 302 bytes are consumed. One payload byte more goes over the limit.
    const Bytes longest(297, 0x55); // 300 collected bytes between the flags
    const Bytes good = Radio({0x02, 0x07});
    // Even without an expected message, a frame needs three decoded bytes: two of header and one
    // of checksum. 81 7F sums to 0 but is one byte short. The second header byte and the checksum
    // still have to be right.
    const Row rows[] = {
        {"any opcode and length", good, 7, {0x02, 0x07}},
        {"header and checksum only", {0xBA, 0x01, 0x7F, 0x80, 0x7E}, 5, {}},
        {"two decoded bytes are too short",
         Join({{0xBA, 0x81, 0x7F, 0x7E}, good}),
         11,
         {0x02, 0x07}},
        {"bad checksum skipped",
         Join({{0xBA, 0x01, 0x7F, 0x02, 0x07, 0x00, 0x7E}, good}),
         14,
         {0x02, 0x07}},
        {"host echo skipped",
         Join({{0xBA, 0x7F, 0x01, 0x02, 0x07, 0x77, 0x7E}, good}),
         14,
         {0x02, 0x07}},
        {"300 collected bytes still form a frame", Radio(longest), 302, longest},
        {"301 collected bytes are noise", Radio(Bytes(298, 0x55)), 0, {}},
        {"noise then a frame", Join({Radio(Bytes(298, 0x55)), good}), 303 + 7, {0x02, 0x07}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FrameDecoder decoder = FrameDecoder::AnyFrame();
        const size_t consumed = FeedUntilAccepted(decoder, row.stream);
        EXPECT_EQ(consumed, row.consumed);
        if (row.consumed != 0) {
            EXPECT_EQ(Content(decoder.Message()), row.message);
        }
    }
}

TEST(FrameCodec, RawCollector) {
    struct Row {
        const char* name;
        bool checksum;
        Bytes stream;
        size_t consumed;
    };
    // Expected reply 36 in raw form: opcode 72, length 3.
    const Row rows[] = {
        {"wrong opcode byte dropped", false, {0x55, 0x72, 0x01, 0x02}, 4},
        {"opcode value inside the payload", false, {0x72, 0x72, 0x01}, 3},
        {"checksum option, sum zero", true, {0x72, 0x01, 0x02, 0x8B}, 4},
        {"checksum option, bad sum drops all four", true, {0x72, 0x01, 0x02, 0x00}, 0},
        {"checksum option, starts afresh after a bad sum",
         true,
         {0x72, 0x01, 0x02, 0x00, 0x72, 0x01, 0x02, 0x8B},
         8},
        {"checksum option, no sliding search", true, {0x72, 0x72, 0x01, 0x02, 0x8B}, 0},
    };
    const TLinkMessage a = Built(36, false);
    const int length = ReplyLength(36, false);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RawCollector collector(a, length, row.checksum);
        const size_t consumed = FeedUntilAccepted(collector, row.stream);
        EXPECT_EQ(consumed, row.consumed);
        if (row.consumed != 0) {
            // In the accepted rows the message is the last three bytes of the stream, or the three
            // before the checksum, which is checked but not stored.
            const Bytes tail(row.stream.end() - 3 - (row.checksum ? 1 : 0),
                             row.stream.end() - (row.checksum ? 1 : 0));
            EXPECT_EQ(Content(collector.Message()), tail);
        }
    }
}
