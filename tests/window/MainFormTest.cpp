/*
 * Builds the main window over a firmware directory that each test fills first, then checks what
 * the window shows and what it lets the technician use. The attribute record has to be written
 * before MakeForm, because the window's captions are expected to reflect it as soon as the form
 * exists. Controls hands out the form's widgets, and Boxes collects the message boxes that would
 * otherwise have to be answered. No update or readout is run: the tests pass session states to the
 * form through FrontEnd() and steps and progress through Observer(), then read the widgets back.
 */
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

#include "tests/support/FirmwareSet.h"
#include "tests/support/WindowControls.h"
#include "tests/window/FormFixture.h"

namespace {

using TMainForm = TFormFixture;

// The expected names come from the same name functions applied to the record that was written, so
// the test checks that each field reaches its own label, not how a name is spelled.
TEST_F(TMainForm, StartsIdleShowingTheSetsRecordAndEveryPort) {
    const TImageAttributes record = SampleAttributes();
    WriteAttributes(record);
    auto form = MakeForm();
    const TWindowControls c = Controls(*form);

    EXPECT_TRUE(Boxes.empty());
    // This test writes the attribute record but no identity and no images. A complete set without
    // an identity is named by its digest instead, as the About test shows.
    EXPECT_EQ(form->windowTitle(), "Brantwick — unidentified set");
    EXPECT_EQ(c.Series->text(), QString::fromStdString(SeriesName(record.Series)));
    EXPECT_EQ(c.UpgradeType->text(), QString::fromStdString(UpgradeTypeName(record.UpgradeType)));
    EXPECT_EQ(c.Platform->text(), QString::fromStdString(PlatformName(record.Platform)));
    EXPECT_EQ(c.Branch->text(), QString::fromStdString(BranchName(record.Branch)));

    // Nothing read and nothing sent yet.
    const TVersionLabelTexts nothingRead = FormatVersionLabels(std::vector<TVersionLine>{});
    // The expected texts are what FormatVersionLabels makes of an empty list, so the labels must
    // start out just as they would after a readout that returned no lines.
    for (const auto& [value, shown] :
         {std::pair{c.FileFormatVersion, nothingRead.FileFormatVersion},
          std::pair{c.DspSoftwareVersion, nothingRead.DspSoftwareVersion},
          std::pair{c.ControllerVersion, nothingRead.ControllerVersion},
          std::pair{c.HardwareRevision, nothingRead.HardwareRevision},
          std::pair{c.RadioSerialNumber, nothingRead.RadioSerialNumber},
          std::pair{c.BootLoadVersion, nothingRead.BootLoadVersion},
          std::pair{c.TpxVersion, nothingRead.TpxVersion}})
        EXPECT_EQ(value->text(), shown) << value->objectName().toStdString();
    // isVisibleTo asks whether the control would show if the form did. The form is not shown here,
    // so isVisible() would be false for every control and prove nothing.
    EXPECT_FALSE(c.VersionReading->isVisibleTo(form.get()));
    EXPECT_EQ(c.Progress->value(), c.Progress->minimum());
    EXPECT_FALSE(c.Progress->isTextVisible());
    // The casts give the list a single element type; a braced list of different widget pointers
    // has none that could be deduced.
    for (QWidget* usable : {static_cast<QWidget*>(c.Start), static_cast<QWidget*>(c.Retrieve),
                            static_cast<QWidget*>(c.PortList), static_cast<QWidget*>(c.Application),
                            static_cast<QWidget*>(c.Boot)})
        EXPECT_TRUE(usable->isEnabled()) << usable->objectName().toStdString();

    // Every port by its COM number, COM 1 chosen while nothing was chosen before.
    ASSERT_EQ(c.PortList->count(), PortCount);
    // A row for each of the numbers 1 to PortCount, together with the count checked above, leaves
    // no room for a port listed without its number.
    for (int n = 1; n <= PortCount; ++n)
        EXPECT_GE(form->Ports().RowOfComNumber(n), 0) << n;
    EXPECT_EQ(form->Ports().SelectedComNumber(), 1);

    EXPECT_FALSE(form->IsVersionPanelShown());
    EXPECT_EQ(form->Session().State(), ssIdle);
    EXPECT_EQ(form->Session().IntendedRadio(), 4);
    // At rest the link waits for nothing, has no watchdog and holds no port.
    EXPECT_EQ(form->Session().Link().Active, 0);
    EXPECT_EQ(form->Session().Link().WatchdogHandle, NoWatchdog);
    EXPECT_EQ(form->Session().Link().Port, nullptr);
    // Collapsed, the window ends 5 pixels past the left edge of the hidden panel: a panel at x 300
    // would give a frame 305 wide.
    EXPECT_EQ(form->frameGeometry().width(), c.VersionPanel->x() + 5);
}

// File holds Check Port and Exit; History the records and the radios; Help the update log
// and About, in that order; the menus' buttons in the bar in theirs.
TEST_F(TMainForm, MenusHoldTheirCommands) {
    WriteAttributes(SampleAttributes());
    auto form = MakeForm();
    const TWindowControls c = Controls(*form);
    // Fatal, because the checks that follow read the actions through these menu pointers.
    for (QToolButton* button :
         {c.FileMenuButton, c.ViewMenuButton, c.HistoryMenuButton, c.HelpMenuButton})
        ASSERT_NE(button->menu(), nullptr) << button->objectName().toStdString();
    // Comparing whole lists of action pointers checks the commands, their number and their order
    // at once, so adding or moving a menu command means changing the list here.
    EXPECT_EQ(c.FileMenuButton->menu()->actions(),
              (QList<QAction*>{FindControl<QAction>(*form, ControlName::CheckPortCommand), c.Exit}));
    EXPECT_EQ(c.ViewMenuButton->menu()->actions(), QList<QAction*>{c.Bench});
    EXPECT_EQ(c.HistoryMenuButton->menu()->actions(), (QList<QAction*>{c.UpdateHistory, c.Radios}));
    EXPECT_EQ(c.HelpMenuButton->menu()->actions(), (QList<QAction*>{c.ShowUpdateLog, c.About}));
    EXPECT_EQ(c.HistoryMenuButton->text(), "Hi&story");
    EXPECT_EQ(c.Radios->text(), "&Radios...");
    // Positions are mapped to the screen, so they compare correctly even for buttons with
    // different parents.
    const auto left = [](QWidget* button) { return button->mapToGlobal(QPoint()).x(); };
    EXPECT_LT(left(c.ViewMenuButton), left(c.HistoryMenuButton));
    EXPECT_LT(left(c.HistoryMenuButton), left(c.HelpMenuButton));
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
    // Platform and branch, with their headings, exist but stay hidden. Their labels are filled in
    // all the same, and other tests read the texts from them.
    const TRow rows[] = {
        {"program name", Controls(f).ProgramName, true},
        {"version panel toggle", Controls(f).VersionPanelToggle, true},
        {"series", Controls(f).Series, true},
        {"upgrade type", Controls(f).UpgradeType, true},
        {"platform heading", Controls(f).PlatformHeading, false},
        {"platform", Controls(f).Platform, false},
        {"branch heading", Controls(f).BranchHeading, false},
        {"branch", Controls(f).Branch, false},
        {"port list", Controls(f).PortList, true},
        {"status", Controls(f).StatusLine, true},
        {"progress bar", Controls(f).Progress, true},
        {"start", Controls(f).Start, true},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.control->isVisibleTo(form.get()), row.shown);
    }
    EXPECT_FALSE(Controls(f).VersionPanel->isVisibleTo(form.get()));
}

