#include "download/FlashUpdate.h"

#include "download/BlockTransfer.h"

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
        // Keeps the window responsive; a Stop here shows at the code's first receive.
        link.Pump->DelayTicks(pause.Ticks);
        result = DownloadImage(transfer, codeFile, true);
        if (result == lrOk)
            observer.ShowStatus("Download finished.");
    }
    if (failure)
        *failure = transfer.Failure();
    RemoveWatchdog(link);
    return result;
}
