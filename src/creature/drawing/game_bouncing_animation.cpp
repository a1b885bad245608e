/*
 * Carries a thrown object through flight, bounces and rest. Create registers it, takes it out of
 * the unique_ptr and places it; from then on m_bMoving tells AIUpdate whether to fly or to count
 * down m_lingerTicks to deletion. Heights are negative above the ground, and m_fallSpeed is
 * subtracted from them, so a positive value lifts and a negative one sinks.
 */
#include "creature/drawing/game_bouncing_animation.h"

#include <algorithm>
#include <cstring>

#include "animation/creature_animation.h"
#include "core/types/random.h"
#include "game/object_id_table.h"
#include "rules/duskmantle.h"
#include "world/area/game_area.h"
#include "world/paths/path_grid.h"

namespace {

// Debris landing in it sinks.
constexpr int kSinkingTerrain = 12;

}  // namespace

CGameBouncingAnimation::CGameBouncingAnimation(uint16_t animationId, const uint8_t* colors, const CResourceName& sound,
                                               CGameArea* area, const CPosition& point, const CPosition& speed,
                                               int32_t height, int32_t fallSpeed, uint8_t lingerTicks, uint8_t extra)
    : CGameEntity(ObjectKind::kPlain),
      m_speed(speed),
      m_fallSpeed(fallSpeed),
      m_lingerTicks(lingerTicks),
      m_extra(extra),
      m_pPlaceArea(area) {
    std::memcpy(m_terrain, CPathGrid::kSightTable, sizeof m_terrain);
    m_pAnimation.reset(CCreatureAnimation::Create(animationId, colors, 0, nullptr, 0));
    m_sound.SetResource(sound);
    m_sound.SetChannel(kSoundChannel, area);
    m_pos = point;
    m_posZ = height;
}

// Calling the override here would run RemoveAndDelete during destruction, hence the base version
// by name.
CGameBouncingAnimation::~CGameBouncingAnimation() { CGameEntity::RemoveFromArea(); }

int32_t CGameBouncingAnimation::Create(std::unique_ptr<CGameBouncingAnimation> object) {
    if (!object) return -1;
    int32_t id = -1;
    if (GetObjectIdTable().Add(id, object.get()) != CObjectIdTable::kDone) return -1;
    CGameBouncingAnimation* placed = object.release();
    // The start point is saved first because m_pos is reset before AddToArea receives the point.
    const CPosition point = placed->m_pos;
    placed->m_pos = CPosition{-1, -1};
    if (!placed->CGameEntity::AddToArea(placed->m_pPlaceArea, point, placed->m_posZ, 0)) {
        placed->RemoveAndDelete();
        return -1;
    }
    return id;
}

void CGameBouncingAnimation::AIUpdate() {
    if (g_QRM != nullptr && g_QRM->m_bFreezeActive && g_QRM->m_nFreezeOwner != m_id) return;
    if (!m_bMoving) {
        // With 0 linger ticks the object goes in its first resting update, with 5 in its fifth.
        // The test before the decrement keeps the unsigned counter from wrapping.
        if (m_lingerTicks > 0) --m_lingerTicks;
        if (m_lingerTicks == 0) RemoveAndDelete();
        return;
    }
    bool bounceSound = false;
    // The speed is applied before it drops by one: height -10 with speed 2 runs -12, -13, -13, -12
    // and then down to the ground.
    m_posZ -= m_fallSpeed;
    --m_fallSpeed;
    if (m_posZ >= 0) {
        m_posZ = 0;
        if (m_pArea != nullptr &&
            m_pArea->m_cSearchMap.GetTerrainClass(CPathGrid::CellOfPoint(m_pos)) == kSinkingTerrain) {
            RemoveAndDelete();
            return;
        }
        if (m_bounces > 0) {
            // The new lift is scaled by the bounces left, so later hops tend to be lower: 3, 6 or
            // 9 with three left, 1 to 3 with one left.
            m_fallSpeed = (RandomBelow(3) + 1) * m_bounces;
            --m_bounces;
            bounceSound = true;
        } else {
            m_bMoving = 0;
        }
    }
    if (m_pArea != nullptr) {
        // Taken before the move, because the change in ground offset between the old and new point
        // is added to the height when a passable cell is entered.
        const int32_t oldLift = m_pArea->GetHeightOffset(m_pos, m_nDrawLayer);
        const CPosition oldCell = CPathGrid::CellOfPoint(m_pos);
        m_pos.x += m_speed.x;
        m_pos.y += m_speed.y;
        const CPosition cell = CPathGrid::CellOfPoint(m_pos);
        if (cell.x != oldCell.x || cell.y != oldCell.y) {
            int16_t usedClass = 0;
            if (m_pArea->m_cSearchMap.GetCellCost(cell, m_terrain, usedClass, false) == CPathGrid::kImpassable) {
                if (cell.x != oldCell.x) {
                    // Undoes the step and takes one back the other way: x 100 with speed 6 went to
                    // 106 and becomes 94.
                    m_pos.x -= 2 * m_speed.x;
                    m_speed.x = -m_speed.x;
                }
                if (cell.y != oldCell.y) {
                    m_pos.y -= 2 * m_speed.y;
                    m_speed.y = -m_speed.y;
                }
                bounceSound = true;
            } else {
                m_posZ += m_pArea->GetHeightOffset(m_pos, m_nDrawLayer) - oldLift;
            }
        }
    }
    if (m_pAnimation) m_pAnimation->NextFrame();
    // A landing and a wall hit in the same update share one sound.
    if (bounceSound && !m_sound.IsPlaying(false)) m_sound.PlayAt(m_pos.x, m_pos.y, 0, true);
}
