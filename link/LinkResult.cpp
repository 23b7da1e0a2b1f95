#include "link/LinkResult.h"

#include "link/LinkTexts.h"
#include "platform/Hex.h"
#include "texts/PlatformTexts.h"

namespace {

std::string Hex8(uint32_t value) {
    return HexNumber(value, 8);
}

// Two forms of one text: with the place it happened, when known, or without.
TOperatorText Placed(TTextId without, TTextId with, std::vector<TTextArgument> arguments,
                     const TOperatorText& where) {
    arguments.insert(arguments.begin() + 1, where);
    return Text(where.Empty() ? without : with, std::move(arguments));
}

} // namespace

TOperatorText FailureMessage(const TTransferFailure& failure) {
    // The flash download speaks of "code", as its status lines always have.
    const TTextId download = failure.Download == otNone ? otCodeDownload : failure.Download;
    const TOperatorText named = Text(download);
    const TOperatorText lower =
        Text(download == otCodeDownload ? otCodeDownloadInSentence : download);
    switch (failure.Kind) {
    case fkNone:
    case fkKindCount:
        return {};
    case fkStopped:
        return Text(otDownloadStopped, {named});
    case fkNoResponse:
        return Placed(otNoResponse, otNoResponseAt, {lower}, failure.Where);
    case fkChecksum:
        if (failure.Resends > 0)
            return Placed(otChecksumAfterResends, otChecksumAfterResendsAt,
                          {named, std::to_string(failure.Resends)}, failure.Where);
        return Placed(otChecksumReported, otChecksumReportedAt, {named}, failure.Where);
    case fkVerify:
        return Text(otVerifyFailed, {Hex8(failure.Address)});
    case fkPort: {
        const TTextArgument device =
            failure.Device.empty() ? TTextArgument(Text(otThePort)) : failure.Device;
        if (failure.Reason.empty())
            return Text(otPortError, {device});
        return Text(otPortErrorBecause, {device, failure.Reason});
    }
    case fkFile:
        return failure.Problem;
    case fkCableLost:
        if (failure.Readout)
            return Text(otCableLostReadout);
        if (failure.Download == otNone)
            return Text(otCableLostAt, {failure.Where});
        return Placed(otCableLostDuring, otCableLostDuringAt, {lower}, failure.Where);
    }
    return {};
}

std::string FailureText(const TTransferFailure& failure) {
    return ComposeText(FailureMessage(failure));
}

TTransferFailure CableLost(TTextId download, const TOperatorText& where) {
    TTransferFailure failure;
    failure.Kind = fkCableLost;
    failure.Download = download;
    failure.Where = where;
    return failure;
}
