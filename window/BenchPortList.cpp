/*
 * Shows the ports the picker offers as rows with a tick box and keeps the ticks across probes and
 * runs. Each row carries its COM number as item data, and the ticks in the list are the working
 * state from which the saved text and the chosen ports are derived. A click saves the ticks and
 * then signals the change; a probe rebuilds the rows from the picker's entries, carrying the ticks
 * over by COM number.
 */
#include "window/BenchPortList.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <set>

#include "qt/Settings.h"
#include "window/ControlNames.h"

namespace {

enum TColumn { coPort, coDevice, coCable, coCount };

// Enough lines to tick a bench's radios without scrolling.
constexpr int ShownLines = 8;

// "COM2 COM5": spaces, as the INI reader would split a list at commas.
const QString TickedPortsSetting = QStringLiteral("Bench/Ports");

// Words without the COM prefix, without a whole number after it or with a number below 1 are
// skipped: "COM2 COM0 COMx 7 COM5" gives 2 and 5.
std::set<int> ComNumbersIn(const QString& value) {
    std::set<int> numbers;
    for (const QString& word : value.split(' ', Qt::SkipEmptyParts)) {
        bool number = false;
        const int n = word.startsWith(QLatin1String("COM")) ? word.mid(3).toInt(&number) : 0;
        if (number && n > 0)
            numbers.insert(n);
    }
    return numbers;
}

} // namespace

TBenchPortList::TBenchPortList(TPortPicker& ports, TSettings& settings, QWidget* parent)
    : QGroupBox(tr("Ports"), parent), m_Ports(ports), m_Settings(settings),
      m_Remembered(ComNumbersIn(settings.Value(TickedPortsSetting))) {
    m_List = new QTreeWidget(this);
    m_List->setObjectName(ControlName::BenchPortList);
    m_List->setAccessibleName(tr("Ports of the bench"));
    m_List->setColumnCount(coCount);
    m_List->setHeaderLabels({tr("Port"), tr("Device"), tr("Cable")});
    m_List->setRootIsDecorated(false);
    m_List->setUniformRowHeights(true);
    m_List->setSelectionMode(QAbstractItemView::SingleSelection);
    m_List->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_List->header()->setStretchLastSection(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_List);
    connect(m_List, &QTreeWidget::itemChanged, this, [this] {
        RememberChoice();
        emit ChoiceChanged();
    });
    connect(&m_Ports, &TPortPicker::Probed, this, [this] { Refresh(); });
    Refresh();
}

bool TBenchPortList::IsChosen(const QTreeWidgetItem& item) const {
    return item.checkState(coPort) == Qt::Checked;
}

std::set<int> TBenchPortList::ChosenComNumbers() const {
    std::set<int> chosen;
    for (int row = 0; row < m_List->topLevelItemCount(); ++row)
        if (const QTreeWidgetItem* item = m_List->topLevelItem(row); IsChosen(*item))
            chosen.insert(item->data(coPort, Qt::UserRole).toInt());
    return chosen;
}

// The set is sorted, so equal ticks give equal text and the comparison below spares a needless
// write. Only listed ports count: a remembered port that is not in the list drops out of the
// setting at the next tick.
void TBenchPortList::RememberChoice() {
    QStringList words;
    for (int n : ChosenComNumbers())
        words << QStringLiteral("COM%1").arg(n);
    const QString value = words.join(' ');
    // Not remembering them is no error worth a word: the bench goes on.
    if (m_Settings.Value(TickedPortsSetting) != value)
        m_Settings.SetValue(TickedPortsSetting, value);
}

void TBenchPortList::Refresh() {
    // Taken before the list is cleared, as the rows hold the ticks.
    const std::set<int> chosen =
        m_List->topLevelItemCount() > 0 ? ChosenComNumbers() : m_Remembered;
    {
        // Filling a row would raise itemChanged, and a half-filled list would be saved over the
        // technician's choice.
        const QSignalBlocker quiet(m_List);
        m_List->clear();
        for (const TPortEntry& port : m_Ports.Entries()) {
            auto* item = new QTreeWidgetItem(m_List);
            item->setData(coPort, Qt::UserRole, port.ComNumber);
            item->setText(coPort, QString("COM %1").arg(port.ComNumber));
            item->setText(coDevice, QFileInfo(port.Device).fileName());
            item->setText(coCable, port.Cable);
            const QString why = port.Available ? port.Device : port.Problem;
            for (int column = 0; column < coCount; ++column)
                item->setToolTip(column, why);
            const bool ticked = chosen.count(port.ComNumber) > 0;
            item->setCheckState(coPort, ticked ? Qt::Checked : Qt::Unchecked);
            // A ticked port in use stays enabled so that it can still be unticked; an unticked one
            // is greyed until a later probe finds it available.
            if (!port.Available && !ticked)
                item->setFlags(item->flags() & ~(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable));
        }
    }
    // An empty list has no row to measure, so the font's height stands in.
    const int line =
        m_List->sizeHintForRow(0) > 0 ? m_List->sizeHintForRow(0) : m_List->fontMetrics().height();
    m_List->setMinimumHeight(m_List->header()->sizeHint().height() + ShownLines * line +
                             2 * m_List->frameWidth());
    emit ChoiceChanged();
}

// Looked up afresh by number, so an entry may be one that is not available now.
std::vector<TPortEntry> TBenchPortList::ChosenPorts() const {
    std::vector<TPortEntry> ports;
    for (int row = 0; row < m_List->topLevelItemCount(); ++row)
        if (const QTreeWidgetItem* item = m_List->topLevelItem(row); IsChosen(*item))
            ports.push_back(m_Ports.Entry(item->data(coPort, Qt::UserRole).toInt()));
    return ports;
}

// Disables the list, not its rows, so a probe meanwhile does not unlock it.
void TBenchPortList::Lock(bool locked) {
    m_List->setEnabled(!locked);
}
