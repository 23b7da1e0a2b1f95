#pragma once
#include <optional>
#include <string>

#include "platform/PortDirectory.h"

// What --port names: a COM number of the port map, or a device given by path.
struct TPortArgument {
    int ComNumber = 0;  // 1-64 for "COMn"; 0 for a path
    std::string Device; // the path as given; empty for "COMn"
};

// "COM7", "com7" or an absolute device path; nothing for anything else.
std::optional<TPortArgument> ParsePortArgument(const std::string& text);

// Binds every COM number to one device: a port given by path runs the session
// on COM 1 without touching the settings' map.
class TFixedPortDirectory final : public TPortDirectory {
  public:
    explicit TFixedPortDirectory(std::string device) : m_Device(std::move(device)) {}
    TDeviceBinding Binding(int) const override { return {m_Device, {}}; }

  private:
    std::string m_Device;
};
