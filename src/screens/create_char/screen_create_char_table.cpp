// The character generation screen's share of the script table `chargen`: the step and its
// ability bounds, the abilities, and the lists the step menus offer.
#include <SDL_log.h>

#include <algorithm>
#include <cstdio>
#include <strings.h>

#include "animation/creature_animation.h"
#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "creature/casting/creature_spells.h"
#include "creature/game_sprite.h"
#include "game/vel_game.h"
#include "resources/text/string_table.h"
#include "rules/creature_stats.h"
#include "rules/rule_book.h"
#include "rules/spell_file.h"
#include "screens/create_char/screen_create_char.h"
#include "ui/script_calls/chargen_script_calls.h"
#include "ui/script_calls/ui_script_file.h"

namespace {

// Compares table labels without regard to case. Callers pass CTextString values directly and rely
// on their conversion to const char*.
bool SameNoCase(const char* a, const char* b) { return strcasecmp(a, b) == 0; }

uint32_t CellUnsigned(const CTextString& cell) {
    // Reads decimal digits only: "16384" gives 16384, "0x4000" stops at the x and gives 0, and a
    // cell without a number gives 0 too.
    unsigned int value = 0;
    return std::sscanf(cell.c_str(), "%u", &value) == 1 ? uint32_t(value) : 0;
}

// The cell of a labelled column in a row by position; the table's default where the column is
// missing.
CTextString CellByLabel(const CTextTable& table, const char* label, int row) {
    const CTextString wanted(label);
    for (int column = 0; column < table.GetColumnCount(); ++column)
        if (SameNoCase(table.GetColumnLabel(column), wanted)) return table.GetAtIndex(column, row);
    return table.GetDefault();
}

// The column names of one ability. GetAbilityRange uses the minimum and modifier names in a race
// table and a class table alike, so both must label these columns the same way; the maximum name
// is used in a race table only.
struct SAbilityColumns {
    const char* m_szMin;
    const char* m_szMax;
    const char* m_szMod;
};
// STR, DEX, CON, INT, WIS, CHA.
constexpr SAbilityColumns kAbilityColumns[6] = {
    {"MIN_STR", "MAX_STR", "MOD_STR"}, {"MIN_DEX", "MAX_DEX", "MOD_DEX"}, {"MIN_CON", "MAX_CON", "MOD_CON"},
    {"MIN_INT", "MAX_INT", "MOD_INT"}, {"MIN_WIS", "MAX_WIS", "MOD_WIS"}, {"MIN_CHR", "MAX_CHR", "MOD_CHR"},
};
// Index into m_abAbilityMin of abilities 1-6 (the exceptional strength sits at 1).
constexpr int kMinIndex[6] = {0, 2, 3, 4, 5, 6};

// One row of the alignment menu: the code is matched against the creature's alignment, and the
// other two are the string numbers of its name and description.
struct SAlignmentText {
    uint8_t m_nCode;
    int32_t m_nName;
    int32_t m_nDesc;
};
constexpr SAlignmentText kAlignments[] = {
    {0x11, 0xF0043A, 0xF001A2}, {0x21, 0xF0045F, 0xF001B6}, {0x31, 0xF00387, 0xF00126},
    {0x12, 0xF0043B, 0xF001A3}, {0x22, 0xF004C7, 0xF001E2}, {0x32, 0xF00388, 0xF00127},
    {0x13, 0xF00439, 0xF001A1}, {0x23, 0xF0045E, 0xF001B5}, {0x33, 0xF00386, 0xF00125},
};

void AddEntry(UIChargenList& list, double id, double name, double desc, int index = 0) {
    list.Add(index);
    list.Number("id", id);
    list.Number("name", name);
    list.Number("desc", desc);
}

}  // namespace

int32_t CScreenCreateChar::GetAlignmentListName(int code) {
    for (const SAlignmentText& a : kAlignments)
        if (a.m_nCode == code) return a.m_nName;
    return -1;
}

// A cell that holds no number reads as 0, just like a written 0, so the filters that test for 0
// treat both alike. A written -1 stays distinct.
int32_t CScreenCreateChar::CellNumber(const CTextString& cell) {
    int value = 0;
    return std::sscanf(cell.c_str(), "%d", &value) == 1 ? int32_t(value) : 0;
}

