#include "window/MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "history/HistoryStore.h"
#include "link/LinkTexts.h"
#include "qt/Settings.h"
#include "qt/SupportFiles.h"
#include "qt/Translations.h"
#include "updatelog/UpdateLog.h"
#include "window/BenchWindow.h"
#include "window/ControlNames.h"
#include "window/DesktopNotifier.h"
#include "window/HistoryDialog.h"
#include "window/LabelStyle.h"
#include "window/PasswordDialog.h"
#include "window/PortDoctorDialog.h"
#include "window/PortPicker.h"
#include "window/RadiosDialog.h"
#include "window/TargetPanel.h"
#include "window/TransferPanel.h"

#ifndef BRANTWICK_VERSION
#define BRANTWICK_VERSION "0"
#endif

namespace {

// The window's proportions in average character widths of its font, so a
// larger desktop font widens it rather than crowding the controls.
constexpr int ColumnWidthInCharacters = 62;
constexpr int PanelWidthInCharacters = 43;
constexpr int Margin = 8;
constexpr int ColumnGap = 11;
// Outer width beyond the panel's left edge while it is collapsed, and beyond
// its right edge while it is shown.
constexpr int EdgeAllowance = 5;
// Lines the transfer panel keeps free beyond what it needs at rest, so a long
// status or port note fills them instead of pushing Start down.
constexpr int SpareStatusLines = 3;

} // namespace

TMainWindow::TMainWindow(TAssembly& assembly, const QString& executablePath,
                         TOperatorDialogs* dialogs, QWidget* parent)
    : QWidget(parent), m_Dialogs(dialogs ? *dialogs : m_ModalDialogs), m_Assembly(assembly),
      m_PortDirectory(assembly.Ports()), m_Settings(assembly.Settings()),
      m_Recorded(assembly.MakeSession(m_FrontEnd)) {
    m_Recorded->Log().OnProblem = [this](const std::string& problem) {
        m_LogProblem = QString::fromStdString(problem);
    };
    m_Recorded->History().OnProblem = [this](const TOperatorText& problem) {
        m_HistoryProblem = QString::fromStdString(ComposeText(problem, OperatorTextTranslator()));
    };
    BuildControls();
    m_VersionRecorder = std::make_unique<TVersionPanelRecorder>(*m_VersionPanel);
    m_Session.AddRecorder(*m_VersionRecorder);
    m_VersionRecorder->RecallFrom(m_Recorded->History().FilePath(), HistoryDatabase(m_Settings));
    // Values read from the radio on another cable must not pass for this one's.
    connect(m_PortPicker, &TPortPicker::SelectedPortChanged, this, [this](int comNumber) {
        m_VersionRecorder->PortChosen("COM" + std::to_string(comNumber));
        // Another port's failure must not stand beside this one.
        m_TransferPanel->ShowStatus(StatusOfPort(comNumber));
    });
    // Listed after the first layout, which measured the list empty: the
    // window keeps the width it has always had.
    m_PortPicker->ListPorts();
    ShowProgramName(executablePath);
    m_VersionPanelShown = true;
    FlipVersionPanel();
    // A failure leaves the design captions in place.
    m_AttributesRead = m_Session.LoadAttributes();
    if (m_AttributesRead)
        m_TargetPanel->ShowAttributes(m_Session.Attributes());
    // Named as the set's bytes bear out, so known once they were read.
    setWindowTitle(tr("Brantwick — %1")
                       .arg(QString::fromStdString(ComposeText(m_Session.Firmware().DisplayText(),
                                                               OperatorTextTranslator()))));
    m_PortPicker->WatchSystemPorts();
    m_Session.CheckSettings();
    if (m_Session.Attributes().UpgradeType == utApplicationBoot)
        m_TargetPanel->OfferChoice();
    LayOut();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

TMainWindow::~TMainWindow() = default;

void TMainWindow::BuildControls() {
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);
    BuildMenuBar();

    m_MainColumn = new QWidget(this);
    auto* column = new QVBoxLayout(m_MainColumn);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    BuildNameRow(*column);
    // The keyboard's order: port list, then the image choice.
    m_PortPicker = new TPortPicker(m_Session, m_Settings, m_PortDirectory, m_MainColumn);
    m_TargetPanel = new TTargetPanel(m_MainColumn);
    column->addWidget(m_TargetPanel);
    m_TransferPanel = new TTransferPanel(*m_PortPicker, *m_TargetPanel, m_MainColumn);
    // Not stretched: a taller version panel leaves Start where it is.
    column->addWidget(m_TransferPanel);
    column->addStretch(1);
    connect(m_TransferPanel, &TTransferPanel::StartOrStopPressed, this,
            [this] { StartOrStopUpdate(); });

    m_VersionPanel = new TVersionPanel(this);
    connect(m_VersionPanel, &TVersionPanel::RetrievePressed, this, [this] { RetrieveVersions(); });
    BuildShortcuts();
    LayOut();
}

