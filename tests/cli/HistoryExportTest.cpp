// What brantwick-cli history gives a person: its CSV read back as RFC 4180,
// and the customer's PDF report read back with poppler's tools.
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTimeZone>
#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>

#include "history/HistoryStore.h"
#include "qt/Translations.h"
#include "session/SessionTexts.h"
#include "tests/support/CsvTable.h"
#include "tests/support/HistoryRecords.h"
#include "tests/support/PdfText.h"
#include "tests/support/ReadOnlyFolder.h"
#include "tests/support/TempDir.h"

namespace {

// Written in the dashed upper-case form. The report test types the same number as 0a00ff1001020304
// and still looks for this spelling in the PDF.
const char SerialA[] = "0A-00-FF-10-01-02-03-04";
const char SerialB[] = "0B-11-22-33-44-55-66-77";
// In ReportRecords this radio has a readout and no update; the refusal test relies on that.
const char SerialC[] = "0C-11-22-33-44-55-66-88";

// Times are shown in the zone the program runs in; one with an offset and
// summer time shows that the offset is the instant's own.
const char Zone[] = "Europe/Berlin";

// The CSV's names of the version panel's keys, in the panel's order: scripts
// read them, so they never change.
const struct {
    // Compared with TVersionLine::Key in ValueOf. Column gets _before and _after appended, so
    // controllerVersion is looked up under controller_before and controller_after.
    const char* Key;
    const char* Column;
} VersionColumns[] = {
    {"fileFormatVersion", "file_format"},
    {"dspSoftwareVersion", "dsp_software"},
    {"controllerVersion", "controller"},
    {"hardwareRevision", "hardware_revision"},
    {"serialNumber", "serial_number"},
    {"bootLoadVersion", "boot_load"},
    {"tpxVersion", "tpx"},
};

struct TRun {
    // Starts at a value no test here expects, so a result that was not filled in cannot pass for
    // 0, 1 or 2.
    int ExitCode = -1;
    std::string Out;
    std::string Err;
};

// Takes the first line with the key. A key that is not in the list gives an empty string, which is
// also what the CSV must show for a version that was not read; a record with its versions cleared
// is therefore compared with empty cells.
std::string ValueOf(const std::vector<TVersionLine>& lines, const std::string& key) {
    for (const TVersionLine& line : lines)
        if (line.Key == key)
            return line.ValueText();
    return {};
}

// The cast cuts fractions of a second off instead of rounding: an instant 61.5 s after 1768471200
// gives 1768471261. The times read back from the CSV have whole seconds, so both sides of a
// comparison agree.
qint64 Seconds(std::chrono::system_clock::time_point time) {
    return std::chrono::duration_cast<std::chrono::seconds>(time.time_since_epoch()).count();
}

// "+01:00": the zone's offset at that instant.
std::string OffsetAt(std::chrono::system_clock::time_point time) {
    // In seconds east of UTC. For Berlin that is 3600 in winter and 7200 in summer, so the instant
    // has to be passed in, not just the zone.
    const int offset = QTimeZone(Zone).offsetFromUtc(QDateTime::fromSecsSinceEpoch(Seconds(time)));
    // The sign is written apart because the digits come from the absolute value. 7200 gives 7200 /
    // 3600 = 2 hours and 7200 / 60 % 60 = 0 minutes, hence "+02:00"; -5400 would give "-01:30".
    return QStringLiteral("%1%2:%3")
        .arg(offset < 0 ? "-" : "+")
        .arg(std::abs(offset) / 3600, 2, 10, QLatin1Char('0'))
        .arg(std::abs(offset) / 60 % 60, 2, 10, QLatin1Char('0'))
        .toStdString();
}

// Lets a value be found in a PDF's text wherever the page broke its lines. It has to be applied to
// both the text and the words looked for, or neither contains the other.
std::string WithoutSpace(std::string text) {
    // The lambda takes unsigned char because std::isspace is undefined for negative values, and
    // the bytes of UTF-8 text can be negative as plain char. remove_if moves the kept characters
    // to the front; erase then cuts off the rest.
    text.erase(
        std::remove_if(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c); }),
        text.end());
    return text;
}

