/*
 * Formats S-record text for tests: one function makes a single record, the other cuts a byte
 * buffer into slices and has the first format each.
 */
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// One S-record of `type` ('0'-'3', '7'-'9') at `address` with a valid sum.
inline std::string SRecordLine(char type, uint32_t address, const std::vector<uint8_t>& data,
                               const char* lineEnd = "\r\n") {
    const int addressBytes = type == '3' || type == '7' ? 4 : type == '2' || type == '8' ? 3 : 2;
    // Counts the address, data and checksum bytes. It is printed as two hex digits, so it must not
    // exceed FF: at most 252 data bytes with a two-byte address.
    const auto count = static_cast<unsigned>(addressBytes + data.size() + 1);
    char field[8];
    std::snprintf(field, sizeof field, "S%c%02X", type, count);
    std::string line = field;
    unsigned sum = count;
    for (int i = addressBytes - 1; i >= 0; --i) {
        const unsigned byte = (address >> (8 * i)) & 0xFF;
        std::snprintf(field, sizeof field, "%02X", byte);
        line += field;
        sum += byte;
    }
    for (uint8_t byte : data) {
        std::snprintf(field, sizeof field, "%02X", byte);
        line += field;
        sum += byte;
    }
    // Ones' complement of the sum's low byte: type '9' at address 0 without data sums to 03,
    // giving FC and the line S9030000FC.
    std::snprintf(field, sizeof field, "%02X", ~sum & 0xFF);
    return line + field + lineEnd;
}

// `bytes` as data records of `type` and 16 bytes each from `base`, without
// header or end record.
inline std::string DataRecords(const std::vector<uint8_t>& bytes, char type, uint32_t base) {
    std::string text;
    for (size_t at = 0; at < bytes.size(); at += 16) {
        const size_t n = std::min<size_t>(16, bytes.size() - at);
        text += SRecordLine(type, base + static_cast<uint32_t>(at),
                            std::vector<uint8_t>(bytes.begin() + at, bytes.begin() + at + n));
    }
    return text;
}
