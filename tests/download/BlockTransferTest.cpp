#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "download/BlockTransfer.h"
#include "tests/download/DownloadFixture.h"

namespace {

using K = TRadioAnswer::TKind;

const std::string Ok = "";
// The place named in the brackets is where the transfer was waiting, such as "Loader, start" for
// the announcement.
std::string NoAnswer(const std::string& where) {
    return "Communication problem during code download: the radio stopped answering (" + where +
           ").";
}
const std::string NoAnswerPair1 = NoAnswer("Loader, pair 1");
const std::string MismatchPair1 =
    "Code download failed: checksum mismatch (Loader, pair 1) after 4 resends.";
const std::string StoppedText = "Code download stopped by the operator.";
const std::string LoaderText = "Downloading Loader code ...";

// Adds the download watchdog to the base fixture's link, since a wait the radio never answers is
// ended by it. The base is built first, so link and observer exist when transfer is made from
// them.
class BlockTransfer : public TLinkFixture {
  protected:
    BlockTransfer() { AddWatchdog(link, DownloadWatchdogTicks); }
    TBlockTransfer transfer{link, observer, FlashTransferPolicy};
};

// The blocks carry the data bytes in file order, then FF up to whole pairs.
TEST_F(BlockTransfer, SendsWholePairsOfBlocksWithFiller) {
    const struct {
        const char* name;
        int words;
        int blocks;
    } rows[] = {
        {"no data: two filler blocks", 0, 2},
        {"64 words: a data block and a filler block", 64, 2},
        {"65 words: the second block holds one word", 65, 2},
        {"128 words: one pair without filler", 128, 2},
        {"129 words: a second pair, mostly filler", 129, 4},
        {"1000 words", 1000, 16},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TFakePort port;
        TCommLink link;
        InitCommLink(link, port);
        std::string error;
        OpenLink(link, port, error);
        SetActive(link, true);
        SetLinkMode(link, lmFramed);
        AddWatchdog(link, DownloadWatchdogTicks);
        TScriptedRadio radio(port, link);
        TRecordingObserver log;
        TBlockTransfer transfer(link, log, FlashTransferPolicy);
        TImageFile image(MakeImage(row.words));

        ASSERT_EQ(DownloadImage(transfer, image.get(), false).Kind, fkNone);

        std::vector<uint8_t> expected = ImageBytes(row.words);
        expected.resize(static_cast<size_t>(row.blocks) * 128, 0xFF);
        std::vector<uint8_t> sent;
        for (const auto& block : radio.Blocks) {
            ASSERT_EQ(block.size(), 128u);
            sent.insert(sent.end(), block.begin(), block.end());
        }
        EXPECT_EQ(sent, expected);

        std::vector<int> ids = {47};
        for (int b = 0; b < row.blocks; ++b) {
            ids.push_back(48);
            if (b % 2 == 1)
                ids.push_back(6);
        }
        ids.push_back(5);
        EXPECT_EQ(port.SentIds(), ids);
        EXPECT_EQ(log.Statuses, (TStatusLog{LoaderText}));
    }
}

TEST_F(BlockTransfer, PairSumCoversFillerAsLittleEndianWords) {
    TImageFile image(MakeImage(0));
    EXPECT_EQ(DownloadImage(transfer, image.get(), false).Kind, fkNone);
    EXPECT_EQ(radio.PairSums, (std::vector<uint16_t>{0xFF80}));
    EXPECT_EQ(port.SentIds(), (std::vector<int>{47, 48, 48, 6, 5}));
}

TEST_F(BlockTransfer, ProgressMovesOnlyAfterWholeBlocks) {
    // Nine S3 records: eight of 8 words and one of 1, weight 4 each.
    std::string s3;
    for (int r = 0; r < 8; ++r)
        s3 += "S315000000000001020304050607080910111213141516FF\n";
    s3 += "S3070000000001020304\n";
    const struct {
        const char* name;
        std::string text;
        int32_t weights; // of the nine records
    } rows[] = {
        {"S1 records weigh 3", MakeImage(65), 9 * 3},
        {"S3 records weigh 4", s3, 9 * 4},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TImageFile image(row.text);
        const int32_t maximum = static_cast<int32_t>(image.Size() / 4 + 64);
        ASSERT_EQ(DownloadImage(transfer, image.get(), true).Kind, fkNone);
        EXPECT_EQ(observer.Ranges.back(), (std::pair<int32_t, int32_t>{0, maximum}));
        // The first block goes when the 65th word (ninth record) arrives.
        EXPECT_EQ(observer.Positions,
                  (std::vector<int32_t>{0, row.weights + 64, row.weights + 128}));
    }
    EXPECT_EQ(statuses.front(), "Downloading Application code ...");
}

struct TBehaviourRow {
    const char* name;
    std::string image;
    std::vector<TRadioOverride> overrides;
    TFailureKind result;
    std::vector<int> sentIds;
    std::string lastStatus; // empty: only the "Downloading" text was shown
};

// One data word B312 plus 127 filler words: the pair sums to 1234.
const std::string SumIs1234 = "S1050000B31234\n";
// One data word 007F plus 127 filler words: the pair sums to 0000, which is what
// the absent sum bytes of a plain 49 would read as.
const std::string SumIs0000 = "S10500007F0076\n";

TEST_F(BlockTransfer, FollowsTheRadioThroughEachExchange) {
    const std::vector<int> clean = {47, 48, 48, 6, 5};
    const std::vector<int> mismatch = {47, 48, 48, 7, 48, 48, 48, 48};
    const std::vector<int> mismatchThenEnd = {47, 48, 48, 7, 48, 48, 48, 48, 5};
    // The first pair completes inside the record loop, so a failure there sends no
    // message 5; with SumIs1234 the pair completes in the filler, which does.
    const std::string twoPairs = MakeImage(129);
    const TBehaviourRow rows[] = {
        {"sum 12 34 is read high byte first",
         SumIs1234,
         {{TRadioTurn::SecondBlock, 0, Answer(K::SumBytes, {0x12, 0x34})}},
         fkNone,
         clean,
         Ok},
        {"sum 34 12 does not match 1234",
         SumIs1234,
         {{TRadioTurn::SecondBlock, 0, Answer(K::SumBytes, {0x34, 0x12})}},
         fkChecksum,
         mismatchThenEnd,
         MismatchPair1},
        {"49 answering the announcement starts the download",
         SumIs1234,
         {{TRadioTurn::Announce, 0, Answer(K::Plain49)}},
         fkNone,
         clean,
         Ok},
        {"49 with an address after a pair's first block is its acknowledgement",
         SumIs1234,
         {{TRadioTurn::FirstBlock, 0, Answer(K::Verify49, {0, 1, 0x2A, 0xF0})}},
         fkNone,
         clean,
         Ok},
        {"a plain 49 at an acknowledgement wait is passed over",
         SumIs1234,
         {{TRadioTurn::FirstBlock, 0, Answer(K::Plain49ThenAck)}},
         fkNone,
         clean,
         Ok},
        {"a plain 49 alone leaves the wait to the watchdog",
         twoPairs,
         {{TRadioTurn::FirstBlock, 0, Answer(K::Plain49)}},
         fkNoResponse,
         {47, 48},
         NoAnswerPair1},
        {"49 in place of the sum counts as a mismatch",
         twoPairs,
         {{TRadioTurn::SecondBlock, 0, Answer(K::Plain49)}},
         fkChecksum,
         mismatch,
         MismatchPair1},
        {"49 in place of the sum mismatches even a pair summing to 0000",
         SumIs0000,
         {{TRadioTurn::SecondBlock, 0, Answer(K::Plain49)}},
         fkChecksum,
         mismatchThenEnd,
         MismatchPair1},
        {"mismatch: four resends, nothing awaited after the last",
         twoPairs,
         {{TRadioTurn::SecondBlock, 0, Answer(K::SumBytes, {0, 0})},
          {TRadioTurn::Resend, 3, Answer(K::Silent)}},
         fkChecksum,
         mismatch,
         MismatchPair1},
        {"verify failure after a pair",
         twoPairs,
         {{TRadioTurn::Verdict, 0, Answer(K::Verify49, {0x00, 0x01, 0x2A, 0xF0})}},
         fkVerify,
         {47, 48, 48, 6},
         "Flash Verify failed at address: 0x00012AF0"},
        {"verify failure on the filler pair still ends the image",
         twoPairs,
         {{TRadioTurn::Verdict, 1, Answer(K::Verify49, {0xDE, 0xAD, 0xbe, 0x0F})}},
         fkVerify,
         {47, 48, 48, 6, 48, 48, 6, 5},
         "Flash Verify failed at address: 0xDEADBE0F"},
        {"verify failure at a resend's acknowledgement",
         SumIs1234,
         {{TRadioTurn::SecondBlock, 0, Answer(K::SumBytes, {0, 0})},
          {TRadioTurn::Resend, 1, Answer(K::Verify49, {1, 2, 3, 4})}},
         fkVerify,
         {47, 48, 48, 7, 48, 48, 5},
         "Flash Verify failed at address: 0x01020304"},
        {"silent at the announcement",
         SumIs1234,
         {{TRadioTurn::Announce, 0, Answer(K::Silent)}},
         fkNoResponse,
         {47},
         NoAnswer("Loader, start")},
        {"silent after a pair's first block",
         twoPairs,
         {{TRadioTurn::FirstBlock, 0, Answer(K::Silent)}},
         fkNoResponse,
         {47, 48},
         NoAnswerPair1},
        {"silent at the sum wait",
         twoPairs,
         {{TRadioTurn::SecondBlock, 0, Answer(K::Silent)}},
         fkNoResponse,
         {47, 48, 48},
         NoAnswerPair1},
        {"silent after the verdict",
         twoPairs,
         {{TRadioTurn::Verdict, 0, Answer(K::Silent)}},
         fkNoResponse,
         {47, 48, 48, 6},
         NoAnswerPair1},
        {"silent after a resend",
         twoPairs,
         {{TRadioTurn::SecondBlock, 0, Answer(K::SumBytes, {0, 0})},
          {TRadioTurn::Resend, 0, Answer(K::Silent)}},
         fkNoResponse,
         {47, 48, 48, 7, 48},
         NoAnswerPair1},
        {"silent at the filler pair's sum wait: message 5 still goes out",
         SumIs1234,
         {{TRadioTurn::SecondBlock, 0, Answer(K::Silent)}},
         fkNoResponse,
         {47, 48, 48, 5},
         NoAnswerPair1},
        {"Stop during a quiet wait closes the port under it",
         twoPairs,
         {{TRadioTurn::SecondBlock, 0, Answer(K::Stop)}},
         fkStopped,
         {47, 48, 48},
         StoppedText},
    };
    for (const TBehaviourRow& row : rows) {
        SCOPED_TRACE(row.name);
        TFakePort port;
        TCommLink link;
        InitCommLink(link, port);
        std::string error;
        OpenLink(link, port, error);
        SetActive(link, true);
        SetLinkMode(link, lmFramed);
        AddWatchdog(link, DownloadWatchdogTicks);
        TScriptedRadio radio(port, link);
        radio.Overrides = row.overrides;
        TRecordingObserver log;
        TBlockTransfer transfer(link, log, FlashTransferPolicy);
        TImageFile image(row.image);

        EXPECT_EQ(DownloadImage(transfer, image.get(), false).Kind, row.result);
        EXPECT_EQ(port.SentIds(), row.sentIds);
        TStatusLog expected;
        if (row.sentIds.size() > 1 || row.result == fkNone)
            expected.push_back(LoaderText);
        if (!row.lastStatus.empty())
            expected.push_back(row.lastStatus);
        EXPECT_EQ(log.Statuses, expected);
    }
}

// A line the reader cannot take whole fails the image instead of cutting it short.
TEST_F(BlockTransfer, OverLongLineFailsTheImage) {
    std::string head = MakeImage(100);
    head.resize(head.size() - std::string("S9030000FC\n").size());
    const int line = static_cast<int>(std::count(head.begin(), head.end(), '\n')) + 1;
    // 250 data bytes: a 514-character S3 line.
    const std::string text =
        head + "S3FF00000000" + std::string(500, 'A') + "FF\r\n" + MakeImage(10);
    const std::string lineText = "(line " + std::to_string(line) + ").";
    const struct {
        const char* name;
        bool pipe; // a stream that cannot be scanned ahead: the reading loop finds the line
        bool isApplication;
        std::vector<int> sentIds;
        TStatusLog statuses;
    } rows[] = {
        {"loader file: found before anything is sent",
         false,
         false,
         {},
         {"Loader file has a record too long to send " + lineText}},
        {"code file: found before anything is sent",
         false,
         true,
         {},
         {"Code file has a record too long to send " + lineText}},
        {"read from a pipe: ends at the line, without message 5",
         true,
         false,
         {47, 48},
         {LoaderText, "Loader file has a record too long to send " + lineText}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        port.Sent.clear();
        statuses.clear();
        TBlockTransfer transfer(link, observer, FlashTransferPolicy);
        std::FILE* file = nullptr;
        if (row.pipe) {
            int fds[2];
            ASSERT_EQ(pipe(fds), 0);
            ASSERT_EQ(write(fds[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
            close(fds[1]);
            file = fdopen(fds[0], "r");
        } else {
            file = std::tmpfile();
            std::fputs(text.c_str(), file);
            std::rewind(file);
        }
        ASSERT_NE(file, nullptr);

        EXPECT_EQ(DownloadImage(transfer, file, row.isApplication).Kind, fkFile);
        EXPECT_EQ(port.SentIds(), row.sentIds);
        EXPECT_EQ(statuses, row.statuses);
        std::fclose(file);
    }
}

TEST_F(BlockTransfer, ResendsThePairsSecondBlock) {
    radio.Overrides = {{TRadioTurn::SecondBlock, 0, Answer(K::SumBytes, {0, 0})}};
    TImageFile image(MakeImage(128));
    EXPECT_EQ(DownloadImage(transfer, image.get(), false).Kind, fkChecksum);
    ASSERT_EQ(radio.Blocks.size(), 6u);
    for (size_t i = 2; i < radio.Blocks.size(); ++i)
        EXPECT_EQ(radio.Blocks[i], radio.Blocks[1]) << "resend " << i - 1;
    EXPECT_NE(radio.Blocks[0], radio.Blocks[1]);
}

TEST_F(BlockTransfer, StoppedLinkEndsAtTheFirstWait) {
    StopLink(link);
    TImageFile image(MakeImage(10));
    EXPECT_EQ(DownloadImage(transfer, image.get(), false).Kind, fkStopped);
    EXPECT_EQ(port.SentIds(), (std::vector<int>{47}));
    EXPECT_EQ(statuses, (TStatusLog{StoppedText}));
}

TEST_F(BlockTransfer, ReadsOnFromTheFilesPosition) {
    TImageFile image(MakeImage(64) + MakeImage(1));
    ASSERT_EQ(DownloadImage(transfer, image.get(), false).Kind, fkNone);
    ASSERT_EQ(DownloadImage(transfer, image.get(), false).Kind, fkNone);
    ASSERT_EQ(radio.Blocks.size(), 4u);
    std::vector<uint8_t> second = ImageBytes(1);
    second.resize(128, 0xFF);
    EXPECT_EQ(radio.Blocks[2], second);
}

} // namespace
