// The rate and the time left that the window and the command line show.
#include <gtest/gtest.h>

#include <optional>

#include "session/ProgressRate.h"

namespace {

// One image of 1000 units started at 0 ms, then the positions in their order.
TEST(ProgressRate, CountsFromTheImagesStartAndAgainAfterAPositionGoesBack) {
    struct TRow {
        const char* name;
        int64_t atMs;
        int32_t position;
        std::optional<int64_t> secondsLeft;
    };
    const TRow rows[] = {
        {"a fifth of a second is too soon", 200, 50, std::nullopt},
        {"a quarter in ten seconds", 10000, 250, 30},
        {"slower since", 40000, 500, 40},
        {"back to the start: a new image", 50000, 0, std::nullopt},
        {"its rate alone counts", 60000, 100, 90},
        {"the end", 70000, 1000, 0},
    };
    TProgressRate rate;
    rate.Start(0, 1000, 0);
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        rate.Update(row.position, row.atMs);
        EXPECT_EQ(rate.SecondsLeft(row.atMs), row.secondsLeft);
    }
}

TEST(ProgressRate, MinutesAndSecondsPadTheSeconds) {
    EXPECT_EQ(MinutesAndSeconds(0), "0:00");
    EXPECT_EQ(MinutesAndSeconds(65), "1:05");
    EXPECT_EQ(MinutesAndSeconds(6000), "100:00");
}

} // namespace
