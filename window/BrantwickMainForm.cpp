#include "window/BrantwickMainForm.h"

#include "window/CodeDownPassDlg.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QToolButton>

#include "qt/PortMap.h"
#include "qt/Settings.h"

#ifndef BRANTWICK_VERSION
#define BRANTWICK_VERSION "0"
#endif

namespace {

constexpr int ClientHeight = 325;
constexpr int ControlBarHeight = 26;

QLabel* MakeLabel(QWidget* parent, const QString& text, int left, int top, int width = -1) {
    auto* label = new QLabel(text, parent);
    label->move(left, top);
    if (width > 0)
        label->resize(width, label->sizeHint().height());
    else
        label->adjustSize();
    return label;
}

} // namespace

void TFormFrontEnd::ShowStatus(const std::string& text) {
    m_Form.m_StatusLabel->setText(QString::fromStdString(text));
    m_Form.AnnounceStatus();
}

void TFormFrontEnd::SetProgressRange(int32_t minimum, int32_t maximum) {
    m_Form.m_ProgressBar->setRange(minimum, maximum);
}

void TFormFrontEnd::SetProgressPosition(int32_t position) {
    m_Form.m_ProgressBar->setValue(position);
}

void TFormFrontEnd::SetProgressLabel(const std::string& label) {
    m_Form.m_ProgressBar->setFormat(QString::fromStdString(label) + " %p%");
    m_Form.m_ProgressBar->setTextVisible(true);
}

std::optional<std::string> TFormFrontEnd::AskPassword(bool /*bootUpdate*/) {
    TCodeDownPassDispDlg dialog(&m_Form);
    m_Form.m_PasswordDialog = &dialog;
    m_Form.m_Dialogs.RunPasswordDialog(dialog);
    m_Form.m_PasswordDialog = nullptr;
    // Only OK or Enter confirms: Cancel, Escape and the close button withdraw
    // whatever was typed.
    const bool confirmed = dialog.result() == QDialog::Accepted;
    std::string typed = ReadPassword(dialog);
    dialog.m_PasswordEdit->clear();
    if (!confirmed)
        return std::nullopt;
    return typed;
}

TBoxAnswer TFormFrontEnd::ShowBox(const std::string& text, const std::string& caption,
                                  TBoxKind kind) {
    static const QMessageBox::Icon icons[] = {QMessageBox::Information, QMessageBox::Warning,
                                              QMessageBox::Critical, QMessageBox::Question};
    const bool question = kind == bkQuestion;
    const QMessageBox::StandardButton answer = m_Form.ShowMessageBox(
        QString::fromStdString(text), QString::fromStdString(caption), icons[kind],
        question ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok);
    if (!question)
        return baOk;
    return answer == QMessageBox::Yes ? baYes : baNo;
}

void TFormFrontEnd::StateChanged(TSessionState state) {
    m_Form.ShowSessionState(state);
}

