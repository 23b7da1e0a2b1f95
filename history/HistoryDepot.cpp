/*
 * Keeps update records in a shared PostgreSQL database and reads them back, over one named Qt
 * connection per object. ParseDepotUri turns a URI into an address with time limits in its
 * options; Connect opens it and accepts nothing but the exact schema version, and Send and Stream
 * call Connect when there is no live connection. Read, Count and Radios each build a query and
 * pass Stream a callback for its rows. Failures in Send and Stream end in Disconnect, so the next
 * call starts on a new connection. Cancel shares m_Socket and m_Cancelled with them under
 * m_SocketLock. Init stands apart: it makes the schema that Connect demands.
 */
#include "history/HistoryDepot.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QUrlQuery>
#include <QVariant>
#include <algorithm>
#include <atomic>
#include <libpq-fe.h>
#include <sys/socket.h>
#include <unistd.h>

#include "history/DepotSchema.h"
#include "history/FieldValues.h"
#include "history/HistoryQuery.h"
#include "history/HistoryTexts.h"

namespace {

// Numbers the connections within the process. Qt looks them up by name, and adding a second one
// under the same name would replace the first.
std::atomic<int> ConnectionCount{0};

// Built once, on first use. The places stand in RecordFields() order with the fields outside the
// depot left out, and Send binds its values by the same walk; change one and the other has to
// follow. ON CONFLICT needs a unique index or constraint on record_id, and lets a record be sent
// twice without a second row.
const QString& InsertStatement() {
    static const QString statement = [] {
        QStringList columns, places;
        for (const TRecordField& field : RecordFields()) {
            if (!InDepot(field))
                continue;
            columns << field.Column;
            // The first word of the column's definition is its type: "timestamptz NOT NULL" gives
            // "timestamptz". Values for these two types are bound as strings, so the statement
            // itself casts them.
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
    // The division drops what is below a millisecond: 1234567 microseconds are stored as 1.234
    // seconds. A missing time becomes a null string, which the CAST in the insert passes on as
    // null.
    const int64_t* microseconds = std::get_if<int64_t>(&value);
    if (!microseconds)
        return QVariant(QMetaType::fromType<QString>());
    return QDateTime::fromMSecsSinceEpoch(*microseconds / 1000, Qt::UTC)
        .toString(Qt::ISODateWithMs);
}

// A libpq keyword's value, quoted as a connection string wants it.
QString Quoted(QString value) {
    // Backslashes go first. The other way round, the backslash put before a quote would itself be
    // doubled and the quote would end the value early. As written, a'b\c becomes 'a\'b\\c'.
    value.replace(QLatin1String("\\"), QLatin1String("\\\\"));
    value.replace(QLatin1String("'"), QLatin1String("\\'"));
    return QLatin1Char('\'') + value + QLatin1Char('\'');
}

} // namespace

// Names the database, not the login: the user and the options are left out, so two users of one
// database get the same text, such as db1:5433/fleet. An address without a port shows -1.
QString DepotIdentity(const TDepotAddress& address) {
    return QString("%1:%2/%3").arg(address.Host).arg(address.Port).arg(address.DatabaseName);
}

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
    // -1 stands for no port in the URI, and the same value tells Qt to leave the port to libpq.
    address.Port = url.port(-1);
    address.UserName = url.userName();
    // The path begins with a slash, which is not part of the name: "/fleet" gives "fleet".
    address.DatabaseName = url.path().mid(1);
    int timeout = DepotConnectTimeoutSeconds;
    QString serverOptions;
    QStringList options;
    // Keys go into the option list unquoted, so their letters are restricted. Values are quoted
    // for libpq, but Qt takes the list separated by semicolons, and a value holding one would
    // break it up even inside quotes.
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
    // Appended after the URI's own keywords on purpose: libpq keeps the last value given for a
    // keyword, so a URI's keepalives=0 does not undo the settings below.
    options << QString("connect_timeout=%1").arg(timeout);
    // The server's own bounds, after the URI's: a later -c wins.
    options << "options=" +
                   Quoted(serverOptions + QString("-c statement_timeout=%1 -c lock_timeout=%2 "
                                                  "-c idle_in_transaction_session_timeout=%3")
                                              .arg(DepotStatementTimeoutMs)
                                              .arg(DepotLockTimeoutMs)
                                              .arg(4 * DepotStatementTimeoutMs));
    // A server that stops answering mid-statement: the kernel gives up on it.
    options << QString("tcp_user_timeout=%1").arg(DepotStatementTimeoutMs + 1000) << "keepalives=1"
            << "keepalives_idle=5"
            << "keepalives_interval=2"
            << "keepalives_count=2";
    address.Options = options.join(QLatin1Char(';'));
    return address;
}

THistoryDepot::THistoryDepot(TDepotAddress address)
    : m_Address(std::move(address)),
      m_Connection(QString("brantwick-depot-%1-%2").arg(::getpid()).arg(ConnectionCount++)) {
    // Without the driver nothing is registered under the name. Connect and Init then find an
    // invalid database and report the missing driver.
    if (QSqlDatabase::isDriverAvailable("QPSQL"))
        QSqlDatabase::addDatabase("QPSQL", m_Connection);
}

THistoryDepot::~THistoryDepot() {
    {
        // The inner scope ends this handle before removeDatabase, which expects that no copy of
        // the connection is still in use.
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
        // None of these methods clears m_Cancelled, so a cancelled depot does not open again.
        // While open() runs there is no socket for Cancel to shut yet; connect_timeout is what
        // bounds that wait.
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
        // The handle is a QVariant that holds the PGconn pointer itself. constData is untyped,
        // hence the check of the type's name before the cast. If the name does not match, the
        // connection still works, but Cancel has no socket to shut.
        const QVariant handle = database.driver()->handle();
        std::lock_guard<std::mutex> lock(m_SocketLock);
        // Qt names the handle's type by the struct behind libpq's typedef.
        if (handle.isValid() && (qstrcmp(handle.typeName(), "PGconn*") == 0 ||
                                 qstrcmp(handle.typeName(), "pg_conn*") == 0))
            if (PGconn* connection = *static_cast<PGconn* const*>(handle.constData()))
                m_Socket = PQsocket(connection);
        if (m_Cancelled) {
            error = Verbatim("cancelled");
            Disconnect();
            return false;
        }
    }
    // The owner's schema, checked, never made: a station may not.
    QSqlQuery query(database);
    if (!query.exec("SELECT max(version) FROM brantwick_schema") || !query.next()) {
        // 42P01: no such table.
        error = query.lastError().nativeErrorCode() == "42P01"
                    ? Text(otDepotSchemaMissing)
                    : Verbatim(query.lastError().text().toStdString());
        Disconnect();
        return false;
    }
    // max() over an empty table still returns one row, holding null. That case is reported as an
    // older schema, with version 0 in the message because toInt of a null is 0.
    const bool none = query.value(0).isNull();
    const int version = query.value(0).toInt();
    query.finish();
    // Both directions are refused: with this program at 3, a depot at 2 is too old and one at 4
    // too new.
    if (none || version != DepotSchemaVersion) {
        error = none || version < DepotSchemaVersion
                    ? Text(otDepotSchemaOlder,
                           {std::to_string(version), std::to_string(DepotSchemaVersion)})
                    : Text(otDepotSchemaLater, {std::to_string(version)});
        Disconnect();
        return false;
    }
    // Set after the schema check, so Send and Stream can take a true m_Connected to mean that the
    // version was right when the connection was made.
    m_Connected = true;
    return true;
}

// The descriptor is forgotten before the driver closes it. In the other order Cancel could shut
// down an unrelated socket that had been given the same number in between.
void THistoryDepot::Disconnect() {
    {
        std::lock_guard<std::mutex> lock(m_SocketLock);
        m_Socket = -1;
    }
    QSqlDatabase database = QSqlDatabase::database(m_Connection, false);
    database.close();
    m_Connected = false;
}

// Uses no Qt database object, just what the lock guards, so another thread can call it while Send
// or Stream is blocked in the driver. The flag is what keeps Send from trying again once its read
// has failed.
void THistoryDepot::Cancel() {
    std::lock_guard<std::mutex> lock(m_SocketLock);
    m_Cancelled = true;
    // The blocked read returns at once; the descriptor stays the driver's to close.
    if (m_Socket >= 0)
        ::shutdown(m_Socket, SHUT_RDWR);
}

// Sends all the records in one transaction: either all are stored or none. If the connection
// breaks while the commit is being answered, the server may already have them; sending them again
// does no harm, because the insert skips a record_id it finds. An empty list commits nothing and
// succeeds.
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
            // Values are bound by position in the order of InsertStatement. The statement is
            // prepared once, and after each exec the binding starts again at the first place.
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
        // A failed commit leaves no error on the query, so the connection's own error is used
        // then. The text is read before the rollback and Disconnect, which could replace it.
        error = Verbatim((query.lastError().isValid() ? query.lastError() : database.lastError())
                             .text()
                             .toStdString());
        database.rollback();
        Disconnect();
        // After a cancel a second round would just have Connect refuse; stopping here keeps the
        // driver's error text.
        std::lock_guard<std::mutex> lock(m_SocketLock);
        if (m_Cancelled)
            break;
    }
    return false;
}

