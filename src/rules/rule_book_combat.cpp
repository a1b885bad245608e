// Attack rolls, saving throws, proficiencies and weapon styles.
#include <algorithm>
#include <climits>
#include <functional>

#include "creature/game_sprite.h"
#include "resources/text/string_table.h"
#include "rules/duskmantle.h"
#include "rules/creature_stats.h"
#include "rules/rule_book.h"
#include "rules/rule_book_game.h"
#include "rules/table_values.h"
#include "script/object_specifier.h"

namespace {

// The (class id, class) pairs a creature's THAC0 and saving throws are taken over.
void ForEachCombatClass(const CObjectSpecifier& specifier, const CCreatureStats& stats,
                        const std::function<void(int, int)>& visit) {
    // Each visit passes the class id used for the level lookup, then the class whose table row is
    // read. Callers keep the lowest result over all visits, so the order of visits does not
    // matter.
    const int classId = specifier.GetClass();
    if (stats.m_bTripleClass) {
        // The component serves as its own class id here, so each level is looked up as if the
        // creature had that single class.
        for (int c : {2, 1, 4}) visit(c, c);
        return;
    }
    // An unknown id is rated as class 2. Without this visit a caller's running minimum could stay
    // at INT32_MAX.
    if (!CRuleBook::IsKnownClass(classId)) return visit(classId, 2);
    int first = classId, second = classId;
    specifier.GetClassComponents(first, second);
    // While HasClass denies the second component, only the first one counts; once it is granted,
    // the class list below decides.
    if (first != second && !specifier.HasClass(second)) return visit(classId, first);
    int classes[3];
    const int n = CRuleBook::GetClassList(classId, classes);
    for (int i = 0; i < n; ++i) visit(classId, classes[i]);
}

int32_t Number(const CTextString& text) { return TextToInt(text); }

}  // namespace

// Levels above 60 read the column for 60, and the row is taken without a kit. Kit adjustments come
// separately from GetClassThac0Bonus.
int32_t CRuleBook::GetClassThac0(int classId, int wanted, const CCreatureStats& stats) const {
    const uint32_t level = std::min<uint32_t>(stats.GetClassLevel(classId, wanted), 60);
    return Number(m_tabTHAC0.GetAt(DecimalText(level), GetClassRowName(wanted, kNoKit)));
}

// Lower is better, so the best class wins: with 15 and 12 from two classes and a bonus of -1 the
// result is 11.
int32_t CRuleBook::GetThac0(const CObjectSpecifier& specifier, const CCreatureStats& stats) const {
    int32_t best = INT32_MAX;
    ForEachCombatClass(specifier, stats, [&](int classId, int c) { best = std::min(best, GetClassThac0(classId, c, stats)); });
    // The bonus needs the live creature for its kit. When the id finds none, the plain class value
    // is returned without the floor of 0.
    if (const CGameSprite* creature = FindCreatureById(specifier.m_instanceID))
        best = std::max(0, best + GetClassThac0Bonus(*creature));
    return best;
}

// The cell is added to THAC0, so a negative number improves the attack.
int32_t CRuleBook::GetClassThac0Bonus(const CGameSprite& creature) const {
    return Number(m_tabclasTHAC.GetAt(GetClassRowName(creature.m_objectSpecifier.GetClass(), creature.GetKit()), "BONUS"));
}

int32_t CRuleBook::GetClassSavingThrows(int classId, int wanted, const CCreatureStats& stats,
                                        const CTextString& row) const {
    // The column is the class level as text, capped at 21, so level 30 reads the same cells as
    // level 21.
    const CTextString column = DecimalText(std::min<uint32_t>(stats.GetClassLevel(classId, wanted), 21));
    switch (wanted) {
    case 1: case 19: return Number(m_tabSaveWiz.GetAt(column, row));
    case 3: case 11: case 21: return Number(m_tabSavePrs.GetAt(column, row));
    case 4: case 5: return Number(m_tabSaveRog.GetAt(column, row));
    case 20: return Number(m_tabSaveMONK.GetAt(column, row));
    // Class 6 shares the default table but saves 2 better: a cell of 14 gives 12.
    case 6: return Number(m_tabSaveWar.GetAt(column, row)) - 2;
    default: return Number(m_tabSaveWar.GetAt(column, row));
    }
}

