#include "window/HistoryDialog.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QTableWidget>
#include <QVBoxLayout>

#include "history/HistoryFormat.h"
#include "qt/Translations.h"

namespace {

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

} // namespace

THistoryDialog::THistoryDialog(THistoryStore& store, TChooseExportFile chooseExportFile,
                               QWidget* parent)
    : QDialog(parent), m_Store(store), m_ChooseExportFile(std::move(chooseExportFile)) {
    setWindowTitle(tr("Update History"));
    auto* layout = new QVBoxLayout(this);
    auto* filterRow = new QHBoxLayout;
    auto* filterLabel = new QLabel(tr("&Serial number:"), this);
    m_SerialFilterEdit = new QLineEdit(this);
    m_SerialFilterEdit->setObjectName("serialFilter");
    m_SerialFilterEdit->setPlaceholderText(tr("all radios"));
    m_SerialFilterEdit->setClearButtonEnabled(true);
    filterLabel->setBuddy(m_SerialFilterEdit);
    filterRow->addWidget(filterLabel);
    filterRow->addWidget(m_SerialFilterEdit, 1);
    layout->addLayout(filterRow);

    m_RecordTable = new QTableWidget(this);
    m_RecordTable->setObjectName("historyTable");
    m_RecordTable->setAccessibleName(tr("Update history"));
    m_RecordTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_RecordTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_RecordTable->verticalHeader()->hide();
    m_RecordTable->setColumnCount(10);
    m_RecordTable->setHorizontalHeaderLabels(
        {tr("Started"), tr("Kind"), tr("Serial number"), tr("Outcome"), tr("Port"), tr("Firmware"),
         tr("Seconds"), tr("Operator"), tr("Station"), tr("Text")});
    m_RecordTable->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(m_RecordTable, 1);

    m_StatusLabel = new QLabel(this);
    m_StatusLabel->setObjectName("historyStatus");
    m_StatusLabel->setWordWrap(true);
    layout->addWidget(m_StatusLabel);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    m_ExportButton = buttons->addButton(tr("&Export CSV..."), QDialogButtonBox::ActionRole);
    m_ExportButton->setObjectName("exportCsv");
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_ExportButton, &QPushButton::clicked, this, [this] { ExportCsv(); });
    connect(m_SerialFilterEdit, &QLineEdit::textChanged, this, [this] { Reload(); });
    resize(960, 480);
    Reload();
}

void THistoryDialog::SetSerialFilter(const QString& text) {
    m_SerialFilterEdit->setText(text);
}

void THistoryDialog::Reload() {
    THistoryFilter filter;
    filter.SerialNumber = m_SerialFilterEdit->text().trimmed().toStdString();
    filter.SerialPart = true;
    TOperatorText error;
    if (!m_Store.Read(filter, m_Records, &error)) {
        m_StatusLabel->setText(tr("The update history cannot be read: %1")
                                   .arg(Q(ComposeText(error, OperatorTextTranslator()))));
        m_Records.clear();
    } else {
        m_StatusLabel->setText(tr("%n record(s)", nullptr, static_cast<int>(m_Records.size())));
    }
    Fill();
}

void THistoryDialog::Fill() {
    const int rows = std::min(static_cast<int>(m_Records.size()), HistoryDialogRows);
    m_RecordTable->setRowCount(rows);
    for (int row = 0; row < rows; ++row) {
        const THistoryRecord& entry = m_Records[size_t(row)];
        const TSessionRecord& record = entry.Record;
        const QStringList cells = {
            Q(IsoTime(record.StartedAt)),
            record.Kind == skReadout ? tr("readout") : tr("update"),
            Q(record.SerialNumber()),
            Q(entry.Outcome),
            Q(record.Port),
            Q(ComposeText(record.Firmware.DisplayText(), OperatorTextTranslator())),
            record.Ended ? QString::number(record.DurationSeconds(), 'f', 1) : QString(),
            Q(record.Operator),
            Q(record.Station),
            Q(record.Result.Text)};
        for (int column = 0; column < cells.size(); ++column)
            m_RecordTable->setItem(row, column, new QTableWidgetItem(cells[column]));
    }
    m_RecordTable->resizeColumnsToContents();
}

bool THistoryDialog::ExportCsv() {
    const QString path = m_ChooseExportFile(this, QDir::homePath() + "/brantwick-history.csv");
    if (path.isEmpty())
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(HistoryCsv(m_Records)) < 0 ||
        !file.commit()) {
        m_StatusLabel->setText(tr("%1 cannot be written: %2").arg(path, file.errorString()));
        return false;
    }
    m_StatusLabel->setText(
        tr("%n record(s) exported to %1", nullptr, static_cast<int>(m_Records.size())).arg(path));
    return true;
}
