// History → Update History and Help → Show Update Log, offscreen: the dialog
// over a store of the test's own, this station's or a real PostgreSQL depot,
// and the window recording into its history.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <functional>
#include <optional>
#include <tuple>

#include "history/HistoryStore.h"
#include "tests/support/DriverFixture.h"
#include "tests/support/FakePort.h"
#include "tests/support/HistoryRecords.h"
#include "tests/support/HistoryViews.h"
#include "tests/support/PostgresServer.h"
#include "tests/support/PseudoTerminal.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/SessionEnd.h"
#include "tests/support/SilentListener.h"
#include "tests/support/UpdateRadio.h"
#include "tests/support/WindowControls.h"
#include "window/ControlNames.h"
#include "window/HistoryDialog.h"
#include "window/HistorySourceBox.h"
#include "window/HistoryTableModel.h"

namespace {

std::vector<QString> Column(const QAbstractItemModel& model, int column) {
    std::vector<QString> cells;
    for (int row = 0; row < model.rowCount(); ++row)
        cells.push_back(model.index(row, column).data().toString());
    return cells;
}

// A record as the store is handed it: its serial number, when it started (in
// seconds after a fixed moment, so that several can start at once) and a
// text that names it in the table and the CSV.
struct TMadeRecord {
    const char* Serial;
    int StartedSecond;
    const char* Name;
};

const char SerialA[] = "0A-00-FF-10-01-02-03-04";
const char SerialB[] = "0B-11-22-33-44-55-66-77";

// Eight records in the order they are handed over, five starting at the same
// second: newest first they are r2, then the five of second 200 last handed
// first, then r1, r7. In pages of three the first page ends inside the five.
const TMadeRecord PagedRecords[] = {
    {SerialA, 100, "r1"}, {SerialB, 300, "r2"}, {SerialA, 200, "r3"}, {SerialA, 200, "r4"},
    {SerialB, 200, "r5"}, {SerialA, 200, "r6"}, {SerialA, 50, "r7"},  {SerialB, 200, "r8"}};
const std::vector<QString> PagedNewestFirst = {"r2", "r8", "r6", "r5", "r4", "r3", "r1", "r7"};

class HistoryDialog : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(Dir.isValid());
        Store = std::make_unique<THistoryStore>(Dir.filePath("history.sqlite"));
    }

    void Make(std::initializer_list<TMadeRecord> records) {
        const auto base = std::chrono::system_clock::time_point(std::chrono::seconds(1700000000));
        for (const TMadeRecord& made : records) {
            TSessionRecord record = SampleHistoryRecord(made.Serial);
            record.StartedAt = base + std::chrono::seconds(made.StartedSecond);
            record.EndedAt = record.StartedAt + std::chrono::milliseconds(61500);
            record.Result.Message = Verbatim(made.Name);
            Store->Began(record);
            Store->Ended(record);
            // One at a time: the writer may take a batch in any order, and
            // the rows' ids are to follow the order handed.
            ASSERT_TRUE(Store->Flush());
        }
    }

    void MakePaged() {
        Make({PagedRecords[0], PagedRecords[1], PagedRecords[2], PagedRecords[3], PagedRecords[4],
              PagedRecords[5], PagedRecords[6], PagedRecords[7]});
    }

    // The dialog over this station's store alone, its reads done.
    std::unique_ptr<THistoryDialog> Open(int pageRows = HistoryPageRows) {
        auto dialog = std::make_unique<THistoryDialog>(
            *Store, QString(), [this](QWidget*, const QString&) { return ExportPath; }, nullptr,
            pageRows);
        dialog->show();
        EXPECT_TRUE(Settle(*dialog));
        return dialog;
    }

    QTemporaryDir Dir;
    std::unique_ptr<THistoryStore> Store;
    // The answer of the dialog's file chooser. Left unset, it stands for a cancelled choice.
    QString ExportPath;
};

// An export asked for, until it says how it went: whether every record was written.
std::optional<bool> Exported(THistoryDialog& dialog) {
    QSignalSpy finished(&dialog, &THistoryDialog::ExportFinished);
    if (!dialog.ExportCsv())
        return std::nullopt;
    if (finished.isEmpty() && !finished.wait(20000))
        return std::nullopt;
    return finished.takeFirst().at(0).toBool();
}

