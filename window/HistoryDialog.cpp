#include "window/HistoryDialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include "history/HistoryFormat.h"
#include "qt/Translations.h"
#include "window/HistoryReportAction.h"

namespace {

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// The export of a long history holds the window for seconds; the pointer
// says so meanwhile.
class TBusyCursor {
  public:
    TBusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TBusyCursor() { QApplication::restoreOverrideCursor(); }
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;
};

} // namespace

THistoryDialog::THistoryDialog(THistoryStore& store, TChooseExportFile chooseExportFile,
                               QWidget* parent, int pageRows)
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

    m_Model = new THistoryTableModel(store, pageRows, this);
    m_RecordTable = new QTableView(this);
    m_RecordTable->setObjectName("historyTable");
    m_RecordTable->setAccessibleName(tr("Update history"));
    m_RecordTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_RecordTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_RecordTable->setWordWrap(false);
    m_RecordTable->verticalHeader()->hide();
    // Rows of one height: the view need not measure a row to place the next.
    m_RecordTable->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_RecordTable->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    m_RecordTable->horizontalHeader()->setStretchLastSection(true);
    m_RecordTable->setModel(m_Model);
    layout->addWidget(m_RecordTable, 1);

    m_StatusLabel = new QLabel(this);
    m_StatusLabel->setObjectName("historyStatus");
    m_StatusLabel->setWordWrap(true);
    layout->addWidget(m_StatusLabel);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    m_ExportButton = buttons->addButton(tr("&Export CSV..."), QDialogButtonBox::ActionRole);
    m_ExportButton->setObjectName("exportCsv");
    QPushButton* reportButton =
        buttons->addButton(tr("C&ustomer report..."), QDialogButtonBox::ActionRole);
    reportButton->setObjectName("customerReport");
    auto* report = new THistoryReportAction(
        store,
        [this] {
            const QModelIndex current = m_RecordTable->currentIndex();
            return current.isValid()
                       ? m_Model->index(current.row(), THistoryTableModel::hcSerialNumber)
                             .data()
                             .toString()
                       : QString();
        },
        this);
    connect(reportButton, &QPushButton::clicked, report, &THistoryReportAction::Run);
    // Enter in the filter applies it; with a default button it would also
    // close the dialog or start an export.
    for (QAbstractButton* button : buttons->buttons())
        if (auto* push = qobject_cast<QPushButton*>(button))
            push->setAutoDefault(false);
    layout->addWidget(buttons);

    m_FilterPause = new QTimer(this);
    m_FilterPause->setObjectName("serialFilterPause");
    m_FilterPause->setSingleShot(true);
    m_FilterPause->setInterval(HistoryFilterPauseMs);
    connect(m_FilterPause, &QTimer::timeout, this, &THistoryDialog::Reload);
    connect(m_SerialFilterEdit, &QLineEdit::textChanged, m_FilterPause,
            qOverload<>(&QTimer::start));
    connect(m_SerialFilterEdit, &QLineEdit::returnPressed, this, &THistoryDialog::Reload);
    connect(m_Model, &THistoryTableModel::ReadFailed, this, &THistoryDialog::ShowReadProblem);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_ExportButton, &QPushButton::clicked, this, [this] { ExportCsv(); });
    resize(960, 480);
    Reload();
}

void THistoryDialog::SetSerialFilter(const QString& text) {
    m_SerialFilterEdit->setText(text);
}

THistoryFilter THistoryDialog::TypedFilter() const {
    THistoryFilter filter;
    filter.SerialNumber = m_SerialFilterEdit->text().trimmed().toStdString();
    filter.SerialPart = true;
    return filter;
}

void THistoryDialog::Reload() {
    m_FilterPause->stop();
    // From the top: a view left scrolled to the end of the old rows would
    // ask for a second page of the new ones at once.
    m_RecordTable->scrollToTop();
    m_Model->SetFilter(TypedFilter());
    m_RecordTable->resizeColumnsToContents();
    if (!m_Model->Problem().Empty())
        return; // the model told ShowReadProblem
    int64_t count = 0;
    TOperatorText error;
    if (!m_Store.Count(m_Model->Filter(), count, &error)) {
        m_StatusLabel->setText(tr("The update history cannot be read: %1")
                                   .arg(Q(ComposeText(error, OperatorTextTranslator()))));
        return;
    }
    m_StatusLabel->setText(tr("%n record(s)", nullptr, static_cast<int>(count)));
}

void THistoryDialog::ShowReadProblem() {
    m_StatusLabel->setText(tr("The update history cannot be read: %1")
                               .arg(Q(ComposeText(m_Model->Problem(), OperatorTextTranslator()))));
}

bool THistoryDialog::ExportCsv() {
    // What is exported is what the filter box says, typed a moment ago too.
    if (m_FilterPause->isActive())
        Reload();
    const QString path = m_ChooseExportFile(this, QDir::homePath() + "/brantwick-history.csv");
    if (path.isEmpty())
        return false;
    const TBusyCursor busy;
    QSaveFile file(path);
    const auto writeFailed = [&] {
        m_StatusLabel->setText(tr("%1 cannot be written: %2").arg(path, file.errorString()));
        return false;
    };
    if (!file.open(QIODevice::WriteOnly) || file.write(HistoryCsvHeader()) < 0)
        return writeFailed();
    // Streamed from the store a record at a time: the whole history never
    // sits in memory, whatever its length.
    int64_t exported = 0;
    bool written = true;
    TOperatorText problem;
    const bool read = m_Store.ForEach(
        m_Model->Filter(),
        [&](const THistoryRecord& entry, const THistoryPosition&) {
            written = file.write(HistoryCsvRow(entry)) >= 0;
            exported += written;
            return written;
        },
        &problem);
    if (!written)
        return writeFailed();
    if (!read) {
        file.cancelWriting();
        m_StatusLabel->setText(tr("The update history cannot be read: %1")
                                   .arg(Q(ComposeText(problem, OperatorTextTranslator()))));
        return false;
    }
    if (!file.commit())
        return writeFailed();
    m_StatusLabel->setText(
        exported == 1
            ? tr("Wrote 1 record to %1.").arg(path)
            : tr("Wrote %1 records to %2.").arg(OperatorLocale().toString(exported), path));
    return true;
}
