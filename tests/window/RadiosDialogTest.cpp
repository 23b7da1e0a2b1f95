// History → Radios offscreen: one row per radio, from this station's file or
// a real PostgreSQL depot, and the radios that need their update again.
#include <QAbstractItemModel>
#include <QBrush>
#include <QCheckBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "history/HistoryStore.h"
#include "tests/support/HistoryRecords.h"
#include "tests/support/HistoryViews.h"
#include "tests/support/PostgresServer.h"
#include "window/ControlNames.h"
#include "window/HistorySourceBox.h"
#include "window/RadiosDialog.h"

namespace {

const char RadioA[] = "0A-00-00-00-00-00-00-0A";
const char RadioB[] = "0A-00-00-00-00-00-00-0B";
const char RadioC[] = "0A-00-00-00-00-00-00-0C";
const char RadioD[] = "0A-00-00-00-00-00-00-0D";

TSessionRecord At(const std::string& serial, double daysAgo, TSessionOutcome outcome,
                  const std::string& station, TSessionKind kind = skUpdate) {
    TSessionRecord record = SampleHistoryRecord(serial, daysAgo * 86400, outcome);
    record.Kind = kind;
    record.Station = station;
    record.FlashTouched = kind == skUpdate;
    return record;
}

// A: updated, then read at another bench. B: updated, then an update that
// failed midway. C: only read. D: an update refused before its download.
void RecordFleet(THistoryStore& store) {
    TSessionRecord refused = At(RadioD, 2, soWrongRadio, "Bench 1");
    refused.FlashTouched = false;
    for (const TSessionRecord& record :
         {At(RadioA, 40, soSuccess, "Bench 1"), At(RadioA, 10, soSuccess, "Bench 2", skReadout),
          At(RadioB, 30, soSuccess, "Bench 1"), At(RadioB, 5, soTransferFailed, "Bench 3"),
          At(RadioC, 8, soSuccess, "Bench 2", skReadout), refused})
        RecordSession(store, record);
    ASSERT_TRUE(store.Flush());
}

struct TRadiosControls {
    explicit TRadiosControls(const TRadiosDialog& dialog)
        : Table(dialog.findChild<QTableView*>(ControlName::RadiosTable)),
          Filter(dialog.findChild<QLineEdit*>(ControlName::SerialFilter)),
          Pause(dialog.findChild<QTimer*>(ControlName::SerialFilterPause)),
          NeedsUpdateOnly(dialog.findChild<QCheckBox*>(ControlName::NeedsUpdateOnly)),
          Source(dialog.findChild<THistorySourceBox*>(ControlName::HistorySource)),
          Status(dialog.findChild<QLabel*>(ControlName::RadiosStatus)) {}
    bool Found() const {
        return Table && Table->model() && Filter && Pause && NeedsUpdateOnly && Source && Status;
    }
    const QAbstractItemModel& Model() const { return *Table->model(); }
    QString Cell(int row, int column, int role = Qt::DisplayRole) const {
        return Model().index(row, column).data(role).toString();
    }
    std::vector<QString> Serials() const {
        std::vector<QString> serials;
        for (int row = 0; row < Model().rowCount(); ++row)
            serials.push_back(Cell(row, TRadiosTableModel::rcSerialNumber));
        return serials;
    }
    void EndPause() const { QMetaObject::invokeMethod(Pause, "timeout"); }

