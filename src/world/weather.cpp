/*
 * Ends a running weather but never starts one: the per-frame check stops it when engine mode, area
 * or options rule it out, the clock-jump check once game time reaches the stored end.
 */
#include "world/weather.h"

#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "game/vel_game.h"
#include "world/game_area.h"

bool AreaHasWeather(const CGameArea& area) {
    return (area.GetAreaTypeFlags() & CWeather::kAreaHasWeather) != 0;
}

void CWeather::UpdateForCurrentArea() {
    if (m_nState == kNone) return;
    const CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr;
    const CGameArea* area = game != nullptr ? game->GetVisibleArea() : nullptr;
    // A null game leaves area null, so the options are read only when a game exists.
    if (g_nEngineMode == 3 || area == nullptr || !AreaHasWeather(*area) || !game->m_options.m_bWeatherEnabled) Stop();
}

void CWeather::Resynchronise() {
    if (m_nState == kNone) return;
    const CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr;
    // Past the end of its curve the weather is over.
    if (game != nullptr && game->m_worldTimer.m_gameTime >= m_nEndTime) Stop();
}

void CWeather::Stop() {
    m_nState = kNone;
    m_nStep = 0;
}
