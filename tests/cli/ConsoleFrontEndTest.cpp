#include <cstdio>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <termios.h>
#include <unistd.h>

#include "cli/ConsoleFrontEnd.h"
#include "download/DownloadTexts.h"
#include "download/FlashUpdate.h"
#include "link/LinkTexts.h"
#include "session/SessionTexts.h"
#include "tests/support/FakePort.h"
#include "tests/support/PseudoTerminal.h"

namespace {

// Loader, a three-second erase pause, code: what the front end hears of it.
void PlayErasePause(TConsoleFrontEnd& console) {
    console.ShowStep({tsDownloadingLoader, Text(otDownloadingLoader)});
    // The pause event counts ticks, so 3 s goes in as 3000 / TickMilliseconds.
    for (const int32_t seconds : {3, 2, 1})
        console.ShowStep(ErasePauseEvent(seconds * 1000 / TickMilliseconds));
    console.ShowStep({tsDownloadingCode, Text(otDownloadingApplication)});
}

} // namespace

TEST(ConsoleFrontEnd, OnATerminalTheEraseCountdownIsRedrawnOnOneLine) {
    TPseudoTerminal terminal;
    // O_NOCTTY keeps the pseudo terminal from becoming the test process's controlling terminal.
    const int fd = ::open(terminal.SlavePath().c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // Line ends as written, without the terminal's CR before each LF.
    termios mode{};
    ASSERT_EQ(tcgetattr(fd, &mode), 0);
    mode.c_oflag &= static_cast<tcflag_t>(~OPOST);
    ASSERT_EQ(tcsetattr(fd, TCSANOW, &mode), 0);
    std::FILE* out = ::fdopen(fd, "w");
    ASSERT_NE(out, nullptr);
    TFakePort pump;
    {
        TConsoleFrontEnd console(out, ::isatty(fileno(out)) != 0, pump, {});
        PlayErasePause(console);
    }
    // Closing flushes what stdio still buffers, so the whole text has reached the terminal before
    // Read.
    std::fclose(out);

    // Each countdown text starts with a carriage return and an erase to the line's end, and has no
    // newline. The newline after "1 s left..." comes with the next step.
    const std::string expected = "Downloading Loader code ...\n"
                                 "\r\033[KErasing flash: 3 s left..."
                                 "\r\033[KErasing flash: 2 s left..."
                                 "\r\033[KErasing flash: 1 s left...\n"
                                 "Downloading Application code ...\n";
    const std::vector<uint8_t> shown = terminal.Read(expected.size(), 2000);
    EXPECT_EQ(std::string(shown.begin(), shown.end()), expected);
}

TEST(ConsoleFrontEnd, ElsewhereTheEraseCountdownIsItsFirstLineAndAStopEndsIt) {
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    TFakePort pump;
    {
        TConsoleFrontEnd console(out, ::isatty(fileno(out)) != 0, pump, {});
        PlayErasePause(console);
        // A second pause after another step starts its own first line.
        console.ShowStep(ErasePauseEvent(40 * 1000 / TickMilliseconds));
        console.ShowStep({tsStopped, Text(otUpdateStopped)});
    }
    std::rewind(out);
    std::string written;
    // The int keeps EOF apart from a byte of value FF.
    for (int c = std::fgetc(out); c != EOF; c = std::fgetc(out))
        written += static_cast<char>(c);
    std::fclose(out);

    EXPECT_EQ(written, "Downloading Loader code ...\n"
                       "Erasing flash: 3 s left...\n"
                       "Downloading Application code ...\n"
                       "Erasing flash: 40 s left...\n"
                       "Update stopped.\n");
}

TEST(ConsoleFrontEnd, AWaitForTheRadioIsCountedInPlaceOnATerminalAndOnceInALog) {
    // Two waits, each over when the radio answers, around a status line.
    const auto play = [](TConsoleFrontEnd& console) {
        console.ShowStep({tsDownloadingCode, Text(otDownloadingApplication)});
        for (const int32_t seconds : {2, 3, 0})
            console.ShowRadioWait(seconds);
        console.ShowStep({tsDownloadingPage, Verbatim("Page 1")});
        for (const int32_t seconds : {2, 0})
            console.ShowRadioWait(seconds);
    };
    TFakePort pump;
    const struct {
        bool terminal;
        std::string expected;
    } rows[] = {
        {true, "Downloading Application code ...\n"
               "\r\033[KWaiting for the radio to answer\u2026 2 s"
               "\r\033[KWaiting for the radio to answer\u2026 3 s"
               "\r\033[K"
               "Page 1\n"
               "\r\033[KWaiting for the radio to answer\u2026 2 s"
               "\r\033[K"},
        {false, "Downloading Application code ...\n"
                "Waiting for the radio to answer\u2026 2 s\n"
                "Page 1\n"
                "Waiting for the radio to answer\u2026 2 s\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.terminal ? "terminal" : "log");
        std::FILE* out = std::tmpfile();
        ASSERT_NE(out, nullptr);
        {
            TConsoleFrontEnd console(out, row.terminal, pump, {});
            play(console);
        }
        std::rewind(out);
        std::string written;
        for (int c = std::fgetc(out); c != EOF; c = std::fgetc(out))
            written += static_cast<char>(c);
        std::fclose(out);
        EXPECT_EQ(written, row.expected);
    }
}
