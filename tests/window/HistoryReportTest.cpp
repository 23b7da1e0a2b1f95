// History → Update History's customer report and what its export says,
// offscreen, over a store of the test's own.
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>

#include "history/HistoryStore.h"
#include "qt/Translations.h"
#include "tests/support/HistoryRecords.h"
#include "tests/support/HistoryViews.h"
#include "tests/support/PdfText.h"
#include "tests/support/PostgresServer.h"
#include "window/HistoryDialog.h"
#include "window/HistoryReportAction.h"
#include "window/HistorySourceBox.h"
#include "window/HistoryTableModel.h"

namespace {

const char SerialA[] = "0A-00-FF-10-01-02-03-04";
const char SerialB[] = "0B-11-22-33-44-55-66-77";
// Stands for a radio with no update in this station's store: one test gives it a readout alone,
// another records it through a different station's store.
const char SerialC[] = "0C-11-22-33-44-55-66-88";

// One message the report action told, kept with its problem flag so that a test can tell a refusal
// from a success without parsing the text.
struct TTold {
    QString Text;
    bool Problem = false;
};

// gtest builds a new fixture for each test, so records, messages and paths do not carry over
// between tests. Within one test they pile up, and the loops clear the message lists by hand.
class HistoryReport : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(Dir.isValid());
        Store = std::make_unique<THistoryStore>(Dir.filePath("history.sqlite"));
    }

    // `label` names the record in the table and the report; the newest last.
    void Make(const char* serial, TSessionKind kind, const std::string& label) {
        TSessionRecord record = SampleHistoryRecord(serial);
        // Start times are reckoned from a fixed hour, not from the clock: the first record starts
        // at minute 1, the fourth at minute 4. Each call thus gives a later start than the one
        // before, which decides which update is the latest.
        record.StartedAt = std::chrono::system_clock::time_point(std::chrono::hours(490000)) +
                           std::chrono::minutes(++m_Made);
        // Fifty seconds is less than the minute between two starts, so the records of one test do
        // not overlap.
        record.EndedAt = record.StartedAt + std::chrono::seconds(50);
        record.Kind = kind;
        record.Firmware.Label = label;
        Store->Began(record);
        Store->Ended(record);
        // The records have to be in the store before a dialog reads it. A failure here returns
        // from Make alone; the test itself goes on.
        ASSERT_TRUE(Store->Flush());
    }

    // The dialog's report, answered by the test: the file it is asked for,
    // and what it tells.
    THistoryReportAction* Answer(THistoryDialog& dialog) {
        auto* action = dialog.findChild<THistoryReportAction*>();
        // ASSERT_NE returns without a value and would not compile in a function that returns a
        // pointer. A missing action is therefore reported here and handed back as null, for the
        // caller to assert on.
        EXPECT_NE(action, nullptr);
        if (!action)
            return nullptr;
        // ReportPath is read when the file is asked for, not when the answer is installed, so a
        // test may set it after calling Answer. Both answers hold the fixture's this pointer; the
        // fixture outlives the dialogs, which are locals of the tests.
        action->SetChooseFile([this](QWidget*, const QString& suggested) {
            Suggested.push_back(suggested);
            return ReportPath;
        });
        action->SetTell([this](QWidget*, const QString& text, bool problem) {
            Told.push_back({text, problem});
        });
        return action;
    }

    // The row of the record labelled `label` made the table's current one.
    static void Select(THistoryDialog& dialog, const char* label) {
        auto* table = dialog.findChild<QTableView*>("historyTable");
        ASSERT_NE(table, nullptr);
        const QAbstractItemModel& model = *table->model();
        // The first row with exactly this label wins, so a label a test selects by must be unique
        // in the table.
        for (int row = 0; row < model.rowCount(); ++row) {
            if (model.index(row, THistoryTableModel::hcFirmware).data().toString() == label) {
                table->setCurrentIndex(model.index(row, 0));
                return;
            }
        }
        // This failure does not stop the test, which goes on with whatever row was current before.
        ADD_FAILURE() << "no row labelled " << label;
    }

    // Looked up by object name, since the caption changes with the language. Gives null when there
    // is no such button, so callers assert first.
    static QPushButton* ReportButton(THistoryDialog& dialog) {
        return dialog.findChild<QPushButton*>("customerReport");
    }

    QTemporaryDir Dir;
    // Declared after Dir and so destroyed before it: the store is gone by the time its directory
    // is removed.
    std::unique_ptr<THistoryStore> Store;
    QString ReportPath;
    std::vector<QString> Suggested;
    std::vector<TTold> Told;

  private:
    int m_Made = 0;
};

