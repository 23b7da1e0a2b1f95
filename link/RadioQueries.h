#pragma once
#include <cstdint>

#include "link/Comm.h"

// radioType: the condensed code of the intended radio (see images/).

// The radio's version information, in the order it is asked for.
struct TVersionBlock {
    uint8_t FileFormatVersion[2];
    uint8_t DspSoftwareVersion[3];
    uint8_t ControllerVersion[3];
    uint8_t HardwareRevision[3];
    uint8_t SerialNumber[8];
    uint8_t BootLoadVersion[2];
    uint8_t TPXVersion[2];
};
static_assert(sizeof(TVersionBlock) == 23);

// Fills the block over an open, active, framed link, with its own 36-tick
// watchdog. lrOk, lrNoBootLoadVersion and lrNoTpxVersion mean the block holds
// the answers; a field answered by the negative reply holds zeros.
// lrDisconnected, whichever answer was awaited, when the line hung up.
TLinkResult QueryVersionInfo(TCommLink& link, uint8_t radioType, TVersionBlock& block,
                             bool wantTpxVersion);
// The exchanges of QueryVersionInfo without creating or removing the watchdog.
TLinkResult ReadVersionBlock(TCommLink& link, uint8_t radioType, TVersionBlock& block,
                             bool wantTpxVersion);
// Major and minor boot load version, with its own 36-tick watchdog.
TLinkResult QueryBootLoadVersion(TCommLink& link, uint8_t radioType, uint8_t version[2]);
