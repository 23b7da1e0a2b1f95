/*
 * Shows a session's steps, progress, waits and boxes on one output stream, and fetches the
 * password from standard input or a file. On a terminal the bar, the countdown and the wait count
 * take turns on one line, and flags record which of them stands there. Say and ShowBox therefore
 * first call EndCountdown, which keeps that line, and EraseBar, which wipes it. Texts are
 * remembered in English, whatever language was printed, so that Conclude can leave out a result
 * already said.
 */
#include "cli/ConsoleFrontEnd.h"

#include <algorithm>
#include <chrono>
#include <termios.h>
#include <unistd.h>

#include "cli/CliTexts.h"
#include "link/LinkTexts.h"
#include "passwords/PasswordInput.h"
#include "passwords/PasswordTexts.h"
#include "session/ProgressRate.h"
#include "session/SessionOutcome.h"
#include "texts/PlatformTexts.h"

namespace {

constexpr int BarWidth = 30;
constexpr int64_t RedrawIntervalMs = 100;

// The steady clock keeps a change of the system time from distorting the rate or holding back
// redraws.
int64_t NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Steps by 1024: 1536 gives "1.5 kB/s" and 1572864 gives "1.5 MB/s".
std::string RateText(double bytesPerSecond) {
    char text[32];
    if (bytesPerSecond >= 1024 * 1024)
        std::snprintf(text, sizeof text, "%.1f MB/s", bytesPerSecond / (1024 * 1024));
    else
        std::snprintf(text, sizeof text, "%.1f kB/s", bytesPerSecond / 1024);
    return text;
}

// Echo off on the terminal for as long as it lives.
class TSilentTerminal {
  public:
    // If `fd` is not a terminal, m_Active stays false and the destructor changes nothing.
    explicit TSilentTerminal(int fd) : m_Fd(fd) {
        if (tcgetattr(fd, &m_Saved) != 0)
            return;
        termios silent = m_Saved;
        silent.c_lflag &= static_cast<tcflag_t>(~ECHO);
        // Enter still moves to a new line although nothing else is echoed.
        silent.c_lflag |= ECHONL;
        // TCSAFLUSH also drops input typed ahead, before the echo was off.
        m_Active = tcsetattr(fd, TCSAFLUSH, &silent) == 0;
    }
    ~TSilentTerminal() {
        if (m_Active)
            tcsetattr(m_Fd, TCSAFLUSH, &m_Saved);
    }
    // A copy would restore the terminal a second time, perhaps while it should still be silent.
    TSilentTerminal(const TSilentTerminal&) = delete;
    TSilentTerminal& operator=(const TSilentTerminal&) = delete;

  private:
    int m_Fd;
    termios m_Saved{};
    bool m_Active = false;
};

} // namespace

TConsoleFrontEnd::TConsoleFrontEnd(std::FILE* out, bool terminal, TMessagePump& pump,
                                   TPasswordSource password)
    : m_Out(out), m_Terminal(terminal), m_Pump(pump), m_Password(std::move(password)) {}

TConsoleFrontEnd::~TConsoleFrontEnd() {
    EndCountdown();
    EraseBar();
}

// `text` goes to m_LastSaid, against immediate repeats, and to m_Said, for Conclude.
void TConsoleFrontEnd::Say(const std::string& text, const std::string& shown) {
    EndCountdown();
    EraseBar();
    std::fprintf(m_Out, "%s\n", shown.c_str());
    std::fflush(m_Out);
    m_LastSaid = text;
    m_Said.insert(text);
}

// Only a repeat in direct succession is dropped: A, A, B, A prints A, B, A. An erase pause skips
// that test, as its line is redrawn each time.
void TConsoleFrontEnd::ShowStep(const TStepEvent& event) {
    const std::string text = StepText(event);
    const std::string shown = StepText(event, m_Translate);
    if (event.Step == tsErasePause) {
        ShowCountdown(text, shown);
        return;
    }
    // The session repeats a status at times; a log needs it once.
    if (text.empty() || text == m_LastSaid)
        return;
    // The bar comes back with the next step's progress, not the last one's.
    Say(text, shown);
}

