/*
 * Starts a screen shake on the visible area's viewport, unless that area has a fixed view and the
 * message does not force it.
 */
#include "messages/display/message_shake_screen.h"

#include "core/app/vastel_hollin.h"
#include "game/vel_game.h"
#include "world/area/game_area.h"

void CMessageShakeScreen::Run() {
    CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr;
    CGameArea* area = game != nullptr ? game->GetVisibleArea() : nullptr;
    if (area == nullptr || (m_bForce == 0 && area->m_bFixedView)) return;
    area->m_cViewport.StartScreenShake(m_nDuration, CPosition{m_nAmplitudeX, m_nAmplitudeY});
}
