#pragma once
#include <cstdint>
#include <vector>

#include "link/MessageCatalogue.h"

// The radio's side of the framing: reads the host's frames (header 7F 01)
// and builds the radio's reply frames (second header byte 7F).
class HostFrameReader {
public:
    enum class TEvent { None, Message, BadChecksum, Malformed };

    // Feeds one byte; on TEvent::Message, Message() holds the decoded message.
    TEvent Feed(uint8_t byte);
    const TLinkMessage& Message() const { return m_Message; }

private:
    bool m_InFrame = false;
    bool m_Escape = false;
    bool m_Overrun = false;
    int m_Count = 0;
    uint8_t m_Buffer[LinkMessageCapacity + 4] = {};
    TLinkMessage m_Message;
};

// A complete radio frame around the message bytes.
std::vector<uint8_t> EncodeRadioFrame(const uint8_t* message, int count, uint8_t header1 = 0x01);
// The reply frame of a catalogue message (framed opcode) with its payload.
std::vector<uint8_t> RadioReply(int id, const std::vector<uint8_t>& payload = {});
