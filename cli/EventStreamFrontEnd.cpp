/*
 * Turns the calls of a running session into event lines on one stream, then hands most of them on
 * to the wrapped front end. Each line is built by a function of multiradio/EventLine.h and goes
 * out through Write. Passwords and answers to boxes come from the wrapped front end alone.
 */
#include "cli/EventStreamFrontEnd.h"

#include <QByteArray>

#include "multiradio/EventLine.h"

TEventStreamFrontEnd::TEventStreamFrontEnd(std::FILE* out, TSessionFrontEnd& inner)
    : m_Out(out), m_Inner(inner) {}

void TEventStreamFrontEnd::Write(const QByteArray& line) {
    // A watcher that went away must not end the update: the radio comes first.
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), m_Out);
    // A stream to a pipe is usually buffered in full, so without this the watcher would see events
    // late.
    std::fflush(m_Out);
}

void TEventStreamFrontEnd::Hello() {
    Write(HelloLine());
}

void TEventStreamFrontEnd::ShowStep(const TStepEvent& event) {
    Write(StepLine(event));
    m_Inner.ShowStep(event);
}

void TEventStreamFrontEnd::SetProgressRange(int32_t minimum, int32_t maximum) {
    m_Minimum = minimum;
    m_Maximum = maximum;
    // No position within the range gives -1, so the first one after a new range is written.
    m_LastStep = -1;
    Write(ProgressRangeLine(minimum, maximum));
    m_Inner.SetProgressRange(minimum, maximum);
}

void TEventStreamFrontEnd::SetProgressPosition(int32_t position) {
    const int64_t span = int64_t(m_Maximum) - m_Minimum;
    // With a range of 0 to 200000, positions 200 to 399 all give step 1 and make one line; 400
    // gives 2. An empty range has no thousandths, so the position itself is compared. The 64-bit
    // arithmetic keeps the span and the product from overflowing.
    const int64_t step = span > 0 ? (int64_t(position) - m_Minimum) * 1000 / span : position;
    if (step != m_LastStep || position == m_Maximum) {
        m_LastStep = step;
        Write(ProgressPositionLine(position));
    }
    m_Inner.SetProgressPosition(position);
}

void TEventStreamFrontEnd::SetProgressLabel(const TOperatorText& label) {
    Write(ProgressLabelLine(label));
    m_Inner.SetProgressLabel(label);
}

void TEventStreamFrontEnd::ShowRadioWait(int32_t secondsWaited) {
    Write(RadioWaitLine(secondsWaited));
    m_Inner.ShowRadioWait(secondsWaited);
}

std::optional<std::string> TEventStreamFrontEnd::AskPassword(bool bootUpdate) {
    return m_Inner.AskPassword(bootUpdate);
}

TBoxAnswer TEventStreamFrontEnd::ShowBox(const TOperatorText& text, const TOperatorText& caption,
                                         TBoxKind kind) {
    // The watcher reads a box as a step of kind tsBox, written before the inner front end is asked
    // for the answer.
    TStepEvent box(tsBox, text);
    box.Caption = caption;
    Write(StepLine(box));
    return m_Inner.ShowBox(text, caption, kind);
}

void TEventStreamFrontEnd::StateChanged(TSessionState state) {
    m_Inner.StateChanged(state);
}

void TEventStreamFrontEnd::RadioIdentified(const TSessionRecord& record, bool afterUpdate) {
    Write(RadioReadLine(record, afterUpdate));
}