// Takes the lowest save over the creature's classes, then subtracts a racial bonus looked up by
// constitution. A class save of 13 with a bonus of 3 gives 10.
int32_t CRuleBook::GetSavingThrow(const CObjectSpecifier& specifier, const CCreatureStats& stats, int constitution,
                                  const CTextString& row) const {
    int32_t best = INT32_MAX;
    ForEachCombatClass(specifier, stats,
                       [&](int classId, int c) { best = std::min(best, GetClassSavingThrows(classId, c, stats, row)); });
    const CTextString column = DecimalText(constitution);
    if (specifier.m_race == 4 || specifier.m_race == 5) best -= Number(m_tabSaveCnDH.GetAt(column, row));
    else if (specifier.m_race == 6) best -= Number(m_tabSaveCnG.GetAt(column, row));
    // The clamp also guarantees that GetSavingThrows can narrow the value to a byte without loss.
    return std::clamp(best, 0, 20);
}

void CRuleBook::GetSavingThrows(const CObjectSpecifier& specifier, const CCreatureStats& stats, int constitution,
                                uint8_t saves[5]) const {
    // The order of these rows fixes the meaning of the output array: index 0 is death, index 4 is
    // spell.
    static constexpr const char* kRows[5] = {"DEATH", "WANDS", "POLY", "BREATH", "SPELL"};
    for (int i = 0; i < 5; ++i)
        saves[i] = uint8_t(GetSavingThrow(specifier, stats, constitution, CTextString(kRows[i])));
}

bool CRuleBook::CanClassFall(int classId, uint32_t kit) const {
    // The cell is compared as text, so anything but exactly "1" means no.
    return m_tabFALLEN.GetAt(CTextString("FALLEN"), GetClassRowName(classId, kit)) == "1";
}

// Gives the highest table value among the creature's classes, each read at its own level. A limit
// of 0 or less leaves the level uncapped.
int32_t CRuleBook::GetClassLevelTableValue(const CTextTable& table, int limit, const CObjectSpecifier& specifier,
                                           const CCreatureStats& stats, uint32_t kit) const {
    const int classId = specifier.GetClass();
    auto cell = [&](int c, const CTextString& row) {
        uint32_t level = stats.GetClassLevel(classId, c);
        if (limit > 0) level = std::min<uint32_t>(level, uint32_t(limit));
        return Number(table.GetAt(DecimalText(level), row));
    };
    int first = classId, second = classId;
    specifier.GetClassComponents(first, second);
    if (first != second) {
        int32_t value = cell(first, GetClassRowName(first, kNoKit));
        // In a pair the kit belongs to the second class, so only its row is looked up with the
        // kit, and it joins the maximum only when HasClass grants it.
        if (specifier.HasClass(second)) value = std::max(value, cell(second, GetClassRowName(second, kit)));
        return value;
    }
    int classes[3];
    const int n = GetClassList(classId, classes);
    int32_t best = INT32_MIN;
    // The kit row is used only for a single class; with several, each class reads its own plain
    // row. Starting from INT32_MIN lets negative cells win too.
    for (int i = 0; i < n; ++i)
        best = std::max(best, cell(classes[i], n == 1 ? GetClassRowName(classId, kit) : GetClassRowName(classes[i], kNoKit)));
    return best;
}

int32_t CRuleBook::GetBackstabMultiplier(const CObjectSpecifier& specifier, const CCreatureStats& stats,
                                         uint32_t kit) const {
    // Levels above 13 read column 13, so level 20 gives the same multiplier as level 13.
    return GetClassLevelTableValue(m_tabBackstab, 13, specifier, stats, kit);
}

int32_t CRuleBook::GetSneakAttackDice(const CObjectSpecifier& specifier, const CCreatureStats& stats, uint32_t kit) const {
    // The limit of 0 means the level is used as it is, with no cap.
    return GetClassLevelTableValue(m_tabSneakAtt, 0, specifier, stats, kit);
}

