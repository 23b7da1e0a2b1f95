/*
 * Builds the SQL that both stores run: conditions to append to a query over records, and a whole
 * statement that sums up each radio. Filter values are not put into the text but bound to its "?"
 * marks, so each value must be appended in the order its mark appears. The small helpers at the
 * top hide how the two dialects name and write a time.
 */
#include "history/HistoryQuery.h"

#include <algorithm>

#include "session/SerialNumber.h"

namespace {

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

int64_t Microseconds(std::chrono::system_clock::time_point time) {
    return std::chrono::duration_cast<std::chrono::microseconds>(time.time_since_epoch()).count();
}

// The column a time is ordered and compared by.
QString TimeColumn(TSqlDialect dialect, const QString& table = QString()) {
    // The prefix is needed where the updates table is joined under several aliases: "u" gives
    // "u.started_us" in SQLite.
    const QString prefix = table.isEmpty() ? QString() : table + ".";
    return prefix + (dialect == sdSqlite ? "started_us" : "started_at");
}

// A time's place: the file keeps microseconds; the depot a timestamp, made
// from microseconds exactly (within what a double holds for any year 1-9999).
QString TimePlace(TSqlDialect dialect) {
    return dialect == sdSqlite ? "?"
                               : "(to_timestamp(0) + CAST(? AS bigint) * interval '1 microsecond')";
}

// A time outside the range is moved to its nearest end, not refused.
qint64 ClampedMicroseconds(int64_t microseconds) {
    // Years 1 and 9999, beyond which a timestamp has no need to go.
    constexpr int64_t First = -62135596800LL * 1000000;
    constexpr int64_t Last = 253402300799LL * 1000000;
    return std::clamp(microseconds, First, Last);
}

// A whole serial number is compared for equality in its normal form. Other text is compared just
// as typed, or, when `part` is set, looked for anywhere in the serial number.
void AddSerial(const std::string& typed, bool part, const QString& column, QString& text,
               QVariantList& values) {
    const std::optional<std::string> whole = WholeSerialNumber(typed);
    if (whole || !part) {
        text += " AND " + column + " = ?";
        values << Q(whole ? *whole : typed);
        return;
    }
    QString pattern = Q(SerialSearchText(typed));
    // The backslash is escaped first, or those added for "%" and "_" would be doubled in turn. A
    // search text of A_1 ends as %A\_1%, where the underscore matches only itself.
    pattern.replace("\\", "\\\\").replace("%", "\\%").replace("_", "\\_");
    // The column is upper-cased and stripped of dashes, so the search text must have that form
    // too. SQLite has no escape character for LIKE unless one is named.
    text += " AND replace(upper(" + column + "), '-', '') LIKE ? ESCAPE '\\'";
    values << "%" + pattern + "%";
}

// An update that may have left the radio half-written.
const char UnfinishedCondition[] =
    "u.kind = 'update' AND u.outcome NOT IN ('success', 'in-progress') AND "
    "u.download_began IS NOT FALSE";

} // namespace

// Each piece starts with " AND ", so `text` must already hold a WHERE condition.
void AddRecordFilter(TSqlDialect dialect, const THistoryFilter& filter, QString& text,
                     QVariantList& values) {
    if (!filter.SerialNumber.empty())
        AddSerial(filter.SerialNumber, filter.SerialPart, "serial_number", text, values);
    if (!filter.Kind.empty()) {
        text += " AND kind = ?";
        values << Q(filter.Kind);
    }
    if (filter.Since) {
        text += " AND " + TimeColumn(dialect) + " >= " + TimePlace(dialect);
        values << ClampedMicroseconds(Microseconds(*filter.Since));
    }
    if (!filter.Outcome.empty()) {
        text += " AND outcome = ?";
        values << Q(filter.Outcome);
    }
    // The id settles equal times: after (100, 7) come (100, 6) and (99, 12), but not (100, 8).
    // Pages join up only if the caller orders by time and id, both descending.
    if (filter.After) {
        // A row value: the index is walked from there.
        text += QString(" AND (%1, id) < (%2, ?)").arg(TimeColumn(dialect), TimePlace(dialect));
        values << qint64(filter.After->StartedUs) << qint64(filter.After->RowId);
    }
}

// First come the distinct serial numbers, then for each the ids of its newest success and newest
// record, then the rows themselves. Left joins keep a radio that lacks one of them. The only "?"
// marks are those of the serial number's condition.
QString RadiosQuery(TSqlDialect dialect, const TRadioFilter& filter,
                    const std::function<QStringList(const QString& prefix)>& selectList,
                    QVariantList& values) {
    const QString time = TimeColumn(dialect, "u");
    QString radios = "SELECT DISTINCT serial_number FROM updates WHERE serial_number <> ''";
    if (!filter.SerialNumber.empty())
        AddSerial(filter.SerialNumber, true, "serial_number", radios, values);
    // The closing bracket ends the subquery that each use of this tail has opened.
    const QString newest = QString(" ORDER BY %1 DESC, u.id DESC LIMIT 1)").arg(time);
    // The unfinished update must come after the success by (time, id), or there must be no
    // success: with a success at (100, 4), a failure at (100, 5) counts and one at (90, 9) does
    // not. A null download_began counts as begun, through IS NOT FALSE.
    QString text =
        "WITH radios AS (" + radios +
        "), picks AS (SELECT r.serial_number, "
        "(SELECT u.id FROM updates u WHERE u.serial_number = r.serial_number AND u.kind = "
        "'update' AND u.outcome = 'success'" +
        newest +
        " AS success_id, "
        "(SELECT u.id FROM updates u WHERE u.serial_number = r.serial_number" +
        newest + " AS reading_id FROM radios r) " + "SELECT p.serial_number, " +
        (selectList("s") << "s.id").join(", ") + ", " + (selectList("r") << "r.id").join(", ") +
        ", " + (selectList("un") << "un.id").join(", ") +
        " FROM picks p LEFT JOIN updates s ON s.id = p.success_id "
        "LEFT JOIN updates r ON r.id = p.reading_id "
        "LEFT JOIN updates un ON un.id = (SELECT u.id FROM updates u WHERE u.serial_number = "
        "p.serial_number AND " +
        UnfinishedCondition +
        QString(" AND (s.id IS NULL OR (%1, u.id) > (%2, s.id))")
            .arg(time, TimeColumn(dialect, "s")) +
        newest;
    if (filter.NeedsUpdateOnly)
        text += " WHERE un.id IS NOT NULL";
    return text + " ORDER BY p.serial_number";
}
