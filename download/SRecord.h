#pragma once
#include <cstdint>
#include <cstdio>

enum TRecordKind : int32_t { rkOther = -1, rkS1 = 0, rkS2 = 1, rkS3 = 2, rkS0 = 3 };

struct TRecordLayoutRow {
    int32_t AddressDigits;
    int32_t DataStart;
    int32_t ProgressWeight;
};
extern const TRecordLayoutRow RecordLayout[3];

constexpr int LineBufferSize = 300;

int HexDigitValue(char c);
// `count` characters of `text`.
int HexToInt(const char* text, int count);
bool IsEndRecord(const char* line);
TRecordKind RecordKindOf(const char* line);
int DataByteCount(const char* line);
// Four characters from `column`; the first data byte becomes the low byte.
uint16_t DataWordAt(const char* line, int column);
