#pragma once
#include <cstdint>

#include "link/Comm.h"
#include "platform/ProgressBar.h"
#include "platform/StatusCallback.h"

// The state of one block download. The flash download and the DSP download
// each keep one instance of their own, private to their module.
struct DownloadSession {
    TLinkMessage block;
    int32_t fill = 2;
    int32_t progress = 0;
    uint16_t sum = 0;
    bool secondOfPair = false;
    TLinkResult result = lrOk;
    TCommLink* link = nullptr;
    TStatusCallback status = nullptr;
    TBrantwickMainDispForm* statusForm = nullptr;
    TProgressBar* progressBar = nullptr;
};
