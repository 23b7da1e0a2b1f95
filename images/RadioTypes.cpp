#include "images/RadioTypes.h"

namespace {

// clang-format off
constexpr TRadioTypeRow RadioTypeTable[] = {
    // number, description,                          boot  hw rev tpx    pause  shown
    {0, "unknown series",                            false, false, false, 1440, true},
    {1, "series 1, ARM platform",                    true,  true,  true,  18,   false},
    {4, "series 0",                                  false, false, true,  720,  true},
    {5, "series 1, other branches",                  true,  true,  true,  1440, true},
    {6, "series 0, branch 4",                        false, false, true,  1440, true},
    {7, "series 1, branch 4",                        true,  true,  true,  1440, true},
};
// clang-format on

} // namespace

const TRadioTypeRow& RadioTypeRow(RadioType type) {
    for (const TRadioTypeRow& row : RadioTypeTable)
        if (row.Number == type)
            return row;
    return RadioTypeTable[0];
}
