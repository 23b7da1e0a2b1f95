// The bench window on the fake port: its port list, its rows and how they
// show a radio's events, the image choice and a withdrawn Start. The radios'
// own processes run in the end-to-end tests.
#include <QApplication>
#include <QFile>
#include <QGridLayout>
#include <QMenu>
#include <QTest>
#include <QToolButton>
#include <cmath>
#include <set>

#include "download/DownloadTexts.h"
#include "history/HistoryStore.h"
#include "history/HistoryTexts.h"
#include "qt/Translations.h"
#include "session/SessionTexts.h"
#include "tests/support/FakePortWatch.h"
#include "tests/support/HistoryRecords.h"
#include "tests/support/WindowControls.h"
#include "tests/window/FormFixture.h"
#include "window/BenchRow.h"
#include "window/BenchWindow.h"
#include "window/PortComboBox.h"

namespace {

using TBench = TFormFixture;

std::string Composed(TTextId id, std::vector<TTextArgument> arguments = {}) {
    return ComposeText(Text(id, std::move(arguments)), OperatorTextTranslator());
}

TEST_F(TBench, TheViewMenuOpensOneBenchListingThePickersPorts) {
    MakeAvailable({2, 5});
    WriteAttributes(SampleAttributes());
    // Before the window, which lets go of it when it closes.
    TFakePortWatch udev;
    auto form = MakeForm();
    udev.Devices[PortFile(5).toStdString()] = {
        {"ID_BUS", "usb"},
        {"ID_VENDOR_FROM_DATABASE", "Future Technology Devices International, Ltd"},
        {"ID_MODEL_FROM_DATABASE", "FT232 Serial (UART) IC"},
        {"ID_USB_DRIVER", "ftdi_sio"}};
    form->Ports().UsePortWatch(udev);
    const TWindowControls c = Controls(*form);
    ASSERT_NE(c.ViewMenuButton->menu(), nullptr);
    EXPECT_EQ(c.ViewMenuButton->menu()->actions(), QList<QAction*>{c.Bench});

    c.Bench->trigger();
    TBenchWindow* bench = form->Bench();
    ASSERT_NE(bench, nullptr);
    EXPECT_TRUE(bench->isVisible());
    c.Bench->trigger();
    EXPECT_EQ(form->Bench(), bench) << "one bench, brought forward";

    // In the picker's order, present ports first, each with its device and cable.
    const TBenchControls b(*bench);
    ASSERT_EQ(b.PortList->topLevelItemCount(), PortCount);
    const std::vector<TPortEntry> picked = form->Ports().Entries();
    for (int row = 0; row < PortCount; ++row)
        EXPECT_EQ(b.PortList->topLevelItem(row)->text(0),
                  QString("COM %1").arg(picked[size_t(row)].ComNumber));
    EXPECT_EQ(b.PortList->topLevelItem(0)->text(0), "COM 2");
    QTreeWidgetItem* cable = b.PortEntry(5);
    EXPECT_EQ(cable->text(1), "port5");
    EXPECT_EQ(cable->text(2),
              "Future Technology Devices International, Ltd FT232 Serial (UART) IC");
    EXPECT_EQ(b.PortEntry(1)->toolTip(0), PortFile(1) + ": missing (No such file or directory)");

    // A cable plugged in later shows up there too.
    MakeAvailable({7});
    udev.Report("add", PortFile(7).toStdString());
    b.Tick(7);
    EXPECT_TRUE(TBenchRowControls::Exists(*bench, 7));
}

TEST_F(TBench, TickedPortsAreTheRowsAndOnlyUsablePortsCanBeTicked) {
    MakeAvailable({2, 5});
    WriteAttributes(SampleAttributes());
    auto form = MakeForm();
    form->ShowBench();
    TBenchWindow& bench = *form->Bench();
    const TBenchControls b(bench);
    EXPECT_FALSE(b.Start->isEnabled());
    EXPECT_FALSE(b.ReadVersions->isEnabled());
    EXPECT_FALSE(b.StopAll->isEnabled());

    b.Tick(5);
    b.Tick(2);
    b.Tick(1);
    EXPECT_TRUE(TBenchRowControls::Exists(bench, 2));
    EXPECT_TRUE(TBenchRowControls::Exists(bench, 5));
    EXPECT_FALSE(TBenchRowControls::Exists(bench, 1)) << "COM 1 has no device";
    EXPECT_TRUE(b.Start->isEnabled());
    EXPECT_TRUE(b.ReadVersions->isEnabled());
    EXPECT_FALSE(b.StopAll->isEnabled());
    // In the order they were ticked: a row never moves for another.
    QApplication::processEvents();
    EXPECT_LT(TBenchRowControls(bench, 5).Port->y(), TBenchRowControls(bench, 2).Port->y());
    EXPECT_TRUE(TBenchRowControls(bench, 5).Port->text().startsWith("COM 5\nport5"));
    EXPECT_FALSE(TBenchRowControls(bench, 5).Stop->isEnabled()) << "no radio runs yet";

    b.Tick(2, false);
    EXPECT_FALSE(TBenchRowControls::Exists(bench, 2));
    EXPECT_TRUE(TBenchRowControls::Exists(bench, 5));
    b.Tick(5, false);
    EXPECT_FALSE(b.Start->isEnabled());
}

// Ticking ports neither grows nor moves the window: the next click lands
// where the technician aimed it.
TEST_F(TBench, TickingPortsKeepsTheWindowsSizeAndPlace) {
    MakeAvailable({2, 3, 5, 6, 7});
    WriteAttributes(SampleAttributes());
    auto form = MakeForm();
    form->ShowBench();
    TBenchWindow& bench = *form->Bench();
    QApplication::processEvents();
    const QRect before = bench.geometry();
    const TBenchControls b(bench);

    for (int n : {2, 3, 5, 6, 7}) {
        b.Tick(n);
        QApplication::processEvents();
        EXPECT_EQ(bench.geometry(), before) << "COM " << n;
    }
}

// A port that goes away keeps its row where it was, with what was known of
// it, greyed and with the reason; nothing runs there on the next Start.
TEST_F(TBench, AVanishedPortKeepsItsRowInPlace) {
    MakeAvailable({2, 5});
    WriteAttributes(SampleAttributes());
    TFakePortWatch udev;
    auto form = MakeForm();
    udev.Devices[PortFile(2).toStdString()] = {{"ID_BUS", "usb"},
                                               {"ID_MODEL_FROM_DATABASE", "CP2102 UART Bridge"}};
    form->Ports().UsePortWatch(udev);
    form->ShowBench();
    TBenchWindow& bench = *form->Bench();
    const TBenchControls b(bench);
    b.Tick(2);
    b.Tick(5);
    QApplication::processEvents();
    const TBenchRowControls gone(bench, 2);
    const QString portShown = gone.Port->text();
    ASSERT_TRUE(portShown.contains("CP2102 UART Bridge")) << portShown.toStdString();
    const int goneY = gone.Port->y();
    const int otherY = TBenchRowControls(bench, 5).Port->y();

    ASSERT_TRUE(QFile::remove(PortFile(2)));
    udev.Devices.erase(PortFile(2).toStdString());
    udev.Report("remove", PortFile(2).toStdString());
    QApplication::processEvents();

    ASSERT_TRUE(TBenchRowControls::Exists(bench, 2));
    EXPECT_EQ(gone.Port->y(), goneY);
    EXPECT_EQ(TBenchRowControls(bench, 5).Port->y(), otherY);
    EXPECT_EQ(gone.Port->text(), portShown) << "the cable it had";
    EXPECT_FALSE(gone.Port->isEnabled()) << "greyed";
    EXPECT_EQ(gone.Step->text(), "missing (No such file or directory)");
    EXPECT_TRUE(b.Start->isEnabled()) << "COM 5 can still be updated";

    MakeAvailable({2});
    udev.Report("add", PortFile(2).toStdString());
    QApplication::processEvents();
    EXPECT_TRUE(gone.Port->isEnabled());
    EXPECT_TRUE(gone.Step->text().isEmpty());
}

// The bench has the main window's menus, and they do what the main window's
// do: one history, one log, one About.
TEST_F(TBench, HasTheMainWindowsMenusAndTheirCommands) {
    WriteAttributes(SampleAttributes());
    auto form = MakeForm();
    form->ShowBench();
    const TBenchWindow& bench = *form->Bench();
    const TWindowControls main = Controls(*form);
    const std::pair<const char*, QToolButton*> menus[] = {
        {ControlName::FileMenuButton, main.FileMenuButton},
        {ControlName::ViewMenuButton, main.ViewMenuButton},
        {ControlName::HistoryMenuButton, main.HistoryMenuButton},
        {ControlName::HelpMenuButton, main.HelpMenuButton}};
    for (const auto& [name, mainButton] : menus) {
        SCOPED_TRACE(name);
        const auto* button = FindControl<QToolButton>(bench, name);
        ASSERT_NE(button->menu(), nullptr);
        EXPECT_EQ(button->text(), mainButton->text());
        QStringList benchActions, mainActions;
        for (const QAction* action : button->menu()->actions())
            benchActions << action->objectName() + " " + action->text();
        for (const QAction* action : mainButton->menu()->actions())
            // The picker's port is the main window's own; a bench row checks
            // its port from its own menu.
            if (action->objectName() != ControlName::CheckPortCommand)
                mainActions << action->objectName() + " " + action->text();
        EXPECT_EQ(benchActions, mainActions);
    }

    main.About->trigger();
    FindControl<QAction>(bench, ControlName::AboutCommand)->trigger();
    ASSERT_EQ(Boxes.size(), 2u);
    EXPECT_EQ(Boxes[1].text, Boxes[0].text);
    EXPECT_TRUE(Boxes[1].text.startsWith("Brantwick\nVersion")) << Boxes[1].text.toStdString();
}

// The next bench opens with the ports of the last one ticked, a port whose
// radio is not plugged in yet among them.
TEST_F(TBench, RemembersItsTicksForTheNextBench) {
    MakeAvailable({2, 5, 6});
    WriteAttributes(SampleAttributes());
    {
        auto form = MakeForm();
        form->ShowBench();
        const TBenchControls b(*form->Bench());
        for (int n : {6, 2, 5})
            b.Tick(n);
        b.Tick(6, false);
    }
    ASSERT_TRUE(QFile::remove(PortFile(5)));

    auto form = MakeForm();
    form->ShowBench();
    TBenchWindow& bench = *form->Bench();
    const TBenchControls b(bench);
    for (const auto& [n, ticked] : {std::pair{2, true}, std::pair{5, true}, std::pair{6, false}}) {
        SCOPED_TRACE(n);
        EXPECT_EQ(b.PortEntry(n)->checkState(0) == Qt::Checked, ticked);
        EXPECT_EQ(TBenchRowControls::Exists(bench, n), ticked);
    }
    EXPECT_FALSE(TBenchRowControls(bench, 5).Port->isEnabled()) << "its radio is not there";
}

// A settings file changed while the bench is open shows at once: the port
// map as it now says, a file that cannot be read as the problem it is.
TEST_F(TBench, FollowsItsSettingsFileAsItChanges) {
    MakeAvailable({2});
    WriteAttributes(SampleAttributes());
    auto form = MakeForm();
    form->ShowBench();
    TBenchWindow& bench = *form->Bench();
    const TBenchControls b(bench);
    const auto* problem = FindControl<QLabel>(bench, ControlName::BenchSettingsProblem);
    EXPECT_TRUE(problem->isHidden());
    ASSERT_FALSE(b.PortEntry(3)->flags().testFlag(Qt::ItemIsEnabled)) << "COM 3 has no device";
    const auto rewrite = [this](const QByteArray& text) {
        QFile ini(Settings->FilePath());
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write(text);
    };

    rewrite(("[Ports]\nCOM3=" + PortFile(2) + "\n").toUtf8());
    ASSERT_TRUE(QTest::qWaitFor([&] { return b.PortEntry(3)->toolTip(0) == PortFile(2); }, 5000));
    EXPECT_TRUE(b.PortEntry(3)->flags().testFlag(Qt::ItemIsEnabled));
    b.Tick(3);
    EXPECT_TRUE(TBenchRowControls::Exists(bench, 3));

    rewrite("[Ports\nCOM3");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !problem->isHidden(); }, 5000));
    EXPECT_TRUE(problem->text().contains(Settings->FilePath())) << problem->text().toStdString();
}

