#include "window/BenchWindow.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

#include "multiradio/AutoStartBench.h"
#include "passwords/PasswordInput.h"
#include "qt/Settings.h"
#include "window/BenchPortList.h"
#include "window/BenchRow.h"
#include "window/ControlNames.h"
#include "window/LabelStyle.h"
#include "window/OperatorDialogs.h"
#include "window/PasswordDialog.h"
#include "window/PortDoctorDialog.h"
#include "window/PortPicker.h"
#include "window/TargetPanel.h"

namespace {

const QString UpdateCommand = QStringLiteral("update");
const QString VersionsCommand = QStringLiteral("versions");

} // namespace

TBenchWindow::TBenchWindow(TPortPicker& ports, TSettings& settings,
                           const TImageAttributes* attributes, const QString& firmwareName,
                           TOperatorDialogs& dialogs)
    : m_Settings(settings), m_PortDirectory(settings), m_Dialogs(dialogs), m_Ports(ports) {
    setObjectName(ControlName::BenchWindow);
    setWindowTitle(tr("Brantwick Bench — %1").arg(firmwareName));
    BuildControls();
    if (attributes) {
        m_Target->ShowAttributes(*attributes);
        if (attributes->UpgradeType == utApplicationBoot)
            m_Target->OfferChoice();
    }
    connect(m_PortList, &TBenchPortList::ChoiceChanged, this, [this] { ShowChosenPorts(); });
    ConnectAutoStart();
    ShowChosenPorts();
    ShowRunning(false);
}

TBenchWindow::~TBenchWindow() = default;

void TBenchWindow::ConnectAutoStart() {
    m_AutoStart = new TAutoStartBench(
        TAutoStartPolicy::EnabledBy(m_Settings.Value("Bench/AutoStart").toStdString()), this);
    connect(m_AutoStart, &TAutoStartBench::UpdateStarted, this,
            [this](size_t slot, TBenchRadio* radio) { m_Rows.at(slot)->Follow(*radio); });
    connect(m_AutoStart, &TAutoStartBench::SlotChanged, this,
            [this](size_t slot, TAutoStartSlot state) {
                if (state == asDone)
                    m_Rows.at(slot)->ShowSlotNote(tr("done — unplug"));
                else if (state == asWaiting)
                    m_Rows.at(slot)->ShowSlotNote(tr("waiting for the next radio"));
            });
    connect(m_AutoStart, &TAutoStartBench::Ended, this, [this] { RadiosEnded(); });
}

void TBenchWindow::BuildControls() {
    // The keyboard's order: ports, the image choice, the commands, the rows.
    m_PortList = new TBenchPortList(m_Ports, this);
    m_Target = new TTargetPanel(this);
    auto* choice = new QGridLayout;
    m_Target->PlaceChoiceIn(*choice, 0, 0);
    choice->setColumnStretch(2, 1);
    m_Start = new QPushButton(tr("&Start"), this);
    m_Start->setObjectName(ControlName::BenchStartButton);
    m_Start->setAccessibleDescription(tr("Asks for the password once and updates every radio"));
    m_StopAll = new QPushButton(tr("Stop &All"), this);
    m_StopAll->setObjectName(ControlName::BenchStopAllButton);
    m_ReadVersions = new QPushButton(tr("&Read Versions"), this);
    m_ReadVersions->setObjectName(ControlName::BenchReadVersionsButton);
    connect(m_Start, &QPushButton::clicked, this, [this] { StartUpdates(); });
    connect(m_StopAll, &QPushButton::clicked, this, [this] { StopAll(); });
    connect(m_ReadVersions, &QPushButton::clicked, this, [this] { ReadVersions(); });

    auto* commands = new QHBoxLayout;
    commands->addWidget(m_Start);
    commands->addWidget(m_StopAll);
    commands->addWidget(m_ReadVersions);
    commands->addStretch();
    auto* side = new QVBoxLayout;
    side->addWidget(m_Target);
    side->addLayout(choice);
    side->addStretch();
    side->addLayout(commands);
    auto* top = new QHBoxLayout;
    top->addWidget(m_PortList, 1);
    top->addLayout(side);

    m_RowsArea = new QWidget;
    m_NoRows = MakeWrappingLabel(m_RowsArea, tr("Tick the ports of the radios on the bench."));
    for (const QString& text : TBenchRow::ColumnHeadings()) {
        auto* heading = new QLabel(text, m_RowsArea);
        QFont bold = heading->font();
        bold.setBold(true);
        heading->setFont(bold);
        m_Headings.push_back(heading);
    }
    m_Scroll = new QScrollArea(this);
    m_Scroll->setWidgetResizable(true);
    m_Scroll->setFrameShape(QFrame::NoFrame);
    m_Scroll->setWidget(m_RowsArea);
    m_RowsArea->installEventFilter(this);

    auto* column = new QVBoxLayout(this);
    column->addLayout(top);
    column->addWidget(m_Scroll, 1);
}

