/*
 * Keeps one SQLite row per recorded session and forwards finished rows to a depot when one is
 * configured. The session callbacks drive it: Began picks m_RecordId and inserts the row,
 * RadioIdentified and Step update it, Ended completes it, and SendPending passes on what is marked
 * pending. Read goes the other way, from a filter through rows to THistoryRecord. Both directions
 * depend on the order of the Columns list, which Write binds and RecordOf reads. All SQL runs on
 * the connection named m_Connection, once Open has opened it.
 */
#include "qt/HistoryStore.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <unistd.h>

#include "qt/HistoryDepot.h"
#include "qt/HistoryFormat.h"
#include "qt/SupportFiles.h"
#include "session/SessionOutcome.h"

namespace {

// Compared with the file's user_version, which is 0 in a new SQLite file: lower creates the
// tables, higher is refused.
constexpr int SchemaVersion = 1;
// Long enough for seven other programs' writes, each a few milliseconds.
constexpr int BusyTimeoutMs = 10000;
// Records sent to the depot in one transaction.
constexpr int DepotBatch = 500;

// IF NOT EXISTS lets a program that waited while another created the tables run the same
// statements without an error. The two indexes with a WHERE hold just the matching rows, so they
// stay small as the history grows.
const char* const CreateSchema[] = {
    R"(CREATE TABLE IF NOT EXISTS updates (
         id INTEGER PRIMARY KEY AUTOINCREMENT,
         record_id TEXT NOT NULL UNIQUE,
         kind TEXT NOT NULL,
         station TEXT NOT NULL,
         operator TEXT NOT NULL,
         pid INTEGER NOT NULL,
         port TEXT NOT NULL,
         device TEXT NOT NULL,
         boot_update INTEGER NOT NULL,
         serial_number TEXT NOT NULL,
         versions_before TEXT,
         versions_after TEXT,
         after_reading TEXT NOT NULL,
         adapter TEXT NOT NULL,
         firmware_label TEXT NOT NULL,
         set_sha256 TEXT NOT NULL,
         image_sha256 TEXT,
         started_at TEXT NOT NULL,
         started_us INTEGER NOT NULL,
         ended_at TEXT,
         ended_us INTEGER,
         duration_seconds REAL,
         outcome TEXT NOT NULL,
         exit_code INTEGER,
         text TEXT NOT NULL,
         depot_pending INTEGER NOT NULL DEFAULT 0))",
    "CREATE INDEX IF NOT EXISTS updates_serial_number ON updates (serial_number, started_us)",
    "CREATE INDEX IF NOT EXISTS updates_started ON updates (started_us)",
    "CREATE INDEX IF NOT EXISTS updates_in_progress ON updates (station) "
    "WHERE outcome = 'in-progress'",
    "CREATE INDEX IF NOT EXISTS updates_depot_pending ON updates (id) WHERE depot_pending = 1",
};

// The order is a contract: Write binds its values and RecordOf reads them by position. Write also
// splits this text at ", ", so the separator must stay exactly that, and record_id must stay first
// because the upsert skips the first name.
const char* const Columns =
    "record_id, kind, station, operator, pid, port, device, boot_update, serial_number, "
    "versions_before, versions_after, after_reading, adapter, firmware_label, set_sha256, "
    "image_sha256, started_at, started_us, ended_at, ended_us, duration_seconds, outcome, "
    "exit_code, text";

// The number of names in Columns. SendPending selects id after them, so with columns 0 to 23
// taken, id is at index 24.
constexpr int ColumnCount = 24;

// Qt's connection names are shared by the whole process, so each store adds a fresh number to the
// name and two stores never replace each other's connection.
std::atomic<int> ConnectionCount{0};

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

int64_t Microseconds(std::chrono::system_clock::time_point time) {
    return std::chrono::duration_cast<std::chrono::microseconds>(time.time_since_epoch()).count();
}

std::chrono::system_clock::time_point TimeOf(int64_t microseconds) {
    return std::chrono::system_clock::time_point(std::chrono::microseconds(microseconds));
}

TOperatorText SqlProblem(const QString& file, const QSqlError& error) {
    return Text(otFileProblem, {file.toStdString(), error.text().toStdString()});
}

