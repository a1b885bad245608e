#include "world/view/weather.h"

#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "game/vel_game.h"
#include "world/area/game_area.h"

bool AreaHasWeather(const CGameArea& area) {
    return (area.GetAreaTypeFlags() & CWeather::kAreaHasWeather) != 0;
}

void CWeather::UpdateForCurrentArea() {
    if (m_nCurrentKind == kNone) return;
    const CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr;
    const CGameArea* area = game != nullptr ? game->GetVisibleArea() : nullptr;
    if (g_nEngineMode == 3 || area == nullptr || !AreaHasWeather(*area) || !game->m_options.m_bWeatherEnabled) Stop();
}

void CWeather::Resynchronise() {
    if (m_nCurrentKind == kNone) return;
    const CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr;
    // Past the end of its curve the weather is over.
    if (game != nullptr && game->m_worldTimer.m_gameTime >= m_nEndTime) Stop();
}

void CWeather::Stop() {
    m_nCurrentKind = kNone;
    m_nStep = 0;
}

uint16_t CWeather::GetSavedBits() const {
    return uint16_t((m_nCurrentKind & 3) | (m_nNextKind & 3) << 2 | (m_nIntensity & 3) << 6 | (m_bChanging & 1) << 8);
}

void CWeather::SetSavedBits(uint16_t bits) {
    m_nCurrentKind = uint8_t(bits & 3);
    m_nNextKind = uint8_t(bits >> 2 & 3);
    m_nIntensity = uint8_t(bits >> 6 & 3);
    m_bChanging = uint8_t(bits >> 8 & 1);
    m_bRestartPending = 1;
}

void CWeather::StartWeather(CGameArea* area, uint32_t time, uint8_t kind) {
    // The span of one step of the storm curve until the weather layers bring their own.
    constexpr uint32_t kStepTicks = 900;
    const CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr;
    if (game != nullptr && game->IsClient()) return;
    if (m_nCurrentKind != kNone || kind == kNone) Stop();
    if (kind == kNone || kind > kFog || (game != nullptr && !game->m_options.m_bWeatherEnabled)) return;
    (void)area;
    m_nCurrentKind = kind;
    m_nNextKind = kNone;
    m_nStep = kind == kFog ? 4 : 0;
    m_bChanging = kind == kFog ? 0 : 1;
    m_nStepStart = time;
    m_nEndTime = time + 6 * kStepTicks;
}
