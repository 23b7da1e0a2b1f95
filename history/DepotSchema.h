#pragma once
#include <QString>
#include <QStringList>

#include "session/RecordFields.h"

class QSqlQuery;

// The depot's schema, made and migrated by its owner alone (`depot init`, or
// the same script run by hand): table `updates`, its version in
// `brantwick_schema`, and the two roles a DBA grants to logins.
inline constexpr int DepotSchemaVersion = 3;
// May insert records and read them: nothing else, not even its own rows
// changed, so no station can touch another's.
inline constexpr char DepotStationRole[] = "brantwick_station";
// May read.
inline constexpr char DepotReaderRole[] = "brantwick_reader";

// The script as statements, each run on its own, in one transaction.
QStringList DepotInitStatements();
// The same as one file a DBA runs with psql, transaction included.
QString DepotInitScript();

bool InDepot(const TRecordField& field);
// What a depot row is read by: every field's column as FromSql takes it
// (times as microseconds, entries as text), `prefix` naming the table.
QStringList DepotSelectList(const QString& prefix = QString());
// The record from `query`'s columns from `first` on, in DepotSelectList's order.
THistoryRecord DepotRecordOf(const QSqlQuery& query, int first = 0);
