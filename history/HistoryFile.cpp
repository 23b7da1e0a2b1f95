/*
 * Keeps the station's update records in one SQLite file and reads them back for listing, for slot
 * health and for sending on to a depot. The field table from RecordFields() drives the schema, the
 * upsert and the decoding, so they share one column order. Open picks a writing path, which
 * creates and migrates the file, or a reading path, which takes an older or missing file as it is.
 * Read, Count, SlotUpdates, Radios and Write open the file themselves, while the pending, marking
 * and backfill calls need m_Open to be set already. For a depot the order is OfferAllTo, which
 * flags completed records, then Pending, which hands out a batch, then MarkSent, which clears the
 * flags.
 */
#include "history/HistoryFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "history/FieldValues.h"
#include "history/HistoryQuery.h"
#include "history/HistoryTexts.h"
#include "platform/AppendFile.h"
#include "session/SessionTexts.h"
#include "texts/PlatformTexts.h"

namespace {

// Short, so a file another program holds sends the writer back to its queue
// (and its spool) at once instead of holding up everything behind it.
constexpr int BusyTimeoutMs = 200;

// Numbers the connections of this process, so two THistoryFile objects cannot get the same Qt
// connection name. It is atomic because those objects may be constructed on different threads.
std::atomic<int> ConnectionCount{0};

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

std::string S(const QString& text) {
    return text.toStdString();
}

// A field without a SqliteType has no column in the file. Columns, Bind and RecordOf must all skip
// by this same test, or values land under the wrong column.
bool InSqlite(const TRecordField& field) {
    return field.SqliteType != nullptr;
}

// Every stored column in the table's order; a time's exact column after it.
const QStringList& Columns() {
    // Built once from the field table and then shared. Its order is a contract: UpsertStatement
    // writes the names, Bind supplies the values and RecordOf reads them back by position alone.
    static const QStringList columns = [] {
        QStringList names;
        for (const TRecordField& field : RecordFields()) {
            if (!InSqlite(field))
                continue;
            names << field.Column;
            if (field.SqliteExactColumn)
                names << field.SqliteExactColumn;
        }
        return names;
    }();
    return columns;
}

// The statements that bring a file from `version - 1` to `version`, besides
// the columns the table says that version added.
QStringList ExtraMigration(int version) {
    switch (version) {
    // The primary key on depot is what holds a depot to a single backfill; OfferAllTo relies on
    // it.
    case 3:
        // The depots this file's records were all offered to.
        return {"CREATE TABLE depot_backfills (depot TEXT PRIMARY KEY, at TEXT NOT NULL)"};
    case 4:
        // A slot's latest updates on this station, for its health.
        return {"CREATE INDEX updates_slot ON updates (station, slot, started_us) "
                "WHERE kind = 'update'"};
    case 1:
        // The two partial indexes match the conditions in MarkCutShort and in Pending. SQLite uses
        // a partial index when the query's WHERE implies the index's own, so a change to either
        // wording has to be made on both sides.
        return {"CREATE INDEX updates_serial_number ON updates (serial_number, started_us)",
                "CREATE INDEX updates_started ON updates (started_us)",
                "CREATE INDEX updates_in_progress ON updates (station) "
                "WHERE outcome = 'in-progress'",
                "CREATE INDEX updates_depot_pending ON updates (id) WHERE depot_pending = 1"};
    default:
        return {};
    }
}

// Columns for fields that came after upToVersion are left out. AUTOINCREMENT keeps SQLite from
// reusing the id of a deleted row, so a row id handed out by Pending cannot later mean another
// record.
QString ColumnDefinitions(int upToVersion) {
    QStringList definitions = {"id INTEGER PRIMARY KEY AUTOINCREMENT"};
    for (const TRecordField& field : RecordFields()) {
        if (!InSqlite(field) || field.SqliteSince > upToVersion)
            continue;
        definitions << QString("%1 %2").arg(field.Column, field.SqliteType);
        // The exact column takes over the constraints of its text column with the type swapped:
        // "TEXT NOT NULL" would become "INTEGER NOT NULL".
        if (field.SqliteExactColumn)
            definitions << QString("%1 %2").arg(
                field.SqliteExactColumn, QString(field.SqliteType).replace("TEXT", "INTEGER"));
    }
    return definitions.join(", ");
}

// Inserts a record or replaces the row with the same record_id, but only by a higher revision.
// Over a row at revision 3, a record at revision 2 or 3 changes nothing and still counts as
// success, while revision 4 replaces every column but record_id. Writing the same batch twice is
// therefore harmless.
const QString& UpsertStatement() {
    static const QString statement = [] {
        QStringList places, updates;
        for (const QString& column : Columns()) {
            places << "?";
            if (column != "record_id")
                updates << column + " = excluded." + column;
        }
        return QString("INSERT INTO updates (%1) VALUES (%2) ON CONFLICT (record_id) DO UPDATE "
                       "SET %3 WHERE excluded.revision > updates.revision")
            .arg(Columns().join(", "), places.join(", "), updates.join(", "));
    }();
    return statement;
}

// Adds the values in the order of Columns(), one per placeholder. Qt starts again at the first
// placeholder after an exec, so Write can bind record after record to one prepared statement.
void Bind(QSqlQuery& query, const THistoryRecord& entry) {
    for (const TRecordField& field : RecordFields()) {
        if (!InSqlite(field))
            continue;
        const TFieldValue value = field.Get(entry);
        query.addBindValue(SqlValue(field, value, true));
        if (field.SqliteExactColumn)
            query.addBindValue(TimeMicroseconds(value));
    }
}

// Decodes the columns that start at `first`, walking the field table as Columns() does. With a
// plain field A followed by a time T, the row holds A, T and T's exact column: A is read from 0,
// position 1 is stepped over and T is read from 2. A field without Set still uses up its column,
// so those behind it stay in place.
THistoryRecord RecordOf(const QSqlQuery& query, int first = 0) {
    THistoryRecord entry;
    int column = first;
    for (const TRecordField& field : RecordFields()) {
        if (!InSqlite(field))
            continue;
        if (field.SqliteExactColumn)
            ++column; // the exact column says it
        const QVariant value = query.value(column++);
        if (field.Set)
            field.Set(entry, FromSql(field, value));
    }
    return entry;
}

// The low byte of an extended SQLite code is its primary code, so 261 (5 + 256) still counts as
// busy. An error without a number converts to 0 and ends as woFailed.
TWriteOutcome OutcomeOf(const QSqlError& error) {
    // SQLite's primary result codes: BUSY, LOCKED, FULL.
    const int code = error.nativeErrorCode().toInt() & 0xff;
    if (code == 5 || code == 6)
        return woBusy;
    if (code == 13)
        return woFull;
    return woFailed;
}

TOperatorText ProblemOf(const QString& path, const QSqlError& error) {
    switch (OutcomeOf(error)) {
    case woBusy:
        return Text(otHistoryBusy, {S(path)});
    case woFull:
        return Text(otHistoryFull, {S(path)});
    default:
        // Code 8 is SQLite's READONLY. OutcomeOf has no outcome of its own for it, so it arrives
        // here as woFailed and gets its own text.
        if ((error.nativeErrorCode().toInt() & 0xff) == 8)
            return Text(otHistoryReadOnly, {S(path)});
        return Text(otFileProblem, {S(path), S(error.text())});
    }
}

// Kill(0) finds a process that exists, a zombie too; EPERM: someone else's.
bool ProcessGone(int64_t pid) {
    // For kill, 0 and negative numbers address process groups rather than one process, so such a
    // pid is never reported as gone.
    return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

// Made read-only by its owner counts as read-only for root too, who could
// write it anyway: the owner meant it.
bool Writable(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    if (::stat(name.constData(), &info) == 0 && info.st_uid == ::geteuid() &&
        (info.st_mode & S_IWUSR) == 0)
        return false;
    return ::access(name.constData(), W_OK) == 0;
}

// A -wal or -shm this user made unwritable (a history once made read-only)
// would refuse every later write: made writable again, as SQLite makes them.
void RepairCompanion(const QString& path) {
    struct stat info {};
    const QByteArray name = QFile::encodeName(path);
    // lstat looks at the name itself, so a symbolic link fails the regular-file test and its
    // target's mode is left alone. A companion that does not exist is skipped too.
    if (::lstat(name.constData(), &info) == 0 && S_ISREG(info.st_mode) &&
        info.st_uid == ::geteuid() && (info.st_mode & S_IWUSR) == 0)
        ::chmod(name.constData(), 0600);
}

} // namespace

// Refuses a history whose file, -wal or -shm exists as something other than a regular file,
// symbolic links included. A name that lstat cannot find passes, since a new history has none of
// the three yet.
std::optional<TOperatorText> HistoryPathRefusal(const QString& path) {
    for (const QString& name : {path, path + "-wal", path + "-shm"}) {
        struct stat info {};
        if (::lstat(QFile::encodeName(name).constData(), &info) != 0)
            continue;
        if (!S_ISREG(info.st_mode))
            return Text(otHistoryNotRegular, {S(name)});
    }
    return std::nullopt;
}

// Opens nothing; that waits for the first Open. The connection name ends in the process id and a
// counter, as in 4242-0 and then 4242-1.
THistoryFile::THistoryFile(QString path, TAccess access)
    : m_Path(std::move(path)), m_Access(access),
      m_Connection(QString("brantwick-history-%1-%2").arg(::getpid()).arg(ConnectionCount++)) {}

THistoryFile::~THistoryFile() {
    Close();
}

// Works on a connection that was never opened, or only registered by an Open that failed.
// m_Missing is left as it was, so a file found to be empty stays marked after its connection goes.
void THistoryFile::Close() {
    if (QSqlDatabase::contains(m_Connection)) {
        {
            // The handle lives in its own block because Qt wants no QSqlDatabase copy in use when
            // removeDatabase runs. The `false` keeps this lookup from opening the connection.
            QSqlDatabase database = QSqlDatabase::database(m_Connection, false);
            database.close();
        }
        QSqlDatabase::removeDatabase(m_Connection);
    }
    m_Open = false;
}

// Can be called before each operation: an open file returns at once. woWritten means either that
// the file is open or, when reading, that there is none yet, so callers must still look at
// m_Missing or m_Open.
TWriteOutcome THistoryFile::Open(TOperatorText& problem) {
    if (m_Open || m_Missing) {
        if (m_Missing && QFileInfo::exists(m_Path))
            m_Missing = false; // someone made it since: read it
        else
            return woWritten;
    }
    if (!QSqlDatabase::isDriverAvailable("QSQLITE")) {
        problem = Text(otNoSqliteDriver);
        return woFailed;
    }
    // Checked before a connection exists, so SQLite does not touch a path that is refused.
    if (const std::optional<TOperatorText> refusal = HistoryPathRefusal(m_Path)) {
        problem = *refusal;
        return woFailed;
    }
    const TWriteOutcome outcome =
        m_Access == faWrite ? OpenForWriting(problem) : OpenForReading(problem);
    // A failed attempt may already have registered the connection name; Close removes it so that
    // the next Open can add it afresh.
    if (outcome != woWritten)
        Close();
    return outcome;
}

// Prepares the folder, the file and its companions before SQLite sees them, then opens the
// connection and migrates. Each step depends on the one before it.
TWriteOutcome THistoryFile::OpenForWriting(TOperatorText& problem) {
    const QString folder = QFileInfo(m_Path).absolutePath();
    if (const int error = MakePrivateFolders(S(folder))) {
        problem = Text(otFolderNotMade, {S(folder)});
        (void)error;
        return woFailed;
    }
    const QByteArray name = QFile::encodeName(m_Path);
    // Creating the file here gives it mode 0600 at most, instead of SQLite's wider default. O_EXCL
    // leaves an existing file alone and reports EEXIST, which is the usual case and no error. An
    // empty file is a valid SQLite database with user_version 0, which Migrate then fills.
    const int fd =
        ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close(fd);
    else if (errno != EEXIST) {
        problem = errno == EROFS || errno == EACCES
                      ? Text(otHistoryReadOnly, {S(m_Path)})
                      : Text(otFileProblem, {S(m_Path), std::strerror(errno)});
        return woFailed;
    }
    // SQLite would open it read-only and leave a -shm as unwritable as the
    // file; nothing is opened instead.
    if (!Writable(m_Path) || !Writable(folder)) {
        problem = Text(otHistoryReadOnly, {S(m_Path)});
        return woFailed;
    }
    // Must come before SQLite opens the file, because it then opens the companions with the mode
    // they have.
    RepairCompanion(m_Path + "-wal");
    RepairCompanion(m_Path + "-shm");
    QSqlDatabase database = QSqlDatabase::addDatabase("QSQLITE", m_Connection);
    database.setDatabaseName(m_Path);
    // Qt applies connect options when the connection opens, so they have to be set before open().
    database.setConnectOptions(QString("QSQLITE_BUSY_TIMEOUT=%1").arg(BusyTimeoutMs));
    if (!database.open()) {
        problem = ProblemOf(m_Path, database.lastError());
        return OutcomeOf(database.lastError());
    }
    QSqlQuery query(database);
    // WAL lets readers and one writer work at once; NORMAL still survives a
    // killed process, which is what a record must outlive.
    if (!query.exec("PRAGMA journal_mode=WAL") || !query.exec("PRAGMA synchronous=NORMAL")) {
        problem = ProblemOf(m_Path, query.lastError());
        return OutcomeOf(query.lastError());
    }
    const TWriteOutcome migrated = Migrate(problem);
    if (migrated == woWritten) {
        m_Open = true;
        m_SelectList = Columns();
    }
    return migrated;
}

// Brings the file to HistorySchemaVersion in one transaction, so a process killed midway leaves
// the old schema with its old number. The version is read first without a lock, which lets an
// up-to-date file return at once, and again under the write lock, because another program may have
// migrated it in between.
TWriteOutcome THistoryFile::Migrate(TOperatorText& problem) {
    QSqlDatabase database = QSqlDatabase::database(m_Connection, false);
    QSqlQuery query(database);
    // The error is captured before ROLLBACK replaces the query's own. When no transaction was
    // begun the ROLLBACK merely fails, and that result is ignored.
    const auto fail = [&](const QSqlError& error) {
        problem = ProblemOf(m_Path, error);
        query.exec("ROLLBACK");
        return OutcomeOf(error);
    };
    const auto version = [&](int& value) {
        if (!query.exec("PRAGMA user_version") || !query.next())
            return false;
        value = query.value(0).toInt();
        // Ends the SELECT, so its read snapshot is not carried into the BEGIN that follows.
        query.finish();
        return true;
    };
    int found = 0;
    if (!version(found))
        return fail(query.lastError());
    if (found == HistorySchemaVersion)
        return woWritten;
    // IMMEDIATE: several programs opening an old file at once queue here,
    // and the one that comes second finds the work done.
    if (found < HistorySchemaVersion && !query.exec("BEGIN IMMEDIATE"))
        return fail(query.lastError());
    // Fixed before the second read, which may raise `found` to the current version; the
    // transaction must still be ended then.
    const bool inTransaction = found < HistorySchemaVersion;
    if (inTransaction && !version(found))
        return fail(query.lastError());
    // A file from a later program is left as it is. It can show up at the first read or only after
    // the wait for the lock.
    if (found > HistorySchemaVersion) {
        if (inTransaction)
            query.exec("ROLLBACK");
        problem = Text(otHistorySchemaLater, {S(m_Path), std::to_string(found)});
        return woFailed;
    }
    QStringList statements;
    // A new file gets the full table at once and then the extras of every step. An older one goes
    // step by step: if HistorySchemaVersion were 4, a file at 2 would get the columns and extras
    // of 3, then those of 4. If another program did the work during the wait, the list stays empty
    // and just the COMMIT runs.
    if (found == 0) {
        statements
            << QString("CREATE TABLE updates (%1)").arg(ColumnDefinitions(HistorySchemaVersion));
        for (int step = 1; step <= HistorySchemaVersion; ++step)
            statements << ExtraMigration(step);
    } else {
        for (int step = found + 1; step <= HistorySchemaVersion; ++step) {
            for (const TRecordField& field : RecordFields()) {
                if (!InSqlite(field) || field.SqliteSince != step)
                    continue;
                // SQLite gives existing rows the column's default, so a field added as NOT NULL
                // needs a default other than NULL in its SqliteType, or the statement is refused.
                statements << QString("ALTER TABLE updates ADD COLUMN %1 %2")
                                  .arg(field.Column, field.SqliteType);
            }
            statements << ExtraMigration(step);
        }
    }
    for (const QString& statement : statements)
        if (!query.exec(statement))
            return fail(query.lastError());
    if (found != HistorySchemaVersion &&
        !query.exec(QString("PRAGMA user_version=%1").arg(HistorySchemaVersion)))
        return fail(query.lastError());
    if (inTransaction && !query.exec("COMMIT"))
        return fail(query.lastError());
    return woWritten;
}

// Creates no file and migrates nothing. It notes in m_SelectList what the file can supply, so the
// queries work on older schemas too.
TWriteOutcome THistoryFile::OpenForReading(TOperatorText& problem) {
    struct stat info {};
    if (::stat(QFile::encodeName(m_Path).constData(), &info) != 0) {
        // No history yet is a normal state for a reader: the queries then succeed with no rows,
        // and a later Open looks again.
        if (errno == ENOENT) {
            m_Missing = true;
            return woWritten;
        }
        problem = Text(otFileProblem, {S(m_Path), std::strerror(errno)});
        return woFailed;
    }
    const QString folder = QFileInfo(m_Path).absolutePath();
    QSqlDatabase database = QSqlDatabase::addDatabase("QSQLITE", m_Connection);
    QString options = QString("QSQLITE_BUSY_TIMEOUT=%1").arg(BusyTimeoutMs);
    // An ordinary WAL reader needs the -shm beside the file, hence the test of the folder as well.
    if (Writable(m_Path) && Writable(folder)) {
        database.setDatabaseName(m_Path);
    } else {
        // Another user's file, or one made read-only: read as it stands,
        // without the -shm SQLite could not make or would leave unwritable.
        QUrl url = QUrl::fromLocalFile(m_Path);
        // immutable=1 tells SQLite that the file will not change, so it takes no locks and uses
        // neither -wal nor -shm.
        url.setQuery("immutable=1");
        // Full encoding keeps a "?", "#" or "%" in the path from being read as part of the URI's
        // syntax.
        database.setDatabaseName(url.toString(QUrl::FullyEncoded));
        options += ";QSQLITE_OPEN_URI;QSQLITE_OPEN_READONLY";
    }
    database.setConnectOptions(options);
    if (!database.open()) {
        problem = ProblemOf(m_Path, database.lastError());
        return OutcomeOf(database.lastError());
    }
    QSqlQuery query(database);
    if (!query.exec("PRAGMA user_version") || !query.next()) {
        problem = ProblemOf(m_Path, query.lastError());
        return OutcomeOf(query.lastError());
    }
    const int version = query.value(0).toInt();
    query.finish();
    if (version > HistorySchemaVersion) {
        problem = Text(otHistorySchemaLater, {S(m_Path), std::to_string(version)});
        return woFailed;
    }
    // A writer creates the file before Migrate commits its tables, so a reader can meet version 0
    // in between. It counts as missing, and the next Open tries again.
    if (version == 0) {
        m_Missing = true; // made, never written
        Close();
        return woWritten;
    }
    // An older file read as it is: the columns it lacks read as none.
    QStringList present;
    if (!query.exec("PRAGMA table_info(updates)")) {
        problem = ProblemOf(m_Path, query.lastError());
        return OutcomeOf(query.lastError());
    }
    while (query.next())
        present << query.value(1).toString();
    // Writing NULL for an absent column keeps the positions RecordOf counts on: with columns a, b,
    // c and a file without b, the list is a, NULL, c.
    m_SelectList.clear();
    for (const QString& column : Columns())
        m_SelectList << (present.contains(column) ? column : "NULL");
    m_Open = true;
    return woWritten;
}

// Writes all the records or none. After woBusy the same batch can be given again, since the upsert
// ignores revisions the file already holds.
TWriteOutcome THistoryFile::Write(const std::vector<THistoryRecord>& records,
                                  TOperatorText& problem) {
    if (!m_Open) {
        const TWriteOutcome opened = Open(problem);
        // Open also returns woWritten for a missing file, which leaves nothing to write to; that
        // becomes woFailed here.
        if (opened != woWritten || !m_Open)
            return opened == woWritten ? woFailed : opened;
    }
    QSqlDatabase database = QSqlDatabase::database(m_Connection, false);
    QSqlQuery query(database);
    // IMMEDIATE takes the write lock at the start, so another writer shows up as busy here, before
    // any record has been bound.
    if (!query.exec("BEGIN IMMEDIATE")) {
        problem = ProblemOf(m_Path, query.lastError());
        return OutcomeOf(query.lastError());
    }
    QSqlError error;
    {
        QSqlQuery upsert(database);
        bool written = upsert.prepare(UpsertStatement());
        for (size_t i = 0; written && i < records.size(); ++i) {
            Bind(upsert, records[i]);
            written = upsert.exec();
        }
        // The error is copied out because the statement ends with this block, ahead of the COMMIT
        // or ROLLBACK.
        if (!written)
            error = upsert.lastError();
    }
    if (!error.isValid() && query.exec("COMMIT"))
        return woWritten;
    if (!error.isValid())
        error = query.lastError();
    problem = ProblemOf(m_Path, error);
    // A transaction left open would refuse every later one: the connection
    // goes, and the next write opens a new one.
    if (!QSqlQuery(database).exec("ROLLBACK"))
        Close();
    return OutcomeOf(error);
}

// Turns this station's in-progress records into cut-short ones when the process that wrote them no
// longer exists. The station condition matters because a pid means something on its own machine
// only. A pid since taken by another process leaves its record in progress.
void THistoryFile::MarkCutShort(const std::string& station) {
    if (!m_Open || m_Access != faWrite)
        return;
    QSqlDatabase database = QSqlDatabase::database(m_Connection, false);
    QSqlQuery query(database);
    query.prepare("SELECT id, pid FROM updates WHERE outcome = 'in-progress' AND station = ?");
    query.addBindValue(Q(station));
    if (!query.exec())
        return;
    // The ids are gathered first, so the SELECT is finished before the updates begin.
    std::vector<qint64> gone;
    while (query.next())
        if (query.value(1).toLongLong() != ::getpid() && ProcessGone(query.value(1).toLongLong()))
            gone.push_back(query.value(0).toLongLong());
    query.finish();
    for (qint64 id : gone) {
        QSqlQuery mark(database);
        // The outcome is tested again because the record may have been completed since the SELECT;
        // a finished outcome must not be overwritten.
        mark.prepare("UPDATE updates SET outcome = 'cut-short' WHERE id = ? AND outcome = "
                     "'in-progress'");
        mark.addBindValue(id);
        mark.exec();
    }
}

// Hands over the matching records one by one, newest start first, with the higher id first among
// equal starts. A visitor that returns false ends the walk, and the call still succeeds.
bool THistoryFile::Read(const THistoryFilter& filter, const THistoryVisitor& visit,
                        TOperatorText& problem) {
    if (Open(problem) != woWritten)
        return false;
    if (m_Missing)
        return true;
    // id comes after the selected columns, so its position equals the number of Columns(). The
    // condition that is true for every row gives AddRecordFilter a complete WHERE clause to
    // extend.
    QString text = QString("SELECT %1, id FROM updates WHERE 1 = 1").arg(m_SelectList.join(", "));
    QVariantList values;
    AddRecordFilter(sdSqlite, filter, text, values);
    text += " ORDER BY started_us DESC, id DESC";
    if (filter.Limit > 0)
        text += QString(" LIMIT %1").arg(filter.Limit);
    QSqlQuery query(QSqlDatabase::database(m_Connection, false));
    // Forward-only keeps Qt from caching rows already visited, so a long history does not pile up
    // in memory. It has to be set before the query runs.
    query.setForwardOnly(true);
    query.prepare(text);
    for (const QVariant& value : values)
        query.addBindValue(value);
    if (!query.exec()) {
        problem = ProblemOf(m_Path, query.lastError());
        return false;
    }
    const int idColumn = static_cast<int>(Columns().size());
    const int startColumn = static_cast<int>(Columns().indexOf("started_us"));
    while (query.next()) {
        const THistoryPosition position{query.value(startColumn).toLongLong(),
                                        query.value(idColumn).toLongLong()};
        if (!visit(RecordOf(query), position))
            break;
    }
    // next() returns false at the end and on an error alike; lastError tells them apart.
    if (query.lastError().isValid()) {
        problem = ProblemOf(m_Path, query.lastError());
        return false;
    }
    return true;
}

// Fills `records` with up to perSlot finished updates for each slot of the station. Rows of all
// slots come mixed, newest first, so the caller has to group them.
bool THistoryFile::SlotUpdates(const std::string& station, int perSlot,
                               std::vector<THistoryRecord>& records, TOperatorText& problem) {
    records.clear();
    if (Open(problem) != woWritten)
        return false;
    // In a file without the slot column the select list holds NULL in its place, and naming slot
    // in the query would fail.
    if (m_Missing || !m_SelectList.contains("slot"))
        return true;
    // Each slot's newest through the index on (station, slot, started_us).
    const QString text =
        QString("SELECT %1 FROM (SELECT *, row_number() OVER (PARTITION BY slot ORDER BY "
                "started_us DESC, id DESC) AS latest FROM updates WHERE station = ? AND "
                "kind = 'update' AND slot <> '' AND outcome <> 'in-progress') "
                "WHERE latest <= ? ORDER BY started_us DESC, id DESC")
            .arg(m_SelectList.join(", "));
    QSqlQuery query(QSqlDatabase::database(m_Connection, false));
    query.setForwardOnly(true);
    query.prepare(text);
    query.addBindValue(Q(station));
    query.addBindValue(perSlot);
    if (!query.exec()) {
        problem = ProblemOf(m_Path, query.lastError());
        return false;
    }
    while (query.next())
        records.push_back(RecordOf(query));
    if (query.lastError().isValid()) {
        problem = ProblemOf(m_Path, query.lastError());
        return false;
    }
    return true;
}

bool THistoryFile::Count(const THistoryFilter& filter, int64_t& count, TOperatorText& problem) {
    count = 0;
    if (Open(problem) != woWritten)
        return false;
    if (m_Missing)
        return true;
    QString text = "SELECT count(*) FROM updates WHERE 1 = 1";
    QVariantList values;
    AddRecordFilter(sdSqlite, filter, text, values);
    QSqlQuery query(QSqlDatabase::database(m_Connection, false));
    query.prepare(text);
    for (const QVariant& value : values)
        query.addBindValue(value);
    if (!query.exec() || !query.next()) {
        problem = ProblemOf(m_Path, query.lastError());
        return false;
    }
    count = query.value(0).toLongLong();
    return true;
}

// Gives the oldest rows still flagged for the depot, as two parallel lists: rowIds[i] belongs to
// records[i] and is what MarkSent takes. Records in progress wait until they have an outcome. It
// selects Columns() directly and so counts on a fully migrated file.
bool THistoryFile::Pending(int limit, std::vector<THistoryRecord>& records,
                           std::vector<int64_t>& rowIds) {
    records.clear();
    rowIds.clear();
    if (!m_Open)
        return false;
    QSqlQuery query(QSqlDatabase::database(m_Connection, false));
    query.setForwardOnly(true);
    if (!query.exec(QString("SELECT %1, id FROM updates WHERE depot_pending = 1 AND outcome <> "
                            "'in-progress' ORDER BY id LIMIT %2")
                        .arg(Columns().join(", "))
                        .arg(limit)))
        return false;
    while (query.next()) {
        rowIds.push_back(query.value(static_cast<int>(Columns().size())).toLongLong());
        records.push_back(RecordOf(query));
    }
    return !query.lastError().isValid();
}

// Unlike Pending, this also counts flagged records still in progress, so it can be above zero
// while Pending returns nothing. On failure `count` is left untouched.
bool THistoryFile::PendingCount(int64_t& count) {
    if (!m_Open)
        return false;
    QSqlQuery query(QSqlDatabase::database(m_Connection, false));
    if (!query.exec("SELECT count(*) FROM updates WHERE depot_pending = 1") || !query.next())
        return false;
    count = query.value(0).toLongLong();
    return true;
}

// With no ids there is nothing to clear, and the answer is just whether the file is open.
bool THistoryFile::MarkSent(const std::vector<int64_t>& rowIds) {
    if (!m_Open || rowIds.empty())
        return m_Open;
    QStringList ids;
    // The ids are integers written as digits, so they go straight into the statement and a large
    // batch does not run into SQLite's limit on bound values.
    for (int64_t id : rowIds)
        ids << QString::number(id);
    QSqlQuery query(QSqlDatabase::database(m_Connection, false));
    return query.exec("UPDATE updates SET depot_pending = 0 WHERE id IN (" + ids.join(',') + ")");
}

bool THistoryFile::Radios(const TRadioFilter& filter, const TRadioVisitor& visit,
                          TOperatorText& problem) {
    if (Open(problem) != woWritten)
        return false;
    if (m_Missing)
        return true;
    QVariantList values;
    const QStringList& selected = m_SelectList;
    const QString text = RadiosQuery(
        sdSqlite, filter,
        [&](const QString& prefix) {
            QStringList columns;
            for (const QString& column : selected)
                columns << (column == "NULL" ? column : prefix + "." + column);
            return columns;
        },
        values);
    QSqlQuery query(QSqlDatabase::database(m_Connection, false));
    query.setForwardOnly(true);
    query.prepare(text);
    for (const QVariant& value : values)
        query.addBindValue(value);
    if (!query.exec()) {
        problem = ProblemOf(m_Path, query.lastError());
        return false;
    }
    // Each row is the serial number followed by three blocks, each the selected columns plus one
    // closing column. With 5 selected columns the width is 6: the blocks start at 1, 7 and 13, and
    // their closing columns are 6, 12 and 18. A null closing column means the radio has no such
    // record. The order of picks must match the order of the blocks.
    const int width = static_cast<int>(selected.size()) + 1;
    while (query.next()) {
        TRadioSummary radio;
        radio.SerialNumber = S(query.value(0).toString());
        std::optional<THistoryRecord>* const picks[] = {&radio.LastSuccess, &radio.LastReading,
                                                        &radio.Unfinished};
        for (int i = 0; i < 3; ++i)
            if (!query.value(1 + i * width + width - 1).isNull())
                *picks[i] = RecordOf(query, 1 + i * width);
        if (!visit(radio))
            break;
    }
    if (query.lastError().isValid()) {
        problem = ProblemOf(m_Path, query.lastError());
        return false;
    }
    return true;
}

// Flags every completed record for a depot this file has not been offered to before. True means
// that the depot is covered, by this call or an earlier one.
bool THistoryFile::OfferAllTo(const QString& depot) {
    if (!m_Open || m_Access != faWrite)
        return false;
    QSqlDatabase database = QSqlDatabase::database(m_Connection, false);
    QSqlQuery query(database);
    query.prepare("SELECT 1 FROM depot_backfills WHERE depot = ?");
    query.addBindValue(depot);
    if (!query.exec())
        return false;
    if (query.next())
        return true;
    query.finish();
    // Every completed record, once; the depot's record ids keep each once.
    if (!query.exec("BEGIN IMMEDIATE"))
        return false;
    // The mark and the flags are committed together, so a depot cannot be noted as offered while
    // its records are not flagged. If another program inserts the same depot first, the primary
    // key refuses this one, everything is rolled back, and the next call finds the row and returns
    // true.
    QSqlQuery mark(database);
    mark.prepare("INSERT INTO depot_backfills (depot, at) VALUES (?, ?)");
    mark.addBindValue(depot);
    mark.addBindValue(QString::fromStdString(IsoTime(std::chrono::system_clock::now())));
    if (!QSqlQuery(database).exec(
            "UPDATE updates SET depot_pending = 1 WHERE outcome <> 'in-progress'") ||
        !mark.exec() || !query.exec("COMMIT")) {
        QSqlQuery(database).exec("ROLLBACK");
        return false;
    }
    return true;
}
