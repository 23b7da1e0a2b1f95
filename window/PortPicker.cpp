/*
 * Shows the COM ports in a list with a note beside it, and keeps what the last probe found in
 * arrays indexed by COM number minus one. Probe fills those arrays, FillList turns them into
 * ordered, labelled entries, and ShowNote explains the selected one. Opening the list or a change
 * in the port watch leads to a new probe while the session is idle; slot warnings from the history
 * only refill the list from the stored results. Rows move as ports come and go, so a row must pass
 * through ComNumberOfRow before it can index the arrays.
 */
#include "window/PortPicker.h"

#include <QAbstractItemView>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <algorithm>
#include <numeric>

#include "history/HistoryStore.h"
#include "platform/SafeText.h"
#include "qt/PortMap.h"
#include "qt/Settings.h"
#include "qt/Translations.h"
#include "qt/UdevPorts.h"
#include "session/SessionRecord.h"
#include "window/ControlNames.h"
#include "window/LabelStyle.h"
#include "window/PortComboBox.h"
#include "window/SlotHealthReader.h"

namespace {

// The slot by its name or USB path; an adapter known only by its serial
// number has that said already.
std::string PlaceOf(const TPortDescription& port, const TSettingsStore& settings) {
    const TSlot slot = SlotOf(port, settings);
    return slot.Path.empty() ? std::string() : SlotLabel(slot);
}

QString Shown(const TOperatorText& text) {
    return QString::fromStdString(ComposeText(text, OperatorTextTranslator()));
}

} // namespace

TPortPicker::TPortPicker(const TUpdateSession& session, TSettings& settings,
                         const TPortDirectory& directory, QWidget* parent)
    : QObject(parent), m_Session(session), m_Settings(settings), m_Directory(directory),
      m_SystemPorts(std::make_unique<TUdevPorts>()),
      m_SlotHealth(std::make_unique<TSlotHealthReader>(HistoryFilePath(), StationName(settings))) {
    // What the history says of the slots comes later than the probe.
    connect(m_SlotHealth.get(), &TSlotHealthReader::Changed, this, [this] {
        // The stored probe results are still good, so the entries are filled again without
        // touching a port. Probed is emitted too, because the warnings are part of what Entries()
        // returns.
        FillList();
        emit Probed();
    });
    m_List = new TPortComboBox(parent);
    m_List->setObjectName(ControlName::PortList);
    m_List->IsAvailable = [this](int row) { return IsAvailable(row); };
    m_List->BeforePopup = [this] { ProbeWhileIdle(); };
    m_List->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_Heading = new QLabel(tr("COM:"), parent);
    m_Heading->setObjectName(ControlName::PortHeading);
    // QComboBox emits activated only for a choice made by the user, so selections made in code are
    // never remembered as the operator's. currentIndexChanged below covers both kinds and keeps
    // the note in step.
    connect(m_List, &QComboBox::activated, this, [this](int row) { Chosen(row); });
    connect(m_List, &QComboBox::currentIndexChanged, this, [this](int row) {
        ShowNote();
        // Clearing the list moves the index to -1, which ComNumberOfRow turns into 0: the note is
        // updated, but no port is announced.
        if (const int n = ComNumberOfRow(row); n >= 1)
            emit SelectedPortChanged(n);
    });
    // Made after the connections that lead to ShowNote. That works because the list stays empty
    // until ListPorts; adding an entry before this line would make ShowNote use a pointer not yet
    // set.
    m_Note = MakeWrappingLabel(parent, "");
    m_Note->setObjectName(ControlName::PortNote);
    m_List->setAccessibleName(tr("COM port"));
    m_Heading->setBuddy(m_List);
}

TPortPicker::~TPortPicker() {
    // The watch may outlive the picker, and its callback holds `this`. If it is the picker's own
    // m_SystemPorts, it still exists here, as members are destroyed after this body.
    if (m_PortWatch)
        m_PortWatch->OnChange = nullptr;
}

void TPortPicker::PlaceIn(QGridLayout& grid, int row) {
    grid.addWidget(m_Heading, row, 0);
    grid.addWidget(m_List, row, 1);
    // The note spans two columns from the list's column on, so the caller has to leave the row
    // after `row` free for it.
    grid.addWidget(m_Note, row + 1, 1, 1, 2);
}

