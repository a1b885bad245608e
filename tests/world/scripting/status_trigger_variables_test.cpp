// Status triggers over script variables: the scopes and the two name layouts, the pairs, the bits,
// the death counters, the timer variables against the world clock and the real-time counter, the
// script options, and the two rows that write (a random value, the forced response).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>

#include "core/settings/options_store.h"
#include "core/types/random.h"
#include "script/script_compiler.h"
#include "support/test_paths.h"
#include "world/area/game_area.h"
#include "world/objects/game_door.h"
#include "world/scripting/status_trigger_fixture.h"

namespace {

using test::Nobody;
using test::Trigger;

// Builds a trigger with the variable name in the first text and the scope in the second. Trigger()
// is given just the first text, so the second is set afterwards. P1 carries the bit mask for
// 0x40F7 and the upper limit for 0x4109; other rows leave it 0.
CScriptTrigger NameAndScope(int16_t id, const char* text1, const char* text2, int32_t p1 = 0) {
    CScriptTrigger t = Trigger(id, p1, Nobody(), 0, 0, text1);
    t.m_text2 = text2;
    return t;
}

// The area is loaded as "VMTEST" and holds HEAT 3; the game holds COUNT 5, FIVE 5 and TWO 2; the
// asking creature s keeps VISITS 2 in its locals; a door and the area's runner stand by.
class VariableTriggerTest : public test::StatusTriggerTest {
protected:
    // COUNT and FIVE share a value under different names so that the rows comparing two variables
    // can find a match. The locals table is replaced by a new one, so VISITS is the one local a
    // test starts with.
    void SetUp() override {
        StatusTriggerTest::SetUp();
        m_area->m_resName = CResourceName("VMTEST");
        Global("COUNT", 5);
        Global("FIVE", 5);
        Global("TWO", 2);
        m_area->m_cVariables.SetInt("HEAT", 3);
        s->m_localVariables = std::make_unique<CVariableHash>(16);
        s->m_localVariables->SetInt("VISITS", 2);
        door = &Door(90, 100, 0);
    }
    // Runs after each test of the fixture, whether or not the option was set. Without it the value
    // 3 from ScriptOptions could reach a later test, and ScriptOptionIs("Bump",0) needs the option
    // to be absent.
    void TearDown() override {
        RemoveOption("Script", "Bump");
        StatusTriggerTest::TearDown();
    }
    // Both helpers go through the game's table without a null check, so they cannot be used once a
    // test has reset m_globalVariables.
    void Global(const char* name, int32_t value) { Game().m_globalVariables->SetInt(name, value); }
    // Returns null for a variable that was never set, which a trigger would read as 0. Tests use
    // it to tell a written 0 from no write at all.
    const CVariableRecord* FindGlobal(const char* name) { return Game().m_globalVariables->Find(name); }