// Runs one query and hands its rows to `row` as they arrive; `values` fill the places in order. A
// false from `row` means it has enough and still counts as success. There is no second try as in
// Send, and when it fails midway the caller has already been given the rows before that.
bool THistoryDepot::Stream(const QString& text, const QVariantList& values,
                           const std::function<bool(const QSqlQuery&)>& row, TOperatorText& error) {
    if (!m_Connected && !Connect(error))
        return false;
    QSqlDatabase database = QSqlDatabase::database(m_Connection, false);
    QSqlQuery query(database);
    // Forward only: the driver takes the rows one at a time as they come, so
    // a million cost this program one. Reading is no radio's wait, yet it
    // has its bound.
    query.setForwardOnly(true);
    // The error is copied before Disconnect, while the query still belongs to an open connection.
    const auto fail = [&] {
        error = Verbatim(query.lastError().text().toStdString());
        Disconnect();
        return false;
    };
    // A question of the fleet's is planned afresh each time: compiling it
    // costs the server more than it saves.
    if (!query.exec(QString("SET statement_timeout = %1").arg(DepotReadTimeoutMs)) ||
        !query.exec("SET jit = off"))
        return fail();
    query.prepare(text);
    for (const QVariant& value : values)
        query.addBindValue(value);
    if (!query.exec())
        return fail();
    while (query.next())
        if (!row(query)) {
            // The rest is not wanted: the connection goes with it.
            Disconnect();
            return true;
        }
    // next() returns false at the end of the rows and also when fetching fails; the error tells
    // the two apart.
    if (query.lastError().isValid())
        return fail();
    return true;
}

