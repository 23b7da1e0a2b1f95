// The S-record reader on arbitrary text: line by line as the block transfer
// reads it, and each line again with stale characters behind its end.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "download/SRecord.h"
#include "fuzz/FuzzCheck.h"

namespace {

int TextEnd(const char* line) {
    int end = 0;
    while (line[end] != '\0' && line[end] != '\n' && line[end] != '\r')
        ++end;
    return end;
}

void CheckLine(const char* line) {
    const int length = static_cast<int>(std::strlen(line));
    FUZZ_CHECK(length < LineBufferSize);

    for (int count = 0; count <= 8 && count <= length + 1; ++count) {
        const int value = HexToInt(line, count);
        FUZZ_CHECK(value >= -1);
    }
    for (int column = 0; column <= length; ++column)
        (void)DataWordAt(line, column);
    (void)IsEndRecord(line);

    const TRecordKind kind = RecordKindOf(line);
    uint16_t words[MaxRecordWords];
    const int count = RecordDataWords(line, words);
    FUZZ_CHECK(count >= 0 && count <= MaxRecordWords);
    if (kind < rkS1 || kind > rkS3) {
        FUZZ_CHECK(count == 0);
        return;
    }
    const int start = RecordLayout[kind].DataStart;
    const int claimed = 2 * DataByteCount(line);
    // Never more than the count claims, never more than the line holds.
    FUZZ_CHECK(count * 4 <= (claimed > 0 ? claimed + 2 : 0));
    FUZZ_CHECK(count == 0 || start + (count - 1) * 4 + 2 <= TextEnd(line));

    // Whatever an earlier, longer line left behind the NUL changes nothing.
    char stale[LineBufferSize];
    std::memset(stale, 'A', sizeof stale);
    std::memcpy(stale, line, static_cast<size_t>(length) + 1);
    uint16_t again[MaxRecordWords];
    FUZZ_CHECK(RecordDataWords(stale, again) == count);
    FUZZ_CHECK(std::memcmp(words, again, sizeof(uint16_t) * static_cast<size_t>(count)) == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Every line as fgets hands it over: at most 299 characters, NUL-ended.
    char line[LineBufferSize];
    size_t at = 0;
    while (at < size) {
        size_t n = 0;
        while (at + n < size && n < LineBufferSize - 1) {
            const char c = static_cast<char>(data[at + n++]);
            if (c == '\n')
                break;
        }
        std::memcpy(line, data + at, n);
        line[n] = '\0';
        at += n;
        // A NUL inside the text ends the line as the reader sees it.
        CheckLine(line);
    }

    // And the reading loop itself over the same bytes as a file.
    std::FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "r");
    if (size == 0 || !file)
        return 0;
    TRecordKind kind = rkOther;
    uint16_t words[MaxRecordWords];
    int lineNumber = 0;
    while (NextDataRecord(file, line, kind, lineNumber) == rdLine) {
        FUZZ_CHECK(kind >= rkS1 && kind <= rkS3);
        (void)RecordDataWords(line, words);
    }
    std::fclose(file);
    return 0;
}
