#pragma once
#include <QString>
#include <QStringList>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "session/RecordFields.h"
#include "texts/OperatorTexts.h"

// Where a page of records ended: the next page starts after it.
struct THistoryPosition {
    int64_t StartedUs = 0;
    int64_t RowId = 0;
};

struct THistoryFilter {
    // As typed (see SerialNumber.h); empty: any.
    std::string SerialNumber;
    // SerialNumber may be a part of the serial number; a whole one is
    // always matched whole, which an index finds.
    bool SerialPart = false;
    std::string Kind; // "update", "readout"; empty: any
    std::optional<std::chrono::system_clock::time_point> Since;
    std::string Outcome; // an outcome name; empty: any
    int Limit = 0;       // 0: no limit
    // Only records older than this one (newest first): the next page.
    std::optional<THistoryPosition> After;
};

// Called for each record, newest first; false stops the reading.
using THistoryVisitor = std::function<bool(const THistoryRecord&, const THistoryPosition&)>;

// One radio as the history knows it: what its last successful update sent,
// its last reading, and an update since that did not finish.
struct TRadioSummary {
    std::string SerialNumber;
    // The newest update that succeeded: firmware, versions after, when,
    // station, technician.
    std::optional<THistoryRecord> LastSuccess;
    // The newest record that read it, of either kind.
    std::optional<THistoryRecord> LastReading;
    // The newest update after LastSuccess whose download began and that did
    // not succeed: stopped, failed, cut short, cable lost.
    std::optional<THistoryRecord> Unfinished;
    bool NeedsUpdate() const { return Unfinished.has_value(); }
};

struct TRadioFilter {
    std::string SerialNumber; // as typed, a part too; empty: every radio
    bool NeedsUpdateOnly = false;
};

using TRadioVisitor = std::function<bool(const TRadioSummary&)>;

// How a write went: a file that is busy or full is tried again later, with
// nothing lost; any other problem is the file's.
enum TWriteOutcome { woWritten, woBusy, woFull, woFailed };

// One SQLite connection to the history file, used only on the thread that
// made it. For writing, the file is made 0600 in a 0700 folder and its schema
// created or migrated; a path that is not a regular file (a link, a FIFO) or
// a file this user cannot write is refused with its own message, before
// SQLite could follow it or leave a -shm behind. For reading, a file this user
// cannot write is read as it stands, and a missing file holds no records.
class THistoryFile {
  public:
    enum TAccess { faWrite, faRead };
    THistoryFile(QString path, TAccess access);
    ~THistoryFile();
    THistoryFile(const THistoryFile&) = delete;
    THistoryFile& operator=(const THistoryFile&) = delete;

    const QString& Path() const { return m_Path; }
    // Opens the file once; false with `problem` (and whether it is only busy).
    TWriteOutcome Open(TOperatorText& problem);
    bool IsOpen() const { return m_Open; }

    // In one transaction; a record's newer revision replaces its older one,
    // an older one changes nothing.
    TWriteOutcome Write(const std::vector<THistoryRecord>& records, TOperatorText& problem);
    // This station's in-progress records whose process is gone become
    // "cut-short"; their depot mark stays as it is.
    void MarkCutShort(const std::string& station);

    bool Read(const THistoryFilter& filter, const THistoryVisitor& visit, TOperatorText& problem);
    bool Count(const THistoryFilter& filter, int64_t& count, TOperatorText& problem);

    // `station`'s latest `perSlot` completed updates of each slot, newest
    // first: what the slots' health is judged by. A file older than the
    // slots holds none.
    bool SlotUpdates(const std::string& station, int perSlot, std::vector<THistoryRecord>& records,
                     TOperatorText& problem);

    // Each radio the file knows, by serial number.
    bool Radios(const TRadioFilter& filter, const TRadioVisitor& visit, TOperatorText& problem);

    // The first time a depot is named (host, port and database): every
    // completed record waits for it, those made before it was configured too.
    // False when the file could not say or mark.
    bool OfferAllTo(const QString& depot);

    // Completed records that wait for the depot, oldest first, with their row ids.
    bool Pending(int limit, std::vector<THistoryRecord>& records, std::vector<int64_t>& rowIds);
    bool PendingCount(int64_t& count);
    bool MarkSent(const std::vector<int64_t>& rowIds);

  private:
    TWriteOutcome OpenForWriting(TOperatorText& problem);
    TWriteOutcome OpenForReading(TOperatorText& problem);
    TWriteOutcome Migrate(TOperatorText& problem);
    void Close();

    QString m_Path;
    TAccess m_Access;
    QString m_Connection;
    bool m_Open = false;
    // What is read for Columns(): NULL for a column an older file lacks.
    QStringList m_SelectList;
    // A reader's file that does not exist yet: no records, nothing made.
    bool m_Missing = false;
};

// Why a path may not hold the history, or nothing: anything but a regular
// file there (or at its -wal and -shm) is refused unopened.
std::optional<TOperatorText> HistoryPathRefusal(const QString& path);
