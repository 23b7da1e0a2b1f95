// Records that wait instead of holding up a session: a history another
// program holds, a disk that fills, a program that ends before its records
// are written; the history file of the first schema; the files' rights.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <map>
#include <sys/mount.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "download/DownloadTexts.h"
#include "history/FieldValues.h"
#include "history/HistoryStore.h"
#include "tests/support/HistoryLock.h"
#include "tests/support/HistoryRecords.h"
#include "tests/support/TempDir.h"

namespace {

using namespace std::chrono_literals;

// One update as a session hands it over: begun, the radio read, its steps,
// its end.
void RecordUpdate(THistoryStore& store, const std::string& serial, int steps = 40) {
    // With the default of 40 steps this makes 43 calls to the store: the beginning, the radio, the
    // steps and the end. It does not flush, so the caller decides when, and whether, to wait for
    // the file.
    TSessionRecord record = SampleHistoryRecord(serial);
    record.ProcessId = ::getpid();
    store.Began(record);
    store.RadioIdentified(record, false);
    for (int step = 0; step < steps; ++step)
        store.Step({tsDownloadingCode, Text(otDownloadingApplication)});
    store.Ended(record);
}

// Reads through a store of its own, opened for reading, so the answer comes from what is on disk
// and not from what a writing store still holds in memory.
std::vector<THistoryRecord> ReadFile(const QString& file) {
    THistoryStore reader(file, {}, THistoryStore::huRead);
    std::vector<THistoryRecord> records;
    TOperatorText error;
    EXPECT_TRUE(reader.Read({}, records, &error)) << ComposeText(error);
    return records;
}

// Joined with blanks in the order read, so one comparison checks the number of records too: two
// finished updates give "success success".
std::string Outcomes(const std::vector<THistoryRecord>& records) {
    std::string outcomes;
    for (const THistoryRecord& entry : records)
        outcomes += (outcomes.empty() ? "" : " ") + entry.Outcome;
    return outcomes;
}

// Counts 0 as well when the spool directory does not exist, since QDir then lists nothing.
int SpoolFiles(const QString& file) {
    return static_cast<int>(QDir(file + ".spool").entryList(QDir::Files).size());
}

class RecordsWait : public testing::Test {
  protected:
    void SetUp() override {
        // A history that exists, as it does after the first session.
        THistoryStore first(File());
        // A fatal failure in SetUp keeps the test body from running, so no test starts without its
        // history.
        ASSERT_TRUE(first.Flush());
    }
    QString File() const { return QString::fromStdString(Dir.File("data/history.sqlite")); }
    // Until the store tells a problem, handling the events that bring it.
    std::vector<std::string> Problems(THistoryStore& store, std::vector<std::string>& told) {
        // At most 50 rounds of 100 ms asleep and up to 100 ms flushing, about 10 seconds; it ends
        // with the first problem told. If none comes, the empty list goes back and the caller's
        // size check fails.
        for (int wait = 0; wait < 50 && told.empty(); ++wait) {
            std::this_thread::sleep_for(100ms);
            // The result is ignored: while the history is held the flush is expected to fail, and
            // it is called for the events handled meanwhile.
            store.Flush(100ms);
        }
        return told;
    }
    TTempDir Dir;
};

// The store is opened before the lock is taken, so the lock meets a running program. The order
// after that matters: hand over, see the problem and the spool, release, then see the record
// arrive from the same store.
TEST_F(RecordsWait, AHistoryAnotherProgramHoldsTakesTheRecordOnceItIsFree) {
    THistoryStore store(File());
    std::vector<std::string> told;
    store.OnProblem = [&](const TOperatorText& problem) { told.push_back(ComposeText(problem)); };
    THistoryLock lock(HOLD_HISTORY_LOCK_PATH, File().toStdString());
    // Without the lock in place the update would simply be written, and the checks below would
    // test something else.
    ASSERT_TRUE(lock.Held) << lock.Errors();

    // The steady clock, because a change of the system time would distort the measurement.
    const auto started = std::chrono::steady_clock::now();
    RecordUpdate(store, "0A-00-00-00-00-00-00-01");
    // Each write used to wait out the lock on the session's own thread.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 1s) << "handing over waited";
    EXPECT_FALSE(store.Flush(300ms)) << "written through a lock";

    const std::vector<std::string> problems = Problems(store, told);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("records wait"), std::string::npos) << problems[0];
    // One file for the whole update, although 43 calls were handed over.
    EXPECT_EQ(SpoolFiles(File()), 1) << "kept on disk while it waits";

