/*
 * Checks the S-record reader from whole files down to single characters. ReadAll drives the loop
 * of a download, from finding the next data record to taking out its words, and the table tests
 * compare the words, the progress and the line that stopped it. The later tests call the parts of
 * that path directly: line classes, hex numbers, byte counts and single words. Generated records
 * hold the bytes 00, 01, 02 and so on, so a wrong position or byte order shows in the words.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "download/SRecord.h"
#include "tests/download/DownloadFixture.h"
#include "tests/support/RecordLine.h"

namespace {

struct TReadOut {
    std::vector<uint16_t> words;
    int progress = 0;
    int tooLongLine = 0; // the line that ended the reading as too long, or 0
};

// The reading half of a download: every word the block transfer would be handed.
TReadOut ReadAll(const std::string& text) {
    TImageFile file(text);
    TReadOut out;
    char line[LineBufferSize];
    uint16_t words[MaxRecordWords];
    TRecordKind kind = rkOther;
    int lineNumber = 0;
    // NextDataRecord moves lineNumber on through its reference, also over the lines it skips, so
    // after rdTooLong it names the line at fault.
    for (TReadResult read; (read = NextDataRecord(file.get(), line, kind, lineNumber)) != rdEnd;) {
        if (read == rdTooLong) {
            out.tooLongLine = lineNumber;
            break;
        }
        // The kind is S1, S2 or S3 here, with weights 3, 3 and 4. The weight is added even when
        // the record yields no words.
        out.progress += RecordLayout[kind].ProgressWeight;
        const int count = RecordDataWords(line, words);
        out.words.insert(out.words.end(), words, words + count);
    }
    return out;
}

// A valid record of `kind` at address 0 holding the bytes 00, 01, 02, ...
std::string RecordLine(TRecordKind kind, int dataBytes, const char* lineEnd) {
    // The sum relies on rkS1, rkS2 and rkS3 being 0, 1 and 2. The :: picks the shared helper;
    // without it the name would find this function, which takes a TRecordKind and not a character.
    return ::RecordLine(static_cast<char>('1' + kind), dataBytes, lineEnd);
}

// The words of RecordLine's data.
std::vector<uint16_t> RecordWords(int dataBytes) {
    std::vector<uint16_t> words;
    // Low byte first: bytes 00 01 become 0100. A lone last byte is left out.
    for (int i = 0; i + 1 < dataBytes; i += 2)
        words.push_back(static_cast<uint16_t>((i & 0xFF) | ((i + 1) & 0xFF) << 8));
    return words;
}

std::vector<uint16_t> Counting(uint16_t first, uint16_t step, int n) {
    std::vector<uint16_t> words;
    for (int i = 0; i < n; ++i)
        words.push_back(static_cast<uint16_t>(first + i * step));
    return words;
}

// Eight words 0100, 0302, ... 0F0E: bytes 00 01 02 ... 0F in file order.
const std::string EightWordData = "000102030405060708090A0B0C0D0E0F";
const std::vector<uint16_t> EightWords = Counting(0x0100, 0x0202, 8);

struct TReaderRow {
    const char* name;
    std::string text;
    std::vector<uint16_t> words;
    int progress;
};

// In S1070000D4C3B2A1CC the count 07, less two address bytes and the checksum, leaves four data
// bytes, read as C3D4 and A1B2. Count 06 leaves D4 C3 B2, and the lone B2 is padded to FFB2. With
// count FF the characters run out first: 7E then stands alone after two whole words and is
// dropped, not padded.
TEST(SRecordReader, ReadsDataWordsInFileOrder) {
    const TReaderRow rows[] = {
        {"only S0 records", "S00600004844521B\nS0030000FC\n", {}, 0},
        {"only an end record", "S9030000FC\n", {}, 0},
        {"S9 ends the image early",
         "S1070000D4C3B2A1CC\nS9030000FC\nS1070004B2A1D4C3CC\n",
         {0xC3D4, 0xA1B2},
         3},
        {"S7 ends the image early",
         "S1070000D4C3B2A1CC\nS70500000000FA\nS1070004B2A1D4C3CC\n",
         {0xC3D4, 0xA1B2},
         3},
        {"S8 does not end the image",
         "S1070000D4C3B2A1CC\nS804000000FB\nS1070004B2A1D4C3CC\n",
         {0xC3D4, 0xA1B2, 0xA1B2, 0xC3D4},
         6},
        {"S5, blank and lower-case s3 lines are skipped",
         "S5030001FB\n\n\r\ns3150000000000010203040506070809\nS1070000D4C3B2A1CC\n",
         {0xC3D4, 0xA1B2},
         3},
        {"no end record: the file's end ends the image", "S1070000D4C3B2A1CC", {0xC3D4, 0xA1B2}, 3},
        {"lower-case hex in count and data", "S1070000d4c3b2a1cc\r\n", {0xC3D4, 0xA1B2}, 3},
        {"S1 with count 13: eight words from column 8", "S1130000" + EightWordData + "00\n",
         EightWords, 3},
        {"S2 with count 14: eight words from column 10", "S214000000" + EightWordData + "00\n",
         EightWords, 3},
        {"S3 with count 15: eight words from column 12", "S31500000000" + EightWordData + "00\n",
         EightWords, 4},
        {"non-digit high half gives F, non-digit low half gives FF",
         "S1050000G55G00\n",
         {0xFFF5},
         3},
        {"byte count that is not hexadecimal gives no words", "S1G70000D4C3B2A1CC\n", {}, 3},
        {"byte count smaller than the address gives no words", "S1020000D4C3\n", {}, 3},
        {"byte count past the line end: only whole words inside the line",
         "S1FF0000D4C3B2A17E\n",
         {0xC3D4, 0xA1B2},
         3},
        {"a short line after a long one reads no stale characters",
         "S1130000" + EightWordData + "00\nS1130010\n", EightWords, 6},
        {"odd byte count: the lone byte is padded with FF, the checksum is not data",
         "S1060000D4C3B27E\n",
         {0xC3D4, 0xFFB2},
         3},
    };
    for (const TReaderRow& row : rows) {
        SCOPED_TRACE(row.name);
        // A non-digit is not an error: G5 reads as F5 and 5G as FF, so G55G gives the word FFF5.
        const TReadOut out = ReadAll(row.text);
        EXPECT_EQ(out.words, row.words);
        EXPECT_EQ(out.progress, row.progress);
    }
}

// A line the buffer cannot take whole ends the reading, never a shorter record.
TEST(SRecordReader, LinesAtTheBufferLimit) {
    const std::string header = "S00600004844521B\r\n";
    // At most 299 characters fit, line end included. An S3 record of 142 bytes has 2 + 2 + 8 + 284
    // + 2 = 298, so LF makes 299 and fits, while CR LF makes 300 and does not.
    const struct {
        const char* name;
        std::string line;
        int words; // read whole: its word count; -1: too long
    } rows[] = {
        {"S1 of 142 bytes with CR LF, the most that fits", RecordLine(rkS1, 142, "\r\n"), 71},
        {"S1 of 144 bytes with CR LF", RecordLine(rkS1, 144, "\r\n"), -1},
        {"S2 of 142 bytes with CR LF, the most that fits", RecordLine(rkS2, 142, "\r\n"), 71},
        {"S2 of 144 bytes with CR LF", RecordLine(rkS2, 144, "\r\n"), -1},
        {"S3 of 140 bytes with CR LF, the most that fits", RecordLine(rkS3, 140, "\r\n"), 70},
        {"S3 of 142 bytes with CR LF: 300 characters", RecordLine(rkS3, 142, "\r\n"), -1},
        {"S3 of 142 bytes with LF: 299 characters", RecordLine(rkS3, 142, "\n"), 71},
        {"S3 of 144 bytes with LF", RecordLine(rkS3, 144, "\n"), -1},
        {"S3 of 250 bytes: a 514-character line", RecordLine(rkS3, 250, "\r\n"), -1},
        {"299 characters ending in a lone CR at the file's end", RecordLine(rkS3, 142, "\r"), 71},
        {"an over-long line that is no data record", "S5" + std::string(400, '0') + "\n", -1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The extra record shows that the next read starts in the right place. A row without a
        // line feed gets none, since the text would join the same line.
        const std::string after = row.line.ends_with('\n') ? RecordLine(rkS1, 2, "\n") : "";
        const TReadOut out = ReadAll(header + row.line + after);
        if (row.words < 0) {
            EXPECT_EQ(out.tooLongLine, 2);
            EXPECT_TRUE(out.words.empty());
            continue;
        }
        EXPECT_EQ(out.tooLongLine, 0);
        std::vector<uint16_t> expected = RecordWords(2 * row.words);
        if (!after.empty())
            expected.push_back(0x0100);
        EXPECT_EQ(out.words, expected);
    }
    // The second argument is the length of the line end. The result is in whole words: S1 with CR
    // LF has room for 143 bytes, at 298 characters, yet gives 142.
    EXPECT_EQ(MaxRecordDataBytes(rkS1, 2), 142);
    EXPECT_EQ(MaxRecordDataBytes(rkS2, 2), 142);
    EXPECT_EQ(MaxRecordDataBytes(rkS3, 2), 140);
    EXPECT_EQ(MaxRecordDataBytes(rkS3, 1), 142);
}

TEST(SRecordReader, FindsTheFirstOverLongLineAndKeepsThePosition) {
    TImageFile file("S0030000FC\n" + RecordLine(rkS3, 16, "\n") + RecordLine(rkS3, 16, "\n") +
                    RecordLine(rkS3, 250, "\n") + RecordLine(rkS3, 250, "\n"));
    char line[LineBufferSize];
    ASSERT_EQ(ReadLine(file.get(), line), rdLine);
    EXPECT_EQ(FirstOverlongLine(file.get(), IsEndRecord), 3) << "counted from the current position";
    // The scan has put the position back, so this reads the first S3 record.
    EXPECT_EQ(ReadLine(file.get(), line), rdLine);
    EXPECT_EQ(line, RecordLine(rkS3, 16, "\n"));

    // What follows the end record is never read, so its length does not matter.
    TImageFile clean(RecordLine(rkS3, 140, "\r\n") + "S70500000000FA\r\n" +
                     RecordLine(rkS3, 250, "\n"));
    // Zero means that no line before the end record is too long.
    EXPECT_EQ(FirstOverlongLine(clean.get(), IsEndRecord), 0);
    EXPECT_EQ(std::ftell(clean.get()), 0);
}

TEST(SRecordReader, ClassifiesLinesByTheirFirstTwoCharacters) {
    // Case and length both count: s3 is not S3, and a line of fewer than two characters is neither
    // a data nor an end record. S8 does not end an image, although S7 and S9 do.
    const struct {
        const char* line;
        TRecordKind kind;
        bool end;
    } rows[] = {
        {"S1130000", rkS1, false},   {"S2140000", rkS2, false},    {"S3150000", rkS3, false},
        {"S0060000", rkS0, false},   {"S5030001", rkOther, false}, {"s3150000", rkOther, false},
        {"S9030000", rkOther, true}, {"S7050000", rkOther, true},  {"S8040000", rkOther, false},
        {"", rkOther, false},        {"S", rkOther, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.line);
        EXPECT_EQ(RecordKindOf(row.line), row.kind);
        EXPECT_EQ(IsEndRecord(row.line), row.end);
    }
}

TEST(SRecordReader, HexToIntStopsAtTheFirstNonDigit) {
    // No digit at all gives -1, but asking for zero digits gives 0. The literal with the NUL is
    // split because \05 in one piece would be a single octal escape.
    const struct {
        const char* name;
        const char* text;
        int count;
        int value;
    } rows[] = {
        {"empty text", "", 0, 0},
        {"non-digit first", "G1", 2, -1},
        {"non-digit second", "1G", 2, 1},
        {"lower case", "ff", 2, 255},
        {"NUL ends the number",
         "7\0"
         "5",
         3, 7},
        {"two-digit field of a longer text", "1322", 2, 0x13},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(HexToInt(row.text, row.count), row.value);
    }
}

TEST(SRecordReader, DataByteCountSubtractsAddressAndChecksum) {
    // Hex 13 is 19, less 2 address bytes and 1 checksum byte: 16. S2 and S3 give 20 - 3 - 1 and 21
    // - 4 - 1. Only the count field matters, as these lines hold no data.
    EXPECT_EQ(DataByteCount("S1130000"), 16);
    EXPECT_EQ(DataByteCount("S214000000"), 16);
    EXPECT_EQ(DataByteCount("S31500000000"), 16);
    // The missing number reads as -1, and the same 3 bytes come off it.
    EXPECT_EQ(DataByteCount("S1"), -4) << "a line that ends after its type has no count";
    EXPECT_EQ(DataByteCount("S0060000"), 0);
}

TEST(SRecordReader, DataWordAtReadsNothingPastTheNul) {
    // The buffer behind the NUL still holds an earlier, longer line.
    char line[LineBufferSize] = "S1070000D4C3B2A1CC";
    line[10] = '\0';
    // D4 is the low byte. The high byte would start at the NUL, so it reads as FF, although old
    // characters still follow.
    EXPECT_EQ(DataWordAt(line, 8), 0xFFD4);
    EXPECT_EQ(DataWordAt(line, 10), 0xFFFF);
    EXPECT_EQ(DataWordAt("D4C3", 0), 0xC3D4);
}

} // namespace
