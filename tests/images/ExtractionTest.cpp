/*
 * Runs the extraction of the loader and code images on small sets written to a temporary
 * directory. SetUp stores the parts and appends each one to the image expected from them; a test
 * may then spoil the set, the counts or the work directory before it calls Extract, which writes
 * into Work. The counting store sits in front of the directory store, to count lookups and to
 * raise a read failure for one name. JoinParts is also tested directly, and there gaps are
 * skipped, not refused. The file size test changes limits of the whole process and puts them back
 * before its checks.
 */
#include <cctype>
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <stdexcept>
#include <sys/resource.h>

#include "images/ImageExtraction.h"
#include "tests/support/TempDir.h"

namespace {

// Counts lookups and can fail one name, in front of a directory store.
class TCountingStore final : public TResourceStore {
  public:
    explicit TCountingStore(const std::string& directory)
        : m_Inner(MakeDirectoryResourceStore(directory)) {}
    int Finds = 0;
    // Name whose lookup throws. While it is empty it matches no part name, because the sizes
    // differ.
    std::string Unreadable;

    TResource Find(std::string_view name, std::string_view type) override {
        ++Finds;
        // Resource names match whatever their case, as in every store.
        if (name.size() == Unreadable.size() &&
            std::equal(name.begin(), name.end(), Unreadable.begin(),
                       [](char a, char b) { return std::toupper(a) == std::toupper(b); }))
            throw std::runtime_error("cannot read");
        return m_Inner->Find(name, type);
    }

  private:
    std::unique_ptr<TResourceStore> m_Inner;
};

std::string Part(const std::string& image, int n) {
    // Parts a few buffers long and not a multiple of the buffer, so joining
    // has to get every boundary right.
    std::string text;
    // Whole lines are added until the target is reached, so part 1 of "code" gets 2552 bytes for a
    // target of 2537. Each line names its image, part and number, so a swapped or lost piece shows
    // in the comparison.
    for (int line = 0; text.size() < 2500 + 37 * size_t(n); ++line)
        text += image + " part " + std::to_string(n) + " line " + std::to_string(line) + "\r\n";
    return text;
}

class Extraction : public ::testing::Test {
  public:
    TTempDir Set, Work;
    TImageAttributes Record;
    std::string Loader, Code, BootLoader, BootCode;

    void SetUp() override {
        Record.AppLoaderParts = 1;
        Record.AppCodeParts = 9;
        Record.BootLoaderParts = 1;
        Record.BootCodeParts = 2;
        // Stored in upper case as in a built set, some in other cases: the
        // lookup must not care.
        Store("LOADER_1", Part("loader", 1), Loader);
        // Odd parts are stored as CODE_n and even ones as code_n. The order from 1 to 9 matters,
        // because Store appends to the expected image in call order.
        for (int n = 1; n <= 9; ++n)
            Store((n % 2 ? "CODE_" : "code_") + std::to_string(n), Part("code", n), Code);
        Store("Loader_Boot_1", Part("boot loader", 1), BootLoader);
        Store("CODE_BOOT_1", Part("boot code", 1), BootCode);
        Store("cOdE_bOoT_2", Part("boot code", 2), BootCode);
    }

    void Store(const std::string& name, const std::string& content, std::string& image) {
        WriteFile(Set / name, content);
        image += content;
    }

    TExtractionResult Extract(TResourceStore& store, bool bootSet) {
        return ExtractImages(store, Record, bootSet, Work.Path());
    }
    TExtractionResult Extract(bool bootSet) {
        auto store = MakeDirectoryResourceStore(Set.Path());
        return Extract(*store, bootSet);
    }
};

} // namespace

TEST_F(Extraction, JoinsEachImageInPartOrderAndLeavesNoPartFile) {
    struct Row {
        const char* name;
        bool bootSet;
        const std::string& loader;
        const std::string& code;
    };
    // Both rows use the same Work directory, so the second run also has to replace the Loader.hex
    // and Code.hex of the first.
    for (const Row& row : {Row{"application set", false, Loader, Code},
                           Row{"boot set", true, BootLoader, BootCode}}) {
        SCOPED_TRACE(row.name);
        const TExtractionResult result = Extract(row.bootSet);
        EXPECT_TRUE(result.LoaderJoined);
        EXPECT_TRUE(result.CodeJoined);
        EXPECT_EQ(ReadFile(Work / "Loader.hex"), row.loader);
        EXPECT_EQ(ReadFile(Work / "Code.hex"), row.code);
        EXPECT_EQ(FileNames(Work.Path()), (std::set<std::string>{"Code.hex", "Loader.hex"}));
    }
}

TEST_F(Extraction, CountZeroReadsNothingAndJoinsAnEmptyFile) {
    // Zero is a valid count: the image counts as joined and Loader.hex exists, but is empty.
    Record.AppLoaderParts = 0;
    TCountingStore store(Set.Path());
    const TExtractionResult result = Extract(store, false);
    EXPECT_TRUE(result.LoaderJoined);
    EXPECT_EQ(ReadFile(Work / "Loader.hex"), "");
    EXPECT_TRUE(result.CodeJoined);
    EXPECT_EQ(store.Finds, 9) << "only the code parts are looked up";
}

TEST_F(Extraction, NegativeCountReadsNothingAndJoinsNothing) {
    // Unlike zero, a negative count makes no file and reports the image as not joined. The code
    // image is not affected.
    Record.AppLoaderParts = -1;
    TCountingStore store(Set.Path());
    const TExtractionResult result = Extract(store, false);
    EXPECT_FALSE(result.LoaderJoined);
    EXPECT_TRUE(result.CodeJoined);
    EXPECT_EQ(store.Finds, 9);
    EXPECT_EQ(FileNames(Work.Path()), (std::set<std::string>{"Code.hex"}));
}

