/*
 * Defines the English wording of the images layer's operator texts and gathers them in one table
 * that ImageTexts hands out. Each text is marked for translation under the context "OperatorText",
 * and its numbered placeholders are filled in where it is used. A compile-time count ties the
 * definitions to the table, so a text added to one but not to the other stops the build.
 */
#include "images/ImageTexts.h"

#include <iterator>

namespace {
// Remembers where the counter stood before the first text, because an included header may already
// have advanced it.
constexpr int TextsBefore = __COUNTER__;
} // namespace

BW_TEXT(otUpgradeApplication, BW_TRANSLATE_NOOP("OperatorText", "Application"));
BW_TEXT(otUpgradeBoot, BW_TRANSLATE_NOOP("OperatorText", "Boot"));
BW_TEXT(otUpgradeDsp, BW_TRANSLATE_NOOP("OperatorText", "DSP"));
BW_TEXT(otUpgradeApplicationBoot, BW_TRANSLATE_NOOP("OperatorText", "Application_Boot"));
// The placeholder takes the index as a decimal number, so index 7 reads "Unknown (7)".
BW_TEXT(otUnknownIndex, BW_TRANSLATE_NOOP("OperatorText", "Unknown (%1)"));

BW_TEXT(otSetRecordUnreadable,
        BW_TRANSLATE_NOOP("OperatorText", "the attributes record cannot be read"));
BW_TEXT(otSetWithoutIdentity,
        BW_TRANSLATE_NOOP("OperatorText", "the set carries no identity (FIRMWAREIDENTITY_)"));
BW_TEXT(otSetIdentityMalformed, BW_TRANSLATE_NOOP("OperatorText", "the identity's %1"));
// Takes the image's name, the number of missing parts and the total, in that order: "the code
// lacks 2 of its 40 parts, so ...".
BW_TEXT(otSetImageIncomplete,
        BW_TRANSLATE_NOOP("OperatorText",
                          "the %1 lacks %2 of its %3 parts, so the set cannot be checked"));
BW_TEXT(otSetNoImageDigest,
        BW_TRANSLATE_NOOP("OperatorText", "the identity gives no digest of the %1"));
BW_TEXT(otSetImageDigestDiffers,
        BW_TRANSLATE_NOOP("OperatorText", "the %1's SHA-256 is %2…, the identity says %3…"));
BW_TEXT(otSetImageUnknown,
        BW_TRANSLATE_NOOP("OperatorText", "the identity names a %1 the set does not hold"));
BW_TEXT(otSetNoSetDigest,
        BW_TRANSLATE_NOOP("OperatorText", "the identity gives no digest of the whole set"));
BW_TEXT(otSetDigestDiffers,
        BW_TRANSLATE_NOOP("OperatorText", "the set's SHA-256 is %1…, the identity says %2…"));
// Takes the same two arguments in the same order as the text before it, adding only where the
// difference lies.
BW_TEXT(otSetDigestDiffersInRecord,
        BW_TRANSLATE_NOOP("OperatorText", "the set's SHA-256 is %1…, the identity says %2… (the "
                                          "attributes record differs)"));
BW_TEXT(otSetUnreadable, BW_TRANSLATE_NOOP("OperatorText", "the set cannot be read: %1"));
BW_TEXT(otProblemList, BW_TRANSLATE_NOOP("OperatorText", "%1; %2"));
BW_TEXT(otSetByDigest, BW_TRANSLATE_NOOP("OperatorText", "SHA-256 %1"));
BW_TEXT(otUnidentifiedSet, BW_TRANSLATE_NOOP("OperatorText", "unidentified set"));

namespace {

constexpr const TTextDefinition* Texts[] = {
    &otUpgradeApplication,     &otUpgradeBoot,           &otUpgradeDsp,
    &otUpgradeApplicationBoot, &otUnknownIndex,          &otSetRecordUnreadable,
    &otSetWithoutIdentity,     &otSetIdentityMalformed,  &otSetImageIncomplete,
    &otSetNoImageDigest,       &otSetImageDigestDiffers, &otSetImageUnknown,
    &otSetNoSetDigest,         &otSetDigestDiffers,      &otSetDigestDiffersInRecord,
    &otSetUnreadable,          &otProblemList,           &otSetByDigest,
    &otUnidentifiedSet};
// With the counter at 0 before the texts, the 19 definitions take 1 to 19 and this line reads 20,
// so 20 - 0 - 1 matches the 19 entries. Any other use of the counter in between would upset the
// sum.
static_assert(std::size(Texts) == __COUNTER__ - TextsBefore - 1,
              "the table lists every text defined above");

} // namespace

TTextTable ImageTexts() {
    return Texts;
}
