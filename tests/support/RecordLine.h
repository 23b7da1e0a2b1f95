/*
 * Builds one record line, summing the bytes for the checksum as it writes them.
 */
#pragma once
#include <cstdio>
#include <string>

// A valid S-record of `type` ('1'-'3', '7'-'9') at address 0 holding the bytes
// 00, 01, 02, ...
inline std::string RecordLine(char type, int dataBytes, const char* lineEnd = "\r\n") {
    const int addressBytes = type == '3' || type == '7' ? 4 : type == '2' || type == '8' ? 3 : 2;
    // The count covers address, data and checksum: type '1' with 2 data bytes gives 5.
    const int count = addressBytes + dataBytes + 1;
    char field[8];
    std::snprintf(field, sizeof field, "S%c%02X", type, count);
    std::string line = field + std::string(2 * static_cast<size_t>(addressBytes), '0');
    unsigned sum = static_cast<unsigned>(count);
    for (int i = 0; i < dataBytes; ++i) {
        std::snprintf(field, sizeof field, "%02X", i & 0xFF);
        line += field;
        sum += static_cast<unsigned>(i & 0xFF);
    }
    // The low byte of the inverted sum. In that example 5+0+1 is 6, giving F9 and the line
    // S10500000001F9.
    std::snprintf(field, sizeof field, "%02X", ~sum & 0xFF);
    return line + field + lineEnd;
}
