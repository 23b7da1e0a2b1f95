/*
 * Copies history records into a shared PostgreSQL database through Qt's QPSQL driver. The address
 * is parsed from a URI; the depot object registers a named Qt connection for it, and sending opens
 * that connection when needed and keeps it for later batches. Opening also creates missing tables
 * and checks the schema version. A batch goes in one transaction, so it arrives whole or not at
 * all, and a record id already present is skipped.
 */
#include "qt/HistoryDepot.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QUrlQuery>
#include <QVariant>
#include <atomic>
#include <unistd.h>

#include "qt/HistoryFormat.h"
#include "qt/HistoryStore.h"

namespace {

// Qt keeps connections in one process-wide registry by name, and adding a name twice replaces the
// first, so each depot takes its own number.
std::atomic<int> ConnectionCount{0};

// Any number will do as long as every Brantwick takes the same one.
constexpr qint64 SchemaLockKey = 0x4272616e74;

// Run in this order at each connect. IF NOT EXISTS lets them run again on a filled database, but a
// column changed here does not reach a table that already exists.
const char* const CreateSchema[] = {
    "CREATE TABLE IF NOT EXISTS brantwick_schema (version integer NOT NULL)",
    R"(CREATE TABLE IF NOT EXISTS updates (
         id bigserial PRIMARY KEY,
         record_id text NOT NULL UNIQUE,
         kind text NOT NULL,
         station text NOT NULL,
         operator text NOT NULL,
         pid bigint NOT NULL,
         port text NOT NULL,
         device text NOT NULL,
         boot_update boolean NOT NULL,
         serial_number text NOT NULL,
         versions_before jsonb,
         versions_after jsonb,
         after_reading text NOT NULL,
         adapter text NOT NULL,
         firmware_label text NOT NULL,
         set_sha256 text NOT NULL,
         image_sha256 jsonb,
         started_at timestamptz NOT NULL,
         ended_at timestamptz,
         duration_seconds double precision,
         outcome text NOT NULL,
         exit_code integer,
         text text NOT NULL,
         received_at timestamptz NOT NULL DEFAULT now()))",
    "CREATE INDEX IF NOT EXISTS updates_serial_number ON updates (serial_number, started_at)",
    "CREATE INDEX IF NOT EXISTS updates_started_at ON updates (started_at)",
};

// Send() binds its values in the order of these columns: change both together. The jsonb and
// timestamptz values are bound as text and cast by the server. ON CONFLICT lets a record be sent
// again, as after a commit whose answer was lost.
const char* const Insert = R"(INSERT INTO updates (record_id, kind, station, operator, pid,
    port, device, boot_update, serial_number, versions_before, versions_after, after_reading,
    adapter, firmware_label, set_sha256, image_sha256, started_at, ended_at, duration_seconds,
    outcome, exit_code, text)
  VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, CAST(? AS jsonb), CAST(? AS jsonb), ?, ?, ?, ?,
    CAST(? AS jsonb), CAST(? AS timestamptz), CAST(? AS timestamptz), ?, ?, ?, ?)
  ON CONFLICT (record_id) DO NOTHING)";

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// UTC to the millisecond: the database shows it in its own zone.
QString TimestampText(std::chrono::system_clock::time_point time) {
    // 1700000000123 ms gives 2023-11-14T22:13:20.123Z; the Z keeps the server from reading it in
    // the session's zone.
    const qint64 ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs);
}

// A libpq keyword's value, quoted as a connection string wants it.
QString Quoted(QString value) {
    // Backslashes go first, or the ones put before quotes would be doubled in turn: a'b becomes
    // 'a\'b'.
    value.replace(QLatin1String("\\"), QLatin1String("\\\\"));
    value.replace(QLatin1String("'"), QLatin1String("\\'"));
    return QLatin1Char('\'') + value + QLatin1Char('\'');
}

} // namespace

