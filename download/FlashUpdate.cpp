#include "download/FlashUpdate.h"

#include "download/BlockTransfer.h"
#include "download/DownloadTexts.h"
#include "download/SRecord.h"
#include "images/RadioTypes.h"
#include "texts/PlatformTexts.h"

#include <algorithm>
#include <utility>

TErasePause ErasePauseFor(int radioType, bool boot) {
    // A boot loader erases only its own small block.
    if (boot)
        return {18, false};
    const TRadioTypeRow& row = RadioTypeRow(static_cast<RadioType>(radioType));
    return {row.ErasePauseTicks, row.ErasePauseShown};
}

int32_t ErasePauseSeconds(int32_t ticks) {
    return static_cast<int32_t>((int64_t{ticks} * TickMilliseconds + 999) / 1000);
}

TStepEvent ErasePauseEvent(int32_t ticks) {
    const int32_t seconds = ErasePauseSeconds(ticks);
    TStepEvent event{tsErasePause, Text(otErasePause, {std::to_string(seconds)})};
    event.SecondsLeft = seconds;
    return event;
}

namespace {

// About a second: often enough for the countdown to look alive.
constexpr int32_t CountdownSliceTicks = 18;

// Keeps the window responsive, and a Stop ends the pause at once: the code
// download then ends at its first receive.
void ErasePause(TCommLink& link, TTransferObserver& observer, const TErasePause& pause) {
    // A line that hangs up ends the pause as a Stop does.
    const auto active = [&link] { return IsActive(link) && !LineLost(link); };
    if (!pause.Shown) {
        link.Pump->DelayTicksWhile(pause.Ticks, active);
        return;
    }
    // Counted against the clock: the slices end when one wait of the whole
    // pause would, however long each single wait runs over.
    const int64_t end = link.Pump->TickCount() + pause.Ticks;
    while (active()) {
        const int64_t left = end - link.Pump->TickCount();
        if (left < 0)
            break;
        observer.ShowStep(ErasePauseEvent(static_cast<int32_t>(left + 1)));
        // A wait of n ticks lasts until more than n have passed.
        link.Pump->DelayTicksWhile(
            static_cast<int32_t>(std::min<int64_t>(left, CountdownSliceTicks - 1)), active);
    }
}

} // namespace

TTransferFailure FlashUpdate(TCommLink& link, std::FILE* loaderFile, std::FILE* codeFile,
                             TTransferObserver& observer, int radioType, bool boot) {
    observer.ShowStep({tsPreparing, Text(otPreparing)});
    // Both images are checked before the radio gets any of them: a code image
    // found wanting after the loader and the erase would leave the radio erased.
    const std::pair<std::FILE*, TTextId> images[] = {{loaderFile, otImageLoader},
                                                     {codeFile, otImageCode}};
    for (const auto& [file, name] : images) {
        if (const int overlong = FirstOverlongLine(file, IsEndRecord)) {
            const TTransferFailure tooLong = RecordTooLong(Text(name), overlong);
            TStepEvent event{tsFailed, FailureMessage(tooLong)};
            event.Failure = tooLong;
            observer.ShowStep(event);
            return tooLong;
        }
    }
    if (!AddWatchdog(link, DownloadWatchdogTicks))
        return LinkFailure(link, otCodeDownload, Text(otWherePreparing));

    TBlockTransfer transfer(link, observer, FlashTransferPolicy);
    if (!DownloadImage(transfer, loaderFile, false).Failed()) {
        transfer.EnterPhase(dpErase);
        observer.FlashTouched();
        ErasePause(link, observer, ErasePauseFor(radioType, boot));
        if (LineLost(link) && !StopRequested(link)) {
            transfer.Fail(CableLost(otCodeDownload, Text(otWhereErasing)));
            transfer.ReportFailure();
        } else {
            DownloadImage(transfer, codeFile, true);
        }
        if (transfer.Ok())
            observer.ShowStep({tsFinished, Text(otDownloadFinished)});
    }
    RemoveWatchdog(link);
    return transfer.Failure();
}
