#include "history/HistoryDepot.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QUrlQuery>
#include <QSqlDriver>
#include <QVariant>
#include <algorithm>
#include <atomic>
#include <libpq-fe.h>
#include <sys/socket.h>
#include <unistd.h>

#include "history/FieldValues.h"

namespace {

std::atomic<int> ConnectionCount{0};

// Any number will do as long as every Brantwick takes the same one.
constexpr qint64 SchemaLockKey = 0x4272616e74;


bool InDepot(const TRecordField& field) {
    return field.PostgresType != nullptr;
}

QStringList CreateSchema() {
    QStringList columns = {"id bigserial PRIMARY KEY"};
    for (const TRecordField& field : RecordFields())
        if (InDepot(field))
            columns << QString("%1 %2").arg(field.Column, field.PostgresType);
    columns << "received_at timestamptz NOT NULL DEFAULT now()";
    return {"CREATE TABLE IF NOT EXISTS brantwick_schema (version integer NOT NULL)",
            "CREATE TABLE IF NOT EXISTS updates (" + columns.join(", ") + ")",
            "CREATE INDEX IF NOT EXISTS updates_serial_number ON updates (serial_number, "
            "started_at)",
            "CREATE INDEX IF NOT EXISTS updates_started_at ON updates (started_at)"};
}

const QString& InsertStatement() {
    static const QString statement = [] {
        QStringList columns, places;
        for (const TRecordField& field : RecordFields()) {
            if (!InDepot(field))
                continue;
            columns << field.Column;
            const QString type = QString(field.PostgresType).section(' ', 0, 0);
            places << (type == "jsonb" || type == "timestamptz" ? "CAST(? AS " + type + ")" : "?");
        }
        return QString("INSERT INTO updates (%1) VALUES (%2) ON CONFLICT (record_id) DO NOTHING")
            .arg(columns.join(", "), places.join(", "));
    }();
    return statement;
}

// UTC to the millisecond: the database shows it in its own zone.
QVariant TimestampValue(const TFieldValue& value) {
    const int64_t* microseconds = std::get_if<int64_t>(&value);
    if (!microseconds)
        return QVariant(QMetaType::fromType<QString>());
    return QDateTime::fromMSecsSinceEpoch(*microseconds / 1000, Qt::UTC).toString(Qt::ISODateWithMs);
}

// A libpq keyword's value, quoted as a connection string wants it.
QString Quoted(QString value) {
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
    int timeout = DepotConnectTimeoutSeconds;
    QString serverOptions;
    QStringList options;
    static const QRegularExpression keyword("^[a-z_]+$");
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
        else if (key == "connect_timeout")
            // Zero would wait for ever; more than ours would hold up a session.
            timeout = value.toInt() > 0 ? std::min(value.toInt(), DepotConnectTimeoutSeconds)
                                        : DepotConnectTimeoutSeconds;
        else if (key == "options")
            serverOptions = value + " ";
        else
            options << key + "=" + Quoted(value);
    }
    options << QString("connect_timeout=%1").arg(timeout);
    // The server's own bounds, after the URI's: a later -c wins.
    options << "options=" + Quoted(serverOptions +
                                   QString("-c statement_timeout=%1 -c lock_timeout=%2 "
                                           "-c idle_in_transaction_session_timeout=%3")
                                       .arg(DepotStatementTimeoutMs)
                                       .arg(DepotLockTimeoutMs)
                                       .arg(4 * DepotStatementTimeoutMs));
    // A server that stops answering mid-statement: the kernel gives up on it.
    options << QString("tcp_user_timeout=%1").arg(DepotStatementTimeoutMs + 1000)
            << "keepalives=1" << "keepalives_idle=5" << "keepalives_interval=2"
            << "keepalives_count=2";
    address.Options = options.join(QLatin1Char(';'));
    return address;
}

