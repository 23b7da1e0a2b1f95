#include <gtest/gtest.h>

#include <QResource>
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "images/FirmwareIdentity.h"
#include "images/FirmwareSetCheck.h"
#include "images/ImageExtraction.h"
#include "qt/QtResourceStore.h"
#include "tests/support/TempDir.h"
#include "tools/firmware-set/FirmwareSet.h"

namespace {

std::string Lower(std::string text) {
    // std::tolower is defined for unsigned char values, so a negative char must be converted
    // first.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string Bytes(const TResourceStore::TResource& resource) {
    return {reinterpret_cast<const char*>(resource.data.data()), resource.data.size()};
}

// The parts of one image in the set directory, joined.
std::string JoinedFromSet(const std::string& prefix, int count) {
    // With a count of 0 the loop does not run and the result is empty, like the file that
    // extraction joins for a count of zero.
    std::string image;
    for (int n = 1; n <= count; ++n)
        image += ReadFile(std::string(FIRMWARE_SET_DIR) + "/" + prefix + std::to_string(n));
    return image;
}

// Kilobytes of this process resident in the mapping that holds `at`, or -1.
long long ResidentKilobytesAround(const void* at) {
    const auto address = reinterpret_cast<uintptr_t>(at);
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    bool inside = false;
    while (std::getline(smaps, line)) {
        const size_t dash = line.find('-');
        const size_t space = line.find(' ');
        if (dash != std::string::npos && space != std::string::npos && dash < space &&
            std::isxdigit(static_cast<unsigned char>(line[0]))) {
            inside = address >= std::stoull(line.substr(0, dash), nullptr, 16) &&
                     address < std::stoull(line.substr(dash + 1, space - dash - 1), nullptr, 16);
        } else if (inside && line.rfind("Rss:", 0) == 0) {
            return std::atoll(line.c_str() + 4);
        }
    }
    return -1;
}

} // namespace

TEST(EmbeddedSet, EveryFileOfTheSetIsEmbeddedUncopied) {
    TQtResourceStore store;
    const auto names = FileNames(FIRMWARE_SET_DIR);
    // An empty listing would let the loop below pass without checking anything.
    ASSERT_FALSE(names.empty());
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const auto resource = store.Find(Lower(name), "TEXT");
        ASSERT_TRUE(resource.found);
        EXPECT_EQ(Bytes(resource), ReadFile(std::string(FIRMWARE_SET_DIR) + "/" + name));
        const QResource qt(QStringLiteral(":/firmware/") + QString::fromStdString(name));
        // Equal addresses show that the store hands out Qt's own memory. Compressed data would
        // first have to be unpacked into another buffer.
        EXPECT_EQ(qt.compressionAlgorithm(), QResource::NoCompression);
        EXPECT_EQ(static_cast<const void*>(resource.data.data()),
                  static_cast<const void*>(qt.data()));
    }
    EXPECT_FALSE(store.Find("CODE_10", "TEXT").found);
}

TEST(EmbeddedSet, ExtractsToTheSetsImages) {
    TQtResourceStore store;
    TImageAttributes record;
    ASSERT_TRUE(LoadImageAttributes(store, record));
    for (bool bootSet : {false, true}) {
        SCOPED_TRACE(bootSet ? "boot set" : "application set");
        const int loaderParts = bootSet ? record.BootLoaderParts : record.AppLoaderParts;
        const int codeParts = bootSet ? record.BootCodeParts : record.AppCodeParts;
        TTempDir work;
        const TExtractionResult result = ExtractImages(store, record, bootSet, work.Path());
        ASSERT_TRUE(result.LoaderJoined && result.CodeJoined);
        EXPECT_EQ(ReadFile(work / "Loader.hex"),
                  JoinedFromSet(bootSet ? "LOADER_BOOT_" : "LOADER_", loaderParts));
        EXPECT_EQ(ReadFile(work / "Code.hex"),
                  JoinedFromSet(bootSet ? "CODE_BOOT_" : "CODE_", codeParts));
        EXPECT_EQ(FileNames(work.Path()), (std::set<std::string>{"Code.hex", "Loader.hex"}));
    }
}

// Read through the store the program uses: the label the build published for
// packaging, and digests that fit the embedded images, whether the set brought
// its identity or the build computed one.
TEST(EmbeddedSet, CarriesTheIdentityOfItsImages) {
    TQtResourceStore store;
    const TFirmwareIdentity identity = ReadFirmwareIdentity(store);
    EXPECT_EQ(identity.Label, FIRMWARE_LABEL);
    EXPECT_FALSE(identity.SetSha256.empty());
    // Comparing the formatted texts covers the label, the set digest and the image digests at
    // once.
    EXPECT_EQ(FormatFirmwareIdentity(identity),
              FormatFirmwareIdentity(IdentifySet(store, FIRMWARE_LABEL)));
}

// A bench runs a process per radio, each of which would keep the whole set
// resident to its end: given back, the pages leave the process and come
// back whole when read again.
TEST(EmbeddedSet, ReleasedPagesLeaveTheProcessAndComeBackWhole) {
    TQtResourceStore store;
    const auto names = FileNames(FIRMWARE_SET_DIR);
    std::vector<TResourceStore::TResource> resources;
    long long setKilobytes = 0;
    const std::vector<std::string> ordered(names.begin(), names.end());
    for (const std::string& name : ordered) {
        resources.push_back(store.Find(Lower(name), "TEXT"));
        ASSERT_TRUE(resources.back().found) << name;
        // Read through, as the check of the set does.
        EXPECT_EQ(Bytes(resources.back()), ReadFile(std::string(FIRMWARE_SET_DIR) + "/" + name));
        setKilobytes += static_cast<long long>(resources.back().data.size() / 1024);
    }
    const void* inside = resources.front().data.data();
    const long long before = ResidentKilobytesAround(inside);
    ASSERT_GT(setKilobytes, 1024) << "the sample set is large enough to tell";
    ASSERT_GE(before, setKilobytes);

    store.ReleaseResident();
    EXPECT_LT(ResidentKilobytesAround(inside), before - setKilobytes / 2);
    for (size_t i = 0; i < ordered.size(); ++i)
        EXPECT_EQ(Bytes(resources[i]), ReadFile(std::string(FIRMWARE_SET_DIR) + "/" + ordered[i]))
            << ordered[i];

    // The check before an update reads every part, and gives each back.
    store.ReleaseResident();
    TImageAttributes record;
    ASSERT_TRUE(LoadImageAttributes(store, record));
    EXPECT_TRUE(CheckFirmwareSet(store, SetImageNames(record)).Problem.Empty());
    EXPECT_LT(ResidentKilobytesAround(inside), before - setKilobytes / 2);
}
