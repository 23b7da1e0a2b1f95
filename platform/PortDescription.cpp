/*
 * Turns what udev knows of a tty into the words an operator reads. DescribeDevice checks the node
 * and gathers its properties, and DescribePort picks the fields out of them and makes the names
 * safe to show. PortSummary, SlotOf and SlotLabel then work on that finished description, so they
 * neither ask the database nor touch the device.
 */
#include "platform/PortDescription.h"

#include <climits>
#include <cstdlib>
#include <sstream>
#include <sys/stat.h>

#include "platform/SafeText.h"
#include "texts/PlatformTexts.h"

namespace {

std::string Lookup(const TDeviceProperties& properties, const char* key) {
    const auto it = properties.find(key);
    return it == properties.end() ? std::string() : it->second;
}

// udev's *_ENC values keep the device's own string with unsafe characters as
// \xNN; ID_VENDOR and ID_MODEL replace spaces with underscores instead.
std::string Decoded(const std::string& text) {
    std::string plain;
    for (size_t i = 0; i < text.size(); ++i) {
        // An escape needs four characters from i on, so a cut-off one at the end is copied as it
        // stands.
        if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x') {
            const std::string hex = text.substr(i + 2, 2);
            char* end = nullptr;
            const long value = std::strtol(hex.c_str(), &end, 16);
            // Both digits must have been read: "\x20" becomes a space, while "\x2z" stays as text.
            // The skip of 3 and the loop's own step pass the four characters.
            if (end == hex.c_str() + 2) {
                plain += static_cast<char>(value);
                i += 3;
                continue;
            }
        }
        plain += text[i];
    }
    return plain;
}

std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    // For "  ab " the first kept index is 2 and the last 3, so the length is 3 - 2 + 1 = 2.
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The database's name first (it knows the chip), then the device's own.
std::string UsbName(const TDeviceProperties& properties, const std::string& prefix) {
    if (std::string name = Trimmed(Lookup(properties, (prefix + "_FROM_DATABASE").c_str()));
        !name.empty())
        return name;
    if (std::string name = Trimmed(Decoded(Lookup(properties, (prefix + "_ENC").c_str())));
        !name.empty())
        return name;
    // The last resort has lost its spaces, so "USB_Serial" is shown as "USB Serial"; a real
    // underscore is lost too.
    std::string name = Lookup(properties, prefix.c_str());
    for (char& c : name)
        if (c == '_')
            c = ' ';
    return Trimmed(name);
}

bool IsPseudoTerminal(const std::string& path) {
    return path.rfind("/dev/pts/", 0) == 0 || path == "/dev/ptmx";
}

} // namespace

TPortDescription DescribePort(const std::string& device, const TDeviceProperties& properties,
                              bool present) {
    TPortDescription port;
    port.Device = device;
    port.Present = present;
    // DEVLINKS is one string of links parted by spaces; the first by-id link wins.
    std::istringstream links(Lookup(properties, "DEVLINKS"));
    for (std::string link; links >> link;) {
        if (link.rfind("/dev/serial/by-id/", 0) == 0) {
            port.ById = link;
            break;
        }
    }
    port.Driver = Lookup(properties, "ID_USB_DRIVER");
    if (port.Driver.empty())
        port.Driver = Lookup(properties, "DRIVER");
    // Only a present node without a known driver is called a pseudo-terminal. DEVNAME is tested as
    // well because `device` may be a link, whose target DescribeDevice puts there.
    if (port.Driver.empty() && present &&
        (IsPseudoTerminal(device) || IsPseudoTerminal(Lookup(properties, "DEVNAME")))) {
        port.Driver = "pseudo-terminal";
        port.PseudoTerminal = true;
    }
    // Either sign of USB will do. Without one the USB fields stay empty, which PortSummary and
    // SlotLabel rely on to fall through to other words.
    if (Lookup(properties, "ID_BUS") == "usb" || !Lookup(properties, "ID_USB_DRIVER").empty()) {
        port.Vendor = UsbName(properties, "ID_VENDOR");
        port.Model = UsbName(properties, "ID_MODEL");
        port.UsbSerial = Lookup(properties, "ID_SERIAL_SHORT");
        port.UsbPath = Lookup(properties, "ID_PATH");
    }
    // Every name here is the device's own word, shown as it is read: made
    // safe once, here, for every list, line and result that shows it.
    for (std::string* shown :
         {&port.ById, &port.Driver, &port.Vendor, &port.Model, &port.UsbSerial, &port.UsbPath})
        *shown = ShownSafe(*shown);
    return port;
}

// Vendor "Acme" with model "Acme Cable" gives "Acme Cable"; with model "Cable" it gives "Acme
// Cable" too, joined here. Without either, the driver speaks.
TOperatorText PortSummary(const TPortDescription& port) {
    const auto words = [](const std::string& text) {
        return text.empty() ? TOperatorText{} : Verbatim(text);
    };
    if (!port.Vendor.empty() || !port.Model.empty()) {
        // The database's model often repeats the maker ("Silicon Labs" / "CP210x UART Bridge").
        if (port.Vendor.empty() || port.Model.rfind(port.Vendor, 0) == 0)
            return words(port.Model);
        if (port.Model.empty())
            return words(port.Vendor);
        return words(port.Vendor + " " + port.Model);
    }
    if (port.PseudoTerminal)
        return Text(otPseudoTerminal);
    return words(port.Driver);
}

TSlot SlotOf(const TPortDescription& port, const TSettingsStore& settings) {
    TSlot slot{port.UsbPath, port.UsbSerial, {}};
    // A path "pci-x" is looked up as "Slots/pci-x". Without a path there is no key, so the slot
    // keeps an empty name and goes by its serial number. A name of blanks trims to empty and
    // counts as none.
    if (!slot.Path.empty())
        if (const std::optional<std::string> name =
                settings.Text(std::string(SlotsSettingsGroup) + "/" + slot.Path))
            slot.Name = ShownSafe(Trimmed(*name));
    return slot;
}

std::string SlotLabel(const TSlot& slot) {
    if (!slot.Name.empty())
        return slot.Name;
    return slot.Path.empty() ? slot.Serial : slot.Path;
}

TPortDescription DescribeDevice(const TPortWatch& watch, const std::string& device) {
    if (device.empty())
        return {};
    struct stat info {};
    const bool present = ::stat(device.c_str(), &info) == 0;
    // The database is asked only about a node that exists; an absent device is described by its
    // name alone.
    TDeviceProperties properties = present ? watch.Properties(device) : TDeviceProperties{};
    // Without a DEVNAME from the database the resolved path stands in, so a link to /dev/pts/3 is
    // still recognised as a pseudo-terminal.
    if (present && properties.find("DEVNAME") == properties.end()) {
        char target[PATH_MAX];
        if (::realpath(device.c_str(), target))
            properties["DEVNAME"] = target;
    }
    return DescribePort(device, properties, present);
}
