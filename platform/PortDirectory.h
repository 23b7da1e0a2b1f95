#pragma once
#include "platform/PortChoice.h"

// Where "COM n" leads: the port map with the settings' own bindings.
class TPortDirectory {
  public:
    virtual ~TPortDirectory() = default;
    // Named "COM<n>".
    virtual TPortChoice ComPort(int comNumber) const = 0;
};
