/*
 * Drives a TWireTrace against real files in a temporary folder, then reads those files back and
 * compares them with what the calls should have left there. Most cases are table rows: a name for
 * the failure message, a small script or input, and the expected entries or problem text. A manual
 * clock stands in for time, so pauses are set by hand and no test sleeps. Some tests read the file
 * after the trace has gone out of scope, others while it is still open, and that difference is
 * part of what they check.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/ReadOnlyFolder.h"
#include "tests/wiretrace/TraceFiles.h"
#include "wiretrace/WireTrace.h"

namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;

// The whole vector goes out in one Sent call, so one Send stands for one block and should give one
// line.
void Send(TWireTrace& trace, const Bytes& bytes) {
    trace.Sent(bytes.data(), static_cast<int>(bytes.size()));
}

// Bytes go in one call at a time, as separate arrivals. Joining them into lines is therefore the
// trace's own work, and the expected entries test it.
void Receive(TWireTrace& trace, const Bytes& bytes) {
    for (uint8_t byte : bytes)
        trace.Received(byte);
}

using TScript = std::function<void(TWireTrace&, TManualClock&)>;

} // namespace

TEST(WireTrace, Lines) {
    struct Row {
        const char* name;
        TScript script;
        // The lines as Entries returns them, without time, process or port: a direction or note
        // mark (">", "<" or "*"), a space, then the content.
        std::vector<std::string> entries;
    };
    const Row rows[] = {
        {"a send and its reply",
         [](TWireTrace& t, TManualClock&) {
             Send(t, {0x02, 0x41});
             Receive(t, {0x06, 0x07});
         },
         {"> 02 41", "< 06 07"}},
        {"every block its own line",
         [](TWireTrace& t, TManualClock&) {
             Send(t, {0x01});
             Send(t, {0x02, 0x03});
         },
         {"> 01", "> 02 03"}},
        {"hex digits of every kind",
         [](TWireTrace& t, TManualClock&) {
             Send(t, {0x00, 0x0F, 0xA0, 0xFF, 0x5C});
         },
         {"> 00 0F A0 FF 5C"}},
        {"a reply within the gap stays one line",
         [](TWireTrace& t, TManualClock& c) {
             Receive(t, {0x06});
             // A pause of exactly ReceiveGap still continues the line. The next row waits one
             // millisecond more and gets a second line, so the two rows together fix the boundary
             // as "longer than", not "at least".
             c.now += TWireTrace::ReceiveGap;
             Receive(t, {0x07});
         },
         {"< 06 07"}},
        {"a pause longer than the gap starts a line",
         [](TWireTrace& t, TManualClock& c) {
             Receive(t, {0x06});
             c.now += TWireTrace::ReceiveGap + 1ms;
             Receive(t, {0x07, 0x08});
         },
         {"< 06", "< 07 08"}},
        {"a note ends the received run",
         [](TWireTrace& t, TManualClock&) {
             Receive(t, {0x06});
             t.Note("rate 115200 bit/s");
             Receive(t, {0x07});
         },
         {"< 06", "* rate 115200 bit/s", "< 07"}},
        {"a flush ends the received run",
         [](TWireTrace& t, TManualClock&) {
             Receive(t, {0x06});
             t.Flush();
             Receive(t, {0x07});
         },
         {"< 06", "< 07"}},
        {"a send ends the received run",
         [](TWireTrace& t, TManualClock&) {
             Receive(t, {0x06});
             Send(t, {0x01});
             Receive(t, {0x07});
         },
         {"< 06", "> 01", "< 07"}},
        {"a note stays on one line",
         [](TWireTrace& t, TManualClock&) { t.Note("open failed:\nbusy\tnow\x7F"); },
         {"* open failed: busy now "}},
        {"an empty block leaves no line",
         [](TWireTrace& t, TManualClock&) {
             // C++ has no zero-length arrays, so a one-byte array supplies a valid pointer while
             // the length passed is 0. The byte must not show up in the trace.
             const uint8_t none[1] = {0};
             t.Sent(none, 0);
         },
         {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TTempDir dir;
        TManualClock clock;
        {
            // The bound of 1 << 20 bytes (1 MiB) is far above what these scripts write, so
            // rotation cannot disturb the entries.
            TWireTrace trace(dir.File("trace"), 1 << 20, clock.Source());
            row.script(trace, clock);
            // Received bytes may still be waiting in memory. Flushing first means that a failure
            // to write them is already known when Failed is asked.
            trace.Flush();
            EXPECT_FALSE(trace.Failed()) << trace.Problem();
        }
        EXPECT_EQ(Entries(dir.File("trace")), row.entries);
    }
}

TEST(WireTrace, TimestampsInUtc) {
    using namespace std::chrono;
    struct Row {
        const char* name;
        system_clock::time_point time;
        // The expected line without process and port. In the last row 999999999 ns must give
        // .999999; rounding to microseconds would carry into the next second and give
        // 00:00:01.000000.
        const char* line;
    };
    const Row rows[] = {
        {"microseconds", sys_days{2026y / 12 / 16} + 7h + 1min + 2s + 123456us,
         "2026-12-16T07:01:02.123456Z > 02"},
        {"a whole second", sys_days{2026y / 1 / 5} + 23h + 5s, "2026-01-05T23:00:05.000000Z > 02"},
        {"the last microsecond of a leap day", sys_days{2028y / 2 / 29} + 24h - 1us,
         "2028-02-29T23:59:59.999999Z > 02"},
        {"nanoseconds are cut, not rounded", sys_days{2026y / 12 / 16} + 999999999ns,
         "2026-12-16T00:00:00.999999Z > 02"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TTempDir dir;
        {
            // The clock is a lambda that returns the row's fixed time. It holds a reference to
            // row, which outlives the trace in this inner scope.
            TWireTrace trace(dir.File("trace"), 1 << 20, [&] { return row.time; });
            Send(trace, {0x02});
        }
        const auto lines = ReadLines(dir.File("trace"));
        // One header line, then the single send. The header has to say that the times are UTC.
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_NE(lines[0].find("UTC"), std::string::npos) << lines[0];
        // The process and the port (not named yet) between the time and the bytes.
        const std::string line = row.line;
        // The timestamp up to and including its Z is 27 characters: 10 for the date, 1 for the T,
        // 8 for the time, 7 for the point and six digits, 1 for the Z. Cutting there lets the
        // process number and the "-" go in between, so with process 4242 the first row expects
        // "2026-12-16T07:01:02.123456Z 4242 - > 02".
        EXPECT_EQ(lines[1],
                  line.substr(0, 27) + " " + std::to_string(::getpid()) + " -" + line.substr(27));
    }
}

// What is on disk while the trace is still open: received bytes wait in
// memory, everything else is written when it happens.
TEST(WireTrace, WritesWhenDue) {
    struct Row {
        const char* name;
        TScript script;
        std::vector<std::string> onDisk;
    };
    const Row rows[] = {
        {"received bytes wait",
         [](TWireTrace& t, TManualClock&) {
             Send(t, {0x01});
             Receive(t, {0x06, 0x07});
         },
         {"> 01"}},
        {"a send writes the run before it and itself",
         [](TWireTrace& t, TManualClock&) {
             Receive(t, {0x06});
             Send(t, {0x01});
         },
         {"< 06", "> 01"}},
        {"a note is written at once",
         [](TWireTrace& t, TManualClock&) { t.Note("close COM1"); },
         {"* close COM1"}},
        {"a pause does not write",
         [](TWireTrace& t, TManualClock& c) {
             Receive(t, {0x06});
             // Time passing is not a reason to write: both bytes are still in memory after this
             // second, so no entry is expected.
             c.now += 1s;
             Receive(t, {0x07});
         },
         {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TTempDir dir;
        TManualClock clock;
        // The trace lives until the end of the loop body, so the file is read while it is open. A
        // Flush before the check would write the waiting bytes and defeat the test.
        TWireTrace trace(dir.File("trace"), 1 << 20, clock.Source());
        row.script(trace, clock);
        EXPECT_EQ(Entries(dir.File("trace")), row.onDisk);
    }
}

TEST(WireTrace, FullBufferIsWrittenWithoutLosingBytes) {
    TTempDir dir;
    TManualClock clock;
    const std::string path = dir.File("trace");
    TWireTrace trace(path, 1 << 20, clock.Source());
    // 40000 bytes make 120000 characters of hex, still well below the 1 MiB bound, so the file is
    // not rotated and all the bytes can be found in it.
    constexpr int Count = 40000; // three characters each, well past the buffer
    // Drops the "<" of each received entry and joins the rest. Each byte is then exactly three
    // characters, a space and two digits, wherever the trace chose to break its lines.
    auto receivedOnDisk = [&] {
        std::string hex;
        for (const std::string& entry : Entries(path))
            if (entry.starts_with("<"))
                hex += entry.substr(1);
        return hex;
    };
    for (int i = 0; i < Count; ++i)
        trace.Received(static_cast<uint8_t>(i));
    // Read before any Flush. More than zero bytes shows that a full buffer was written without
    // being asked; fewer than Count shows that the bytes were not simply written one by one as
    // they came.
    const size_t early = receivedOnDisk().size() / 3;
    EXPECT_GT(early, 0u);
    EXPECT_LT(early, size_t(Count));
    trace.Flush();
    std::string expected;
    char text[4];
    for (int i = 0; i < Count; ++i) {
        // The mask matches the cast to uint8_t above: for i = 300 both give 44, printed as " 2C".
        // The three characters and the closing null fill text exactly.
        std::snprintf(text, sizeof text, " %02X", i & 0xFF);
        expected += text;
    }
    EXPECT_EQ(receivedOnDisk(), expected);
}

namespace {

// Block i of a run is i's low byte then i's high byte, padded to `size`.
Bytes NumberedBlock(int i, int size) {
    // The size must be at least 2, since the first two bytes are overwritten with the number.
    // Block 299 (0x012B) of size 8 starts 2B 01 and goes on with six bytes of EE.
    Bytes block(static_cast<size_t>(size), 0xEE);
    block[0] = static_cast<uint8_t>(i);
    block[1] = static_cast<uint8_t>(i >> 8);
    return block;
}

// Reverses NumberedBlock from the text of an entry. In "> 2B 01 EE" the low byte is at position 2
// and the high byte at position 5, giving 0x2B | 0x01 << 8 = 299; the shift binds before the or.
int BlockNumber(const std::string& entry) {
    return std::stoi(entry.substr(2, 2), nullptr, 16) | std::stoi(entry.substr(5, 2), nullptr, 16)
                                                            << 8;
}

} // namespace

TEST(WireTrace, RotationKeepsTheBound) {
    struct Row {
        const char* name;
        uint64_t maxBytes;
        int blocks;
        int blockSize;
        std::string leftOver; // a file from an earlier run
    };
    // The second row's blocks take 300 characters in hex alone, so each line exceeds its bound of
    // 200. The third row starts with 991 bytes of 1000 in place, leaving no room for even one
    // line, and sends just three blocks so that the old file can still be compared whole.
    const Row rows[] = {
        {"many small lines", 1000, 300, 8, ""},
        {"lines longer than the bound", 200, 20, 100, ""},
        {"a file left from an earlier run", 1000, 3, 8, std::string(990, 'x') + "\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TTempDir dir;
        TManualClock clock;
        const std::string path = dir.File("trace");
        const std::string old = path + ".1";
        if (!row.leftOver.empty())
            std::ofstream(path) << row.leftOver;
        TWireTrace trace(path, row.maxBytes, clock.Source());
        uint64_t longestFile = 0;
        // Everything is checked after each send, not just at the end, so a block lost in one
        // rotation is noticed before later rotations discard its neighbours.
        for (int i = 0; i < row.blocks; ++i) {
            Send(trace, NumberedBlock(i, row.blockSize));
            ASSERT_FALSE(trace.Failed()) << trace.Problem();
            for (const std::string& file : {path, old}) {
                if (!std::filesystem::exists(file))
                    continue;
                const auto lines = ReadLines(file);
                const uint64_t size = std::filesystem::file_size(file);
                longestFile = std::max(longestFile, size);
                // Over the bound only as a header and one line too long for it.
                if (size > row.maxBytes && !(file == old && !row.leftOver.empty())) {
                    EXPECT_EQ(lines.size(), 2u) << file;
                    // The added 1 is the line's newline, which counts towards the file's size but
                    // is not in the string.
                    EXPECT_GT(lines[1].size() + 1, row.maxBytes);
                }
            }
            // The newest lines survive, in order, with nothing missing between them.
            std::vector<std::string> entries = Entries(old);
            const auto current = Entries(path);
            entries.insert(entries.end(), current.begin(), current.end());
            // The left-over text holds no numbered blocks. It must have been moved aside
            // unchanged, and it is then kept out of the numbering check.
            if (!row.leftOver.empty() && std::filesystem::exists(old)) {
                EXPECT_EQ(ReadText(old), row.leftOver);
                entries = current;
            }
            ASSERT_FALSE(entries.empty());
            // Counts back from the newest entry, which must be block i, then i - 1 and so on. How
            // many entries survive is left open; only a gap or a wrong order fails.
            for (size_t k = 0; k < entries.size(); ++k)
                EXPECT_EQ(BlockNumber(entries[entries.size() - 1 - k]), i - int(k));
        }
        // Without this a row that never rotated would pass the checks above and prove nothing
        // about rotation.
        ASSERT_TRUE(std::filesystem::exists(old));
        const auto lines = ReadLines(path);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0].substr(0, 1), "#");
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [](const std::string& line) { return line[0] == '#'; }),
                  1);
        const uint64_t onDisk = std::filesystem::file_size(path) + std::filesystem::file_size(old);
        EXPECT_LE(onDisk, 2 * std::max<uint64_t>(row.maxBytes, longestFile));
    }
}

// Only a regular file of our own takes the trace: a FIFO would block or feed
// whoever reads it, a link could lead the trace anywhere.
TEST(WireTrace, RefusesWhatIsNotAPrivateRegularFile) {
    struct TRow {
        const char* name;
        std::function<std::string(const TTempDir&)> place; // returns the trace's path
        std::string problem;
    };
    // The first row's lambda stores its descriptor here through a reference. It has to stay open
    // while the trace tries the path, and is closed and set back to -1 after the row so that later
    // rows do not close it again.
    int reader = -1;
    const TRow rows[] = {
        {"a FIFO with a reader",
         [&reader](const TTempDir& dir) {
             const std::string path = dir.File("pipe");
             ::mkfifo(path.c_str(), 0600);
             // O_NONBLOCK lets the read end open at once; otherwise open would wait for a writer.
             // With a reader present, opening for writing could succeed, so the refusal has to
             // come from the file's type.
             reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
             return path;
         },
         "not a regular file"},
        {"a FIFO without one",
         [](const TTempDir& dir) {
             const std::string path = dir.File("pipe");
             ::mkfifo(path.c_str(), 0600);
             return path;
         },
         "not a regular file"},
        {"a symbolic link",
         [](const TTempDir& dir) {
             const std::string path = dir.File("trace.log");
             // The link's target does not exist. A trace that followed the link would create it,
             // which the check for "elsewhere" below would reveal.
             std::filesystem::create_symlink(dir.File("elsewhere"), path);
             return path;
         },
         "a symbolic link, which is not followed"},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        TTempDir dir;
        TManualClock clock;
        const std::string path = row.place(dir);
        TWireTrace trace(path, 100, clock.Source());
        Send(trace, NumberedBlock(1, 8));
        trace.Flush();
        EXPECT_TRUE(trace.Failed());
        EXPECT_NE(trace.Problem().find(row.problem), std::string::npos) << trace.Problem();
        EXPECT_FALSE(std::filesystem::exists(dir.File("elsewhere")));
        if (reader >= 0)
            ::close(reader);
        reader = -1;
    }
}

TEST(WireTrace, AReadOnlyDataFolderIsReportedForWhatItIs) {
    TTempDir dir;
    const TReadOnlyFolder data(dir.File("data"));
    if (data.Reason().empty())
        GTEST_SKIP() << "no read-only folder can be made here";
    TManualClock clock;
    // The folder between the read-only one and the file does not exist, so it would have to be
    // made first. The problem must name that folder with the system's reason, not the log file.
    TWireTrace trace(data.Path() + "/Brantwick/trace.log", 100, clock.Source());
    Send(trace, NumberedBlock(1, 8));
    trace.Flush();
    EXPECT_EQ(trace.Problem(), data.Path() + "/Brantwick: " + data.Reason());
}

TEST(WireTrace, IsCreatedForItsOwnerOnly) {
    TTempDir dir;
    TManualClock clock;
    // With no umask the permissions on disk are those the trace asked for itself; a strict umask
    // could turn a careless 0666 into 0600 and hide it. The mask belongs to the whole process, so
    // it is put back as soon as the trace is closed.
    const mode_t previous = ::umask(0);
    {
        TWireTrace trace(dir.File("trace.log"), 1000, clock.Source());
        Send(trace, NumberedBlock(1, 8));
    }
    ::umask(previous);
    struct stat status {};
    ASSERT_EQ(::stat(dir.File("trace.log").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}
