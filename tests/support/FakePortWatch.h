#pragma once
#include <map>
#include <string>

#include "platform/PortDescription.h"

// The device database and hot-plug monitor as the tests set them: properties
// by device path, and changes raised when the test says so.
class TFakePortWatch final : public TPortWatch {
  public:
    std::map<std::string, TDeviceProperties> Devices;

    TDeviceProperties Properties(const std::string& path) const override {
        const auto it = Devices.find(path);
        return it == Devices.end() ? TDeviceProperties{} : it->second;
    }
    bool Watching() const override { return true; }

    void Report(const std::string& action, const std::string& device) {
        if (OnChange)
            OnChange({action, device});
    }
};
