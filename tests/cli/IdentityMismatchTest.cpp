/*
 * Checks which image names IdentityMismatch returns when a firmware identity's digests are held
 * against a set's images. Each row pairs image summaries with stored digests and an upgrade type,
 * and expects the names joined by commas, or empty text for no mismatch. The upgrade type matters
 * because it decides what a boot image is called.
 */
#include <gtest/gtest.h>

#include "cli/FirmwareSetInfo.h"

namespace {

// A SHA-256 digest is 64 hex digits long; these two merely have to differ.
const std::string DigestA(64, 'a');
const std::string DigestB(64, 'b');

TImageSummary Image(const char* set, const char* image, std::string sha256, int missing = 0) {
    TImageSummary summary;
    summary.Set = set;
    summary.Image = image;
    summary.Parts = 1;
    summary.MissingParts = missing;
    summary.Sha256 = std::move(sha256);
    return summary;
}

} // namespace

// What info reports when the digests a set carries and the images disagree.
TEST(IdentityMismatch, NamesEveryImageTheIdentityDoesNotBearOut) {
    // The loader and code digests are swapped between the two halves, so comparing a boot image
    // with the application's digest of the same kind would show as a mismatch.
    const std::vector<TImageSummary> combined = {
        Image("application", "loader", DigestA), Image("application", "code", DigestB),
        Image("boot", "loader", DigestB), Image("boot", "code", DigestA)};
    const std::vector<TImageDigest> agreeing = {
        {"loader", DigestA}, {"code", DigestB}, {"boot-loader", DigestB}, {"boot-code", DigestA}};
    struct Row {
        const char* name;
        std::vector<TImageSummary> images;
        uint8_t upgradeType;
        std::vector<TImageDigest> stored;
        std::string mismatch;
    };
    // Names are reported from both sides: images without a digest and digests without an image. In
    // a combined set the boot images carry the boot- prefix, in a boot set they do not. An image
    // with missing parts is passed over even though a digest is stored for it.
    const Row rows[] = {
        {"all agree", combined, utApplicationBoot, agreeing, ""},
        {"no identity to check", combined, utApplicationBoot, {}, ""},
        {"boot code differs",
         combined,
         utApplicationBoot,
         {{"loader", DigestA}, {"code", DigestB}, {"boot-loader", DigestB}, {"boot-code", DigestB}},
         "boot-code"},
        {"an image without a digest",
         combined,
         utApplicationBoot,
         {{"loader", DigestA}, {"code", DigestB}},
         "boot-loader, boot-code"},
        {"a digest for an image the set has not",
         {Image("application", "loader", DigestA), Image("application", "code", DigestB)},
         utApplication,
         agreeing,
         "boot-loader, boot-code"},
        {"a boot set's images go by the plain names",
         {Image("boot", "loader", DigestB), Image("boot", "code", DigestA)},
         utBoot,
         {{"loader", DigestB}, {"code", DigestA}},
         ""},
        {"an image with missing parts is left to that report",
         {Image("dsp", "loader", DigestA), Image("dsp", "code", "", 2)},
         utDsp,
         {{"loader", DigestA}, {"code", DigestB}},
         ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TFirmwareIdentity identity;
        identity.Images = row.stored;
        EXPECT_EQ(IdentityMismatch(identity, row.images, row.upgradeType), row.mismatch);
    }
}
