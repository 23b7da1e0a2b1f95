// The engine playing back a recorded session, fed directly.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/virtual-radio/RadioTestSupport.h"
#include "tools/virtual-radio/RadioEngine.h"

namespace {

using TBytes = std::vector<uint8_t>;

// Three real frames: a rate change answered at the old rate, then two
// queries at the new one.
std::vector<TReplayStep> Recording() {
    // Each step's leading number is what a mismatch gives as its Line, so a difference in the
    // second step is reported at 12. The last two numbers are line rates, and the reply's byte
    // time is worked out from the final one.
    return {
        {10, HostWire(42, {0x05}), HostWire(43), 19200, 19200},
        {12, HostWire(35), HostWire(36, {1, 2}), 115200, 115200},
        {14, HostWire(30), HostWire(31, {1, 2, 3}), 115200, 115200},
    };
}

// The steps are taken by value and moved into the options, so each caller gets its own set and can
// add faults to it without touching another test's.
TRadioOptions Replaying(std::vector<TReplayStep> steps = Recording()) {
    TRadioOptions options;
    options.Replaying = true;
    options.Replay = std::move(steps);
    return options;
}

// Joins the bytes of the outputs marked as replies and leaves out echoed ones. Where one output
// ends and the next begins is lost, so tests that care about that also check the number of
// outputs.
TBytes Replies(const std::vector<TRadioOutput>& outputs) {
    TBytes bytes;
    for (const TRadioOutput& out : outputs)
        if (out.IsReply)
            bytes.insert(bytes.end(), out.Bytes.begin(), out.Bytes.end());
    return bytes;
}

TEST(ReplayEngine, AnswersEachWriteWithItsRecordedReplyAtItsRate) {
    RadioEngine radio(Replaying());
    const std::vector<TReplayStep> steps = Recording();
    // Before a single byte arrives, the engine already stands at the rate of the first recorded
    // step.
    EXPECT_EQ(radio.Baud(), 19200);
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE("step " + std::to_string(i + 1));
        // However the line cuts it up, a write is answered once it is whole.
        const TBytes& host = steps[i].Host;
        // Integer division puts the extra byte of an odd length in the second part: 9 bytes would
        // be fed as 4 and then 5.
        const size_t cut = host.size() / 2;
        EXPECT_TRUE(Replies(radio.Feed(host.data(), cut, 0)).empty());
        const std::vector<TRadioOutput> outputs =
            radio.Feed(host.data() + cut, host.size() - cut, 0);
        EXPECT_EQ(Replies(outputs), steps[i].Reply);
        ASSERT_EQ(outputs.size(), 1u);
        // The reply's own rate counts, not the one in force afterwards: the first reply is still
        // timed at 19200, although the session ends at 115200.
        EXPECT_EQ(outputs[0].ByteTimeNs, RadioEngine::ByteTime(steps[i].ReplyBaud));
        EXPECT_EQ(radio.Finished(), i + 1 == steps.size());
    }
    EXPECT_EQ(radio.Baud(), 115200);
    EXPECT_EQ(radio.ReplayMismatch(), nullptr);
    EXPECT_EQ(radio.FramesReceived(), 3);
    EXPECT_EQ(radio.FramesSent(), 3);
    EXPECT_NE(radio.ReportJson().find("\"replay\": {\"recorded\": 3, \"answered\": 3, "
                                      "\"mismatch\": null}"),
              std::string::npos)
        << radio.ReportJson();
}

TEST(ReplayEngine, ADifferentWriteIsReportedWholeAndNothingIsAnsweredAfter) {
    struct Row {
        const char* name;
        TBytes sent; // after the first step
        TBytes received;
    };
    const TBytes recorded = HostWire(35);
    TBytes changed = recorded;
    // Flips one bit near the end but leaves the last two bytes alone, so the frame keeps its
    // length and its end flag.
    changed[changed.size() - 3] ^= 0x01;
    const TBytes otherQuery = HostWire(30);
    const std::vector<Row> rows = {
        {"one byte changed", Concat({changed, HostWire(30)}), changed},
        {"another frame of the same length", otherQuery, otherQuery},
        // A longer frame is read to its end flag, past the recorded length.
        {"a longer frame", Concat({HostWire(1), HostWire(30)}), HostWire(1)},
    };
    // If frame 1 were no longer than the recorded one, the last row would not test reading past
    // the recorded length.
    ASSERT_GT(HostWire(1).size(), recorded.size());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RadioEngine radio(Replaying());
        const TBytes first = Recording()[0].Host;
        // The first step is played correctly, so the difference falls on the second frame with one
        // reply already given.
        radio.Feed(first.data(), first.size(), 0);
        EXPECT_TRUE(Replies(radio.Feed(row.sent.data(), row.sent.size(), 0)).empty());
        const TReplayMismatch* mismatch = radio.ReplayMismatch();
        ASSERT_NE(mismatch, nullptr);
        EXPECT_EQ(mismatch->Frame, 2);
        EXPECT_EQ(mismatch->Line, 12);
        EXPECT_EQ(mismatch->Recorded, recorded);
        // Holds the differing frame alone: in the first and last rows, the valid frame sent in the
        // same feed is left out.
        EXPECT_EQ(mismatch->Received, row.received);
        EXPECT_TRUE(radio.HangupDue());
        EXPECT_EQ(radio.ReplayAnswered(), 1u);
        EXPECT_NE(radio.ReportJson().find("\"mismatch\": {\"frame\": 2, \"line\": 12"),
                  std::string::npos);
    }
}

