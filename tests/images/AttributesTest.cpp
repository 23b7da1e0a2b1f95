/*
 * Checks the 28-byte image attribute record from its raw bytes to the radio type it leads to.
 * Decoding comes first, then LoadImageAttributes over a directory store and over TStubStore, an
 * in-memory store that can be told to throw. The loaded series, branch and platform feed the name
 * tables and IntendedRadioType, while ReportedRadioType works from a series and a version number.
 * The last test ties the two radio functions together for unknown series.
 */
#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <vector>

#include "images/ImageAttributes.h"
#include "tests/support/TempDir.h"

namespace {

// The record as the sample set stores it.
const std::vector<uint8_t> StoredBytes = {1, 0, 0, 0, 9, 0, 0,  0, 1, 0, 0, 0, 1, 0,
                                          0, 0, 1, 0, 0, 0, 13, 0, 0, 0, 0, 1, 1, 3};

// Looks entries up by name alone, so a request with a wrong type still succeeds; a test that cares
// about the type has to read it from Asked.
class TStubStore final : public TResourceStore {
  public:
    std::map<std::string, std::vector<uint8_t>> Entries;
    bool Throw = false;
    std::vector<std::pair<std::string, std::string>> Asked;

    TResource Find(std::string_view name, std::string_view type) override {
        Asked.emplace_back(name, type);
        if (Throw)
            throw std::runtime_error("resource cannot be read");
        auto it = Entries.find(std::string(name));
        if (it == Entries.end())
            return {};
        return {true, it->second};
    }
};

// Sets the first field, the last one and one between to nonzero values, so a load that leaves the
// record untouched or only partly cleared shows up in ExpectAllZero.
TImageAttributes Garbage() {
    TImageAttributes record;
    record.AppLoaderParts = 77;
    record.BootMinor = 77;
    record.UpgradeType = 77;
    return record;
}

std::vector<uint8_t> Encoded(const TImageAttributes& record) {
    const auto bytes = EncodeImageAttributes(record);
    return {bytes.begin(), bytes.end()};
}

void ExpectAllZero(const TImageAttributes& record) {
    EXPECT_EQ(EncodeImageAttributes(record), (std::array<uint8_t, ImageAttributesSize>{}));
}

} // namespace

TEST(ImageAttributes, DecodesLittleEndianFieldsAtTheirOffsets) {
    const std::vector<uint8_t> bytes = {0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x02, 0x00, 0x00, 0x00, 0x00,
                                        0x00, 0x80, 0x03, 0x00, 0x00, 0x00, 0x04, 0x03, 0x02, 0x01,
                                        0x0D, 0x01, 0x00, 0x00, 0x01, 0x00, 0x04, 0x02};
    // The bytes are chosen so that order and sign show: 01 02 00 00 must give 0x0201, not 0x0102,
    // and 00 00 00 80 sets only the top bit, giving INT32_MIN in a signed count.
    const TImageAttributes record = DecodeImageAttributes(bytes);
    EXPECT_EQ(record.AppLoaderParts, -1);
    EXPECT_EQ(record.AppCodeParts, 0x0201);
    EXPECT_EQ(record.BootLoaderParts, INT32_MIN);
    EXPECT_EQ(record.BootCodeParts, 3);
    EXPECT_EQ(record.BootMajor, 0x01020304u);
    EXPECT_EQ(record.BootMinor, 0x010Du);
    EXPECT_EQ(record.Series, 1);
    EXPECT_EQ(record.Platform, 0);
    EXPECT_EQ(record.Branch, 4);
    EXPECT_EQ(record.UpgradeType, utDsp);
    EXPECT_EQ(Encoded(record), bytes);
}

TEST(ImageAttributes, ShortRecordFillsAsFarAsItReaches) {
    // Ten bytes: two whole counts and the low half of the third.
    const std::vector<uint8_t> bytes(StoredBytes.begin(), StoredBytes.begin() + 10);
    const TImageAttributes record = DecodeImageAttributes(bytes);
    EXPECT_EQ(record.AppLoaderParts, 1);
    EXPECT_EQ(record.AppCodeParts, 9);
    EXPECT_EQ(record.BootLoaderParts, 1);
    EXPECT_EQ(record.BootCodeParts, 0);
    EXPECT_EQ(record.BootMinor, 0u);
    EXPECT_EQ(record.UpgradeType, utApplication);
    ExpectAllZero(DecodeImageAttributes({}));
}

