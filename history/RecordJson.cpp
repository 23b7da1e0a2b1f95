/*
 * Turns a session record into a history entry, deriving outcome name and exit code, and has
 * HistoryJson print it.
 */
#include "history/RecordJson.h"

#include "history/HistoryFormat.h"

QJsonObject RecordJson(const TSessionRecord& record) {
    THistoryRecord entry;
    entry.Record = record;
    entry.Outcome = OutcomeName(record.Result.Outcome);
    entry.ExitCode = static_cast<int>(ExitCodeFor(record.Result.Outcome));
    return HistoryJson(entry);
}
