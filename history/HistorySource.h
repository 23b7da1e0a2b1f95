#pragma once
#include <QString>
#include <memory>

#include "history/HistoryFile.h"
#include "texts/OperatorTexts.h"

// Where the history is read: this station's file, or the depot every
// station writes to. The same questions, the same answers' shape, so every
// view and command reads either. Used on the thread that made it.
class THistorySource {
  public:
    virtual ~THistorySource() = default;
    // Newest first, one record at a time; false with `problem` (a whole
    // sentence) when it cannot be read.
    virtual bool Read(const THistoryFilter& filter, const THistoryVisitor& visit,
                      TOperatorText& problem) = 0;
    virtual bool Count(const THistoryFilter& filter, int64_t& count, TOperatorText& problem) = 0;
    // One summary per radio, by serial number.
    virtual bool Radios(const TRadioFilter& filter, const TRadioVisitor& visit,
                        TOperatorText& problem) = 0;
    // From any thread: a question the source waits on ends now, and the
    // source answers none after; the next question needs a new one. A file
    // is never waited on.
    virtual void Cancel() {}
};

// The history file at `path`, read as it stands: nothing is made or migrated,
// but what programs that are gone left undone is done first.
std::unique_ptr<THistorySource> FileHistory(const QString& path);
// The depot [History] Database names; null, with `problem`, when that is
// empty or no usable URI. Its connection is made at the first question.
std::unique_ptr<THistorySource> DepotHistory(const QString& uri, TOperatorText& problem);
