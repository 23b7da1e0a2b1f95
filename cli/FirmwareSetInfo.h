#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "images/FirmwareIdentity.h"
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

// The name the set's identity gives `image` ("loader", "code", "boot-loader",
// "boot-code") in a set of `upgradeType`.
std::string IdentityImageName(const TImageSummary& image, uint8_t upgradeType);

// The images whose digest in `identity` differs from the one computed, lacks
// one, or that the identity names but the set has not, joined with ", "; empty
// when they agree or the set carries no identity. Images with missing parts
// are left to the missing-parts report.
std::string IdentityMismatch(const TFirmwareIdentity& identity,
                             const std::vector<TImageSummary>& images, uint8_t upgradeType);