// Lists names one level deep, folders included. Being a set, it can be compared as a whole
// whatever order the directory is read in. A folder that does not exist makes the iterator throw.
std::set<std::string> FilesIn(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// Returns the file type together with the permissions, so callers mask with 07777 or ask S_ISFIFO.
// A path that cannot be examined gives 0, which fails both kinds of check.
mode_t ModeOf(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 ? status.st_mode : 0;
}

class HistoryExport : public testing::Test {
  protected:
    QString HistoryFile() const {
        // Has to lie under the folder that Run sets as XDG_DATA_HOME: the tests write this file
        // directly, while the program finds it through its environment.
        return QString::fromStdString(Dir.File("data/Brantwick/brantwick-history.sqlite"));
    }

    // Handed to the history as sessions hand them, the oldest first.
    void Keep(const std::vector<TSessionRecord>& records, const TSessionRecord* begun = nullptr) {
        // Lives until Keep returns, so the tests' own store is gone before Run starts the program
        // on the same file.
        THistoryStore store(HistoryFile());
        for (const TSessionRecord& record : records) {
            // Both calls get the same finished record. One that is to stay open goes in as `begun`
            // instead.
            store.Began(record);
            store.Ended(record);
            // Checked after each record, so that a failed write shows up here and not later as a
            // missing row. ASSERT leaves only Keep; the calling test carries on.
            ASSERT_TRUE(store.Flush());
        }
        // No Ended follows, which leaves the record as a program that died during an update would.
        // The CSV test expects it to be listed as cut-short.
        if (begun) {
            // Past its password: from here on an update is a record.
            store.Began(*begun);
            store.Step({tsExtracting, Text(otExtracting)});
            ASSERT_TRUE(store.Flush());
        }
    }

    // Runs the built program to its end with its temporary, config and data folders under Dir,
    // which keeps the tester's own settings and history out of it. An empty language gives the
    // English texts.
    TRun Run(const std::vector<std::string>& args, const std::string& language = "") {
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Made before the start, since TMPDIR is to name a folder that exists. This is why the
        // report test accepts "tmp" among the names in Dir.
        std::filesystem::create_directories(Dir.File("tmp"));
        environment.insert("TMPDIR", QString::fromStdString(Dir.File("tmp")));
        environment.insert("XDG_CONFIG_HOME", QString::fromStdString(Dir.File("config")));
        environment.insert("XDG_DATA_HOME", QString::fromStdString(Dir.File("data")));
        environment.insert("LANGUAGE", QString::fromStdString(language));
        // The same in both languages, so the language asked for reaches the program through
        // LANGUAGE alone.
        environment.insert("LC_ALL", "C.UTF-8");
        // Must be the zone that OffsetAt uses; with the tester's own zone the expected offsets
        // would be wrong on other machines.
        environment.insert("TZ", Zone);
        // As over ssh: no display to draw on.
        environment.remove("DISPLAY");
        environment.remove("WAYLAND_DISPLAY");
        // A platform set for the test run itself, such as offscreen, would be inherited and could
        // hide a program that fails without a display.
        environment.remove("QT_QPA_PLATFORM");
        program.setProcessEnvironment(environment);
        QStringList list;
        for (const std::string& arg : args)
            list << QString::fromStdString(arg);
        // The << appends to the list in place, so the message about a hung run below shows the
        // --settings option as well.
        program.start(CLI_PATH,
                      list << "--settings" << QString::fromStdString(Dir.File("brantwick.ini")));
        EXPECT_TRUE(program.waitForStarted());
        // A program that reads its standard input gets end of file at once instead of waiting for
        // the time limit.
        program.closeWriteChannel();
        TRun run;
        // ASSERT cannot be used in a function that returns a value. A program still running after
        // 60 s is therefore reported as a failure and its output so far is read; QProcess's
        // destructor then kills it.
        EXPECT_TRUE(program.waitForFinished(60000))
            << "still running: " << list.join(' ').toStdString();
        run.ExitCode = program.exitCode();
        run.Out = program.readAllStandardOutput().toStdString();
        run.Err = program.readAllStandardError().toStdString();
        return run;
    }

    // Each test gets a fresh folder with its fixture, but several runs within one test share it,
    // and with it the history.
    TTempDir Dir;
};

TEST_F(HistoryExport, CsvHasEachVersionBeforeAndAfterInColumnsOfItsOwn) {
    // One in winter time, one in summer time.
    const auto at = [](TSessionRecord record, qint64 secondsSinceEpoch) {
        record.StartedAt =
            std::chrono::system_clock::time_point(std::chrono::seconds(secondsSinceEpoch));
        // Ends 61.5 s after the start. The CSV has whole seconds, so the record that starts at
        // 1768471200 is expected to end at 1768471261.
        record.EndedAt = record.StartedAt + std::chrono::milliseconds(61500);
        return record;
    };
    TSessionRecord tricky = at(SampleHistoryRecord(SerialA), 1768471200); // 2026-01-15T10:00Z
    // Holds the things that force quoting in RFC 4180: a comma, quotes, which are written doubled,
    // and a line break. It is read back below as controller_before, so index 2 has to be the
    // controller's line in the sample.
    tricky.VersionsBefore[2].Value = Verbatim("7.1, \"beta\"\r\nsecond line");
    // A key a later version of the panel may read.
    tricky.VersionsBefore.push_back({Verbatim("modemVersion"), "modemVersion", Verbatim("4,4")});
    TSessionRecord notReadAfter = at(SampleHistoryRecord(SerialB), 1784109600); // 2026-07-15T10:00Z
    // The versions before stay, so this row must have filled _before cells next to empty _after
    // cells.
    notReadAfter.VersionsAfter.clear();
    notReadAfter.AfterReading = Text(otNotReadAfterUpdate);
    TSessionRecord running = SampleHistoryRecord("", 60); // handed over begun only
    running.VersionsBefore.clear();
    running.VersionsAfter.clear();
    // The loop over the rows reads this to know that endedAt must be empty.
    running.Ended = false;
    Keep({tricky, notReadAfter}, &running);

    const TRun run = Run({"history", "--csv"});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    const std::vector<std::vector<std::string>> table = ParseCsv(run.Out);
    // The headings and three records. The quoted line break in the controller's version must not
    // count as the end of a row, which would make five. It is an ASSERT because rows 1 to 3 are
    // indexed below.
    ASSERT_EQ(table.size(), 4u) << run.Out;
    const std::vector<std::string>& header = table[0];
    // The cell lookup below stops at the first matching heading, so a second column of the same
    // name would go unnoticed there.
    EXPECT_EQ(std::set<std::string>(header.begin(), header.end()).size(), header.size())
        << "a heading twice";
    for (size_t i = 1; i < table.size(); ++i)
        EXPECT_EQ(table[i].size(), header.size()) << "row " << i;
    // The versions have columns of their own, so the whole lists must not appear as columns too.
    for (const char* gone : {"versionsBefore", "versionsAfter"})
        EXPECT_EQ(std::find(header.begin(), header.end(), gone), header.end()) << gone;

    // Side by side, in the panel's order, the keys it does not know last.
    std::vector<std::string> versionHeadings;
    for (const auto& version : VersionColumns) {
        versionHeadings.push_back(std::string(version.Column) + "_before");
        versionHeadings.push_back(std::string(version.Column) + "_after");
    }
    // With the seven versions twice this makes 16 headings, expected next to each other in this
    // order.
    versionHeadings.insert(versionHeadings.end(), {"other_before", "other_after"});
    const auto first = std::find(header.begin(), header.end(), versionHeadings.front());
    ASSERT_NE(first, header.end());
    ASSERT_LE(size_t(header.end() - first), header.size());
    // The length is capped at what is left of the header. If it ends early, the shorter list
    // compares unequal and nothing is read past the end.
    EXPECT_EQ(std::vector<std::string>(
                  first, first + std::min<ptrdiff_t>(header.end() - first, versionHeadings.size())),
              versionHeadings);

    // Finds a column by its heading, so the checks do not depend on where it stands. A missing
    // heading fails the test and yields an empty string; the end position is not used as an index.
    const auto cell = [&](size_t row, const std::string& heading) {
        const auto column = std::find(header.begin(), header.end(), heading);
        EXPECT_NE(column, header.end()) << heading;
        return column == header.end() ? std::string() : table[row][size_t(column - header.begin())];
    };
    // Newest first.
    const struct {
        const char* Case;
        const TSessionRecord& Record;
        std::string OtherBefore;
    } rows[] = {
        {"cut short, never read", running, ""},
        {"not read after the update", notReadAfter, ""},
        {"commas, quotes, line breaks and a key of a later panel", tricky,
         R"({"modemVersion":"4,4"})"},
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].Case);
        const TSessionRecord& record = rows[i].Record;
        // Row 0 of the table holds the headings, so rows[0] belongs to table row 1. The array must
        // stay in the order the program lists the records.
        const size_t row = i + 1;
        for (const auto& version : VersionColumns) {
            EXPECT_EQ(cell(row, std::string(version.Column) + "_before"),
                      ValueOf(record.VersionsBefore, version.Key))
                << version.Column;
            EXPECT_EQ(cell(row, std::string(version.Column) + "_after"),
                      ValueOf(record.VersionsAfter, version.Key))
                << version.Column;
        }
        EXPECT_EQ(cell(row, "other_before"), rows[i].OtherBefore);
        // The unknown key was added to VersionsBefore alone, so nothing is left over for the
        // versions after.
        EXPECT_EQ(cell(row, "other_after"), "");

        // ISO 8601 with the offset the zone had at the time.
        static const QRegularExpression iso(
            "^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}[+-][0-9]{2}:[0-9]{2}$");
        const std::string started = cell(row, "startedAt");
        EXPECT_TRUE(iso.match(QString::fromStdString(started)).hasMatch()) << started;
        // The last six characters are the offset, such as "+01:00". It has to be the one in force
        // at the record's start, not the one at the time of the test run.
        EXPECT_EQ(started.substr(started.size() - 6), OffsetAt(record.StartedAt)) << started;
        // The offset alone could be right beside a wrong clock time, so the text is also turned
        // back into an instant: 2026-01-15T11:00:00+01:00 must give 1768471200.
        EXPECT_EQ(
            QDateTime::fromString(QString::fromStdString(started), Qt::ISODate).toSecsSinceEpoch(),
            Seconds(record.StartedAt));
        const std::string ended = cell(row, "endedAt");
        // The record handed over begun has no end, and its cell must be empty rather than show
        // some default time.
        if (record.Ended) {
            EXPECT_TRUE(iso.match(QString::fromStdString(ended)).hasMatch()) << ended;
            EXPECT_EQ(QDateTime::fromString(QString::fromStdString(ended), Qt::ISODate)
                          .toSecsSinceEpoch(),
                      Seconds(record.EndedAt));
        } else {
            EXPECT_EQ(ended, "");
        }
    }
    // Its process (the sample's) is gone, so the record was never completed.
    EXPECT_EQ(cell(1, "outcome"), "cut-short");
    // Comes from the otNotReadAfterUpdate text set above, in English because Run was given no
    // language.
    EXPECT_EQ(cell(2, "afterReading"), "not read after the update");
    // The one value a person would read wrong if the quoting were off.
    EXPECT_EQ(cell(3, "controller_before"), "7.1, \"beta\"\r\nsecond line");
    // The neighbouring column still holds the sample's own value, so the comma and line break
    // before it have not shifted the cells.
    EXPECT_EQ(cell(3, "controller_after"), "7.2.0");
    // Checks the test's own data: +01:00 against +02:00. If both records had the same offset, a
    // program that writes one fixed offset would pass.
    EXPECT_NE(OffsetAt(tricky.StartedAt), OffsetAt(notReadAfter.StartedAt))
        << "the records lie in summer and winter time";
}

