#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/virtual-radio/RadioTestSupport.h"
#include "tools/virtual-radio/RadioEngine.h"

namespace {

using TBytes = std::vector<uint8_t>;

// The members are public because the scripts in the violation table work through a plain Engine
// reference, from which protected members would be out of reach.
class Engine : public ::testing::Test {
  public:
    void Start(const TRadioOptions& options = {}) {
        // Starting again within a test drops the old engine with its counts and violations, but
        // leaves `now` and `outputs` as they were.
        radio = std::make_unique<RadioEngine>(options);
    }

    // Feeds bytes at `now`; returns the radio frames among the outputs.
    std::vector<TLinkMessage> Feed(const TBytes& bytes) {
        // Only the latest call's outputs are kept, so a test must look at timing or echo before it
        // sends again.
        outputs = radio->Feed(bytes.data(), bytes.size(), now);
        TBytes replies;
        for (const TRadioOutput& out : outputs)
            if (out.IsReply)
                replies.insert(replies.end(), out.Bytes.begin(), out.Bytes.end());
        // The replies are joined before decoding, and anything not marked as a reply, such as an
        // echo, is left out so that it cannot be taken for a radio message.
        return RadioMessages(replies);
    }
    std::vector<TLinkMessage> Send(int id, const TBytes& payload = {}) {
        return Feed(HostWire(id, payload));
    }

    // Expects exactly one reply, catalogue message `id` with `payload`.
    void Expect(const std::vector<TLinkMessage>& replies, int id, const TBytes& payload = {}) {
        // A failed ASSERT leaves only this helper. The calling test runs on, so later failures may
        // merely follow from the first.
        ASSERT_EQ(replies.size(), 1u);
        EXPECT_TRUE(IsReply(replies[0], id, payload)) << Describe(replies[0]);
    }

    // One pair with its sum exchange; the host judges the sum honestly.
    void Pair(const TBytes& first, const TBytes& second) {
        // The first block of a pair is acknowledged with 8; the second is answered with the sum
        // instead.
        Expect(Send(48, first), 8);
        const uint16_t sum = PairSumOf(first, second);
        const auto report = Send(48, second);
        ASSERT_EQ(report.size(), 1u);
        // Bytes 0 and 1 hold the opcode and the sum follows, high byte first: 12 35 reads as 0x12
        // * 256 + 0x35 = 0x1235.
        const uint16_t reported =
            static_cast<uint16_t>(report[0].Bytes[2] * 256 + report[0].Bytes[3]);
        // Both verdicts are acknowledged with 8, so the helper also works where the options make
        // the radio report a wrong sum.
        Expect(Send(reported == sum ? 6 : 7), 8);
    }

    void FlashImage(const std::vector<TBytes>& blocks) {
        Expect(Send(47), 8);
        // Blocks go out two at a time, so `blocks` needs an even count; a last block without a
        // partner would not be sent.
        for (size_t i = 0; i + 1 < blocks.size(); i += 2)
            Pair(blocks[i], blocks[i + 1]);
        // The end message gets no reply, unlike the announcement.
        EXPECT_TRUE(Send(5).empty());
    }

    std::vector<std::string> ViolationTexts() const {
        std::vector<std::string> texts;
        for (const auto& v : radio->Violations())
            texts.push_back(v.Text);
        return texts;
    }