struct TDialogControls {
    explicit TDialogControls(THistoryDialog& dialog)
        : Table(dialog.findChild<QTableView*>("historyTable")),
          Filter(dialog.findChild<QLineEdit*>("serialFilter")),
          Export(dialog.findChild<QPushButton*>("exportCsv")),
          Status(dialog.findChild<QLabel*>("historyStatus")),
          Pause(dialog.findChild<QTimer*>("serialFilterPause")),
          Source(dialog.findChild<THistorySourceBox*>(ControlName::HistorySource)),
          Outcome(dialog.findChild<QComboBox*>(ControlName::OutcomeFilter)),
          Kind(dialog.findChild<QComboBox*>(ControlName::KindFilter)),
          SinceOn(dialog.findChild<QCheckBox*>(ControlName::SinceFilterOn)),
          Since(dialog.findChild<QDateEdit*>(ControlName::SinceFilter)) {}
    bool Found() const {
        return Table && Table->model() && Filter && Export && Status && Pause && Source &&
               Outcome && Kind && SinceOn && Since;
    }
    int Rows() const { return Table->model()->rowCount(); }
    // The pause in typing ends now, without waiting for it.
    void EndPause() const { QMetaObject::invokeMethod(Pause, "timeout"); }

    QTableView* Table;
    QLineEdit* Filter;
    QPushButton* Export;
    QLabel* Status;
    QTimer* Pause;
    THistorySourceBox* Source;
    QComboBox* Outcome;
    QComboBox* Kind;
    QCheckBox* SinceOn;
    QDateEdit* Since;
};

TEST_F(HistoryDialog, ShowsTheRecordsNewestFirstInTenColumns) {
    Make({{SerialA, 0, "oldest"}, {SerialB, 86400, "middle"}, {SerialA, 2 * 86400, "newest"}});
    const auto opened = Open();
    const TDialogControls controls(*opened);
    ASSERT_TRUE(controls.Found());

    const QAbstractItemModel& model = *controls.Table->model();
    ASSERT_EQ(model.columnCount(), 10);
    EXPECT_EQ(model.headerData(2, Qt::Horizontal).toString(), "Serial number");
    EXPECT_EQ(controls.Table->accessibleName(), "Update history");
    EXPECT_EQ(Column(model, 9), (std::vector<QString>{"newest", "middle", "oldest"}));
    EXPECT_EQ(Column(model, 2), (std::vector<QString>{SerialA, SerialB, SerialA}));
    EXPECT_EQ(model.index(0, 1).data().toString(), "update");
    EXPECT_EQ(model.index(0, 6).data().toString(), "61.5");
    EXPECT_EQ(model.index(0, 5).data().toString(), "Release 7, \"field\"");
    EXPECT_EQ(controls.Status->text(), "3 record(s)");
}

TEST_F(HistoryDialog, PagesStayNewestFirstAcrossEqualStartTimes) {
    MakePaged();
    // The model and its reader alone: a page is asked for only when fetched.
    THistoryReader reader(Store->FilePath(), QString());
    THistoryTableModel model(reader, 3);
    const auto read = [&] { ASSERT_TRUE(QTest::qWaitFor([&] { return !reader.Busy(); }, 20000)); };
    model.SetFilter(hoStation, {});
    read();
    EXPECT_EQ(model.rowCount(), 3);
    std::vector<int> pages;
    while (model.canFetchMore({})) {
        model.fetchMore({});
        EXPECT_FALSE(model.canFetchMore({})) << "one page at a time";
        read();
        pages.push_back(model.rowCount());
    }
    EXPECT_EQ(pages, (std::vector<int>{6, 8}));
    EXPECT_EQ(Column(model, THistoryTableModel::hcText), PagedNewestFirst);
    EXPECT_TRUE(model.Problem().Empty());

    // A new filter starts from the newest record again.
    THistoryFilter onlyB;
    onlyB.SerialNumber = SerialB;
    reader.Restart();
    model.SetFilter(hoStation, onlyB);
    read();
    while (model.canFetchMore({})) {
        model.fetchMore({});
        read();
    }
    EXPECT_EQ(Column(model, THistoryTableModel::hcText), (std::vector<QString>{"r2", "r8", "r5"}));
}

TEST_F(HistoryDialog, ScrollingToTheLastRowReadsTheNextPage) {
    MakePaged();
    THistoryDialog dialog(
        *Store, QString(), [](QWidget*, const QString&) { return QString(); }, nullptr, 3);
    const TDialogControls controls(dialog);
    ASSERT_TRUE(controls.Found());
    // Room for about one row: the first page overflows it, so nothing more
    // is read until the view is scrolled.
    dialog.resize(600, 10);
    controls.Table->setFixedHeight(controls.Table->horizontalHeader()->sizeHint().height() +
                                   controls.Table->verticalHeader()->defaultSectionSize() + 4);
    dialog.show();
    ASSERT_TRUE(Settle(dialog));
    EXPECT_EQ(controls.Rows(), 3);

    std::vector<int> rows;
    for (int scroll = 0; scroll < 4; ++scroll) {
        controls.Table->scrollToBottom();
        QCoreApplication::processEvents();
        ASSERT_TRUE(Settle(dialog));
        rows.push_back(controls.Rows());
    }
    EXPECT_EQ(rows, (std::vector<int>{6, 8, 8, 8}));
    EXPECT_EQ(Column(*controls.Table->model(), THistoryTableModel::hcText), PagedNewestFirst);
    EXPECT_EQ(controls.Status->text(), "8 record(s)") << "counted, not the rows read";

    // A new filter starts at the top with one page, however far the old
    // rows were scrolled.
    controls.Filter->setText(SerialA);
    QTest::keyClick(controls.Filter, Qt::Key_Return);
    ASSERT_TRUE(Settle(dialog));
    EXPECT_EQ(controls.Rows(), 3);
    EXPECT_EQ(controls.Table->verticalScrollBar()->value(), 0);
}

