// Thieving skills, lore and other ability tables.
#include <algorithm>
#include <cstring>

#include "core/app/engine_mode.h"
#include "creature/game_sprite.h"
#include "rules/creature_stats.h"
#include "rules/rule_book.h"
#include "rules/table_values.h"
#include "script/object_specifier.h"

namespace {

// Reads thieving skills, trap limits, lore and a few ability-score values from rule tables, with
// rows or columns chosen by class and kit, race, level or score. Three parallel arrays give each
// thieving skill its column in the race and dexterity tables, its row in the class table and its
// stat number, so they must keep the same order. GetRaceThiefSkills sums these sources, and
// AddRaceThiefSkillBonuses adds the sum to a caller's values. Class lookups split the creature
// into two components first; some use the first alone, others take the better of both.
constexpr const char* kSkillColumns[CRuleBook::kThiefSkillCount] = {
    "PICK_POCKETS", "OPEN_LOCKS", "FIND_TRAPS", "STEALTH", "HIDE_IN_SHADOWS", "DETECT_ILLUSION", "SET_TRAPS"};
// "thiefscl" names the stealth row differently.
constexpr const char* kSkillRows[CRuleBook::kThiefSkillCount] = {
    "PICK_POCKETS", "OPEN_LOCKS", "FIND_TRAPS", "MOVE_SILENTLY", "HIDE_IN_SHADOWS", "DETECT_ILLUSION", "SET_TRAPS"};
// The numbers follow the order of the skill names, not their own: entry 0 is stat 179 and entry 1
// is stat 176.
constexpr int kSkillStats[CRuleBook::kThiefSkillCount] = {179, 176, 178, 177, 180, 181, 182};

// Both start as the class itself, so a creature without separate components ends up with two equal
// ones.
void Components(const CGameSprite& creature, int& first, int& second) {
    first = second = creature.m_objectSpecifier.GetClass();
    creature.m_objectSpecifier.GetClassComponents(first, second);
}

}  // namespace

void CRuleBook::GetRaceThiefSkills(const CObjectSpecifier& specifier, const CCreatureStats& stats,
                                   int32_t skills[kThiefSkillCount]) const {
    const CGameSprite* creature = FindCreatureById(specifier.m_instanceID);
    // For an unknown creature the array is left untouched, so the caller has to fill it
    // beforehand.
    if (!creature) return;
    const CTextString race = GetRaceRowName(specifier.m_race);
    const CTextString dexterity = DecimalText(stats.GetStat(40));
    // Race 5, dexterity 10, stat 20 and class bonus 15 make 50. The 0 passed last asks for the
    // creature's own classes.
    for (int i = 0; i < kThiefSkillCount; ++i)
        skills[i] = TextToInt(m_tabSKillRac.GetAt(kSkillColumns[i], race)) +
                    TextToInt(m_tabSkillDex.GetAt(kSkillColumns[i], dexterity)) + stats.GetStat(kSkillStats[i]) +
                    GetThiefSkillClassBonus(*creature, kSkillRows[i], 0);
}

int32_t CRuleBook::GetThiefSkillBase(const char* skill, int raceId, int dexterity) const {
    for (int i = 0; i < kThiefSkillCount; ++i) {
        // Names are matched against the class table's spelling, so "MOVE_SILENTLY" is found and
        // "STEALTH" gives 0. The class bonus and the creature's stats are not part of this base
        // value.
        if (std::strcmp(skill, kSkillRows[i]) != 0) continue;
        return TextToInt(m_tabSKillRac.GetAt(kSkillColumns[i], GetRaceRowName(raceId))) +
               TextToInt(m_tabSkillDex.GetAt(kSkillColumns[i], DecimalText(dexterity)));
    }
    return 0;
}

void CRuleBook::AddRaceThiefSkillBonuses(const CObjectSpecifier& specifier, const CCreatureStats& stats,
                                         int16_t skills[kThiefSkillCount]) const {
    // Zeroed because GetRaceThiefSkills writes nothing when the creature cannot be found.
    int32_t bonuses[kThiefSkillCount] = {};
    GetRaceThiefSkills(specifier, stats, bonuses);
    // A penalty cannot push a skill below zero: 10 with a bonus of -25 becomes 0.
    for (int i = 0; i < kThiefSkillCount; ++i) skills[i] = int16_t(std::max(0, skills[i] + bonuses[i]));
}

int32_t CRuleBook::GetThiefSkillClassBonus(const CGameSprite& creature, const CTextString& skill,
                                           uint8_t classOverride) const {
    // A nonzero override replaces the creature's classes, while its kit still applies.
    int first = classOverride, second = 0;
    if (!classOverride) Components(creature, first, second);
    const int32_t a = TextToInt(m_tabthiefscl.GetAt(GetClassRowName(first, creature.GetKit()), skill));
    const int32_t b = TextToInt(m_tabthiefscl.GetAt(GetClassRowName(second, creature.GetKit()), skill));
    // The better component counts, not the sum, so two equal components do not double the bonus.
    // The 0 keeps a negative cell from lowering the skill.
    return std::max({a, b, 0});
}

// Reads the same "THIEF" cell for each creature; GetThiefSkillClassStartPoints is the variant that
// looks at class and kit.
int32_t CRuleBook::GetThiefSkillStartPoints(const CGameSprite&) const {
    return TextToInt(m_tabthiefskl.GetAt("START_POINTS", "THIEF"));
}