// Hands the rule book two sets of stats, a copy with all three levels at 0 and the creature's own,
// so the result covers the levels from the start. Working on a copy leaves the creature's levels
// unchanged. Gives 0 while there is no game or no derived stats.
int32_t CScreenCreateChar::GetNewCharacterHitPoints(CGameSprite& creature) const {
    const CVelGame* game = Game();
    if (game == nullptr || creature.m_derivedStats == nullptr) return 0;
    CCreatureStats levelZero;
    static_cast<CCreatureStatFields&>(levelZero) = static_cast<const CCreatureStatFields&>(*creature.m_derivedStats);
    levelZero.m_nLevel1 = levelZero.m_nLevel2 = levelZero.m_nLevel3 = 0;
    return game->GetRuleBook().GetLevelHitPoints(creature.m_objectSpecifier, levelZero, *creature.m_derivedStats,
                                                 creature.m_storedStats.m_nCON);
}

CTextString CScreenCreateChar::GetQrmPortrait(CGameSprite& creature) {
    CTextString part;
    if (creature.m_animation.m_pAnimation != nullptr) creature.m_animation.m_pAnimation->GetPartResRef(part, 0);
    // Only the characters the name has: a short name gives a short portrait name.
    std::string name = "STP";
    const std::string text = part.c_str();
    // A part named "ABCDEFGH" gives "STPEFG". Without an animation no part name is fetched, and
    // only "STP" remains.
    for (size_t i = 4; i < 7 && i < text.size(); ++i) name += text[i];
    return CTextString(name.c_str());
}

// Past the name step, the name entered in the script is taken into the creature. Up to that step
// the flow runs the other way: the creature's values go out to the script and the ability bounds
// are worked out. Without a character even the step stays unchanged.
void CScreenCreateChar::SetCurrentStep(int step) {
    CGameSprite* creature = Character();
    if (creature == nullptr) return;
    m_nCurrentStep = step;
    if (step > kStepName) {
        creature->m_name = UIGetChargenText("name");
        creature->m_storedStats.m_nNameStrRef = uint32_t(-1);
    } else {
        UISetChargenNumber("hitpoints", GetNewCharacterHitPoints(*creature));
        UISetChargenNumber("AC", creature->m_storedStats.m_nArmorClass);
        UISetChargenText("name", creature->GetName().c_str());
        if (g_nEngineMode == 3) {
            UISetChargenText("qrmPortrait", GetQrmPortrait(*creature).c_str());
            std::fill(std::begin(m_abAbilityMin), std::end(m_abAbilityMin), uint8_t(9));
            // The fill above covers the exceptional strength slot too, so slot 1 is set back to 0
            // afterwards; in the other order it would end up at 9.
            m_abAbilityMin[1] = 0;
            std::fill(std::begin(m_abAbilityMax), std::end(m_abAbilityMax), uint8_t(18));
        } else {
            // Minimums go through kMinIndex because their array has the extra slot at 1; the
            // maximums have no such slot. For DEX, i = 1 writes minimum slot 2 and maximum slot 1.
            for (int i = 0; i < 6; ++i)
                GetAbilityRange(*creature, kAbilityColumns[i].m_szMin, kAbilityColumns[i].m_szMax,
                                kAbilityColumns[i].m_szMod, m_abAbilityMin[kMinIndex[i]], m_abAbilityMax[i]);
        }
    }
    // Read back from the script table on each call, whichever branch ran, so a change made there
    // reaches the member before UpdateAbilitiesTable writes it out again.
    m_nExtraAbilityPoints = UIGetChargenInteger("extraAbilityPoints");
}

// The minimum is the higher of the class minimum and the race minimum with its modifier; the
// maximum adds the race and class modifiers to the race maximum. Race 8 to 18 with modifier -1,
// class minimum 9 and class modifier 0 give max(9, 7) = 9 and 18 - 1 + 0 = 17. Without a game both
// outputs keep their old values.
void CScreenCreateChar::GetAbilityRange(CGameSprite& creature, const char* minColumn, const char* maxColumn,
                                        const char* modColumn, uint8_t& minimum, uint8_t& maximum) {
    const CVelGame* game = Game();
    if (game == nullptr) return;
    const CRuleBook& rules = game->GetRuleBook();
    const CTextString raceRow = CRuleBook::GetRaceRowName(creature.m_objectSpecifier.m_race);
    const CTextString classRow = rules.GetClassRowName(creature.m_objectSpecifier.m_class, creature.GetKit());
    const int32_t raceMin = CellNumber(rules.m_tabAbRaceRq.GetAt(minColumn, raceRow));
    const int32_t raceMod = CellNumber(rules.m_tabAbRaceAd.GetAt(modColumn, raceRow));
    const int32_t classMin = CellNumber(rules.m_tabAbClasRq.GetAt(minColumn, classRow));
    // Both results are cut to a byte, so the table values have to keep the sums within 0 to 255.
    minimum = uint8_t(std::max(classMin, raceMin + raceMod));
    maximum = uint8_t(CellNumber(rules.m_tabAbRaceRq.GetAt(maxColumn, raceRow)) + raceMod +
                      CellNumber(rules.m_tabAbClsMod.GetAt(modColumn, classRow)));
}

