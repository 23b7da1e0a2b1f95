#include "window/BenchWindow.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <map>
#include <set>

#include "multiradio/AutoStartBench.h"
#include "passwords/PasswordInput.h"
#include "qt/Settings.h"
#include "qt/Translations.h"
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

QString BenchSummary(const std::vector<TBenchRowState>& states) {
    const std::pair<TBenchRowState, const char*> counted[] = {
        {bsDone, QT_TRANSLATE_NOOP("TBenchWindow", "%1 done")},
        {bsFailed, QT_TRANSLATE_NOOP("TBenchWindow", "%1 failed")},
        {bsStopped, QT_TRANSLATE_NOOP("TBenchWindow", "%1 stopped")},
        {bsNeedsAttention, QT_TRANSLATE_NOOP("TBenchWindow", "%1 needing attention")},
        {bsUpdating, QT_TRANSLATE_NOOP("TBenchWindow", "%1 updating")},
    };
    QStringList parts;
    for (const auto& [state, pattern] : counted)
        if (const auto n = std::count(states.begin(), states.end(), state); n > 0)
            parts << TBenchWindow::tr(pattern).arg(n);
    return parts.join(", ");
}

TBenchWindow::TBenchWindow(TPortPicker& ports, TSettings& settings,
                           const TImageAttributes* attributes, const QString& firmwareName,
                           TOperatorDialogs& dialogs, const TMenuCommands& menus)
    : m_Settings(settings), m_PortDirectory(settings), m_Dialogs(dialogs), m_Ports(ports) {
    setObjectName(ControlName::BenchWindow);
    setWindowTitle(tr("Brantwick Bench — %1").arg(firmwareName));
    BuildControls(menus);
    if (attributes) {
        m_Target->ShowAttributes(*attributes);
        if (attributes->UpgradeType == utApplicationBoot)
            m_Target->OfferChoice();
    }
    FitToRows();
    FollowSettings();
    connect(m_PortList, &TBenchPortList::ChoiceChanged, this, [this] { ShowChosenPorts(); });
    ConnectAutoStart();
    ShowChosenPorts();
    ShowRunning(false);
}

TBenchWindow::~TBenchWindow() {
    ForgetPendingUpdate();
}

void TBenchWindow::ConnectAutoStart() {
    m_AutoStart = new TAutoStartBench(
        TAutoStartPolicy::EnabledBy(m_Settings.Value("Bench/AutoStart").toStdString()), this);
    connect(m_AutoStart, &TAutoStartBench::UpdateStarted, this,
            [this](size_t slot, TBenchRadio* radio) { m_CheckedRows.at(slot)->Follow(*radio, true); });
    connect(m_AutoStart, &TAutoStartBench::SlotChanged, this,
            [this](size_t slot, TAutoStartSlot state) {
                if (state == asDone)
                    m_CheckedRows.at(slot)->ShowSlotNote(tr("done — unplug"));
                else if (state == asWaiting)
                    m_CheckedRows.at(slot)->ShowSlotNote(tr("waiting for the next radio"));
            });
    connect(m_AutoStart, &TAutoStartBench::Ended, this, [this] { RadiosEnded(); });
}

void TBenchWindow::BuildControls(const TMenuCommands& menus) {
    // The keyboard's order: ports, the image choice, the commands, the rows.
    m_PortList = new TBenchPortList(m_Ports, m_Settings, this);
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
    m_SettingsProblem = MakeWrappingLabel(this, {});
    m_SettingsProblem->setObjectName(ControlName::BenchSettingsProblem);
    m_Summary = new QLabel(this);
    m_Summary->setObjectName(ControlName::BenchSummary);
    m_Summary->setTextFormat(Qt::PlainText);
    QFont bold = m_Summary->font();
    bold.setBold(true);
    m_Summary->setFont(bold);

    auto* column = new QVBoxLayout(this);
    column->setMenuBar(TWindowMenus::MakeMenuRow(*this, menus));
    column->addLayout(top);
    column->addWidget(m_SettingsProblem);
    column->addWidget(m_Summary);
    column->addWidget(m_Scroll, 1);
}

