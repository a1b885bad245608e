/*
 * Jumps the game clock forward and renders the time of day through string tokens;
 * AdvanceCurrentTime goes through AddTime and is bound by its refusals.
 */
#include "game/timer_world.h"

#include "core/app/vastel_hollin.h"
#include "core/types/text_map.h"
#include "core/types/text_string.h"
#include "game/vel_game.h"
#include "resources/text/string_table.h"

void CTimerWorld::AddTime(uint32_t ticks) {
    if (ticks <= 900) return;
    if (g_pVastelHollin != nullptr && g_pVastelHollin->IsMultiplayer() && !g_pVastelHollin->IsHosting()) return;
    m_gameTime += ticks;
}

void CTimerWorld::AdvanceCurrentTime(uint32_t timeOfDay) {
    const uint32_t now = m_gameTime % kTicksPerDay;
    // Unsigned subtraction wraps when the moment has already passed today, and the added day wraps
    // it back: now 100000, wanted 27000, step 35000.
    uint32_t step = timeOfDay - now;
    if (timeOfDay < now) step += kTicksPerDay;
    AddTime(step);
}

CTextString CTimerWorld::GetCurrentClockTime() const {
    if (g_pVastelHollin == nullptr) return CTextString();
    // The game's clock, not this object's: the tokens describe the one game.
    const CVelGame* game = g_pVastelHollin->GetGame();
    const uint32_t time = game != nullptr ? game->m_worldTimer.m_gameTime : m_gameTime;
    // Time 58650 gives hour 13 and minute 2, shown as 1, 02 and PM.
    const uint32_t hour = time % kTicksPerDay / kTicksPerHour;
    const uint32_t minute = time % kTicksPerHour / kTicksPerMinute;
    CTextMap& tokens = g_pVastelHollin->GetStringTable().GetTokens();
    // Hours 0 and 12 both show as 12.
    tokens.GetOrAdd("CLOCK_HOUR").Format("%u", hour % 12 == 0 ? 12u : hour % 12);
    tokens.GetOrAdd("CLOCK_MINUTE").Format("%02u", minute);
    tokens.GetOrAdd("CLOCK_AMPM") = hour < 12 ? "AM" : "PM";
    return FetchString(65027);
}
