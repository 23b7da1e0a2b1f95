#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

#include "tests/support/FirmwareSet.h"
#include "tests/window/FormFixture.h"

namespace {

using TMainForm = TFormFixture;

TEST_F(TMainForm, StartsWithTheDesignedControlsAndTheSampleRecord) {
    WriteAttributes(SampleAttributes());
    auto form = MakeForm();
    const auto& f = *form;

    EXPECT_TRUE(Boxes.empty());
    EXPECT_EQ(f.windowTitle(), "Brantwick — unidentified set");
    EXPECT_EQ(f.m_FileToolButton->text(), "&File");
    EXPECT_EQ(f.m_HelpToolButton->text(), "&Help");
    EXPECT_EQ(f.m_FileToolButton->menu(), f.m_FileMenu);
    EXPECT_EQ(f.m_HelpToolButton->menu(), f.m_HelpMenu);
    EXPECT_EQ(f.m_FileMenu->actions(), QList<QAction*>{f.m_FileExitMenuItem});
    EXPECT_EQ(f.m_HelpMenu->actions(),
              (QList<QAction*>{f.m_HelpShowUpdateLogMenuItem, f.m_HelpUpdateHistoryMenuItem,
                               f.m_HelpAboutMenuItem}));
    EXPECT_EQ(f.m_FileExitMenuItem->text(), "E&xit");
    EXPECT_EQ(f.m_HelpAboutMenuItem->text(), "&About");

    EXPECT_EQ(f.m_NameLabel->text(), "Name: Brantwick");
    EXPECT_EQ(f.m_ToggleVersionInfoSpeedButton->text(), ">>");
    EXPECT_EQ(f.m_ToggleVersionInfoSpeedButton->toolTip(), "Toggle Version Info");
    EXPECT_TRUE(f.m_ToggleVersionInfoSpeedButton->font().bold());

    EXPECT_EQ(f.m_TargetInformationGroupBox->title(), "Intended Target Radio");
    EXPECT_EQ(f.m_TargetSeriesLabel->text(), "8200");
    EXPECT_EQ(f.m_TargetUpgradeTypeLabel->text(), "Application_Boot");
    EXPECT_EQ(f.m_TargetPlatformLabel->text(), "Power PC");
    EXPECT_EQ(f.m_TargetSeriesBranchLabel->text(), "NonTPX");
    EXPECT_EQ(f.m_CodeUpdateGroupBox->title(), "Transfer");
    EXPECT_EQ(f.m_StatusLabel->text(), "Idle");
    EXPECT_EQ(f.m_ProgressBar->minimum(), 0);
    EXPECT_EQ(f.m_ProgressBar->maximum(), 100);
    EXPECT_EQ(f.m_ProgressBar->value(), 0);
    EXPECT_EQ(f.m_StartButton->text(), "&Start");

    EXPECT_EQ(f.m_TargetVersionInfoGroupBox->title(), "Target Radio Version Information");
    EXPECT_EQ(f.HWControllerVersionHeadingLabel->text(), "HC08 Software Version:");
    for (QLabel* value :
         {f.FileVersionLabel, f.DSPVersionLabel, f.HWControllerVersionLabel, f.HWRevisionLabel,
          f.SerialNumberLabel, f.BootLoadVersionLabel, f.TPXVersionLabel})
        EXPECT_EQ(value->text(), "<Blank>");
    EXPECT_EQ(f.m_RetrieveVersionInfoButton->text(), "&Retrieve");

    ASSERT_EQ(f.m_ComportComboBox->count(), PortCount);
    for (int i = 0; i < PortCount; ++i)
        EXPECT_EQ(f.m_ComportComboBox->itemText(i), QString("COM %1").arg(i + 1));
    EXPECT_EQ(f.m_ComportComboBox->currentIndex(), 0);

    EXPECT_FALSE(f.m_VersionInfoShown);
    EXPECT_FALSE(f.m_UpdateInProgress);
    EXPECT_EQ(f.Session().IntendedRadio(), 4);
    EXPECT_EQ(f.Session().Link().Active, 0);
    EXPECT_EQ(f.Session().Link().WatchdogHandle, NoWatchdog);
    EXPECT_EQ(f.Session().Link().Port, nullptr);
    EXPECT_EQ(f.frameGeometry().width(), f.m_TargetVersionInfoGroupBox->x() + 5);
}

TEST_F(TMainForm, ShowsOnlyTheDesignedControls) {
    WriteAttributes(SampleAttributes());
    auto form = MakeForm();
    const auto& f = *form;
    struct TRow {
        const char* name;
        QWidget* control;
        bool shown;
    };
    const TRow rows[] = {
        {"name label", f.m_NameLabel, true},
        {"toggle button", f.m_ToggleVersionInfoSpeedButton, true},
        {"series", f.m_TargetSeriesLabel, true},
        {"upgrade type", f.m_TargetUpgradeTypeLabel, true},
        {"platform heading", f.m_TargetPlatformHeadingLabel, false},
        {"platform", f.m_TargetPlatformLabel, false},
        {"branch heading", f.m_TargetSeriesBranchHeadingLabel, false},
        {"branch", f.m_TargetSeriesBranchLabel, false},
        {"port list", f.m_ComportComboBox, true},
        {"status", f.m_StatusLabel, true},
        {"progress bar", f.m_ProgressBar, true},
        {"start", f.m_StartButton, true},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.control->isVisibleTo(form.get()), row.shown);
    }
    EXPECT_FALSE(f.m_TargetVersionInfoGroupBox->isVisibleTo(form.get()));
}