// Kill(0) finds a process that exists, a zombie too; EPERM: someone else's.
bool ProcessGone(int64_t pid) {
    // Zero and negative pids address process groups in kill(), so they are not probed and count as
    // not gone.
    return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

// Reads a row selected with Columns. Each call of next() moves one column on, so a column whose
// value is not needed must still be consumed or every later field shifts by one.
THistoryRecord RecordOf(const QSqlQuery& query) {
    THistoryRecord entry;
    TSessionRecord& record = entry.Record;
    int column = 0;
    const auto next = [&] { return query.value(column++); };
    entry.RecordId = next().toString().toStdString();
    // Any kind other than "readout" is read as an update.
    record.Kind = next().toString() == "readout" ? skReadout : skUpdate;
    record.Station = next().toString().toStdString();
    record.Operator = next().toString().toStdString();
    record.ProcessId = next().toLongLong();
    record.Port = next().toString().toStdString();
    record.Device = next().toString().toStdString();
    record.BootUpdate = next().toInt() != 0;
    next(); // serial_number: the versions say it
    record.VersionsBefore = VersionsFromText(next().toString());
    record.VersionsAfter = VersionsFromText(next().toString());
    record.AfterReading = StoredText(next().toString());
    record.Adapter = next().toString().toStdString();
    record.Firmware.Label = next().toString().toStdString();
    record.Firmware.SetSha256 = next().toString().toStdString();
    record.Firmware.Images = ImageDigestsFromText(next().toString());
    next(); // started_at: the microseconds are exact
    record.StartedAt = TimeOf(next().toLongLong());
    next();
    // NULL here means the session never completed: Write stores the end time just for an ended
    // record, and marking a row cut-short leaves it NULL.
    const QVariant endedUs = next();
    record.Ended = !endedUs.isNull();
    if (record.Ended)
        record.EndedAt = TimeOf(endedUs.toLongLong());
    next(); // duration_seconds: from the times
    entry.Outcome = next().toString().toStdString();
    const QVariant exitCode = next();
    if (!exitCode.isNull())
        entry.ExitCode = exitCode.toInt();
    record.Result.Text = next().toString().toStdString();
    // When the stored name matches no session outcome, Result.Outcome keeps its default, so
    // entry.Outcome is the one to look at.
    if (const std::optional<TSessionOutcome> outcome = OutcomeNamed(entry.Outcome))
        record.Result.Outcome = *outcome;
    return entry;
}

} // namespace

QString HistoryFilePath() {
    return SupportFilesDirectory() + "/" + HistoryFileName;
}

THistoryStore::THistoryStore(const QString& filePath, const QString& depotUri)
    : m_FilePath(filePath),
      m_Connection(QString("brantwick-history-%1-%2").arg(::getpid()).arg(ConnectionCount++)) {
    QSqlDatabase::addDatabase("QSQLITE", m_Connection);
    // A URI that cannot be parsed leaves m_Depot null, and the store then works as a local one.
    // The reason waits in m_DepotProblem until Began reports it, since OnProblem cannot be set yet
    // while the constructor runs.
    if (!depotUri.trimmed().isEmpty()) {
        if (const std::optional<TDepotAddress> address = ParseDepotUri(depotUri, m_DepotProblem))
            m_Depot = std::make_unique<THistoryDepot>(*address);
    }
    // A failure here is not final: Write and Read call Open again.
    Open();
}

THistoryStore::~THistoryStore() {
    m_Depot.reset();
    {
        // The inner scope destroys this handle before removeDatabase, which requires that no
        // QSqlDatabase object still uses the connection.
        QSqlDatabase database = QSqlDatabase::database(m_Connection, false);
        database.close();
    }
    QSqlDatabase::removeDatabase(m_Connection);
}

