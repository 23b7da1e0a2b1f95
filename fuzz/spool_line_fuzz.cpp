// A line of a history spool, on arbitrary bytes: read back, it is a record or
// nothing, and a record written out again reads back as the same record.
#include <QJsonDocument>
#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzCheck.h"
#include "history/FieldValues.h"
#include "history/HistorySpool.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray line(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const std::optional<THistoryRecord> record = SpoolRecordOf(line);
    if (!record)
        return 0;
    FUZZ_CHECK(!record->RecordId.empty() && !record->Outcome.empty());
    const QByteArray written = QJsonDocument(ExactRecordJson(*record)).toJson(QJsonDocument::Compact);
    const std::optional<THistoryRecord> again = SpoolRecordOf(written);
    FUZZ_CHECK(again.has_value());
    FUZZ_CHECK(QJsonDocument(ExactRecordJson(*again)).toJson(QJsonDocument::Compact) == written);
    return 0;
}
