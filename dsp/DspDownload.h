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
// lrOk only when everything went out and the radio confirmed every pair's
// sum. lrNoResponse, lrDisconnected or lrStopped from the link.
// lrChecksumUnresolved when a pair's sum mismatched (the transfer still runs
// to its end, as the radio expects); lrFileFailed when a page file cannot be
// made, written or read back, or when the object file is damaged. The status
// line then says which, and `failure` (when given) holds it. lrRecordTooLong when a loader line
// cannot be read whole: nothing more is sent.
TLinkResult DspDownload(TCommLink& link, std::FILE* loaderFile, int objectFd,
                        TTransferObserver& observer, const std::string& pageDirectory,
                        TTransferFailure* failure = nullptr);
