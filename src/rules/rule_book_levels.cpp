// Experience, levels and hit points.
#include <algorithm>

#include "core/app/engine_mode.h"
#include "core/types/random.h"
#include "creature/game_sprite.h"
#include "resources/catalog/resource_catalog.h"
#include "rules/creature_stats.h"
#include "rules/rule_book.h"
#include "rules/rule_book_game.h"
#include "rules/table_values.h"
#include "script/object_specifier.h"

// Turns experience into class levels, and levels into hit points and ability picks, with the
// numbers mostly read from rule tables by class row name. A creature's class is first split into
// two components: different ones mean a dual-classed creature, equal ones lead on to the
// triple-class flag and then to the class list. Gains are found by comparing an old and a new
// stats record, so the old one must still hold the levels from before the change. This global is
// the upper bound that GetExperienceCap puts on the table's cap.
int32_t g_nExperienceCap = 161000;

namespace {

// The creature's two class components; the class byte twice when they cannot be told.
void Components(const CObjectSpecifier& specifier, int& first, int& second) {
    // Filling both first makes equal components the mark for a creature that is not dual-classed,
    // which the callers test with first != second.
    first = second = specifier.GetClass();
    specifier.GetClassComponents(first, second);
}

int MaxLevelField(const CCreatureStats& s) { return std::max({int(s.m_nLevel1), int(s.m_nLevel2), int(s.m_nLevel3)}); }

// Chooses the "WARRIOR" or "OTHER" column of the constitution table. The multi-class ids listed
// here are those whose parts include class 2 or 12.
bool IsWarriorClass(int classId) {
    switch (classId) {
    case 2: case 6: case 7: case 8: case 9: case 10: case 12: case 16: case 17: case 18: return true;
    default: return false;
    }
}

// The constitution-bonus level cap of the other modes, by class id.
int LevelCap(int classId, bool dualRule) {
    // Class 13 joins classes 1 and 4, both capped at 10, and so gets 10 as well, except under the
    // dual rule.
    switch (classId) {
    case 1: case 4: case 5: case 19: return 10;
    case 13: return dualRule ? 9 : 10;
    default: return 9;
    }
}

// One hit die roll series of a level: dice of sides (0 counting as 8), each the better of two rolls
// and at least the minimum; at levels below 2 the dice give their maximum. No dice: the modifier.
int32_t RollHitDice(int32_t sides, int32_t rolls, int32_t modifier, uint32_t level, int32_t minimumRoll) {
    if (sides == 0) sides = 8;
    if (rolls == 0) return modifier;
    if (level < 2) return rolls * sides;
    int32_t total = 0;
    for (int32_t i = 0; i < rolls; ++i) {
        // The guard keeps a negative number of sides out of the remainder; such a die then counts
        // as 1 or the minimum.
        const int32_t a = sides > 0 ? EngineRand() % sides : 0;
        const int32_t b = sides > 0 ? EngineRand() % sides : 0;
        // The draws run from 0 to sides - 1, hence the + 1. Draws of 3 and 6 give 7, which a
        // minimum of 8 raises to 8. The modifier plays no part once dice are rolled.
        total += std::max(std::max(a, b) + 1, minimumRoll);
    }
    return total;
}

}  // namespace

int32_t CRuleBook::GetExperienceForLevelRow(const CTextString& classRow, uint8_t level) const {
    // Without rows in the level-21-plus table, higher levels are looked up in the experience table
    // like the others.
    if (level <= 20 || m_tablvl21pls.GetRowCount() == 0)
        return TextToInt(m_tabXPLevel.GetAt(DecimalText(level), classRow));
    const int32_t base = TextToInt(m_tabXPLevel.GetAt("20", classRow));
    const int32_t gap = TextToInt(m_tablvl21pls.GetAt("XPGAP", classRow));
    // Beyond level 20 each level costs the same gap. With 2000 at level 20 and a gap of 500, level
    // 23 needs 3500. Unsigned arithmetic makes an overflow wrap instead of being undefined.
    return int32_t(uint32_t(base) + uint32_t(level - 20) * uint32_t(gap));
}

// Multi-class ids such as 7 or 13 give 0, so their parts have to be asked for one by one.
int32_t CRuleBook::GetExperienceForLevel(int classId, uint8_t level) const {
    switch (classId) {
    case 1: case 2: case 3: case 4: case 5: case 6: case 11: case 12: case 19: case 20: case 21:
        return GetExperienceForLevelRow(GetClassRowName(classId, kNoKit), level);
    default: return 0;
    }
}