TEST_F(HistoryDialog, TheSerialFilterAppliesOnceTypingPausesOrAtEnter) {
    MakePaged();
    int exportsAsked = 0;
    THistoryDialog dialog(*Store, QString(), [&](QWidget*, const QString&) {
        ++exportsAsked;
        return QString();
    });
    dialog.show();
    ASSERT_TRUE(Settle(dialog));
    const TDialogControls controls(dialog);
    ASSERT_TRUE(controls.Found());

    QTest::keyClicks(controls.Filter, "0B-11");
    EXPECT_FALSE(dialog.Reading()) << "not at every key";
    EXPECT_EQ(controls.Rows(), 8);
    EXPECT_TRUE(controls.Pause->isActive());
    controls.EndPause();
    ASSERT_TRUE(Settle(dialog));
    EXPECT_EQ(Column(*controls.Table->model(), THistoryTableModel::hcText),
              (std::vector<QString>{"r2", "r8", "r5"}));
    EXPECT_EQ(controls.Status->text(), "3 record(s)");

    // Enter does not wait, and neither closes the dialog nor exports.
    QTest::keyClicks(controls.Filter, "-99");
    EXPECT_EQ(controls.Rows(), 3);
    QTest::keyClick(controls.Filter, Qt::Key_Return);
    EXPECT_TRUE(dialog.Reading());
    ASSERT_TRUE(Settle(dialog));
    EXPECT_EQ(controls.Rows(), 0);
    EXPECT_FALSE(controls.Pause->isActive());
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(exportsAsked, 0);
    EXPECT_EQ(controls.Status->text(), "0 record(s)");

    // A part of the number, in either case, with or without its dashes.
    for (const char* typed : {"0a-00", "0a00ff", "A00FF10"}) {
        controls.Filter->setText(typed);
        controls.EndPause();
        ASSERT_TRUE(Settle(dialog));
        EXPECT_EQ(controls.Rows(), 5) << typed;
    }
}

TEST_F(HistoryDialog, ExportWritesEveryRecordOfTheFilterAndSaysSo) {
    MakePaged();
    const auto opened = Open(3);
    THistoryDialog& dialog = *opened;
    const TDialogControls controls(dialog);
    ASSERT_TRUE(controls.Found());
    // Room for one row: the table reads no page beyond its first.
    controls.Table->setFixedHeight(controls.Table->horizontalHeader()->sizeHint().height() +
                                   controls.Table->verticalHeader()->defaultSectionSize() + 4);
    const auto exported = [&] {
        QFile file(ExportPath);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << ExportPath.toStdString();
        return QString::fromUtf8(file.readAll()).split("\r\n", Qt::SkipEmptyParts);
    };

    // Cancelled: nothing is written.
    controls.Export->click();
    EXPECT_FALSE(dialog.Exporting());
    EXPECT_TRUE(QDir(Dir.path()).entryList({"*.csv"}).isEmpty());

    // More than the page the table has read, in the table's order.
    controls.Filter->setText(SerialA);
    controls.EndPause();
    ASSERT_TRUE(Settle(dialog));
    ASSERT_EQ(controls.Rows(), 3);
    ExportPath = Dir.filePath("a.csv");
    QSignalSpy finished(&dialog, &THistoryDialog::ExportFinished);
    controls.Export->click();
    EXPECT_FALSE(controls.Export->isEnabled()) << "one export at a time";
    ASSERT_TRUE(finished.wait(20000));
    EXPECT_TRUE(finished.at(0).at(0).toBool());
    EXPECT_TRUE(controls.Export->isEnabled());
    QStringList lines = exported();
    ASSERT_EQ(lines.size(), 6);
    EXPECT_TRUE(lines[0].startsWith("startedAt,")) << lines[0].toStdString();
    QStringList names;
    for (const QString& line : lines.mid(1)) {
        EXPECT_TRUE(line.contains(SerialA)) << line.toStdString();
        EXPECT_TRUE(line.contains("\"Release 7, \"\"field\"\"\"")) << line.toStdString();
        for (const char* name : {"r1", "r3", "r4", "r6", "r7"})
            if (("," + line + ",").contains(QString(",%1,").arg(name)))
                names << name;
    }
    EXPECT_EQ(names, (QStringList{"r6", "r4", "r3", "r1", "r7"}));
    EXPECT_EQ(controls.Status->text(), "Wrote 5 records to " + ExportPath + ".");

    // A filter typed a moment ago is the one exported.
    controls.Filter->setText(SerialB);
    ExportPath = Dir.filePath("b.csv");
    EXPECT_EQ(Exported(dialog), true);
    EXPECT_EQ(exported().size(), 4);
    ASSERT_TRUE(Settle(dialog));
    EXPECT_EQ(controls.Rows(), 3);

    ExportPath = "/dev/null/export.csv";
    EXPECT_EQ(Exported(dialog), false);
    EXPECT_TRUE(controls.Status->text().startsWith(ExportPath + " cannot be written"))
        << controls.Status->text().toStdString();
}

