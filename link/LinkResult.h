#pragma once
#include <cstdint>
#include <string>

#include "platform/TransferObserver.h"

// How one exchange with the radio ended. A download's ending is a
// TTransferFailure; LinkFailure (link/Comm.h) turns the one into the other.
enum TLinkResult : int32_t {
    lrOk = 1,
    lrNoResponse = 2,
    lrStopped = 4, // the operator's Stop, or the program was asked to end
    lrNoBootLoadVersion = 5,
    lrNoTpxVersion = 8,
    lrDisconnected = 10, // the line hung up: the cable or the radio is gone
};

// The line hung up during `download` (otCodeDownload, otDspDownload; otNone
// for a step outside a download) where `where` says.
TTransferFailure CableLost(TTextId download, const TOperatorText& where);

// The one place where a failure becomes operator text.
TOperatorText FailureMessage(const TTransferFailure& failure);
// The same in English.
std::string FailureText(const TTransferFailure& failure);
