#include "download/FlashUpdate.h"

#include "download/BlockTransfer.h"
#include "download/SRecord.h"

#include <utility>

TErasePause ErasePauseFor(int radioType, bool boot) {
    if (radioType == 1 || boot)
        return {18, nullptr};
    if (radioType == 4)
        return {720, "Erasing flash (40 seconds)..."};
    return {1440, "Erasing flash (80 seconds)..."};
}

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
        const TErasePause pause = ErasePauseFor(radioType, boot);
        if (pause.Status)
            observer.ShowStatus(pause.Status);
        // Keeps the window responsive, and a Stop ends the pause at once: the
        // code download then ends at its first receive.
        link.Pump->DelayTicksWhile(pause.Ticks, [&link] { return IsActive(link); });
        result = DownloadImage(transfer, codeFile, true);
        if (result == lrOk)
            observer.ShowStatus("Download finished.");
    }
    if (failure)
        *failure = transfer.Failure();
    RemoveWatchdog(link);
    return result;
}