TEST_F(TBench, AWithdrawnPasswordStartsNoRadio) {
    MakeAvailable({3});
    WriteAttributes(SampleAttributes());
    auto form = MakeForm();
    form->ShowBench();
    TBenchWindow& bench = *form->Bench();
    const TBenchControls b(bench);
    b.Tick(3);
    int asked = 0;
    Dialogs.OnPassword = [&asked](TPasswordDialog& dialog) {
        ++asked;
        TPasswordControls(dialog).Field->setText("pelican");
        dialog.reject();
    };

    b.Start->click();

    EXPECT_EQ(asked, 1);
    EXPECT_EQ(bench.Radios(), nullptr);
    EXPECT_FALSE(bench.Running());
    EXPECT_TRUE(b.Start->isEnabled());
    EXPECT_TRUE(b.PortList->isEnabled());
    EXPECT_TRUE(bench.close()) << "nothing runs: no question";
    EXPECT_TRUE(Boxes.empty());
}

// How each ending shows: the flash once touched, any ending but success
// leaves a radio that must not be used as it is.
TEST(TBenchRowStates, FollowTheOutcomeAndWhetherTheFlashWasTouched) {
    const struct {
        TSessionOutcome outcome;
        bool flashTouched;
        TBenchRowState state;
    } cases[] = {
        {soSuccess, true, bsDone},
        {soSuccess, false, bsDone},
        {soStopped, false, bsStopped},
        {soWithdrawn, false, bsStopped},
        {soStopped, true, bsNeedsAttention},
        {soTransferFailed, true, bsNeedsAttention},
        {soCableLost, true, bsNeedsAttention},
        {soUnexpectedError, true, bsNeedsAttention},
        {soCableLost, false, bsFailed},
        {soNoAnswer, false, bsFailed},
        {soWrongPassword, false, bsFailed},
        {soPortProblem, false, bsFailed},
        {soUnexpectedError, false, bsFailed},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EndedState(c.outcome, c.flashTouched), c.state)
            << OutcomeName(c.outcome) << (c.flashTouched ? " after the erase" : " before it");
}

