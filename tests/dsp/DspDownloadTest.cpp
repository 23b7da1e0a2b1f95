#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <unistd.h>

#include "dsp/DspDownload.h"
#include "tests/support/CoffWriter.h"
#include "tests/support/FakePort.h"
#include "tests/support/TempDir.h"

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

namespace {

int IdOf(const TLinkMessage& message) {
    for (const TMessageSpec& spec : MessageCatalogue)
        if (message.Count >= 2 && spec.FramedOp1 == message.Bytes[0] &&
            spec.FramedOp2 == message.Bytes[1])
            return spec.MessageId;
    return -1;
}

// The radio's side of the DSP exchange. It keeps the data of the loader
// (key -1) and of every page (keys 0, 1, ... in the order sent) and answers
// as a healthy radio would, unless told otherwise.
struct TDspRadio {
    explicit TDspRadio(TFakePort* fakePort) : port(fakePort) {}
    TFakePort* port;

    // Stop answering once this many blocks have arrived.
    int silentAfterBlocks = -1;
    // Pairs (counted from 0 over the whole download) answered with a wrong sum.
    int wrongSumPair = -1;
    // Answer the sum wait with a plain message 49.
    bool sumAs49 = false;
    // Acknowledge blocks with a plain message 49, or with 49 and 4 address bytes.
    bool ackAs49 = false;
    bool ackAs49WithAddress = false;
    // Reply with this value instead of the sum the radio works out.
    std::optional<uint16_t> fixedSum;

    std::map<int, std::vector<uint8_t>> data;
    std::vector<uint16_t> sums; // as worked out by the radio, per pair
    int blocks = 0;
    int run = -1;
    uint16_t sum = 0;

    void Ack() {
        if (ackAs49WithAddress)
            port->Reply(49, {0, 0, 0x12, 0x34});
        else
            port->Reply(ackAs49 ? 49 : 8);
    }

