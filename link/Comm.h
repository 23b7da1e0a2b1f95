#pragma once
#include <cstdint>
#include <string>

#include "link/FrameCodec.h"
#include "link/LinkResult.h"
#include "link/MessageCatalogue.h"
#include "platform/MessagePump.h"
#include "platform/PortComponent.h"
#include "platform/TransferObserver.h"

enum TLinkMode : int32_t { lmRaw = 0, lmFramed = 1 };

constexpr int32_t NoWatchdog = -1;
constexpr int32_t QueryWatchdogTicks = 36;
constexpr int32_t DownloadWatchdogTicks = 270;
// A reply overdue this long is told to the observer, and again each second.
constexpr int32_t RadioWaitShownAfterSeconds = 2;

// The one path to the radio. Refers to the port component and the message
// pump; owns neither.
struct TCommLink {
    uint8_t Active = 0;
    uint8_t Idle = 0;
    int32_t Mode = lmRaw;
    TPortComponent* Port = nullptr;
    int32_t WatchdogHandle = NoWatchdog;
    int32_t WatchdogTicks = 0;
    TMessagePump* Pump = nullptr;
    // Set by StopLink, cleared when the link is made active again: tells a
    // Stop apart from a radio that went quiet.
    uint8_t StopRequested = 0;
    // The last wait ended because the line hung up, not for want of an answer.
    uint8_t Lost = 0;
    // Blocks sent again because the radio's sum differed, for the record of
    // the update. Whoever counts zeroes it.
    int32_t Resends = 0;
    // Told of a reply that is overdue (ShowRadioWait); may be null. Set before
    // AddWatchdog: the watchdog's companion trigger counts the seconds.
    TTransferObserver* Observer = nullptr;
    int32_t WaitNoticeHandle = NoWatchdog;
    int64_t WaitBeganTick = 0;
    uint8_t WaitShown = 0;
};

void InitCommLink(TCommLink& link, TMessagePump& pump);
// On failure errorText holds the operator-facing reason (`errorId`, when
// given, its text id) and `cause`, when given, the port's own "device: reason".
bool OpenLink(TCommLink& link, TPortComponent& port, std::string& errorText,
              TOperatorText* cause = nullptr, TTextId* errorId = nullptr);
void CloseLink(TCommLink& link);

void SetActive(TCommLink& link, bool active);
// The operator's Stop: every wait on the link ends at its next turn.
void StopLink(TCommLink& link);
bool StopRequested(const TCommLink& link);
bool IsActive(const TCommLink& link);
bool IsIdle(const TCommLink& link);
// The port says its line hung up: no wait on it can end in an answer.
bool LineLost(const TCommLink& link);
void SetLinkMode(TCommLink& link, TLinkMode mode);
void SetLinkBaud(TCommLink& link, int32_t rate);

// A timer trigger of the pump that ends a wait on a quiet line after `ticks`;
// armed by each wait for a reply. False when the pump has none to give.
bool AddWatchdog(TCommLink& link, int32_t ticks);
void RemoveWatchdog(TCommLink& link);
void ArmWatchdog(TCommLink& link);
void DisarmWatchdog(TCommLink& link);

// A message sent while the port is closed is dropped.
void SendLinkMessage(TCommLink& link, const TLinkMessage& message);
// The returned message means something only when LinkResult is lrOk right after.
TLinkMessage ReceiveOneOf(TCommLink& link, const TLinkMessage& expectedA, int lengthA,
                          bool rawChecksum, const TLinkMessage& expectedB, int lengthB,
                          uint8_t& whichReply);
TLinkMessage ReceiveAnyFrame(TCommLink& link);
TLinkResult LinkResult(const TCommLink& link);
// lrDisconnected when the last wait ended because the line hung up, lrStopped
// after StopLink or when the link was made inactive.
// fkStopped after StopLink, fkCableLost after a hang-up, fkNoResponse
// otherwise; `where` says what was awaited.
TTransferFailure LinkFailure(const TCommLink& link, TTextId download, const TOperatorText& where);

uint8_t BaudRateCode(int32_t rate);
// Sends message 42 at the current rate, then switches the port to `rate`.
void SendBaudChange(TCommLink& link, int32_t rate);
