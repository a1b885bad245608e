// Status triggers that ask who an object is: the type values of the resolved specifier, class,
// identity and party membership, existence and names, states and protections, classes and
// idleness.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "world/scripting/status_trigger_fixture.h"
#include "effects/active_effect.h"
#include "rules/creature_stats.h"
#include "rules/stat_lists.h"
#include "screens/world/screen_world.h"
#include "script/script_compiler.h"
#include "support/temp_dir.h"
#include "support/test_paths.h"
#include "world/objects/game_trigger.h"

namespace {

using test::IdOf;
using test::Nobody;
using test::Trigger;

// The specifier of the asking object itself, resolved through its first object function.
CObjectSpecifier Myself() {
    CObjectSpecifier myself;
    // Function 1 in the first place stands for the object that evaluates the trigger, so the same
    // specifier yields s or enemy depending on who asks.
    myself.m_functions[0] = 1;
    return myself;
}

// A field left at 0 fits any value: Pattern(3) fits a creature of allegiance 3 whatever its other
// values are. The id is -1, so the pattern is matched by type values and names no single object.
CObjectSpecifier Pattern(uint8_t ea, uint8_t general = 0, uint8_t race = 0, uint8_t classId = 0, uint8_t specific = 0,
                         uint8_t gender = 0, uint8_t alignment = 0) {
    return CObjectSpecifier(ea, general, race, classId, specific, gender, alignment, -1);
}

// A pattern no object fits.

class IdentityTriggerTest : public test::StatusTriggerTest {
protected:
    void SetUp() override {
        StatusTriggerTest::SetUp();
        // The idle rows read the container panel's state from the world screen, so the application
        // needs one.
        m_app->m_pEngineWorld = std::make_unique<CScreenWorld>();
        m_area->m_resName = CResourceName("TESTHALL");
    }
    // Reduces the answer to true or false. A row may answer with something other than 1, as 0x4037
    // does with its masked bits, so a test of the exact answer calls EvaluateStatusTrigger itself.
    bool Holds(CGameScriptedObject& asking, const CScriptTrigger& trigger) { return asking.EvaluateStatusTrigger(trigger); }
    // The creature as the only member of the party, in portrait place and party slot 0.
    void Join(const CGameSprite& member) {
        // The portrait order and the party slots are separate arrays, and the count goes with
        // them. A test that joins a member sets all three back before it ends.
        Game().m_aPortraitIds[0] = Game().m_aPartyIds[0] = member.m_id;
        Game().m_nCharacterCount = 1;
    }
    static void SetDead(CGameSprite& c, bool dead) {
        // Writes the whole state word, so any other state bit the creature had is lost as well.
        c.GetActiveStats().m_dwStateFlags = dead ? CGameScriptedObject::kStateDead : 0;
    }
};

TEST_F(IdentityTriggerTest, SpecifierRowsTestTheResolvedValuesAgainstAPattern) {
    // The high digit is one alignment axis and the low digit the other, so 0x13 belongs to both
    // group 0x10 and group 0x03.
    s->m_objectSpecifier.m_alignment = 0x13;  // the asking creature: allegiance 2, class 2
    enemy->m_objectSpecifier.m_gender = 2;
    struct Case {
        const char* what;
        CGameScriptedObject* asking;
        CScriptTrigger trigger;
        bool holds;
    };
    // P1 is the pattern and the resolved specifier the value, and only the pattern side may be a
    // group: value 2 fits pattern 30, but value 30 does not fit pattern 2. A specifier made of
    // type values keeps those values when resolved, so Pattern(30) is tested as 30 itself. Race,
    // 0x4017, is a plain comparison without groups, and 0x105 is not cut down to 5.
    const Case cases[] = {
        {"allegiance 2 is within the good cut-off", s, Trigger(0x400B, 30, Myself()), true},
        {"allegiance 2 is not beyond the evil cut-off", s, Trigger(0x400B, 200, Myself()), false},
        {"allegiance 255 is beyond it", enemy, Trigger(0x400B, 200, Myself()), true},
        {"allegiance 2 itself", s, Trigger(0x400B, 2, Myself()), true},
        {"a group value resolved fits the same group", s, Trigger(0x400B, 30, Pattern(30)), true},
        {"a group value resolved fits no single value", s, Trigger(0x400B, 2, Pattern(30)), false},
        {"P1 0 is the any pattern", s, Trigger(0x400B, 0, Pattern(30)), true},
        {"alignment 0x13 is of the first axis group", s, Trigger(0x400A, 0x10, Myself()), true},
        {"and of the second", s, Trigger(0x400A, 0x03, Myself()), true},
        {"but not another alignment", s, Trigger(0x400A, 0x11, Myself()), false},
        {"an axis group resolved fits no single alignment", s, Trigger(0x400A, 0x13, Pattern(0, 0, 0, 0, 0, 0, 0x10)), false},
        {"general 4 = 4", s, Trigger(0x400E, 4, Pattern(0, 4)), true},
        {"general 4 = 5", s, Trigger(0x400E, 5, Pattern(0, 4)), false},
        {"gender 2", enemy, Trigger(0x404D, 2, Myself()), true},
        {"gender 2 = 1", enemy, Trigger(0x404D, 1, Myself()), false},
        {"specific 9", s, Trigger(0x401D, 9, Pattern(0, 0, 0, 0, 9)), true},
        {"specific 9 = 8", s, Trigger(0x401D, 8, Pattern(0, 0, 0, 0, 9)), false},
        {"race 5 = 5", s, Trigger(0x4017, 5, Pattern(0, 0, 5)), true},
        {"race equality is plain: 5 = 0x105", s, Trigger(0x4017, 0x105, Pattern(0, 0, 5)), false},
        {"race 0 of the object itself", s, Trigger(0x4017, 0, Myself()), true},
    };
    for (const Case& c : cases) EXPECT_EQ(Holds(*c.asking, c.trigger), c.holds) << c.what;

    // A name nobody carries resolves to the nothing specifier, whose 255s fit no pattern and no race.
    CObjectSpecifier unknown;
    // P1 is 255 in the loop below, the very number the nothing specifier holds, so a row that only
    // compared the two numbers would wrongly hold.
    unknown.m_name = "NOSUCHNAME";
    for (int16_t id : {int16_t(0x400A), int16_t(0x400B), int16_t(0x400E), int16_t(0x404D), int16_t(0x401D), int16_t(0x4017)})
        EXPECT_FALSE(Holds(*s, Trigger(id, 255, unknown))) << std::hex << id;
}

// The class tested is worked out from the creature's class, its dual-class flags and its two
// levels. Without a flag a combined class stands for itself; with one it becomes the current
// class, except that a creature whose current class is mage keeps the combined number.
TEST_F(IdentityTriggerTest, ClassIsCountsADualClassByItsCurrentClassUnlessItIsAMage) {
    CCreatureStats& stats = oneCell->GetActiveStats();
    struct Case {
        const char* what;
        uint8_t classId;
        uint32_t flags;
        uint16_t level1, level2;
        int32_t p1;
        bool holds;
    };
    // Flag 0x08 marks a creature that left class 2 and 0x10 one that left class 1. In the 0x10
    // rows the first level is the fighter's and the second the mage's: at 3 against 5 only class 2
    // counts, and at 6 against 5 the mage side is back, so the creature is 7 again.
    const Case cases[] = {
        {"combined 8 as itself", 8, 0, 1, 1, 8, true},
        {"combined 8 in the group of its first part", 8, 0, 1, 1, 203, true},
        {"combined 8 is not its second part alone", 8, 0, 1, 1, 3, false},
        {"8 dual from 2: the current class 3", 8, 0x08, 1, 1, 3, true},
        {"8 dual from 2 is no longer 8", 8, 0x08, 1, 1, 8, false},
        {"8 dual from 2: the group of class 3", 8, 0x08, 1, 1, 204, true},
        {"8 dual from 2: not the former class's group", 8, 0x08, 1, 1, 203, false},
        {"7 dual from 2 now a mage counts as 7", 7, 0x08, 1, 1, 7, true},
        {"7 dual from 2 now a mage is not class 1 alone", 7, 0x08, 1, 1, 1, false},
        {"7 dual from 1 below the former level: class 2", 7, 0x10, 3, 5, 2, true},
        {"7 dual from 1 below the former level is not 7", 7, 0x10, 3, 5, 7, false},
        {"7 dual from 1 past the former level counts as a mage again: 7", 7, 0x10, 6, 5, 7, true},
        {"a group value on the creature fits the same group", 203, 0, 1, 1, 203, true},
        {"a group value on the creature fits no single class", 203, 0, 1, 1, 2, false},
    };
    for (const Case& c : cases) {
        oneCell->m_objectSpecifier.m_class = c.classId;
        // The flags live in the stored record and the levels in the active stats, so a case has to
        // set both places.
        oneCell->SetStoredFlags(c.flags);
        stats.m_nLevel1 = c.level1;
        stats.m_nLevel2 = c.level2;
        EXPECT_EQ(Holds(*s, Trigger(0x400C, c.p1, IdOf(*oneCell))), c.holds) << c.what;
    }
    EXPECT_FALSE(Holds(*s, Trigger(0x400C, 0, IdOf(*runner)))) << "not a creature";
    EXPECT_FALSE(Holds(*s, Trigger(0x400C, 0, Nobody()))) << "nobody";
}

TEST_F(IdentityTriggerTest, IdentityAndPartyMembership) {
    s->m_objectSpecifier.m_specific = 7;
    oneCell->m_objectSpecifier.m_specific = 7;
    // Differs from the asking creature's 7 by one, so that only the specific value can make the
    // 0x40B4 row fail.
    twoCells->m_objectSpecifier.m_specific = 8;
    EXPECT_TRUE(Holds(*s, Trigger(0x40B4, 0, IdOf(*oneCell)))) << "the same specific value";
    EXPECT_FALSE(Holds(*s, Trigger(0x40B4, 0, IdOf(*twoCells))));
    EXPECT_FALSE(Holds(*s, Trigger(0x40B4, 0, IdOf(*runner)))) << "not a creature";

    // Slot 9 holds the creature's own specifier: its type values and its id must both agree.
    CObjectSpecifier remembered = oneCell->m_objectSpecifier;
    // The specifier copied from the creature is completed with its id here, because the row
    // compares the id as well as the type values.
    remembered.m_instanceID = oneCell->m_id;
    s->m_rememberedObjects[9] = remembered;
    EXPECT_TRUE(Holds(*s, Trigger(0x4110, 0, IdOf(*oneCell))));
    EXPECT_FALSE(Holds(*s, Trigger(0x4110, 0, IdOf(*twoCells))));
    // Changes a single type value while the id still names the creature, which shows that a
    // matching id is not enough.
    s->m_rememberedObjects[9].m_gender = 1;
    EXPECT_FALSE(Holds(*s, Trigger(0x4110, 0, IdOf(*oneCell)))) << "a type value differs";
    s->m_rememberedObjects[9] = remembered;
    s->m_rememberedObjects[9].m_instanceID = twoCells->m_id;
    EXPECT_FALSE(Holds(*s, Trigger(0x4110, 0, IdOf(*oneCell)))) << "the id differs";
    // The right specifier now sits in the neighbouring slot and slot 9 holds nothing, so a search
    // through all the slots would wrongly succeed.
    s->m_rememberedObjects[8] = remembered;
    s->m_rememberedObjects[9] = g_nothingSpecifier;
    EXPECT_FALSE(Holds(*s, Trigger(0x4110, 0, IdOf(*oneCell)))) << "only slot 9 counts";

    Join(*oneCell);  // allegiance 3
    // The enemy is in this list but not in the party, so the pattern for allegiance 255 can hold
    // only by way of the list.
    Game().m_secondCreatures.push_back(enemy->m_id);
    struct Case {
        const char* what;
        bool dead;
        CScriptTrigger trigger;
        bool holds;
    };
    // 0x4043 and 0x40D3 look for a living creature that the specifier names or fits. 0x4090 takes
    // a party slot in P1: an id must be that of the member in the slot, and a pattern must fit
    // that member. The row for slot 6 uses a pattern that fits everyone, so only the range of P1
    // can make it false.
    const Case cases[] = {
        {"a living member named by id", false, Trigger(0x4043, 0, IdOf(*oneCell)), true},
        {"a dead member named by id", true, Trigger(0x4043, 0, IdOf(*oneCell)), false},
        {"a pattern fitting the member", false, Trigger(0x40D3, 0, Pattern(3)), true},
        {"a pattern fitting the dead member only", true, Trigger(0x40D3, 0, Pattern(3)), false},
        {"a pattern fitting a creature of the second list", false, Trigger(0x4043, 0, Pattern(255)), true},
        {"a pattern fitting nobody of either", false, Trigger(0x4043, 0, Pattern(2)), false},
        {"slot 0 holds the named creature", false, Trigger(0x4090, 0, IdOf(*oneCell)), true},
        {"slot 1 does not", false, Trigger(0x4090, 1, IdOf(*oneCell)), false},
        {"the named creature is dead", true, Trigger(0x4090, 0, IdOf(*oneCell)), false},
        {"a creature outside the party in no slot", false, Trigger(0x4090, 0, IdOf(*twoCells)), false},
        {"the member of slot 0 fits the pattern", false, Trigger(0x4090, 0, Pattern(3)), true},
        {"the member of slot 0 fits the group", false, Trigger(0x4090, 0, Pattern(30)), true},
        {"the member of slot 0 does not fit", false, Trigger(0x4090, 0, Pattern(255)), false},
        {"slot 1 is empty", false, Trigger(0x4090, 1, Pattern(3)), false},
        {"slot 6 is past the party", false, Trigger(0x4090, 6, Pattern(0)), false},
        {"the member of slot 0 is dead", true, Trigger(0x4090, 0, Pattern(3)), false},
    };
    for (const Case& c : cases) {
        // Set in both directions for each case, so a case does not inherit the death of the one
        // before it.
        SetDead(*oneCell, c.dead);
        EXPECT_EQ(Holds(*s, c.trigger), c.holds) << c.what;
    }
    SetDead(*oneCell, false);
    Game().m_secondCreatures.clear();
    // The teardown removes the objects while the game still exists, so the party lets go of the
    // creature first.
    Game().m_aPortraitIds[0] = Game().m_aPartyIds[0] = -1;
    Game().m_nCharacterCount = 0;
}

TEST_F(IdentityTriggerTest, ExistenceAndNames) {
    CGameDoor& door = Door(120, 110, 0);
    door.m_objectSpecifier.m_name = "HallGate";
    oneCell->m_objectSpecifier.m_name = "KeeperOne";
    oneCell->m_storedStats.m_nNameStrRef = 0xFFFFFFFF;  // no string: the name kept
    // The leading letter lies outside ASCII, so a comparison that folds only A to Z would fail the
    // row that asks with the other case.
    oneCell->m_name = "Ärlin Moss";
    // The area keeps script names in upper case with the id of their object. The 0x40DF rows below
    // go through this entry when their text names KeeperOne.
    m_area->m_cObjectNames.SetInt("KEEPERONE", oneCell->m_id);
    // Has no effect while the creature stands in an area; it is read further down, once the area
    // pointer is cleared.
    twoCells->m_globalAreaName = CResourceName("OUTPOST");
    struct Case {
        const char* what;
        CScriptTrigger trigger;
        bool holds;
    };
    // The three name rows read different things: 0x40A5 the script name in the specifier, 0x40BE
    // the display name of a creature and 0x40D4 the name of the area the creature is in.
    const Case cases[] = {
        {"a creature exists", Trigger(0x400D, 0, IdOf(*oneCell)), true},
        {"a door exists", Trigger(0x400D, 0, IdOf(door)), true},
        {"nobody does", Trigger(0x400D, 0, Nobody()), false},
        {"the script name, any case", Trigger(0x40A5, 0, IdOf(door), 0, 0, "hallgate"), true},
        {"another script name", Trigger(0x40A5, 0, IdOf(door), 0, 0, "HallGates"), false},
        {"the display name, letters of any script in any case", Trigger(0x40BE, 0, IdOf(*oneCell), 0, 0, "äRLIN MOSS"), true},
        {"the display name is not the script name", Trigger(0x40BE, 0, IdOf(*oneCell), 0, 0, "KeeperOne"), false},
        {"a door has no display name", Trigger(0x40BE, 0, IdOf(door), 0, 0, ""), false},
        {"the area's name, any case", Trigger(0x40D4, 0, IdOf(*oneCell), 0, 0, "testhall"), true},
        {"another area", Trigger(0x40D4, 0, IdOf(*oneCell), 0, 0, "OUTPOST"), false},
        {"no name asked", Trigger(0x40D4, 0, IdOf(*oneCell), 0, 0, ""), false},
        {"a door is no creature", Trigger(0x40D4, 0, IdOf(door), 0, 0, "TESTHALL"), false},
    };
    for (const Case& c : cases) EXPECT_EQ(Holds(*s, c.trigger), c.holds) << c.what;

    // Outside every area the creature answers with the area it was last in, and nothing without one.
    twoCells->m_pArea = nullptr;
    // The same creature now answers to the remembered name and no longer to that of the area it
    // was placed in.
    EXPECT_TRUE(Holds(*s, Trigger(0x40D4, 0, IdOf(*twoCells), 0, 0, "outpost")));
    EXPECT_FALSE(Holds(*s, Trigger(0x40D4, 0, IdOf(*twoCells), 0, 0, "TESTHALL")));
    twoCells->m_globalAreaName = CResourceName();
    EXPECT_FALSE(Holds(*s, Trigger(0x40D4, 0, IdOf(*twoCells), 0, 0, "TESTHALL")));
    twoCells->m_pArea = m_area.get();

    // The flag row reads the creature T1 names in place of the trigger's object.
    oneCell->SetStoredFlags(0x8000);
    // The neighbouring bit is set here so that the row must test 0x8000 and not merely find some
    // flag.
    twoCells->SetStoredFlags(0x4000);
    EXPECT_TRUE(Holds(*s, Trigger(0x40DF, 0, IdOf(*oneCell))));
    EXPECT_FALSE(Holds(*s, Trigger(0x40DF, 0, IdOf(*twoCells))));
    // The trigger's object lacks the flag and the named creature has it, so the row holds only if
    // the text takes precedence.
    EXPECT_TRUE(Holds(*s, Trigger(0x40DF, 0, IdOf(*twoCells), 0, 0, "KeeperOne")));
    // The trigger's object does have the flag, so this shows that a name nobody carries does not
    // fall back to it.
    EXPECT_FALSE(Holds(*s, Trigger(0x40DF, 0, IdOf(*oneCell), 0, 0, "NoSuchName")));
    EXPECT_FALSE(Holds(*s, Trigger(0x40DF, 0, IdOf(door))));
}

TEST_F(IdentityTriggerTest, ActiveObjects) {
    CGameTrigger& region = Place(std::make_unique<CGameTrigger>(), 110, 110);
    CGameDoor& door = Door(120, 110, 0);
    struct Case {
        const char* what;
        std::function<void()> arrange;
        CGameEntity* object;
        bool holds;
    };
    // What counts as active depends on the kind of object: a creature needs its four flags, a
    // region needs a trap and must not be deactivated, and a door needs nothing more. The changes
    // are lambdas so that each is made in the loop, after the flags are reset, and not while the
    // table is built.
    const Case cases[] = {
        {"a creature with all four flags", [] {}, oneCell, true},
        {"off its schedule", [&] { oneCell->m_bActiveBySchedule = 0; }, oneCell, false},
        {"deactivated", [&] { oneCell->m_bActive = 0; }, oneCell, false},
        {"not in the area", [&] { oneCell->m_bActiveInArea = 0; }, oneCell, false},
        {"hidden from searches", [&] { oneCell->m_bActive3 = 0; }, oneCell, false},
        {"a trapped region", [&] { region.m_nTrapped = 1; }, &region, true},
        {"a region without a trap", [&] { region.m_nTrapped = 0; }, &region, false},
        {"a deactivated region", [&] { region.m_nTrapped = 1; region.m_dwFlags = CGameTrigger::kFlagInactive; }, &region, false},
        {"any door", [] {}, &door, true},
    };
    for (const Case& c : cases) {
        // Undoes what the case before cleared, so that exactly one flag is missing at a time. The
        // trap value is not reset here; each region case sets it for itself.
        oneCell->m_bActiveBySchedule = oneCell->m_bActive = oneCell->m_bActiveInArea = oneCell->m_bActive3 = 1;
        region.m_dwFlags = 0;
        c.arrange();
        EXPECT_EQ(Holds(*s, Trigger(0x40BD, 0, IdOf(*c.object))), c.holds) << c.what;
    }
    EXPECT_FALSE(Holds(*s, Trigger(0x40BD, 0, Nobody())));
}

TEST_F(IdentityTriggerTest, StateWordsAndStateBits) {
    CCreatureStats& stats = oneCell->GetActiveStats();
    // Two bits are set, 0x20 and 0x04, so a mask can overlap in part: 0x0C shares only 0x04 with
    // it.
    stats.m_dwStateFlags = 0x24;
    struct Case {
        int16_t id;
        int32_t p1;
        bool holds;
    };
    // 0x4037 holds when the state shares at least one bit with P1, and 0x4038 when it shares none.
    // That is why 0x0C holds for the first and fails for the second, and why P1 0 passes 0x4038.
    const Case words[] = {
        {0x4037, 0x04, true}, {0x4037, 0x0C, true}, {0x4037, 0x08, false},
        {0x4038, 0x08, true}, {0x4038, 0x0C, false}, {0x4038, 0, true},
    };
    for (const Case& c : words)
        EXPECT_EQ(Holds(*s, Trigger(c.id, c.p1, IdOf(*oneCell))), c.holds) << std::hex << c.id << " P1 " << c.p1;
    // 0x4037 answers the masked bits themselves, not 1.
    const struct {
        int32_t p1, bits;
    } masked[] = {{0x2C, 0x24}, {0x20, 0x20}, {0x08, 0}, {-1, 0x24}};
    // Called without Holds, which would turn 0x24 and 0x20 alike into true.
    for (const auto& m : masked)
        EXPECT_EQ(s->EvaluateStatusTrigger(Trigger(0x4037, m.p1, IdOf(*oneCell))), m.bits) << std::hex << "P1 " << m.p1;
    EXPECT_EQ(s->EvaluateStatusTrigger(Trigger(0x4037, -1, Nobody())), 0) << "nobody";

    // Through a condition the masked bits read as true: negated, the test fails while any is set.
    auto negatedHolds = [&](int32_t p1) {
        // Goes through a whole condition because the negation is a flag of the trigger that the
        // condition applies, not the row itself. An answer of 0x20 must count as true there,
        // although it is not equal to 1.
        CScriptCondition condition;
        CScriptTrigger negated = Trigger(0x4037, p1, IdOf(*oneCell));
        negated.m_flags |= CScriptTrigger::kFlagNegate;
        condition.AddTriggerCopy(negated);
        return condition.Evaluate(CScriptTriggerList(), *s) != 0;
    };
    EXPECT_FALSE(negatedHolds(0x20));
    EXPECT_TRUE(negatedHolds(0x40));

    // Packed: result bit 0 is state bit 12, bit 27 state bit 36, bits 28-31 all state bit 0.
    stats.SetStateBit(12);
    stats.SetStateBit(36);
    stats.SetStateBit(200);
    // P1 means different things in the two rows: a mask on the packed word for 0x40E1, the number
    // of one state bit for 0x40E2. The 456 would name bit 200, which is set, if it were cut to a
    // byte. The mask 0xF0000000 covers the four top bits and fails while state bit 0 is clear.
    const Case bits[] = {
        {0x40E1, 0x1, true},        {0x40E1, 0x2, false},    {0x40E1, 1 << 27, true},
        {0x40E1, int32_t(0xF0000000), false},
        {0x40E2, 200, true},        {0x40E2, 201, false},    {0x40E2, 12, true},
        {0x40E2, 200 + 256, false},  // past the 256 bits
        {0x40E2, -1, false},
    };
    for (const Case& c : bits)
        EXPECT_EQ(Holds(*s, Trigger(c.id, c.p1, IdOf(*oneCell))), c.holds) << std::hex << c.id << " P1 " << c.p1;
    // Set only now, because the table above needs bit 0 clear for its mask of the top bits.
    stats.SetStateBit(0);
    EXPECT_TRUE(Holds(*s, Trigger(0x40E1, int32_t(0x80000000), IdOf(*oneCell)))) << "the top bits repeat state bit 0";

    for (int16_t id : {int16_t(0x4037), int16_t(0x4038), int16_t(0x40E1), int16_t(0x40E2)}) {
        // P1 is 0, with which 0x4038 holds on a creature, so for that row the false answer comes
        // from the kind of the object.
        EXPECT_FALSE(Holds(*s, Trigger(id, 0, IdOf(*runner)))) << std::hex << id << " on a runner";
        EXPECT_FALSE(Holds(*s, Trigger(id, 0, Nobody()))) << std::hex << id << " on nobody";
    }
}

TEST_F(IdentityTriggerTest, ImmunitiesAndReboundsAreToldApart) {
    struct Case {
        const char* what;
        // Files a single entry in the cleared stats. The loop then asks both rows, so an entry
        // must raise its own side and leave the other one alone.
        std::function<void(CCreatureStats&)> file;
        bool immunity, rebound;
    };
    // The order of the lists is not the same throughout. In m_lists13 the first two are rebounds
    // and the last two refusals, while in m_pairLists the first two are immunities and the last
    // two rebounds. The counted level records hold two numbers for each level, the flag at 2 *
    // level and the count after it, so level 4 has its flag at index 8 and its count at index 9.
    const Case cases[] = {
        {"nothing filed", [](CCreatureStats&) {}, false, false},
        {"a projectile immunity", [](CCreatureStats& b) { AddValue(b.m_list1, 5); }, true, false},
        {"an effect immunity", [](CCreatureStats& b) { b.m_effects2.Add(new CActiveEffect()); }, true, false},
        {"spell level 9 refused", [](CCreatureStats& b) { b.m_nRecord10a[9] = 1; }, true, false},
        {"counted level immunity", [](CCreatureStats& b) { b.m_nRecord20b[2 * 4] = 1; }, true, false},
        {"a count without its flag counts for nothing", [](CCreatureStats& b) { b.m_nRecord20b[2 * 4 + 1] = 3; }, false, false},
        {"a refused school", [](CCreatureStats& b) { AddValue(b.m_lists13[2], 1); }, true, false},
        {"a refused secondary type", [](CCreatureStats& b) { AddValue(b.m_lists13[3], 1); }, true, false},
        {"counted school immunity", [](CCreatureStats& b) { b.m_pairLists[0].Add(new CStatPair{2, 3}); }, true, false},
        {"counted type immunity", [](CCreatureStats& b) { b.m_pairLists[1].Add(new CStatPair{2, 3}); }, true, false},
        {"a rebounding projectile", [](CCreatureStats& b) { AddValue(b.m_list9, 5); }, false, true},
        {"a rebounding effect", [](CCreatureStats& b) { b.m_effects10.Add(new CActiveEffect()); }, false, true},
        {"spell level 0 rebounds", [](CCreatureStats& b) { b.m_nRecord10b[0] = 1; }, false, true},
        {"counted level rebound", [](CCreatureStats& b) { b.m_nRecord20a[2 * 9] = 1; }, false, true},
        {"a rebounding school", [](CCreatureStats& b) { AddValue(b.m_lists13[0], 1); }, false, true},
        {"a rebounding secondary type", [](CCreatureStats& b) { AddValue(b.m_lists13[1], 1); }, false, true},
        {"a rebounding spell", [](CCreatureStats& b) { b.m_resourceLists[1].Add(new CResourceValueRecord()); }, false, true},
        {"counted school rebound", [](CCreatureStats& b) { b.m_pairLists[2].Add(new CStatPair{2, 3}); }, false, true},
        {"counted type rebound", [](CCreatureStats& b) { b.m_pairLists[3].Add(new CStatPair{2, 3}); }, false, true},
        {"a refused spell is neither", [](CCreatureStats& b) { b.m_resourceLists[0].Add(new CResourceValueRecord()); }, false, false},
        {"the level trap is neither", [](CCreatureStats& b) { b.m_nRecord20c[0] = 1; }, false, false},
    };
    CCreatureStats& stats = oneCell->GetActiveStats();
    for (const Case& c : cases) {
        // Without this the entries of earlier cases would add up, and both rows would soon hold
        // for every case.
        stats.Clear();
        c.file(stats);
        EXPECT_EQ(Holds(*s, Trigger(0x40B1, 0, IdOf(*oneCell))), c.immunity) << c.what;
        EXPECT_EQ(Holds(*s, Trigger(0x40B0, 0, IdOf(*oneCell))), c.rebound) << c.what;
    }
    stats.Clear();
    for (int16_t id : {int16_t(0x40B0), int16_t(0x40B1), int16_t(0x40F9)})
        EXPECT_FALSE(Holds(*s, Trigger(id, 0, IdOf(*runner)))) << std::hex << id << " on a runner";
}

TEST_F(IdentityTriggerTest, SpellLevelImmunityTakesTheLevelModulo256) {
    CCreatureStats& stats = oneCell->GetActiveStats();
    stats.m_nRecord10a[9] = 1;
    // A 2 and not a 1, which shows that any value other than zero counts as immune.
    stats.m_nRecord10a[0] = 2;
    stats.m_nRecord10b[5] = 1;  // a rebounding level is no immunity
    struct Case {
        int32_t p1;
        bool holds;
    };
    // Only the low byte of P1 is the level: 265 is 256 + 9 and gives 9, 256 gives 0, and -247 is
    // 0xFFFFFF09, which gives 9 again. -1 becomes 255, for which no immunity is found.
    const Case cases[] = {{9, true}, {10, false}, {265, true}, {8, false}, {0, true},
                          {256, true}, {5, false}, {-247, true} /* 0x...09 */, {-1, false}};
    for (const Case& c : cases) EXPECT_EQ(Holds(*s, Trigger(0x40F9, c.p1, IdOf(*oneCell))), c.holds) << "P1 " << c.p1;
}

TEST_F(IdentityTriggerTest, ClassesAndTheirFlags) {
    CGameDoor& door = Door(120, 110, 0);
    struct Case {
        const char* what;
        uint8_t classId;
        uint32_t flags;
        int16_t id;
        int32_t p1;
        bool holds;
    };
    // 0x40BF asks for class 12 together with flag 0x400, and 0x40C0 for class 6 together with
    // 0x200. Class 18 counts as 12 only when 0x20 is also set, as in 0x420. For 0x40EA, P1 is the
    // former class and 0 accepts any. A single class has no former one, so the dual flag on class
    // 2 changes nothing.
    const Case cases[] = {
        {"class 12 with flag 0x400", 12, 0x400, 0x40BF, 0, true},
        {"class 12 without it", 12, 0x200, 0x40BF, 0, false},
        {"18 dual to 12 with flag 0x400", 18, 0x420, 0x40BF, 0, true},
        {"18 not dual: no component is 12", 18, 0x400, 0x40BF, 0, false},
        {"class 6 with flag 0x200", 6, 0x200, 0x40C0, 0, true},
        {"class 6 without it", 6, 0x400, 0x40C0, 0, false},
        {"class 2 with flag 0x200", 2, 0x200, 0x40C0, 0, false},
        {"7 dual from 2, any former class", 7, 0x08, 0x40EA, 0, true},
        {"7 dual from 2, former class 2", 7, 0x08, 0x40EA, 2, true},
        {"7 dual from 2 was not 1", 7, 0x08, 0x40EA, 1, false},
        {"7 not dual", 7, 0, 0x40EA, 0, false},
        {"a single class", 2, 0x08, 0x40EA, 0, false},
    };
    for (const Case& c : cases) {
        oneCell->m_objectSpecifier.m_class = c.classId;
        oneCell->SetStoredFlags(c.flags);
        EXPECT_EQ(Holds(*s, Trigger(c.id, c.p1, IdOf(*oneCell))), c.holds) << c.what;
    }
    for (int16_t id : {int16_t(0x40BF), int16_t(0x40C0), int16_t(0x40EA)})
        EXPECT_FALSE(Holds(*s, Trigger(id, 0, IdOf(door)))) << std::hex << id << " on a door";
}

// The two rows ask about different objects. 0x409E tests the creature its specifier names, and
// 0x402B the asking object whatever the specifier says, which is why it is given Nobody.
TEST_F(IdentityTriggerTest, IdleUnlessActingOrUsingTheOpenContainer) {
    CScreenWorld& world = *m_app->GetEngineWorld();
    struct Case {
        const char* what;
        int16_t current;
        bool queued;
        bool panelOpen;
        bool user;
        bool objectIdle, creatureIdle;
    };
    // The container matters only when the panel is open and the recorded user is the creature
    // asked about; either one alone leaves it idle. The wait action splits the rows: 0x409E treats
    // it as idle and 0x402B does not.
    const Case cases[] = {
        {"nothing to do", 0, false, false, false, true, true},
        {"waiting is idle for the creature row only", CGameScriptedObject::kActionWait, false, false, false, false, true},
        {"acting", 3, false, false, false, false, false},
        {"an action queued", 0, true, false, false, false, false},
        {"using the open container panel", 0, false, true, true, false, false},
        {"waiting and using the open panel", CGameScriptedObject::kActionWait, false, true, true, false, false},
        {"the panel open for someone else", 0, false, true, false, true, true},
        {"the user recorded while the panel is closed", 0, false, false, true, true, true},
    };
    for (const Case& c : cases) {
        // Both creatures get the same actions, since each of the two rows looks at a different one
        // of them.
        for (CGameSprite* creature : {s, oneCell}) {
            creature->m_actionQueue.clear();
            creature->m_currentAction = CScriptAction(c.current, 0);
            if (c.queued) creature->m_actionQueue.push_back(CScriptAction(3, 0));
        }
        world.m_bContainerPanelOpen = c.panelOpen ? 1 : 0;
        // The recorded user is a single id, so it names oneCell for the first row and is switched
        // to s before the second.
        Game().m_nContainerUserId = c.user ? oneCell->m_id : -1;
        EXPECT_EQ(Holds(*s, Trigger(0x409E, 0, IdOf(*oneCell))), c.creatureIdle) << "0x409E " << c.what;
        Game().m_nContainerUserId = c.user ? s->m_id : -1;
        EXPECT_EQ(Holds(*s, Trigger(0x402B, 0, Nobody())), c.objectIdle) << "0x402B " << c.what;
    }
    world.m_bContainerPanelOpen = 0;
    Game().m_nContainerUserId = -1;
    EXPECT_FALSE(Holds(*s, Trigger(0x409E, 0, IdOf(*runner)))) << "not a creature";
}

// The sample's trigger names and signatures bring the source forms of the rows to the same
// answers as the records.
TEST_F(IdentityTriggerTest, SampleNamesCompileToTheRows) {
    for (const char* list : {"TRIGGER", "ACTION", "OBJECT", "CLASS", "EA"}) {
        const std::string bytes = test::ReadFile(test::SourcePath("/sample/override/") + list + ".IDS");
        ASSERT_FALSE(bytes.empty()) << list;
        // The compiler looks up the names used in the conditions in these lists, so they are put
        // into the override directory of the test's installation first.
        Install(std::string("override/") + list + ".IDS", bytes);
    }
    dimmInit();
    m_area->m_cObjectNames.SetInt("KEEPERONE", oneCell->m_id);
    oneCell->m_objectSpecifier.m_name = "KeeperOne";
    oneCell->m_objectSpecifier.m_class = 8;
    // Two flags in one value: 0x8000 is the mark that the NamedCreatureMarked row reads, and 0x08
    // says that the creature left the fighter class, which makes class 8 count as the cleric.
    oneCell->SetStoredFlags(0x8008);  // once a fighter, now a cleric
    // 48 is 0x30 and shares bit 0x20 with this state, so the StateHasAny row holds. 32 is that
    // same bit, so StateHasNone fails.
    oneCell->GetActiveStats().m_dwStateFlags = 0x20;
    // The RefusesSpellLevel row asks for 265, which is level 9 once it is cut to a byte.
    oneCell->GetActiveStats().m_nRecord10a[9] = 1;
    Join(*oneCell);
    struct Case {
        const char* condition;
        bool holds;
    };
    // The expected answers follow from the state set up above. Slot 9 of the remembered objects is
    // never filled in this test, so the last row is false.
    const Case cases[] = {
        {"ClassIs(\"KeeperOne\",CLERIC)", true},
        {"ClassIs(\"KeeperOne\",FIGHTER_CLERIC)", false},
        {"!ClassIs(\"KeeperOne\",FIGHTER_CLERIC)", true},
        {"DualClassedFrom(\"KeeperOne\",FIGHTER)", true},
        {"DualClassedFrom(\"KeeperOne\",MAGE)", false},
        {"ScriptNameIs(\"keeperone\",\"KeeperOne\")", true},
        {"StandsInArea(\"TestHall\",\"KeeperOne\")", true},
        {"StandsInArea(\"Outpost\",\"KeeperOne\")", false},
        {"NamedCreatureMarked(\"KeeperOne\",Myself)", true},
        {"NamedCreatureMarked(\"\",Myself)", false},
        {"StateHasAny(\"KeeperOne\",48)", true},
        {"StateHasNone(\"KeeperOne\",32)", false},
        {"RefusesSpellLevel(\"KeeperOne\",265)", true},
        {"AmongLivingParty(\"KeeperOne\")", true},
        {"StandsInPartySlot(\"KeeperOne\",0)", true},
        {"StandsInPartySlot(\"KeeperOne\",1)", false},
        {"CreatureIdle(\"KeeperOne\")", true},
        {"Idle()", true},
        {"RecalledInSlot9(\"KeeperOne\")", false},
    };
    for (const Case& c : cases) {
        CScriptCompiler compiler;
        // A condition compiles only as part of a script, so each one is wrapped in a block with a
        // single response that is never run here; only the condition is evaluated.
        compiler.CompileScriptText(std::string("IF\n") + c.condition + "\nTHEN\nRESPONSE #100\nEmptyAction()\nEND\n");
        // Checked before the block is used, so a name missing from the lists shows up as a compile
        // error and not as a wrong answer.
        ASSERT_EQ(std::string(compiler.m_errors.c_str()), "") << c.condition;
        // Guards the access to the first block below, which needs at least one to exist.
        ASSERT_EQ(compiler.m_script->m_blocks.size(), 1u) << c.condition;
        EXPECT_EQ(compiler.m_script->m_blocks[0]->m_condition.Evaluate(CScriptTriggerList(), *s) != 0, c.holds)
            << c.condition;
    }
    Game().m_aPortraitIds[0] = Game().m_aPartyIds[0] = -1;
    Game().m_nCharacterCount = 0;
}

}  // namespace
