// Help → Update History and Help → Show Update Log, offscreen: the dialog
// over a store of the test's own, and the window recording into its history.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <functional>
#include <optional>

#include "history/HistoryStore.h"
#include "tests/support/DriverFixture.h"
#include "tests/support/FakePort.h"
#include "tests/support/HistoryRecords.h"
#include "tests/support/PseudoTerminal.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/SessionEnd.h"
#include "tests/support/UpdateRadio.h"
#include "tests/support/WindowControls.h"
#include "window/HistoryDialog.h"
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
            record.Result.Text = made.Name;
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

    QTemporaryDir Dir;
    std::unique_ptr<THistoryStore> Store;
    QString ExportPath;
};

struct TDialogControls {
    explicit TDialogControls(THistoryDialog& dialog)
        : Table(dialog.findChild<QTableView*>("historyTable")),
          Filter(dialog.findChild<QLineEdit*>("serialFilter")),
          Export(dialog.findChild<QPushButton*>("exportCsv")),
          Status(dialog.findChild<QLabel*>("historyStatus")),
          Pause(dialog.findChild<QTimer*>("serialFilterPause")) {}
    bool Found() const { return Table && Table->model() && Filter && Export && Status && Pause; }
    int Rows() const { return Table->model()->rowCount(); }
    // The pause in typing ends now, without waiting for it.
    void EndPause() const { QMetaObject::invokeMethod(Pause, "timeout"); }

    QTableView* Table;
    QLineEdit* Filter;
    QPushButton* Export;
    QLabel* Status;
    QTimer* Pause;
};

TEST_F(HistoryDialog, ShowsTheRecordsNewestFirstInTenColumns) {
    Make({{SerialA, 0, "oldest"}, {SerialB, 86400, "middle"}, {SerialA, 2 * 86400, "newest"}});
    THistoryDialog dialog(*Store, [](QWidget*, const QString&) { return QString(); });
    dialog.show();
    const TDialogControls controls(dialog);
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
    THistoryTableModel model(*Store, 3);
    model.SetFilter({});
    EXPECT_EQ(model.rowCount(), 3);
    std::vector<int> pages;
    while (model.canFetchMore({})) {
        model.fetchMore({});
        pages.push_back(model.rowCount());
    }
    EXPECT_EQ(pages, (std::vector<int>{6, 8}));
    EXPECT_EQ(Column(model, THistoryTableModel::hcText), PagedNewestFirst);
    EXPECT_TRUE(model.Problem().Empty());

    // A new filter starts from the newest record again.
    THistoryFilter onlyB;
    onlyB.SerialNumber = SerialB;
    model.SetFilter(onlyB);
    while (model.canFetchMore({}))
        model.fetchMore({});
    EXPECT_EQ(Column(model, THistoryTableModel::hcText), (std::vector<QString>{"r2", "r8", "r5"}));
}

