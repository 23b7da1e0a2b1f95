#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "download/FlashUpdate.h"
#include "tests/download/DownloadFixture.h"

namespace {

using K = TRadioAnswer::TKind;

const std::string Preparing = "Preparing to download ...";
const std::string LoaderText = "Downloading Loader code ...";
const std::string CodeText = "Downloading Application code ...";
const std::string Finished = "Download finished.";
const std::string Erase80 = "Erasing flash: 80 s left...";

class FlashUpdateTest : public TLinkFixture {
  protected:
    TFailureKind Run(int radioType, bool boot) {
        return FlashUpdate(link, loader.get(), code.get(), observer, radioType, boot).Kind;
    }
    TImageFile loader{MakeImage(100)};
    TImageFile code{MakeImage(300)};
};

TEST_F(FlashUpdateTest, PausesForTheEraseByTheFirstMatchingRule) {
    const struct {
        const char* name;
        int radioType;
        bool boot;
        int32_t ticks;
        std::string first; // empty: no countdown
        std::string last;
        size_t texts;
    } rows[] = {
        {"type 1", 1, false, 18, "", "", 0},
        {"type 1, boot", 1, true, 18, "", "", 0},
        {"type 4", 4, false, 720, "Erasing flash: 40 s left...", "Erasing flash: 1 s left...", 41},
        {"type 4, boot", 4, true, 18, "", "", 0},
        {"type 5", 5, false, 1440, Erase80, "Erasing flash: 1 s left...", 81},
        {"type 5, boot", 5, true, 18, "", "", 0},
        {"type 6", 6, false, 1440, Erase80, "Erasing flash: 1 s left...", 81},
        {"type 6, boot", 6, true, 18, "", "", 0},
        {"type 7", 7, false, 1440, Erase80, "Erasing flash: 1 s left...", 81},
        {"type 7, boot", 7, true, 18, "", "", 0},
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
        TScriptedRadio radio(port, link);
        TRecordingObserver log;
        TImageFile loader(MakeImage(1));
        TImageFile code(MakeImage(1));

        EXPECT_EQ(FlashUpdate(link, loader.get(), code.get(), log, row.radioType, row.boot).Kind,
                  fkNone);
        // A wait of n ticks lasts n + 1: the slices last as long as one wait of the pause.
        EXPECT_EQ(std::accumulate(port.Delays.begin(), port.Delays.end(), int32_t{0},
                                  [](int32_t sum, int32_t n) { return sum + n + 1; }),
                  row.ticks + 1);
        const TStatusLog& shown = log.Statuses;
        ASSERT_EQ(shown.size(), 4 + row.texts);
        EXPECT_EQ(TStatusLog(shown.begin(), shown.begin() + 2),
                  (TStatusLog{Preparing, LoaderText}));
        EXPECT_EQ(TStatusLog(shown.end() - 2, shown.end()), (TStatusLog{CodeText, Finished}));
        if (row.texts > 0) {
            EXPECT_EQ(shown[2], row.first);
            EXPECT_EQ(shown[1 + row.texts], row.last);
            // About once a second.
            EXPECT_EQ(port.Delays.size(), row.texts);
        }
        EXPECT_EQ(port.SentIds(), (std::vector<int>{47, 48, 48, 6, 5, 47, 48, 48, 6, 5}));
        EXPECT_EQ(link.WatchdogHandle, NoWatchdog) << "the watchdog is removed at the end";
    }
}

TEST_F(FlashUpdateTest, RestartsTheBarForTheCode) {
    ASSERT_EQ(Run(4, false), fkNone);
    // The code image: 300 words, 38 records of weight 3, six blocks.
    EXPECT_EQ(observer.Ranges, (std::vector<std::pair<int32_t, int32_t>>{
                                   {0, static_cast<int32_t>(loader.Size() / 4 + 64)},
                                   {0, static_cast<int32_t>(code.Size() / 4 + 64)}}));
    EXPECT_EQ(observer.Positions.front(), 0);
    EXPECT_EQ(observer.Positions.back(), 38 * 3 + 6 * 64);
    EXPECT_EQ(radio.Blocks.size(), 2u + 6u);
}

TEST_F(FlashUpdateTest, LoaderFailureEndsTheUpdate) {
    radio.Overrides = {{TRadioTurn::FirstBlock, 0, Answer(K::Silent)}};
    EXPECT_EQ(Run(5, false), fkNoResponse);
    EXPECT_EQ(statuses, (TStatusLog{Preparing, LoaderText,
                                    "Communication problem during code download: the radio stopped "
                                    "answering (Loader, pair 1)."}));
    EXPECT_TRUE(port.Delays.empty());
    EXPECT_EQ(port.SentIds(), (std::vector<int>{47, 48}));
    EXPECT_EQ(link.WatchdogHandle, NoWatchdog);
}

TEST_F(FlashUpdateTest, CodeFailureShowsItsMessageLast) {
    // The loader's single pair, then the code's first pair.
    radio.Overrides = {{TRadioTurn::Verdict, 1, Answer(K::Verify49, {0x00, 0x01, 0x2A, 0xF0})}};
    EXPECT_EQ(Run(7, false), fkVerify);
    ASSERT_GE(statuses.size(), 3u);
    EXPECT_EQ(statuses[2], Erase80);
    EXPECT_EQ(TStatusLog(statuses.end() - 2, statuses.end()),
              (TStatusLog{CodeText, "Flash Verify failed at address: 0x00012AF0"}));
}

TEST_F(FlashUpdateTest, OverLongCodeLineEndsTheUpdate) {
    TImageFile longCode("S00600004844521B\r\nS3FF00000000" + std::string(500, '0') + "00\r\n" +
                        MakeImage(10));
    EXPECT_EQ(FlashUpdate(link, loader.get(), longCode.get(), observer, 4, false).Kind, fkFile);
    EXPECT_EQ(statuses,
              (TStatusLog{Preparing, "Code file has a record too long to send (line 2)."}));
    // Found before the loader: the radio is neither loaded nor erased.
    EXPECT_TRUE(port.SentIds().empty());
    EXPECT_TRUE(port.Delays.empty());
    EXPECT_EQ(link.WatchdogHandle, NoWatchdog);
}

TEST_F(FlashUpdateTest, NoWatchdogNoUpdate) {
    port.HandOutNoTrigger = true;
    EXPECT_EQ(Run(1, false), fkNoResponse);
    EXPECT_EQ(statuses, (TStatusLog{Preparing}));
    EXPECT_TRUE(port.SentIds().empty());
}

TEST_F(FlashUpdateTest, StopDuringThePauseEndsTheCodeDownload) {
    // Ten seconds into the 80-second pause.
    port.At(10'000 + 200, [this] {
        StopLink(link);
        CloseLink(link);
    });
    EXPECT_EQ(Run(6, false), fkStopped);
    EXPECT_EQ(port.Now(), 10'000 + 200) << "Stop ends the pause there";
    // No slice starts after the Stop.
    EXPECT_LT(std::accumulate(port.Delays.begin(), port.Delays.end(), int32_t{0}), 1440);
    // The code's announcement goes nowhere and its first wait ends at once.
    ASSERT_GE(statuses.size(), 4u);
    EXPECT_EQ(TStatusLog(statuses.begin(), statuses.begin() + 3),
              (TStatusLog{Preparing, LoaderText, Erase80}));
    EXPECT_EQ(statuses.end()[-2], "Erasing flash: 70 s left...");
    EXPECT_EQ(statuses.back(), "Code download stopped by the operator.");
    EXPECT_EQ(port.SentIds(), (std::vector<int>{47, 48, 48, 6, 5}));
}

} // namespace