// The radio's latest update among older updates, a later readout and another
// radio's records.
struct TReportRecords {
    // Also a member of All. The tests compare the report with this copy, so both must hold the
    // same values.
    TSessionRecord Latest;
    std::vector<TSessionRecord> All;
};

// Builds a history in which the record wanted is neither the newest of its radio nor the newest of
// the station. Each record has a label or serial number that gives it away if the report picks it
// by mistake.
TReportRecords ReportRecords() {
    TReportRecords made;
    TSessionRecord older = SampleHistoryRecord(SerialA, 3 * 86400);
    older.Firmware.Label = "Release 6";
    made.Latest = SampleHistoryRecord(SerialA, 2 * 86400);
    made.Latest.Firmware.Label = "Release 7 (field)";
    made.Latest.Firmware.SetSha256 =
        "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
    made.Latest.Station = "bench-3";
    made.Latest.Operator = "ana.k";
    made.Latest.Result.Message = Verbatim("Download finished.");
    TSessionRecord readout = SampleHistoryRecord(SerialA, 86400);
    // Newer than Latest and of the same radio, so a report that took the radio's newest record
    // without regard to its kind would show "Readout set".
    readout.Kind = skReadout;
    readout.Firmware.Label = "Readout set";
    TSessionRecord otherRadio = SampleHistoryRecord(SerialB, 3600);
    otherRadio.Firmware.Label = "Other radio's release";
    TSessionRecord readoutOnly = SampleHistoryRecord(SerialC, 1800);
    readoutOnly.Kind = skReadout;
    // Oldest first, as Keep hands them on: three days, two days, one day, an hour and half an
    // hour. The records are copied here, so a later change to made.Latest would not reach the
    // history.
    made.All = {older, made.Latest, readout, otherRadio, readoutOnly};
    return made;
}

