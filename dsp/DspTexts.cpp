#include "dsp/DspTexts.h"

#include <iterator>

namespace {
constexpr int TextsBefore = __COUNTER__;
} // namespace

BW_TEXT(otDownloadingDspLoader, BW_TRANSLATE_NOOP("OperatorText", "Downloading Loader code..."));
BW_TEXT(otDownloadingPage,
        BW_TRANSLATE_NOOP("OperatorText", "Downloading page %1 of %2 from input DSP file ..."));
BW_TEXT(otDspDownloadFinished, BW_TRANSLATE_NOOP("OperatorText", "Download finished"));

BW_TEXT(otPageFileUnreadable,
        BW_TRANSLATE_NOOP("OperatorText", "DSP download failed: cannot read page file %1 (%2)."));
BW_TEXT(otPageFileChanged,
        BW_TRANSLATE_NOOP(
            "OperatorText",
            "DSP download failed: page file %1 does not hold the page that was written."));
BW_TEXT(otPageFileNotCreated,
        BW_TRANSLATE_NOOP("OperatorText", "DSP download failed: cannot create page file %1 (%2)."));
BW_TEXT(otPageFileNotWritten,
        BW_TRANSLATE_NOOP("OperatorText", "DSP download failed: cannot write page file %1 (%2)."));
BW_TEXT(otSectionBeforePage,
        BW_TRANSLATE_NOOP(
            "OperatorText",
            "DSP download failed: a section of the DSP file lies before the start of page %1."));
BW_TEXT(
    otPageTooLarge,
    BW_TRANSLATE_NOOP(
        "OperatorText",
        "DSP download failed: a section of the DSP file would make page %1 larger than 16 MiB."));
BW_TEXT(otDspFileUnreadable,
        BW_TRANSLATE_NOOP("OperatorText", "DSP download failed: cannot read the DSP file (%1)."));
BW_TEXT(otDspFileCutShort,
        BW_TRANSLATE_NOOP("OperatorText",
                          "DSP download failed: the DSP file ends inside its section table."));
BW_TEXT(otFileEndsEarly, BW_TRANSLATE_NOOP("OperatorText", "file ends early"));

BW_TEXT(otProgressPage, BW_TRANSLATE_NOOP("OperatorText", "Page %1 of %2"));
BW_TEXT(otImageDsp, BW_TRANSLATE_NOOP("OperatorText", "DSP image"));
BW_TEXT(otImagePage, BW_TRANSLATE_NOOP("OperatorText", "page %1 of %2"));

namespace {

constexpr const TTextDefinition* Texts[] = {
    &otDownloadingDspLoader, &otDownloadingPage,   &otDspDownloadFinished,
    &otPageFileUnreadable,   &otPageFileChanged,   &otPageFileNotCreated,
    &otPageFileNotWritten,   &otSectionBeforePage, &otPageTooLarge,
    &otDspFileUnreadable,    &otDspFileCutShort,   &otFileEndsEarly,
    &otProgressPage,         &otImageDsp,          &otImagePage};
static_assert(std::size(Texts) == __COUNTER__ - TextsBefore - 1,
              "the table lists every text defined above");

} // namespace

TTextTable DspTexts() {
    return Texts;
}
