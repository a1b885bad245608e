// Opcodes 2, 3, 4, 5/241, 11, 14 and 16/317: sleep, berserk, charm, poison, freezing and haste.
#include "core/app/engine_mode.h"
#include "creature/game_sprite.h"
#include "effects/opcodes/effect_states.h"
#include "effects/effect_list.h"
#include "effects/effect_rules.h"
#include "effects/effect_services.h"
#include "effects/effect_timer.h"
#include "game/object_id_table.h"
#include "rules/creature_stats.h"
#include "script/object_specifier.h"

namespace {

// Single bits of the state flag words, so they are combined with OR and cleared by mask without
// touching other states.
constexpr uint32_t kStateSleeping = 0x1;
constexpr uint32_t kStateBerserk = 0x2;
constexpr uint32_t kStateFrozen = 0x40;
constexpr uint32_t kStateCharmed = 0x2000;
constexpr uint32_t kStatePoisoned = 0x4000;
constexpr uint32_t kStateHasted = 0x8000;
constexpr uint32_t kStateSlowed = 0x10000;
constexpr int16_t kSequenceWake = 35;

}  // namespace

// The done flag comes before the null check, so the cure ends itself even when there is no
// creature to wake.
int CEffectCureSleep::ApplyEffect(CGameSprite* target) {
    m_bDone = 1;
    if (target == nullptr) return 1;
    // The stored flags are read before the sleeping bit is cleared below, so the wake sequence
    // plays just for a creature that was asleep.
    if (EffectEngineMode() == 3 && (target->GetStoredStateFlags() & kStateSleeping) != 0)
        target->SetSequence(kSequenceWake);
    EffectClearStateFlags(*target, kStateSleeping);
    EffectRemoveFromBothLists(*target, *this, 39);
    // The last argument narrows the removal to opcode 142 effects with the value 14; others of
    // that opcode stay.
    EffectRemoveFromBothLists(*target, *this, 142, 14);
    return 1;
}

// In engine mode 3 creatures outside the party are left alone. Timing 1 goes through the shared
// flag change and returns early, so the extras of second parameter 1 below belong to the other
// timings.
int CEffectBerserk::ApplyEffect(CGameSprite* target) {
    if (target == nullptr) return 1;
    if (EffectEngineMode() == 3 && !EffectIsPartyMember(target->m_id)) return 1;
    if (m_body.m_nTiming == 1) {
        EffectChangeStateFlags(*this, *target, kStateBerserk, true);
        return 1;
    }
    CCreatureStats& derived = *target->m_derivedStats;
    derived.m_dwStateFlags |= kStateBerserk;
    if (m_body.m_nParam2 == 1) {
        derived.SetStateBit(33);
        derived.SetStat(144, 1);
        // The damage ranges are computed on the first pass alone, after statistic 144 is set,
        // while the flag and statistic are written again on each pass.
        if (EffectTakeFirstApply(*this)) target->ComputeWeaponDamageRanges();
    }
    return 1;
}

int CEffectCureBerserk::ApplyEffect(CGameSprite* target) {
    m_bDone = 1;
    if (target == nullptr) return 1;
    EffectClearStateFlags(*target, kStateBerserk);
    // Clearing the bit is not enough: an opcode 3 effect still in a list would set it again when
    // next applied.
    EffectRemoveFromBothLists(*target, *this, 3);
    return 1;
}