void CRuleBook::SetClassLevelFromExperience(int classId, int wanted, const CObjectSpecifier& specifier,
                                            CCreatureStats& stats) const {
    int first = 0, second = 0;
    Components(specifier, first, second);
    // All of a dual-classed creature's experience goes to the class it advances in.
    const uint32_t experience = stats.GetClassExperience(classId, wanted, first != second ? wanted : classId, wanted);
    const CTextString row = GetClassRowName(wanted, kNoKit);
    // Counting starts at the level already held, so this can raise a level but not take one away.
    int level = stats.GetClassLevel(classId, wanted);
    // The limit keeps level + 1 at 255 or less, the most the byte passed to the lookup can hold.
    while (level < 254) {
        const int32_t need = GetExperienceForLevelRow(row, uint8_t(level + 1));
        // A need of -1 marks the end of the table's levels. The comparison is done in 64 bits
        // because experience is unsigned and need is signed.
        if (need == -1 || int64_t(experience) < int64_t(need)) break;
        ++level;
    }
    stats.SetClassLevel(classId, wanted, level);
}

void CRuleBook::SetLevelsFromExperience(const CObjectSpecifier& specifier, CCreatureStats& stats) const {
    const int classId = specifier.GetClass();
    int first = 0, second = 0;
    Components(specifier, first, second);
    // The order of these tests matters: a dual-classed creature advances in its first component
    // only, a triple-class one under its own class id, and an unknown class is treated as class 2.
    // Only what remains is split by GetClassList.
    if (first != second) return SetClassLevelFromExperience(classId, first, specifier, stats);
    if (stats.m_bTripleClass) return SetClassLevelFromExperience(classId, classId, specifier, stats);
    if (!IsKnownClass(classId)) return SetClassLevelFromExperience(classId, 2, specifier, stats);
    int classes[3];
    const int n = GetClassList(classId, classes);
    for (int i = 0; i < n; ++i) SetClassLevelFromExperience(classId, classes[i], specifier, stats);
}

int32_t CRuleBook::GetExperienceCap(const CObjectSpecifier& specifier) const {
    // An unknown class keeps -1, which is below any positive global cap and so becomes the result.
    int32_t candidate = -1;
    if (IsKnownClass(specifier.GetClass())) {
        int first = 0, second = 0;
        Components(specifier, first, second);
        candidate = TextToInt(m_tabxpcap.GetAt("VALUE", GetClassRowName(first, kNoKit)));
    }
    return std::min(candidate, g_nExperienceCap);
}

// Without a game the standard table is used. The result refers to a member, so it must not outlive
// the rule book.
const CTextTable& CRuleBook::GetNpcLevelTable() const {
    return (m_pGame && m_pGame->m_bExpansionActive) ? m_tabNPCLvl25 : m_tabNPCLevel;
}

void CRuleBook::GetConHitPointBonus(int classId, int constitution, int32_t& bonus, int32_t& minimumRoll) const {
    const CTextString row = DecimalText(constitution);
    bonus = TextToInt(m_tabHPCONBon.GetAt(IsWarriorClass(classId) ? "WARRIOR" : "OTHER", row));
    minimumRoll = TextToInt(m_tabHPCONBon.GetAt("MIN_ROLL", row));
}

// Class 2 stands in for a triple-class creature, as it does in GetConHitPointTotal.
int CRuleBook::GetConHitPointClass(int classId, const CCreatureStats& stats) {
    return stats.m_bTripleClass == 1 ? 2 : classId;
}

int32_t CRuleBook::GetFatigueAllowance(int constitution) const {
    return TextToInt(m_tabHPCONBon.GetAt("FATIGUE", DecimalText(constitution)));
}

int32_t CRuleBook::GetConHitPointCell4(int constitution) const {
    // Read by position, so constitution counts from 1 and value 1 reads the first row.
    return TextToInt(m_tabHPCONBon.GetAtIndex(4, constitution - 1));
}