// Records of two radios, both kinds, several outcomes, days apart: each
// filter, alone and with another, lets through what it says.
TEST_F(HistoryDialog, EachFilterNarrowsTheRows) {
    const auto day = [](int days) { return days * 86400.0; };
    struct TMade {
        const char* Serial;
        double Age;
        TSessionOutcome Outcome;
        TSessionKind Kind;
        const char* Name;
    };
    const TMade made[] = {
        {SerialA, day(40), soSuccess, skUpdate, "a-old-success"},
        {SerialA, day(20), soStopped, skUpdate, "a-stopped"},
        {SerialB, day(10), soSuccess, skReadout, "b-readout"},
        {SerialB, day(3), soTransferFailed, skUpdate, "b-failed"},
        {SerialA, day(1), soSuccess, skUpdate, "a-new-success"},
    };
    for (const TMade& record : made) {
        TSessionRecord session = SampleHistoryRecord(record.Serial, record.Age, record.Outcome);
        session.Kind = record.Kind;
        session.Result.Message = Verbatim(record.Name);
        RecordSession(*Store, session);
        ASSERT_TRUE(Store->Flush());
    }
    const auto opened = Open();
    THistoryDialog& dialog = *opened;
    const TDialogControls controls(dialog);
    ASSERT_TRUE(controls.Found());
    ASSERT_EQ(controls.Rows(), 5);

    const auto choose = [](QComboBox* box, const QString& data) {
        const int index = box->findData(data);
        ASSERT_GE(index, 0) << data.toStdString();
        box->setCurrentIndex(index);
    };
    struct TCase {
        const char* Name;
        QString Serial;
        QString Outcome; // "": any
        QString Kind;
        int SinceDaysAgo; // 0: no date
        std::vector<QString> Shown;
    };
    const TCase cases[] = {
        {"nothing chosen",
         "",
         "",
         "",
         0,
         {"a-new-success", "b-failed", "b-readout", "a-stopped", "a-old-success"}},
        {"an outcome", "", "success", "", 0, {"a-new-success", "b-readout", "a-old-success"}},
        {"an outcome no record has", "", "cable-lost", "", 0, {}},
        {"readouts", "", "", "readout", 0, {"b-readout"}},
        {"updates",
         "",
         "",
         "update",
         0,
         {"a-new-success", "b-failed", "a-stopped", "a-old-success"}},
        {"since a date", "", "", "", 15, {"a-new-success", "b-failed", "b-readout"}},
        {"a serial typed undashed, lower case",
         "0a00ff1001020304",
         "",
         "",
         0,
         {"a-new-success", "a-stopped", "a-old-success"}},
        {"a serial and an outcome", "0B-11", "success", "", 0, {"b-readout"}},
        {"updates since a date that succeeded", "", "success", "update", 30, {"a-new-success"}},
    };
    for (const TCase& row : cases) {
        SCOPED_TRACE(row.Name);
        controls.Filter->setText(row.Serial);
        choose(controls.Outcome, row.Outcome);
        choose(controls.Kind, row.Kind);
        if (row.SinceDaysAgo > 0)
            controls.Since->setDate(QDate::currentDate().addDays(-row.SinceDaysAgo));
        controls.SinceOn->setChecked(row.SinceDaysAgo > 0);
        EXPECT_EQ(controls.Since->isEnabled(), row.SinceDaysAgo > 0);
        controls.EndPause();
        ASSERT_TRUE(Settle(dialog));
        EXPECT_EQ(Column(*controls.Table->model(), THistoryTableModel::hcText), row.Shown);
        EXPECT_EQ(controls.Status->text(), QString("%1 record(s)").arg(row.Shown.size()));
    }
    // Every outcome a record can hold is offered, after "any".
    ASSERT_EQ(controls.Outcome->count(), static_cast<int>(HistoryOutcomeNames().size()) + 1);
    EXPECT_EQ(controls.Outcome->itemData(0).toString(), "");
    EXPECT_EQ(controls.Outcome->itemText(controls.Outcome->count() - 1), "cut-short");
}