    lock.Release();
    EXPECT_TRUE(store.Flush(5s));
    std::vector<THistoryRecord> records = ReadFile(File());
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].Outcome, "success");
    EXPECT_EQ(ComposeText(records[0].Record.Result.Message), "Download finished.");

    // A second update after the release shows that the store has gone back to writing, and that
    // its recovery brings no further message.
    RecordUpdate(store, "0A-00-00-00-00-00-00-02");
    EXPECT_TRUE(store.Flush(5s));
    EXPECT_EQ(Outcomes(ReadFile(File())), "success success");
    EXPECT_EQ(told.size(), 1u) << "told once";
}

// In both rows the writer is gone before the lock is released, so it cannot have written the
// record itself. What it left must come from the spool, through whichever store opens the history
// next.
TEST_F(RecordsWait, WhatAProgramLeavesWaitingIsWrittenByTheNextOne) {
    struct Row {
        const char* Case;
        // The program ends after its update, or is killed in the middle of it.
        bool Killed;
        std::string Expected;
    } rows[] = {
        {"ended while the file was held", false, "success"},
        {"killed mid-update while the file was held", true, "cut-short"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Case);
        TTempDir dir;
        const QString file = QString::fromStdString(dir.File("history.sqlite"));
        { THistoryStore first(file); }
        THistoryLock lock(HOLD_HISTORY_LOCK_PATH, file.toStdString());
        ASSERT_TRUE(lock.Held) << lock.Errors();
        if (row.Killed) {
            QProcess writer;
            writer.start(HISTORY_WRITER_PATH, {file, "0C-00-00-00-00-00-00-01", "hang"});
            // history_writer prints its line after its flush whatever the flush returned, so the
            // line arrives although the file is held; it only comes later.
            ASSERT_TRUE(writer.waitForReadyRead(30000));
            writer.kill();
            writer.waitForFinished(30000);
        } else {
            // The store goes out of scope with the lock still held, as when a program ends
            // normally without having been able to write.
            THistoryStore store(file);
            RecordUpdate(store, "0C-00-00-00-00-00-00-01");
        }
        EXPECT_EQ(SpoolFiles(file), 1);
        lock.Release();

        // Nothing else opens the history after the release, so it is this read that takes the
        // spool over: a store opened for reading also brings waiting records in. The spool count
        // below depends on it.
        const std::vector<THistoryRecord> records = ReadFile(file);
        EXPECT_EQ(Outcomes(records), row.Expected);
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].Record.SerialNumber(), "0C-00-00-00-00-00-00-01");
        EXPECT_EQ(SpoolFiles(file), 0) << "the spool goes once written";
    }
}