    void Handle(const TLinkMessage& m) {
        const int id = IdOf(m);
        if (id == 48) {
            ++blocks;
            std::vector<uint8_t>& bytes = data[run];
            bytes.insert(bytes.end(), m.Bytes + 2, m.Bytes + m.Count);
            for (int i = 2; i + 1 < m.Count; i += 2)
                sum = static_cast<uint16_t>(sum + m.Bytes[i] + 256 * m.Bytes[i + 1]);
        }
        if (silentAfterBlocks >= 0 && blocks >= silentAfterBlocks)
            return;
        switch (id) {
        case 47:
        case 1:
            port->Reply(8);
            break;
        case 48:
            if (blocks % 2 == 1) {
                Ack();
            } else {
                const int pair = static_cast<int>(sums.size());
                sums.push_back(sum);
                uint16_t reply = fixedSum.value_or(sum);
                if (pair == wrongSumPair)
                    reply = static_cast<uint16_t>(reply + 1);
                sum = 0;
                if (sumAs49)
                    port->Reply(49);
                else
                    port->Reply(3, {static_cast<uint8_t>(reply >> 8), static_cast<uint8_t>(reply)});
            }
            break;
        case 6:
        case 7:
            Ack();
            break;
        case 11:
            ++run;
            port->Reply(4);
            break;
        case 5:
            if (run == -1)
                run = 0;
            break;
        default:
            break;
        }
    }
};

// Every range and position in order, across ranges.
struct TRecordingBar final : TTransferObserver {
    std::vector<std::pair<int32_t, int32_t>> ranges;
    std::vector<int32_t> positions;
    std::vector<std::string> statuses;
    void ShowStep(const TStepEvent& event) override { statuses.push_back(StepText(event)); }
    void SetProgressRange(int32_t minimum, int32_t maximum) override {
        ranges.emplace_back(minimum, maximum);
    }
    void SetProgressPosition(int32_t position) override { positions.push_back(position); }
};

// An S3 line carrying these words, low byte first, as the loader holds them.
std::string S3Line(const std::vector<uint16_t>& words, const char* type = "S3") {
    char text[8];
    std::string line = type;
    std::snprintf(text, sizeof text, "%02X", static_cast<unsigned>(5 + 2 * words.size()));
    line += text;
    line += "00001000";
    for (uint16_t w : words) {
        std::snprintf(text, sizeof text, "%02X%02X", w & 0xFF, w >> 8);
        line += text;
    }
    return line + "FF\n";
}

std::vector<uint16_t> Words(int count, uint16_t seed) {
    std::vector<uint16_t> words;
    for (int i = 0; i < count; ++i)
        words.push_back(static_cast<uint16_t>(seed + i * 0x0101 + i / 7));
    return words;
}

// Eight words per line.
std::string LoaderOf(const std::vector<uint16_t>& words) {
    std::string text = "S0030000FC\n";
    for (size_t i = 0; i < words.size(); i += 8)
        text += S3Line(std::vector<uint16_t>(words.begin() + i,
                                             words.begin() + std::min(words.size(), i + 8)));
    return text + "S70500000000FA\n";
}

std::vector<uint8_t> BytesOf(const std::vector<uint16_t>& words) {
    std::vector<uint8_t> bytes;
    for (uint16_t w : words) {
        bytes.push_back(static_cast<uint8_t>(w));
        bytes.push_back(static_cast<uint8_t>(w >> 8));
    }
    return bytes;
}

// What the radio must receive for this data: whole pairs of 128-byte blocks,
// at least one pair, the rest filled with 20 20.
std::vector<uint8_t> Padded(std::vector<uint8_t> bytes) {
    size_t blocks = (bytes.size() + 127) / 128;
    blocks = std::max<size_t>(2, blocks + blocks % 2);
    bytes.resize(blocks * 128, 0x20);
    return bytes;
}

const char* const Finished = "Download finished";
const std::string NoAnswer =
    "Communication problem during DSP download: the radio stopped answering";
const std::string MismatchText = "DSP download failed: the radio reported a checksum mismatch";

class DspDownloadTest : public ::testing::Test {
  protected:
    TFakePort port;
    TCommLink link;
    TTempDir dir;
    TDspRadio radio{&port};
    TRecordingBar bar;
    std::vector<std::string>& statuses = bar.statuses;
    std::string pageDirectory;
    TTransferFailure failure;

    void SetUp() override {
        InitCommLink(link, port);
        std::string error;
        ASSERT_TRUE(OpenLink(link, port, error));
        SetActive(link, true);
        SetLinkMode(link, lmFramed);
        port.Radio = [&](const TLinkMessage& m) { radio.Handle(m); };
        pageDirectory = dir.File("work");
        std::filesystem::create_directory(pageDirectory);
    }

    TFailureKind Run(const std::string& loader, const TCoffFile& object) {
        const std::string loaderPath =
            dir.Write("Loader.hex", std::vector<uint8_t>(loader.begin(), loader.end()));
        const std::string objectPath = dir.Write("Code.hex", BuildCoff(object));
        std::FILE* loaderFile = std::fopen(loaderPath.c_str(), "r");
        const int objectFd = open(objectPath.c_str(), O_RDONLY);
        EXPECT_NE(loaderFile, nullptr);
        EXPECT_GE(objectFd, 0);
        failure = DspDownload(link, loaderFile, objectFd, bar, pageDirectory);
        std::fclose(loaderFile);
        close(objectFd);
        return failure.Kind;
    }

    int Count(int id) const {
        const std::vector<int> ids = port.SentIds();
        return static_cast<int>(std::count(ids.begin(), ids.end(), id));
    }

    bool Shown(const std::string& text) const {
        return std::find(statuses.begin(), statuses.end(), text) != statuses.end();
    }

    // A clean start for the next row: same link, reopened for traffic.
    void Fresh() {
        port.Sent.clear();
        radio = TDspRadio{&port};
        bar = TRecordingBar{};
        failure = {};
        SetActive(link, true);
    }

