#include <algorithm>

#include "animation/creature_animation.h"
#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "creature/game_sprite.h"
#include "game/vel_game.h"
#include "rules/creature_stats.h"
#include "world/area/game_area.h"
#include "world/paths/sight_map.h"

// Leaving the area undoes what the placement counted and marked, so the area's counts, its sight
// circles and its search map never keep a creature that is gone.
void CGameSprite::RemoveFromArea() {
    CGameArea* area = m_pArea;
    if (area == nullptr) return;
    const CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr;
    const bool member = game != nullptr && game->GetPortraitSlotOfId(m_id) != -1;

    for (CSoundSample& sound : m_sndEffects) sound.Stop();
    CancelPathSearch();
    if (m_sequence == CCreatureAnimation::SEQ_WALK) SetSequence(CCreatureAnimation::SEQ_READY);

    // The sight circle and the present-party count.
    if (area->m_cSightMap.IsViewer(m_id) || g_nEngineMode == 3) {
        if (IsNotDead())
            area->m_cSightMap.RemoveViewer(CPosition{m_viewerPos[0], m_viewerPos[1]}, m_id, m_visualRangeFactor, true);
        m_bViewerPlaced = 0;
        if (member && area->m_nCharactersPresent != 0 && area->m_nCharactersPresent != CGameArea::kNotCounted)
            --area->m_nCharactersPresent;
    }

    area->RemoveTimedViewersOf(*this);
    ClearPathSegments();
    ClearPath();

    // The footprint, markers or occupied cell, as the placement took them.
    const bool allActive = m_bActiveBySchedule && m_bActive && m_bActiveInArea && m_bActive3;
    const int32_t size = CCreatureAnimation::GetAnimationSizeValue(m_animation);
    if (allActive && m_nDrawLayer == 1) {
        if ((GetActiveStats().m_dwStateFlags & kStateLyingDown) != 0) {
            area->RemoveCreatureMarker(m_id);
            ClearSearchMapFootprint(size);
        } else {
            area->ClearCellOccupied(m_pos);
        }
    } else if (allActive && m_nDrawLayer == 0) {
        if (IsNotDead()) area->RemoveCreatureMarker(m_id);
        ClearSearchMapFootprint(size);
    }

    if (!(m_bGlobal && member) && m_nAreaCountFlag == 1 && IsNotDead() && area->m_nLivingCreatures > 0)
        --area->m_nLivingCreatures;
    CGameEntity::RemoveFromArea();
}
