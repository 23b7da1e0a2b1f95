/*
 * Works out rate and time left as an average since the range's start, from times the caller passes
 * in.
 */
#include "session/ProgressRate.h"

#include <cstdio>

void TProgressRate::Start(int32_t minimum, int32_t maximum, int64_t nowMs) {
    m_Minimum = minimum;
    m_Maximum = maximum;
    m_Position = minimum;
    m_StartMs = nowMs;
}

void TProgressRate::Update(int32_t position, int64_t nowMs) {
    // A step back restarts only the clock; the units done still count from m_Minimum.
    if (position < m_Position)
        m_StartMs = nowMs;
    m_Position = position;
}

std::optional<double> TProgressRate::UnitsPerSecond(int64_t nowMs) const {
    const double seconds = static_cast<double>(nowMs - m_StartMs) / 1000.0;
    const double done = static_cast<double>(m_Position - m_Minimum);
    if (seconds <= 0.2 || done <= 0)
        return std::nullopt;
    return done / seconds;
}

std::optional<int64_t> TProgressRate::SecondsLeft(int64_t nowMs) const {
    const std::optional<double> rate = UnitsPerSecond(nowMs);
    if (!rate || m_Position > m_Maximum)
        return std::nullopt;
    // In a range from 0 to 1000 with 250 done in 5 s, the rate is 50 and 750 / 50 gives 15.
    return static_cast<int64_t>((m_Maximum - m_Position) / *rate);
}

std::string MinutesAndSeconds(int64_t seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(seconds / 60),
                  static_cast<long long>(seconds % 60));
    return text;
}
