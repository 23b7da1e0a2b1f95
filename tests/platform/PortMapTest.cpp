/*
 * Checks how a COM number becomes a device path and how the settings file keeps its values.
 * Bindings are written by one TSettings object and read by another on the same file in a temporary
 * folder, so the user's own settings are not touched.
 */
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "platform/qt/PortMap.h"
#include "platform/qt/Settings.h"

TEST(PortMap, FixedMapAndOverrides) {
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    const QString file = directory.filePath(QStringLiteral("brantwick.ini"));
    {
        // The inner scope ends the writer's life before the file is opened again for the lookups.
        TSettings writer(file);
        // COM5 lies inside the fixed map, where it would be /dev/ttyS4, so this binding must win
        // over it. COM70 has no entry there and exists only through its binding.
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
    // Each block is tested at both ends: 1 to 32 give ttyS0 to ttyS31, 33 to 48 give ttyUSB0 to
    // ttyUSB15, 49 to 64 give ttyACM0 to ttyACM15. A number outside gives an empty path.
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

TEST(Settings, PrivateFileReadsBackAndFallsBack) {
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    const QString file = directory.filePath(QStringLiteral("brantwick.ini"));
    TSettings settings(file);
    EXPECT_EQ(settings.Value(QStringLiteral("ApplicationPassword"), QStringLiteral("none")),
              QStringLiteral("none"));
    settings.SetValue(QStringLiteral("ApplicationPassword"), QStringLiteral("secret"));
    // A second object on the same path must see the value while the first one is still alive.
    EXPECT_EQ(TSettings(file).Value(QStringLiteral("ApplicationPassword")),
              QStringLiteral("secret"));
    EXPECT_EQ(settings.FilePath(), file);
}
