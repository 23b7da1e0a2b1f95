#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ResourceStore.h"
#include "texts/OperatorTexts.h"

// The resource beside RESOURCEATTRIBUTES_ that names the set: a text of
// "key value" lines, one per line.
//   label <text>          optional, e.g. a release name
//   set <64 hex>          SHA-256 of the whole set (record and every image)
//   sha256 <64 hex> <image>   one per whole image: loader, code, boot-loader, boot-code
// Unknown keys are skipped so a later tool may add some.
inline constexpr std::string_view FirmwareIdentityName = "FIRMWAREIDENTITY_";
// A longer label is cut when read.
inline constexpr size_t FirmwareLabelMaxBytes = 200;

struct TImageDigest {
    std::string Image;  // "loader", "code", "boot-loader", "boot-code"
    std::string Sha256; // 64 lower-case hex digits
};

struct TFirmwareIdentity {
    std::string Label;     // empty when the set has none
    std::string SetSha256; // empty when the set carries no identity
    std::vector<TImageDigest> Images;
    // The first line naming a known key whose value does not parse, or a
    // digest given twice ("line 3: ..."); empty when every such line parses.
    std::string Malformed;

    // What the operator reads: the label, else "SHA-256 " and the first 12
    // digits of the set's digest, else "unidentified set".
    TOperatorText DisplayText() const;
    // The same in English, as the log and the history keep it.
    std::string DisplayName() const;
};

// Parses the identity text. Lines that do not parse are skipped and the first
// is named in Malformed; control characters in the label become spaces so it
// cannot break a log line or a title. Never throws.
TFirmwareIdentity ParseFirmwareIdentity(std::string_view text);
std::string FormatFirmwareIdentity(const TFirmwareIdentity& identity);

// The identity the store carries, or an empty one when it has none or it
// cannot be read.
TFirmwareIdentity ReadFirmwareIdentity(TResourceStore& store);