int32_t CRuleBook::GetCripplingStrikeValue(const CObjectSpecifier& specifier, const CCreatureStats& stats,
                                           uint32_t kit) const {
    return GetClassLevelTableValue(m_tabCrippStr, 0, specifier, stats, kit);
}

bool CRuleBook::GetsProficiencyAttacks(int classId, uint32_t kit) const {
    // Here every text other than "0" counts as yes, the reverse of the test in CanClassFall.
    return m_tabCLSWPBON.GetAt("GETS_PROF_APR", GetClassRowName(classId, kit)) != "0";
}

int32_t CRuleBook::GetUnarmedDivisor(int classId, uint32_t kit) const {
    return Number(m_tabCLSWPBON.GetAt("UNARMED_DIVISOR", GetClassRowName(classId, kit)));
}

int32_t CRuleBook::GetZeroSkillThac0(int classId, uint32_t kit) const {
    return Number(m_tabCLSWPBON.GetAt("ZERO_SKILL_THAC0", GetClassRowName(classId, kit)));
}

// Finds the highest level among the classes that gain attacks from proficiency, then reads the
// attack table with that level as column and the proficiency level as row.
int32_t CRuleBook::GetProficiencyAttacksPerRound(const CObjectSpecifier& specifier, const CCreatureStats& stats,
                                                 int proficiencyLevel) const {
    const int classId = specifier.GetClass();
    int first = classId, second = classId;
    specifier.GetClassComponents(first, second);
    int level = 0;
    if (first != second && !stats.m_bTripleClass) {
        if (GetsProficiencyAttacks(first, 0)) level = stats.GetClassLevel(classId, first);
        if (specifier.HasClass(second) && GetsProficiencyAttacks(second, 0))
            level = std::max<int>(level, stats.GetClassLevel(classId, second));
        // The column index below is level - 1, so a pair without a qualifying level must leave
        // before the lookup.
        if (level == 0) return 0;
    } else {
        // A triple class is judged by class 2 alone: the preset entry stays and n is 1. Otherwise
        // GetClassList fills the array.
        int classes[3] = {2};
        const int n = stats.m_bTripleClass ? 1 : GetClassList(classId, classes);
        for (int i = 0; i < n; ++i)
            if (GetsProficiencyAttacks(classes[i], kNoKit)) level = std::max<int>(level, stats.GetClassLevel(classId, classes[i]));
    }
    // Level 25 becomes 20 and reads column index 19.
    level = std::min(level, 20);
    return Number(m_tabWSPATCK.GetAtIndex(level - 1, proficiencyLevel));
}

int32_t CRuleBook::GetProficiencyId(int row) const { return Number(m_tabWeapProf.GetAtIndex(0, row)); }

namespace {

// Searches column 0 for the id and returns the first matching row, or -1, which callers must
// handle before indexing.
int FindProficiencyRow(const CTextTable& table, int id) {
    for (int row = 0; row < table.GetRowCount(); ++row)
        if (TextToInt(table.GetAtIndex(0, row)) == id) return row;
    return -1;
}

}  // namespace

int32_t CRuleBook::GetProficiencyNameStrref(int id) const {
    const int row = FindProficiencyRow(m_tabWeapProf, id);
    const int32_t reference = row < 0 ? 0 : Number(m_tabWeapProf.GetAtIndex(1, row));
    // An unknown id and a zero cell both come back as -1, the single value for no text.
    return reference == 0 ? -1 : reference;
}

// Besides returning a string reference, this fills the tokens DOTS1 to DOTS5 in the shared string
// table, from texts 0xF003BF to 0xF003C3. That happens even when the id is not found.
int32_t CRuleBook::GetProficiencyLevelTexts(int id) const {
    if (m_pGame && m_pGame->m_pStringTable)
        for (int i = 0; i < 5; ++i) {
            CTextString token;
            token.Format("DOTS%d", i + 1);
            m_pGame->m_pStringTable->GetTokens().GetOrAdd(token) = FetchText(0xF003BF + i);
        }
    const int row = FindProficiencyRow(m_tabWeapProf, id);
    const int32_t reference = row < 0 ? 0 : Number(m_tabWeapProf.GetAtIndex(2, row));
    return reference == 0 ? -1 : reference;
}

