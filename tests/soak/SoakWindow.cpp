#include "tests/soak/SoakWindow.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "window/BrantwickMainForm.h"
#include "window/CodeDownPassDlg.h"

namespace {

// The factory password an untouched settings file accepts.
constexpr char FactoryPassword[] = "pelican";

} // namespace

TSoakWindow::TSoakWindow(TResourceStore& resources, TSettings& settings, TPortComponent& port,
                         TMessagePump& pump) {
    Answer();
    m_Form = std::make_unique<TBrantwickMainDispForm>(resources, settings, port, pump,
                                                      "/opt/brantwick/Brantwick", &m_Dialogs);
}

TSoakWindow::~TSoakWindow() {
    m_Form.reset();
}

void TSoakWindow::Answer() {
    m_Dialogs.OnBox = [this](const QString& text, const QString& caption,
                                                    QMessageBox::Icon,
                                                    QMessageBox::StandardButtons buttons) {
        m_Boxes.push_back({text, caption});
        return buttons.testFlag(QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok;
    };
    m_Dialogs.OnPassword = [](TCodeDownPassDispDlg& dialog) {
        dialog.open();
        dialog.m_PasswordEdit->setText(FactoryPassword);
        dialog.m_OkButton->click();
    };
}

void TSoakWindow::Show() {
    m_Form->show();
}

void TSoakWindow::PressStart() {
    Answer();
    m_Form->m_StartButton->click();
}

bool TSoakWindow::PressStopIfBusy() {
    if (!IsBusy())
        return false;
    Answer();
    m_Form->m_StartButton->click();
    return true;
}

void TSoakWindow::PressRetrieve() {
    Answer();
    m_Form->m_RetrieveVersionInfoButton->click();
}

void TSoakWindow::EndOnTerminationSignal() {
    m_Form->EndOnTerminationSignal();
}

bool TSoakWindow::IsBusy() const {
    return m_Form->m_UpdateInProgress;
}

bool TSoakWindow::StartEnabled() const {
    return m_Form->m_StartButton->isEnabled();
}

QString TSoakWindow::StartLabel() const {
    return m_Form->m_StartButton->text();
}

bool TSoakWindow::RetrieveEnabled() const {
    return m_Form->m_RetrieveVersionInfoButton->isEnabled();
}

QString TSoakWindow::Status() const {
    return m_Form->m_StatusLabel->text();
}

QString TSoakWindow::SerialNumber() const {
    return m_Form->SerialNumberLabel->text();
}

std::vector<TSoakBox> TSoakWindow::TakeBoxes() {
    return std::exchange(m_Boxes, {});
}