    // Null until Start has run.
    std::unique_ptr<RadioEngine> radio;
    std::vector<TRadioOutput> outputs;
    // Nanoseconds. The engine is told the time with each call, so the tests check delays without
    // waiting for them.
    TRadioTime now = 0;
};

TEST_F(Engine, AnswersTheQueriesWithTheConfiguredValues) {
    TRadioOptions options;
    const uint8_t serial[8] = {0xDE, 0xAD, 0x10, 0xBA, 0x7E, 0x00, 0x01, 0x02};
    std::copy(serial, serial + 8, options.SerialNumber);
    // Only the serial number and the boot load version are set here; the remaining rows check the
    // defaults of TRadioOptions.
    options.BootLoad[1] = 13;
    Start(options);
    const struct {
        const char* name;
        int request;
        int reply;
        TBytes payload;
    } rows[] = {
        {"file format", 35, 36, {1, 2}},
        {"DSP software", 30, 31, {1, 2, 3}},
        {"controller", 28, 29, {2, 0, 1}},
        {"hardware revision", 26, 27, {1, 0, 0}},
        {"serial number with flag and escape values", 24, 25, TBytes(serial, serial + 8)},
        {"boot load version", 56, 57, {1, 13}},
        {"TPX version", 58, 59, {3, 4}},
    };
    // One engine answers all the rows in turn, so no query may disturb the next.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Expect(Send(row.request), row.reply, row.payload);
    }
    EXPECT_TRUE(radio->Violations().empty());
}

