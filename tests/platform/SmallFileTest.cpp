/*
 * Checks the reading of small files: only a regular file up to a given size is read, and anything
 * else gives a result code and a message that says why. Files, folders, FIFOs and links are made
 * in a temporary folder, so the refusals come from the real file system.
 */
#include <cerrno>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/SmallFile.h"
#include "tests/support/TempDir.h"

namespace {

// The stream is a temporary, destroyed at the end of the statement, so the text is flushed and the
// file closed on return.
void Write(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Tied to the texts below: "fits" holds exactly 16 bytes, "too large" 17, and the expected message
// spells out the number.
constexpr size_t Cap = 16;

TEST(SmallFile, ReadsOnlyARegularFileWithinItsCapAndSaysWhyNot) {
    TTempDir dir;
    Write(dir / "fits", "0123456789abcdef");
    Write(dir / "empty", "");
    Write(dir / "too large", "0123456789abcdefg");
    Write(dir / "plain", "x");
    ASSERT_EQ(::mkdir((dir / "folder").c_str(), 0700), 0);
    // Nobody writes to it: a read that opened it blocking would wait for ever.
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    // Links are followed, so the refusal must describe the FIFO behind the link and not the link.
    ASSERT_EQ(::symlink((dir / "fifo").c_str(), (dir / "link to fifo").c_str()), 0);
    const std::string missing = std::strerror(ENOENT);
    struct Row {
        const char* name;
        std::string path;
        TSmallFileResult result;
        std::string text;
        std::string problem;
    };
    // A path below a regular file fails with ENOTDIR, not ENOENT. Both count as missing, but the
    // message keeps the system's own words for each.
    const Row rows[] = {
        {"as large as the cap", dir / "fits", sfRead, "0123456789abcdef", ""},
        {"empty", dir / "empty", sfRead, "", ""},
        {"one byte beyond the cap", dir / "too large", sfTooLarge, "",
         dir / "too large" + ": it is larger than 16 bytes"},
        {"missing", dir / "none", sfMissing, "",
         dir / "none" + ": cannot be read (" + missing + ")"},
        {"under a regular file", dir / "plain/x", sfMissing, "",
         dir / "plain/x" + ": cannot be read (" + std::strerror(ENOTDIR) + ")"},
        {"a folder", dir / "folder", sfNotRegular, "",
         dir / "folder" + ": not a regular file (a folder)"},
        {"a FIFO", dir / "fifo", sfNotRegular, "", dir / "fifo" + ": not a regular file (a FIFO)"},
        {"a link to a FIFO", dir / "link to fifo", sfNotRegular, "",
         dir / "link to fifo" + ": not a regular file (a FIFO)"},
        {"a device", "/dev/null", sfNotRegular, "", "/dev/null: not a regular file (a device)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const TSmallFile file = ReadSmallFile(row.path, Cap);
        EXPECT_EQ(file.Result, row.result);
        EXPECT_EQ(file.Text, row.text);
        // A file that was read, even an empty one, must give no message.
        EXPECT_EQ(ComposeText(SmallFileProblem(row.path, file, Cap)), row.problem);
    }
}

TEST(SmallFile, AFileWithoutReadPermissionIsUnreadableWithTheSystemsWords) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads a file whatever its mode";
    TTempDir dir;
    const std::string path = dir / "locked";
    Write(path, "secret");
    // With mode 0 even the owner may not read.
    ASSERT_EQ(::chmod(path.c_str(), 0), 0);
    const TSmallFile file = ReadSmallFile(path, Cap);
    EXPECT_EQ(file.Result, sfUnreadable);
    EXPECT_EQ(file.Error, EACCES);
    EXPECT_EQ(ComposeText(SmallFileProblem(path, file, Cap)),
              path + ": cannot be read (" + std::strerror(EACCES) + ")");
}

TEST(SmallFile, OpenRegularFileHandsBackADescriptorOnlyForARegularFile) {
    TTempDir dir;
    Write(dir / "file", "line\nmore\n");
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    TSmallFile refused;
    const int fd = OpenRegularFile(dir / "file", refused);
    // Fatal, since the read below needs a valid descriptor. It belongs to the caller, who closes
    // it.
    ASSERT_GE(fd, 0);
    // Zeroed and one longer than the read, so the four bytes end in a NUL for the string
    // comparison.
    char first[5] = {};
    EXPECT_EQ(::read(fd, first, 4), 4);
    EXPECT_STREQ(first, "line");
    ::close(fd);
    // Must return at once, although the FIFO has no writer.
    EXPECT_EQ(OpenRegularFile(dir / "fifo", refused), -1);
    EXPECT_EQ(refused.Result, sfNotRegular);
    EXPECT_TRUE(S_ISFIFO(refused.Mode));
}

} // namespace