void TConsoleFrontEnd::ShowCountdown(const std::string& text, const std::string& shown) {
    if (!m_Terminal) {
        // A log takes a countdown's first line only.
        if (!m_InCountdown)
            Say(text, shown);
        // Set after Say, which clears it through EndCountdown; set earlier, every second would be
        // logged.
        m_InCountdown = true;
        return;
    }
    // A terminal redraws it in place, second by second.
    EraseBar();
    std::fprintf(m_Out, "\r\033[K%s", shown.c_str());
    std::fflush(m_Out);
    m_InCountdown = true;
    // Holds DrawBar back until EndCountdown, so the bar cannot overwrite the count.
    m_CountdownOnLine = true;
    m_LastSaid = text;
}

// m_InCountdown is cleared even where no line stands, so that the next pause logs its first line
// again.
void TConsoleFrontEnd::EndCountdown() {
    m_InCountdown = false;
    if (!m_CountdownOnLine)
        return;
    // The last second stays on its line.
    m_CountdownOnLine = false;
    std::fprintf(m_Out, "\n");
    std::fflush(m_Out);
}

// With `maximum` not above `minimum` no bar is drawn.
void TConsoleFrontEnd::SetProgressRange(int32_t minimum, int32_t maximum) {
    EndCountdown();
    m_Minimum = minimum;
    m_Maximum = maximum;
    m_Position = minimum;
    m_Rate.Start(minimum, maximum, NowMs());
    DrawBar(true);
}

void TConsoleFrontEnd::SetProgressPosition(int32_t position) {
    m_Rate.Update(position, NowMs());
    m_Position = position;
    // Reaching the end forces a draw, or the redraw interval could swallow the last step and leave
    // the bar short of 100%.
    DrawBar(position >= m_Maximum);
}

// Zero or less ends the wait and brings the bar back.
void TConsoleFrontEnd::ShowRadioWait(int32_t secondsWaited) {
    if (secondsWaited <= 0) {
        m_Waiting = false;
        if (m_WaitOnLine) {
            // Has to come before DrawBar, which draws nothing while m_WaitOnLine is set.
            EraseBar();
            DrawBar(true);
        }
        return;
    }
    const std::string shown =
        ComposeText(Text(otWaitingForRadio, {std::to_string(secondsWaited)}), m_Translate);
    if (!m_Terminal) {
        if (!m_Waiting)
            std::fprintf(m_Out, "%s\n", shown.c_str());
        std::fflush(m_Out);
        m_Waiting = true;
        return;
    }
    // The count overwrites the bar; from here m_WaitOnLine tells EraseBar that there is something
    // to wipe.
    m_BarShown = false;
    std::fprintf(m_Out, "\r\033[K%s", shown.c_str());
    std::fflush(m_Out);
    m_Waiting = true;
    m_WaitOnLine = true;
}

void TConsoleFrontEnd::DrawBar(bool force) {
    if (!m_Terminal || m_Maximum <= m_Minimum || m_CountdownOnLine || m_WaitOnLine)
        return;
    const int64_t now = NowMs();
    // A negative m_LastDrawMs means nothing was drawn yet.
    if (!force && m_LastDrawMs >= 0 && now - m_LastDrawMs < RedrawIntervalMs)
        return;
    m_LastDrawMs = now;
    const double span = static_cast<double>(m_Maximum - m_Minimum);
    // The clamp keeps both lengths below from going negative. At position 50 of 0 to 200, `done`
    // is 0.25: 7 marks (7.5 cut off), 23 dashes and "25%".
    const double done = std::clamp((m_Position - m_Minimum) / span, 0.0, 1.0);
    const int filled = static_cast<int>(done * BarWidth);
    std::string bar(static_cast<size_t>(filled), '#');
    bar.append(static_cast<size_t>(BarWidth - filled), '-');
    std::string line = "[" + bar + "] " + std::to_string(static_cast<int>(done * 100)) + "%";
    const std::optional<double> rate = m_Rate.UnitsPerSecond(now);
    const std::optional<int64_t> left = m_Rate.SecondsLeft(now);
    if (rate && left) {
        line += "  " + RateText(*rate);
        line += "  " + ComposeText(Text(otTimeLeft, {MinutesAndSeconds(*left)}), m_Translate);
    }
    std::fprintf(m_Out, "\r\033[K%s", line.c_str());
    std::fflush(m_Out);
    m_BarShown = true;
}

