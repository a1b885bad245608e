// Status triggers of the clock, the script passes, the random value and the game options.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <list>
#include <string>
#include <utility>

#include "world/scripting/status_trigger_fixture.h"
#include "core/app/engine_mode.h"
#include "core/settings/options_store.h"
#include "script/script_compiler.h"
#include "support/test_paths.h"

namespace {

using test::Trigger;

// Fills the object slot with Nobody() and the argument after P2 with 0, so a row gives just the
// trigger id, P1 and, where needed, P2 or a text. P2 stands behind the object in Trigger's
// argument list, which is easy to swap when calling Trigger directly.
CScriptTrigger Asked(int16_t id, int32_t p1, int32_t p2 = 0, const char* text1 = "") {
    return Trigger(id, p1, test::Nobody(), p2, 0, text1);
}

// A creature's own m_timers are its effect timers: the script timers are the scripted object's.
std::list<CScriptTimer>& ScriptTimersOf(CGameScriptedObject& object) { return object.m_timers; }

// Each test leaves the engine mode as it found it.
class TimeTriggerTest : public test::StatusTriggerTest {
protected:
    // The mode is saved after the base SetUp, so TearDown restores whatever was in force once the
    // base fixture had finished. g_nEngineMode is a global that the tests write freely, often
    // several times in one loop.
    void SetUp() override {
        StatusTriggerTest::SetUp();
        m_savedEngineMode = g_nEngineMode;
    }
    // Restores the mode before the base TearDown, the mirror image of SetUp, so the base fixture
    // tears down under the mode it was set up with.
    void TearDown() override {
        g_nEngineMode = m_savedEngineMode;
        StatusTriggerTest::TearDown();
    }
    // Writes the tick count straight into the world timer, so a test can jump to a chosen tick
    // without running the game. The tests count 4500 ticks to the hour and 108000 to the day. It
    // goes through Game(), so WithoutAGame calls it before taking the game away.
    void SetClock(uint32_t ticks) { Game().m_worldTimer.m_gameTime = ticks; }