    std::string LastStatus() const { return statuses.empty() ? "" : statuses.back(); }
};

TCoffFile NoSections() {
    return TCoffFile{};
}

TCoffFile OnPages(std::initializer_list<std::pair<uint8_t, int32_t>> pagesAndWords) {
    TCoffFile file;
    for (const auto& [page, words] : pagesAndWords) {
        TCoffSection s;
        s.page = page;
        s.words = words;
        file.sections.push_back(s);
    }
    return file;
}

TEST_F(DspDownloadTest, LoaderLinesBecomeBlocksOfWords) {
    struct Row {
        const char* name;
        std::string loader;
        std::vector<uint16_t> words; // what the loader must deliver, before filler
    };
    const std::vector<uint16_t> w64 = Words(64, 0x1234);
    const std::vector<uint16_t> w128 = Words(128, 0x0F0E);
    const std::vector<uint16_t> w65 = Words(65, 0x7777);
    const Row rows[] = {
        {"first line S9: filler only", "S9030000FC\n" + S3Line(Words(8, 1)), {}},
        {"no end line at all", S3Line({0xC3D4, 0x0102}), {0xC3D4, 0x0102}},
        {"64 words: one data block and one of filler", LoaderOf(w64), w64},
        {"65 words", LoaderOf(w65), w65},
        {"128 words: one pair, no filler", LoaderOf(w128), w128},
        {"S7, S8, S1 and S0 lines are read as S3 data",
         S3Line({0x1111}, "S7") + S3Line({0x2222}, "S8") + S3Line({0x3333}, "S1") +
             S3Line({0x4444}, "S0") + "S9\n" + S3Line({0x5555}),
         {0x1111, 0x2222, 0x3333, 0x4444}},
        {"lower-case digits", "S30900001000d4c3b2a1ff\n", {0xC3D4, 0xA1B2}},
        {"byte count beyond the line stops at the line end",
         "S3FF00001000D4C3B2A1\n",
         {0xC3D4, 0xA1B2}},
        {"byte count that is not hexadecimal gives no words", "S3G90000100011223344FF\n", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Fresh();

        EXPECT_EQ(Run(row.loader, NoSections()), fkNone);
        const std::vector<uint8_t> expected = Padded(BytesOf(row.words));
        EXPECT_EQ(radio.data[-1], expected);
        const int blocks = static_cast<int>(expected.size() / 128);
        std::vector<int> ids = {47};
        for (int b = 0; b < blocks; ++b) {
            ids.push_back(48);
            if (b % 2 == 1)
                ids.push_back(6);
        }
        ids.insert(ids.end(), {5, 1, 5});
        EXPECT_EQ(port.SentIds(), ids);
        EXPECT_EQ(radio.sums.size(), static_cast<size_t>(blocks / 2));
        EXPECT_EQ(statuses, (std::vector<std::string>{"Downloading Loader code...",
                                                      "Preparing to download ...", Finished}));
    }
}

TEST_F(DspDownloadTest, OverLongLoaderLineFailsBeforeAnythingIsSent) {
    // 250 data bytes: a 514-character line, of which the buffer would hold 299.
    const std::string loader = "S0030000FC\n" + S3Line(Words(125, 5)) + "S9030000FC\n";
    EXPECT_EQ(Run(loader, OnPages({{0, 8}})), fkFile);
    EXPECT_TRUE(port.SentIds().empty());
    EXPECT_EQ(statuses,
              (std::vector<std::string>{"Loader file has a record too long to send (line 2)."}));
    EXPECT_EQ(link.WatchdogHandle, NoWatchdog);

    // A pipe cannot be scanned ahead: the reading loop stops at the line, with
    // the words before it sent and no message 5.
    Fresh();
    const std::string piped = LoaderOf(Words(72, 9)) + S3Line(Words(125, 5));
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_EQ(write(fds[1], piped.data(), piped.size()), static_cast<ssize_t>(piped.size()));
    close(fds[1]);
    std::FILE* loaderFile = fdopen(fds[0], "r");
    ASSERT_NE(loaderFile, nullptr);
    const std::string objectPath = dir.Write("Code.hex", BuildCoff(OnPages({{0, 8}})));
    const int objectFd = open(objectPath.c_str(), O_RDONLY);
    EXPECT_EQ(DspDownload(link, loaderFile, objectFd, bar, pageDirectory).Kind, fkFile);
    std::fclose(loaderFile);
    close(objectFd);
    EXPECT_THAT(port.SentIds(), ElementsAre(47, 48));
    EXPECT_EQ(LastStatus(), "Loader file has a record too long to send (line 12).");
}

TEST_F(DspDownloadTest, FillerPairSumsTo1000) {
    // The radio's answer is fixed: only a host that sums 128 words of 2020 agrees.
    radio.fixedSum = 0x1000;
    EXPECT_EQ(Run("S9030000FC\n", NoSections()), fkNone);
    EXPECT_THAT(port.SentIds(), ElementsAre(47, 48, 48, 6, 5, 1, 5));
    EXPECT_EQ(radio.data[-1], std::vector<uint8_t>(256, 0x20));
    EXPECT_EQ(LastStatus(), Finished);
}

TEST_F(DspDownloadTest, ChecksumMismatchGoesOnButFailsTheDownload) {
    struct Row {
        const char* name;
        int wrongSumPair;
        bool sumAs49;
        std::string where; // the first pair that mismatched
    };
    const Row rows[] = {
        {"wrong sum for the loader's pair", 0, false, "Loader, pair 1"},
        {"wrong sum for the page's second pair", 2, false, "page 1 of 1, pair 2"},
        {"message 49 in place of the sum", -1, true, "Loader, pair 1"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Fresh();
        radio.wrongSumPair = row.wrongSumPair;
        radio.sumAs49 = row.sumAs49;

        // Loader: one pair, whose words (1020 and 127 fillers) sum to 0, so a sum
        // of 0 read from a message 49 would pass. Page 0: 256 words, two pairs.
        EXPECT_EQ(Run(LoaderOf({0x1020}), OnPages({{0, 256}})), fkChecksum);
        const std::vector<int> ids = port.SentIds();
        // Nothing is resent: the transfer runs to its end exactly as with good sums.
        EXPECT_EQ(Count(48), 2 + 4);
        EXPECT_EQ(Count(7), row.sumAs49 ? 3 : 1);
        EXPECT_EQ(Count(6), row.sumAs49 ? 0 : 2);
        EXPECT_EQ(Count(11), 1);
        EXPECT_EQ(Count(5), 2);
        EXPECT_EQ(ids.back(), 5);
        EXPECT_FALSE(Shown(Finished));
        EXPECT_EQ(LastStatus(), MismatchText + (" (" + row.where + ")."));
        EXPECT_EQ(failure.Kind, fkChecksum);
    }
}

TEST_F(DspDownloadTest, Message49AcknowledgesABlockOnlyWithoutPayload) {
    radio.ackAs49 = true;
    EXPECT_EQ(Run(LoaderOf(Words(8, 3)), OnPages({{2, 100}})), fkNone);
    EXPECT_EQ(Count(48), 4);
    EXPECT_EQ(LastStatus(), Finished);

    Fresh();
    radio.ackAs49WithAddress = true;
    const int64_t start = port.Now();
    EXPECT_EQ(Run(LoaderOf(Words(8, 3)), OnPages({{2, 100}})), fkNoResponse);
    // Still waiting for the acknowledgement of the first block when the watchdog
    // ended it. That block went out while finishing the loader, after which
    // message 5 follows whatever the outcome.
    EXPECT_THAT(port.SentIds(), ElementsAre(47, 48, 5));
    EXPECT_GE(port.Now() - start, DownloadWatchdogTicks * TickMilliseconds);
    EXPECT_EQ(LastStatus(), NoAnswer + " (Loader, pair 1).");
}

TEST_F(DspDownloadTest, WatchdogDuringTheLoaderEndsBeforeThePages) {
    radio.silentAfterBlocks = 3; // the loader has four blocks
    EXPECT_EQ(Run(LoaderOf(Words(200, 9)), OnPages({{0, 8}})), fkNoResponse);
    EXPECT_THAT(port.SentIds(), ElementsAre(47, 48, 48, 6, 48));
    EXPECT_EQ(Count(5), 0);
    EXPECT_EQ(Count(1), 0);
    EXPECT_EQ(statuses, (std::vector<std::string>{"Downloading Loader code...",
                                                  NoAnswer + " (Loader, pair 2)."}));
}

TEST_F(DspDownloadTest, WatchdogDuringAPageStillClosesThePage) {
    radio.silentAfterBlocks = 2 + 3; // loader pair, then three blocks of page 0
    // The radio went quiet: reported as such, not as a Stop.
    EXPECT_EQ(Run(LoaderOf(Words(8, 9)), OnPages({{0, 1000}, {5, 8}})), fkNoResponse);
    const std::vector<int> ids = port.SentIds();
    EXPECT_EQ(Count(48), 5);
    EXPECT_EQ(ids.back(), 11);
    EXPECT_EQ(Count(5), 1); // the loader's, none at the end
    EXPECT_FALSE(Shown("Downloading page 2 of 2 from input DSP file ..."));
    EXPECT_EQ(LastStatus(), NoAnswer + " (page 1 of 2, pair 2).");
    EXPECT_EQ(failure.Kind, fkNoResponse);
}

TEST_F(DspDownloadTest, UsedPagesGoOutInPageOrderAndAreNumbered) {
    TCoffFile object = OnPages({{8, 100}, {1, 50}, {0, 70}, {5, 3}});
    const std::vector<uint8_t> bytes = BuildCoff(object);
    EXPECT_EQ(Run(LoaderOf(Words(8, 9)), object), fkNone);
    EXPECT_EQ(statuses, (std::vector<std::string>{
                            "Downloading Loader code...",
                            "Preparing to download ...",
                            "Downloading page 1 of 3 from input DSP file ...",
                            "Downloading page 2 of 3 from input DSP file ...",
                            "Downloading page 3 of 3 from input DSP file ...",
                            Finished,
                        }));
    // Sections of BuildCoff get the patterns of their index: page 0 is section 2.
    EXPECT_EQ(radio.data[0], Padded(SectionData(object.sections[2], 2)));
    EXPECT_EQ(radio.data[1], Padded(SectionData(object.sections[3], 3)));
    EXPECT_EQ(radio.data[2], Padded(SectionData(object.sections[0], 0)));
    EXPECT_EQ(Count(11), 3);
    EXPECT_EQ(port.SentIds().back(), 5);
    EXPECT_TRUE(std::filesystem::is_empty(pageDirectory));
}

TEST_F(DspDownloadTest, NoUsedPageEndsRightAfterTheOpeningExchange) {
    EXPECT_EQ(Run("S9\n", OnPages({{1, 8}, {3, 8}, {4, 8}})), fkNone);
    EXPECT_THAT(port.SentIds(), ElementsAre(47, 48, 48, 6, 5, 1, 5));
    EXPECT_EQ(LastStatus(), Finished);
    EXPECT_TRUE(std::filesystem::is_empty(pageDirectory));
}

TEST_F(DspDownloadTest, PageFilesAreSentWholeWithTheirProgress) {
    struct Row {
        const char* name;
        int32_t words;
        int blocks;
    };
    const Row rows[] = {
        {"0 bytes: two filler blocks", 0, 2},
        {"32000 bytes: one piece", 16000, 250},
        {"64000 bytes: two pieces", 32000, 500},
        {"64002 bytes: two pieces and a word", 32001, 502},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Fresh();

        const TCoffFile object = OnPages({{7, row.words}});
        EXPECT_EQ(Run("S9\n", object), fkNone);
        const std::vector<uint8_t> expected = Padded(SectionData(object.sections[0], 0));
        EXPECT_EQ(expected.size(), static_cast<size_t>(row.blocks) * 128);
        EXPECT_TRUE(radio.data[0] == expected);
        EXPECT_EQ(Count(11), 1);
        // Loader range, then the page's: size / 2 + 128.
        ASSERT_EQ(bar.ranges.size(), 2u);
        EXPECT_EQ(bar.ranges[1], std::make_pair(0, row.words + 128));
        EXPECT_EQ(bar.positions.back(), 64 * row.blocks);
        EXPECT_EQ(LastStatus(), Finished);
    }
}

TEST_F(DspDownloadTest, LoaderProgressCountsFourPerLine) {
    // Only the S9 line stands before the padding: the size alone sets the range.
    std::string loader = "S9\n" + std::string(370268 - 3, 'x');
    EXPECT_EQ(Run(loader, NoSections()), fkNone);
    ASSERT_FALSE(bar.ranges.empty());
    EXPECT_EQ(bar.ranges[0], std::make_pair(0, 92631));

    // Five lines (S0, three of 8 words, S7): 20, shown with the blocks.
    Fresh();
    EXPECT_EQ(Run(LoaderOf(Words(24, 1)), NoSections()), fkNone);
    EXPECT_THAT(std::vector<int32_t>(bar.positions.begin() + 1, bar.positions.begin() + 3),
                ElementsAre(20 + 64, 20 + 128));
}

TEST_F(DspDownloadTest, PageFileProblemsEndTheDownloadWithTheirText) {
    struct Row {
        const char* name;
        std::function<void(const std::string& pages)> prepare;
        TCoffFile object;
        const char* text;
        bool pageOpened; // message 1 went out
    };
    const auto noWorkDir = [](const std::string& pages) { std::filesystem::remove(pages); };
    const auto fullDisk = [](const std::string& pages) {
        ASSERT_EQ(symlink("/dev/full", (pages + "/Page0").c_str()), 0);
    };
    // Writes vanish and reads give nothing: the page cannot be read back.
    const auto lostPage = [](const std::string& pages) {
        ASSERT_EQ(symlink("/dev/null", (pages + "/Page0").c_str()), 0);
    };
    TCoffFile tooLarge = OnPages({{0, 8}});
    tooLarge.sections[0].address = 0x800000;
    const Row rows[] = {
        {"page directory missing", noWorkDir, OnPages({{0, 8}}), "cannot create page file", false},
        {"page file cannot be written", fullDisk, OnPages({{0, 8}}), "cannot write page file",
         true},
        {"page file cannot be read back", lostPage, OnPages({{0, 8}}),
         "does not hold the page that was written", true},
        {"section beyond 16 MiB", [](const std::string&) {}, tooLarge, "larger than 16 MiB", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Fresh();
        std::filesystem::remove_all(pageDirectory);
        std::filesystem::create_directory(pageDirectory);
        row.prepare(pageDirectory);

        EXPECT_EQ(Run("S9\n", row.object), fkFile);
        EXPECT_THAT(LastStatus(), HasSubstr("DSP download failed: "));
        EXPECT_THAT(LastStatus(), HasSubstr(row.text));
        // The loader went out; no page and no closing message 5 did.
        EXPECT_EQ(Count(1), row.pageOpened ? 1 : 0);
        EXPECT_EQ(Count(48), 2);
        EXPECT_EQ(Count(11), 0);
        EXPECT_EQ(Count(5), 1);
        EXPECT_FALSE(Shown(Finished));
        if (std::filesystem::exists(pageDirectory)) {
            EXPECT_TRUE(std::filesystem::is_empty(pageDirectory));
        }
    }
}

TEST_F(DspDownloadTest, NoWatchdogSendsNothing) {
    port.HandOutNoTrigger = true;
    EXPECT_EQ(Run("S9\n", OnPages({{0, 8}})), fkNoResponse);
    EXPECT_TRUE(port.Sent.empty());
    EXPECT_TRUE(statuses.empty());
}

} // namespace
