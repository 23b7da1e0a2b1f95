/*
 * Turns messages into flagged, escaped and checksummed frames, and picks replies out of the
 * received bytes. EncodeFrame builds a whole frame in one call, while FrameDecoder and
 * RawCollector keep state between calls of Feed, which takes one byte and returns true once
 * Message holds an accepted reply. FrameDecoder stores a frame still escaped and checks it when
 * the end flag arrives. RawCollector has no flags to go by and relies on the opcode and a fixed
 * length.
 */
#include "link/FrameCodec.h"

int PutEscaped(TLinkFrame& frame, uint8_t byte, int position) {
    switch (byte) {
    case StartFlag:
        frame.Bytes[position] = EscapeByte;
        frame.Bytes[position + 1] = 0x00;
        return position + 2;
    case EndFlag:
        frame.Bytes[position] = EscapeByte;
        frame.Bytes[position + 1] = 0x01;
        return position + 2;
    case EscapeByte:
        frame.Bytes[position] = EscapeByte;
        frame.Bytes[position + 1] = 0x02;
        return position + 2;
    default:
        frame.Bytes[position] = byte;
        return position + 1;
    }
}

TLinkFrame EncodeFrame(const TLinkMessage& message) {
    TLinkFrame frame;
    frame.Bytes[0] = StartFlag;
    frame.Bytes[1] = HostHeader1;
    frame.Bytes[2] = HostHeader2;
    int position = 3;
    uint8_t sum = HostHeader1 + HostHeader2;
    for (int i = 0; i < message.Count; ++i) {
        sum = static_cast<uint8_t>(sum + message.Bytes[i]);
        position = PutEscaped(frame, message.Bytes[i], position);
    }
    // The negated sum makes header, message and checksum add up to 0 modulo 256. It can equal a
    // flag itself, so it is escaped too: for message 02 the sum is 7F + 01 + 02 = 82, the checksum
    // 7E, and the frame BA 7F 01 02 10 01 7E.
    position = PutEscaped(frame, static_cast<uint8_t>(-sum), position);
    // At worst all 147 message bytes and the checksum double: 3 + 2 * 148 + 1 = 300, exactly
    // LinkFrameCapacity.
    frame.Bytes[position++] = EndFlag;
    frame.Count = position;
    return frame;
}

// The expected messages supply only their opcodes, and A's Count decides for both how many opcode
// bytes are compared. The whichReply pointer is kept, so its target must outlive the decoder.
FrameDecoder::FrameDecoder(const TLinkMessage& expectedA, int lengthA,
                           const TLinkMessage& expectedB, int lengthB, uint8_t* whichReply)
    : m_AnyFrame(false), m_OpA{expectedA.Bytes[0], expectedA.Bytes[1]},
      m_OpB{expectedB.Bytes[0], expectedB.Bytes[1]},
      m_OpcodeLength(expectedA.Count >= 2 ? 2 : 1), m_LengthA(lengthA), m_LengthB(lengthB),
      m_WhichReply(whichReply) {}

FrameDecoder FrameDecoder::AnyFrame() { return FrameDecoder(); }

bool FrameDecoder::Feed(uint8_t byte) {
    if (byte == StartFlag) {
        m_Collected = 0;
        m_Resyncing = false;
        return false;
    }
    if (m_Resyncing)
        return false;
    if (byte == EndFlag) {
        // A host frame has 01 in this place, so one heard back on the line is not decoded.
        if (m_Collected >= 2 && m_Buffer[1] == ReplyHeader2)
            return DecodeCollected();
        return false;
    }
    if (m_Collected == LinkFrameCapacity) {
        // No frame is this long: line noise. Wait for the next start flag.
        m_Collected = 0;
        m_Resyncing = true;
        return false;
    }
    m_Buffer[m_Collected++] = byte;
    return false;
}

// Drops a frame so that the wait can go on. Index 0 also stands for A, so it tells nothing until
// Feed has returned true.
void FrameDecoder::Discard() {
    m_Collected = 0;
    if (!m_AnyFrame && m_WhichReply)
        *m_WhichReply = 0;
}

bool FrameDecoder::DecodeCollected() {
    // Unescape in place: the write position never passes the read position.
    int decoded = 0;
    uint8_t sum = 0;
    for (int i = 0; i < m_Collected; ++i) {
        uint8_t value = m_Buffer[i];
        if (value == EscapeByte) {
            if (i + 1 == m_Collected) {
                Discard();
                return false;
            }
            switch (m_Buffer[++i]) {
            case 0x00: value = StartFlag; break;
            case 0x01: value = EndFlag; break;
            case 0x02: value = EscapeByte; break;
            default: Discard(); return false;
            }
        }
        m_Buffer[decoded++] = value;
        sum = static_cast<uint8_t>(sum + value);
    }
    // Two header bytes and the checksum are the least a frame can hold, which keeps the length
    // below from going negative.
    if (sum != 0 || decoded < 3) {
        Discard();
        return false;
    }
    const int length = decoded - 3;
    const uint8_t* message = m_Buffer + 2;
    int accepted = length;
    if (!m_AnyFrame) {
        auto opcodeIs = [&](const uint8_t* op) {
            // Without this test the checksum of a one-byte message would be compared as its second
            // opcode byte.
            if (length < m_OpcodeLength)
                return false;
            return message[0] == op[0] && (m_OpcodeLength == 1 || message[1] == op[1]);
        };
        if (opcodeIs(m_OpA) && length == m_LengthA) {
            *m_WhichReply = 0;
        } else if (opcodeIs(m_OpB) && length == m_LengthB) {
            *m_WhichReply = 1;
        } else {
            Discard();
            return false;
        }
    }
    m_Message.Count = accepted;
    for (int i = 0; i < accepted; ++i)
        m_Message.Bytes[i] = message[i];
    m_Collected = 0;
    return true;
}

RawCollector::RawCollector(const TLinkMessage& expectedA, int length, bool withChecksum)
    : m_Opcode(expectedA.Bytes[0]), m_Length(length),
      m_Target(withChecksum ? length + 1 : length) {}

void RawCollector::Restart() {
    m_Collected = 0;
    m_Sum = 0;
}

bool RawCollector::Feed(uint8_t byte) {
    if (m_Collected == LinkMessageCapacity) // a length no reply has
        Restart();
    m_Message.Bytes[m_Collected++] = byte;
    m_Sum = static_cast<uint8_t>(m_Sum + byte);
    // Bytes are dropped until the opcode turns up; this is how the start of a reply is found, at
    // first and after a bad sum.
    if (m_Collected == 1 && byte != m_Opcode) {
        Restart();
        return false;
    }
    if (m_Collected != m_Target)
        return false;
    // The target differs from the length only when a checksum is expected. With length 3, the
    // bytes 19 01 02 E4 sum to 0 in eight bits and are accepted, and Count becomes 3, which leaves
    // the checksum out.
    if (m_Target != m_Length && m_Sum != 0) {
        Restart();
        return false;
    }
    m_Message.Count = m_Length;
    return true;
}
