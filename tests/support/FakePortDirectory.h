#pragma once
#include <cerrno>
#include <map>
#include <string>

#include "platform/PortDirectory.h"

// The port map and the devices as a test sets them, with no device node
// behind them: COM n leads to /dev/fake-com<n>, and a device the test has
// not plugged in is missing, in the system's own words.
class TFakePortDirectory final : public TPortDirectory {
  public:
    // What the probe finds on each device plugged in.
    std::map<std::string, TPortProbe> Devices;
    // What the port doctor finds on a device, none unless set.
    std::map<std::string, TDoctorReport> Reports;
    // The slot each device's adapter sits in, none unless set.
    std::map<std::string, std::string> Slots;

    void PlugIn(const std::string& device) { Devices[device] = {dsAvailable, {}}; }
    void Unplug(const std::string& device) { Devices.erase(device); }

    TPortChoice ComPort(int comNumber) const override {
        const std::string n = std::to_string(comNumber);
        return {"COM" + n, "/dev/fake-com" + n, {}};
    }
    TPortProbe Probe(const TPortChoice& port) const override {
        const auto found = Devices.find(port.Device);
        if (found != Devices.end())
            return found->second;
        return {DeviceErrorState(ENOENT), DeviceErrorText(ENOENT, port.Device)};
    }
    TDoctorReport Examine(const TPortChoice& port) const override {
        const auto found = Reports.find(port.Device);
        return found != Reports.end() ? found->second : TPortDirectory::Examine(port);
    }
    std::string SlotLabelOf(const TPortChoice& port) const override {
        const auto found = Slots.find(port.Device);
        return found != Slots.end() ? found->second : std::string();
    }
};