// A spool is read line by line, so damage to one line must not cost the next. The file is written
// by hand here: three bad lines, one whole record, then half a record.
TEST_F(RecordsWait, ADamagedSpoolGivesUpOnlyItsDamagedLines) {
    TSessionRecord record = SampleHistoryRecord("0E-00-00-00-00-00-00-01");
    THistoryRecord entry = CompletedRecord(record);
    // A fixed id, so that the record read back can be recognised as the one from this spool.
    entry.RecordId = "spooled-record";
    entry.Revision = 3;
    // Compact JSON has no line breaks; the indented form would spread the record over several
    // lines, none of them a record.
    const QByteArray whole = QJsonDocument(ExactRecordJson(entry)).toJson(QJsonDocument::Compact);
    QDir().mkpath(File() + ".spool");
    QFile spool(File() + ".spool/4242-0123456789ab.spool");
    ASSERT_TRUE(spool.open(QIODevice::WriteOnly));
    // Three kinds of damage: text that does not parse, valid JSON that is not an object, and an
    // object whose values have the wrong types.
    spool.write("not json at all\n[1, 2, 3]\n{\"record_id\": 7, \"revision\": \"x\"}\n");
    spool.write(whole + "\n");
    // A line a kill cut off.
    spool.write(whole.left(whole.size() / 2));
    // Closing writes out what QFile still buffers; before that the reader could find the file
    // short.
    spool.close();
    // Not a spool: never opened.
    ASSERT_EQ(::mkfifo((File() + ".spool/4243-fifo.spool").toLocal8Bit().constData(), 0600), 0);

    // Opening a FIFO for reading normally blocks until a writer comes, so a reader that tried it
    // would hang here.
    const std::vector<THistoryRecord> records = ReadFile(File());
    ASSERT_EQ(records.size(), 1u) << "the damaged lines make no record";
    EXPECT_EQ(records[0].RecordId, "spooled-record");
    EXPECT_EQ(records[0].Outcome, "success");
    EXPECT_EQ(records[0].Record.SerialNumber(), "0E-00-00-00-00-00-00-01");
    EXPECT_FALSE(QFile::exists(spool.fileName())) << "taken over and written";
}

