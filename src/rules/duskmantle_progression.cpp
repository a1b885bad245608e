// The growth of characters in engine mode 3: companions' skill bonuses at fixed levels and the
// protagonist's class specialisation.
#include <cstdio>

#include "creature/game_sprite.h"
#include "effects/active_effect.h"
#include "effects/effect_block.h"
#include "resources/names/variable_hash.h"
#include "rules/creature_stats.h"
#include "rules/duskmantle.h"
#include "rules/rule_book.h"
#include "rules/rule_book_game.h"

namespace {

// Ties one companion, by the index GetCompanionIndex answers, to the levels at which a proficiency
// statistic rises and the text that names it.
struct SCompanionBonus {
    int m_nIndex;
    // Ascending levels; each one passed is worth a single point.
    int m_nThresholds[3];
    int32_t m_nStatistic;
    int32_t m_nText;
};

// Companion 1 going from level 4 to 8 passes 5 and 8, so statistic 89 rises by 2 and the line
// starts with "+2". A companion without a row gets no bonus.
constexpr SCompanionBonus kCompanionBonuses[] = {
    {1, {5, 8, 11}, 89, 33642}, {6, {5, 8, 11}, 89, 33642}, {4, {8, 11, 13}, 103, 33655},
    {5, {11, 14, 17}, 6, 19897}, {7, {5, 8, 11}, 96, 33649},
};

struct SReward {
    uint16_t m_nOpcode;
    // Used twice: as the effect's first parameter and as the number in the reported line, so the
    // two can't drift apart.
    int32_t m_nAmount;
    int32_t m_nText;
};

// One stage of a class's specialisation: the value "Specialist" takes and up to three rewards.
struct SStage {
    int32_t m_nSpecialist;
    SReward m_rewards[3];
    // How many entries of m_rewards are filled. The rest are zero-initialised, and ApplyStage
    // stops before them; a count set too high would apply opcode 0.
    int m_nRewards;
};

// The second stage has two variants: m_secondFull for a creature that took this class's first
// stage, m_secondPlain for one whose "Specialist" value says otherwise.
struct SSpecialisation {
    int m_nClass;
    SStage m_first;
    SStage m_secondFull;
    SStage m_secondPlain;
    bool m_bFullGivesHitPoints;
};

// The nine "Specialist" values are distinct: 1 to 3 for first stages, 4 to 6 for full second
// stages, 7 to 9 for plain ones. The stored number therefore tells both class and path, and a new
// row needs unused values.
constexpr SSpecialisation kSpecialisations[] = {
    {4, {2, {{15, 1, 0xA13C}}, 1}, {5, {{15, 2, 0xA13C}, {22, 1, 0xA138}}, 2}, {8, {{15, 1, 0xA13C}}, 1},
     false},
    {2, {1, {{44, 1, 0xA13A}}, 1}, {4, {{44, 1, 0xA13A}, {10, 1, 0xA139}}, 2}, {7, {{44, 1, 0xA13A}}, 1},
     true},
    {1, {3, {{19, 1, 0x9A10}}, 1}, {6, {{19, 2, 0x9A10}, {49, 1, 0xA137}, {21, 5, 0x9A0F}}, 3},
     {9, {{19, 2, 0x9A10}}, 1}, false},
};

constexpr int kFirstStageLevel = 7;
constexpr int kSecondStageLevel = 12;
constexpr int16_t kSpecialistHitPoints = 3;
constexpr int32_t kHitPointsText = 0x9A0E;
constexpr const char* kSpecialistVariable = "Specialist";

// Without a rule book the line keeps its number and has an empty name, as in "+2 ".
CTextString RewardLine(const CRuleBook* rules, int32_t amount, int32_t text) {
    CTextString line;
    line.Format("+%d %s", amount, rules != nullptr ? rules->FetchText(text).c_str() : "");
    return line;
}

// Turns each reward of the stage into a timed-list effect on the creature and appends its line, so
// the order of the table is the order the player reads.
void ApplyStage(const CRuleBook* rules, const SStage& stage, CGameSprite& creature, std::vector<CTextString>& lines) {
    for (int i = 0; i < stage.m_nRewards; ++i) {
        const SReward& reward = stage.m_rewards[i];
        CEffectBlock record;
        InitEffectRecord(record, reward.m_nOpcode);
        record.m_nParam1 = reward.m_nAmount;
        record.m_nParam2 = 0;
        record.m_nTiming = 1;
        if (CActiveEffect* effect = CActiveEffect::Create(record, creature.m_pos, creature.m_id, creature.m_pos, -1))
            creature.AddEffect(effect, CGameSprite::kTimedEffects, 1, 0);
        lines.push_back(RewardLine(rules, reward.m_nAmount, reward.m_nText));
    }
}

}  // namespace

