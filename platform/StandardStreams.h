#pragma once
#include <cstdio>

// What every program does first. SIGPIPE is ignored, so a reader that went
// away (`| head`) makes a write fail instead of killing an update between
// erase and download. Standard descriptors that were closed (`<&-`) are
// opened on /dev/null, so a port or log opened later cannot take their
// numbers and be read as input or written as output.
void PrepareStandardStreams();

// False when something written to `stream` was lost (a closed pipe, a full
// disk); flushes it first.
bool StreamWhole(std::FILE* stream);
