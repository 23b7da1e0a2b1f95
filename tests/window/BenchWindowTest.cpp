// The bench window on the fake port: its port list, its rows and how they
// show a radio's events, the image choice and a withdrawn Start. The radios'
// own processes run in the end-to-end tests.
#include <QApplication>
#include <QGridLayout>
#include <QMenu>

#include "download/DownloadTexts.h"
#include "history/HistoryTexts.h"
#include "qt/Translations.h"
#include "session/SessionTexts.h"
#include "tests/support/FakePortWatch.h"
#include "tests/support/WindowControls.h"
#include "tests/window/FormFixture.h"
#include "window/BenchRow.h"
#include "window/BenchWindow.h"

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
    // In the list's order, whatever order they were ticked in.
    QApplication::processEvents();
    EXPECT_LT(TBenchRowControls(bench, 2).Port->y(), TBenchRowControls(bench, 5).Port->y());
    EXPECT_TRUE(TBenchRowControls(bench, 5).Port->text().startsWith("COM 5\nport5"));
    EXPECT_FALSE(TBenchRowControls(bench, 5).Stop->isEnabled()) << "no radio runs yet";

    b.Tick(2, false);
    EXPECT_FALSE(TBenchRowControls::Exists(bench, 2));
    EXPECT_TRUE(TBenchRowControls::Exists(bench, 5));
    b.Tick(5, false);
    EXPECT_FALSE(b.Start->isEnabled());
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
    EXPECT_EQ(shown.SerialNumber->text(),
              "0A-00-FF-10-01-02-03-04\nThis radio's last update, at Bench 3 on 2027-01-02 10:14, "
              "did not finish: update it again.");
    // Read again after an update that went through: nothing left to recall.
    read.AfterUpdate = true;
    row.Show(read);
    EXPECT_EQ(shown.SerialNumber->text(), "0A-00-FF-10-01-02-03-04");
}

} // namespace