TEST_F(HistoryDialog, WithoutADepotOnlyThisStationIsOfferedAndTheTooltipSaysWhy) {
    Make({{SerialA, 0, "here"}});
    const auto opened = Open();
    const TDialogControls controls(*opened);
    ASSERT_TRUE(controls.Found());
    ASSERT_EQ(controls.Source->count(), 2);
    EXPECT_EQ(controls.Source->Origin(), hoStation);
    const auto* items = qobject_cast<QStandardItemModel*>(controls.Source->model());
    ASSERT_NE(items, nullptr);
    EXPECT_TRUE(items->item(0)->isEnabled());
    EXPECT_FALSE(items->item(1)->isEnabled());
    EXPECT_TRUE(controls.Source->toolTip().contains("[History] Database"))
        << controls.Source->toolTip().toStdString();
    controls.Source->SetOrigin(hoDepot);
    EXPECT_EQ(controls.Source->Origin(), hoStation);
    EXPECT_EQ(Column(*controls.Table->model(), THistoryTableModel::hcText),
              (std::vector<QString>{"here"}));
}

// This station's file holds its own records only; the depot every station's.
TEST(HistoryDialogDepot, SwitchingTheSourceReadsTheOtherAndFiltersApplyThereToo) {
    TPostgresServer server;
    ASSERT_EQ(server.Problem(), "") << "the test's PostgreSQL server";
    QTemporaryDir dir;
    THistoryStore here(dir.filePath("here.sqlite"));
    for (const char* name : {"here-1", "here-2"}) {
        TSessionRecord record = SampleHistoryRecord(SerialA, 100);
        record.Result.Message = Verbatim(name);
        RecordSession(here, record);
        ASSERT_TRUE(here.Flush());
    }
    {
        THistoryStore other(dir.filePath("other.sqlite"), server.Uri("station_b"),
                            THistoryStore::huRecord, "Bench B");
        for (const auto& [serial, name, outcome] : {std::tuple{SerialB, "depot-b", soSuccess},
                                                    std::tuple{SerialA, "depot-a", soStopped}}) {
            TSessionRecord record = SampleHistoryRecord(serial, 50, outcome);
            record.Station = "Bench B";
            record.Result.Message = Verbatim(name);
            RecordSession(other, record);
            ASSERT_TRUE(other.Flush());
        }
    }
    ASSERT_EQ(server.Query("SELECT count(*) FROM updates"), (std::vector<QStringList>{{"2"}}));

    THistoryDialog dialog(here, server.Uri(), [](QWidget*, const QString&) { return QString(); });
    dialog.show();
    ASSERT_TRUE(Settle(dialog));
    const TDialogControls controls(dialog);
    ASSERT_TRUE(controls.Found());
    const auto* items = qobject_cast<QStandardItemModel*>(controls.Source->model());
    ASSERT_NE(items, nullptr);
    EXPECT_TRUE(items->item(1)->isEnabled());
    const auto shown = [&] { return Column(*controls.Table->model(), THistoryTableModel::hcText); };
    EXPECT_EQ(shown(), (std::vector<QString>{"here-2", "here-1"}));

    controls.Source->SetOrigin(hoDepot);
    EXPECT_TRUE(dialog.Reading()) << "switching reads again";
    ASSERT_TRUE(Settle(dialog));
    EXPECT_EQ(shown(), (std::vector<QString>{"depot-a", "depot-b"}));
    EXPECT_EQ(Column(*controls.Table->model(), THistoryTableModel::hcStation),
              (std::vector<QString>{"Bench B", "Bench B"}));
    EXPECT_EQ(controls.Status->text(), "2 record(s)");

    controls.Filter->setText("0a00FF10");
    controls.Outcome->setCurrentIndex(controls.Outcome->findData("stopped"));
    controls.EndPause();
    ASSERT_TRUE(Settle(dialog));
    EXPECT_EQ(shown(), (std::vector<QString>{"depot-a"}));

    // Back to this station with the filters as they stand.
    controls.Source->SetOrigin(hoStation);
    ASSERT_TRUE(Settle(dialog));
    EXPECT_TRUE(shown().empty());
    controls.Outcome->setCurrentIndex(0);
    ASSERT_TRUE(Settle(dialog));
    EXPECT_EQ(shown(), (std::vector<QString>{"here-2", "here-1"}));

    // The export takes the chosen source.
    const QString path = dir.filePath("depot.csv");
    THistoryDialog exporting(here, server.Uri(), [&](QWidget*, const QString&) { return path; });
    ASSERT_TRUE(Settle(exporting));
    TDialogControls(exporting).Source->SetOrigin(hoDepot);
    EXPECT_EQ(Exported(exporting), true);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString csv = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(csv.contains("depot-a") && csv.contains("depot-b")) << csv.toStdString();
    EXPECT_FALSE(csv.contains("here-1")) << csv.toStdString();
}