bool THistoryDepot::Read(const THistoryFilter& filter, const THistoryVisitor& visit,
                         TOperatorText& error) {
    QStringList columns = DepotSelectList();
    // Two columns follow the record's own: the row's id, then its start in microseconds. With 20
    // record columns these are numbers 20 and 21, and DepotRecordOf, reading from 0, never reaches
    // them.
    const int idColumn = static_cast<int>(columns.size());
    columns << "id"
            << "(extract(epoch FROM started_at) * 1000000)::bigint";
    QString text = "SELECT " + columns.join(", ") + " FROM updates WHERE true";
    QVariantList values;
    AddRecordFilter(sdPostgres, filter, text, values);
    // Newest first, with the id settling equal times, so each row's position is unique and the
    // order stays the same between reads.
    text += " ORDER BY started_at DESC, id DESC";
    // A limit of 0 or less means every matching row.
    if (filter.Limit > 0)
        text += QString(" LIMIT %1").arg(filter.Limit);
    return Stream(
        text, values,
        [&](const QSqlQuery& query) {
            const THistoryPosition position{query.value(idColumn + 1).toLongLong(),
                                            query.value(idColumn).toLongLong()};
            return visit(DepotRecordOf(query), position);
        },
        error);
}

bool THistoryDepot::Count(const THistoryFilter& filter, int64_t& count, TOperatorText& error) {
    count = 0;
    QString text = "SELECT count(*) FROM updates WHERE true";
    QVariantList values;
    AddRecordFilter(sdPostgres, filter, text, values);
    return Stream(
        text, values,
        [&](const QSqlQuery& query) {
            count = query.value(0).toLongLong();
            // The one row is all there is, but returning false also makes Stream drop the
            // connection, so the next call opens a new one. `count` stays 0 if the query fails.
            return false;
        },
        error);
}