TEST_F(TMainForm, OffersApplicationOrBootOnlyForACombinedSet) {
    struct TRow {
        const char* name;
        uint8_t upgradeType;
        bool choiceShown;
    };
    const TRow rows[] = {
        {"application", utApplication, false},
        {"boot", utBoot, false},
        {"dsp", utDsp, false},
        {"application and boot", utApplicationBoot, true},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        TImageAttributes record = SampleAttributes();
        record.UpgradeType = row.upgradeType;
        WriteAttributes(record);
        auto form = MakeForm();
        EXPECT_EQ(form->m_UpgradeTypeLabel->isVisibleTo(form.get()), row.choiceShown);
        EXPECT_EQ(form->m_ApplicationRadioButton->isVisibleTo(form.get()), row.choiceShown);
        EXPECT_EQ(form->m_BootRadioButton->isVisibleTo(form.get()), row.choiceShown);
        EXPECT_TRUE(form->m_ApplicationRadioButton->isChecked());
        EXPECT_FALSE(form->m_BootRadioButton->isChecked());
    }
}

TEST_F(TMainForm, NamesTheExecutableUpToItsFirstDot) {
    struct TRow {
        const char* name;
        const char* path;
        const char* label;
    };
    const TRow rows[] = {
        {"one dot", "/opt/brantwick/Brantwick.exe", "Name: Brantwick"},
        {"two dots", "/home/tech/radio.v2.exe", "Name: radio"},
        {"no dot", "/usr/bin/brantwick", "Name: brantwick"},
        {"dot in a directory only", "/opt/tool.d/brantwick", "Name: brantwick"},
    };
    WriteAttributes(SampleAttributes());
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(MakeForm(row.path)->m_NameLabel->text(), row.label);
    }
}

TEST_F(TMainForm, ToggleWidensByThePanelAndCollapsesToItsLeftEdge) {
    WriteAttributes(SampleAttributes());
    auto form = MakeForm();
    const int panelLeft = form->m_TargetVersionInfoGroupBox->x();
    const int panelWidth = form->m_TargetVersionInfoGroupBox->width();
    ASSERT_EQ(form->frameGeometry().width(), panelLeft + 5);

    form->m_ToggleVersionInfoSpeedButton->click();
    EXPECT_EQ(form->frameGeometry().width(), panelLeft + 5 + panelWidth + 5);
    EXPECT_EQ(form->m_ToggleVersionInfoSpeedButton->text(), "<<");
    EXPECT_TRUE(form->m_VersionInfoShown);
    EXPECT_TRUE(form->m_TargetVersionInfoGroupBox->isVisibleTo(form.get()));
    EXPECT_LE(form->m_TargetVersionInfoGroupBox->geometry().right(), form->width());

    form->m_ToggleVersionInfoSpeedButton->click();
    EXPECT_EQ(form->frameGeometry().width(), panelLeft + 5);
    EXPECT_EQ(form->m_ToggleVersionInfoSpeedButton->text(), ">>");
    EXPECT_FALSE(form->m_VersionInfoShown);
    EXPECT_FALSE(form->m_TargetVersionInfoGroupBox->isVisibleTo(form.get()));
}

