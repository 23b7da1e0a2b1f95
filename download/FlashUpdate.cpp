#include "download/FlashUpdate.h"

#include "download/BlockTransfer.h"
#include "download/SRecord.h"

#include <algorithm>
#include <utility>

TErasePause ErasePauseFor(int radioType, bool boot) {
    if (radioType == 1 || boot)
        return {18, false};
    if (radioType == 4)
        return {720, true};
    return {1440, true};
}

std::string ErasePauseText(int32_t ticks) {
    const int64_t seconds = (int64_t{ticks} * TickMilliseconds + 999) / 1000;
    return "Erasing flash: " + std::to_string(seconds) + " s left...";
}

namespace {

// About a second: often enough for the countdown to look alive.
constexpr int32_t CountdownSliceTicks = 18;

// Keeps the window responsive, and a Stop ends the pause at once: the code
// download then ends at its first receive.
void ErasePause(TCommLink& link, TTransferObserver& observer, const TErasePause& pause) {
    const auto active = [&link] { return IsActive(link); };
    if (!pause.Shown) {
        link.Pump->DelayTicksWhile(pause.Ticks, active);
        return;
    }
    // Counted from the ticks asked for, not the clock: each slice's wait
    // runs a little over, and the total must stay the pause.
    for (int32_t left = pause.Ticks; left > 0 && active();) {
        observer.ShowStatus(ErasePauseText(left));
        const int32_t slice = std::min(left, CountdownSliceTicks);
        link.Pump->DelayTicksWhile(slice, active);
        left -= slice;
    }
}

} // namespace

TLinkResult FlashUpdate(TCommLink& link, std::FILE* loaderFile, std::FILE* codeFile,
                        TTransferObserver& observer, int radioType, bool boot,
                        TTransferFailure* failure) {
    observer.ShowStatus("Preparing to download ...");
    // Both images are checked before the radio gets any of them: a code image
    // found wanting after the loader and the erase would leave the radio erased.
    const std::pair<std::FILE*, const char*> images[] = {{loaderFile, "Loader"},
                                                         {codeFile, "Code"}};
    for (const auto& [file, name] : images) {
        if (const int overlong = FirstOverlongLine(file, IsEndRecord)) {
            const TTransferFailure tooLong = RecordTooLong(name, overlong);
            observer.ShowStatus(FailureText(tooLong));
            if (failure)
                *failure = tooLong;
            return lrRecordTooLong;
        }
    }
    if (!AddWatchdog(link, DownloadWatchdogTicks)) {
        if (failure)
            *failure = LinkFailure(link, "Code", "preparing the download");
        return lrNoResponse;
    }

    TBlockTransfer transfer(link, observer, FlashTransferPolicy);
    TLinkResult result = DownloadImage(transfer, loaderFile, false);
    if (result == lrOk) {
        ErasePause(link, observer, ErasePauseFor(radioType, boot));
        result = DownloadImage(transfer, codeFile, true);
        if (result == lrOk)
            observer.ShowStatus("Download finished.");
    }
    if (failure)
        *failure = transfer.Failure();
    RemoveWatchdog(link);
    return result;
}
