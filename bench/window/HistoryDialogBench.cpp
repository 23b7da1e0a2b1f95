// History → Update History over a long history, offscreen: 1,000,000 records
// of 10,000 radios in a SQLite file. Opening the dialog (to its first page
// shown, read on the reader's thread), the memory it adds, a filter change
// (typed text applied with Enter), the pages read as the table is scrolled,
// and the export of a filter to CSV.
// Goals: the dialog opens in under 1 s and adds under 100 MB.
//
//   history_dialog_bench [--records N] [--screenshots DIR]
//
// --screenshots saves the dialog as opened, in the Fusion style's light
// palette and in a dark one, as DIR/history-light.png and history-dark.png.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPixmap>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QStyleFactory>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "bench/support/BenchOptions.h"
#include "bench/window/HistoryBench.h"
#include "history/HistoryStore.h"
#include "window/HistoryDialog.h"

namespace {

constexpr int Radios = 10000;
using namespace bench;

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    int records = 1000000;
    std::string screenshotFolder;
    if (!TBenchOptions()
             .Number("--records", records)
             .Text("--screenshots", screenshotFolder)
             .Parse(argc, argv)) {
        std::fputs("Usage: history_dialog_bench [--records N] [--screenshots DIR]\n", stderr);
        return 2;
    }
    records = std::max(records, TemplateRecords + 1);
    const QString screenshots = QString::fromLocal8Bit(screenshotFolder.c_str());

    QTemporaryDir dir;
    const QString file = dir.filePath("history.sqlite");
    QElapsedTimer timer;
    timer.start();
    if (!Fill(file, records, Radios)) {
        std::fprintf(stderr, "the history could not be filled\n");
        return 1;
    }
    std::printf("history of %d records of %d radios filled in %.1f s (%.0f MB)\n", records, Radios,
                Milliseconds(timer) / 1000, double(QFile(file).size()) / 1e6);

    // The window's store, made before the dialog is opened.
    THistoryStore store(file);
    const auto noExport = [](QWidget*, const QString&) { return QString(); };

    std::vector<double> opens;
    long firstRss = 0, firstPeak = 0;
    for (int run = 0; run < 5; ++run) {
        const long rssBefore = StatusKilobytes("VmRSS"), peakBefore = StatusKilobytes("VmHWM");
        timer.restart();
        THistoryDialog dialog(store, QString(), noExport);
        dialog.show();
        Settle(dialog);
        opens.push_back(Milliseconds(timer));
        if (run == 0) {
            firstRss = StatusKilobytes("VmRSS") - rssBefore;
            firstPeak = StatusKilobytes("VmHWM") - peakBefore;
            std::printf("dialog status: %s\n",
                        dialog.findChild<QLabel*>("historyStatus")->text().toUtf8().constData());
        }
    }
    std::printf("\n%-58s %10.1f ms\n", "open to first page and count shown, first", opens[0]);
    std::printf("%-58s %10.1f ms\n", "open to first page and count shown, median of 4 more",
                Median({opens.begin() + 1, opens.end()}));
    std::printf("%-58s %10ld kB\n", "memory added by the first open (VmRSS after - before)",
                firstRss);
    std::printf("%-58s %10ld kB\n", "peak memory added by it (VmHWM after - before)", firstPeak);
    std::printf("goal: under 1 s and 100 MB: %s\n",
                opens[0] < 1000 && firstRss < 100 * 1024 && firstPeak < 100 * 1024 ? "met"
                                                                                   : "missed");

    THistoryDialog dialog(store, QString(), noExport);
    dialog.show();
    Settle(dialog);
    auto* filter = dialog.findChild<QLineEdit*>("serialFilter");
    auto* table = dialog.findChild<QTableView*>("historyTable");
    auto* status = dialog.findChild<QLabel*>("historyStatus");

    if (!screenshots.isEmpty()) {
        QDir().mkpath(screenshots);
        dialog.grab().save(screenshots + "/history-light.png");
        const QPalette light = QApplication::palette();
        QApplication::setPalette(DarkPalette());
        Settle(dialog);
        dialog.grab().save(screenshots + "/history-dark.png");
        QApplication::setPalette(light);
        Settle(dialog);
        std::printf("\nscreenshots in %s\n", screenshots.toUtf8().constData());
    }