TBrantwickMainDispForm::TBrantwickMainDispForm(TResourceStore& resources, TSettings& settings,
                                               TPortComponent& port, TMessagePump& pump,
                                               const QString& executablePath,
                                               TOperatorDialogs* dialogs, QWidget* parent)
    : QWidget(parent), m_Dialogs(dialogs ? *dialogs : m_ModalDialogs), m_PortDirectory(settings),
      m_Session(resources, settings, m_PortDirectory, port, pump, m_FrontEnd),
      m_FirmwareIdentity(ReadFirmwareIdentity(resources)) {
    BuildControls();
    InitControls(executablePath);
    ToggleVersionInfoPanel();
    // A failure leaves the design captions in place.
    if (m_Session.LoadAttributes())
        ShowAttributes();
    ProbePorts();
    m_Session.CheckSettings();
    if (m_Session.Attributes().UpgradeType == utApplicationBoot) {
        m_UpgradeTypeLabel->show();
        m_ApplicationRadioButton->show();
        m_BootRadioButton->show();
    }
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

TBrantwickMainDispForm::~TBrantwickMainDispForm() = default;

void TBrantwickMainDispForm::BuildControls() {
    setWindowTitle(
        QString("Brantwick — %1").arg(QString::fromStdString(m_FirmwareIdentity.DisplayName())));
    // The layout is placed by pixels: a fixed text size keeps it from
    // following a desktop's larger font out of its boxes.
    QFont font = QApplication::font();
    font.setPixelSize(12);
    setFont(font);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);

    m_MenuBar = new QFrame(this);
    m_MenuBar->setGeometry(0, 0, 694, ControlBarHeight);
    m_FileMenu = new QMenu("&File", this);
    m_FileExitMenuItem = m_FileMenu->addAction("E&xit");
    m_HelpMenu = new QMenu("&Help", this);
    m_HelpAboutMenuItem = m_HelpMenu->addAction("&About");
    m_FileToolButton = new QToolButton(m_MenuBar);
    m_HelpToolButton = new QToolButton(m_MenuBar);
    int left = 2;
    for (auto [button, menu] :
         {std::pair{m_FileToolButton, m_FileMenu}, std::pair{m_HelpToolButton, m_HelpMenu}}) {
        button->setText(menu->title());
        button->setMenu(menu);
        button->setPopupMode(QToolButton::InstantPopup);
        button->setAutoRaise(true);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        // The caption alone, without the drop-down arrow a menu button draws.
        button->setStyleSheet("QToolButton::menu-indicator { image: none; width: 0px; }");
        button->adjustSize();
        button->setGeometry(left, 2, button->width(), ControlBarHeight - 4);
        left += button->width() + 2;
    }
    connect(m_FileExitMenuItem, &QAction::triggered, this, [this] { ExitProgram(); });
    connect(m_HelpAboutMenuItem, &QAction::triggered, this, [this] { ShowAbout(); });

    m_NameLabel = MakeLabel(this, "Name:", 8, 37, 360);

    m_ToggleVersionInfoSpeedButton = new QToolButton(this);
    m_ToggleVersionInfoSpeedButton->setText(">>");
    m_ToggleVersionInfoSpeedButton->setToolTip("Toggle Version Info");
    m_ToggleVersionInfoSpeedButton->setAutoRaise(true);
    QFont bold = m_ToggleVersionInfoSpeedButton->font();
    bold.setBold(true);
    m_ToggleVersionInfoSpeedButton->setFont(bold);
    m_ToggleVersionInfoSpeedButton->setGeometry(371, 33, 30, 18);
    connect(m_ToggleVersionInfoSpeedButton, &QToolButton::clicked, this,
            [this] { ShowOrHideVersionPanel(); });

    m_TargetInformationGroupBox = new QGroupBox("Intended Target Radio", this);
    m_TargetInformationGroupBox->setGeometry(8, 58, 393, 73);
    auto* target = m_TargetInformationGroupBox;
    m_TargetSeriesHeadingLabel = MakeLabel(target, "Series:", 12, 24);
    m_TargetSeriesLabel = MakeLabel(target, "8200", 104, 24, 90);
    m_TargetUpgradeTypeHeadingLabel = MakeLabel(target, "Upgrade Type:", 12, 46);
    m_TargetUpgradeTypeLabel = MakeLabel(target, "Application", 104, 46, 120);
    m_TargetPlatformHeadingLabel = MakeLabel(target, "Platform:", 212, 24);
    m_TargetPlatformLabel = MakeLabel(target, "Power PC", 290, 24, 95);
    m_TargetSeriesBranchHeadingLabel = MakeLabel(target, "Branch:", 212, 46);
    m_TargetSeriesBranchLabel = MakeLabel(target, "Non TPX", 290, 46, 95);
    for (QLabel* hidden : {m_TargetPlatformHeadingLabel, m_TargetPlatformLabel,
                           m_TargetSeriesBranchHeadingLabel, m_TargetSeriesBranchLabel})
        hidden->hide();

    m_CodeUpdateGroupBox = new QGroupBox("Transfer", this);
    m_CodeUpdateGroupBox->setGeometry(8, 134, 393, 182);
    auto* transfer = m_CodeUpdateGroupBox;
    m_ComportComboBox = new TPortComboBox(transfer);
    m_ComportComboBox->IsAvailable = [this](int index) { return IsPortAvailable(index); };
    m_ComportComboBox->BeforePopup = [this] { ProbePortsWhileIdle(); };
    m_ComportComboBox->setGeometry(56, 26, 84, m_ComportComboBox->sizeHint().height());
    m_ComportHeadingLabel = MakeLabel(transfer, "COM:", 12, 0);
    m_ComportHeadingLabel->move(12, m_ComportComboBox->geometry().center().y() -
                                        m_ComportHeadingLabel->height() / 2);
    connect(m_ComportComboBox, &QComboBox::activated, this,
            [this](int index) { PortChosen(index); });

    m_UpgradeTypeLabel = MakeLabel(transfer, "Upgrade Type:", 164, 0);
    m_UpgradeTypeLabel->move(164, m_ComportHeadingLabel->y());
    m_ApplicationRadioButton = new QRadioButton("Application", transfer);
    m_ApplicationRadioButton->adjustSize();
    m_ApplicationRadioButton->move(262, m_ComportComboBox->geometry().center().y() -
                                            m_ApplicationRadioButton->height() / 2);
    m_ApplicationRadioButton->setChecked(true);
    m_BootRadioButton = new QRadioButton("Boot", transfer);
    m_BootRadioButton->adjustSize();
    m_BootRadioButton->move(262, m_ApplicationRadioButton->geometry().bottom() + 4);
    for (QWidget* hidden : {static_cast<QWidget*>(m_UpgradeTypeLabel),
                            static_cast<QWidget*>(m_ApplicationRadioButton),
                            static_cast<QWidget*>(m_BootRadioButton)})
        hidden->hide();
    connect(m_ApplicationRadioButton, &QRadioButton::clicked, this,
            [this] { ChooseApplicationImages(); });
    connect(m_BootRadioButton, &QRadioButton::clicked, this, [this] { ChooseBootImages(); });

    m_StatusHeadingLabel = MakeLabel(transfer, "Status:", 12, 80);
    const int statusLeft = std::max(56, m_StatusHeadingLabel->geometry().right() + 6);
    m_StatusLabel = MakeLabel(transfer, "Idle", statusLeft, 80, 382 - statusLeft);
    m_StatusLabel->setTextFormat(Qt::PlainText);
    m_ProgressBar = new QProgressBar(transfer);
    m_ProgressBar->setGeometry(10, 105, 372, 17);
    m_ProgressBar->setRange(0, 100);
    m_ProgressBar->setValue(0);
    m_ProgressBar->setTextVisible(false);
    m_StartButton = new QPushButton("&Start", transfer);
    m_StartButton->setGeometry(159, 142, 75, 27);
    connect(m_StartButton, &QPushButton::clicked, this, [this] { StartOrStopUpdate(); });

    m_TargetVersionInfoGroupBox = new QGroupBox("Target Radio Version Information", this);
    m_TargetVersionInfoGroupBox->setGeometry(412, 30, 273, 287);
    auto* panel = m_TargetVersionInfoGroupBox;
    // Heading above value: the longest heading and a serial number do not
    // fit side by side in the panel's width at a readable size.
    const int lineHeight = QFontMetrics(panel->font()).height();
    const int rowTop = 22;
    const int rowPitch = 2 * lineHeight + 4;
    const auto row = [&](int i, const QString& heading) {
        const int top = rowTop + i * rowPitch;
        QLabel* headingLabel = MakeLabel(panel, heading, 10, top, 253);
        QLabel* value = MakeLabel(panel, "<Blank>", 26, top + lineHeight, 237);
        value->setTextFormat(Qt::PlainText);
        value->setAccessibleName(QString(heading).remove(':'));
        return std::pair{headingLabel, value};
    };
    FileVersionLabel = row(0, "File Format Version:").second;
    DSPVersionLabel = row(1, "DSP Software Version:").second;
    std::tie(HWControllerVersionHeadingLabel, HWControllerVersionLabel) =
        row(2, "HC08 Software Version:");
    HWRevisionLabel = row(3, "Hardware Revision:").second;
    SerialNumberLabel = row(4, "Radio Serial Number:").second;
    BootLoadVersionLabel = row(5, "Boot Load Version:").second;
    TPXVersionLabel = row(6, "TPX Version:").second;
    m_VersionInfoRule = new QFrame(panel);
    m_VersionInfoRule->setFrameShape(QFrame::HLine);
    m_VersionInfoRule->setFrameShadow(QFrame::Sunken);
    m_VersionInfoRule->setGeometry(10, rowTop + 7 * rowPitch, 253, 2);
    m_RetrieveVersionInfoButton = new QPushButton("&Retrieve", panel);
    m_RetrieveVersionInfoButton->setGeometry(99, m_VersionInfoRule->y() + 6, 75, 25);
    connect(m_RetrieveVersionInfoButton, &QPushButton::clicked, this,
            [this] { RetrieveVersions(); });

    setFixedSize(694, ClientHeight);
    BuildAccessibility();
}

