// Travelling projectiles attached to a creature: their tick, the kinds' state tests and periodic
// work, and their place and drawing on the creature.
#include <cmath>
#include <vector>

#include "core/types/random.h"
#include "creature/game_sprite.h"
#include "effects/active_effect.h"
#include "effects/effect_block.h"
#include "effects/effect_services.h"
#include "game/object_id_table.h"
#include "media/image/cell_image.h"
#include "messages/creature/message_add_effect.h"
#include "messages/message_router.h"
#include "projectiles/missile_travel.h"
#include "rules/creature_stats.h"
#include "rules/duskmantle.h"
#include "world/area/game_area.h"

namespace {

// UpdateAttached tests for greater than this, so a fade ends only when the alpha reaches 255 or
// more.
constexpr int kDoneAlpha = 254;
// Kind 10: the angle all circling visuals share, and how far it turns at each of their updates.
constexpr int kCircleStep = 15;
constexpr int kCircleLift = 22;
// Negative means no angle has been chosen yet, and the first UpdateCircling then picks a random
// one. Each visual's update advances the same value, so two visuals updated in turn sit 15 degrees
// apart and each moves 30 degrees between its own updates.
int g_nCircleAngle = -1;
// Kind 13's aura reaches this far, and spares this animation.
constexpr int32_t kDamageRange = 120;
constexpr uint16_t kSparedAnimation = 0xF041;

struct SKindSpell {
    uint8_t m_nKind;
    const char* m_pszSpell;
};
// Kind 9 has no row, so GetKindSpellResRef gives it an empty name. Each kind may appear once,
// since that loop does not stop at a match and a later row would win.
constexpr SKindSpell kKindSpells[] = {
    {0, "SPWI304"},  {1, "SPWI111"},  {2, "SPWI203"},  {3, "SPWI209"}, {4, "SPWI704"},  {5, "SPWI408"},
    {6, "SPWI504"},  {7, "SPWI102"},  {8, "SPWI601"},  {10, "SPWI601"}, {11, "SPPR302"}, {12, "SPPR106"},
    {13, "SPWI902"}, {14, "SPWI312"}, {15, "SPWI119"}, {16, "SPWI314"},
};

double Cosine(int degrees) {
    if (g_QRM != nullptr) return g_QRM->CosDegrees(degrees);
    return std::cos(degrees * 3.14159265358979323846 / 180.0);
}

// The fallback flattens the sine to three quarters, so the path of UpdateCircling is an ellipse:
// at 90 degrees and radius 100 the offset is 75, and 53 after the lift of 22.
double SineScaled(int degrees) {
    if (g_QRM != nullptr) return g_QRM->SinScaledDegrees(degrees);
    return 0.75 * std::sin(degrees * 3.14159265358979323846 / 180.0);
}

CActiveEffect* MakeEffect(CEffectBlock& record, int32_t sourceId) {
    return CActiveEffect::Create(record, CPosition{-1, -1}, sourceId, CPosition{-1, -1}, -1);
}

void SendHitTriggers(int32_t sourceId, int32_t targetId) {
    if (g_QRM != nullptr) g_QRM->SendHitTriggers(sourceId, targetId);
}

}  // namespace

void CMissileTravel::GetKindSpellResRef(CResourceName& out) const {
    out = CResourceName();
    for (const SKindSpell& entry : kKindSpells)
        if (entry.m_nKind == m_nKind) out = CResourceName(entry.m_pszSpell);
}

// Without a fade step the visual is done at once. Otherwise it only enters the fade here, and
// later calls of UpdateAttached raise the alpha until it is done.
void CMissileTravel::EndAttached() {
    if (m_nFadeStep == 0) {
        m_bAttachedDone = 1;
        return;
    }
    m_nDrawFlags |= kDrawFlagFade;
    m_bFading = 1;
}

void CMissileTravel::FollowCreature(CGameSprite& creature, const CRectangle& bounds) {
    // The orbit offset applies to a living creature only. For a dead one the centre of its bounds
    // replaces the whole position, offset included, while the height is taken from the creature in
    // both cases.
    CPosition at{creature.m_pos.x + m_nOrbitX, creature.m_pos.y + m_nOrbitY};
    if (creature.GetActiveStats().m_dwStateFlags & CGameSprite::kStateDead)
        at = CPosition{(bounds.left + bounds.right) / 2, (bounds.top + bounds.bottom) / 2};
    SetPosition(at.x, at.y);
    m_posZ = creature.m_posZ;
}

