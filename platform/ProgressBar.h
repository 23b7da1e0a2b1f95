/*
 * Lets a progress display be driven through an abstract range and position.
 */
#pragma once
#include <cstdint>

class TProgressBar {
public:
    virtual ~TProgressBar() = default;
    virtual void SetRange(int32_t minimum, int32_t maximum) = 0;
    virtual void SetPosition(int32_t position) = 0;
};