// The name is the file name up to its first dot, not its last, so radio.v2.exe gives radio. Dots
// in directories do not count: /opt/tool.d/brantwick still gives brantwick.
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
        // The form is a temporary that lives until the end of this full expression, which is just
        // long enough for its label to be read.
        EXPECT_EQ(Controls(*MakeForm(row.path)).ProgramName->text(), row.label);
    }
}

// With a panel at x 300 that is 200 wide, the frame would go from 305 to 305 + 200 + 5 = 510 and
// back to 305. The second click must undo the first exactly, or the window would creep in size
// with each toggle.
TEST_F(TMainForm, ToggleWidensByThePanelAndCollapsesToItsLeftEdge) {
    WriteAttributes(SampleAttributes());
    auto form = MakeForm();
    // Position and width are read while the panel is still hidden, so the expected widths do not
    // depend on what the toggle does to it.
    const int panelLeft = Controls(*form).VersionPanel->x();
    const int panelWidth = Controls(*form).VersionPanel->width();
    ASSERT_EQ(form->frameGeometry().width(), panelLeft + 5);

    Controls(*form).VersionPanelToggle->click();
    EXPECT_EQ(form->frameGeometry().width(), panelLeft + 5 + panelWidth + 5);
    EXPECT_EQ(Controls(*form).VersionPanelToggle->text(), "<<");
    EXPECT_TRUE(form->IsVersionPanelShown());
    EXPECT_TRUE(Controls(*form).VersionPanel->isVisibleTo(form.get()));
    // The frame width includes the window's borders, so this checks separately that the panel fits
    // inside the client area.
    EXPECT_LE(Controls(*form).VersionPanel->geometry().right(), form->width());

    Controls(*form).VersionPanelToggle->click();
    EXPECT_EQ(form->frameGeometry().width(), panelLeft + 5);
    EXPECT_EQ(Controls(*form).VersionPanelToggle->text(), ">>");
    EXPECT_FALSE(form->IsVersionPanelShown());
    EXPECT_FALSE(Controls(*form).VersionPanel->isVisibleTo(form.get()));
}

