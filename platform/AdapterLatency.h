#pragma once
#include <string>

#include "platform/PortComponent.h"

// Where the kernel's view of devices is mounted; tests give a fake tree.
inline constexpr char SystemSysfsRoot[] = "/sys";

// What the open port's adapter does with short replies, after the port
// component asked for low latency: `serialError` is the errno of the
// TIOCGSERIAL/TIOCSSERIAL pair (0 when both worked; ENOTTY: the line has no
// such settings, as on a pseudo-terminal) and `lowLatency` whether the flag
// read back set. The driver and ftdi_sio's latency timer come from sysfs
// under `sysfsRoot`.
TAdapterLatency FindAdapterLatency(const std::string& sysfsRoot, const std::string& device,
                                   int serialError, bool lowLatency);
