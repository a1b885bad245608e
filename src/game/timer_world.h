#pragma once

#include <cstdint>

class CTextString;

// The game clock: ticks since the game began (15 a second, 4,500 an hour, 108,000 a day) and
// whether game time runs.
class CTimerWorld {
public:
    static constexpr uint32_t kTicksPerSecond = 15;
    static constexpr uint32_t kTicksPerMinute = 75;
    static constexpr uint32_t kTicksPerHour = 4500;
    static constexpr uint32_t kTicksPerDay = 108000;
    // The script constants of the day's periods, in ticks into the day.
    static constexpr uint32_t TIME_DAWN = 27000;
    static constexpr uint32_t TIME_DAY = 31500;
    static constexpr uint32_t TIME_DUSK = 94500;
    static constexpr uint32_t TIME_NIGHT = 99000;
    static constexpr uint32_t TIMESCALE_HOUR_PER_DAY = 24;

    uint32_t GetCurrentTime() const { return m_gameTime; }
    // The hour of the day, 0 to 23, from the clock alone (not the area's day and night).
    uint32_t GetCurrentHour() const { return m_gameTime % kTicksPerDay / kTicksPerSecond / 60 / 5; }

    // Jumps forward by more than 900 ticks; a multiplayer client leaves its clock to the host.
    void AddTime(uint32_t ticks);
    // Forward to the next moment at that time of day (not reduced modulo a day).
    void AdvanceCurrentTime(uint32_t timeOfDay);
    // Sets the tokens CLOCK_HOUR, CLOCK_MINUTE and CLOCK_AMPM from the game's current time and
    // returns string reference 65027 with them filled in.
    CTextString GetCurrentClockTime() const;

    uint32_t m_gameTime = 0;
    uint8_t m_bActive = 0;
    // The last dawn or dusk level handed to the visible area; 255 none.
    uint8_t m_nLastDawnDuskLevel = 0;
};
