#pragma once
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>

#include "passwords/PasswordInput.h"
#include "platform/MessagePump.h"
#include "session/ProgressRate.h"
#include "session/SessionFrontEnd.h"

// Where the password comes from: standard input, or a file given by name.
struct TPasswordSource {
    std::string FilePath; // empty: standard input
};

// The session's texts on standard error. On a terminal the progress is a bar
// with percent, rate and time left, and the erase countdown one line, each
// redrawn in place; elsewhere each status text is one line, the countdown
// only its first, and the progress is not shown at all, so a log stays short.
class TConsoleFrontEnd final : public TSessionFrontEnd {
  public:
    TConsoleFrontEnd(std::FILE* out, bool terminal, TMessagePump& pump, TPasswordSource password);
    ~TConsoleFrontEnd() override;

    void ShowStep(const TStepEvent& event) override;
    void SetProgressRange(int32_t minimum, int32_t maximum) override;
    void SetProgressPosition(int32_t position) override;
    // On a terminal the seconds are counted on the bar's line, which comes
    // back once the radio answers; elsewhere a wait's first line only.
    void ShowRadioWait(int32_t secondsWaited) override;
    std::optional<std::string> AskPassword(bool bootUpdate) override;
    TBoxAnswer ShowBox(const TOperatorText& text, const TOperatorText& caption,
                       TBoxKind kind) override;
    void StateChanged(TSessionState) override {}

    // The texts in the operator's language from now on; English without one.
    void TranslateWith(TTextTranslator translate) { m_Translate = std::move(translate); }
    // A termination request: a password prompt still waiting gives up.
    void RequestEnd() { m_EndRequested = true; }
    // What the result says when no password came: why the input was refused,
    // or that none was given.
    TOperatorText WithdrawnMessage() const;
    // Prints `message` in the operator's language unless `text`, the same in
    // English, was said before; ends the bar line.
    void Conclude(const std::string& text, const TOperatorText& message);

  private:
    std::optional<std::string> ReadPasswordFromInput(bool bootUpdate);
    // The password, or nothing with the reason kept for WithdrawnText.
    std::optional<std::string> Take(TPasswordInput input);
    // `shown` is `text` as the operator reads it; what was said is kept in
    // English, as the session's result tells it.
    void Say(const std::string& text, const std::string& shown);
    // The erase pause: one line redrawn on a terminal, its first line elsewhere.
    void ShowCountdown(const std::string& text, const std::string& shown);
    // Ends the countdown's line, if one is shown.
    void EndCountdown();
    void DrawBar(bool force);
    void EraseBar();

    std::FILE* m_Out;
    bool m_Terminal;
    TMessagePump& m_Pump;
    TPasswordSource m_Password;
    TTextTranslator m_Translate;
    bool m_EndRequested = false;
    TOperatorText m_PasswordProblem;
    std::string m_LastSaid;
    std::unordered_set<std::string> m_Said;
    int32_t m_Minimum = 0;
    int32_t m_Maximum = 0;
    int32_t m_Position = 0;
    TProgressRate m_Rate;
    int64_t m_LastDrawMs = -1;
    bool m_BarShown = false;
    bool m_InCountdown = false;
    bool m_CountdownOnLine = false;
    bool m_Waiting = false;
    bool m_WaitOnLine = false;
};