TEST_F(Engine, SilenceAndNegativeRepliesFollowTheOptions) {
    const struct {
        const char* name;
        std::function<void(TRadioOptions&)> set;
        int request;
        int reply; // -1: no reply
        TBytes payload;
    } rows[] = {
        {"silent on the request", [](TRadioOptions& o) { o.SilentOn = {56}; }, 56, -1, {}},
        {"other requests still answered",
         [](TRadioOptions& o) { o.SilentOn = {56}; },
         35,
         36,
         {1, 2}},
        {"negative query reply is 51", [](TRadioOptions& o) { o.NegativeOn = {35}; }, 35, 51, {}},
        {"negative download reply is plain 49",
         [](TRadioOptions& o) { o.NegativeOn = {47}; },
         47,
         49,
         {}},
        {"announcement refused", [](TRadioOptions& o) { o.NakAnnounce = true; }, 47, 49, {}},
        {"silent after no frames", [](TRadioOptions& o) { o.SilentAfter = 0; }, 35, -1, {}},
        {"hang-up on the first frame", [](TRadioOptions& o) { o.HangupAfter = 1; }, 35, -1, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TRadioOptions options;
        row.set(options);
        // A new engine for each row, so that frame counts such as SilentAfter and HangupAfter
        // start afresh.
        Start(options);
        const auto replies = Send(row.request);
        if (row.reply < 0)
            EXPECT_TRUE(replies.empty());
        else
            Expect(replies, row.reply, row.payload);
    }
}

// The two limits count differently. SilentAfter = 2 answers two frames and ignores the third,
// while HangupAfter = 2 answers one frame and hangs up on the second without replying.
TEST_F(Engine, SilentAfterCountsFramesAndHangupIsFlagged) {
    TRadioOptions options;
    options.SilentAfter = 2;
    Start(options);
    Expect(Send(35), 36, {1, 2});
    Expect(Send(30), 31, {1, 2, 3});
    EXPECT_TRUE(Send(28).empty());

    // Clears SilentAfter, so the silence below can come only from the hang-up.
    options = {};
    options.HangupAfter = 2;
    Start(options);
    Expect(Send(35), 36, {1, 2});
    EXPECT_FALSE(radio->HangupDue());
    EXPECT_TRUE(Send(30).empty());
    EXPECT_TRUE(radio->HangupDue());
}

TEST_F(Engine, FlashUpdateIsAnsweredAndBothImagesAreSaved) {
    TTempDir dir;
    TRadioOptions options;
    options.SaveDir = dir.Path();
    options.ExitAfterEnd = true;
    Start(options);
    const std::vector<TBytes> loader = {BlockData(1), BlockData(2)};
    // The last block is all FF and must still reach the saved file, not be trimmed as padding.
    const std::vector<TBytes> code = {BlockData(3), BlockData(4), BlockData(5), TBytes(128, 0xFF)};

    FlashImage(loader);
    // A flash update is two images, so the end of the first must not count as the end of the
    // update even with ExitAfterEnd set.
    EXPECT_FALSE(radio->Finished());
    FlashImage(code);

    EXPECT_TRUE(radio->Finished());
    EXPECT_TRUE(radio->Violations().empty());
    EXPECT_EQ(dir.ReadBytes("image1.bin"), Concat({loader[0], loader[1]}));
    EXPECT_EQ(dir.ReadBytes("image2.bin"), Concat({code[0], code[1], code[2], code[3]}));
    // Both images together make one completed update.
    EXPECT_EQ(radio->UpdatesCompleted(), 1);
}

TEST_F(Engine, PairSumIsLittleEndianWordsSentHighByteFirst) {
    Start();
    Expect(Send(47), 8);
    // The arithmetic of the next reply: two blocks of 128 bytes are 128 words, and 128 * 0xFFFF =
    // 0x7FFF80, of which the low 16 bits are kept.
    Expect(Send(48, TBytes(128, 0xFF)), 8);
    // 128 words of FFFF sum to FF80.
    Expect(Send(48, TBytes(128, 0xFF)), 3, {0xFF, 0x80});

    TBytes first(128, 0), second(128, 0);
    first[0] = 0x34;
    first[1] = 0x12;  // word 1234
    second[2] = 0x01; // word 0001
    // Settles the first pair; the next block would otherwise arrive while a verdict is still due.
    Expect(Send(6), 8);
    Expect(Send(48, first), 8);
    Expect(Send(48, second), 3, {0x12, 0x35});
}

// After a mismatch the host resends the pair's second block four times and gives up.
TEST_F(Engine, WrongSumIsReportedOnceAndResendsAreCounted) {
    TTempDir dir;
    TRadioOptions options;
    // Pairs are numbered from one, so a and b get a right sum and c and d a wrong one.
    options.WrongSumAt = 2;
    options.SaveDir = dir.Path();
    Start(options);
    const TBytes a = BlockData(10), b = BlockData(20), c = BlockData(30), d = BlockData(40);
    Expect(Send(47), 8);
    Pair(a, b);
    Expect(Send(48, c), 8);
    const auto report = Send(48, d);
    ASSERT_EQ(report.size(), 1u);
    EXPECT_NE(report[0].Bytes[2] * 256 + report[0].Bytes[3], PairSumOf(c, d));
    Expect(Send(7), 8);
    for (int resend = 1; resend <= 4; ++resend) {
        SCOPED_TRACE(resend);
        // A resent block is acknowledged with 8; it does not start a new pair or bring another
        // sum.
        Expect(Send(48, d), 8);
    }
    EXPECT_TRUE(radio->Violations().empty());
    // The image is unfinished because no 5 has arrived. Its 512 bytes are the four blocks a to d
    // at 128 each, without the four resends.
    EXPECT_NE(radio->ReportJson().find("\"unfinished\": {\"bytes\": 512, \"resends\": 4}"),
              std::string::npos)
        << radio->ReportJson();

    // One resend past the limit, which must add exactly one violation.
    Send(48, d);
    ASSERT_EQ(ViolationTexts().size(), 1u);
    EXPECT_EQ(ViolationTexts()[0], "resend number 5 (more than four)");
    // The resends are not part of the image.
    Send(5);
    EXPECT_EQ(dir.ReadBytes("image1.bin"), Concat({a, b, c, d}));
}

// The failure shows at the verdict: a 6 for the chosen pair is answered with 49 and a four-byte
// address, high byte first, in place of the usual 8. Without a given address the radio uses the
// pair's offset in the image; pair 2 starts after one pair of 256 bytes, hence 00 00 01 00.
TEST_F(Engine, VerifyFailureAnswersThePairWithItsAddress) {
    const struct {
        const char* name;
        bool given;
        uint32_t address;
        TBytes bytes;
    } rows[] = {
        {"address from the option", true, 0x00012AF0, {0x00, 0x01, 0x2A, 0xF0}},
        {"default: offset of pair 2", false, 0, {0x00, 0x00, 0x01, 0x00}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TRadioOptions options;
        options.VerifyFailAt = 2;
        options.VerifyAddressGiven = row.given;
        options.VerifyAddress = row.address;
        Start(options);
        Expect(Send(47), 8);
        Pair(BlockData(1), BlockData(2));
        Expect(Send(48, BlockData(3)), 8);
        Send(48, BlockData(4));
        Expect(Send(6), 49, row.bytes);
    }
}

TEST_F(Engine, ProtocolViolationsAreReported) {
    const auto corrupt = [] {
        TBytes wire = HostWire(35);
        // Flipping one bit here leaves the length and the opcode as they were, so the checksum is
        // the only thing wrong with the frame.
        wire[wire.size() - 2] ^= 0x01; // checksum
        return wire;
    };
    const struct {
        const char* name;
        TRadioOptions::TMode mode;
        std::function<void(Engine&)> script;
        std::string text;
    } rows[] = {
        {"bad checksum", TRadioOptions::TMode::Auto, [&](Engine& t) { t.Feed(corrupt()); },
         "bad checksum"},
        {"opcode the host never sends", TRadioOptions::TMode::Auto, [](Engine& t) { t.Send(8); },
         "unknown opcode 02 07"},
        {"short block", TRadioOptions::TMode::Auto,
         [](Engine& t) {
             t.Send(47);
             // The reported length includes the two opcode bytes: 100 + 2 = 102, against 128 + 2 =
             // 130 for a full block.
             t.Send(48, TBytes(100, 1));
         },
         "message 48 with 102 bytes instead of 130"},
        {"block before any announcement", TRadioOptions::TMode::Auto,
         [](Engine& t) { t.Send(48, BlockData(1)); }, "data block outside an image"},
        {"6 for a wrong sum", TRadioOptions::TMode::Auto,
         [](Engine& t) {
             TRadioOptions o;
             o.WrongSumAt = 1;
             // Replaces the engine the loop has just started, because a row carries a mode but no
             // other options.
             t.Start(o);
             t.Send(47);
             t.Send(48, BlockData(1));
             t.Send(48, BlockData(2));
             // Accepts a sum that the option made wrong, which an honest host would answer with 7.
             t.Send(6);
         },
         "6 for a pair whose reported sum was wrong"},
        {"7 for a right sum", TRadioOptions::TMode::Auto,
         [](Engine& t) {
             t.Send(47);
             t.Send(48, BlockData(1));
             t.Send(48, BlockData(2));
             t.Send(7);
         },
         "7 for a pair whose reported sum was right"},
        {"resend differs", TRadioOptions::TMode::Flash,
         [](Engine& t) {
             TRadioOptions o;
             // Flash mode lets the differing block be judged at once. In Auto mode a loader's
             // mismatch stays open until the message after the loader shows which kind of download
             // it is.
             o.Mode = TRadioOptions::TMode::Flash;
             o.WrongSumAt = 1;
             t.Start(o);
             t.Send(47);
             t.Send(48, BlockData(1));
             t.Send(48, BlockData(2));
             t.Send(7);
             t.Send(48, BlockData(3));
         },
         "resend differs from the block it repeats"},
        {"verdict without a sum", TRadioOptions::TMode::Auto,
         [](Engine& t) {
             t.Send(47);
             t.Send(48, BlockData(1));
             // Only one block of the pair has arrived, so there is no sum yet to judge.
             t.Send(6);
         },
         "verdict (6) without a sum report"},
        {"end inside a pair", TRadioOptions::TMode::Auto,
         [](Engine& t) {
             t.Send(47);
             t.Send(48, BlockData(1));
             t.Send(5);
         },
         "end (5) inside a pair"},
        {"block after the end of the update", TRadioOptions::TMode::Auto,
         [](Engine& t) {
             t.FlashImage({BlockData(1), BlockData(2)});
             t.FlashImage({BlockData(3), BlockData(4)});
             // Two finished images complete the update, so this block belongs to none.
             t.Send(48, BlockData(5));
         },
         "data block outside an image"},
        {"second end message", TRadioOptions::TMode::Auto,
         [](Engine& t) {
             t.FlashImage({BlockData(1), BlockData(2)});
             // The first image is closed and no second one has been announced, so there is nothing
             // to end.
             t.Send(5);
         },
         "end (5) outside an image"},
        {"rate code 2", TRadioOptions::TMode::Auto, [](Engine& t) { t.Send(42, {2}); },
         "unknown rate code 2"},
        {"page end during a flash image", TRadioOptions::TMode::Auto,
         [](Engine& t) {
             t.Send(47);
             t.Send(11);
         },
         "page end (11) outside the page phase"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TRadioOptions options;
        options.Mode = row.mode;
        Start(options);
        row.script(*this);
        // Exactly one violation: a fault must not set off further complaints about its
        // consequences.
        ASSERT_EQ(ViolationTexts().size(), 1u);
        EXPECT_EQ(ViolationTexts()[0], row.text);
        EXPECT_NE(radio->ReportJson().find(row.text), std::string::npos);
    }
}

TEST_F(Engine, DspDownloadSavesLoaderAndPagesInOrder) {
    TTempDir dir;
    TRadioOptions options;
    options.SaveDir = dir.Path();
    options.ExitAfterEnd = true;
    options.WrongSumAt = 1; // in every page too: the host goes on after its 7
    Start(options);
    const TBytes filler(128, 0x20);
    const TBytes l1 = BlockData(1), p1 = BlockData(50), p2a = BlockData(60), p2b = BlockData(70);

    Expect(Send(47), 8);
    // The sum of this first pair is misreported, so Pair sends 7 and the radio must still take
    // what follows as new data.
    Pair(l1, filler);
    // A DSP host goes on with new data after a mismatch, and ends the loader.
    EXPECT_TRUE(Send(5).empty());
    EXPECT_FALSE(radio->Finished());
    // Message 1 opens the page phase. From then on the first image is known to be a DSP loader,
    // which is why it is found as loader.bin and not as image1.bin.
    Expect(Send(1), 8);
    EXPECT_TRUE(dir.Exists("loader.bin"));
    EXPECT_FALSE(dir.Exists("image1.bin"));
    Pair(p1, filler);
    // A page ends with 11, which is answered with 4, and the page phase stays open for the next
    // page.
    Expect(Send(11), 4);
    Pair(p2a, p2b);
    // New data straight after the 7 for the page's first pair; it must be stored, not counted as a
    // resend.
    Pair(filler, filler);
    Expect(Send(11), 4);
    // Page ends do not finish the download; the 5 after the last page does.
    EXPECT_FALSE(radio->Finished());
    EXPECT_TRUE(Send(5).empty());

    EXPECT_TRUE(radio->Finished());
    EXPECT_TRUE(radio->Violations().empty()) << radio->ReportJson();
    EXPECT_EQ(dir.ReadBytes("loader.bin"), Concat({l1, filler}));
    EXPECT_EQ(dir.ReadBytes("page1.bin"), Concat({p1, filler}));
    // Four blocks in the order sent, filler included, although the sum of the first two was
    // reported wrong.
    EXPECT_EQ(dir.ReadBytes("page2.bin"), Concat({p2a, p2b, filler, filler}));
}

// A loader that goes on with new data after a 7 is fine for a DSP download and
// a fault of a flash update; which it was shows only at the next announcement.
TEST_F(Engine, LoaderMismatchIsJudgedByWhatFollowsTheLoader) {
    const struct {
        const char* name;
        int next;
        size_t violations;
    } rows[] = {
        {"page phase follows: DSP, no fault", 1, 0},
        {"code announcement follows: flash, resend differed", 47, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TRadioOptions options;
        options.WrongSumAt = 1;
        Start(options);
        Send(47);
        // The wrong sum makes Pair answer 7, and the next pair then brings different blocks where
        // a flash host would have resent the second one.
        Pair(BlockData(1), BlockData(2));
        Pair(BlockData(3), BlockData(4));
        Send(5);
        // The loader alone does not show whether this was a fault, so nothing is recorded yet.
        EXPECT_TRUE(radio->Violations().empty());
        // Both continuations are acknowledged alike; only the recorded violations tell them apart.
        Expect(Send(row.next), 8);
        EXPECT_EQ(radio->Violations().size(), row.violations);
    }
}

TEST_F(Engine, PacingHoldsRepliesUntilTheRequestHasArrived) {
    TRadioOptions options;
    options.Pacing = true;
    options.ReplyDelayNs = 1'000'000;
    Start(options);
    const TRadioTime slow = RadioEngine::ByteTime(19200);
    const TRadioTime fast = RadioEngine::ByteTime(115200);
    // Ten bits on the line for each byte: 10 / 19200 s is 520833 ns, rounded down.
    EXPECT_EQ(slow, 520833);

    now = 5'000'000;
    const TBytes query = HostWire(35); // 7 bytes
    Send(35);
    ASSERT_EQ(outputs.size(), 1u);
    // The request counts as received only after its seven bytes have had time to cross the line:
    // 5,000,000 + 7 * 520,833 + 1,000,000 = 9,645,831 ns.
    EXPECT_EQ(outputs[0].NotBefore, now + 7 * slow + 1'000'000);
    EXPECT_EQ(outputs[0].ByteTimeNs, slow);

    // The rate change goes out at the old rate, the next request at the new one.
    now = 10'000'000;
    Send(42, {5});
    EXPECT_EQ(radio->Baud(), 115200);
    now = 20'000'000;
    // Two halves read at different moments: the second waits for the first.
    outputs = radio->Feed(query.data(), 3, now);
    outputs = radio->Feed(query.data() + 3, 4, now + fast);
    ASSERT_EQ(outputs.size(), 1u);
    // The first three bytes occupy the line until now + 3 * fast, later than the second read at
    // now + fast. The other four queue behind them, which gives 7 byte times and not 1 + 4.
    EXPECT_EQ(outputs[0].NotBefore, now + 7 * fast + 1'000'000);
    EXPECT_EQ(outputs[0].ByteTimeNs, fast);
}

TEST_F(Engine, EchoNoiseAndTurnaroundReport) {
    TRadioOptions options;
    options.Echo = true;
    options.Noise = 5;
    Start(options);
    const TBytes query = HostWire(35);
    Send(35);
    // The echo comes first as an output of its own. The noise does not add a third, since it sits
    // in front of the reply within the same output.
    ASSERT_EQ(outputs.size(), 2u);
    EXPECT_FALSE(outputs[0].IsReply);
    EXPECT_EQ(outputs[0].Bytes, query);
    ASSERT_TRUE(outputs[1].IsReply);
    // The reply still decodes behind its noise.
    const TBytes reply(outputs[1].Bytes.begin() + 5, outputs[1].Bytes.end());
    EXPECT_EQ(reply, RadioReply(36, {1, 2}));

    // Latency runs from a reply's last byte to the next frame's first byte.
    const TRadioTime gaps[] = {300'000, 100'000, 200'000};
    for (TRadioTime gap : gaps) {
        // Starts a measurement that the next frame closes, so each round gives one sample equal to
        // its gap; the millisecond added at the end of a round falls outside it.
        radio->ReplyDelivered(now);
        now += gap;
        Send(30);
        now += 1'000'000;
    }
    Send(30); // no reply delivered in between: not a sample
    EXPECT_EQ(radio->TurnaroundsNs().size(), 3u);
    // The gaps sorted and in microseconds are 100, 200 and 300, so the middle one is the median,
    // and with three samples the 99th percentile is the largest.
    EXPECT_NE(radio->ReportJson().find(
                  "\"turnaround_us\": {\"count\": 3, \"min\": 100, \"median\": 200, \"p99\": 300, "
                  "\"max\": 300}"),
              std::string::npos)
        << radio->ReportJson();
}

TEST_F(Engine, RateChangeRecordsCodesAndAbandonsAnUnfinishedImage) {
    Start();
    Send(42, {5});
    Send(47);
    Send(48, BlockData(1));
    // Arrives with an image open and half a pair received. The image is dropped and counted as
    // aborted, but this is not a violation.
    Send(42, {1});
    EXPECT_EQ(radio->Baud(), 19200);
    EXPECT_EQ(radio->BaudCodes(), (std::vector<int>{5, 1}));
    // The next session starts cleanly.
    FlashImage({BlockData(2), BlockData(3)});
    // The lone block from before the rate change must not be paired with the first block of the
    // new image.
    EXPECT_TRUE(radio->Violations().empty());
    const std::string report = radio->ReportJson();
    EXPECT_NE(report.find("\"baud_codes\": [5, 1]"), std::string::npos);
    // The first rate change came before any announcement, so it adds nothing to this count.
    EXPECT_NE(report.find("\"aborted_images\": 1"), std::string::npos);
}

TEST_F(Engine, RecordedExchangesAreTheFramesAsSentWithTheirAnswersLength) {
    TRadioOptions options;
    options.RecordExchanges = true;
    options.Echo = true; // echoed bytes are no answer
    options.Noise = 3;   // noise is part of what the host must read
    Start(options);
    const TBytes query = HostWire(35);
    const TBytes serial = HostWire(24);
    const TBytes end = HostWire(5);
    // Bytes before a start flag belong to no frame; a frame split over two
    // reads is still one; a start flag inside a frame begins it again.
    Feed(Concat({{0x11, 0x22}, query}));
    Feed(TBytes(serial.begin(), serial.begin() + 3));
    Feed(TBytes(serial.begin() + 3, serial.end()));
    Feed(Concat({TBytes(end.begin(), end.begin() + 2), end}));

    const size_t noise = static_cast<size_t>(options.Noise);
    const struct {
        const char* name;
        TBytes request;
        size_t replyBytes;
    } rows[] = {
        {"query after garbage", query, noise + RadioReply(36, {1, 2}).size()},
        {"frame over two reads", serial,
         noise + RadioReply(25, {0x0A, 0x00, 0xFF, 0x10, 0x01, 0x02, 0x03, 0x04}).size()},
        {"restarted frame, unanswered", end, 0},
    };
    ASSERT_EQ(radio->Exchanges().size(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].name);
        EXPECT_EQ(radio->Exchanges()[i].Request, rows[i].request);
        EXPECT_EQ(radio->Exchanges()[i].ReplyBytes, rows[i].replyBytes);
    }
}

TEST_F(Engine, FrameArrivalsAreTheReadTimesOfEachFramesLastByte) {
    TRadioOptions options;
    options.RecordFrameTimes = true;
    Start(options);
    const TBytes serial = HostWire(24);
    now = 1000;
    Feed(HostWire(35));
    // A frame split over two reads arrives with its second part.
    now = 2000;
    Feed(TBytes(serial.begin(), serial.begin() + 3));
    now = 5000;
    Feed(TBytes(serial.begin() + 3, serial.end()));
    // A frame that is no known message still arrives.
    now = 7000;
    Feed(HostWire(5));
    TLinkMessage unknown = HostMessage(5);
    unknown.Bytes[0] = unknown.Bytes[1] = 0xEE;
    now = 9000;
    Feed(HostWire(unknown));

    const std::vector<TFrameArrival>& arrivals = radio->FrameArrivals();
    ASSERT_EQ(arrivals.size(), 4u);
    const TFrameArrival expected[] = {{1000, 35}, {5000, 24}, {7000, 5}, {9000, -1}};
    for (size_t i = 0; i < arrivals.size(); ++i) {
        EXPECT_EQ(arrivals[i].At, expected[i].At) << i;
        EXPECT_EQ(arrivals[i].Id, expected[i].Id) << i;
    }
}

} // namespace
