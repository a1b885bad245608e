// Status triggers asked of scripted objects in a real area: the common frame, the cell distances
// and the range tests, and the hit-point values.
#include <gtest/gtest.h>

#include "world/scripting/status_trigger_fixture.h"
#include "rules/creature_stats.h"
#include "rules/rule_book.h"
#include "world/scripting/status_triggers.h"

namespace {

using test::IdOf;
using test::StatusTriggerTest;
using test::Trigger;
using test::SetStoredByte;

// A cell is 16 wide and 12 high, and coordinates are divided as integers. From (100,100) to
// (148,136) the cells are (6,8) and (9,11), which gives 9 + 9 = 18. That is within 5 cells, since
// 18 <= 25, but not within 4, since 18 > 16. No square root is taken.
TEST(StatusTriggerCells, CellsTruncateTowardZeroAndCompareSquared) {
    struct Case {
        CPosition a, b;
        // Counted in cells, not in map units.
        int32_t squared;
        int32_t cells;
        bool within;
    };
    const Case cases[] = {
        {{0, 0}, {15, 11}, 0, 0, true},        // one cell
        {{0, 0}, {16, 0}, 1, 0, false},        // the next cell to the right
        {{0, 0}, {0, 12}, 1, 1, true},         // the next cell down, within 1
        {{-15, -11}, {15, 11}, 0, 0, true},    // small negatives share cell 0
        {{-16, -12}, {0, 0}, 2, 1, false},     // cell (-1, -1): diagonal, 2 > 1
        {{-16, -12}, {0, 0}, 2, 2, true},
        {{-33, 0}, {31, 0}, 9, 2, false},      // cells -2 and 1
        {{-33, 0}, {31, 0}, 9, 3, true},
        {{100, 100}, {148, 136}, 18, 5, true}, // cells (6, 8) and (9, 11)
        {{100, 100}, {148, 136}, 18, 4, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SquaredCellDistance(c.a, c.b), c.squared) << c.a.x << "," << c.a.y << " to " << c.b.x << "," << c.b.y;
        EXPECT_EQ(WithinCells(c.a, c.b, c.cells), c.within) << c.a.x << "," << c.a.y << " within " << c.cells;
    }
    // Truncation makes cell 0 wider than the others: -1 / 16 is 0, and the first negative row
    // starts at y -12, so -13 / 12 is -1. SquaredDistance, by contrast, works on the numbers as
    // given, with no division into cells.
    EXPECT_EQ(CellOf({-1, -1}).x, 0);
    EXPECT_EQ(CellOf({-17, -13}).y, -1);
    EXPECT_EQ(SquaredDistance(3, 4, 0, 0), 25);
}

TEST_F(StatusTriggerTest, TheFrameAnswersOnlyIdsWithATest) {
    EXPECT_TRUE(s->EvaluateStatusTrigger(CScriptTrigger(CGameScriptedObject::kTriggerTrue, 0)));
    // An id outside the handled range and an unhandled id inside it give the same plain false, so
    // a caller cannot tell an unsupported trigger from one that does not hold.
    EXPECT_FALSE(s->EvaluateStatusTrigger(CScriptTrigger(0x4009, 0))) << "below the switch";
    EXPECT_FALSE(s->EvaluateStatusTrigger(CScriptTrigger(0x4111, 0))) << "above the switch";
    EXPECT_FALSE(s->EvaluateStatusTrigger(CScriptTrigger(0x4050, 0))) << "an id without a test";

    // Through a script condition the caller applies the negation.
    CScriptCondition condition;
    CScriptTrigger negated(0x4050, 0);
    // The flag only matters to the condition. The object's own false for 0x4050 is turned into
    // true there, which is why an unsupported id can still let a script block run when it is
    // negated.
    negated.m_flags |= CScriptTrigger::kFlagNegate;
    condition.AddTriggerCopy(negated);
    EXPECT_NE(condition.Evaluate(CScriptTriggerList(), *s), 0) << "an id without a test holds negated";

    // The trigger is asked on a copy: resolving never changes the caller's record.
    const CScriptTrigger open = Trigger(0x4018, 5, CObjectSpecifier(3, 0, 0, 0, 0, 0, 0, -1));
    // The pattern has to be resolved to a creature for the answer to be true, so an instance id
    // that is still -1 afterwards shows that the resolved id was written elsewhere.
    CScriptTrigger asked = open;
    EXPECT_TRUE(s->EvaluateStatusTrigger(asked));
    EXPECT_EQ(asked.m_specifier.m_instanceID, -1);
}

TEST_F(StatusTriggerTest, RangeTestsCountCellsFromTheObject) {
    // This object is never placed in an area, so even a range of 100 cells must fail for it.
    CGameScriptedObject outside(0x11);
    // A point is stored in one integer variable with x in the high 16 bits and y in the low 16:
    // 116 and 100 become 0x00740064. The shift is done unsigned and the result is then cast to the
    // signed type that SetInt is given.
    Game().m_globalVariables->SetInt("SPOT", int32_t(uint32_t(116) << 16 | 100));    // one cell right
    Game().m_globalVariables->SetInt("CORNER", int32_t(uint32_t(116) << 16 | 112));  // one cell diagonal
    Game().m_globalVariables->SetInt("NOWHERE", int32_t(uint32_t(0) << 16 | 112));
    struct Case {
        const char* what;
        CGameScriptedObject* asking;
        CScriptTrigger trigger;
        bool holds;
    };
    // 0x4018, 0x4013 and 0x40E3 reach one cell further than their number, so 0 covers the
    // neighbouring cell and 1 covers two cells. 0x40E4 uses P1 as it stands: the diagonal cell has
    // squared distance 2, which fails against 1 and passes against 2 * 2 = 4. 0x4013 also needs a
    // line of sight, which is why the object behind the wall passes 0x4018 and fails 0x4013. The
    // variable for 0x40E4 is named by its scope followed directly by its name, and the lower-case
    // row expects letter case not to matter.
    const Case cases[] = {
        {"0x4018, P1 0: one cell away", s, Trigger(0x4018, 0, IdOf(*oneCell)), true},
        {"0x4018, P1 0: two cells away", s, Trigger(0x4018, 0, IdOf(*twoCells)), false},
        {"0x4018, P1 1: two cells away", s, Trigger(0x4018, 1, IdOf(*twoCells)), true},
        {"0x4018 past a wall: areas, not sight", s, Trigger(0x4018, 4, IdOf(*walled)), true},
        {"0x4018 from an object in no area", &outside, Trigger(0x4018, 100, IdOf(*oneCell)), false},
        {"0x4018 without an object", s, Trigger(0x4018, 100, CObjectSpecifier(77, 0, 0, 0, 0, 0, 0, -1)), false},
        {"0x4013 in range and sight", s, Trigger(0x4013, 0, IdOf(*oneCell)), true},
        {"0x4013 out of range", s, Trigger(0x4013, 0, IdOf(*twoCells)), false},
        {"0x4013 in range beside the wall", s, Trigger(0x4013, 5, IdOf(*behindWall)), true},
        {"0x4013 in range, the wall between", s, Trigger(0x4013, 5, IdOf(*walled)), false},
        {"0x40E3 point, P3 0, on the point's next cell", s, Trigger(0x40E3, 116, IdOf(*s), 100, 0), true},
        {"0x40E3 point two cells off", s, Trigger(0x40E3, 132, IdOf(*s), 100, 0), false},
        {"0x40E3 P3 1 two cells off", s, Trigger(0x40E3, 132, IdOf(*s), 100, 1), true},
        {"0x40E3 needs a positive point", s, Trigger(0x40E3, 0, IdOf(*s), 100, 50), false},
        {"0x40E3 runner, open pattern searched at the point", runner,
         Trigger(0x40E3, 300, CObjectSpecifier(255, 0, 0, 0, 0, 0, 0, -1), 240, 0), true},
        {"0x40E3 runner, nobody of the pattern", runner,
         Trigger(0x40E3, 300, CObjectSpecifier(77, 0, 0, 0, 0, 0, 0, -1), 240, 5), false},
        {"0x40E3 runner, a named object far from the point", runner,
         Trigger(0x40E3, 300, IdOf(*oneCell), 240, 0), false},
        {"0x40E4 P1 1: one cell right", s, Trigger(0x40E4, 1, IdOf(*s), 0, 0, "global" "spot"), true},
        {"0x40E4 P1 1: one cell diagonal, no + 1", s, Trigger(0x40E4, 1, IdOf(*s), 0, 0, "GLOBALCORNER"), false},
        {"0x40E4 P1 2: diagonal", s, Trigger(0x40E4, 2, IdOf(*s), 0, 0, "GLOBALCORNER"), true},
        {"0x40E4 x 0 is no point", s, Trigger(0x40E4, 50, IdOf(*s), 0, 0, "GLOBALNOWHERE"), false},
        {"0x40E4 no such variable", s, Trigger(0x40E4, 50, IdOf(*s), 0, 0, "GLOBALMISSING"), false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.asking->EvaluateStatusTrigger(c.trigger), c.holds) << c.what;
}

TEST_F(StatusTriggerTest, HitPointsAndTheirPercentage) {
    // A reference to the live statistics, so the maximum written for each row is what the next
    // evaluation reads.
    CCreatureStats& stats = oneCell->GetActiveStats();
    struct Case {
        int16_t current;
        int16_t maximum;
        // The two families order their ids differently: 0x4010, 0x4011 and 0x4012 are equal, above
        // and below, while 0x402C, 0x402D and 0x402E are equal, below and above.
        int16_t id;
        int32_t p1;
        bool holds;
    };
    // The percentage is current * 100 / maximum in integers: 19 of 40 gives 1900 / 40 = 47, with
    // the half dropped. A maximum of 0 or less is replaced by 1, so 5 hit points read as 500
    // percent.
    const Case cases[] = {
        {12, 20, 0x4010, 12, true},   {12, 20, 0x4011, 11, true},  {12, 20, 0x4011, 12, false},
        {12, 20, 0x4012, 13, true},   {-3, 20, 0x4012, 0, true},   // signed
        {10, 20, 0x402C, 50, true},   {9, 20, 0x402D, 50, true},   {11, 20, 0x402E, 50, true},
        {19, 40, 0x402C, 47, true},   // integer division
        {5, 0, 0x402C, 500, true},    // maximum 0 divides by 1
        {5, -4, 0x402C, 500, true},   // so does a negative maximum
    };
    for (const Case& c : cases) {
        oneCell->SetStoredHitPoints(c.current);
        stats.m_nMaxHitPoints = c.maximum;
        EXPECT_EQ(s->EvaluateStatusTrigger(Trigger(c.id, c.p1, IdOf(*oneCell))), c.holds)
            << std::hex << c.id << std::dec << " hp " << c.current << "/" << c.maximum << " P1 " << c.p1;
    }
    // With P1 at 1000 a missing creature read as 0 hit points would pass the test, so false shows
    // that the absence itself decides.
    EXPECT_FALSE(s->EvaluateStatusTrigger(Trigger(0x4012, 1000, CObjectSpecifier(77, 0, 0, 0, 0, 0, 0, -1))))
        << "no creature: false";
    EXPECT_FALSE(s->EvaluateStatusTrigger(Trigger(0x4010, 0, IdOf(*runner)))) << "not a creature";
}

TEST_F(StatusTriggerTest, StoredStatisticsAreReadAtTheirFileOffsets) {
    struct Case {
        // Offset of the byte in the creature file layout, which SetStoredByte takes to place the
        // value.
        int creOffset;
        uint8_t (CGameSprite::*read)() const;
    };
    const Case cases[] = {
        {0x44, &CGameSprite::GetStoredReputation}, {0x7B, &CGameSprite::GetStoredStatByte},
        {0x8F, &CGameSprite::GetStoredFaction},    {0x90, &CGameSprite::GetStoredTeam},
        {0x23F, &CGameSprite::GetStoredMorale},
    };
    for (const Case& c : cases) {
        // 0xA5 has its top bit set, so a getter that passed through a signed byte without
        // converting back would not match. Clearing the byte afterwards keeps it from being found
        // by the getter of a later row.
        SetStoredByte(*oneCell, c.creOffset, 0xA5);
        EXPECT_EQ((oneCell->*c.read)(), 0xA5) << std::hex << c.creOffset;
        SetStoredByte(*oneCell, c.creOffset, 0);
    }
    // Word 0x244 becomes the high half, word 0x246 the low one.
    const uint8_t words[] = {0x11, 0x22, 0x33, 0x44};
    for (int i = 0; i < 4; ++i) SetStoredByte(*oneCell, 0x244 + i, words[i]);
    // Each word is little-endian, but the first one is the more significant. Bytes 11 22 give
    // 0x2211 and bytes 33 44 give 0x4433, which join to 0x22114433 and not to the 0x44332211 of a
    // plain 32-bit read.
    EXPECT_EQ(oneCell->GetStoredValue32(), 0x22114433u);
}

TEST_F(StatusTriggerTest, StoredByteRowsCompareTheLowByteOfP1) {
    struct Case {
        const char* what;
        int creOffset;
        uint8_t value;
        int16_t id;
        int32_t p1;
        bool holds;
    };
    // For morale, faction and team P1 is cut to an unsigned byte before comparing: 0x10A becomes
    // 10, -56 becomes 200 and -1 becomes 255. The ids 0x410D to 0x410F keep all of P1, so 3 does
    // not equal 0x103. Changing one group to match the other would alter which scripts fire for
    // values outside 0 to 255.
    const Case cases[] = {
        {"morale = 10, P1 0x10A", 0x23F, 10, 0x4014, 0x10A, true},
        {"morale = 10, P1 11", 0x23F, 10, 0x4014, 11, false},
        {"morale 200 = P1 -56: not widened", 0x23F, 200, 0x4014, -56, true},
        {"morale 200 > P1 -1 reads 255", 0x23F, 200, 0x4015, -1, false},
        {"morale 10 > P1 0x109", 0x23F, 10, 0x4015, 0x109, true},
        {"morale 5 < P1 0x106", 0x23F, 5, 0x4016, 0x106, true},
        {"morale 5 < P1 0x104", 0x23F, 5, 0x4016, 0x104, false},
        {"faction 7 = P1 0x307", 0x8F, 7, 0x40EE, 0x307, true},
        {"faction 7 = P1 8", 0x8F, 7, 0x40EE, 8, false},
        {"team 9 = P1 0x7FFFFF09", 0x90, 9, 0x40EF, 0x7FFFFF09, true},
        {"team 9 = P1 7", 0x90, 9, 0x40EF, 7, false},
        {"stat byte 3 = P1 3", 0x7B, 3, 0x410D, 3, true},
        {"stat byte 3 = P1 0x103: compared whole", 0x7B, 3, 0x410D, 0x103, false},
        {"stat byte 3 < P1 4", 0x7B, 3, 0x410F, 4, true},
        {"stat byte 3 > P1 2", 0x7B, 3, 0x410E, 2, true},
        {"stat byte 3 > P1 3", 0x7B, 3, 0x410E, 3, false},
    };
    for (const Case& c : cases) {
        SetStoredByte(*oneCell, c.creOffset, c.value);
        EXPECT_EQ(s->EvaluateStatusTrigger(Trigger(c.id, c.p1, IdOf(*oneCell))), c.holds) << c.what;
        // Rows share one creature, so each clears its byte before the next is written.
        SetStoredByte(*oneCell, c.creOffset, 0);
    }
    for (int i = 0; i < 4; ++i) SetStoredByte(*oneCell, 0x244 + i, uint8_t(0x11 * (i + 1)));
    EXPECT_TRUE(s->EvaluateStatusTrigger(Trigger(0x40BB, 0x22114433, IdOf(*oneCell))));
    EXPECT_FALSE(s->EvaluateStatusTrigger(Trigger(0x40BB, 0x44332211, IdOf(*oneCell)))) << "halves swapped";
    // Rows that need a creature are false for any other object and for none.
    for (int16_t id : {int16_t(0x4014), int16_t(0x40EE), int16_t(0x40EF), int16_t(0x410D), int16_t(0x40BB)}) {
        // P1 is 0 here so that a value defaulting to 0 for a non-creature would compare equal and
        // be noticed.
        EXPECT_FALSE(s->EvaluateStatusTrigger(Trigger(id, 0, IdOf(*runner)))) << std::hex << id << " on a runner";
        EXPECT_FALSE(s->EvaluateStatusTrigger(Trigger(id, 0, CObjectSpecifier(77, 0, 0, 0, 0, 0, 0, -1))))
            << std::hex << id << " on nobody";
    }
}

// A creature in the party answers with the party's reputation, any other with its own stored byte.
// The party value is kept in tenths and divided as an integer, so 125 reads as 12 and -15 as -1.
// The own byte of 200 is compared undivided and unsigned; as a signed byte it would be -56.
TEST_F(StatusTriggerTest, ReputationOfTheCreatureOrOfTheParty) {
    SetStoredByte(*oneCell, 0x44, 200);
    Game().m_nReputation = 125;
    struct Case {
        const char* what;
        bool member;
        int16_t reputation;
        int16_t id;
        int32_t p1;
        bool holds;
    };
    const Case cases[] = {
        {"its own byte, unsigned", false, 125, 0x4019, 200, true},
        {"its own byte, not the party's", false, 125, 0x4019, 12, false},
        {"the party's in whole points", true, 125, 0x4019, 12, true},
        {"the party's, not its own", true, 125, 0x4019, 200, false},
        {"the party's > 11", true, 125, 0x401A, 11, true},
        {"the party's < 13", true, 125, 0x401B, 13, true},
        {"the party's < 12", true, 125, 0x401B, 12, false},
        {"tenths truncate toward zero", true, -15, 0x4019, -1, true},
    };
    for (const Case& c : cases) {
        // Membership is decided by finding the creature's id among the portrait ids; -1 leaves the
        // slot empty.
        Game().m_aPortraitIds[0] = c.member ? oneCell->m_id : -1;
        Game().m_nReputation = c.reputation;
        EXPECT_EQ(s->EvaluateStatusTrigger(Trigger(c.id, c.p1, IdOf(*oneCell))), c.holds) << c.what;
    }
    // Leaves the party slot empty again, as the game object is reached through Game() and not
    // owned by this test.
    Game().m_aPortraitIds[0] = -1;
}

TEST_F(StatusTriggerTest, ExperienceIsCappedByClassAndComparedUnsigned) {
    // Keeps the previous rule book, because the active one is replaced below by a local object.
    CRuleBook* const before = GetActiveRuleBook();
    CRuleBook rules;
    // The -1 line is the table's default, returned for a class that has no row. Only FIGHTER has a
    // cap here.
    rules.m_tabxpcap.ParseText("2DA V1.0\n-1\n VALUE\nFIGHTER 90000\n");
    SetActiveRuleBook(&rules);
    CCreatureStats& stats = oneCell->GetActiveStats();
    struct Case {
        const char* what;
        uint8_t classId;
        // Bits in this value select the protagonist sum: 0x58 is 0x40 + 0x10 + 0x08, and 0x50
        // lacks the last of them.
        uint32_t storedFlags;
        uint32_t experience, thief, mage;
        int16_t id;
        int32_t p1;
        bool holds;
    };
    // The further values are added before the cap is applied: 89990 + 20 + 3 is 90013, held at
    // 90000. With all three flags 100 + 20 + 3 gives 123; with one missing only the 100 counts.
    // Both sides are compared as unsigned, so P1 -1 stands for 0xFFFFFFFF and 0x80000000 is a
    // large value, not a negative one.
    const Case cases[] = {
        {"fighter under the cap", 2, 0, 5000, 0, 0, 0x40C3, 5000, true},
        {"fighter held at the cap", 2, 0, 200000, 0, 0, 0x40C3, 90000, true},
        {"fighter at the cap is not above it", 2, 0, 200000, 0, 0, 0x40C4, 90000, false},
        {"no class: cap -1 is no cap", 0, 0, 200000, 0, 0, 0x40C3, 200000, true},
        {"unsigned: 0x80000000 > 1", 0, 0, 0x80000000u, 0, 0, 0x40C4, 1, true},
        {"unsigned: P1 -1 is above everything", 0, 0, 7, 0, 0, 0x40C5, -1, true},
        {"the two further values count for a protagonist", 0, 0x58, 100, 20, 3, 0x40C3, 123, true},
        {"all three flags are needed", 0, 0x50, 100, 20, 3, 0x40C3, 100, true},
        {"a capped protagonist", 2, 0x58, 89990, 20, 3, 0x40C3, 90000, true},
    };
    for (const Case& c : cases) {
        // Class 2 finds the FIGHTER row and its cap, while class 0 falls back to the default -1.
        oneCell->m_objectSpecifier.m_class = c.classId;
        oneCell->SetStoredFlags(c.storedFlags);
        stats.m_nExperience = c.experience;
        stats.m_nClass4Experience = c.thief;
        stats.m_nClass1Experience = c.mage;
        EXPECT_EQ(s->EvaluateStatusTrigger(Trigger(c.id, c.p1, IdOf(*oneCell))), c.holds) << c.what;
    }
    // Once a fighter, now a mage: the mage counts the experience, the fighter what its level took.
    rules.m_tabXPLevel.ParseText("2DA V1.0\n0\n 1 2 3\nFIGHTER 0 2000 4000\nMAGE 0 2500 5000\n");
    oneCell->m_objectSpecifier.m_class = 7;
    oneCell->SetStoredFlags(0x8);
    // With both levels at 3 the former fighter contributes 4000 from the third column, and 6000 +
    // 4000 gives the 10000 expected below. Taking the MAGE row by mistake would give 11000, so the
    // total tells which class was looked up.
    stats.m_nLevel1 = stats.m_nLevel2 = 3;
    stats.m_nExperience = 6000;
    stats.m_nClass4Experience = stats.m_nClass1Experience = 0;
    // Guards the set-up: changing the class in the creature's own specifier must leave its
    // instance id naming the creature itself.
    ASSERT_EQ(oneCell->m_objectSpecifier.m_instanceID, oneCell->m_id);
    EXPECT_TRUE(s->EvaluateStatusTrigger(Trigger(0x40C3, 10000, IdOf(*oneCell)))) << "dual class";
    oneCell->SetStoredFlags(0x58);  // the protagonist sum is not asked of a dual class
    // If the protagonist sum were added as well, the total would be 10500 and the next expectation
    // would fail.
    stats.m_nClass4Experience = 500;
    EXPECT_TRUE(s->EvaluateStatusTrigger(Trigger(0x40C3, 10000, IdOf(*oneCell)))) << "dual class, protagonist";
    oneCell->m_objectSpecifier.m_class = 0;
    oneCell->SetStoredFlags(0);
    // P1 -1 is the highest unsigned value, so nearly any experience would be below it, a default
    // of 0 included. False therefore comes from the object not being a creature.
    EXPECT_FALSE(s->EvaluateStatusTrigger(Trigger(0x40C5, -1, IdOf(*runner)))) << "not a creature";
    // Done while rules still exists, since the active book would otherwise point at a local that
    // is gone once the test returns.
    SetActiveRuleBook(before);
}

}  // namespace
