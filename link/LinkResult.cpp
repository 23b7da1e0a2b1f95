#include "link/LinkResult.h"

#include "platform/Hex.h"

namespace {

std::string Hex8(uint32_t value) {
    return HexNumber(value, 8);
}

// Two forms of one text: with the place it happened, when known, or without.
TOperatorText Placed(TTextId without, TTextId with, std::vector<std::string> arguments,
                     const std::string& where) {
    arguments.insert(arguments.begin() + 1, where);
    return Text(where.empty() ? without : with, std::move(arguments));
}

} // namespace

TOperatorText FailureMessage(const TTransferFailure& failure) {
    // The flash download speaks of "code", as its status lines always have.
    const std::string download = failure.Download.empty() ? "Code" : failure.Download;
    const std::string lower = download == "Code" ? "code" : download;
    switch (failure.Kind) {
    case fkNone:
        return {};
    case fkStopped:
        return Text(otDownloadStopped, {download});
    case fkNoResponse:
        return Placed(otNoResponse, otNoResponseAt, {lower}, failure.Where);
    case fkChecksum:
        if (failure.Resends > 0)
            return Placed(otChecksumAfterResends, otChecksumAfterResendsAt,
                          {download, std::to_string(failure.Resends)}, failure.Where);
        return Placed(otChecksumReported, otChecksumReportedAt, {download}, failure.Where);
    case fkVerify:
        return Text(otVerifyFailed, {Hex8(failure.Address)});
    case fkPort: {
        const std::string device = failure.Device.empty() ? SourceText(otThePort) : failure.Device;
        if (failure.Reason.empty())
            return Text(otPortError, {device});
        return Text(otPortErrorBecause, {device, failure.Reason});
    }
    case fkFile:
        return failure.Problem;
    case fkCableLost:
        // The radio may hold half an image: it must not be used until an
        // update has run through.
        if (failure.Readout)
            return Text(otCableLostReadout);
        if (failure.Download.empty())
            return Text(otCableLostAt, {failure.Where});
        return Placed(otCableLostDuring, otCableLostDuringAt, {lower}, failure.Where);
    }
    return {};
}

std::string FailureText(const TTransferFailure& failure) {
    return ComposeText(FailureMessage(failure));
}

TTransferFailure CableLost(const std::string& download, const std::string& where) {
    TTransferFailure failure;
    failure.Kind = fkCableLost;
    failure.Download = download;
    failure.Where = where;
    return failure;
}
