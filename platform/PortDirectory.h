#pragma once
#include "platform/PortChoice.h"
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
};