THistoryDepot::THistoryDepot(TDepotAddress address)
    : m_Address(std::move(address)),
      m_Connection(QString("brantwick-depot-%1-%2").arg(::getpid()).arg(ConnectionCount++)) {
    if (QSqlDatabase::isDriverAvailable("QPSQL"))
        QSqlDatabase::addDatabase("QPSQL", m_Connection);
}

THistoryDepot::~THistoryDepot() {
    {
        QSqlDatabase database = QSqlDatabase::database(m_Connection, false);
        database.close();
    }
    QSqlDatabase::removeDatabase(m_Connection);
}

bool THistoryDepot::Connect(TOperatorText& error) {
    QSqlDatabase database = QSqlDatabase::database(m_Connection, false);
    if (!database.isValid()) {
        error = Text(otNoPostgresDriver);
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(m_SocketLock);
        if (m_Cancelled) {
            error = Verbatim("cancelled");
            return false;
        }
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
    {
        const QVariant handle = database.driver()->handle();
        std::lock_guard<std::mutex> lock(m_SocketLock);
        if (handle.isValid() && qstrcmp(handle.typeName(), "PGconn*") == 0)
            if (PGconn* connection = *static_cast<PGconn* const*>(handle.constData()))
                m_Socket = PQsocket(connection);
        if (m_Cancelled) {
            error = Verbatim("cancelled");
            Disconnect();
            return false;
        }
    }
    QSqlQuery query(database);
    const auto fail = [&] {
        error = Verbatim(query.lastError().text().toStdString());
        database.rollback();
        Disconnect();
        return false;
    };
    // Several stations may meet an empty database at once; the lock goes
    // with the transaction, and lock_timeout bounds the wait for it.
    if (!database.transaction() ||
        !query.exec(QString("SELECT pg_advisory_xact_lock(%1)").arg(SchemaLockKey)) ||
        // "already exists, skipping" is no news to an operator.
        !query.exec("SET LOCAL client_min_messages = warning"))
        return fail();
    for (const QString& statement : CreateSchema())
        if (!query.exec(statement))
            return fail();
    if (!query.exec("SELECT max(version) FROM brantwick_schema") || !query.next())
        return fail();
    if (query.value(0).isNull()) {
        if (!query.exec(
                QString("INSERT INTO brantwick_schema VALUES (%1)").arg(DepotSchemaVersion)))
            return fail();
    } else if (query.value(0).toInt() > DepotSchemaVersion) {
        error = Text(otDepotSchemaLater, {query.value(0).toString().toStdString()});
        database.rollback();
        Disconnect();
        return false;
    }
    if (!database.commit())
        return fail();
    m_Connected = true;
    return true;
}

void THistoryDepot::Disconnect() {
    {
        std::lock_guard<std::mutex> lock(m_SocketLock);
        m_Socket = -1;
    }
    QSqlDatabase database = QSqlDatabase::database(m_Connection, false);
    database.close();
    m_Connected = false;
}

void THistoryDepot::Cancel() {
    std::lock_guard<std::mutex> lock(m_SocketLock);
    m_Cancelled = true;
    // The blocked read returns at once; the descriptor stays the driver's to close.
    if (m_Socket >= 0)
        ::shutdown(m_Socket, SHUT_RDWR);
}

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
            sent = query.prepare(InsertStatement());
        for (size_t i = 0; sent && i < records.size(); ++i) {
            for (const TRecordField& field : RecordFields()) {
                if (!InDepot(field))
                    continue;
                const TFieldValue value = field.Get(records[i]);
                query.addBindValue(field.Type == ftTime ? TimestampValue(value)
                                                        : SqlValue(field, value, false));
            }
            sent = query.exec();
        }
        if (sent && database.commit())
            return true;
        error = Verbatim((query.lastError().isValid() ? query.lastError() : database.lastError())
                             .text()
                             .toStdString());
        database.rollback();
        Disconnect();
        std::lock_guard<std::mutex> lock(m_SocketLock);
        if (m_Cancelled)
            break;
    }
    return false;
}
