#pragma once
#include <chrono>
#include <cstdint>
#include <string>

#include "platform/PortComponent.h"
#include "texts/OperatorTexts.h"

// Wire time of one request and its reply during a download at 115200 bit/s,
// the radio's turnaround included: a 130-byte block out, a short reply back.
inline constexpr std::chrono::milliseconds TypicalRoundTrip{25};

// Request/reply exchanges a download of these extracted images makes: one
// per block, one more per pair for its sum, and each image's announcement.
// The loader and flash code are S-records; a DSP code file is an object file
// counted by its size. A file that cannot be read counts nothing.
int64_t RoundTripsToSend(const std::string& loaderFile, const std::string& codeFile, bool dspCode);

// What a latency timer of `timerMs` adds to `roundTrips` exchanges of
// `roundTrip` each: the adapter hands on the short reply at the timer's next
// expiry, ceil(R/T)·T − R later.
std::chrono::milliseconds LatencyDelay(int timerMs, int64_t roundTrips,
                                       std::chrono::milliseconds roundTrip = TypicalRoundTrip);

// "about 2 minutes", "about 40 seconds".
TOperatorText RoughDuration(std::chrono::milliseconds duration);

// For the technician, once per update: empty unless the adapter's timer is
// above 1 ms; else what it will cost this update and how to put it right.
TOperatorText SlowAdapterNotice(const TAdapterLatency& latency, int64_t roundTrips);
// The same in English.
std::string SlowAdapterWarning(const TAdapterLatency& latency, int64_t roundTrips);
