#pragma once
#include <QTimer>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "multiradio/RadioBench.h"
#include "texts/OperatorTexts.h"

// How far a radio has come, in the order the operator should look at them.
enum TRadioStanding : int32_t { rsFailed, rsStopped, rsRunning, rsDone };

// What one radio's line shows.
struct TRadioLine {
    std::string Port;
    std::string Serial;
    std::string Step;
    int32_t Minimum = 0;
    int32_t Maximum = 0;
    int32_t Position = 0;
    bool Countdown = false;
    // A step said how it ended; the result need not say it again.
    bool Concluded = false;
    bool Done = false;
    TRadioStanding Standing = rsRunning;
    std::vector<TVersionLine> Versions;
};

// The text of each terminal line for `rows` lines of `width` columns: every
// radio in the ports' order when they fit, else the radios that need
// attention first and one last line counting those left out. `rows` 0 is a
// terminal of unknown height: every radio.
std::vector<std::string> FittedRows(const std::vector<TRadioLine>& lines, size_t rows,
                                    size_t width);

// The bench's radios on standard error. On a terminal the lines that fit are
// redrawn in place, following the terminal's size; elsewhere each step is one
// line, prefixed with its port.
class TBenchConsole {
  public:
    TBenchConsole(std::FILE* out, bool terminal, TRadioBench& bench);
    ~TBenchConsole();
    TBenchConsole(const TBenchConsole&) = delete;
    TBenchConsole& operator=(const TBenchConsole&) = delete;

    void Event(size_t radio, const TRadioEvent& event);
    void Finished(size_t radio, const TBenchRadio& from);
    // The last drawing, with every radio's line so that none goes unseen.
    void End();

    const TRadioLine& Line(size_t radio) const { return m_Lines[radio]; }

  private:
    void Print(const std::string& text);
    void Draw(bool force, bool everyRadio = false);

    std::FILE* m_Out;
    bool m_Terminal;
    TTextTranslator m_Translate;
    std::vector<TRadioLine> m_Lines;
    QTimer m_Timer;
    bool m_Dirty = false;
    // Lines of the last drawing above the cursor: never more than the
    // terminal had, so moving up over them stays on the screen.
    size_t m_DrawnRows = 0;
};