int CEffectCharm::ApplyEffect(CGameSprite* target) {
    if (target == nullptr) return 1;
    CEffectBody& b = m_body;
    // A first parameter other than 0 limits the charm to creatures whose general value equals it;
    // 0 accepts any.
    if (b.m_nParam1 != 0 && b.m_nParam1 != target->GetObjectSpecifier().m_general) return 1;
    if (EffectTakeFirstApply(*this)) target->ClearActionQueue(true);

    // The charmer's side is taken once and kept in the dice fields, so every recompute agrees
    // even when the charmer is gone.
    int32_t side = 0;
    bool both = false;
    uint8_t sourceSideEA = 0;
    // A dice count of -1 means the side is not taken yet. The value written back is masked to
    // 0..255, so it can't be -1 on the next pass. A charmer with an EA of 20 gives 0, one of 255
    // gives 255, and a missing one counts as 0.
    if (b.m_nDiceCount == -1) {
        if (CGameSprite* source = FindCreatureById(m_nSourceId)) {
            const uint8_t sourceEA = source->GetObjectSpecifier().m_EA;
            side = sourceEA < 31 ? 0 : 255;
            both = EffectIsPartyMember(target->m_id) && EffectIsPartyMember(source->m_id);
            sourceSideEA = sourceEA < 200 ? 200 : 30;
        } else {
            sourceSideEA = 200;
        }
    } else {
        side = b.m_nDiceCount;
        both = b.m_nDiceSides != 0;
        sourceSideEA = side < 200 ? 200 : 30;
    }
    b.m_nDiceCount = side & 0xFF;
    b.m_nDiceSides = both ? 1 : 0;

    // Values from 1000 up are the same kinds with another icon: 1003 acts as kind 3 but shows icon
    // 43 instead of 1.
    int kind = b.m_nParam2 > 999 ? b.m_nParam2 - 1000 : b.m_nParam2;
    const bool permanent = b.m_nTiming == 1;
    const bool targetInParty = EffectIsPartyMember(target->m_id);
    uint8_t ea = 0;
    bool change = true;
    bool keepsSourceSide = false;
    // Kinds 0 and 1 give 254 for side 255, else 7; kinds 2 to 4 give 255 or 5; kind 5 gives 255
    // for either side. An unknown kind changes no allegiance, yet still gets the charmed flag
    // below.
    switch (kind) {
    case 0:
    case 1:
    case 5:
        ea = side == 255 ? 254 : 7;
        if (kind == 5) {
            ea = 255;
            target->m_derivedStats->SetStat(149, 1);
        }
        keepsSourceSide = kind == 1;
        break;
    case 2:
    case 3:
    case 4:
        ea = side == 255 ? 255 : 5;
        keepsSourceSide = kind != 2;
        break;
    default: change = false; break;
    }
    if (change) {
        // This is a copy, so the new EA takes hold only through SetObjectSpecifier.
        CObjectSpecifier live = target->GetObjectSpecifier();
        live.m_EA = ea;
        target->SetObjectSpecifier(live);
        target->m_secondSpecifier.m_EA = ea;
        if (permanent) {
            target->m_storedSpecifier.m_EA = ea;
            m_bDone = 1;
        } else {
            // Reached by kinds 1, 3 and 4 on a target outside the party; with side 0 the stored EA
            // becomes 200.
            if (keepsSourceSide && !both && !targetInParty) target->m_storedSpecifier.m_EA = sourceSideEA;
            m_bDone = 0;
        }
    }

    EffectChangeStateFlags(*this, *target, kStateCharmed, true);
    int icon = -1;
    if (kind == 0 || kind == 1 || kind == 5)
        icon = 0;
    else if (kind == 2 || kind == 3)
        icon = b.m_nParam2 >= 1000 ? 43 : 1;
    if (icon >= 0) target->GetStateIconCell(icon);
    return 1;
}

int CEffectCurePoison::ApplyEffect(CGameSprite* target) {
    m_bDone = 1;
    if (target == nullptr) return 1;
    EffectRemoveFromBothLists(*target, *this, 25);
    target->m_timers.EndTimersOfKind(3);
    // Timers of kind 3 are held in two places, on the creature and in its derived statistics, and
    // both must end.
    target->m_derivedStats->m_timers.EndTimersOfKind(3);
    EffectRemoveFromBothLists(*target, *this, 142, 6);
    EffectClearStateFlags(*target, kStatePoisoned);
    return 1;
}

int CEffectDefrost::ApplyEffect(CGameSprite* target) {
    m_bDone = 1;
    // The frozen test guards the last step: without it, a creature that was never frozen would
    // have its stored hit points set to 1.
    if (target == nullptr || (target->m_derivedStats->m_dwStateFlags & kStateFrozen) == 0) return 1;
    EffectClearStateFlags(*target, kStateFrozen);
    target->m_tempStats->m_dwStateFlags &= ~kStateFrozen;
    target->RestoreGeneral();
    target->SetStoredHitPoints(1);
    return 1;
}

int CEffectHaste::ApplyEffect(CGameSprite* target) {
    if (target == nullptr) return 1;
    CCreatureStats& derived = *target->m_derivedStats;
    if ((derived.m_dwStateFlags & kStateSlowed) != 0) {
        // Haste on a slowed creature only ends the slowness.
        EffectChangeStateFlags(*this, *target, kStateSlowed, false);
        EffectRemoveFromBothLists(*target, *this, 142, 41);
        target->RemoveStateIconCell(41);
        return 1;
    }
    EffectChangeStateFlags(*this, *target, kStateHasted, true);
    int icon = 38;
    // Mode 1 and mode 2 set one of statistics 155 and 185 and zero the other; the default zeroes
    // 185 and leaves 155 as it is.
    switch (m_body.m_nParam2) {
    case 1:
        derived.SetStat(155, 1);
        derived.SetStat(185, 0);
        icon = 110;
        break;
    case 2:
        derived.SetStat(155, 0);
        derived.SetStat(185, 1);
        break;
    default: derived.SetStat(185, 0); break;
    }
    target->GetStateIconCell(icon);
    return 1;
}
