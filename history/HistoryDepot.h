#pragma once
#include <QString>
#include <QVariantList>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "history/HistoryFile.h"
#include "session/RecordFields.h"
#include "texts/OperatorTexts.h"

class QSqlQuery;

// A depot's PostgreSQL as [History] Database names it.
struct TDepotAddress {
    QString Host; // a name, an address, or a Unix socket folder
    int Port = -1;
    QString DatabaseName;
    QString UserName;
    // libpq keywords for QPSQL: "connect_timeout=2;sslmode=require".
    QString Options;
};

// The depot named by postgresql://[user@][host][:port][/database][?key=value&...]
// (postgres:// too; host=/socket/folder in the query for a local server), or
// nothing and `problem`. A password in it is refused: it belongs in
// ~/.pgpass, PGPASSFILE or a service file, where libpq finds it. The problem
// text never quotes the password.
std::optional<TDepotAddress> ParseDepotUri(const QString& uri, TOperatorText& problem);

// Seconds libpq waits for the server before the record stays pending; a URI
// may ask for less, never for more or for no bound.
inline constexpr int DepotConnectTimeoutSeconds = 2;
// What the server may spend on one statement, and on waiting for a lock.
inline constexpr int DepotStatementTimeoutMs = 2500;
inline constexpr int DepotLockTimeoutMs = 2000;
// What one question of the fleet's may take: a person waits, no radio does.
inline constexpr int DepotReadTimeoutMs = 60000;

// What names a depot for the records this file offered it: its host, port
// and database, not the login.
QString DepotIdentity(const TDepotAddress& address);

// The depot's table `updates` over Qt's QPSQL driver. Its schema is its
// owner's (see DepotSchema.h): a connection only checks the version, and says
// plainly when the schema is missing, older or newer. Used on one thread;
// Cancel, from any other, ends what it waits for at once.
class THistoryDepot {
  public:
    explicit THistoryDepot(TDepotAddress address);
    ~THistoryDepot();
    THistoryDepot(const THistoryDepot&) = delete;
    THistoryDepot& operator=(const THistoryDepot&) = delete;

    // In one transaction; a record the depot already holds is skipped: a
    // station only ever inserts. False, with `error`, when none was sent.
    bool Send(const std::vector<THistoryRecord>& records, TOperatorText& error);
    // Closes the connection under a statement that waits, so the call
    // returns now; the server ends the statement by its own timeouts, and
    // nothing is sent after.
    void Cancel();

    // The fleet's records and radios, as the file gives its own: newest
    // first, a cursor's rows at a time.
    bool Read(const THistoryFilter& filter, const THistoryVisitor& visit, TOperatorText& error);
    bool Count(const THistoryFilter& filter, int64_t& count, TOperatorText& error);
    bool Radios(const TRadioFilter& filter, const TRadioVisitor& visit, TOperatorText& error);

    // Makes or migrates the schema and its roles, as the depot's owner.
    static bool Init(const TDepotAddress& address, TOperatorText& error);

  private:
    bool Connect(TOperatorText& error);
    void Disconnect();
    bool Stream(const QString& text, const QVariantList& values,
                const std::function<bool(const QSqlQuery&)>& row, TOperatorText& error);

    TDepotAddress m_Address;
    QString m_Connection;
    bool m_Connected = false;
    std::mutex m_SocketLock;
    int m_Socket = -1;
    bool m_Cancelled = false;
};
