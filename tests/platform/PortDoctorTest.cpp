/*
 * Examines a port on a fake host and checks which faults are reported, in what order and in which
 * words. Each case arranges the host first (the error on opening, an adapter, running processes,
 * rule files) and then calls Examine with a set of udev properties. Most cases sit in one table
 * run by a single parameterised test. The tests after it cover a FIFO among the adapter's
 * attributes, control characters in a process name, and findings that are notes and not problems.
 */
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

#include "platform/PortDoctor.h"
#include "tests/support/FakeDoctorHost.h"
#include "texts/PlatformTexts.h"
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

// At namespace scope the table's lambdas can use it without a capture.
constexpr const char* Device = TFakeDoctorHost::Device;

// Keeps only the kind of each finding, in report order, so that one comparison covers which checks
// fired, how many and in what sequence.
std::vector<TDoctorCheck> Checks(const TDoctorReport& report) {
    std::vector<TDoctorCheck> checks;
    for (const TDoctorFinding& finding : report.Findings)
        checks.push_back(finding.Check);
    return checks;
}

// Rules in both forms the cases need: one matches ENV{PRODUCT} with the two ids joined by a slash,
// the others match idVendor and idProduct apart. They claim 1a86:7523 and 10c4:ea60 but not
// 067b:2303, which BrlttyLeavesOtherChips relies on.
const char BrailleRules[] =
    "# comment\n"
    "ENV{PRODUCT}==\"1a86/7523/*\", ENV{BRLTTY_BRAILLE_DRIVER}=\"bm\", GOTO=\"brltty_usb_run\"\n"
    "SUBSYSTEM==\"usb\", ATTRS{idVendor}==\"1a86\", ATTRS{idProduct}==\"7523\", "
    "ENV{BRLTTY_BRAILLE_DRIVER}=\"bm\"\n"
    "SUBSYSTEM==\"usb\", ATTRS{idVendor}==\"10c4\", ATTRS{idProduct}==\"ea60\", "
    "ENV{BRLTTY_BRAILLE_DRIVER}=\"sk\"\n";

// One row of the table, filled by position. Verdict, InVerdict and InFix are looked at only when
// Expected holds something, so rows without a fault put otNone and empty words there.
struct TFindingCase {
    const char* Name;
    // Runs on a freshly made host before it is examined, so no case sees what another has set up.
    std::function<void(TFakeDoctorHost&)> Arrange;
    TDeviceProperties Properties;
    // Compared as a whole sequence: the order counts, and a finding too many fails as well as one
    // too few.
    std::vector<TDoctorCheck> Expected;
    TTextId Verdict;       // of the first finding
    std::string InVerdict; // words its verdict must hold
    std::string InFix;     // words its fix must hold
    // Checked in every row, also where nothing is found.
    std::string Driver;
};

// GoogleTest finds this overload through the namespace of TFindingCase, so it has to stay beside
// the type. Without it a failing case would be printed as raw bytes.
void PrintTo(const TFindingCase& row, std::ostream* out) {
    *out << row.Name;
}

class PortDoctorFinding : public testing::TestWithParam<TFindingCase> {};

TEST_P(PortDoctorFinding, NamesTheFaultAndItsFix) {
    const TFindingCase& row = GetParam();
    TFakeDoctorHost host;
    row.Arrange(host);
    const TDoctorReport report = host.Examine(row.Properties);
    // A fatal assertion, because front() below needs at least one finding: once the two lists are
    // equal, a row that expects something guarantees it.
    ASSERT_EQ(Checks(report), row.Expected);
    if (!row.Expected.empty()) {
        const TDoctorFinding& first = report.Findings.front();
        EXPECT_EQ(first.Verdict.Id, row.Verdict);
        const std::string verdict = ComposeText(first.Verdict);
        const std::string fix = ComposeText(first.Fix);
        // The words are searched for within the composed text, so the rest of the sentence may
        // change without breaking the table. Empty words are found in any text and so demand
        // nothing.
        EXPECT_NE(verdict.find(row.InVerdict), std::string::npos) << verdict;
        EXPECT_NE(fix.find(row.InFix), std::string::npos) << fix;
    }
    EXPECT_EQ(report.Driver, row.Driver);
}

// Keeps the ModemManager finding out of cases about something else. Healthy has ModemManager
// running and still expects no finding, while ModemManagerProbes leaves the property out and gets
// one.
const TDeviceProperties Ignored{{"ID_MM_DEVICE_IGNORE", "1"}};

