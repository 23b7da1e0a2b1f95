#pragma once
#include <cstdint>

// The radio's type as one number condensed from series, platform and branch
// (the attributes record) or from the boot version the radio reports.
using RadioType = uint8_t;
// The intended code of a record whose series is neither 0 nor 1. No attached
// radio ever reports it, so such a build refuses every radio at the target check.
constexpr RadioType UnknownRadioType = 0;
// The types attached radios have; the numbers are the ones the radio's boot
// loader and the attributes record agree on.
constexpr RadioType Series1ArmRadioType = 1;
constexpr RadioType Series0RadioType = 4;
constexpr RadioType Series1RadioType = 5;
constexpr RadioType Series0Branch4RadioType = 6;
constexpr RadioType Series1Branch4RadioType = 7;

// What the tool knows of one radio type: what it can be asked and how long
// it needs to erase its flash.
struct TRadioTypeRow {
    RadioType Number;
    const char* Description;
    // Its boot loader always answers the boot load version query.
    bool BootLoadVersionAlways;
    bool HardwareRevisionReadable;
    // A TPX version may be read when the controller's major version is 2 or 4.
    bool TpxReadable;
    // The erase pause after an application loader, in 55 ms ticks, and
    // whether the status line counts it down.
    int32_t ErasePauseTicks;
    bool ErasePauseShown;
};

// The row of `type`; an unknown type reads as UnknownRadioType's row.
const TRadioTypeRow& RadioTypeRow(RadioType type);