// Publishes the bounds of one ability as the text tokens MINIMUM and MAXIMUM, from the arrays that
// SetCurrentStep fills, so that has to run first. Ability 3 reads minimum slot 3 and maximum slot
// 2; a number outside 1 to 6 gives 0 and 0.
void CScreenCreateChar::SetAbilityHelpInfo(int ability) {
    uint8_t minimum = 0, maximum = 0;
    if (ability >= 1 && ability <= 6) {
        minimum = m_abAbilityMin[kMinIndex[ability - 1]];
        maximum = m_abAbilityMax[ability - 1];
    }
    if (g_pVastelHollin == nullptr) return;
    CTextMap& tokens = g_pVastelHollin->GetStringTable().GetTokens();
    // The remembered pair starts as 0 and 0: a first pair of 0 and 0 (an ability outside 1 to 6)
    // is still written while the tokens do not exist.
    CTextString shown;
    if (minimum == m_bHelpMinShown && maximum == m_bHelpMaxShown && tokens.Lookup("MINIMUM", shown)) return;
    m_bHelpMinShown = minimum;
    m_bHelpMaxShown = maximum;
    char text[16];
    std::snprintf(text, sizeof text, "%d", minimum);
    tokens.GetOrAdd("MINIMUM") = CTextString(text);
    std::snprintf(text, sizeof text, "%d", maximum);
    tokens.GetOrAdd("MAXIMUM") = CTextString(text);
}

void CScreenCreateChar::UpdateAbilitiesTable(CGameSprite& creature) {
    const CCreatureBaseStats& s = creature.m_storedStats;
    UISetChargenNumber("extraAbilityPoints", m_nExtraAbilityPoints);
    char text[16];
    CTextString rolls[6];
    if (s.m_nSTR == 18 && s.m_nSTRExtra != 0) std::snprintf(text, sizeof text, "%d/%02d", 18, s.m_nSTRExtra % 100);
    else std::snprintf(text, sizeof text, "%d", s.m_nSTR);
    rolls[0] = CTextString(text);
    const uint8_t others[5] = {s.m_nDEX, s.m_nCON, s.m_nINT, s.m_nWIS, s.m_nCHR};
    for (int i = 0; i < 5; ++i) {
        std::snprintf(text, sizeof text, "%d", others[i]);
        // Offset by one because strength, which has its own format, already fills slot 0.
        rolls[i + 1] = CTextString(text);
    }
    UISetChargenAbilityRolls(rolls);
    // Unspent points count in the total, so lowering a score from 15 to 14 and gaining one extra
    // point leaves it the same. Exceptional strength isn't counted.
    UISetChargenNumber("totalRoll", s.m_nSTR + s.m_nDEX + s.m_nCON + s.m_nINT + s.m_nWIS + s.m_nCHR + m_nExtraAbilityPoints);

    const CVelGame* game = Game();
    int32_t hitPoints = GetNewCharacterHitPoints(creature);
    // When leveling up, m_conHitPoints is taken off the maximum and the total for the present
    // constitution put on: 40 with 8 replaced by 12 gives 44. This overrides the new character's
    // figure from above.
    if (m_nCurrentStep == kStepLevelUp && game != nullptr && creature.m_derivedStats != nullptr)
        hitPoints = game->GetRuleBook().GetConHitPointTotal(creature.m_objectSpecifier, *creature.m_derivedStats, s.m_nCON) +
                    s.m_nMaxHitPoints - creature.m_conHitPoints;
    UISetChargenNumber("hitpoints", hitPoints);
    int32_t dexterityBonus = 0;
    if (game != nullptr) {
        const CTextTable& dexmod = game->GetRuleBook().m_tabDEXMOD;
        // The dexterity score is the row number and column 2 holds the bonus. A table with fewer
        // columns, or a score past the last row, uses the default cell.
        dexterityBonus = dexmod.GetColumnCount() < 3 || s.m_nDEX >= dexmod.GetRowCount()
                             ? CellNumber(dexmod.GetDefault())
                             : CellNumber(dexmod.GetAtIndex(2, s.m_nDEX));
    }
    UISetChargenNumber("AC", s.m_nArmorClass + dexterityBonus);
    UISetChargenText("name", creature.GetName().c_str());
    if (g_nEngineMode == 3) UISetChargenText("qrmPortrait", GetQrmPortrait(creature).c_str());
}

