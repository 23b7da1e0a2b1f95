/*
 * Builds the test images: a fixed byte pattern, and the S-record text that carries it as S1
 * records of up to 16 bytes between a header and an end record.
 */
#include "tests/download/DownloadFixture.h"

#include <cstdio>

std::vector<uint8_t> ImageBytes(int words) {
    std::vector<uint8_t> bytes;
    for (int i = 0; i < 2 * words; ++i)
        bytes.push_back(static_cast<uint8_t>(i * 37 + 11));
    return bytes;
}

std::string MakeImage(int words) {
    const std::vector<uint8_t> bytes = ImageBytes(words);
    std::string text = "S00600004844521B\n";
    char hex[3];
    for (size_t at = 0; at < bytes.size(); at += 16) {
        const size_t n = std::min<size_t>(16, bytes.size() - at);
        const unsigned count = static_cast<unsigned>(n + 3);
        unsigned sum = count + ((at >> 8) & 0xFF) + (at & 0xFF);
        std::snprintf(hex, sizeof hex, "%02X", count);
        text += "S1";
        text += hex;
        char address[5];
        // Four digits hold addresses up to FFFF, so an image may have at most 32768 words.
        std::snprintf(address, sizeof address, "%04X", static_cast<unsigned>(at));
        text += address;
        for (size_t i = 0; i < n; ++i) {
            std::snprintf(hex, sizeof hex, "%02X", bytes[at + i]);
            text += hex;
            sum += bytes[at + i];
        }
        // An image of one word has bytes 0B 30 and count 05: the sum is 40, so its record ends in
        // BF.
        std::snprintf(hex, sizeof hex, "%02X", ~sum & 0xFF);
        text += hex;
        text += "\r\n";
    }
    return text + "S9030000FC\n";
}
