// History → Radios over a large fleet, offscreen: 100,000 radios in a history
// of 400,000 records in a SQLite file, a quarter of them needing their update
// again. The rows stream in from the reader's thread; measured are the time to
// the first rows and to the last, the longest the window's event loop went
// without handling its events meanwhile (the largest gap between the ticks of
// a 5 ms timer), and the memory the rows take.
// Goal: the window never waits long enough to be seen waiting (under 100 ms).
//
//   radios_dialog_bench [--radios N] [--records N] [--screenshots DIR]
//
// --screenshots saves the view once every radio is in, in the Fusion style's
// light palette and in a dark one, as DIR/radios-light.png and radios-dark.png.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QStyleFactory>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>

#include "bench/support/BenchOptions.h"
#include "bench/window/HistoryBench.h"
#include "window/ControlNames.h"
#include "window/RadiosDialog.h"

using namespace bench;

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    int radios = 100000;
    int records = 0;
    std::string screenshotFolder;
    if (!TBenchOptions()
             .Number("--radios", radios)
             .Number("--records", records)
             .Text("--screenshots", screenshotFolder)
             .Parse(argc, argv)) {
        std::fputs("Usage: radios_dialog_bench [--radios N] [--records N] [--screenshots DIR]\n",
                   stderr);
        return 2;
    }
    radios = std::max(radios, 1);
    const QString screenshots = QString::fromLocal8Bit(screenshotFolder.c_str());
    records = std::max(records > 0 ? records : 4 * radios, TemplateRecords + 1);

    QTemporaryDir dir;
    const QString file = dir.filePath("history.sqlite");
    QElapsedTimer timer;
    timer.start();
    if (!Fill(file, records, radios)) {
        std::fprintf(stderr, "the history could not be filled\n");
        return 1;
    }
    std::printf("history of %d records of %d radios filled in %.1f s (%.0f MB)\n", records, radios,
                Milliseconds(timer) / 1000, double(QFile(file).size()) / 1e6);

    for (int run = 0; run < 3; ++run) {
        const long rssBefore = StatusKilobytes("VmRSS");
        // The event loop's pulse while the rows come.
        QElapsedTimer sinceTick;
        double longestGap = 0;
        int ticks = 0;
        QTimer heartbeat;
        heartbeat.setTimerType(Qt::PreciseTimer);
        QObject::connect(&heartbeat, &QTimer::timeout, [&] {
            longestGap = std::max(longestGap, Milliseconds(sinceTick));
            sinceTick.restart();
            ++ticks;
        });
        timer.restart();
        TRadiosDialog dialog(file, QString());
        dialog.show();
        const double constructed = Milliseconds(timer);
        auto* table = dialog.findChild<QTableView*>(ControlName::RadiosTable);
        double firstRows = -1;
        QObject::connect(table->model(), &QAbstractItemModel::rowsInserted, [&] {
            if (firstRows < 0)
                firstRows = Milliseconds(timer);
        });
        sinceTick.start();
        heartbeat.start(5);
        Settle(dialog);
        heartbeat.stop();
        const double all = Milliseconds(timer);
        const long rssAfter = StatusKilobytes("VmRSS");
        std::printf(
            "\nrun %d: %s\n", run + 1,
            dialog.findChild<QLabel*>(ControlName::RadiosStatus)->text().toUtf8().constData());
        std::printf("%-58s %10.1f ms\n", "dialog made and shown (its first read asked)",
                    constructed);
        std::printf("%-58s %10.1f ms\n", "to the first rows in the table", firstRows);
        std::printf("%-58s %10.1f ms\n", "to every radio in the table", all);
        std::printf("%-58s %10.1f ms  (%d ticks)\n", "longest the event loop went unserved",
                    longestGap, ticks);
        std::printf("%-58s %10ld kB\n", "memory the rows added (VmRSS after - before)",
                    rssAfter - rssBefore);
        std::printf("goal: the event loop never waits 100 ms: %s\n",
                    longestGap < 100 ? "met" : "missed");

        if (run == 0 && !screenshots.isEmpty()) {
            QDir().mkpath(screenshots);
            dialog.grab().save(screenshots + "/radios-light.png");
            const QPalette light = QApplication::palette();
            QApplication::setPalette(DarkPalette());
            QCoreApplication::processEvents();
            dialog.grab().save(screenshots + "/radios-dark.png");
            QApplication::setPalette(light);
            QCoreApplication::processEvents();
            std::printf("screenshots in %s\n", screenshots.toUtf8().constData());
        }
    }
    return 0;
}