std::optional<TDepotAddress> ParseDepotUri(const QString& uri, TOperatorText& problem) {
    const QUrl url(uri.trimmed(), QUrl::StrictMode);
    const QUrlQuery query(url);
    const auto refuse = [&](const TOperatorText& why) {
        problem = Text(otDepotUnusable, {why});
        return std::nullopt;
    };
    if (!url.isValid() || (url.scheme() != "postgresql" && url.scheme() != "postgres"))
        return refuse(Text(otDepotNotPostgres));
    if (!url.password().isEmpty() || query.hasQueryItem("password"))
        return refuse(Text(otDepotHoldsPassword));
    TDepotAddress address;
    address.Host = url.host();
    address.Port = url.port(-1);
    address.UserName = url.userName();
    address.DatabaseName = url.path().mid(1);
    bool timeoutGiven = false;
    QStringList options;
    static const QRegularExpression keyword("^[a-z_]+$");
    // These items are read after the URI's own parts, so a host, port, user or dbname given here
    // wins. The rest become driver options: sslmode=require turns into sslmode='require'.
    // Semicolons are refused because they separate the options in the joined list.
    for (const auto& [key, value] : query.queryItems(QUrl::FullyDecoded)) {
        if (key == "host")
            address.Host = value;
        else if (key == "port")
            address.Port = value.toInt();
        else if (key == "user")
            address.UserName = value;
        else if (key == "dbname")
            address.DatabaseName = value;
        else if (!keyword.match(key).hasMatch() || value.contains(QLatin1Char(';')))
            return refuse(Text(otDepotOptionRefused, {key.toStdString()}));
        else {
            timeoutGiven |= key == "connect_timeout";
            options << key + "=" + Quoted(value);
        }
    }
    // Without a limit, an unreachable host could hold up Send() for as long as the system keeps
    // trying.
    if (!timeoutGiven)
        options << QString("connect_timeout=%1").arg(DepotConnectTimeoutSeconds);
    address.Options = options.join(QLatin1Char(';'));
    return address;
}

THistoryDepot::THistoryDepot(TDepotAddress address)
    : m_Address(std::move(address)),
      m_Connection(QString("brantwick-depot-%1-%2").arg(::getpid()).arg(ConnectionCount++)) {
    // Without the driver nothing is registered, and Connect() reports that from the invalid handle
    // it finds.
    if (QSqlDatabase::isDriverAvailable("QPSQL"))
        QSqlDatabase::addDatabase("QPSQL", m_Connection);
}

THistoryDepot::~THistoryDepot() {
    {
        // The handle has to be gone before removeDatabase(), which warns about a connection still
        // in use; hence the inner block.
        QSqlDatabase database = QSqlDatabase::database(m_Connection, false);
        database.close();
    }
    QSqlDatabase::removeDatabase(m_Connection);
}

// Opens the connection and readies the schema in one transaction. m_Connected is set only after
// the commit; a failure on the way rolls back and closes, so the next try starts afresh.
bool THistoryDepot::Connect(TOperatorText& error) {
    QSqlDatabase database = QSqlDatabase::database(m_Connection, false);
    if (!database.isValid()) {
        error = Text(otNoPostgresDriver);
        return false;
    }
    database.setHostName(m_Address.Host);
    database.setPort(m_Address.Port);
    database.setDatabaseName(m_Address.DatabaseName);
    database.setUserName(m_Address.UserName);
    database.setConnectOptions(m_Address.Options);
    if (!database.open()) {
        error = Verbatim(database.lastError().text().toStdString());
        return false;
    }
    QSqlQuery query(database);
    const auto fail = [&] {
        error = Verbatim(query.lastError().text().toStdString());
        database.rollback();
        database.close();
        return false;
    };
    // Several stations may meet an empty database at once.
    if (!database.transaction() ||
        !query.exec(QString("SELECT pg_advisory_xact_lock(%1)").arg(SchemaLockKey)) ||
        // "already exists, skipping" is no news to an operator.
        !query.exec("SET LOCAL client_min_messages = warning"))
        return fail();
    // The advisory lock lasts until commit or rollback, so a second station waits for it and then
    // finds the tables made.
    for (const char* statement : CreateSchema)
        if (!query.exec(statement))
            return fail();
    // max() returns one row even for an empty table, with null in it: that is a new database, and
    // it gets this version. An equal or lower version is accepted as it stands, a higher one
    // refused.
    if (!query.exec("SELECT max(version) FROM brantwick_schema") || !query.next())
        return fail();
    if (query.value(0).isNull()) {
        if (!query.exec(
                QString("INSERT INTO brantwick_schema VALUES (%1)").arg(DepotSchemaVersion)))
            return fail();
    } else if (query.value(0).toInt() > DepotSchemaVersion) {
        error = Text(otDepotSchemaLater, {query.value(0).toString().toStdString()});
        database.rollback();
        database.close();
        return false;
    }
    if (!database.commit())
        return fail();
    m_Connected = true;
    return true;
}

