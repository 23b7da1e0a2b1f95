/*
 * Feeds hand-written trace text to the reader and checks the result at two levels. ParseTraceLine
 * gets single lines, good and damaged; ReadReplayScript gets whole traces as string streams, so no
 * file is needed. A script is a list of steps, each holding one host write, the radio bytes that
 * follow it and the rate in force for either side. The later tests pin down how the session is
 * picked, how rate notes apply to steps, and what a trace without a host write gives.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "wiretrace/TraceReader.h"

namespace {

using TBytes = std::vector<uint8_t>;

TEST(TraceReader, ReadsTheLinesTheTraceWrites) {
    // An accepted line fills either Bytes or Note: a '*' line has a note and no bytes, a '>' or
    // '<' line the reverse. For a rejected line only the return value is checked, so the last
    // three fields of those rows are filler.
    struct Row {
        const char* text;
        bool parsed;
        char direction;
        TBytes bytes;
        std::string note;
    };
    // One bad byte rejects the whole line: "BA 7" and "BA ZZ" must not come back as a lone BA. A
    // direction mark with no byte after it is rejected too, as is a date without a time in the
    // first column.
    const std::vector<Row> rows = {
        {"2026-12-16T07:01:02.123789Z 4242 COM3 > BA 7F 01 04 0B 71 7E",
         true,
         '>',
         {0xBA, 0x7F, 0x01, 0x04, 0x0B, 0x71, 0x7E},
         ""},
        {"2026-12-16T07:01:02.130012Z 4242 COM3 < 06", true, '<', {0x06}, ""},
        {"2026-12-16T07:01:02.123456Z 4242 COM3 * open COM3 at 19200 bit/s, RS-485 off",
         true,
         '*',
         {},
         "open COM3 at 19200 bit/s, RS-485 off"},
        {"# Brantwick wire trace: time (UTC), process, port; > host to radio", false, 0, {}, ""},
        {"", false, 0, {}, ""},
        // Cut off as a process dying mid-write leaves it, or not a trace at all.
        {"2026-12-16T07:01:02.123789Z 4242 COM3 > BA 7", false, 0, {}, ""},
        {"2026-12-16T07:01:02.123789Z 4242 COM3 > ", false, 0, {}, ""},
        {"2026-12-16T07:01:02.123789Z 4242 COM3 > BA ZZ", false, 0, {}, ""},
        {"2026-12-16T07:01:02.123789Z 4242 COM3 ? 06", false, 0, {}, ""},
        {"2026-12-16 4242 COM3 > 06", false, 0, {}, ""},
        {"hello world", false, 0, {}, ""},
    };
    for (const Row& row : rows) {
        // A new object for each row, so that nothing parsed from one row can satisfy the checks of
        // the next.
        TTraceLine line;
        ASSERT_EQ(ParseTraceLine(row.text, line), row.parsed) << row.text;
        if (!row.parsed)
            continue;
        EXPECT_EQ(line.Process, "4242") << row.text;
        EXPECT_EQ(line.Port, "COM3") << row.text;
        EXPECT_EQ(line.Direction, row.direction) << row.text;
        EXPECT_EQ(line.Bytes, row.bytes) << row.text;
        EXPECT_EQ(line.Note, row.note) << row.text;
    }
}

// A bench's file: two processes interleaved, a second run's header, a rate
// change, a reply split over two lines by a pause, a write without a reply.
const char* const BenchTrace =
    "# Brantwick wire trace: time (UTC), process, port; > host to radio, < radio to host, * note\n"
    "2026-12-16T07:01:02.000001Z 11 COM3 * open COM3 at 19200 bit/s, RS-485 off\n"
    "2026-12-16T07:01:02.000002Z 11 COM3 < FF\n"
    "2026-12-16T07:01:02.000003Z 11 COM3 > 01 02\n"
    "2026-12-16T07:01:02.000004Z 22 COM4 > 09 09\n"
    "2026-12-16T07:01:02.000005Z 11 COM3 < 03\n"
    "2026-12-16T07:01:02.000006Z 22 COM4 < 08\n"
    "2026-12-16T07:01:02.000007Z 11 COM3 < 04 05\n"
    "2026-12-16T07:01:02.000008Z 11 COM3 > 2A\n"
    "2026-12-16T07:01:02.000009Z 11 COM3 < 06\n"
    "2026-12-16T07:01:02.000010Z 11 COM3 * rate 115200 bit/s\n"
    "# Brantwick wire trace: time (UTC), process, port; > host to radio, < radio to host, * note\n"
    "2026-12-16T07:01:02.000011Z 11 COM3 > 07\n"
    "2026-12-16T07:01:02.000012Z 11 COM3 > 0B\n"
    "2026-12-16T07:01:02.000013Z 11 COM3 < 0C 0D\n"
    "2026-12-16T07:01:02.000014Z 11 COM3 > 0B 0";

TEST(TraceReader, TakesTheFirstSessionWithItsRatesAndWholeReplies) {
    std::istringstream in(BenchTrace);
    const TReplayScript script = ReadReplayScript(in);
    EXPECT_EQ(script.Process, "11");
    EXPECT_EQ(script.Port, "COM3");
    // Process 22's two lines, and the last one cut off.
    EXPECT_EQ(script.SkippedLines, 3);
    struct Step {
        // The 1-based line of the host write in the whole trace, counting headers and other
        // processes' lines too.
        int line;
        TBytes host;
        TBytes reply;
        int32_t hostBaud;
        int32_t replyBaud;
    };
    const std::vector<Step> expected = {
        {4, {0x01, 0x02}, {0x03, 0x04, 0x05}, 19200, 19200},
        {9, {0x2A}, {0x06}, 19200, 19200},
        {13, {0x07}, {}, 115200, 115200},
        {14, {0x0B}, {0x0C, 0x0D}, 115200, 115200},
    };
    // Has to stop the test on a mismatch, since the loop indexes the script's steps by the
    // expected count.
    ASSERT_EQ(script.Steps.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("step " + std::to_string(i + 1));
        EXPECT_EQ(script.Steps[i].Line, expected[i].line);
        EXPECT_EQ(script.Steps[i].Host, expected[i].host);
        EXPECT_EQ(script.Steps[i].Reply, expected[i].reply);
        EXPECT_EQ(script.Steps[i].HostBaud, expected[i].hostBaud);
        EXPECT_EQ(script.Steps[i].ReplyBaud, expected[i].replyBaud);
    }
}

// The session's rates as the port sets them: up to 115200 for the transfer
// and back to 19200 at its end, the last host write's reply already at the
// rate the host went back to.
TEST(TraceReader, FollowsTheRateUpAndBackDown) {
    std::istringstream in("2026-12-16T07:01:02.000001Z 11 COM3 * open COM3 at 19200 bit/s\n"
                          "2026-12-16T07:01:02.000002Z 11 COM3 > 01\n"
                          "2026-12-16T07:01:02.000003Z 11 COM3 < 02\n"
                          "2026-12-16T07:01:02.000004Z 11 COM3 * rate 115200 bit/s\n"
                          "2026-12-16T07:01:02.000005Z 11 COM3 > 03\n"
                          "2026-12-16T07:01:02.000006Z 11 COM3 < 04\n"
                          "2026-12-16T07:01:02.000007Z 11 COM3 > 05\n"
                          "2026-12-16T07:01:02.000008Z 11 COM3 * rate 19200 bit/s\n"
                          "2026-12-16T07:01:02.000009Z 11 COM3 < 06\n"
                          "2026-12-16T07:01:02.000010Z 11 COM3 > 07\n"
                          "2026-12-16T07:01:02.000011Z 11 COM3 < 08\n"
                          "2026-12-16T07:01:02.000012Z 11 COM3 * close\n");
    const TReplayScript script = ReadReplayScript(in);
    struct Step {
        int line;
        TBytes host;
        TBytes reply;
        int32_t hostBaud;
        int32_t replyBaud;
    };
    const std::vector<Step> expected = {
        {2, {0x01}, {0x02}, 19200, 19200},
        {5, {0x03}, {0x04}, 115200, 115200},
        {7, {0x05}, {0x06}, 115200, 19200},
        {10, {0x07}, {0x08}, 19200, 19200},
    };
    ASSERT_EQ(script.Steps.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("step " + std::to_string(i + 1));
        EXPECT_EQ(script.Steps[i].Line, expected[i].line);
        EXPECT_EQ(script.Steps[i].Host, expected[i].host);
        EXPECT_EQ(script.Steps[i].Reply, expected[i].reply);
        EXPECT_EQ(script.Steps[i].HostBaud, expected[i].hostBaud);
        EXPECT_EQ(script.Steps[i].ReplyBaud, expected[i].replyBaud);
    }
}

TEST(TraceReader, ARateSetBeforeTheFirstWriteCounts) {
    // Process 22 opens first but never writes, so it must not become the session, and its 9600
    // must not leak into the step. The 57600 that process 11 noted before its first write has to
    // be remembered until that write arrives.
    std::istringstream in("2026-12-16T07:01:02.000001Z 22 COM4 * open COM4 at 9600 bit/s\n"
                          "2026-12-16T07:01:02.000001Z 11 COM3 * open COM3 at 57600 bit/s\n"
                          "2026-12-16T07:01:02.000002Z 11 COM3 > 01\n"
                          "2026-12-16T07:01:02.000003Z 11 COM3 < 02\n");
    const TReplayScript script = ReadReplayScript(in);
    ASSERT_EQ(script.Steps.size(), 1u);
    EXPECT_EQ(script.Steps[0].HostBaud, 57600);
    EXPECT_EQ(script.Steps[0].ReplyBaud, 57600);
}

TEST(TraceReader, ATraceWithoutAHostWriteHasNoSteps) {
    // Received bytes alone make no step: the 06 has no host write to belong to.
    std::istringstream in("# Brantwick wire trace\n"
                          "2026-12-16T07:01:02.000001Z 11 COM3 * open COM3 at 19200 bit/s\n"
                          "2026-12-16T07:01:02.000002Z 11 COM3 < 06\n");
    EXPECT_TRUE(ReadReplayScript(in).Steps.empty());
}

} // namespace