void CScreenCreateChar::ClearRace(CGameSprite& creature) { SetChosen(creature, &CObjectSpecifier::m_race, 0); }

void CScreenCreateChar::UpdateRaceTable() {
    const CVelGame* game = Game();
    if (game == nullptr) return;
    const CTextTable& table = game->GetRuleBook().m_tabRACETEXT;
    UIChargenList list;
    for (int row = 0; row < table.GetRowCount(); ++row) {
        const int32_t desc = CellNumber(CellByLabel(table, "DESCSTR", row));
        // A description of -1 keeps a race off the menu. With the second of three rows skipped,
        // the other two keep the indexes 1 and 3.
        if (desc == -1) continue;
        // The row's position is its index, so a skipped row leaves a gap.
        AddEntry(list, CellNumber(CellByLabel(table, "ID", row)), CellNumber(CellByLabel(table, "NAME", row)), desc,
                 row + 1);
    }
    UISetChargenList("races", list);
}

void CScreenCreateChar::UpdateClassTable(CGameSprite& creature) {
    const CVelGame* game = Game();
    if (game == nullptr) return;
    const CRuleBook& rules = game->GetRuleBook();
    const CTextTable& table = rules.m_tabCLASTEXT;
    UIChargenList list;
    for (int row = 0; row < table.GetRowCount(); ++row) {
        const int32_t id = CellNumber(CellByLabel(table, "CLASSID", row));
        const uint32_t kit = CellUnsigned(CellByLabel(table, "KITID", row));
        const bool fallen = CellNumber(CellByLabel(table, "FALLEN", row)) != 0;
        // Three conditions for a row: the kit id must share a bit with kNoKit, the FALLEN cell
        // must read as 0, and the race must allow the class.
        if ((kit & kNoKit) == 0 || fallen || !rules.IsClassAllowedForRace(id, creature.m_objectSpecifier.m_race)) continue;
        AddEntry(list, id, CellNumber(CellByLabel(table, "MIXED", row)), CellNumber(CellByLabel(table, "DESCSTR", row)));
    }
    UISetChargenList("class", list);
}

void CScreenCreateChar::UpdateDualClassTable(CGameSprite& creature) {
    const CVelGame* game = Game();
    if (game == nullptr) return;
    const CRuleBook& rules = game->GetRuleBook();
    const CTextTable& table = rules.m_tabCLASTEXT;
    // The order here is the order of the menu, whatever the order of the table's rows. A name
    // absent from the table is passed over.
    static const char* const kBaseClasses[] = {"FIGHTER", "CLERIC", "MAGE", "THIEF", "DRUID", "RANGER"};
    const CCreatureBaseStats& s = creature.m_storedStats;
    const uint8_t scores[6] = {s.m_nSTR, s.m_nDEX, s.m_nCON, s.m_nINT, s.m_nWIS, s.m_nCHR};
    UIChargenList list;
    for (const char* name : kBaseClasses) {
        int row = -1;
        for (int r = 0; r < table.GetRowCount() && row < 0; ++r)
            if (SameNoCase(table.GetRowLabel(r), CTextString(name))) row = r;
        if (row < 0) continue;
        const int32_t id = CellNumber(CellByLabel(table, "CLASSID", row));
        const uint32_t kit = CellUnsigned(CellByLabel(table, "KITID", row));
        if ((kit & kNoKit) == 0 || CellNumber(CellByLabel(table, "FALLEN", row)) != 0) continue;
        if (!rules.IsDualClassAllowed(creature.m_objectSpecifier.m_class, id, creature.GetKit())) continue;
        if (rules.GetAlignmentAllowed(id, creature.m_objectSpecifier.m_alignment, kNoKit) == 0) continue;
        if (!rules.IsClassAllowedForRace(id, creature.m_objectSpecifier.m_race)) continue;
        // Scores and minimums are compared slot by slot, so both have to run STR, DEX, CON, INT,
        // WIS, CHR. One score under its minimum drops the class; an equal score passes.
        uint8_t minimums[6] = {};
        rules.GetDualClassTargetMinimums(id, kNoKit, minimums);
        bool enough = true;
        for (int i = 0; i < 6; ++i) enough = enough && scores[i] >= minimums[i];
        if (!enough) continue;
        // This menu picks its descriptions by class id and not from DESCSTR, as UpdateClassTable
        // does; an id without one here gets -1.
        const int32_t desc = id == 1 ? 0xF00144 : id == 2 ? 0xF00143 : id == 3 ? 0xF00141 : id == 4 ? 0xF00147
                             : id == 11 ? 0xF00142 : id == 12 ? 0xF00145 : -1;
        AddEntry(list, id, CellNumber(CellByLabel(table, "MIXED", row)), desc);
    }
    UISetChargenList("class", list);
}

