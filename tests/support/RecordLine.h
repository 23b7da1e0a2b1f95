#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/SRecordWriter.h"

// A valid S-record of `type` ('1'-'3', '7'-'9') at address 0 holding the bytes
// 00, 01, 02, ...
inline std::string RecordLine(char type, int dataBytes, const char* lineEnd = "\r\n") {
    std::vector<uint8_t> data;
    for (int i = 0; i < dataBytes; ++i)
        data.push_back(static_cast<uint8_t>(i & 0xFF));
    return SRecordLine(type, 0, data, lineEnd);
}