// The last argument makes each case's Name part of the test name, so names must be unique and hold
// only letters, digits and underscores. Most rows switch on one fault and keep the others quiet,
// which is why so many pass Ignored.
INSTANTIATE_TEST_SUITE_P(
    Table, PortDoctorFinding,
    testing::Values(TFindingCase{"Healthy",
                                 [](TFakeDoctorHost& h) {
                                     // The last two values are the power control and the latency
                                     // timer: "on" and "1" are the good ones, as the Autosuspend
                                     // and LatencyTimerHigh rows show with "auto" and "16".
                                     h.AddAdapter("0403", "6001", "ftdi_sio", "on", "1");
                                     h.AddProcess(300, "ModemManager");
                                     // Has a port open, but a different one, so it must not be
                                     // reported as a holder.
                                     h.AddProcess(301, "bash", "/dev/ttyUSB3");
                                 },
                                 Ignored,
                                 {},
                                 otNone,
                                 "",
                                 "",
                                 "ftdi_sio"},
                    TFindingCase{"Missing",
                                 [](TFakeDoctorHost& h) { h.OpenError = ENOENT; },
                                 {},
                                 {dcDevice},
                                 otDoctorMissing,
                                 "No such file",
                                 "Plug the adapter in",
                                 ""},
                    TFindingCase{"NotATerminal",
                                 [](TFakeDoctorHost& h) { h.OpenError = ENOTTY; },
                                 {},
                                 {dcDevice},
                                 otDoctorNotTerminal,
                                 "not a terminal",
                                 "serial adapter",
                                 ""},
                    TFindingCase{"NoPermission",
                                 [](TFakeDoctorHost& h) {
                                     // The port cannot be opened, yet the driver is still expected
                                     // in the report, since the adapter is there to be looked up.
                                     h.OpenError = EACCES;
                                     h.AddAdapter("0403", "6001", "ftdi_sio");
                                 },
                                 Ignored,
                                 {dcPermission},
                                 otDoctorNoPermission,
                                 "group",
                                 "sudo adduser $USER ",
                                 "ftdi_sio"},
                    TFindingCase{"HeldByAnother",
                                 [](TFakeDoctorHost& h) {
                                     // A busy port leads to the search for whoever has it open.
                                     // Pid 4242 must turn up both in the verdict and in the kill
                                     // command of the fix.
                                     h.OpenError = EBUSY;
                                     h.AddAdapter("0403", "6001", "ftdi_sio");
                                     h.AddProcess(4242, "minicom", Device);
                                     h.AddProcess(10, "brantwick-cli", Device); // this process
                                 },
                                 Ignored,
                                 {dcHolder},
                                 otDoctorHeld,
                                 "minicom (pid 4242)",
                                 "kill 4242",
                                 "ftdi_sio"},
                    TFindingCase{"ModemManagerProbes",
                                 [](TFakeDoctorHost& h) {
                                     // The product id differs from the 6001 of the other FTDI
                                     // rows, so the verdict and the suggested rule must take it
                                     // from the adapter at hand.
                                     h.AddAdapter("0403", "6015", "ftdi_sio");
                                     h.AddProcess(300, "ModemManager");
                                 },
                                 {},
                                 {dcModemProbe},
                                 otDoctorModemProbe,
                                 "0403:6015",
                                 "ATTRS{idVendor}==\"0403\", ATTRS{idProduct}==\"6015\", "
                                 "ENV{ID_MM_DEVICE_IGNORE}=\"1\"",
                                 "ftdi_sio"},
                    TFindingCase{"BrlttyRuleClaimsCh340",
                                 [](TFakeDoctorHost& h) {
                                     h.AddAdapter("1a86", "7523", "ch341");
                                     // No brltty process runs here: an installed rule that names
                                     // the chip is enough for the finding, and the fix is to
                                     // remove the package.
                                     h.Write("usr/lib/udev/rules.d/85-brltty.rules", BrailleRules);
                                 },
                                 Ignored,
                                 {dcBrailleClaim},
                                 otDoctorBraille,
                                 "1a86:7523",
                                 "sudo apt remove brltty",
                                 "ch341"},
                    TFindingCase{"BrlttyRunningClaimsCp210x",
                                 [](TFakeDoctorHost& h) {
                                     h.AddAdapter("10c4", "ea60", "cp210x");
                                     // The opposite case, a running brltty with no rule file on
                                     // the host. The chip is reported all the same, but the fix
                                     // now names a file under /etc/udev/rules.d.
                                     h.AddProcess(77, "brltty");
                                 },
                                 Ignored,
                                 {dcBrailleClaim},
                                 otDoctorBraille,
                                 "10c4:ea60",
                                 "/etc/udev/rules.d/85-brltty.rules",
                                 "cp210x"},
                    TFindingCase{"BrlttyLeavesOtherChips",
                                 [](TFakeDoctorHost& h) {
                                     h.AddAdapter("067b", "2303", "pl2303");
                                     // The rule file and the running process are both present, and
                                     // neither may lead to a finding, because no rule names
                                     // 067b:2303.
                                     h.Write("lib/udev/rules.d/85-brltty.rules", BrailleRules);
                                     h.AddProcess(77, "brltty");
                                 },
                                 Ignored,
                                 {},
                                 otNone,
                                 "",
                                 "",
                                 "pl2303"},
                    TFindingCase{
                        "Autosuspend",
                        [](TFakeDoctorHost& h) { h.AddAdapter("2341", "0043", "cdc_acm", "auto"); },
                        Ignored,
                        {dcAutosuspend},
                        otDoctorAutosuspend,
                        "power/control",
                        "ATTR{power/control}=\"on\"",
                        "cdc_acm"},
                    TFindingCase{"LatencyTimerHigh",
                                 [](TFakeDoctorHost& h) {
                                     // Power control is "on", so that the timer is the only fault
                                     // left; its value must appear in the verdict as 16 ms.
                                     h.AddAdapter("0403", "6001", "ftdi_sio", "on", "16");
                                 },
                                 Ignored,
                                 {dcLatency},
                                 otDoctorLatency,
                                 "16 ms",
                                 "ATTR{latency_timer}=\"1\"",
                                 "ftdi_sio"},
                    TFindingCase{"NotUsb",
                                 [](TFakeDoctorHost&) {},
                                 {{"DRIVER", "serial8250"}},
                                 {dcNotUsb},
                                 otDoctorNotUsb,
                                 "not a USB adapter",
                                 "",
                                 "serial8250"},
                    TFindingCase{"SeveralAtOnce",
                                 [](TFakeDoctorHost& h) {
                                     // Three faults on one adapter: "auto" adds the autosuspend
                                     // finding to those of the two processes. The order in the row
                                     // is the order of the report, and only the first finding's
                                     // words are checked.
                                     h.AddAdapter("1a86", "7523", "ch341", "auto");
                                     h.AddProcess(300, "ModemManager");
                                     h.AddProcess(301, "brltty");
                                 },
                                 {},
                                 {dcModemProbe, dcBrailleClaim, dcAutosuspend},
                                 otDoctorModemProbe,
                                 "1a86:7523",
                                 "ID_MM_DEVICE_IGNORE",
                                 "ch341"}),
    [](const testing::TestParamInfo<TFindingCase>& info) { return std::string(info.param.Name); });

