/*
 * Builds the host's half of the conversation and decodes the radio's half, so tests compare whole
 * messages instead of hand-written bytes. HostMessage makes a message, HostWire turns it into
 * frame bytes, and IsReply builds the expected reply through the same HostMessage before
 * comparing. BlockData and PairSumOf supply block contents and the sum that both sides work out
 * for a pair of blocks.
 */
#pragma once
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "link/FrameCodec.h"
#include "link/MessageCatalogue.h"
#include "tests/support/TempDir.h"

// The host's side, built from the link's own codec.
inline TLinkMessage HostMessage(int id, const std::vector<uint8_t>& payload = {}) {
    TLinkMessage message;
    BuildMessage(message, id, true);
    // The payload goes straight after what BuildMessage wrote and moves Count along, so it has to
    // fit in the rest of Bytes.
    for (uint8_t b : payload)
        message.Bytes[message.Count++] = b;
    return message;
}

inline std::vector<uint8_t> HostWire(const TLinkMessage& message) {
    const TLinkFrame frame = EncodeFrame(message);
    return std::vector<uint8_t>(frame.Bytes, frame.Bytes + frame.Count);
}

inline std::vector<uint8_t> HostWire(int id, const std::vector<uint8_t>& payload = {}) {
    return HostWire(HostMessage(id, payload));
}

// 128 data bytes: a ramp from `seed`, so blocks differ from each other.
inline std::vector<uint8_t> BlockData(uint8_t seed) {
    std::vector<uint8_t> data(128);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(seed + i * 7);
    return data;
}

inline uint16_t PairSumOf(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    uint32_t sum = 0;
    // Each two bytes form a 16-bit word, low byte first: a block starting 1, 8 adds 1 + 256 * 8 =
    // 2049. Both blocks need 128 bytes, and only the low 16 bits of the total are returned.
    for (size_t i = 0; i < 128; i += 2)
        sum += a[i] + 256u * a[i + 1] + b[i] + 256u * b[i + 1];
    return static_cast<uint16_t>(sum);
}

// Every frame with a valid sum in a stream of radio bytes.
inline std::vector<TLinkMessage> RadioMessages(const std::vector<uint8_t>& bytes) {
    std::vector<TLinkMessage> out;
    FrameDecoder decoder = FrameDecoder::AnyFrame();
    for (uint8_t b : bytes) {
        if (decoder.Feed(b)) {
            out.push_back(decoder.Message());
            // A fresh decoder after each frame, so nothing of the finished one carries into the
            // next.
            decoder = FrameDecoder::AnyFrame();
        }
    }
    return out;
}

// True when the message is catalogue reply `id` carrying exactly `payload`.
inline bool IsReply(const TLinkMessage& message, int id, const std::vector<uint8_t>& payload = {}) {
    TLinkMessage expected = HostMessage(id, payload);
    if (message.Count != expected.Count)
        return false;
    for (int i = 0; i < expected.Count; ++i)
        if (message.Bytes[i] != expected.Bytes[i])
            return false;
    return true;
}

inline std::string Describe(const TLinkMessage& message) {
    std::string text;
    char hex[4];
    for (int i = 0; i < message.Count; ++i) {
        std::snprintf(hex, sizeof hex, "%02X ", message.Bytes[i]);
        text += hex;
    }
    return text;
}

inline std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    for (const auto& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}