void TMainWindow::BuildMenuBar() {
    QAction* checkPort = MakePortCheckAction(*this, m_PortDirectory, [this] {
        return m_PortDirectory.ComPort(m_PortPicker->SelectedComNumber());
    });
    m_MenuBar = TWindowMenus::MakeMenuRow(*this, MenuCommands(), {checkPort});
}

TMenuCommands TMainWindow::MenuCommands() {
    return {.Exit = [this] { close(); },
            .ShowBench = [this] { ShowBench(); },
            .ShowUpdateHistory = [this] { ShowHistory(); },
            .ShowRadios = [this] { ShowRadios(); },
            .ShowUpdateLog = [this] { ShowUpdateLog(); },
            .ShowAbout = [this] { ShowAbout(); }};
}

void TMainWindow::BuildNameRow(QVBoxLayout& column) {
    auto* nameRow = new QHBoxLayout;
    m_ProgramName = MakeWrappingLabel(m_MainColumn, tr("Name:"));
    m_ProgramName->setObjectName(ControlName::ProgramName);
    m_VersionPanelToggle = new QToolButton(m_MainColumn);
    m_VersionPanelToggle->setObjectName(ControlName::VersionPanelToggle);
    m_VersionPanelToggle->setText(">>");
    m_VersionPanelToggle->setToolTip(tr("Toggle Version Info"));
    m_VersionPanelToggle->setAutoRaise(true);
    QFont bold = m_VersionPanelToggle->font();
    bold.setBold(true);
    m_VersionPanelToggle->setFont(bold);
    m_VersionPanelToggle->setAccessibleName(tr("Show or hide version information"));
    connect(m_VersionPanelToggle, &QToolButton::clicked, this,
            [this] { ShowOrHideVersionPanel(); });
    nameRow->addWidget(m_ProgramName, 1);
    nameRow->addWidget(m_VersionPanelToggle, 0, Qt::AlignTop);
    column.addLayout(nameRow);
}

// The keyboard reaches what the mouse reaches, also while the version panel
// is collapsed.
void TMainWindow::BuildShortcuts() {
    auto* retrieve = new QAction(tr("Retrieve version information"), this);
    retrieve->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    addAction(retrieve);
    connect(retrieve, &QAction::triggered, this, [this] {
        if (m_Session.State() == ssIdle)
            RetrieveVersions();
    });
    auto* toggle = new QAction(tr("Show or hide version information"), this);
    toggle->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_I));
    addAction(toggle);
    connect(toggle, &QAction::triggered, this, [this] { ShowOrHideVersionPanel(); });
}

