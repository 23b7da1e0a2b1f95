#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "images/RadioTypes.h"
#include "platform/ResourceStore.h"
#include "texts/OperatorTexts.h"

enum TUpgradeType : uint8_t {
    utApplication = 0,
    utBoot = 1,
    utDsp = 2,
    utApplicationBoot = 3,
};

// The 28-byte record stored little-endian as RESOURCEATTRIBUTES_.
struct TImageAttributes {
    int32_t AppLoaderParts = 0;
    int32_t AppCodeParts = 0;
    int32_t BootLoaderParts = 0;
    int32_t BootCodeParts = 0;
    uint32_t BootMajor = 0;
    uint32_t BootMinor = 0;
    uint8_t Series = 0;
    uint8_t Platform = 0;
    uint8_t Branch = 0;
    uint8_t UpgradeType = utApplication;
};
static_assert(sizeof(TImageAttributes) == 28);

constexpr int ImageAttributesSize = 28;
constexpr const char* ImageAttributesResource = "ResourceAttributes_";


// Fills the record from its start as far as the bytes reach; the rest stays zero.
TImageAttributes DecodeImageAttributes(std::span<const uint8_t> bytes);
std::array<uint8_t, ImageAttributesSize> EncodeImageAttributes(const TImageAttributes& record);
// False when the resource is missing or cannot be read; the record is then all zero.
bool LoadImageAttributes(TResourceStore& store, TImageAttributes& record);

// As the operator reads them: series, platform and branch by their names,
// the upgrade type in words. An index outside its table reads "Unknown (n)".
TOperatorText SeriesText(uint8_t index);
TOperatorText PlatformText(uint8_t index);
TOperatorText BranchText(uint8_t index);
TOperatorText UpgradeTypeText(uint8_t index);
// The same in English, as --json keeps them.
std::string SeriesName(uint8_t index);
std::string PlatformName(uint8_t index);
std::string BranchName(uint8_t index);
std::string UpgradeTypeName(uint8_t index);

RadioType IntendedRadioType(uint8_t series, uint8_t branch, bool platformIsArm);
RadioType ReportedRadioType(uint8_t series, int major, int minor);
