// Statistic block queries: class levels, family and caster levels, experience, casting time,
// conditional bonuses, colour overrides, weighting and state bits.
#include <gtest/gtest.h>

#include "core/app/engine_mode.h"
#include "creature/state/stat_weighting.h"
#include "rules/creature_stats.h"
#include "rules/rules_fixture.h"

namespace {

void Levels(CCreatureStats& s, int a, int b, int c) {
    s.m_nLevel1 = uint16_t(a);
    s.m_nLevel2 = uint16_t(b);
    s.m_nLevel3 = uint16_t(c);
}

// g_nEngineMode is global, so it is saved before a test and put back after; otherwise a test
// ending in another mode would affect later ones.
class StatQueriesTest : public testing::Test {
protected:
    void SetUp() override { m_nOldMode = g_nEngineMode; }
    void TearDown() override { g_nEngineMode = m_nOldMode; }
    int m_nOldMode = 3;
};

TEST_F(StatQueriesTest, ClassLevelsByClassId) {
    CCreatureStats s;
    Levels(s, 5, 6, 7);
    struct SCase {
        int classId, wanted, level;
    };
    // Rows are class id, class wanted, level; the pair decides which field is read. Class 10 asked
    // for class 4 gives 7 from the third level, class 13 asked for class 4 gives 6 from the
    // second, and class 2 asked for itself gives 5 from the first.
    const SCase cases[] = {
        {10, 1, 6}, {10, 4, 7}, {10, 2, 5}, {7, 1, 6},  {7, 2, 5},  {14, 1, 6}, {14, 3, 5}, {8, 3, 6},
        {8, 2, 5},  {9, 4, 6},  {13, 4, 6}, {13, 1, 5}, {15, 4, 6}, {16, 3, 6}, {16, 11, 6}, {16, 2, 5},
        {17, 1, 6}, {17, 3, 7}, {17, 2, 5}, {18, 2, 6}, {18, 12, 6}, {18, 3, 5}, {2, 2, 5}, {0, 1, 5},
    };
    for (const SCase& c : cases) EXPECT_EQ(s.GetClassLevel(c.classId, c.wanted), c.level) << c.classId << " " << c.wanted;
    EXPECT_EQ(s.GetAverageLevel(10), 6);
    EXPECT_EQ(s.GetHighestLevel(10), 7);

    Levels(s, 3, 4, 0);
    EXPECT_EQ(s.GetClassLevel(8, 3), 4);
    EXPECT_EQ(s.GetClassLevel(8, 2), 3);
    EXPECT_EQ(s.GetAverageLevel(8), 4);  // 3.5 rounded up
    EXPECT_EQ(s.GetHighestLevel(8), 4);
    EXPECT_EQ(s.GetAverageLevel(2), 3);
    EXPECT_EQ(s.GetHighestLevel(2), 3);
    // A first level of 0 shows where an answer came from: ids 0 and 22 give 4 from the second
    // field, while class 4 gives 0 from the first.
    Levels(s, 0, 4, 9);
    EXPECT_EQ(s.GetAverageLevel(0), 4);   // unknown ids fall back to the second level
    EXPECT_EQ(s.GetAverageLevel(22), 4);
    EXPECT_EQ(s.GetAverageLevel(17), 5);  // 13 / 3 rounded up
    EXPECT_EQ(s.GetHighestLevel(17), 9);
    EXPECT_EQ(s.GetAverageLevel(4), 0);

    // Levels are bytes here: a set level keeps its low 8 bits.
    s.SetClassLevel(10, 4, 300);
    // The setter writes the field that the getter reads for the same pair, here the third; 300 is
    // 0x12C, of which 0x2C, or 44, stays.
    EXPECT_EQ(s.m_nLevel3, 300 & 0xFF);
    s.m_nLevel1 = 0x1FF;
    EXPECT_EQ(s.GetClassLevel(2, 2), 0xFF);
}

// With the flag set, the class id passed in gives way to 10. GetWizardLevel(1) therefore answers 6
// from the second level, where class 1 alone would give 5 from the first.
TEST_F(StatQueriesTest, TheTripleClassFlagReadsEveryClassAsClassTen) {
    CCreatureStats s;
    Levels(s, 5, 6, 7);
    s.m_bTripleClass = 1;
    EXPECT_EQ(s.GetClassLevel(2, 4), 7);
    EXPECT_EQ(s.GetClassLevel(1, 1), 6);
    EXPECT_EQ(s.GetWizardLevel(1), 6);
    EXPECT_EQ(s.GetRogueLevel(4), 7);
    EXPECT_EQ(s.GetFighterLevel(2), 5);
    s.m_nExperience = 100;
    s.m_nClass1Experience = 11;
    s.m_nClass4Experience = 44;
    EXPECT_EQ(s.GetExperienceField(1), 11u);
    EXPECT_EQ(s.GetExperienceField(4), 44u);
    EXPECT_EQ(s.GetExperienceField(2), 100u);
    s.m_bTripleClass = 0;
    EXPECT_EQ(s.GetExperienceField(1), 100u);
}

TEST_F(StatQueriesTest, FamilyLevels) {
    CCreatureStats s;
    Levels(s, 5, 6, 7);
    struct SCase {
        int classId;
        int wizard, priest, rogue, fighter;
    };
    // A 0 means the class has no level in that family. The order of the levels differs by class:
    // 13 has wizard first and rogue second, while 18 has priest first and fighter second. Ids 0
    // and 22 give the first level as both wizard and priest.
    const SCase cases[] = {
        {0, 5, 5, 0, 0},  {1, 5, 0, 0, 0},  {2, 0, 0, 0, 5},  {3, 0, 5, 0, 0},  {4, 0, 0, 5, 0},
        {5, 0, 0, 5, 0},  {6, 0, 0, 0, 5},  {7, 6, 0, 0, 5},  {8, 0, 6, 0, 5},  {9, 0, 0, 6, 5},
        {10, 6, 0, 7, 5}, {11, 0, 5, 0, 0}, {12, 0, 0, 0, 5}, {13, 5, 0, 6, 0}, {14, 6, 5, 0, 0},
        {15, 0, 5, 6, 0}, {16, 0, 6, 0, 5}, {17, 6, 7, 0, 5}, {18, 0, 5, 0, 6}, {19, 5, 0, 0, 0},
        {20, 0, 0, 5, 5}, {21, 0, 5, 0, 0}, {22, 5, 5, 0, 0},
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(s.GetWizardLevel(c.classId), c.wizard) << c.classId;
        EXPECT_EQ(s.GetPriestLevel(c.classId), c.priest) << c.classId;
        EXPECT_EQ(s.GetRogueLevel(c.classId), c.rogue) << c.classId;
        EXPECT_EQ(s.GetFighterLevel(c.classId), c.fighter) << c.classId;
        EXPECT_EQ(s.GetLevelByKind(c.classId, 1), c.wizard);
        EXPECT_EQ(s.GetLevelByKind(c.classId, 3), c.priest);
        EXPECT_EQ(s.GetLevelByKind(c.classId, 4), c.rogue);
        EXPECT_EQ(s.GetLevelByKind(c.classId, 2), c.fighter);
        // A kind outside 1 to 4, here 9, falls through to the fighter level.
        EXPECT_EQ(s.GetLevelByKind(c.classId, 9), c.fighter);
    }
}

TEST_F(StatQueriesTest, CasterLevels) {
    CCreatureStats s;
    Levels(s, 5, 6, 7);
    s.m_nWizardCasterLevelBonus = 2;
    s.m_nPriestCasterLevelBonus = 0;
    struct SCase {
        int mode, classId, arcane, priest;
    };
    // Rows are engine mode, class id, arcane level, priest level. Arcane is the wizard level plus
    // the bonus of 2, so class 7 gives 6 + 2 = 8; class 5 has no wizard level but counts its 5
    // here and gives 7. Without a casting level the answer is 1, bonus or not. Classes 6 and 12 at
    // level 5 give priest level 5 in mode 2 but 1 in mode 3.
    const SCase cases[] = {
        {3, 1, 7, 1},  {3, 7, 8, 1},  {3, 19, 7, 1}, {3, 5, 7, 1},  {3, 2, 1, 1},  {3, 0, 7, 5},  {3, 22, 7, 5},
        {3, 3, 1, 5},  {3, 16, 1, 6}, {3, 17, 8, 7}, {3, 6, 1, 1},  {2, 6, 1, 5},  {1, 6, 1, 1},  {3, 12, 1, 1},
        {2, 12, 1, 5}, {3, 21, 1, 5},
    };
    for (const SCase& c : cases) {
        g_nEngineMode = c.mode;
        EXPECT_EQ(s.GetArcaneCastingLevel(c.classId), c.arcane) << c.mode << " " << c.classId;
        EXPECT_EQ(s.GetPriestCasterLevel(c.classId), c.priest) << c.mode << " " << c.classId;
    }
    g_nEngineMode = 3;
    Levels(s, 12, 0, 0);
    EXPECT_EQ(s.GetPriestCasterLevel(6), 4);
    EXPECT_EQ(s.GetPriestCasterLevel(12), 5);
    s.m_nPriestCasterLevelBonus = -20;
    EXPECT_EQ(s.GetPriestCasterLevel(6), 1);
    // The bonus counts by its low byte and the sum wraps at 256.
    s.m_nWizardCasterLevelBonus = 0x1F5;
    // The low byte of 0x1F5 is 245, so 12 + 245 = 257 wraps to 1.
    EXPECT_EQ(s.GetArcaneCastingLevel(1), (12 + 0xF5) & 0xFF);
}

TEST_F(StatQueriesTest, CastingTimeColourOverridesAndTheTwentySecondFlag) {
    CCreatureStats s;
    struct SCase {
        uint32_t mode;
        int16_t modifier;
        int32_t time, result;
    };
    // Mode 0 subtracts the modifier and stops at 0: 2 - 3 gives 0, and 4 - (-2) gives 6. Mode 1
    // gives the modifier itself. Mode 2 gives the smaller of time and modifier: 9 and 3 give 3, 4
    // and 7 give 4.
    const SCase cases[] = {{0, 3, 2, 0}, {0, 3, 9, 6}, {0, -2, 4, 6}, {1, 3, 9, 3}, {2, 3, 9, 3}, {2, 7, 4, 4}};
    for (const SCase& c : cases) {
        s.m_nCastingTimeMode = c.mode;
        s.m_nCastingTimeModifier = c.modifier;
        EXPECT_EQ(s.ApplyCastingTimeModifier(c.time), c.result) << c.mode << " " << c.modifier << " " << c.time;
    }

    EXPECT_EQ(s.FindColorOverride(3), 255);
    s.m_colorOverrides.Add(new CColorOverride{3, 40});
    s.m_colorOverrides.Add(new CColorOverride{3, 41});
    EXPECT_EQ(s.FindColorOverride(3), 40);
    EXPECT_EQ(s.FindColorOverride(4), 255);

    s.m_dwStateFlags = 0x400000;
    g_nEngineMode = 3;
    EXPECT_FALSE(s.TestStateFlag22());
    g_nEngineMode = 1;
    EXPECT_TRUE(s.TestStateFlag22());
    s.m_dwStateFlags = 0;
    EXPECT_FALSE(s.TestStateFlag22());
}

TEST_F(StatQueriesTest, StateBits) {
    CCreatureStats s;
    // Setting and clearing report whether the bit changed, so a repeat returns false. Bit 37 lies
    // in word 37 / 32 = 1 at position 5, and bit 255 in word 7 at position 31.
    EXPECT_TRUE(s.SetStateBit(37));
    EXPECT_FALSE(s.SetStateBit(37));
    EXPECT_EQ(s.m_dwStateBits[1], 1u << 5);
    EXPECT_TRUE(s.TestStateBit(37));
    EXPECT_TRUE(s.ClearStateBit(37));
    EXPECT_FALSE(s.ClearStateBit(37));
    EXPECT_FALSE(s.TestStateBit(37));
    EXPECT_TRUE(s.SetStateBit(255));
    EXPECT_EQ(s.m_dwStateBits[7], 0x80000000u);

    // Packed: bit 15 is state bit 255; bits 28-31 all repeat state bit 0.
    EXPECT_EQ(s.PackStateBits(), 1u << 15);
    s.SetStateBit(0);
    s.SetStateBit(12);
    s.SetStateBit(116);
    EXPECT_EQ(s.PackStateBits(), (1u << 15) | 0xF0000000u | 1u | (1u << 26));

    const int byIndex[10] = {41, 42, 43, 44, 34, 45, 46, 47, 116, 36};
    // A fresh block per index leaves one bit set, so the packed value shows its place: index 4
    // sets state bit 34, which packs to bit 18 + 4 = 22.
    for (int i = 0; i < 10; ++i) {
        CCreatureStats t;
        t.SetStateBitByIndex(i);
        EXPECT_TRUE(t.TestStateBit(byIndex[i])) << i;
        EXPECT_EQ(t.PackStateBits(), 1u << (18 + i)) << i;
    }
}

// ---- queries that read the rule book ----

class StatRulesTest : public test::RulesTest {
protected:
    void TearDown() override {
        // The active book is cleared before the base fixture tears down, so it is no longer in use
        // while that runs.
        SetActiveRuleBook(nullptr);
        test::RulesTest::TearDown();
    }
    CRuleBook& BuildActive() {
        CRuleBook& rules = Build();
        SetActiveRuleBook(&rules);
        return rules;
    }
};

TEST_F(StatRulesTest, ConditionalBonusesSumByKeysTypeAndSlotGroup) {
    Table("ITMSLOTS", "-1", "GROUP SLOT LENGTH ALT KEY", {"A 8 20 2 0 0"});
    BuildActive();
    CCreatureStats s;
    // This helper takes the second key before the first, the reverse of SumListBonus, so bonus(0,
    // -1, 0, 3, 1000) sets first key 3.
    auto bonus = [&s](int32_t type, int32_t slot, int32_t second, int32_t first, int32_t amount) {
        auto* b = new CConditionalBonus();
        b->m_nType = type;
        b->m_nSlot = slot;
        b->m_nSecondKey = second;
        b->m_nFirstKey = first;
        b->m_nAmount = amount;
        s.m_conditionalBonuses.Add(b);
    };
    bonus(0, -1, 0, 0, 1);    // any slot, any keys
    bonus(0, 20, 0, 0, 10);   // a slot of group 8
    bonus(0, 5, 0, 0, 100);   // a slot outside it
    bonus(0, -1, 0, 3, 1000);  // first key 3
    bonus(0, -1, 4, 0, 10000);  // second key 4
    bonus(1, -1, 0, 0, 100000);  // another type
    struct SCase {
        int inGroup;
        int32_t first, second, type, sum;
    };
    // The amounts are powers of ten, so the digits of a sum name the bonuses counted. Outside the
    // group, keys 0 give 1 + 100 = 101; inside it, 1 + 10 = 11. Asking for first key 3 adds the
    // 1000 and still counts bonuses whose keys are 0.
    const SCase cases[] = {
        {0, 0, 0, 0, 101},   {1, 0, 0, 0, 11},    {0, 3, 0, 0, 1101},  {0, 3, 4, 0, 11101},
        {1, 3, 4, 0, 11011}, {0, 0, 0, 1, 100000}, {0, 0, 0, 2, 0},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(s.SumListBonus(c.inGroup, c.first, c.second, c.type), c.sum)
            << c.inGroup << " " << c.first << " " << c.second << " " << c.type;
    EXPECT_EQ(s.GetStat(146), 101);
}

TEST_F(StatRulesTest, ClassExperience) {
    Table("XPLevel", "0", "1 2 3 20", {"MAGE 0 2500 5000 3000000", "THIEF 0 1250 2500 2200000"});
    Table("lvl21pls", "0", "XPGAP", {"MAGE 375000"});
    CRuleBook& rules = BuildActive();
    EXPECT_EQ(rules.GetExperienceForLevel(1, 3), 5000);
    EXPECT_EQ(rules.GetExperienceForLevel(1, 22), 3000000 + 2 * 375000);
    EXPECT_EQ(rules.GetExperienceForLevel(4, 21), 2200000);  // no gap for thieves: 0 a level
    EXPECT_EQ(rules.GetExperienceForLevel(13, 3), 0);         // only single classes

    CCreatureStats s;
    s.m_nExperience = 9001;
    Levels(s, 2, 3, 0);
    struct SCase {
        int classId, wanted, other, lookup;
        uint32_t xp;
    };
    // Class 10 divides the experience by three and class 13 by two, dropping the remainder: 9001
    // gives 3000 and 4500. With other set to class 4, class 4 keeps the full 9001 and class 1 gets
    // a table value, 2500, which the table holds both for MAGE at level 2 and for THIEF at level
    // 3.
    const SCase cases[] = {
        {0, 1, 0, 0, 9001},   {22, 1, 0, 0, 9001},  {1, 1, 0, 0, 9001},  {10, 1, 0, 0, 3000},
        {13, 1, 13, 1, 4500}, {13, 4, 4, 4, 9001},  {13, 1, 4, 1, 2500}, {13, 1, 4, 4, 2500},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(s.GetClassExperience(c.classId, c.wanted, c.other, c.lookup), c.xp)
            << c.classId << " " << c.wanted << " " << c.other << " " << c.lookup;
}

TEST_F(StatRulesTest, WeightedValueAndRaiseDeadCost) {
    Raw("STATS.IDS", "IDS V1.0\n1 MAXHP\n44 XP\n");
    Table("STATVAL", "0", "VALUE", {"MAXHP 2.5", "XP 0.01"});
    Table("RaisDead", "-1", "COST", {"1 100", "2 200", "3 300"});
    CRuleBook& rules = BuildActive();
    CCreatureStats s;
    s.m_nMaxHitPoints = 10;
    s.m_nExperience = 500;
    CStatWeighting weighting;
    // STATS.IDS names the ids and STATVAL weighs the names, giving 25 + 5 = 30. Entries are
    // indexed by id, so an id missing from STATS.IDS, such as 2, has an empty name.
    EXPECT_DOUBLE_EQ(s.GetWeightedValue(weighting), 10 * 2.5 + 500 * 0.01);
    ASSERT_EQ(weighting.m_entries.size(), 255u);
    EXPECT_STREQ(weighting.m_entries[1].m_name, "MAXHP");
    EXPECT_EQ(weighting.m_entries[1].m_value, 10);
    EXPECT_STREQ(weighting.m_entries[2].m_name, "");
    EXPECT_STREQ(rules.GetStatName(44), "XP");

    CObjectSpecifier specifier;
    specifier.m_class = 7;  // fighter/mage: the higher of both levels
    Levels(s, 1, 3, 0);
    EXPECT_EQ(rules.GetRaiseDeadCost(specifier, s), 300);
    specifier.m_class = 2;
    EXPECT_EQ(rules.GetRaiseDeadCost(specifier, s), 100);
    // The cost table ends at level 3, so level 9 gets its default, -1.
    Levels(s, 9, 0, 0);
    EXPECT_EQ(rules.GetRaiseDeadCost(specifier, s), -1);
}

}  // namespace
