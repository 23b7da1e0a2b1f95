#pragma once
#include <cstdio>

#include "link/Comm.h"
#include "platform/ProgressBar.h"
#include "platform/StatusCallback.h"

constexpr int BlockByteCount = 130;
constexpr int BlockResendLimit = 4;
constexpr uint16_t FillerWord = 0xFFFF;

// Hands the flash download its link, status line and progress bar, none of
// them owned, and starts its result at lrOk. Called before the first image.
void BeginDownloadSession(TCommLink& link, TStatusCallback status,
                          TBrantwickMainDispForm* statusForm, TProgressBar* progressBar);

// Sends one S-record image, read on from the file's current position; the
// file is neither rewound nor closed. isApplication only picks the status word.
// lrRecordTooLong, with its line on the status line, for an image holding a
// line that cannot be read whole; the image is then not announced.
TLinkResult DownloadImage(std::FILE* file, bool isApplication);
