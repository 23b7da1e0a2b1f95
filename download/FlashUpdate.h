#pragma once
#include <cstdio>
#include <string>

#include "link/Comm.h"
#include "platform/TransferObserver.h"

// Loader, erase pause, code. The caller keeps and closes the link and both
// files. fkNone when the update went through; any other failure the status
// line has already shown.
TTransferFailure FlashUpdate(TCommLink& link, std::FILE* loaderFile, std::FILE* codeFile,
                             TTransferObserver& observer, int radioType, bool boot);

struct TErasePause {
    int32_t Ticks;
    bool Shown; // counted down on the status line
};
// How long the radio needs to erase its flash after the loader.
TErasePause ErasePauseFor(int radioType, bool boot);
// Whole seconds left while `ticks` of the erase pause remain, rounded up.
int32_t ErasePauseSeconds(int32_t ticks);
// The countdown's event while `ticks` of the erase pause remain.
TStepEvent ErasePauseEvent(int32_t ticks);