// A missing record costs one message box and leaves the design captions in place. A short or
// out-of-range one is shown without a box, as far as it can be read.
TEST_F(TMainForm, AttributeRecordsThatCannotBeShownAsStored) {
    struct TRow {
        const char* name;
        bool missing;
        std::vector<uint8_t> bytes;
        // Number of message boxes expected while the form is built.
        size_t boxes;
        const char* series;
        const char* platform;
        const char* branch;
        const char* upgradeType;
        RadioType radioType;
    };
    // Series 1 on ARM, cut off before the branch.
    std::vector<uint8_t> shortRecord(26, 0);
    // As the expected rows show, series, platform, branch and upgrade type sit at bytes 24 to 27.
    // Here byte 24 is 1, shown as 8400, and byte 25 is 0, shown as ARM. The 26 bytes end there, so
    // the branch stays blank and the upgrade type reads Application.
    shortRecord[24] = 1;
    shortRecord[25] = 0;
    std::vector<uint8_t> outOfRange(28, 0);
    // This record has its full 28 bytes, but each index lies past its name table. The label then
    // gives the number itself, so a 5 for the branch shows as Unknown (5), and the intended radio
    // becomes UnknownRadioType.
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
        // The record of the row before is removed first; otherwise a row without a record would
        // read the old one.
        QFile::remove(m_Dir.filePath("firmware/RESOURCEATTRIBUTES_"));
        if (!row.missing)
            WriteAttributeBytes(row.bytes);
        auto form = MakeForm();
        // Fatal, because Boxes[0] is read next whenever a box is expected.
        ASSERT_EQ(Boxes.size(), row.boxes);
        if (row.boxes) {
            EXPECT_EQ(Boxes[0].text, "Could not read embedded file attributes.");
            EXPECT_EQ(Boxes[0].caption, "Embedded Files");
            EXPECT_EQ(Boxes[0].icon, QMessageBox::Critical);
            EXPECT_EQ(Boxes[0].buttons, QMessageBox::Ok);
            // Without a record the session must not count any application code parts, although the
            // captions look like those of a usable set.
            EXPECT_EQ(form->Session().Attributes().AppCodeParts, 0);
        }
        EXPECT_EQ(Controls(*form).Series->text(), row.series);
        EXPECT_EQ(Controls(*form).Platform->text(), row.platform);
        EXPECT_EQ(Controls(*form).Branch->text(), row.branch);
        EXPECT_EQ(Controls(*form).UpgradeType->text(), row.upgradeType);
        EXPECT_EQ(form->Session().IntendedRadio(), row.radioType);
        EXPECT_FALSE(Controls(*form).Application->isVisibleTo(form.get()));
        // The window is complete all the same.
        EXPECT_EQ(Controls(*form).PortList->count(), PortCount);
    }
}

