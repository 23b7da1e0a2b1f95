#pragma once
#include <cstdint>
#include <optional>
#include <string>

// How fast the bar's range is being covered and how long the rest will take,
// counted from the range's start. Every front end that shows a rate or a time
// left reads it here, so the window and the command line agree.
class TProgressRate {
  public:
    void Start(int32_t minimum, int32_t maximum, int64_t nowMs);
    // A position going back is a new image: the count starts again.
    void Update(int32_t position, int64_t nowMs);
    // Units a second; nothing until a fifth of a second and some units have
    // passed, when a rate would be mostly noise.
    std::optional<double> UnitsPerSecond(int64_t nowMs) const;
    std::optional<int64_t> SecondsLeft(int64_t nowMs) const;

  private:
    int32_t m_Minimum = 0;
    int32_t m_Maximum = 0;
    int32_t m_Position = 0;
    int64_t m_StartMs = 0;
};

// "m:ss", minutes unbounded.
std::string MinutesAndSeconds(int64_t seconds);
