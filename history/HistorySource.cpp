/*
 * Puts the history file and the depot behind one interface, so a caller asks either the same way.
 * Each class passes a question to the store it owns and, on failure, wraps the store's reason in a
 * text that tells which source could not be read. The two functions at the end are the way to get
 * one: for a file, leftover work is done first; for a depot, the address is checked first.
 */
#include "history/HistorySource.h"

#include <QFileInfo>

#include "history/HistoryDepot.h"
#include "history/HistoryTexts.h"
#include "history/HistoryWriter.h"

namespace {

// Opens its file for reading only; the housekeeping in FileHistory goes through a writer of its
// own.
class TFileHistory final : public THistorySource {
  public:
    explicit TFileHistory(const QString& path) : m_File(path, THistoryFile::faRead) {}

    bool Read(const THistoryFilter& filter, const THistoryVisitor& visit,
              TOperatorText& problem) override {
        return Said(m_File.Read(filter, visit, problem), problem);
    }
    bool Count(const THistoryFilter& filter, int64_t& count, TOperatorText& problem) override {
        return Said(m_File.Count(filter, count, problem), problem);
    }
    bool Radios(const TRadioFilter& filter, const TRadioVisitor& visit,
                TOperatorText& problem) override {
        return Said(m_File.Radios(filter, visit, problem), problem);
    }

  private:
    // The question has run by the time this body starts, and `problem` is a reference, so it
    // already holds the file's reason. That text becomes the argument of the new one.
    static bool Said(bool read, TOperatorText& problem) {
        if (!read)
            problem = Text(otHistoryUnreadable, {problem});
        return read;
    }
    THistoryFile m_File;
};

class TDepotHistory final : public THistorySource {
  public:
    explicit TDepotHistory(TDepotAddress address) : m_Depot(std::move(address)) {}

    bool Read(const THistoryFilter& filter, const THistoryVisitor& visit,
              TOperatorText& problem) override {
        return Said(m_Depot.Read(filter, visit, problem), problem);
    }
    bool Count(const THistoryFilter& filter, int64_t& count, TOperatorText& problem) override {
        return Said(m_Depot.Count(filter, count, problem), problem);
    }
    bool Radios(const TRadioFilter& filter, const TRadioVisitor& visit,
                TOperatorText& problem) override {
        return Said(m_Depot.Radios(filter, visit, problem), problem);
    }
    // Reaches the depot while another thread may be inside one of the questions above, so nothing
    // here may wait for that question to end.
    void Cancel() override { m_Depot.Cancel(); }

  private:
    static bool Said(bool read, TOperatorText& problem) {
        if (!read)
            problem = Text(otDepotUnreadable, {problem});
        return read;
    }
    THistoryDepot m_Depot;
};

} // namespace

std::unique_ptr<THistorySource> FileHistory(const QString& path) {
    // What programs that are gone left undone, done before anyone reads:
    // their spools written, their unfinished records marked cut short. Only
    // a file that exists and this user may write; a reader makes nothing.
    if (QFileInfo(path).isFile() && QFileInfo(path).isWritable()) {
        // Lives only in this block: the writer is gone before the reader is made.
        THistoryWriter housekeeper(path, std::nullopt, StationName());
        // What comes of this is not checked; the file is read either way.
        housekeeper.Flush(std::chrono::seconds(1));
    }
    return std::make_unique<TFileHistory>(path);
}

std::unique_ptr<THistorySource> DepotHistory(const QString& uri, TOperatorText& problem) {
    // An address of blanks alone counts as none, with a message of its own instead of the
    // parser's.
    if (uri.trimmed().isEmpty()) {
        problem = Text(otNoDepotConfigured);
        return nullptr;
    }
    const std::optional<TDepotAddress> address = ParseDepotUri(uri, problem);
    if (!address)
        return nullptr;
    return std::make_unique<TDepotHistory>(*address);
}