void TBenchWindow::ShowChosenPorts() {
    // The rows show the radios being updated until they have all ended.
    if (Running())
        return;
    const std::vector<TPortEntry> chosen = m_PortList->ChosenPorts();
    const auto entry = [&chosen](int comNumber) {
        return std::find_if(chosen.begin(), chosen.end(), [comNumber](const TPortEntry& port) {
            return port.ComNumber == comNumber;
        });
    };
    // A row stays where it is while its port stays ticked, whatever the
    // probe finds: the technician finds a radio's row where it was.
    std::erase_if(m_Rows, [&](const auto& row) { return entry(row->ComNumber()) == chosen.end(); });
    for (const auto& row : m_Rows)
        row->ShowPort(*entry(row->ComNumber()));
    for (const TPortEntry& port : chosen) {
        const bool shown = std::any_of(m_Rows.begin(), m_Rows.end(), [&port](const auto& row) {
            return row->ComNumber() == port.ComNumber;
        });
        if (shown)
            continue;
        m_Rows.push_back(std::make_unique<TBenchRow>(port, m_RowsArea));
        OfferPortCheck(m_Rows.back()->PortCell(), m_PortDirectory,
                       [this, n = port.ComNumber] { return m_PortDirectory.ComPort(n); });
        connect(m_Rows.back().get(), &TBenchRow::StateChanged, this, [this] { ShowSummary(); });
    }
    LayOutRows();
    ShowSummary();
    ShowRunning(false);
}

void TBenchWindow::LayOutRows() {
    // A new grid each time: a grid keeps the space of rows taken out of it.
    delete m_RowsArea->layout();
    auto* grid = new QGridLayout(m_RowsArea);
    grid->setHorizontalSpacing(10);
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
    grid->setColumnStretch(TBenchRow::StepColumn, 1);
    grid->setColumnStretch(TBenchRow::OutcomeColumn, 1);
}

void TBenchWindow::FitToRows() {
    // Sized once, for a bench of a few radios, before it is first shown:
    // a window that grew or moved as ports are ticked would put the next
    // click on a row. More rows than fit scroll.
    constexpr int SampleRows = 4;
    std::vector<std::unique_ptr<TBenchRow>> samples;
    for (int n = 0; n < SampleRows; ++n) {
        samples.push_back(std::make_unique<TBenchRow>(TPortEntry{}, m_RowsArea));
        // An ending that takes five lines, as the longer ones do.
        samples.back()->ShowSampleEnding(QString(4, '\n'));
    }
    std::swap(samples, m_Rows);
    LayOutRows();
    ensurePolished();
    m_RowsArea->layout()->activate();
    layout()->activate();
    const QSize rows = m_RowsArea->sizeHint();
    const QSize scroll = m_Scroll->sizeHint();
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const QMargins margins = layout()->contentsMargins();
    QSize wanted = sizeHint();
    wanted.setWidth(
        std::max(wanted.width(), margins.left() + rows.width() + scrollBar + margins.right()));
    wanted.rheight() += std::max(0, rows.height() - scroll.height());
    if (const QScreen* screen = this->screen())
        wanted.setHeight(std::min(wanted.height(), screen->availableGeometry().height()));
    std::swap(samples, m_Rows);
    samples.clear();
    LayOutRows();
    resize(wanted);
}

bool TBenchWindow::eventFilter(QObject* watched, QEvent* event) {
    // A row's text changed what its columns need.
    if (watched == m_RowsArea && event->type() == QEvent::LayoutRequest)
        for (const auto& row : m_Rows)
            row->FitToTexts();
    return QWidget::eventFilter(watched, event);
}

void TBenchWindow::FollowSettings() {
    // Editors replace a file rather than write it: its folder says so.
    auto* watcher = new QFileSystemWatcher(this);
    for (const QString& file : {m_Settings.FilePath(), m_Settings.SystemFilePath()}) {
        if (file.isEmpty())
            continue;
        if (QFileInfo::exists(file))
            watcher->addPath(file);
        if (const QString folder = QFileInfo(file).absolutePath(); QFileInfo::exists(folder))
            watcher->addPath(folder);
    }
    // One look for a burst of changes.
    auto* settle = new QTimer(this);
    settle->setSingleShot(true);
    settle->setInterval(200);
    const auto changed = [settle] { settle->start(); };
    connect(watcher, &QFileSystemWatcher::fileChanged, settle, changed);
    connect(watcher, &QFileSystemWatcher::directoryChanged, settle, changed);
    connect(settle, &QTimer::timeout, this, [this, watcher] {
        // A file written anew is a new file to the watcher.
        for (const QString& file : {m_Settings.FilePath(), m_Settings.SystemFilePath()})
            if (!file.isEmpty() && QFileInfo::exists(file) && !watcher->files().contains(file))
                watcher->addPath(file);
        ShowSettingsProblem();
        // The port map, and what the ports are, as the settings now say.
        if (!Running())
            m_Ports.ProbeWhileIdle();
    });
    ShowSettingsProblem();
}

void TBenchWindow::ShowSettingsProblem() {
    const TOperatorText problem = m_Settings.ProblemText();
    m_SettingsProblem->setText(
        problem.Empty() ? QString()
                        : QString::fromStdString(ComposeText(problem, OperatorTextTranslator())));
    m_SettingsProblem->setVisible(!problem.Empty());
}

