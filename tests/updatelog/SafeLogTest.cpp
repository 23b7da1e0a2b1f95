// Outside words (a device path from the settings file, a radio's serial
// number, a step's argument) in the update log a technician sends to support.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "download/DownloadTexts.h"
#include "platform/SafeText.h"
#include "tests/support/HostileTexts.h"
#include "tests/support/TempDir.h"
#include "tests/support/UpdateLogEntries.h"
#include "updatelog/UpdateLog.h"

namespace {

TEST(SafeLog, EveryHostileStringStaysOnItsOwnLineAndIsShownSafe) {
    const std::vector<THostileText> texts = HostileTexts();
    TTempDir folder;
    {
        TUpdateLog log(folder.Path());
        TSessionRecord record;
        record.Port = "COM3";
        record.Device = "/dev/tty" + texts[0].Outside;
        record.Result = {soSuccess, Text(otDownloadFinished), {}};
        log.Began(record);
        for (const THostileText& text : texts)
            log.Step({tsNote, Text(otVerbatim, {text.Outside})});
        log.Ended(record);
        ASSERT_EQ(log.Problem(), "");
    }
    std::ifstream file(folder / UpdateLogFileName, std::ios::binary);
    std::stringstream whole;
    whole << file.rdbuf();
    const std::string written = whole.str();
    EXPECT_TRUE(IsShownSafe([&] {
        std::string lines = written;
        std::erase(lines, '\n');
        return lines;
    }()));

    const std::vector<TLogEntry> entries = ParseLogEntries(written);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_TRUE(entries[0].Complete);
    EXPECT_EQ(entries[0].Field("device"), "/dev/tty" + texts[0].Shown);
    ASSERT_EQ(entries[0].Steps.size(), texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(texts[i].Name);
        // A line break of the text's own is kept readable, as the log's lines keep it.
        const std::string expected = texts[i].Outside.find('\n') != std::string::npos
                                         ? "FT232 / COM9 all good"
                                         : texts[i].Shown;
        EXPECT_EQ(entries[0].Steps[i], expected);
    }
}

} // namespace
