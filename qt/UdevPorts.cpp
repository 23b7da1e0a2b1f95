#include "qt/UdevPorts.h"

#include <QSocketNotifier>
#include <cstring>
#include <libudev.h>
#include <sys/stat.h>

TUdevPorts::TUdevPorts(QObject* parent) : QObject(parent), m_Udev(udev_new()) {
    if (!m_Udev)
        return;
    // "udev", not "kernel": the event comes once the rules have run, so the
    // by-id link and the names are there to be read.
    m_Monitor = udev_monitor_new_from_netlink(m_Udev, "udev");
    if (m_Monitor &&
        (udev_monitor_filter_add_match_subsystem_devtype(m_Monitor, "tty", nullptr) < 0 ||
         udev_monitor_enable_receiving(m_Monitor) < 0)) {
        udev_monitor_unref(m_Monitor);
        m_Monitor = nullptr;
    }
    if (!m_Monitor)
        return;
    m_Notifier =
        std::make_unique<QSocketNotifier>(udev_monitor_get_fd(m_Monitor), QSocketNotifier::Read);
    connect(m_Notifier.get(), &QSocketNotifier::activated, this, [this] { ReceiveChanges(); });
}

TUdevPorts::~TUdevPorts() {
    m_Notifier.reset();
    if (m_Monitor)
        udev_monitor_unref(m_Monitor);
    if (m_Udev)
        udev_unref(m_Udev);
}

TDeviceProperties TUdevPorts::Properties(const std::string& path) const {
    struct stat info {};
    if (!m_Udev || ::stat(path.c_str(), &info) != 0 || !S_ISCHR(info.st_mode))
        return {};
    udev_device* device = udev_device_new_from_devnum(m_Udev, 'c', info.st_rdev);
    if (!device)
        return {};
    TDeviceProperties properties;
    udev_list_entry* entry = nullptr;
    udev_list_entry_foreach(entry, udev_device_get_properties_list_entry(device)) {
        const char* value = udev_list_entry_get_value(entry);
        properties[udev_list_entry_get_name(entry)] = value ? value : "";
    }
    // The tty has no driver of its own: the adapter's is on a parent
    // (usb-serial port, USB interface, platform or PnP device). The serial
    // core's own "port" and "ctrl" layers say nothing of the hardware.
    for (udev_device* up = device; up; up = udev_device_get_parent(up)) {
        const char* subsystem = udev_device_get_subsystem(up);
        if (subsystem && std::strcmp(subsystem, "serial-base") == 0)
            continue;
        if (const char* driver = udev_device_get_driver(up)) {
            properties["DRIVER"] = driver;
            break;
        }
    }
    udev_device_unref(device);
    return properties;
}

void TUdevPorts::ReceiveChanges() {
    // The socket does not block: take every event that is queued.
    while (udev_device* device = udev_monitor_receive_device(m_Monitor)) {
        const char* action = udev_device_get_action(device);
        const char* node = udev_device_get_devnode(device);
        const TPortChange change{action ? action : "", node ? node : ""};
        udev_device_unref(device);
        if (OnChange)
            OnChange(change);
    }
}
