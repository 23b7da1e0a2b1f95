// The port's checks in a dialog, from the window and from a bench row: each
// finding shown with its icon, verdict and fix, and a check that blocks in
// the kernel holding up neither the window nor the dialog's end.
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "qt/Translations.h"
#include "tests/support/FakeDoctorHost.h"
#include "tests/support/WindowControls.h"
#include "tests/window/FormFixture.h"
#include "texts/PlatformTexts.h"
#include "window/BenchWindow.h"
#include "window/PortDoctorDialog.h"

namespace {

// The one port the direct dialog tests use. Its path is the fake host's own device, so processes
// and adapters arranged on the host concern this port.
const TPortChoice Port7{"COM7", TFakeDoctorHost::Device, {}};

// Processes events while it waits, so that the dialog can receive its result. Gives false after
// ten seconds, which lets the caller fail instead of hanging.
bool WaitForChecks(const TPortDoctorDialog& dialog) {
    return QTest::qWaitFor([&dialog] { return !dialog.Checking(); }, 10000);
}

// Collects the labels with this object name at any depth. Callers compare the list with the
// findings in order, so the dialog has to create its labels in that order.
QStringList Texts(const QWidget& root, const char* name) {
    QStringList texts;
    for (const QLabel* label : root.findChildren<QLabel*>(QString::fromLatin1(name)))
        texts << label->text();
    return texts;
}

// Counts the labels that exist, whether or not the dialog is on screen.
int Shown(const QWidget& root, const char* name) {
    return int(root.findChildren<QLabel*>(QString::fromLatin1(name)).size());
}

// Builds a verdict as the dialog is expected to show it, in the language installed at the time of
// the call and with a capital first letter. The text must not be empty, because its first
// character is written in place.
QString Composed(const TOperatorText& text) {
    QString composed = QString::fromStdString(ComposeText(text, OperatorTextTranslator()));
    composed[0] = composed[0].toUpper();
    return composed;
}

// One row of the table. InFixes also sets the exact number of fix labels, while Problems counts
// problem icons, so a finding that is no problem can be listed without raising either.
struct TDialogCase {
    const char* Name;
    const char* Language;
    std::function<void(TFakeDoctorHost&)> Arrange;
    QString Title;
    QStringList InAbout;
    // Words each fix must hold, in the findings' order.
    QStringList InFixes;
    int Problems;
};

// GoogleTest finds this overload by argument type and prints the case's name in its messages
// instead of the struct's raw bytes.
void PrintTo(const TDialogCase& row, std::ostream* out) {
    *out << row.Name;
}

class TPortDoctorDialogCase : public testing::TestWithParam<TDialogCase> {};

// Examines the same arranged host twice, once directly and once through the dialog, and compares
// the two. The wording of the verdicts thus comes from the report itself, and only titles and key
// words are spelled out in the table.
TEST_P(TPortDoctorDialogCase, ListsEveryFindingWithItsVerdictAndACopyableFix) {
    const TDialogCase& row = GetParam();
    // Has to be in place before the dialog and the expected verdicts are composed, and to live
    // until the last comparison, since both sides are translated.
    const TTranslations language(row.Language);
    TFakeDoctorHost host;
    row.Arrange(host);
    const TDoctorReport expected = host.Examine();
    TPortDoctorDialog dialog(Port7, [&host] { return host.Examine(); });
    ASSERT_TRUE(WaitForChecks(dialog));

    EXPECT_EQ(dialog.windowTitle(), row.Title);
    const QString about = Texts(dialog, ControlName::PortDoctorAbout).join("");
    for (const QString& words : row.InAbout)
        EXPECT_TRUE(about.contains(words)) << about.toStdString();

    QStringList verdicts;
    for (const TDoctorFinding& finding : expected.Findings)
        verdicts << Composed(finding.Verdict);
    // A report without problems gets one closing line after the verdicts of its findings, so the
    // expected list grows by one even if findings are present.
    if (row.Problems == 0)
        verdicts << QApplication::translate("TPortDoctorDialog", "No problems found.");
    EXPECT_EQ(Texts(dialog, ControlName::PortDoctorVerdict), verdicts);

    const QList<QLabel*> fixes =
        dialog.findChildren<QLabel*>(QString::fromLatin1(ControlName::PortDoctorFix));
    // Stops the test on a mismatch, because the loop below indexes both lists with the same n.
    ASSERT_EQ(fixes.size(), row.InFixes.size());
    for (qsizetype n = 0; n < fixes.size(); ++n) {
        EXPECT_TRUE(fixes[n]->text().contains(row.InFixes[n])) << fixes[n]->text().toStdString();
        // A fix is a command or a rule to be copied, so it must be selectable with the mouse and
        // with the keyboard alone.
        EXPECT_TRUE(fixes[n]->textInteractionFlags() & Qt::TextSelectableByMouse);
        EXPECT_TRUE(fixes[n]->textInteractionFlags() & Qt::TextSelectableByKeyboard);
    }
    EXPECT_EQ(Shown(dialog, ControlName::PortDoctorProblemIcon), row.Problems);
    EXPECT_TRUE(FindControl<QPushButton>(dialog, ControlName::PortDoctorCheckAgain)->isEnabled());
}

// Each argument leads to one expected fix: process 4242 on the device to "kill 4242", ModemManager
// to ID_MM_DEVICE_IGNORE, power control "auto" to the rule that sets "on", and latency "16" to the
// rule that sets "1". That makes four problems.
void AdapterWithEveryFault(TFakeDoctorHost& host) {
    host.AddAdapter("1a86", "7523", "ch341-uart", "auto", "16");
    host.AddProcess(300, "ModemManager");
    host.AddProcess(4242, "minicom", TFakeDoctorHost::Device);
}

// The last argument names each test after its row, so a Name must be unique and made of letters
// and digits.
INSTANTIATE_TEST_SUITE_P(
    Table, TPortDoctorDialogCase,
    testing::Values(
        TDialogCase{"EveryFault",
                    "C",
                    AdapterWithEveryFault,
                    "Check Port COM7",
                    {"COM7", TFakeDoctorHost::Device, "driver ch341-uart", "USB 1a86:7523"},
                    {"kill 4242", "ID_MM_DEVICE_IGNORE", "ATTR{power/control}=\"on\"",
                     "ATTR{latency_timer}=\"1\""},
                    4},
        TDialogCase{"EveryFaultInGerman",
                    "de",
                    AdapterWithEveryFault,
                    "Port COM7 prüfen",
                    {"COM7", "Treiber ch341-uart", "USB 1a86:7523"},
                    {"kill 4242", "ID_MM_DEVICE_IGNORE", "ATTR{power/control}=\"on\"",
                     "ATTR{latency_timer}=\"1\""},
                    4},
        TDialogCase{
            "Healthy",
            "C",
            [](TFakeDoctorHost& host) { host.AddAdapter("0403", "6001", "ftdi_sio", "on", "1"); },
            "Check Port COM7",
            {"driver ftdi_sio", "USB 0403:6001"},
            {},
            0},
        TDialogCase{"AFifoInPlaceOfTheLatencyTimer",
                    "C",
                    [](TFakeDoctorHost& host) {
                        // Leaves out the latency argument, so that the FIFO below can take the
                        // place of that file.
                        host.AddAdapter("0403", "6001", "ftdi_sio", "on");
                        // Opening a FIFO for reading blocks until a writer comes, and none does
                        // here. A check that opened it plainly would hang the direct Examine() as
                        // well as the dialog. The expected result is no problem and no fix. A
                        // failed assertion leaves only this lambda, not the test.
                        ASSERT_EQ(::mkfifo(host.Path("sys/devices/pci0000:00/usb1/1-2/1-2:1.0/"
                                                     "ttyUSB7/latency_timer")
                                               .c_str(),
                                           0600),
                                  0);
                    },
                    "Check Port COM7",
                    {"driver ftdi_sio", "USB 0403:6001"},
                    {},
                    0},
        TDialogCase{"NoPermission",
                    "C",
                    [](TFakeDoctorHost& host) { host.OpenError = EACCES; },
                    "Check Port COM7",
                    {"COM7"},
                    {"adduser"},
                    1}),
    [](const testing::TestParamInfo<TDialogCase>& info) { return std::string(info.param.Name); });

// A device whose open blocks until the test lets it go.
class TBlockingOpen {
  public:
    // EXPECT is used because a constructor cannot hold the return statement inside ASSERT.
    TBlockingOpen() {
        m_Fifo = m_Dir.Path() + "/device-open";
        EXPECT_EQ(::mkfifo(m_Fifo.c_str(), 0600), 0);
    }
    // The function keeps a pointer to this object, so the object must outlive every check that may
    // still call it. It reports 0, no error, once the open has come back.
    std::function<int(const std::string&)> Open() {
        return [this](const std::string&) {
            const int fd = ::open(m_Fifo.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd >= 0)
                ::close(fd);
            Returned = true;
            return 0;
        };
    }
    // Blocks until the check is in its open, then lets it go.
    void Release() {
        // Opening the write end waits in turn for a reader. A release that comes before the check
        // has reached its open is therefore not lost, but one with no check to follow would block
        // the test here.
        const int fd = ::open(m_Fifo.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd >= 0)
            ::close(fd);
    }
    // Atomic because the check sets it on its own thread while the test polls it.
    std::atomic<bool> Returned = false;

