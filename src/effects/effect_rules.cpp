/*
 * Turns an effect's parameters into changes on a creature. The modifier entry points differ just
 * in where the mode and amount come from, and they end in EffectApplyModifierCore, which sends a
 * permanent change through EffectStoreClamped to the stored record and a temporary one to the
 * bonus or derived block. The outcome goes back to the effect through its m_bDone and m_bRerun
 * flags. The remaining helpers roll dice, change state words and take effects out of the
 * creature's two lists.
 */
#include "effects/effect_rules.h"

#include <algorithm>

#include "core/types/random.h"
#include "creature/game_sprite.h"
#include "effects/active_effect.h"
#include "effects/effect_list.h"
#include "rules/creature_stats.h"

namespace {

// Compares in 64 bits before narrowing: 3000000000 with a high of 100 gives 100, where narrowing
// first would give a negative number.
int32_t Clamp(int64_t v, int32_t low, int32_t high) { return int32_t(std::clamp<int64_t>(v, low, high)); }

}  // namespace

bool EffectStoreClamped(CGameSprite& target, int32_t statId, int64_t value, int64_t low, int64_t high) {
    int64_t fieldLow = 0, fieldHigh = 0;
    if (!CCreatureStats::GetRecordStatRange(statId, fieldLow, fieldHigh)) return false;
    // The field's own range is applied last and so wins: 180 within limits 0..200 stays 180, then
    // becomes 127 in a signed byte field.
    const int64_t v = std::clamp(std::clamp(value, low, high), fieldLow, fieldHigh);
    return target.SetStoredStat(statId, int32_t(uint32_t(uint64_t(v))));
}

int EffectApplyModifier(CActiveEffect& effect, CGameSprite& target, int32_t statId, int32_t low, int32_t high) {
    return EffectApplyModifierCore(effect, target, effect.m_body.m_nParam2, statId, low, high, effect.m_body.m_nParam1);
}

int EffectApplyModifierAmount(CActiveEffect& effect, CGameSprite& target, int32_t statId, int32_t low, int32_t high,
                              int64_t amount) {
    return EffectApplyModifierCore(effect, target, effect.m_body.m_nParam2, statId, low, high, amount);
}

int EffectApplyModifierInMode(CActiveEffect& effect, CGameSprite& target, int32_t mode, int32_t statId, int32_t low,
                              int32_t high) {
    return EffectApplyModifierCore(effect, target, mode, statId, low, high, effect.m_body.m_nParam1);
}

int EffectApplyModifierCore(CActiveEffect& effect, CGameSprite& target, int32_t mode, int32_t statId, int32_t low,
                            int32_t high, int64_t amount) {
    const CEffectBody& b = effect.m_body;
    if (mode < 0 || mode > 2) return 1;
    // The stored record is read only by the forms that use it: the temporary add and set are
    // the common case of every recompute.
    int32_t storedValue = 0;
    const bool permanent = b.m_nTiming == 1;
    const bool hasStored = (permanent || mode == 2) && target.GetStoredStat(statId, storedValue);
    const int64_t stored = storedValue;
    if (permanent) {
        if (!hasStored) return 1;
        // Multiplying before dividing keeps the fraction until the end: stored 15 at 150 percent
        // is 2250 / 100 = 22, cut toward zero.
        const int64_t value = mode == 0 ? stored + amount : mode == 1 ? amount : stored * amount / 100;
        EffectStoreClamped(target, statId, value, low, high);
        effect.m_bRerun = 1;
        // A permanent add that stayed active would add its amount again on each further apply.
        effect.m_bDone = 1;
        return 1;
    }
    switch (mode) {
    case 0: target.m_bonusStats->AddStat(statId, int32_t(uint32_t(uint64_t(amount)))); break;
    case 1: target.m_derivedStats->SetStat(statId, Clamp(amount, low, high)); break;
    case 2:
        // The base is the stored value, not the current one.
        if (!hasStored) return 1;
        // Two effects of 150 percent on a stored 10 each work out 15; they do not compound to 22.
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
    // Returning here also keeps the remainder below from dividing by zero. With 3 dice of 6 sides,
    // each remainder 0..5 becomes 1..6 and the sum lies in 3..18.
    if (sides <= 0) return 0;
    uint32_t sum = 0;
    for (int32_t i = 0; i < effect.m_body.m_nDiceCount; ++i) sum += uint32_t(EngineRand() % sides + 1);
    return int32_t(sum);
}

void EffectChangeStateFlags(CActiveEffect& effect, CGameSprite& target, uint32_t bits, bool set) {
    uint32_t& derived = target.m_derivedStats->m_dwStateFlags;
    derived = set ? derived | bits : derived & ~bits;
    if (effect.m_body.m_nTiming != 1) return;
    // The stored word is changed from its own value, not copied from the derived one, so bits that
    // other temporary effects set there do not become permanent.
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
    // A position belongs to one list, so the running effect is looked up in each list separately.
    for (CEffectList* list : {first, second})
        list->RemoveMatching(&target, opcode, list->Find(&running), param2, CResourceName());
}
