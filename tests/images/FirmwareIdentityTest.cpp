#include <gtest/gtest.h>

#include "images/FirmwareIdentity.h"
#include "tests/support/TempDir.h"

namespace {

std::string Repeated(const std::string& piece, size_t times) {
    std::string text;
    for (size_t i = 0; i < times; ++i)
        text += piece;
    return text;
}

const std::string DigestA(64, 'a');
const std::string DigestB = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

} // namespace

TEST(FirmwareIdentity, FormattedIdentityParsesBackAsWritten) {
    TFirmwareIdentity identity;
    identity.Label = "Release 4.2 (Werk Süd)";
    identity.SetSha256 = DigestB;
    identity.Images = {
        {"loader", DigestA}, {"code", DigestB}, {"boot-loader", DigestA}, {"boot-code", DigestB}};
    const TFirmwareIdentity parsed = ParseFirmwareIdentity(FormatFirmwareIdentity(identity));
    EXPECT_EQ(parsed.Label, identity.Label);
    EXPECT_EQ(parsed.SetSha256, identity.SetSha256);
    ASSERT_EQ(parsed.Images.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(parsed.Images[i].Image, identity.Images[i].Image);
        EXPECT_EQ(parsed.Images[i].Sha256, identity.Images[i].Sha256);
    }
    EXPECT_EQ(parsed.DisplayName(), "Release 4.2 (Werk Süd)");

    // A label given with a line end cannot add a line of its own.
    identity.Label = "R1\nset " + DigestA;
    const TFirmwareIdentity injected = ParseFirmwareIdentity(FormatFirmwareIdentity(identity));
    EXPECT_EQ(injected.Label, "R1 set " + DigestA);
    EXPECT_EQ(injected.SetSha256, DigestB);
}

TEST(FirmwareIdentity, ParsesWhatItCanAndSkipsTheRest) {
    struct Row {
        const char* name;
        std::string text;
        std::string label;
        std::string set;
        size_t images;
        std::string displayName;
    };
    const Row rows[] = {
        {"nothing at all", "", "", "", 0, "unidentified set"},
        {"digest only", "set " + DigestB + "\n", "", DigestB, 0, "SHA-256 0123456789ab"},
        {"CR LF line ends and no final line end",
         "label R1\r\nset " + DigestB + "\r\nsha256 " + DigestA + " code", "R1", DigestB, 1, "R1"},
        {"control characters in the label",
         "label a\tb\x01"
         "c\x7f\n",
         "a b c", "", 0, "a b c"},
        {"C1, broken UTF-8 and a direction override in the label",
         "label R\xc2\x9b"
         "2J \xff \xe2\x80\xaeWerk S\xc3\xbc"
         "d\n",
         "R\uFFFD"
         "2J \uFFFD \uFFFDWerk S\u00FC"
         "d",
         "", 0,
         "R\uFFFD"
         "2J \uFFFD \uFFFDWerk S\u00FC"
         "d"},
        {"label cut at its limit", "label " + std::string(250, 'x') + "\n",
         std::string(FirmwareLabelMaxBytes, 'x'), "", 0, std::string(FirmwareLabelMaxBytes, 'x')},
        {"label cut before a character that would not fit whole",
         "label " + std::string(FirmwareLabelMaxBytes - 1, 'x') + "\xc3\xa9\n",
         std::string(FirmwareLabelMaxBytes - 1, 'x'), "", 0,
         std::string(FirmwareLabelMaxBytes - 1, 'x')},
        {"label of bytes whose stand-ins are longer, still cut at its limit",
         "label " + std::string(FirmwareLabelMaxBytes, '\xff') + "\n",
         Repeated("\uFFFD", FirmwareLabelMaxBytes / 3), "", 0,
         Repeated("\uFFFD", FirmwareLabelMaxBytes / 3)},
        {"blank label", "label    \nset " + DigestB + "\n", "", DigestB, 0, "SHA-256 0123456789ab"},
        {"upper-case digest", "set " + std::string(64, 'A') + "\n", "", "", 0, "unidentified set"},
        {"digest a digit short",
         "set " + DigestB.substr(1) + "\nsha256 " + DigestB.substr(1) + " code\n", "", "", 0,
         "unidentified set"},
        {"digest with a stray letter",
         "sha256 " + DigestB.substr(0, 63) + "g loader\nsha256 " + DigestA + " code\n", "", "", 1,
         "unidentified set"},
        {"image digest without its image", "sha256 " + DigestA + "\nsha256 " + DigestA + " \n", "",
         "", 0, "unidentified set"},
        {"unknown keys and bare words",
         "built-by a later tool\nlabel R2\nnonsense\n\nset " + DigestA + "\n", "R2", DigestA, 0,
         "R2"},
        {"the last label wins", "label first\nlabel second\n", "second", "", 0, "second"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const TFirmwareIdentity identity = ParseFirmwareIdentity(row.text);
        EXPECT_EQ(identity.Label, row.label);
        EXPECT_EQ(identity.SetSha256, row.set);
        EXPECT_EQ(identity.Images.size(), row.images);
        EXPECT_EQ(identity.DisplayName(), row.displayName);
    }
}

TEST(FirmwareIdentity, ReadFromTheStoreOrNoneWhenTheSetHasNone) {
    TTempDir dir;
    auto store = MakeDirectoryResourceStore(dir.Path());
    EXPECT_EQ(ReadFirmwareIdentity(*store).DisplayName(), "unidentified set");

    // The file name is in lower case here, so finding it shows that the lookup ignores case.
    WriteFile(dir / "firmwareidentity_", "label Shop set 7\nset " + DigestA + "\n");
    // A new store is made after the file is written, so the test does not depend on a store
    // noticing later files.
    auto withFile = MakeDirectoryResourceStore(dir.Path());
    const TFirmwareIdentity identity = ReadFirmwareIdentity(*withFile);
    EXPECT_EQ(identity.DisplayName(), "Shop set 7");
    EXPECT_EQ(identity.SetSha256, DigestA);
}
