/*
 * Drives a real main window by clicking its buttons and reads its state back from the widgets and
 * the session. Each press method renews the scripted dialog answers before it clicks, so any box
 * or password prompt raised by the click is dealt with inside that call. The boxes collect in
 * m_Boxes until TakeBoxes empties it.
 */
#include "tests/soak/SoakWindow.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "tests/support/WindowControls.h"
#include "window/MainWindow.h"
#include "window/PasswordDialog.h"

namespace {

// The factory password an untouched settings file accepts.
constexpr char FactoryPassword[] = "pelican";

} // namespace

TSoakWindow::TSoakWindow(TResourceStore& resources, TSettings& settings, TPortComponent& port,
                         TMessagePump& pump) {
    Answer();
    // The window is built on a reference to the assembly, so the assembly has to exist first.
    m_Assembly = std::make_unique<TAssembly>(resources, settings, port, pump);
    m_Form = std::make_unique<TMainWindow>(*m_Assembly, "/opt/brantwick/Brantwick", &m_Dialogs);
}

TSoakWindow::~TSoakWindow() {
    // Members die in reverse order, m_Boxes before m_Form. Ending the window here keeps m_Boxes
    // alive for a box raised while it closes.
    m_Form.reset();
}

void TSoakWindow::Answer() {
    m_Dialogs.OnBox = [this](const QString& text, const QString& caption, QMessageBox::Icon,
                             QMessageBox::StandardButtons buttons) {
        m_Boxes.push_back({text, caption});
        // A Yes/No question gets Yes; a box without a Yes button gets Ok.
        return buttons.testFlag(QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok;
    };
    m_Dialogs.OnPassword = [](TPasswordDialog& dialog) {
        // Unlike exec(), open() returns at once, so the lines below can fill in the field and
        // press OK.
        dialog.open();
        TPasswordControls(dialog).Field->setText(FactoryPassword);
        TPasswordControls(dialog).Ok->click();
    };
}

void TSoakWindow::Show() {
    m_Form->show();
}

void TSoakWindow::PressStart() {
    Answer();
    Controls(*m_Form).Start->click();
}

bool TSoakWindow::PressStopIfBusy() {
    if (!IsBusy())
        return false;
    Answer();
    Controls(*m_Form).Start->click();
    return true;
}

void TSoakWindow::PressRetrieve() {
    Answer();
    Controls(*m_Form).Retrieve->click();
}

void TSoakWindow::EndOnTerminationSignal() {
    m_Form->EndOnTerminationSignal();
}

bool TSoakWindow::IsBusy() const {
    return (m_Form->Session().State() == ssUpdating);
}

bool TSoakWindow::StartEnabled() const {
    return Controls(*m_Form).Start->isEnabled();
}

QString TSoakWindow::StartLabel() const {
    return Controls(*m_Form).Start->text();
}

bool TSoakWindow::RetrieveEnabled() const {
    return Controls(*m_Form).Retrieve->isEnabled();
}

QString TSoakWindow::Status() const {
    return Controls(*m_Form).StatusLine->text();
}

QString TSoakWindow::SerialNumber() const {
    return Controls(*m_Form).RadioSerialNumber->text();
}

std::vector<TSoakBox> TSoakWindow::TakeBoxes() {
    return std::exchange(m_Boxes, {});
}
