/*
 * Asks the radio for its version data, one framed request and reply at a time. QueryVersionInfo
 * and QueryBootLoadVersion put a watchdog around the exchanges; ReadVersionBlock runs them bare,
 * for a caller that has its own. The link carries the outcome of each wait, so LinkResult is read
 * right after each receive, before anything else is sent.
 */
#include "link/RadioQueries.h"

#include <cstring>

#include "images/RadioTypes.h"

namespace {

// These radios always carry a boot loader; a missing version is reported.
bool MustGiveBootLoadVersion(uint8_t radioType) {
    return RadioTypeRow(radioType).BootLoadVersionAlways;
}

// Both the radio type and the controller's major version must allow the request: major 4 passes,
// major 3 does not. A controller version refused by the radio reads as 0, so it rules the request
// out as well.
bool MayHaveTpx(uint8_t radioType, uint8_t controllerMajor) {
    return RadioTypeRow(radioType).TpxReadable && (controllerMajor == 2 || controllerMajor == 4);
}

void Send(TCommLink& link, int id) {
    TLinkMessage request;
    BuildMessage(request, id, true);
    SendLinkMessage(link, request);
}

// One request and its reply; on lrOk the reply's payload lands in `field`, or
// zeros when the radio answered with the negative reply.
TLinkResult Exchange(TCommLink& link, int requestId, int replyId, uint8_t* field) {
    Send(link, requestId);
    TLinkMessage expected;
    TLinkMessage negative;
    BuildMessage(expected, replyId, true);
    BuildMessage(negative, miQueryNegative, true);
    // This length counts the two framed opcode bytes, so `field` must have room for length - 2
    // bytes. On a failed exchange the field is left as it was.
    const int length = ReplyLength(replyId, true);
    uint8_t which = 0;
    const TLinkMessage reply = ReceiveOneOf(link, expected, length, false, negative,
                                            ReplyLength(miQueryNegative, true), which);
    const TLinkResult result = LinkResult(link);
    if (result == lrOk) {
        if (which == 0)
            std::memcpy(field, reply.Bytes + 2, static_cast<size_t>(length - 2));
        else
            std::memset(field, 0, static_cast<size_t>(length - 2));
    }
    return result;
}

// Boot load version step shared by both queries.
TLinkResult ExchangeBootLoadVersion(TCommLink& link, uint8_t radioType, uint8_t version[2]) {
    uint8_t answer[2] = {};
    TLinkResult result = Exchange(link, miBootLoadVersionRequest, miBootLoadVersionReply, answer);
    if (result == lrOk) {
        std::memcpy(version, answer, 2);
    } else if (result != lrDisconnected && MustGiveBootLoadVersion(radioType)) {
        std::memset(version, 0, 2);
        result = lrNoBootLoadVersion;
    }
    return result;
}

} // namespace

TLinkResult QueryVersionInfo(TCommLink& link, uint8_t radioType, TVersionBlock& block,
                             bool wantTpxVersion) {
    if (!AddWatchdog(link, QueryWatchdogTicks))
        return lrNoResponse;
    // The result is held so that the watchdog is removed on success and failure alike.
    const TLinkResult result = ReadVersionBlock(link, radioType, block, wantTpxVersion);
    RemoveWatchdog(link);
    return result;
}

TLinkResult ReadVersionBlock(TCommLink& link, uint8_t radioType, TVersionBlock& block,
                             bool wantTpxVersion) {
    struct Step {
        int request;
        int reply;
        uint8_t* field;
    };
    // The order matters beyond the layout of the block: the controller version has to be in place
    // before MayHaveTpx looks at it.
    const Step steps[] = {
        {miFileFormatVersionRequest, miFileFormatVersionReply, block.FileFormatVersion},
        {miDspVersionRequest, miDspVersionReply, block.DspSoftwareVersion},
        {miControllerVersionRequest, miControllerVersionReply, block.ControllerVersion},
        {miHardwareRevisionRequest, miHardwareRevisionReply, block.HardwareRevision},
        {miSerialNumberRequest, miSerialNumberReply, block.SerialNumber},
    };
    for (const Step& step : steps) {
        const TLinkResult result = Exchange(link, step.request, step.reply, step.field);
        // The first failure ends the query, leaving the fields after it, TPXVersion included,
        // untouched.
        if (result != lrOk)
            return result;
    }

    TLinkResult result = ExchangeBootLoadVersion(link, radioType, block.BootLoadVersion);
    std::memset(block.TPXVersion, 0, sizeof block.TPXVersion);
    if (!wantTpxVersion)
        return result;
    // A missing boot load version does not prevent this last request; other failures do.
    if ((result != lrOk && result != lrNoBootLoadVersion) ||
        !MayHaveTpx(radioType, block.ControllerVersion[0]))
        return result;

    // The radio answers this request with a frame of its own choosing.
    Send(link, miTpxVersionRequest);
    const TLinkMessage reply = ReceiveAnyFrame(link);
    if (LinkResult(link) == lrDisconnected)
        return lrDisconnected;
    // Other failures of this wait count as a missing version, since the rest of the block has been
    // read.
    if (LinkResult(link) != lrOk)
        return lrNoTpxVersion;
    // Any frame may arrive here, so its length is not known beforehand. With Count 3 only Bytes[2]
    // is payload, and the second version byte becomes 0.
    for (int i = 0; i < 2; ++i)
        block.TPXVersion[i] = 2 + i < reply.Count ? reply.Bytes[2 + i] : 0;
    return lrOk;
}

TLinkResult QueryBootLoadVersion(TCommLink& link, uint8_t radioType, uint8_t version[2]) {
    if (!AddWatchdog(link, QueryWatchdogTicks))
        return lrNoResponse;
    const TLinkResult result = ExchangeBootLoadVersion(link, radioType, version);
    RemoveWatchdog(link);
    return result;
}