void TMainWindow::LayOut() {
    ensurePolished();
    m_TransferPanel->FitToFont();
    m_VersionPanel->FitToFont();
    // Innermost first: each layout's size follows from the ones inside it.
    for (QWidget* box :
         {m_MenuBar, static_cast<QWidget*>(m_TargetPanel), static_cast<QWidget*>(m_TransferPanel),
          m_MainColumn, static_cast<QWidget*>(m_VersionPanel)})
        box->layout()->activate();

    const auto heightAt = [](QWidget* widget, int width) {
        const int wanted = widget->hasHeightForWidth() ? widget->heightForWidth(width)
                                                       : widget->sizeHint().height();
        return std::max(wanted, widget->minimumSizeHint().height());
    };
    const int character = fontMetrics().averageCharWidth();
    const int columnWidth =
        std::max(ColumnWidthInCharacters * character, m_MainColumn->minimumSizeHint().width());
    const int panelWidth =
        std::max(PanelWidthInCharacters * character, m_VersionPanel->minimumSizeHint().width());
    // Measured once per font, while the panel shows its resting texts.
    const std::pair fontKey{character, fontMetrics().lineSpacing()};
    if (fontKey != m_TransferFontKey) {
        m_TransferFontKey = fontKey;
        m_TransferPanel->setMinimumHeight(0);
        m_TransferPanel->setMinimumHeight(heightAt(m_TransferPanel, columnWidth) +
                                          SpareStatusLines * fontMetrics().lineSpacing());
        m_MainColumn->layout()->activate();
    }
    const int barHeight = m_MenuBar->sizeHint().height();
    const int columnTop = barHeight + Margin;
    const int panelTop = barHeight + 4;
    const int bottom = std::max(columnTop + heightAt(m_MainColumn, columnWidth),
                                panelTop + heightAt(m_VersionPanel, panelWidth));
    m_ClientHeight = bottom + Margin;

    m_MainColumn->setGeometry(Margin, columnTop, columnWidth, bottom - columnTop);
    m_VersionPanel->setGeometry(Margin + columnWidth + ColumnGap, panelTop, panelWidth,
                                bottom - panelTop);
    // The panel's left edge and width decide the window's width either way.
    const int collapsed = m_VersionPanel->x() + EdgeAllowance;
    SetOuterWidth(m_VersionPanelShown ? collapsed + panelWidth + EdgeAllowance : collapsed);
    m_MenuBar->setGeometry(0, 0, width(), barHeight);
}

void TMainWindow::ShowProgramName(const QString& executablePath) {
    QString name = QFileInfo(executablePath).fileName();
    if (const qsizetype dot = name.indexOf('.'); dot >= 0)
        name.truncate(dot);
    m_ProgramName->setText(tr("Name: %1").arg(name));
}

QMessageBox::StandardButton TMainWindow::ShowMessageBox(const QString& text, const QString& caption,
                                                        QMessageBox::Icon icon,
                                                        QMessageBox::StandardButtons buttons) {
    return m_Dialogs.ShowMessageBox(this, text, caption, icon, buttons);
}

std::optional<std::string> TMainWindow::AskPassword() {
    TPasswordDialog dialog(this);
    m_PasswordDialog = &dialog;
    std::optional<std::string> password = ConfirmedPassword(dialog, m_Dialogs);
    m_PasswordDialog = nullptr;
    return password;
}

void TMainWindow::SetOuterWidth(int width) {
    const int frame = frameGeometry().width() - geometry().width();
    setFixedSize(width - frame, m_ClientHeight);
}

void TMainWindow::FlipVersionPanel() {
    if (m_VersionPanelShown)
        SetOuterWidth(m_VersionPanel->x() + EdgeAllowance);
    else
        SetOuterWidth(m_VersionPanel->width() + frameGeometry().width() + EdgeAllowance);
    m_VersionPanelShown = !m_VersionPanelShown;
    // The collapsed width still holds the panel's left border and the first
    // letter of its title.
    m_VersionPanel->setVisible(m_VersionPanelShown);
}

void TMainWindow::ShowOrHideVersionPanel() {
    FlipVersionPanel();
    m_VersionPanelToggle->setText(m_VersionPanelShown ? "<<" : ">>");
}

void TMainWindow::ShowBusy(bool busy) {
    m_TransferPanel->ShowRunning(busy);
    m_PortPicker->SetEnabled(!busy);
    m_VersionPanel->EnableRetrieve(!busy);
}

void TMainWindow::ShowStatus(const QString& text) {
    m_StatusByPort[m_PortPicker->SelectedComNumber()] = text;
    m_TransferPanel->ShowStatus(text);
}

QString TMainWindow::StatusOfPort(int comNumber) const {
    const auto it = m_StatusByPort.find(comNumber);
    return it != m_StatusByPort.end() ? it->second : tr("Idle");
}

