#include "link/Comm.h"

#include "link/LinkTexts.h"

namespace {

bool PortOpen(const TCommLink& link) {
    return link.Port && link.Port->IsOpen();
}

// Open, and the line has not hung up under it.
bool LineUp(const TCommLink& link) {
    return PortOpen(link) && !link.Port->HungUp();
}

bool WatchdogValid(const TCommLink& link) {
    return link.Pump && link.WatchdogHandle != NoWatchdog && link.WatchdogHandle != 0;
}

// The watchdog ends only a quiet wait: bytes still arriving keep it going.
void WatchdogExpired(TCommLink& link) {
    if (IsIdle(link))
        SetActive(link, false);
}

bool WaitNoticeValid(const TCommLink& link) {
    return link.Pump && link.WaitNoticeHandle != NoWatchdog && link.WaitNoticeHandle != 0;
}

// About a second on the tick clock.
constexpr int32_t WaitNoticeTicks = 1000 / TickMilliseconds;

// Counts the seconds of a wait for a reply; the wait itself is the watchdog's.
void WaitNoticeDue(TCommLink& link) {
    const int64_t waitedMs = (link.Pump->TickCount() - link.WaitBeganTick) * TickMilliseconds;
    const auto seconds = static_cast<int32_t>(waitedMs / 1000);
    link.Pump->SetTimerTrigger(link.WaitNoticeHandle, WaitNoticeTicks, true);
    if (link.Active && link.Observer && seconds >= RadioWaitShownAfterSeconds) {
        link.WaitShown = 1;
        link.Observer->ShowRadioWait(seconds);
    }
}

void EndWaitNotice(TCommLink& link) {
    if (WaitNoticeValid(link))
        link.Pump->SetTimerTrigger(link.WaitNoticeHandle, 0, false);
    if (link.WaitShown) {
        link.WaitShown = 0;
        if (link.Observer)
            link.Observer->ShowRadioWait(0);
    }
}

// The one polling loop: pump, then every byte already received, up to the
// end of the awaited frame (a turn per byte cost a pass of the event loop for
// each byte of each reply). After a turn that found nothing the pump sleeps
// until the next event instead of spinning.
template <typename Receiver> TLinkMessage Poll(TCommLink& link, Receiver& receiver) {
    link.Idle = 0;
    link.Lost = 0;
    bool accepted = false;
    while (link.Active && !accepted) {
        if (link.Idle)
            link.Pump->WaitAndProcessMessages();
        else
            link.Pump->ProcessMessages();
        // A line that hung up, or a port that closed by itself under the
        // wait, gave no answer: never an empty message taken for one.
        if (!LineUp(link)) {
            link.Lost = LineLost(link) && !link.StopRequested ? 1 : 0;
            if (link.Active)
                link.Idle = 1;
            break;
        }
        link.Idle = 1;
        while (!accepted && link.Port->CharReady()) {
            link.Idle = 0;
            accepted = receiver.Feed(link.Port->GetChar());
        }
    }
    return accepted ? receiver.Message() : TLinkMessage{};
}

} // namespace

void InitCommLink(TCommLink& link, TMessagePump& pump) {
    link.Active = 0;
    link.Idle = 0;
    link.Lost = 0;
    link.WatchdogHandle = NoWatchdog;
    link.Port = nullptr;
    link.Pump = &pump;
}

bool OpenLink(TCommLink& link, TPortComponent& port, std::string& errorText, TOperatorText* cause,
              TTextId* errorId) {
    link.Port = &port;
    try {
        port.Open();
        port.FlushInBuffer();
        port.FlushOutBuffer();
    } catch (const EPortInUse& error) {
        errorText = SourceText(otPortInUse);
        if (errorId)
            *errorId = otPortInUse;
        if (cause)
            *cause = error.Message();
        return false;
    } catch (const EPortError& error) {
        errorText = SourceText(otPortFailed);
        if (errorId)
            *errorId = otPortFailed;
        if (cause)
            *cause = error.Message();
        return false;
    }
    errorText.clear();
    return true;
}

void CloseLink(TCommLink& link) {
    if (!PortOpen(link))
        return;
    // Hand everything queued to the line first; a nested Stop may close the
    // port under this wait, and a line that hung up takes nothing more.
    while (LineUp(link) && link.Port->OutBuffUsed() != 0)
        link.Pump->WaitAndProcessMessages();
    // Tested again because the wait above runs handlers that may have closed the port already.
    if (!PortOpen(link))
        return;
    // Disarming comes first: RemoveWatchdog resets the handle, after which DisarmWatchdog would do
    // nothing. Both need the port, so they precede its closing.
    DisarmWatchdog(link);
    RemoveWatchdog(link);
    link.Port->FlushInBuffer();
    link.Port->FlushOutBuffer();
    link.Port->Close();
}

// Activating forgets an earlier stop; deactivating leaves StopRequested alone, so a watchdog
// expiry is not mistaken for a stop by the user.
void SetActive(TCommLink& link, bool active) {
    link.Active = active ? 1 : 0;
    if (active)
        link.StopRequested = 0;
}

void StopLink(TCommLink& link) {
    link.StopRequested = 1;
    link.Active = 0;
}

