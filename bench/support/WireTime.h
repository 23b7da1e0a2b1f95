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

// Seconds the bytes the virtual radio counted in its report take on the
// line: the first rate change at 19200, everything else at 115200.
inline double ReportWireSeconds(long long bytesReceived, long long bytesSent) {
    const double slowBytes = RateChangeFrameBytes();
    const double fastBytes = static_cast<double>(bytesReceived + bytesSent) - slowBytes;
    return slowBytes * 10.0 / 19200 + fastBytes * 10.0 / 115200;
}
