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
                        TStatusCallback status, TBrantwickMainDispForm* statusForm, int radioType,
                        TProgressBar* progressBar, bool boot) {
    BeginDownloadSession(link, status, statusForm, progressBar);
    status(statusForm, "Preparing to download ...");
    if (!AddWatchdog(link, DownloadWatchdogTicks))
        return lrNoResponse;

    TLinkResult result = DownloadImage(loaderFile, false);
    if (result == lrOk) {
        const TErasePause pause = ErasePauseFor(radioType, boot);
        if (pause.Status)
            status(statusForm, pause.Status);
        // Keeps the window responsive, and a Stop ends the pause at once: the
        // code download then ends at its first receive.
        link.Pump->DelayTicksWhile(pause.Ticks, [&link] { return IsActive(link); });
        result = DownloadImage(codeFile, true);
        if (result == lrOk)
            status(statusForm, "Download finished.");
    }
    RemoveWatchdog(link);
    return result;
}