// Does nothing once it has succeeded. After a failure m_Open stays false and m_Problem says why,
// so the next call starts over from the folder.
bool THistoryStore::Open() {
    if (m_Open)
        return true;
    // The false keeps Qt from opening the connection by itself; it is opened below, after its name
    // and options are set.
    QSqlDatabase database = QSqlDatabase::database(m_Connection, false);
    if (!database.isValid()) {
        m_Problem = Text(otNoSqliteDriver);
        return false;
    }
    const QFileInfo file(m_FilePath);
    if (!QDir().mkpath(file.absolutePath())) {
        m_Problem = Text(otFolderNotMade, {file.absolutePath().toStdString()});
        return false;
    }
    database.setDatabaseName(m_FilePath);
    // Connection options take effect when the connection opens, so this has to come before open().
    database.setConnectOptions(QString("QSQLITE_BUSY_TIMEOUT=%1").arg(BusyTimeoutMs));
    if (!database.open()) {
        m_Problem = SqlProblem(m_FilePath, database.lastError());
        return false;
    }
    QSqlQuery query(database);
    // Also used where no transaction has begun; the ROLLBACK then fails and its error is ignored.
    // Closing lets a later Open set the connection up afresh.
    const auto fail = [&](const QSqlError& error) {
        m_Problem = SqlProblem(m_FilePath, error);
        query.exec("ROLLBACK");
        database.close();
        return false;
    };
    // WAL lets readers and one writer work at once; NORMAL still survives a
    // killed process, which is what a record must outlive.
    if (!query.exec("PRAGMA journal_mode=WAL") || !query.exec("PRAGMA synchronous=NORMAL") ||
        !query.exec("PRAGMA user_version") || !query.next())
        return fail(query.lastError());
    int version = query.value(0).toInt();
    // A file with a later schema is left as it is, since the columns this code writes may no
    // longer fit it.
    if (version > SchemaVersion) {
        m_Problem = Text(otHistorySchemaLater, {m_FilePath.toStdString(), std::to_string(version)});
        database.close();
        return false;
    }
    // The version was read outside the transaction, so two programs can both see 0. The second
    // waits at BEGIN IMMEDIATE until the first commits, then finds the tables there and sets the
    // same version again.
    if (version < SchemaVersion) {
        // IMMEDIATE: several programs opening a new file at once queue here.
        if (!query.exec("BEGIN IMMEDIATE"))
            return fail(query.lastError());
        for (const char* statement : CreateSchema)
            if (!query.exec(statement))
                return fail(query.lastError());
        if (!query.exec(QString("PRAGMA user_version=%1").arg(SchemaVersion)) ||
            !query.exec("COMMIT"))
            return fail(query.lastError());
    }
    m_Open = true;
    m_Problem = {};
    MarkCutShort();
    return true;
}

// Restricted to this station's rows because a pid can be checked just on the machine it belongs
// to. Failures are ignored: the rows stay in progress until the store is next opened.
void THistoryStore::MarkCutShort() {
    QSqlDatabase database = QSqlDatabase::database(m_Connection, false);
    QSqlQuery query(database);
    query.prepare("SELECT id, pid FROM updates WHERE outcome = 'in-progress' AND station = ?");
    query.addBindValue(Q(StationName()));
    if (!query.exec())
        return;
    // The ids are gathered first and the SELECT is finished before any UPDATE, so the table is not
    // changed under an open cursor.
    std::vector<qint64> gone;
    while (query.next())
        if (query.value(1).toLongLong() != ::getpid() && ProcessGone(query.value(1).toLongLong()))
            gone.push_back(query.value(0).toLongLong());
    query.finish();
    for (qint64 id : gone) {
        QSqlQuery mark(database);
        // The outcome is tested again because the row may have changed since the SELECT; a
        // completed record must not be overwritten. With a depot the row also becomes pending, so
        // the next SendPending delivers it as cut-short.
        mark.prepare("UPDATE updates SET outcome = 'cut-short', depot_pending = ? "
                     "WHERE id = ? AND outcome = 'in-progress'");
        mark.addBindValue(m_Depot ? 1 : 0);
        mark.addBindValue(id);
        mark.exec();
    }
}