void TConsoleFrontEnd::EraseBar() {
    // A wait's count stands where the bar was.
    if (!m_BarShown && !m_WaitOnLine)
        return;
    std::fprintf(m_Out, "\r\033[K");
    std::fflush(m_Out);
    m_BarShown = false;
    m_WaitOnLine = false;
}

void TConsoleFrontEnd::Conclude(const std::string& text, const TOperatorText& message) {
    EndCountdown();
    EraseBar();
    // Empties the range, so DrawBar stays quiet until a new one is set.
    m_Maximum = m_Minimum;
    // A box followed by a status line has said it already.
    if (!text.empty() && m_Said.count(text) == 0)
        Say(text, message.Empty() ? text : ComposeText(message, m_Translate));
}

TBoxAnswer TConsoleFrontEnd::ShowBox(const TOperatorText& message, const TOperatorText& caption,
                                     TBoxKind kind) {
    const std::string text = ComposeText(message);
    // One line: a box's line breaks would read as separate messages.
    std::string line = ComposeText(message, m_Translate);
    std::replace(line.begin(), line.end(), '\n', ' ');
    // The last text said is compared as the session keeps it, so its result
    // is not printed a second time.
    EndCountdown();
    EraseBar();
    std::fprintf(
        m_Out, "%s\n",
        ComposeText(Text(otBoxLine, {ComposeText(caption, m_Translate), line}), m_Translate)
            .c_str());
    std::fflush(m_Out);
    // Remembers the message without its caption, which is why Say is not used here.
    m_LastSaid = text;
    m_Said.insert(text);
    // Nothing here asks the operator a question; a question is declined.
    return kind == bkQuestion ? baNo : baOk;
}

// With neither a password nor a problem the reason stays empty, and WithdrawnMessage gives its
// general text.
std::optional<std::string> TConsoleFrontEnd::Take(TPasswordInput input) {
    if (input.Result == piPassword)
        return std::move(input.Password);
    if (!input.Problem.Empty())
        m_PasswordProblem = Text(otSentence, {input.Problem});
    return std::nullopt;
}

std::optional<std::string> TConsoleFrontEnd::ReadPasswordFromInput(bool bootUpdate) {
    const bool terminal = ::isatty(STDIN_FILENO) != 0;
    std::optional<TSilentTerminal> silent;
    if (terminal) {
        // Silent before the prompt: nothing typed on seeing it may echo.
        silent.emplace(STDIN_FILENO);
        EndCountdown();
        EraseBar();
        std::fprintf(
            m_Out, "%s",
            ComposeText(Text(bootUpdate ? otBootPasswordPrompt : otPasswordPrompt), m_Translate)
                .c_str());
        std::fflush(m_Out);
    }
    // Events go on while it waits: a termination signal ends the wait.
    std::optional<std::string> typed =
        Take(ReadPasswordInput(STDIN_FILENO, Text(otStandardInput), [this] {
            m_Pump.ProcessMessages();
            return !m_EndRequested;
        }));
    if (terminal && !typed) {
        // Echo comes back first; the line break is printed here because no Enter ended the
        // prompt's line.
        silent.reset();
        std::fprintf(m_Out, "\n");
    }
    return typed;
}

std::optional<std::string> TConsoleFrontEnd::AskPassword(bool bootUpdate) {
    // Forgets the reason of an earlier attempt, which WithdrawnMessage would otherwise repeat.
    m_PasswordProblem = {};
    // Comes before either source is read, so it has run by the time a password is in memory.
    KeepPasswordsOutOfCoreDumps();
    if (!m_Password.FilePath.empty())
        return Take(ReadPasswordFile(m_Password.FilePath));
    return ReadPasswordFromInput(bootUpdate);
}

TOperatorText TConsoleFrontEnd::WithdrawnMessage() const {
    return m_PasswordProblem.Empty() ? Text(OutcomeRow(soWithdrawn).Text) : m_PasswordProblem;
}