// Closes the connection but leaves it registered, so Connect() can open it again.
void THistoryDepot::Disconnect() {
    QSqlDatabase database = QSqlDatabase::database(m_Connection, false);
    database.close();
    m_Connected = false;
}

// True means the whole batch is committed. A failure on a kept connection, whatever its cause,
// disconnects and leads to the second try; a failure on a fresh one ends the call with the error.
bool THistoryDepot::Send(const std::vector<THistoryRecord>& records, TOperatorText& error) {
    // A connection kept from an earlier record may have been lost since: one
    // more try on a new one.
    for (int attempt = m_Connected ? 2 : 1; attempt > 0; --attempt) {
        if (!m_Connected && !Connect(error))
            return false;
        QSqlDatabase database = QSqlDatabase::database(m_Connection, false);
        bool sent = database.transaction();
        QSqlQuery query(database);
        if (sent)
            sent = query.prepare(Insert);
        for (size_t i = 0; sent && i < records.size(); ++i) {
            const THistoryRecord& entry = records[i];
            const TSessionRecord& record = entry.Record;
            // An unknown value is still bound, as a null of the column's type, or the later values
            // would move up a place.
            const auto json = [](bool known, const QString& text) {
                return known ? QVariant(text) : QVariant(QMetaType::fromType<QString>());
            };
            for (const QVariant& value : {
                     QVariant(Q(entry.RecordId)),
                     QVariant(record.Kind == skReadout ? "readout" : "update"),
                     QVariant(Q(record.Station)),
                     QVariant(Q(record.Operator)),
                     QVariant(qint64(record.ProcessId)),
                     QVariant(Q(record.Port)),
                     QVariant(Q(record.Device)),
                     QVariant(record.BootUpdate),
                     QVariant(Q(record.SerialNumber())),
                     json(!record.VersionsBefore.empty(), VersionsText(record.VersionsBefore)),
                     json(!record.VersionsAfter.empty(), VersionsText(record.VersionsAfter)),
                     QVariant(Q(ComposeText(record.AfterReading))),
                     QVariant(Q(record.Adapter)),
                     QVariant(Q(record.Firmware.Label)),
                     QVariant(Q(record.Firmware.SetSha256)),
                     json(!record.Firmware.Images.empty(),
                          ImageDigestsText(record.Firmware.Images)),
                     QVariant(TimestampText(record.StartedAt)),
                     json(record.Ended, TimestampText(record.EndedAt)),
                     record.Ended ? QVariant(record.DurationSeconds())
                                  : QVariant(QMetaType::fromType<double>()),
                     QVariant(Q(entry.Outcome)),
                     entry.ExitCode ? QVariant(*entry.ExitCode)
                                    : QVariant(QMetaType::fromType<int>()),
                     QVariant(Q(record.Result.Text)),
                 })
                query.addBindValue(value);
            sent = query.exec();
        }
        if (sent && database.commit())
            return true;
        // Read before the rollback, which can replace it. When the begin or the commit failed, the
        // query has no error of its own and the connection's is taken.
        error = Verbatim((query.lastError().isValid() ? query.lastError() : database.lastError())
                             .text()
                             .toStdString());
        database.rollback();
        Disconnect();
    }
    return false;
}
