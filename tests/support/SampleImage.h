#pragma once
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// The data bytes of a generated image, in file order.
inline std::vector<uint8_t> ImageBytes(int words) {
    std::vector<uint8_t> bytes;
    for (int i = 0; i < 2 * words; ++i)
        bytes.push_back(static_cast<uint8_t>(i * 37 + 11));
    return bytes;
}

// S1 records of at most 8 words holding `words` data words, with valid
// checksums, after a header and before S9.
inline std::string MakeImage(int words) {
    const std::vector<uint8_t> bytes = ImageBytes(words);
    std::string text = "S00600004844521B\n";
    char field[16];
    for (size_t at = 0; at < bytes.size(); at += 16) {
        const size_t n = std::min<size_t>(16, bytes.size() - at);
        const unsigned count = static_cast<unsigned>(n + 3);
        unsigned sum = count + ((at >> 8) & 0xFF) + (at & 0xFF);
        std::snprintf(field, sizeof field, "S1%02X%04X", count, static_cast<unsigned>(at & 0xFFFF));
        text += field;
        for (size_t i = 0; i < n; ++i) {
            std::snprintf(field, sizeof field, "%02X", bytes[at + i]);
            text += field;
            sum += bytes[at + i];
        }
        std::snprintf(field, sizeof field, "%02X", ~sum & 0xFF);
        text += field;
        text += "\r\n";
    }
    return text + "S9030000FC\n";
}

// What the radio keeps of a generated image: its bytes, then FF to whole pairs.
inline std::vector<uint8_t> ImageAsSent(int words) {
    std::vector<uint8_t> bytes = ImageBytes(words);
    const size_t pairs = std::max<size_t>(1, (bytes.size() + 255) / 256);
    bytes.resize(pairs * 256, 0xFF);
    return bytes;
}