// Opening a FIFO for reading waits until somebody opens it for writing. Nobody does here, so a
// plain read of the timer would hang the test instead of failing it.
TEST(PortDoctor, AFifoInPlaceOfTheLatencyTimerIsNotRead) {
    TFakeDoctorHost host;
    host.AddAdapter("0403", "6001", "ftdi_sio");
    const std::string timer =
        host.Path("sys/devices/pci0000:00/usb1/1-2/1-2:1.0/ttyUSB7/latency_timer");
    // mkfifo needs an existing folder and a name not yet taken, so the adapter is added first and
    // without a latency value.
    ASSERT_EQ(::mkfifo(timer.c_str(), 0600), 0);
    EXPECT_TRUE(Problems(host.Examine(Ignored)).empty());
}

// The process name carries an escape sequence that sets a terminal's title: ESC, "]0;", the title,
// BEL. Printed raw, it would act on the terminal of whoever reads the verdict.
TEST(PortDoctor, ControlCharactersFromProcAreNotShownRaw) {
    TFakeDoctorHost host;
    host.OpenError = EBUSY;
    host.AddProcess(55, "evil\x1b]0;title\x07", Device);
    const TDoctorReport report = host.Examine();
    // Fatal, because front() on an empty list is undefined.
    ASSERT_FALSE(report.Findings.empty());
    const std::string verdict = ComposeText(report.Findings.front().Verdict);
    // Only the absence of the raw bytes is asked for; what stands in their place is left open
    // here.
    EXPECT_EQ(verdict.find('\x1b'), std::string::npos) << verdict;
    EXPECT_EQ(verdict.find('\x07'), std::string::npos) << verdict;
}

// A host with nothing arranged reports that the port is not USB. That finding belongs in the
// report, but Problems must filter it out, so a caller asking for faults gets none.
TEST(PortDoctor, NotesAreNoProblems) {
    TFakeDoctorHost host;
    const TDoctorReport report = host.Examine();
    EXPECT_EQ(Checks(report), std::vector<TDoctorCheck>{dcNotUsb});
    EXPECT_TRUE(Problems(report).empty());
}

} // namespace
