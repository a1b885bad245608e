// Opcodes 0, 1, 6, 10, 15 and 19: armour class, attacks per round and four ability scores.
#include <algorithm>
#include <cmath>

#include "core/app/engine_mode.h"
#include "core/types/random.h"
#include "creature/game_sprite.h"
#include "effects/opcodes/ability_line.h"
#include "effects/opcodes/effect_ability_modifiers.h"
#include "effects/effect_list.h"
#include "effects/effect_rules.h"
#include "effects/effect_services.h"
#include "rules/creature_stats.h"
#include "rules/rule_book.h"

namespace {

constexpr int32_t kStatArmorClass = 2;
constexpr int32_t kStatAttacks = 8;
// Read only as zero or not: any other value raises the lower bound for ability scores from 0 to 1.
constexpr int32_t kStatFirstLevelFloor = 202;

// Called right after a stored statistic was written. That value outlives the effect, so the effect
// has to end here: another processing would apply the amount to it again.
void MarkPermanent(CActiveEffect& effect) {
    effect.m_bRerun = 1;
    effect.m_bDone = 1;
}

// Answers 0 when the lookup writes nothing, and keeps only the low 16 bits.
int16_t Stored16(const CGameSprite& target, int32_t stat) {
    int32_t value = 0;
    target.GetStoredStat(stat, value);
    return int16_t(value);
}

// An opcode-1 effect of mode 3 in either list freezes the attacks for every other one.
bool AttacksFrozen(const CGameSprite& target) {
    return target.m_timedEffects.ContainsOpcode(1, 3) || target.m_equippedEffects.ContainsOpcode(1, 3);
}

// The statistic to change, and the message kinds for an amount of zero or more and for a negative
// one: {42, 6, 63} reports +1 as kind 6 and -1 as kind 63.
struct SAbility {
    int32_t stat;
    int raiseKind;
    int lowerKind;
};

// The mode is a parameter of its own so that RaiseByClass can add as mode 0 while the effect's
// second parameter stays 3. The bounds handed on are 0 or 1 below and 25 above.
int ApplyAbilityInMode(CActiveEffect& effect, CGameSprite* target, const SAbility& ability, int32_t mode) {
    if (target == nullptr) return 1;
    const int32_t low = target->GetActiveStats().GetStat(kStatFirstLevelFloor) != 0 ? 1 : 0;
    EffectApplyModifierInMode(effect, *target, mode, ability.stat, low, 25);
    // Only a permanent change in mode 0 is announced. The sign of the first parameter picks the
    // message, and 0 counts as a raise.
    if (mode == 0 && effect.m_body.m_nTiming == 1)
        ShowAbilityLine(*target, target->GetName(), effect.m_body.m_nParam1 >= 0 ? ability.raiseKind : ability.lowerKind);
    return 1;
}

int ApplyAbility(CActiveEffect& effect, CGameSprite* target, const SAbility& ability) {
    return ApplyAbilityInMode(effect, target, ability, effect.m_body.m_nParam2);
}

// Mode 3 of opcode 15 (raise by class): once, a roll of 1 up to the class's range from the rule
// book, cut so that the stored value ends at 20 at most, then added as mode 0 adds. A value already
// above 20 is left alone and the effect goes. Later processings do nothing, as in any other mode.
constexpr int32_t kRaiseByClass = 3;
constexpr int32_t kRaiseCeiling = 20;

int RaiseByClass(CActiveEffect& effect, CGameSprite* target, const SAbility& ability) {
    // The target is tested first, so a call without one does not use up the first apply.
    if (target == nullptr || !EffectTakeFirstApply(effect)) return 1;
    int32_t stored = 0;
    target->GetStoredStat(ability.stat, stored);
    // Above the ceiling the cut below would turn negative and lower the score. A stored value of
    // exactly 20 passes and is raised by 0.
    if (stored > kRaiseCeiling) {
        effect.m_bDone = 1;
        return 1;
    }
    const CRuleBook* rules = GetActiveRuleBook();
    // A class without a range (or no rule book) still rolls: 1 + rand() % 1 raises by one.
    const int32_t range =
        std::max(rules != nullptr ? rules->GetAbilityRaiseRange(target->m_objectSpecifier.GetClass()) : 1, 1);
    // A range of 4 gives 1 to 4; the minimum of 1 above keeps the division from being by zero.
    const int32_t amount = 1 + EngineRand() % range;
    // With 18 stored and a roll of 4, min(4, 20 - 18) leaves 2. The result goes into the effect
    // because the shared helper takes the amount from there.
    effect.m_body.m_nParam1 = std::min(amount, kRaiseCeiling - stored);
    return ApplyAbilityInMode(effect, target, ability, 0);
}

}  // namespace

