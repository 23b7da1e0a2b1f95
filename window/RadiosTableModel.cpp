/*
 * Turns history summaries into ready-made table rows and serves them to a view. RadioRowOf does
 * the costly work once per radio: it joins versions, flattens outside text to one line and shares
 * repeated strings through TSharedTexts. The model stores such rows, counts those needing an
 * update, and answers the view's roles from them, formatting only times and the short hash on
 * demand. Clear and Append are the places where rows change, and both tell the view through Qt's
 * begin and end calls.
 */
#include "window/RadiosTableModel.h"

#include <QApplication>
#include <QBrush>
#include <QColor>
#include <QCoreApplication>
#include <QDateTime>
#include <QFont>
#include <QStringList>
#include <QStyle>

#include "qt/Translations.h"
#include "session/SessionTexts.h"

namespace {

// In the dialog's context: to the translator these are the Radios view's texts.
constexpr const char* TranslationContext = "TRadiosDialog";
// Indexed by column number, so the order here must be that of the model's column values. The macro
// only marks the texts for translation; headerData translates them when asked.
constexpr const char* ColumnHeadings[TRadiosTableModel::rcColumnCount] = {
    QT_TRANSLATE_NOOP("TRadiosDialog", "Serial number"),
    QT_TRANSLATE_NOOP("TRadiosDialog", "Needs update"),
    QT_TRANSLATE_NOOP("TRadiosDialog", "Firmware"),
    QT_TRANSLATE_NOOP("TRadiosDialog", "Set SHA-256"),
    QT_TRANSLATE_NOOP("TRadiosDialog", "Versions after"),
    QT_TRANSLATE_NOOP("TRadiosDialog", "Updated"),
    QT_TRANSLATE_NOOP("TRadiosDialog", "Station"),
    QT_TRANSLATE_NOOP("TRadiosDialog", "Technician"),
    QT_TRANSLATE_NOOP("TRadiosDialog", "Last read"),
    QT_TRANSLATE_NOOP("TRadiosDialog", "Read at")};

// The versions a technician compares at a glance; the tooltip has the rest.
struct TMainVersion {
    // Compared with the key of a recorded version line; Name is the text its value is put into.
    const char* Key;
    const char* Name;
};
// The order here is the order in the cell, whatever order the record has.
constexpr TMainVersion MainVersions[] = {
    {"controllerVersion", QT_TRANSLATE_NOOP("TRadiosDialog", "controller %1")},
    {"dspSoftwareVersion", QT_TRANSLATE_NOOP("TRadiosDialog", "DSP %1")},
    {"bootLoadVersion", QT_TRANSLATE_NOOP("TRadiosDialog", "boot %1")},
};

QString Translated(const char* text) {
    return QCoreApplication::translate(TranslationContext, text);
}

// Outside text on one line: a label or a station's name holding a line
// break would break the row's shape.
QString OneLine(QString text) {
    // Control characters become blanks one for one: "Bench\n2" is shown as "Bench 2", and a tab is
    // replaced as well.
    for (QChar& c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = QLatin1Char(' ');
    return text;
}

QString OneLine(const std::string& text) {
    return OneLine(QString::fromStdString(text));
}

QString Composed(const TOperatorText& text) {
    return QString::fromStdString(ComposeText(text, OperatorTextTranslator()));
}

// To the minute in local time, so that the row fits a screen; the tooltip
// has it whole, with its offset from UTC.
QString When(const TRadioRow::TTime& time) {
    // A time that is not known gives an empty cell, not the epoch's date.
    if (!time)
        return {};
    const auto milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(time->time_since_epoch()).count();
    return QDateTime::fromMSecsSinceEpoch(milliseconds).toString("yyyy-MM-dd HH:mm");
}

QString WhenExactly(const TRadioRow::TTime& time) {
    return time ? QString::fromStdString(IsoTime(*time)) : QString();
}

// A radio that needs its update again is seen at once: an amber wash under
// the palette's own text, light enough for either palette, beside the
// warning icon and the word.
const QColor NeedsUpdateWash(255, 170, 0, 64);

} // namespace

// QString copies share one buffer until one is changed, so a thousand rows with the same firmware
// label hold its characters once. The set keeps each text for as long as this object lives, which
// is why texts that rarely repeat, such as serial numbers, are not passed through it.
QString TSharedTexts::Shared(const QString& text) {
    if (text.isEmpty())
        return {};
    const auto found = m_Texts.constFind(text);
    if (found != m_Texts.constEnd())
        return *found;
    m_Texts.insert(text);
    return text;
}

// The last success, the last reading and the unfinished update are independent of each other: a
// radio lacking one leaves those fields empty and still gets its row.
TRadioRow RadioRowOf(const TRadioSummary& radio, TSharedTexts& shared) {
    TRadioRow row;
    row.SerialNumber = OneLine(radio.SerialNumber);
    if (radio.LastSuccess) {
        const TSessionRecord& record = radio.LastSuccess->Record;
        row.Firmware = shared.Shared(OneLine(record.Firmware.Label));
        row.SetSha256 = shared.Shared(OneLine(record.Firmware.SetSha256));
        QStringList main, all;
        // Gives for instance "controller 1.2, DSP 3.4". A version marked as not applicable is left
        // out here but stays in the full list for the tooltip.
        for (const TMainVersion& version : MainVersions)
            for (const TVersionLine& line : record.VersionsAfter)
                if (line.Key == version.Key && line.Value.Id != otNotApplicable)
                    main << Translated(version.Name).arg(OneLine(ComposeText(line.Value)));
        for (const TVersionLine& line : record.VersionsAfter)
            all << Composed(line.Heading) + ": " + OneLine(Composed(line.Value));
        row.MainVersions = shared.Shared(main.join(", "));
        row.AllVersions = shared.Shared(all.join('\n'));
        row.UpdatedAt = record.StartedAt;
        row.UpdatedAtStation = shared.Shared(OneLine(record.Station));
        row.Technician = shared.Shared(OneLine(record.Operator));
    }
    if (radio.LastReading) {
        row.ReadAt = radio.LastReading->Record.StartedAt;
        row.ReadAtStation = shared.Shared(OneLine(radio.LastReading->Record.Station));
    }
    if (radio.Unfinished) {
        const THistoryRecord& update = *radio.Unfinished;
        const QString outcome = OneLine(update.Outcome);
        const QString station = OneLine(update.Record.Station);
        const QString when = When(update.Record.StartedAt);
        const QString exactly = WhenExactly(update.Record.StartedAt);
        // The values are inserted by one arg call, so a percent sign and digit in a station's name
        // is not taken for a marker.
        row.Unfinished = Translated(QT_TRANSLATE_NOOP("TRadiosDialog", "yes: %1 at %2, %3"))
                             .arg(outcome, station, when);
        row.UnfinishedDetails =
            Translated(QT_TRANSLATE_NOOP("TRadiosDialog",
                                         "The update of %1 at %2 by %3 did not finish: %4\n%5"))
                .arg(exactly, station, OneLine(update.Record.Operator), outcome,
                     OneLine(ComposeText(update.Record.Result.Message)));
    }
    return row;
}

// The icon is fetched once because data() returns it for many cells; the application object must
// exist by then, as the style comes from it.
TRadiosTableModel::TRadiosTableModel(QObject* parent)
    : QAbstractTableModel(parent),
      m_NeedsUpdateIcon(QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning)) {}