int32_t CRuleBook::GetConHitPointTotal(const CObjectSpecifier& specifier, const CCreatureStats& stats,
                                       int constitution) const {
    const int classId = specifier.GetClass();
    int first = 0, second = 0;
    Components(specifier, first, second);
    auto bonusOf = [&](int c) {
        int32_t bonus = 0, minimum = 0;
        GetConHitPointBonus(c, constitution, bonus, minimum);
        return bonus;
    };
    if (first == second) {
        // One bonus for the highest of the three level fields, with no level cap in any mode.
        if (stats.m_bTripleClass) return MaxLevelField(stats) * bonusOf(2);
        if (!IsKnownClass(classId)) return 0;
        int classes[3];
        const int n = GetClassList(classId, classes);
        int32_t levels = 0;
        for (int i = 0; i < n; ++i) levels += stats.GetClassLevel(classId, classes[i]);
        const int32_t b = bonusOf(classId);
        if (g_nEngineMode == 3) return levels * b / n;
        // The bonus is averaged over the classes, and the cap applies to the sum of levels, not to
        // each class. Class 7 at levels 8 and 12 with a bonus of 2 gets min(20, 18) * 2 / 2 = 18
        // here, but 20 in mode 3.
        return std::min(levels, n * LevelCap(classId, false)) * b / n;
    }
    const int32_t l1 = stats.GetClassLevel(classId, first), l2 = stats.GetClassLevel(classId, second);
    const int32_t b1 = bonusOf(first), b2 = bonusOf(second);
    const bool again = specifier.HasClass(second);
    // The second class's levels count in full; the first adds only those above them, and only if
    // HasClass accepts the second. With 9 levels at bonus 4 and 12 at bonus 2, that is 36 + 3 * 2
    // = 42.
    if (g_nEngineMode == 3) return b2 * l2 + (again ? (l1 - l2) * b1 : 0);
    const int32_t c1 = LevelCap(first, true), c2 = LevelCap(second, true);
    int32_t total = b2 * std::min(l2, c2);
    // Once the second class has reached its cap, the first adds nothing. With l2 = 7, l1 = 12,
    // caps 9 and 10, and bonuses 4 and 2, the total is 28 + 3 * 2 = 34.
    if (l2 < c2 && again) total += (std::min(l1, c1) - l2) * b1;
    return total;
}

int32_t CRuleBook::SumClassHitPoints(const CTextString& tableRow, uint32_t oldLevel, uint32_t newLevel,
                                     int32_t minimumRoll, int divisor) const {
    CTextTable dice;
    const CTextString tableName = m_tabHPCLASS.GetAt("TABLE", tableRow);
    dice.Load(tableName.c_str());
    if (divisor < 1) divisor = 1;
    int32_t sum = 0;
    // Starts just above the old level, so an unchanged or lowered level gives 0.
    for (uint32_t level = oldLevel + 1; level <= newLevel; ++level) {
        // Levels above 20 reuse row 20, while RollHitDice still receives the true level.
        const CTextString row = DecimalText(std::min<uint32_t>(level, 20));
        const int32_t sides = TextToInt(dice.GetAt("SIDES", row));
        const int32_t rolls = TextToInt(dice.GetAt("ROLLS", row));
        const int32_t modifier = TextToInt(dice.GetAt("MODIFIER", row));
        int32_t t = 0;
        // With the maximum-hit-points setting on, dice give their highest result at each level and
        // nothing is rolled.
        if (m_pGame && m_pGame->m_nMaximumHP) t = rolls != 0 ? sides * rolls : modifier;
        else t = RollHitDice(sides, rolls, modifier, level, minimumRoll);
        // The division is done level by level and each level brings at least 1: a roll of 2 shared
        // by three classes still counts as 1.
        sum += std::max(1, t / divisor);
    }
    return sum;
}

int32_t CRuleBook::GetClassHitPoints(int classId, int wanted, const CCreatureStats& oldStats,
                                     const CCreatureStats& newStats, int32_t minimumRoll, int divisor,
                                     bool withKit) const {
    // With withKit the row comes from the creature's own class id and kit, otherwise from the
    // wanted class alone. The levels are those of the wanted class either way.
    const CTextString row = withKit ? GetClassRowName(classId, newStats.m_nStat152) : GetClassRowName(wanted, kNoKit);
    return SumClassHitPoints(row, oldStats.GetClassLevel(classId, wanted), newStats.GetClassLevel(classId, wanted),
                             minimumRoll, divisor);
}