// Writes the whole row each time: the first call for a record_id inserts it, later calls replace
// every other column. A failure is reported and returned, and the session callbacks carry on
// regardless.
bool THistoryStore::Write(const TSessionRecord& record, const std::string& outcome) {
    if (!Open()) {
        Report(m_ReportedProblem, m_Problem);
        return false;
    }
    // Built once from Columns. The first loop runs to names.size() inclusive, giving 25
    // placeholders for 24 columns plus depot_pending. The second starts at 1 because record_id is
    // the conflict key and keeps its value.
    static const QString statement = [] {
        QString text = QString("INSERT INTO updates (%1, depot_pending) VALUES (").arg(Columns);
        const QStringList names = QString(Columns).split(", ");
        for (qsizetype i = 0; i <= names.size(); ++i)
            text += i == 0 ? "?" : ", ?";
        text += ") ON CONFLICT (record_id) DO UPDATE SET ";
        for (qsizetype i = 1; i < names.size(); ++i)
            text += names[i] + " = excluded." + names[i] + ", ";
        return text + "depot_pending = excluded.depot_pending";
    }();
    QSqlQuery query(QSqlDatabase::database(m_Connection, false));
    query.prepare(statement);
    const bool ended = outcome != InProgressOutcome;
    // Gives a null QVariant of the same type for an unknown value, which is bound as SQL NULL
    // rather than as an empty text or zero.
    const auto orNull = [](bool known, const QVariant& value) {
        return known ? value : QVariant(value.metaType());
    };
    // An outcome without a matching session outcome gets no exit code. ExitCodeFor is still
    // evaluated then, so value_or supplies an argument whose result orNull discards.
    const std::optional<TSessionOutcome> known = OutcomeNamed(outcome);
    // The values must follow Columns exactly, with depot_pending last. An unfinished row carries
    // m_LastStep as its text, so rewriting it in RadioIdentified keeps what Step stored, and its
    // depot_pending is 0, so it is not sent before it ends.
    for (const QVariant& value : {
             QVariant(Q(m_RecordId)),
             QVariant(record.Kind == skReadout ? "readout" : "update"),
             QVariant(Q(record.Station)),
             QVariant(Q(record.Operator)),
             QVariant(qint64(record.ProcessId)),
             QVariant(Q(record.Port)),
             QVariant(Q(record.Device)),
             QVariant(record.BootUpdate ? 1 : 0),
             QVariant(Q(record.SerialNumber())),
             orNull(!record.VersionsBefore.empty(), VersionsText(record.VersionsBefore)),
             orNull(!record.VersionsAfter.empty(), VersionsText(record.VersionsAfter)),
             QVariant(Q(ComposeText(record.AfterReading))),
             QVariant(Q(record.Adapter)),
             QVariant(Q(record.Firmware.Label)),
             QVariant(Q(record.Firmware.SetSha256)),
             orNull(!record.Firmware.Images.empty(), ImageDigestsText(record.Firmware.Images)),
             QVariant(Q(IsoTime(record.StartedAt))),
             QVariant(qint64(Microseconds(record.StartedAt))),
             orNull(ended, Q(IsoTime(record.EndedAt))),
             orNull(ended, qint64(Microseconds(record.EndedAt))),
             orNull(ended, record.DurationSeconds()),
             QVariant(Q(outcome)),
             orNull(ended && known, static_cast<int>(ExitCodeFor(known.value_or(soSuccess)))),
             QVariant(Q(ended ? record.Result.Text : m_LastStep)),
             QVariant(ended && m_Depot ? 1 : 0),
         })
        query.addBindValue(value);
    if (!query.exec()) {
        m_Problem = SqlProblem(m_FilePath, query.lastError());
        Report(m_ReportedProblem, m_Problem);
        return false;
    }
    m_Problem = {};
    return true;
}

// `reported` is the memory for one kind of problem, the file's or the depot's. Nothing clears it,
// so each kind is told once in the store's lifetime, even if a later problem differs.
void THistoryStore::Report(TOperatorText& reported, const TOperatorText& problem) {
    // Once: a station without its depot would otherwise hear it every update.
    if (problem.Empty() || !reported.Empty())
        return;
    reported = problem;
    if (OnProblem)
        OnProblem(problem);
}

// `records` is emptied first, so a failed read does not leave old results behind. `error` may be
// null.
bool THistoryStore::Read(const THistoryFilter& filter, std::vector<THistoryRecord>& records,
                         TOperatorText* error) {
    records.clear();
    if (!Open()) {
        if (error)
            *error = m_Problem;
        return false;
    }
    // The condition that is always true lets each filter below append its own AND, whichever of
    // them are set.
    QString text = QString("SELECT %1 FROM updates WHERE 1 = 1").arg(Columns);
    QVariantList values;
    if (!filter.SerialNumber.empty()) {
        if (filter.SerialPart) {
            QString pattern = Q(filter.SerialNumber);
            // The backslash is escaped first; done later, it would double the ones added for % and
            // _. A part "A_1" becomes "A\_1", so it matches a real underscore and not any
            // character.
            pattern.replace("\\", "\\\\").replace("%", "\\%").replace("_", "\\_");
            text += " AND serial_number LIKE ? ESCAPE '\\'";
            values << "%" + pattern + "%";
        } else {
            text += " AND serial_number = ?";
            values << Q(filter.SerialNumber);
        }
    }
    if (filter.Since) {
        text += " AND started_us >= ?";
        values << qint64(Microseconds(*filter.Since));
    }
    if (!filter.Outcome.empty()) {
        text += " AND outcome = ?";
        values << Q(filter.Outcome);
    }
    // The id settles the order of records that started in the same microsecond.
    text += " ORDER BY started_us DESC, id DESC";
    if (filter.Limit > 0)
        text += QString(" LIMIT %1").arg(filter.Limit);
    QSqlQuery query(QSqlDatabase::database(m_Connection, false));
    query.setForwardOnly(true);
    query.prepare(text);
    for (const QVariant& value : values)
        query.addBindValue(value);
    if (!query.exec()) {
        if (error)
            *error = SqlProblem(m_FilePath, query.lastError());
        return false;
    }
    while (query.next())
        records.push_back(RecordOf(query));
    return true;
}

