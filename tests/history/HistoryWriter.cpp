// history_writer FILE SERIAL COUNT: COUNT whole sessions recorded as a
// session would, each with the radio read in between.
// history_writer FILE SERIAL hang: one session begun and read; "began" on
// standard output, then it waits to be killed.
#include <QCoreApplication>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "history/HistoryStore.h"
#include "tests/support/HistoryRecords.h"

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    if (argc != 4)
        return 2;
    THistoryStore store(QString::fromLocal8Bit(argv[1]));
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
        record.Result.Text = "Download finished. " + std::to_string(i);
        record.EndedAt = std::chrono::system_clock::now();
        record.Ended = true;
        store.Ended(record);
    }
    store.Flush();
    return problems == 0 ? 0 : 1;
}
