// Experience, levels, hit points and level-up abilities.
#include <gtest/gtest.h>

#include "core/app/engine_mode.h"
#include "core/types/random.h"
#include "rules/creature_fixture.h"
#include "rules/creature_stats.h"
#include "rules/rules_fixture.h"

namespace {

using test::RegisteredCreature;
using test::RulesTest;

// Checks how the rule book turns class tables into experience thresholds, levels, hit points and
// level-up abilities. A test first installs small tables with Table, then calls Build, and asks
// the resulting rules about creatures whose class, levels and experience it has set by hand. The
// creature's Spec() says which classes it has and Stats() holds its levels, so before and after
// states are passed as two sets of statistics. HitPointTest adds dice tables to the same base. The
// engine mode is a global that is changed between calls on one rule book, so it counts at the
// moment of the call.
class LevelRulesTest : public RulesTest {
protected:
    void InstallExperience() {
        // Table takes the table's name, the value of a missing cell, the column headings and the
        // rows, each starting with its row name. The headings jump from 5 to 20, which leaves
        // levels 6 to 19 on the default.
        Table("XPLevel", "0", "1 2 3 4 5 20",
              {"FIGHTER 0 2000 4000 8000 16000 3000000", "MAGE 0 2500 5000 10000 20000 3000000",
               "THIEF 0 1250 2500 5000 10000 2200000", "CLERIC 0 1500 3000 6000 12000 2000000"});
        // Above 20 the gap is added once per further level to the level-20 figure: a fighter at 23
        // needs 3000000 + 3 * 250000 = 3750000.
        Table("lvl21pls", "0", "XPGAP", {"FIGHTER 250000", "MAGE 375000"});
    }
};

TEST_F(LevelRulesTest, ExperienceForLevelsUpToAndBeyondTwenty) {
    InstallExperience();
    const CRuleBook& rules = Build();
    struct SCase {
        int classId;
        int level;
        int32_t experience;
    } cases[] = {
        {2, 2, 2000}, {2, 20, 3000000}, {2, 23, 3750000}, {1, 21, 3375000},
        {4, 22, 2200000},  // no gap row: the cell's default 0 per level
        {7, 2, 0},         // multi-class ids have no row of their own here
        {2, 6, 0},         // a missing column gives the default
    };
    for (const SCase& c : cases)
        EXPECT_EQ(rules.GetExperienceForLevel(c.classId, uint8_t(c.level)), c.experience) << c.classId << " " << c.level;
}

TEST_F(LevelRulesTest, LevelsRiseWithExperienceAndNeverFall) {
    InstallExperience();
    const CRuleBook& rules = Build();
    {
        RegisteredCreature fighter(2);
        fighter.Levels(1);
        // 4500 lies between the fighter's 4000 for level 3 and 8000 for level 4.
        fighter.Stats().m_nExperience = 4500;
        rules.SetLevelsFromExperience(fighter.Spec(), fighter.Stats());
        EXPECT_EQ(fighter.Stats().m_nLevel1, 3);
        fighter.Levels(4);  // above what the experience allows: kept
        rules.SetLevelsFromExperience(fighter.Spec(), fighter.Stats());
        EXPECT_EQ(fighter.Stats().m_nLevel1, 4);
    }
    {
        RegisteredCreature fighterThief(9);  // each class gets half
        // Half of 5000 is 2500: short of the fighter's 4000 for level 3, but exactly the thief's
        // threshold for level 3, so reaching a threshold is enough.
        fighterThief.Levels(1, 1);
        fighterThief.Stats().m_nExperience = 5000;
        rules.SetLevelsFromExperience(fighterThief.Spec(), fighterThief.Stats());
        EXPECT_EQ(fighterThief.Stats().m_nLevel1, 2);  // fighter 2500
        EXPECT_EQ(fighterThief.Stats().m_nLevel2, 3);  // thief 2500
    }
    {
        RegisteredCreature dual(7);  // once a fighter, now a mage: only the mage rises
        dual.MakeDual(0x8);
        dual.Levels(3, 1);
        // A dual-classed creature does not split its experience. The full 6000 passes the mage's
        // 5000 for level 3; half of it, 3000, would stop at level 2.
        dual.Stats().m_nExperience = 6000;
        rules.SetLevelsFromExperience(dual.Spec(), dual.Stats());
        EXPECT_EQ(dual.Stats().m_nLevel1, 3);
        EXPECT_EQ(dual.Stats().m_nLevel2, 3);
    }
}

TEST_F(LevelRulesTest, LevelTwoHundredFiftyFourIsTheLast) {
    // With a single column and no gap table, the higher levels cost the default 0, so experience
    // never stops the climb and the fixed last level has to.
    Table("XPLevel", "0", "1", {"FIGHTER 0"});
    const CRuleBook& rules = Build();
    RegisteredCreature fighter(2);
    fighter.Levels(250);
    fighter.Stats().m_nExperience = 0xFFFFFFF;
    rules.SetLevelsFromExperience(fighter.Spec(), fighter.Stats());
    EXPECT_EQ(fighter.Stats().m_nLevel1, 254);
}

TEST_F(LevelRulesTest, ExperienceCapIsTheSmallerOfTableAndGlobal) {
    Table("xpcap", "0", "VALUE", {"FIGHTER 90000", "MAGE 500000"});
    const CRuleBook& rules = Build();
    RegisteredCreature fighter(2), mage(1), none(0);
    EXPECT_EQ(rules.GetExperienceCap(fighter.Spec()), 90000);
    // The table would allow the mage 500000, so the lower general cap wins; the fighter's 90000 is
    // already below it.
    EXPECT_EQ(rules.GetExperienceCap(mage.Spec()), 161000);
    // A class without a row gives -1, not the table's default 0, which keeps "no cap found" apart
    // from a cap of zero.
    EXPECT_EQ(rules.GetExperienceCap(none.Spec()), -1);
}

TEST_F(LevelRulesTest, ConstitutionBonusesByClassKindAndMode) {
    Table("HPCONBon", "0", "WARRIOR OTHER MIN_ROLL STARTING_HP EXTRA",
          {"16 2 2 0 10 7", "17 3 2 0 11 8", "18 4 2 0 12 9", "19 5 2 3 13 10"});
    Table("XPLevel", "0", "1", {"FIGHTER 0"});
    const CRuleBook& rules = Build();
    int32_t bonus = 0, minimum = 0;
    // Class 12 reads the WARRIOR column and class 13 below the OTHER column of the same row 19.
    // The minimum comes from MIN_ROLL, here 3.
    rules.GetConHitPointBonus(12, 19, bonus, minimum);
    EXPECT_EQ(bonus, 5);
    EXPECT_EQ(minimum, 3);
    rules.GetConHitPointBonus(13, 19, bonus, minimum);
    EXPECT_EQ(bonus, 2);
    EXPECT_EQ(rules.GetConHitPointCell4(2), 8);  // by row index: constitution 2 reads the second row
    // Index 17 lies far past the four rows, so the default comes back although a row named 17
    // exists.
    EXPECT_EQ(rules.GetConHitPointCell4(17), 0);

    RegisteredCreature fighterMage(7);  // fighter 12, mage 12: bonus of the class id (warrior) 4
    fighterMage.Levels(12, 12);
    g_nEngineMode = 3;
    EXPECT_EQ(rules.GetConHitPointTotal(fighterMage.Spec(), fighterMage.Stats(), 18), 24 * 4 / 2);
    g_nEngineMode = 1;  // the levels count up to 9 each
    // Each class is cut from 12 to 9 before adding, so 18 levels at 4 give 72, halved to 36 for
    // the two classes.
    EXPECT_EQ(rules.GetConHitPointTotal(fighterMage.Spec(), fighterMage.Stats(), 18), 18 * 4 / 2);

    RegisteredCreature dual(7);  // former fighter 5, mage 7 (uses the fighter again)
    dual.MakeDual(0x8);
    dual.Levels(5, 7);
    g_nEngineMode = 3;
    // The five former levels earn the warrior's 4 each, and the mage levels above five earn the
    // other classes' 2: 20 + 4 = 24.
    EXPECT_EQ(rules.GetConHitPointTotal(dual.Spec(), dual.Stats(), 18), 4 * 5 + (7 - 5) * 2);
    dual.Levels(9, 7);  // not yet back to the fighter: only the former levels
    EXPECT_EQ(rules.GetConHitPointTotal(dual.Spec(), dual.Stats(), 18), 4 * 9);
    g_nEngineMode = 1;
    dual.Levels(5, 12);
    // In this mode the mage's 12 levels count as 10, so five of them lie above the former class:
    // 20 + 10 = 30 instead of 34.
    EXPECT_EQ(rules.GetConHitPointTotal(dual.Spec(), dual.Stats(), 18), 4 * 5 + (10 - 5) * 2);
}

class HitPointTest : public LevelRulesTest {
protected:
    void InstallDice() {
        // HPCLASS names the dice table of a class, and the rows of that table are levels. A row
        // with no rolls gives its flat modifier. The gap between the fighter's rows 4 and 20 is
        // deliberate input for the test of levels without a row.
        Table("HPCLASS", "*", "TABLE", {"FIGHTER HPFIGHT", "MAGE HPMAGE", "THIEF HPTHIEF"});
        Table("HPFIGHT", "0", "SIDES ROLLS MODIFIER",
              {"1 10 1 0", "2 10 1 0", "3 10 1 0", "4 10 1 0", "20 0 0 3"});
        Table("HPMAGE", "0", "SIDES ROLLS MODIFIER", {"1 4 1 0", "2 4 1 0", "3 4 1 0", "4 4 1 0", "5 0 0 2"});
        Table("HPTHIEF", "0", "SIDES ROLLS MODIFIER", {"1 6 1 0", "2 6 1 0", "3 6 1 0"});
        Table("HPCONBon", "0", "WARRIOR OTHER MIN_ROLL STARTING_HP", {"10 0 0 0 5", "16 2 1 4 6"});
    }
};

TEST_F(HitPointTest, MaximumHitPointsAndRowsWithoutDice) {
    InstallDice();
    // With this setting a die counts as its highest side, which makes the sums exact without
    // seeding the random numbers.
    m_game.m_nMaximumHP = 1;
    const CRuleBook& rules = Build();
    RegisteredCreature before(2), after(2);
    before.Levels(1);
    after.Levels(4);
    // Gains cover the levels after the old one up to the new one: 2, 3 and 4 at 10 each.
    EXPECT_EQ(rules.GetClassHitPoints(2, 2, before.Stats(), after.Stats(), 0, 1, false), 30);
    // The division is done per level and rounds down each time: 10 / 4 = 2, three times 6.
    // Dividing the sum, 30 / 4, would give 7.
    EXPECT_EQ(rules.GetClassHitPoints(2, 2, before.Stats(), after.Stats(), 0, 4, false), 3 * 2);  // 10 / 4 each
    before.Levels(4);
    after.Levels(5);  // level 5 has no row: 0 sides and rolls give the 0 modifier, still 1
    EXPECT_EQ(rules.GetClassHitPoints(2, 2, before.Stats(), after.Stats(), 0, 1, false), 1);
    before.Levels(21);
    after.Levels(22);  // rows stop at 20, whose rolls are 0: its modifier
    EXPECT_EQ(rules.GetClassHitPoints(2, 2, before.Stats(), after.Stats(), 0, 1, false), 3);
}

TEST_F(HitPointTest, RolledDiceTakeTheBetterOfTwoAndTheMinimum) {
    InstallDice();
    const CRuleBook& rules = Build();
    RegisteredCreature before(2), after(2);
    before.Levels(0);
    after.Levels(1);  // level 1: the maximum, no roll
    EngineSeed(1);
    EXPECT_EQ(rules.GetClassHitPoints(2, 2, before.Stats(), after.Stats(), 0, 1, false), 10);
    // An unchanged state shows that no random number was drawn, so later rolls are not shifted.
    EXPECT_EQ(EngineRandState(), 1u);
    before.Levels(1);
    after.Levels(2);
    EngineSeed(1);  // 41 % 10 = 1 and 18467 % 10 = 7: the better is 7, plus 1
    EXPECT_EQ(rules.GetClassHitPoints(2, 2, before.Stats(), after.Stats(), 0, 1, false), 8);
    // Seeding again repeats the same two rolls. Their 8 is then lifted to the minimum of 9 passed
    // as the fifth argument.
    EngineSeed(1);
    EXPECT_EQ(rules.GetClassHitPoints(2, 2, before.Stats(), after.Stats(), 9, 1, false), 9);
}

TEST_F(HitPointTest, LevelHitPointsForNewMultiAndDualClassedCharacters) {
    InstallDice();
    m_game.m_nMaximumHP = 1;
    const CRuleBook& rules = Build();
    {
        RegisteredCreature before(9), after(9);  // a new fighter/thief: the classes' average
        after.Levels(1, 1);
        // A creature without earlier levels averages the full dice of its classes, (10 + 6) / 2 =
        // 8, and constitution 10 adds nothing.
        EXPECT_EQ(rules.GetLevelHitPoints(after.Spec(), before.Stats(), after.Stats(), 10), (10 + 6) / 2);
        before.Levels(1, 1);  // levelling: each class's dice divided by the class count
        after.Levels(3, 3);
        EXPECT_EQ(rules.GetLevelHitPoints(after.Spec(), before.Stats(), after.Stats(), 10), 2 * 5 + 2 * 3);
    }
    {
        RegisteredCreature dual(13);  // a former thief at 3 now a mage
        dual.MakeDual(0x40);
        CCreatureStats& newStats = dual.Stats();
        CCreatureStats oldStats;
        oldStats.m_nLevel1 = 1;  // mage 1
        oldStats.m_nLevel2 = 3;  // thief 3
        newStats.m_nLevel1 = 2;
        newStats.m_nLevel2 = 3;
        // The mage has not passed the former thief's level 3, so rising from 1 to 2 brings
        // nothing.
        EXPECT_EQ(rules.GetLevelHitPoints(dual.Spec(), oldStats, newStats, 10), 0);  // 2 < 3
        newStats.m_nLevel1 = 5;  // levels 4 and 5 count: 4 and the level-5 modifier 2
        EXPECT_EQ(rules.GetLevelHitPoints(dual.Spec(), oldStats, newStats, 10), 4 + 2);
        // Starting from 4, level 5 alone is new, and its row has no dice but the modifier 2.
        oldStats.m_nLevel1 = 4;
        EXPECT_EQ(rules.GetLevelHitPoints(dual.Spec(), oldStats, newStats, 10), 2);
    }
    {
        RegisteredCreature triple(2);  // a new triple-class character: bonus times level plus start
        triple.Stats().m_bTripleClass = 1;
        triple.Levels(2);
        CCreatureStats oldStats;
        // Constitution 16 gives a warrior 2 per level, and the starting value is 6: 2 * 2 + 6 =
        // 10. The class dice play no part.
        EXPECT_EQ(rules.GetLevelHitPoints(triple.Spec(), oldStats, triple.Stats(), 16), 2 * 2 + 6);
    }
}

TEST_F(LevelRulesTest, LevelUpAbilityCountsAndFlags) {
    // Counting starts at FIRST_LEVEL with RATE, and from CHANGE_LEVEL the difference to NEW_RATE
    // is counted as a second share. Both shares are rounded down by themselves: a fighter going
    // from 19 to 22 gets 1.5 and 1.5, hence 1 + 1 = 2 and not 3.
    Table("LUNumAb", "0", "FIRST_LEVEL CHANGE_LEVEL RATE NEW_RATE",
          {"FIGHTER 10 20 0.5 1", "MULTI2FIGHTER 10 99 0.5 0.5", "MULTI2MAGE 18 99 1 1", "MULTI2THIEF 10 99 1 1",
           "MAGE 1 99 10 10"});
    const CRuleBook& rules = Build();
    // Declared outside the loop on purpose of the check: the 0x21 left by one case must be
    // replaced by 1 in the next, so old bits do not leak into a new answer.
    uint32_t flags = 0;
    struct SCase {
        int classId;
        int oldA, oldB, newA, newB;
        int32_t count;
        uint32_t flags;
    } cases[] = {
        {2, 9, 0, 12, 0, 1, 1},     // levels 10-12 at 0.5: 1.5 -> 1
        {2, 19, 0, 22, 0, 2, 1},    // 3 at 0.5 plus 3 at the extra 0.5
        {2, 12, 0, 9, 0, 0, 1},     // a level that went down brings nothing
        {1, 0, 0, 4, 0, 24, 1},     // capped
        {7, 17, 17, 18, 18, 1, 0x21},  // the mage part reaches 18
        {9, 17, 17, 20, 20, 4, 1},     // a fighter/thief never sets flags
        {0, 1, 0, 5, 0, 0, 1},
    };
    for (const SCase& c : cases) {
        RegisteredCreature before(uint8_t(c.classId)), after(uint8_t(c.classId));
        before.Levels(c.oldA, c.oldB);
        after.Levels(c.newA, c.newB);
        EXPECT_EQ(rules.GetLevelUpAbilityCount(after.Spec(), before.Stats(), after.Stats(), flags), c.count)
            << c.classId << " " << c.newA;
        EXPECT_EQ(flags, c.flags) << c.classId;
    }
}

TEST_F(LevelRulesTest, LevelUpAbilityLists) {
    Table("LUAbbr", "*", "ABBREV", {"FIGHTER FI", "MAGE *", "THIEF TH"});
    Table("LUFI", "*", "A B C D E F G H I",
          {"R0 text0 SPIN01 7 1 2 3 t1 t2 t3", "R1 text1 SPIN02 8 4 5 6 u1 u2 u3", "R2 * x 0 0 0 0 a b c"});
    Table("LUTH", "*", "A B", {"R0 * x"});
    const CRuleBook& rules = Build();
    RegisteredCreature fighter(2), mage(1), thief(4), bard(5);
    CTextString name;
    rules.GetLevelUpTableName(fighter.creature, name);
    EXPECT_STREQ(name.c_str(), "LUFI");
    // The name still holds "LUFI" from the call before, so an abbreviation of "*" has to clear it.
    rules.GetLevelUpTableName(mage.creature, name);
    EXPECT_TRUE(name.IsEmpty());
    auto list = rules.LoadLevelUpAbilityList(fighter.creature);
    ASSERT_TRUE(list);
    // The third row has "*" as its text and is not part of the list, though its other cells are
    // filled.
    ASSERT_EQ(list->size(), 2u);
    EXPECT_STREQ((*list)[1].m_text.c_str(), "text1");
    EXPECT_STREQ((*list)[1].m_resource.GetText().c_str(), "SPIN02");
    EXPECT_EQ((*list)[1].m_nValue, 8);
    EXPECT_EQ((*list)[1].m_nValues[2], 6);
    EXPECT_STREQ((*list)[1].m_texts[2].c_str(), "u3");
    EXPECT_FALSE(rules.LoadLevelUpAbilityList(thief.creature));  // its first row starts with "*"
    // A class without a level-up table gets a null list, not an empty one, so callers must test
    // the pointer first.
    EXPECT_FALSE(rules.LoadLevelUpAbilityList(mage.creature));
    EXPECT_FALSE(rules.LoadLevelUpAbilityList(bard.creature));  // "LU*": no such table
}

}  // namespace
