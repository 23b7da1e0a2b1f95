#pragma once
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>
#include "tests/support/SRecordWriter.h"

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
    return "S00600004844521B\n" + DataRecords(ImageBytes(words), '1', 0) + "S9030000FC\n";
}

// What the radio keeps of a generated image: its bytes, then FF to whole pairs.
inline std::vector<uint8_t> ImageAsSent(int words) {
    std::vector<uint8_t> bytes = ImageBytes(words);
    const size_t pairs = std::max<size_t>(1, (bytes.size() + 255) / 256);
    bytes.resize(pairs * 256, 0xFF);
    return bytes;
}
