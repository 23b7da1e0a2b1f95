#pragma once
#include <string>

// The device behind "COM n", or why the settings leave that port without one.
struct TDeviceBinding {
    std::string Device;
    std::string Problem; // empty when Device may be used
};

class TPortDirectory {
  public:
    virtual ~TPortDirectory() = default;
    virtual TDeviceBinding Binding(int comNumber) const = 0;
};