TEST_F(TMainForm, AttributeRecordsThatCannotBeShownAsStored) {
    struct TRow {
        const char* name;
        bool missing;
        std::vector<uint8_t> bytes;
        size_t boxes;
        const char* series;
        const char* platform;
        const char* branch;
        const char* upgradeType;
        RadioType radioType;
    };
    // Series 1 on ARM, cut off before the branch.
    std::vector<uint8_t> shortRecord(26, 0);
    shortRecord[24] = 1;
    shortRecord[25] = 0;
    std::vector<uint8_t> outOfRange(28, 0);
    outOfRange[24] = 2;
    outOfRange[25] = 2;
    outOfRange[26] = 5;
    outOfRange[27] = 4;
    const TRow rows[] = {
        {"missing: design captions", true, {}, 1, "8200", "Power PC", "Non TPX", "Application", 4},
        {"short: read as far as it reaches", false, shortRecord, 0, "8400", "ARM", "",
         "Application", 1},
        {"indexes past the name tables", false, outOfRange, 0, "Unknown (2)", "Unknown (2)",
         "Unknown (5)", "Unknown (4)", UnknownRadioType},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        Boxes.clear();
        QFile::remove(m_Dir.filePath("firmware/RESOURCEATTRIBUTES_"));
        if (!row.missing)
            WriteAttributeBytes(row.bytes);
        auto form = MakeForm();
        ASSERT_EQ(Boxes.size(), row.boxes);
        if (row.boxes) {
            EXPECT_EQ(Boxes[0].text, "Could not read embedded file attributes.");
            EXPECT_EQ(Boxes[0].caption, "Embedded Files");
            EXPECT_EQ(Boxes[0].icon, QMessageBox::Critical);
            EXPECT_EQ(Boxes[0].buttons, QMessageBox::Ok);
            EXPECT_EQ(form->Session().Attributes().AppCodeParts, 0);
        }
        EXPECT_EQ(form->m_TargetSeriesLabel->text(), row.series);
        EXPECT_EQ(form->m_TargetPlatformLabel->text(), row.platform);
        EXPECT_EQ(form->m_TargetSeriesBranchLabel->text(), row.branch);
        EXPECT_EQ(form->m_TargetUpgradeTypeLabel->text(), row.upgradeType);
        EXPECT_EQ(form->Session().IntendedRadio(), row.radioType);
        EXPECT_FALSE(form->m_ApplicationRadioButton->isVisibleTo(form.get()));
        // The window is complete all the same.
        EXPECT_EQ(form->m_ComportComboBox->count(), PortCount);
    }
}

TEST_F(TMainForm, BusyAndIdleStatesLeaveStatusAndProgressAlone) {
    WriteAttributes(SampleAttributes());
    auto form = MakeForm();
    form->Observer().ShowStep({tsNote, Text(otVerbatim, {"Download finished."})});
    form->Observer().SetProgressRange(0, 40);
    form->Observer().SetProgressPosition(40);

    form->EnterBusyState();
    EXPECT_EQ(form->m_StartButton->text(), "&Stop");
    EXPECT_FALSE(form->m_ComportComboBox->isEnabled());
    EXPECT_FALSE(form->m_RetrieveVersionInfoButton->isEnabled());
    EXPECT_TRUE(form->m_StartButton->isEnabled());
    EXPECT_TRUE(form->m_ToggleVersionInfoSpeedButton->isEnabled());
    EXPECT_TRUE(form->m_UpdateInProgress);

    form->EnterIdleState();
    EXPECT_EQ(form->m_StartButton->text(), "&Start");
    EXPECT_TRUE(form->m_ComportComboBox->isEnabled());
    EXPECT_TRUE(form->m_RetrieveVersionInfoButton->isEnabled());
    EXPECT_FALSE(form->m_UpdateInProgress);

    EXPECT_EQ(form->m_StatusLabel->text(), "Download finished.");
    EXPECT_EQ(form->m_ProgressBar->maximum(), 40);
    EXPECT_EQ(form->m_ProgressBar->value(), 40);
}

