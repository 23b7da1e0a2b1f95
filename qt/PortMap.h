#pragma once
#include <QString>

#include "platform/PortDirectory.h"
#include "texts/OperatorTexts.h"

class TSettings;

constexpr int HighestComNumber = 64;

// The device behind "COM n" and, when the settings bind the port to a device
// that cannot be used, why not.
struct TPortBinding {
    QString Device;
    TOperatorText Problem;
};

// COM1-COM32 are /dev/ttyS0-31, COM33-COM48 /dev/ttyUSB0-15, COM49-COM64
// /dev/ttyACM0-15, unless the settings bind the port elsewhere with the key
// Ports/COM<n> (a /dev/serial/by-id name, a pseudo-terminal). A binding is one
// path taken as written; one that is not a usable path leaves the port without
// a device, never on another one. While the settings file as a whole cannot be
// relied on, the built-in map alone is used.
TPortBinding PortBindingForCom(int n, const TSettings& settings);
// Empty for a refused binding and for numbers outside 1-64 without a binding.
QString DevicePathForCom(int n, const TSettings& settings);

// Why `path`, bound to a port by `key`, cannot be a device, or empty.
TOperatorText BoundPathProblem(const QString& key, const QString& path);

// The settings' port map and the system's devices, as the update session asks
// for them.
class TSettingsPortDirectory final : public TPortDirectory {
  public:
    explicit TSettingsPortDirectory(const TSettings& settings) : m_Settings(settings) {}
    TPortChoice ComPort(int comNumber) const override;
    TPortProbe Probe(const TPortChoice& port) const override;
    TDoctorReport Examine(const TPortChoice& port) const override;
    std::string SlotLabelOf(const TPortChoice& port) const override;

  private:
    const TSettings& m_Settings;
};