TEST_F(HistoryExport, ReportShowsTheRadiosLatestUpdateInEnglishAndGerman) {
    const TReportRecords records = ReportRecords();
    Keep(records.All);
    const TSessionRecord& latest = records.Latest;
    // Cut to whole seconds, which is as fine as the report's format goes, and put in the program's
    // zone so that the clock time matches what it prints.
    const QDateTime started =
        QDateTime::fromMSecsSinceEpoch(Seconds(latest.StartedAt) * 1000, QTimeZone(Zone));

    const struct {
        // Goes to the program through Run. Locale is for the test's side: it names the PDF and
        // spells the month in the expected date.
        const char* Language;
        const char* Locale;
        const char* DateFormat;
        std::vector<std::string> Words;
    } languages[] = {
        {"",
         "en_US",
         "d MMMM yyyy, HH:mm:ss",
         {"Firmware Update Report", "Radio serial number", "Before the update", "After the update",
          "Updated successfully", "Download finished.", "Technician", "Station", "1 min 2 s",
          "Not Applicable"}},
        {"de",
         "de_DE",
         "d. MMMM yyyy, HH:mm:ss",
         {"Bericht zum Firmware-Update", "Seriennummer des Funkgeräts", "Vor dem Update",
          "Nach dem Update", "Erfolgreich aktualisiert", "Download abgeschlossen.", "Techniker",
          "Arbeitsplatz", "1 min 2 s", "Entfällt", "Controller-Version"}},
    };
    for (const auto& language : languages) {
        SCOPED_TRACE(language.Locale);
        const std::string path = Dir.File(std::string("report-") + language.Locale + ".pdf");
        // A report written before is replaced whole, readable by all.
        WriteFile(path, "an older report");
        ::chmod(path.c_str(), 0600);
        // The serial number as a technician types it.
        const TRun run =
            Run({"history", "--serial", "0a00ff1001020304", "--report", path}, language.Language);
        ASSERT_EQ(run.ExitCode, 0) << run.Err;
        EXPECT_NE(run.Out.find(path), std::string::npos) << run.Out;
        EXPECT_EQ(ReadFile(path).substr(0, 5), "%PDF-");
        // The older report was 0600, so 0644 shows that its mode was not carried over to the new
        // one. The mask takes off the file type.
        EXPECT_EQ(ModeOf(path) & 07777, 0644u);

        const std::string info = PdfInfo(path);
        // The line break after the 1 matters: without it, 10 or 12 pages would match too.
        EXPECT_TRUE(QString::fromStdString(info).contains(QRegularExpression("Pages:\\s+1\\n")))
            << info;
        EXPECT_NE(info.find("(A4)"), std::string::npos) << info;

        const std::string text = PdfText(path);
        std::vector<std::string> present = language.Words;
        // Values from the record that must appear unchanged in both languages. The serial number
        // is expected with its dashes although it was typed without them.
        present.insert(present.end(), {SerialA, latest.Firmware.Label, latest.Firmware.SetSha256,
                                       latest.Station, latest.Operator});
        const QLocale locale(language.Locale);
        // The date in the report's language, followed by the offset at that instant, such as "
        // (UTC+01:00)".
        present.push_back(locale.toString(started, language.DateFormat).toStdString() + " (UTC" +
                          OffsetAt(latest.StartedAt) + ")");
        for (const std::string& words : present)
            EXPECT_NE(text.find(words), std::string::npos) << words << "\n" << text;
        // Of that radio's latest update, and nothing else.
        for (const char* absent : {"Release 6", "Readout set", "Other radio"})
            EXPECT_EQ(text.find(absent), std::string::npos) << absent;

        // Each version on one line: the panel's label, before, after.
        const TTranslations translations(language.Language[0] ? "de_DE" : "C");
        // Passing true gives the lines as they stand on the page, which the row pattern below
        // needs.
        const QString lines = QString::fromStdString(PdfText(path, true));
        // The same index is used for before and after, so both lists of the sample must have the
        // same versions in the same order.
        for (size_t i = 0; i < latest.VersionsBefore.size(); ++i) {
            const QString label = QString::fromStdString(
                ComposeText(latest.VersionsBefore[i].Heading, OperatorTextTranslator()));
            // Escaped because the dots in a version such as 7.2.0 would otherwise match other
            // characters as well.
            const auto shown = [](const TVersionLine& line) {
                return QRegularExpression::escape(
                    QString::fromStdString(ComposeText(line.Value, OperatorTextTranslator())));
            };
            // The columns must be at least two spaces apart, so a label that runs into its value
            // fails. The multiline option lets ^ and $ match at each line, and the ends keep other
            // text off the row.
            const QRegularExpression row("^ *" + QRegularExpression::escape(label) + " {2,}" +
                                             shown(latest.VersionsBefore[i]) + " {2,}" +
                                             shown(latest.VersionsAfter[i]) + " *$",
                                         QRegularExpression::MultilineOption);
            EXPECT_TRUE(row.match(lines).hasMatch()) << row.pattern().toStdString() << "\n"
                                                     << lines.toStdString();
        }
        EXPECT_EQ(FilesIn(Dir.Path()).count(std::string("report-") + language.Locale + ".pdf"), 1u);
    }
    // Nothing beside the reports but what was there.
    for (const std::string& name : FilesIn(Dir.Path()))
        EXPECT_TRUE(name == "data" || name == "tmp" || name.rfind("report-", 0) == 0) << name;
}