void CScreenCreateChar::UpdateKitTable(CGameSprite& creature) {
    const CVelGame* game = Game();
    if (game == nullptr) return;
    const CRuleBook& rules = game->GetRuleBook();
    const int classId = m_importedCharacter.m_nImportedSecondClass != 0 ? m_importedCharacter.m_nImportedSecondClass
                                                                        : creature.m_objectSpecifier.m_class;
    const CTextString classRow = rules.GetClassRowName(classId, kNoKit);
    const CTextString raceRow = CRuleBook::GetRaceRowName(creature.m_objectSpecifier.m_race);
    // The cell holds the name of another table, which lists the kit numbers for this race and
    // class.
    const CTextString name = rules.m_tabKitTable.GetAt(raceRow, classRow);
    // Reloaded only for a new name: the list stays loaded between runs.
    if (!SameNoCase(name, m_sKitListTableName)) {
        m_kitListTable.Load(name.c_str());
        m_sKitListTableName = name;
    }
    const CTextTable& kits = rules.m_tabKitList;
    const CTextString alignmentColumn = CRuleBook::GetAlignmentColumnName(creature.m_objectSpecifier.m_alignment);
    const uint32_t ownKit = creature.GetKit();
    UIChargenList list;
    bool checkAlignment = false;
    for (int i = 0; i < m_kitListTable.GetRowCount(); ++i) {
        const uint32_t k = CellUnsigned(m_kitListTable.GetAtIndex(0, i));
        // The kit number is also its row in m_tabKitList. The cap keeps a large unsigned value
        // from turning negative as an int.
        const int row = int(std::min<uint32_t>(k, INT16_MAX));
        int32_t name = 0, desc = 0;
        // Number 0 stands for the plain class without a kit, so its texts come from the class
        // table.
        if (k == 0) {
            name = CellNumber(rules.m_tabCLASTEXT.GetAt("MIXED", classRow));
            desc = CellNumber(rules.m_tabCLASTEXT.GetAt("DESCSTR", classRow));
        } else {
            name = CellNumber(kits.GetAtIndex(1, row));
            desc = CellNumber(kits.GetAtIndex(3, row));
        }
        const CTextString kitRow = k == 0 ? classRow : kits.GetAtIndex(0, row);
        int32_t allowed = 1;
        // Alignment filters the kits only at the skills step, and entry 0 is exempt from it; the
        // race filter below applies at every step.
        if (m_nCurrentStep == kStepSkills) {
            allowed = CellNumber(rules.m_tabAlignmnt.GetAt(alignmentColumn, kits.GetAtIndex(0, row)));
            checkAlignment = true;
        }
        if (CellNumber(rules.m_tabCLSRCREQ.GetAt(raceRow, kitRow)) == 0) continue;
        if (checkAlignment && k > 0 && allowed == 0) continue;
        AddEntry(list, double(k), name, desc);
        // The size just after adding is the entry's position counted from 1, so a match on the
        // fourth entry sets 4. The creature's kit carries the kNoKit bits, hence the OR before
        // comparing. Without a match the script value isn't written.
        if (ownKit == (k | kNoKit)) UISetScriptReal("currentChargenKit", list.Size());
    }
    m_nKitCount = list.Size();
    UISetChargenList("kit", list);
}

void CScreenCreateChar::UpdateAlignmentTable(CGameSprite& creature) {
    const CVelGame* game = Game();
    if (game == nullptr) return;
    UIChargenList list;
    for (const SAlignmentText& a : kAlignments)
        if (game->GetRuleBook().GetAlignmentAllowed(creature.m_objectSpecifier.m_class, a.m_nCode, creature.GetKit()) != 0)
            AddEntry(list, a.m_nCode, a.m_nName, a.m_nDesc);
    UISetChargenList("alignment", list);
}

void CScreenCreateChar::UpdateHatedRaceTable() {
    const CVelGame* game = Game();
    if (game == nullptr) return;
    const CTextTable& table = game->GetRuleBook().m_tabHateRace;
    UIChargenList list;
    // Column 1 holds the id, narrowed to a byte, column 0 the name and column 2 the description.
    // The count comes from a member and not from the table, so it has to fit the table's rows.
    for (int i = 0; i < m_nHatedRaceCount; ++i)
        AddEntry(list, uint8_t(CellNumber(table.GetAtIndex(1, i))), CellNumber(table.GetAtIndex(0, i)),
                 CellNumber(table.GetAtIndex(2, i)));
    UISetChargenList("hatedRace", list);
}

