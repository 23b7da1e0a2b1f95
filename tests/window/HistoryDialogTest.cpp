// Help → Update History and Help → Show Update Log, offscreen: the dialog
// over a store of the test's own, and the window recording into its history.
#include <QAction>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <cstdlib>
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

namespace {

std::vector<QString> Column(const QTableWidget& table, int column) {
    std::vector<QString> cells;
    for (int row = 0; row < table.rowCount(); ++row)
        cells.push_back(table.item(row, column)->text());
    return cells;
}

class HistoryDialog : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(Dir.isValid());
        Store = std::make_unique<THistoryStore>(Dir.filePath("history.sqlite"));
        const std::pair<const char*, double> made[] = {{"0A-00-FF-10-01-02-03-04", 2},
                                                       {"0B-11-22-33-44-55-66-77", 1},
                                                       {"0A-00-FF-10-01-02-03-04", 0}};
        for (const auto& [serial, ageDays] : made) {
            TSessionRecord record = SampleHistoryRecord(serial, ageDays * 86400);
            record.Firmware.Label = "Release 7, \"field\"";
            Store->Began(record);
            Store->Ended(record);
        }
        Store->Flush();
    }

    QTemporaryDir Dir;
    std::unique_ptr<THistoryStore> Store;
    QString ExportPath;
};

TEST_F(HistoryDialog, ShowsFiltersAndExportsTheRecords) {
    THistoryDialog dialog(*Store, [this](QWidget*, const QString&) { return ExportPath; });
    dialog.show();
    auto* table = dialog.findChild<QTableWidget*>("historyTable");
    auto* filter = dialog.findChild<QLineEdit*>("serialFilter");
    auto* exportButton = dialog.findChild<QPushButton*>("exportCsv");
    auto* status = dialog.findChild<QLabel*>("historyStatus");
    ASSERT_TRUE(table && filter && exportButton && status);

    EXPECT_EQ(table->rowCount(), 3);
    const std::vector<QString> started = Column(*table, 0);
    EXPECT_TRUE(std::is_sorted(started.rbegin(), started.rend())) << "newest first";
    EXPECT_EQ(Column(*table, 2),
              (std::vector<QString>{"0A-00-FF-10-01-02-03-04", "0B-11-22-33-44-55-66-77",
                                    "0A-00-FF-10-01-02-03-04"}));

    // Typing narrows as it goes; a part of the number is enough.
    filter->setText("0A-00");
    EXPECT_EQ(table->rowCount(), 2);
    filter->setText("0A-00-FF-99");
    EXPECT_EQ(table->rowCount(), 0);
    filter->setText("0a-00");
    EXPECT_EQ(table->rowCount(), 2);

    // Cancelled: nothing is written.
    exportButton->click();
    EXPECT_FALSE(QFile::exists(Dir.filePath("export.csv")));

    ExportPath = Dir.filePath("export.csv");
    exportButton->click();
    QFile file(ExportPath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    const QStringList lines = text.split("\r\n", Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3) << text.toStdString();
    EXPECT_TRUE(lines[0].startsWith("startedAt,")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].contains("\"Release 7, \"\"field\"\"\"")) << lines[1].toStdString();
    EXPECT_TRUE(status->text().contains(ExportPath)) << status->text().toStdString();

    ExportPath = "/dev/null/export.csv";
    EXPECT_FALSE(dialog.ExportCsv());
    EXPECT_TRUE(status->text().contains(ExportPath)) << status->text().toStdString();
}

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
