#pragma once
#include "link/Comm.h"
#include "link/FrameCodec.h"

// Bytes on the line for the rate change request, whichever rate it names: it
// goes out at the old rate, so the benchmarks take it out of the fast part.
inline int RateChangeFrameBytes() {
    TLinkMessage message;
    BuildMessage(message, miBaudRateChange, true);
    message.Bytes[2] = BaudRateCode(115200);
    message.Count = 3;
    return EncodeFrame(message).Count;
}
