#pragma once
#include "platform/PortChoice.h"
#include "platform/PortDoctor.h"
#include "platform/PortProbe.h"

// Where "COM n" leads: the port map with the settings' own bindings, and
// whether the device a port leads to can be used now.
class TPortDirectory {
  public:
    virtual ~TPortDirectory() = default;
    // Named "COM<n>".
    virtual TPortChoice ComPort(int comNumber) const = 0;
    // Whether the port's Device can serve as a port right now, and if not, why.
    virtual TPortProbe Probe(const TPortChoice& port) const = 0;
    // What the host does to the port's device that may spoil an update (the
    // port doctor's findings); none where nothing examines the host.
    virtual TDoctorReport Examine(const TPortChoice& port) const {
        return {port.Device, {}, {}, {}};
    }
    // The slot the port's adapter sits in, as records name it (SlotLabel);
    // empty where nothing is known of the device.
    virtual std::string SlotLabelOf(const TPortChoice& port) const {
        (void)port;
        return {};
    }
};
