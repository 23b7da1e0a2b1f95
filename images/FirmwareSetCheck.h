#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "images/FirmwareIdentity.h"
#include "images/ImageAttributes.h"
#include "platform/ResourceStore.h"

// One whole image of the set as the extraction joins it from its parts.
struct TImageSummary {
    std::string Name;  // as the identity names it: "loader", "code", "boot-loader", "boot-code"
    std::string Set;   // "application", "boot" or "dsp"
    std::string Image; // "loader" or "code"
    int Parts = 0;
    int MissingParts = 0; // parts the store does not have or cannot read
    uint64_t Size = 0;
    std::string Sha256; // lower-case hex; empty when a part is missing
};

// The identity of the set in `store` as computed from its bytes: each whole
// image, and the set's digest over the attributes record followed by those
// images. Throws std::runtime_error when the record or a part is missing or
// cannot be read.
TFirmwareIdentity IdentifySet(TResourceStore& store, const std::string& label = {});

// What the set in `store` is, checked against the identity it carries.
struct TSetCheck {
    // The label the set claims, with the digests computed from its bytes (an
    // image with missing parts has none, nor then has the set).
    TFirmwareIdentity Computed;
    std::vector<TImageSummary> Images;
    // What differs, for the operator ("the code's SHA-256 ..."); empty when
    // the set bears out its identity.
    TOperatorText Problem;
};

// Reads the record, the identity and every part. `sent` names the images an
// update will send: one of them with a missing part is left to the extraction,
// which reports it; any other image that cannot be read leaves the set's
// digest unchecked, which is a problem. Never throws.
TSetCheck CheckFirmwareSet(TResourceStore& store, const std::vector<std::string>& sent);

// Every image the set of `attributes` holds, by the identity's names.
std::vector<std::string> SetImageNames(const TImageAttributes& attributes);
// The images an update of `attributes` sends; `bootSet`: the boot images of a
// set that carries both.
std::vector<std::string> ImagesSent(const TImageAttributes& attributes, bool bootSet);

// One line for --version: "Firmware set: <label> (SHA-256 <set digest>)", the
// digest as computed from the bytes; says so when the set cannot be read.
std::string FirmwareSetVersionLine(TResourceStore& store);