TEST_F(HistoryExport, LongValuesStayWholeOnOnePage) {
    TSessionRecord record = SampleHistoryRecord(SerialA, 60);
    std::string label;
    // Each piece ends in the length reached so far: Field-Release-0, Field-Release-15,
    // Field-Release-31. No two are alike, so a lost piece cannot be covered by another, and there
    // is no space to break a line at.
    while (label.size() < 200)
        label += "Field-Release-" + std::to_string(label.size());
    label.resize(200);
    record.Firmware.Label = label;
    std::string words;
    // Numbered so that a gap in the middle is noticed; the "end." added below shows that the tail
    // was not cut off.
    for (int i = 0; i < 90; ++i)
        words += "checksum" + std::to_string(i) + " mismatch ";
    record.Result.Message = Verbatim(words + "end.");
    record.Result.Outcome = soTransferFailed;
    record.Operator = std::string(60, 'o') + "-technician";
    record.Station = std::string(80, 's') + "-bench";
    // 64 characters, the length of a SHA-256 digest in hex, and so the width that has to fit on
    // one line.
    record.Firmware.SetSha256 = std::string(32, 'f') + std::string(32, '0');
    Keep({record});

    const std::string path = Dir.File("long.pdf");
    const TRun run = Run({"history", "--serial", SerialA, "--report", path});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    const std::string info = PdfInfo(path);
    EXPECT_TRUE(QString::fromStdString(info).contains(QRegularExpression("Pages:\\s+1\\n")))
        << info;
    const std::string text = PdfText(path);
    // As the lines stand: pdftotext would join a word broken at a line's end
    // and drop its hyphen.
    const std::string joined = WithoutSpace(PdfText(path, true));
    // With the white space gone from both sides, a break within a value does no harm, while a
    // dropped character or an added hyphen does.
    for (const std::string& value : {label, ComposeText(record.Result.Message), record.Operator,
                                     record.Station, std::string(SerialA)})
        EXPECT_NE(joined.find(WithoutSpace(value)), std::string::npos) << value << "\n" << text;
    // A digest is compared by eye: it stays on one line.
    EXPECT_NE(text.find(record.Firmware.SetSha256), std::string::npos) << text;
    // The sentence for soTransferFailed, which must appear besides the long message.
    EXPECT_NE(text.find("Failed: the firmware did not arrive intact."), std::string::npos) << text;
}