    // A plain pointer to the door made in SetUp. The door is the asker without locals: its LOCALS
    // rows fail even where P1 is 0.
    CGameDoor* door = nullptr;
};

// Two kinds of absence are kept apart. A variable missing from a table that exists reads 0, so it
// equals 0 and is below 1. A scope that leads to no table, such as an area not loaded or the
// locals of a door or runner, makes the row false even when asked for 0.
TEST_F(VariableTriggerTest, VariablesByScopeAndName) {
    auto outside = std::make_unique<CGameSprite>();  // in no area
    outside->m_localVariables = std::make_unique<CVariableHash>(16);
    // A death counter is the name followed by _DEAD_KAPUTZ. GUARD and SLEEPER separate a counter
    // above zero from one that exists at 0: 0x4051 holds for the first and not for the second.
    Global("GUARD_DEAD_KAPUTZ", 2);
    Global("SLEEPER_DEAD_KAPUTZ", 0);
    // 25 characters: the joined name is cut after "_Dead_K".
    Global("ABCDEFGHIJKLMNOPQRSTUVWXY_Dead_K", 1);
    // Cut before the table drops the blank: 31 characters are left.
    Global("ABCDEFGHIJKLMNOPQRSTUVWY_Dead_K", 1);
    struct Case {
        const char* what;
        // The asker decides what LOCALS and MYAREA mean. The same text LOCALSVISITS finds 2 for
        // the creature and no table for the door, while GLOBAL and an area's own name do not
        // depend on who asks.
        CGameScriptedObject* asker;
        CScriptTrigger trigger;
        bool holds;
    };
    // In the split layout the first six characters of the text are the scope and the rest is the
    // name: GLOBALcount is COUNT in GLOBAL, in any letter case. The 0x40C6 group takes the text
    // whole, so GLOBALCOUNT is there a missing variable that reads 0 and does not equal 5. For the
    // bits, COUNT 5 has bit 4 but not bit 2, and a missing variable has none even for the mask -1.
    const Case cases[] = {
        {"split name: the game's", s, Trigger(0x400F, 5, Nobody(), 0, 0, "GLOBALcount"), true},
        {"split name: above", s, Trigger(0x4034, 4, Nobody(), 0, 0, "GLOBALCOUNT"), true},
        {"split name: not below", s, Trigger(0x4035, 5, Nobody(), 0, 0, "GLOBALCOUNT"), false},
        {"split name: lower-case scope", s, Trigger(0x400F, 5, Nobody(), 0, 0, "globalCOUNT"), true},
        {"split name: missing reads 0", s, Trigger(0x400F, 0, Nobody(), 0, 0, "GLOBALNONE"), true},
        {"split name: missing is below 1", s, Trigger(0x4035, 1, Nobody(), 0, 0, "GLOBALNONE"), true},
        {"split name: a creature's locals", s, Trigger(0x400F, 2, Nobody(), 0, 0, "LOCALSVISITS"), true},
        {"split name: locals of a door, even for 0", door, Trigger(0x400F, 0, Nobody(), 0, 0, "LOCALSVISITS"), false},
        {"split name: the own area", s, Trigger(0x400F, 3, Nobody(), 0, 0, "MYAREAHEAT"), true},
        {"split name: the runner's own area", runner, Trigger(0x400F, 3, Nobody(), 0, 0, "MYAREAHEAT"), true},
        {"split name: an area by its name", door, Trigger(0x400F, 3, Nobody(), 0, 0, "VMTESTHEAT"), true},
        {"split name: an area not loaded, even for 0", s, Trigger(0x400F, 0, Nobody(), 0, 0, "VMGONEHEAT"), false},
        {"split name: no area of its own, even for 0", outside.get(), Trigger(0x400F, 0, Nobody(), 0, 0, "MYAREAHEAT"),
         false},
        {"the game's by the whole name", s, Trigger(0x40C6, 5, Nobody(), 0, 0, "count"), true},
        {"the game's: above", door, Trigger(0x40C7, 4, Nobody(), 0, 0, "COUNT"), true},
        {"the game's: missing is below 1", s, Trigger(0x40C8, 1, Nobody(), 0, 0, "NONE"), true},
        {"the game's: the name is not split", s, Trigger(0x40C6, 5, Nobody(), 0, 0, "GLOBALCOUNT"), false},
        {"two of the game's: equal", door, NameAndScope(0x4098, "COUNT", "five"), true},
        {"two of the game's: above", s, NameAndScope(0x4099, "COUNT", "TWO"), true},
        {"two of the game's: missing 0 below 2", s, NameAndScope(0x409A, "NONE", "TWO"), true},
        {"two of the game's: not below", s, NameAndScope(0x409A, "COUNT", "TWO"), false},
        {"two locals: 2 above missing", s, NameAndScope(0x409C, "VISITS", "NONE"), true},
        {"two locals: not equal", s, NameAndScope(0x409B, "VISITS", "NONE"), false},
        {"two locals: missing below 2", s, NameAndScope(0x409D, "NONE", "VISITS"), true},
        {"two locals of a door, both missing", door, NameAndScope(0x409B, "NONE", "OTHER"), false},
        {"two locals of the runner", runner, NameAndScope(0x409B, "NONE", "OTHER"), false},
        {"bits: 5 has 4", s, NameAndScope(0x40F7, "COUNT", "GLOBAL", 4), true},
        {"bits: 5 lacks 2", s, NameAndScope(0x40F7, "COUNT", "global", 2), false},
        {"bits: missing has none", s, NameAndScope(0x40F7, "NONE", "GLOBAL", -1), false},
        {"bits: the runner's own area", runner, NameAndScope(0x40F7, "HEAT", "MYAREA", 1), true},
        {"bits: an area by its name", s, NameAndScope(0x40F7, "HEAT", "VMTEST", 2), true},
        {"bits: locals of a door", door, NameAndScope(0x40F7, "VISITS", "LOCALS", -1), false},
        {"death counter: counted", s, Trigger(0x4051, 0, Nobody(), 0, 0, "guard"), true},
        {"death counter: 0 is not counted", s, Trigger(0x4051, 0, Nobody(), 0, 0, "SLEEPER"), false},
        {"death counter: missing", s, Trigger(0x4051, 0, Nobody(), 0, 0, "NOBODY"), false},
        {"death counter: 25 characters", s, Trigger(0x4051, 0, Nobody(), 0, 0, "ABCDEFGHIJKLMNOPQRSTUVWXY"), true},
        {"death counter: cut before the blank goes", s,
         Trigger(0x4051, 0, Nobody(), 0, 0, "ABCDEFGHIJKLMNOPQRSTUVW Y"), true},
        {"death count: equal", s, Trigger(0x4071, 2, Nobody(), 0, 0, "GUARD"), true},
        {"death count: above", s, Trigger(0x4072, 1, Nobody(), 0, 0, "GUARD"), true},
        {"death count: not below", s, Trigger(0x4073, 2, Nobody(), 0, 0, "GUARD"), false},
        {"death count: missing reads 0", door, Trigger(0x4071, 0, Nobody(), 0, 0, "NOBODY"), true},
        {"death count: 25 characters", s, Trigger(0x4071, 1, Nobody(), 0, 0, "ABCDEFGHIJKLMNOPQRSTUVWXY"), true},
    };
    for (const Case& c : cases) EXPECT_EQ(c.asker->EvaluateStatusTrigger(c.trigger), c.holds) << c.what;
}

TEST_F(VariableTriggerTest, WithoutAGameNoGameVariableHolds) {
    // Drops just the table and leaves the game in place. The rows below compare with 0, or a
    // missing name with another, so they would hold if an absent table were read like an absent
    // variable.
    Game().m_globalVariables.reset();
    EXPECT_FALSE(s->EvaluateStatusTrigger(Trigger(0x400F, 0, Nobody(), 0, 0, "GLOBALNONE")));
    EXPECT_FALSE(s->EvaluateStatusTrigger(Trigger(0x40C6, 0, Nobody(), 0, 0, "NONE")));
    EXPECT_FALSE(s->EvaluateStatusTrigger(NameAndScope(0x4098, "NONE", "OTHER")));
    EXPECT_FALSE(s->EvaluateStatusTrigger(Trigger(0x4071, 0, Nobody(), 0, 0, "NOBODY")));
    // The locals do not need the game's table.
    EXPECT_TRUE(s->EvaluateStatusTrigger(Trigger(0x400F, 2, Nobody(), 0, 0, "LOCALSVISITS")));
}

// A timer variable holds the clock value at which it runs out; both compare unsigned.
TEST_F(VariableTriggerTest, TimerVariablesAgainstTheWorldClockAndTheRealTimeCounter) {
    // A timer is compared with a clock three ways: equal is now, lower is expired, higher is
    // running. In each row exactly one of the three holds for the world clock and one for the
    // real-time counter.
    struct Case {
        const char* what;
        uint32_t clock;
        int32_t realTime;
        // Stored signed but compared as unsigned, so -1 is 4294967295, the highest value a clock
        // can show. At clock 0xFFFFFFFE it still runs, and at 0xFFFFFFFF it runs out now, so it
        // can never be expired.
        int32_t timer;  // GLOBAL COOL
        bool now, expired, running, realNow, realExpired, realRunning;
    };
    const Case cases[] = {
        {"ran out a tick ago", 1000, 0, 999, false, true, false, false, false, true},
        {"runs out now", 1000, 999, 1000, true, false, false, false, false, true},
        {"runs a tick more", 1000, 1001, 1001, false, false, true, true, false, false},
        {"-1 never runs out", 0xFFFFFFFEu, 7, -1, false, false, true, false, false, true},
        {"-1 equals the last clock value", 0xFFFFFFFFu, -1, -1, true, false, false, true, false, false},
        {"a negative counter is a late one", 5, -2, 10, false, false, true, false, true, false},
    };
    for (const Case& c : cases) {
        // Both clocks are set before asking because one variable, COOL, is measured against each
        // of them. With clock 1000, counter 1001 and timer 1001 it still runs on the first and
        // runs out now on the second. A counter of -2 counts as 4294967294, so timer 10 is long
        // expired.
        Game().m_worldTimer.m_gameTime = c.clock;
        Game().m_nRealTime = c.realTime;
        Global("COOL", c.timer);
        EXPECT_EQ(s->EvaluateStatusTrigger(NameAndScope(0x403F, "COOL", "GLOBAL")), c.now) << c.what;
        EXPECT_EQ(s->EvaluateStatusTrigger(NameAndScope(0x4040, "COOL", "GLOBAL")), c.expired) << c.what;
        EXPECT_EQ(s->EvaluateStatusTrigger(NameAndScope(0x4041, "COOL", "GLOBAL")), c.running) << c.what;
        EXPECT_EQ(s->EvaluateStatusTrigger(NameAndScope(0x40B5, "COOL", "GLOBAL")), c.realNow) << c.what;
        EXPECT_EQ(s->EvaluateStatusTrigger(NameAndScope(0x40B6, "COOL", "GLOBAL")), c.realExpired) << c.what;
        EXPECT_EQ(s->EvaluateStatusTrigger(NameAndScope(0x40B7, "COOL", "GLOBAL")), c.realRunning) << c.what;
    }
    // The scope text is T2 upper-cased and cut to six; a missing timer neither runs nor has run out.
    Game().m_worldTimer.m_gameTime = 50;
    // At clock 50 a timer of 60 is running and the area's 40 below has expired. The scope
    // "localsXYZ" is cut to LOCALS, and the name "rest" finds REST.
    s->m_localVariables->SetInt("REST", 60);
    EXPECT_TRUE(s->EvaluateStatusTrigger(NameAndScope(0x4041, "rest", "localsXYZ")));
    m_area->m_cVariables.SetInt("DOOM", 40);
    EXPECT_TRUE(runner->EvaluateStatusTrigger(NameAndScope(0x4040, "DOOM", "MyArea")));
    // Had a missing timer been read as 0, it would count as expired at clock 50, and also against
    // the counter, which the last row left at -2, a very large unsigned value. So these rows need
    // the lookup itself to fail.
    for (int16_t id : {0x403F, 0x4040, 0x4041, 0x40B5, 0x40B6, 0x40B7}) {
        EXPECT_FALSE(s->EvaluateStatusTrigger(NameAndScope(id, "NONE", "GLOBAL"))) << id;
        EXPECT_FALSE(door->EvaluateStatusTrigger(NameAndScope(id, "REST", "LOCALS"))) << id;
        EXPECT_FALSE(s->EvaluateStatusTrigger(NameAndScope(id, "DOOM", "VMGONE"))) << id;
    }
}

// The trigger compares the option's number with P1, and an option that is not set reads 0. The
// name goes in the first text; the section it is looked up in is Script.
TEST_F(VariableTriggerTest, ScriptOptions) {
    SetOption("Script", "Bump", "3");
    EXPECT_TRUE(s->EvaluateStatusTrigger(Trigger(0x40ED, 3, Nobody(), 0, 0, "Bump")));
    EXPECT_FALSE(s->EvaluateStatusTrigger(Trigger(0x40ED, 2, Nobody(), 0, 0, "Bump")));
    EXPECT_TRUE(door->EvaluateStatusTrigger(Trigger(0x40ED, 0, Nobody(), 0, 0, "Absent")));
    EXPECT_FALSE(door->EvaluateStatusTrigger(Trigger(0x40ED, 1, Nobody(), 0, 0, "Absent")));
}

// 0 to P1 from the engine generator, into the game's table or a creature's locals only.
TEST_F(VariableTriggerTest, ARandomValueIsSetInTheGameOrACreatureAndAlwaysAnswers) {
    std::set<int32_t> seen;
    EngineSeed(7);
    // The generator is wound back so that the trigger meets the same state as the expected draw.
    // P1 3 includes its upper end, hence RandomBelow(4). The state is read anew each round, so it
    // does not matter whether the ZERO row uses up a number.
    for (int draw = 0; draw < 64; ++draw) {
        const uint32_t state = EngineRandState();
        const int expected = RandomBelow(4);
        EngineSeed(state);
        ASSERT_TRUE(s->EvaluateStatusTrigger(NameAndScope(0x4109, "roll", "global", 3)));
        const CVariableRecord* roll = FindGlobal("ROLL");
        // An ASSERT, as the next lines read through the pointer. The trigger was given "roll" and
        // the record is found as ROLL.
        ASSERT_NE(roll, nullptr);
        EXPECT_EQ(roll->m_nValue, expected) << draw;
        seen.insert(roll->m_nValue);

        EXPECT_TRUE(s->EvaluateStatusTrigger(NameAndScope(0x4109, "ZERO", "GLOBAL", 0)));
        EXPECT_EQ(FindGlobal("ZERO")->m_nValue, 0) << draw;
    }
    // The fixed seed makes the 64 draws repeatable. Seeing both 0 and 3 shows that the two ends of
    // the range can be reached.
    EXPECT_EQ(seen, (std::set<int32_t>{0, 1, 2, 3}));

    // The creature's own table, over a value it had.
    EXPECT_TRUE(s->EvaluateStatusTrigger(NameAndScope(0x4109, "VISITS", "LOCALS", 0)));
    EXPECT_EQ(s->m_localVariables->Find("VISITS")->m_nValue, 0);

    // Other scopes set nothing, and the row still holds.
    const CScriptTrigger nowhere[] = {NameAndScope(0x4109, "HEAT", "MYAREA", 0), NameAndScope(0x4109, "HEAT", "VMTEST", 0),
                                      NameAndScope(0x4109, "FRESH", "MYAREA", 9)};
    for (const CScriptTrigger& t : nowhere) EXPECT_TRUE(s->EvaluateStatusTrigger(t));
    EXPECT_EQ(m_area->m_cVariables.Find("HEAT")->m_nValue, 3);
    EXPECT_EQ(m_area->m_cVariables.Find("FRESH"), nullptr);
    EXPECT_EQ(FindGlobal("FRESH"), nullptr);
    // A door has no locals to write to; the value must not land in the game's table instead, and
    // the trigger still answers true.
    EXPECT_TRUE(door->EvaluateStatusTrigger(NameAndScope(0x4109, "FRESH", "LOCALS", 9)));
    EXPECT_EQ(FindGlobal("FRESH"), nullptr);
}

// The forced response is the variable's value, 0 when anything is missing; the next pick of the
// object uses it up.
TEST_F(VariableTriggerTest, TheForcedResponseComesFromAVariable) {
    Global("PICK", 3);
    struct Case {
        const char* what;
        CGameScriptedObject* asker;
        CScriptTrigger trigger;
        // The trigger answers true in each row, so its effect can be seen only in the object's
        // m_forcedResponse.
        int32_t forced;
    };
    const Case cases[] = {
        {"the game's", s, NameAndScope(0x40E5, "PICK", "globalXX"), 3},
        {"a creature's locals", s, NameAndScope(0x40E5, "VISITS", "LOCALS"), 2},
        {"the own area", runner, NameAndScope(0x40E5, "HEAT", "MYAREA"), 3},
        {"a missing variable", s, NameAndScope(0x40E5, "NONE", "GLOBAL"), 0},
        {"an area not loaded", s, NameAndScope(0x40E5, "HEAT", "VMGONE"), 0},
        {"locals of a door", door, NameAndScope(0x40E5, "VISITS", "LOCALS"), 0},
    };
    for (const Case& c : cases) {
        // -1 means that nothing is forced. Resetting it first makes an expected 0 proof of a
        // write, and removes what an earlier row left on the same asker.
        c.asker->m_forcedResponse = -1;
        EXPECT_TRUE(c.asker->EvaluateStatusTrigger(c.trigger)) << c.what;
        EXPECT_EQ(c.asker->m_forcedResponse, c.forced) << c.what;
    }

    // Forced to 0, the pick takes the first response of weight 0, else none; then it is spent.
    auto responses = [](std::initializer_list<int> weights) {
        CScriptResponseSet set;
        for (int weight : weights) {
            CScriptResponse response;
            response.m_weight = int16_t(weight);
            set.AddResponseCopy(response);
        }
        return set;
    };
    // The forced value is matched against the weights. Forced to 0, the set 5, 0, 3, 0 gives index
    // 1, the first of its two zeros; forced to 3 at the end of the test, it gives index 2.
    CScriptResponseSet withZero = responses({5, 0, 3, 0});
    ASSERT_TRUE(s->EvaluateStatusTrigger(NameAndScope(0x40E5, "NONE", "GLOBAL")));
    EXPECT_EQ(withZero.PickResponse(s), withZero.m_responses[1].get());
    EXPECT_EQ(s->m_forcedResponse, -1);
    // No response here has weight 0, so the pick returns null and does not fall back to another
    // response. The forced value is used up all the same and returns to -1.
    CScriptResponseSet withoutZero = responses({5, 3});
    ASSERT_TRUE(s->EvaluateStatusTrigger(NameAndScope(0x40E5, "NONE", "GLOBAL")));
    EXPECT_EQ(withoutZero.PickResponse(s), nullptr);
    EXPECT_EQ(s->m_forcedResponse, -1);
    ASSERT_TRUE(s->EvaluateStatusTrigger(NameAndScope(0x40E5, "PICK", "GLOBAL")));
    // The set is used a second time: the earlier pick left its responses in place, and just the
    // object's forced value was spent.
    EXPECT_EQ(withZero.PickResponse(s), withZero.m_responses[2].get());
}

// Conditions as a script author writes them, compiled with the sample's lists and asked of the
// game's runner, an area runner, a creature with locals and a door.
class VariableTriggerSourceTest : public VariableTriggerTest {
protected:
    void SetUp() override {
        VariableTriggerTest::SetUp();
        InstallSampleIdentifierLists();
        dimmInit();
        gameRunner = &Scripted(CGameEntity::kTypeGameScriptRunner, 0, 0, 1);
    }
    // A third kind of asker next to the creature and the area's runner. In the statements below
    // its MYAREA reaches the area holding HEAT 3, and it reads the game's variables as the others
    // do.
    CGameScriptedObject* gameRunner = nullptr;
};

TEST_F(VariableTriggerSourceTest, CompiledConditionsReadTheirVariables) {
    // The two clocks stand on either side of COOL: 90 is below the world clock's 100, so the timer
    // has expired there, and above the real-time 40, so it still runs there. Swapping the clocks
    // in a trigger would turn the answers round.
    Game().m_worldTimer.m_gameTime = 100;
    Game().m_nRealTime = 40;
    Global("COOL", 90);
    Global("GUARD_DEAD_KAPUTZ", 1);
    s->m_localVariables->SetInt("LEFT", 1);
    struct Statement {
        const char* source;
        CGameScriptedObject* asker;
        bool holds;
    };
    CGameScriptedObject* const creature = s;
    // Each answer follows from the values set above or in SetUp: VISITS 2 is above LEFT 1, HEAT 3
    // has bit 2 and is not below 3, and a missing death count is 0 and so below 1. The last two
    // statements are asked for what they write, which is checked after the loop. No statement is
    // negated, so the bare trigger answer is enough.
    const Statement statements[] = {
        {"VariableIs(\"COUNT\",\"GLOBAL\",5)", gameRunner, true},
        {"VariableAbove(\"HEAT\",\"MYAREA\",2)", gameRunner, true},
        {"VariableBelow(\"HEAT\",\"VMTEST\",3)", runner, false},
        {"VariableIs(\"VISITS\",\"LOCALS\",2)", creature, true},
        {"VariableIs(\"VISITS\",\"LOCALS\",0)", door, false},
        {"GlobalIs(\"COUNT\",5)", door, true},
        {"GlobalsAbove(\"COUNT\",\"TWO\")", gameRunner, true},
        {"LocalsAbove(\"VISITS\",\"LEFT\")", creature, true},
        {"LocalsEqual(\"NONE\",\"OTHER\")", door, false},
        {"VariableHasBits(\"HEAT\",\"MYAREA\",2)", runner, true},
        {"TimerExpired(\"COOL\",\"GLOBAL\")", gameRunner, true},
        {"TimerRunning(\"COOL\",\"GLOBAL\")", gameRunner, false},
        {"RealTimerRunning(\"COOL\",\"GLOBAL\")", door, true},
        {"TimerExpired(\"NONE\",\"GLOBAL\")", creature, false},
        {"DeathCounted(\"GUARD\")", creature, true},
        {"DeathCountBelow(\"NOBODY\",1)", door, true},
        {"ScriptOptionIs(\"Bump\",0)", door, true},
        {"ForceResponseFrom(\"NONE\",\"GLOBAL\")", creature, true},
        {"SetRandomVariable(\"DRAWN\",\"GLOBAL\",0,0)", gameRunner, true},
    };
    for (const Statement& statement : statements) {
        CScriptCompiler compiler;
        compiler.CompileScriptText(std::string("IF\n") + statement.source + "\nTHEN\nRESPONSE #100\nEmptyAction()\nEND\n");
        ASSERT_EQ(std::string(compiler.m_errors.c_str()), "") << statement.source;
        ASSERT_EQ(compiler.m_script->m_blocks.size(), 1u) << statement.source;
        // The condition belongs to the compiler's script, so the reference is good for this round
        // of the loop only. The size checks around it protect the index and the front() call.
        const CScriptCondition& condition = compiler.m_script->m_blocks[0]->m_condition;
        ASSERT_EQ(condition.m_triggers.size(), 1u) << statement.source;
        EXPECT_EQ(statement.asker->EvaluateStatusTrigger(*condition.m_triggers.front()), statement.holds)
            << statement.source;
    }
    // DRAWN does not exist until SetRandomVariable runs, so finding it shows the compiled trigger
    // wrote to the game's table. Its range of 0 leaves 0 as the one possible value.
    const CVariableRecord* drawn = FindGlobal("DRAWN");
    ASSERT_NE(drawn, nullptr);
    EXPECT_EQ(drawn->m_nValue, 0);
    // ForceResponseFrom named a missing variable, which forces 0. The value is still there because
    // nothing in this test picks a response, which would put it back to -1.
    EXPECT_EQ(s->m_forcedResponse, 0);
}

}  // namespace
