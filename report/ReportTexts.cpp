/*
 * Defines the report's texts and lists them in one table for lookup by name.
 */
#include "report/ReportTexts.h"

#include <iterator>

namespace {
constexpr int TextsBefore = __COUNTER__;
} // namespace

BW_TEXT(otNoUpdateRecorded,
        BW_TRANSLATE_NOOP("OperatorText", "No update of the radio %1 is recorded in this station's "
                                          "update history"));
BW_TEXT(otReportNotWritten,
        BW_TRANSLATE_NOOP("OperatorText", "The report cannot be written to %1: %2"));
BW_TEXT(otReportNotDrawn, BW_TRANSLATE_NOOP("OperatorText", "the PDF could not be drawn"));

namespace {

constexpr const TTextDefinition* Texts[] = {&otNoUpdateRecorded, &otReportNotWritten,
                                            &otReportNotDrawn};
static_assert(std::size(Texts) == __COUNTER__ - TextsBefore - 1,
              "the table lists every text defined above");

} // namespace

TTextTable ReportTexts() {
    return Texts;
}
