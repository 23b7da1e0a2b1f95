#include "link/LinkResult.h"

#include "platform/Hex.h"

namespace {

std::string Hex8(uint32_t value) {
    return HexNumber(value, 8);
}

std::string At(const std::string& where) {
    return where.empty() ? std::string() : " (" + where + ")";
}

} // namespace

std::string FailureText(const TTransferFailure& failure) {
    // The flash download speaks of "code", as its status lines always have.
    const std::string download = failure.Download.empty() ? "Code" : failure.Download;
    const std::string lower = download == "Code" ? "code" : download;
    switch (failure.Kind) {
    case fkNone:
        return {};
    case fkStopped:
        return download + " download stopped by the operator.";
    case fkNoResponse:
        return "Communication problem during " + lower + " download: the radio stopped answering" +
               At(failure.Where) + ".";
    case fkChecksum:
        if (failure.Resends > 0)
            return download + " download failed: checksum mismatch" + At(failure.Where) +
                   " after " + std::to_string(failure.Resends) + " resends.";
        return download + " download failed: the radio reported a checksum mismatch" +
               At(failure.Where) + ".";
    case fkVerify:
        return "Flash Verify failed at address: 0x" + Hex8(failure.Address);
    case fkPort:
        return "COM port error on " + (failure.Device.empty() ? "the port" : failure.Device) +
               (failure.Reason.empty() ? "" : ": " + failure.Reason) + ".";
    case fkFile:
        return failure.Reason;
    case fkCableLost:
        // The radio may hold half an image: it must not be used until an
        // update has run through.
        if (failure.Readout)
            return "Cable or radio disconnected while retrieving version information; "
                   "reconnect and retrieve again.";
        return "Cable or radio disconnected " +
               (failure.Download.empty() ? failure.Where
                                         : "during " + lower + " download" + At(failure.Where)) +
               ". Reconnect and start the update again before the radio is used.";
    }
    return {};
}

TTransferFailure CableLost(const std::string& download, const std::string& where) {
    TTransferFailure failure;
    failure.Kind = fkCableLost;
    failure.Download = download;
    failure.Where = where;
    return failure;
}