// Builds two lists, the weapon proficiencies and the thief skills, and sends the points left for
// each. On the dual class step the new class stands in for the second component, and the listed
// values come from the secondary proficiency points.
void CScreenCreateChar::UpdateProficiencyTable(CGameSprite& creature) {
    const CVelGame* game = Game();
    if (game == nullptr) return;
    const CRuleBook& rules = game->GetRuleBook();
    UISetChargenNumber("extraProficiencySlots", m_nProficiencyPoints);
    const CObjectSpecifier& specifier = creature.m_objectSpecifier;
    int first = 0, second = 0;
    specifier.GetClassComponents(first, second);
    const bool dualStep = m_nCurrentStep == kStepDualClassProficiencies;
    if (dualStep) second = m_nDualClassNewClass;
    const bool dual = specifier.HasClass(second);
    const int classId = specifier.m_class;
    const uint32_t kit = creature.GetKit();
    const int rangerClass = m_importedCharacter.m_nImportedSecondClass != 0 ? m_importedCharacter.m_nImportedSecondClass
                                                                            : classId;
    UIChargenList list;
    for (int row = 8; row < rules.m_tabWeapProf.GetRowCount(); ++row) {
        const int32_t id = rules.GetProficiencyId(row);
        auto maximum = [&](int a, int b, bool d) { return rules.GetMaxProficiencyPoints(classId, a, b, d, id, kit); };
        // A maximum of 0 keeps the proficiency off the list. On the dual class step the new class
        // goes first in the arguments.
        const int32_t listed = dualStep ? maximum(second, first, false) : maximum(first, second, dual);
        if (listed == 0) continue;
        // For a character with class 3, that class alone, without a kit, must also allow the
        // proficiency, so a more generous other class can't bring it in. Class 11 is handled the
        // same way below.
        if ((first == 3 || second == 3) && rules.GetMaxProficiencyPoints(3, 3, 3, false, id, kNoKit) == 0) continue;
        if ((first == 11 || second == 11) && rules.GetMaxProficiencyPoints(11, 11, 11, false, id, kNoKit) == 0) continue;
        int32_t max = maximum(first, second, false);
        int32_t value = dualStep ? creature.GetProficiencySecondary(id) : creature.GetProficiency(id);
        // When this applies, the larger of two answers counts: 2 without the flag and 3 with it
        // give 3. Only otherwise does the dual class step take the maximum with the new class
        // first.
        if (first != second && dual) max = std::max(max, maximum(first, second, true));
        else if (dualStep) max = maximum(second, first, false);
        int32_t min = 0;
        // For class ids 12 and 18, proficiency 114 has a floor of 2: a value of 0 is listed as 2,
        // one of 3 stays 3. Only the list entry is raised, not the creature's points.
        if (id == 114 && (rangerClass == 12 || rangerClass == 18)) {
            min = 2;
            value = std::max(value, 2);
        }
        const int32_t desc = rules.GetProficiencyLevelTexts(id);
        list.Add();
        list.Number("id", id);
        list.Number("name", rules.GetProficiencyNameStrref(id));
        list.Number("desc", desc);
        list.Number("value", value);
        list.Number("max", max);
        list.Number("min", min);
    }
    UISetChargenList("proficiency", list);
    UISetChargenNumber("extraSkillPoints", m_nThiefSkillPoints);

    // The position in these arrays is the id sent to the script, so reordering them changes the
    // ids: 0 is MOVE_SILENTLY in mode 3 and PICK_POCKETS otherwise.
    static const char* const kSkillsMode3[] = {"MOVE_SILENTLY", "FIND_TRAPS", "PICK_POCKETS", "OPEN_LOCKS"};
    static const char* const kSkills[] = {"PICK_POCKETS",    "OPEN_LOCKS",      "FIND_TRAPS", "MOVE_SILENTLY",
                                          "HIDE_IN_SHADOWS", "DETECT_ILLUSION", "SET_TRAPS",  "STEALTH"};
    const CCreatureBaseStats& s = creature.m_storedStats;
    // STEALTH shares its field with MOVE_SILENTLY. A key that matches no test falls through to the
    // last return, which is how SET_TRAPS is answered.
    auto stored = [&s](const char* key) -> int32_t {
        const std::string k = key;
        if (k == "PICK_POCKETS") return s.m_nPickPockets;
        if (k == "OPEN_LOCKS") return s.m_nLockPicking;
        if (k == "FIND_TRAPS") return s.m_nFindTraps;
        if (k == "MOVE_SILENTLY" || k == "STEALTH") return s.m_nMoveSilently;
        if (k == "HIDE_IN_SHADOWS") return s.m_nHideInShadows;
        if (k == "DETECT_ILLUSION") return s.m_nDetectIllusion;
        return s.m_nSetTraps;
    };
    const bool mode3 = g_nEngineMode == 3;
    const int count = mode3 ? 4 : 8;
    UIChargenList skills;
    for (int j = 0; j < count; ++j) {
        const char* key = mode3 ? kSkillsMode3[j] : kSkills[j];
        // A skipped skill leaves a gap in the ids, because j still counts on.
        if (rules.GetThiefSkillClassBonus(creature, CTextString(key), uint8_t(m_nDualClassNewClass)) == 0) continue;
        skills.Add();
        skills.Number("id", j);
        skills.Number("value", stored(key));
        skills.Number("name", -1);
        skills.Number("description", -1);
    }
    UISetChargenList("thief_skill", skills);
    UISetChargenBoolean("levelingUp", m_nCurrentStep == kStepLevelUp);
    if (m_nCurrentStep == kStepLevelUp) UpdateLevelUpTexts(creature);
}

