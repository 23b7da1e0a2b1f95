#pragma once
#include <cstdio>

#include "link/Comm.h"
#include "platform/TransferObserver.h"

// Loader, erase pause, code. The caller keeps and closes the link and both
// files. On failure `failure` (when given) says what went wrong; the status
// line has already shown it.
TLinkResult FlashUpdate(TCommLink& link, std::FILE* loaderFile, std::FILE* codeFile,
                        TTransferObserver& observer, int radioType, bool boot,
                        TTransferFailure* failure = nullptr);

struct TErasePause {
    int32_t Ticks;
    const char* Status; // nullptr: the pause is shown by nothing
};
// How long the radio needs to erase its flash after the loader.
TErasePause ErasePauseFor(int radioType, bool boot);
