/*
 * Lists radios from a history source in a table, narrowed by a serial number and a check box. Any
 * change of source or filter ends in Reload, which empties the table and asks the reader anew; the
 * answer arrives in batches through TakeRows, or as a problem through ShowProblem. The status line
 * follows the same path, from reading to a growing count to the final count or the problem.
 * m_FittedRows belongs to one such round and has to start again at 0 with it.
 */
#include "window/RadiosDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include "qt/Translations.h"
#include "window/ControlNames.h"
#include "window/HistoryViewParts.h"
#include "window/HistoryDialog.h"
#include "window/HistorySourceBox.h"
#include "window/ScreenFit.h"

namespace {

// Rows enough to size the columns by: the table measures up to a thousand.
constexpr int ColumnFitRows = 1000;

} // namespace

TRadiosDialog::TRadiosDialog(const QString& filePath, const QString& depotUri, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(tr("Radios"));
    m_Reader = new THistoryReader(filePath, depotUri, this);
    auto* layout = new QVBoxLayout(this);

    auto* sourceRow = new QHBoxLayout;
    m_SourceBox = new THistorySourceBox(depotUri, this);
    auto* sourceLabel = new QLabel(tr("S&ource:"), this);
    // The buddy makes the label's underlined letter move the keyboard focus to the box.
    sourceLabel->setBuddy(m_SourceBox);
    sourceRow->addWidget(sourceLabel);
    sourceRow->addWidget(m_SourceBox);
    sourceRow->addStretch(1);
    layout->addLayout(sourceRow);

    auto* filterRow = new QHBoxLayout;
    m_SerialFilterEdit = new QLineEdit(this);
    m_SerialFilterEdit->setObjectName(ControlName::SerialFilter);
    m_SerialFilterEdit->setPlaceholderText(tr("all radios"));
    m_SerialFilterEdit->setToolTip(
        tr("A whole serial number or a part of one, with or without dashes, in either case"));
    m_SerialFilterEdit->setClearButtonEnabled(true);
    auto* filterLabel = new QLabel(tr("&Serial number:"), this);
    filterLabel->setBuddy(m_SerialFilterEdit);
    m_NeedsUpdateOnly = new QCheckBox(tr("&Needs update only"), this);
    m_NeedsUpdateOnly->setObjectName(ControlName::NeedsUpdateOnly);
    m_NeedsUpdateOnly->setToolTip(
        tr("Only radios whose last update began its download and did not finish"));
    filterRow->addWidget(filterLabel);
    filterRow->addWidget(m_SerialFilterEdit, 1);
    filterRow->addWidget(m_NeedsUpdateOnly);
    layout->addLayout(filterRow);

    m_Model = new TRadiosTableModel(this);
    m_RadioTable = AddRowTable(*this, *layout, ControlName::RadiosTable, tr("Radios"));
    m_RadioTable->setModel(m_Model);
    const TStatusLine status = AddStatusLine(*this, *layout, ControlName::RadiosStatus);
    m_StatusIcon = status.Icon;
    m_StatusLabel = status.Text;

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // Enter in the filter applies it; with a default button it would also
    // close the dialog.
    for (QAbstractButton* button : buttons->buttons())
        if (auto* push = qobject_cast<QPushButton*>(button))
            push->setAutoDefault(false);
    layout->addWidget(buttons);

    m_FilterPause = new QTimer(this);
    m_FilterPause->setObjectName(ControlName::SerialFilterPause);
    m_FilterPause->setSingleShot(true);
    m_FilterPause->setInterval(HistoryFilterPauseMs);
    connect(m_FilterPause, &QTimer::timeout, this, &TRadiosDialog::Reload);
    // Starting a running timer begins its interval again, so the reading waits until typing has
    // paused. The empty qOverload picks the start() without arguments, which keeps the interval
    // set above.
    connect(m_SerialFilterEdit, &QLineEdit::textChanged, m_FilterPause,
            qOverload<>(&QTimer::start));
    connect(m_SerialFilterEdit, &QLineEdit::returnPressed, this, &TRadiosDialog::Reload);
    connect(m_NeedsUpdateOnly, &QCheckBox::toggled, this, &TRadiosDialog::Reload);
    connect(m_SourceBox, &THistorySourceBox::OriginChanged, this, &TRadiosDialog::Reload);
    connect(m_Reader, &THistoryReader::RadiosRead, this, &TRadiosDialog::TakeRows);
    // The question is ignored because this dialog asks the reader for radios only.
    connect(m_Reader, &THistoryReader::Failed, this,
            [this](THistoryQuestion, const TOperatorText& problem) { ShowProblem(problem); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    resize(FittedToScreen(QSize(1560, 600), this));
    // Last, because it uses the widgets, the model and the timer, and its answer needs the
    // connections above.
    Reload();
}

void TRadiosDialog::Reload() {
    // Enter, the check box or the source can get here while the pause still runs; left running, it
    // would start the same reading a second time.
    m_FilterPause->stop();
    m_Reader->Restart();
    m_Model->Clear();
    // Lets the first batch of the new answer fit the columns again.
    m_FittedRows = 0;
    TRadioFilter filter;
    // Trimmed, so a serial number pasted with blanks around it still matches, and blanks alone act
    // as an empty filter.
    filter.SerialNumber = m_SerialFilterEdit->text().trimmed().toStdString();
    filter.NeedsUpdateOnly = m_NeedsUpdateOnly->isChecked();
    m_Reader->ReadRadios(m_SourceBox->Origin(), filter);
    m_StatusIcon->hide();
    m_StatusLabel->setText(m_SourceBox->ReadingText());
}

QString TRadiosDialog::CountText() const {
    QString text = tr("%n radio(s)", nullptr, m_Model->rowCount());
    // Reads like "12 radio(s), 3 needing an update"; the second part is left out at zero. Qt puts
    // the number in for %n and picks the plural form from the translation.
    if (m_Model->NeedingUpdate() > 0)
        text += tr(", %n needing an update", nullptr, m_Model->NeedingUpdate());
    return text;
}

void TRadiosDialog::TakeRows(const std::vector<TRadioRow>& rows, bool last) {
    m_Model->Append(rows);
    // Fitted to the first rows as they show, and once more when there are
    // enough to measure (or all came): measuring at every batch would cost
    // more as the table grows, and move the columns under the pointer.
    const int rowsNow = m_Model->rowCount();
    // With batches of 400 the columns are fitted at 400, not at 800, and again at 1200; after that
    // m_FittedRows is past the limit and they stay put. If 800 were all, the last batch would
    // cause the second fitting. An answer without rows fits nothing.
    if ((m_FittedRows == 0 && rowsNow > 0) ||
        (m_FittedRows > 0 && m_FittedRows < ColumnFitRows && (rowsNow >= ColumnFitRows || last))) {
        m_RadioTable->resizeColumnsToContents();
        m_FittedRows = rowsNow;
    }
    m_StatusLabel->setText(last ? CountText()
                                : tr("%1 %2 so far").arg(m_SourceBox->ReadingText(), CountText()));
}

void TRadiosDialog::ShowProblem(const TOperatorText& problem) {
    m_StatusIcon->show();
    QString text = QString::fromStdString(ComposeText(problem, OperatorTextTranslator()));
    // Rows that came before the failure stay in the table, and the count tells how many the
    // operator is looking at. The icon stays until the next Reload hides it.
    if (m_Model->rowCount() > 0)
        text = tr("%1 (%2 shown)").arg(text, CountText());
    m_StatusLabel->setText(text);
}