    QTableView* Table;
    QLineEdit* Filter;
    QTimer* Pause;
    QCheckBox* NeedsUpdateOnly;
    THistorySourceBox* Source;
    QLabel* Status;
};

TEST(RadiosDialog, ShowsEachRadiosLastUpdateAndReadingAndWhichNeedAnUpdate) {
    QTemporaryDir dir;
    THistoryStore store(dir.filePath("history.sqlite"));
    RecordFleet(store);
    TRadiosDialog dialog(store.FilePath(), QString());
    dialog.show();
    ASSERT_TRUE(Settle(dialog));
    const TRadiosControls c(dialog);
    ASSERT_TRUE(c.Found());
    using M = TRadiosTableModel;

    ASSERT_EQ(c.Serials(), (std::vector<QString>{RadioA, RadioB, RadioC, RadioD}));
    EXPECT_EQ(c.Status->text(), "4 radio(s), 1 needing an update");
    EXPECT_EQ(c.Model().headerData(M::rcNeedsUpdate, Qt::Horizontal).toString(), "Needs update");

    // A: its update, and the later readout as its last reading.
    EXPECT_EQ(c.Cell(0, M::rcFirmware), "Release 7, \"field\"");
    EXPECT_EQ(c.Cell(0, M::rcSetSha256), QString(12, 'a'));
    EXPECT_TRUE(c.Cell(0, M::rcSetSha256, Qt::ToolTipRole).contains(QString(64, 'a')));
    EXPECT_EQ(c.Cell(0, M::rcVersionsAfter), "controller 7.2.0, DSP 3.4.5, boot 2.0");
    const QString versions = c.Cell(0, M::rcVersionsAfter, Qt::ToolTipRole);
    for (const char* line : {"7.2.0", "1.2", RadioA, "Not Applicable"})
        EXPECT_TRUE(versions.contains(line)) << line << " in " << versions.toStdString();
    EXPECT_EQ(c.Cell(0, M::rcUpdatedAtStation), "Bench 1");
    EXPECT_EQ(c.Cell(0, M::rcTechnician), "ana");
    EXPECT_EQ(c.Cell(0, M::rcReadAtStation), "Bench 2");
    EXPECT_GT(c.Cell(0, M::rcReadAt), c.Cell(0, M::rcUpdatedAt)) << "the readout came later";
    EXPECT_EQ(c.Cell(0, M::rcNeedsUpdate), "");

    // B needs its update again, and shows it by icon, wash and word.
    const QString needs = c.Cell(1, M::rcNeedsUpdate);
    EXPECT_TRUE(needs.startsWith("yes: transfer-failed at Bench 3, ")) << needs.toStdString();
    EXPECT_EQ(c.Cell(1, M::rcUpdatedAtStation), "Bench 1") << "the last success, not the failure";
    EXPECT_EQ(c.Cell(1, M::rcReadAtStation), "Bench 3");
    for (int column : {int(M::rcSerialNumber), int(M::rcNeedsUpdate)}) {
        EXPECT_FALSE(c.Model().index(1, column).data(Qt::DecorationRole).value<QIcon>().isNull());
        EXPECT_TRUE(c.Model().index(0, column).data(Qt::DecorationRole).isNull());
    }
    EXPECT_TRUE(c.Model().index(1, M::rcFirmware).data(Qt::BackgroundRole).canConvert<QBrush>());
    EXPECT_TRUE(c.Model().index(0, M::rcFirmware).data(Qt::BackgroundRole).isNull());
    EXPECT_TRUE(c.Cell(1, M::rcNeedsUpdate, Qt::ToolTipRole).contains("Update stopped."))
        << "the result's text";

    // C was only read; D's update never began its download.
    EXPECT_EQ(c.Cell(2, M::rcFirmware), "");
    EXPECT_EQ(c.Cell(2, M::rcReadAtStation), "Bench 2");
    EXPECT_EQ(c.Cell(3, M::rcNeedsUpdate), "");

    struct TCase {
        const char* Name;
        QString Serial;
        bool NeedsUpdateOnly;
        std::vector<QString> Shown;
    };
    const TCase cases[] = {
        {"needs update only", "", true, {RadioB}},
        {"a part, undashed, lower case", "000000000c", false, {RadioC}},
        {"a part every radio has", "0A-00", false, {RadioA, RadioB, RadioC, RadioD}},
        {"a part and needs update", "0a-00", true, {RadioB}},
        {"no such radio", "FF-FF", false, {}},
    };
    for (const TCase& row : cases) {
        SCOPED_TRACE(row.Name);
        c.Filter->setText(row.Serial);
        c.NeedsUpdateOnly->setChecked(row.NeedsUpdateOnly);
        c.EndPause();
        ASSERT_TRUE(Settle(dialog));
        EXPECT_EQ(c.Serials(), row.Shown);
    }
}

// Answers to a filter the operator has since changed never reach the table:
// thousands of radios stream in batches while the filter changes under them.
TEST(RadiosDialog, ANewFilterDropsTheRadiosOfTheOldOneStillComing) {
    QTemporaryDir dir;
    THistoryStore store(dir.filePath("history.sqlite"));
    constexpr int Radios = 3000;
    const auto serial = [](int n) {
        return QString("0B-00-00-00-00-00-%1-%2")
            .arg(n / 256, 2, 16, QLatin1Char('0'))
            .arg(n % 256, 2, 16, QLatin1Char('0'))
            .toUpper()
            .toStdString();
    };
    for (int n = 0; n < Radios; ++n)
        RecordSession(store, At(serial(n), 1, soSuccess, "Bench 1"));
    ASSERT_TRUE(store.Flush(std::chrono::seconds(60)));

    TRadiosDialog dialog(store.FilePath(), QString());
    dialog.show();
    const TRadiosControls c(dialog);
    ASSERT_TRUE(c.Found());
    ASSERT_TRUE(Settle(dialog));
    EXPECT_EQ(c.Model().rowCount(), Radios) << "every batch, once";
    EXPECT_EQ(c.Status->text(), QString("%1 radio(s)").arg(Radios));

    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        // Every radio again, and before a row of it can arrive, one radio.
        c.Filter->clear();
        c.EndPause();
        QTest::qWait(round * 20);
        c.Filter->setText(QString::fromStdString(serial(1234 + round)));
        c.EndPause();
        ASSERT_TRUE(Settle(dialog));
        EXPECT_EQ(c.Serials(),
                  (std::vector<QString>{QString::fromStdString(serial(1234 + round))}));
        EXPECT_EQ(c.Status->text(), "1 radio(s)");
    }
}

