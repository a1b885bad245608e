/*
 * Changes a creature's strength within a single launch by building timed effect records and
 * delivering them. Launch picks the direction and the number of steps, Step works out the
 * resulting strength without touching the creature, and AddRecord wraps each value in an effect.
 * The derived classes supply the numbers through Kind, and may raise the cap or add visuals. The
 * object deletes itself on both ways out of Launch, so nothing may use it afterwards.
 */
#include "projectiles/missile_strength.h"

#include <algorithm>

#include "core/types/random.h"
#include "creature/game_sprite.h"
#include "effects/active_effect.h"
#include "effects/effect_block.h"
#include "game/object_id_table.h"
#include "messages/message_router.h"
#include "messages/world/message_play_sound.h"
#include "projectiles/missile_launch.h"
#include "projectiles/missile_travel.h"
#include "rules/creature_stats.h"
#include "rules/duskmantle.h"

namespace {

constexpr int kBrackets = 6;
constexpr int kBracketStrength = 18;
constexpr uint16_t kTimingDispellable = 0x100;
constexpr int kRaiseVisuals = 3;
constexpr int kRaiseVisualRise = 5;

// Finds the last bracket whose lower bound the value reaches, which relies on the table ascending.
// A value below the second bound stays in bracket 0.
int BracketOf(int exceptional) {
    int bracket = 0;
    while (bracket + 1 < kBrackets && exceptional >= CDuskmantle::kExceptionalStrengthBrackets[bracket + 1]) ++bracket;
    return bracket;
}

int BracketWidth(int bracket) {
    const auto& t = CDuskmantle::kExceptionalStrengthBrackets;
    // The last bracket has no upper neighbour, so it counts as 1 wide; this also gives Step a
    // divisor for it.
    return bracket + 1 < kBrackets ? t[bracket + 1] - t[bracket] : 1;
}

}  // namespace

// Each step is spent either on one strength point or on one bracket at 18. From 18 in the lowest
// bracket, seven steps up use five to reach the top bracket, the sixth to reach 19 and the seventh
// to reach 20. The clamp comes last, so the walk itself may pass the limits.
CMissileStrengthChange::SStrength CMissileStrengthChange::Step(int strength, int exceptional, int steps, int sign,
                                                               int minimum, int maximum) {
    SStrength out{strength, strength == kBracketStrength ? exceptional : 0, false};
    for (int i = 0; i < steps; ++i) {
        if (out.m_nStrength != kBracketStrength) {
            const int before = out.m_nStrength;
            out.m_nStrength += sign;
            // Coming back to 18 from above enters at the top bracket, from below at the first.
            if (out.m_nStrength == kBracketStrength) {
                out.m_nExceptional =
                    before > kBracketStrength ? CDuskmantle::kExceptionalStrengthBrackets[kBrackets - 1] : 0;
                out.m_bExceptionalChanged = true;
            }
            continue;
        }
        const int bracket = BracketOf(out.m_nExceptional);
        const int next = bracket + sign;
        // Set even when this step leaves 18, so that the caller also writes a record that resets
        // the exceptional part to 0.
        out.m_bExceptionalChanged = true;
        if (next >= kBrackets || next < 0) {
            out.m_nStrength += sign;
            out.m_nExceptional = 0;
            continue;
        }
        // The value keeps its place inside the bracket it moves to.
        const int within = out.m_nExceptional - CDuskmantle::kExceptionalStrengthBrackets[bracket];
        // Multiplying before dividing keeps the integer fraction: 5 into a bracket 10 wide becomes
        // 10 into one 20 wide.
        out.m_nExceptional =
            CDuskmantle::kExceptionalStrengthBrackets[next] + within * BracketWidth(next) / BracketWidth(bracket);
    }
    out.m_nStrength = std::clamp(out.m_nStrength, minimum, maximum);
    // The clamp can move the strength off 18, and an exceptional part has meaning only there.
    if (out.m_nStrength != kBracketStrength) out.m_nExceptional = 0;
    return out;
}

int CMissileStrengthChange::MaximumStrength(uint8_t) const { return 20; }

void CMissileStrengthChange::AddRecord(CGameSprite& target, uint16_t opcode, int32_t param1, int32_t param2) {
    CEffectBlock record;
    InitEffectRecord(record, opcode);
    record.m_nTargetType = 2;
    record.m_nParam1 = param1;
    record.m_nParam2 = param2;
    record.m_nTiming = kTimingDispellable;
    // The duration grows linearly with the caster level: level 10 at 150 per level gives 1500.
    record.m_nDuration = int32_t(m_nCasterLevel) * Kind().m_nDurationPerLevel;
    CActiveEffect* effect = CActiveEffect::Create(record, target.m_pos, m_nSourceId, target.m_pos, target.m_id);
    // An effect that cannot be created is skipped, and the remaining records are still built and
    // delivered.
    if (effect == nullptr) return;
    effect->m_body.m_sourceResource = CResourceName(Kind().m_spell);
    AddEffect(effect);
}

