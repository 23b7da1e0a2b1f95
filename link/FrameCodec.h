#pragma once
#include <cstdint>

#include "link/MessageCatalogue.h"

constexpr uint8_t StartFlag = 0xBA;
constexpr uint8_t EndFlag = 0x7E;
constexpr uint8_t EscapeByte = 0x10;
constexpr uint8_t HostHeader1 = 0x7F;
constexpr uint8_t HostHeader2 = 0x01;
constexpr uint8_t ReplyHeader2 = 0x7F;

constexpr int LinkFrameCapacity = 300;
// Longest message whose frame fits a TLinkFrame whatever its bytes.
constexpr int MaxEncodableMessage = 147;

struct TLinkFrame {
    int32_t Count = 0;
    uint8_t Bytes[LinkFrameCapacity] = {};
};

// Writes the byte, or its escape pair, at position; returns the next free position.
int PutEscaped(TLinkFrame& frame, uint8_t byte, int position);
// A host frame: flag, header 7F 01, escaped message and checksum, flag.
// Messages longer than MaxEncodableMessage are outside the contract.
TLinkFrame EncodeFrame(const TLinkMessage& message);

// Framed-mode receive state for one wait. Fed one byte at a time; Feed returns
// true once a message is accepted, after which it is fed no more.
class FrameDecoder {
public:
    // One-of-two rule: accept A or B only with their opcode and exact length;
    // *whichReply is written whenever a frame is decoded (0 = A, 1 = B).
    FrameDecoder(const TLinkMessage& expectedA, int lengthA, const TLinkMessage& expectedB,
                 int lengthB, uint8_t* whichReply);
    // Any-frame rule: the first frame with a valid sum is accepted.
    static FrameDecoder AnyFrame();

    bool Feed(uint8_t byte);
    const TLinkMessage& Message() const { return m_Message; }

private:
    FrameDecoder() = default;
    bool DecodeCollected();
    void Discard();

    bool m_AnyFrame = true;
    uint8_t m_OpA[2] = {};
    uint8_t m_OpB[2] = {};
    int m_OpcodeLength = 1;
    int m_LengthA = 0;
    int m_LengthB = 0;
    uint8_t* m_WhichReply = nullptr;

    // Set after an overrun: ignore everything up to the next start flag.
    bool m_Resyncing = false;
    int m_Collected = 0;
    uint8_t m_Buffer[LinkFrameCapacity] = {};
    TLinkMessage m_Message;
};

// Raw-mode receive state: the expected opcode byte, then a fixed length,
// optionally followed by a checksum byte that makes the sum 0.
class RawCollector {
public:
    RawCollector(const TLinkMessage& expectedA, int length, bool withChecksum);

    bool Feed(uint8_t byte);
    const TLinkMessage& Message() const { return m_Message; }

private:
    void Restart();

    uint8_t m_Opcode;
    int m_Length;
    int m_Target;
    int m_Collected = 0;
    uint8_t m_Sum = 0;
    TLinkMessage m_Message;
};
