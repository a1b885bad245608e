// Status triggers that compare a creature's values: statistics, proficiencies, levels, the
// reaction toward it, happiness and the modal state.
#include <gtest/gtest.h>

#include <cstdint>

#include "world/scripting/status_trigger_fixture.h"
#include "resources/catalog_fixture.h"
#include "rules/creature_stats.h"
#include "rules/rule_book.h"
#include "rules/rule_book_game.h"

namespace {

using test::IdOf;
using test::StatusTriggerTest;
using test::Trigger;

const CObjectSpecifier kNobody(77, 0, 0, 0, 0, 0, 0, -1);

// Every row of the family is false without a creature: for nobody and for an object of
// another kind.
TEST_F(StatusTriggerTest, CreatureValueRowsNeedACreature) {
    // Two kinds of row are mixed here: those that compare a value with P1 or P2, and 0x40F1, which
    // tests the modal state for equality and therefore needs a parameter of its own below.
    const int16_t ids[] = {0x4044, 0x4045, 0x4046, 0x410A, 0x410B, 0x410C, 0x4094, 0x4095, 0x4096, 0x40FD,
                           0x40FE, 0x40FF, 0x403C, 0x403D, 0x403E, 0x4065, 0x4066, 0x4067, 0x40F1};
    for (int16_t id : ids) {
        // Parameters that a creature's zero values would pass for the > and < rows.
        const bool less = id == 0x4046 || id == 0x4096 || id == 0x403E || id == 0x4067 || id == 0x40FF || id == 0x410C;
        // A missing creature read as zeros would pass 0 < 1000 on the less rows and 0 > -1000 on
        // the greater ones. The value goes into both P1 and P2 because the rows do not agree on
        // which of the two holds the number compared.
        const int32_t p = less ? 1000 : -1000;
        EXPECT_FALSE(s->EvaluateStatusTrigger(Trigger(id, id == 0x40F1 ? 0 : p, kNobody, p)))
            << std::hex << id << " on nobody";
        // The runner is a scripted object that its id does resolve to, so this half tests the
        // check of the kind, while kNobody tests the failed lookup.
        EXPECT_FALSE(s->EvaluateStatusTrigger(Trigger(id, id == 0x40F1 ? 0 : p, IdOf(*runner), p)))
            << std::hex << id << " on a runner";
    }
    EXPECT_TRUE(s->EvaluateStatusTrigger(Trigger(0x40F1, 0, IdOf(*oneCell)))) << "the same row on a creature";
}

// The statistic rows take the value in P1 and the stat number in P2; the proficiency rows take the
// number in P1 and the level in P2. With 0x4044, P1 15 and P2 42 ask whether stat 42 is 15, and
// swapping them asks whether stat 15 is 42.
TEST_F(StatusTriggerTest, StatisticsAndProficienciesCompareInTheirOwnOrder) {
    CCreatureStats& stats = oneCell->GetActiveStats();
    ASSERT_TRUE(stats.SetStat(42, 15));
    // A negative value shows the sign is kept: -3 < 0 holds, while the same bits read as unsigned
    // would be a huge number and fail.
    ASSERT_TRUE(stats.SetStat(32, -3));
    ASSERT_TRUE(stats.SetStat(92, 3));  // a weapon proficiency of level 3
    struct Case {
        const char* what;
        int16_t id;
        int32_t p1, p2;
        bool holds;
    };
    // The two families differ on an unknown number. A stat without a field compares as 0, but a
    // proficiency that is not there compares as -1, which keeps it apart from one of level 0.
    const Case cases[] = {
        {"stat P2 = P1", 0x4044, 15, 42, true},
        {"the value is P1, the stat P2", 0x4044, 42, 15, false},
        {"stat > P1", 0x4045, 14, 42, true},
        {"stat > P1, equal", 0x4045, 15, 42, false},
        {"stat < P1", 0x4046, 16, 42, true},
        {"a signed stat", 0x4046, 0, 32, true},
        {"a stat without a field reads 0", 0x4044, 0, 9999, true},
        {"proficiency P1 = P2", 0x410A, 92, 3, true},
        {"proficiency P1 = P2, other level", 0x410A, 92, 2, false},
        {"0x410C: proficiency < P2", 0x410C, 92, 4, true},
        {"0x410C: not > P2", 0x410C, 92, 2, false},
        {"0x410B: proficiency > P2", 0x410B, 92, 2, true},
        {"0x410B: not < P2", 0x410B, 92, 4, false},
        {"no proficiency of that id answers -1", 0x410A, 500, -1, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(s->EvaluateStatusTrigger(Trigger(c.id, c.p1, IdOf(*oneCell), c.p2)), c.holds) << c.what;
}

TEST_F(StatusTriggerTest, LevelsOfTheActiveAndOfTheBaseBlock) {
    // While the second block stands in, the average level reads it and the level by kind the first.
    CCreatureStats& base = *oneCell->m_derivedStats;
    CCreatureStats& standIn = *oneCell->m_tempStats;
    // With the flag at 0 the active block is m_tempStats, so the two blocks can be given different
    // levels and the answer tells which one a row has read.
    oneCell->m_bUseDerivedStats = 0;
    oneCell->m_objectSpecifier.m_class = 7;  // fighter and mage: fighter first, mage second
    base.m_nLevel1 = 9;
    // Chosen above 127 so that a level read as a signed byte would turn negative and fail the 200
    // > 100 row.
    base.m_nLevel2 = 200;
    standIn.m_nLevel1 = 4;
    standIn.m_nLevel2 = 7;
    struct Case {
        const char* what;
        uint8_t classId;
        int16_t id;
        int32_t p1, p2;
        bool holds;
    };
    const Case cases[] = {
        {"average of two classes rounds up: (4 + 7 + 1) / 2", 7, 0x4094, 6, 0, true},
        {"average > 5", 7, 0x4095, 5, 0, true},
        {"average < 7", 7, 0x4096, 7, 0, true},
        {"average of the stand-in, not of the base (105)", 7, 0x4094, 105, 0, false},
        {"one class: its level", 2, 0x4094, 4, 0, true},
        {"kind 1 wizard: the mage level of the base block", 7, 0x40FD, 1, 200, true},
        {"kind 1 wizard: not the stand-in's", 7, 0x40FD, 1, 7, false},
        {"kind 2 fighter", 7, 0x40FD, 2, 9, true},
        {"kind 99 is a fighter too", 7, 0x40FD, 99, 9, true},
        {"kind 3 priest: none for a fighter and mage", 7, 0x40FD, 3, 0, true},
        {"kind 4 rogue: none", 7, 0x40FD, 4, 0, true},
        {"an unsigned byte: 200 > 100", 7, 0x40FE, 1, 100, true},
        {"an unsigned byte: 200 is not < 0", 7, 0x40FF, 1, 0, false},
        {"fighter 9 < 10", 7, 0x40FF, 2, 10, true},
    };
    for (const Case& c : cases) {
        // Set for each case because the class decides how many levels are averaged: class 2 uses
        // the 4 alone, class 7 both 4 and 7.
        oneCell->m_objectSpecifier.m_class = c.classId;
        EXPECT_EQ(s->EvaluateStatusTrigger(Trigger(c.id, c.p1, IdOf(*oneCell), c.p2)), c.holds) << c.what;
    }
    oneCell->m_bUseDerivedStats = 1;
}

// Reaction tables of our own: charisma 1..5 and reputation 1..4 in the first row; the charisma row
// also fills the unlabelled last column, the reputation row leaves it empty.
class ReactionTest : public StatusTriggerTest {
protected:
    void SetUp() override {
        StatusTriggerTest::SetUp();
        // Kept so that the teardown can put back whichever rule book was active before.
        m_before = GetActiveRuleBook();
        m_rules = std::make_unique<CRuleBook>();
        // The second line of the text is the default, -7, and the third labels the columns, so
        // charisma 1 reads -30 and charisma 5 reads 40. The sixth value, 12, stands under no
        // label. The 99s of the second row would show up in a sum if any row but the first were
        // read.
        m_rules->m_tabRModCHR.ParseText("2DA V1.0\n-7\n 1 2 3 4 5\nREACTION -30 -2 0 3 40 12\nSECOND 99 99 99 99 99\n");
        m_rules->m_tabRModRep.ParseText("2DA V1.0\n9\n 1 2 3 4\nREACTION 3 1 -1 5\n");
        SetActiveRuleBook(m_rules.get());
    }
    void TearDown() override {
        // The earlier book goes back first, so the active pointer never refers to the one
        // destroyed on the next line.
        SetActiveRuleBook(m_before);
        m_rules.reset();
        StatusTriggerTest::TearDown();
    }
    // Sets all the inputs the reaction takes from the creature: stat 42 as charisma, stat 48 as
    // reputation, and the allegiance that decides whose reputation counts. It returns void because
    // the ASSERT macros return from the function they stand in.
    void Give(CGameSprite& c, int32_t charisma, int32_t reputation, uint8_t ea) {
        ASSERT_TRUE(c.GetActiveStats().SetStat(42, charisma));
        ASSERT_TRUE(c.GetActiveStats().SetStat(48, reputation));
        c.m_objectSpecifier.m_EA = ea;
    }
    CRuleBook* m_before = nullptr;
    std::unique_ptr<CRuleBook> m_rules;
};

TEST_F(ReactionTest, ReactionAddsTheFirstRowValuesToTheBase) {
    struct Case {
        const char* what;
        uint8_t base;
        int32_t charisma, reputation;
        uint8_t ea;
        // The party's reputation is kept in tenths and cut to whole points: 25 gives 2, which
        // reads 1 from the table, and 39 gives 3, which reads -1.
        int16_t partyTenths;
        uint8_t reaction;
    };
    // Each expected value is written as base + charisma value + reputation value. A sum below zero
    // becomes 0, as in 10 - 30 + 3 = -17, but a sum above 255 wraps: 255 + 40 + 5 = 300, and 300 -
    // 256 = 44.
    const Case cases[] = {
        {"counting from 1: charisma 3, reputation 2", 10, 3, 2, 3, 0, 10 + 0 + 1},
        {"charisma 5, reputation 4", 10, 5, 4, 3, 0, 10 + 40 + 5},
        {"charisma 0 takes the default", 10, 0, 1, 3, 0, 10 - 7 + 3},
        {"charisma 6: the row's value in the unlabelled column", 10, 6, 1, 3, 0, 10 + 12 + 3},
        {"charisma past the row takes the default", 10, 7, 1, 3, 0, 10 - 7 + 3},
        {"reputation 5: an empty cell takes the default", 10, 3, 5, 3, 0, 10 + 0 + 9},
        {"reputation past the row takes the default", 10, 3, 6, 3, 0, 10 + 0 + 9},
        {"a negative charisma takes the default", 10, -2, 1, 3, 0, 10 - 7 + 3},
        {"EA 2: the party's reputation, not its own", 10, 3, 4, 2, 25, 10 + 0 + 1},
        {"EA 2: the party's reputation in whole points", 10, 3, 4, 2, 39, 10 + 0 + -1},
        {"EA 2: a marker below zero takes the default", 10, 3, 4, 2, -10, 10 + 0 + 9},
        {"a sum of 300 is 44 as a byte", 255, 5, 4, 3, 0, 44},
        {"a negative sum is 0", 10, 1, 1, 3, 0, 0},
        {"the object's base, not the creature's", 0, 4, 3, 3, 0, 0 + 3 - 1},
    };
    for (const Case& c : cases) {
        s->m_reactionBase = c.base;
        // Far from the bases in the table, so a reaction built on the creature's own base instead
        // of the asking object's would miss each expected value.
        oneCell->m_reactionBase = 100;
        Game().m_nReputation = c.partyTenths;
        Give(*oneCell, c.charisma, c.reputation, c.ea);
        EXPECT_EQ(s->GetReactionValue(*oneCell), c.reaction) << c.what;
        EXPECT_TRUE(s->EvaluateStatusTrigger(Trigger(0x403C, c.reaction, IdOf(*oneCell)))) << c.what;
    }
}

TEST_F(ReactionTest, EveryEvaluationShowsTheReaction) {
    // The base is left as the object was created with it, so the 11 is 10 + 0 + 1.
    Give(*oneCell, 3, 2, 3);  // reaction 11
    Game().m_nInterfaceState = CGameSprite::kModeRest;  // feedback is queued with its values here
    struct Case {
        int16_t id;
        int32_t p1;
        bool holds;
    };
    // The last row asks for 0x10B, which is 256 + 11. Cut to a byte it would equal the reaction
    // and hold.
    const Case cases[] = {
        {0x403C, 11, true}, {0x403C, 12, false}, {0x403D, 10, true}, {0x403D, 11, false},
        {0x403E, 12, true}, {0x403E, 11, false}, {0x403C, 0x10B, false},  // compared whole, not as a byte
    };
    int shown = 0;
    for (const Case& c : cases) {
        EXPECT_EQ(s->EvaluateStatusTrigger(Trigger(c.id, c.p1, IdOf(*oneCell))), c.holds)
            << std::hex << c.id << std::dec << " P1 " << c.p1;
        // Counts the rows that fail as well, since the feedback must not depend on the outcome of
        // the comparison.
        ++shown;
        EXPECT_EQ(oneCell->m_nFeedbackCount, shown) << "shown whatever the answer";
        EXPECT_EQ(oneCell->m_nLastFeedback, 29);
    }
    ASSERT_EQ(oneCell->m_feedbackQueue.size(), size_t(shown));
    const CGameSprite::SQueuedFeedback& last = oneCell->m_feedbackQueue.back();
    EXPECT_EQ(last.m_nId, 29);
    // The reaction travels in the first value; the others are fixed, with -1 in the fourth place.
    const int32_t values[5] = {11, 0, 0, -1, 0};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(last.m_values[i], values[i]) << "value " << i;
    EXPECT_TRUE(last.m_text.IsEmpty());
    EXPECT_EQ(s->m_nFeedbackCount, 0) << "the asking creature shows nothing";

    // Any byte is below 1000, so the row can fail here only because no creature was found.
    EXPECT_FALSE(s->EvaluateStatusTrigger(Trigger(0x403E, 1000, kNobody)));
    EXPECT_EQ(oneCell->m_nFeedbackCount, shown) << "nobody to show it";
    Game().m_nInterfaceState = -1;
}

// Table values at the ends of 32 bits are summed without overflowing, then cut to a byte.
TEST_F(ReactionTest, ExtremeTableValuesDoNotOverflow) {
    m_rules->m_tabRModCHR.ParseText("2DA V1.0\n0\n 1\nREACTION 2147483647\n");
    m_rules->m_tabRModRep.ParseText("2DA V1.0\n0\n 1\nREACTION 2147483647\n");
    Give(*oneCell, 1, 1, 3);
    s->m_reactionBase = 10;
    // The sum is 4294967304, which is 2^32 + 8, so the byte is 8.
    EXPECT_EQ(s->GetReactionValue(*oneCell), uint8_t(int64_t(10) + 2 * int64_t(INT32_MAX)));
    m_rules->m_tabRModRep.ParseText("2DA V1.0\n0\n 1\nREACTION -2147483648\n");
    m_rules->m_tabRModCHR.ParseText("2DA V1.0\n0\n 1\nREACTION -2147483648\n");
    // 10 - 2^32 is negative and gives 0. A sum wrapped to 32 bits would come out as 10, so this
    // half shows that the wide sum is tested before it is cut.
    EXPECT_EQ(s->GetReactionValue(*oneCell), 0);
}

TEST_F(StatusTriggerTest, HappinessAndTheModalState) {
    // A negative value separates the signed reading from the unsigned one: the same 16 bits are
    // 65531 when unsigned.
    oneCell->m_savedFields.m_nHappiness = -5;
    oneCell->SetModalState(3, 0);
    struct Case {
        const char* what;
        int16_t id;
        int32_t p1;
        bool holds;
    };
    const Case cases[] = {
        {"happiness = -5", 0x4065, -5, true},
        {"happiness is signed 16-bit, not 65531", 0x4065, 65531, false},
        {"happiness > -6", 0x4066, -6, true},
        {"happiness > -5", 0x4066, -5, false},
        {"happiness < 0", 0x4067, 0, true},
        {"happiness < -5", 0x4067, -5, false},
        {"modal state 3", 0x40F1, 3, true},
        {"modal state not 2", 0x40F1, 2, false},
        {"modal state compared whole", 0x40F1, 0x103, false},
    };
    for (const Case& c : cases) EXPECT_EQ(s->EvaluateStatusTrigger(Trigger(c.id, c.p1, IdOf(*oneCell))), c.holds) << c.what;
    EXPECT_TRUE(s->EvaluateStatusTrigger(Trigger(0x40F1, 0, IdOf(*twoCells)))) << "another creature has none";
}

// The sample installation's own tables answer: charisma 15 and reputation 12 of a stranger.
class SampleReactionTest : public test::SampleInstallationTest {};

TEST_F(SampleReactionTest, TheSampleTablesGiveTheReaction) {
    CRuleBookGame game;
    CRuleBook rules(&game);
    SetActiveRuleBook(&rules);
    ASSERT_EQ(rules.m_tabRModCHR.GetColumnCount(), 26);
    ASSERT_EQ(rules.m_tabRModRep.GetColumnCount(), 21);
    // The asking object is no creature; the reaction takes nothing from it but its base.
    CGameScriptedObject asking(CGameEntity::kTypeAreaScriptRunner);
    CGameSprite stranger;
    // Any allegiance but 2 makes the reaction use the stranger's own reputation, set below as stat
    // 48, and not the party's.
    stranger.m_objectSpecifier.m_EA = 128;
    ASSERT_TRUE(stranger.GetActiveStats().SetStat(42, 15));
    ASSERT_TRUE(stranger.GetActiveStats().SetStat(48, 12));
    EXPECT_EQ(asking.GetReactionValue(stranger), 10 + 2 + 1);
    ASSERT_TRUE(stranger.GetActiveStats().SetStat(42, 3));
    ASSERT_TRUE(stranger.GetActiveStats().SetStat(48, 1));
    EXPECT_EQ(asking.GetReactionValue(stranger), 10 - 3 - 5);
    // The rule book is a local, so the active pointer is cleared before it goes out of scope.
    SetActiveRuleBook(nullptr);
}

}  // namespace