TEST_F(Extraction, AnImageWithAPartShortIsNotJoinedAndTheOtherStillIs) {
    struct Row {
        const char* name;
        void (*spoil)(Extraction& test, TCountingStore& store);
    };
    const Row rows[] = {
        {"part 3 of 9 missing",
         [](Extraction& t, TCountingStore&) { std::filesystem::remove(t.Set / "CODE_3"); }},
        {"part 3 of 9 unreadable",
         [](Extraction&, TCountingStore& store) { store.Unreadable = "Code_3"; }},
        {"part file 3 cannot be written",
         [](Extraction& t, TCountingStore&) {
             std::filesystem::create_directory(t.Work / "Code.3");
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        for (const std::string& name : FileNames(Work.Path()))
            std::filesystem::remove_all(Work / name);
        // A Code.hex from an earlier run is neither replaced nor removed.
        WriteFile(Work / "Code.hex", "earlier run");
        TCountingStore store(Set.Path());
        row.spoil(*this, store);

        const TExtractionResult result = Extract(store, false);
        EXPECT_TRUE(result.LoaderJoined);
        EXPECT_EQ(ReadFile(Work / "Loader.hex"), Loader);
        EXPECT_FALSE(result.CodeJoined);
        EXPECT_EQ(ReadFile(Work / "Code.hex"), "earlier run");
        // The test is for a regular file and not for any entry, because the last row itself puts a
        // directory named Code.3 here.
        for (int n = 1; n <= 9; ++n)
            EXPECT_FALSE(std::filesystem::is_regular_file(Work / ("Code." + std::to_string(n))))
                << "Code." << n;
    }
}

// A disk that is full or a limit reached is the system's doing, not a damaged
// program: the result carries the system's reason for the write that failed.
TEST_F(Extraction, AFileThatCannotBeWrittenIsToldApartFromAPartThatCannotBeRead) {
    struct Row {
        const char* name;
        std::string unreadable;
        rlim_t fileSizeLimit;
        std::string loaderError, codeError;
    };
    // Each part holds between 2500 and 3000 bytes. A limit of 1000 therefore stops the first part
    // file, while 4000 lets the parts and the one-part loader through but not the nine code parts,
    // which make over 22000 bytes together.
    const Row rows[] = {
        {"part unreadable", "Code_3", RLIM_INFINITY, "", ""},
        {"limit below every part", "", 1000, "File too large", "File too large"},
        // The parts fit; the nine joined into Code.hex do not.
        {"limit below the joined code", "", 4000, "", "File too large"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        for (const std::string& name : FileNames(Work.Path()))
            std::filesystem::remove_all(Work / name);
        TCountingStore store(Set.Path());
        store.Unreadable = row.unreadable;
        rlimit saved{};
        getrlimit(RLIMIT_FSIZE, &saved);
        // Ignored, SIGXFSZ turns into EFBIG from the write instead of ending the test.
        const auto previous = std::signal(SIGXFSZ, SIG_IGN);
        // Only the soft limit is changed. The hard limit stays, so the saved value can be set
        // again without privileges.
        rlimit limited = saved;
        limited.rlim_cur = row.fileSizeLimit;
        setrlimit(RLIMIT_FSIZE, &limited);
        const TExtractionResult result = Extract(store, false);
        // Restored before the checks, since the limit holds for the whole process, including files
        // the test framework may write.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);

        // A loader that is not joined must come with a write error here. The code image fails in
        // each row, with an empty error where the cause was reading.
        EXPECT_EQ(result.LoaderJoined, row.loaderError.empty());
        EXPECT_FALSE(result.CodeJoined);
        EXPECT_EQ(result.LoaderWriteError, row.loaderError);
        EXPECT_EQ(result.CodeWriteError, row.codeError);
    }
}

TEST_F(Extraction, JoinedFileThatCannotBeCreatedDoesNotCount) {
    std::filesystem::create_directory(Work / "Loader.hex");
    const TExtractionResult result = Extract(false);
    EXPECT_FALSE(result.LoaderJoined);
    EXPECT_TRUE(result.CodeJoined);
    EXPECT_EQ(ReadFile(Work / "Code.hex"), Code);
    EXPECT_FALSE(std::filesystem::exists(Work / "Loader.1"));
}

TEST(JoinParts, ConcatenatesTheFoundPartsAndSkipsTheRest) {
    TTempDir dir;
    const std::string first(3000, 'a');         // several buffers and a piece
    // The length is given because the text starts with a NUL, at which a plain C string would end.
    const std::string third("\x00\x1A\r\n", 4); // binary bytes pass unchanged
    WriteFile(dir / "Code.1", first);
    std::filesystem::create_directory(dir / "Code.2"); // not an ordinary file
    WriteFile(dir / "Code.3", third);
    WriteFile(dir / "Code.4", "");
    // Code.5 does not exist.
    WriteFile(dir / "Code.6", std::string(1024, 'f'));

    // Six parts are asked for and three of them add bytes: 3000 + 4 + 1024 = 4028. The directory
    // and the missing file are passed over without an error.
    const std::string path = JoinParts(dir.Path(), "Code", 6, "hex");
    EXPECT_EQ(path, dir / "Code.hex");
    EXPECT_EQ(ReadFile(path), first + third + std::string(1024, 'f'));

    WriteFile(path, "old content");
    JoinParts(dir.Path(), "Code", 0, "hex");
    EXPECT_EQ(ReadFile(path), "") << "the target is emptied even with no parts";
}
