/*
 * Builds a throwaway folder tree that stands in for a Linux host and runs the port examination
 * against it. The constructor points the doctor's roots into the temporary folder; a test then
 * adds processes, an adapter or plain files, and calls Examine. Nothing is cached here, so what is
 * on disk at that moment is what counts.
 */
#pragma once
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/PortDoctor.h"
#include "tests/support/TempDir.h"

// A host as the doctor reads it: /proc, /sys and udev's rules, all fake,
// and the device's open as the test decides.
class TFakeDoctorHost {
  public:
    static constexpr char Device[] = "/dev/ttyUSB7";

    TFakeDoctorHost() {
        m_System.ProcRoot = Path("proc");
        m_System.SysRoot = Path("sys");
        m_System.RulesFolders = {Path("usr/lib/udev/rules.d"), Path("lib/udev/rules.d")};
        m_System.OwnPid = 10;
        // Reads the field at each call, so a test may change OpenError between examinations.
        m_System.OpenError = [this](const std::string&) { return OpenError; };
        std::filesystem::create_directories(Path("proc"));
    }

    std::string Path(const std::string& relative) const {
        return (std::filesystem::path(m_Root.Path()) / relative).string();
    }
    void Write(const std::string& relative, const std::string& text) const {
        std::filesystem::create_directories(std::filesystem::path(Path(relative)).parent_path());
        std::ofstream(Path(relative)) << text;
    }
    // A process; `holding` is the device one of its descriptors leads to.
    void AddProcess(int pid, const std::string& comm, const std::string& holding = "/dev/null") {
        // A pid can be added once: create_symlink throws when the link already exists.
        const std::string folder = "proc/" + std::to_string(pid);
        Write(folder + "/comm", comm + "\n");
        std::filesystem::create_directories(Path(folder + "/fd"));
        std::filesystem::create_symlink("/dev/null", Path(folder + "/fd/0"));
        // The target need not exist, since a symlink may dangle; the fake Device path works
        // without such a device.
        std::filesystem::create_symlink(holding, Path(folder + "/fd/3"));
    }
    // A USB-serial adapter as sysfs shows it, its tty behind an interface.
    void AddAdapter(const std::string& vendor, const std::string& product,
                    const std::string& driver, const std::string& power = "on",
                    const std::string& latency = {}) {
        // The USB device's folder is fixed, so one host holds one adapter; a second call throws at
        // the driver link.
        const std::string usb = "sys/devices/pci0000:00/usb1/1-2";
        Write(usb + "/idVendor", vendor + "\n");
        Write(usb + "/idProduct", product + "\n");
        Write(usb + "/power/control", power + "\n");
        const std::string port = usb + "/1-2:1.0/ttyUSB7";
        std::filesystem::create_directories(Path(port));
        std::filesystem::create_directories(Path("sys/bus/usb-serial/drivers/" + driver));
        // The driver's name is the last part of the link's target, as in real sysfs.
        std::filesystem::create_symlink(Path("sys/bus/usb-serial/drivers/" + driver),
                                        Path(port + "/driver"));
        // With no latency given the file is absent, not empty.
        if (!latency.empty())
            Write(port + "/latency_timer", latency + "\n");
        std::filesystem::create_directories(Path("sys/class/tty/ttyUSB7"));
        // Leads from the tty to its port folder; two levels above that, past the interface
        // 1-2:1.0, is 1-2 with idVendor and idProduct.
        std::filesystem::create_symlink(Path(port), Path("sys/class/tty/ttyUSB7/device"));
    }

    TDoctorReport Examine(const TDeviceProperties& properties = {}) const {
        return ExaminePort(m_System, Device, properties);
    }
    const TDoctorSystem& System() const { return m_System; }
    TDoctorSystem& System() { return m_System; }

    int OpenError = 0;

  private:
    TTempDir m_Root;
    TDoctorSystem m_System;
};