void TBenchWindow::ShowChosenPorts() {
    // The rows show the radios being updated until they have all ended.
    if (Running())
        return;
    std::vector<std::unique_ptr<TBenchRow>> rows;
    for (const TPortEntry& port : m_PortList->ChosenPorts()) {
        const auto kept = std::find_if(m_Rows.begin(), m_Rows.end(), [&port](const auto& row) {
            return row && row->ComNumber() == port.ComNumber;
        });
        if (kept != m_Rows.end()) {
            (*kept)->ShowPort(port);
            rows.push_back(std::move(*kept));
        } else {
            rows.push_back(std::make_unique<TBenchRow>(port, m_RowsArea));
            OfferPortCheck(rows.back()->PortCell(), m_PortDirectory,
                           [this, n = port.ComNumber] { return m_PortDirectory.ComPort(n); });
        }
    }
    m_Rows = std::move(rows);
    LayOutRows();
    ShowRunning(false);
}

void TBenchWindow::LayOutRows() {
    // A new grid each time: a grid keeps the space of rows taken out of it.
    delete m_RowsArea->layout();
    auto* grid = new QGridLayout(m_RowsArea);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(10);
    for (size_t column = 0; column < m_Headings.size(); ++column) {
        grid->addWidget(m_Headings[column], 0, static_cast<int>(column), Qt::AlignBottom);
        m_Headings[column]->setVisible(!m_Rows.empty());
    }
    for (size_t row = 0; row < m_Rows.size(); ++row)
        m_Rows[row]->PlaceIn(*grid, static_cast<int>(row) + 1);
    const int end = static_cast<int>(m_Rows.size()) + 1;
    grid->addWidget(m_NoRows, end, 0, 1, static_cast<int>(m_Headings.size()));
    m_NoRows->setVisible(m_Rows.empty());
    grid->setRowStretch(end + 1, 1);
    // The step and the outcome take what room there is: their texts are the longest.
    grid->setColumnStretch(3, 1);
    grid->setColumnStretch(6, 1);
    FitToRows();
}

void TBenchWindow::FitToRows() {
    m_FitPending = false;
    ensurePolished();
    m_RowsArea->layout()->activate();
    layout()->activate();
    // Every row in sight, as tall as its texts wrap, where the screen has
    // room for them: the scroll area on its own asks for a fraction of what
    // it holds. Never smaller than the technician made it.
    const QSize rows = m_RowsArea->sizeHint();
    const QSize scroll = m_Scroll->sizeHint();
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const QMargins margins = layout()->contentsMargins();
    QSize wanted = sizeHint();
    wanted.setWidth(
        std::max(wanted.width(), margins.left() + rows.width() + scrollBar + margins.right()));
    const int rowsWidth = wanted.width() - margins.left() - margins.right();
    const int rowsHeight =
        m_RowsArea->hasHeightForWidth() ? m_RowsArea->heightForWidth(rowsWidth) : rows.height();
    wanted.rheight() += std::max(0, rowsHeight - scroll.height());
    if (const QScreen* screen = this->screen())
        wanted.setHeight(std::min(wanted.height(), screen->availableGeometry().height()));
    resize(size().expandedTo(wanted));
}

