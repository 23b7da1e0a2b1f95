#pragma once
#include <QObject>
#include <memory>

#include "platform/PortDescription.h"

class QSocketNotifier;
struct udev;
struct udev_monitor;

// The system's device database (libudev) for the port list, and its monitor
// of tty devices in the event loop: a cable plugged in or out is reported as
// udev has it, with nothing polled. Without udev (a container, no
// /run/udev) properties hold what sysfs says and nothing is reported.
class TUdevPorts final : public QObject, public TPortWatch {
  public:
    explicit TUdevPorts(QObject* parent = nullptr);
    ~TUdevPorts() override;
    TUdevPorts(const TUdevPorts&) = delete;
    TUdevPorts& operator=(const TUdevPorts&) = delete;

    TDeviceProperties Properties(const std::string& path) const override;
    bool Watching() const override { return m_Monitor != nullptr; }

  private:
    void ReceiveChanges();

    udev* m_Udev = nullptr;
    udev_monitor* m_Monitor = nullptr;
    std::unique_ptr<QSocketNotifier> m_Notifier;
};
