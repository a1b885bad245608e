// The statistic modifiers of 240-383: the plain rows (plain_statistic_rows.cpp), the timing of
// 263, the three statistics with a stored base (275-277), the run of 156-201 (282), the bonus of
// statistic 55 (323), the five saves at once (325), the damage percentages (332), the saves by
// school (346) and the once-per-pass shift (379).
#include <cstdint>
#include <type_traits>

#include "creature/game_sprite.h"
#include "effects/effect_rules.h"
#include "effects/opcodes/effect_upper_statistic_modifiers.h"
#include "effects/opcodes/plain_statistic_rows.h"
#include "rules/creature_stats.h"
#include "script/object_specifier.h"

namespace {

constexpr int32_t kUpperFirstSave = 9, kUpperLastSave = 13;
constexpr int32_t kUpperTimingPermanent = 1;
constexpr int32_t kUpperTimingKeptOverDeath = 9;

int32_t UpperLow32(int64_t value) { return int32_t(uint32_t(uint64_t(value))); }

// 275-277: mode 0 adds the whole amount to a statistic of its own when the timing is 9, else the
// low 16 bits; mode 1 sets the low byte; mode 2 a percentage of the stored byte.
int ApplyWithStoredBase(CActiveEffect& effect, CGameSprite* target, int32_t stat, int32_t timing9Stat) {
    if (target == nullptr) return 1;
    const CEffectBody& b = effect.m_body;
    switch (b.m_nParam2) {
    case 0:
        if (b.m_nTiming == kUpperTimingKeptOverDeath)
            target->m_bonusStats->AddStat(timing9Stat, b.m_nParam1);
        else
            target->m_bonusStats->AddStat(stat, int16_t(b.m_nParam1));
        break;
    case 1: target->m_derivedStats->SetStat(stat, uint8_t(b.m_nParam1)); break;
    case 2: {
        int32_t stored = 0;
        target->GetStoredStat(stat, stored);
        target->m_derivedStats->SetStat(stat, UpperLow32(int64_t(int16_t(b.m_nParam1)) * uint8_t(stored) / 100));
        break;
    }
    default: break;
    }
    return 1;
}

// 325: the saves' bounds, every write within them.
constexpr int32_t kSaveBest = 0, kSaveWorst = 20;

}  // namespace

int CEffectStatistic145::ApplyEffect(CGameSprite* target) { return EffectApplyStatisticRow<250>(*this, target); }
int CEffectStatistic147::ApplyEffect(CGameSprite* target) { return EffectApplyStatisticRow<262>(*this, target); }

// A permanent effect of this opcode becomes one of timing 9 on its first apply: it stays listed
// and applies on every pass instead of being consumed.
int CEffectStatistic56::ApplyEffect(CGameSprite* target) {
    if (m_body.m_nTiming == kUpperTimingPermanent) m_body.m_nTiming = kUpperTimingKeptOverDeath;
    return EffectApplyStatisticRow<263>(*this, target);
}

int CEffectStatistic135::ApplyEffect(CGameSprite* target) { return ApplyWithStoredBase(*this, target, 135, 180); }
int CEffectStatistic136::ApplyEffect(CGameSprite* target) { return ApplyWithStoredBase(*this, target, 136, 181); }
int CEffectStatistic137::ApplyEffect(CGameSprite* target) { return ApplyWithStoredBase(*this, target, 137, 182); }
int CEffectStatistic151::ApplyEffect(CGameSprite* target) { return EffectApplyStatisticRow<278>(*this, target); }
int CEffectStatistic153::ApplyEffect(CGameSprite* target) { return EffectApplyStatisticRow<280>(*this, target); }
int CEffectStatistic154::ApplyEffect(CGameSprite* target) { return EffectApplyStatisticRow<281>(*this, target); }

// Index 0-31 are statistics 156-187, 32-44 are 189-201: 188 is not in the run.
int CEffectStatisticRange156::ApplyEffect(CGameSprite* target) {
    m_bDone = 0;
    const uint32_t index = uint32_t(m_body.m_nParam2);
    if (target == nullptr || index > 44) return 1;
    target->m_derivedStats->SetStat(index < 32 ? int32_t(156 + index) : int32_t(189 + index - 32), m_body.m_nParam1);
    return 1;
}

