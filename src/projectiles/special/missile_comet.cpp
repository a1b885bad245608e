/*
 * Drops a projectile from the view's height onto a point or a moving target. Launch fixes the
 * impact point and the starting height; AIUpdate then lowers the height by the speed at each step
 * and, given a target, recomputes the position from it. Once the remaining height is no more than
 * one step, the optional burst runs and the normal arrival follows.
 */
#include "projectiles/special/missile_comet.h"

#include <vector>

#include "effects/active_effect.h"
#include "game/object_id_table.h"
#include "media/image/cell_image.h"
#include "world/area/game_area.h"
#include "world/objects/visuals/game_particles.h"
#include "world/objects/visuals/vef_object.h"

namespace {

// Bit 0x4 of the dispel and resistance flags: the copy came through a burst.
constexpr int32_t kResistanceFromBurst = 0x4;
constexpr int32_t kBurstChildHeight = 50;

}  // namespace

CMissileComet::CMissileComet(const CResourceName& animation) : CMissileBam(animation) {}

CMissileComet::~CMissileComet() = default;

// The height and extra arguments are ignored, as the fall starts from the view height. A target
// that can be found overrides the coordinates passed in.
void CMissileComet::Launch(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t targetX, int32_t targetY,
                           int32_t, int32_t) {
    m_nSourceId = sourceId;
    m_nTargetId = targetId;
    CPosition impact{targetX, targetY};
    if (const CGameEntity* target = FindObjectById(targetId)) impact = target->m_pos;
    const int32_t fall = area != nullptr ? area->m_cViewport.GetViewHeight() : 0;
    CPosition start = impact;
    // Shifts the start back by the sideways drift of the whole fall. A fall of 600 at speed 20
    // with a slant step of 3 starts 30 * 3 = 90 pixels to the left; the speed check also prevents
    // a division by zero.
    if (m_bSlanted && m_nSpeed > 0) start.x -= fall / m_nSpeed * m_nSlantStep;
    int32_t id = -1;
    if (GetObjectIdTable().Add(id, this) != CObjectIdTable::kDone) {
        delete this;
        return;
    }
    if (!AddToArea(area, start, fall, m_nDrawLayer)) {
        ReleaseId();
        return;
    }
    PlaySound(m_travelSound, m_bTravelSoundLoops != 0, false);
    SetPosition(start.x, start.y);
    m_nTargetX = impact.x;
    m_nTargetY = impact.y;
    m_nDirection = 0;
}

void CMissileComet::AIUpdate() {
    if (IsHeldByTimeStop()) return;
    if (m_pImage) m_pImage->NextFrame();
    // The last step is not taken: at speed 20, a height of 45 goes to 25, then 5, and the next
    // update lands it.
    if (m_posZ > m_nSpeed) {
        if (m_nTargetId == -1) {
            m_posZ -= m_nSpeed;
            if (m_bSlanted) SetPosition(m_pos.x + m_nSlantStep, m_pos.y);
        } else {
            const CGameEntity* target = FindObjectById(m_nTargetId);
            if (target == nullptr || target->m_pArea != m_pArea) {
                Finish();
                return;
            }
            m_posZ -= m_nSpeed;
            CPosition at = target->m_pos;
            // Uses the height already lowered, so the sideways offset shrinks with the fall and
            // the comet closes in on the target even while it moves.
            if (m_bSlanted && m_nSpeed > 0) at.x -= m_posZ / m_nSpeed * m_nSlantStep;
            SetPosition(at.x, at.y);
            m_nTargetX = target->m_pos.x;
            m_nTargetY = target->m_pos.y;
        }
        if (m_bPaletteValueSet) {
            auto* puff = new CGameParticles(m_nPaletteValue, 1, 25, 15, 1000, 10, 10);
            // The cloud deletes itself when it cannot be placed.
            puff->AddToArea(m_pArea, m_pos, m_posZ, m_nDrawLayer);
        }
        m_sound.SetPosition(m_pos.x, m_pos.y, m_posZ);
        return;
    }
    // The burst reads the comet's effects, id and position, so it comes before the arrival.
    if (m_bBurst) Burst();
    Arrive();
}

void CMissileComet::Burst() {
    if (m_pArea == nullptr) return;
    std::vector<int32_t> ids;
    m_pArea->GetObjectsInRange(m_pos, m_burstSpec, m_nBurstRadius, m_aTerrainTable, ids, true, false);
    m_pArea->GetBackObjectsInRange(m_pos, m_burstSpec, m_nBurstRadius, m_aTerrainTable, ids, true, false);
    for (int32_t id : ids) {
        // The ids are looked up again one by one, since an earlier strike may have removed an
        // object found by the search.
        const CGameEntity* object = FindObjectById(id);
        if (object == nullptr || !object->IsScripted()) continue;
        CMissile* strike = CMissile::Create(1, nullptr, 1);
        strike->m_travelSound = CResourceName();
        for (CPointerList::Position p = m_lEffects.GetHeadPosition(); p;) {
            const auto* effect = static_cast<const CActiveEffect*>(m_lEffects.GetNext(p));
            if (effect->m_body.m_nTargetType == kTargetCaster) continue;
            CActiveEffect* copy = effect->Copy();
            if (copy == nullptr) continue;
            // The flag is set on the copy, leaving the comet's own effect unchanged for the other
            // strikes and the arrival.
            copy->m_body.m_nResistanceFlags |= kResistanceFromBurst;
            strike->AddEffect(copy);
        }
        // The comet's own target is left out of the burst when the centre is ignored. Its strike
        // has not been launched and still belongs to this loop, so it is deleted here.
        if (id == m_nTargetId && m_bIgnoreCenter) {
            delete strike;
            continue;
        }
        strike->Launch(m_pArea, m_id, id, object->m_pos.x, object->m_pos.y, kBurstChildHeight, 0);
    }
    PlayVisualEffect(CTextString("SPCOMEX1"), m_pArea, m_pos, m_id, CPosition{-1, -1}, m_posZ, false, -1);
    PlayVisualEffect(CTextString("SPCOMEX2"), m_pArea, m_pos, m_id, CPosition{-1, -1}, m_posZ, false, -1);
}