bool THistoryDepot::Radios(const TRadioFilter& filter, const TRadioVisitor& visit,
                           TOperatorText& error) {
    QVariantList values;
    const QString text = RadiosQuery(sdPostgres, filter, DepotSelectList, values);
    // Each row is the serial number followed by three groups, one per pick, each a record's
    // columns plus one more. With 20 record columns the width is 21: the groups start at 1, 22 and
    // 43, and their last columns are 21, 42 and 63.
    const int width = static_cast<int>(DepotSelectList().size()) + 1;
    return Stream(
        text, values,
        [&](const QSqlQuery& query) {
            TRadioSummary radio;
            radio.SerialNumber = query.value(0).toString().toStdString();
            std::optional<THistoryRecord>* const picks[] = {&radio.LastSuccess, &radio.LastReading,
                                                            &radio.Unfinished};
            // A null in a group's last column means the radio has no such record, and the pick
            // stays empty. `picks` has to list the members in the order of the groups in the
            // query.
            for (int i = 0; i < 3; ++i)
                if (!query.value(1 + i * width + width - 1).isNull())
                    *picks[i] = DepotRecordOf(query, 1 + i * width);
            return visit(radio);
        },
        error);
}

bool THistoryDepot::Init(const TDepotAddress& address, TOperatorText& error) {
    // Used for its registered connection, not for Connect, which would refuse a database without
    // the schema. Declared first, it is destroyed last, after the query and the database handle
    // below, as removeDatabase in its destructor needs.
    THistoryDepot depot(address);
    QSqlDatabase database = QSqlDatabase::database(depot.m_Connection, false);
    if (!database.isValid()) {
        error = Text(otNoPostgresDriver);
        return false;
    }
    database.setHostName(address.Host);
    database.setPort(address.Port);
    database.setDatabaseName(address.DatabaseName);
    database.setUserName(address.UserName);
    database.setConnectOptions(address.Options);
    if (!database.open()) {
        error = Verbatim(database.lastError().text().toStdString());
        return false;
    }
    QSqlQuery query(database);
    // The owner's one-time work: an index over a large table takes its time,
    // and stations inserting meanwhile are waited for.
    bool made = database.transaction() && query.exec("SET LOCAL statement_timeout = 0") &&
                query.exec("SET LOCAL lock_timeout = '30s'");
    // After the first failure the rest are skipped, so the query still holds the error of the
    // statement that failed. Everything is in one transaction, and the rollback below leaves the
    // depot as it was.
    for (const QString& statement : DepotInitStatements())
        if (made)
            made = query.exec(statement);
    if (made && database.commit())
        return true;
    error = Verbatim((query.lastError().isValid() ? query.lastError() : database.lastError())
                         .text()
                         .toStdString());
    database.rollback();
    return false;
}
