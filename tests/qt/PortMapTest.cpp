/*
 * Checks how a COM number is turned into a device path, and that settings survive being written to
 * a file and read back. Each test works on an ini file in its own temporary folder, filled through
 * TSettings or as raw text. The port tests hand the resulting TSettings to PortBindingForCom and
 * DevicePathForCom, or to a TSettingsPortDirectory that also probes the device. Table-driven cases
 * use SCOPED_TRACE so that a failure names its row.
 */
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "qt/PortMap.h"
#include "qt/Settings.h"
#include "tests/support/PseudoTerminal.h"
#include "texts/PlatformTexts.h"

TEST(PortMap, FixedMapAndOverrides) {
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    const QString file = directory.filePath(QStringLiteral("brantwick.ini"));
    {
        // The inner scope ends the writer before the reader is made, so the bindings below can
        // only come from the file.
        TSettings writer(file);
        writer.SetValue(QStringLiteral("Ports/COM5"),
                        QStringLiteral("/dev/serial/by-id/usb-radio"));
        writer.SetValue(QStringLiteral("Ports/COM70"), QStringLiteral("/tmp/radio-pty"));
    }
    const TSettings settings(file);

    struct Row {
        const char* name;
        int com;
        const char* device;
    };
    // Unbound numbers fall into three runs, tested at both ends: COM1-32 give ttyS(n-1), COM33-48
    // ttyUSB(n-33) and COM49-64 ttyACM(n-49), so COM48 is ttyUSB15. A binding wins over the run,
    // as COM5 would otherwise be ttyS4, and it also serves numbers past 64. An empty path means no
    // device.
    const Row rows[] = {
        {"first serial port", 1, "/dev/ttyS0"},
        {"last serial port", 32, "/dev/ttyS31"},
        {"first USB adapter", 33, "/dev/ttyUSB0"},
        {"last USB adapter", 48, "/dev/ttyUSB15"},
        {"first ACM device", 49, "/dev/ttyACM0"},
        {"last ACM device", 64, "/dev/ttyACM15"},
        {"bound in the settings", 5, "/dev/serial/by-id/usb-radio"},
        {"beyond the map but bound", 70, "/tmp/radio-pty"},
        {"beyond the map", 65, ""},
        {"no port 0", 0, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(DevicePathForCom(row.com, settings).toStdString(), row.device);
    }
}

// A binding is one path as written, or no device at all: never the port's
// built-in device, which may be another radio.
TEST(PortMap, ABindingIsTakenAsWrittenOrRefused) {
    struct Row {
        const char* name;
        const char* line;
        const char* device;
        // The start of the expected message; empty means the binding must be accepted.
        const char* problem;
    };
    // A comma does not split a value, so the two names are judged as one string, refused because
    // it does not begin with a slash. In the last row the file holds a backslash and an n, which
    // become a real line break only when the value is read.
    const Row rows[] = {
        {"a path with a comma", "COM1=/dev/serial/by-id/usb-a,x", "/dev/serial/by-id/usb-a,x", ""},
        {"quoted with a comma", "COM1=\"/dev/serial/by-id/usb-a,x\"", "/dev/serial/by-id/usb-a,x",
         ""},
        {"empty", "COM1=", "", "The setting Ports/COM1 is empty."},
        {"only blanks", "COM1=\"  \"", "", "The setting Ports/COM1 is empty."},
        {"a relative name", "COM1=ttyUSB0", "", "The setting Ports/COM1 is not an absolute"},
        {"a list of two names", "COM1=ttyUSB0,/dev/ttyUSB1", "",
         "The setting Ports/COM1 is not an absolute"},
        {"an escaped line break", "COM1=\"/dev/a\\nb\"", "",
         "The setting Ports/COM1 holds a control character"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir directory;
        const QString file = directory.filePath(QStringLiteral("brantwick.ini"));
        {
            // Raw text keeps the quoting exactly as the row gives it, and leaving the scope closes
            // the file before it is read.
            QFile ini(file);
            ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
            ini.write(QByteArray("[Ports]\n") + row.line + "\n");
        }
        const TSettings settings(file);
        // The file itself must parse, so that a refusal below comes from the value of COM1 alone.
        ASSERT_TRUE(settings.Problem().isEmpty()) << settings.Problem().toStdString();
        const TPortBinding binding = PortBindingForCom(1, settings);
        EXPECT_EQ(binding.Device.toStdString(), row.device);
        EXPECT_EQ(DevicePathForCom(1, settings).toStdString(), row.device);
        // Every string starts with an empty one, so the accepted rows need a check of their own.
        if (*row.problem == '\0')
            EXPECT_TRUE(binding.Problem.Empty()) << ComposeText(binding.Problem);
        else
            EXPECT_TRUE(ComposeText(binding.Problem).starts_with(row.problem))
                << ComposeText(binding.Problem);
    }
}

// The session asks the directory, not the device: what it probes is the
// device the settings bind the port to.
TEST(PortMap, TheProbeLooksAtTheBoundDevice) {
    TPseudoTerminal line;
    QTemporaryDir directory;
    // This path has two uses: it stores the settings and, once written, is the regular file that
    // COM3 is bound to.
    const QString notTerminal = directory.filePath(QStringLiteral("brantwick.ini"));
    const QString missing = directory.filePath(QStringLiteral("no-such-tty"));
    TSettings settings(notTerminal);
    settings.SetValue(QStringLiteral("Ports/COM1"), QString::fromStdString(line.SlavePath()));
    settings.SetValue(QStringLiteral("Ports/COM2"), missing);
    settings.SetValue(QStringLiteral("Ports/COM3"), notTerminal);
    const TSettingsPortDirectory ports(settings);
    struct Row {
        int com;
        TDeviceState state;
        std::string reason;
    };
    const Row rows[] = {
        {1, dsAvailable, ""},
        {2, dsMissing, "missing (No such file or directory)"},
        {3, dsNotTerminal, ComposeText(Text(otDeviceNotTerminal))},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.com);
        const TPortProbe probe = ports.Probe(ports.ComPort(row.com));
        EXPECT_EQ(probe.State, row.state);
        EXPECT_EQ(ComposeText(probe.Reason), row.reason);
    }
}

TEST(PortMap, ADamagedFileLeavesTheBuiltInMapAlone) {
    QTemporaryDir directory;
    const QString file = directory.filePath(QStringLiteral("brantwick.ini"));
    {
        QFile ini(file);
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        // The quote opened for COM1 is never closed. COM2 is well formed, yet its binding is
        // dropped too: it resolves to ttyS1, not ttyUSB3.
        ini.write("[Ports]\nCOM2=/dev/ttyUSB3\nCOM1=\"/dev/serial/by-id/usb-a\n");
    }
    const TSettings settings(file);
    ASSERT_FALSE(settings.Problem().isEmpty());
    for (int n : {1, 2}) {
        const TPortBinding binding = PortBindingForCom(n, settings);
        EXPECT_EQ(binding.Device, QStringLiteral("/dev/ttyS%1").arg(n - 1));
        // The damage is reported by the settings object, not repeated for each port.
        EXPECT_TRUE(binding.Problem.Empty());
    }
}

TEST(Settings, PrivateFileReadsBackAndFallsBack) {
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    const QString file = directory.filePath(QStringLiteral("brantwick.ini"));
    TSettings settings(file);
    EXPECT_EQ(settings.Value(QStringLiteral("ApplicationPassword"), QStringLiteral("none")),
              QStringLiteral("none"));
    EXPECT_TRUE(settings.SetValue(QStringLiteral("ApplicationPassword"), QStringLiteral("secret")));
    // A second object reads the file while the first still exists, so SetValue must already have
    // written the value out.
    EXPECT_EQ(TSettings(file).Value(QStringLiteral("ApplicationPassword")),
              QStringLiteral("secret"));
    EXPECT_EQ(settings.FilePath(), file);
}
