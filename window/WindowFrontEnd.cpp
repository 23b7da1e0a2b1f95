#include "window/WindowFrontEnd.h"

#include "qt/Translations.h"
#include "window/MainWindow.h"
#include "window/TransferPanel.h"

void TWindowFrontEnd::ShowStep(const TStepEvent& event) {
    m_Form.ShowStatus(QString::fromStdString(StepText(event, OperatorTextTranslator())));
    m_Form.Transfer().FollowStep(event);
}

void TWindowFrontEnd::ShowRadioWait(int32_t secondsWaited) {
    m_Form.ShowRadioWait(secondsWaited);
}

void TWindowFrontEnd::SetProgressRange(int32_t minimum, int32_t maximum) {
    m_Form.Transfer().SetProgressRange(minimum, maximum);
}

void TWindowFrontEnd::SetProgressPosition(int32_t position) {
    m_Form.Transfer().SetProgressPosition(position);
}

void TWindowFrontEnd::SetProgressLabel(const TOperatorText& label) {
    m_Form.Transfer().SetProgressLabel(
        QString::fromStdString(ComposeText(label, OperatorTextTranslator())));
}

std::optional<std::string> TWindowFrontEnd::AskPassword(bool /*bootUpdate*/) {
    return m_Form.AskPassword();
}

TBoxAnswer TWindowFrontEnd::ShowBox(const TOperatorText& text, const TOperatorText& caption,
                                    TBoxKind kind) {
    // Indexed by the kind, so the order must follow the values of TBoxKind.
    static const QMessageBox::Icon icons[] = {QMessageBox::Information, QMessageBox::Warning,
                                              QMessageBox::Critical, QMessageBox::Question};
    const bool question = kind == bkQuestion;
    const QMessageBox::StandardButton answer = m_Form.ShowMessageBox(
        QString::fromStdString(ComposeText(text, OperatorTextTranslator())),
        QString::fromStdString(ComposeText(caption, OperatorTextTranslator())), icons[kind],
        question ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok);
    if (!question)
        return baOk;
    // Anything but Yes counts as No, closing the box included.
    return answer == QMessageBox::Yes ? baYes : baNo;
}

void TWindowFrontEnd::StateChanged(TSessionState state) {
    m_Form.ShowSessionState(state);
}