TEST_F(HistoryDialog, ScrollingToTheLastRowReadsTheNextPage) {
    MakePaged();
    THistoryDialog dialog(
        *Store, [](QWidget*, const QString&) { return QString(); }, nullptr, 3);
    const TDialogControls controls(dialog);
    ASSERT_TRUE(controls.Found());
    // Room for about one row: the first page overflows it, so nothing more
    // is read until the view is scrolled.
    dialog.resize(600, 10);
    controls.Table->setFixedHeight(controls.Table->horizontalHeader()->sizeHint().height() +
                                   controls.Table->verticalHeader()->defaultSectionSize() + 4);
    dialog.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(controls.Rows(), 3);

    std::vector<int> rows;
    for (int scroll = 0; scroll < 4; ++scroll) {
        controls.Table->scrollToBottom();
        QCoreApplication::processEvents();
        rows.push_back(controls.Rows());
    }
    EXPECT_EQ(rows, (std::vector<int>{6, 8, 8, 8}));
    EXPECT_EQ(Column(*controls.Table->model(), THistoryTableModel::hcText), PagedNewestFirst);
    EXPECT_EQ(controls.Status->text(), "8 record(s)") << "counted, not the rows read";

    // A new filter starts at the top with one page, however far the old
    // rows were scrolled.
    controls.Filter->setText(SerialA);
    QTest::keyClick(controls.Filter, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(controls.Rows(), 3);
    EXPECT_EQ(controls.Table->verticalScrollBar()->value(), 0);
}

TEST_F(HistoryDialog, TheSerialFilterAppliesOnceTypingPausesOrAtEnter) {
    MakePaged();
    int exportsAsked = 0;
    THistoryDialog dialog(*Store, [&](QWidget*, const QString&) {
        ++exportsAsked;
        return QString();
    });
    dialog.show();
    const TDialogControls controls(dialog);
    ASSERT_TRUE(controls.Found());

    QTest::keyClicks(controls.Filter, "0B-11");
    EXPECT_EQ(controls.Rows(), 8) << "not at every key";
    EXPECT_TRUE(controls.Pause->isActive());
    controls.EndPause();
    EXPECT_EQ(Column(*controls.Table->model(), THistoryTableModel::hcText),
              (std::vector<QString>{"r2", "r8", "r5"}));
    EXPECT_EQ(controls.Status->text(), "3 record(s)");

    // Enter does not wait, and neither closes the dialog nor exports.
    QTest::keyClicks(controls.Filter, "-99");
    EXPECT_EQ(controls.Rows(), 3);
    QTest::keyClick(controls.Filter, Qt::Key_Return);
    EXPECT_EQ(controls.Rows(), 0);
    EXPECT_FALSE(controls.Pause->isActive());
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(exportsAsked, 0);
    EXPECT_EQ(controls.Status->text(), "0 record(s)");

    // A part of the number, in either case.
    controls.Filter->setText("0a-00");
    controls.EndPause();
    EXPECT_EQ(controls.Rows(), 5);
}

TEST_F(HistoryDialog, ExportWritesEveryRecordOfTheFilterAndSaysSo) {
    MakePaged();
    THistoryDialog dialog(
        *Store, [this](QWidget*, const QString&) { return ExportPath; }, nullptr, 3);
    dialog.show();
    const TDialogControls controls(dialog);
    ASSERT_TRUE(controls.Found());
    const auto exported = [&] {
        QFile file(ExportPath);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << ExportPath.toStdString();
        return QString::fromUtf8(file.readAll()).split("\r\n", Qt::SkipEmptyParts);
    };

    // Cancelled: nothing is written.
    controls.Export->click();
    EXPECT_TRUE(QDir(Dir.path()).entryList({"*.csv"}).isEmpty());

    // More than the page the table has read, in the table's order.
    controls.Filter->setText(SerialA);
    controls.EndPause();
    ASSERT_EQ(controls.Rows(), 3);
    ExportPath = Dir.filePath("a.csv");
    controls.Export->click();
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
    EXPECT_TRUE(dialog.ExportCsv());
    EXPECT_EQ(exported().size(), 4);
    EXPECT_EQ(controls.Rows(), 3);

    ExportPath = "/dev/null/export.csv";
    EXPECT_FALSE(dialog.ExportCsv());
    EXPECT_TRUE(controls.Status->text().startsWith(ExportPath + " cannot be written"))
        << controls.Status->text().toStdString();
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
    THistoryDialog dialog(store, [&](QWidget*, const QString&) { return exportPath; });
    dialog.show();
    const TDialogControls controls(dialog);
    ASSERT_TRUE(controls.Found());

    EXPECT_EQ(controls.Rows(), 0);
    EXPECT_FALSE(controls.Table->model()->canFetchMore({}));
    const QString status = controls.Status->text();
    EXPECT_TRUE(status.startsWith("The update history cannot be read: ")) << status.toStdString();
    EXPECT_TRUE(status.contains(path)) << status.toStdString();

    EXPECT_FALSE(dialog.ExportCsv());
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
        Form = std::make_unique<TMainWindow>(*Resources, *Settings, Port, Port,
                                             "/opt/brantwick/Brantwick", &Dialogs);
        Form->show();
    }

    void TearDown() override {
        Form.reset();
        m_DataHome.reset();
        TDriverFixture::TearDown();
    }

    TPseudoTerminal Line;
    TFakePort Port;
    TUpdateRadio Radio{Port};
    std::unique_ptr<TResourceStore> Resources;
    // Declared before the window, so it outlives the session it records.
    TSessionEnd End;
    std::unique_ptr<TMainWindow> Form;

  private:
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
    EXPECT_EQ(Controls(*Form).UpdateHistory->text(), "Update &History");
}

TEST_F(WindowHistory, WhereNoProgramOpensTheLogItsPathIsShown) {
    Dialogs.DesktopOpens = false;
    Controls(*Form).ShowUpdateLog->trigger();

    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].caption, "Update Log");
    EXPECT_TRUE(Boxes[0].text.contains(Dir.filePath("data/Brantwick")))
        << Boxes[0].text.toStdString();
}

} // namespace