void TBenchWindow::ShowSummary() {
    std::vector<TBenchRowState> states;
    for (const auto& row : m_Rows)
        states.push_back(row->State());
    m_Summary->setText(BenchSummary(states));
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
    // Between the reading and the update the rows stay as they are.
    running = running || m_PendingPassword.has_value();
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
    if (!password)
        return;
    if (m_CloseWhenEnded) {
        WipePassword(*password);
        return;
    }
    // Each radio is read first: two radios that report one serial number are
    // updated only once the operator has said so.
    // A copy, and the original wiped: a short string's move leaves its bytes.
    m_PendingPassword.emplace(*password);
    WipePassword(*password);
    m_PendingBoot = boot;
    StartRadios(VersionsCommand, false, std::nullopt, UsableRows());
    if (!Running())
        ForgetPendingUpdate();
}

std::vector<TBenchRow*> TBenchWindow::UsableRows() const {
    // A port gone keeps its row and what it showed; nothing runs there.
    std::vector<TBenchRow*> rows;
    for (const auto& row : m_Rows)
        if (row->PortUsable())
            rows.push_back(row.get());
    return rows;
}

void TBenchWindow::ForgetPendingUpdate() {
    if (!m_PendingPassword)
        return;
    WipePassword(*m_PendingPassword);
    m_PendingPassword.reset();
    ShowRunning(Running());
}

std::set<TBenchRow*> TBenchWindow::MarkSameSerialNumbers(const std::vector<TBenchRow*>& rows,
                                                         QStringList& told) {
    std::map<QString, std::vector<TBenchRow*>> bySerialNumber;
    for (TBenchRow* row : rows)
        if (!row->SerialNumber().isEmpty())
            bySerialNumber[row->SerialNumber()].push_back(row);
    std::set<TBenchRow*> doubled;
    for (const auto& [serialNumber, holders] : bySerialNumber) {
        if (holders.size() < 2)
            continue;
        QStringList ports;
        for (TBenchRow* row : holders) {
            row->MarkSameSerialNumber(true);
            doubled.insert(row);
            ports << QString("COM %1").arg(row->ComNumber());
        }
        told << tr("%1 report the serial number %2.").arg(ports.join(", "), serialNumber);
    }
    return doubled;
}

void TBenchWindow::UpdateCheckedRadios() {
    std::vector<TBenchRow*> rows;
    for (size_t i = 0; i < m_Radios->Count(); ++i)
        // Stopped while it was read: the technician took it off the bench.
        if (!m_Radios->Radio(i).StopRequested())
            rows.push_back(m_CheckedRows[i]);
    QStringList same;
    const std::set<TBenchRow*> doubled = MarkSameSerialNumbers(rows, same);
    if (!doubled.empty() &&
        m_Dialogs.ShowMessageBox(
            this,
            tr("%1\nOne of them may be the wrong radio, or a radio's serial number was set "
               "wrongly. Update them anyway?")
                .arg(same.join('\n')),
            tr("Bench"), QMessageBox::Warning,
            QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        std::erase_if(rows, [&doubled](TBenchRow* row) { return doubled.count(row) > 0; });
    if (!rows.empty() && !m_CloseWhenEnded) {
        StartRadios(UpdateCommand, m_PendingBoot, m_PendingPassword, rows);
        m_AutoStart->Begin(*m_Radios, *m_PendingPassword);
    }
    ForgetPendingUpdate();
}

void TBenchWindow::ReadVersions() {
    if (!Running() && !m_Rows.empty())
        StartRadios(VersionsCommand, false, std::nullopt, UsableRows());
}

void TBenchWindow::StartRadios(const QString& command, bool boot,
                               const std::optional<std::string>& password,
                               const std::vector<TBenchRow*>& rows) {
    if (rows.empty())
        return;
    std::vector<TPortChoice> ports;
    for (TBenchRow* row : rows)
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
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i]->Follow(m_Radios->Radio(i), command == UpdateCommand);
    connect(m_Radios.get(), &TRadioBench::AllRadiosFinished, this, [this] { RadiosEnded(); });
    m_Command = command;
    m_CheckedRows = rows;
    ShowRunning(true);
    m_Radios->StartAll(password);
}

void TBenchWindow::StopAll() {
    // Stopped while the radios are read: no update follows.
    ForgetPendingUpdate();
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
        ForgetPendingUpdate();
        m_CloseWhenEnded = false;
        close();
        return;
    }
    // Next turn: the radios read are still reporting their end to their rows.
    if (m_Command == VersionsCommand)
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (Running())
                    return;
                if (m_PendingPassword) {
                    UpdateCheckedRadios();
                } else {
                    // Read on their own, two radios of one serial number are marked too.
                    QStringList ignored;
                    MarkSameSerialNumbers(m_CheckedRows, ignored);
                }
            },
            Qt::QueuedConnection);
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
