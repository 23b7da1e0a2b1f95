#pragma once
#include <cstdio>

#include "session/SessionFrontEnd.h"
#include "session/SessionRecorder.h"

// The session as event lines on `out`, for the program that drives this one
// among several radios; everything else (the password, boxes, the texts on
// standard error) is left to `inner`. The bar's position is passed on only
// when it moves by a thousandth of its range, so a fast link does not flood
// the watcher.
class TEventStreamFrontEnd final : public TSessionFrontEnd, public TSessionRecorder {
  public:
    TEventStreamFrontEnd(std::FILE* out, TSessionFrontEnd& inner);
    // The first line of the stream: which protocol the watcher is to read.
    void Hello();

    void ShowStep(const TStepEvent& event) override;
    void SetProgressRange(int32_t minimum, int32_t maximum) override;
    void SetProgressPosition(int32_t position) override;
    void SetProgressLabel(const TOperatorText& label) override;
    void ShowRadioWait(int32_t secondsWaited) override;
    std::optional<std::string> AskPassword(bool bootUpdate) override;
    TBoxAnswer ShowBox(const TOperatorText& text, const TOperatorText& caption,
                       TBoxKind kind) override;
    void StateChanged(TSessionState state) override;

    void Began(const TSessionRecord&) override {}
    void RadioIdentified(const TSessionRecord& record, bool afterUpdate) override;
    void Step(const TStepEvent&) override {}
    void Stopped() override {}
    void Ended(const TSessionRecord&) override {}

  private:
    void Write(const class QByteArray& line);

    std::FILE* m_Out;
    TSessionFrontEnd& m_Inner;
    int32_t m_Minimum = 0;
    int32_t m_Maximum = 0;
    int64_t m_LastStep = -1;
};