void CMissileStrengthChange::Launch(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t targetX,
                                    int32_t targetY, int32_t, int32_t) {
    // The ids must be stored first, since AddRecord and the sound message read m_nSourceId.
    StoreLaunch(area, sourceId, targetId, targetX, targetY);
    CGameSprite* target = CreatureOf(FindObjectById(targetId));
    // An id that resolves to nothing, a target that is no creature and a dead creature all end the
    // launch without effects.
    if (target == nullptr || (target->GetActiveStats().m_dwStateFlags & CGameSprite::kStateDead) != 0) {
        delete this;
        return;
    }
    int sign = 1;
    if (CGameEntity* caster = FindObjectById(sourceId); caster != nullptr && CDuskmantle::IsInSpecialAreaB(*caster)) {
        // The same number of steps is now taken downwards. The sound is sent for whatever object
        // cast it, the feedback only for a creature.
        sign = -1;
        SendToRouter(new CMessagePlaySound(CResourceName("MAGIC02"), true, m_nSourceId, caster->m_id));
        if (CGameSprite* creature = CreatureOf(caster))
            creature->ShowFeedback(kFeedbackSpecialArea, 0, 0, 0, 0, 0, CTextString());
    }
    const uint8_t classId = target->m_objectSpecifier.GetClass();
    const int range = classId == 1 ? 4 : (classId == 3 || classId == 4) ? 6 : 8;
    // The class sets the range of the random part and the kind adds a fixed part: a draw of 3 with
    // 5 extra makes 8 steps.
    const int steps = RandomBelow(range) + Kind().m_nExtraSteps;
    // Counting starts from the stored statistics, not the active ones, so strength that is only in
    // the active statistics does not enter the result.
    const CCreatureBaseStats& stored = target->m_storedStats;
    const SStrength result = Step(stored.m_nSTR, stored.m_nSTRExtra, steps, sign, 1, MaximumStrength(classId));
    AddRecord(*target, kOpcodeStrength, result.m_nStrength, 1);
    // Without this condition a change that never met 18 would also write an exceptional value.
    if (result.m_bExceptionalChanged) AddRecord(*target, kOpcodeExceptionalStrength, result.m_nExceptional, 1);
    AddRecord(*target, kOpcodeGlow, int32_t(Kind().m_nGlowColor), Kind().m_nGlowParam2);
    // The hook runs while the object and its target are still at hand; delivery follows, and the
    // deletion has to be last.
    OnEffectsBuilt(*target);
    DeliverEffects();
    delete this;
}

const CMissileStrengthChange::SKind& CMissileStrengthRaise::Kind() const {
    // The values follow SKind's order: 5 duration units per level, 5 extra steps, the spell name,
    // then the two glow parameters. At level 10 the change lasts 50.
    static constexpr SKind kind{5, 5, "SPWI406", 0x1000B200, 0x180018};
    return kind;
}

int CMissileStrengthRaise::MaximumStrength(uint8_t classId) const {
    return classId == 1 ? 21 : (classId == 3 || classId == 4) ? 23 : 25;
}

void CMissileStrengthRaise::OnEffectsBuilt(CGameSprite& target) {
    // CMissileTravel::AddToArea takes a null area to mean the visible one, so without this check
    // the visuals could appear in an area the target is not in.
    if (target.m_pArea == nullptr) return;
    for (int i = 0; i < kRaiseVisuals; ++i) {
        auto* visual = new CMissileTravel(CResourceName("S046ISTM"), 1, kDrawFlagLuminance, 0, 0,
                                          CMissileTravel::kPlayOnce);
        // The three visuals start 0, 5 and 10 above the target's height. None is kept here:
        // AddToArea disposes of one it cannot place, and a placed one ends itself after a single
        // pass.
        visual->AddToArea(target.m_pArea, target.m_pos, target.m_posZ + i * kRaiseVisualRise, 2, CResourceName(),
                          false, kSoundChannel);
    }
}

const CMissileStrengthChange::SKind& CMissileStrengthDrain::Kind() const {
    static constexpr SKind kind{150, 2, "SPWI219", 0xBCA47E00, 0x600018};
    return kind;
}

const CMissileStrengthChange::SKind& CMissileStrengthBoost::Kind() const {
    static constexpr SKind kind{300, 2, "SPWI211", 0x1000B200, 0x300018};
    return kind;
}
