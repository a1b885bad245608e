/*
 * Runs a chain of bolts one at a time, the controller staying at the first target point while
 * child projectiles do the striking. Launch registers the controller and sends the first bolt;
 * AIUpdate then waits for the arrival notice, counts the pause down and picks the next object.
 * SendBolt resets the state the two share, and the bolt must be loaded with effect copies before
 * it is called.
 */
#include "projectiles/special/missile_bounce_bolt.h"

#include "effects/active_effect.h"
#include "game/object_id_table.h"
#include "media/image/cell_image.h"
#include "world/area/game_area.h"

namespace {

// Copies of every effect the controller carries, on board the bolt.
void CopyEffectsTo(const CPointerList& effects, CMissile& bolt) {
    for (CPointerList::Position p = effects.GetHeadPosition(); p;) {
        const auto* effect = static_cast<const CActiveEffect*>(effects.GetNext(p));
        if (CActiveEffect* copy = effect->Copy()) bolt.AddEffect(copy);
    }
}

}  // namespace

CMissileBounceBolt::CMissileBounceBolt(uint16_t childNumber, const CResourceName& visual, int16_t count,
                                       uint16_t pause, int32_t keepSource, const CObjectSpecifier& filter)
    : CMissileBam(visual),
      m_nRemaining(count),
      m_nPause(pause),
      m_bKeepSource(keepSource),
      m_nChildNumber(childNumber),
      m_filter(filter) {
    m_bIgnoreCenter = 0;
    m_pImage->SetSequence(0);
    // The factory is asked for the child number plus one, so 4 requests 5. The result may be null,
    // which the later uses check for.
    m_pNextBolt.reset(CMissile::Create(uint16_t(m_nChildNumber + 1), nullptr, 1));
    m_nParentId = -1;
    m_sVisual.Empty();
    m_nVisualId = -1;
}

CMissileBounceBolt::~CMissileBounceBolt() = default;

void CMissileBounceBolt::SendBolt(int32_t sourceId, int32_t targetId, int32_t x, int32_t y) {
    CMissile* bolt = m_pNextBolt.release();
    // Cleared before the launch, so that a notice arriving during the launch itself is not wiped
    // out.
    m_bBoltArrived = 0;
    m_nBoltId = -1;
    if (bolt != nullptr) {
        bolt->m_nParentId = m_id;
        if (CMissile::LaunchKept(bolt, m_pArea, sourceId, targetId, x, y, m_nBoltHeight, m_nBoltExtra))
            m_nBoltId = bolt->m_id;
    }
    m_pNextBolt.reset(CMissile::Create(uint16_t(m_nChildNumber + 1), nullptr, 1));
    // Counts the bolt just sent: with a count of 3, Launch leaves 2 and two leaps can follow. The
    // first bolt goes out without a check, so counts of 0 and 1 both give one bolt.
    --m_nRemaining;
    m_nWait = m_nPause;
}

void CMissileBounceBolt::Launch(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t targetX,
                                int32_t targetY, int32_t height, int32_t extra) {
    m_nSourceId = sourceId;
    m_nTargetId = targetId;
    m_nDirection = 0;
    if (m_pNextBolt) CopyEffectsTo(m_lEffects, *m_pNextBolt);
    int32_t id = -1;
    if (GetObjectIdTable().Add(id, this) != CObjectIdTable::kDone) {
        // The controller may be deleted here, so a caller must not rely on its pointer after
        // Launch.
        delete this;
        return;
    }
    if (!AddToArea(area, CPosition{targetX, targetY}, height, m_nDrawLayer)) {
        ReleaseId();
        return;
    }
    SetPosition(targetX, targetY);
    PlaySound(m_travelSound, m_bTravelSoundLoops != 0, false);
    m_nBoltHeight = height;
    m_nBoltExtra = extra;
    SendBolt(sourceId, targetId, targetX, targetY);
}

bool CMissileBounceBolt::BoltLost() const { return m_bBoltArrived == 0 && FindObjectById(m_nBoltId) == nullptr; }

// The parent is told before the removal, because this object must not be used afterwards. The cast
// covers a parent id that no longer leads to a projectile.
void CMissileBounceBolt::End() {
    if (m_nParentId != -1)
        if (auto* parent = dynamic_cast<CMissile*>(FindObjectById(m_nParentId))) parent->OnChildArrived();
    RemoveAndDelete();
}

void CMissileBounceBolt::AIUpdate() {
    if (IsHeldByTimeStop()) return;
    if (m_bBoltArrived == 0) {
        // A bolt that ended without striking (its target left the area) sends no notice: the
        // series ends instead of waiting for ever.
        if (BoltLost()) End();
        return;
    }
    // The wait runs down only after the strike, since updates during the flight return earlier. A
    // pause of 2 spends two updates here, and the third goes on to the next leap or the end.
    if (m_nWait > 0) {
        --m_nWait;
        return;
    }
    if (m_nRemaining > 0) {
        if (m_pNextBolt) m_pNextBolt->m_nParentId = m_id;
        CGameEntity* current = FindObjectById(m_nTargetId);
        // The search starts from the object struck last, so the series cannot go on once that
        // object is gone or in another area.
        if (current == nullptr || current->m_pArea != m_pArea) {
            Finish();
            return;
        }
        const int32_t found =
            current->m_nDrawLayer == 0
                ? m_pArea->GetNearestObject(m_nTargetId, m_filter, kLeapRange, m_aTerrainTable, m_bNeedSight != 0, 0, 0)
                : m_pArea->GetNearestObjects(current->m_pos, m_filter, kLeapRange, m_aTerrainTable, m_bNeedSight != 0,
                                             0, 0);
        if (found != -1) {
            // Must come before the target is overwritten: after striking A and finding B, the next
            // bolt has A as its source and B as its target. With the keep flag set, the first
            // source stays for the whole series.
            if (!m_bKeepSource) m_nSourceId = m_nTargetId;
            m_nTargetId = found;
            const CGameEntity* next = FindObjectById(found);
            if (next == nullptr) return;
            if (m_pNextBolt) CopyEffectsTo(m_lEffects, *m_pNextBolt);
            SendBolt(m_nSourceId, m_nTargetId, next->m_pos.x, next->m_pos.y);
            return;
        }
    }
    End();
}
