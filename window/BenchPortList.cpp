#include "window/BenchPortList.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <set>

#include "window/ControlNames.h"

namespace {

enum TColumn { coPort, coDevice, coCable, coCount };

// Enough lines to tick a bench's radios without scrolling.
constexpr int ShownLines = 8;

} // namespace

TBenchPortList::TBenchPortList(TPortPicker& ports, QWidget* parent)
    : QGroupBox(tr("Ports"), parent), m_Ports(ports) {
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
    connect(m_List, &QTreeWidget::itemChanged, this, [this] { emit ChoiceChanged(); });
    connect(&m_Ports, &TPortPicker::Probed, this, [this] { Refresh(); });
    Refresh();
}

bool TBenchPortList::IsChosen(const QTreeWidgetItem& item) const {
    return item.checkState(coPort) == Qt::Checked;
}

void TBenchPortList::Refresh() {
    std::set<int> chosen;
    for (int row = 0; row < m_List->topLevelItemCount(); ++row)
        if (const QTreeWidgetItem* item = m_List->topLevelItem(row); IsChosen(*item))
            chosen.insert(item->data(coPort, Qt::UserRole).toInt());
    {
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
            if (!port.Available && !ticked)
                item->setFlags(item->flags() & ~(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable));
        }
    }
    const int line =
        m_List->sizeHintForRow(0) > 0 ? m_List->sizeHintForRow(0) : m_List->fontMetrics().height();
    m_List->setMinimumHeight(m_List->header()->sizeHint().height() + ShownLines * line +
                             2 * m_List->frameWidth());
    emit ChoiceChanged();
}

std::vector<TPortEntry> TBenchPortList::ChosenPorts() const {
    std::vector<TPortEntry> ports;
    for (int row = 0; row < m_List->topLevelItemCount(); ++row)
        if (const QTreeWidgetItem* item = m_List->topLevelItem(row); IsChosen(*item))
            ports.push_back(m_Ports.Entry(item->data(coPort, Qt::UserRole).toInt()));
    return ports;
}

void TBenchPortList::Lock(bool locked) {
    m_List->setEnabled(!locked);
}