TEST(ImageAttributes, LoadsTheStoredRecordWhateverTheCaseOfItsName) {
    TTempDir set;
    // The file name is in capitals while the loader asks for ResourceAttributes_, so the directory
    // store has to match without regard to case.
    WriteFile(set / "RESOURCEATTRIBUTES_", std::string(StoredBytes.begin(), StoredBytes.end()));
    auto store = MakeDirectoryResourceStore(set.Path());
    TImageAttributes record = Garbage();
    ASSERT_TRUE(LoadImageAttributes(*store, record));
    EXPECT_EQ(record.AppLoaderParts, 1);
    EXPECT_EQ(record.AppCodeParts, 9);
    EXPECT_EQ(record.BootLoaderParts, 1);
    EXPECT_EQ(record.BootCodeParts, 1);
    EXPECT_EQ(record.BootMajor, 1u);
    EXPECT_EQ(record.BootMinor, 13u);
    EXPECT_EQ(SeriesName(record.Series), "8200");
    EXPECT_EQ(PlatformName(record.Platform), "Power PC");
    EXPECT_EQ(BranchName(record.Branch), "NonTPX");
    EXPECT_EQ(UpgradeTypeName(record.UpgradeType), "Application_Boot");
    EXPECT_EQ(IntendedRadioType(record.Series, record.Branch, record.Platform == 0), 4);
}

TEST(ImageAttributes, LoadAsksForTheTextResourceAndReadsOnly28Bytes) {
    TStubStore store;
    std::vector<uint8_t> longer = StoredBytes;
    // Two bytes past the 28 of the record; they must be ignored, not refused.
    longer.insert(longer.end(), {0xAA, 0xBB});
    store.Entries["ResourceAttributes_"] = longer;
    TImageAttributes record;
    ASSERT_TRUE(LoadImageAttributes(store, record));
    ASSERT_EQ(store.Asked.size(), 1u);
    EXPECT_EQ(store.Asked[0].second, "TEXT");
    EXPECT_EQ(Encoded(record), StoredBytes);

    // Five bytes loaded into the same record, which still holds BootMinor 13. The one byte present
    // for AppCodeParts gives 5, and the fields beyond it must be reset.
    store.Entries["ResourceAttributes_"] = {2, 0, 0, 0, 5};
    ASSERT_TRUE(LoadImageAttributes(store, record));
    EXPECT_EQ(record.AppLoaderParts, 2);
    EXPECT_EQ(record.AppCodeParts, 5);
    EXPECT_EQ(record.BootMinor, 0u) << "a short record leaves no earlier value behind";
}

TEST(ImageAttributes, MissingOrUnreadableRecordGivesFalseAndZeros) {
    struct Row {
        const char* name;
        bool present;
        bool throws;
    };
    for (const Row& row : {Row{"missing", false, false}, Row{"throwing store", true, true}}) {
        SCOPED_TRACE(row.name);
        TStubStore store;
        store.Throw = row.throws;
        if (row.present)
            store.Entries["ResourceAttributes_"] = StoredBytes;
        TImageAttributes record = Garbage();
        // An exception from the store has to be turned into false inside LoadImageAttributes; the
        // caller sees the same result as for a missing record.
        EXPECT_FALSE(LoadImageAttributes(store, record));
        ExpectAllZero(record);
        // The zeroed record has platform 0, so the ARM flag is true here; series 0 with branch 0
        // still gives 4.
        EXPECT_EQ(IntendedRadioType(record.Series, record.Branch, record.Platform == 0), 4);
    }
}