TEST_F(TMainForm, RadioButtonsKeepExactlyOneSelected) {
    WriteAttributes(SampleAttributes());
    auto form = MakeForm();
    form->m_BootRadioButton->click();
    EXPECT_TRUE(form->m_BootRadioButton->isChecked());
    EXPECT_FALSE(form->m_ApplicationRadioButton->isChecked());
    form->m_ApplicationRadioButton->click();
    EXPECT_TRUE(form->m_ApplicationRadioButton->isChecked());
    EXPECT_FALSE(form->m_BootRadioButton->isChecked());
}

// The title and About name the set by its label and by the digest computed
// from its bytes, never by a digest it merely claims.
TEST_F(TMainForm, AboutNamesTheProgramItsVersionAndTheFirmwareSet) {
    const std::string set = m_Dir.filePath("firmware").toStdString();
    ASSERT_TRUE(WriteFirmwareSet(set, ShortPauseAttributes(utApplication), TTestImages{}));
    const std::string real = IdentifySet(*MakeDirectoryResourceStore(set)).SetSha256;
    const QString digest = QString::fromStdString(real.substr(0, 12));
    const std::string claimed(64, 'a');
    struct Row {
        const char* name;
        std::string identity; // nothing: the set has none
        QString title;
        QString setLine;
    };
    const Row rows[] = {
        {"set without identity", "", "Brantwick — SHA-256 " + digest,
         "Firmware set: SHA-256 " + digest},
        {"unlabelled set", "set " + real + "\n", "Brantwick — SHA-256 " + digest,
         "Firmware set: SHA-256 " + digest},
        {"labelled set", "label Release 7\nset " + real + "\n", "Brantwick — Release 7",
         "Firmware set: Release 7 (SHA-256 " + digest + ")"},
        {"a digest the set does not bear out", "label Release 7\nset " + claimed + "\n",
         "Brantwick — Release 7", "Firmware set: Release 7 (SHA-256 " + digest + ")"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Boxes.clear();
        QFile file(m_Dir.filePath("firmware/FIRMWAREIDENTITY_"));
        file.remove();
        if (!row.identity.empty()) {
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(row.identity.data(), qsizetype(row.identity.size()));
            file.close();
        }
        auto form = MakeForm();
        EXPECT_EQ(form->windowTitle(), row.title);
        form->m_HelpAboutMenuItem->trigger();
        ASSERT_EQ(Boxes.size(), 1u);
        EXPECT_EQ(Boxes[0].caption, "About");
        EXPECT_EQ(Boxes[0].icon, QMessageBox::Information);
        EXPECT_EQ(Boxes[0].buttons, QMessageBox::Ok);
        EXPECT_EQ(Boxes[0].text, "Brantwick\nVersion " BRANTWICK_VERSION "\n" + row.setLine);
    }
}

TEST_F(TMainForm, ExitClosesTheWindowWhileIdle) {
    WriteAttributes(SampleAttributes());
    auto form = MakeForm();
    form->show();
    ASSERT_TRUE(form->isVisible());
    form->m_FileExitMenuItem->trigger();
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(Boxes.empty());
}

TEST_F(TMainForm, PortTimerTriggerEndsOnlyAQuietWait) {
    WriteAttributes(SampleAttributes());
    auto form = MakeForm();
    ASSERT_TRUE(Port.OnTriggerTimer);
    for (const bool idle : {false, true}) {
        SCOPED_TRACE(idle ? "line quiet" : "bytes arriving");
        form->Session().Link().Active = 1;
        form->Session().Link().Idle = idle;
        Port.OnTriggerTimer(1);
        EXPECT_EQ(form->Session().Link().Active, idle ? 0 : 1);
    }
}

} // namespace
