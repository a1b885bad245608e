#pragma once

#include <cstdint>

#include "core/types/text_string.h"

// The game clock: ticks since the game began (15 a second, 4,500 an hour, 108,000 a day) and
// whether game time runs. It lives in the game object and acts on the application's game: its
// visible area, its world screen and its string table's tokens.
class CTimerWorld {
public:
    static constexpr uint32_t kTicksPerSecond = 15;
    static constexpr uint32_t kTicksPerClockMinute = 5 * kTicksPerSecond;
    static constexpr uint32_t kTicksPerHour = 60 * kTicksPerClockMinute;
    static constexpr uint32_t kTicksPerDay = 24 * kTicksPerHour;
    // Script constants: where dawn, day, dusk and night begin within a day.
    static constexpr uint32_t TIME_DAWN = 27000;
    static constexpr uint32_t TIME_DAY = 31500;
    static constexpr uint32_t TIME_DUSK = 94500;
    static constexpr uint32_t TIME_NIGHT = 99000;
    static constexpr uint32_t TIMESCALE_HOUR_PER_DAY = 24;
    // Jumps of this many ticks or fewer are ignored.
    static constexpr uint32_t kSmallestJump = 900;
    // No dawn or dusk level in force.
    static constexpr uint8_t kNoLevel = 255;
    // The clock pattern of GetCurrentClockTime.
    static constexpr int32_t kClockText = 65027;

    // One tick on even frames while time runs (or when forced).
    void Tick(bool force);
    // Jumps forward by more than kSmallestJump ticks; a client asks the host instead.
    void AddTime(uint32_t ticks);
    // Jumps forward to the next occurrence of a time of day (not reduced modulo a day).
    void AdvanceCurrentTime(uint32_t timeOfDay);
    // The per-tick day, night, dawn and dusk steps of the visible area.
    void CheckTimeOfDay();
    // Brings the visible area to the state of the current time after a jump or a load.
    void UpdateDayNight();
    void StartTime();
    void StopTime();

    uint32_t GetCurrentTime() const { return m_gameTime; }
    uint32_t GetTimeOfDay() const { return m_gameTime % kTicksPerDay; }
    uint32_t GetCurrentHour() const { return GetTimeOfDay() / kTicksPerHour; }
    // The nearest hour: from half past 23 on it reads 0.
    uint32_t GetHourOfDay() const { return HourOfDayAt(m_gameTime); }
    static constexpr uint32_t HourOfDayAt(uint32_t time) { return (time + kTicksPerHour / 2) % kTicksPerDay / kTicksPerHour; }
    bool IsDawn() const { return GetTimeOfDay() >= TIME_DAWN && GetTimeOfDay() < TIME_DAY; }
    bool IsDay() const { return GetTimeOfDay() >= TIME_DAY && GetTimeOfDay() < TIME_DUSK; }
    bool IsDusk() const { return GetTimeOfDay() >= TIME_DUSK && GetTimeOfDay() < TIME_NIGHT; }
    bool IsNight() const { return GetTimeOfDay() >= TIME_NIGHT || GetTimeOfDay() < TIME_DAWN; }
    static constexpr bool IsDayAt(uint32_t timeOfDay) { return timeOfDay >= TIME_DAY && timeOfDay < TIME_DUSK; }
    static constexpr bool IsNightAt(uint32_t timeOfDay) { return timeOfDay >= TIME_NIGHT || timeOfDay < TIME_DAWN; }

    // The clock text: sets "CLOCK_HOUR", "CLOCK_MINUTE" and "CLOCK_AMPM", then the text of
    // kClockText.
    CTextString GetCurrentClockTime() const;
    // FormatTimeText with the coarse minute (quarters of an hour, 0-4).
    CTextString FormatTimeString(uint32_t time, int32_t reference);
    // The template the world shows the current time with.
    static constexpr int32_t kTimeStringText = 0xF004C3;
    // FormatTimeText with clock minutes.
    CTextString FormatSaveTimeString(uint32_t time, int32_t reference);
    // Sets the calendar and duration tokens of a time, then fetches the text of the reference.
    // The tokens are the string table's own: they stay set after the call.
    CTextString FormatTimeText(uint32_t time, int32_t reference, bool minutePrecision);

    uint32_t m_gameTime = 0;
    uint8_t m_bActive = 0;
    // The last dawn or dusk level handed to the visible area; kNoLevel none.
    uint8_t m_nLastDawnDuskLevel = 0;

private:
    // A month table without a first month was reported already.
    bool m_bEmptyYearReported = false;
};