void TPortPicker::ListPorts() {
    m_List->clear();
    for (int n = 1; n <= PortCount; ++n) {
        // The COM number travels as the entry's user data, which is how a row is traced back to
        // its port after reordering. The first entry added to an empty list becomes current by
        // itself, so COM 1 is announced before the remembered port is selected below.
        m_List->addItem(QString("COM %1").arg(n), n);
        const TPortChoice port = m_Directory.ComPort(n);
        // Row n - 1 belongs to COM n only here, where the list has just been built in numeric
        // order.
        m_List->setItemData(
            n - 1, port.Problem.Empty() ? QString::fromStdString(port.Device) : Shown(port.Problem),
            Qt::ToolTipRole);
    }
    // The port chosen last, wherever the probe puts its entry; COM1 at first.
    const int last = LastChosenComNumber(m_Settings);
    // A remembered 4 selects row 3; a number outside 1 to PortCount falls back to row 0.
    m_List->setCurrentIndex(last >= 1 && last <= PortCount ? last - 1 : 0);
}

void TPortPicker::WatchSystemPorts() {
    UsePortWatch(*m_SystemPorts);
}

void TPortPicker::UsePortWatch(TPortWatch& watch) {
    // The old watch lets go first, otherwise its events would go on causing probes after the
    // change.
    if (m_PortWatch)
        m_PortWatch->OnChange = nullptr;
    m_PortWatch = &watch;
    // A cable plugged in or out shows at once; nothing re-probes on a timer.
    m_PortWatch->OnChange = [this](const TPortChange&) { ProbeWhileIdle(); };
    // Probes whatever the session's state, so that the descriptions come from the new watch at
    // once.
    Probe();
}

void TPortPicker::Probe() {
    for (int n = 1; n <= PortCount; ++n) {
        const TPortStatus status = m_Session.PortStatus(m_Directory.ComPort(n));
        m_States[n - 1] = status.Available ? psAvailable : psNotAvailable;
        m_Problems[n - 1] = status.Problem;
        // Until a watch is set, a port keeps its state and problem but has an empty description.
        m_Descriptions[n - 1] =
            m_PortWatch ? DescribeDevice(*m_PortWatch, status.Device) : TPortDescription{};
    }
    FillList();
    emit Probed();
    // Asked for last, so the list shows the ports without waiting for the history; a change in the
    // warnings comes back through the Changed signal.
    m_SlotHealth->Refresh();
}

void TPortPicker::FillList() {
    std::array<int, PortCount> order{};
    std::iota(order.begin(), order.end(), 1);
    // Present ports move to the front and both groups keep their numeric order: with only COM 3
    // present the order starts 3, 1, 2. An unstable partition could shuffle entries between
    // probes.
    std::stable_partition(order.begin(), order.end(),
                          [this](int n) { return m_Descriptions[n - 1].Present; });
    // Read before the list is cleared, since clearing it loses the selection.
    const int selected = SelectedComNumber();
    // The list is rebuilt only when its order differs, so a probe that moves nothing leaves the
    // entries and the current row alone.
    bool reordered = m_List->count() != PortCount;
    for (int row = 0; row < PortCount && !reordered; ++row)
        reordered = ComNumberOfRow(row) != order[row];
    if (reordered) {
        // Neither a choice of the operator nor a change of it: the same COM
        // number stays selected wherever its entry goes.
        const QSignalBlocker quiet(m_List);
        m_List->clear();
        for (int n : order)
            m_List->addItem(QString("COM %1").arg(n), n);
        // With nothing selected before, `selected` is 0, no entry has that number, findData gives
        // -1 and the first row is taken.
        m_List->setCurrentIndex(std::max(0, RowOfComNumber(selected)));
    }
    {
        // Hover reads the tooltips afresh; the repaint below shows the rest.
        const QSignalBlocker quiet(m_List->model());
        for (int row = 0; row < PortCount; ++row) {
            const TPortEntry port = Entry(ComNumberOfRow(row));
            m_List->setItemData(row, port.Available ? port.Device : port.Problem, Qt::ToolTipRole);
            QString detail = QFileInfo(port.Device).fileName();
            if (!port.Cable.isEmpty())
                detail += "  " + port.Cable;
            if (!port.Slot.isEmpty())
                detail += "  [" + port.Slot + "]";
            m_List->setItemData(row, detail, PortDetailRole);
        }
    }
    // Measured once the details are set, so that the popup can be wider than the closed box and
    // show them whole.
    m_List->view()->setMinimumWidth(m_List->view()->sizeHintForColumn(0));
    m_List->view()->viewport()->update();
    m_List->update();
    ShowNote();
}