void TMainWindow::ShowRadioWait(int32_t secondsWaited) {
    m_TransferPanel->ShowStatus(secondsWaited > 0
                                    ? QString::fromStdString(ComposeText(
                                          Text(otWaitingForRadio, {std::to_string(secondsWaited)}),
                                          OperatorTextTranslator()))
                                    : StatusOfPort(m_PortPicker->SelectedComNumber()));
}

void TMainWindow::ShowSessionState(TSessionState state) {
    switch (state) {
    case ssUpdating:
        // Only now, past the password: a withdrawn or refused update leaves
        // what was read in place.
        m_VersionRecorder->Clear();
        m_UpdateRan = true;
        ShowBusy(true);
        // What is being sent stays what the window shows.
        m_TargetPanel->LockChoice(true);
        break;
    case ssStopping:
        ShowBusy(false);
        // The stopped update still unwinds below: no new one may start yet,
        // and its choice stays as sent.
        m_TransferPanel->EnableStart(false);
        break;
    case ssReading:
        m_VersionPanel->EnableRetrieve(false);
        break;
    case ssIdle:
        ShowBusy(false);
        m_TransferPanel->EnableStart(true);
        m_TargetPanel->LockChoice(false);
        break;
    }
}

void TMainWindow::StartOrStopUpdate() {
    if (m_Session.State() == ssUpdating) {
        m_Session.Stop();
        return;
    }
    if (m_Session.State() != ssIdle)
        return;
    // The list shows what the session is about to find.
    m_PortPicker->Probe();
    const TPortChoice port = m_PortDirectory.ComPort(m_PortPicker->SelectedComNumber());
    // A port that cannot be used is said before the operator types anything,
    // and nothing starts. A damaged settings file is the session's to tell.
    if (m_Settings.FileProblem().Empty() && !m_Session.CheckPortUsable(port))
        return;
    m_UpdateRan = false;
    m_Session.Update(port, m_TargetPanel->IsBootChosen());
    if (m_UpdateRan)
        TellOfEndWhileAway();
    ReportLogProblem();
}

void TMainWindow::TellOfEndWhileAway() {
    if (isActiveWindow())
        return;
    QApplication::alert(this);
    if (!m_Notifier) {
        m_DesktopNotifier = std::make_unique<TDesktopNotifier>();
        m_Notifier = m_DesktopNotifier.get();
    }
    const int port = m_PortPicker->SelectedComNumber();
    const bool sound =
        m_Settings.Value("Window/Sound").trimmed().compare("true", Qt::CaseInsensitive) == 0;
    m_Notifier->UpdateEnded(tr("The update on COM %1 has ended").arg(port), StatusOfPort(port),
                            sound);
}

void TMainWindow::RetrieveVersions() {
    m_PortPicker->Probe();
    TVersionBlock block{};
    // On success the panel was filled as the radio was read.
    if (m_Session.Retrieve(m_PortDirectory.ComPort(m_PortPicker->SelectedComNumber()), block)
            .Outcome != soSuccess) {
        // The radio on the cable may not be the one read last: its versions
        // must not pass for this one's.
        m_VersionRecorder->Clear();
    }
    ReportLogProblem();
}

void TMainWindow::ShowBench() {
    if (!m_Bench) {
        m_Bench = std::make_unique<TBenchWindow>(
            *m_PortPicker, m_Settings, m_AttributesRead ? &m_Session.Attributes() : nullptr,
            QString::fromStdString(m_Session.Firmware().DisplayName()), m_Dialogs, MenuCommands());
        // Queued: the bench is still on screen while it reports its close.
        connect(
            m_Bench.get(), &TBenchWindow::Closed, this,
            [this] {
                if (m_CloseWithBench)
                    close();
            },
            Qt::QueuedConnection);
    }
    m_Bench->show();
    m_Bench->raise();
    m_Bench->activateWindow();
}

void TMainWindow::EndOnTerminationSignal() {
    m_Session.Terminate();
    m_Recorded->History().Terminate();
    if (m_PasswordDialog)
        m_PasswordDialog->reject();
    if (m_Bench && m_Bench->Running()) {
        // Every radio of the bench is put in order before the program ends.
        m_CloseWithBench = true;
        connect(
            m_Bench.get(), &TBenchWindow::Closed, this, [] { QCoreApplication::quit(); },
            Qt::QueuedConnection);
        m_Bench->EndOnTerminationSignal();
        return;
    }
    if (m_Bench)
        m_Bench->EndOnTerminationSignal();
    close();
    QCoreApplication::quit();
}