    int m_savedEngineMode = 3;
};

// One row: set the mode and the clock, ask trigger id with P1, and compare the answer with holds.
// Ticks are unsigned because the clock uses the full 32 bits, as the rows at 0x80000000 and
// 0xFFFFFFFF in the day test show.
struct SClockCase {
    const char* what;
    int mode;
    uint32_t ticks;
    int16_t id;
    int32_t p1;
    bool holds;
};

// The hour of 0x401E keeps its half-hour offset in every mode; 0x4068 and 0x4069 drop it in mode 3.
TEST_F(TimeTriggerTest, HoursReadTheClockByTheEngineMode) {
    // With the half-hour offset the hour is (tick + 2250) / 4500 mod 24: tick 2250 gives 1, tick
    // 2249 gives 0, and tick 107999 gives 110249 / 4500 = 24, which wraps to 0. Without the offset
    // tick 2250 is still hour 0 and tick 107999 is hour 23. That is why the same tick answers
    // differently for 0x4068 and 0x4069 in modes 1 and 3.
    const SClockCase cases[] = {
        {"midnight", 1, 0, 0x401E, 0, true},
        {"half past midnight reads 1", 1, 2250, 0x401E, 1, true},
        {"half past midnight reads 1 in mode 3 too", 3, 2250, 0x401E, 1, true},
        {"just before half past", 3, 2249, 0x401E, 0, true},
        {"half past 23 reads 0", 1, 23 * 4500 + 2250, 0x401E, 0, true},
        {"the last tick of a day", 3, 107999, 0x401E, 0, true},
        {"a later day", 1, 5 * 108000 + 10 * 4500, 0x401E, 10, true},
        {"above: mode 1 rounds half past midnight up", 1, 2250, 0x4068, 0, true},
        {"above: mode 3 reads the hour begun", 3, 2250, 0x4068, 0, false},
        {"below: mode 1", 1, 2250, 0x4069, 1, false},
        {"below: mode 3", 3, 2250, 0x4069, 1, true},
        {"above: the last tick of a day in mode 3 is hour 23", 3, 107999, 0x4068, 22, true},
        {"above: the last tick of a day in mode 1 is hour 0", 1, 107999, 0x4068, 0, false},
        {"below: mode 2 reads as mode 1", 2, 107999, 0x4069, 1, true},
        {"above: a negative hour", 3, 0, 0x4068, -1, true},
    };
    for (const SClockCase& c : cases) {
        g_nEngineMode = c.mode;
        SetClock(c.ticks);
        EXPECT_EQ(s->EvaluateStatusTrigger(Asked(c.id, c.p1)), c.holds) << c.what;
    }
}

TEST_F(TimeTriggerTest, PartsOfTheDayMeetAtTheirBoundaries) {
    // P1: 0 day, 1 dusk, 2 night, 3 dawn.
    const struct {
        // The ticks come in pairs around each change, the last of one part and the first of the
        // next. At 4500 ticks an hour, dawn starts at 6:00 (27000), day at 7:00 (31500), dusk at
        // 21:00 (94500) and night at 22:00 (99000). Night runs over midnight, so both ends of the
        // table expect part 2.
        uint32_t timeOfDay;
        int32_t part;
    } boundaries[] = {
        {0, 2},     {26999, 2}, {27000, 3}, {31499, 3}, {31500, 0},
        {94499, 0}, {94500, 1}, {98999, 1}, {99000, 2}, {107999, 2},
    };
    for (int mode : {1, 3}) {
        g_nEngineMode = mode;
        // Day 3 repeats the ticks of day 0 with 324000 added, which shows that whole days are
        // taken off before the part is chosen.
        for (uint32_t day : {0u, 3u}) {
            for (const auto& b : boundaries) {
                SetClock(day * 108000 + b.timeOfDay);
                // Asking -1 and 4 as well checks that a tick matches exactly one part and that
                // values outside 0 to 3 match none.
                for (int32_t part = -1; part <= 4; ++part)
                    EXPECT_EQ(s->EvaluateStatusTrigger(Asked(0x401F, part)), part == b.part)
                        << "mode " << mode << ", day " << day << ", tick " << b.timeOfDay << ", part " << part;
            }
        }
    }
}

TEST_F(TimeTriggerTest, DayNumbersStartAtOne) {
    // The day is tick / 108000 + 1 in whole numbers, so 107999 is still day 1 and 108000 is day 2.
    // The last tick, 4294967295, gives 39768 + 1. Tick 0x80000000 gives 19884 + 1; read as a
    // signed number it would be negative and could not reach day 19885.
    const SClockCase cases[] = {
        {"the first tick", 1, 0, 0x40A2, 1, true},
        {"no day 0", 1, 0, 0x40A2, 0, false},
        {"the last tick of the first day", 3, 107999, 0x40A2, 1, true},
        {"the second day", 3, 108000, 0x40A2, 2, true},
        {"above", 1, 108000, 0x40A3, 1, true},
        {"above, equal", 1, 108000, 0x40A3, 2, false},
        {"below", 1, 107999, 0x40A4, 2, true},
        {"below, equal", 1, 107999, 0x40A4, 1, false},
        // The clock's 32 bits end before day 65,536: its last tick is day 39,769.
        {"the clock's last tick", 1, 0xFFFFFFFFu, 0x40A2, 39769, true},
        {"read unsigned", 1, 0x80000000u, 0x40A2, 19885, true},
    };
    for (const SClockCase& c : cases) {
        g_nEngineMode = c.mode;
        SetClock(c.ticks);
        EXPECT_EQ(s->EvaluateStatusTrigger(Asked(c.id, c.p1)), c.holds) << c.what;
    }
}

// A timer counts whatever its time: one at or below zero has not been removed yet.
TEST_F(TimeTriggerTest, ScriptTimersOfTheObjectItself) {
    // The first number of a CScriptTimer is its time and the second its id. The times 30, 0 and -4
    // cover a timer still running, one at zero and one below it, and the trigger must find all
    // three by id.
    ScriptTimersOf(*s).push_back(CScriptTimer{30, 5});
    ScriptTimersOf(*s).push_back(CScriptTimer{0, 200});
    ScriptTimersOf(*s).push_back(CScriptTimer{-4, 7});
    runner->m_timers.push_back(CScriptTimer{10, 9});
    for (int32_t id : {5, 200, 7}) EXPECT_TRUE(s->EvaluateStatusTrigger(Asked(0x4105, id))) << id;
    // 261 and -251 both share their low byte with timer 5, so they fail only if the whole of P1 is
    // compared with the id. 9 belongs to the runner, and 0 and 6 belong to nobody here.
    for (int32_t id : {0, 6, 9, 261, -251}) EXPECT_FALSE(s->EvaluateStatusTrigger(Asked(0x4105, id))) << id;
    EXPECT_TRUE(runner->EvaluateStatusTrigger(Asked(0x4105, 9)));
    EXPECT_FALSE(oneCell->EvaluateStatusTrigger(Asked(0x4105, 5))) << "another object's timers";
}

// The trigger holds when runs % P1 is not greater than the skipped count, and P1 must be above
// zero. For 8 runs and P1 3 the remainder is 2, so 2 skipped passes are enough and 1 is not. The
// skipped count is thus a tolerance: a pass that jumped over the exact multiple still answers.
TEST_F(TimeTriggerTest, EveryNthPassAndItsZeroDivisor) {
    const struct {
        const char* what;
        // The sign matters: -7 % 3 is -1 in C++, which is not greater than 0 skipped, so the row
        // holds. With 6 runs and -1 skipped the remainder 0 is greater than -1, so even an exact
        // multiple fails.
        int32_t runs;
        int16_t skipped;
        // Zero and negative divisors must be turned away before the remainder is taken. Dividing
        // by zero is undefined, and 6 % -3 is 0, which would otherwise pass with 5 skipped.
        int32_t p1;
        bool holds;
    } cases[] = {
        {"a multiple", 6, 0, 3, true},
        {"between multiples", 7, 0, 3, false},
        {"skipped passes make up for it", 8, 2, 3, true},
        {"not enough skipped", 8, 1, 3, false},
        {"every pass", 13, 0, 1, true},
        {"the first pass", 0, 0, 5, true},
        {"a negative skipped count", 6, -1, 3, false},
        {"a negative count keeps its sign in the remainder", -7, 0, 3, true},
        {"zero divisor", 6, 0, 0, false},
        {"zero divisor, skipped passes", 6, 5, 0, false},
        {"negative divisor", 6, 5, -3, false},
        {"the lowest divisor", std::numeric_limits<int32_t>::min(), 0, std::numeric_limits<int32_t>::min(), false},
    };
    for (const auto& c : cases) {
        s->m_scriptRuns = c.runs;
        s->m_skippedRuns = c.skipped;
        EXPECT_EQ(s->EvaluateStatusTrigger(Asked(0x4027, c.p1)), c.holds) << c.what;
    }
}

TEST_F(TimeTriggerTest, RandomValuesByTheEngineModeAndTheirZeroRange) {
    const int32_t kMin = std::numeric_limits<int32_t>::min(), kMax = std::numeric_limits<int32_t>::max();
    const struct {
        const char* what;
        int mode;
        // The object's stored random value, set by hand so that each row has one fixed answer. The
        // trigger only reduces it to the range given by P1 and compares the result with P2.
        int32_t r;
        int16_t id;
        // The extreme ranges guard the arithmetic. In mode 3 the highest P1 must still give 7, so
        // P1 + 1 may not wrap to a negative number, which would be raised to 1 and give 0. In mode
        // 1 the lowest int32 with range -1 must give 0 + 1, although that remainder overflows in
        // plain 32-bit arithmetic.
        int32_t p1, p2;
        bool holds;
    } cases[] = {
        // Mode 3: r mod max(1, P1 + 1), so 0..P1.
        {"mode 3: 7 mod 3", 3, 7, 0x4047, 2, 1, true},
        {"mode 3: above", 3, 7, 0x4048, 2, 0, true},
        {"mode 3: below", 3, 7, 0x4049, 2, 1, false},
        {"mode 3: range 0 is always 0", 3, 32766, 0x4047, 0, 0, true},
        {"mode 3: a negative range is 1", 3, 7, 0x4047, -5, 0, true},
        {"mode 3: the highest range", 3, 7, 0x4047, kMax, 7, true},
        {"mode 3: the lowest range", 3, 7, 0x4047, kMin, 0, true},
        // Other modes: (r mod P1) + 1, so 1..P1.
        {"mode 1: 7 mod 3 + 1", 1, 7, 0x4047, 3, 2, true},
        {"mode 1: a multiple is 1", 1, 9, 0x4047, 3, 1, true},
        {"mode 2: above", 2, 8, 0x4048, 3, 2, true},
        {"mode 2: below", 2, 8, 0x4049, 3, 3, false},
        {"mode 1: a negative range", 1, 7, 0x4047, -3, 2, true},
        {"mode 1: range -1", 1, kMin, 0x4047, -1, 1, true},
        // The zero range answers 0 in every row, whatever P2 would accept.
        {"mode 1: zero range, =", 1, 7, 0x4047, 0, 1, false},
        {"mode 1: zero range, >", 1, 7, 0x4048, 0, kMin, false},
        {"mode 1: zero range, <", 1, 7, 0x4049, 0, kMax, false},
    };
    for (const auto& c : cases) {
        g_nEngineMode = c.mode;
        s->m_randomValue = c.r;
        EXPECT_EQ(s->EvaluateStatusTrigger(Asked(c.id, c.p1, c.p2)), c.holds) << c.what;
    }
}

TEST_F(TimeTriggerTest, DifficultyAndModesOfTheGameOptions) {
    CGameOptions& options = Game().m_options;
    // The stored level stays 3 for the whole test; the rows change just the two mode flags. An
    // answer of 1 or 5 therefore comes from a flag and not from the stored level.
    options.m_nDifficultyLevel = 3;
    const struct {
        const char* what;
        // Story mode is looked at first: with both flags set the level reads 1, not 5. The two
        // flag triggers, 0x40E9 and 0x40FA, are asked with P1 0 and follow their own flag.
        int32_t story, nightmare;
        int16_t id;
        int32_t p1;
        bool holds;
    } cases[] = {
        {"the stored level", 0, 0, 0x40D0, 3, true},
        {"above", 0, 0, 0x40D1, 2, true},
        {"above, equal", 0, 0, 0x40D1, 3, false},
        {"below", 0, 0, 0x40D2, 4, true},
        {"story mode reads 1", 1, 0, 0x40D0, 1, true},
        {"story mode hides the stored level", 1, 0, 0x40D0, 3, false},
        {"nightmare mode reads 5", 0, 1, 0x40D0, 5, true},
        {"nightmare mode, below", 0, 1, 0x40D2, 5, false},
        {"story mode wins", 1, 1, 0x40D0, 1, true},
        {"nightmare mode off", 0, 0, 0x40E9, 0, false},
        {"nightmare mode on", 0, 1, 0x40E9, 0, true},
        {"story mode off", 0, 1, 0x40FA, 0, false},
        {"story mode on", 1, 0, 0x40FA, 0, true},
    };
    for (const auto& c : cases) {
        options.m_bStoryMode = c.story;
        options.m_bNightmareMode = c.nightmare;
        EXPECT_EQ(s->EvaluateStatusTrigger(Asked(c.id, c.p1)), c.holds) << c.what;
    }
    // The last row left story mode on, and both checks rely on that: the raw level is still the
    // stored 3, while the plain call gives 1. Adding a row at the end of the table can change what
    // they see.
    EXPECT_EQ(options.GetDifficultyLevel(1), 3) << "the stored level, asked raw";
    EXPECT_EQ(options.GetDifficultyLevel(), 1) << "the level played at, in story mode";
}

TEST_F(TimeTriggerTest, TouchInterfaceAndDlcOptions) {
    EXPECT_FALSE(s->EvaluateStatusTrigger(Asked(0x40DD, 0)));
    m_app->m_bTouchUI = 1;
    EXPECT_TRUE(s->EvaluateStatusTrigger(Asked(0x40DD, 0)));

    // Must come before the loop below, which writes the key. A pack without an entry counts as on.
    EXPECT_TRUE(s->EvaluateStatusTrigger(Asked(0x40DE, 0, 0, "SMPLPACK"))) << "a pack nobody switched off";
    // Once the key exists only the value 1 holds. 2 and -1 are there to show that a nonzero value
    // is not enough.
    const struct {
        const char* value;
        bool holds;
    } settings[] = {{"1", true}, {"0", false}, {"2", false}, {"-1", false}};
    for (const auto& setting : settings) {
        SetOption("DLC", "SMPLPACK", setting.value);
        EXPECT_EQ(s->EvaluateStatusTrigger(Asked(0x40DE, 0, 0, "SMPLPACK")), setting.holds) << setting.value;
    }
    EXPECT_TRUE(s->EvaluateStatusTrigger(Asked(0x40DE, 0, 0, "OTHERPCK"))) << "each pack has its own key";
}

// Without a game the clock stands at its first tick and every option reads off.
TEST_F(TimeTriggerTest, WithoutAGame) {
    // The state set here would give other answers if it were still read: day 51, tick 60000
    // (daytime, after 13:00) and both mode flags on. The triggers must report hour 0, night and
    // day 1 instead.
    g_nEngineMode = 3;
    Game().m_options.m_bNightmareMode = 1;
    Game().m_options.m_bStoryMode = 1;
    SetClock(50 * 108000 + 60000);
    // Moving the pointer out leaves the app without a game while the local variable keeps the
    // object alive. Game() must not be used until it is moved back.
    std::unique_ptr<CVelGame> game = std::move(m_app->m_pGame);
    EXPECT_TRUE(s->EvaluateStatusTrigger(Asked(0x401E, 0)));
    EXPECT_TRUE(s->EvaluateStatusTrigger(Asked(0x401F, 2))) << "night";
    EXPECT_TRUE(s->EvaluateStatusTrigger(Asked(0x40A2, 1)));
    EXPECT_FALSE(s->EvaluateStatusTrigger(Asked(0x40E9, 0)));
    EXPECT_FALSE(s->EvaluateStatusTrigger(Asked(0x40FA, 0)));
    // P1 is chosen so that a level of 0 to 5 would satisfy the above and below rows: more than
    // -100, less than 100. Both being false shows that the trigger gives up without a game rather
    // than comparing a default level.
    for (int16_t id : {0x40D0, 0x40D1, 0x40D2})
        EXPECT_FALSE(s->EvaluateStatusTrigger(Asked(id, id == 0x40D1 ? -100 : id == 0x40D2 ? 100 : 1))) << std::hex << id;
    // Hands ownership back to the app; otherwise the game would be destroyed with the local
    // variable at the end of the test, before TearDown runs.
    m_app->m_pGame = std::move(game);
}

// The rows written as a script author writes them, compiled with the sample's lists and asked of
// a creature and of the area's script runner.
class TimeTriggerSourceTest : public TimeTriggerTest {
protected:
    void SetUp() override {
        TimeTriggerTest::SetUp();
        InstallSampleIdentifierLists();
        dimmInit();
    }
};

TEST_F(TimeTriggerSourceTest, CompiledConditionsReadTheClockTheObjectAndTheOptions) {
    // Mode 3 is what lets HourIs(7) and HourBelow(7) hold together. At tick 29250 of the day the
    // rounded hour is 31500 / 4500 = 7, while the hour begun is 6. RandomIs(2,1) also depends on
    // it: 7 mod (2 + 1) is 1.
    g_nEngineMode = 3;
    SetClock(108000 + 27000 + 2250);  // the second day, half past six, dawn
    Game().m_options.m_nDifficultyLevel = 4;
    Game().m_options.m_bStoryMode = 0;
    Game().m_options.m_bNightmareMode = 1;
    SetOption("DLC", "SMPLPACK", "0");
    ScriptTimersOf(*s).push_back(CScriptTimer{12, 3});
    s->m_scriptRuns = 10;
    s->m_skippedRuns = 0;
    s->m_randomValue = 7;
    // The runner differs from the creature in its skipped passes and in having no timer 3. With 10
    // runs, OnEveryNthPass(4) leaves 2, which the runner's 2 skipped passes cover and the
    // creature's 0 do not.
    runner->m_scriptRuns = 10;
    runner->m_skippedRuns = 2;
    runner->m_randomValue = 7;
    const struct {
        const char* source;
        int16_t id;
        // These are the bare answers of EvaluateStatusTrigger, which leaves a leading "!" to the
        // condition. The creature's value is compared with the sign applied further down.
        bool forCreature, forRunner;  // before any negation in the source
    } statements[] = {
        {"HourIs(7)", 0x401E, true, true},
        {"HourAbove(6)", 0x4068, false, false},
        {"HourBelow(7)", 0x4069, true, true},
        {"PartOfDayIs(3)", 0x401F, true, true},
        {"!PartOfDayIs(2)", 0x401F, false, false},
        {"DayIs(2)", 0x40A2, true, true},
        {"DayAbove(1)", 0x40A3, true, true},
        {"DayBelow(2)", 0x40A4, false, false},
        {"HasTimer(3)", 0x4105, true, false},
        {"OnEveryNthPass(5)", 0x4027, true, true},
        {"OnEveryNthPass(4)", 0x4027, false, true},
        {"OnEveryNthPass(0)", 0x4027, false, false},
        {"RandomIs(2,1)", 0x4047, true, true},
        {"RandomBelow(0,1)", 0x4049, true, true},
        {"DifficultyIs(5)", 0x40D0, true, true},
        {"DifficultyAbove(4)", 0x40D1, true, true},
        {"DifficultyBelow(5)", 0x40D2, false, false},
        {"NightmareMode()", 0x40E9, true, true},
        {"StoryMode()", 0x40FA, false, false},
        {"TouchInterface()", 0x40DD, false, false},
        {"DlcOptionOn(\"SMPLPACK\")", 0x40DE, false, false},
        {"!DlcOptionOn(\"OTHERPCK\")", 0x40DE, true, true},
    };
    for (const auto& statement : statements) {
        CScriptCompiler compiler;
        compiler.CompileScriptText(std::string("IF\n") + statement.source + "\nTHEN\nRESPONSE #100\nEmptyAction()\nEND\n");
        // The checks stop the test on a compile error or an unexpected shape, because the lines
        // after them index the first block and take its first trigger. An ASSERT here also ends
        // the loop, so later statements are not tried.
        ASSERT_EQ(std::string(compiler.m_errors.c_str()), "") << statement.source;
        ASSERT_EQ(compiler.m_script->m_blocks.size(), 1u) << statement.source;
        CScriptCondition& condition = compiler.m_script->m_blocks[0]->m_condition;
        ASSERT_EQ(condition.m_triggers.size(), 1u) << statement.source;
        const CScriptTrigger& compiled = *condition.m_triggers.front();
        EXPECT_EQ(compiled.m_triggerID, statement.id) << statement.source;
        const bool negated = statement.source[0] == '!';
        EXPECT_EQ(s->EvaluateStatusTrigger(compiled), statement.forCreature) << statement.source;
        EXPECT_EQ(runner->EvaluateStatusTrigger(compiled), statement.forRunner) << statement.source;
        // The condition applies the negation that the trigger row ignores. For
        // !DlcOptionOn("OTHERPCK") the bare answer is true, so the condition must be false;
        // comparing with != flips the expected value just when the source starts with "!".
        EXPECT_EQ(condition.Evaluate(CScriptTriggerList(), *s) != 0, statement.forCreature != negated)
            << statement.source;
    }
}

}  // namespace
