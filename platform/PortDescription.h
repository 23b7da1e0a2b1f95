#pragma once
#include <functional>
#include <map>
#include <string>

#include "platform/SettingsStore.h"
#include "texts/OperatorTexts.h"

// What the system's device database says of one device, by property name
// (DEVNAME, ID_VENDOR_FROM_DATABASE, DEVLINKS...). DRIVER is the driver of
// the nearest parent that has one.
using TDeviceProperties = std::map<std::string, std::string>;

// A serial port as the technician knows the cable: its device, the
// /dev/serial/by-id name, the adapter's chip and maker.
struct TPortDescription {
    std::string Device;
    std::string ById;      // empty when the device has none (built-in UARTs, ptys)
    std::string Driver;    // "ftdi_sio", "cdc_acm", "serial8250", "pseudo-terminal"
    std::string Vendor;    // empty unless USB
    std::string Model;     // empty unless USB
    std::string UsbSerial; // the adapter's own serial number, if it has one
    // The device node exists (whether or not it can be opened now).
    bool Present = false;
    // Driver then says "pseudo-terminal", as machines read it.
    bool PseudoTerminal = false;
    // Where the adapter is plugged in, as udev's ID_PATH names it
    // ("pci-0000:00:14.0-usb-0:2.1:1.0"): the same socket of the same hub
    // gives the same path whichever adapter is in it. Empty unless USB.
    std::string UsbPath;
};

// `device` as the settings bind it; `properties` empty when the database
// knows nothing of it (an absent device, a pseudo-terminal).
TPortDescription DescribePort(const std::string& device, const TDeviceProperties& properties,
                              bool present);

// Model and maker for the port list ("FT232 Serial (UART) IC, Future
// Technology Devices International, Ltd"), else the driver ("pseudo-terminal"
// in the operator's words); empty when nothing is known.
TOperatorText PortSummary(const TPortDescription& port);

// A place on the station where a cable is plugged in: the adapter's USB path
// and its serial number, and the name the settings give the path
// ([Slots] <path>=<name>).
struct TSlot {
    std::string Path;
    std::string Serial;
    std::string Name;
};
inline constexpr char SlotsSettingsGroup[] = "Slots";

// `port`'s slot, named where `settings` name its path.
TSlot SlotOf(const TPortDescription& port, const TSettingsStore& settings);
// What names the slot to people and in records: its name, else its path,
// else (an adapter udev knows no path of) the adapter's serial number; empty
// for a port that is no USB adapter.
std::string SlotLabel(const TSlot& slot);

// One tty device added, removed or changed, as the hot-plug monitor reports it.
struct TPortChange {
    std::string Action; // "add", "remove", "change"...
    std::string Device;
};

// The device database and its hot-plug monitor, as the port list reads them.
class TPortWatch {
  public:
    virtual ~TPortWatch() = default;
    // The properties of the device at `path` (a link is followed); empty
    // when the database has no such device.
    virtual TDeviceProperties Properties(const std::string& path) const = 0;
    // Whether changes are reported at all (a system without udev has none).
    virtual bool Watching() const = 0;

    // Raised from the event loop for each tty device that comes or goes.
    std::function<void(const TPortChange& change)> OnChange;
};

// `device` looked up in `watch`, present when its node exists (a link to it
// followed).
TPortDescription DescribeDevice(const TPortWatch& watch, const std::string& device);