// What the technician may use follows the session's state, step by step as
// an update runs, is stopped and unwinds, and as a readout runs; the status
// line and the progress bar keep what the session last reported.
TEST_F(TMainForm, ControlsFollowTheSessionsState) {
    WriteAttributes(SampleAttributes());
    auto form = MakeForm();
    const TWindowControls c = Controls(*form);
    // Kept so that the caption is only compared for change; the wording used while an update runs
    // does not matter here.
    const QString startCaption = c.Start->text();
    const QString status = "what the session said last";
    form->Observer().ShowStep({tsNote, Text(otVerbatim, {status.toStdString()})});
    form->Observer().SetProgressRange(0, 40);
    // 40 is the end of the range, which the bar shows at once, so no position is held back that
    // could alter the value during the loop.
    form->Observer().SetProgressPosition(40);

    struct TRow {
        const char* name;
        TSessionState state;
        // True where the Start button's caption differs from the one it had at rest.
        bool startReadsStop;
        bool start;
        bool portList;
        bool retrieve;
        // Covers both the Application and the Boot button.
        bool choice;
    };
    // The rows run in order on one form, so each state is entered from the one above it. While an
    // update runs, Start stays enabled because it then serves to stop it. While the stopped update
    // unwinds, the old caption is back but the button is disabled until the session is idle again.
    const TRow rows[] = {
        {"update runs", ssUpdating, true, true, false, false, false},
        {"stopped update unwinds", ssStopping, false, false, true, true, false},
        {"back at rest", ssIdle, false, true, true, true, true},
        {"readout runs", ssReading, false, true, true, false, true},
        {"readout over", ssIdle, false, true, true, true, true},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        form->FrontEnd().StateChanged(row.state);
        EXPECT_EQ(c.Start->text() != startCaption, row.startReadsStop);
        EXPECT_EQ(c.Start->isEnabled(), row.start);
        EXPECT_EQ(c.PortList->isEnabled(), row.portList);
        EXPECT_EQ(c.Retrieve->isEnabled(), row.retrieve);
        EXPECT_EQ(c.Application->isEnabled(), row.choice);
        EXPECT_EQ(c.Boot->isEnabled(), row.choice);
        // The version panel can be opened or closed in every one of these states.
        EXPECT_TRUE(c.VersionPanelToggle->isEnabled());
        // Text and progress were set before the loop and are checked after every change of state:
        // a state change alone must not reset them.
        EXPECT_EQ(c.StatusLine->text(), status);
        EXPECT_EQ(c.Progress->maximum(), 40);
        EXPECT_EQ(c.Progress->value(), 40);
    }
}

// The bar may hold a position back for a moment, but never loses the last
// one; a range's start and end are shown at once, and the end of an update
// shows what was held back.
TEST_F(TMainForm, TheProgressBarCatchesUpWithTheLastPosition) {
    WriteAttributes(SampleAttributes());
    auto form = MakeForm();
    const TWindowControls c = Controls(*form);
    TTransferObserver& observer = form->Observer();
    form->FrontEnd().StateChanged(ssUpdating);
    observer.SetProgressRange(0, 1000);
    // Positions 0, 8, 16 and so on up to 600 arrive in one burst, with no event loop in between.
    // 600 is short of the range's end at 1000, so it may be held back, and the wait below lets the
    // event loop run for up to 5 seconds until it shows.
    for (int32_t position = 0; position <= 600; position += 8)
        observer.SetProgressPosition(position);
    EXPECT_TRUE(QTest::qWaitFor([&] { return c.Progress->value() == 600; }, 5000))
        << c.Progress->value();

    // From here on nothing waits: the end of the range, and then the start of the new one, have to
    // be on the bar as soon as the call returns.
    observer.SetProgressPosition(1000);
    EXPECT_EQ(c.Progress->value(), 1000);
    observer.SetProgressRange(0, 500);
    observer.SetProgressPosition(0);
    EXPECT_EQ(c.Progress->value(), 0);

    observer.SetProgressPosition(100);
    // Follows 100 at once, so it may still be held back when the state changes. Going idle must
    // bring it to the bar without help from the event loop.
    observer.SetProgressPosition(200);
    form->FrontEnd().StateChanged(ssIdle);
    EXPECT_EQ(c.Progress->value(), 200);
}