int CEffectStatistic166::ApplyEffect(CGameSprite* target) { return EffectApplyStatisticRow<284>(*this, target); }
int CEffectStatistic167::ApplyEffect(CGameSprite* target) { return EffectApplyStatisticRow<285>(*this, target); }
int CEffectStatistic168::ApplyEffect(CGameSprite* target) { return EffectApplyStatisticRow<286>(*this, target); }
int CEffectStatistic170::ApplyEffect(CGameSprite* target) { return EffectApplyStatisticRow<288>(*this, target); }
int CEffectStatistic171::ApplyEffect(CGameSprite* target) { return EffectApplyStatisticRow<289>(*this, target); }
int CEffectStatistic172Or173::ApplyEffect(CGameSprite* target) { return EffectApplyStatisticRow<290>(*this, target); }
int CEffectStatistic85::ApplyEffect(CGameSprite* target) { return EffectApplyStatisticRow<305>(*this, target); }
int CEffectStatistic84::ApplyEffect(CGameSprite* target) { return EffectApplyStatisticRow<306>(*this, target); }

// Written in the bonus block only, its set too, so the result lands on top of the derived value.
// With special the creature's highest class level joins the amount on every pass.
int CEffectStatistic55Bonus::ApplyEffect(CGameSprite* target) {
    if (target == nullptr) return 1;
    constexpr int32_t kStat = 55;
    int64_t value = m_body.m_nParam1;
    if (m_body.m_nSpecial != 0) {
        m_body.m_nFirstApply = 0;
        value += target->GetActiveStats().GetHighestLevel(target->m_objectSpecifier.GetClass());
    }
    CCreatureStats& bonus = *target->m_bonusStats;
    switch (m_body.m_nParam2) {
    case 0: bonus.AddStat(kStat, UpperLow32(value)); break;
    case 1: bonus.SetStat(kStat, UpperLow32(value)); break;
    default: return 1;
    }
    m_bDone = 0;
    return 1;
}

// The common rule on the five saves within 0..20, whose add subtracts: lower saves are better.
// Mode 3 lowers the derived saves once, on the effect's first apply, and goes on as mode 0.
int CEffectSavingThrowsAll::ApplyEffect(CGameSprite* target) {
    if (target == nullptr) return 1;
    const int64_t amount = int16_t(m_body.m_nParam1);
    int32_t mode = m_body.m_nParam2;
    if (mode == 3) {
        if (EffectTakeFirstApply(*this))
            for (int32_t save = kUpperFirstSave; save <= kUpperLastSave; ++save)
                target->m_derivedStats->AddStat(save, int32_t(-amount));
        mode = 0;
    }
    for (int32_t save = kUpperFirstSave; save <= kUpperLastSave; ++save)
        EffectApplyModifierCore(*this, *target, mode, save, kSaveBest, kSaveWorst, mode == 0 ? -amount : amount);
    return 1;
}

// Entry 0 raises every damage, entries 1-10 the damage kinds as the damage effect maps them.
int CEffectDamagePercentByKind::ApplyEffect(CGameSprite* target) {
    const uint32_t kind = uint32_t(m_body.m_nParam2);
    if (target == nullptr || kind > 10) return 1;
    int16_t& entry = target->m_bonusStats->m_nBonusCounters[kind];
    entry = int16_t(uint16_t(entry) + uint16_t(m_body.m_nParam1));
    return 1;
}

// The school is the special field. One outside 0-11 (a negative one too) indexes nothing and
// stops the rest of the list for this pass.
int CEffectSaveBonusBySchool::ApplyEffect(CGameSprite* target) {
    const uint32_t index = uint32_t(m_body.m_nSpecial);
    if (index >= std::extent_v<decltype(CCreatureStats::m_nSchoolSaveBonus)>) return 0;
    if (target == nullptr) return 1;
    const int16_t amount = int16_t(m_body.m_nParam1);
    switch (m_body.m_nParam2) {
    case 0: {
        int16_t& entry = target->m_bonusStats->m_nSchoolSaveBonus[index];
        entry = int16_t(uint16_t(entry) + uint16_t(amount));
        break;
    }
    case 1: target->m_derivedStats->m_nSchoolSaveBonus[index] = amount; break;
    default: break;
    }
    return 1;
}

// Once a pass, by state bit 127: a second effect of the opcode changes nothing.
int CEffectOnceStatShift::ApplyEffect(CGameSprite* target) {
    if (target == nullptr) return 1;
    constexpr int kMarkerBit = 127;
    CCreatureStats& derived = *target->m_derivedStats;
    if (derived.TestStateBit(kMarkerBit)) return 1;
    derived.SetStateBit(kMarkerBit);
    const int32_t n = int8_t(m_body.m_nParam1);
    derived.AddStat(50, -n);
    derived.AddStat(151, -n);
    for (int32_t save = kUpperFirstSave; save <= kUpperLastSave; ++save) derived.AddStat(save, n);
    return 1;
}
