#pragma once
#include <QMessageBox>
#include <QWidget>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "qt/Assembly.h"
#include "qt/PortMap.h"
#include "session/UpdateSession.h"
#include "window/OperatorDialogs.h"
#include "window/PortPicker.h"
#include "window/VersionReadout.h"
#include "window/WindowFrontEnd.h"
#include "window/WindowMenus.h"

class QCloseEvent;
class QLabel;
class QToolButton;
class QVBoxLayout;
class TSettings;
class TPasswordDialog;
class TBenchWindow;
class TEndNotifier;
class TTargetPanel;
class TTransferPanel;

// The operator's window: composes the port picker, the target, transfer and
// version panels, enables them after the session's state and forwards the
// technician's commands to the session.
class TMainWindow : public QWidget {
    Q_OBJECT

  public:
    // The session comes from `assembly`, which outlives the window.
    // `dialogs` runs the password dialog and the boxes; nullptr: modal Qt ones.
    TMainWindow(TAssembly& assembly, const QString& executablePath,
                TOperatorDialogs* dialogs = nullptr, QWidget* parent = nullptr);
    ~TMainWindow() override;

    // What the session's front end shows and asks here.
    QMessageBox::StandardButton ShowMessageBox(const QString& text, const QString& caption,
                                               QMessageBox::Icon icon,
                                               QMessageBox::StandardButtons buttons);
    TTransferPanel& Transfer() { return *m_TransferPanel; }
    // The status line of the port being worked on; each port keeps its last
    // text while the window is open.
    void ShowStatus(const QString& text);
    // A reply overdue for `secondsWaited`; 0 brings the step's text back.
    void ShowRadioWait(int32_t secondsWaited);
    // The password dialog, nullopt when it was cancelled.
    std::optional<std::string> AskPassword();
    // Enables the controls after the session's state.
    void ShowSessionState(TSessionState state);

    TTransferObserver& Observer() { return m_FrontEnd; }
    TSessionFrontEnd& FrontEnd() { return m_FrontEnd; }
    TUpdateSession& Session() { return m_Session; }
    const TUpdateSession& Session() const { return m_Session; }
    TUpdateLog& UpdateLog() { return m_Recorded->Log(); }
    THistoryStore& History() { return m_Recorded->History(); }
    TPortPicker& Ports() { return *m_PortPicker; }

    void ShowOrHideVersionPanel();
    bool IsVersionPanelShown() const { return m_VersionPanelShown; }
    // SIGTERM and the like: ends as Stop with Yes to the close query would,
    // without asking, then closes the window and quits.
    void EndOnTerminationSignal();
    // The password dialog while it is open, else nullptr.
    TPasswordDialog* OpenPasswordDialog() const { return m_PasswordDialog; }
    // Where an update that ended while the window was not active is told;
    // the desktop's notifications until then. `notifier` must outlive the window.
    void NotifyEndsThrough(TEndNotifier& notifier) { m_Notifier = &notifier; }
    // The bench for several radios at once, made when first asked for.
    void ShowBench();
    // nullptr until ShowBench.
    TBenchWindow* Bench() const { return m_Bench.get(); }

  protected:
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;

  private:
    void BuildControls();
    void BuildMenuBar();
    // The menus' commands, the bench's as well as this window's.
    TMenuCommands MenuCommands();
    void BuildNameRow(QVBoxLayout& column);
    void BuildShortcuts();
    void ShowProgramName(const QString& executablePath);
    void SetOuterWidth(int width);
    // Sizes the window from its contents at the current font; the version
    // panel's state decides the width.
    void LayOut();
    void FlipVersionPanel();
    void ShowBusy(bool busy);
    // What the status line said last on the port, "Idle" when nothing yet.
    QString StatusOfPort(int comNumber) const;

    // --- commands ---
    void ShowAbout();
    // The update log in the desktop's viewer, or its folder while there is none.
    void ShowUpdateLog();
    // The history of updates and readouts, this station's or the depot's,
    // in a dialog of its own.
    void ShowHistory();
    // Every radio the history knows, and which of them need an update again.
    void ShowRadios();
    void RetrieveVersions();
    // Start, or Stop while an update runs.
    void StartOrStopUpdate();
    // The window's urgency, a notification and, where the settings ask for
    // it, a sound, unless the operator has the window in front of them.
    void TellOfEndWhileAway();
    // Once, after the command that found the update log unwritable.
    void ReportLogProblem();

    TModalDialogs m_ModalDialogs;
    TOperatorDialogs& m_Dialogs;
    TAssembly& m_Assembly;
    const TPortDirectory& m_PortDirectory;
    TSettings& m_Settings;
    TWindowFrontEnd m_FrontEnd{*this};
    std::unique_ptr<TRecordedSession> m_Recorded;
    TUpdateSession& m_Session = m_Recorded->Session();
    QString m_LogProblem;
    QString m_HistoryProblem;
    bool m_WireTraceProblemShown = false;
    TPasswordDialog* m_PasswordDialog = nullptr;

    QWidget* m_MenuBar = nullptr;
    QWidget* m_MainColumn = nullptr;
    QLabel* m_ProgramName = nullptr;
    QToolButton* m_VersionPanelToggle = nullptr;
    TPortPicker* m_PortPicker = nullptr;
    TTargetPanel* m_TargetPanel = nullptr;
    TTransferPanel* m_TransferPanel = nullptr;
    TVersionPanel* m_VersionPanel = nullptr;
    std::unique_ptr<TVersionPanelRecorder> m_VersionRecorder;
    bool m_VersionPanelShown = false;
    int m_ClientHeight = 0;
    // The font (average character width, line spacing) the transfer panel's
    // height was reserved for.
    std::pair<int, int> m_TransferFontKey{0, 0};
    bool m_AttributesRead = false;
    std::unique_ptr<TEndNotifier> m_DesktopNotifier;
    TEndNotifier* m_Notifier = nullptr;
    // The last Start got past the password.
    bool m_UpdateRan = false;
    // By COM number: the last text each port's status line showed.
    std::map<int, QString> m_StatusByPort;
    // Closed while the bench's radios were stopping: closes once the bench has.
    bool m_CloseWithBench = false;
    // Last: it lists the port picker's ports.
    std::unique_ptr<TBenchWindow> m_Bench;
};