// Of the four records the report must take the third: Release 6 is older, the other release
// belongs to SerialB, and SerialA's newest record is a readout.
TEST_F(HistoryReport, IsOfTheSelectedRadiosLatestUpdateAndSaysWhereItWent) {
    Make(SerialA, skUpdate, "Release 6");
    Make(SerialB, skUpdate, "Other radio's release");
    Make(SerialA, skUpdate, "Release 7");
    Make(SerialA, skReadout, "Readout set");

    const struct {
        const char* Language;
        const char* Button;
        // %1 stands for the radio's serial, %2 for the path of the report.
        QString Said;
        const char* Title;
    } languages[] = {
        {"C", "C&ustomer report...", "Wrote the report on the latest update of %1 to %2.",
         "Firmware Update Report"},
        {"de_DE", "K&undenbericht...",
         "Der Bericht über das letzte Update von %1 wurde nach %2 geschrieben.",
         "Bericht zum Firmware-Update"},
    };
    for (const auto& language : languages) {
        SCOPED_TRACE(language.Language);
        // Declared before the dialog, so the language is in place while the dialog builds its
        // texts and stays until the dialog is destroyed.
        const TTranslations translations(language.Language);
        THistoryDialog dialog(*Store, QString(),
                              [](QWidget*, const QString&) { return QString(); });
        dialog.show();
        ASSERT_TRUE(Settle(dialog));
        QPushButton* button = ReportButton(dialog);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text(), language.Button);
        ASSERT_NE(Answer(dialog), nullptr);
        // The lists belong to the fixture and would still hold the first language's entries in the
        // second round, where exactly one of each is expected.
        Told.clear();
        Suggested.clear();
        // The radio's newest record is a readout: the report is still of an update.
        Select(dialog, "Readout set");
        // Each language writes its own file, report-C.pdf and report-de_DE.pdf, so the second
        // round cannot pass on text left by the first.
        ReportPath = Dir.filePath(QString("report-%1.pdf").arg(language.Language));
        button->click();

        // No event loop runs between the click and this check: the report must be written and told
        // of before click() returns.
        ASSERT_EQ(Told.size(), 1u);
        EXPECT_FALSE(Told[0].Problem);
        EXPECT_EQ(Told[0].Text, language.Said.arg(SerialA, ReportPath));
        ASSERT_EQ(Suggested.size(), 1u);
        // The suggested name lies in the home directory and carries the serial, yet the file goes
        // to the path the chooser returned.
        EXPECT_TRUE(Suggested[0].startsWith(QDir::homePath() + "/")) << Suggested[0].toStdString();
        EXPECT_TRUE(Suggested[0].contains(SerialA)) << Suggested[0].toStdString();
        const std::string text = PdfText(ReportPath.toStdString());
        for (const char* present : {language.Title, "Release 7", SerialA})
            EXPECT_NE(text.find(present), std::string::npos) << present << "\n" << text;
        for (const char* absent : {"Release 6", "Readout set", "Other radio"})
            EXPECT_EQ(text.find(absent), std::string::npos) << absent;
    }
}

TEST_F(HistoryReport, SaysWhyNothingWasWritten) {
    Make(SerialA, skUpdate, "Release 7");
    Make(SerialC, skReadout, "Readout set");
    THistoryDialog dialog(*Store, QString(), [](QWidget*, const QString&) { return QString(); });
    dialog.show();
    ASSERT_TRUE(Settle(dialog));
    QPushButton* button = ReportButton(dialog);
    ASSERT_NE(button, nullptr);
    ASSERT_NE(Answer(dialog), nullptr);
    // Opening a FIFO for writing normally blocks until someone reads from it, so an action that
    // simply opened this path would hang the test instead of telling the problem.
    const QString fifo = Dir.filePath("fifo.pdf");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    const struct {
        const char* Case;
        const char* Label;           // of the selected row; null: none selected
        QString Path;                // "" cancels
        // 0 where the action must give up before asking, 1 where it gets as far as the chooser.
        size_t Asked;                // for a file
        std::optional<QString> Said; // none: nothing told
    } rows[] = {
        {"nothing selected", nullptr, Dir.filePath("r.pdf"), 0,
         "Select a record of the radio whose report you want."},
        {"a radio with readouts only", "Readout set", Dir.filePath("r.pdf"), 0,
         QString("No update of the radio %1 is recorded in this station's update history")
             .arg(SerialC)},
        {"cancelled", "Release 7", "", 1, std::nullopt},
        {"a FIFO", "Release 7", fifo, 1, fifo + ": not a regular file (a FIFO)"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Case);
        Told.clear();
        Suggested.clear();
        // A null label leaves the current row as it is. The row that needs no selection therefore
        // has to stay first, before any Select on this shared dialog.
        if (row.Label)
            Select(dialog, row.Label);
        ReportPath = row.Path;
        button->click();
        EXPECT_EQ(Suggested.size(), row.Asked);
        // Cancelling must stay silent, while each refusal is told exactly once. The check is fatal
        // because Told[0] is read next.
        ASSERT_EQ(Told.size(), row.Said ? 1u : 0u);
        if (row.Said) {
            EXPECT_TRUE(Told[0].Problem);
            EXPECT_EQ(Told[0].Text, *row.Said);
        }
        // QDir::Files without QDir::System leaves out FIFOs, so fifo.pdf does not appear in the
        // list and any name in it would be a report written by mistake.
        EXPECT_EQ(QDir(Dir.path()).entryList({"*.pdf"}, QDir::Files), QStringList());
    }
}