void TRadiosTableModel::Clear() {
    beginResetModel();
    m_Rows.clear();
    // clear() alone would keep the memory of the largest answer so far.
    m_Rows.shrink_to_fit();
    m_NeedingUpdate = 0;
    endResetModel();
}

void TRadiosTableModel::Append(std::vector<TRadioRow> rows) {
    // Qt wants the first and last new row, both included, and an empty batch has no last one. With
    // 200 rows present, 50 more are announced as 200 to 249.
    if (rows.empty())
        return;
    const int first = rowCount();
    beginInsertRows(QModelIndex(), first, first + static_cast<int>(rows.size()) - 1);
    for (TRadioRow& row : rows) {
        // Counted before the move, while the row still has its contents.
        m_NeedingUpdate += row.NeedsUpdate();
        m_Rows.push_back(std::move(row));
    }
    endInsertRows();
}

int TRadiosTableModel::rowCount(const QModelIndex& parent) const {
    // A table's cells have no children, so a valid parent has no rows; the same holds for columns.
    return parent.isValid() ? 0 : static_cast<int>(m_Rows.size());
}

int TRadiosTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rcColumnCount;
}

QVariant TRadiosTableModel::Text(const TRadioRow& row, int column) const {
    switch (column) {
    case rcSerialNumber:
        return row.SerialNumber;
    case rcFirmware:
        return row.Firmware;
    case rcSetSha256:
        // The cell has only the leading digits; the tooltip shows the whole hash.
        return row.SetSha256.left(ShortSha256Digits);
    case rcVersionsAfter:
        return row.MainVersions;
    case rcUpdatedAt:
        return When(row.UpdatedAt);
    case rcUpdatedAtStation:
        return row.UpdatedAtStation;
    case rcTechnician:
        return row.Technician;
    case rcReadAt:
        return When(row.ReadAt);
    case rcReadAtStation:
        return row.ReadAtStation;
    case rcNeedsUpdate:
        return row.Unfinished;
    }
    return {};
}