TEST(RadiosDialogDepot, TheDepotKnowsEveryStationsRadios) {
    TPostgresServer server;
    ASSERT_EQ(server.Problem(), "") << "the test's PostgreSQL server";
    QTemporaryDir dir;
    THistoryStore here(dir.filePath("here.sqlite"));
    RecordSession(here, At(RadioC, 1, soSuccess, "Here"));
    ASSERT_TRUE(here.Flush());
    {
        THistoryStore benchA(dir.filePath("a.sqlite"), server.Uri("technician"),
                             THistoryStore::huRecord, "Bench A");
        THistoryStore benchB(dir.filePath("b.sqlite"), server.Uri("station_b"),
                             THistoryStore::huRecord, "Bench B");
        RecordSession(benchA, At(RadioA, 20, soSuccess, "Bench A"));
        RecordSession(benchA, At(RadioB, 20, soSuccess, "Bench A"));
        ASSERT_TRUE(benchA.Flush());
        // B's later update at the other bench was cut off by its cable.
        RecordSession(benchB, At(RadioB, 2, soCableLost, "Bench B"));
        ASSERT_TRUE(benchB.Flush());
    }

    TRadiosDialog dialog(here.FilePath(), server.Uri());
    dialog.show();
    ASSERT_TRUE(Settle(dialog));
    const TRadiosControls c(dialog);
    ASSERT_TRUE(c.Found());
    EXPECT_EQ(c.Serials(), (std::vector<QString>{RadioC}));

    c.Source->SetOrigin(hoDepot);
    ASSERT_TRUE(Settle(dialog));
    EXPECT_EQ(c.Serials(), (std::vector<QString>{RadioA, RadioB}));
    EXPECT_TRUE(
        c.Cell(1, TRadiosTableModel::rcNeedsUpdate).startsWith("yes: cable-lost at Bench B"))
        << c.Cell(1, TRadiosTableModel::rcNeedsUpdate).toStdString();
    EXPECT_EQ(c.Cell(1, TRadiosTableModel::rcUpdatedAtStation), "Bench A");
    EXPECT_EQ(c.Status->text(), "2 radio(s), 1 needing an update");

    c.NeedsUpdateOnly->setChecked(true);
    ASSERT_TRUE(Settle(dialog));
    EXPECT_EQ(c.Serials(), (std::vector<QString>{RadioB}));
}

TEST(RadiosDialogDepot, ADepotThatCannotBeUsedSaysWhy) {
    QTemporaryDir dir;
    TRadiosDialog dialog(dir.filePath("none.sqlite"),
                         "postgresql://technician:secret@127.0.0.1:1/depot");
    dialog.show();
    ASSERT_TRUE(Settle(dialog));
    const TRadiosControls c(dialog);
    ASSERT_TRUE(c.Found());
    EXPECT_EQ(c.Model().rowCount(), 0);
    EXPECT_EQ(c.Status->text(), "0 radio(s)") << "a file not made yet holds no radio";

    c.Source->SetOrigin(hoDepot);
    ASSERT_TRUE(Settle(dialog));
    const QString status = c.Status->text();
    EXPECT_TRUE(status.contains("password")) << status.toStdString();
    EXPECT_FALSE(status.contains("secret")) << status.toStdString();
}

} // namespace
