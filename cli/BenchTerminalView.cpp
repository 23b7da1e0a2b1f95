/*
 * Shows the progress of several radios on one stream, one TRadioLine each, indexed as in the
 * bench. Event and Finished update the line; on a terminal they only mark the view as changed, and
 * a timer redraws all lines in place, while elsewhere each new step is printed at once. FittedRows
 * chooses the lines for the terminal's height and Row makes their text. End must come after the
 * last event, to draw the final state of every radio.
 */
#include "cli/BenchTerminalView.h"

#include <QObject>
#include <algorithm>
#include <array>
#include <csignal>
#include <numeric>
#include <sys/ioctl.h>
#include <unistd.h>

#include "cli/CliText.h"
#include "platform/SafeText.h"
#include "qt/Translations.h"

namespace {

// Events only set m_Dirty, so however many arrive there are at most about ten timed drawings a
// second.
constexpr int RedrawIntervalMs = 100;
constexpr int BarWidth = 20;

// The handler may do no more than set this flag; the next timer tick sees it and draws with the
// new size.
volatile std::sig_atomic_t Resized = 0;

void NoteResize(int) {
    Resized = 1;
}

std::string Local(const QString& text) {
    return text.toLocal8Bit().toStdString();
}

// Empty when there is nothing to measure: the radio is done, a countdown runs, or the range is
// empty, which would divide by zero. Position 50 in 0 to 200 gives 0.25: 5 of 20 marks and " 25%".
// The clamp keeps a position outside the range from giving a negative count of spaces.
std::string Bar(const TRadioLine& line) {
    if (line.Done || line.Countdown || line.Maximum <= line.Minimum)
        return {};
    const double done = std::clamp(
        double(line.Position - line.Minimum) / double(line.Maximum - line.Minimum), 0.0, 1.0);
    const int filled = static_cast<int>(done * BarWidth);
    char percent[8];
    std::snprintf(percent, sizeof percent, "%3d%%", static_cast<int>(done * 100));
    return " [" + std::string(filled, '#') + std::string(BarWidth - filled, ' ') + "] " + percent;
}

// Cut to the terminal's width, a wrapped line would throw the count off;
// never inside a character.
std::string Cut(std::string text, size_t width) {
    if (text.size() <= width)
        return text;
    // Bytes of the form 10xxxxxx continue a UTF-8 character. With a width of 5 and a two-byte
    // character at bytes 4 and 5, `end` steps back to 4 and the whole character is dropped.
    size_t end = width;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    text.resize(end);
    return text;
}

std::string Row(const TRadioLine& line, size_t width) {
    std::string text = line.Port;
    if (!line.Serial.empty())
        text += " (" + line.Serial + ")";
    text += ": " + line.Step;
    // The child's words (its step's arguments, its serial number) may not
    // steer the terminal.
    text = ShownSafe(text) + Bar(line);
    return Cut(text, width);
}

// The counts are indexed by TRadioStanding, so Words must keep that enum's order. Counts of 1, 0,
// 3 and 0 give "… and 4 more: 1 failed, 3 running".
std::string LeftOut(const std::array<size_t, 4>& counts) {
    static const std::array<const char*, 4> Words = {
        QT_TRANSLATE_NOOP("brantwick-cli", "%1 failed"),
        QT_TRANSLATE_NOOP("brantwick-cli", "%1 stopped"),
        QT_TRANSLATE_NOOP("brantwick-cli", "%1 running"),
        QT_TRANSLATE_NOOP("brantwick-cli", "%1 done"),
    };
    std::string parts;
    for (size_t i = 0; i < counts.size(); ++i) {
        if (counts[i] == 0)
            continue;
        if (!parts.empty())
            parts += ", ";
        parts += Tr(Words[i], {std::to_string(counts[i])});
    }
    const size_t total = std::accumulate(counts.begin(), counts.end(), size_t{0});
    return Tr(QT_TRANSLATE_NOOP("brantwick-cli", "… and %1 more: %2"),
              {std::to_string(total), parts});
}

} // namespace

std::vector<std::string> FittedRows(const std::vector<TRadioLine>& lines, size_t rows,
                                    size_t width) {
    std::vector<std::string> shown;
    if (rows == 0 || lines.size() <= rows) {
        for (const TRadioLine& line : lines)
            shown.push_back(Row(line, width));
        return shown;
    }
    std::vector<size_t> order(lines.size());
    std::iota(order.begin(), order.end(), size_t{0});
    // Stable, so radios of equal standing stay in the ports' order and do not jump about between
    // drawings.
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return lines[a].Standing < lines[b].Standing; });
    // One row is kept for the count. Eight radios in 5 rows show 4 lines and count 4; with a
    // single row only the count is left.
    const size_t fit = rows - 1;
    std::array<size_t, 4> leftOut{};
    for (size_t i = 0; i < order.size(); ++i) {
        if (i < fit)
            shown.push_back(Row(lines[order[i]], width));
        else
            ++leftOut[lines[order[i]].Standing];
    }
    shown.push_back(Cut(LeftOut(leftOut), width));
    return shown;
}

