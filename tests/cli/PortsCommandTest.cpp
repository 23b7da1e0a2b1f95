// `ports` on the devices a test plugs in: udev's word for each through a fake
// device database, the slots' names from a real settings file, their health
// from a real history file.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>

#include "cli/PortsCommand.h"
#include "qt/PortMap.h"
#include "qt/Settings.h"
#include "tests/support/FakePortWatch.h"
#include "tests/support/HistoryRecords.h"
#include "tests/support/TempDir.h"

namespace {

// Runs `ports` in-process against a fixture of four COM ports and checks its text and its JSON.
// SetUp writes the settings file and fills the fake device database. Record then puts updates into
// a history file, and Run reads that same file through a second store, so records must be flushed
// before Run is called. The ports differ in what identifies their slot: a path with a name in the
// settings, a path without one, a serial number alone, and no device at all.
constexpr char NamedPath[] = "pci-0000:00:14.0-usb-0:2.1:1.0";
constexpr char UnnamedPath[] = "pci-0000:00:14.0-usb-0:2.2:1.0";

// An empty `path` leaves ID_PATH out altogether, instead of storing it empty, to stand for a
// device udev has no path of.
TDeviceProperties Adapter(const std::string& path, const std::string& serial) {
    TDeviceProperties properties = {{"ID_BUS", "usb"},
                                    {"ID_VENDOR_FROM_DATABASE", "Future Technology Devices"},
                                    {"ID_MODEL_FROM_DATABASE", "FT232 Serial (UART) IC"},
                                    {"ID_USB_DRIVER", "ftdi_sio"},
                                    {"ID_SERIAL_SHORT", serial}};
    if (!path.empty())
        properties["ID_PATH"] = path;
    return properties;
}

struct TPortsRun {
    // Starts at -1 so that a run that never set it can't pass for exit code 0.
    int ExitCode = -1;
    std::string Out;
};

class PortsCommand : public testing::Test {
  protected:
    void SetUp() override {
        // Empty ordinary files are enough to stand for device nodes that exist. COM4's target,
        // "unplugged", is deliberately not created and gets no entry in the fake database.
        for (const char* name : {"ttyUSB-a", "ttyUSB-b", "ttyUSB-c"})
            std::ofstream(Dir.File(name)) << "";
        std::ofstream(Dir.File("brantwick.ini"))
            << "[Ports]\nCOM1=" << Dir.File("ttyUSB-a") << "\nCOM2=" << Dir.File("ttyUSB-b")
            << "\nCOM3=" << Dir.File("ttyUSB-c") << "\nCOM4=" << Dir.File("unplugged")
            << "\n[History]\nStation=Bench 3\n[Slots]\n"
            << NamedPath << "=Slot 3\n";
        Udev.Devices[Dir.File("ttyUSB-a")] = Adapter(NamedPath, "A50285BI");
        Udev.Devices[Dir.File("ttyUSB-b")] = Adapter(UnnamedPath, "B1");
        // An adapter udev knows no path of goes by its serial number.
        Udev.Devices[Dir.File("ttyUSB-c")] = Adapter("", "C77");
    }

    // `outcomes` newest first, one per update, each on `slot` at Bench 3.
    void Record(const std::string& slot, const std::vector<TSessionOutcome>& outcomes,
                const std::string& station = "Bench 3") {
        // Index 0 is the newest: ten outcomes are given the offsets 0, 600, up to 5400.
        for (size_t i = 0; i < outcomes.size(); ++i) {
            TSessionRecord record =
                SampleHistoryRecord("0A-00-FF-10-01-02-03-04", double(i) * 600, outcomes[i]);
            record.Slot = slot;
            record.Station = station;
            History.Began(record);
            History.Ended(record);
        }
        // Run opens the file through its own store, so the records have to be written by now. A
        // failed assertion here leaves only this helper, not the test that called it.
        ASSERT_TRUE(History.Flush());
    }

    TPortsRun Run(TPortsRequest request) {
        TSettings settings(QString::fromStdString(Dir.File("brantwick.ini")));
        const TSettingsPortDirectory directory(settings);
        THistoryStore reader(HistoryPath(), QString(), THistoryStore::huRead, "Bench 3");
        std::FILE* out = std::tmpfile();
        TPortsRun run;
        run.ExitCode = RunPorts(settings, directory, Udev, &reader, request, out);
        // The output was written through this same stream, so it has to go back to the start
        // before it can be read.
        std::rewind(out);
        // `c` is an int so that EOF stays distinct from every byte value.
        for (int c; (c = std::fgetc(out)) != EOF;)
            run.Out += static_cast<char>(c);
        std::fclose(out);
        return run;
    }

    QString HistoryPath() const { return QString::fromStdString(Dir.File("history.sqlite")); }

