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
inline constexpr TRecordLayoutRow RecordLayout[3] = {
    {4, 8, 3},
    {6, 10, 3},
    {8, 12, 4},
};

constexpr int LineBufferSize = 300;
// The longest line, its line end included, that one read of the buffer takes whole.
constexpr int MaxLineChars = LineBufferSize - 1;

// The most data bytes a record of `kind` (rkS1 to rkS3) can carry and still be
// read whole with a line end of `lineEndChars` characters, kept even because
// the download sends 16-bit words: S1 142, S2 142, S3 140 with CR LF.
constexpr int MaxRecordDataBytes(TRecordKind kind, int lineEndChars) {
    const int recordChars = MaxLineChars - lineEndChars;
    const int dataChars = recordChars - 4 - RecordLayout[kind].AddressDigits - 2;
    return dataChars / 2 / 2 * 2;
}
// More words than any line of the buffer can hold.
constexpr int MaxRecordWords = LineBufferSize / 4 + 1;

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

enum TReadResult : int32_t { rdEnd = 0, rdLine = 1, rdTooLong = 2 };

// One line into the buffer: rdLine, rdEnd at end of file, or rdTooLong when the
// line and its line end need more than MaxLineChars; read on, its rest would
// come as a line of its own and the record would go out cut short.
TReadResult ReadLine(std::FILE* file, char (&line)[LineBufferSize]);

// The number (from 1) of the first line from the file's current position that
// is too long to be read whole, or 0. Stops at the line for which `endsImage`
// holds, as the reader does. Leaves the position where it was; a file that
// cannot be repositioned is not scanned and gives 0.
int FirstOverlongLine(std::FILE* file, bool (*endsImage)(const char* line));

// Reads on to the next S1/S2/S3 line: rdLine with its kind; rdEnd at end of
// file or at an S9/S7 line, which ends the image; rdTooLong for a line that
// cannot be read whole. `lineNumber` counts the lines read.
TReadResult NextDataRecord(std::FILE* file, char (&line)[LineBufferSize], TRecordKind& kind,
                           int& lineNumber);