int32_t CRuleBook::GetMaxProficiencyPoints(int classId, int firstClass, int secondClass, bool dual, int id,
                                           uint32_t kit) const {
    // An unknown id falls back to row 0 instead of failing.
    const int row = std::max(0, FindProficiencyRow(m_tabWeapProf, id));
    auto cell = [&](int c, uint32_t k) { return Number(m_tabWeapProf.GetAtIndex(GetKitProficiencyColumn(c, k), row)); };
    if (firstClass == secondClass) return cell(classId, kit);
    const int32_t x = cell(firstClass, kNoKit);
    // When the two classes differ but dual is false, the first class alone sets the maximum and
    // the kit is ignored.
    if (!dual) return x;
    const int32_t y = cell(secondClass, kit), z = cell(classId, kit);
    const bool hasKit = kit != 0 && kit != kNoKit;
    // A zero in the combined class's own column forbids the proficiency unless a kit is present,
    // in which case the second class's kit column decides. A kit on class 2 always takes that
    // path. Otherwise the better class wins: 2 and 5 give 5.
    if (z == 0 || (hasKit && secondClass == 2)) return hasKit ? y : 0;
    return std::max(x, y);
}

int32_t CRuleBook::GetMaxProficiencyPerLevel(int level, int classId) const {
    int column = FindColumnIndex(m_tabProfsMax, "FIRST_LEVEL");
    if (level > 1) {
        column = FindColumnIndex(m_tabProfsMax, "OTHER_LEVELS");
        // From index 2 on, the labels are starting levels and must ascend, as the loop stops at
        // the first one above the level. With labels 3, 6 and 9, level 7 uses column 6. The last
        // column is not examined.
        for (int c = 2; c < m_tabProfsMax.GetColumnCount() - 1; ++c) {
            if (TextToInt(m_tabProfsMax.GetColumnLabel(c)) > level) break;
            column = c;
        }
    }
    const CTextString label = column >= 0 ? m_tabProfsMax.GetColumnLabel(column) : CTextString();
    return Number(m_tabProfsMax.GetAt(label, GetClassRowName(classId, kNoKit)));
}

uint32_t CRuleBook::GetProficiencySlotsBetween(int classId, uint32_t oldLevel, uint32_t newLevel) const {
    const CTextString row = GetClassRowName(classId, kNoKit);
    // The first-level grant applies only to the exact step from 0 to 1; a jump from 0 to a higher
    // level goes by the rate.
    if (oldLevel == 0 && newLevel == 1) return TextToUnsigned(m_tabProfs.GetAt("FIRST_LEVEL", row));
    const uint32_t rate = TextToUnsigned(m_tabProfs.GetAt("RATE", row));
    if (rate == 0) return 0;
    // Integer division counts the multiples of the rate passed on the way. With rate 3, going from
    // 2 to 7 gives 2 - 0 = 2 slots, for levels 3 and 6. The values are unsigned, so newLevel must
    // not be below oldLevel.
    return newLevel / rate - oldLevel / rate;
}

