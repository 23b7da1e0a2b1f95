#pragma once
#include <QComboBox>
#include <QMessageBox>
#include <QStyledItemDelegate>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "platform/PortDescription.h"
#include "qt/Assembly.h"
#include "qt/PortMap.h"
#include "session/UpdateSession.h"
#include "window/OperatorDialogs.h"
#include "window/VersionReadout.h"

class QAction;
class QFrame;
class QGroupBox;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QToolButton;
class TSettings;
class TCodeDownPassDispDlg;
class QCloseEvent;
class TUdevPorts;

enum TPortState : int32_t {
    psNotAvailable = 0,
    psAvailable = 2,
};

// How one entry of the port list is painted. `fill` false leaves the
// background the list prepared.
struct TPortItemColours {
    QColor text;
    QColor background;
    bool fill = false;
};
TPortItemColours PortItemColours(bool available, bool enabled, bool selected,
                                 const QPalette& palette);

// The "COM:" list: every entry and the closed list's own text are painted
// after the availability of their port.
class TPortComboBox final : public QComboBox {
  public:
    explicit TPortComboBox(QWidget* parent);
    std::function<bool(int index)> IsAvailable;
    // Runs before the list opens, so it shows the ports as they are now.
    std::function<void()> BeforePopup;
    void showPopup() override;

  protected:
    void paintEvent(QPaintEvent* event) override;
};

class TPortItemDelegate final : public QStyledItemDelegate {
  public:
    explicit TPortItemDelegate(TPortComboBox* list);
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Where the device's name and description begin in an entry.
    static int NameColumnWidth(const QFont& font);

  private:
    TPortComboBox* m_List;
};

// Per entry of the port list: the device's name and what the device database
// says it is, painted beside "COM n".
inline constexpr int PortDetailRole = Qt::UserRole + 1;

class TBrantwickMainDispForm;

// What the session shows and asks, in the window: the status line, the
// progress bar, the password dialog and the boxes.
class TFormFrontEnd final : public TSessionFrontEnd {
  public:
    explicit TFormFrontEnd(TBrantwickMainDispForm& form) : m_Form(form) {}
    void ShowStep(const TStepEvent& event) override;
    void SetProgressRange(int32_t minimum, int32_t maximum) override;
    void SetProgressPosition(int32_t position) override;
    void SetProgressLabel(const TOperatorText& label) override;
    std::optional<std::string> AskPassword(bool bootUpdate) override;
    TBoxAnswer ShowBox(const TOperatorText& text, const TOperatorText& caption,
                       TBoxKind kind) override;
    void StateChanged(TSessionState state) override;

  private:
    TBrantwickMainDispForm& m_Form;
};

// The operator's window: lays out the controls, enables them after the
// session's state and forwards the commands to the session.
class TBrantwickMainDispForm : public QWidget {
  public:
    // `dialogs` runs the password dialog and the boxes; nullptr: modal Qt ones.
    TBrantwickMainDispForm(TResourceStore& resources, TSettings& settings, TPortComponent& port,
                           TMessagePump& pump, const QString& executablePath,
                           TOperatorDialogs* dialogs = nullptr, QWidget* parent = nullptr);
    ~TBrantwickMainDispForm() override;

    QMessageBox::StandardButton ShowMessageBox(const QString& text, const QString& caption,
                                               QMessageBox::Icon icon,
                                               QMessageBox::StandardButtons buttons);

    TTransferObserver& Observer() { return m_FrontEnd; }
    TUpdateSession& Session() { return m_Session; }
    TUpdateLog& UpdateLog() { return m_Recorded.Log(); }
    THistoryStore& History() { return m_Recorded.History(); }
    // Why the wire trace the port feeds cannot be written, or empty: shown
    // once after an update or readout, like the log's own problem.
    void WatchWireTrace(std::function<std::string()> problem) {
        m_WireTraceProblem = std::move(problem);
    }
    const TUpdateSession& Session() const { return m_Session; }

    void ToggleVersionInfoPanel();
    void EnterBusyState();
    void EnterIdleState();

    // --- port list ---
    // Probes every port and describes it from the device database: present
    // ports first, the selection kept on its COM number.
    void ProbePorts();
    // Probes again unless a transfer or readout holds a port.
    void ProbePortsWhileIdle();
    // By entry of the list, which holds the present ports first.
    bool IsPortAvailable(int index) const;
    int SelectedComNumber() const;
    int RowOfComNumber(int comNumber) const;
    int ComNumberOfRow(int row) const;
    // Describes ports from `watch` and follows its hot-plug events from now
    // on; the system's udev until then. `watch` must outlive the window.
    void UsePortWatch(TPortWatch& watch);

    // --- commands ---
    void ShowOrHideVersionPanel();
    void ChooseApplicationImages();
    void ChooseBootImages();
    void ExitProgram();
    void ShowAbout();
    // The update log in the desktop's viewer, or its folder while there is none.
    void ShowUpdateLog();
    // The station's history of updates and readouts, in a dialog of its own.
    void ShowHistory();
    void PortChosen(int index);
    void RetrieveVersions();
    // The version panel's values and the line saying where and when they
    // were read; an empty line hides it.
    void ShowVersions(const TVersionLabelTexts& texts, const QString& reading);
    void ShowVersionReading(const QString& reading);
    QString VersionReading() const;
    // Start, or Stop while an update runs.
    void StartOrStopUpdate();
    // SIGTERM and the like: ends as Stop with Yes to the close query would,
    // without asking, then closes the window and quits.
    void EndOnTerminationSignal();
    bool IsBootUpdate() const;
    // The password dialog while it is open, else nullptr.
    TCodeDownPassDispDlg* OpenPasswordDialog() const { return m_PasswordDialog; }