QVariant TRadiosTableModel::ToolTip(const TRadioRow& row, int column) const {
    switch (column) {
    case rcFirmware:
    case rcSetSha256:
        // Both columns share one tooltip, whose point is the full hash; without a hash there is
        // none.
        if (row.SetSha256.isEmpty())
            return {};
        return Translated(QT_TRANSLATE_NOOP("TRadiosDialog", "%1\nSet SHA-256 %2"))
            .arg(row.Firmware, row.SetSha256);
    case rcVersionsAfter:
        return row.AllVersions.isEmpty() ? QVariant() : QVariant(row.AllVersions);
    case rcSerialNumber:
    // The serial number and the update column carry the details because they are also the two with
    // the warning icon.
    case rcNeedsUpdate:
        return row.NeedsUpdate() ? QVariant(row.UnfinishedDetails) : QVariant();
    case rcUpdatedAt:
        return WhenExactly(row.UpdatedAt);
    case rcReadAt:
        return WhenExactly(row.ReadAt);
    }
    return {};
}

QVariant TRadiosTableModel::data(const QModelIndex& index, int role) const {
    // Checked before m_Rows is indexed, so an index past the end gets an empty answer.
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= rcColumnCount)
        return {};
    const TRadioRow& row = m_Rows[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return Text(row, index.column());
    case Qt::ToolTipRole:
        return ToolTip(row, index.column());
    case Qt::DecorationRole:
        if (row.NeedsUpdate() &&
            (index.column() == rcSerialNumber || index.column() == rcNeedsUpdate))
            return m_NeedsUpdateIcon;
        return {};
    case Qt::BackgroundRole:
        // Not limited to a column, so the wash covers the whole row.
        return row.NeedsUpdate() ? QVariant(QBrush(NeedsUpdateWash)) : QVariant();
    case Qt::FontRole:
        if (row.NeedsUpdate() && index.column() == rcNeedsUpdate) {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        return {};
    // Given for every cell of such a row, so a screen reader learns what the colour and icon show
    // to the eye.
    case Qt::AccessibleDescriptionRole:
        return row.NeedsUpdate() ? QVariant(row.UnfinishedDetails) : QVariant();
    }
    return {};
}

QVariant TRadiosTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // The base class numbers the rows from 1 in the vertical header and answers the other roles.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (section < 0 || section >= rcColumnCount)
        return {};
    return Translated(ColumnHeadings[section]);
}