// The returned reference is the caller's own string. It is cleared first, so an empty result means
// that no bonus was given.
const CTextString& CDuskmantle::ApplyCompanionLevelBonus(CTextString& out, CGameSprite& creature,
                                                         const CCreatureStats& newStats,
                                                         const CCreatureStats& oldStats) const {
    out = CTextString();
    const int oldLevel = oldStats.m_nLevel1;
    const int newLevel = newStats.m_nLevel1;
    // An unchanged or lowered level passes no threshold, and lost levels take no points back here.
    if (newLevel <= oldLevel) return out;
    const int index = GetCompanionIndex(creature.m_scriptName.c_str());
    for (const SCompanionBonus& row : kCompanionBonuses) {
        if (row.m_nIndex != index) continue;
        int crossed = 0;
        // The old level is excluded and the new one included. Rising from 7 to 8 counts threshold
        // 8, and the next rise from 8 to 9 doesn't count it again.
        for (int t : row.m_nThresholds)
            if (oldLevel < t && t <= newLevel) ++crossed;
        if (crossed == 0) return out;
        // Adds to the present value instead of setting a fixed one, so points gained elsewhere
        // stay.
        creature.SetProficiency(row.m_nStatistic, creature.GetProficiency(row.m_nStatistic) + crossed, 1);
        out = RewardLine(m_pRules, crossed, row.m_nText);
        return out;
    }
    return out;
}

// Gives the stages reached between oldStats and newStats and appends their lines to those already
// there. The global "Specialist" variable carries the chosen path from one level-up to the next.
void CDuskmantle::ApplySpecialistBonus(std::vector<CTextString>& lines, CGameSprite& creature, CCreatureBaseStats& base,
                                       CCreatureStats& newStats, const CCreatureStats& oldStats) const {
    CRuleBookGame* game = Game();
    CVariableHash* globals = game != nullptr ? game->m_pGlobals : nullptr;
    // Read once, before any stage is applied. A variable that doesn't exist counts as 0, no
    // specialisation yet.
    int32_t specialist = 0;
    if (globals != nullptr)
        if (const CVariableRecord* v = globals->Find(kSpecialistVariable)) specialist = v->m_nValue;
    // Writes the global variable but leaves the local copy alone; the test for the full second
    // stage relies on that older value.
    auto setSpecialist = [&](int32_t value) {
        if (globals != nullptr) globals->SetInt(kSpecialistVariable, value);
    };

    const int classId = creature.m_objectSpecifier.GetClass();
    for (const SSpecialisation& branch : kSpecialisations) {
        if (branch.m_nClass != classId) continue;
        // Asked with a class twice, the level query answers the first level for every class, so
        // the other two classes would always look as high as this one and no stage would come: a
        // creature of a single class has no levels in the others.
        const int k = branch.m_nClass;
        const int lK = newStats.GetClassLevel(k, k), pK = oldStats.GetClassLevel(k, k);
        if (lK >= kFirstStageLevel && pK < kFirstStageLevel) {
            setSpecialist(branch.m_first.m_nSpecialist);
            ApplyStage(m_pRules, branch.m_first, creature, lines);
        }
        // Not an else: a rise from 6 to 12 takes both stages in one call, the first before the
        // second.
        if (lK >= kSecondStageLevel && pK < kSecondStageLevel) {
            // s is the value before this call: a jump over both stages finds it 0.
            const bool full = specialist == branch.m_first.m_nSpecialist || (specialist == 0 && pK < kFirstStageLevel);
            // In class 2, a rise from 6 to 12 finds 0 with an old level below 7 and takes the full
            // stage, ending at 4. A rise from 8 to 12 with the variable still 0 takes the plain
            // one and stores 7.
            if (full) {
                ApplyStage(m_pRules, branch.m_secondFull, creature, lines);
                setSpecialist(branch.m_secondFull.m_nSpecialist);
                if (branch.m_bFullGivesHitPoints) {
                    // Current and maximum hit points rise together in the base block. The maximum
                    // in newStats gets the same 3, so both blocks agree for the caller.
                    base.m_nHitPoints = int16_t(base.m_nHitPoints + kSpecialistHitPoints);
                    base.m_nMaxHitPoints = int16_t(base.m_nMaxHitPoints + kSpecialistHitPoints);
                    newStats.m_nMaxHitPoints = int16_t(newStats.m_nMaxHitPoints + kSpecialistHitPoints);
                    lines.push_back(RewardLine(m_pRules, kSpecialistHitPoints, kHitPointsText));
                }
            } else {
                ApplyStage(m_pRules, branch.m_secondPlain, creature, lines);
                setSpecialist(branch.m_secondPlain.m_nSpecialist);
            }
        }
        // A creature has one class value, so no later row can match.
        return;
    }
}
