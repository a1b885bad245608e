/*
 * Plays an effect in the loaded area whose name matches the message's; if that area is not loaded,
 * the message has no effect.
 */
#include "messages/world/message_play_visual_effect.h"

#include "core/app/vastel_hollin.h"
#include "game/vel_game.h"
#include "world/area/game_area.h"
#include "world/objects/visuals/vef_object.h"

void CMessagePlayVisualEffect::Run() {
    CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr;
    if (game == nullptr) return;
    for (CGameArea* area : game->m_apAreas)
        if (area != nullptr && area->m_bLoaded && area->m_resName == m_areaName) {
            PlayVisualEffect(m_sEffect, area, m_point, m_targetId, m_secondPoint, m_nOptions, false, -1);
            // The first match ends the search, so the effect is played once.
            return;
        }
}
