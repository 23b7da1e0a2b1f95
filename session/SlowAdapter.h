#pragma once
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/PortComponent.h"
#include "texts/OperatorTexts.h"

// One kind of request/reply exchange of a download: the frames' lengths on
// the wire, escapes left out (3 byte values of 256 need one), and how often
// it happens.
struct TExchangeKind {
    int64_t RequestBytes = 0;
    int64_t ReplyBytes = 0;
    int64_t Count = 0;
};
using TUpdateExchanges = std::vector<TExchangeKind>;

// The exchanges a download of these extracted images makes: each image's
// announcement, then per pair of blocks the first block and its
// acknowledgement, the second and the pair's sum, the verdict and its
// acknowledgement. The loader and flash code are S-records; a DSP code file
// is an object file counted by its size. A file that cannot be read counts
// nothing.
TUpdateExchanges ExchangesToSend(const std::string& loaderFile, const std::string& codeFile,
                                 bool dspCode);

int64_t RoundTrips(const TUpdateExchanges& exchanges);

// What an FTDI-style adapter adds to one exchange at `baud` (10 bits a byte):
// it passes the radio's bytes on when 62 are buffered or when its
// free-running timer expires, and a stop-and-wait host starts each request
// as the last reply is handed on, at an expiry. A reply whose last packet is
// short therefore reaches the host at the first expiry after the round trip's
// wire time R: ceil(R/T)*T - R later; one that ends on a full packet is not
// held.
std::chrono::microseconds ExchangeHold(int timerMs, int64_t requestBytes, int64_t replyBytes,
                                       int32_t baud);

// The hold summed over the exchanges at the transfer rate.
std::chrono::milliseconds LatencyDelay(int timerMs, const TUpdateExchanges& exchanges);

// "about 2 minutes", "about 40 seconds".
TOperatorText RoughDuration(std::chrono::milliseconds duration);

// For the technician, once per update: empty unless the adapter's timer is
// above 1 ms; else what it will cost this update and how to put it right.
TOperatorText SlowAdapterNotice(const TAdapterLatency& latency, const TUpdateExchanges& exchanges);
// The same in English.
std::string SlowAdapterWarning(const TAdapterLatency& latency, const TUpdateExchanges& exchanges);
