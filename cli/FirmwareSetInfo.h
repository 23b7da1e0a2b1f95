#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "images/ImageAttributes.h"
#include "platform/ResourceStore.h"

// One image of the set as the extraction joins it from its parts.
struct TImageSummary {
    std::string Set;   // "application", "boot" or "dsp"
    std::string Image; // "loader" or "code"
    int Parts = 0;
    int MissingParts = 0; // parts the store does not have or cannot read
    uint64_t Size = 0;
    std::string Sha256; // lower-case hex; empty when a part is missing
};

std::vector<TImageSummary> SummariseImages(TResourceStore& store,
                                           const TImageAttributes& attributes);
