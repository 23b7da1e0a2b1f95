#pragma once
#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

#include "session/RecordFields.h"
#include "texts/OperatorTexts.h"

// Records this process handed over but could not write to the history yet,
// kept on disk so they outlive it: one file per process in
// <history>.spool/, a JSON line per state of a record, locked (flock) for as
// long as the process lives. Room for it is reserved when it is made, so a
// disk that fills later still takes the end of a session. The next program
// that writes the history takes over the files no process holds.
class THistorySpool {
  public:
    explicit THistorySpool(const QString& historyPath);
    // Removes this process's file once nothing waits in it.
    ~THistorySpool();
    THistorySpool(const THistorySpool&) = delete;
    THistorySpool& operator=(const THistorySpool&) = delete;

    // Makes this process's file and reserves its room; false when it cannot.
    bool Reserve();
    // Appends the records, on disk when it returns true.
    bool Append(const std::vector<THistoryRecord>& records, TOperatorText& problem);
    // Everything appended was written to the history.
    void Clear();
    bool Empty() const { return m_Bytes == 0; }

    // A file of a process that is gone, taken over (locked) until Release.
    struct TOrphan {
        int Descriptor = -1;
        QString Path;
        std::vector<THistoryRecord> Records;
    };
    std::vector<TOrphan> TakeOrphans();
    // Done with it: removed when `written`, else left for the next program.
    static void Release(TOrphan& orphan, bool written);

  private:
    QString m_Folder;
    QString m_Path;
    int m_Descriptor = -1;
    long long m_Bytes = 0;
};

// One line of a spool read back: the record it holds, or nothing for a line
// that is not one (damaged, cut off by a kill, another program's words).
std::optional<THistoryRecord> SpoolRecordOf(const QByteArray& line);

// Bytes reserved for a process's spool: a hundred states of records.
inline constexpr long long SpoolReserveBytes = 256 << 10;