void TMainWindow::closeEvent(QCloseEvent* event) {
    if (!m_Session.MayClose()) {
        event->ignore();
        return;
    }
    // The bench asks about its own radios; this window goes when it does.
    if (m_Bench && m_Bench->isVisible() && !m_Bench->close()) {
        m_CloseWithBench = m_Bench->Closing();
        event->ignore();
        return;
    }
    event->accept();
}

bool TMainWindow::event(QEvent* event) {
    // A cable plugged in while the window was in the background shows up
    // when the operator comes back to it.
    if (event->type() == QEvent::WindowActivate)
        m_PortPicker->ProbeWhileIdle();
    // A text or the font changed what the controls need.
    if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show)
        LayOut();
    return QWidget::event(event);
}

void TMainWindow::ShowAbout() {
    QString text = tr("Brantwick\nVersion %1\nFirmware set: %2")
                       .arg(BRANTWICK_VERSION,
                            QString::fromStdString(ComposeText(m_Session.Firmware().DisplayText(),
                                                               OperatorTextTranslator())));
    // A label alone does not tell two builds of one release apart.
    if (!m_Session.Firmware().Label.empty() && !m_Session.Firmware().SetSha256.empty())
        text += tr(" (SHA-256 %1)")
                    .arg(QString::fromStdString(m_Session.Firmware().SetSha256.substr(0, 12)));
    ShowMessageBox(text, tr("About"), QMessageBox::Information, QMessageBox::Ok);
}

void TMainWindow::ShowUpdateLog() {
    const QString file = QString::fromStdString(m_Recorded->Log().FilePath());
    const QString folder = SupportFilesDirectory();
    const QString shown = QFile::exists(file) ? file : folder;
    QDir().mkpath(folder);
    // Without a desktop program for it, the path at least lets the
    // technician find the file.
    if (!m_Dialogs.OpenUrl(QUrl::fromLocalFile(shown)))
        ShowMessageBox(tr("No program here opens the update log. It is kept in:\n%1").arg(shown),
                       tr("Update Log"), QMessageBox::Information, QMessageBox::Ok);
}

void TMainWindow::ShowHistory() {
    THistoryDialog dialog(
        m_Recorded->History(), HistoryDatabase(m_Settings),
        [this](QWidget* parent, const QString& suggested) {
            return m_Dialogs.SaveFileName(parent, tr("Export Update History"), suggested,
                                          tr("CSV files (*.csv)"));
        },
        this);
    dialog.exec();
}

void TMainWindow::ShowRadios() {
    TRadiosDialog dialog(m_Recorded->History().FilePath(), HistoryDatabase(m_Settings), this);
    dialog.exec();
}

void TMainWindow::ReportLogProblem() {
    // One cause (a data folder that cannot be written) usually stops both:
    // one box tells it.
    QStringList problems;
    if (!m_LogProblem.isEmpty())
        problems << tr("The update log cannot be written:\n%1").arg(m_LogProblem);
    if (!m_HistoryProblem.isEmpty())
        problems << tr("The update history: %1").arg(m_HistoryProblem);
    if (!problems.isEmpty()) {
        const QString caption = m_LogProblem.isEmpty() ? tr("Update History") : tr("Update Log");
        m_LogProblem.clear();
        m_HistoryProblem.clear();
        ShowMessageBox(
            tr("%1\n\nUpdates and readouts go on without it.").arg(problems.join("\n\n")), caption,
            QMessageBox::Warning, QMessageBox::Ok);
    }
    // A trace stops at its first failure, so one box says all there is.
    if (!m_WireTraceProblemShown) {
        const std::string problem = m_Assembly.WireTraceProblem();
        if (!problem.empty()) {
            m_WireTraceProblemShown = true;
            ShowMessageBox(tr("The wire trace cannot be written:\n%1\n\nUpdates and readouts go on "
                              "without it.")
                               .arg(QString::fromStdString(problem)),
                           tr("Wire Trace"), QMessageBox::Warning, QMessageBox::Ok);
        }
    }
}
