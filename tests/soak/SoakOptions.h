#pragma once
#include <cstdint>

// What one invocation of the soak runs: runs First .. First + Runs - 1 of the
// sequence that Seed draws. Any run of a sequence can be replayed alone.
struct TSoakOptions {
    int Runs = 12;
    uint32_t Seed = 1;
    int First = 1;
};

extern TSoakOptions SoakOptions;
