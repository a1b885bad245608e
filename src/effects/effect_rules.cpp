#include "effects/effect_rules.h"

#include <algorithm>

#include "core/types/random.h"
#include "creature/game_sprite.h"
#include "effects/active_effect.h"
#include "effects/effect_list.h"
#include "rules/creature_stats.h"

namespace {

int32_t Clamp(int64_t v, int32_t low, int32_t high) { return int32_t(std::clamp<int64_t>(v, low, high)); }

}  // namespace

int EffectApplyModifier(CActiveEffect& effect, CGameSprite& target, int32_t statId, int32_t low, int32_t high,
                        bool wrapStored) {
    return EffectApplyModifierInMode(effect, target, effect.m_body.m_nParam2, statId, low, high, wrapStored);
}

int EffectApplyModifierInMode(CActiveEffect& effect, CGameSprite& target, int32_t mode, int32_t statId, int32_t low,
                              int32_t high, bool wrapStored) {
    const CEffectBody& b = effect.m_body;
    const int64_t amount = b.m_nParam1;
    if (mode < 0 || mode > 2) return 1;
    int32_t stored = 0;
    const bool hasStored = target.GetStoredStat(statId, stored);
    if (b.m_nTiming == 1) {
        if (!hasStored) return 1;
        const int64_t value = mode == 0 ? stored + amount : mode == 1 ? amount : stored * amount / 100;
        target.SetStoredStat(statId, wrapStored ? int32_t(value) : Clamp(value, low, high));
        effect.m_bRerun = 1;
        effect.m_bDone = 1;
        return 1;
    }
    switch (mode) {
    case 0: target.m_bonusStats->AddStat(statId, int32_t(amount)); break;
    case 1: target.m_derivedStats->SetStat(statId, Clamp(amount, low, high)); break;
    case 2:
        // The base is the stored value, not the current one.
        if (!hasStored) return 1;
        target.m_derivedStats->SetStat(statId, Clamp(stored * amount / 100, low, high));
        break;
    }
    effect.m_bDone = 0;
    return 1;
}

bool EffectTakeFirstApply(CActiveEffect& effect) {
    if (effect.m_body.m_nFirstApply == 0) return false;
    effect.m_body.m_nFirstApply = 0;
    return true;
}

int32_t EffectRollDice(const CActiveEffect& effect) {
    const int32_t sides = effect.m_body.m_nDiceSides;
    if (sides <= 0) return 0;
    uint32_t sum = 0;
    for (int32_t i = 0; i < effect.m_body.m_nDiceCount; ++i) sum += uint32_t(EngineRand() % sides + 1);
    return int32_t(sum);
}

void EffectChangeStateFlags(CActiveEffect& effect, CGameSprite& target, uint32_t bits, bool set) {
    uint32_t& derived = target.m_derivedStats->m_dwStateFlags;
    derived = set ? derived | bits : derived & ~bits;
    if (effect.m_body.m_nTiming != 1) return;
    const uint32_t stored = target.GetStoredStateFlags();
    target.SetStoredStateFlags(set ? stored | bits : stored & ~bits);
    effect.m_bDone = 1;
}

void EffectClearStateFlags(CGameSprite& target, uint32_t bits) {
    target.m_derivedStats->m_dwStateFlags &= ~bits;
    target.SetStoredStateFlags(target.GetStoredStateFlags() & ~bits);
}

void EffectRemoveFromBothLists(CGameSprite& target, const CActiveEffect& running, int opcode, int32_t param2,
                               bool equippedFirst) {
    CEffectList* first = equippedFirst ? &target.m_equippedEffects : &target.m_timedEffects;
    CEffectList* second = equippedFirst ? &target.m_timedEffects : &target.m_equippedEffects;
    for (CEffectList* list : {first, second})
        list->RemoveMatching(&target, opcode, list->Find(&running), param2, CResourceName());
}