// Type 16 offers a base value that counts only if it is lower; types 0, 1, 2, 4 and 8 each shift
// one statistic from 2 to 6. Permanent effects write the stored value, others this pass's blocks.
int CEffectArmorClass::ApplyEffect(CGameSprite* target) {
    if (target == nullptr) return 1;
    const int32_t type = m_body.m_nParam2;
    const int32_t amount = m_body.m_nParam1;
    const bool permanent = m_body.m_nTiming == 1;
    int32_t stat = 0;
    // The types are matched whole, not as bits: 3 does not mean 1 and 2 together but falls to the
    // default and changes nothing.
    switch (type) {
    case 0: stat = 2; break;
    case 1: stat = 3; break;
    case 2: stat = 4; break;
    case 4: stat = 5; break;
    case 8: stat = 6; break;
    case 16: {
        if (permanent) {
            // The lower value wins: 6 stored with an amount of 4 becomes 4, while an amount of 8
            // leaves 6.
            target->SetStoredStat(kStatArmorClass,
                                  std::clamp<int32_t>(std::min<int32_t>(Stored16(*target, kStatArmorClass), amount), -20, 20));
            MarkPermanent(*this);
        } else {
            CCreatureStats& derived = *target->m_derivedStats;
            derived.SetStat(kStatArmorClass, std::min(derived.GetStat(kStatArmorClass), amount));
        }
        return 1;
    }
    default: return 1;
    }
    // A bonus lowers the armour class.
    if (permanent) {
        // 5 stored with an amount of 2 becomes 3, and with -2 becomes 7.
        target->SetStoredStat(stat, std::clamp<int32_t>(Stored16(*target, stat) - amount, -20, 20));
        MarkPermanent(*this);
    } else {
        // The shift goes to the bonus block, apart from the derived value that type 16 lowers.
        target->m_bonusStats->SetStat(stat, int16_t(target->m_bonusStats->GetStat(stat) - amount));
        m_bDone = 0;
    }
    return 1;
}

// The statistic holds a code for half steps, not a count, so sums and percentages are worked out
// on decoded values and encoded again.
int CEffectAttacksPerRound::ApplyEffect(CGameSprite* target) {
    if (target == nullptr || AttacksFrozen(*target)) return 1;
    const int32_t mode = m_body.m_nParam2;
    const int32_t amount = m_body.m_nParam1;
    const bool permanent = m_body.m_nTiming == 1;
    const int16_t stored = Stored16(*target, kStatAttacks);
    CCreatureStats& derived = *target->m_derivedStats;
    switch (mode) {
    case 0:
        if (permanent) {
            target->SetStoredStat(kStatAttacks, EncodeHalfStepValue(DecodeHalfStepValue(stored) +
                                                                    DecodeHalfStepValue(int16_t(amount & 0xFFFF))));
            MarkPermanent(*this);
        } else {
            CCreatureStats& bonus = *target->m_bonusStats;
            bonus.SetStat(kStatAttacks, EncodeHalfStepValue(DecodeHalfStepValue(int16_t(bonus.GetStat(kStatAttacks))) +
                                                            DecodeHalfStepValue(int16_t(amount))));
            m_bDone = 0;
        }
        break;
    case 2: {
        // The percentage is of the stored attacks even for a temporary effect, whose result then
        // replaces the derived value.
        const float attacks = float(DecodeHalfStepValue(stored)) * float(amount) / 100.0f;
        // Rounds to the nearest half: 1.5 attacks at 150 percent are 2.25, doubled 4.5, plus 0.5
        // gives 5, halved 2.5.
        const float rounded = std::floor(attacks * 2.0f + 0.5f) / 2.0f;
        const int16_t code = EncodeHalfStepValue(rounded);
        if (permanent) {
            target->SetStoredStat(kStatAttacks, code == 0 ? 1 : code);
            MarkPermanent(*this);
        } else {
            // A result of nothing still leaves code 1.
            derived.SetStat(kStatAttacks, code <= 0 ? 1 : code);
            m_bDone = 0;
        }
        break;
    }
    // Both modes set the code outright. They differ only in that AttacksFrozen looks for mode 3.
    case 1:
    case 3:
        if (permanent) {
            // Only the low byte counts, so the value cannot be negative and needs just the upper
            // limit.
            target->SetStoredStat(kStatAttacks, std::min(amount & 0xFF, 10));
            MarkPermanent(*this);
        } else {
            derived.SetStat(kStatAttacks, std::clamp(amount, 0, 10));
            m_bDone = 0;
        }
        break;
    default: break;
    }
    return 1;
}

int CEffectStatistic42::ApplyEffect(CGameSprite* target) {
    // The dice are rolled once, in engine mode 3 only.
    if (target != nullptr && EffectEngineMode() == 3 && m_body.m_nFirstApply != 0)
        m_body.m_nParam1 += EffectRollSum(m_body.m_nDiceCount, m_body.m_nDiceSides,
                                          target->m_tempStats->GetStat(CCreatureStats::kStatLuck));
    // Cleared in every engine mode, because the rolled sum stays in the first parameter and a
    // second roll would add to it.
    m_body.m_nFirstApply = 0;
    return ApplyAbility(*this, target, {42, 6, 63});
}

int CEffectStatistic41::ApplyEffect(CGameSprite* target) { return ApplyAbility(*this, target, {41, 5, 62}); }
// Only this class treats mode 3 as the raise by class; the other three hand their mode to the
// shared helper unchanged.
int CEffectStatistic40::ApplyEffect(CGameSprite* target) {
    if (m_body.m_nParam2 == kRaiseByClass) return RaiseByClass(*this, target, {40, 4, 61});
    return ApplyAbility(*this, target, {40, 4, 61});
}
int CEffectStatistic38::ApplyEffect(CGameSprite* target) { return ApplyAbility(*this, target, {38, 2, 59}); }