int32_t CRuleBook::GetLevelHitPoints(const CObjectSpecifier& specifier, const CCreatureStats& oldStats,
                                     const CCreatureStats& newStats, int constitution) const {
    const int classId = specifier.GetClass();
    const bool isNew = oldStats.m_nLevel1 == 0 && oldStats.m_nLevel2 == 0 && oldStats.m_nLevel3 == 0;
    int32_t bonus = 0, minimum = 0;
    GetConHitPointBonus(classId, constitution, bonus, minimum);
    // A new triple-class creature rolls no dice. This is also the one branch that adds the
    // constitution bonus; the others take just the minimum roll from that table.
    if (isNew && newStats.m_bTripleClass)
        return int32_t(newStats.m_nLevel1) * bonus +
               TextToInt(m_tabHPCONBon.GetAt("STARTING_HP", DecimalText(constitution)));
    int first = 0, second = 0;
    Components(specifier, first, second);
    if (first != second) {
        const uint32_t lo = oldStats.GetClassLevel(classId, first), ln = newStats.GetClassLevel(classId, first);
        const uint32_t lp = oldStats.GetClassLevel(classId, second);
        // Below the former class's level there is no gain. With lo = 5, lp = 7 and ln = 9, only
        // levels 8 and 9 are rolled.
        if (ln < lp) return 0;
        int32_t firstBonus = 0, firstMinimum = 0;
        GetConHitPointBonus(first, constitution, firstBonus, firstMinimum);
        // The levels up to the former class's level bring nothing.
        return SumClassHitPoints(GetClassRowName(first, kNoKit), std::max(lo, lp), ln, firstMinimum, 1);
    }
    if (!newStats.m_bTripleClass) {
        int classes[3];
        const int n = GetClassList(classId, classes);
        int32_t sum = 0;
        // A new creature's classes are summed whole and divided once at the end; later gains are
        // divided inside each level. Two classes rolling 7 and 5 thus give 6 at creation, but 3 +
        // 2 = 5 afterwards.
        for (int i = 0; i < n; ++i)
            sum += GetClassHitPoints(classId, classes[i], oldStats, newStats, minimum, isNew ? 1 : n,
                                     n == 1 && IsKnownClass(classId));
        return isNew ? sum / n : sum;
    }
    // The new level must pass the highest of the three old level fields before anything is gained.
    if (MaxLevelField(oldStats) >= newStats.GetClassLevel(classId, classId)) return 0;
    return GetClassHitPoints(classId, classId, oldStats, newStats, minimum, 1, false);
}

int32_t CRuleBook::GetPaladinDoubleLevel(const CObjectSpecifier& specifier, const CCreatureStats& stats) const {
    return specifier.GetClass() == 6 ? 2 * stats.GetFighterLevel(6) : 0;
}

int32_t CRuleBook::GetLevelUpAbilityCount(const CObjectSpecifier& specifier, const CCreatureStats& oldStats,
                                          const CCreatureStats& newStats, uint32_t& flags) const {
    // Set before the early return, so the caller gets bit 1 even for an unknown class.
    flags = 1;
    const int classId = specifier.GetClass();
    if (!IsKnownClass(classId)) return 0;
    struct SComponent {
        int m_nClass;
        CTextString m_row;
    };
    std::vector<SComponent> components;
    int first = 0, second = 0;
    Components(specifier, first, second);
    bool multi = false;
    if (first != second) {
        // A dual-classed creature is judged by its advancing class alone.
        components.push_back({first, GetClassRowName(first, kNoKit)});
    } else {
        multi = true;
        // Each part pairs the class whose level counts with its row in the table; the MULTI rows
        // let a class earn at another rate when combined. The default case clears multi, so a
        // single class sets no extra flags.
        switch (classId) {
        case 7: components = {{2, "MULTI2FIGHTER"}, {1, "MULTI2MAGE"}}; break;
        case 8: components = {{2, "MULTI2FIGHTER"}, {3, "MULTI2CLERIC"}}; break;
        case 9: components = {{2, "MULTI2FIGHTER"}, {4, "MULTI2THIEF"}}; break;
        case 10: components = {{2, "MULTI3FIGHTER"}, {1, "MULTI3MAGE"}, {4, "MULTI3THIEF"}}; break;
        case 13: components = {{1, "MULTI2MAGE"}, {4, "MULTI2THIEF"}}; break;
        case 14: components = {{3, "MULTI2CLERIC"}, {1, "MULTI2MAGE"}}; break;
        case 15: components = {{3, "MULTI2CLERIC"}, {4, "MULTI2THIEF"}}; break;
        case 16: components = {{2, "MULTI2FIGHTER"}, {11, "MULTI2DRUID"}}; break;
        case 17: components = {{2, "MULTI3FIGHTER"}, {1, "MULTI3MAGE"}, {3, "MULTI3CLERIC"}}; break;
        case 18: components = {{12, "MULTI2RANGER"}, {3, "MULTI2CLERIC"}}; break;
        default:
            multi = false;
            components.push_back({classId, GetClassRowName(classId, kNoKit)});
        }
    }
    int64_t count = 0;
    for (const SComponent& c : components) {
        const uint32_t o = oldStats.GetClassLevel(classId, c.m_nClass);
        const uint32_t n = newStats.GetClassLevel(classId, c.m_nClass);
        // The two bits are independent: class 14 with level 14 in class 3 and level 18 in class 1
        // sets both.
        if (multi && classId != 9) {
            if (c.m_nClass == 1 && n >= 18) flags |= 0x20;
            if ((c.m_nClass == 3 || c.m_nClass == 11) && n >= 14) flags |= 0x10;
        }
        const uint32_t f = TextToUnsigned(m_tabLUNumAb.GetAt("FIRST_LEVEL", c.m_row));
        const uint32_t change = TextToUnsigned(m_tabLUNumAb.GetAt("CHANGE_LEVEL", c.m_row));
        const double rate = TextToDouble(m_tabLUNumAb.GetAt("RATE", c.m_row));
        const double newRate = TextToDouble(m_tabLUNumAb.GetAt("NEW_RATE", c.m_row));
        // Levels gained since the old level, counted from where a rate starts; a level that went
        // down brings none.
        auto gained = [o, n](uint32_t from) -> double { return n <= o ? 0.0 : double(o < from ? n - from + 1 : n - o); };
        // The test must come before gained, whose unsigned n - from + 1 would wrap for a level
        // below from.
        if (n >= f) count += int64_t(gained(f) * rate);
        // Adds just the difference between the rates, as the line above already counted these
        // levels at the old one. Going from 23 to 26 with a start at 20, a change at 25 and rates
        // 1 and 0.5 gives 3 - 1 = 2. Each term drops its fraction separately.
        if (n >= change) count += int64_t((newRate - rate) * gained(change));
    }
    return int32_t(std::clamp<int64_t>(count, 0, 24));
}

