// The Start/Stop command, the close query and the end on a termination
// signal: the window forwards them to the update session and follows its state.
#include <QCloseEvent>
#include <QCoreApplication>
#include <QPushButton>
#include <QRadioButton>

#include "qt/Settings.h"
#include "window/BrantwickMainForm.h"
#include "window/CodeDownPassDlg.h"

bool TBrantwickMainDispForm::IsBootUpdate() const {
    return m_Session.IsBootUpdate(m_BootRadioButton->isChecked());
}

void TBrantwickMainDispForm::StartOrStopUpdate() {
    if (m_Session.State() == ssUpdating) {
        m_Session.Stop();
        return;
    }
    if (m_Session.State() != ssIdle)
        return;
    // The list shows what the session is about to find.
    ProbePorts();
    // A port that cannot be used is said before the operator types anything,
    // and nothing starts. A damaged settings file is the session's to tell.
    const TPortChoice port = m_PortDirectory.ComPort(SelectedComNumber());
    if (m_Settings.FileProblem().empty() && !m_Session.CheckPortUsable(port))
        return;
    m_Session.Update(port, m_BootRadioButton->isChecked());
    ReportLogProblem();
}

void TBrantwickMainDispForm::ShowSessionState(TSessionState state) {
    switch (state) {
    case ssUpdating:
        EnterBusyState();
        break;
    case ssStopping:
        EnterIdleState();
        // The stopped update still unwinds below: no new one may start yet.
        m_StartButton->setEnabled(false);
        break;
    case ssReading:
        m_RetrieveVersionInfoButton->setEnabled(false);
        break;
    case ssIdle:
        EnterIdleState();
        m_StartButton->setEnabled(true);
        break;
    }
}

void TBrantwickMainDispForm::EndOnTerminationSignal() {
    m_Session.Terminate();
    if (m_PasswordDialog)
        m_PasswordDialog->reject();
    close();
    QCoreApplication::quit();
}

void TBrantwickMainDispForm::closeEvent(QCloseEvent* event) {
    if (m_Session.MayClose())
        event->accept();
    else
        event->ignore();
}
