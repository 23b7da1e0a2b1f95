// A whole two-stage update over a pseudo-terminal: the real port component on
// this side, the virtual-radio program on the other.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "download/FlashUpdate.h"
#include "tests/download/DownloadFixture.h"
#include "tests/support/PtyLink.h"
#include "tests/support/RadioProcess.h"

namespace {

constexpr int LoaderWords = 1000;
// That makes 48000 bytes: the last record starts at BB70, still within the four address digits of
// an S1 record.
constexpr int CodeWords = 8 * 3000; // 3000 records

struct TUpdateRun {
    TFailureKind result = fkNone;
    TStatusLog statuses;
    std::string report;
};

TUpdateRun RunUpdate(const TTempDir& dir, const std::vector<std::string>& faults) {
    TUpdateRun run;
    TImageFile loader(MakeImage(LoaderWords));
    TImageFile code(MakeImage(CodeWords));
    TRadioProcess radio(VIRTUAL_RADIO_PATH, dir, faults);
    EXPECT_FALSE(radio.Device.empty());
    {
        TPtyLink pty(radio.Device);
        EXPECT_TRUE(pty.opened);
        TRecordingObserver observer;
        // Radio type 1: the shortest erase pause.
        run.result = FlashUpdate(pty.link, loader.get(), code.get(), observer, 1, false).Kind;
        run.statuses = observer.Statuses;
    }
    if (run.result == fkNone)
        EXPECT_EQ(radio.Wait(5000), 0) << "the radio ends after the code image";
    else
        radio.Terminate();
    run.report = ReadWhole(dir.File("report.json"));
    return run;
}

TEST(FlashEndToEnd, RadioKeepsTheImagesInFileOrderPaddedToPairs) {
    TTempDir dir;
    const TUpdateRun run = RunUpdate(dir, {});
    ASSERT_EQ(run.result, fkNone);
    EXPECT_EQ(run.statuses, (TStatusLog{"Preparing to download ...", "Downloading Loader code ...",
                                        "Downloading Application code ...", "Download finished."}));
    const std::vector<uint8_t> loader = ImageAsSent(LoaderWords);
    const std::vector<uint8_t> code = ImageAsSent(CodeWords);
    const std::string saved1 = ReadWhole(dir.File("image1.bin"));
    const std::string saved2 = ReadWhole(dir.File("image2.bin"));
    EXPECT_TRUE(saved1 == std::string(loader.begin(), loader.end()))
        << "loader: " << saved1.size() << " bytes saved, " << loader.size() << " sent";
    EXPECT_TRUE(saved2 == std::string(code.begin(), code.end()))
        << "code: " << saved2.size() << " bytes saved, " << code.size() << " sent";
    EXPECT_NE(run.report.find("\"violations\": []"), std::string::npos) << run.report;
    EXPECT_EQ(ReportNumber(run.report, "updates_completed"), 1) << run.report;
}

TEST(FlashEndToEnd, RadioFaultsEndTheUpdateWithTheirMessage) {
    const struct {
        const char* name;
        std::vector<std::string> faults;
        TFailureKind result;
        std::string lastStatus;
    } rows[] = {
        {"verify failure in the loader's second pair",
         {"--verify-fail-at", "2:00012AF0"},
         fkVerify,
         "Flash Verify failed at address: 0x00012AF0"},
        {"wrong sum for the first pair",
         {"--wrong-sum-at", "1"},
         fkChecksum,
         "Code download failed: checksum mismatch (Loader, pair 1) after 4 resends."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TTempDir dir;
        const TUpdateRun run = RunUpdate(dir, row.faults);
        EXPECT_EQ(run.result, row.result);
        ASSERT_FALSE(run.statuses.empty());
        EXPECT_EQ(run.statuses.back(), row.lastStatus);
        EXPECT_NE(run.report.find("\"violations\": []"), std::string::npos) << run.report;
    }
}

// Kills the radio at the first status of the erase pause.
class TKillInThePause final : public TTransferObserver {
  public:
    explicit TKillInThePause(TRadioProcess& radio) : m_Radio(radio) {}
    void ShowStep(const TStepEvent& event) override {
        Statuses.push_back(StepText(event));
        // The countdown can show this step many times; the flag limits the kill to the first.
        if (event.Step == tsErasePause && !Killed) {
            Killed = true;
            m_Radio.Kill();
        }
    }
    void SetProgressRange(int32_t, int32_t) override {}
    void SetProgressPosition(int32_t) override {}

    std::vector<std::string> Statuses;
    bool Killed = false;

  private:
    TRadioProcess& m_Radio;
};

TEST(FlashEndToEnd, RadioKilledInTheErasePauseEndsTheUpdateBeforeThePauseWould) {
    TTempDir dir;
    TImageFile loader(MakeImage(LoaderWords));
    TImageFile code(MakeImage(CodeWords));
    TRadioProcess radio(VIRTUAL_RADIO_PATH, dir, {});
    ASSERT_FALSE(radio.Device.empty());
    TPtyLink pty(radio.Device);
    ASSERT_TRUE(pty.opened);
    TKillInThePause observer(radio);
    // Radio type 4: 720 ticks, about 40 s.
    const int64_t start = TQtMessagePump::Milliseconds();
    const TTransferFailure failure =
        FlashUpdate(pty.link, loader.get(), code.get(), observer, 4, false);
    const int64_t elapsed = TQtMessagePump::Milliseconds() - start;

    EXPECT_TRUE(observer.Killed);
    EXPECT_EQ(failure.Kind, fkCableLost);
    EXPECT_EQ(failure.Phase, dpErase);
    EXPECT_TRUE(failure.FlashTouched());
    EXPECT_EQ(observer.Statuses.back(),
              "Cable or radio disconnected during code download (erasing flash).");
    EXPECT_LT(elapsed, ErasePauseFor(4, false).Ticks * TickMilliseconds)
        << "ended before the pause would have";
}

} // namespace