// WCAG's contrast ratio of two colours.
double Contrast(const QColor& a, const QColor& b) {
    const auto luminance = [](const QColor& colour) {
        const auto channel = [](double c) {
            return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
               0.0722 * channel(colour.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Each state reads as text on a light and on a dark window, and no two share
// a colour or a word: the word alone tells them apart for whoever cannot
// tell the colours.
TEST(TBenchRowStates, AreReadableInLightAndDarkPalettesAndNotByColourAlone) {
    const TBenchRowState states[] = {bsUpdating, bsDone, bsFailed, bsStopped, bsNeedsAttention};
    QPalette light(QColor(239, 239, 239));
    light.setColor(QPalette::Window, QColor(239, 239, 239));
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(53, 53, 53));
    for (const QPalette& palette :
         {light, dark, QPalette(QColor(255, 255, 255)), QPalette(Qt::black)}) {
        std::set<QString> words;
        std::set<QRgb> colours;
        for (TBenchRowState state : states) {
            const QColor colour = BenchStateColour(state, palette);
            EXPECT_GE(Contrast(colour, palette.color(QPalette::Window)), 4.5)
                << TBenchRow::StateWord(state).toStdString() << " on "
                << palette.color(QPalette::Window).name().toStdString();
            words.insert(TBenchRow::StateWord(state));
            colours.insert(colour.rgb());
        }
        EXPECT_EQ(words.size(), std::size(states));
        EXPECT_EQ(colours.size(), std::size(states));
    }
}

TEST(TBenchSummary, CountsTheStatesThatOccurInAFixedOrder) {
    const struct {
        std::vector<TBenchRowState> states;
        const char* summary;
    } cases[] = {
        {{}, ""},
        {{bsIdle, bsIdle}, ""},
        {{bsFailed, bsDone, bsStopped, bsDone, bsDone, bsDone, bsDone},
         "5 done, 1 failed, 1 stopped"},
        {{bsUpdating, bsNeedsAttention, bsDone, bsIdle, bsNeedsAttention},
         "1 done, 2 needing attention, 1 updating"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BenchSummary(c.states).toStdString(), c.summary);

    const TTranslations german("de_DE");
    ASSERT_TRUE(german.Found());
    EXPECT_EQ(BenchSummary({bsDone, bsFailed, bsStopped, bsNeedsAttention, bsUpdating}),
              "1 fertig, 1 fehlgeschlagen, 1 gestoppt, 1 zu prüfen, 1 in Arbeit");
    EXPECT_EQ(TBenchRow::StateWord(bsDone), "Fertig — kann abgesteckt werden");
}

// A row as an update's events reach it: the radio, the steps, the bar, the
// countdown while the flash is erased, the versions read again at the end.
TEST(TBenchRowEvents, FollowTheCourseOfAnUpdate) {
    QWidget parent;
    auto* grid = new QGridLayout(&parent);
    TBenchRow row({4, true, "/dev/ttyUSB0", "FT232 Serial (UART) IC", {}}, &parent);
    row.PlaceIn(*grid, 0);
    const TBenchRowControls shown(parent, 4);
    EXPECT_EQ(shown.Port->text(), "COM 4\nttyUSB0\nFT232 Serial (UART) IC");

    const auto versions = [](const char* controller) {
        return std::vector<TVersionLine>{
            {Text(otDspSoftwareVersion), "dspSoftwareVersion", Text(otVerbatim, {"1.2.3"})},
            {Text(otControllerVersion), "controllerVersion", Text(otVerbatim, {controller})}};
    };
    const auto step = [](TTransferStep kind, TTextId id,
                         std::vector<TTextArgument> arguments = {}) {
        TRadioEvent event;
        event.Kind = ekStep;
        event.Step = TStepEvent(kind, Text(id, std::move(arguments)));
        return event;
    };
    TRadioEvent before;
    before.Kind = ekRadioRead;
    before.SerialNumber = "0A-00-FF-10-01-02-03-04";
    before.Versions = versions("2.0.1");
    row.Show(before);
    EXPECT_EQ(shown.SerialNumber->text(), "0A-00-FF-10-01-02-03-04");
    EXPECT_EQ(shown.Versions->text(), "Controller 2.0.1\nDSP 1.2.3");

    row.Show(step(tsDownloadingLoader, otDownloadingLoader));
    EXPECT_EQ(shown.Step->text().toStdString(), Composed(otDownloadingLoader));
    TRadioEvent label;
    label.Kind = ekProgressLabel;
    label.Label = Text(otImageLoader);
    row.Show(label);
    TRadioEvent range;
    range.Kind = ekProgressRange;
    range.Maximum = 200;
    row.Show(range);
    TRadioEvent position;
    position.Kind = ekProgressPosition;
    position.Position = 150;
    row.Show(position);
    // The bar moves at the next turn of the loop.
    QApplication::processEvents();
    EXPECT_EQ(shown.Progress->maximum(), 200);
    EXPECT_EQ(shown.Progress->value(), 150);
    EXPECT_TRUE(shown.Progress->isTextVisible());
    EXPECT_EQ(shown.Progress->text(), "Loader 75%");
    EXPECT_TRUE(shown.EraseCountdown->text().isEmpty());

    for (int seconds : {40, 12}) {
        TRadioEvent pause = step(tsErasePause, otErasePause, {std::to_string(seconds)});
        pause.Step.SecondsLeft = seconds;
        row.Show(pause);
        EXPECT_EQ(shown.EraseCountdown->text(), QString("%1 s left").arg(seconds));
    }
    row.Show(step(tsDownloadingCode, otDownloadingApplication));
    EXPECT_TRUE(shown.EraseCountdown->text().isEmpty());
    // A radio slow to answer is waited for, seconds shown, and the step
    // comes back with its answer.
    TRadioEvent wait;
    wait.Kind = ekRadioWait;
    wait.SecondsWaited = 3;
    row.Show(wait);
    EXPECT_EQ(shown.Step->text(), "Waiting for the radio to answer\u2026 3 s");
    wait.SecondsWaited = 0;
    row.Show(wait);
    EXPECT_EQ(shown.Step->text().toStdString(), Composed(otDownloadingApplication));
    // How it ended is the outcome's to say, once the process has ended.
    row.Show(step(tsFinished, otDownloadFinished));
    EXPECT_EQ(shown.Step->text().toStdString(), Composed(otDownloadingApplication));
    EXPECT_TRUE(shown.Outcome->text().isEmpty());

    TRadioEvent after = before;
    after.AfterUpdate = true;
    after.Versions = versions("2.1.0");
    row.Show(after);
    EXPECT_EQ(shown.Versions->text(), "Controller 2.0.1 → 2.1.0\nDSP 1.2.3 → 1.2.3");
}

namespace {

// COM 5 and COM 2 on FT232 adapters in two sockets of one hub; the settings
// name COM 5's socket Slot 3.
void NameSlotThree(const QString& settingsFile) {
    QFile ini(settingsFile);
    ASSERT_TRUE(ini.open(QIODevice::Append));
    ini.write("[Slots]\npci-0000:00:14.0-usb-0:2.1:1.0=Slot 3\n");
}

void PlugTwoAdapters(TFakePortWatch& udev, const QString& com5, const QString& com2) {
    const auto adapter = [](const std::string& path) {
        return TDeviceProperties{{"ID_BUS", "usb"},
                                 {"ID_MODEL_FROM_DATABASE", "FT232 Serial (UART) IC"},
                                 {"ID_USB_DRIVER", "ftdi_sio"},
                                 {"ID_PATH", path}};
    };
    udev.Devices[com5.toStdString()] = adapter("pci-0000:00:14.0-usb-0:2.1:1.0");
    udev.Devices[com2.toStdString()] = adapter("pci-0000:00:14.0-usb-0:2.2:1.0");
}

} // namespace

// Which cable is which radio: the slot the settings name by its USB path, or
// the path itself, in the picker's note and list and on the bench's row.
TEST_F(TBench, RowsAndThePickerNameTheSlotOfEachCable) {
    MakeAvailable({2, 5});
    WriteAttributes(SampleAttributes());
    NameSlotThree(Settings->FilePath());
    TFakePortWatch udev;
    auto form = MakeForm();
    PlugTwoAdapters(udev, PortFile(5), PortFile(2));
    form->Ports().UsePortWatch(udev);

    const TWindowControls c = Controls(*form);
    c.PortList->setCurrentIndex(form->Ports().RowOfComNumber(5));
    EXPECT_EQ(c.PortNote->text(), PortFile(5) + ": FT232 Serial (UART) IC, in Slot 3");
    EXPECT_EQ(c.PortList->itemData(form->Ports().RowOfComNumber(2), PortDetailRole).toString(),
              "port2  FT232 Serial (UART) IC  [pci-0000:00:14.0-usb-0:2.2:1.0]");

    form->ShowBench();
    TBenchWindow& bench = *form->Bench();
    const TBenchControls b(bench);
    b.Tick(5);
    b.Tick(2);
    EXPECT_EQ(TBenchRowControls(bench, 5).Port->text(), "COM 5\nport5\nSlot 3");
    EXPECT_EQ(TBenchRowControls(bench, 2).Port->text(),
              "COM 2\nport2\npci-0000:00:14.0-usb-0:2.2:1.0");
    EXPECT_TRUE(TBenchRowControls(bench, 5).Port->toolTip().endsWith("FT232 Serial (UART) IC"));
}

// A slot whose latest updates failed more often than the station's others is
// flagged on its row, the history's warning beside it.
TEST_F(TBench, ARowFlagsASlotWhoseUpdatesFailMoreThanTheOthers) {
    MakeAvailable({2, 5});
    WriteAttributes(SampleAttributes());
    NameSlotThree(Settings->FilePath());
    {
        THistoryStore history(HistoryFilePath(), QString(), THistoryStore::huRecord,
                              StationName(*Settings));
        for (int i = 0; i < 10; ++i)
            for (const char* slot : {"Slot 3", "pci-0000:00:14.0-usb-0:2.2:1.0"}) {
                const bool fails = std::string(slot) == "Slot 3" && i % 3 == 0;
                TSessionRecord record = SampleHistoryRecord("0A-00-FF-10-01-02-03-04", i * 600.0,
                                                            fails ? soCableLost : soSuccess);
                record.Slot = slot;
                record.Station = StationName(*Settings);
                history.Began(record);
                history.Ended(record);
            }
        ASSERT_TRUE(history.Flush());
    }
    TFakePortWatch udev;
    auto form = MakeForm();
    PlugTwoAdapters(udev, PortFile(5), PortFile(2));
    form->Ports().UsePortWatch(udev);
    form->ShowBench();
    TBenchWindow& bench = *form->Bench();
    const TBenchControls b(bench);
    b.Tick(5);
    b.Tick(2);
    const QString warning = "Slot 3: 4 of its last 10 updates failed; check its cable.";
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return TBenchRowControls(bench, 5).Port->text().endsWith("\n⚠ Slot 3"); }, 10000))
        << TBenchRowControls(bench, 5).Port->text().toStdString();
    EXPECT_TRUE(TBenchRowControls(bench, 5).Port->toolTip().endsWith("\n" + warning))
        << TBenchRowControls(bench, 5).Port->toolTip().toStdString();
    EXPECT_EQ(TBenchRowControls(bench, 5).Port->accessibleDescription(), warning);
    EXPECT_EQ(TBenchRowControls(bench, 2).Port->text(),
              "COM 2\nport2\npci-0000:00:14.0-usb-0:2.2:1.0");
    EXPECT_EQ(TBenchRowControls(bench, 2).Port->accessibleDescription(), "");
}

// What the child's history recalls of the radio stays beside its serial
// number; other notes are passing words.
TEST(TBenchRowEvents, ARecalledUnfinishedUpdateStaysBesideTheRadio) {
    QWidget parent;
    auto* grid = new QGridLayout(&parent);
    TBenchRow row({4, true, "/dev/ttyUSB0", "FT232 Serial (UART) IC", {}}, &parent);
    row.PlaceIn(*grid, 0);
    const TBenchRowControls shown(parent, 4);
    TRadioEvent read;
    read.Kind = ekRadioRead;
    read.SerialNumber = "0A-00-FF-10-01-02-03-04";
    row.Show(read);
    TRadioEvent note;
    note.Kind = ekStep;
    note.Step = TStepEvent(tsNote, Verbatim("a passing note"));
    row.Show(note);
    EXPECT_EQ(shown.SerialNumber->text(), "0A-00-FF-10-01-02-03-04");

    note.Step = TStepEvent(tsNote, Text(otLastUpdateUnfinished, {"Bench 3", "2027-01-02 10:14"}));
    row.Show(note);
    EXPECT_EQ(shown.SerialNumber->text().section('\n', 0, 0), "0A-00-FF-10-01-02-03-04");
    EXPECT_GT(shown.SerialNumber->text().count('\n'), 1) << "broken to the column's width";
    EXPECT_EQ(shown.SerialNumber->text().section('\n', 1).replace('\n', ' '),
              "This radio's last update, at Bench 3 on 2027-01-02 10:14, "
              "did not finish: update it again.");
    // Read again after an update that went through: nothing left to recall.
    read.AfterUpdate = true;
    row.Show(read);
    EXPECT_EQ(shown.SerialNumber->text(), "0A-00-FF-10-01-02-03-04");
}

} // namespace