void CMissileTravel::RenderAttached(CGameArea* area, CDisplayMode* surface, int32_t sequenceBase) {
    // The shown sequence is kept relative, and the base is added afresh at each drawing, so the
    // caller may pass a different base every time.
    if (m_bCellOption && m_pImage) m_pImage->SetSequence(sequenceBase + m_nShownSequence);
    Render(area, surface);
}

// One tick runs through fixed stages: fade, start delay, state test, the kind's own work,
// animation, end time. The first three return early, so a fading or waiting visual does no
// periodic work and cannot start a second fade.
void CMissileTravel::UpdateAttached(CGameSprite& creature) {
    m_pArea = creature.m_pArea;
    if (m_pArea == nullptr) return;

    if (m_bFading || m_bAttachedDone) {
        if (m_nFadeStep != 0) {
            SetFadeAlpha(GetFadeAlpha() + m_nFadeStep);
            if (GetFadeAlpha() > kDoneAlpha) m_bAttachedDone = 1;
        }
        return;
    }

    if (m_nStartDelay != 0) {
        // A delay of 3 shows the image on the third tick. That tick returns as well, so the state
        // test and the kind's work begin on the fourth.
        if (--m_nStartDelay == 0) {
            m_bDrawImage = 1;
            if (!m_bCountedOnCreature) {
                m_bCountedOnCreature = 1;
                ++creature.m_nShownAttachedVisuals;
            }
        }
        return;
    }

    if (!creature.IsAttachedKindActive(m_nKind)) {
        EndAttached();
        return;
    }
    switch (m_nKind) {
    case 8: UpdateAura(creature); break;
    case 10: UpdateCircling(); break;
    case 13: UpdateDamagingAura(creature); break;
    default: break;
    }

    if (m_bAnimating && m_pImage) {
        // A visual that is not yet counted tries again on each animated tick until the creature
        // has room. The flag keeps it from being counted twice.
        if (!m_bCountedOnCreature && creature.m_nShownAttachedVisuals < kMaxShownOnCreature) {
            m_bDrawImage = 1;
            m_bCountedOnCreature = 1;
            ++creature.m_nShownAttachedVisuals;
        }
        const bool ended = m_nPlayMode == kPlayPhases ? StepPhases(true) : StepFrames(true);
        if (ended) return;
    }

    // An end time of zero means no time limit, so only the state test or the animation can end the
    // visual.
    if (m_nEndTime != 0 && EffectGameTime() >= m_nEndTime) EndAttached();
}

