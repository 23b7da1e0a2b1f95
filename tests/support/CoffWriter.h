#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Builds small DSP object files: 22-byte file header, an optional 28-byte
// optional header, 40-byte section headers, then the raw data of every
// section in header order.
struct TCoffSection {
    int32_t address = 0; // words
    int32_t words = 0;
    uint8_t page = 0;
    // Written after the headers; by default 2 × words bytes of a pattern.
    std::optional<std::vector<uint8_t>> data;
    // Where the header says the raw data is; by default where it was written.
    std::optional<int32_t> rawData;
};

struct TCoffFile {
    uint16_t optionalHeaderSize = 0; // nonzero: a 28-byte optional header follows
    std::vector<TCoffSection> sections;
    // The section count in the file header, when it should not match `sections`.
    std::optional<int16_t> count;
    // Cut the file to this many bytes.
    std::optional<size_t> truncateTo;
};

// A recognisable byte pattern, different for every seed.
inline std::vector<uint8_t> Pattern(size_t bytes, uint8_t seed) {
    std::vector<uint8_t> out(bytes);
    for (size_t i = 0; i < bytes; ++i)
        out[i] = static_cast<uint8_t>(seed + i * 7 + i / 251);
    return out;
}

inline void Put16(std::vector<uint8_t>& out, size_t at, uint16_t value) {
    out[at] = static_cast<uint8_t>(value);
    out[at + 1] = static_cast<uint8_t>(value >> 8);
}

inline void Put32(std::vector<uint8_t>& out, size_t at, int32_t value) {
    const auto v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// The raw data a section gets when none is given.
inline std::vector<uint8_t> SectionData(const TCoffSection& section, size_t index) {
    if (section.data)
        return *section.data;
    const size_t bytes = section.words > 0 ? 2 * static_cast<size_t>(section.words) : 0;
    return Pattern(bytes, static_cast<uint8_t>(0x11 * (index + 1)));
}

inline std::vector<uint8_t> BuildCoff(const TCoffFile& file) {
    const size_t headerEnd = 22 + (file.optionalHeaderSize ? 28 : 0);
    size_t rawStart = headerEnd + 40 * file.sections.size();
    std::vector<uint8_t> out(rawStart, 0);
    Put16(out, 0, 0x00C2);
    Put16(out, 2,
          static_cast<uint16_t>(file.count.value_or(static_cast<int16_t>(file.sections.size()))));
    Put16(out, 16, file.optionalHeaderSize);
    // An optional header full of bytes that would look like sections if read as one.
    for (size_t i = 22; i < headerEnd; ++i)
        out[i] = 0x05;
    for (size_t k = 0; k < file.sections.size(); ++k) {
        const TCoffSection& section = file.sections[k];
        const size_t at = headerEnd + 40 * k;
        const std::string name = ".sect" + std::to_string(k);
        for (size_t i = 0; i < name.size() && i < 8; ++i)
            out[at + i] = static_cast<uint8_t>(name[i]);
        Put32(out, at + 8, section.address);
        Put32(out, at + 12, section.address);
        Put32(out, at + 16, section.words);
        const std::vector<uint8_t> data = SectionData(section, k);
        Put32(out, at + 20, section.rawData.value_or(static_cast<int32_t>(out.size())));
        out[at + 39] = section.page;
        out.insert(out.end(), data.begin(), data.end());
    }
    if (file.truncateTo && *file.truncateTo < out.size())
        out.resize(*file.truncateTo);
    return out;
}
