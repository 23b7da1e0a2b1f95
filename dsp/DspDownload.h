#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include "link/Comm.h"
#include "platform/TransferObserver.h"

// Sends the loader's S-record data, then pages the object file into
// `pageDirectory` and sends every page that received data. Neither file is
// closed; the page files are removed before it returns.
//
// fkNone only when everything went out and the radio confirmed every pair's
// sum. fkNoResponse, fkCableLost or fkStopped from the link. fkChecksum at
// the first pair whose sum mismatched (the transfer still runs to its end, as
// the radio expects); fkFile when a page file cannot be made, written or read
// back, when the object file is damaged, or when a loader line cannot be read
// whole (then nothing more is sent). The status line has said it.
TTransferFailure DspDownload(TCommLink& link, std::FILE* loaderFile, int objectFd,
                             TTransferObserver& observer, const std::string& pageDirectory);