TEST(ImageAttributes, NameTables) {
    struct Row {
        const char* name;
        std::string (*table)(uint8_t);
        uint8_t index;
        const char* expected;
    };
    // Branch 0 is a valid entry with an empty name, not an unknown one. The first index past the
    // end of each table must give the number in the text instead of reading outside the table.
    const Row rows[] = {
        {"series 0", SeriesName, 0, "8200"},
        {"series 1", SeriesName, 1, "8400"},
        {"series past the table", SeriesName, 2, "Unknown (2)"},
        {"platform 0", PlatformName, 0, "ARM"},
        {"platform 1", PlatformName, 1, "Power PC"},
        {"platform past the table", PlatformName, 2, "Unknown (2)"},
        {"branch 0 is empty", BranchName, 0, ""},
        {"branch 1", BranchName, 1, "NonTPX"},
        {"branch 2", BranchName, 2, "TPX"},
        {"branch 3", BranchName, 3, "VQM"},
        {"branch 4", BranchName, 4, "Z"},
        {"branch past the table", BranchName, 5, "Unknown (5)"},
        {"upgrade type 0", UpgradeTypeName, 0, "Application"},
        {"upgrade type 1", UpgradeTypeName, 1, "Boot"},
        {"upgrade type 2", UpgradeTypeName, 2, "DSP"},
        {"upgrade type 3", UpgradeTypeName, 3, "Application_Boot"},
        {"upgrade type past the table", UpgradeTypeName, 4, "Unknown (4)"},
        {"largest index", UpgradeTypeName, 255, "Unknown (255)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.table(row.index), row.expected);
    }
}

TEST(RadioType, Intended) {
    struct Row {
        const char* name;
        uint8_t series, branch;
        bool arm;
        RadioType expected;
    };
    // For series 1 the ARM flag is decided before the branch: branch 4 gives 1 with it and 7
    // without. For series 0 the flag makes no difference to branch 4, which gives 6 both ways.
    const Row rows[] = {
        {"8400 ARM branch 4: platform wins", 1, 4, true, 1},
        {"8400 Power PC branch 4", 1, 4, false, 7},
        {"8400 Power PC branch 2", 1, 2, false, 5},
        {"8200 ARM branch 4", 0, 4, true, 6},
        {"8200 Power PC branch 4", 0, 4, false, 6},
        {"8200 branch 3", 0, 3, false, 4},
        {"stored record", 0, 1, false, 4},
        {"zero record", 0, 0, false, 4},
        {"unknown series", 2, 1, false, UnknownRadioType},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(IntendedRadioType(row.series, row.branch, row.arm), row.expected);
    }
}

TEST(RadioType, Reported) {
    struct Row {
        const char* name;
        uint8_t series;
        int major, minor;
        RadioType expected;
    };
    // The major number counts first: 0.200 falls with 1.8 and not with 1.9, though 200 is larger
    // than 9. Major 4 is a case of its own and no lower bound, since 255.255 gives 5 and not 7.
    const Row rows[] = {
        {"8400 1.8", 1, 1, 8, 1},
        {"8400 1.9", 1, 1, 9, 5},
        {"8400 0.200", 1, 0, 200, 1},
        {"8400 3.0", 1, 3, 0, 5},
        {"8400 4.0", 1, 4, 0, 7},
        {"8400 255.255", 1, 255, 255, 5},
        {"8200 4.0", 0, 4, 0, 6},
        {"8200 255.255", 0, 255, 255, 4},
        {"8200 1.13, as the stored record's radio", 0, 1, 13, 4},
        {"8200 2.0", 0, 2, 0, 4},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ReportedRadioType(row.series, row.major, row.minor), row.expected);
    }
}

// An unknown series gives UnknownRadioType as the intended type, so ReportedRadioType must return
// something else for it; equal results would make the image look right for the radio.
TEST(RadioType, RecordOfUnknownSeriesMatchesNoRadio) {
    for (int series : {2, 3, 128, 255}) {
        for (int branch = 0; branch < 256; ++branch)
            for (bool arm : {false, true}) {
                const RadioType intended = IntendedRadioType(uint8_t(series), uint8_t(branch), arm);
                // The minor step of 17 takes 16 values, 0 and 255 among them, which keeps the
                // whole test at 4 * 256 * 2 * 256 * 16, about 8.4 million, comparisons.
                for (int major = 0; major < 256; ++major)
                    for (int minor = 0; minor < 256; minor += 17)
                        ASSERT_NE(ReportedRadioType(uint8_t(series), major, minor), intended)
                            << "series " << series << " branch " << branch << " radio " << major
                            << "." << minor;
            }
    }
}