TEST(ReplayEngine, WritesPastTheRecordingAreReported) {
    RadioEngine radio(Replaying({Recording()[0]}));
    const TBytes both = Concat({Recording()[0].Host, HostWire(35)});
    // Both frames arrive in one feed, so the bytes left after the last recorded step must still be
    // looked at.
    radio.Feed(both.data(), both.size(), 0);
    const TReplayMismatch* mismatch = radio.ReplayMismatch();
    ASSERT_NE(mismatch, nullptr);
    EXPECT_EQ(mismatch->Frame, 2);
    EXPECT_EQ(mismatch->Line, 0);
    EXPECT_TRUE(mismatch->Recorded.empty());
    EXPECT_EQ(mismatch->Received, HostWire(35));
}

TEST(ReplayEngine, TheFaultsStillApply) {
    const std::vector<TReplayStep> steps = Recording();
    // Feeds the whole recording at time 1000 and keeps one entry per write. The entry is stored
    // before the hangup check, so the write that drops the line is counted too.
    auto run = [&steps](TRadioOptions options) {
        RadioEngine radio(std::move(options));
        std::vector<std::vector<TRadioOutput>> outputs;
        for (const TReplayStep& step : steps) {
            outputs.push_back(radio.Feed(step.Host.data(), step.Host.size(), 1000));
            if (radio.HangupDue())
                break;
        }
        return outputs;
    };
    {
        SCOPED_TRACE("noise before every reply, and the reply held longer");
        TRadioOptions options = Replaying();
        options.Noise = 3;
        options.ReplyDelayNs = 5'000'000;
        const auto outputs = run(options);
        ASSERT_EQ(outputs.size(), 3u);
        for (size_t i = 0; i < outputs.size(); ++i) {
            ASSERT_EQ(outputs[i].size(), 1u);
            const TBytes& bytes = outputs[i][0].Bytes;
            ASSERT_EQ(bytes.size(), steps[i].Reply.size() + 3);
            // The noise goes in front of the reply within the same output, so skipping 3 bytes
            // must leave the recorded reply intact.
            EXPECT_EQ(TBytes(bytes.begin() + 3, bytes.end()), steps[i].Reply);
            // Counted from the arrival of the write: 1000 + 5,000,000 gives 5,001,000 ns.
            EXPECT_EQ(outputs[i][0].NotBefore, 1000 + 5'000'000);
        }
    }
    {
        SCOPED_TRACE("silent after the first frame");
        TRadioOptions options = Replaying();
        options.SilentAfter = 1;
        const auto outputs = run(options);
        // Silence does not drop the line, so all three writes are still taken.
        ASSERT_EQ(outputs.size(), 3u);
        EXPECT_EQ(Replies(outputs[0]), steps[0].Reply);
        EXPECT_TRUE(Replies(outputs[1]).empty());
        EXPECT_TRUE(Replies(outputs[2]).empty());
    }
    {
        SCOPED_TRACE("the line drops as the second frame arrives");
        TRadioOptions options = Replaying();
        options.HangupAfter = 2;
        const auto outputs = run(options);
        ASSERT_EQ(outputs.size(), 2u);
        EXPECT_TRUE(Replies(outputs[1]).empty());
    }
    {
        SCOPED_TRACE("the host hears its own bytes on a shared line");
        TRadioOptions options = Replaying();
        options.Echo = true;
        const auto outputs = run(options);
        ASSERT_EQ(outputs.size(), 3u);
        // The echo is an output of its own ahead of the reply, and it is not marked as a reply.
        ASSERT_EQ(outputs[0].size(), 2u);
        EXPECT_FALSE(outputs[0][0].IsReply);
        EXPECT_EQ(outputs[0][0].Bytes, steps[0].Host);
        EXPECT_EQ(outputs[0][1].Bytes, steps[0].Reply);
    }
}

} // namespace