struct TDepotProblemCase {
    const char* Name;
    // The URI of a depot that cannot be read: `silentPort` answers nothing.
    std::function<QString(int silentPort)> Uri;
    // How the problem the view shows begins, and words in it.
    const char* Starts;
    const char* Said;
};

class DepotProblem : public testing::TestWithParam<TDepotProblemCase> {};

// The view says what is wrong in words, while the window goes on handling
// its events: the depot is asked on the reader's thread.
TEST_P(DepotProblem, IsShownWhileTheWindowStaysResponsive) {
    TSilentListener silent;
    ASSERT_GT(silent.Port, 0);
    QTemporaryDir dir;
    THistoryStore here(dir.filePath("here.sqlite"));
    RecordSession(here, SampleHistoryRecord(SerialA));
    ASSERT_TRUE(here.Flush());
    THistoryDialog dialog(here, GetParam().Uri(silent.Port),
                          [](QWidget*, const QString&) { return QString(); });
    dialog.show();
    ASSERT_TRUE(Settle(dialog));
    const TDialogControls controls(dialog);
    ASSERT_TRUE(controls.Found());
    ASSERT_EQ(controls.Rows(), 1);

    int ticks = 0;
    QTimer heartbeat;
    QObject::connect(&heartbeat, &QTimer::timeout, [&] { ++ticks; });
    heartbeat.start(20);
    controls.Source->SetOrigin(hoDepot);
    EXPECT_EQ(controls.Rows(), 0) << "the station's rows are not passed off as the depot's";
    EXPECT_EQ(controls.Status->text(), "Reading the depot…");
    ASSERT_TRUE(Settle(dialog));
    const QString status = controls.Status->text();
    EXPECT_TRUE(status.startsWith(GetParam().Starts)) << status.toStdString();
    EXPECT_TRUE(status.contains(GetParam().Said)) << status.toStdString();
    EXPECT_FALSE(status.contains("secret")) << status.toStdString();
    EXPECT_EQ(controls.Rows(), 0);
    if (std::string(GetParam().Name) == "NeverAnswers") {
        // About 100 in the 2 s the connection may take; any window would do
        // with a few.
        EXPECT_GE(ticks, 10) << "the window's events waited for the depot";
    }

    // Back to this station at once, the problem gone.
    controls.Source->SetOrigin(hoStation);
    ASSERT_TRUE(Settle(dialog));
    EXPECT_EQ(controls.Rows(), 1);
    EXPECT_EQ(controls.Status->text(), "1 record(s)");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DepotProblem,
    testing::Values(
        TDepotProblemCase{
            "NeverAnswers",
            [](int port) {
                return QString("postgresql://technician@127.0.0.1:%1/depot").arg(port);
            },
            "The depot's history cannot be read: ", "timeout"},
        TDepotProblemCase{
            "PasswordInTheUri",
            [](int port) {
                return QString("postgresql://technician:secret@127.0.0.1:%1/depot").arg(port);
            },
            "[History] Database cannot be used: ", "password"}),
    [](const testing::TestParamInfo<TDepotProblemCase>& info) { return info.param.Name; });

// The depot's connection is made on a thread of its own: going back to this
// station shows its rows while the depot is still being waited for.
TEST(HistoryDialogDepot, ThisStationsRowsDoNotWaitForADepotStillConnecting) {
    TSilentListener silent;
    ASSERT_GT(silent.Port, 0);
    QTemporaryDir dir;
    THistoryStore here(dir.filePath("here.sqlite"));
    RecordSession(here, SampleHistoryRecord(SerialA));
    ASSERT_TRUE(here.Flush());
    THistoryDialog dialog(here,
                          QString("postgresql://technician@127.0.0.1:%1/depot").arg(silent.Port),
                          [](QWidget*, const QString&) { return QString(); });
    dialog.show();
    ASSERT_TRUE(Settle(dialog));
    const TDialogControls controls(dialog);
    ASSERT_TRUE(controls.Found());

    controls.Source->SetOrigin(hoDepot);
    QTest::qWait(100);
    const auto back = std::chrono::steady_clock::now();
    controls.Source->SetOrigin(hoStation);
    ASSERT_TRUE(Settle(dialog));
    const std::chrono::duration<double> waited = std::chrono::steady_clock::now() - back;
    EXPECT_EQ(controls.Rows(), 1);
    EXPECT_EQ(controls.Status->text(), "1 record(s)") << "the depot's late failure is not shown";
    // The depot's connect timeout is 2 s.
    EXPECT_LT(waited.count(), 1.5) << "this station's read waited for the depot";
}