uint32_t CRuleBook::GetProficiencySlots(const CObjectSpecifier& specifier, const CCreatureStats& oldStats,
                                        const CCreatureStats& newStats, bool secondClass) const {
    const int classId = specifier.GetClass();
    if (newStats.m_bTripleClass) {
        const uint32_t o = oldStats.GetClassLevel(classId, 2), n = newStats.GetClassLevel(classId, 2);
        // A triple class starts with a fixed 3 slots instead of the table's first-level number;
        // later levels follow the row of class 2.
        if (o == 0 && n == 1) return 3;
        return GetProficiencySlotsBetween(2, o, n);
    }
    int first = classId, second = classId;
    specifier.GetClassComponents(first, second);
    if (first != second) {
        // The caller chooses which half of the pair is gaining levels, and only that half's levels
        // and row count.
        const int c = secondClass ? second : first;
        return GetProficiencySlotsBetween(c, oldStats.GetClassLevel(classId, c), newStats.GetClassLevel(classId, c));
    }
    uint32_t o = oldStats.GetClassLevel(classId, classId), n = newStats.GetClassLevel(classId, classId);
    // For these combined classes one component's level drives the gain, while the rate still comes
    // from the combined class's own row.
    switch (classId) {
    case 7: case 8: case 9: case 10: case 16: case 17: case 18:
        o = oldStats.GetFighterLevel(classId);
        n = newStats.GetFighterLevel(classId);
        break;
    case 13:
        o = oldStats.GetRogueLevel(classId);
        n = newStats.GetRogueLevel(classId);
        break;
    case 14: case 15:
        o = oldStats.GetPriestLevel(classId);
        n = newStats.GetPriestLevel(classId);
        break;
    default: break;
    }
    return GetProficiencySlotsBetween(classId, o, n);
}

// Reads one table row per style and level, such as TWOWEAPON-2. Callers pass null for values they
// don't need; the other outputs are overwritten, not added to.
void CRuleBook::GetWeaponStyleBonuses(int styleId, int level, int32_t* damageRight, int32_t* damageLeft,
                                      int32_t* thac0Right, int32_t* thac0Left, int32_t* acBase, int32_t* acMissile,
                                      int32_t* speed, int32_t* criticalRoll) const {
    CTextString row;
    switch (styleId) {
    case 111: row.Format("TWOHANDED-%d", level); break;
    case 112: row.Format("SWORDANDSHIELD-%d", level); break;
    case 113: row.Format("SINGLEWEAPON-%d", level); break;
    case 114: row.Format("TWOWEAPON-%d", level); break;
    default: break;
    }
    const struct {
        int32_t* m_pOut;
        const char* m_pszColumn;
    } outs[] = {{damageRight, "DAMAGE_RIGHT"}, {damageLeft, "DAMAGE_LEFT"}, {thac0Right, "THAC0_RIGHT"},
                {thac0Left, "THAC0_LEFT"},     {acBase, "AC_BASE"},         {acMissile, "AC_MISSILE"},
                {speed, "SPEED"},              {criticalRoll, "CRITICALROLL"}};
    for (const auto& o : outs)
        if (o.m_pOut) *o.m_pOut = Number(m_tabSTYLBONU.GetAt(o.m_pszColumn, row));
}

int32_t CRuleBook::GetClassWeaponValue(const CTextString& classRow, int id) const {
    // Ids without a column of their own read the column named NONE.
    const char* column = "NONE";
    switch (id) {
    case 89: column = "FIST"; break;
    case 92: column = "AXE"; break;
    case 96: column = "DAGGER"; break;
    case 97: column = "HAMMER"; break;
    case 103: column = "BOW"; break;
    case 115: column = "CLUB"; break;
    default: break;
    }
    return Number(m_tabCLASWEAP.GetAt(column, classRow));
}

int32_t CRuleBook::GetWeaponSlotCount(int classId, uint32_t kit, const CGameSprite& creature) const {
    // Companions recognised by script name have fixed counts that take precedence over class and
    // kit.
    switch (CDuskmantle::GetCompanionIndex(creature.m_scriptName.c_str())) {
    case 0: case 4: case 5: return 4;
    case 7: return 1;
    case 1: case 2: case 3: case 6: return 2;
    default: break;
    }
    const CTextString row = GetClassRowName(classId, kit);
    // A class and kit without a row name get 4 slots.
    if (row.IsEmpty()) return 4;
    return Number(m_tabNUMWSLOT.GetAt("SLOTS", row));
}

// The table starts at level 1 in row 0, so level must be at least 1.
CResourceName CRuleBook::GetMonkFist(int level) const { return CResourceName(m_tabMONKFIST.GetAtIndex(0, level - 1)); }