    // --- controls ---
    QWidget* m_MenuBar = nullptr;
    QToolButton* m_FileToolButton = nullptr;
    QToolButton* m_HelpToolButton = nullptr;
    QMenu* m_FileMenu = nullptr;
    QMenu* m_HelpMenu = nullptr;
    QAction* m_FileExitMenuItem = nullptr;
    QAction* m_HelpShowUpdateLogMenuItem = nullptr;
    QAction* m_HelpUpdateHistoryMenuItem = nullptr;
    QAction* m_HelpAboutMenuItem = nullptr;

    // Name row, intended target and transfer: what the collapsed window shows.
    QWidget* m_MainColumn = nullptr;
    QLabel* m_NameLabel = nullptr;
    QToolButton* m_ToggleVersionInfoSpeedButton = nullptr;

    QGroupBox* m_TargetInformationGroupBox = nullptr;
    QLabel* m_TargetSeriesHeadingLabel = nullptr;
    QLabel* m_TargetSeriesLabel = nullptr;
    QLabel* m_TargetUpgradeTypeHeadingLabel = nullptr;
    QLabel* m_TargetUpgradeTypeLabel = nullptr;
    QLabel* m_TargetPlatformHeadingLabel = nullptr;
    QLabel* m_TargetPlatformLabel = nullptr;
    QLabel* m_TargetSeriesBranchHeadingLabel = nullptr;
    QLabel* m_TargetSeriesBranchLabel = nullptr;

    QGroupBox* m_CodeUpdateGroupBox = nullptr;
    QLabel* m_ComportHeadingLabel = nullptr;
    TPortComboBox* m_ComportComboBox = nullptr;
    // The selected port's reason while it is unavailable, else what it is.
    QLabel* m_PortNoteLabel = nullptr;
    QLabel* m_UpgradeTypeLabel = nullptr;
    QRadioButton* m_ApplicationRadioButton = nullptr;
    QRadioButton* m_BootRadioButton = nullptr;
    QLabel* m_StatusHeadingLabel = nullptr;
    QLabel* m_StatusLabel = nullptr;
    QProgressBar* m_ProgressBar = nullptr;
    QPushButton* m_StartButton = nullptr;

    QGroupBox* m_TargetVersionInfoGroupBox = nullptr;
    QLabel* FileVersionLabel = nullptr;
    QLabel* DSPVersionLabel = nullptr;
    QLabel* HWControllerVersionHeadingLabel = nullptr;
    QLabel* HWControllerVersionLabel = nullptr;
    QLabel* HWRevisionLabel = nullptr;
    QLabel* SerialNumberLabel = nullptr;
    QLabel* BootLoadVersionLabel = nullptr;
    QLabel* TPXVersionLabel = nullptr;
    QLabel* m_VersionReadingLabel = nullptr;
    QFrame* m_VersionInfoRule = nullptr;
    QPushButton* m_RetrieveVersionInfoButton = nullptr;
    QAction* m_RetrieveAction = nullptr;
    QAction* m_ToggleVersionInfoAction = nullptr;

    // --- state ---
    bool m_VersionInfoShown = false;
    bool m_UpdateInProgress = false;
    // By COM number - 1.
    std::array<TPortState, PortCount> m_PortDisplayState{};

  protected:
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;

  private:
    friend class TFormFrontEnd;
    void BuildControls();
    void BuildAccessibility();
    void AnnounceStatus();
    void InitControls(const QString& executablePath);
    void ShowAttributes();
    void SetOuterWidth(int width);
    // Sizes the window from its contents at the current font; the version
    // panel's state decides the width.
    void LayOut();
    void ShowSessionState(TSessionState state);
    // Once, after the command that found the update log unwritable.
    void ReportLogProblem();
    // Orders the entries (present ports first) and labels them from the last probe.
    void FillPortList();
    void ShowPortNote();

    TModalDialogs m_ModalDialogs;
    TOperatorDialogs& m_Dialogs;
    TSettingsPortDirectory m_PortDirectory;
    TSettings& m_Settings;
    std::unique_ptr<TUdevPorts> m_SystemPorts;
    TPortWatch* m_PortWatch = nullptr;
    // By COM number - 1, as the last probe found them.
    std::array<TPortDescription, PortCount> m_PortDescriptions;
    std::array<std::string, PortCount> m_PortProblems;
    TFormFrontEnd m_FrontEnd{*this};
    TRecordedSession m_Recorded;
    TUpdateSession& m_Session = m_Recorded.Session();
    TVersionPanelRecorder m_VersionPanel{*this};
    QString m_LogProblem;
    QString m_HistoryProblem;
    std::function<std::string()> m_WireTraceProblem;
    bool m_WireTraceProblemShown = false;
    TCodeDownPassDispDlg* m_PasswordDialog = nullptr;
    int m_ClientHeight = 0;
};
