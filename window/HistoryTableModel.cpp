/*
 * Keeps history rows as ready display texts and grows them a page at a time. SetFilter empties the
 * table and asks for the first page; after that the view drives it through canFetchMore and
 * fetchMore as it scrolls. Answers come from the reader to TakePage or TakeFailure. m_Asked marks
 * a page under way, m_After where the next one starts, and m_AtEnd stops the asking.
 */
#include "window/HistoryTableModel.h"

#include <QCoreApplication>
#include <algorithm>

#include "qt/Translations.h"

namespace {

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// In the dialog's context: to the translator these are the dialog's texts,
// and they keep the translations they had there.
constexpr const char* TranslationContext = "THistoryDialog";
// Only marked for translation here; DialogText looks them up at each request. Their order must be
// that of the column enum and of the cells built in TakePage.
constexpr const char* ColumnHeadings[THistoryTableModel::hcColumnCount] = {
    QT_TRANSLATE_NOOP("THistoryDialog", "Started"),
    QT_TRANSLATE_NOOP("THistoryDialog", "Kind"),
    QT_TRANSLATE_NOOP("THistoryDialog", "Serial number"),
    QT_TRANSLATE_NOOP("THistoryDialog", "Outcome"),
    QT_TRANSLATE_NOOP("THistoryDialog", "Port"),
    QT_TRANSLATE_NOOP("THistoryDialog", "Firmware"),
    QT_TRANSLATE_NOOP("THistoryDialog", "Seconds"),
    QT_TRANSLATE_NOOP("THistoryDialog", "Operator"),
    QT_TRANSLATE_NOOP("THistoryDialog", "Station"),
    QT_TRANSLATE_NOOP("THistoryDialog", "Text")};
constexpr const char* ReadoutKind = QT_TRANSLATE_NOOP("THistoryDialog", "readout");
constexpr const char* UpdateKind = QT_TRANSLATE_NOOP("THistoryDialog", "update");

QString DialogText(const char* text) {
    return QCoreApplication::translate(TranslationContext, text);
}

} // namespace

// A page of 0 rows could never be found short, so the end would never be reached; hence at least
// 1.
THistoryTableModel::THistoryTableModel(THistoryReader& reader, int pageRows, QObject* parent)
    : QAbstractTableModel(parent), m_Reader(reader), m_PageRows(std::max(pageRows, 1)) {
    connect(&m_Reader, &THistoryReader::RecordsRead, this, &THistoryTableModel::TakePage);
    connect(&m_Reader, &THistoryReader::Failed, this, &THistoryTableModel::TakeFailure);
}

// Needs the reader restarted first: m_Asked is set again here, so a page still on its way for the
// old filter would be taken as the first of the new one.
void THistoryTableModel::SetFilter(THistoryOrigin origin, const THistoryFilter& filter) {
    beginResetModel();
    m_Origin = origin;
    m_Filter = filter;
    m_Filter.Limit = 0;
    m_Filter.After.reset();
    m_Rows.clear();
    m_Rows.shrink_to_fit();
    m_After.reset();
    m_AtEnd = false;
    m_Problem = {};
    endResetModel();
    AskForPage();
}

void THistoryTableModel::AskForPage() {
    THistoryFilter page = m_Filter;
    page.Limit = m_PageRows;
    page.After = m_After;
    m_Asked = true;
    m_Reader.ReadRecords(m_Origin, page);
}

void THistoryTableModel::TakePage(const THistoryPage& page) {
    if (!m_Asked)
        return;
    m_Asked = false;
    const bool first = !m_After;
    // A short page ends the history. With 100 rows a page, 250 records come as 100, 100 and 50;
    // 200 records need a third, empty page to show the end.
    m_AtEnd = static_cast<int>(page.Records.size()) < m_PageRows;
    if (page.Last)
        m_After = page.Last;
    if (!page.Records.empty()) {
        const QString readout = DialogText(ReadoutKind), update = DialogText(UpdateKind);
        const int firstRow = rowCount();
        // The range is inclusive: 100 records after 100 rows are announced as 100 to 199. An empty
        // page has no valid range and is skipped.
        beginInsertRows(QModelIndex(), firstRow,
                        firstRow + static_cast<int>(page.Records.size()) - 1);
        for (const THistoryRecord& entry : page.Records) {
            const TSessionRecord& record = entry.Record;
            m_Rows.push_back(TCells{
                Q(IsoTime(record.StartedAt)), record.Kind == skReadout ? readout : update,
                Q(record.SerialNumber()), Q(entry.Outcome), Q(record.Port),
                // A readout sends no firmware: "unidentified set" would say
                // one was sent.
                record.Kind == skReadout && record.Firmware.Label.empty() &&
                        record.Firmware.SetSha256.empty()
                    ? QString()
                    : Q(ComposeText(record.Firmware.DisplayText(), OperatorTextTranslator())),
                record.Ended ? QString::number(record.DurationSeconds(), 'f', 1) : QString(),
                Q(record.Operator), Q(record.Station), Q(ComposeText(record.Result.Message))});
        }
        endInsertRows();
    }
    emit PageRead(first);
}

void THistoryTableModel::TakeFailure(THistoryQuestion question, const TOperatorText& problem) {
    // The signal is shared with the reader's other questions, so a failed count must not end the
    // paging.
    if (question != hqRecords || !m_Asked)
        return;
    m_Asked = false;
    m_Problem = problem;
    // A page that failed is not asked for again and again as the view
    // scrolls: the operator sees the problem, and a new filter starts over.
    m_AtEnd = true;
    emit ReadFailed();
}

int THistoryTableModel::rowCount(const QModelIndex& parent) const {
    // The table is flat: only the invalid root index has rows.
    return parent.isValid() ? 0 : static_cast<int>(m_Rows.size());
}

int THistoryTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : hcColumnCount;
}

QVariant THistoryTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= hcColumnCount)
        return {};
    if (role == Qt::DisplayRole)
        return m_Rows[size_t(index.row())][size_t(index.column())];
    if (role == Qt::TextAlignmentRole && index.column() == hcSeconds)
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant THistoryTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (section < 0 || section >= hcColumnCount)
        return {};
    return DialogText(ColumnHeadings[section]);
}

bool THistoryTableModel::canFetchMore(const QModelIndex& parent) const {
    // Refusing while a page is under way keeps a scrolling view from requesting the same one
    // twice, since m_After moves only when it arrives.
    return !parent.isValid() && !m_AtEnd && !m_Asked;
}

void THistoryTableModel::fetchMore(const QModelIndex& parent) {
    if (canFetchMore(parent))
        AskForPage();
}