  private:
    TTempDir m_Dir;
    std::string m_Fifo;
};

// Two dialogs on one host: the first is watched while its check blocks and then finishes, the
// second is destroyed in the middle of its check.
TEST(PortDoctorDialog, ACheckThatBlocksHoldsUpNeitherTheWindowNorTheDialogsEnd) {
    TFakeDoctorHost host;
    // Latency 16 is the only fault, so the finished report has exactly one verdict to compare.
    host.AddAdapter("0403", "6001", "ftdi_sio", "on", "16");
    TBlockingOpen open;
    host.System().OpenError = open.Open();

    TPortDoctorDialog dialog(Port7, [&host] { return host.Examine(); });
    dialog.show();
    bool ticked = false;
    // The timer can fire only if the event loop runs. With Checking() still true and Returned
    // still false afterwards, the loop has run while the open was blocked.
    QTimer::singleShot(20, [&ticked] { ticked = true; });
    EXPECT_TRUE(QTest::qWaitFor([&ticked] { return ticked; }, 5000));
    EXPECT_TRUE(dialog.Checking());
    EXPECT_FALSE(open.Returned);
    // Until the report is there, the dialog names the port it is checking, offers no second check
    // and shows no verdict.
    EXPECT_TRUE(Texts(dialog, ControlName::PortDoctorAbout).join("").startsWith("Checking COM7"));
    EXPECT_FALSE(FindControl<QPushButton>(dialog, ControlName::PortDoctorCheckAgain)->isEnabled());
    EXPECT_EQ(Shown(dialog, ControlName::PortDoctorVerdict), 0);

    open.Release();
    ASSERT_TRUE(WaitForChecks(dialog));
    ASSERT_TRUE(dialog.Report().has_value());
    EXPECT_EQ(Texts(dialog, ControlName::PortDoctorVerdict),
              QStringList{Composed(Text(otDoctorLatency, {"16"}))});

    // Closed while its check still blocks: the late answer finds no dialog.
    TBlockingOpen second;
    // Swapped only after the first dialog's check has ended, so no running check is using the old
    // function. A new object is needed because Returned is already true in the first.
    host.System().OpenError = second.Open();
    auto* closed = new TPortDoctorDialog(Port7, [&host] { return host.Examine(); });
    closed->show();
    QTest::qWait(20);
    // The check has not been released yet. A destructor that waited for it would never return, and
    // the test would hang on this line.
    delete closed;
    second.Release();
    EXPECT_TRUE(QTest::qWaitFor([&second] { return second.Returned.load(); }, 5000));
    // Gives a late answer time to be delivered, so that one sent to the deleted dialog would show
    // up within this test.
    QTest::qWait(50);
    int dialogs = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
        dialogs += qobject_cast<TPortDoctorDialog*>(widget) != nullptr;
    EXPECT_EQ(dialogs, 1) << "only the first, still open";
}

// The real host's checks, on the window's ports: a missing device and a
// pseudo-terminal, which is no USB adapter.
using TPortCheckCommand = TFormFixture;

// Gives null if the command opened no dialog. A check that times out is not reported here, so
// callers must assert that Report() has a value.
TPortDoctorDialog* OpenedDialog(const QWidget& window) {
    TPortDoctorDialog* dialog = window.findChild<TPortDoctorDialog*>();
    if (dialog)
        WaitForChecks(*dialog);
    return dialog;
}

// Runs the command for a port that exists and for one that does not, and compares the dialog's
// title, device and first finding with the port chosen in the list.
TEST_F(TPortCheckCommand, TheFileMenuChecksTheChosenPort) {
    MakeAvailable({3});
    WriteAttributes(SampleAttributes());
    auto form = MakeForm();
    const TWindowControls c = Controls(*form);
    auto* check = FindControl<QAction>(*form, ControlName::CheckPortCommand);
    EXPECT_TRUE(c.FileMenuButton->menu()->actions().contains(check));

    struct TRow {
        int ComNumber;
        TTextId Verdict;
        bool Problem;
    };
    for (const TRow row : {TRow{3, otDoctorNotUsb, false}, TRow{1, otDoctorMissing, true}}) {
        // Rows do not follow COM numbers, because available ports are listed first, so the row has
        // to be looked up.
        c.PortList->setCurrentIndex(form->Ports().RowOfComNumber(row.ComNumber));
        check->trigger();
        TPortDoctorDialog* dialog = OpenedDialog(*form);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), QString("Check Port COM%1").arg(row.ComNumber));
        ASSERT_TRUE(dialog->Report().has_value());
        EXPECT_EQ(dialog->Report()->Device, PortFile(row.ComNumber).toStdString());
        ASSERT_FALSE(dialog->Report()->Findings.empty());
        EXPECT_EQ(dialog->Report()->Findings.front().Verdict.Id, row.Verdict);
        EXPECT_EQ(Shown(*dialog, ControlName::PortDoctorProblemIcon), row.Problem ? 1 : 0);
        // The dialog is a child of the window. Left alive, it could be the one that findChild
        // returns on the next pass.
        delete dialog;
    }
}

TEST_F(TPortCheckCommand, EachBenchRowChecksItsOwnPort) {
    MakeAvailable({2, 5});
    WriteAttributes(SampleAttributes());
    auto form = MakeForm();
    form->ShowBench();
    TBenchWindow& bench = *form->Bench();
    const TBenchControls b(bench);
    // With two rows in the bench, a command tied to the first row or to the main window's
    // selection would open the dialog for another port than COM5.
    b.Tick(2);
    b.Tick(5);

    QLabel* port = TBenchRowControls(bench, 5).Port;
    // Under this policy Qt builds the context menu from the widget's own actions, so membership in
    // actions() is what puts the command in it.
    EXPECT_EQ(port->contextMenuPolicy(), Qt::ActionsContextMenu);
    auto* check = FindControl<QAction>(*port, ControlName::CheckPortCommand);
    EXPECT_TRUE(port->actions().contains(check));
    check->trigger();
    TPortDoctorDialog* dialog = OpenedDialog(bench);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "Check Port COM5");
    ASSERT_TRUE(dialog->Report().has_value());
    EXPECT_EQ(dialog->Report()->Device, PortFile(5).toStdString());
}

} // namespace