// Leaving while the depot is still being asked: the dialog goes at once,
// not when the server gives up on its statement.
TEST(HistoryDialogDepot, GoesAtOnceWhileADepotStatementWaits) {
    TPostgresServer server;
    ASSERT_EQ(server.Problem(), "") << "the test's PostgreSQL server";
    QTemporaryDir dir;
    THistoryStore here(dir.filePath("here.sqlite"));
    // A lock held on the table: the depot's read waits for it, up to the
    // server's lock timeout of 2 s.
    QSqlDatabase locker = QSqlDatabase::addDatabase("QPSQL", "history-dialog-locker");
    locker.setHostName(server.SocketFolder());
    locker.setDatabaseName("depot");
    locker.setUserName("admin");
    ASSERT_TRUE(locker.open()) << locker.lastError().text().toStdString();
    ASSERT_TRUE(locker.transaction());
    ASSERT_TRUE(QSqlQuery(locker).exec("LOCK TABLE updates IN ACCESS EXCLUSIVE MODE"));

    auto dialog = std::make_unique<THistoryDialog>(
        here, server.Uri(), [](QWidget*, const QString&) { return QString(); });
    dialog->show();
    ASSERT_TRUE(Settle(*dialog));
    TDialogControls(*dialog).Source->SetOrigin(hoDepot);
    QTest::qWait(500);
    EXPECT_TRUE(dialog->Reading()) << "the lock holds the read";
    const auto before = std::chrono::steady_clock::now();
    dialog.reset();
    const std::chrono::duration<double> closing = std::chrono::steady_clock::now() - before;
    EXPECT_LT(closing.count(), 1.0) << "the dialog waited for the server's lock timeout";

    locker.rollback();
    locker.close();
    locker = {};
    QSqlDatabase::removeDatabase("history-dialog-locker");
}

// A question the view no longer wants stops being waited for at once: the
// next one is asked on a new connection while the server still holds the old
// statement (it notices the closed connection only at its lock timeout).
TEST(HistoryDialogDepot, TheNextQuestionDoesNotWaitBehindACancelledOne) {
    TPostgresServer server;
    ASSERT_EQ(server.Problem(), "") << "the test's PostgreSQL server";
    QTemporaryDir dir;
    QSqlDatabase locker = QSqlDatabase::addDatabase("QPSQL", "history-reader-locker");
    locker.setHostName(server.SocketFolder());
    locker.setDatabaseName("depot");
    locker.setUserName("admin");
    ASSERT_TRUE(locker.open()) << locker.lastError().text().toStdString();
    ASSERT_TRUE(locker.transaction());
    ASSERT_TRUE(QSqlQuery(locker).exec("LOCK TABLE updates IN ACCESS EXCLUSIVE MODE"));
    const auto waiting = [&] {
        const std::vector<QStringList> rows =
            server.Query("SELECT count(*) FROM pg_stat_activity WHERE wait_event_type = 'Lock'");
        return rows.empty() ? -1 : rows[0].value(0).toInt();
    };

    THistoryReader reader(dir.filePath("here.sqlite"), server.Uri());
    THistoryFilter page;
    page.Limit = 10;
    reader.ReadRecords(hoDepot, page);
    ASSERT_TRUE(QTest::qWaitFor([&] { return waiting() == 1; }, 5000))
        << "the read waits on the lock";
    reader.Restart();
    reader.CountRecords(hoDepot, {});
    // The server's lock timeout is 2 s: until then the old statement holds
    // its place, and a reader still inside it would not have asked anew.
    EXPECT_TRUE(QTest::qWaitFor([&] { return waiting() == 2; }, 1200))
        << "the next question waited for the cancelled one";

    locker.rollback();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !reader.Busy(); }, 5000));
    locker.close();
    locker = {};
    QSqlDatabase::removeDatabase("history-reader-locker");
}

struct TUnreadableCase {
    const char* Name;
    // Puts something that is not a history at `path`.
    std::function<void(const QString& path)> Make;
};

class UnreadableHistory : public testing::TestWithParam<TUnreadableCase> {};