bool TBenchWindow::eventFilter(QObject* watched, QEvent* event) {
    // A text that wraps to another line makes its row taller.
    if (watched == m_RowsArea && event->type() == QEvent::LayoutRequest && !m_FitPending) {
        m_FitPending = true;
        QMetaObject::invokeMethod(
            this, [this] { FitToRows(); }, Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}

bool TBenchWindow::event(QEvent* event) {
    // A cable plugged in while the bench was in the background shows up
    // when the technician comes back to it.
    if (event->type() == QEvent::WindowActivate && !Running())
        m_Ports.ProbeWhileIdle();
    return QWidget::event(event);
}

bool TBenchWindow::Running() const {
    return (m_Radios && m_Radios->Running()) || m_AutoStart->Active();
}

void TBenchWindow::ShowRunning(bool running) {
    const bool ready = !running && !m_Rows.empty();
    m_Start->setEnabled(ready);
    m_ReadVersions->setEnabled(ready);
    m_StopAll->setEnabled(running);
    m_PortList->Lock(running);
    // What is being sent stays what the window shows.
    m_Target->LockChoice(running);
}

void TBenchWindow::StartUpdates() {
    if (Running() || m_Rows.empty())
        return;
    // The choice as it was when Start was pressed, whatever happens while
    // the dialog is open.
    const bool boot = m_Target->IsBootChosen();
    TPasswordDialog dialog(this);
    m_PasswordDialog = &dialog;
    std::optional<std::string> password = ConfirmedPassword(dialog, m_Dialogs);
    m_PasswordDialog = nullptr;
    // Each radio's process checks it for itself.
    if (password && !m_CloseWhenEnded) {
        StartRadios(UpdateCommand, boot, password);
        m_AutoStart->Begin(*m_Radios, *password);
    }
    if (password)
        WipePassword(*password);
}

void TBenchWindow::ReadVersions() {
    if (!Running() && !m_Rows.empty())
        StartRadios(VersionsCommand, false, std::nullopt);
}

void TBenchWindow::StartRadios(const QString& command, bool boot,
                               const std::optional<std::string>& password) {
    std::vector<TPortChoice> ports;
    for (const auto& row : m_Rows)
        ports.push_back(m_PortDirectory.ComPort(row->ComNumber()));
    TBenchCommand what;
    what.Program = RadioProgram();
    what.Command = command;
    what.Boot = boot;
    // The processes read the settings this window reads.
    if (m_Settings.ReadsOnlyItsFile())
        what.SettingsFile = m_Settings.FilePath();
    // The last bench's radios have all ended: Start is refused while one runs.
    m_Radios = std::make_unique<TRadioBench>(ports, what);
    for (size_t i = 0; i < m_Rows.size(); ++i)
        m_Rows[i]->Follow(m_Radios->Radio(i));
    connect(m_Radios.get(), &TRadioBench::AllRadiosFinished, this, [this] { RadiosEnded(); });
    m_Command = command;
    ShowRunning(true);
    m_Radios->StartAll(password);
}

void TBenchWindow::StopAll() {
    if (!Running())
        return;
    m_Radios->StopAll();
    m_AutoStart->End();
    m_StopAll->setEnabled(false);
}

void TBenchWindow::RadiosEnded() {
    // Hands-free goes on after the radios of Start have ended.
    if (Running())
        return;
    ShowRunning(false);
    // The processes held the ports: the list shows them as they are now.
    m_Ports.ProbeWhileIdle();
    if (m_CloseWhenEnded) {
        m_CloseWhenEnded = false;
        close();
    }
}

void TBenchWindow::EndOnTerminationSignal() {
    if (m_PasswordDialog)
        m_PasswordDialog->reject();
    if (!Running()) {
        close();
        return;
    }
    m_CloseWhenEnded = true;
    StopAll();
}

void TBenchWindow::closeEvent(QCloseEvent* event) {
    if (!Running()) {
        event->accept();
        emit Closed();
        return;
    }
    // Closed only once every process has put its radio in order.
    event->ignore();
    if (m_CloseWhenEnded)
        return;
    if (m_Command == UpdateCommand &&
        m_Dialogs.ShowMessageBox(this, tr("Radios are being updated. Stop every update and close?"),
                                 tr("Bench"), QMessageBox::Question,
                                 QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    m_CloseWhenEnded = true;
    StopAll();
}
