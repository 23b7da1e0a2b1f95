/*
 * Checks how the sections of a COFF file are spread over page files, one for each page. Each table
 * row is built into file bytes by BuildCoff, written to a temporary directory and run through
 * CreatePageFiles, PageSections and ClosePageFiles in that order. The results are compared with
 * the row's sizes and with ExpectedPages, a second, simpler layout done in memory. PageFileSet
 * carries names, descriptors, used flags, extents and error text from one call to the next. The
 * remaining tests cover creating and deleting page files and reporting those that cannot be
 * created or written.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "dsp/DspPaging.h"
#include "tests/support/CoffWriter.h"
#include "tests/support/TempDir.h"

using ::testing::HasSubstr;

namespace {

using TSizes = std::array<int64_t, PageFileCount>;

// A page that isn't listed gets 0, so Sizes({}) expects every page file to be empty. The page is
// used as an index and must be below PageFileCount.
TSizes Sizes(std::initializer_list<std::pair<int, int64_t>> pages) {
    TSizes sizes{};
    for (const auto& [page, size] : pages)
        sizes[page] = size;
    return sizes;
}

// The page images a well-formed paging must give: every section on a data
// page laid over zeros at twice its address, later sections over earlier
// ones, with only the raw data the file really holds.
std::array<std::vector<uint8_t>, PageFileCount> ExpectedPages(const TCoffFile& file,
                                                              const std::vector<uint8_t>& bytes) {
    std::array<std::vector<uint8_t>, PageFileCount> pages;
    const int count = file.count.value_or(static_cast<int16_t>(file.sections.size()));
    // The cast to int matters for a negative count: compared as size_t, -1 would be huge and let
    // the loop run.
    for (size_t k = 0; static_cast<int>(k) < count && k < file.sections.size(); ++k) {
        const TCoffSection& s = file.sections[k];
        const int p = s.page;
        // Tested before pages[p] is touched, since a section may name page 9 or 255, outside the
        // array.
        if (p > 8 || p == 1 || p == 3 || p == 4 || s.words < 0)
            continue;
        // Section 1 after an optional header starts at 22 + 28 + 40 = 90. The raw-data position is
        // read back, little-endian, from offset 20 of the header, so it is the one BuildCoff
        // really wrote.
        const size_t headerAt = 22 + (file.optionalHeaderSize ? 28 : 0) + 40 * k;
        int64_t raw = 0;
        for (int i = 3; i >= 0; --i)
            raw = raw * 256 + bytes[headerAt + 20 + i];
        // Turns the 32 bits back into a signed position: 9C FF FF FF reads as 4294967196 and
        // becomes -100, which the range test below rejects.
        raw = static_cast<int32_t>(raw);
        int64_t available = 0;
        if (raw >= 0 && raw < static_cast<int64_t>(bytes.size()))
            available = std::min<int64_t>(2 * int64_t{s.words}, bytes.size() - raw);
        // Leaves before the resize, so a section without data does not lengthen its page: 0 words
        // at word 9 give 0 bytes, not 18.
        if (available == 0)
            continue;
        const size_t dest = 2 * static_cast<size_t>(s.address);
        // The page only ever grows. With 8 words at word 0 and 8 more at word 4, it goes from 16
        // to 8 + 16 = 24 bytes, and the second copy replaces bytes 8 to 15.
        if (pages[p].size() < dest + available)
            pages[p].resize(dest + available, 0);
        std::copy_n(bytes.begin() + raw, available, pages[p].begin() + dest);
    }
    return pages;
}

struct PagingRow {
    const char* name;
    TCoffFile file;
    std::vector<int> used;
    TSizes sizes;
    const char* error = nullptr; // part of the failure text; none for a success
};

TCoffSection Section(int32_t address, int32_t words, uint8_t page) {
    TCoffSection s;
    s.address = address;
    s.words = words;
    s.page = page;
    return s;
}

TCoffSection WithData(TCoffSection s, std::vector<uint8_t> data) {
    s.data = std::move(data);
    return s;
}

TCoffSection WithRaw(TCoffSection s, int32_t rawData) {
    s.rawData = rawData;
    return s;
}

TCoffFile File(std::vector<TCoffSection> sections, uint16_t optionalHeaderSize = 0) {
    TCoffFile file;
    file.sections = std::move(sections);
    file.optionalHeaderSize = optionalHeaderSize;
    return file;
}

TCoffFile Counted(TCoffFile file, int16_t count) {
    file.count = count;
    return file;
}

// Builds the file once to learn its full length and stores the shorter length for the next
// BuildCoff. cutBy must not exceed that length, or the unsigned subtraction wraps.
TCoffFile Truncated(TCoffFile file, size_t cutBy) {
    file.truncateTo = BuildCoff(file).size() - cutBy;
    return file;
}

// Sizes are in bytes, sections in words of two bytes: 48001 words at word 100 end at 2 * 48101 =
// 96202. At the limit, 0x7FFFFE + 2 words is 0x800000, exactly 16 MiB in bytes, and one more word
// is refused. A page can be used and still have size 0. In the last row the first section's 4
// bytes stay written although the table then runs out.
const PagingRow PagingRows[] = {
    {"no optional header: section table at 22", File({Section(0, 8, 0)}), {0}, Sizes({{0, 16}})},
    {"optional header of 28: section table at 50",
     File({Section(0, 8, 0)}, 28),
     {0},
     Sizes({{0, 16}})},
    {"any nonzero optional header size means 50",
     File({Section(0, 8, 0)}, 1),
     {0},
     Sizes({{0, 16}})},
    {"16000 words: one full piece and an empty one",
     File({Section(0, 16000, 2)}),
     {2},
     Sizes({{2, 32000}})},
    {"16001 words: second piece from source + 32000",
     File({Section(0, 16001, 2)}),
     {2},
     Sizes({{2, 32002}})},
    {"48001 words at word 100: four pieces",
     File({Section(100, 48001, 7)}),
     {7},
     Sizes({{7, 96202}})},
    {"0 words on page 2 marks it used without writing", File({Section(9, 0, 2)}), {2}, Sizes({})},
    {"page 5 at word 256 with 4 words", File({Section(256, 4, 5)}), {5}, Sizes({{5, 520}})},
    {"pages 1, 3, 4 and above 8 are ignored",
     File({Section(0, 4, 1), Section(0, 4, 3), Section(0, 4, 4), Section(0, 4, 9),
           Section(0, 4, 255)}),
     {},
     Sizes({})},
    {"two sections on page 0 and one on page 8, the later overlapping",
     File({Section(0, 8, 0), Section(4, 8, 0), Section(10, 2, 8)}),
     {0, 8},
     Sizes({{0, 24}, {8, 24}})},
    {"every data page",
     File({Section(0, 1, 0), Section(0, 1, 2), Section(0, 1, 5), Section(0, 1, 6), Section(0, 1, 7),
           Section(0, 1, 8)}),
     {0, 2, 5, 6, 7, 8},
     Sizes({{0, 2}, {2, 2}, {5, 2}, {6, 2}, {7, 2}, {8, 2}})},
    {"section count 0", File({}), {}, Sizes({})},
    {"negative section count", Counted(File({Section(0, 4, 0)}), -1), {}, Sizes({})},
    {"negative size copies nothing and marks nothing",
     File({WithData(Section(0, -1, 0), {})}),
     {},
     Sizes({})},
    {"negative raw-data position copies nothing",
     File({WithRaw(Section(0, 4, 0), -100)}),
     {0},
     Sizes({})},
    {"raw data beyond the end of the file copies nothing",
     File({WithRaw(Section(0, 4, 6), 1 << 20)}),
     {6},
     Sizes({})},
    {"raw data near 2^31 over several pieces copies nothing",
     File({WithData(WithRaw(Section(0, 16001, 0), 0x7FFFFFF0), {})}),
     {0},
     Sizes({})},
    {"raw data cut short by the end of the file: only what exists",
     Truncated(File({Section(2, 8, 6)}), 5),
     {6},
     Sizes({{6, 4 + 11}})},
    {"section ending exactly at 16 MiB is copied",
     File({WithData(Section(0x7FFFFE, 2, 8), {1, 2, 3, 4})}),
     {8},
     Sizes({{8, 16 * 1024 * 1024}})},
    {"section one word beyond 16 MiB is refused",
     File({WithData(Section(0x7FFFFE, 3, 8), {1, 2, 3, 4, 5, 6})}),
     {},
     Sizes({}),
     "would make page 8 larger than 16 MiB"},
    {"size of 2^31 - 1 words is refused",
     File({WithData(Section(0, 0x7FFFFFFF, 0), {})}),
     {},
     Sizes({}),
     "larger than 16 MiB"},
    {"address of 2^31 - 1 words is refused",
     File({WithData(Section(0x7FFFFFFF, 1, 0), {1, 2})}),
     {},
     Sizes({}),
     "larger than 16 MiB"},
    {"negative address is refused",
     File({Section(-1, 2, 5)}),
     {},
     Sizes({}),
     "lies before the start of page 5"},
    {"negative address on an ignored page is no error", File({Section(-1, 2, 3)}), {}, Sizes({})},
    {"section table beyond the end of the file",
     Counted(File({Section(0, 2, 0)}), 3),
     {0},
     Sizes({{0, 4}}),
     "ends inside its section table"},
};

TEST(DspPaging, LaysSectionsOutAsPageImages) {
    for (const PagingRow& row : PagingRows) {
        SCOPED_TRACE(row.name);
        TTempDir dir;
        const std::vector<uint8_t> bytes = BuildCoff(row.file);
        const int fd = open(dir.Write("Code.hex", bytes).c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        PageFileSet set;
        ASSERT_TRUE(CreatePageFiles(set, dir.Path())) << set.Error;
        // Both helpers read through the same descriptor and C++ leaves the order of arguments
        // open, so neither may rely on the file offset the other leaves.
        const bool ok = PageSections(fd, SectionTableStart(fd), SectionCount(fd), set);
        ClosePageFiles(set);
        close(fd);

        if (row.error) {
            EXPECT_FALSE(ok);
            EXPECT_THAT(set.Error, HasSubstr(row.error));
        } else {
            EXPECT_TRUE(ok) << set.Error;
            EXPECT_EQ(set.Error, "");
        }
        std::vector<int> used;
        for (int p = 0; p < PageFileCount; ++p)
            if (set.Used[p])
                used.push_back(p);
        EXPECT_EQ(used, row.used);
        EXPECT_EQ(set.UsedCount, static_cast<int>(row.used.size()));

        // Rows that fail are not compared byte by byte, and ExpectedPages must not run for them:
        // it has no check on the address, so -1 would become a huge offset.
        const auto expected =
            row.error ? decltype(ExpectedPages(row.file, bytes)){} : ExpectedPages(row.file, bytes);
        for (int p = 0; p < PageFileCount; ++p) {
            SCOPED_TRACE("page " + std::to_string(p));
            ASSERT_TRUE(std::filesystem::exists(set.Names[p]));
            EXPECT_EQ(static_cast<int64_t>(std::filesystem::file_size(set.Names[p])), row.sizes[p]);
            EXPECT_EQ(set.Extent[p], row.sizes[p]);
            if (!row.error) {
                EXPECT_TRUE(TTempDir::Read(set.Names[p]) == expected[p]);
            }
        }
    }
}

TEST(DspPaging, CreatePageFilesEmptiesNineFilesInTheGivenDirectory) {
    TTempDir dir;
    dir.Write("Page4", {1, 2, 3});
    PageFileSet set;
    set.Used[4] = true;
    set.UsedCount = 1;
    ASSERT_TRUE(CreatePageFiles(set, dir.Path() + "/")) << set.Error;
    EXPECT_EQ(set.UsedCount, 0);
    for (int p = 0; p < PageFileCount; ++p) {
        SCOPED_TRACE(p);
        EXPECT_EQ(set.Names[p], dir.File("Page" + std::to_string(p)));
        EXPECT_GE(set.Fds[p], 0);
        EXPECT_FALSE(set.Used[p]);
        EXPECT_EQ(std::filesystem::file_size(set.Names[p]), 0u);
    }
    DeletePageFiles(set);
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
    for (int fd : set.Fds)
        EXPECT_EQ(fd, -1);
}

TEST(DspPaging, PageFileThatCannotBeCreatedIsReported) {
    struct Row {
        const char* name;
        std::string directory;
        const char* file;
    };
    TTempDir dir;
    // A directory of that name blocks the file when Page0 to Page2 may already be open. The test
    // closes nothing itself, so CreatePageFiles has to release what it opened before it returns
    // false, which the -1 checks show.
    std::filesystem::create_directory(dir.File("Page3"));
    const Row rows[] = {
        {"missing directory", dir.File("missing"), "missing/Page0"},
        {"a directory in the way of Page3", dir.Path(), "/Page3"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        PageFileSet set;
        EXPECT_FALSE(CreatePageFiles(set, row.directory));
        EXPECT_THAT(set.Error, HasSubstr("cannot create page file"));
        EXPECT_THAT(set.Error, HasSubstr(row.file));
        for (int fd : set.Fds)
            EXPECT_EQ(fd, -1);
    }
}

TEST(DspPaging, PageFileThatCannotBeWrittenIsReported) {
    TTempDir dir;
    // Writes to /dev/full fail with "no space left", as on a full disk.
    ASSERT_EQ(symlink("/dev/full", dir.File("Page0").c_str()), 0);
    const int fd =
        open(dir.Write("Code.hex", BuildCoff(File({Section(0, 8, 0)}))).c_str(), O_RDONLY);
    PageFileSet set;
    // Must still succeed, as opening /dev/full works and only writing to it fails; the error
    // belongs to PageSections.
    ASSERT_TRUE(CreatePageFiles(set, dir.Path())) << set.Error;
    EXPECT_FALSE(PageSections(fd, SectionTableStart(fd), SectionCount(fd), set));
    EXPECT_THAT(set.Error, HasSubstr("cannot write page file " + dir.File("Page0")));
    DeletePageFiles(set);
    close(fd);
}

} // namespace
