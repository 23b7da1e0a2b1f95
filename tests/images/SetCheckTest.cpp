// The set is checked against the identity it carries before anything is sent:
// every way the identity and the bytes can disagree is refused and named.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "images/FirmwareSetCheck.h"
#include "tests/support/FirmwareSet.h"
#include "tests/support/TempDir.h"

namespace {

// Adds one line to the end of the set's identity.
void AppendToIdentity(const TTempDir& dir, const std::string& line) {
    const std::string path = dir / "FIRMWAREIDENTITY_";
    WriteFile(path, ReadFile(path) + line + "\n");
}

// Drops every line of the identity that starts with `prefix`.
void DropLines(const std::string& path, const std::string& prefix) {
    // The whole file is in memory before it is rewritten, so reading and truncating the same path
    // cannot clash.
    std::istringstream in(ReadFile(path));
    std::string kept;
    // getline strips the newline and each kept line gets one back, so a last line without a
    // newline gains one.
    for (std::string line; std::getline(in, line);)
        if (!line.starts_with(prefix))
            kept += line + "\n";
    WriteFile(path, kept);
}

// Flips one hex digit of an S-record's data so the line stays well formed
// enough to be carried, yet the image differs.
void FlipByte(const std::string& path) {
    std::string text = ReadFile(path);
    // '7' becomes 'A' and 'A' becomes 'B', so the text differs whatever digit was there. The file
    // must hold at least 13 characters, which rules out a missing file, since that reads as empty.
    text[12] = text[12] == 'A' ? 'B' : 'A';
    WriteFile(path, text);
}

} // namespace

TEST(SetCheck, RefusesAndNamesEveryDifference) {
    struct TRow {
        const char* name;
        uint8_t upgradeType;
        std::function<void(const TTempDir&)> damage;
        std::vector<std::string> sent;
        std::string problem; // empty: accepted; else a part of the text
    };
    const std::vector<std::string> application = {"loader", "code"};
    const std::vector<std::string> boot = {"boot-loader", "boot-code"};
    const TRow rows[] = {
        {"a whole set", utApplicationBoot, [](const TTempDir&) {}, application, ""},
        {"a changed code part", utApplication,
         [](const TTempDir& dir) { FlipByte((dir / "CODE_2")); }, application,
         "the code's SHA-256 is "},
        {"a changed boot image not sent is still refused", utApplicationBoot,
         [](const TTempDir& dir) { FlipByte((dir / "CODE_BOOT_1")); }, application,
         "the boot-code's SHA-256 is "},
        {"a changed attributes record", utApplication,
         [](const TTempDir& dir) {
             TImageAttributes record = ShortPauseAttributes(utApplication);
             record.Branch = 2;
             const auto bytes = EncodeImageAttributes(record);
             WriteFile((dir / "RESOURCEATTRIBUTES_"), std::string(bytes.begin(), bytes.end()));
         },
         application, "(the attributes record differs)"},
        {"the image digests deleted", utApplication,
         [](const TTempDir& dir) { DropLines((dir / "FIRMWAREIDENTITY_"), "sha256 "); },
         application, "the identity gives no digest of the loader"},
        {"the set digest deleted", utApplication,
         [](const TTempDir& dir) { DropLines((dir / "FIRMWAREIDENTITY_"), "set "); }, application,
         "the identity gives no digest of the whole set"},
        {"no identity at all", utApplication,
         [](const TTempDir& dir) { std::remove((dir / "FIRMWAREIDENTITY_").c_str()); }, application,
         "the set carries no identity"},
        {"a malformed digest line", utApplication,
         [](const TTempDir& dir) { AppendToIdentity(dir, "sha256 12ab code"); }, application,
         "the identity's line 5 is not"},
        {"a digest given twice", utApplication,
         [](const TTempDir& dir) {
             AppendToIdentity(dir, "sha256 " + std::string(64, 'a') + " code");
         },
         application, "gives the digest of code a second time"},
        {"a digest of an image the set has not", utApplication,
         [](const TTempDir& dir) {
             AppendToIdentity(dir, "sha256 " + std::string(64, 'a') + " boot-code");
         },
         application, "names a boot-code the set does not hold"},
        {"a missing part of a sent image is the extraction's to report", utApplication,
         [](const TTempDir& dir) { std::remove((dir / "CODE_3").c_str()); }, application, ""},
        {"a missing part of an image not sent leaves the set unchecked", utApplicationBoot,
         [](const TTempDir& dir) { std::remove((dir / "CODE_3").c_str()); }, boot,
         "the code lacks 1 of its 3 parts, so the set cannot be checked"},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        TTempDir dir;
        ASSERT_TRUE(
            WriteFirmwareSet(dir.Path(), ShortPauseAttributes(row.upgradeType), TTestImages{}));
        row.damage(dir);
        const auto store = MakeDirectoryResourceStore(dir.Path());
        const TSetCheck check = CheckFirmwareSet(*store, row.sent);
        if (row.problem.empty())
            EXPECT_TRUE(check.Problem.Empty()) << ComposeText(check.Problem);
        else
            EXPECT_NE(ComposeText(check.Problem).find(row.problem), std::string::npos)
                << ComposeText(check.Problem);
    }
}

// What the log and --json carry is what was computed, not what was claimed.
TEST(SetCheck, ReportsTheComputedDigestsWithTheClaimedLabel) {
    TTempDir dir;
    ASSERT_TRUE(WriteFirmwareSet(dir.Path(), ShortPauseAttributes(utApplication), TTestImages{}));
    const auto store = MakeDirectoryResourceStore(dir.Path());
    // Taken while the files are intact, as the baseline that the computed digests must move away
    // from.
    const TFirmwareIdentity truth = IdentifySet(*store);
    FlipByte((dir / "LOADER_1"));
    // A second store is made after the change, so the result does not depend on whether the first
    // one had already read LOADER_1.
    const auto tampered = MakeDirectoryResourceStore(dir.Path());
    const TFirmwareIdentity changed = IdentifySet(*tampered);
    const TSetCheck check = CheckFirmwareSet(*tampered, {"loader", "code"});
    // The label is text carried by the identity file, which FlipByte left alone, so it survives
    // although the digests no longer match.
    EXPECT_EQ(check.Computed.Label, "Test set");
    // Equal to a fresh computation over the altered files and different from the intact set: a
    // check that merely copied the claimed digest would fail this pair.
    EXPECT_EQ(check.Computed.SetSha256, changed.SetSha256);
    EXPECT_NE(check.Computed.SetSha256, truth.SetSha256);
    // Stops the test before Images[0] is indexed if the list is not the expected size.
    ASSERT_EQ(check.Computed.Images.size(), 2u);
    // LOADER_1 is the one file altered, so this pair holds only if the loader comes first in the
    // list.
    EXPECT_EQ(check.Computed.Images[0].Sha256, changed.Images[0].Sha256);
    EXPECT_NE(check.Computed.Images[0].Sha256, truth.Images[0].Sha256);
}