// Does not try to open the file, and leaves `count` untouched when it returns false.
bool THistoryStore::PendingCount(int& count) const {
    if (!m_Open)
        return false;
    QSqlQuery query(QSqlDatabase::database(m_Connection, false));
    if (!query.exec("SELECT count(*) FROM updates WHERE depot_pending = 1") || !query.next())
        return false;
    count = query.value(0).toInt();
    return true;
}

// Without a depot there is nothing to send, which counts as success; with a depot but no open file
// it is a failure.
bool THistoryStore::SendPending() {
    if (!m_Depot || !m_Open)
        return !m_Depot;
    QSqlDatabase database = QSqlDatabase::database(m_Connection, false);
    // Each round sends one batch, oldest first, and marks it. With 1200 pending rows the batches
    // are 500, 500 and 200, and the short one ends the loop; with exactly 1000, a third round
    // finds no rows and returns above the send.
    for (;;) {
        QSqlQuery query(database);
        query.setForwardOnly(true);
        if (!query.exec(QString("SELECT %1, id FROM updates WHERE depot_pending = 1 "
                                "ORDER BY id LIMIT %2")
                            .arg(Columns)
                            .arg(DepotBatch)))
            return false;
        std::vector<qint64> ids;
        std::vector<THistoryRecord> records;
        while (query.next()) {
            ids.push_back(query.value(ColumnCount).toLongLong());
            records.push_back(RecordOf(query));
        }
        // Ends the read before the depot is contacted, so a slow depot does not keep a read of the
        // file open.
        query.finish();
        if (records.empty())
            return true;
        TOperatorText error;
        if (!m_Depot->Send(records, error)) {
            Report(m_ReportedDepotProblem,
                   Text(otDepotRefusesRecords, {error, m_FilePath.toStdString()}));
            return false;
        }
        QStringList idList;
        for (qint64 id : ids)
            idList << QString::number(id);
        // Marked after the depot has accepted the batch, not before: a process killed in between
        // sends it again instead of losing it. The ids are integers from the file, so they can be
        // joined into the text.
        QSqlQuery mark(database);
        if (!mark.exec("UPDATE updates SET depot_pending = 0 WHERE id IN (" + idList.join(',') +
                       ")"))
            return false;
        if (static_cast<int>(records.size()) < DepotBatch)
            return true;
    }
}

// The id must be new before Write, or the previous session's row could be updated. The row written
// here is not pending, so SendPending carries earlier records that were left waiting.
void THistoryStore::Began(const TSessionRecord& record) {
    Report(m_ReportedDepotProblem, m_DepotProblem);
    m_RecordId = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    m_LastStep.clear();
    Write(record, InProgressOutcome);
    SendPending();
}

void THistoryStore::RadioIdentified(const TSessionRecord& record, bool /*afterUpdate*/) {
    // A record cut short later still says which radio it was.
    Write(record, InProgressOutcome);
}

// The text is remembered even when no row can be updated, because the next in-progress Write
// stores it. Updates one column instead of the whole row, and does not retry opening the file at
// each step.
void THistoryStore::Step(const TStepEvent& event) {
    m_LastStep = StepText(event);
    if (m_RecordId.empty() || !m_Open)
        return;
    // A record cut short says what the operator saw last.
    QSqlQuery query(QSqlDatabase::database(m_Connection, false));
    query.prepare("UPDATE updates SET text = ? WHERE record_id = ? AND outcome = 'in-progress'");
    query.addBindValue(Q(m_LastStep));
    query.addBindValue(Q(m_RecordId));
    query.exec();
}

// The row stays in progress until Ended completes it.
void THistoryStore::Stopped() {}

// Without an id from Began, a new one makes Write insert the complete record at once. Clearing it
// afterwards keeps a late Step away from the finished row, and sending comes last so that this
// record is included.
void THistoryStore::Ended(const TSessionRecord& record) {
    if (m_RecordId.empty())
        m_RecordId = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    Write(record, OutcomeName(record.Result.Outcome));
    m_RecordId.clear();
    SendPending();
}