// A small file system of its own, filled to the last block.
class TFullDisk {
  public:
    // Mounting needs privileges, so a failure is only noted and the test asks Mounted() whether to
    // skip. Without the mount, Fill would write to the real disk until that is full.
    explicit TFullDisk(std::string path) : m_Path(std::move(path)) {
        ::mkdir(m_Path.c_str(), 0700);
        // The limit of 4 MiB keeps filling quick: at most 64 blocks of 64 KiB.
        m_Mounted = ::mount("tmpfs", m_Path.c_str(), "tmpfs", 0, "size=4m") == 0;
    }
    // MNT_DETACH takes the mount out of the tree even if a file on it is still open, where a plain
    // unmount would report it busy.
    ~TFullDisk() {
        if (m_Mounted)
            ::umount2(m_Path.c_str(), MNT_DETACH);
    }
    bool Mounted() const { return m_Mounted; }
    void Fill() {
        const int fd = ::open((m_Path + "/filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        static const char block[65536] = {};
        // A short write still counts as progress, so the loop goes on until a write takes nothing
        // or fails, which is when no space is left.
        while (::write(fd, block, sizeof block) > 0) {
        }
        ::close(fd);
    }
    // The space comes back at once, because Fill has closed its descriptor and no other name
    // refers to the file.
    void Free() { ::unlink((m_Path + "/filler").c_str()); }

  private:
    std::string m_Path;
    bool m_Mounted = false;
};

TEST(DiskFull, ASessionWhoseEndFindsTheDiskFullKeepsItsTrueOutcome) {
    TTempDir dir;
    // Declared after the directory, so it is destroyed first and unmounted before the directory
    // object goes.
    TFullDisk disk(dir.File("disk"));
    if (!disk.Mounted())
        GTEST_SKIP() << "mounting a tmpfs needs root";
    const QString file = QString::fromStdString(dir.File("disk/history.sqlite"));
    // Both rounds use the same file, so the second adds to the first; the check after the loop
    // expects two records.
    for (const bool spaceReturnsFirst : {true, false}) {
        SCOPED_TRACE(spaceReturnsFirst ? "space returns while the program runs"
                                       : "the program ends while the disk is full");
        {
            THistoryStore store(file);
            std::vector<std::string> told;
            store.OnProblem = [&](const TOperatorText& problem) {
                told.push_back(ComposeText(problem));
            };
            TSessionRecord record = SampleHistoryRecord("0D-00-00-00-00-00-00-01");
            record.ProcessId = ::getpid();
            store.Began(record);
            // The beginning must be in the file before the disk fills, so that the end is what
            // meets the full disk.
            ASSERT_TRUE(store.Flush()) << ComposeText(store.Problem());
            disk.Fill();
            store.Step({tsDownloadingCode, Text(otDownloadingApplication)});
            store.Ended(record);
            EXPECT_FALSE(store.Flush(500ms));
            ASSERT_FALSE(told.empty());
            EXPECT_NE(told[0].find("full"), std::string::npos) << told[0];
            // In the first round the same store gets its space back and writes the end. In the
            // second it is destroyed while the disk is full, and the read below must still find
            // the true outcome, not a cut-short one.
            if (spaceReturnsFirst) {
                disk.Free();
                EXPECT_TRUE(store.Flush(5s));
            }
        }
        // In the first round the filler is already gone; the unlink then fails without effect.
        disk.Free();
        const std::vector<THistoryRecord> records = ReadFile(file);
        ASSERT_FALSE(records.empty());
        // The newest record comes first, so this is the one of the current round.
        EXPECT_EQ(records[0].Outcome, "success");
        EXPECT_TRUE(records[0].Record.Ended);
        EXPECT_EQ(records[0].ExitCode, 0);
    }
    EXPECT_EQ(Outcomes(ReadFile(file)), "success success");
}

TEST(HistoryMigration, AFileOfTheFirstSchemaOpensMigratedWithEveryRecord) {
    TTempDir dir;
    const QString file = QString::fromStdString(dir.File("history.sqlite"));
    // Opening migrates the file in place, so the test works on a copy and the fixture stays at the
    // first schema.
    ASSERT_TRUE(QFile::copy(HISTORY_FIXTURES "/history-v1.sqlite", file));
    // QFile::copy takes over the permissions too; a fixture checked out read-only would give a
    // copy that cannot be migrated.
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    {
        THistoryStore store(file);
        ASSERT_TRUE(store.Flush()) << ComposeText(store.Problem());
        std::vector<THistoryRecord> records;
        ASSERT_TRUE(store.Read({}, records, nullptr));
        ASSERT_EQ(records.size(), 8u);
        std::map<std::string, int> bySerial;
        for (const THistoryRecord& entry : records) {
            ++bySerial[entry.Record.SerialNumber()];
            EXPECT_EQ(entry.Record.Firmware.Label, "Release 7, \"field\"");
            EXPECT_EQ(entry.Record.Firmware.Images.size(), 2u);
            EXPECT_EQ(entry.Record.VersionsBefore.size(), 7u);
            if (entry.Outcome == "success") {
                EXPECT_EQ(entry.ExitCode, 0);
                EXPECT_TRUE(entry.Record.Ended);
                EXPECT_EQ(entry.Record.VersionsAfter.size(), 7u);
            }
        }
        EXPECT_EQ(bySerial, (std::map<std::string, int>{{"0A-00-FF-10-01-02-03-04", 3},
                                                        {"0B-11-22-33-44-55-66-77", 2},
                                                        {"0C-00-00-00-00-00-00-01", 1},
                                                        {"0D-00-00-00-00-00-00-02", 1},
                                                        {"0E-00-00-00-00-00-00-03", 1}}));
        RecordUpdate(store, "0F-00-00-00-00-00-00-04");
        // The update before this one names no slot, this one does. SlotUpdates must return the
        // second alone, leaving out the other new record as well as the eight migrated ones.
        TSessionRecord placed = SampleHistoryRecord("0F-00-00-00-00-00-00-05");
        placed.Slot = "Slot 3";
        placed.Resends = 2;
        store.Began(placed);
        store.Ended(placed);
        ASSERT_TRUE(store.Flush());
        // The slots' health reads the migrated file: only the placed update.
        std::vector<THistoryRecord> slotted;
        ASSERT_TRUE(store.SlotUpdates(placed.Station, slotted, nullptr));
        ASSERT_EQ(slotted.size(), 1u);
        EXPECT_EQ(slotted[0].Record.Slot, "Slot 3");
        EXPECT_EQ(slotted[0].Record.Resends, 2);
    }
    // The 8 records of the fixture and the 2 made above.
    EXPECT_EQ(ReadFile(file).size(), 10u);
    // A named connection of the test's own, which looks at the columns directly instead of through
    // the store.
    QSqlDatabase database = QSqlDatabase::addDatabase("QSQLITE", "migrated");
    {
        database.setDatabaseName(file);
        ASSERT_TRUE(database.open());
        // Lives in this block so that it is gone before the connection is removed.
        QSqlQuery query(database);
        ASSERT_TRUE(query.exec("PRAGMA user_version") && query.next());
        EXPECT_EQ(query.value(0).toInt(), HistorySchemaVersion);
        // A revision that is 0 or NULL fails this condition, so migrated records stay out of the
        // count either way.
        ASSERT_TRUE(query.exec("SELECT count(*) FROM updates WHERE revision > 0") && query.next());
        EXPECT_EQ(query.value(0).toInt(), 2) << "only the new records have a revision";
        // 8 of 10, so the new update without a slot name does not hold NULL either: NULL marks the
        // records made before there were slots.
        ASSERT_TRUE(query.exec("SELECT count(*) FROM updates WHERE slot IS NULL") && query.next());
        EXPECT_EQ(query.value(0).toInt(), 8) << "the earlier records have no slot";
    }
    database.close();
    // Qt wants no handle left when a connection is removed; with this one alive, removeDatabase
    // would warn that the connection is still in use.
    database = {};
    QSqlDatabase::removeDatabase("migrated");
}

// lstat describes a link itself instead of its target, so a link cannot pass with the rights of
// the file behind it. The mask drops the file type and keeps the permission bits: 0100600 becomes
// 0600. A missing file gives 0, which matches none of the expected modes.
mode_t Mode(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// Each row prepares a directory before the store sees it, then records one update. Where something
// other than a file stands in the place of the history or its -wal, the update must fail with one
// message; otherwise the modes are checked.
TEST(HistoryFiles, AreMadePrivateAndAnythingButAFileIsRefusedUnopened) {
    struct Row {
        const char* Case;
        void (*Prepare)(const TTempDir& dir);
        const char* Problem; // empty: records are kept
    } rows[] = {
        {"a new history", [](const TTempDir&) {}, ""},
        {"a symbolic link",
         [](const TTempDir& dir) {
             EXPECT_EQ(
                 ::symlink(dir.File("elsewhere.sqlite").c_str(), dir.File("data/h.sqlite").c_str()),
                 0);
         },
         "is not a regular file"},
        {"a FIFO", [](const TTempDir& dir) { ::mkfifo(dir.File("data/h.sqlite").c_str(), 0600); },
         "is not a regular file"},
        {"a link in place of the -wal",
         [](const TTempDir& dir) {
             EXPECT_EQ(::symlink(dir.File("elsewhere-wal").c_str(),
                                 dir.File("data/h.sqlite-wal").c_str()),
                       0);
         },
         "is not a regular file"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Case);
        TTempDir dir;
        ::mkdir(dir.File("data").c_str(), 0700);
        row.Prepare(dir);
        const QString file = QString::fromStdString(dir.File("data/h.sqlite"));
        std::vector<std::string> told;
        {
            THistoryStore store(file);
            store.OnProblem = [&](const TOperatorText& problem) {
                told.push_back(ComposeText(problem));
            };
            RecordUpdate(store, "0A-00-00-00-00-00-00-01", 1);
            // The first character of an empty text is its terminating 0, so the flush must succeed
            // exactly in the rows that name no problem.
            EXPECT_EQ(store.Flush(2s), *row.Problem == 0);
        }
        // The link points to a name that does not exist; opening through it with leave to create
        // would make that file.
        EXPECT_FALSE(dir.Exists("elsewhere.sqlite")) << "a link was followed";
        if (*row.Problem) {
            ASSERT_EQ(told.size(), 1u);
            EXPECT_NE(told[0].find(row.Problem), std::string::npos) << told[0];
            // This holds for the -wal row too, since the path of the -wal begins with that of the
            // history.
            EXPECT_NE(told[0].find(dir.File("data/h.sqlite")), std::string::npos) << told[0];
            continue;
        }
        EXPECT_TRUE(told.empty()) << told.front();
        EXPECT_EQ(Mode(dir.File("data")), 0700u);
        EXPECT_EQ(Mode(dir.File("data/h.sqlite")), 0600u);
        // Made by a second program while the first still has it open.
        THistoryStore first(file);
        // This store has to stay open during the loop below: SQLite normally removes the -wal and
        // -shm when the last connection closes, and there would be no mode left to read.
        RecordUpdate(first, "0A-00-00-00-00-00-00-02", 1);
        ASSERT_TRUE(first.Flush());
        for (const char* companion : {"-wal", "-shm"})
            EXPECT_EQ(Mode(dir.File(std::string("data/h.sqlite") + companion)), 0600u) << companion;
    }
}

// history_writer run as another user: its exit code, output and errors.
struct TRun {
    int ExitCode = -1;
    std::string Output;
    std::string Errors;
};
// setpriv changes user and group and clears the supplementary groups, so no right of root's groups
// remains. The output is trimmed, so the printed count and its line break compare equal to "1".
TRun AsNobody(const QStringList& arguments) {
    QProcess process;
    process.start("setpriv", QStringList{"--reuid=65534", "--regid=65534", "--clear-groups",
                                         HISTORY_WRITER_PATH} +
                                 arguments);
    process.waitForFinished(60000);
    return {process.exitCode(), process.readAllStandardOutput().trimmed().toStdString(),
            process.readAllStandardError().toStdString()};
}

// One history goes through three states: another user's and readable, its own but read-only, its
// own and writable. The steps build on each other, since each count includes what the earlier ones
// left.
TEST(HistoryFiles, AFileThisUserCannotWriteIsToldOrReadAsItStands) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "another user's file needs root to make";
    TTempDir dir;
    ::chmod(dir.Path().c_str(), 0755);
    const QString file = QString::fromStdString(dir.File("h.sqlite"));
    {
        // Closed at the end of the block, so this process holds nothing open when the other user
        // comes, and a -shm found later is not this store's.
        THistoryStore store(file);
        RecordUpdate(store, "0A-00-00-00-00-00-00-01", 1);
        ASSERT_TRUE(store.Flush());
    }
    ::chmod(file.toLocal8Bit().constData(), 0644);

    // Another user's readable history: read, with nothing made beside it.
    TRun run = AsNobody({file, "read"});
    EXPECT_EQ(run.Output, "1") << run.Errors;
    EXPECT_FALSE(dir.Exists("h.sqlite-shm"));

    // A history of its own that it may not write: told as read-only, and no
    // -shm left that would refuse the writes once it may again.
    ASSERT_EQ(::chown(dir.Path().c_str(), 65534, 65534), 0);
    // Directory and file both change owner, so the user may now create files beside the history,
    // and the mode 0444 alone stands in the way. It binds the owner too; root would write
    // regardless.
    ASSERT_EQ(::chown(file.toLocal8Bit().constData(), 65534, 65534), 0);
    ::chmod(file.toLocal8Bit().constData(), 0444);
    run = AsNobody({file, "0A-00-00-00-00-00-00-02", "1"});
    // The writer counts the problems its store tells and exits with 1 if there were any.
    EXPECT_NE(run.ExitCode, 0);
    EXPECT_NE(run.Errors.find("is read-only"), std::string::npos) << run.Errors;
    EXPECT_FALSE(dir.Exists("h.sqlite-shm"));
    run = AsNobody({file, "read"});
    EXPECT_EQ(run.Output, "1") << run.Errors;

    ::chmod(file.toLocal8Bit().constData(), 0644);
    run = AsNobody({file, "0A-00-00-00-00-00-00-03", "1"});
    EXPECT_EQ(run.ExitCode, 0) << run.Errors;
    run = AsNobody({file, "read"});
    // The first record and the one just written; the update refused while the file was read-only
    // is not among them.
    EXPECT_EQ(run.Output, "2") << run.Errors;
}

} // namespace