// The 1204 records of SerialA and the one of SerialB make 1205, enough to need a thousands
// separator, which differs by language. The filter on SerialB leaves one record and so checks the
// singular.
TEST_F(HistoryReport, ExportSaysHowManyRecordsItWroteWhere) {
    TSessionRecord record = SampleHistoryRecord(SerialA);
    for (int i = 0; i < 1204; ++i) {
        Store->Began(record);
        Store->Ended(record);
    }
    // The bulk of the records gets an explicit 60 seconds instead of Flush's default.
    ASSERT_TRUE(Store->Flush(std::chrono::seconds(60)));
    Store->Began(SampleHistoryRecord(SerialB));
    Store->Ended(SampleHistoryRecord(SerialB));
    ASSERT_TRUE(Store->Flush());

    const struct {
        const char* Language;
        const char* Serial;
        QString Said;
    } rows[] = {
        {"C", "", "Wrote 1,205 records to %1."},
        {"C", SerialB, "Wrote 1 record to %1."},
        {"de_DE", "", "1.205 Einträge nach %1 geschrieben."},
        {"de_DE", SerialB, "1 Eintrag nach %1 geschrieben."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.Language) + " " + row.Serial);
        const TTranslations translations(row.Language);
        const QString path = Dir.filePath("history.csv");
        THistoryDialog dialog(*Store, QString(), [&](QWidget*, const QString&) { return path; });
        // This dialog is not shown; the test sets the filter and then loads the records itself.
        dialog.SetSerialFilter(row.Serial);
        dialog.Reload();
        // The spy is connected before the export starts, so the signal cannot slip by. wait()
        // counts only a signal that arrives while it waits, so ExportFinished has to come through
        // the event loop, after ExportCsv has returned.
        QSignalSpy finished(&dialog, &THistoryDialog::ExportFinished);
        ASSERT_TRUE(dialog.ExportCsv());
        ASSERT_TRUE(finished.wait(20000));
        EXPECT_EQ(dialog.findChild<QLabel*>("historyStatus")->text(), row.Said.arg(path));
    }
}

} // namespace

// With the depot chosen, the report is of the depot's latest update: a radio
// this station never saw has one there.
TEST_F(HistoryReport, FollowsTheSourceTheViewReads) {
    TPostgresServer server;
    ASSERT_EQ(server.Problem(), "") << "the test's PostgreSQL server";
    {
        // Plays another station, with its own SQLite file but the same server. It is flushed and
        // destroyed before the dialog opens, and the fixture's store never gets the record, so the
        // dialog can find it only through the server.
        THistoryStore elsewhere(Dir.filePath("other-station.sqlite"), server.Uri(),
                                THistoryStore::huRecord, "Bench 7");
        // The kind is left as the sample has it, and the report must take it for an update if this
        // test is to pass.
        TSessionRecord record = SampleHistoryRecord(SerialC);
        record.Station = "Bench 7";
        record.Firmware.Label = "Depot release";
        elsewhere.Began(record);
        elsewhere.Ended(record);
        ASSERT_TRUE(elsewhere.Flush());
    }
    THistoryDialog dialog(*Store, server.Uri("reader"),
                          [](QWidget*, const QString&) { return QString(); });
    dialog.show();
    auto* source = dialog.findChild<THistorySourceBox*>();
    ASSERT_NE(source, nullptr);
    // The source is switched before Settle, because Select needs the depot's rows in the table.
    source->SetOrigin(hoDepot);
    ASSERT_TRUE(Settle(dialog));
    THistoryReportAction* action = Answer(dialog);
    ASSERT_NE(action, nullptr);
    Select(dialog, "Depot release");
    ReportPath = Dir.filePath("depot-report.pdf");
    // Run is called directly, not through the button, for its result; on failure the last message
    // told explains why. The empty check guards back(), which is undefined on an empty vector.
    ASSERT_TRUE(action->Run()) << (Told.empty() ? QString() : Told.back().Text).toStdString();
    const std::string text = PdfText(ReportPath.toStdString());
    for (const char* field : {"Depot release", "Bench 7", SerialC})
        EXPECT_NE(text.find(field), std::string::npos) << field << "\n" << text;
}