// The owner reads whether the radio may be left without working firmware:
// only an ending after the radio began erasing its flash says so.
TEST_F(HistoryExport, TheReportSaysWhetherTheUpdateMayHaveLeftTheRadioHalfWritten) {
    // Begins with a space because it follows another sentence in the rows below; the comparison
    // strips the space again.
    const std::string again =
        " The radio may be left without working firmware: update it again before it is used.";
    const struct {
        const char* Case;
        TSessionOutcome Outcome;
        // Each outcome appears once with true and once with false, so the outcome by itself cannot
        // decide the wording.
        bool FlashTouched;
        std::string Words;
    } rows[] = {
        {"stopped in the code", soStopped, true, "Stopped before its end." + again},
        {"stopped in the loader", soStopped, false,
         "Stopped before its end. The radio's firmware was not changed."},
        {"silent in the code", soNoAnswer, true, "Failed: the radio stopped answering." + again},
        {"silent at the checks", soNoAnswer, false, "Not updated: the radio did not answer"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Case);
        TSessionRecord record = SampleHistoryRecord(SerialA, 60, row.Outcome);
        record.FlashTouched = row.FlashTouched;
        // The rows share one history and one PDF path. Each round adds a record of the same radio
        // and writes the report again, so the words also show that the record just kept was used.
        Keep({record});
        const std::string path = Dir.File("half-written.pdf");
        const TRun run = Run({"history", "--serial", SerialA, "--report", path});
        ASSERT_EQ(run.ExitCode, 0) << run.Err;
        // The sentences may wrap on the page, so they are compared without white space.
        const std::string joined = WithoutSpace(PdfText(path, true));
        EXPECT_NE(joined.find(WithoutSpace(row.Words)), std::string::npos) << PdfText(path);
        // The row's own words could be there along with the warning, so its absence is checked
        // apart.
        if (!row.FlashTouched)
            EXPECT_EQ(joined.find(WithoutSpace(again)), std::string::npos);
    }
}

