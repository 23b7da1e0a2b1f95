// Several processes tracing into one file at once, as a bench of radios with
// one command line each does.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <map>
#include <sys/file.h>
#include <sys/stat.h>

#include "tests/support/ForkedChildren.h"
#include "tests/wiretrace/TraceFiles.h"
#include "wiretrace/WireTrace.h"

namespace {

constexpr int Writers = 6;
constexpr int Blocks = 300;
constexpr uint64_t MaxBytes = 6000; // about 80 lines: dozens of rotations

std::string Hex(int value) {
    char text[4];
    std::snprintf(text, sizeof text, "%02X", value & 0xFF);
    return text;
}

std::string PortOf(int writer) {
    return "COM" + std::to_string(writer + 1);
}

uint64_t SizeOf(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? static_cast<uint64_t>(info.st_size) : 0;
}

// Writer w sends blocks "w k k 00 00 00" and hears "w AA" after each. After
// every send it looks at both files: a file above the bound fails the child.
int TraceBlocks(const std::string& path, int writer) {
    TWireTrace trace(path, MaxBytes);
    trace.SetPort(PortOf(writer));
    int overBound = 0;
    for (int k = 0; k < Blocks; ++k) {
        const uint8_t block[6] = {static_cast<uint8_t>(writer), static_cast<uint8_t>(k),
                                  static_cast<uint8_t>(k >> 8)};
        trace.Sent(block, sizeof block);
        trace.Received(static_cast<uint8_t>(writer));
        trace.Received(0xAA);
        overBound += SizeOf(path) > MaxBytes || SizeOf(path + ".1") > MaxBytes;
    }
    trace.Flush();
    if (trace.Failed())
        std::fprintf(stderr, "writer %d: %s\n", writer, trace.Problem().c_str());
    return trace.Failed() ? 2 : overBound > 0 ? 1 : 0;
}

} // namespace

TEST(SharedTrace, KeepsItsBoundAndEveryFrameWholeAndAttributable) {
    TTempDir dir;
    const std::string path = dir.File("wire.log");
    const auto children =
        RunChildrenTogether(Writers, [&](int writer) { return TraceBlocks(path, writer); });
    ASSERT_EQ(children.size(), size_t(Writers));
    std::map<std::string, int> writerOf; // pid -> writer
    for (int w = 0; w < Writers; ++w) {
        EXPECT_EQ(children[w].ExitCode, 0) << "writer " << w << " (1: over the bound, 2: failed)";
        writerOf[std::to_string(children[w].Pid)] = w;
    }

    ASSERT_TRUE(std::filesystem::exists(path + ".1")) << "the test must make it rotate";
    EXPECT_FALSE(std::filesystem::exists(path + ".2"));
    EXPECT_LE(SizeOf(path), MaxBytes);
    EXPECT_LE(SizeOf(path + ".1"), MaxBytes);

    // Older file first: each writer's blocks that survive are its newest, in
    // order, none missing between them (a frame written to a file already
    // moved aside would leave a gap).
    std::vector<std::vector<int>> blocks(Writers);
    for (const std::string& file : {path + ".1", path}) {
        for (const std::string& line : ReadLines(file)) {
            if (line.starts_with("#"))
                continue;
            const TTraceLine parts = SplitTraceLine(line);
            const auto found = writerOf.find(parts.Process);
            ASSERT_NE(found, writerOf.end()) << line;
            const int w = found->second;
            ASSERT_EQ(parts.Port, PortOf(w)) << line;
            ASSERT_EQ(parts.Time.size(), std::string("2026-12-16T07:01:02.123456Z").size()) << line;
            if (parts.Entry.starts_with("<")) {
                EXPECT_EQ(parts.Entry, "< " + Hex(w) + " AA") << line;
                continue;
            }
            ASSERT_EQ(parts.Entry.size(), std::string("> 00 00 00 00 00 00").size()) << line;
            ASSERT_EQ(parts.Entry.substr(0, 5), "> " + Hex(w) + " ") << line;
            EXPECT_EQ(parts.Entry.substr(10), " 00 00 00") << line;
            blocks[w].push_back(
                std::stoi(parts.Entry.substr(8, 2) + parts.Entry.substr(5, 2), nullptr, 16));
        }
    }
    // A writer that finished early may have had all its lines moved out.
    size_t surviving = 0;
    for (int w = 0; w < Writers; ++w) {
        SCOPED_TRACE("writer " + std::to_string(w));
        surviving += blocks[w].size();
        for (size_t i = 0; i < blocks[w].size(); ++i)
            EXPECT_EQ(blocks[w][i], Blocks - int(blocks[w].size()) + int(i));
    }
    EXPECT_GT(surviving, 0u);
}

// A stopped process that keeps the lock must not stop the others' updates:
// they go on without it.
TEST(SharedTrace, ALockKeptElsewhereIsNotWaitedFor) {
    TTempDir dir;
    const std::string path = dir.File("wire.log");
    const int keeper = ::open((path + ".lock").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(keeper, 0);
    ASSERT_EQ(::flock(keeper, LOCK_EX), 0);
    {
        TWireTrace trace(path, 1 << 20);
        for (int k = 0; k < 200; ++k) {
            const uint8_t block[2] = {0x02, static_cast<uint8_t>(k)};
            trace.Sent(block, sizeof block);
        }
        EXPECT_FALSE(trace.Failed()) << trace.Problem();
    }
    ::close(keeper);
    const auto entries = Entries(path);
    ASSERT_EQ(entries.size(), 200u);
    EXPECT_EQ(entries.back(), "> 02 C7");
}