TEST_P(UnreadableHistory, ShowsItsProblemAndExportsNothing) {
    QTemporaryDir dir;
    const QString path = dir.filePath("history.sqlite");
    GetParam().Make(path);
    THistoryStore store(path, QString(), THistoryStore::huRead);
    const QString exportPath = dir.filePath("export.csv");
    THistoryDialog dialog(store, QString(), [&](QWidget*, const QString&) { return exportPath; });
    dialog.show();
    ASSERT_TRUE(Settle(dialog));
    const TDialogControls controls(dialog);
    ASSERT_TRUE(controls.Found());

    EXPECT_EQ(controls.Rows(), 0);
    EXPECT_FALSE(controls.Table->model()->canFetchMore({}));
    const QString status = controls.Status->text();
    EXPECT_TRUE(status.startsWith("The update history cannot be read: ")) << status.toStdString();
    EXPECT_TRUE(status.contains(path)) << status.toStdString();

    EXPECT_EQ(Exported(dialog), false);
    EXPECT_FALSE(QFile::exists(exportPath));
    EXPECT_TRUE(controls.Status->text().startsWith("The update history cannot be read: "))
        << controls.Status->text().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnreadableHistory,
    testing::Values(TUnreadableCase{"NotADatabase",
                                    [](const QString& path) {
                                        QFile file(path);
                                        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                                        file.write(QByteArray(4096, 'x'));
                                    }},
                    TUnreadableCase{"AFolder",
                                    [](const QString& path) { ASSERT_TRUE(QDir().mkdir(path)); }}),
    [](const testing::TestParamInfo<TUnreadableCase>& info) { return info.param.Name; });

class WindowHistory : public TDriverFixture {
  protected:
    void SetUp() override {
        TDriverFixture::SetUp();
        m_DataHome.emplace("XDG_DATA_HOME", Dir.filePath("data").toStdString());
        ASSERT_TRUE(QFile::link(QString::fromStdString(Line.SlavePath()), Dir.filePath("port1")));
        Settings->SetValue("Ports/COM1", Dir.filePath("port1"));
        WriteFirmwareSet(ShortPauseAttributes(utApplication), TTestImages{});
        Resources = MakeDirectoryResourceStore(Dir.filePath("firmware").toStdString());
        Assembly = std::make_unique<TAssembly>(*Resources, *Settings, Port, Port);
        Form = std::make_unique<TMainWindow>(*Assembly, "/opt/brantwick/Brantwick", &Dialogs);
        Form->show();
    }

    void TearDown() override {
        // The window goes while the data folder is still redirected; only then is the environment
        // restored.
        Form.reset();
        m_DataHome.reset();
        TDriverFixture::TearDown();
    }

    TPseudoTerminal Line;
    TFakePort Port;
    TUpdateRadio Radio{Port};
    std::unique_ptr<TResourceStore> Resources;
    std::unique_ptr<TAssembly> Assembly;
    // Declared before the window, so it outlives the session it records.
    TSessionEnd End;
    std::unique_ptr<TMainWindow> Form;

  private:
    // Optional, because the redirection can start only once the directory is known and has to end
    // at a chosen point in TearDown.
    std::optional<TScopedEnvironment> m_DataHome;
};

TEST_F(WindowHistory, EveryUpdateAndReadoutIsARecord) {
    Form->Session().AddRecorder(End);
    PressStart(*Form, "pelican");
    ASSERT_TRUE(End.Last);
    ASSERT_EQ(End.Last->Outcome, soSuccess);
    Controls(*Form).Retrieve->click();
    Form->History().Flush();

    THistoryStore reader(Dir.filePath("data/Brantwick/brantwick-history.sqlite"));
    std::vector<THistoryRecord> records;
    ASSERT_TRUE(reader.Read({}, records, nullptr));
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].Record.Kind, skReadout);
    EXPECT_EQ(records[1].Record.Kind, skUpdate);
    for (const THistoryRecord& entry : records) {
        EXPECT_EQ(entry.Outcome, "success");
        EXPECT_EQ(entry.Record.Port, "COM1");
        EXPECT_EQ(entry.Record.SerialNumber(), "0A-00-FF-10-01-02-03-04");
    }
    EXPECT_EQ(Controls(*Form).UpdateHistory->text(), "&Update History...");
}

TEST_F(WindowHistory, WhereNoProgramOpensTheLogItsPathIsShown) {
    // Makes the scripted desktop refuse to open the log, which leads the window to show the path
    // in a box.
    Dialogs.DesktopOpens = false;
    Controls(*Form).ShowUpdateLog->trigger();

    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].caption, "Update Log");
    EXPECT_TRUE(Boxes[0].text.contains(Dir.filePath("data/Brantwick")))
        << Boxes[0].text.toStdString();
}

} // namespace
