/*
 * Tests the making of firmware sets: the sample images, the checking and splitting of S-records,
 * the script that packs images into a set, and the swap of directories. The script tests write
 * input images to a temporary directory, run the script through the shell with its output
 * captured, and read the set back through the store, extraction and identity code. Digests are
 * compared with those of the sha256sum command, so the project's hashing is not checked against
 * itself. Refusals are recognised by exit status, a piece of the message and an unchanged target.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "images/ImageExtraction.h"
#include "tests/support/RecordLine.h"
#include "tests/support/TempDir.h"
#include "tools/firmware-set/FirmwareSet.h"

namespace fs = std::filesystem;

namespace {

int Hex(std::string_view text) {
    return std::stoi(std::string(text), nullptr, 16);
}

struct TImageFacts {
    size_t DataRecords = 0;
    size_t DataBytes = 0;
    // Set when 0xBA, 0x7E and 0x10 have each turned up among the data bytes, in whatever order or
    // place.
    bool HasBytesBA7E10 = false;
};

// Every line a valid record of `type` with CR LF, addresses contiguous and
// ascending, one S9 and only as the last line.
TImageFacts CheckSampleImage(const std::string& text, char type) {
    // The facts cover the lines up to the first broken one. Failures are recorded with EXPECT and
    // ADD_FAILURE because ASSERT cannot be used in a function that returns a value. `type` has to
    // be '2' or '3', since anything but '2' gets the address width of S3.
    TImageFacts facts;
    bool seen[256] = {};
    // Address the next data record must have. It is -1 until the first record has set it, so an
    // image may start at any address.
    long long next = -1;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find("\r\n", at);
        if (end == std::string::npos) {
            ADD_FAILURE() << "line without CR LF at byte " << at;
            break;
        }
        const std::string_view line(text.data() + at, end - at);
        at = end + 2;
        // This has to come before the line is indexed: a blank or short line is reported here, so
        // line[1] and the field offsets below exist.
        if (auto fault = SRecordLineFault(line)) {
            ADD_FAILURE() << *fault << ": " << line;
            break;
        }
        if (line[1] == '9') {
            EXPECT_EQ(at, text.size()) << "S9 before the end";
            continue;
        }
        EXPECT_EQ(line[1], type) << line;
        const size_t addressDigits = type == '2' ? 6 : 8;
        const long long address =
            std::stoll(std::string(line.substr(4, addressDigits)), nullptr, 16);
        // The count byte covers address, data and checksum. In S30900001000DEADBEEFAE it is 9;
        // less 4 address bytes and 1 checksum byte, that leaves 4 data bytes, which start at
        // character 4 + 8 = 12. The next record would have to start at 0x1000 + 4 = 0x1004.
        const size_t count = static_cast<size_t>(Hex(line.substr(2, 2))) - addressDigits / 2 - 1;
        if (next >= 0) {
            EXPECT_EQ(address, next) << line;
        }
        next = address + static_cast<long long>(count);
        for (size_t i = 0; i < count; ++i)
            seen[Hex(line.substr(4 + addressDigits + 2 * i, 2))] = true;
        ++facts.DataRecords;
        facts.DataBytes += count;
    }
    EXPECT_TRUE(text.ends_with("S904000000FB\r\n"));
    facts.HasBytesBA7E10 = seen[0xBA] && seen[0x7E] && seen[0x10];
    return facts;
}

// Every file of a directory with its content.
std::map<std::string, std::string> Snapshot(const fs::path& directory) {
    std::map<std::string, std::string> files;
    // Subdirectories are noted by name alone, so a change inside one does not show when two
    // snapshots are compared.
    for (const std::string& name : FileNames(directory))
        files[name] = fs::is_directory(directory / name) ? "<dir>" : ReadFile(directory / name);
    return files;
}

// Inside single quotes the shell takes blanks, double quotes and dollar signs literally. The text
// itself must not hold a single quote, which would end the quoting early.
std::string Quote(const std::string& text) {
    return "'" + text + "'";
}

std::string QuoteAll(const std::vector<std::string>& texts) {
    std::string joined;
    for (const std::string& text : texts)
        joined += (joined.empty() ? "" : " ") + Quote(text);
    return joined;
}

// What sha256sum makes of the named files one after the other.
std::string Sha256Sum(const std::string& quotedFiles) {
    // The files are joined by cat before they are hashed, so the parts of an image give the digest
    // of the whole image. The order of the names matters.
    const std::string command = "cat " + quotedFiles + " | sha256sum";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return "popen failed";
    char digest[65] = {};
    // sha256sum prints 64 hex digits and then a file name, so just the digits are read. If the
    // command gives less, the shorter string fails the comparison in the caller.
    const size_t read = std::fread(digest, 1, 64, pipe);
    ::pclose(pipe);
    return std::string(digest, read);
}

// "image digest" lines, for one comparison that shows every image.
std::string DigestLines(const TFirmwareIdentity& identity) {
    std::string lines;
    for (const TImageDigest& image : identity.Images)
        lines += image.Image + " " + image.Sha256 + "\n";
    return lines;
}

struct TRun {
    // Exit status of the script, or -1 if the shell did not exit normally, for example because of
    // a signal.
    int Status;
    std::string Output;
};

// `shellPrefix` runs in the same shell before the script, to set limits.
TRun RunScript(const std::string& arguments, const TTempDir& scratch,
               const std::string& shellPrefix = "") {
    const std::string output = scratch / "script-output";
    // The tool's path is passed as an environment variable for this one command. Standard error
    // follows standard output into the same file, so a message is found whichever of the two it
    // was printed to.
    const std::string command = shellPrefix + "FIRMWARE_SET_TOOL=" + Quote(FIRMWARE_SET_TOOL) +
                                " " + Quote(MAKE_FIRMWARE_SET_SCRIPT) + " " + arguments + " >" +
                                Quote(output) + " 2>&1";
    const int status = std::system(command.c_str());
    TRun run{WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(output)};
    // Removed before returning, because tests list and snapshot the same scratch directory and
    // would find the captured output in it.
    fs::remove(output);
    return run;
}

} // namespace

TEST(SampleSet, ImagesHaveTheStoredSizesAndAreCleanSRecords) {
    const TSampleImages images = MakeSampleImages();
    struct Row {
        const char* name;
        const std::string& text;
        char type;
        size_t size;
        size_t records;
    };
    // Sizes and record counts belong together. A loader line with 16 data bytes has 46 characters
    // with CR LF, and 8049 x 46 plus 14 for the S9 line gives 370268. A code line has 48, and
    // 180261 x 48 + 14 gives 8652542. Both boot images are 24 characters below that sum, so they
    // hold 12 data bytes fewer than full records would.
    const Row rows[] = {
        {"loader", images.Loader, '2', 370268, 8049},
        {"code", images.Code, '3', 8652542, 180261},
        {"boot loader", images.BootLoader, '2', 367162, 7982},
        {"boot code", images.BootCode, '3', 392150, 8170},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.text.size(), row.size);
        const TImageFacts facts = CheckSampleImage(row.text, row.type);
        EXPECT_EQ(facts.DataRecords, row.records);
        EXPECT_TRUE(facts.HasBytesBA7E10) << "the framing escapes are exercised";
    }
    EXPECT_EQ(MakeSampleImages().Code, images.Code) << "deterministic";
}

TEST(SampleSet, WrittenSetHasTheStoredLayout) {
    TTempDir dir;
    WriteSampleSet(dir.Path());
    std::set<std::string> expected = {"RESOURCEATTRIBUTES_", "FIRMWAREIDENTITY_", "LOADER_1",
                                      "LOADER_BOOT_1", "CODE_BOOT_1"};
    for (int n = 1; n <= 9; ++n)
        expected.insert("CODE_" + std::to_string(n));
    EXPECT_EQ(FileNames(dir.Path()), expected);
    // Parts end at a line end: 1022976 bytes are 21312 lines of 48 characters. Eight such parts
    // take 170496 of the 180261 data records, which leaves 9765 for CODE_9, with the S9 line after
    // them.
    for (int n = 1; n <= 8; ++n)
        EXPECT_EQ(fs::file_size(dir / ("CODE_" + std::to_string(n))), 1022976u) << n;
    EXPECT_EQ(fs::file_size(dir / "CODE_9"), 8652542u - 8 * 1022976u);
    const std::string last = ReadFile(dir / "CODE_9");
    EXPECT_EQ(std::count(last.begin(), last.end(), '\n'), 9765 + 1);

    const std::string record = ReadFile(dir / "RESOURCEATTRIBUTES_");
    const auto expectedRecord = EncodeImageAttributes(SampleAttributes());
    EXPECT_EQ(record, std::string(expectedRecord.begin(), expectedRecord.end()));
    EXPECT_EQ(SampleAttributes().AppCodeParts, 9);
    EXPECT_EQ(SampleAttributes().BootMinor, 13u);

    std::vector<std::string> code;
    for (int n = 1; n <= 9; ++n)
        code.push_back(dir / ("CODE_" + std::to_string(n)));
    // The set digest covers the attributes record and then the images in the order loader, code,
    // boot loader, boot code. Another order would give another digest.
    const std::string setFiles = Quote(dir / "RESOURCEATTRIBUTES_") + " " +
                                 Quote(dir / "LOADER_1") + " " + QuoteAll(code) + " " +
                                 Quote(dir / "LOADER_BOOT_1") + " " + Quote(dir / "CODE_BOOT_1");
    const TFirmwareIdentity identity = ParseFirmwareIdentity(ReadFile(dir / "FIRMWAREIDENTITY_"));
    EXPECT_EQ(identity.Label, "Sample set 2026.12");
    EXPECT_EQ(identity.SetSha256, Sha256Sum(setFiles));
    EXPECT_EQ(DigestLines(identity), "loader " + Sha256Sum(Quote(dir / "LOADER_1")) + "\ncode " +
                                         Sha256Sum(QuoteAll(code)) + "\nboot-loader " +
                                         Sha256Sum(Quote(dir / "LOADER_BOOT_1")) + "\nboot-code " +
                                         Sha256Sum(Quote(dir / "CODE_BOOT_1")) + "\n");
}

TEST(SRecordLine, Validation) {
    struct Row {
        const char* name;
        const char* line;
        bool valid;
    };
    // The checksum is the complement of the low byte of the sum of count, address and data. For
    // S9030000FC the sum is 03, which gives FC, so FD is refused. In S9040000FC the count asks for
    // four bytes and three follow.
    const Row rows[] = {
        {"S1 with 16 data bytes", "S1130000000102030405060708090A0B0C0D0E0F74", true},
        {"S3 lower-case digits", "S30900001000deadbeefae", true},
        {"S9 end", "S9030000FC", true},
        {"S9 with a 24-bit address", "S904000000FB", true},
        {"S0 header", "S00600004844521B", true},
        {"bad checksum", "S9030000FD", false},
        {"byte count longer than the line", "S9040000FC", false},
        {"odd length", "S9030000FC0", false},
        {"not a hex digit", "S9030000FG", false},
        {"S4 has no meaning", "S4030000FC", false},
        {"lower-case s", "s9030000FC", false},
        {"byte count too small for an S3 address", "S3040000FB", false},
        {"blank line", "", false},
        {"text", "hello", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(!SRecordLineFault(row.line).has_value(), row.valid);
    }
}

TEST(SRecordSplit, PartsHoldWholeLinesUpToTheLimit) {
    // 12-byte lines, LF and CR LF mixed, no line end after the last line.
    const std::string image = "S9030000FC\r\nS9030000FC\nS9030000FC\r\nS9030000FC\r\nS9030000FC";
    // The first two lines take 12 + 11 = 23 bytes, and a third would make 35, over the limit of
    // 25. The next two take 24, and the last line with its 10 bytes gets a part of its own. Line
    // ends are kept as they were.
    const auto parts = SplitSRecordImage(image, 25);
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts[0], "S9030000FC\r\nS9030000FC\n");
    EXPECT_EQ(parts[1], "S9030000FC\r\nS9030000FC\r\n");
    EXPECT_EQ(parts[2], "S9030000FC");

    EXPECT_THROW(SplitSRecordImage("S9030000FC\r\n\r\nS9030000FC\r\n"), std::runtime_error);
    EXPECT_THROW(SplitSRecordImage(""), std::runtime_error);
}

// Every record the download would cut, shift or leave out is refused, naming its line.
TEST(SRecordSplit, RefusesWhatTheDownloadCannotCarryWhole) {
    // This header has three data bytes and is still accepted with irFlash, so the rule of an even
    // byte count does not apply to S0 records.
    const std::string header = "S00600004844521B\r\n";
    const std::string end = "S9030000FC\r\n";
    struct Row {
        const char* name;
        std::string image;
        TImageReader reader;
        const char* fault; // nullptr: accepted
    };
    // With n data bytes and CR LF, a line has 12 + 2n characters for S1, 14 + 2n for S2 and 16 +
    // 2n for S3. Against the limit of 299, S1 gives 296 for 142 bytes and 300 for 144. S3 with 142
    // bytes gives 300 with CR LF but 299 with LF, so the line end decides. An odd count is refused
    // even where the line fits, as with S3 and 141 bytes, which gives 298.
    const Row rows[] = {
        {"S1 of 142 bytes, the most that fits", header + RecordLine('1', 142) + end, irFlash,
         nullptr},
        {"S1 of 144 bytes", header + RecordLine('1', 144) + end, irFlash,
         "line 2 cannot be sent whole: 300 characters with its line end are too long"},
        {"S2 of 142 bytes, the most that fits", header + RecordLine('2', 142) + end, irFlash,
         nullptr},
        {"S2 of 144 bytes", header + RecordLine('2', 144) + end, irFlash, "line 2 cannot be sent"},
        {"S3 of 140 bytes, the most that fits", header + RecordLine('3', 140) + end, irFlash,
         nullptr},
        {"S3 of 141 bytes fits but is odd", header + RecordLine('3', 141) + end, irFlash,
         "line 2 cannot be sent whole: an S3 record of 141 data bytes"},
        {"S3 of 142 bytes with CR LF", header + RecordLine('3', 142) + end, irFlash,
         "300 characters with its line end are too long for the download, which reads lines of "
         "at most 299 (an S3 record carries at most 140 data bytes, this one 142)"},
        {"S3 of 142 bytes with LF", header + RecordLine('3', 142, "\n") + end, irFlash, nullptr},
        {"S3 of 250 bytes: a 514-character line", header + RecordLine('3', 250) + end, irFlash,
         "line 2 cannot be sent whole: 516 characters"},
        {"an odd last record", RecordLine('1', 16) + RecordLine('1', 3) + end, irFlash,
         "line 2 cannot be sent whole: an S1 record of 3 data bytes"},
        {"data after S9", RecordLine('1', 16) + end + RecordLine('1', 16), irFlash,
         "line 3 cannot be sent whole: data after the end record"},
        {"data after S7", RecordLine('3', 16) + "S70500000000FA\r\n" + RecordLine('3', 16), irFlash,
         "line 3 cannot be sent whole: data after the end record"},
        {"data after S8", RecordLine('2', 16) + "S804000000FB\r\n" + RecordLine('2', 16), irFlash,
         "line 3 cannot be sent whole: data after the end record"},
        {"S9 with a 24-bit address", RecordLine('1', 16) + "S904000000FB\r\n", irFlash, nullptr},
        {"an end record after the end record", RecordLine('1', 16) + end + end, irFlash, nullptr},
        {"DSP loader of S3 records with S7", RecordLine('3', 16) + "S70500000000FA\r\n",
         irDspLoader, nullptr},
        {"DSP loader with a bare S0", "S0030000FC\r\n" + RecordLine('3', 16) + end, irDspLoader,
         nullptr},
        {"DSP loader with header text", header + RecordLine('3', 16) + end, irDspLoader,
         "line 1 cannot be sent whole: an S0 record in a DSP loader"},
        {"DSP loader of S2 records", RecordLine('2', 16) + end, irDspLoader,
         "line 1 cannot be sent whole: an S2 record in a DSP loader"},
        {"DSP loader with a two-byte S1", RecordLine('1', 2) + end, irDspLoader,
         "an S1 record in a DSP loader"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Stays empty when nothing is thrown, which marks the image as accepted. A row that
        // expects a fault then fails, since its text is not found in an empty string.
        std::string fault;
        try {
            SplitSRecordImage(row.image, MaxPartBytes, row.reader);
        } catch (const std::runtime_error& e) {
            fault = e.what();
        }
        if (row.fault)
            EXPECT_NE(fault.find(row.fault), std::string::npos) << fault;
        else
            EXPECT_EQ(fault, "");
    }
}

class MakeFirmwareSetScript : public ::testing::Test {
  protected:
    TTempDir Dir;
    TSampleImages Images = MakeSampleImages();
    std::string Object; // stands in for a DSP object file: any bytes at all

    void SetUp() override {
        WriteFile(Dir / "L.hex", Images.Loader);
        WriteFile(Dir / "C.hex", Images.Code);
        WriteFile(Dir / "BL.hex", Images.BootLoader);
        WriteFile(Dir / "BC.hex", Images.BootCode);
        // Gives the same bytes on each run. The cast keeps bits 13 to 20 of the product, so byte 0
        // is 0x00 and byte 1 is 0xBB.
        for (size_t i = 0; i < 2500000; ++i)
            Object += static_cast<char>((i * 2654435761u) >> 13);
        WriteFile(Dir / "dsp.out", Object);
    }
    std::string In(const std::string& name) const { return Quote(Dir / name); }
};

TEST_F(MakeFirmwareSetScript, RoundTripThroughExtraction) {
    const TRun run =
        RunScript("--loader " + In("L.hex") + " --code " + In("C.hex") + " --boot-loader " +
                      In("BL.hex") + " --boot-code " + In("BC.hex") +
                      " --series 1 --platform 0 --branch 4"
                      " --upgrade-type application-boot --boot-version 2.7 --out " +
                      In("set"),
                  Dir);
    ASSERT_EQ(run.Status, 0) << run.Output;

    auto store = MakeDirectoryResourceStore(Dir / "set");
    TImageAttributes record;
    ASSERT_TRUE(LoadImageAttributes(*store, record));
    EXPECT_EQ(record.AppLoaderParts, 1);
    EXPECT_EQ(record.AppCodeParts, 9);
    EXPECT_EQ(record.BootLoaderParts, 1);
    EXPECT_EQ(record.BootCodeParts, 1);
    EXPECT_EQ(record.BootMajor, 2u);
    EXPECT_EQ(record.BootMinor, 7u);
    EXPECT_EQ(record.Series, 1);
    EXPECT_EQ(record.Platform, 0);
    EXPECT_EQ(record.Branch, 4);
    EXPECT_EQ(record.UpgradeType, utApplicationBoot);

    for (bool bootSet : {false, true}) {
        SCOPED_TRACE(bootSet ? "boot set" : "application set");
        TTempDir work;
        const TExtractionResult result = ExtractImages(*store, record, bootSet, work.Path());
        ASSERT_TRUE(result.LoaderJoined && result.CodeJoined);
        EXPECT_EQ(ReadFile(work / "Loader.hex"), bootSet ? Images.BootLoader : Images.Loader);
        EXPECT_EQ(ReadFile(work / "Code.hex"), bootSet ? Images.BootCode : Images.Code);
    }
}

TEST_F(MakeFirmwareSetScript, DspObjectIsSplitByBytesAndReplacesAnOldSetWithForce) {
    const TRun old = RunScript("--loader " + In("L.hex") + " --code " + In("C.hex") +
                                   " --series 0 --platform 1 --branch 0 --upgrade-type application"
                                   " --out " +
                                   In("set"),
                               Dir);
    ASSERT_EQ(old.Status, 0) << old.Output;
    // Makes sure that the old set has more parts than the new one. Otherwise the listing below
    // could not show whether leftovers such as CODE_9 were removed.
    ASSERT_TRUE(fs::exists(Dir / "set/CODE_9"));
    // The DSP loader path reads S3 records only.
    const TRun run = RunScript("--loader " + In("BC.hex") + " --code " + In("dsp.out") +
                                   " --series 0 --platform 1 --branch 0 --upgrade-type dsp"
                                   " --force --out " +
                                   In("set"),
                               Dir);
    ASSERT_EQ(run.Status, 0) << run.Output;
    EXPECT_EQ(FileNames(Dir / "set"),
              (std::set<std::string>{"RESOURCEATTRIBUTES_", "FIRMWAREIDENTITY_", "LOADER_1",
                                     "CODE_1", "CODE_2", "CODE_3"}));
    // An object file has no lines to keep whole, so the first part is filled to the limit. The
    // 2500000 bytes then take three parts.
    EXPECT_EQ(fs::file_size(Dir / "set/CODE_1"), MaxPartBytes);

    auto store = MakeDirectoryResourceStore(Dir / "set");
    TImageAttributes record;
    ASSERT_TRUE(LoadImageAttributes(*store, record));
    EXPECT_EQ(record.UpgradeType, utDsp);
    TTempDir work;
    const TExtractionResult result = ExtractImages(*store, record, false, work.Path());
    ASSERT_TRUE(result.CodeJoined);
    EXPECT_EQ(ReadFile(work / "Code.hex"), Object);
}

// The identity names each whole image as given and the set as the record
// followed by the images; identify finds the same for a set without one.
TEST_F(MakeFirmwareSetScript, IdentityHoldsTheLabelAndTheDigestsOfTheImages) {
    const std::string target = " --series 0 --platform 1 --branch 1";
    struct Row {
        const char* name;
        std::string arguments;
        std::string label;
        std::vector<std::pair<std::string, std::string>> images; // identity name, input file
    };
    const Row rows[] = {
        {"application and boot, labelled",
         "--loader " + In("L.hex") + " --code " + In("C.hex") + " --boot-loader " + In("BL.hex") +
             " --boot-code " + In("BC.hex") + target +
             " --upgrade-type application-boot --boot-version 2.7"
             " --label 'Release 4.2 \"Süd\" build 7'",
         "Release 4.2 \"Süd\" build 7",
         {{"loader", "L.hex"},
          {"code", "C.hex"},
          {"boot-loader", "BL.hex"},
          {"boot-code", "BC.hex"}}},
        {"boot only, unlabelled",
         "--loader " + In("BL.hex") + " --code " + In("BC.hex") + target +
             " --upgrade-type boot --boot-version 1.2",
         "",
         {{"loader", "BL.hex"}, {"code", "BC.hex"}}},
        {"DSP with its object file",
         "--loader " + In("BC.hex") + " --code " + In("dsp.out") + target +
             " --upgrade-type dsp --label DSP-9",
         "DSP-9",
         {{"loader", "BC.hex"}, {"code", "dsp.out"}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // --force is needed from the second row on, because each row writes into the same folder.
        const TRun run = RunScript(row.arguments + " --force --out " + In("set"), Dir);
        ASSERT_EQ(run.Status, 0) << run.Output;

        const std::string text = ReadFile(Dir / "set/FIRMWAREIDENTITY_");
        const TFirmwareIdentity identity = ParseFirmwareIdentity(text);
        EXPECT_EQ(identity.Label, row.label);
        std::string expected, inputs;
        // Files are appended in the order of the row. It has to be the order the tool uses,
        // because the digest lines and the set digest both depend on it.
        for (const auto& [image, file] : row.images) {
            expected += image + " " + Sha256Sum(In(file)) + "\n";
            inputs += " " + In(file);
        }
        EXPECT_EQ(DigestLines(identity), expected);
        EXPECT_EQ(identity.SetSha256, Sha256Sum(Quote(Dir / "set/RESOURCEATTRIBUTES_") + inputs));

        // Deleted so that identify has to compute the digests from the record and the parts. The
        // test does not make the "identified" folder itself, so the tool has to create it.
        fs::remove(Dir / "set/FIRMWAREIDENTITY_");
        const std::string command = Quote(FIRMWARE_SET_TOOL) + " identify " + In("set") + " " +
                                    In("identified/FIRMWAREIDENTITY_");
        ASSERT_EQ(std::system(command.c_str()), 0);
        // The label cannot be derived from the images, so it is cleared before the texts are
        // compared. The digests must come out the same.
        TFirmwareIdentity unlabelled = identity;
        unlabelled.Label.clear();
        EXPECT_EQ(ReadFile(Dir / "identified/FIRMWAREIDENTITY_"),
                  FormatFirmwareIdentity(unlabelled));
    }
}

TEST_F(MakeFirmwareSetScript, RefusesWhatIsNotWhatItClaimsAndWritesNothing) {
    std::string badChecksum = Images.Loader;
    // Flipping the lowest bit turns 8 into 9 or B into C. It would turn A or F into a character
    // that is no hex digit, so this row depends on the first checksum not ending in one of those.
    badChecksum[badChecksum.find("\r\n") - 1] ^= 1; // last checksum digit of line 1
    WriteFile(Dir / "badsum.hex", badChecksum);
    WriteFile(Dir / "text.hex", Images.BootLoader.substr(0, 460) + "not a record\r\n");
    WriteFile(Dir / "empty.out", "");
    WriteFile(Dir / "long.hex",
              "S0030000FC\r\n" + RecordLine('2', 16) + RecordLine('2', 250) + "S9030000FC\r\n");
    WriteFile(Dir / "after-end.hex", Images.BootCode + RecordLine('3', 16));
    fs::create_directory(Dir / "full");
    WriteFile(Dir / "full/keep", "mine");

    const std::string app = "--loader " + In("L.hex") + " --code " + In("C.hex");
    const std::string target = " --series 0 --platform 1 --branch 1";
    struct Row {
        const char* name;
        std::string arguments;
        const char* message;
    };
    // Two label rows let the shell's printf build the bytes. Octal 304 is 0xC4, a letter in
    // Latin-1, but in UTF-8 the start of a two-byte character that the r after it does not
    // complete. Octal 355 240 200 is ED A0 80, the form the surrogate U+D800 would take, and UTF-8
    // does not allow surrogates.
    const Row rows[] = {
        {"record checksum",
         "--loader " + In("badsum.hex") + " --code " + In("C.hex") + target +
             " --upgrade-type application",
         "line 1 is not an S-record: record checksum"},
        {"line that is no record",
         "--loader " + In("text.hex") + " --code " + In("C.hex") + target +
             " --upgrade-type application",
         "line 11 is not an S-record"},
        {"missing file",
         "--loader " + In("none.hex") + " --code " + In("C.hex") + target +
             " --upgrade-type application",
         "none.hex: no such file"},
        {"series out of range", app + " --series 2 --platform 1 --branch 1 --upgrade-type boot",
         "--series must be 0 to 1"},
        {"branch out of range", app + " --series 0 --platform 1 --branch 5 --upgrade-type boot",
         "--branch must be 0 to 4"},
        {"boot version above a byte", app + target + " --upgrade-type boot --boot-version 256.0",
         "boot major version must be 0 to 255"},
        {"boot update without its version", app + target + " --upgrade-type boot",
         "needs --boot-version"},
        {"unknown upgrade type", app + target + " --upgrade-type flash", "--upgrade-type must be"},
        {"combined set without boot images",
         app + target +
             " --upgrade-type application-boot "
             "--boot-version 1.2",
         "needs --boot-loader and --boot-code"},
        {"record too long for the download's line buffer",
         "--loader " + In("long.hex") + " --code " + In("C.hex") + target +
             " --upgrade-type application",
         "long.hex: line 3 cannot be sent whole: 514 characters with its line end are too long"},
        {"data after the end record",
         "--loader " + In("L.hex") + " --code " + In("after-end.hex") + target +
             " --upgrade-type application",
         "after-end.hex: line 8172 cannot be sent whole: data after the end record"},
        {"S2 loader in a DSP set",
         "--loader " + In("L.hex") + " --code " + In("dsp.out") + target + " --upgrade-type dsp",
         "L.hex: line 1 cannot be sent whole: an S2 record in a DSP loader"},
        {"empty DSP object",
         "--loader " + In("BC.hex") + " --code " + In("empty.out") + target + " --upgrade-type dsp",
         "is empty"},
        {"series missing", app + " --platform 1 --branch 1 --upgrade-type application",
         "--series is required"},
        {"label with a line end", app + target + " --upgrade-type application --label 'R1\nR2'",
         "--label may not hold control characters"},
        {"label with a tab", app + target + " --upgrade-type application --label 'R1\tR2'",
         "--label may not hold control characters"},
        {"label in Latin-1",
         app + target + " --upgrade-type application --label \"$(printf '\\304rger')\"",
         "--label is not UTF-8 text"},
        {"label with a UTF-16 surrogate",
         app + target + " --upgrade-type application --label \"$(printf '\\355\\240\\200')\"",
         "--label is not UTF-8 text"},
        {"label over 200 bytes",
         app + target + " --upgrade-type application --label " + std::string(201, 'x'),
         "--label is 201 bytes long; at most 200 fit"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const TRun run = RunScript(row.arguments + " --out " + In("out"), Dir);
        EXPECT_EQ(run.Status, 1);
        EXPECT_NE(run.Output.find(row.message), std::string::npos) << run.Output;
        EXPECT_NE(run.Output.find("Nothing was written."), std::string::npos) << run.Output;
        EXPECT_FALSE(fs::exists(Dir / "out"));
    }

    const TRun run =
        RunScript(app + target + " --upgrade-type application --out " + In("full"), Dir);
    EXPECT_EQ(run.Status, 1);
    EXPECT_NE(run.Output.find("is not empty (use --force"), std::string::npos) << run.Output;
    EXPECT_EQ(FileNames(Dir / "full"), (std::set<std::string>{"keep"}));

    for (const std::string& name : FileNames(Dir.Path()))
        EXPECT_EQ(name.find(".firmware-set-"), std::string::npos) << "staging left: " << name;
}

// objcopy ends a section of odd size with an odd record. The refusal names its
// line and a padding command, and that command, run as written, makes an image
// the script takes.
TEST_F(MakeFirmwareSetScript, OddRecordFromObjcopyIsRefusedWithAPaddingThatWorks) {
    WriteFile(Dir / "odd.bin", Object.substr(0, 101));
    const std::string objcopy = "objcopy -I binary -O srec --change-addresses 0x20000 " +
                                In("odd.bin") + " " + In("odd.hex");
    ASSERT_EQ(std::system(objcopy.c_str()), 0);
    const std::string app =
        " --code " + In("C.hex") + " --series 0 --platform 1 --branch 1 --upgrade-type application";

    const TRun refused = RunScript("--loader " + In("odd.hex") + app + " --out " + In("set"), Dir);
    EXPECT_EQ(refused.Status, 1);
    // 16 data bytes a line: the 101st byte is alone on line 8, after the S0 header.
    const std::string expected = "odd.hex: line 8 cannot be sent whole: an S2 record of 5 data "
                                 "bytes: the download sends 16-bit words and needs an even count";
    EXPECT_NE(refused.Output.find(expected), std::string::npos) << refused.Output;
    // The suggested command is cut out of the message: it starts after the five characters of
    // "e.g. " and ends before the package note. If the wording of either marker changes, this
    // search has to change with it.
    const size_t from = refused.Output.find("e.g. ");
    const size_t to = refused.Output.find(" (package srecord)");
    ASSERT_TRUE(from != std::string::npos && to != std::string::npos) << refused.Output;
    std::string padding = refused.Output.substr(from + 5, to - from - 5);
    // Puts the real files in place of the two placeholders. The search starts from the front again
    // after each replacement, so the path put in must not contain the placeholder, or the loop
    // would not end.
    for (const auto& [placeholder, file] : {std::pair{"IMAGE", "odd.hex"}, {"PADDED", "even.hex"}})
        for (size_t at; (at = padding.find(placeholder)) != std::string::npos;)
            padding.replace(at, std::string_view(placeholder).size(), In(file));
    ASSERT_EQ(std::system(padding.c_str()), 0) << padding;

    const TRun accepted =
        RunScript("--loader " + In("even.hex") + app + " --out " + In("set"), Dir);
    ASSERT_EQ(accepted.Status, 0) << accepted.Output;
    // The last five bytes and one pad byte, in one record.
    std::string tail;
    // Offset 96 is where the sixth record of 16 bytes ends. The suggested command is expected to
    // pad with 0xFF, which brings the count from five to six.
    for (const char byte : Object.substr(96, 5) + '\xFF') {
        char digits[3];
        // The cast keeps values from 0x80 up at two digits. A negative char would become a
        // negative int and print as eight.
        std::snprintf(digits, sizeof digits, "%02X", static_cast<unsigned char>(byte));
        tail += digits;
    }
    const std::string loader = ReadFile(Dir / "set/LOADER_1");
    EXPECT_NE(loader.find(tail), std::string::npos) << tail << " not in\n" << loader;
}

TEST_F(MakeFirmwareSetScript, ForceReplacesOnlyAFirmwareSet) {
    const std::string app = "--loader " + In("L.hex") + " --code " + In("C.hex") +
                            " --series 0 --platform 1 --branch 1 --upgrade-type application";

    // The input folder itself, as with --out . run where the images are.
    WriteFile(Dir / "notes.txt", "mine");
    // These three folders resemble a set, but each breaks one rule: a directory under a part name,
    // a missing attributes record, and a part number written as 01.
    fs::create_directories(Dir / "odd/CODE_2");
    WriteFile(Dir / "odd/RESOURCEATTRIBUTES_", "x");
    fs::create_directories(Dir / "unnamed");
    WriteFile(Dir / "unnamed/CODE_1", "x");
    WriteFile(Dir / "unnamed/LOADER_1", "x");
    fs::create_directories(Dir / "stranger");
    WriteFile(Dir / "stranger/RESOURCEATTRIBUTES_", "x");
    WriteFile(Dir / "stranger/CODE_01", "x");
    const struct {
        const char* name;
        std::string out;
        std::string message;
    } rows[] = {
        {"the folder of the input images", Dir.Path() + "/.", ", which is not a set file"},
        {"a directory among set files", Dir / "odd", "odd holds CODE_2, which is not a set file"},
        {"set files without an attributes record", Dir / "unnamed",
         "unnamed holds no RESOURCEATTRIBUTES_"},
        {"a part number with a leading zero", Dir / "stranger",
         "stranger holds CODE_01, which is not a set file"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The first row's folder is also the scratch directory, so this comparison works only
        // because RunScript removes its output file before it returns.
        const auto before = Snapshot(row.out);
        const TRun run = RunScript(app + " --force --out " + Quote(row.out), Dir);
        EXPECT_EQ(run.Status, 1);
        EXPECT_NE(run.Output.find("--force replaces only a firmware set: "), std::string::npos)
            << run.Output;
        EXPECT_NE(run.Output.find(row.message), std::string::npos) << run.Output;
        EXPECT_EQ(Snapshot(row.out), before);
    }

    // A set whose replacement fails midway, here at a file size limit that lets
    // LOADER_1 through and stops CODE_1, stays as it was.
    const TRun first = RunScript(app + " --out " + In("set"), Dir);
    ASSERT_EQ(first.Status, 0) << first.Output;
    const auto set = Snapshot(Dir / "set");
    // ulimit counts in blocks of 512 or 1024 bytes depending on the shell, so 800 means 409600 or
    // 819200 bytes. Both lie between the 370268 bytes of LOADER_1 and the 1022976 of CODE_1. The
    // trap has the signal ignored in the started programs too, so the write fails with an error
    // that can be reported.
    const TRun failed =
        RunScript(app + " --force --out " + In("set"), Dir, "trap '' XFSZ; ulimit -f 800; ");
    EXPECT_EQ(failed.Status, 1);
    EXPECT_NE(failed.Output.find("cannot write the set"), std::string::npos) << failed.Output;
    EXPECT_EQ(Snapshot(Dir / "set"), set);

    // Without the limit it is replaced.
    const TRun replaced = RunScript("--loader " + In("BL.hex") + " --code " + In("BC.hex") +
                                        " --series 1 --platform 0 --branch 2"
                                        " --upgrade-type application --force --out " +
                                        In("set"),
                                    Dir);
    ASSERT_EQ(replaced.Status, 0) << replaced.Output;
    // The smaller images need one part each, so CODE_2 to CODE_9 of the former set must be gone.
    EXPECT_EQ(
        FileNames(Dir / "set"),
        (std::set<std::string>{"RESOURCEATTRIBUTES_", "FIRMWAREIDENTITY_", "LOADER_1", "CODE_1"}));
    EXPECT_EQ(ReadFile(Dir / "set/CODE_1"), Images.BootCode);

    for (const std::string& name : FileNames(Dir.Path()))
        EXPECT_EQ(name.find(".firmware-set-"), std::string::npos) << "staging left: " << name;
}

TEST(ReplaceDirectory, PutsTheOldDirectoryBackWhenTheNewOneCannotMoveIn) {
    TTempDir dir;
    fs::create_directories(dir / "set");
    WriteFile(dir / "set/RESOURCEATTRIBUTES_", "old");
    fs::create_directories(dir / "staged");
    WriteFile(dir / "staged/RESOURCEATTRIBUTES_", "new");
    const fs::path staged = dir / "staged";

    // Takes the place of the rename step and fails just for the move of the new directory, while
    // other moves reach the real rename. The paths are compared as written, so ReplaceDirectory
    // has to pass `staged` on unchanged.
    const auto failStaged = [&](const fs::path& from, const fs::path& to) {
        if (from == staged)
            throw fs::filesystem_error("rename", from, to,
                                       std::make_error_code(std::errc::io_error));
        fs::rename(from, to);
    };
    EXPECT_THROW(ReplaceDirectory(staged, dir / "set", failStaged), fs::filesystem_error);
    EXPECT_EQ(ReadFile(dir / "set/RESOURCEATTRIBUTES_"), "old");
    // The new directory is still where it was, and no third name is left over from moving the old
    // one aside.
    EXPECT_EQ(FileNames(dir.Path()), (std::set<std::string>{"set", "staged"}));

    ReplaceDirectory(staged, dir / "set");
    EXPECT_EQ(ReadFile(dir / "set/RESOURCEATTRIBUTES_"), "new");
    EXPECT_EQ(FileNames(dir.Path()), (std::set<std::string>{"set"}));
}