void TPortPicker::ShowNote() {
    const int n = SelectedComNumber();
    if (n < 1 || n > PortCount) {
        m_Note->clear();
        return;
    }
    const TPortDescription& port = m_Descriptions[n - 1];
    QString note;
    // An unavailable port shows only its reason. An available one builds up from its device,
    // adding the summary, the serial number and the place where each is known.
    if (m_States[n - 1] != psAvailable) {
        note = Shown(m_Problems[n - 1]);
    } else {
        note = QString::fromStdString(ShownSafe(port.Device));
        if (const QString summary = Shown(PortSummary(port)); !summary.isEmpty())
            note += ": " + summary;
        // Both values go into one arg call, which replaces the markers in a single pass; chained
        // calls would also replace a marker that happened to stand in the note's own text.
        if (!port.UsbSerial.empty())
            note = tr("%1, serial %2").arg(note, QString::fromStdString(port.UsbSerial));
        if (const std::string slot = PlaceOf(port, m_Settings); !slot.empty())
            note = tr("%1, in %2").arg(note, QString::fromStdString(slot));
    }
    m_Note->setText(note);
    // A screen reader says it with the list, as the eye reads it beside it.
    m_List->setAccessibleDescription(note);
    m_Note->setToolTip(QString::fromStdString(port.ById));
}

TPortEntry TPortPicker::Entry(int comNumber) const {
    // 0 is what ComNumberOfRow gives for no row, so it ends here as a default entry instead of
    // indexing before the arrays.
    if (comNumber < 1 || comNumber > PortCount)
        return {};
    const TPortDescription& port = m_Descriptions[comNumber - 1];
    const bool available = m_States[comNumber - 1] == psAvailable;
    return {comNumber,
            available,
            QString::fromStdString(port.Device),
            Shown(PortSummary(port)),
            QString::fromStdString(PlaceOf(port, m_Settings)),
            available ? QString() : Shown(m_Problems[comNumber - 1]),
            SlotWarningOf(port)};
}

QString TPortPicker::SlotWarningOf(const TPortDescription& port) const {
    // The label is used as it is, without PlaceOf's check for a path, because it is the key the
    // warnings are looked up by. An empty label never gets a warning.
    const std::string slot = SlotLabel(SlotOf(port, m_Settings));
    const auto found = m_SlotHealth->Warnings().find(slot);
    return slot.empty() || found == m_SlotHealth->Warnings().end() ? QString()
                                                                   : Shown(found->second);
}

std::vector<TPortEntry> TPortPicker::Entries() const {
    std::vector<TPortEntry> entries;
    for (int row = 0; row < m_List->count(); ++row)
        entries.push_back(Entry(ComNumberOfRow(row)));
    return entries;
}

bool TPortPicker::IsAvailable(int index) const {
    const int n = ComNumberOfRow(index);
    return n >= 1 && n <= PortCount && m_States[n - 1] == psAvailable;
}

int TPortPicker::ComNumberOfRow(int row) const {
    // 0 means no such row; COM numbers start at 1, so it cannot be taken for a port.
    if (row < 0 || row >= m_List->count())
        return 0;
    return m_List->itemData(row).toInt();
}

int TPortPicker::RowOfComNumber(int comNumber) const {
    return m_List->findData(comNumber);
}

void TPortPicker::Chosen(int index) {
    // The choice stays, available or not: the note beside the list says why
    // it cannot be used now, and Start or Retrieve refuse it with the reason.
    if (const int n = ComNumberOfRow(index); n >= 1)
        RememberChosenComNumber(m_Settings, n);
}

void TPortPicker::SetEnabled(bool enabled) {
    m_List->setEnabled(enabled);
}

int TPortPicker::SelectedComNumber() const {
    return ComNumberOfRow(m_List->currentIndex());
}

void TPortPicker::ProbeWhileIdle() {
    // A request made during a session is dropped, not queued: the next popup or port change while
    // idle probes again.
    if (m_Session.State() == ssIdle)
        Probe();
}