// Kind 8: an aura that hands its effects to everything near it once a round.
void CMissileTravel::UpdateAura(CGameSprite& creature) {
    // With a round of 100 the counter is set to 100 after a delivery, and the hundredth update
    // after it brings the counter to zero and delivers again.
    if (m_nKindCounter != 0) --m_nKindCounter;
    if (m_nKindCounter != 0) return;
    const int round = EffectRoundLength();
    // The first update only fills m_lEffects and leaves the counter at zero, so the first delivery
    // comes one update later. The fourteen effects are made once and serve as patterns for every
    // later round.
    if (!m_bKindPrepared) {
        // One record, changed between the effects it makes.
        CEffectBlock record;
        InitEffectRecord(record, 58);
        record.m_nPower = 10;
        record.m_nTiming = 0;
        // Integer division rounds down and the added one keeps the duration above zero: a round of
        // 100 gives 7.
        record.m_nDuration = round / 15 + 1;
        AddEffect(MakeEffect(record, -1));
        // Fields not set again keep their last value, such as the power, timing and duration from
        // above, so the order of these blocks matters.
        record.m_nOpcode = 60;
        record.m_nParam1 = 100;
        record.m_nParam2 = 0;
        AddEffect(MakeEffect(record, -1));
        record.m_nParam2 = 1;
        AddEffect(MakeEffect(record, -1));
        record.m_nOpcode = 328;
        record.m_nParam2 = 134;
        record.m_nSpecial = 1;
        AddEffect(MakeEffect(record, -1));
        record.m_nOpcode = 102;
        // Cleared so that the effects made below do not inherit the 1 set for opcode 328.
        record.m_nSpecial = 0;
        for (int level = 1; level <= 9; ++level) {
            record.m_nParam1 = level;
            AddEffect(MakeEffect(record, -1));
        }
        record.m_nOpcode = 31;
        record.m_nParam1 = 100;
        record.m_nParam2 = 1;
        AddEffect(MakeEffect(record, -1));
        m_bKindPrepared = 1;
        return;
    }
    std::vector<int32_t> ids;
    m_pArea->GetObjectsInRange(m_pos, CObjectSpecifier(), m_nPaletteValue, creature.m_walkTerrain, ids, true, false);
    for (int32_t id : ids) {
        m_nTargetId = id;
        if (id != m_nSourceId) SendHitTriggers(m_nSourceId, id);
        for (CPointerList::Position p = m_lEffects.GetHeadPosition(); p;) {
            const auto* effect = static_cast<const CActiveEffect*>(m_lEffects.GetNext(p));
            // Each target gets its own copy, because the list must stay intact for the other
            // targets and the next round.
            if (CActiveEffect* copy = effect->Copy()) SendToRouter(new CMessageAddEffect(copy, m_nSourceId, id));
        }
    }
    m_nKindCounter = uint16_t(round);
}

// Kind 10: every circling visual turns one shared angle a step further and sits on its circle,
// lifted above the circle's centre line.
void CMissileTravel::UpdateCircling() {
    if (g_nCircleAngle < 0) g_nCircleAngle = RandomBelow(360);
    // The remainder keeps the angle from 0 to 359: 350 becomes 5.
    g_nCircleAngle = (g_nCircleAngle + kCircleStep) % 360;
    const double radius = m_nPaletteValue;
    m_nOrbitX = int32_t(Cosine(g_nCircleAngle) * radius);
    m_nOrbitY = int32_t(SineScaled(g_nCircleAngle) * radius - kCircleLift);
}

// Kind 13: once a round, an effect to the target and fresh damage to every living creature near.
void CMissileTravel::UpdateDamagingAura(CGameSprite& creature) {
    if (m_nKindCounter != 0) --m_nKindCounter;
    if (m_nKindCounter != 0) return;
    // Set before any work, so the counter restarts even when nobody is in range. Unlike kind 8
    // there is no preparing update, and a zero counter acts at once.
    m_nKindCounter = uint16_t(EffectRoundLength());
    CEffectBlock record;
    InitEffectRecord(record, 12);
    record.m_nTargetType = 2;
    record.m_nPower = 9;
    record.m_nParam2 = 0x2000000;
    // Timing 1, dispel and resistance value 1.
    record.m_nTiming = 0x0101;
    record.m_nDiceCount = 2;
    record.m_nDiceSides = 6;
    // Only this effect carries the spell's name and the real source id. Those made from the same
    // record in the loop below are created with source -1.
    if (CActiveEffect* effect = MakeEffect(record, m_nSourceId)) {
        effect->m_body.m_sourceResource = CResourceName("SPWI902");
        SendToRouter(new CMessageAddEffect(effect, m_nSourceId, m_nTargetId));
    }
    std::vector<int32_t> ids;
    m_pArea->GetObjectsInRangeSorted(creature.m_posLayerNode, m_pos, CObjectSpecifier(), kDamageRange,
                                     creature.m_walkTerrain, ids, true, false);
    for (int32_t id : ids) {
        CGameSprite* other = FindCreatureById(id);
        // Ids that find no creature, or one without derived stats, are passed over before the
        // state flags are read through that pointer.
        if (other == nullptr || !other->m_derivedStats) continue;
        if ((other->m_derivedStats->m_dwStateFlags & CGameSprite::kStateDead) != 0) continue;
        if (other->GetAnimationId() == kSparedAnimation) continue;
        if (id != m_nSourceId) SendHitTriggers(m_nSourceId, id);
        if (CActiveEffect* effect = MakeEffect(record, -1)) other->AddEffect(effect, 1, 0, 1);
    }
}
