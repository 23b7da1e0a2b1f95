#pragma once
#include <cstdint>
#include <string>

#include "images/ImageAttributes.h"

// One whole image a firmware set can carry: its name in the identity, the
// resource names of its parts ("<base>_1", "<base>_2", ...), and where the
// attributes record counts them.
struct TSetImageLayout {
    const char* Name;
    const char* PartBase;
    bool Boot;   // one of the boot images of a set that carries both
    bool Loader; // the loader, sent before the erase pause; else the code
    int32_t TImageAttributes::*Parts;
};

// Every image in the order the set's digest covers them.
inline constexpr TSetImageLayout SetLayout[] = {
    {"loader", "LOADER", false, true, &TImageAttributes::AppLoaderParts},
    {"code", "CODE", false, false, &TImageAttributes::AppCodeParts},
    {"boot-loader", "LOADER_BOOT", true, true, &TImageAttributes::BootLoaderParts},
    {"boot-code", "CODE_BOOT", true, false, &TImageAttributes::BootCodeParts},
};

inline const TSetImageLayout& SetImageLayout(bool boot, bool loader) {
    return SetLayout[(boot ? 2 : 0) + (loader ? 0 : 1)];
}

// The resource name of part `n` (from 1) of `image`.
inline std::string SetPartName(const TSetImageLayout& image, int n) {
    return std::string(image.PartBase) + "_" + std::to_string(n);
}
