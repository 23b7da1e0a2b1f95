#pragma once
#include <QComboBox>
#include <QMessageBox>
#include <QStyledItemDelegate>
#include <QWidget>
#include <array>
#include <functional>
#include <string>

#include "images/ImageAttributes.h"
#include "images/WorkingDirectory.h"
#include "link/Comm.h"
#include "platform/MessagePump.h"
#include "platform/PortComponent.h"
#include "platform/ResourceStore.h"
#include "platform/TransferObserver.h"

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
struct TExtractionResult;

enum TPortState : int32_t {
    psNotAvailable = 0,
    psOpenedHere = 1,
    psAvailable = 2,
};

constexpr int PortCount = 64;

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

  protected:
    void paintEvent(QPaintEvent* event) override;
};

class TPortItemDelegate final : public QStyledItemDelegate {
  public:
    explicit TPortItemDelegate(TPortComboBox* list);
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  private:
    TPortComboBox* m_List;
};

class TBrantwickMainDispForm;

// The status line and the progress bar, as the downloads see them.
class TFormObserver final : public TTransferObserver {
  public:
    explicit TFormObserver(TBrantwickMainDispForm& form) : m_Form(form) {}
    void ShowStatus(const std::string& text) override;
    void SetProgressRange(int32_t minimum, int32_t maximum) override;
    void SetProgressPosition(int32_t position) override;

  private:
    TBrantwickMainDispForm& m_Form;
};

class TBrantwickMainDispForm : public QWidget {
  public:
    TBrantwickMainDispForm(TResourceStore& resources, TSettings& settings, TPortComponent& port,
                           TMessagePump& pump, const QString& executablePath,
                           QWidget* parent = nullptr);
    ~TBrantwickMainDispForm() override;

    // Every box of the window goes through here. Tests replace it before a
    // window is built (the attributes box can come during construction).
    using TMessageBoxHook = std::function<QMessageBox::StandardButton(
        const QString& text, const QString& caption, QMessageBox::Icon icon,
        QMessageBox::StandardButtons buttons)>;
    static inline TMessageBoxHook MessageBoxHook;
    QMessageBox::StandardButton ShowMessageBox(const QString& text, const QString& caption,
                                               QMessageBox::Icon icon,
                                               QMessageBox::StandardButtons buttons);

    TTransferObserver& Observer() { return m_Observer; }

    void ToggleVersionInfoPanel();
    // False while the settings file cannot be relied on; then says so in a box
    // naming the file and the fault, and in the status line.
    bool CheckSettingsFile();
    void EnterBusyState();
    void EnterIdleState();

    // --- port list and opening ---
    void ProbePorts();
    bool IsPortAvailable(int index) const;
    void SelectFirstAvailable();
    bool OpenPort();
    void ClosePort();

    // --- handlers ---
    void m_ToggleVersionInfoSpeedButtonClick();
    void m_ApplicationRadioButtonClick();
    void m_BootRadioButtonClick();
    void m_FileExitMenuItemClick();
    void m_HelpAboutMenuItemClick();
    void m_ComportComboBoxChange(int index);
    void m_RetrieveVersionInfoButtonClick();
    void ApdComPortTriggerTimer(int handle);

    // --- update driver (UpdateDriver.cpp) ---
    void m_StartButtonClick();
    void FormCloseQuery(bool& CanClose);
    bool CheckBootVersion();
    bool CheckTargetRadio();
    // Safe to run again while an update unwinds after Stop.
    void EndSession();
    // Stop, or Yes in the close query: ends the update at once and says so.
    void StopUpdate();
    // SIGTERM and the like: ends as Stop with Yes to the close query would,
    // without asking, then closes the window and quits.
    void EndOnTerminationSignal();
    bool IsBootUpdate() const;
    // Tests answer the password dialog here instead of in its modal loop: fill
    // the field, then accept, reject or close the dialog.
    using TPasswordDialogHook = std::function<void(TCodeDownPassDispDlg& dialog)>;
    static inline TPasswordDialogHook PasswordDialogHook;

    // --- controls ---
    QWidget* ControlBar1 = nullptr;
    QToolButton* m_FileToolButton = nullptr;
    QToolButton* m_HelpToolButton = nullptr;
    QMenu* m_FileMenu = nullptr;
    QMenu* m_HelpMenu = nullptr;
    QAction* m_FileExitMenuItem = nullptr;
    QAction* m_HelpAboutMenuItem = nullptr;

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
    QFrame* m_VersionInfoRule = nullptr;
    QPushButton* m_RetrieveVersionInfoButton = nullptr;

    TPortComponent& ApdComPort;

    // --- state ---
    bool m_VersionInfoShown = false;
    bool m_UpdateInProgress = false;
    TImageAttributes m_Attributes{};
    RadioType m_RadioType = 0;
    TCommLink m_CommLink{};
    std::array<TPortState, PortCount> m_PortDisplayState{};
    std::array<TPortState, PortCount> m_PortOpenState{};
    // The files of the running update; none between updates.
    TWorkingDirectory m_WorkingDirectory;
    // Set once a termination signal has come: nothing new starts.
    bool m_Terminating = false;

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void BuildControls();
    void InitControls(const QString& executablePath);
    void ReadImageAttributes();
    // Shows what kept an image from being extracted; true when both were.
    bool ReportExtraction(const TExtractionResult& extracted);
    bool OpenPortOrSay();
    void SetOuterWidth(int width);
    void RetrieveVersionInfo(bool& buttonDisabled);
    QString DevicePath(int portNumber) const;

    TResourceStore& m_Resources;
    TSettings& m_Settings;
    TFormObserver m_Observer{*this};
};
