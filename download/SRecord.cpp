/*
 * Reads S-record text line by line and turns the data digits into the 16-bit words that go into
 * blocks. ReadLine fetches one line, NextDataRecord skips on to the next S1, S2 or S3 record, and
 * RecordDataWords converts it. FirstOverlongLine makes the same pass ahead of time and puts the
 * file back where it was. Nothing is kept between calls except the file position and the caller's
 * line number.
 */
#include "download/SRecord.h"

#include <cstring>

#include "platform/Hex.h"

// -1 means the first character is no digit. A later non-digit just ends the number, so "1G" gives
// 1.
int HexToInt(const char* text, int count) {
    if (count <= 0)
        return 0;
    int value = HexDigitValue(text[0]);
    if (value < 0)
        return -1;
    for (int i = 1; i < count; ++i) {
        const int digit = HexDigitValue(text[i]);
        if (digit < 0)
            break;
        // Past 7 digits the value would overflow; callers pass two-digit fields.
        if (value > 0x7FFFFFF)
            break;
        value = value * 16 + digit;
    }
    return value;
}

// An S8 line does not end the image; RecordKindOf gives rkOther for it and NextDataRecord passes
// over it.
bool IsEndRecord(const char* line) {
    return line[0] == 'S' && (line[1] == '9' || line[1] == '7');
}

TRecordKind RecordKindOf(const char* line) {
    if (line[0] != 'S')
        return rkOther;
    switch (line[1]) {
    case '1':
        return rkS1;
    case '2':
        return rkS2;
    case '3':
        return rkS3;
    case '0':
        return rkS0;
    default:
        return rkOther;
    }
}

// The count field also covers the address and the checksum byte. With 4 address digits, "S113"
// gives 19 - (2 + 1) = 16. A short or unreadable field can make the result negative, so callers
// must test for that.
int DataByteCount(const char* line) {
    const TRecordKind kind = RecordKindOf(line);
    if (kind < rkS1 || kind > rkS3)
        return 0;
    // A line cut short after the type ends at its NUL; don't read past it.
    const char field[2] = {line[2], line[2] != '\0' ? line[3] : '\0'};
    const int n = HexToInt(field, 2);
    return n - (RecordLayout[kind].AddressDigits / 2 + 1);
}

// The first two digits become the low byte: "1234" gives 0x3412. AppendWord stores the low byte
// first, so the bytes reach the block in file order.
uint16_t DataWordAt(const char* line, int column) {
    int d[4];
    bool ended = false;
    for (int i = 0; i < 4; ++i) {
        // Once the NUL is seen, the later columns are not read, as they may lie past the text.
        if (!ended && line[column + i] == '\0')
            ended = true;
        d[i] = ended ? -1 : HexDigitValue(line[column + i]);
    }
    // A non-digit first half leaves the high bits set (G5 gives F5); a
    // non-digit second half sets every bit (5G gives FF).
    const uint16_t low = static_cast<uint16_t>((d[0] * 16) | d[1]) & 0xFF;
    const uint16_t high = static_cast<uint16_t>((d[2] * 16) | d[3]) & 0xFF;
    return static_cast<uint16_t>(high * 256 + low);
}

int RecordDataWords(const char* line, uint16_t (&words)[MaxRecordWords]) {
    const TRecordKind kind = RecordKindOf(line);
    if (kind < rkS1 || kind > rkS3)
        return 0;
    const int start = RecordLayout[kind].DataStart;
    const int dataChars = 2 * DataByteCount(line);
    if (dataChars <= 0)
        return 0;

    int textEnd = 0;
    while (textEnd < LineBufferSize - 1 && line[textEnd] != '\0' && line[textEnd] != '\n' &&
           line[textEnd] != '\r')
        ++textEnd;
    // Counts the characters from the data column to the line's end, checksum digits included.
    const int present = textEnd > start ? textEnd - start : 0;

    int count = 0;
    int offset = 0;
    if (dataChars <= present) {
        for (; offset + 4 <= dataChars; offset += 4)
            words[count++] = DataWordAt(line, start + offset);
        // An odd last byte gets FF as its high half: "112233" gives 0x2211 and 0xFF33. The mask
        // drops the two characters after the data that DataWordAt also reads.
        if (offset < dataChars)
            words[count++] =
                static_cast<uint16_t>(0xFF00 | (DataWordAt(line, start + offset) & 0xFF));
    } else {
        // The line is shorter than its count field says. Whole words are taken and a remainder is
        // dropped, so 10 characters give 2 words.
        for (; offset + 4 <= present; offset += 4)
            words[count++] = DataWordAt(line, start + offset);
    }
    return count;
}

TReadResult ReadLine(std::FILE* file, char (&line)[LineBufferSize]) {
    if (!std::fgets(line, LineBufferSize, file))
        return rdEnd;
    const size_t length = std::strlen(line);
    if (length < static_cast<size_t>(MaxLineChars) || line[length - 1] == '\n')
        return rdLine;
    // A full buffer without its line feed: whole only if the file ends here.
    const int next = std::getc(file);
    if (next == EOF)
        return rdLine;
    // Put back so that the rest of the long line stays unread in the file.
    std::ungetc(next, file);
    return rdTooLong;
}

// Gives the 1-based line number counted from the current position, or 0 for none. 0 also comes
// back when the position cannot be read, so NextDataRecord's caller must still handle rdTooLong.
int FirstOverlongLine(std::FILE* file, bool (*endsImage)(const char* line)) {
    const long start = std::ftell(file);
    if (start < 0)
        return 0;
    char line[LineBufferSize];
    int lineNumber = 0;
    int overlong = 0;
    for (TReadResult read; (read = ReadLine(file, line)) != rdEnd;) {
        ++lineNumber;
        if (read == rdTooLong) {
            overlong = lineNumber;
            break;
        }
        if (endsImage(line))
            break;
    }
    // Reaching the end of the file sets its end flag; that and any error flag are cleared before
    // the image is read again.
    std::clearerr(file);
    if (std::fseek(file, start, SEEK_SET) != 0)
        return 0;
    return overlong;
}

// Skipped lines count in lineNumber too, so a caller that starts it at 0 gets the same numbers as
// FirstOverlongLine. `kind` is meaningful only with rdLine.
TReadResult NextDataRecord(std::FILE* file, char (&line)[LineBufferSize], TRecordKind& kind,
                           int& lineNumber) {
    for (;;) {
        const TReadResult read = ReadLine(file, line);
        if (read == rdEnd)
            return rdEnd;
        ++lineNumber;
        if (read == rdTooLong)
            return rdTooLong;
        if (IsEndRecord(line))
            return rdEnd;
        kind = RecordKindOf(line);
        if (kind >= rkS1 && kind <= rkS3)
            return rdLine;
    }
}
