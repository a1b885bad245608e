// Attack rolls, saving throws, proficiencies, weapon styles, thieving skills, lore and the tables of
// new characters.
#include <gtest/gtest.h>

#include "core/app/engine_mode.h"
#include "core/types/random.h"
#include "rules/creature_fixture.h"
#include "rules/rules_fixture.h"

namespace {

using test::RegisteredCreature;
using test::RulesTest;

// Checks the rule book's combat, skill and character-creation queries against small tables written
// inside each test. A test registers its tables by name, default cell, column labels and rows,
// then calls Build, and queries the returned CRuleBook with creatures whose class, race, kit and
// levels it sets. The cell values are chosen so that the answer shows which row, column or
// fallback was used. Some answers also depend on state outside the tables, namely the global
// engine mode, the random seed and the fixture's game and string objects.
class CombatRulesTest : public RulesTest {};

// Lower values win here. Each class reads its own THAC0 row at its own level, the smallest result
// is kept, and the clasTHAC bonus for the class combination or kit is added afterwards.
TEST_F(CombatRulesTest, Thac0TakesTheBestClassAndTheKitBonus) {
    Table("THAC0", "20", "1 5 9", {"FIGHTER 20 16 12", "THIEF 20 18 16", "MAGE 20 19 18"});
    Table("clasTHAC", "0", "FIGHTER_THIEF KENSAI", {"BONUS 1 -3"});
    const CRuleBook& rules = Build();
    RegisteredCreature fighterThief(9), kensai(2);
    fighterThief.Levels(5, 9);
    EXPECT_EQ(rules.GetThac0(fighterThief.Spec(), fighterThief.Stats()), 17);  // min(16, 16) + 1
    kensai.Levels(9);
    kensai.creature.SetKit(0x4);
    // The fighter row at level 9 gives 12, and the KENSAI bonus of -3 brings it to 9. The kit has
    // to be set first, since the bonus is found through it.
    EXPECT_EQ(rules.GetThac0(kensai.Spec(), kensai.Stats()), 9);
    kensai.Levels(1);
    kensai.Stats().m_nLevel1 = 1;
    // The per-class query returns the bare table value: 20 at level 1, although the kit that gives
    // -3 is still set on the creature.
    EXPECT_EQ(rules.GetClassThac0(2, 2, kensai.Stats()), 20);
    CGameSprite unregistered;  // not found by id: no bonus
    unregistered.m_objectSpecifier.m_class = 2;
    unregistered.GetActiveStats().m_nLevel1 = 9;
    EXPECT_EQ(rules.GetThac0(unregistered.m_objectSpecifier, unregistered.GetActiveStats()), 12);
    RegisteredCreature dual(9);  // a former fighter 9 now thief 5: the fighter does not count yet
    dual.MakeDual(0x8);
    dual.Levels(9, 5);
    // Thief level 5 reads 18. Had the inactive fighter level 9 counted, its 12 would have won. The
    // FIGHTER_THIEF bonus of 1 still applies to the dual-classed creature.
    EXPECT_EQ(rules.GetThac0(dual.Spec(), dual.Stats()), 18 + 1);
}

// The class picks the base table and the level its column. For gnomes and dwarves a second table,
// whose column is the number passed as third argument, is then subtracted.
TEST_F(CombatRulesTest, SavingThrowsByClassTableAndRace) {
    Table("SaveWar", "20", "1 2", {"DEATH 14 13"});
    Table("SaveWiz", "20", "1 2 3", {"DEATH 12 11 1"});
    Table("SaveCnG", "0", "16 17", {"DEATH 2 3"});
    Table("SaveCnDH", "0", "16 17", {"DEATH 4 5"});
    const CRuleBook& rules = Build();
    RegisteredCreature paladin(6), gnome(1, 6), dwarf(2, 4), low(1, 6);
    paladin.Levels(1);
    EXPECT_EQ(rules.GetSavingThrow(paladin.Spec(), paladin.Stats(), 16, "DEATH"), 12);  // warrior minus 2
    gnome.Levels(2);
    // Mage level 2 reads 11, and the gnome table under 17 takes off 3, leaving 8.
    EXPECT_EQ(rules.GetSavingThrow(gnome.Spec(), gnome.Stats(), 17, "DEATH"), 8);
    dwarf.Levels(1);
    // The warrior table gives 14 at level 1, and the dwarf table under 16 takes off 4.
    EXPECT_EQ(rules.GetSavingThrow(dwarf.Spec(), dwarf.Stats(), 16, "DEATH"), 10);
    low.Levels(3);
    EXPECT_EQ(rules.GetSavingThrow(low.Spec(), low.Stats(), 16, "DEATH"), 0);  // 1 - 2, never below 0
}

// Each THIEF cell equals its own column label, and each ASSASIN cell is that label plus 100, so a
// result tells directly which row and which column were read.
TEST_F(CombatRulesTest, ClassLevelTablesReadTheirLimitedColumns) {
    std::string columns, thief = "THIEF", assassin = "ASSASIN";
    for (int level = 1; level <= 20; ++level) {
        columns += " " + std::to_string(level);
        thief += " " + std::to_string(level);
        assassin += " " + std::to_string(100 + level);
    }
    Table("Backstab", "0", columns, {thief, assassin});
    Table("SneakAtt", "0", columns, {thief});
    Table("CrippStr", "0", columns, {thief});
    const CRuleBook& rules = Build();
    RegisteredCreature t(4);
    t.Levels(17);
    // Level 17 answers 13 because the backstab lookup goes no further than column 13. The two
    // queries below have no such stop at this level and answer 17.
    EXPECT_EQ(rules.GetBackstabMultiplier(t.Spec(), t.Stats(), 0x4000), 13);
    EXPECT_EQ(rules.GetSneakAttackDice(t.Spec(), t.Stats(), 0x4000), 17);
    EXPECT_EQ(rules.GetCripplingStrikeValue(t.Spec(), t.Stats(), 0x4000), 17);
    EXPECT_EQ(rules.GetBackstabMultiplier(t.Spec(), t.Stats(), 0x40000), 113);  // the kit's row
    RegisteredCreature mageThief(13);  // components without the kit
    mageThief.Levels(3, 6);
    // Only the thief half, level 6, is used. The assassin kit value is passed in but does not
    // select the ASSASIN row for a mage/thief; that would have given 106.
    EXPECT_EQ(rules.GetBackstabMultiplier(mageThief.Spec(), mageThief.Stats(), 0x40000), 6);
}

// Covers attacks per round from weapon skill, the cap on points in one proficiency, and the slots
// gained between two levels.
TEST_F(CombatRulesTest, ProficiencyAttacksAndSlots) {
    Table("CLSWPBON", "1", "GETS_PROF_APR UNARMED_DIVISOR ZERO_SKILL_THAC0", {"MAGE 0 4 -5", "THIEF 0 3 -3", "FIGHTER 1 2 -2"});
    // Rows are proficiency points and columns are levels, so a level 3 fighter with 2 points reads
    // the last cell of the last row, 7.
    Table("WSPATCK", "0", "1 2 3", {"0 1 1 1", "1 2 3 4", "2 5 6 7"});
    Table("Profs", "0", "FIRST_LEVEL RATE OTHER_LEVELS", {"FIGHTER 4 3 0", "MAGE 1 6 0", "FIGHTER_THIEF 3 4 0"});
    Table("ProfsMax", "0", "FIRST_LEVEL RATE OTHER_LEVELS 5 9 13", {"FIGHTER 2 0 3 4 5 6"});
    const CRuleBook& rules = Build();
    EXPECT_FALSE(rules.GetsProficiencyAttacks(1, 0x4000));
    EXPECT_TRUE(rules.GetsProficiencyAttacks(19, 0x4000));  // no row: the default "1"
    EXPECT_EQ(rules.GetUnarmedDivisor(4, 0), 3);
    EXPECT_EQ(rules.GetZeroSkillThac0(1, 0), -5);
    RegisteredCreature fighter(2), dual(13);
    fighter.Levels(3);
    EXPECT_EQ(rules.GetProficiencyAttacksPerRound(fighter.Spec(), fighter.Stats(), 2), 7);
    dual.MakeDual(0x40);  // a thief become mage: neither class gets proficiency attacks
    dual.Levels(7, 5);
    EXPECT_EQ(rules.GetProficiencyAttacksPerRound(dual.Spec(), dual.Stats(), 2), 0);

    // The cap for level 1 and below is FIRST_LEVEL, then OTHER_LEVELS until the first numbered
    // column is reached. From there the highest column not above the level holds: levels 5 to 8
    // give 4, 9 to 12 give 5, and 13 upwards 6.
    struct SCase {
        int level;
        int32_t max;
    } perLevel[] = {{0, 2}, {1, 2}, {2, 3}, {5, 4}, {8, 4}, {9, 5}, {12, 5}, {13, 6}, {20, 6}};
    for (const SCase& c : perLevel) EXPECT_EQ(rules.GetMaxProficiencyPerLevel(c.level, 2), c.max) << c.level;

    // Going from level 0 to 1 grants the FIRST_LEVEL amount, 4.
    EXPECT_EQ(rules.GetProficiencySlotsBetween(2, 0, 1), 4u);
    // Later slots are the difference of two whole divisions by RATE: 7 / 3 = 2 less 2 / 3 = 0.
    // Dividing the level difference instead, 5 / 3, would give 1.
    EXPECT_EQ(rules.GetProficiencySlotsBetween(2, 2, 7), 2u - 0u);
    // Profs has no THIEF row, so the rate falls back to the default 0. That must yield no slots
    // rather than a division by zero.
    EXPECT_EQ(rules.GetProficiencySlotsBetween(4, 2, 7), 0u);  // no rate
    RegisteredCreature oldFt(9), newFt(9);
    oldFt.Levels(2, 2);
    newFt.Levels(8, 3);  // fighter levels of the multi-class row
    // With the multi-class rate of 4, fighter levels 2 to 8 give 8 / 4 - 2 / 4 = 2. Thief levels 2
    // to 3 would have given none.
    EXPECT_EQ(rules.GetProficiencySlots(newFt.Spec(), oldFt.Stats(), newFt.Stats(), false), 2u);
    RegisteredCreature oldTriple(2), newTriple(2);
    newTriple.Stats().m_bTripleClass = 1;
    newTriple.Levels(1);
    // With the triple-class flag set the answer is 3, not the 4 that the plain FIGHTER row holds
    // for a first level.
    EXPECT_EQ(rules.GetProficiencySlots(newTriple.Spec(), oldTriple.Stats(), newTriple.Stats(), false), 3u);
}

// Covers proficiency lookups by id, the point caps per class, the style bonuses and the monk's
// weapons.
TEST_F(CombatRulesTest, ProficiencyNamesPointsAndStyles) {
    Table("WeapProf", "0", "ID NAME DESC MAGE FIGHTER CLERIC THIEF",
          {"LONGSWORD 89 1200 1300 0 5 1 2", "AXE 92 0 0 1 2 0 3"});
    Table("STYLBONU", "-9", "DAMAGE_RIGHT DAMAGE_LEFT THAC0_RIGHT THAC0_LEFT AC_BASE AC_MISSILE SPEED CRITICALROLL",
          {"TWOHANDED-2 1 0 2 0 0 0 -1 1"});
    Table("CLASWEAP", "*", "FIST DAGGER HAMMER AXE CLUB BOW NONE", {"MONK 1 2 3 4 5 6 7"});
    Table("MONKFIST", "*", "FIST", {"L1 MFIST1", "L2 MFIST2"});
    // These strings supply the dot tokens; the DOTS3 check below reads its token only after
    // GetProficiencyLevelTexts has been called.
    Strings({{0xF003BF, "."}, {0xF003C0, ".."}, {0xF003C1, "..."}, {0xF003C2, "...."}, {0xF003C3, "....."}});
    const CRuleBook& rules = Build();
    EXPECT_EQ(rules.GetProficiencyId(1), 92);
    EXPECT_EQ(rules.GetProficiencyNameStrref(89), 1200);
    // The row exists but its NAME cell is 0, which is reported as -1, the same answer as for an id
    // without a row.
    EXPECT_EQ(rules.GetProficiencyNameStrref(92), -1);
    EXPECT_EQ(rules.GetProficiencyNameStrref(7), -1);
    EXPECT_EQ(rules.GetProficiencyLevelTexts(89), 1300);
    EXPECT_STREQ(m_strings.GetTokens().GetOrAdd("DOTS3").c_str(), "...");
    EXPECT_EQ(rules.GetMaxProficiencyPoints(2, 2, 2, false, 89, 0x4000), 5);
    EXPECT_EQ(rules.GetMaxProficiencyPoints(7, 2, 1, false, 89, 0x4000), 5);  // the first class
    EXPECT_EQ(rules.GetMaxProficiencyPoints(13, 4, 1, true, 92, 0x4000), 0);  // no mage/thief column: z is 0

    int32_t values[8];
    // The filler 77 occurs in no table cell, so an output that was never written stays
    // recognisable.
    std::fill(values, values + 8, 77);
    // Style 111 with 2 points reads the TWOHANDED-2 row. A null output pointer is allowed and
    // skipped, which is why values[3] keeps its 77.
    rules.GetWeaponStyleBonuses(111, 2, &values[0], &values[1], &values[2], nullptr, &values[4], &values[5], &values[6],
                                &values[7]);
    EXPECT_EQ(values[0], 1);
    EXPECT_EQ(values[2], 2);
    EXPECT_EQ(values[3], 77);
    EXPECT_EQ(values[6], -1);
    // No row matches style 115, so all eight outputs are overwritten with the table default -9
    // instead of keeping their earlier contents.
    rules.GetWeaponStyleBonuses(115, 2, &values[0], &values[1], &values[2], &values[3], &values[4], &values[5], &values[6],
                                &values[7]);
    for (int32_t v : values) EXPECT_EQ(v, -9);
    struct {
        int id;
        int32_t value;
    } weapons[] = {{89, 1}, {92, 4}, {96, 2}, {97, 3}, {103, 6}, {115, 5}, {90, 7}};
    for (auto w : weapons) EXPECT_EQ(rules.GetClassWeaponValue("MONK", w.id), w.value) << w.id;
    EXPECT_STREQ(rules.GetMonkFist(2).GetText().c_str(), "MFIST2");
    EXPECT_STREQ(rules.GetMonkFist(0).GetText().c_str(), "*");  // out of range: the default
}

// The skill arrays follow the column order of SKillRac, so index 0 is PICK_POCKETS and index 3 is
// STEALTH.
TEST_F(CombatRulesTest, ThievingSkills) {
    Table("SKillRac", "0", "PICK_POCKETS OPEN_LOCKS FIND_TRAPS STEALTH HIDE_IN_SHADOWS DETECT_ILLUSION SET_TRAPS",
          {"HALFLING 5 10 5 -10 15 0 0"});
    Table("SkillDex", "0", "PICK_POCKETS OPEN_LOCKS FIND_TRAPS STEALTH HIDE_IN_SHADOWS DETECT_ILLUSION SET_TRAPS",
          {"18 10 15 5 10 10 0 0"});
    Table("thiefscl", "0", "THIEF FIGHTER", {"MOVE_SILENTLY 4 -2", "PICK_POCKETS -1 -5"});
    Table("thiefskl", "0", "START_POINTS LEVEL_POINTS", {"THIEF 40 20", "BARD 20 15"});
    Table("TRAPLIMT", "0", "LIMIT", {"THIEF 7", "FIGHTER 2"});
    Table("SkillBrd", "0", "PICK_POCKETS", {"3 300"});
    const CRuleBook& rules = Build();
    RegisteredCreature thief(4, 5);
    thief.Stats().m_nStats38[2] = 18;
    thief.Stats().m_nStats176[1] = 7;  // move silently, statistic 177
    int32_t skills[7];
    std::fill(skills, skills + 7, -99);
    rules.GetRaceThiefSkills(thief.Spec(), thief.Stats(), skills);
    // Each sum starts with race plus dexterity. Index 3 also takes the creature's own 7 and the
    // class bonus of 4. Index 0 adds 0 because the THIEF cell for PICK_POCKETS is negative.
    const int32_t expected[7] = {5 + 10 + 0, 10 + 15, 5 + 5, -10 + 10 + 7 + 4, 15 + 10, 0, 0};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(skills[i], expected[i]) << i;

    CGameSprite unregistered;
    std::fill(skills, skills + 7, -99);
    // A creature that can't be found by id leaves the caller's array untouched, so callers have to
    // initialise it themselves.
    rules.GetRaceThiefSkills(unregistered.m_objectSpecifier, unregistered.GetActiveStats(), skills);
    for (int32_t v : skills) EXPECT_EQ(v, -99);

    RegisteredCreature fighter(2, 5);
    int16_t values[7] = {5, 0, 0, 5, 0, 0, 0};
    rules.AddRaceThiefSkillBonuses(fighter.Spec(), fighter.Stats(), values);
    // 5 plus the halfling's 5; the FIGHTER cell of -5 is not subtracted.
    EXPECT_EQ(values[0], 10);
    EXPECT_EQ(values[3], 0);  // 5 - 10 - 2 held at 0
    EXPECT_EQ(rules.GetThiefSkillClassBonus(fighter.creature, "PICK_POCKETS", 0), 0);  // both negative
    EXPECT_EQ(rules.GetThiefSkillClassBonus(fighter.creature, "MOVE_SILENTLY", 4), 4);
    // A fighter has no row in thiefskl, yet the general query answers with the THIEF row's 40. The
    // class query below uses the creature's own class and gets the default 0.
    EXPECT_EQ(rules.GetThiefSkillStartPoints(fighter.creature), 40);
    EXPECT_EQ(rules.GetThiefSkillClassStartPoints(fighter.creature), 0);
    EXPECT_EQ(rules.GetThiefSkillLevelPoints(thief.creature), 20);
    EXPECT_EQ(rules.GetTrapLimit(thief.creature), 7);
    uint8_t byte = 0;
    rules.GetBardPickPockets(3, byte);
    // The result is stored in one byte, so 300 wraps to 44.
    EXPECT_EQ(byte, 300 & 0xFF);
    uint8_t mods[7] = {1, 2, 3, 4, 5, 6, 7};
    CRuleBook::ClearSkillModifiers(thief.creature, mods);
    for (uint8_t m : mods) EXPECT_EQ(m, 0);
}

// Lore is level times the class rate, with a ceiling and a choice of the better class for
// combinations.
TEST_F(CombatRulesTest, LoreIntelligenceAndIntoxication) {
    Table("Lore", "0", "RATE", {"BARD 3", "MAGE 3", "THIEF 1", "FIGHTER 1"});
    Table("LoreBon", "0", "VALUE", {"16 5", "18 10"});
    Table("INTMOD", "0", "A B C", {"0 1 2 3", "1 4 5 6", "2 7 8 9"});
    Table("IntoxCON", "0", "A B C", {"1 11 12 13"});
    const CRuleBook& rules = Build();
    RegisteredCreature bard(5), mage(1), mageThief(13);
    bard.Levels(25);
    EXPECT_EQ(rules.GetLoreValue(bard.Spec(), bard.Stats()), 75);
    // The kit's usability mask counts outside engine mode 3 only.
    const int mode = g_nEngineMode;
    g_nEngineMode = 1;
    bard.creature.SetKit(0x200000);
    // With this kit the bard's lore is halved and rounded down: 75 / 2 = 37.
    EXPECT_EQ(rules.GetLoreValue(bard.Spec(), bard.Stats()), 37);
    g_nEngineMode = mode;
    mage.Levels(100);
    // 100 levels at rate 3 make 300, which is cut to the ceiling of 250.
    EXPECT_EQ(rules.GetLoreValue(mage.Spec(), mage.Stats()), 250);
    mageThief.Levels(4, 20);
    // The larger class result is taken, not the sum: mage 4 * 3 = 12 against thief 20 * 1 = 20.
    EXPECT_EQ(rules.GetLoreValue(mageThief.Spec(), mageThief.Stats()), 20);
    // The bonuses of both scores are added: 5 for 16 and 10 for 18.
    EXPECT_EQ(rules.GetLoreBonus(16, 18), 15);
    mage.Stats().m_nStats38[0] = 2;
    g_nEngineMode = 3;
    // The engine mode selects the column: row 2 answers from its third cell in mode 3, but from
    // its second cell in mode 2.
    EXPECT_EQ(rules.GetIntModFirstValue(mage.Stats()), 9);
    g_nEngineMode = 2;
    EXPECT_EQ(rules.GetIntModFirstValue(mage.Stats()), 8);
    EXPECT_EQ(rules.GetIntModSecondValue(mage.Stats()), 9);
    mage.Stats().m_nStats38[0] = 40;
    // There is no row for 40, so the table default 0 comes back.
    EXPECT_EQ(rules.GetIntModFirstValue(mage.Stats()), 0);
    int32_t a = 0, b = 0, c = 0;
    rules.GetIntoxicationValues(1, a, b, c);
    EXPECT_EQ(a + b + c, 36);
}

// Covers the tables read when a character or game is started: gold, reputation, gear, colours,
// start places and dialog files.
TEST_F(CombatRulesTest, NewCharacterTables) {
    Table("StrtGold", "0", "SIDES ROLLS MODIFIER MULTIPLIER", {"FIGHTER 6 3 1 10"});
    Table("repstart", "0", "VALUE", {"L_G 12", "C_E 300"});
    Table("STWEAPON", "*", "WEAPON", {"FIGHTER BLADE01"});
    Table("FAMILIAR", "*", "FAMILIAR", {"L_G FAMPSD"});
    Table("CLASCOLR", "0", "FIGHTER", {"METAL 1", "MINOR_CLOTH 2", "MAIN_CLOTH 3", "LEATHER 4", "ARMOR 5"});
    Table("RACECOLR", "0", "ELF", {"SKIN 6", "HAIR 7"});
    Table("STARTARE", "*", "VALUE",
          {"START_AREA AR0100", "START_XPOS 300", "START_YPOS 400", "START_AREA_MP AR0200", "START_XPOS_MP 1",
           "START_YPOS_MP 2", "START_AREA_TUTORIAL AR0300", "START_XPOS_TUTORIAL 5", "START_YPOS_TUTORIAL 6"});
    Table("STARTPOS", "0", "1 2 3 4 5 6", {"START_XPOS 10 20 30 40 50 60", "START_YPOS 11 21 31 41 51 61",
                                            "START_XPOS_MP 7 0 0 0 0 0", "START_YPOS_TUTORIAL 0 0 0 0 0 99"});
    Table("KXJPARTY", "*", "CHAR", {"0 HERO", "1 SIDEKICK"});
    Table("PARTYAI", "*", "AI_SCRIPT", {"ALDREN DEFAI"});
    Table("INTERDIA", "*", "FILE 25FILE", {"ALDREN ALDI 25ALDI"});
    Table("PDIALOG", "*", "DREAM_SCRIPT_FILE JOIN_DIALOG_FILE POST_DIALOG_FILE 25DREAM_SCRIPT_FILE 25JOIN_DIALOG_FILE 25POST_DIALOG_FILE",
          {"ALDREN D J P 25D 25J 25P"});
    Table("ACHIEVEM", "*", "STEAM OTHER", {"FIRST ACH_FIRST X"});
    const CRuleBook& rules = Build();
    RegisteredCreature fighter(2, 2);
    // The fixed seed makes the 200 rolls the same on each run. They are checked by range and by
    // the multiplier of 10, not by exact values.
    EngineSeed(7);
    for (int i = 0; i < 200; ++i) {
        const int32_t gold = rules.RollStartingGold(fighter.creature);
        EXPECT_GE(gold, 60);
        EXPECT_LE(gold, 240);
        EXPECT_EQ(gold % 10, 0);
    }
    EXPECT_EQ(rules.GetStartingReputation(0x11), 12);
    // Reputation is returned as one byte, so the cell 300 comes out as 44.
    EXPECT_EQ(rules.GetStartingReputation(0x33), 300 & 0xFF);
    EXPECT_STREQ(rules.GetStartingWeapon(2).GetText().c_str(), "BLADE01");
    EXPECT_STREQ(rules.GetFamiliar(0x11).GetText().c_str(), "FAMPSD");
    rules.GetDefaultColors(fighter.creature);
    // Class and race colours are interleaved in the creature's order: metal, minor cloth, main
    // cloth, skin, leather, armor, hair. Skin and hair come from the ELF column, the others from
    // FIGHTER.
    const uint8_t colors[7] = {1, 2, 3, 6, 4, 5, 7};
    // The record too: a saved game rebuilds the look from it, and a character whose colours were
    // never changed on the colour step came back from a load in colour 0.
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(fighter.creature.m_colors[i], colors[i]) << i;
        EXPECT_EQ(fighter.creature.m_storedStats.m_colors[i], colors[i]) << i;
    }
    CResourceName area;
    int32_t x = 0, y = 0;
    rules.GetStartArea(area, x, y);
    EXPECT_STREQ(area.GetText().c_str(), "AR0100");
    EXPECT_EQ(x + y, 700);
    rules.GetMultiplayerStartArea(area, x, y);
    EXPECT_STREQ(area.GetText().c_str(), "AR0200");
    rules.GetTutorialStartArea(area, x, y);
    EXPECT_EQ(y, 6);
    // Position indexes count from 0 while the column labels count from 1, so index 0 reads column
    // 1 and index 5 below reads column 6.
    rules.GetStartPosition(0, x, y);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 11);
    rules.GetMultiplayerStartPosition(0, x, y);
    EXPECT_EQ(x, 7);
    rules.GetTutorialStartPosition(5, x, y);
    EXPECT_EQ(y, 99);
    EXPECT_STREQ(rules.GetPresetPartyMember(1).GetText().c_str(), "SIDEKICK");
    // The mixed-case script name must still find the row ALDREN.
    fighter.creature.m_scriptName = "Aldren";
    EXPECT_STREQ(rules.GetPartyAiScript(fighter.creature).c_str(), "DEFAI");
    EXPECT_STREQ(rules.GetInteractionDialogFile("ALDREN").c_str(), "ALDI");
    EXPECT_STREQ(rules.GetJoinDialogFile("ALDREN").c_str(), "J");
    // The flag is read at query time: the rule book is already built, yet the same names now
    // answer from the columns that start with 25.
    m_game.m_bExpansionActive = 1;
    EXPECT_STREQ(rules.GetInteractionDialogFile("ALDREN").c_str(), "25ALDI");
    EXPECT_STREQ(rules.GetDreamScriptFile("ALDREN").c_str(), "25D");
    EXPECT_STREQ(rules.GetPostDialogFile("ALDREN").c_str(), "25P");
    EXPECT_STREQ(rules.GetAchievementCell("FIRST").c_str(), "ACH_FIRST");
}

}  // namespace