TBenchConsole::TBenchConsole(std::FILE* out, bool terminal, TRadioBench& bench)
    : m_Out(out), m_Terminal(terminal), m_Translate(OperatorTextTranslator()) {
    for (size_t i = 0; i < bench.Count(); ++i) {
        TRadioLine line;
        line.Port = bench.Radio(i).Port().Name;
        m_Lines.push_back(line);
    }
    if (m_Terminal) {
        struct sigaction action {};
        action.sa_handler = NoteResize;
        // Calls that a resize interrupts are restarted instead of failing with EINTR.
        action.sa_flags = SA_RESTART;
        sigemptyset(&action.sa_mask);
        sigaction(SIGWINCH, &action, nullptr);
        m_Timer.setInterval(RedrawIntervalMs);
        QObject::connect(&m_Timer, &QTimer::timeout, [this] { Draw(Resized != 0); });
        m_Timer.start();
        Draw(true);
    }
}

TBenchConsole::~TBenchConsole() {
    if (m_Terminal)
        std::signal(SIGWINCH, SIG_DFL);
}

void TBenchConsole::Event(size_t radio, const TRadioEvent& event) {
    TRadioLine& line = m_Lines[radio];
    switch (event.Kind) {
    case ekStep: {
        const std::string text = StepText(event.Step, m_Translate);
        const bool countdown = event.Step.Step == tsErasePause;
        // A countdown sends its step again and again; away from a terminal only the first of them
        // becomes a line.
        if (!m_Terminal && !(countdown && line.Countdown))
            Print(line.Port + ": " + text);
        line.Countdown = countdown;
        line.Step = text;
        const TTransferStep step = event.Step.Step;
        line.Concluded =
            step == tsFinished || step == tsFailed || step == tsStopped || step == tsRefused;
        break;
    }
    case ekProgressRange:
        // A new range starts at its minimum, so the bar does not show the last range's position
        // against the new limits.
        line.Minimum = event.Minimum;
        line.Maximum = event.Maximum;
        line.Position = event.Minimum;
        break;
    case ekProgressPosition:
        line.Position = event.Position;
        break;
    case ekRadioRead:
        line.Serial = event.SerialNumber;
        line.Versions = event.Versions;
        break;
    default:
        break;
    }
    m_Dirty = true;
}

void TBenchConsole::Finished(size_t radio, const TBenchRadio& from) {
    TRadioLine& line = m_Lines[radio];
    line.Done = true;
    line.Countdown = false;
    // Every outcome other than success and stopped counts as failed, which puts the radio at the
    // top when not all fit.
    line.Standing = from.Outcome() == soSuccess   ? rsDone
                    : from.Outcome() == soStopped ? rsStopped
                                                  : rsFailed;
    const std::string text = Local(from.ResultText());
    // A final step already on the line stays; the result text is for radios that ended without
    // one, such as a process that never reported a closing step.
    if (!line.Concluded && !text.empty()) {
        line.Step = text;
        if (!m_Terminal)
            Print(line.Port + ": " + line.Step);
    }
    m_Dirty = true;
}

void TBenchConsole::End() {
    if (m_Terminal) {
        m_Timer.stop();
        // Drawn without a limit on rows: the lines may scroll now, since no later drawing has to
        // move back up over them.
        Draw(true, true);
    }
}

void TBenchConsole::Print(const std::string& text) {
    std::fprintf(m_Out, "%s\n", ShownSafe(text).c_str());
    std::fflush(m_Out);
}

// The fitted lines once more, in place of the last drawing. The cursor ends
// below them, so each line ends with a newline that never scrolls: the
// drawing leaves the last terminal line free.
void TBenchConsole::Draw(bool force, bool everyRadio) {
    if (!m_Dirty && !force)
        return;
    // Cleared before the size is read, so a resize that comes after the reading sets it again and
    // is drawn at the next tick.
    Resized = 0;
    winsize size{};
    const bool known = ioctl(fileno(m_Out), TIOCGWINSZ, &size) == 0;
    // The last column stays free so that a full line does not wrap: 80 columns give 79, also the
    // width used when the size is unknown.
    const size_t width = known && size.ws_col > 1 ? size.ws_col - 1 : 79;
    // A terminal of 24 rows gives 23, the last being left for the cursor. 0 tells FittedRows to
    // show every radio.
    const size_t rows = everyRadio || !known || size.ws_row < 2 ? 0 : size.ws_row - 1;
    std::string frame;
    // Skipped for the first drawing, because terminals take a move of 0 rows as 1.
    if (m_DrawnRows > 0)
        frame += "\r\x1b[" + std::to_string(m_DrawnRows) + "A";
    const std::vector<std::string> shown = FittedRows(m_Lines, rows, width);
    for (const std::string& text : shown)
        frame += "\r\x1b[2K" + text + "\n";
    // A smaller drawing than the last leaves none of the last one's lines.
    frame += "\x1b[J";
    std::fputs(frame.c_str(), m_Out);
    std::fflush(m_Out);
    m_DrawnRows = shown.size();
    m_Dirty = false;
}
