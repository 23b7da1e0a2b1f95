// history_writer FILE SERIAL COUNT: COUNT whole sessions recorded as a
// session would, each with the radio read in between.
// history_writer FILE SERIAL hang [DEPOT]: one session begun and read;
// "began" on standard output, then it waits to be killed.
// history_writer FILE read: the number of records, as a reader sees them.
#include <QCoreApplication>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "download/DownloadTexts.h"
#include "history/HistoryStore.h"
#include "tests/support/HistoryRecords.h"

namespace {

int CountRecords(const QString& file) {
    THistoryStore store(file, {}, THistoryStore::huRead);
    std::vector<THistoryRecord> records;
    TOperatorText error;
    if (!store.Read({}, records, &error)) {
        std::fprintf(stderr, "%s\n", ComposeText(error).c_str());
        return 1;
    }
    std::printf("%zu\n", records.size());
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    if (argc == 3 && std::string(argv[2]) == "read")
        return CountRecords(QString::fromLocal8Bit(argv[1]));
    if (argc != 4 && argc != 5)
        return 2;
    THistoryStore store(QString::fromLocal8Bit(argv[1]),
                        argc == 5 ? QString::fromLocal8Bit(argv[4]) : QString());
    int problems = 0;
    store.OnProblem = [&](const TOperatorText& problem) {
        std::fprintf(stderr, "%s\n", ComposeText(problem).c_str());
        ++problems;
    };
    const std::string serial = argv[2];
    const bool hang = std::string(argv[3]) == "hang";
    const int count = hang ? 1 : std::stoi(argv[3]);
    for (int i = 0; i < count; ++i) {
        TSessionRecord record = SampleHistoryRecord(serial);
        record.ProcessId = ::getpid();
        record.Ended = false;
        const std::vector<TVersionLine> before = record.VersionsBefore;
        record.VersionsBefore.clear();
        record.VersionsAfter.clear();
        store.Began(record);
        record.VersionsBefore = before;
        store.RadioIdentified(record, false);
        store.Step({tsDownloadingCode, Text(otDownloadingApplication)});
        if (hang) {
            store.Flush();
            std::printf("began\n");
            std::fflush(stdout);
            for (;;)
                ::pause();
        }
        record.VersionsAfter = before;
        record.Result.Message = Verbatim("Download finished. " + std::to_string(i));
        record.EndedAt = std::chrono::system_clock::now();
        record.Ended = true;
        store.Ended(record);
    }
    store.Flush();
    return problems == 0 ? 0 : 1;
}
