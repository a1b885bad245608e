/*
 * Drives a one-animation object through an area until its lifetime, its animation or an obstacle
 * ends it. The constructor fills in state and loads animation and sound, then Create registers the
 * actor, takes it out of the unique_ptr and places it. AIUpdate advances the lifetime, the
 * position, the frame and the sound, in that order. m_fixedPos holds the exact position and m_pos
 * is recomputed from it by a shift of 10 bits, so a change to m_pos alone is lost at the next
 * step. After RemoveAndDelete no member may be touched, which is why the calls are followed by a
 * return.
 */
#include "creature/drawing/game_animation_actor.h"

#include <cstring>

#include "animation/creature_animation.h"
#include "core/types/random.h"
#include "creature/movement/direction.h"
#include "game/object_id_table.h"
#include "rules/duskmantle.h"
#include "world/area/game_area.h"
#include "world/paths/path_grid.h"

namespace {

// The odds per update, out of 32768, that the sound plays once.
constexpr int kSoundChance = 164;

}  // namespace

CGameAnimationActor::CGameAnimationActor(uint16_t animationId, int16_t value, const uint8_t* colors,
                                         const CResourceName& sound, CGameArea* area, const CPosition& position,
                                         int32_t height, const CPosition& speed, int16_t lifetime, uint8_t extra,
                                         uint8_t blockedMode, bool loopSound, uint8_t layer)
    : CGameEntity(ObjectKind::kAnimationActor),
      m_fixedPos(position),
      m_speed(speed),
      m_lifetime(lifetime),
      m_extra(extra),
      m_blockedMode(blockedMode),
      m_bPersistent(lifetime == -1),
      m_bPersistent2(lifetime == -1),
      m_value(value),
      m_pPlaceArea(area),
      m_bLoopSound(loopSound) {
    std::memcpy(m_terrain, CPathGrid::kSightTable, sizeof m_terrain);
    // The speed is read as a point seen from the origin, which turns the vector into a facing.
    const int16_t facing = GetDirection(CPosition{}, speed);
    m_pAnimation.reset(CCreatureAnimation::Create(animationId, colors, facing, nullptr, 0));
    if (m_pAnimation) m_pAnimation->SetListType(layer);
    m_sound.SetResource(sound);
    m_sound.SetChannel(kSoundChannel, area);
    m_nDrawLayer = layer;
    m_posZ = height;
}

// The qualified call matters: this class overrides RemoveFromArea with RemoveAndDelete, which
// would start a second deletion from inside the destructor.
CGameAnimationActor::~CGameAnimationActor() { CGameEntity::RemoveFromArea(); }

int32_t CGameAnimationActor::Create(std::unique_ptr<CGameAnimationActor> actor) {
    if (!actor) return -1;
    int32_t id = -1;
    // On refusal the unique_ptr still owns the actor and deletes it on return.
    if (GetObjectIdTable().Add(id, actor.get()) != CObjectIdTable::kDone) return -1;
    CGameAnimationActor* placed = actor.release();
    const CPosition point{placed->m_fixedPos.x >> 10, placed->m_fixedPos.y >> 10};
    if (!placed->CGameEntity::AddToArea(placed->m_pPlaceArea, point, placed->m_posZ, placed->m_nDrawLayer)) {
        // Never placed: nothing else could end it.
        placed->RemoveAndDelete();
        return -1;
    }
    if (placed->m_bLoopSound && placed->m_sound.SetLooping(1)) placed->m_sound.PlayAt(point.x, point.y, 0, true);
    return id;
}

void CGameAnimationActor::AIUpdate() {
    // While a freeze is active an actor other than its owner stands still, and its lifetime does
    // not run down either.
    if (g_QRM != nullptr && g_QRM->m_bFreezeActive && g_QRM->m_nFreezeOwner != m_id) return;
    if (!m_bPersistent) {
        if (m_lifetime > 0) {
            // A lifetime of 3 ends the actor in its third unfrozen update, before that update
            // moves it. A lifetime of 0 waits for the last frame, or ends at once without an
            // animation.
            if (--m_lifetime == 0) {
                RemoveAndDelete();
                return;
            }
        } else if (m_lifetime == 0 && (!m_pAnimation || m_pAnimation->IsLastFrame())) {
            RemoveAndDelete();
            return;
        }
    }

    const CPosition oldCell = CPathGrid::CellOfPoint(m_pos);
    m_fixedPos.x += m_speed.x;
    m_fixedPos.y += m_speed.y;
    m_pos = CPosition{m_fixedPos.x >> 10, m_fixedPos.y >> 10};
    const CPosition cell = CPathGrid::CellOfPoint(m_pos);
    // Terrain is looked up on a change of cell, not on a step within one.
    if (m_pArea != nullptr && (cell.x != oldCell.x || cell.y != oldCell.y)) {
        int16_t usedClass = 0;
        if (m_pArea->m_cSearchMap.GetCellCost(cell, m_terrain, usedClass, false) == CPathGrid::kImpassable) {
            if (m_blockedMode == kBlockedDisappear) {
                RemoveAndDelete();
                return;
            }
            if (m_blockedMode != kBlockedBounce) {
                m_bMoving = 0;
            } else {
                // The step was already added, so taking it off twice lands one step behind the old
                // position: x 5000 with speed 300 went to 5300 and returns to 4700, with speed
                // -300. A diagonal crossing turns both axes.
                if (cell.x != oldCell.x) {
                    m_fixedPos.x -= 2 * m_speed.x;
                    m_speed.x = -m_speed.x;
                }
                if (cell.y != oldCell.y) {
                    m_fixedPos.y -= 2 * m_speed.y;
                    m_speed.y = -m_speed.y;
                }
                m_pos = CPosition{m_fixedPos.x >> 10, m_fixedPos.y >> 10};
                if (m_pAnimation) m_pAnimation->SetDirection(GetDirection(CPosition{}, m_speed));
            }
        } else {
            m_bMoving = 1;
        }
    }
    if (m_pAnimation) m_pAnimation->NextFrame();
    if (EngineRand() < kSoundChance && !m_sound.IsPlaying(false)) m_sound.PlayAt(m_pos.x, m_pos.y, 0, true);
}

// refusalText is written in both outcomes, -1 standing for no refusal.
bool CGameAnimationActor::PermitsSaving(int32_t& refusalText, bool, bool) {
    if (m_bPersistent2) {
        refusalText = -1;
        return true;
    }
    refusalText = kSavingRefusedText;
    return false;
}

// False reports that the actor has just been deleted.
bool CGameAnimationActor::PassTime(int32_t) {
    if (m_bPersistent) return true;
    RemoveAndDelete();
    return false;
}