TEST_F(HistoryExport, RefusedReportsSayWhyAndLeaveNothing) {
    Keep(ReportRecords().All);
    std::filesystem::create_directories(Dir.File("out"));
    const std::string fifo = Dir.File("out/fifo.pdf");
    // Opening a FIFO for writing waits until somebody reads it. Nobody does here, so a program
    // that opened it would run into the time limit in Run.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string folder = Dir.File("out/folder.pdf");
    std::filesystem::create_directories(folder);
    const TReadOnlyFolder readOnly(Dir.File("read-only"));
    // The reason is the end of the message expected in that row. If it were empty, the row would
    // accept whatever error follows the path.
    ASSERT_FALSE(readOnly.Reason().empty()) << "a folder nothing can be written in";
    // Nothing may appear under this name; the check of the folder's contents after each run
    // depends on it.
    const std::string report = Dir.File("out/report.pdf");

    const struct {
        const char* Case;
        std::vector<std::string> Args;
        // 1 where the arguments are sound but no report can be made, 2 where the arguments
        // themselves are wrong.
        int ExitCode;
        std::string Said; // on standard error
    } rows[] = {
        {"a FIFO",
         {"history", "--serial", SerialA, "--report", fifo},
         1,
         fifo + ": not a regular file (a FIFO)"},
        {"a folder",
         {"history", "--serial", SerialA, "--report", folder},
         1,
         folder + ": not a regular file (a folder)"},
        {"a folder that is not there",
         {"history", "--serial", SerialA, "--report", Dir.File("out/missing/report.pdf")},
         1,
         "The report cannot be written to " + Dir.File("out/missing/report.pdf") +
             ": No such file or directory"},
        {"a folder nothing can be written in",
         {"history", "--serial", SerialA, "--report", readOnly.Path() + "/report.pdf"},
         1,
         "The report cannot be written to " + readOnly.Path() +
             "/report.pdf: " + readOnly.Reason()},
        {"a radio with readouts only",
         {"history", "--serial", SerialC, "--report", report},
         1,
         std::string("No update of the radio ") + SerialC +
             " is recorded in this station's update history"},
        {"a radio never recorded",
         {"history", "--serial", "0D-00-00-00-00-00-00-01", "--report", report},
         1,
         "No update of the radio 0D-00-00-00-00-00-00-01 is recorded"},
        {"no serial number",
         {"history", "--report", report},
         2,
         "--report needs --serial with the radio's whole serial number"},
        {"a part of a serial number",
         {"history", "--serial", "0A-00-FF", "--report", report},
         2,
         "--report needs --serial with the radio's whole serial number"},
        {"with --csv",
         {"history", "--serial", SerialA, "--csv", "--report", report},
         2,
         "--report takes no --csv"},
        {"with --json",
         {"history", "--serial", SerialA, "--json", "--report", report},
         2,
         "--report takes no --json"},
        {"with --limit",
         {"history", "--serial", SerialA, "--limit", "2", "--report", report},
         2,
         "--report takes no --limit"},
        {"for another command", {"ports", "--report", report}, 2, "--report is for history"},
        {"twice",
         {"history", "--serial", SerialA, "--report", report, "--report", report},
         2,
         "--report is given more than once"},
    };
    // The rows share the folders, so something left behind by one run also fails the rows after
    // it.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Case);
        const TRun run = Run(row.Args);
        EXPECT_EQ(run.ExitCode, row.ExitCode) << run.Err;
        EXPECT_NE(run.Err.find(row.Said), std::string::npos) << run.Err;
        // The exact contents, so a temporary file left beside the target is noticed as well as a
        // report.
        EXPECT_EQ(FilesIn(Dir.File("out")), (std::set<std::string>{"fifo.pdf", "folder.pdf"}));
        // A program that writes a new file and renames it over the target would have put a regular
        // file here.
        EXPECT_TRUE(S_ISFIFO(ModeOf(fifo)));
        EXPECT_TRUE(FilesIn(readOnly.Path()).empty());
    }
    // The same refusal in German.
    const TRun german = Run({"history", "--serial", SerialA, "--report", fifo}, "de");
    // The exit code is the same as in English, and the path stands unchanged before the translated
    // words.
    EXPECT_EQ(german.ExitCode, 1);
    EXPECT_NE(german.Err.find(fifo + ": keine reguläre Datei (ein FIFO)"), std::string::npos)
        << german.Err;
}

} // namespace
