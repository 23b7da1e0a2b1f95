/*
 * Turns device paths and udev properties into port descriptions and checks each field and the
 * one-line summary. The first test hands fixed property sets straight to DescribePort, so it needs
 * neither udev nor an adapter on the machine. The second goes through DescribeDevice with a real
 * TUdevPorts, so the lookup that gathers the properties is covered too. Summaries are composed to
 * plain text before they are compared.
 */
#include <gtest/gtest.h>

#include "platform/PortDescription.h"
#include "qt/UdevPorts.h"
#include "tests/support/PseudoTerminal.h"

namespace {

// Property sets as udev keeps them for real adapters (udevadm info --query=property).
TEST(PortDescription, NamesTheAdapterFromItsUdevProperties) {
    // The expected description is filled by position: Device, ById, Driver, Vendor, Model,
    // UsbSerial, Present. The first six are all given as strings, so two swapped values still
    // compile and show up only as a failed comparison.
    struct TRow {
        const char* name;
        std::string device;
        TDeviceProperties properties;
        bool present;
        TPortDescription expected;
        std::string summary;
    };
    // The rows pin the order of preference. Database names win over the device's own (FTDI's
    // ID_VENDOR is passed over for the long name), and the own names serve where the database has
    // none. The by-id link is picked wherever it stands in DEVLINKS: second for FTDI, first for
    // Prolific.
    const TRow rows[] = {
        {"FTDI FT232R",
         "/dev/ttyUSB0",
         {{"DEVNAME", "/dev/ttyUSB0"},
          {"ID_BUS", "usb"},
          {"ID_VENDOR", "FTDI"},
          {"ID_VENDOR_ENC", "FTDI"},
          {"ID_VENDOR_FROM_DATABASE", "Future Technology Devices International, Ltd"},
          {"ID_MODEL", "FT232R_USB_UART"},
          {"ID_MODEL_ENC", "FT232R\\x20USB\\x20UART"},
          {"ID_MODEL_FROM_DATABASE", "FT232 Serial (UART) IC"},
          {"ID_SERIAL", "FTDI_FT232R_USB_UART_A50285BI"},
          {"ID_SERIAL_SHORT", "A50285BI"},
          {"ID_USB_DRIVER", "ftdi_sio"},
          {"DRIVER", "ftdi_sio"},
          {"DEVLINKS", "/dev/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0-port0 "
                       "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"}},
         true,
         {"/dev/ttyUSB0", "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0",
          "ftdi_sio", "Future Technology Devices International, Ltd", "FT232 Serial (UART) IC",
          "A50285BI", true},
         "Future Technology Devices International, Ltd FT232 Serial (UART) IC"},
        // Older udev: no ID_USB_DRIVER, the driver of a parent; no serial number.
        {"Prolific PL2303",
         "/dev/ttyUSB1",
         {{"DEVNAME", "/dev/ttyUSB1"},
          {"ID_BUS", "usb"},
          {"ID_VENDOR", "Prolific_Technology_Inc."},
          {"ID_VENDOR_FROM_DATABASE", "Prolific Technology, Inc."},
          {"ID_MODEL", "USB-Serial_Controller"},
          {"ID_MODEL_FROM_DATABASE", "PL2303 Serial Port / Mobile Action MA-8910P"},
          {"ID_SERIAL", "Prolific_Technology_Inc._USB-Serial_Controller"},
          {"DRIVER", "pl2303"},
          {"DEVLINKS", "/dev/serial/by-id/usb-Prolific_Technology_Inc._USB-Serial_Controller-if00-"
                       "port0 /dev/serial/by-path/pci-0000:00:14.0-usb-0:1:1.0-port0"}},
         true,
         {"/dev/ttyUSB1",
          "/dev/serial/by-id/usb-Prolific_Technology_Inc._USB-Serial_Controller-if00-port0",
          "pl2303", "Prolific Technology, Inc.", "PL2303 Serial Port / Mobile Action MA-8910P", "",
          true},
         "Prolific Technology, Inc. PL2303 Serial Port / Mobile Action MA-8910P"},
        // The database's model repeats the maker: said once.
        {"Silicon Labs CP210x",
         "/dev/ttyUSB2",
         {{"ID_BUS", "usb"},
          {"ID_VENDOR", "Silicon_Labs"},
          {"ID_VENDOR_FROM_DATABASE", "Silicon Labs"},
          {"ID_MODEL", "CP2102_USB_to_UART_Bridge_Controller"},
          {"ID_MODEL_FROM_DATABASE", "Silicon Labs CP210x UART Bridge"},
          {"ID_SERIAL_SHORT", "0001"},
          {"ID_USB_DRIVER", "cp210x"}},
         true,
         {"/dev/ttyUSB2", "", "cp210x", "Silicon Labs", "Silicon Labs CP210x UART Bridge", "0001",
          true},
         "Silicon Labs CP210x UART Bridge"},
        // Not in the database: the device's own strings, underscores as spaces.
        {"WCH CH340 unknown to the database",
         "/dev/ttyUSB3",
         {{"ID_BUS", "usb"},
          {"ID_VENDOR", "1a86"},
          {"ID_MODEL", "USB2.0-Serial"},
          {"ID_MODEL_ENC", "USB2.0-Serial"},
          {"ID_USB_DRIVER", "ch341"},
          {"DEVLINKS", "/dev/serial/by-id/usb-1a86_USB2.0-Serial-if00-port0"}},
         true,
         {"/dev/ttyUSB3", "/dev/serial/by-id/usb-1a86_USB2.0-Serial-if00-port0", "ch341", "1a86",
          "USB2.0-Serial", "", true},
         "1a86 USB2.0-Serial"},
        {"cdc-acm",
         "/dev/ttyACM0",
         {{"ID_BUS", "usb"},
          {"ID_VENDOR", "Arduino__www.arduino.cc_"},
          {"ID_VENDOR_FROM_DATABASE", "Arduino SA"},
          {"ID_MODEL", "0043"},
          {"ID_MODEL_FROM_DATABASE", "Uno R3 (CDC ACM)"},
          {"ID_SERIAL_SHORT", "75830333238351C0E1B1"},
          {"ID_USB_DRIVER", "cdc_acm"},
          {"DEVLINKS",
           "/dev/serial/by-id/usb-Arduino__www.arduino.cc__0043_75830333238351C0E1B1-if00"}},
         true,
         {"/dev/ttyACM0",
          "/dev/serial/by-id/usb-Arduino__www.arduino.cc__0043_75830333238351C0E1B1-if00",
          "cdc_acm", "Arduino SA", "Uno R3 (CDC ACM)", "75830333238351C0E1B1", true},
         "Arduino SA Uno R3 (CDC ACM)"},
        // Unknown to udev; the lookup fills in where the link leads.
        {"pseudo-terminal",
         "/tmp/radio",
         {{"DEVNAME", "/dev/pts/4"}},
         true,
         {"/tmp/radio", "", "pseudo-terminal", "", "", "", true},
         "pseudo-terminal"},
        {"built-in 16550 UART",
         "/dev/ttyS0",
         {{"DEVNAME", "/dev/ttyS0"},
          {"DEVPATH", "/devices/pnp0/00:05/tty/ttyS0"},
          {"SUBSYSTEM", "tty"},
          {"DRIVER", "serial"}},
         true,
         {"/dev/ttyS0", "", "serial", "", "", "", true},
         "serial"},
        {"absent", "/dev/ttyUSB9", {}, false, {"/dev/ttyUSB9", "", "", "", "", "", false}, ""},
    };
    // The summary is maker and model joined by a space, the model alone when it already names the
    // maker, the driver when neither is known, and nothing for an absent port.
    for (const TRow& row : rows) {
        // All rows share the same assertions, so a failure could not be told apart without the
        // row's name.
        SCOPED_TRACE(row.name);
        // Presence is handed in by the caller and not worked out from the properties; the last row
        // passes an empty set together with false.
        const TPortDescription port = DescribePort(row.device, row.properties, row.present);
        // The device stays the path that was asked for, even where DEVNAME differs: /tmp/radio is
        // kept although the node is /dev/pts/4.
        EXPECT_EQ(port.Device, row.expected.Device);
        // A row without DEVLINKS, such as the CP210x one, expects an empty link and not the device
        // path in its place.
        EXPECT_EQ(port.ById, row.expected.ById);
        // Prolific has only DRIVER and CP210x only ID_USB_DRIVER, so either property alone must be
        // enough to name the driver.
        EXPECT_EQ(port.Driver, row.expected.Driver);
        EXPECT_EQ(port.Vendor, row.expected.Vendor);
        EXPECT_EQ(port.Model, row.expected.Model);
        EXPECT_EQ(port.UsbSerial, row.expected.UsbSerial);
        EXPECT_EQ(port.Present, row.expected.Present);
        EXPECT_EQ(ComposeText(PortSummary(port)), row.summary);
    }
}

// The real database on a pseudo-terminal: udev has no such device, and the
// description still says what it is; a node that does not exist is absent.
TEST(UdevPorts, DescribesAPseudoTerminalAndAnAbsentDevice) {
    TUdevPorts database;
    // The slave node of a pseudo-terminal lasts only while its master is open, so this object has
    // to live through the lookup below.
    TPseudoTerminal line;
    const TPortDescription pty = DescribeDevice(database, line.SlavePath());
    EXPECT_TRUE(pty.Present);
    EXPECT_EQ(pty.Driver, "pseudo-terminal");
    EXPECT_EQ(pty.Vendor, "");

    // The path must not exist on any machine that runs the test, hence a name no driver gives to a
    // node.
    const TPortDescription absent = DescribeDevice(database, "/dev/brantwick-no-such-tty");
    EXPECT_FALSE(absent.Present);
    EXPECT_EQ(absent.Driver, "");
    // With no driver, maker or model to fall back on, the summary stays empty and does not repeat
    // the path.
    EXPECT_EQ(ComposeText(PortSummary(absent)), "");
}

} // namespace
