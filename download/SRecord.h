#pragma once
#include <cstdint>
#include <cstdio>

enum TRecordKind : int32_t { rkOther = -1, rkS1 = 0, rkS2 = 1, rkS3 = 2, rkS0 = 3 };

struct TRecordLayoutRow {
    int32_t AddressDigits;
    int32_t DataStart;
    int32_t ProgressWeight;
};
// Indexed by rkS1, rkS2, rkS3.
extern const TRecordLayoutRow RecordLayout[3];

constexpr int LineBufferSize = 300;
// More words than any line of the buffer can hold.
constexpr int MaxRecordWords = LineBufferSize / 4 + 1;

int HexDigitValue(char c);
// `count` characters of `text`; a NUL ends the number like any other non-digit.
int HexToInt(const char* text, int count);
bool IsEndRecord(const char* line);
TRecordKind RecordKindOf(const char* line);
// Data bytes claimed by the byte count of an S1/S2/S3 line; 0 for any other line.
// Negative when the byte count is not hexadecimal or too small.
int DataByteCount(const char* line);
// Four characters from `column`; the first data byte becomes the low byte.
// Characters past the line's NUL count as non-digits, so nothing beyond it is read.
uint16_t DataWordAt(const char* line, int column);

// The data words of an S1/S2/S3 line in file order, as the block transfer
// sends them; returns how many were written to `words` (0 for other lines).
//  - Only characters before the line end (CR, LF or NUL) are data: a byte count
//    that claims more than the line holds yields only the whole words inside it.
//  - An odd number of data bytes leaves a lone last byte; it goes out as the low
//    byte of a word whose high byte is FF (erased flash), so the record checksum
//    is never sent as data.
int RecordDataWords(const char* line, uint16_t (&words)[MaxRecordWords]);

// Reads lines of at most LineBufferSize - 1 characters (a longer line comes in
// pieces, each taken as a line of its own) up to the next S1/S2/S3 line.
// Returns false at end of file or at an S9/S7 line, which ends the image.
bool NextDataRecord(std::FILE* file, char (&line)[LineBufferSize], TRecordKind& kind);
