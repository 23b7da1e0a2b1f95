/*
 * Holds the fixed table of what each radio type supports and how long its erase pause lasts, and
 * looks rows up by number.
 */
#include "images/RadioTypes.h"

namespace {

// clang-format off
constexpr TRadioTypeRow RadioTypeTable[] = {
    // number,                description,                boot   hw rev tpx    pause  shown
    {UnknownRadioType,        "unknown series",           false, false, false, 1440, true},
    {Series1ArmRadioType,     "series 1, ARM platform",   true,  true,  true,  18,   false},
    {Series0RadioType,        "series 0",                 false, false, true,  720,  true},
    {Series1RadioType,        "series 1, other branches", true,  true,  true,  1440, true},
    {Series0Branch4RadioType, "series 0, branch 4",       false, false, true,  1440, true},
    {Series1Branch4RadioType, "series 1, branch 4",       true,  true,  true,  1440, true},
};
// clang-format on

} // namespace

const TRadioTypeRow& RadioTypeRow(RadioType type) {
    for (const TRadioTypeRow& row : RadioTypeTable)
        if (row.Number == type)
            return row;
    // The unknown row must stay first, since it is the fallback for a number without a row, such
    // as 0xFF. The returned reference stays valid because the table is static.
    return RadioTypeTable[0];
}
