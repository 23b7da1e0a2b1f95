#pragma once
#include <cstdio>

#include "link/Comm.h"
#include "platform/ProgressBar.h"
#include "platform/StatusCallback.h"

// Loader, erase pause, code. The caller keeps and closes the link and both files.
TLinkResult FlashUpdate(TCommLink& link, std::FILE* loaderFile, std::FILE* codeFile,
                        TStatusCallback status, TBrantwickMainDispForm* statusForm, int radioType,
                        TProgressBar* progressBar, bool boot);

struct TErasePause {
    int32_t Ticks;
    const char* Status; // nullptr: the pause is shown by nothing
};
// How long the radio needs to erase its flash after the loader.
TErasePause ErasePauseFor(int radioType, bool boot);
