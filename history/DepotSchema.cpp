/*
 * Builds the SQL that makes the depot's tables, roles and indexes, and maps a record's fields to
 * the columns of `updates` and back. RecordFields() drives both halves: InDepot tells which fields
 * have a column, and the table, the select list and the row reader walk the fields in the same
 * order. DepotInitStatements holds the schema itself, and DepotInitScript wraps the same
 * statements as text. DepotSelectList and DepotRecordOf have to change together, since a value
 * finds its field by position alone.
 */
#include "history/DepotSchema.h"

#include <QSqlQuery>
#include <QVariant>

#include "history/FieldValues.h"

namespace {

// Any number will do as long as every Brantwick takes the same one.
constexpr qint64 SchemaLockKey = 0x4272616e74;

// `id` and `received_at` belong to the database: the depot's insert names neither, so the sequence
// and now() fill them.
QString Columns() {
    QStringList columns = {"id bigserial PRIMARY KEY"};
    for (const TRecordField& field : RecordFields())
        if (InDepot(field))
            columns << QString("%1 %2").arg(field.Column, field.PostgresType);
    columns << "received_at timestamptz NOT NULL DEFAULT now()";
    return columns.join(", ");
}

} // namespace

// A null PostgresType means the field has no column. Table, insert and reader all ask here, which
// keeps them agreed on what is stored.
bool InDepot(const TRecordField& field) {
    return field.PostgresType != nullptr;
}

QStringList DepotInitStatements() {
    // The statements count on their order and on sharing one transaction. The advisory lock lasts
    // until commit or rollback, and the version check raises before `updates` is touched. In a new
    // depot max(version) is null, so the comparison is not true and the run goes on; a depot at
    // version 4 stops a program at 3.
    QStringList statements = {
        // Two owners meeting an empty database at once queue here.
        QString("SELECT pg_advisory_xact_lock(%1)").arg(SchemaLockKey),
        "SET LOCAL client_min_messages = warning",
        QString("DO $$ BEGIN "
                "IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = '%1') THEN "
                "CREATE ROLE %1 NOLOGIN; END IF; "
                "IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = '%2') THEN "
                "CREATE ROLE %2 NOLOGIN; END IF; END $$")
            .arg(DepotStationRole, DepotReaderRole),
        "CREATE TABLE IF NOT EXISTS brantwick_schema (version integer NOT NULL)",
        QString("DO $$ BEGIN IF (SELECT max(version) FROM brantwick_schema) > %1 THEN "
                "RAISE EXCEPTION 'the depot''s schema is version %, newer than this "
                "program''s %1', (SELECT max(version) FROM brantwick_schema); END IF; END $$")
            .arg(DepotSchemaVersion),
        "CREATE TABLE IF NOT EXISTS updates (" + Columns() + ")"};
    // A column the first schema lacked: added to a depot made by it. Each
    // one added since can hold none.
    for (const TRecordField& field : RecordFields())
        if (InDepot(field) && !QString(field.PostgresType).contains("NOT NULL"))
            statements << QString("ALTER TABLE updates ADD COLUMN IF NOT EXISTS %1 %2")
                              .arg(field.Column, field.PostgresType);
    // Rights are revoked before they are granted, so a right the roles held on these objects from
    // an earlier run does not linger. Stations need USAGE on the sequence because the default of
    // `id` draws from it, and both roles read brantwick_schema because THistoryDepot::Connect
    // checks the version there.
    statements
        << "CREATE INDEX IF NOT EXISTS updates_serial_number ON updates (serial_number, "
           "started_at)"
        << "CREATE INDEX IF NOT EXISTS updates_started_at ON updates (started_at)"
        // What a radio's last good update is found by.
        << "CREATE INDEX IF NOT EXISTS updates_successes ON updates (serial_number, started_at) "
           "WHERE kind = 'update' AND outcome = 'success'"
        // Nobody but the owner and the two roles; stations never change a row.
        << "REVOKE ALL ON updates, brantwick_schema FROM PUBLIC"
        << "REVOKE ALL ON SEQUENCE updates_id_seq FROM PUBLIC"
        << QString("REVOKE ALL ON updates, brantwick_schema FROM %1, %2")
               .arg(DepotStationRole, DepotReaderRole)
        << QString("REVOKE ALL ON SEQUENCE updates_id_seq FROM %1, %2")
               .arg(DepotStationRole, DepotReaderRole)
        << QString("GRANT SELECT, INSERT ON updates TO %1").arg(DepotStationRole)
        << QString("GRANT USAGE ON SEQUENCE updates_id_seq TO %1").arg(DepotStationRole)
        << QString("GRANT SELECT ON updates, brantwick_schema TO %1, %2")
               .arg(DepotStationRole, DepotReaderRole)
        << "DELETE FROM brantwick_schema"
        << QString("INSERT INTO brantwick_schema VALUES (%1)").arg(DepotSchemaVersion);
    return statements;
}

QString DepotInitScript() {
    // ON_ERROR_STOP makes psql quit at the first failure, before COMMIT, so a failed run leaves
    // nothing behind.
    QString script = QString("-- The depot's schema, version %1: run by its owner, once, and "
                             "again after an\n-- upgrade (brantwick-cli depot init does the "
                             "same). It makes the roles\n-- %2 (insert and read) and %3 "
                             "(read); grant one of them to each login.\n\\set ON_ERROR_STOP on\n"
                             "BEGIN;\n")
                         .arg(DepotSchemaVersion)
                         .arg(DepotStationRole, DepotReaderRole);
    for (const QString& statement : DepotInitStatements())
        script += statement + ";\n";
    return script + "COMMIT;\n";
}

QStringList DepotSelectList(const QString& prefix) {
    QStringList columns;
    for (const TRecordField& field : RecordFields()) {
        const QString column =
            prefix.isEmpty() ? QString(field.Column) : prefix + "." + field.Column;
        // A field without a column still takes up a place, as NULL, so the list is as long as
        // RecordFields() and DepotRecordOf can count along it.
        if (!InDepot(field))
            columns << "NULL";
        else if (field.Type == ftTime)
            // Exactly: an epoch plus microseconds, no float between.
            columns << QString("(extract(epoch FROM %1) * 1000000)::bigint").arg(column);
        else if (field.Type == ftEntries)
            columns << column + "::text";
        else
            columns << column;
    }
    return columns;
}

THistoryRecord DepotRecordOf(const QSqlQuery& query, int first) {
    THistoryRecord entry;
    int column = first;
    for (const TRecordField& field : RecordFields()) {
        // The column advances for every field, even one that is then not set; otherwise all later
        // fields would shift. With `first` at 22, the third field is read from column 24.
        const QVariant value = query.value(column++);
        if (field.Set && InDepot(field))
            field.Set(entry, FromSql(field, value));
    }
    return entry;
}