bool StopRequested(const TCommLink& link) {
    return link.StopRequested != 0;
}
bool IsActive(const TCommLink& link) {
    return link.Active != 0;
}
bool IsIdle(const TCommLink& link) {
    return link.Idle != 0;
}
bool LineLost(const TCommLink& link) {
    return link.Port && link.Port->HungUp();
}
void SetLinkMode(TCommLink& link, TLinkMode mode) {
    link.Mode = mode;
}

void SetLinkBaud(TCommLink& link, int32_t rate) {
    if (link.Port)
        link.Port->SetBaud(rate);
}

bool AddWatchdog(TCommLink& link, int32_t ticks) {
    if (!link.Pump) {
        link.WatchdogHandle = NoWatchdog;
        return false;
    }
    link.WatchdogHandle =
        static_cast<uint16_t>(link.Pump->AddTimerTrigger([&link] { WatchdogExpired(link); }));
    link.WatchdogTicks = ticks;
    // Without a watcher nobody is told: no timer either.
    link.WaitNoticeHandle =
        link.Observer && WatchdogValid(link)
            ? static_cast<uint16_t>(link.Pump->AddTimerTrigger([&link] { WaitNoticeDue(link); }))
            : NoWatchdog;
    return WatchdogValid(link);
}

void RemoveWatchdog(TCommLink& link) {
    EndWaitNotice(link);
    if (WaitNoticeValid(link))
        link.Pump->RemoveTrigger(link.WaitNoticeHandle);
    link.WaitNoticeHandle = NoWatchdog;
    if (!WatchdogValid(link))
        return;
    link.Pump->RemoveTrigger(link.WatchdogHandle);
    link.WatchdogHandle = NoWatchdog;
}

void ArmWatchdog(TCommLink& link) {
    if (!WatchdogValid(link))
        return;
    link.Pump->SetTimerTrigger(link.WatchdogHandle, link.WatchdogTicks, true);
    if (WaitNoticeValid(link)) {
        link.WaitBeganTick = link.Pump->TickCount();
        link.Pump->SetTimerTrigger(link.WaitNoticeHandle, WaitNoticeTicks, true);
    }
}

void DisarmWatchdog(TCommLink& link) {
    EndWaitNotice(link);
    if (WatchdogValid(link))
        link.Pump->SetTimerTrigger(link.WatchdogHandle, 0, false);
}

void SendLinkMessage(TCommLink& link, const TLinkMessage& message) {
    TLinkFrame frame;
    const uint8_t* bytes = message.Bytes;
    int count = message.Count;
    if (link.Mode == lmFramed) {
        frame = EncodeFrame(message);
        bytes = frame.Bytes;
        count = frame.Count;
    }
    // The line is asked again only after a wait: each asking is a system call.
    bool up = LineUp(link);
    while (up && link.Port->OutBuffFree() < count) {
        link.Pump->WaitAndProcessMessages();
        up = LineUp(link);
    }
    while (up && link.Port->RS485Mode() && link.Port->CTS()) {
        link.Pump->WaitAndProcessMessages();
        up = LineUp(link);
    }
    if (up)
        link.Port->PutBlock(bytes, count);
}

// In raw mode only expectedA is used and whichReply is left untouched; framed mode accepts either
// expected reply.
TLinkMessage ReceiveOneOf(TCommLink& link, const TLinkMessage& expectedA, int lengthA,
                          bool rawChecksum, const TLinkMessage& expectedB, int lengthB,
                          uint8_t& whichReply) {
    ArmWatchdog(link);
    TLinkMessage message;
    if (link.Mode == lmRaw) {
        RawCollector collector(expectedA, lengthA, rawChecksum);
        message = Poll(link, collector);
    } else {
        FrameDecoder decoder(expectedA, lengthA, expectedB, lengthB, &whichReply);
        message = Poll(link, decoder);
    }
    DisarmWatchdog(link);
    return message;
}

TLinkMessage ReceiveAnyFrame(TCommLink& link) {
    ArmWatchdog(link);
    FrameDecoder decoder = FrameDecoder::AnyFrame();
    TLinkMessage message = Poll(link, decoder);
    DisarmWatchdog(link);
    return message;
}

TLinkResult LinkResult(const TCommLink& link) {
    // Lost is tested before Idle because a hang-up in an active wait sets both.
    if (link.Lost)
        return lrDisconnected;
    if (link.Idle)
        return lrNoResponse;
    return link.Active ? lrOk : lrStopped;
}

TTransferFailure LinkFailure(const TCommLink& link, TTextId download, const TOperatorText& where) {
    TTransferFailure failure;
    failure.Kind = link.StopRequested ? fkStopped : link.Lost ? fkCableLost : fkNoResponse;
    failure.Download = download;
    failure.Where = where;
    return failure;
}

uint8_t BaudRateCode(int32_t rate) {
    switch (rate) {
    case 9600:
        return 0;
    case 19200:
        return 1;
    case 38400:
        return 3;
    case 57600:
        return 4;
    case 115200:
        return 5;
    default:
        return 1;
    }
}

// The message is handed to the port before the port's own rate changes; the other way round it
// would go out at a rate the radio has not yet been told of. For 115200, Bytes[2] is 5.
void SendBaudChange(TCommLink& link, int32_t rate) {
    TLinkMessage message;
    BuildMessage(message, miBaudRateChange, true);
    message.Bytes[2] = BaudRateCode(rate);
    message.Count = 3;
    SendLinkMessage(link, message);
    SetLinkBaud(link, rate);
}