void TBrantwickMainDispForm::InitControls(const QString& executablePath) {
    m_VersionInfoShown = true;
    m_UpdateInProgress = false;

    m_ComportComboBox->clear();
    for (int n = 1; n <= PortCount; ++n) {
        m_ComportComboBox->addItem(QString("COM %1").arg(n));
        const TDeviceBinding binding = m_PortDirectory.Binding(n);
        m_ComportComboBox->setItemData(
            n - 1,
            QString::fromStdString(binding.Problem.empty() ? binding.Device : binding.Problem),
            Qt::ToolTipRole);
    }
    m_ComportComboBox->setCurrentIndex(0);

    QString name = QFileInfo(executablePath).fileName();
    if (const qsizetype dot = name.indexOf('.'); dot >= 0)
        name.truncate(dot);
    m_NameLabel->setText("Name: " + name);
}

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
    const int frame = frameGeometry().width() - geometry().width();
    setFixedSize(width - frame, ClientHeight);
}

void TBrantwickMainDispForm::ToggleVersionInfoPanel() {
    if (m_VersionInfoShown)
        SetOuterWidth(m_TargetVersionInfoGroupBox->x() + 5);
    else
        SetOuterWidth(m_TargetVersionInfoGroupBox->width() + frameGeometry().width() + 5);
    m_VersionInfoShown = !m_VersionInfoShown;
    // The collapsed width still holds the panel's left border and the first
    // letter of its title.
    m_TargetVersionInfoGroupBox->setVisible(m_VersionInfoShown);
}

void TBrantwickMainDispForm::ShowOrHideVersionPanel() {
    ToggleVersionInfoPanel();
    m_ToggleVersionInfoSpeedButton->setText(m_VersionInfoShown ? "<<" : ">>");
}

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
    m_ProgressBar->resetFormat();
}

void TBrantwickMainDispForm::ChooseApplicationImages() {
    m_BootRadioButton->setChecked(false);
}

void TBrantwickMainDispForm::ChooseBootImages() {
    m_ApplicationRadioButton->setChecked(false);
}

void TBrantwickMainDispForm::ExitProgram() {
    close();
}

void TBrantwickMainDispForm::ShowAbout() {
    QString text =
        QString("Brantwick\nVersion %1\nFirmware set: %2")
            .arg(BRANTWICK_VERSION, QString::fromStdString(m_FirmwareIdentity.DisplayName()));
    // A label alone does not tell two builds of one release apart.
    if (!m_FirmwareIdentity.Label.empty() && !m_FirmwareIdentity.SetSha256.empty())
        text += QString(" (SHA-256 %1)")
                    .arg(QString::fromStdString(m_FirmwareIdentity.SetSha256.substr(0, 12)));
    ShowMessageBox(text, "About", QMessageBox::Information, QMessageBox::Ok);
}