    TTempDir Dir;
    TFakePortWatch Udev;
    // Declared after Dir because its initializer takes the path from Dir; members are destroyed in
    // reverse, so the store closes before Dir goes.
    THistoryStore History{HistoryPath(), QString(), THistoryStore::huRecord, "Bench 3"};
};

// Failures are spread out, not bunched: Updates(4, 6) fails at places 0, 2, 4 and 6, counted from
// the newest, and succeeds at 1, 3, 5, 7, 8 and 9.
std::vector<TSessionOutcome> Updates(int failed, int succeeded) {
    std::vector<TSessionOutcome> outcomes;
    for (int i = 0; i < failed + succeeded; ++i)
        outcomes.push_back(i % 2 == 0 && i / 2 < failed ? soNoAnswer : soSuccess);
    return outcomes;
}

// Finds the first occurrence anywhere in the output, so callers pass "COM1 " with its space, which
// "COM10" doesn't match. Returns an empty string when `start` is absent.
std::string LineOf(const std::string& out, const std::string& start) {
    const size_t at = out.find(start);
    if (at == std::string::npos)
        return {};
    return out.substr(at, out.find('\n', at) - at);
}

std::string LineAfter(const std::string& out, const std::string& start) {
    const size_t at = out.find(start);
    if (at == std::string::npos)
        return {};
    const size_t next = out.find('\n', at) + 1;
    return out.substr(next, out.find('\n', next) - next);
}

TEST_F(PortsCommand, NamesEachSlotAndFlagsTheOneWhoseUpdatesFail) {
    Record("Slot 3", Updates(4, 6));
    // This slot has no name in the settings, so its updates are recorded under the path itself.
    Record(UnnamedPath, Updates(0, 10));
    Record("C77", Updates(1, 9));
    // Another station's failures on a slot of the same name are not this one's.
    Record(UnnamedPath, Updates(10, 0), "Bench 4");

    const TPortsRun text = Run({});
    EXPECT_EQ(text.ExitCode, 0);
    EXPECT_NE(LineOf(text.Out, "COM1 ").find("FT232 Serial (UART) IC  [Slot 3]  "),
              std::string::npos)
        << text.Out;
    EXPECT_EQ(LineAfter(text.Out, "COM1 "),
              "       Slot 3: 4 of its last 10 updates failed; check its cable.");
    EXPECT_NE(LineOf(text.Out, "COM2 ").find(std::string("[") + UnnamedPath + "]"),
              std::string::npos)
        << text.Out;
    // A warning would stand on the line below its port; COM3 following COM2 directly shows there
    // is none.
    EXPECT_EQ(LineAfter(text.Out, "COM2 ").rfind("COM3 ", 0), 0u) << text.Out;
    EXPECT_NE(LineOf(text.Out, "COM3 ").find("[C77]"), std::string::npos) << text.Out;
    EXPECT_EQ(LineOf(text.Out, "COM4 ").find('['), std::string::npos) << text.Out;

    const TPortsRun json = Run({.Json = true});
    EXPECT_EQ(json.ExitCode, 0);
    const QJsonObject result =
        QJsonDocument::fromJson(QByteArray::fromStdString(json.Out)).object();
    const QJsonArray ports = result["ports"].toArray();
    // Stops the test before the fixed indexes below; COM1 to COM4 are expected at 0 to 3, and
    // further ports may follow.
    ASSERT_GE(ports.size(), 4) << json.Out;
    const QJsonObject com1 = ports[0].toObject();
    EXPECT_EQ(com1["slot"].toString(), "Slot 3");
    EXPECT_EQ(com1["usbPath"].toString(), NamedPath);
    EXPECT_EQ(com1["slotWarning"].toString(),
              "Slot 3: 4 of its last 10 updates failed; check its cable.");
    const QJsonObject com2 = ports[1].toObject();
    EXPECT_EQ(com2["slot"].toString(), UnnamedPath);
    // isNull() is false for a missing key, so this also requires `slotWarning` to be present, as
    // an explicit null.
    EXPECT_TRUE(com2["slotWarning"].isNull()) << json.Out;
    EXPECT_EQ(ports[2].toObject()["slot"].toString(), "C77");
    EXPECT_EQ(ports[3].toObject()["slot"].toString(), "");
}

TEST_F(PortsCommand, PresentListsOnlyPortsWhoseDeviceExists) {
    const TPortsRun json = Run({.Json = true, .PresentOnly = true});
    EXPECT_EQ(json.ExitCode, 0);
    const QJsonArray ports =
        QJsonDocument::fromJson(QByteArray::fromStdString(json.Out)).object()["ports"].toArray();
    QStringList listed;
    for (const QJsonValue& port : ports) {
        listed << port.toObject()["port"].toString();
        EXPECT_TRUE(port.toObject()["present"].toBool()) << json.Out;
    }
    // Checks membership, not the exact list, since the machine running the test may have adapters
    // of its own.
    EXPECT_TRUE(listed.contains("COM1") && listed.contains("COM2") && listed.contains("COM3"))
        << json.Out;
    EXPECT_FALSE(listed.contains("COM4")) << json.Out;
    // COM33 onwards are /dev/ttyUSB0..., absent from a machine without adapters.
    const TPortsRun all = Run({.Json = true});
    // Without PresentOnly the list must be strictly longer, as COM4 at least comes back.
    EXPECT_GT(QJsonDocument::fromJson(QByteArray::fromStdString(all.Out))
                  .object()["ports"]
                  .toArray()
                  .size(),
              ports.size());

    const TPortsRun text = Run({.PresentOnly = true});
    EXPECT_NE(text.Out.find("COM1 "), std::string::npos) << text.Out;
    EXPECT_EQ(text.Out.find("COM4 "), std::string::npos) << text.Out;
}

} // namespace