int32_t CRuleBook::GetThiefSkillClassStartPoints(const CGameSprite& creature) const {
    int first = 0, second = 0;
    Components(creature, first, second);
    return TextToInt(m_tabthiefskl.GetAt("START_POINTS", GetClassRowName(first, creature.GetKit())));
}

int32_t CRuleBook::GetThiefSkillLevelPoints(const CGameSprite& creature) const {
    int first = 0, second = 0;
    Components(creature, first, second);
    return TextToInt(m_tabthiefskl.GetAt("LEVEL_POINTS", GetClassRowName(first, creature.GetKit())));
}

int32_t CRuleBook::GetClassSkillValue(const CGameSprite& creature, const CTextString& row) const {
    int first = 0, second = 0;
    Components(creature, first, second);
    // In this table classes are the columns, so the class name goes first and the caller's key
    // names the row.
    return TextToInt(m_tabclasiskl.GetAt(GetClassRowName(first, creature.GetKit()), row));
}

int32_t CRuleBook::GetTrapLimit(const CGameSprite& creature) const {
    int first = 0, second = 0;
    Components(creature, first, second);
    // A dual-classed creature gets the higher of its two limits; they are not added.
    return std::max(TextToInt(m_tabTRAPLIMT.GetAt("LIMIT", GetClassRowName(first, creature.GetKit()))),
                    TextToInt(m_tabTRAPLIMT.GetAt("LIMIT", GetClassRowName(second, creature.GetKit()))));
}

void CRuleBook::GetBardPickPockets(int level, uint8_t& out) const {
    // The value is cut to a byte, so the cell must lie between 0 and 255. The two functions below
    // work the same way.
    out = uint8_t(TextToInt(m_tabSkillBrd.GetAt("PICK_POCKETS", DecimalText(level))));
}

void CRuleBook::GetRangerMoveSilently(int level, uint8_t& out) const {
    out = uint8_t(TextToInt(m_tabSkillRng.GetAt("MOVE_SILENTLY", DecimalText(level))));
}

void CRuleBook::GetShamanDetectIllusion(int level, uint8_t& out) const {
    out = uint8_t(TextToInt(m_tabSkillShm.GetAt("DETECT_ILLUSION", DecimalText(level))));
}

void CRuleBook::ClearSkillModifiers(const CGameSprite&, uint8_t out[kThiefSkillCount]) {
    std::fill(out, out + kThiefSkillCount, uint8_t(0));
}

int32_t CRuleBook::GetLoreValue(const CObjectSpecifier& specifier, const CCreatureStats& stats) const {
    const int classId = specifier.GetClass();
    // Lore from one class is its level times the class's rate; kits are not considered.
    auto lore = [&](int c) {
        return int32_t(stats.GetClassLevel(classId, c)) * TextToInt(m_tabLore.GetAt("RATE", GetClassRowName(c, kNoKit)));
    };
    int first = classId, second = classId;
    specifier.GetClassComponents(first, second);
    int32_t value = 0;
    if (first != second) {
        value = lore(first);
        // The former class counts only if HasClass accepts it, and then the better value wins.
        // Level 10 at rate 3 and level 12 at rate 1 give 30, not 42.
        if (specifier.HasClass(second)) value = std::max(value, lore(second));
    } else if (stats.m_bTripleClass) {
        // A triple-class creature is measured as classes 2, 1 and 4.
        value = std::max({lore(2), lore(1), lore(4)});
    } else {
        int classes[3];
        const int n = GetClassList(classId, classes);
        for (int i = 0; i < n; ++i) value = std::max(value, lore(classes[i]));
    }
    // The halving comes before the limit of 250, so a value of 600 becomes 300 and still ends at
    // 250.
    if (classId == 5) {
        const CGameSprite* creature = FindCreatureById(specifier.m_instanceID);
        if (creature && (creature->GetKitUsabilityMask() & 0x200000)) value /= 2;
    }
    return std::min(value, 250);
}

int32_t CRuleBook::GetLoreBonus(int first, int second) const {
    // Both arguments are looked up in the same column and their bonuses added.
    return TextToInt(m_tabLoreBon.GetAt("VALUE", DecimalText(first))) +
           TextToInt(m_tabLoreBon.GetAt("VALUE", DecimalText(second)));
}

int32_t CRuleBook::GetIntModFirstValue(const CCreatureStats& stats) const {
    // The stat itself is the row index here, without the - 1 that GetIntoxicationValues applies to
    // constitution.
    return TextToInt(m_tabINTMOD.GetAtIndex(1, stats.GetStat(38))) + (g_nEngineMode == 3 ? 1 : 0);
}

int32_t CRuleBook::GetIntModSecondValue(const CCreatureStats& stats) const {
    return TextToInt(m_tabINTMOD.GetAtIndex(2, stats.GetStat(38)));
}

void CRuleBook::GetIntoxicationValues(int constitution, int32_t& first, int32_t& second, int32_t& third) const {
    // Constitution counts from 1, so a score of 1 reads the first row.
    first = TextToInt(m_tabIntoxCON.GetAtIndex(0, constitution - 1));
    second = TextToInt(m_tabIntoxCON.GetAtIndex(1, constitution - 1));
    third = TextToInt(m_tabIntoxCON.GetAtIndex(2, constitution - 1));
}