// ---- the memorize steps ----

namespace {

// Priest and wizard records share one numbering with the priest levels first: priest level 3 is
// index 2, and wizard level 1 is index kPriestLevels. A level out of range or a missing record
// counts as 0 slots.
int32_t MemorizationCount(const CGameSprite& creature, bool priest, int level) {
    if (level < 1 || level > (priest ? CGameSprite::kPriestLevels : CGameSprite::kWizardLevels)) return 0;
    const int index = priest ? level - 1 : CGameSprite::kPriestLevels + level - 1;
    const CCreatureSpellSlots* record = creature.GetMemorizationRecord(index);
    return record != nullptr ? record->m_maxSlots : 0;
}

// The count isn't part of the title: it goes into the text token "number", which
// UpdateChooseSpellsTable also writes.
void SetMemorizeTitle(int32_t kindText, int level, int32_t count) {
    CTextString title;
    title.Format("%s: %s %d", FetchString(kindText).c_str(), FetchString(0xF002A1).c_str(), level);
    UISetChargenText("title", title.c_str());
    if (g_pVastelHollin == nullptr) return;
    char text[16];
    std::snprintf(text, sizeof text, "%d", count);
    g_pVastelHollin->GetStringTable().GetTokens().GetOrAdd("number") = CTextString(text);
}

// The known spells of the level as memorize entries.
int FillMemorizeList(CGameSprite& creature, bool priest, int level) {
    UISetChargenNumber("currentSpellLevelChoice", level);
    UIChargenList list;
    const int levels = priest ? CGameSprite::kPriestLevels : CGameSprite::kWizardLevels;
    // A level out of range still sends a list, an empty one, so the entries of an earlier level
    // don't linger.
    if (level >= 1 && level <= levels) {
        const CPointerList& known = priest ? creature.m_knownPriestSpells[level - 1] : creature.m_knownWizardSpells[level - 1];
        for (CPointerList::Position p = known.GetHeadPosition(); p != nullptr;) {
            const auto* spell = static_cast<const CCreatureSpell*>(known.GetNext(p));
            list.Add();
            list.Text("key", spell->m_resRef.GetText().c_str());
            list.Boolean("enabled", false);
            list.Number("count", 0);
        }
    }
    UISetChargenList("choose_spell", list);
    return list.Size();
}

}  // namespace

// Has to run before UpdateMemorizeMageTable, which lowers the slot count set here. Each call also
// starts the specialist count again from 0.
void CScreenCreateChar::SetMageMemorizeTitle(CGameSprite& creature) {
    m_nSpellsToChoose = MemorizationCount(creature, false, m_nSpellLevel);
    SetMemorizeTitle(0xF00505, m_nSpellLevel, m_nSpellsToChoose);
    m_nSpecialistSpellsMemorized = 0;
}

void CScreenCreateChar::SetPriestMemorizeTitle(CGameSprite& creature) {
    m_nSpellsToChoose = MemorizationCount(creature, true, m_nSpellLevel);
    SetMemorizeTitle(0xF00506, m_nSpellLevel, m_nSpellsToChoose);
}

