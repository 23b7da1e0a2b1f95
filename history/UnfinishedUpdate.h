#pragma once
#include <QString>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "history/HistoryFile.h"
#include "texts/OperatorTexts.h"

class THistorySource;

// What the history says of a radio just read: whether its last update may
// have left it without working firmware.
struct TUnfinishedUpdate {
    // The newest update that may have left it half-written and that no
    // later success, in any source asked, has cleared.
    std::optional<THistoryRecord> Update;
    // At least one source answered; otherwise nothing is known either way.
    bool Answered = false;
    // The first source's problem that did not answer, if any.
    TOperatorText Problem;
};

// Asks each source (this station's file, the depot) about `serialNumber`:
// a success recorded in one clears an unfinished update recorded in another.
// A source that cannot be read is passed over.
TUnfinishedUpdate FindUnfinishedUpdate(std::span<THistorySource* const> sources,
                                       const std::string& serialNumber);

// The same of this station's file and, where `depotUri` is set, the depot's,
// made and asked on the calling thread (as the sources require). `asking` is
// given the sources before they are asked and an empty list once they are
// done, so that another thread may cancel them meanwhile; when it returns
// false nothing is asked.
TUnfinishedUpdate AskHistoryForUnfinishedUpdate(
    const QString& historyFile, const QString& depotUri, const std::string& serialNumber,
    const std::function<bool(std::span<THistorySource* const>)>& asking);

// "This radio's last update, at <station> on <local time>, did not finish:
// update it again."
TOperatorText UnfinishedUpdateNotice(const THistoryRecord& update);
