#pragma once
#include "session/UpdateSession.h"

class TMainWindow;

// What the session shows and asks, in the window: the status line, the
// progress bar, the password dialog and the boxes.
class TWindowFrontEnd final : public TSessionFrontEnd {
  public:
    explicit TWindowFrontEnd(TMainWindow& form) : m_Form(form) {}
    void ShowStep(const TStepEvent& event) override;
    void SetProgressRange(int32_t minimum, int32_t maximum) override;
    void SetProgressPosition(int32_t position) override;
    void SetProgressLabel(const TOperatorText& label) override;
    void ShowRadioWait(int32_t secondsWaited) override;
    std::optional<std::string> AskPassword(bool bootUpdate) override;
    TBoxAnswer ShowBox(const TOperatorText& text, const TOperatorText& caption,
                       TBoxKind kind) override;
    void StateChanged(TSessionState state) override;

  private:
    TMainWindow& m_Form;
};