void CScreenCreateChar::UpdateMemorizeMageTable(CGameSprite& creature) {
    const int entries = FillMemorizeList(creature, false, m_nSpellLevel);
    // Three slots with two known spells leave 2 to choose. The priest version below would keep all
    // 3, as it clears the count only when nothing is known.
    m_nSpellsToChoose = std::min(m_nSpellsToChoose, entries);
    UISetChargenNumber("extraSpells", m_nSpellsToChoose);
}

void CScreenCreateChar::UpdateMemorizePriestTable(CGameSprite& creature) {
    // Slots of a level without a known prayer can never be spent: Done would stay greyed for good.
    if (FillMemorizeList(creature, true, m_nSpellLevel) == 0) m_nSpellsToChoose = 0;
    UISetChargenNumber("extraSpells", m_nSpellsToChoose);
}

// Offers those spells of the current level's book that kit, class and alignment allow, and marks
// the ones already known. Class 21 reads the priest book, every other class the wizard book.
void CScreenCreateChar::UpdateChooseSpellsTable(CGameSprite& creature) {
    const int classId = creature.m_objectSpecifier.m_class;
    const bool priest = classId == 21;
    const std::vector<UISpellBookEntry> entries = UIGetSpellBookLevel(priest, m_nSpellLevel);
    UISetChargenNumber("currentSpellLevelChoice", m_nSpellLevel);
    uint32_t kitMask = creature.GetKitUsabilityMask();
    // Bit 31 and bits 5 to 13 are the ones that let a mask stand. A mask without any of them, and
    // that of class 19 in any case, is replaced by kNoKit.
    if ((kitMask & 0x80003FE0u) == 0 || classId == 19) kitMask = kNoKit;
    const bool bard = creature.m_objectSpecifier.HasClass(5);
    const int levels = priest ? CGameSprite::kPriestLevels : CGameSprite::kWizardLevels;
    UIChargenList list;
    for (const UISpellBookEntry& entry : entries) {
        if (entry.m_bHidden) continue;
        const CResourceName name(entry.m_resRef.c_str());
        CSpellFileRef spell(name);
        const uint32_t exclusion = spell.GetExclusionFlags();
        spell.Release();
        // A priest spell falls out on bit 31 or on alignment. A wizard spell falls out on any
        // shared bit: mask 0x40 drops a spell with 0x40 and keeps one with only 0x80. A character
        // with class 5 also loses the 0x4000 spells.
        const bool listed = priest ? (exclusion & 0x80000000u) == 0 &&
                                         CRuleBook::IsAlignmentUsable(exclusion, creature.m_objectSpecifier.m_alignment)
                                   : (kitMask & exclusion) == 0 && !(bard && (exclusion & 0x4000) != 0);
        if (!listed) continue;
        bool known = false;
        // Keeps level - 1 inside the arrays of known spells; outside the range each entry counts
        // as not known.
        if (m_nSpellLevel >= 1 && m_nSpellLevel <= levels) {
            const CPointerList& knownList =
                priest ? creature.m_knownPriestSpells[m_nSpellLevel - 1] : creature.m_knownWizardSpells[m_nSpellLevel - 1];
            for (CPointerList::Position p = knownList.GetHeadPosition(); p != nullptr && !known;)
                known = static_cast<const CCreatureSpell*>(knownList.GetNext(p))->m_resRef == name;
        }
        list.Add();
        list.Text("key", entry.m_key.c_str());
        list.Boolean("enabled", false);
        list.Boolean("known", known);
    }
    UISetChargenList("choose_spell", list);
    UISetChargenNumber("extraSpells", m_nSpellsToChoose);
    if (g_pVastelHollin != nullptr) {
        char text[16];
        std::snprintf(text, sizeof text, "%d", m_nSpellsToChoose);
        g_pVastelHollin->GetStringTable().GetTokens().GetOrAdd("number") = CTextString(text);
    }
    UISetChargenText("title", priest ? "PRIEST_SCROLL_TITLE" : "MAGE_BOOK_LABEL");
    const int32_t help = m_nEngineState == kStateEdit ? 0xF00533 : priest ? 0xF00532 : 0xF00531;
    UISetChargenText("helpText", FetchString(help).c_str());
    // A script that does not compile is only logged, quietly.
    if (m_nEngineState != kStateEdit) UIRunScriptText("autopickMageSpells()", true);
    // Changes only a count of 0, to 1 on levels 1 to 9; on other levels it stays 0.
    if (m_nSpecialistSpellsChosen == 0) m_nSpecialistSpellsChosen = m_nSpellLevel >= 1 && m_nSpellLevel <= 9 ? 1 : 0;
}
