#pragma once
// What the history views' benchmarks share: a long history made fast, the
// process's memory, and the palettes the screenshots are taken in.
#include <QColor>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPalette>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "history/HistoryStore.h"
#include "tests/support/HistoryRecords.h"

namespace bench {

constexpr int TemplateRecords = 4;

// A value of /proc/self/status in kB ("VmRSS", "VmHWM").
inline long StatusKilobytes(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(key) + ":";
    while (std::getline(status, line))
        if (line.rfind(prefix, 0) == 0)
            return std::stol(line.substr(prefix.size()));
    return -1;
}

inline double Milliseconds(const QElapsedTimer& timer) {
    return double(timer.nsecsElapsed()) / 1e6;
}

inline double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Radio n's serial number, as Fill gives it.
inline QString SerialOf(int radio) {
    return QString("0A-00-FF-10-00-%1-%2-%3")
        .arg((radio >> 16) & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((radio >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
        .arg(radio & 0xFF, 2, 16, QLatin1Char('0'))
        .toUpper();
}

// A few records written by the store itself, then multiplied in SQL: every
// column as the store wrote it, but a record id, start and end, serial number
// (and the versions that carry it) of each row's own. Record n starts a
// minute after record n - 1 and belongs to radio n % radios; every fourth is
// a readout and every fourth an update stopped midway, so after the last
// success some radios need their update again.
inline bool Fill(const QString& file, int records, int radios) {
    {
        THistoryStore store(file);
        for (int n = 0; n < TemplateRecords; ++n) {
            TSessionRecord record =
                SampleHistoryRecord(SerialOf(n).toStdString(), 0, n == 3 ? soStopped : soSuccess);
            record.FlashTouched = n != 2;
            if (n == 2)
                record.Kind = skReadout;
            store.Began(record);
            store.Ended(record);
        }
        if (!store.Flush())
            return false;
    }
    bool filled = false;
    {
        QSqlDatabase database = QSqlDatabase::addDatabase("QSQLITE", "fill");
        database.setDatabaseName(file);
        QSqlQuery query(database);
        if (database.open() && query.exec("PRAGMA table_info(updates)")) {
            QStringList columns, values;
            while (query.next())
                if (query.value(1).toString() != "id")
                    columns << query.value(1).toString();
            query.finish();
            const qint64 first = std::chrono::duration_cast<std::chrono::microseconds>(
                                     std::chrono::system_clock::now().time_since_epoch())
                                     .count() -
                                 qint64(records) * 60000000;
            // Put together with +, not arg(): printf's %02X would read as a place.
            const QString started = "(" + QString::number(first) + " + s.n * 60000000)";
            const QString radio = "(s.n % " + QString::number(radios) + ")";
            const QString serial = "printf('0A-00-FF-10-00-%02X-%02X-%02X', " + radio +
                                   " / 65536, " + radio + " / 256 % 256, " + radio + " % 256)";
            const auto isoTime = [](const QString& microseconds) {
                return "strftime('%Y-%m-%dT%H:%M:%S+00:00', " + microseconds +
                       " / 1000000, 'unixepoch')";
            };
            for (const QString& column : columns) {
                if (column == "record_id")
                    values << "'fill-' || s.n";
                else if (column == "started_us")
                    values << started;
                else if (column == "started_at")
                    values << isoTime(started);
                else if (column == "ended_us")
                    values << started + " + 61500000";
                else if (column == "ended_at")
                    values << isoTime(started + " + 61500000");
                else if (column == "serial_number")
                    values << serial;
                else if (column == "versions_before" || column == "versions_after")
                    values << "replace(t." + column + ", t.serial_number, " + serial + ")";
                else if (column == "depot_pending")
                    values << "0";
                else
                    values << "t." + column;
            }
            const QString insert =
                "WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < " +
                QString::number(records - TemplateRecords) + ") INSERT INTO updates (" +
                columns.join(", ") + ") SELECT " + values.join(", ") +
                " FROM s JOIN updates t ON t.id = 1 + s.n % " + QString::number(TemplateRecords);
            filled = database.transaction() && query.exec(insert) && database.commit();
            if (!filled)
                std::fprintf(stderr, "fill: %s\n", query.lastError().text().toUtf8().constData());
        }
        database.close();
    }
    QSqlDatabase::removeDatabase("fill");
    return filled;
}

inline QPalette DarkPalette() {
    QPalette palette;
    const QColor window(53, 53, 53), base(35, 35, 35), text(230, 230, 230), disabled(127, 127, 127),
        highlight(42, 130, 218);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, window);
    palette.setColor(QPalette::ToolTipBase, base);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::PlaceholderText, disabled);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, window);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::Light, QColor(80, 80, 80));
    palette.setColor(QPalette::Midlight, QColor(66, 66, 66));
    palette.setColor(QPalette::Mid, QColor(40, 40, 40));
    palette.setColor(QPalette::Dark, QColor(25, 25, 25));
    palette.setColor(QPalette::Shadow, QColor(15, 15, 15));
    palette.setColor(QPalette::Highlight, highlight);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    for (const QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, disabled);
    return palette;
}

// Until `view` has what it asked for and its posted events are done, its
// paint among them; false after `timeoutMs`. Waits in an event loop, so the
// reader's thread has the other core.
template <class TView> bool Settle(const TView& view, int timeoutMs = 600000) {
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        QEventLoop loop;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
            if (!view.Reading() || timer.elapsed() > timeoutMs)
                loop.quit();
        });
        tick.start(1);
        loop.exec();
        // The table may ask for more once its rows are laid out.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        if (!view.Reading())
            return true;
        if (timer.elapsed() > timeoutMs)
            return false;
    }
}

} // namespace bench
