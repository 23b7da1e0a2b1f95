#pragma once
// Comparing what the virtual radio saved with the images that were sent.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

// What the radio keeps of an image: its bytes, then FF to whole pairs of blocks.
inline std::vector<uint8_t> AsSent(std::vector<uint8_t> bytes) {
    const size_t pairs = std::max<size_t>(1, (bytes.size() + 255) / 256);
    bytes.resize(pairs * 256, 0xFF);
    return bytes;
}

// The data bytes of S2 and S3 records, in file order.
inline std::vector<uint8_t> SRecordData(const std::string& text) {
    std::vector<uint8_t> bytes;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        if (line.size() < 4 || line[0] != 'S' || (line[1] != '2' && line[1] != '3'))
            continue;
        const int count = std::stoi(line.substr(2, 2), nullptr, 16);
        const int addressBytes = line[1] == '2' ? 3 : 4;
        for (int i = 0; i < count - addressBytes - 1; ++i)
            bytes.push_back(static_cast<uint8_t>(
                std::stoi(line.substr(4 + 2 * (addressBytes + i), 2), nullptr, 16)));
    }
    return bytes;
}

// Empty when the radio kept exactly the expected bytes; else where they part.
inline std::string Difference(const std::string& saved, const std::vector<uint8_t>& expected) {
    size_t at = 0;
    while (at < saved.size() && at < expected.size() &&
           static_cast<uint8_t>(saved[at]) == expected[at])
        ++at;
    if (at == saved.size() && at == expected.size())
        return {};
    return std::to_string(saved.size()) + " bytes saved, " + std::to_string(expected.size()) +
           " expected, first difference at " + std::to_string(at);
}