// Boot is clicked first and Application second, so each button is seen both with the selection and
// without it.
TEST_F(TMainForm, RadioButtonsKeepExactlyOneSelected) {
    WriteAttributes(SampleAttributes());
    auto form = MakeForm();
    Controls(*form).Boot->click();
    EXPECT_TRUE(Controls(*form).Boot->isChecked());
    EXPECT_FALSE(Controls(*form).Application->isChecked());
    Controls(*form).Application->click();
    EXPECT_TRUE(Controls(*form).Application->isChecked());
    EXPECT_FALSE(Controls(*form).Boot->isChecked());
}

// The title and About name the set by its label and by the digest computed
// from its bytes, never by a digest it merely claims.
TEST_F(TMainForm, AboutNamesTheProgramItsVersionAndTheFirmwareSet) {
    const std::string set = m_Dir.filePath("firmware").toStdString();
    // Writes a complete set, images included, because the digest is computed from its contents.
    ASSERT_TRUE(WriteFirmwareSet(set, ShortPauseAttributes(utApplication), TTestImages{}));
    // Computed before any identity file exists, yet expected in the rows that add one too: the
    // identity file must not change the digest.
    const std::string real = IdentifySet(*MakeDirectoryResourceStore(set)).SetSha256;
    // The window shows the first 12 characters of the 64.
    const QString digest = QString::fromStdString(real.substr(0, 12));
    // Has the length of a SHA-256 digest in hex but does not match the set, so only a comparison
    // with the real one can expose it.
    const std::string claimed(64, 'a');
    struct Row {
        const char* name;
        std::string identity; // nothing: the set has none
        QString title;
        QString setLine;
    };
    // The title prefers the label and falls back to the digest, while the About line gives both
    // when there is a label. In the last row the false digest is ignored but the label beside it
    // is still used.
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
        // Each row starts from a set without an identity file; removing one that is not there does
        // no harm.
        file.remove();
        if (!row.identity.empty()) {
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(row.identity.data(), qsizetype(row.identity.size()));
            // Closed before the form is made, so that the buffered bytes are on disk when the
            // window reads them.
            file.close();
        }
        auto form = MakeForm();
        EXPECT_EQ(form->windowTitle(), row.title);
        Controls(*form).About->trigger();
        // Boxes was cleared before the form was built, so the count of one also shows that
        // building it raised no box of its own.
        ASSERT_EQ(Boxes.size(), 1u);
        EXPECT_EQ(Boxes[0].caption, "About");
        EXPECT_EQ(Boxes[0].icon, QMessageBox::Information);
        EXPECT_EQ(Boxes[0].buttons, QMessageBox::Ok);
        // BRANTWICK_VERSION has to be a string literal, since it is joined to its neighbours at
        // compile time.
        EXPECT_EQ(Boxes[0].text, "Brantwick\nVersion " BRANTWICK_VERSION "\n" + row.setLine);
    }
}

TEST_F(TMainForm, ExitClosesTheWindowWhileIdle) {
    WriteAttributes(SampleAttributes());
    auto form = MakeForm();
    // The form has to be visible first; a window that was never shown would pass the check after
    // Exit without closing anything.
    form->show();
    ASSERT_TRUE(form->isVisible());
    Controls(*form).Exit->trigger();
    EXPECT_FALSE(form->isVisible());
    // While idle, Exit must not ask for confirmation.
    EXPECT_TRUE(Boxes.empty());
}

// The watchdog may end a wait by clearing Active, but not while bytes are still coming in. The
// busy round runs first and must leave Active at 1; the quiet round must bring it to 0.
TEST_F(TMainForm, WatchdogTriggerEndsOnlyAQuietWait) {
    WriteAttributes(SampleAttributes());
    auto form = MakeForm();
    TCommLink& link = form->Session().Link();
    ASSERT_TRUE(AddWatchdog(link, QueryWatchdogTicks));
    for (const bool idle : {false, true}) {
        SCOPED_TRACE(idle ? "line quiet" : "bytes arriving");
        // Set anew in each round along with Idle, so that a round does not depend on how the one
        // before left the link.
        link.Active = 1;
        link.Idle = idle;
        ArmWatchdog(link);
        // One tick longer than the watchdog's period, so that it has come due by the time Active
        // is checked.
        Port.DelayTicks(QueryWatchdogTicks + 1);
        EXPECT_EQ(link.Active, idle ? 0 : 1);
    }
    // The link belongs to the form's session, so the watchdog is taken off while the form still
    // exists.
    RemoveWatchdog(link);
}

} // namespace
