/*
 * Builds the updater's main window and ties it to the session that does the work. The constructor
 * creates the controls, fills in ports and names, collapses the version panel, loads the firmware
 * set's attributes and lays everything out, in an order the later steps depend on. Clicks and menu
 * entries lead to methods of the form, while the session reaches back through TFormFrontEnd, which
 * shows steps, progress, boxes and the password dialog. The layout and the panel toggle share
 * m_VersionInfoShown and m_ClientHeight and must agree on the window's width. Log and history
 * failures are kept as text until ReportLogProblem shows them.
 */
#include "window/BrantwickMainForm.h"

#include "window/CodeDownPassDlg.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "passwords/PasswordInput.h"
#include "qt/HistoryStore.h"
#include "qt/PortMap.h"
#include "qt/Settings.h"
#include "qt/SupportFiles.h"
#include "qt/UdevPorts.h"
#include "updatelog/UpdateLog.h"
#include "window/HistoryDialog.h"

#ifndef BRANTWICK_VERSION
// Lets a build that passes no version still compile; the About box then shows "Version 0".
#define BRANTWICK_VERSION "0"
#endif

namespace {

// The window's proportions in average character widths of its font, so a
// larger desktop font widens it rather than crowding the controls.
constexpr int ColumnWidthInCharacters = 62;
constexpr int PanelWidthInCharacters = 43;
// Margin, ColumnGap and EdgeAllowance are pixels, unlike the two widths above, and do not grow
// with the font.
constexpr int Margin = 8;
constexpr int ColumnGap = 11;
// Outer width beyond the panel's left edge while it is collapsed, and beyond
// its right edge while it is shown.
constexpr int EdgeAllowance = 5;

QLabel* MakeLabel(QWidget* parent, const QString& text) {
    return new QLabel(text, parent);
}

// A label whose text may be longer than one line: it wraps at words and
// grows downwards, and the window with it.
QLabel* MakeWrappingLabel(QWidget* parent, const QString& text) {
    auto* label = new QLabel(text, parent);
    // Plain text keeps Qt from reading a value as markup: the placeholder "<Blank>" has to appear
    // with its brackets, and texts from the radio or the set are shown as they are.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

} // namespace

void TFormFrontEnd::ShowStep(const TStepEvent& event) {
    // The text is set first, because AnnounceStatus copies whatever the label holds at that moment
    // into its accessible description.
    m_Form.m_StatusLabel->setText(QString::fromStdString(StepText(event)));
    m_Form.AnnounceStatus();
}

void TFormFrontEnd::SetProgressRange(int32_t minimum, int32_t maximum) {
    m_Form.m_ProgressBar->setRange(minimum, maximum);
}

void TFormFrontEnd::SetProgressPosition(int32_t position) {
    m_Form.m_ProgressBar->setValue(position);
}

void TFormFrontEnd::SetProgressLabel(const TOperatorText& label) {
    // Qt replaces %p with the percentage of the current range, so the label "Loader" at 40 of 0 to
    // 100 reads "Loader 40%". The text stays visible until EnterIdleState hides it again.
    m_Form.m_ProgressBar->setFormat(QString::fromStdString(ComposeText(label)) + " %p%");
    m_Form.m_ProgressBar->setTextVisible(true);
}

// Returns no value when the operator withdraws, which differs from an empty string, the result of
// confirming an empty field. A confirmed password is handed over as plain text, so wiping that
// copy is left to the caller.
std::optional<std::string> TFormFrontEnd::AskPassword(bool /*bootUpdate*/) {
    // From the first password on: Qt may keep what was typed in freed memory.
    KeepPasswordsOutOfCoreDumps();
    TCodeDownPassDispDlg dialog(&m_Form);
    // The dialog lives on this stack frame. The form may reach it through m_PasswordDialog only
    // while RunPasswordDialog runs, so the pointer is cleared straight after.
    m_Form.m_PasswordDialog = &dialog;
    m_Form.m_Dialogs.RunPasswordDialog(dialog);
    m_Form.m_PasswordDialog = nullptr;
    // Only OK or Enter confirms: Cancel, Escape and the close button withdraw
    // whatever was typed.
    const bool confirmed = dialog.result() == QDialog::Accepted;
    // Read before the field is cleared, even when the dialog was cancelled; in that case the copy
    // is wiped before returning.
    std::string typed = ReadPassword(dialog);
    ClearPassword(dialog);
    if (!confirmed) {
        WipePassword(typed);
        return std::nullopt;
    }
    return typed;
}

TBoxAnswer TFormFrontEnd::ShowBox(const TOperatorText& text, const TOperatorText& caption,
                                  TBoxKind kind) {
    // Indexed by the TBoxKind value, so the order here has to follow that enumeration, and a new
    // kind needs an entry too.
    static const QMessageBox::Icon icons[] = {QMessageBox::Information, QMessageBox::Warning,
                                              QMessageBox::Critical, QMessageBox::Question};
    const bool question = kind == bkQuestion;
    const QMessageBox::StandardButton answer = m_Form.ShowMessageBox(
        QString::fromStdString(ComposeText(text)), QString::fromStdString(ComposeText(caption)),
        icons[kind], question ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok);
    // A box with only an OK button yields baOk however it was closed. For a question, everything
    // but Yes counts as baNo.
    if (!question)
        return baOk;
    return answer == QMessageBox::Yes ? baYes : baNo;
}

void TFormFrontEnd::StateChanged(TSessionState state) {
    m_Form.ShowSessionState(state);
}

// Without a dialogs argument the form uses its own m_ModalDialogs. One that is passed in is held
// by reference and has to outlive the window.
TBrantwickMainDispForm::TBrantwickMainDispForm(TResourceStore& resources, TSettings& settings,
                                               TPortComponent& port, TMessagePump& pump,
                                               const QString& executablePath,
                                               TOperatorDialogs* dialogs, QWidget* parent)
    : QWidget(parent), m_Dialogs(dialogs ? *dialogs : m_ModalDialogs), m_PortDirectory(settings),
      m_Settings(settings), m_SystemPorts(std::make_unique<TUdevPorts>()),
      m_Recorded(resources, settings, port, pump, m_FrontEnd) {
    // Both callbacks only store the text. They may run in the middle of a session, where a modal
    // box would hold up the work; ReportLogProblem shows what was stored.
    m_Recorded.Log().OnProblem = [this](const std::string& problem) {
        m_LogProblem = QString::fromStdString(problem);
    };
    m_Recorded.History().OnProblem = [this](const std::string& problem) {
        m_HistoryProblem = QString::fromStdString(problem);
    };
    m_Session.AddRecorder(m_VersionPanel);
    // BuildControls comes first because it creates the widgets and, through LayOut, sets the
    // panel's position and m_ClientHeight. InitControls then marks the panel as shown, so the
    // toggle that follows collapses it.
    BuildControls();
    InitControls(executablePath);
    ToggleVersionInfoPanel();
    // A failure leaves the design captions in place.
    if (m_Session.LoadAttributes())
        ShowAttributes();
    // Named as the set's bytes bear out, so known once they were read.
    setWindowTitle(
        QString("Brantwick — %1").arg(QString::fromStdString(m_Session.Firmware().DisplayName())));
    UsePortWatch(*m_SystemPorts);
    m_Session.CheckSettings();
    // Only a set that holds both application and boot images leaves a choice to make; otherwise
    // these three stay hidden, as BuildControls left them.
    if (m_Session.Attributes().UpgradeType == utApplicationBoot) {
        m_UpgradeTypeLabel->show();
        m_ApplicationRadioButton->show();
        m_BootRadioButton->show();
    }
    // Laid out again because the attribute texts and the radio buttons just shown can change the
    // sizes. Centring has to wait for this final size: on a free area of 1920 by 1080 at the
    // origin, a window of 600 by 400 goes to 660, 340.
    LayOut();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

// The port watch calls into the form through OnChange. It is detached before the members go, so
// that a late change cannot reach a window that is being destroyed.
TBrantwickMainDispForm::~TBrantwickMainDispForm() {
    if (m_PortWatch)
        m_PortWatch->OnChange = nullptr;
}

// Creates each widget once and connects it. Texts set here are defaults that InitControls and
// ShowAttributes replace. The connections go to lambdas with the form as context object, so Qt
// drops them when the form is destroyed.
void TBrantwickMainDispForm::BuildControls() {
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);

    m_MenuBar = new QFrame(this);
    m_FileMenu = new QMenu("&File", this);
    m_FileExitMenuItem = m_FileMenu->addAction("E&xit");
    m_HelpMenu = new QMenu("&Help", this);
    m_HelpShowUpdateLogMenuItem = m_HelpMenu->addAction("Show Update &Log");
    m_HelpUpdateHistoryMenuItem = m_HelpMenu->addAction("Update &History");
    m_HelpAboutMenuItem = m_HelpMenu->addAction("&About");
    m_FileToolButton = new QToolButton(m_MenuBar);
    m_HelpToolButton = new QToolButton(m_MenuBar);
    auto* menuRow = new QHBoxLayout(m_MenuBar);
    menuRow->setContentsMargins(2, 2, 2, 2);
    menuRow->setSpacing(2);
    for (auto [button, menu] :
         {std::pair{m_FileToolButton, m_FileMenu}, std::pair{m_HelpToolButton, m_HelpMenu}}) {
        // The button takes the menu's title with its ampersand, so Alt+F and Alt+H work as in a
        // menu bar. With InstantPopup a press opens the menu at once, since the button has no
        // action of its own.
        button->setText(menu->title());
        button->setMenu(menu);
        button->setPopupMode(QToolButton::InstantPopup);
        button->setAutoRaise(true);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        // The caption alone, without the drop-down arrow a menu button draws.
        button->setStyleSheet("QToolButton::menu-indicator { image: none; width: 0px; }");
        menuRow->addWidget(button);
    }
    menuRow->addStretch();
    connect(m_FileExitMenuItem, &QAction::triggered, this, [this] { ExitProgram(); });
    connect(m_HelpShowUpdateLogMenuItem, &QAction::triggered, this, [this] { ShowUpdateLog(); });
    connect(m_HelpUpdateHistoryMenuItem, &QAction::triggered, this, [this] { ShowHistory(); });
    connect(m_HelpAboutMenuItem, &QAction::triggered, this, [this] { ShowAbout(); });

    m_MainColumn = new QWidget(this);
    auto* column = new QVBoxLayout(m_MainColumn);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    auto* nameRow = new QHBoxLayout;
    m_NameLabel = MakeWrappingLabel(m_MainColumn, "Name:");
    m_ToggleVersionInfoSpeedButton = new QToolButton(m_MainColumn);
    m_ToggleVersionInfoSpeedButton->setText(">>");
    m_ToggleVersionInfoSpeedButton->setToolTip("Toggle Version Info");
    m_ToggleVersionInfoSpeedButton->setAutoRaise(true);
    QFont bold = m_ToggleVersionInfoSpeedButton->font();
    bold.setBold(true);
    m_ToggleVersionInfoSpeedButton->setFont(bold);
    connect(m_ToggleVersionInfoSpeedButton, &QToolButton::clicked, this,
            [this] { ShowOrHideVersionPanel(); });
    nameRow->addWidget(m_NameLabel, 1);
    nameRow->addWidget(m_ToggleVersionInfoSpeedButton, 0, Qt::AlignTop);
    column->addLayout(nameRow);

    m_TargetInformationGroupBox = new QGroupBox("Intended Target Radio", m_MainColumn);
    auto* target = m_TargetInformationGroupBox;
    auto* targetGrid = new QGridLayout(target);
    targetGrid->setHorizontalSpacing(12);
    m_TargetSeriesHeadingLabel = MakeLabel(target, "Series:");
    m_TargetSeriesLabel = MakeWrappingLabel(target, "8200");
    m_TargetUpgradeTypeHeadingLabel = MakeLabel(target, "Upgrade Type:");
    m_TargetUpgradeTypeLabel = MakeWrappingLabel(target, "Application");
    m_TargetPlatformHeadingLabel = MakeLabel(target, "Platform:");
    m_TargetPlatformLabel = MakeWrappingLabel(target, "Power PC");
    m_TargetSeriesBranchHeadingLabel = MakeLabel(target, "Branch:");
    m_TargetSeriesBranchLabel = MakeWrappingLabel(target, "Non TPX");
    targetGrid->addWidget(m_TargetSeriesHeadingLabel, 0, 0, Qt::AlignTop);
    targetGrid->addWidget(m_TargetSeriesLabel, 0, 1);
    targetGrid->addWidget(m_TargetPlatformHeadingLabel, 0, 2, Qt::AlignTop);
    targetGrid->addWidget(m_TargetPlatformLabel, 0, 3);
    targetGrid->addWidget(m_TargetUpgradeTypeHeadingLabel, 1, 0, Qt::AlignTop);
    targetGrid->addWidget(m_TargetUpgradeTypeLabel, 1, 1);
    targetGrid->addWidget(m_TargetSeriesBranchHeadingLabel, 1, 2, Qt::AlignTop);
    targetGrid->addWidget(m_TargetSeriesBranchLabel, 1, 3);
    targetGrid->setColumnStretch(1, 1);
    targetGrid->setColumnStretch(3, 1);
    // Platform and branch are created and filled like the other rows but not shown; hidden widgets
    // take no room in the grid.
    for (QLabel* hidden : {m_TargetPlatformHeadingLabel, m_TargetPlatformLabel,
                           m_TargetSeriesBranchHeadingLabel, m_TargetSeriesBranchLabel})
        hidden->hide();
    column->addWidget(target);

    m_CodeUpdateGroupBox = new QGroupBox("Transfer", m_MainColumn);
    auto* transfer = m_CodeUpdateGroupBox;
    auto* transferGrid = new QGridLayout(transfer);
    transferGrid->setHorizontalSpacing(8);
    m_ComportComboBox = new TPortComboBox(transfer);
    // The combo box asks back through these two: whether a row's port can be used, and, just
    // before the list opens, for a fresh probe of the ports.
    m_ComportComboBox->IsAvailable = [this](int index) { return IsPortAvailable(index); };
    m_ComportComboBox->BeforePopup = [this] { ProbePortsWhileIdle(); };
    m_ComportComboBox->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_ComportHeadingLabel = MakeLabel(transfer, "COM:");
    // activated fires only when the user picks an entry, so restoring the last port in
    // InitControls does not count as a choice. The note below hangs on currentIndexChanged
    // instead, because it has to follow changes made by code as well.
    connect(m_ComportComboBox, &QComboBox::activated, this,
            [this](int index) { PortChosen(index); });
    connect(m_ComportComboBox, &QComboBox::currentIndexChanged, this, [this] { ShowPortNote(); });
    m_PortNoteLabel = MakeWrappingLabel(transfer, "");

    m_UpgradeTypeLabel = MakeLabel(transfer, "Upgrade Type:");
    m_ApplicationRadioButton = new QRadioButton("Application", transfer);
    m_ApplicationRadioButton->setChecked(true);
    m_BootRadioButton = new QRadioButton("Boot", transfer);
    for (QWidget* hidden : {static_cast<QWidget*>(m_UpgradeTypeLabel),
                            static_cast<QWidget*>(m_ApplicationRadioButton),
                            static_cast<QWidget*>(m_BootRadioButton)})
        hidden->hide();
    // clicked, unlike toggled, is not emitted by setChecked, so the two handlers can uncheck each
    // other's button without calling one another.
    connect(m_ApplicationRadioButton, &QRadioButton::clicked, this,
            [this] { ChooseApplicationImages(); });
    connect(m_BootRadioButton, &QRadioButton::clicked, this, [this] { ChooseBootImages(); });

    m_StatusHeadingLabel = MakeLabel(transfer, "Status:");
    m_StatusLabel = MakeWrappingLabel(transfer, "Idle");
    m_ProgressBar = new QProgressBar(transfer);
    m_ProgressBar->setRange(0, 100);
    m_ProgressBar->setValue(0);
    m_ProgressBar->setTextVisible(false);
    m_StartButton = new QPushButton("&Start", transfer);
    connect(m_StartButton, &QPushButton::clicked, this, [this] { StartOrStopUpdate(); });

    transferGrid->addWidget(m_ComportHeadingLabel, 0, 0);
    transferGrid->addWidget(m_ComportComboBox, 0, 1);
    transferGrid->setColumnMinimumWidth(2, 16);
    transferGrid->addWidget(m_UpgradeTypeLabel, 0, 3);
    transferGrid->addWidget(m_ApplicationRadioButton, 0, 4);
    transferGrid->addWidget(m_BootRadioButton, 1, 4);
    // The note sits under the combo box and spans into the stretching column 2, so a long text
    // gets width there without widening the combo box column.
    transferGrid->addWidget(m_PortNoteLabel, 1, 1, 1, 2);
    transferGrid->setColumnStretch(2, 1);
    transferGrid->setColumnStretch(5, 1);
    transferGrid->setRowMinimumHeight(2, 4);
    transferGrid->addWidget(m_StatusHeadingLabel, 3, 0, Qt::AlignTop);
    transferGrid->addWidget(m_StatusLabel, 3, 1, 1, 5);
    transferGrid->addWidget(m_ProgressBar, 4, 0, 1, 6);
    // The empty row 5 takes up spare height, which keeps the Start button at the bottom when the
    // version panel is taller than this column.
    transferGrid->setRowStretch(5, 1);
    transferGrid->addWidget(m_StartButton, 6, 0, 1, 6, Qt::AlignHCenter);
    column->addWidget(transfer, 1);

    m_TargetVersionInfoGroupBox = new QGroupBox("Target Radio Version Information", this);
    auto* panel = m_TargetVersionInfoGroupBox;
    auto* rows = new QVBoxLayout(panel);
    rows->setSpacing(2);
    // Heading above value: the longest heading and a serial number do not
    // fit side by side in the panel's width at a readable size.
    const auto row = [&](const QString& heading) {
        QLabel* headingLabel = MakeWrappingLabel(panel, heading);
        QLabel* value = MakeWrappingLabel(panel, "<Blank>");
        // The heading is a separate label, so the value carries its text as accessible name,
        // without the colon: "File Format Version:" becomes "File Format Version".
        value->setAccessibleName(QString(heading).remove(':'));
        value->setContentsMargins(16, 0, 0, 0);
        rows->addWidget(headingLabel);
        rows->addWidget(value);
        rows->addSpacing(4);
        // Most rows keep only the value label; the HC08 row below stores its heading in a member
        // as well.
        return std::pair{headingLabel, value};
    };
    FileVersionLabel = row("File Format Version:").second;
    DSPVersionLabel = row("DSP Software Version:").second;
    std::tie(HWControllerVersionHeadingLabel, HWControllerVersionLabel) =
        row("HC08 Software Version:");
    HWRevisionLabel = row("Hardware Revision:").second;
    SerialNumberLabel = row("Radio Serial Number:").second;
    BootLoadVersionLabel = row("Boot Load Version:").second;
    TPXVersionLabel = row("TPX Version:").second;
    m_VersionReadingLabel = MakeWrappingLabel(panel, QString());
    m_VersionReadingLabel->setVisible(false);
    rows->addWidget(m_VersionReadingLabel);
    rows->addStretch(1);
    m_VersionInfoRule = new QFrame(panel);
    m_VersionInfoRule->setFrameShape(QFrame::HLine);
    m_VersionInfoRule->setFrameShadow(QFrame::Sunken);
    rows->addWidget(m_VersionInfoRule);
    m_RetrieveVersionInfoButton = new QPushButton("&Retrieve", panel);
    rows->addWidget(m_RetrieveVersionInfoButton, 0, Qt::AlignHCenter);
    connect(m_RetrieveVersionInfoButton, &QPushButton::clicked, this,
            [this] { RetrieveVersions(); });
    // Values read from the radio on another cable must not pass for this one's.
    connect(m_ComportComboBox, &QComboBox::currentIndexChanged, this, [this](int index) {
        // A row that yields no COM number, below 1, leaves the panel's values alone.
        if (const int n = ComNumberOfRow(index); n >= 1)
            m_VersionPanel.PortChosen("COM" + std::to_string(n));
    });

    // Has to follow the creation of the widgets, as it sets names on them and reads the heading
    // texts. LayOut comes last, once all of them have their place.
    BuildAccessibility();
    LayOut();
}

// Computes every size from the current fonts and texts, so it can be called again after any of
// them changed. The form has no layout of its own: menu bar, column and panel are placed by hand,
// and the window is then fixed to the size that results.
void TBrantwickMainDispForm::LayOut() {
    // Applies style and font now; before the first show they may not be final, and the
    // measurements below would be off.
    ensurePolished();
    // Two status lines kept free: most texts then change nothing but the text.
    m_StatusLabel->setMinimumHeight(2 * m_StatusLabel->fontMetrics().lineSpacing());
    for (QPushButton* button : {m_StartButton, m_RetrieveVersionInfoButton})
        button->setMinimumWidth(12 * button->fontMetrics().averageCharWidth());
    // Innermost first: each layout's size follows from the ones inside it.
    for (QWidget* box : {m_MenuBar, static_cast<QWidget*>(m_TargetInformationGroupBox),
                         static_cast<QWidget*>(m_CodeUpdateGroupBox), m_MainColumn,
                         static_cast<QWidget*>(m_TargetVersionInfoGroupBox)})
        box->layout()->activate();

    // Wrapping labels need more height the narrower they are, so the height is asked for at the
    // width the widget will really get. The minimum size hint is a lower bound, so nothing is cut
    // off.
    const auto heightAt = [](QWidget* widget, int width) {
        const int wanted = widget->hasHeightForWidth() ? widget->heightForWidth(width)
                                                       : widget->sizeHint().height();
        return std::max(wanted, widget->minimumSizeHint().height());
    };
    const int character = fontMetrics().averageCharWidth();
    // With an average character of 7 pixels the column gets 62 * 7 = 434 and the panel 43 * 7 =
    // 301, unless their contents need more.
    const int columnWidth =
        std::max(ColumnWidthInCharacters * character, m_MainColumn->minimumSizeHint().width());
    const int panelWidth = std::max(PanelWidthInCharacters * character,
                                    m_TargetVersionInfoGroupBox->minimumSizeHint().width());
    const int barHeight = m_MenuBar->sizeHint().height();
    const int columnTop = barHeight + Margin;
    const int panelTop = barHeight + 4;
    // The taller side decides and both end at the same line. With a bar of 30, a column of 400
    // ends at 38 + 400 = 438 and a panel of 420 at 34 + 420 = 454, so bottom is 454 and the column
    // is stretched to 416.
    const int bottom = std::max(columnTop + heightAt(m_MainColumn, columnWidth),
                                panelTop + heightAt(m_TargetVersionInfoGroupBox, panelWidth));
    // Has to be set before SetOuterWidth, which takes the window's height from it.
    m_ClientHeight = bottom + Margin;

    m_MainColumn->setGeometry(Margin, columnTop, columnWidth, bottom - columnTop);
    m_TargetVersionInfoGroupBox->setGeometry(Margin + columnWidth + ColumnGap, panelTop, panelWidth,
                                             bottom - panelTop);
    // The panel's left edge and width decide the window's width either way.
    const int collapsed = m_TargetVersionInfoGroupBox->x() + EdgeAllowance;
    // With the widths of 434 and 301 above, the panel starts at 8 + 434 + 11 = 453. That makes the
    // window 453 + 5 = 458 wide when collapsed and 458 + 301 + 5 = 764 when shown.
    SetOuterWidth(m_VersionInfoShown ? collapsed + panelWidth + EdgeAllowance : collapsed);
    // Last, because width() is the new value only after SetOuterWidth has resized the window.
    m_MenuBar->setGeometry(0, 0, width(), barHeight);
}

void TBrantwickMainDispForm::InitControls(const QString& executablePath) {
    m_VersionInfoShown = true;
    m_UpdateInProgress = false;

    m_ComportComboBox->clear();
    for (int n = 1; n <= PortCount; ++n) {
        // The COM number is stored with the entry as its data, so it does not have to be derived
        // from the row. Here row n - 1 still holds COM n, which the tooltip and the selection
        // below rely on.
        m_ComportComboBox->addItem(QString("COM %1").arg(n), n);
        const TPortChoice port = m_PortDirectory.ComPort(n);
        m_ComportComboBox->setItemData(
            n - 1, QString::fromStdString(port.Problem.empty() ? port.Device : port.Problem),
            Qt::ToolTipRole);
    }
    // The port chosen last, wherever the probe puts its entry; COM1 at first.
    const int last = LastChosenComNumber(m_Settings);
    // A stored 3 selects row 2. A number outside 1 to PortCount, as from an edited settings file,
    // falls back to row 0.
    m_ComportComboBox->setCurrentIndex(last >= 1 && last <= PortCount ? last - 1 : 0);

    QString name = QFileInfo(executablePath).fileName();
    // Cut at the first dot, not the last: "Radio.v7.exe" is shown as "Radio".
    if (const qsizetype dot = name.indexOf('.'); dot >= 0)
        name.truncate(dot);
    m_NameLabel->setText("Name: " + name);
}

// Called only after LoadAttributes succeeded, since it overwrites the captions from BuildControls
// without checking the attributes.
void TBrantwickMainDispForm::ShowAttributes() {
    const TImageAttributes& attributes = m_Session.Attributes();
    m_TargetSeriesLabel->setText(QString::fromStdString(SeriesName(attributes.Series)));
    m_TargetPlatformLabel->setText(QString::fromStdString(PlatformName(attributes.Platform)));
    m_TargetSeriesBranchLabel->setText(QString::fromStdString(BranchName(attributes.Branch)));
    m_TargetUpgradeTypeLabel->setText(
        QString::fromStdString(UpgradeTypeName(attributes.UpgradeType)));
}

QMessageBox::StandardButton
TBrantwickMainDispForm::ShowMessageBox(const QString& text, const QString& caption,
                                       QMessageBox::Icon icon,
                                       QMessageBox::StandardButtons buttons) {
    return m_Dialogs.ShowMessageBox(this, text, caption, icon, buttons);
}

void TBrantwickMainDispForm::SetOuterWidth(int width) {
    // The given width includes the window frame, but setFixedSize wants the inner one: 458 with a
    // frame of 8 in total becomes 450. Before the window system has framed the window the
    // difference is 0.
    const int frame = frameGeometry().width() - geometry().width();
    setFixedSize(width - frame, m_ClientHeight);
}

// Has to arrive at the same widths as LayOut. Expanding adds to the present outer width, so it
// counts on the window having its collapsed width: 301 + 458 + 5 gives 764 again.
void TBrantwickMainDispForm::ToggleVersionInfoPanel() {
    if (m_VersionInfoShown)
        SetOuterWidth(m_TargetVersionInfoGroupBox->x() + EdgeAllowance);
    else
        SetOuterWidth(m_TargetVersionInfoGroupBox->width() + frameGeometry().width() +
                      EdgeAllowance);
    m_VersionInfoShown = !m_VersionInfoShown;
    // The collapsed width still holds the panel's left border and the first
    // letter of its title.
    m_TargetVersionInfoGroupBox->setVisible(m_VersionInfoShown);
}

// The arrows are set here and not in the toggle; the constructor's own toggle needs no change,
// because the button starts with ">>".
void TBrantwickMainDispForm::ShowOrHideVersionPanel() {
    ToggleVersionInfoPanel();
    m_ToggleVersionInfoSpeedButton->setText(m_VersionInfoShown ? "<<" : ">>");
}

// The Start button stays enabled, as it now serves to stop the update. EnterIdleState has to undo
// each change made here.
void TBrantwickMainDispForm::EnterBusyState() {
    m_StartButton->setText("&Stop");
    m_ComportComboBox->setEnabled(false);
    m_RetrieveVersionInfoButton->setEnabled(false);
    m_UpdateInProgress = true;
}

void TBrantwickMainDispForm::EnterIdleState() {
    m_StartButton->setText("&Start");
    m_ComportComboBox->setEnabled(true);
    m_RetrieveVersionInfoButton->setEnabled(true);
    m_UpdateInProgress = false;
    // The next update names its own images.
    m_ProgressBar->setTextVisible(false);
    // Back to Qt's plain percentage, so the last image's name cannot reappear when the text is
    // next made visible.
    m_ProgressBar->resetFormat();
}

void TBrantwickMainDispForm::ChooseApplicationImages() {
    m_BootRadioButton->setChecked(false);
}

void TBrantwickMainDispForm::ChooseBootImages() {
    m_ApplicationRadioButton->setChecked(false);
}

void TBrantwickMainDispForm::ExitProgram() {
    // close() sends a close event, so leaving by the menu takes the same path as the window's
    // close button.
    close();
}

void TBrantwickMainDispForm::ShowAbout() {
    QString text =
        QString("Brantwick\nVersion %1\nFirmware set: %2")
            .arg(BRANTWICK_VERSION, QString::fromStdString(m_Session.Firmware().DisplayName()));
    // A label alone does not tell two builds of one release apart.
    if (!m_Session.Firmware().Label.empty() && !m_Session.Firmware().SetSha256.empty())
        text += QString(" (SHA-256 %1)")
                    .arg(QString::fromStdString(m_Session.Firmware().SetSha256.substr(0, 12)));
    ShowMessageBox(text, "About", QMessageBox::Information, QMessageBox::Ok);
}

void TBrantwickMainDispForm::ShowUpdateLog() {
    const QString file = QString::fromStdString(m_Recorded.Log().FilePath());
    const QString folder = SupportFilesDirectory();
    // Without a log file the support folder is opened instead. mkpath then makes sure the folder
    // exists, and does nothing if it already does.
    const QString shown = QFile::exists(file) ? file : folder;
    QDir().mkpath(folder);
    // Without a desktop program for it, the path at least lets the
    // technician find the file.
    if (!m_Dialogs.OpenUrl(QUrl::fromLocalFile(shown)))
        ShowMessageBox("No program here opens the update log. It is kept in:\n" + shown,
                       "Update Log", QMessageBox::Information, QMessageBox::Ok);
}

void TBrantwickMainDispForm::ShowHistory() {
    // The dialog gets its file chooser as a function, so the export goes through m_Dialogs like
    // the form's other dialogs. exec blocks until it is closed, so the local dialog outlives each
    // call of that function.
    THistoryDialog dialog(
        m_Recorded.History(),
        [this](QWidget* parent, const QString& suggested) {
            return m_Dialogs.SaveFileName(parent, "Export Update History", suggested,
                                          "CSV files (*.csv)");
        },
        this);
    dialog.exec();
}

void TBrantwickMainDispForm::ReportLogProblem() {
    // One cause (a data folder that cannot be written) usually stops both:
    // one box tells it.
    QStringList problems;
    if (!m_LogProblem.isEmpty())
        problems << "The update log cannot be written:\n" + m_LogProblem;
    if (!m_HistoryProblem.isEmpty())
        problems << "The update history: " + m_HistoryProblem;
    if (!problems.isEmpty()) {
        // The caption is chosen while the texts are still there; with both problems present it is
        // "Update Log".
        const QString caption = m_LogProblem.isEmpty() ? "Update History" : "Update Log";
        // Cleared before the box opens, because a modal box runs its own event loop: a new problem
        // that arrives meanwhile is kept for the next report, and a nested call does not show this
        // one twice.
        m_LogProblem.clear();
        m_HistoryProblem.clear();
        ShowMessageBox(problems.join("\n\n") + "\n\nUpdates and readouts go on without it.",
                       caption, QMessageBox::Warning, QMessageBox::Ok);
    }
    // A trace stops at its first failure, so one box says all there is.
    if (m_WireTraceProblem && !m_WireTraceProblemShown) {
        const std::string problem = m_WireTraceProblem();
        if (!problem.empty()) {
            m_WireTraceProblemShown = true;
            ShowMessageBox("The wire trace cannot be written:\n" + QString::fromStdString(problem) +
                               "\n\nUpdates and readouts go on without it.",
                           "Wire Trace", QMessageBox::Warning, QMessageBox::Ok);
        }
    }
}
