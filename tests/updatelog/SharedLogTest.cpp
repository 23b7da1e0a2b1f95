// Several processes writing one update log at once, as a bench of radios with
// one command line each does.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <map>
#include <sys/file.h>
#include <unistd.h>

#include "download/DownloadTexts.h"
#include "tests/support/ForkedChildren.h"
#include "tests/support/TempDir.h"
#include "tests/support/UpdateLogEntries.h"
#include "updatelog/UpdateLog.h"

namespace {

constexpr int Writers = 5;
constexpr int EntriesEach = 40;
constexpr uint64_t MaxBytes = 3000; // about ten entries: many rotations

std::string PortOf(int writer) {
    return "COM" + std::to_string(writer + 1);
}

std::vector<std::string> StepsOf(int writer, int entry) {
    const std::string name = PortOf(writer) + " entry " + std::to_string(entry);
    return {name + " step 1", name + " step 2", name + " step 3"};
}

TSessionRecord RecordOf(int writer) {
    TSessionRecord record;
    record.Port = PortOf(writer);
    record.ProcessId = ::getpid();
    record.Result = {soSuccess, Text(otDownloadFinished), {}};
    return record;
}

int WriteEntries(const std::string& folder, int writer) {
    TUpdateLog log(folder, MaxBytes);
    const TSessionRecord record = RecordOf(writer);
    for (int entry = 0; entry < EntriesEach; ++entry) {
        log.Began(record);
        for (const std::string& step : StepsOf(writer, entry))
            log.Step({tsNote, Text(otVerbatim, {step})});
        log.Ended(record);
        if (!log.Problem().empty())
            return 2;
    }
    return 0;
}

} // namespace

TEST(SharedLog, EntriesStayWholeAndRotationLosesNoGeneration) {
    TTempDir dir;
    const std::string folder = dir.File("Brantwick");
    const auto children =
        RunChildrenTogether(Writers, [&](int writer) { return WriteEntries(folder, writer); });
    ASSERT_EQ(children.size(), size_t(Writers));
    for (int w = 0; w < Writers; ++w)
        EXPECT_EQ(children[w].ExitCode, 0) << "writer " << w;

    const std::string path = folder + "/" + UpdateLogFileName;
    ASSERT_TRUE(std::filesystem::exists(path + ".2")) << "the test must make it rotate twice";
    EXPECT_FALSE(std::filesystem::exists(path + ".3"));

    // A generation moved aside was full, and was not before its last entry:
    // a second rotation by another process would have moved a fresh log.
    for (const std::string& file : {path + ".2", path + ".1"}) {
        const std::string text = ReadTextFile(file);
        const std::string lastEnd = "\n=== end\n";
        ASSERT_TRUE(text.ends_with(lastEnd)) << file;
        const size_t lastEntry = text.rfind("\n=== ", text.size() - lastEnd.size() - 1) + 1;
        EXPECT_GE(text.size(), MaxBytes) << file;
        EXPECT_LT(lastEntry, MaxBytes) << file;
    }

    // Oldest generation first: each writer's entries that survive are its
    // newest, in order, with none missing between them (a generation pushed
    // out by a second rotation, or an entry appended to a log just moved
    // aside, would leave a gap).
    std::map<std::string, int> writerOf;
    for (int w = 0; w < Writers; ++w)
        writerOf[PortOf(w)] = w;
    std::vector<std::vector<int>> kept(Writers);
    for (const std::string& file : {path + ".2", path + ".1", path}) {
        const std::vector<TLogEntry> entries = ParseLogEntries(ReadTextFile(file));
        EXPECT_FALSE(entries.empty()) << file;
        for (const TLogEntry& entry : entries) {
            ASSERT_TRUE(writerOf.contains(entry.Field("port"))) << entry.Field("port");
            const int w = writerOf[entry.Field("port")];
            SCOPED_TRACE(PortOf(w));
            EXPECT_TRUE(entry.Complete);
            EXPECT_EQ(entry.Field("pid"), std::to_string(children[w].Pid));
            EXPECT_EQ(entry.Field("(malformed)"), "(none)");
            EXPECT_EQ(entry.Field("outcome"), "success");
            ASSERT_EQ(entry.Steps.size(), 3u);
            const std::string number = entry.Steps[0].substr(PortOf(w).size() + 7);
            const int n = std::stoi(number);
            EXPECT_EQ(entry.Steps, StepsOf(w, n));
            kept[w].push_back(n);
        }
    }
    // A writer that finished early may have had all its entries moved out.
    for (int w = 0; w < Writers; ++w) {
        SCOPED_TRACE(PortOf(w));
        for (size_t i = 0; i < kept[w].size(); ++i)
            EXPECT_EQ(kept[w][i], EntriesEach - int(kept[w].size()) + int(i));
    }
}

// A process that keeps the lock (stopped, say) delays an entry, never loses it.
TEST(SharedLog, ALockKeptElsewhereDelaysTheEntryButNeverLosesIt) {
    TTempDir dir;
    const std::string folder = dir.File("Brantwick");
    std::filesystem::create_directories(folder);
    const std::string lockPath = folder + "/" + UpdateLogFileName + ".lock";
    const int keeper = ::open(lockPath.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(keeper, 0);
    ASSERT_EQ(::flock(keeper, LOCK_EX), 0);
    {
        TUpdateLog log(folder);
        log.Began(RecordOf(0));
        log.Ended(RecordOf(0));
        EXPECT_EQ(log.Problem(), "");
    }
    ::close(keeper);
    const auto entries = ParseLogEntries(ReadTextFile(folder + "/" + UpdateLogFileName));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_TRUE(entries[0].Complete);
    EXPECT_EQ(entries[0].Field("port"), "COM1");
}