    // Scrolled to the end of what is read, page after page: the view asks for
    // the next one each time.
    std::printf("\n");
    timer.restart();
    std::vector<double> pageTimes;
    for (int page = 0; page < 50; ++page) {
        QElapsedTimer one;
        one.start();
        table->scrollToBottom();
        QCoreApplication::processEvents();
        Settle(dialog);
        pageTimes.push_back(Milliseconds(one));
    }
    std::printf("%-58s %10d\n", "rows read after scrolling to the end 50 times",
                table->model()->rowCount());
    std::printf("%-58s %10.1f ms\n", "one page as the table is scrolled, median",
                Median(pageTimes));
    std::printf("%-58s %10.1f ms\n", "the 50th page", pageTimes.back());

    // Filters applied with Enter, from one that lets every record through to
    // one that lets none; each is its first page and the count.
    struct TFilterCase {
        const char* Name;
        QString Text;
    };
    const TFilterCase filters[] = {
        {"a part every record has (\"0A-00\")", "0A-00"},
        // Dashes do not count: "0027" is in radios 0x2700 to 0x270F and 0x0027.
        {"a part 17 radios have (\"00-27\")", "00-27"},
        {"one radio's whole serial number", SerialOf(4242)},
        {"a serial number no record has", "FF-FF-FF"},
        {"back to no filter", ""},
    };
    std::printf("\n%-58s %10s %10s\n", "filter change (Enter), to first page and count", "ms",
                "rows");
    for (const TFilterCase& change : filters) {
        filter->setText(change.Text);
        timer.restart();
        QTest::keyClick(filter, Qt::Key_Return);
        Settle(dialog);
        const double elapsed = Milliseconds(timer);
        std::printf("%-58s %10.1f %10d   %s\n", change.Name, elapsed, table->model()->rowCount(),
                    status->text().toUtf8().constData());
    }

    // What the two queries behind a change cost alone.
    std::printf("\n%-58s %10s\n", "the store's queries alone", "ms");
    for (const TFilterCase& change : filters) {
        THistoryFilter query;
        query.SerialNumber = change.Text.toStdString();
        query.SerialPart = true;
        query.Limit = HistoryPageRows;
        int64_t count = 0;
        int rows = 0;
        timer.restart();
        store.ForEach(
            query,
            [&](const THistoryRecord&, const THistoryPosition&) {
                ++rows;
                return true;
            },
            nullptr);
        const double page = Milliseconds(timer);
        timer.restart();
        store.Count(query, count, nullptr);
        std::printf("  %-56s page %7.1f  count %7.1f\n", change.Name, page, Milliseconds(timer));
    }
    // A page deep in the history: how the keyset's start is found.
    {
        THistoryFilter query;
        query.Limit = 1;
        THistoryPosition middle;
        int seen = 0;
        THistoryFilter all;
        store.ForEach(
            all,
            [&](const THistoryRecord&, const THistoryPosition& position) {
                middle = position;
                return ++seen < records / 2;
            },
            nullptr);
        query.After = middle;
        query.Limit = HistoryPageRows;
        int rows = 0;
        timer.restart();
        store.ForEach(
            query,
            [&](const THistoryRecord&, const THistoryPosition&) {
                ++rows;
                return true;
            },
            nullptr);
        std::printf("  %-56s page %7.1f  (%d rows)\n", "the page after the middle record",
                    Milliseconds(timer), rows);
    }

    // What reading every record costs without the CSV: the export's share
    // that is the store's.
    {
        int64_t read = 0;
        timer.restart();
        store.ForEach(
            {},
            [&](const THistoryRecord&, const THistoryPosition&) {
                ++read;
                return true;
            },
            nullptr);
        std::printf("  %-56s all %8.1f  (%lld records)\n", "every record read, nothing written",
                    Milliseconds(timer), static_cast<long long>(read));
    }

    // The export of one radio and of every record, streamed to the file.
    std::printf("\n%-58s %10s %10s\n", "export CSV", "ms", "MB");
    for (const TFilterCase& change : {filters[2], filters[4]}) {
        const QString path = dir.filePath("export.csv");
        THistoryDialog exporting(store, QString(), [&](QWidget*, const QString&) { return path; });
        exporting.SetSerialFilter(change.Text);
        exporting.Reload();
        Settle(exporting);
        const long peakBefore = StatusKilobytes("VmHWM");
        QSignalSpy finished(&exporting, &THistoryDialog::ExportFinished);
        timer.restart();
        const bool exported =
            exporting.ExportCsv() && finished.wait(600000) && finished.at(0).at(0).toBool();
        std::printf("%-58s %10.1f %10.1f   %s; peak memory +%ld kB\n", change.Name,
                    Milliseconds(timer), double(QFile(path).size()) / 1e6,
                    exported
                        ? exporting.findChild<QLabel*>("historyStatus")->text().toUtf8().constData()
                        : "failed",
                    StatusKilobytes("VmHWM") - peakBefore);
        QFile::remove(path);
    }
    return 0;
}
