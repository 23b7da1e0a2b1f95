/*
 * Turns the host's byte stream into messages and wraps the radio's messages into byte streams. The
 * reader keeps its state between calls: a start flag always begins a new frame, bytes outside a
 * frame are ignored, and header and checksum are checked only once the end flag arrives. The
 * writer escapes the two flags and the escape byte, so flags never occur inside a frame. Both
 * sides keep one rule: header, message and checksum bytes, before escaping, add up to 0 modulo
 * 256.
 */
#include "tools/virtual-radio/RadioFrames.h"

#include <cstddef>

#include "link/FrameCodec.h"

HostFrameReader::TEvent HostFrameReader::Feed(uint8_t byte) {
    if (byte == StartFlag) {
        m_InFrame = true;
        m_Escape = false;
        m_Overrun = false;
        m_Count = 0;
        return TEvent::None;
    }
    if (!m_InFrame)
        return TEvent::None;
    if (byte == EndFlag) {
        m_InFrame = false;
        // At least two header bytes and the checksum must be there, or the message length m_Count
        // - 3 below would be negative.
        if (m_Escape || m_Overrun || m_Count < 3 || m_Buffer[0] != HostHeader1 ||
            m_Buffer[1] != HostHeader2)
            return TEvent::Malformed;
        uint8_t sum = 0;
        for (int i = 0; i < m_Count; ++i)
            sum = static_cast<uint8_t>(sum + m_Buffer[i]);
        if (sum != 0)
            return TEvent::BadChecksum;
        m_Message.Count = m_Count - 3;
        for (int i = 0; i < m_Message.Count; ++i)
            m_Message.Bytes[i] = m_Buffer[2 + i];
        return TEvent::Message;
    }
    uint8_t value = byte;
    if (m_Escape) {
        m_Escape = false;
        switch (byte) {
        case 0x00: value = StartFlag; break;
        case 0x01: value = EndFlag; break;
        case 0x02: value = EscapeByte; break;
        default: m_Overrun = true; return TEvent::None; // malformed pair
        }
    } else if (byte == EscapeByte) {
        m_Escape = true;
        return TEvent::None;
    }
    // Too long a frame is swallowed up to its end flag and reported once as Malformed, like a bad
    // escape.
    if (m_Count == static_cast<int>(sizeof m_Buffer)) {
        m_Overrun = true;
        return TEvent::None;
    }
    m_Buffer[m_Count++] = value;
    return TEvent::None;
}

std::vector<uint8_t> EncodeRadioFrame(const uint8_t* message, int count, uint8_t header1) {
    std::vector<uint8_t> out;
    out.reserve(static_cast<size_t>(count) * 2 + 8);
    auto put = [&out](uint8_t b) {
        if (b == StartFlag || b == EndFlag || b == EscapeByte) {
            out.push_back(EscapeByte);
            out.push_back(b == StartFlag ? 0x00 : b == EndFlag ? 0x01 : 0x02);
        } else {
            out.push_back(b);
        }
    };
    out.push_back(StartFlag);
    put(header1);
    put(ReplyHeader2);
    uint8_t sum = static_cast<uint8_t>(header1 + ReplyHeader2);
    for (int i = 0; i < count; ++i) {
        sum = static_cast<uint8_t>(sum + message[i]);
        put(message[i]);
    }
    put(static_cast<uint8_t>(-sum));
    out.push_back(EndFlag);
    return out;
}

std::vector<uint8_t> RadioReply(int id, const std::vector<uint8_t>& payload) {
    TLinkMessage message;
    BuildMessage(message, id, true);
    for (uint8_t b : payload)
        message.Bytes[message.Count++] = b;
    return EncodeRadioFrame(message.Bytes, message.Count);
}
