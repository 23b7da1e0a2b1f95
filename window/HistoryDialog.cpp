/*
 * Shows a history's records in a filterable table, counts them and exports them as CSV. A change
 * to a filter or to the source leads to Reload, at once for a choice and after a short pause for
 * typed text. Reload drops the reader's older questions, hands the new filter to the table's model
 * and asks for the count; the answers come back as signals that fill the status line. An export
 * runs on a second reader with the filter the model holds, so reloading the view does not restart
 * it. The controls, model, status line and pause timer must all exist before the first Reload.
 */
#include "window/HistoryDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <chrono>

#include "qt/Translations.h"
#include "window/ControlNames.h"
#include "window/HistoryViewParts.h"
#include "window/HistoryReportAction.h"
#include "window/HistorySourceBox.h"
#include "window/ScreenFit.h"

namespace {

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// A label and its control, the label's accelerator reaching the control.
void AddLabelled(QBoxLayout& row, const QString& caption, QWidget* control, int stretch = 0) {
    auto* label = new QLabel(caption, control->parentWidget());
    label->setBuddy(control);
    row.addWidget(label);
    row.addWidget(control, stretch);
}

} // namespace

// The order matters: the model takes the reader by reference, and the connections near the end
// need the filter controls that BuildFilterRows makes. Reload comes last because it uses the
// timer, the model and the status line.
THistoryDialog::THistoryDialog(THistoryStore& store, const QString& depotUri,
                               TChooseExportFile chooseExportFile, QWidget* parent, int pageRows)
    : QDialog(parent), m_Store(store), m_DepotUri(depotUri),
      m_ChooseExportFile(std::move(chooseExportFile)) {
    setWindowTitle(tr("Update History"));
    m_Reader = new THistoryReader(store.FilePath(), depotUri, this);
    auto* layout = new QVBoxLayout(this);
    BuildFilterRows(*layout);

    m_Model = new THistoryTableModel(*m_Reader, pageRows, this);
    m_RecordTable = AddRowTable(*this, *layout, ControlName::HistoryTable, tr("Update history"));
    m_RecordTable->setModel(m_Model);
    const TStatusLine status = AddStatusLine(*this, *layout, ControlName::HistoryStatus);
    m_StatusIcon = status.Icon;
    m_StatusLabel = status.Text;

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    m_ExportButton = buttons->addButton(tr("&Export CSV..."), QDialogButtonBox::ActionRole);
    m_ExportButton->setObjectName(ControlName::ExportCsv);
    QPushButton* reportButton =
        buttons->addButton(tr("C&ustomer report..."), QDialogButtonBox::ActionRole);
    reportButton->setObjectName("customerReport");
    // Both answers are passed as functions, so the source and the current row are looked up when
    // the action asks for them, not as they stand while the dialog is being built. With no current
    // row the serial number is empty.
    auto* report = new THistoryReportAction(
        // The report is of the radio as the view shows it: this station's
        // records or the depot's.
        [this](TOperatorText& problem) {
            return m_SourceBox->Origin() == hoDepot ? DepotHistory(m_DepotUri, problem)
                                                    : FileHistory(m_Store.FilePath());
        },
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
    m_FilterPause->setObjectName(ControlName::SerialFilterPause);
    m_FilterPause->setSingleShot(true);
    m_FilterPause->setInterval(HistoryFilterPauseMs);
    connect(m_FilterPause, &QTimer::timeout, this, &THistoryDialog::Reload);
    // Each keystroke starts the single-shot timer over, so a serial number typed quickly causes
    // one Reload after the last character, not one per character. The overload without arguments
    // is picked because start can also take an interval.
    connect(m_SerialFilterEdit, &QLineEdit::textChanged, m_FilterPause,
            qOverload<>(&QTimer::start));
    // Enter skips the pause; Reload stops the timer, so the same text is not read a second time.
    connect(m_SerialFilterEdit, &QLineEdit::returnPressed, this, &THistoryDialog::Reload);
    connect(m_SourceBox, &THistorySourceBox::OriginChanged, this, &THistoryDialog::Reload);
    // Connected only now that the lists are filled: adding the first entry moves the index from -1
    // to 0, which would call Reload before the model and the timer exist.
    for (QComboBox* choice : {m_OutcomeFilter, m_KindFilter})
        connect(choice, &QComboBox::currentIndexChanged, this, &THistoryDialog::Reload);
    connect(m_SinceFilterOn, &QCheckBox::toggled, this, [this](bool on) {
        m_SinceFilter->setEnabled(on);
        Reload();
    });
    // A date is typed a part at a time: each part is a date of its own.
    connect(m_SinceFilter, &QDateEdit::dateChanged, this, [this] {
        if (m_SinceFilterOn->isChecked())
            m_FilterPause->start();
    });
    // Column widths are fitted to the first page only, so they do not shift under the reader as
    // scrolling brings in further pages.
    connect(m_Model, &THistoryTableModel::PageRead, this, [this](bool first) {
        if (first)
            m_RecordTable->resizeColumnsToContents();
    });
    connect(m_Reader, &THistoryReader::RecordsCounted, this, &THistoryDialog::ShowCount);
    connect(m_Reader, &THistoryReader::Failed, this,
            [this](THistoryQuestion, const TOperatorText& problem) { ShowProblem(problem); });
    // Close has the reject role, so its click arrives here as rejected.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_ExportButton, &QPushButton::clicked, this, [this] { ExportCsv(); });
    resize(FittedToScreen(QSize(1200, 560), this));
    Reload();
}

// Creates the filter controls with their starting values and connects none of them, so setting
// those values triggers no Reload.
void THistoryDialog::BuildFilterRows(QVBoxLayout& layout) {
    auto* sourceRow = new QHBoxLayout;
    m_SourceBox = new THistorySourceBox(m_DepotUri, this);
    AddLabelled(*sourceRow, tr("S&ource:"), m_SourceBox);
    sourceRow->addStretch(1);
    layout.addLayout(sourceRow);

    auto* filterRow = new QHBoxLayout;
    m_SerialFilterEdit = new QLineEdit(this);
    m_SerialFilterEdit->setObjectName(ControlName::SerialFilter);
    m_SerialFilterEdit->setPlaceholderText(tr("all radios"));
    m_SerialFilterEdit->setToolTip(
        tr("A whole serial number or a part of one, with or without dashes, in either case"));
    m_SerialFilterEdit->setClearButtonEnabled(true);
    AddLabelled(*filterRow, tr("&Serial number:"), m_SerialFilterEdit, 1);

    m_OutcomeFilter = new QComboBox(this);
    m_OutcomeFilter->setObjectName(ControlName::OutcomeFilter);
    m_OutcomeFilter->addItem(tr("any"), QString());
    // The names the table and the command line show.
    for (const std::string& outcome : HistoryOutcomeNames())
        m_OutcomeFilter->addItem(Q(outcome), Q(outcome));
    AddLabelled(*filterRow, tr("Out&come:"), m_OutcomeFilter);

    m_KindFilter = new QComboBox(this);
    m_KindFilter->setObjectName(ControlName::KindFilter);
    m_KindFilter->addItem(tr("any"), QString());
    // The caption is translated, the data is not: TypedFilter reads the data, so the filter is the
    // same in every language.
    m_KindFilter->addItem(tr("update"), QStringLiteral("update"));
    m_KindFilter->addItem(tr("readout"), QStringLiteral("readout"));
    AddLabelled(*filterRow, tr("&Kind:"), m_KindFilter);

    m_SinceFilterOn = new QCheckBox(tr("Si&nce:"), this);
    m_SinceFilterOn->setObjectName(ControlName::SinceFilterOn);
    m_SinceFilter = new QDateEdit(this);
    m_SinceFilter->setObjectName(ControlName::SinceFilter);
    // As the table writes its dates, in every language; set before the date,
    // so the box is measured for it.
    m_SinceFilter->setDisplayFormat("yyyy-MM-dd");
    m_SinceFilter->setDate(QDate::currentDate());
    m_SinceFilter->setCalendarPopup(true);
    // Measured as a spin box, drawn with a combo box's wider arrow.
    m_SinceFilter->setMinimumWidth(m_SinceFilter->sizeHint().width() +
                                   m_SinceFilter->fontMetrics().horizontalAdvance("00"));
    m_SinceFilter->setAccessibleName(tr("Since"));
    m_SinceFilter->setToolTip(tr("Records from this day's midnight on"));
    // Matches the unticked box beside it; from here on the box's toggled signal keeps the two in
    // step.
    m_SinceFilter->setEnabled(false);
    filterRow->addWidget(m_SinceFilterOn);
    filterRow->addWidget(m_SinceFilter);
    layout.addLayout(filterRow);
}

// Takes the same path as typing: the table follows after the pause, and text equal to what is
// there already changes nothing.
void THistoryDialog::SetSerialFilter(const QString& text) {
    m_SerialFilterEdit->setText(text);
}

// Reads the controls as they are now, including text whose pause is still running. Blanks around
// the serial number are dropped, and Since is left as constructed while its box is unticked. With
// local time at UTC, 1970-01-02 gives 86400000 ms after the epoch.
THistoryFilter THistoryDialog::TypedFilter() const {
    THistoryFilter filter;
    filter.SerialNumber = m_SerialFilterEdit->text().trimmed().toStdString();
    filter.SerialPart = true;
    filter.Outcome = m_OutcomeFilter->currentData().toString().toStdString();
    filter.Kind = m_KindFilter->currentData().toString().toStdString();
    if (m_SinceFilterOn->isChecked()) {
        // From the day's local midnight, as the command line's --since takes a date.
        const QDateTime midnight(m_SinceFilter->date(), QTime(0, 0));
        filter.Since = std::chrono::system_clock::time_point(
            std::chrono::milliseconds(midnight.toMSecsSinceEpoch()));
    }
    return filter;
}

void THistoryDialog::Reload() {
    m_FilterPause->stop();
    // What was asked for the old filter or source is not waited for.
    m_Reader->Restart();
    // From the top: a view left scrolled to the end of the old rows would
    // ask for a second page of the new ones at once.
    m_RecordTable->scrollToTop();
    m_Model->SetFilter(m_SourceBox->Origin(), TypedFilter());
    // Origin and filter are read back from the model, so the count is for the same records as the
    // rows.
    m_Reader->CountRecords(m_Model->Origin(), m_Model->Filter());
    ShowStatus(m_SourceBox->ReadingText(), false);
}

// The rows and the count are separate questions to the reader; a count arriving after the rows
// failed must not cover the problem shown.
void THistoryDialog::ShowCount(qint64 count) {
    if (m_Model->Problem().Empty())
        ShowStatus(tr("%n record(s)", nullptr, static_cast<int>(count)), false);
}

void THistoryDialog::ShowProblem(const TOperatorText& problem) {
    ShowStatus(Q(ComposeText(problem, OperatorTextTranslator())), true);
}

void THistoryDialog::ShowStatus(const QString& text, bool problem) {
    m_StatusIcon->setVisible(problem);
    m_StatusLabel->setText(text);
}

// True means the export was started, not that it succeeded: ShowExported reports the end. False
// means one is already running or no file was chosen.
bool THistoryDialog::ExportCsv() {
    if (m_Exporting)
        return false;
    // What is exported is what the filters say, typed a moment ago too.
    if (m_FilterPause->isActive())
        Reload();
    const QString path = m_ChooseExportFile(this, QDir::homePath() + "/brantwick-history.csv");
    if (path.isEmpty())
        return false;
    // Made at the first export and kept. Connecting inside this branch matters: doing it for each
    // export would run ShowExported several times per result.
    if (!m_Exporter) {
        m_Exporter = new THistoryReader(m_Store.FilePath(), m_DepotUri, this);
        connect(m_Exporter, &THistoryReader::RecordsExported, this, &THistoryDialog::ShowExported);
    }
    m_Exporting = true;
    m_ExportButton->setEnabled(false);
    ShowStatus(tr("Exporting to %1…").arg(path), false);
    // A problem an earlier export met is asked about again.
    m_Exporter->Restart();
    m_Exporter->ExportRecords(m_Model->Origin(), m_Model->Filter(), path);
    return true;
}

// Ends what ExportCsv began. A write problem is tested first and so wins over a read problem;
// without one, an unwritten file is put down to reading. Counts other than 1 are written by the
// operator's locale, 1234 as "1,234" in US English.
void THistoryDialog::ShowExported(const THistoryExport& result) {
    m_Exporting = false;
    m_ExportButton->setEnabled(true);
    if (!result.WriteProblem.isEmpty())
        ShowStatus(tr("%1 cannot be written: %2").arg(result.Path, result.WriteProblem), true);
    else if (!result.Written)
        ShowProblem(result.ReadProblem);
    else
        m_StatusLabel->setText(
            result.Records == 1
                ? tr("Wrote 1 record to %1.").arg(result.Path)
                : tr("Wrote %1 records to %2.")
                      .arg(OperatorLocale().toString(qint64(result.Records)), result.Path));
    // Sent after success and failure alike, and last, so a receiver finds the button enabled and
    // can start another export straight away.
    emit ExportFinished(result.Written);
}
