// The statistic modifiers of 20-129: the rows that follow the common rule with their own bounds;
// opcode 104, experience, with the leader's wisdom bonus on the add; opcode 108, the creature's or
// the party's reputation.
#include <algorithm>
#include <cstdio>

#include "core/app/vastel_hollin.h"
#include "creature/game_sprite.h"
#include "effects/opcodes/effect_statistic_modifiers.h"
#include "effects/effect_rules.h"
#include "game/vel_game.h"
#include "rules/creature_stats.h"
#include "rules/rule_book.h"

namespace {

constexpr int32_t kBonusStatistic = 39;
constexpr int kBonusRow = 3;
constexpr int32_t kStatReputation = 48;

// The party leader's bonus percentage: the table's cell at row 3 and the column of the statistic,
// its default outside the table; 0 for anyone else.
int32_t BonusPercentage(const CGameSprite& target) {
    CVelGame* game = Game();
    if (game == nullptr || game->GetLeaderId() != target.m_id) return 0;
    const CTextTable& table = game->GetRuleBook().m_tabXPBonus;
    const int column = target.GetActiveStats().GetStat(kBonusStatistic) - 1;
    const bool outside = column < 0 || column >= table.GetColumnCount() || kBonusRow >= table.GetRowCount();
    const CTextString cell = outside ? table.GetDefault() : table.GetAtIndex(column, kBonusRow);
    int value = 0;
    return std::sscanf(cell.c_str(), "%d", &value) == 1 ? value : 0;
}

}  // namespace

int CEffectExperience::ApplyEffect(CGameSprite* target) {
    if (target == nullptr) return 1;
    const int32_t mode = m_body.m_nParam2;
    const uint32_t amount = uint32_t(m_body.m_nParam1);
    if (mode < 0 || mode > 2) return 1;
    const bool permanent = m_body.m_nTiming == 1;
    uint32_t& stored = target->GetStoredExperienceField();
    const int wanted = target->m_objectSpecifier.GetClass();
    if (mode == 0) {
        const uint32_t value = uint32_t(int32_t(amount * uint32_t(BonusPercentage(*target))) / 100) + amount;
        if (permanent)
            stored += value;
        else
            target->m_bonusStats->GetExperienceField(wanted) += value;
    } else {
        const uint32_t value = mode == 1 ? amount : uint32_t(uint64_t(amount) * stored / 100);
        if (permanent)
            stored = value;
        else
            target->m_derivedStats->GetExperienceField(wanted) = value;
    }
    if (permanent) {
        m_bRerun = 1;
        m_bDone = 1;
    } else {
        m_bDone = 0;
    }
    return 1;
}

// Modes 0-2 the creature's own, within 10..200; modes 3-5 the party's, in whole points within 1..20.
int CEffectReputation::ApplyEffect(CGameSprite* target) {
    if (target == nullptr) return 1;
    const int32_t mode = m_body.m_nParam2;
    if (mode <= 2) return EffectApplyModifier(*this, *target, kStatReputation, 10, 200);
    CVelGame* game = Game();
    if (mode > 5 || game == nullptr) return 1;
    const int32_t base = game->m_nReputation / 10;
    const int32_t amount = m_body.m_nParam1;
    const int32_t value = mode == 3 ? base + amount : mode == 4 ? amount : base * amount / 100;
    game->SetReputation(std::clamp(value, 1, 20), true);
    m_bRerun = 1;
    m_bDone = 1;
    return 1;
}

// The resistances' stored fields are signed bytes, so a permanent change wraps in the byte instead.
namespace {

constexpr int32_t kResistanceLow = -150;
constexpr int32_t kResistanceHigh = 150;

int ApplyResistance(CActiveEffect& effect, CGameSprite* target, int32_t stat) {
    if (target != nullptr) EffectApplyModifier(effect, *target, stat, kResistanceLow, kResistanceHigh, true);
    return 1;
}

int ApplyPercentStat(CActiveEffect& effect, CGameSprite* target, int32_t stat) {
    if (target != nullptr) EffectApplyModifier(effect, *target, stat, 0, 100);
    return 1;
}

}  // namespace

int CEffectStatistic25::ApplyEffect(CGameSprite* target) { return ApplyPercentStat(*this, target, 25); }
int CEffectStatistic17::ApplyEffect(CGameSprite* target) { return ApplyResistance(*this, target, 17); }
int CEffectStatistic15::ApplyEffect(CGameSprite* target) { return ApplyResistance(*this, target, 15); }
int CEffectStatistic16::ApplyEffect(CGameSprite* target) { return ApplyResistance(*this, target, 16); }
int CEffectStatistic14::ApplyEffect(CGameSprite* target) { return ApplyResistance(*this, target, 14); }
int CEffectStatistic19::ApplyEffect(CGameSprite* target) { return ApplyResistance(*this, target, 19); }
int CEffectStatistic20::ApplyEffect(CGameSprite* target) { return ApplyResistance(*this, target, 20); }
int CEffectStatistic30::ApplyEffect(CGameSprite* target) { return ApplyPercentStat(*this, target, 30); }
int CEffectStatistic31::ApplyEffect(CGameSprite* target) { return ApplyPercentStat(*this, target, 31); }
int CEffectStatistic37::ApplyEffect(CGameSprite* target) { return ApplyPercentStat(*this, target, 37); }
