#pragma once
#include <cstdint>
#include <string>

#include "platform/TransferObserver.h"

enum TLinkResult : int32_t {
    lrOk = 1,
    lrNoResponse = 2,
    lrStopped = 4, // the operator's Stop, or the program was asked to end
    lrNoBootLoadVersion = 5,
    lrVerifyFailed = 6,
    lrNoTpxVersion = 8,
    lrRecordTooLong = 9,       // an image line the download cannot read whole; nothing more is sent
    lrDisconnected = 10,       // the line hung up: the cable or the radio is gone
    lrChecksumUnresolved = 11, // a pair's sum differed and resends did not clear it
    lrFileFailed = 12,         // a working file could not be made, read or written
};

// The line hung up during `download` (otCodeDownload, otDspDownload; otNone
// for a step outside a download) where `where` says.
TTransferFailure CableLost(TTextId download, const TOperatorText& where);

// The one place where a failure becomes operator text.
TOperatorText FailureMessage(const TTransferFailure& failure);
// The same in English.
std::string FailureText(const TTransferFailure& failure);