void CRuleBook::GetLevelUpTableName(const CGameSprite& creature, CTextString& name) const {
    int first = 0, second = 0;
    Components(creature.m_objectSpecifier, first, second);
    const int cls = first != second ? first : creature.m_objectSpecifier.GetClass();
    const CTextString abbreviation = m_tabLUAbbr.GetAt("ABBREV", GetClassRowName(cls, creature.GetKit()));
    // A "*" means the class and kit have no ability table, which LoadLevelUpAbilityList recognises
    // by the empty name.
    if (abbreviation == "*") name.Empty();
    else name = CTextString("LU") + abbreviation;
}

// Returns null for a missing table and for one without entries, so a list that is returned holds
// at least one.
std::unique_ptr<std::vector<LevelUpAbilityEntry>> CRuleBook::LoadLevelUpAbilityList(const CGameSprite& creature) const {
    CTextString name;
    GetLevelUpTableName(creature, name);
    if (name.IsEmpty() || !dimmResourceExists(name.c_str(), 1012)) return nullptr;
    CTextTable table;
    table.Load(name.c_str());
    auto list = std::make_unique<std::vector<LevelUpAbilityEntry>>();
    // A "*" in the first column ends the list, and rows below it are not read.
    for (int row = 0; row < table.GetRowCount() && table.GetAtIndex(0, row) != "*"; ++row) {
        LevelUpAbilityEntry e;
        e.m_text = table.GetAtIndex(0, row);
        e.m_resource = CResourceName(table.GetAtIndex(1, row));
        e.m_nValue = TextToInt(table.GetAtIndex(2, row));
        // Columns 3 to 5 hold the three numbers and columns 6 to 8 the three texts, so i = 1 reads
        // columns 4 and 7.
        for (int i = 0; i < 3; ++i) {
            e.m_nValues[i] = TextToInt(table.GetAtIndex(3 + i, row));
            e.m_texts[i] = table.GetAtIndex(6 + i, row);
        }
        list->push_back(std::move(e));
    }
    if (list->empty()) return nullptr;
    return list;
}

uint32_t GetNextLevelExperience(const CRuleBook& rules, int classKind, int level, uint32_t experience, int direction) {
    // A table value of -1 turns into the largest unsigned number here, which ends the search below
    // at the table's last level.
    uint32_t e = uint32_t(rules.GetExperienceForLevel(classKind, uint8_t(level + direction)));
    if (direction <= 0) return e;
    // Moves up until the threshold exceeds the experience held. The step limit ends the loop for a
    // class kind whose threshold is 0 at every level.
    for (int steps = 0; experience >= e && steps < 256; ++steps) {
        ++level;
        e = uint32_t(rules.GetExperienceForLevel(classKind, uint8_t(level + direction)));
    }
    return e;
}
