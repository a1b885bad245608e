#pragma once

#include <cstdint>

// The game clock: ticks since the game began (15 a second, 4,500 an hour, 108,000 a day) and
// whether game time runs.
class CTimerWorld {
public:
    static constexpr uint32_t kTicksPerSecond = 15;
    static constexpr uint32_t kTicksPerHour = 4500;
    static constexpr uint32_t kTicksPerDay = 108000;

    uint32_t GetCurrentTime() const { return m_gameTime; }

    uint32_t m_gameTime = 0;
    uint8_t m_bActive = 0;
    // The last dawn or dusk level handed to the visible area; 255 none.
    uint8_t m_nLastDawnDuskLevel = 0;
};
