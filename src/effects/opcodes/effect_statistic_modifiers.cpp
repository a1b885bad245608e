// The statistic modifiers of 20-129: the rows that follow the common rule with their own
// statistic and bounds (one table), and the rows with exceptions, one function each; opcode 104,
// experience, with the leader's wisdom bonus on the add; opcode 105, gold; opcode 108, the
// creature's or the party's reputation.
#include <algorithm>
#include <cstdio>
#include <limits>

#include "core/app/vastel_hollin.h"
#include "core/types/random.h"
#include "creature/game_sprite.h"
#include "effects/opcodes/ability_line.h"
#include "effects/opcodes/effect_statistic_modifiers.h"
#include "effects/effect_rules.h"
#include "effects/effect_services.h"
#include "game/vel_game.h"
#include "messages/world/message_add_party_gold.h"
#include "resources/names/resource_helpers.h"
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


namespace {

constexpr int32_t kTimingPermanent = 1;
constexpr int32_t kTimingKeptOverDeath = 9;
constexpr uint32_t kRowStateSleeping = 0x2;
constexpr int32_t kRowFirstLevelFloor = 202;

bool Permanent(const CActiveEffect& effect) { return effect.m_body.m_nTiming == kTimingPermanent; }

void MarkRowPermanent(CActiveEffect& effect) {
    effect.m_bRerun = 1;
    effect.m_bDone = 1;
}

int32_t Saturate32(int64_t v) {
    return int32_t(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

int64_t StoredOf(const CGameSprite& target, int32_t stat) {
    int32_t value = 0;
    target.GetStoredStat(stat, value);
    return value;
}

// A row of the common rule: the statistic, its bounds, whether it takes the whole 32-bit amount
// (else the amount's low 16 bits), the statistic an effect of timing 9 adds the whole amount to
// in its temporary add (0: none), and whether the temporary add caps the bonus at 150 outside
// engine mode 3.
struct SRuleRow {
    uint16_t opcode;
    int32_t stat;
    int32_t low, high;
    bool wide = false;
    int32_t timing9Stat = 0;
    bool capBonus = false;
};

constexpr SRuleRow kRuleRows[] = {
    {21, 25, 0, 100},
    {27, 17, -150, 150},
    {28, 15, -150, 150},
    {29, 16, -150, 150},
    {30, 14, -150, 150},
    {59, 27, 0, 125, false, 177},
    {84, 19, -150, 150},
    {85, 20, -150, 150},
    {86, 21, -150, 150, false, 0, true},
    {87, 22, -150, 150, false, 0, true},
    {88, 23, -150, 150, false, 0, true},
    {89, 24, -150, 150, false, 0, true},
    {90, 26, 0, 125, false, 176},
    {91, 28, 0, 125, false, 178},
    {92, 29, 0, 125, false, 179},
    {93, 30, 0, 100},
    {94, 31, 0, 100},
    {97, 37, 0, 100},
    {106, 46, 0, 20, true},
};

constexpr SRuleRow FindRow(uint16_t opcode) {
    for (const SRuleRow& row : kRuleRows)
        if (row.opcode == opcode) return row;
    return SRuleRow{0, 0, 0, 0};
}

template <uint16_t Opcode>
constexpr SRuleRow kRow = FindRow(Opcode);

int64_t RowAmount(const CActiveEffect& effect, bool wide) {
    return wide ? int64_t(effect.m_body.m_nParam1) : int64_t(int16_t(effect.m_body.m_nParam1));
}

int ApplyRule(CActiveEffect& effect, CGameSprite* target, const SRuleRow& row) {
    if (target == nullptr) return 1;
    const bool temporaryAdd = effect.m_body.m_nParam2 == 0 && !Permanent(effect);
    if (temporaryAdd && row.timing9Stat != 0 && effect.m_body.m_nTiming == kTimingKeptOverDeath) {
        target->m_bonusStats->AddStat(row.timing9Stat, effect.m_body.m_nParam1);
        effect.m_bDone = 0;
        return 1;
    }
    EffectApplyModifierAmount(effect, *target, row.stat, row.low, row.high, RowAmount(effect, row.wide));
    if (temporaryAdd && row.capBonus && EffectEngineMode() != 3) {
        CCreatureStats& bonus = *target->m_bonusStats;
        bonus.SetStat(row.stat, std::min<int32_t>(bonus.GetStat(row.stat), 150));
    }
    return 1;
}

template <uint16_t Opcode>
int ApplyRow(CActiveEffect& effect, CGameSprite* target) {
    static_assert(kRow<Opcode>.opcode == Opcode, "the opcode has no row of the common rule");
    return ApplyRule(effect, target, kRow<Opcode>);
}

// Opcode 22: the dice are rolled once, each die biased by the previous block's luck; the
// temporary set reads the amount's low byte as a signed value.
int ApplyLuck(CActiveEffect& effect, CGameSprite* target) {
    if (target == nullptr) return 1;
    CEffectBody& b = effect.m_body;
    if (EffectTakeFirstApply(effect) && b.m_nDiceSides > 0) {
        const int32_t bias = target->m_tempStats->GetStat(CCreatureStats::kStatLuck);
        int64_t sum = b.m_nParam1;
        for (int32_t i = 0; i < b.m_nDiceCount; ++i) sum += RandomBiasedIndex(b.m_nDiceSides, bias) + 1;
        b.m_nParam1 = int32_t(uint32_t(uint64_t(sum)));
    }
    if (b.m_nParam2 == 1 && !Permanent(effect)) {
        target->m_derivedStats->SetStat(CCreatureStats::kStatLuck, std::clamp<int32_t>(int8_t(b.m_nParam1), -20, 20));
        effect.m_bDone = 0;
        return 1;
    }
    return EffectApplyModifierAmount(effect, *target, CCreatureStats::kStatLuck, -20, 20, int16_t(b.m_nParam1));
}

// Opcode 23: the stored morale byte whatever the timing. Without special the effect becomes a
// set to 10 that removes itself; the result is computed in 32 bits and bounded to 0..20, so a
// morale lowered far stops at 0 rather than wrap round to the top.
int ApplyMorale(CActiveEffect& effect, CGameSprite* target) {
    if (target == nullptr) return 1;
    CEffectBody& b = effect.m_body;
    if (b.m_nSpecial == 0) {
        b.m_nParam1 = 10;
        b.m_nParam2 = 1;
        effect.m_bDone = 1;
        if (target->GetActiveStats().m_dwStateFlags & kRowStateSleeping) return 1;
    }
    const int64_t morale = target->m_storedStats.m_nMorale;
    const int64_t amount = b.m_nParam1;
    int64_t value = 0;
    switch (b.m_nParam2) {
    case 0: value = morale + amount; break;
    case 1: value = amount; break;
    case 2: value = morale * amount / 100; break;
    default: return 1;
    }
    target->m_storedStats.m_nMorale = uint8_t(std::clamp<int64_t>(value, 0, 20));
    return 1;
}

// Opcode 31: no permanent form. Outside engine mode 3 a negative add leaves a statistic at 100
// as it is, flags and all.
int ApplyStatistic73(CActiveEffect& effect, CGameSprite* target) {
    if (target == nullptr) return 1;
    constexpr int32_t kStat = 73;
    const int64_t amount = int16_t(effect.m_body.m_nParam1);
    switch (effect.m_body.m_nParam2) {
    case 0:
        if (EffectEngineMode() != 3 && amount < 0 && target->m_tempStats->GetStat(kStat) == 100) return 1;
        target->m_bonusStats->AddStat(kStat, int32_t(amount));
        break;
    case 1: target->m_derivedStats->SetStat(kStat, int32_t(std::clamp<int64_t>(amount, -150, 150))); break;
    case 2: {
        const int64_t value = amount * target->m_tempStats->GetStat(kStat) / 100;
        target->m_derivedStats->SetStat(kStat, int32_t(std::clamp<int64_t>(value, -150, 150)));
        break;
    }
    default: return 1;
    }
    effect.m_bDone = 0;
    return 1;
}

// Opcodes 33-37 and 54: the amount lowers the value in mode 0. Mode 3 of 33-37 is mode 0 that,
// on its first pass, also lowers the derived statistic at once.
int ApplySubtracting(CActiveEffect& effect, CGameSprite* target, int32_t stat, int32_t low, int32_t high,
                     bool firstPassMode) {
    if (target == nullptr) return 1;
    const int64_t amount = int16_t(effect.m_body.m_nParam1);
    int32_t mode = effect.m_body.m_nParam2;
    if (mode == 3 && firstPassMode) {
        if (EffectTakeFirstApply(effect)) {
            CCreatureStats& derived = *target->m_derivedStats;
            derived.SetStat(stat, int32_t(derived.GetStat(stat) - amount));
        }
        mode = 0;
    }
    if (mode != 0) return EffectApplyModifierAmount(effect, *target, stat, low, high, amount);
    if (Permanent(effect)) {
        EffectStoreClamped(*target, stat, StoredOf(*target, stat) - amount, low, high);
        MarkRowPermanent(effect);
    } else {
        target->m_bonusStats->AddStat(stat, int32_t(-amount));
        effect.m_bDone = 0;
    }
    return 1;
}

// Opcodes 44 and 49 in the mode given (44's mode 3 goes on as mode 0): the common rule within
// low..25; a permanent add shows its line in the message box, without a name.
void ApplyAbilityScore(CActiveEffect& effect, CGameSprite& target, int32_t stat, int32_t mode, int raiseKind,
                       int lowerKind) {
    const int32_t low = target.GetActiveStats().GetStat(kRowFirstLevelFloor) != 0 ? 1 : 0;
    const int64_t amount = int16_t(effect.m_body.m_nParam1);
    if (mode != 0) {
        EffectApplyModifierAmount(effect, target, stat, low, 25, amount);
        return;
    }
    if (!Permanent(effect)) {
        target.m_bonusStats->AddStat(stat, int32_t(amount));
        effect.m_bDone = 0;
        return;
    }
    EffectStoreClamped(target, stat, StoredOf(target, stat) + amount, low, 25);
    MarkRowPermanent(effect);
    ShowAbilityLine(target, CTextString(), amount >= 0 ? raiseKind : lowerKind);
}

// Opcode 44's mode 3: a roll by the class's row of CLSSPLAB raises the score to at most 18, and
// what passes 18 goes (ten times, for a class of 8 or more) into statistic 37.
void ApplyStrengthRoll(CActiveEffect& effect, CGameSprite& target) {
    constexpr int32_t kStatStrength = 36, kStatExceptional = 37;
    CEffectBody& b = effect.m_body;
    if (b.m_nFirstApply != 0) {
        const int64_t stored = StoredOf(target, kStatStrength);
        if (stored > 18) {
            effect.m_bDone = 1;
            return;
        }
        b.m_nFirstApply = 0;
        const CVelGame* game = Game();
        const int32_t r =
            game != nullptr ? game->GetRuleBook().GetClassSpellAbilityCell(target.m_objectSpecifier.GetClass(), 1) : 0;
        const int64_t rolled = int64_t(RandomBelow(r)) + b.m_nSpecial + 1;
        if (rolled + stored > 18) {
            const int64_t kept = 18 - stored;
            b.m_nParam1 = int32_t(kept);
            b.m_nSpecial = r >= 8 ? Saturate32((rolled - kept) * 10) : 0;
        } else {
            b.m_nParam1 = Saturate32(rolled);
            b.m_nSpecial = 0;
        }
    }
    if (b.m_nSpecial != 0) {
        if (Permanent(effect)) {
            EffectStoreClamped(target, kStatExceptional, b.m_nSpecial, 0, 100);
        } else {
            CCreatureStats& bonus = *target.m_bonusStats;
            bonus.SetStat(kStatExceptional,
                          int32_t(std::min<int64_t>(100, int64_t(bonus.GetStat(kStatExceptional)) + b.m_nSpecial)));
        }
    }
    ApplyAbilityScore(effect, target, kStatStrength, 0, 1, 58);
}

// The band of a score for luck: below 15, 15-17, 18-24, 25 and more.
int LuckBand(int64_t score) { return score < 15 ? 0 : score < 18 ? 1 : score < 25 ? 2 : 3; }

}  // namespace

int CEffectStatistic25::ApplyEffect(CGameSprite* target) { return ApplyRow<21>(*this, target); }
int CEffectStatistic32::ApplyEffect(CGameSprite* target) { return ApplyLuck(*this, target); }
int CEffectStoredByte23F::ApplyEffect(CGameSprite* target) { return ApplyMorale(*this, target); }
int CEffectStatistic17::ApplyEffect(CGameSprite* target) { return ApplyRow<27>(*this, target); }
int CEffectStatistic15::ApplyEffect(CGameSprite* target) { return ApplyRow<28>(*this, target); }
int CEffectStatistic16::ApplyEffect(CGameSprite* target) { return ApplyRow<29>(*this, target); }
int CEffectStatistic14::ApplyEffect(CGameSprite* target) { return ApplyRow<30>(*this, target); }
int CEffectStatistic73::ApplyEffect(CGameSprite* target) { return ApplyStatistic73(*this, target); }
int CEffectStatistic9::ApplyEffect(CGameSprite* target) { return ApplySubtracting(*this, target, 9, 0, 20, true); }
int CEffectStatistic10::ApplyEffect(CGameSprite* target) { return ApplySubtracting(*this, target, 10, 0, 20, true); }
int CEffectStatistic11::ApplyEffect(CGameSprite* target) { return ApplySubtracting(*this, target, 11, 0, 20, true); }
int CEffectStatistic12::ApplyEffect(CGameSprite* target) { return ApplySubtracting(*this, target, 12, 0, 20, true); }
int CEffectStatistic13::ApplyEffect(CGameSprite* target) { return ApplySubtracting(*this, target, 13, 0, 20, true); }
int CEffectStatistic7::ApplyEffect(CGameSprite* target) {
    return ApplySubtracting(*this, target, 7, EffectEngineMode() == 3 ? 1 : 0, 25, false);
}

int CEffectStatistic36::ApplyEffect(CGameSprite* target) {
    if (target == nullptr) return 1;
    if (m_body.m_nParam2 == 3)
        ApplyStrengthRoll(*this, *target);
    else
        ApplyAbilityScore(*this, *target, 36, m_body.m_nParam2, 1, 58);
    return 1;
}

// After any mode the band of the stored score moves the stored luck by as many steps.
int CEffectStatistic39::ApplyEffect(CGameSprite* target) {
    if (target == nullptr) return 1;
    constexpr int32_t kStat = 39;
    // Only the permanent forms change the stored score.
    if (!Permanent(*this)) {
        ApplyAbilityScore(*this, *target, kStat, m_body.m_nParam2, 3, 60);
        return 1;
    }
    const int before = LuckBand(StoredOf(*target, kStat));
    ApplyAbilityScore(*this, *target, kStat, m_body.m_nParam2, 3, 60);
    const int after = LuckBand(StoredOf(*target, kStat));
    if (after != before) {
        const int64_t luck = StoredOf(*target, CCreatureStats::kStatLuck) + (after - before);
        EffectStoreClamped(*target, CCreatureStats::kStatLuck, luck, INT32_MIN, INT32_MAX);
    }
    return 1;
}

int CEffectStatistic27::ApplyEffect(CGameSprite* target) { return ApplyRow<59>(*this, target); }

// The second parameter picks the statistic (3-5 also mark statistic 196); engine mode 3 starts it
// from 0; the amount's low byte is added. Timing and remove flag stay as they are.
int CEffectStatistic51Group::ApplyEffect(CGameSprite* target) {
    if (target == nullptr) return 1;
    constexpr int32_t kStats[] = {51, 52, 194};
    const int32_t which = m_body.m_nParam2;
    if (which < 0 || which > 5) return 1;
    CCreatureStats& derived = *target->m_derivedStats;
    const int32_t stat = kStats[which % 3];
    if (which >= 3) derived.SetStat(196, 1);
    if (EffectEngineMode() == 3) derived.SetStat(stat, 0);
    derived.AddStat(stat, m_body.m_nParam1 & 0xFF);
    return 1;
}

// Engine mode 3 sets the statistic within -20..20 in every mode; the others follow the rule
// unbounded and leave the remove flag alone.
int CEffectStatistic50::ApplyEffect(CGameSprite* target) {
    if (target == nullptr) return 1;
    constexpr int32_t kStat = 50;
    const int64_t amount = int16_t(m_body.m_nParam1);
    CCreatureStats& derived = *target->m_derivedStats;
    if (EffectEngineMode() == 3) {
        derived.SetStat(kStat, int32_t(std::clamp<int64_t>(amount, -20, 20)));
        m_bDone = 0;
        return 1;
    }
    switch (m_body.m_nParam2) {
    case 0: target->m_bonusStats->AddStat(kStat, int32_t(amount)); break;
    case 1: derived.SetStat(kStat, int32_t(amount)); break;
    case 2: derived.SetStat(kStat, int32_t(amount * target->m_tempStats->GetStat(kStat) / 100)); break;
    default: break;
    }
    return 1;
}

int CEffectStatistic19::ApplyEffect(CGameSprite* target) { return ApplyRow<84>(*this, target); }
int CEffectStatistic20::ApplyEffect(CGameSprite* target) { return ApplyRow<85>(*this, target); }
int CEffectStatistic21::ApplyEffect(CGameSprite* target) { return ApplyRow<86>(*this, target); }
int CEffectStatistic22::ApplyEffect(CGameSprite* target) { return ApplyRow<87>(*this, target); }
int CEffectStatistic23::ApplyEffect(CGameSprite* target) { return ApplyRow<88>(*this, target); }
int CEffectStatistic24::ApplyEffect(CGameSprite* target) { return ApplyRow<89>(*this, target); }
int CEffectStatistic26::ApplyEffect(CGameSprite* target) { return ApplyRow<90>(*this, target); }
int CEffectStatistic28::ApplyEffect(CGameSprite* target) { return ApplyRow<91>(*this, target); }
int CEffectStatistic29::ApplyEffect(CGameSprite* target) { return ApplyRow<92>(*this, target); }
int CEffectStatistic30::ApplyEffect(CGameSprite* target) { return ApplyRow<93>(*this, target); }
int CEffectStatistic31::ApplyEffect(CGameSprite* target) { return ApplyRow<94>(*this, target); }

// The rule without bounds: the stored byte keeps the low 8 bits, a temporary set the amount's low
// byte, a temporary percentage at least 0.
int CEffectStatistic33::ApplyEffect(CGameSprite* target) {
    if (target == nullptr) return 1;
    constexpr int32_t kStat = 33;
    const int32_t mode = m_body.m_nParam2;
    const int64_t amount = int16_t(m_body.m_nParam1);
    if (mode < 0 || mode > 2) return 1;
    const int64_t stored = Permanent(*this) || mode == 2 ? StoredOf(*target, kStat) : 0;
    if (Permanent(*this)) {
        const int64_t value = mode == 0 ? stored + amount : mode == 1 ? amount : stored * amount / 100;
        target->SetStoredStat(kStat, int32_t(uint64_t(value) & 0xFF));
        MarkRowPermanent(*this);
        return 1;
    }
    CCreatureStats& derived = *target->m_derivedStats;
    switch (mode) {
    case 0: target->m_bonusStats->AddStat(kStat, int32_t(amount)); break;
    case 1: derived.SetStat(kStat, m_body.m_nParam1 & 0xFF); break;
    case 2: derived.SetStat(kStat, int32_t(std::max<int64_t>(0, stored * amount / 100))); break;
    }
    m_bDone = 0;
    return 1;
}

int CEffectStatistic37::ApplyEffect(CGameSprite* target) { return ApplyRow<97>(*this, target); }

// The second parameter picks the word the first parameter is written to: statistic 53, 54, or
// the duration percentage of spells of type 5.
int CEffectStatistic53Group::ApplyEffect(CGameSprite* target) {
    if (target == nullptr) return 1;
    CCreatureStats& derived = *target->m_derivedStats;
    switch (m_body.m_nParam2) {
    case 0: derived.SetStat(53, m_body.m_nParam1); break;
    case 1: derived.SetStat(54, m_body.m_nParam1); break;
    case 2: derived.m_nValue16 = int16_t(m_body.m_nParam1); break;
    default: break;
    }
    return 1;
}

// A party member's gold is the party's: the change goes there and the effect is gone whatever the
// mode. Anyone else's is its own stored gold or statistic 45. Products are taken in 64 bits.
int CEffectGold::ApplyEffect(CGameSprite* target) {
    if (target == nullptr) return 1;
    constexpr int32_t kStat = 45;
    const int32_t mode = m_body.m_nParam2;
    CVelGame* game = Game();
    if (game != nullptr && game->GetPortraitSlotOfId(target->m_id) != -1) {
        const int64_t gold = game->m_nPartyGold;
        switch (mode) {
        case 0: {
            int64_t amount = m_body.m_nParam1;
            if (EffectEngineMode() != 3) amount = -amount;
            if (amount < 0) amount = std::max(amount, -gold);
            EffectSendMessage(new CMessageAddPartyGold(Saturate32(amount), 1, 1, target->m_id, target->m_id));
            break;
        }
        case 1: game->AddPartyGold(Saturate32(int64_t(m_body.m_nParam1) - gold)); break;
        case 2: game->AddPartyGold(Saturate32(int64_t(int16_t(m_body.m_nParam1)) * gold / 100 - gold)); break;
        default: break;
        }
        m_bDone = 1;
        return 1;
    }
    const uint32_t stored = target->m_storedStats.m_nGold;
    uint32_t value = 0;
    switch (mode) {
    case 0:
        // A loss stops at no gold rather than wrap round to four thousand million.
        if (Permanent(*this))
            target->m_storedStats.m_nGold =
                uint32_t(std::clamp<int64_t>(int64_t(stored) + int16_t(m_body.m_nParam1), 0, UINT32_MAX));
        else
            target->m_bonusStats->AddStat(kStat, int16_t(m_body.m_nParam1));
        break;
    case 1: value = uint32_t(m_body.m_nParam1) & 0xFF; break;
    case 2: value = uint32_t(uint64_t(uint32_t(m_body.m_nParam1)) * stored / 100); break;
    default: return 1;
    }
    if (mode != 0) {
        if (Permanent(*this))
            target->m_storedStats.m_nGold = value;
        else
            target->m_derivedStats->SetStat(kStat, int32_t(value));
    }
    if (Permanent(*this))
        MarkRowPermanent(*this);
    else
        m_bDone = 0;
    return 1;
}

// Refused while the creature sleeps.
int CEffectStatistic46::ApplyEffect(CGameSprite* target) {
    if (target == nullptr || (target->GetActiveStats().m_dwStateFlags & kRowStateSleeping)) return 1;
    return ApplyRow<106>(*this, target);
}

int CEffectStatistic61::ApplyEffect(CGameSprite* target) {
    if (target != nullptr) target->m_derivedStats->SetStat(61, 1);
    return 1;
}
