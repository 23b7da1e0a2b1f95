#pragma once
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <optional>
#include <string>

#include "history/HistoryFile.h"

// The questions both stores answer, as SQL each of them runs: the file's
// SQLite and the depot's PostgreSQL differ only in how a time is kept.
enum TSqlDialect { sdSqlite, sdPostgres };

// " AND ..." for `filter`'s choices, its values appended in order; the
// position (the next page) included.
void AddRecordFilter(TSqlDialect dialect, const THistoryFilter& filter, QString& text,
                     QVariantList& values);

// The radios, by serial number: the serial, then `selectList(prefix)` for
// each of the three records (prefixes "s", "r", "un"), each with its row id
// last, so a missing one reads as a null id.
QString RadiosQuery(TSqlDialect dialect, const TRadioFilter& filter,
                    const std::function<QStringList(const QString& prefix)>& selectList,
                    QVariantList& values);
