/*
 * Defines the English texts of the flash update and gathers them in the table that DownloadTexts
 * returns. Markers such as %1 are filled in by the callers of Text(). A new text needs a
 * definition and a table entry, or the build stops at the static_assert.
 */
#include "download/DownloadTexts.h"

#include <iterator>

namespace {
// Marks where counting starts; each BW_TEXT advances __COUNTER__ by one. If this is n, the 13
// texts take n+1 to n+13 and the assertion reads n+14, giving 13. Another use of __COUNTER__ in
// between would upset the count.
constexpr int TextsBefore = __COUNTER__;
} // namespace

BW_TEXT(otPreparing, BW_TRANSLATE_NOOP("OperatorText", "Preparing to download ..."));
BW_TEXT(otDownloadingLoader, BW_TRANSLATE_NOOP("OperatorText", "Downloading Loader code ..."));
BW_TEXT(otDownloadingApplication,
        BW_TRANSLATE_NOOP("OperatorText", "Downloading Application code ..."));
BW_TEXT(otErasePause, BW_TRANSLATE_NOOP("OperatorText", "Erasing flash: %1 s left..."));
BW_TEXT(otDownloadFinished, BW_TRANSLATE_NOOP("OperatorText", "Download finished."));

BW_TEXT(otRecordTooLong,
        BW_TRANSLATE_NOOP("OperatorText", "%1 file has a record too long to send (line %2)."));

BW_TEXT(otWherePair, BW_TRANSLATE_NOOP("OperatorText", "%1, pair %2"));
BW_TEXT(otWhereStart, BW_TRANSLATE_NOOP("OperatorText", "%1, start"));
BW_TEXT(otWhereEnd, BW_TRANSLATE_NOOP("OperatorText", "%1, end"));
BW_TEXT(otWherePreparing, BW_TRANSLATE_NOOP("OperatorText", "preparing the download"));
BW_TEXT(otWhereErasing, BW_TRANSLATE_NOOP("OperatorText", "erasing flash"));

BW_TEXT(otImageLoader, BW_TRANSLATE_NOOP("OperatorText", "Loader"));
BW_TEXT(otImageCode, BW_TRANSLATE_NOOP("OperatorText", "Code"));

namespace {

constexpr const TTextDefinition* Texts[] = {
    &otPreparing,      &otDownloadingLoader, &otDownloadingApplication,
    &otErasePause,     &otDownloadFinished,  &otRecordTooLong,
    &otWherePair,      &otWhereStart,        &otWhereEnd,
    &otWherePreparing, &otWhereErasing,      &otImageLoader,
    &otImageCode};
static_assert(std::size(Texts) == __COUNTER__ - TextsBefore - 1,
              "the table lists every text defined above");

} // namespace

TTextTable DownloadTexts() {
    return Texts;
}
