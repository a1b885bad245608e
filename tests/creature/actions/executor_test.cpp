// The creature's executor: a golden trace of action steps, the dispatch table against the
// engine's action list, and the pre-steps (run mode, destination marker, rewrites, first-tick
// resets).
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

#include "core/types/random.h"
#include "creature/actions/sprite_action_table.h"
#include "creature/actions/sprite_fixture.h"
#include "support/temp_dir.h"
#include "support/tool_run.h"
#include "support/test_paths.h"

namespace {

using test::CRunModeAnimation;
using test::CTracedSprite;

// Collects a text trace over many scenarios so one comparison at the end covers them together.
// Trace adds a line per tick, while Scenario and EndScenario add the heading and the closing lists
// around them.
class ExecutorTest : public test::SpriteTest {
protected:
    // Steps the creature's current action as the per-tick step does and writes a line a tick.
    void Trace(CTracedSprite& creature, int ticks) {
        // The tick number comes from m_tick, not from this loop's counter, so a second Trace call
        // in one scenario carries on counting. The scenario for 6 and 12 calls it twice with 3
        // ticks and so prints ticks 1 to 6.
        for (int tick = 1; tick <= ticks; ++tick) {
            // The id is read before the step because StepAction may replace the current action.
            // Printing both ids makes a rewrite such as 29 to 355, or a hand-over to the next
            // queued action, visible in the golden file.
            const int16_t before = creature.GetCurrentAction().m_actionID;
            const int16_t result = creature.StepAction(true);
            m_trace << "tick " << ++m_tick << ": " << before << " -> " << creature.GetCurrentAction().m_actionID
                    << " result " << result << " ticks " << creature.m_actionTicks << " idle " << creature.m_nIdleTicks
                    << " pending " << creature.m_interruptPending << "\n";
        }
    }
    // Restarts the tick numbers but keeps the text gathered so far, since the scenarios share one
    // stream.
    void Scenario(const char* title) {
        m_trace << "# " << title << "\n";
        m_tick = 0;
    }
    // The two lists are written differently. The interrupted line is left out when nothing was cut
    // short, while the "to base" line is written each time, with "none" for an empty list.
    // Changing either habit changes the golden file.
    void EndScenario(const CTracedSprite& creature) {
        if (!creature.m_interrupted.empty()) {
            m_trace << "interrupted:";
            for (int16_t id : creature.m_interrupted) m_trace << " " << id;
            m_trace << "\n";
        }
        m_trace << "to base:";
        if (creature.m_toBase.empty()) m_trace << " none";
        for (int16_t id : creature.m_toBase) m_trace << " " << id;
        m_trace << "\n";
    }

    // Grows through the whole test and is written to disk once, after the last scenario. The order
    // of the scenario blocks is therefore part of the expected output.
    std::ostringstream m_trace;
    int m_tick = 0;
};

TEST_F(ExecutorTest, TheGoldenTraceOfActionSteps) {
    {
        Scenario("178 on an empty queue becomes the empty action, which counts an idle tick");
        CTracedSprite& c = Traced();
        c.SetCurrentAction(Action(178));
        Trace(c, 2);
        EndScenario(c);
    }
    {
        Scenario("1, 36 and 127 end at once");
        CTracedSprite& c = Traced();
        // SetCurrentAction places the action that runs first, and AddAction queues those that
        // follow it. With three actions that each end at once, the three ticks below give each of
        // them one line.
        c.SetCurrentAction(Action(1));
        c.AddAction(Action(36));
        c.AddAction(Action(127));
        Trace(c, 3);
        EndScenario(c);
    }
    {
        Scenario("6 and 12 run until something replaces them");
        CTracedSprite& c = Traced();
        c.SetCurrentAction(Action(6));
        Trace(c, 3);
        c.SetCurrentAction(Action(12));
        Trace(c, 3);
        EndScenario(c);
    }
    {
        Scenario("ids above 471 and ids without a case go to the scripted object; a failed one counts as cut short");
        CTracedSprite& c = Traced();
        // 472 lies just past the table's highest id, 471, while 2, 4 and 7 are gaps inside its
        // range. The table test below checks that FindSpriteActionEntry returns null for these
        // four, so they show both ways of reaching the scripted object. Four actions, four ticks.
        c.SetCurrentAction(Action(472));
        for (int16_t id : {2, 4, 7}) c.AddAction(Action(id));
        Trace(c, 4);
        EndScenario(c);
    }
    {
        Scenario("a queued 29 runs as 355 in engine mode 3, and stays 355");
        CTracedSprite& c = Traced();
        CGameSprite& threat = Creature(300, 100, 255);
        // The flight finds its threat through this number: the specifier built for it carries 78
        // too. With different numbers the action would have no creature to resolve.
        threat.m_objectSpecifier.m_specific = 78;
        CScriptAction flight = Action(29, 100);
        flight.m_targetSpecifier = CObjectSpecifier(0, 0, 0, 0, 78, 0, 0, -1);
        // 178 goes first so that 29 is taken from the queue during a step instead of being set
        // directly. The second tick then shows whether the rewritten id holds.
        c.SetCurrentAction(Action(178));
        c.AddAction(flight);
        Trace(c, 2);
        EndScenario(c);
    }
    {
        Scenario("result 1 lets a pending order in, cutting the running action short");
        CTracedSprite& c = Traced();
        // m_answers pairs an action id with the result the test wants from it, so the scenario
        // controls the one value that matters here. This scenario and the next two share the same
        // setup and differ in the result or in one flag.
        c.m_answers = {{300, 1}};
        c.SetCurrentAction(Action(300));
        c.AddAction(Walk(23, 200, 200));
        // Raised by hand after the walk is queued, so that one tick is enough to see whether the
        // order gets in. Trace prints the flag after the step, which shows whether it was used up.
        c.m_interruptPending = 1;
        Trace(c, 1);
        EndScenario(c);
    }
    {
        Scenario("result 0 keeps it waiting");
        CTracedSprite& c = Traced();
        // The same setup as the scenario before, with another id and a result of 0 instead of 1,
        // so a difference in the trace comes down to the result.
        c.m_answers = {{301, 0}};
        c.SetCurrentAction(Action(301));
        c.AddAction(Walk(23, 200, 200));
        c.m_interruptPending = 1;
        Trace(c, 1);
        EndScenario(c);
    }
    {
        Scenario("record flags bit 31 holds it off at result 1");
        CTracedSprite& c = Traced();
        c.m_answers = {{300, 1}};
        c.SetCurrentAction(Action(300));
        c.AddAction(Walk(23, 200, 200));
        c.m_interruptPending = 1;
        // Result 1 let the order in two scenarios earlier. This bit is the one change from that
        // setup, and it is added with |= so the record's other flags stay as they were.
        c.m_storedStats.m_nFlags |= CGameSprite::kFlagOrderPending;
        Trace(c, 1);
        EndScenario(c);
    }
    // Done before the file work because a failing ASSERT_TRUE returns from the test at once, and
    // the queued messages would then be left behind.
    Router().DeleteQueuedMessages();

    test::TempDir dir;
    ASSERT_TRUE(test::WriteFile(dir / "trace.txt", m_trace.str()));
    const std::string golden = test::SourceDir() + "/tests/creature/actions/executor_trace.golden";
    std::string differences;
    // The golden file is the first argument, so in the printed difference a line with "-" is what
    // was expected and one with "+" is what this run produced. diff ends with 0 for equal files
    // and with another status when they differ or one can't be read, so a missing golden file
    // fails the test too.
    const int status = test::RunCommand("diff -u " + test::Quote(golden) + " " + test::Quote(dir / "trace.txt"), differences);
    EXPECT_EQ(status, 0) << differences;
}

TEST_F(ExecutorTest, TheTableHoldsTheCreatureIdsOnceEachWithTheirFilters) {
    const auto table = GetSpriteActionTable();
    // Adding or removing a row means changing this number as well as the lists further down. It is
    // an ASSERT because the later checks say little about a table of the wrong size.
    ASSERT_EQ(table.size(), 172u);
    std::set<int16_t> seen;
    for (const SSpriteActionEntry& entry : table) {
        EXPECT_TRUE(seen.insert(entry.m_id).second) << entry.m_id;
        // Compares addresses, not contents: the lookup must return the very row being visited.
        // This works as long as GetSpriteActionTable gives a view of the same storage that the
        // lookup searches; a copied table would fail on the first row.
        EXPECT_EQ(FindSpriteActionEntry(entry.m_id), &entry);
        EXPECT_FALSE(entry.m_name.empty()) << entry.m_id;
        EXPECT_TRUE(entry.m_targetFilter == kNoTarget || entry.m_targetFilter == kCreatureTarget ||
                    entry.m_targetFilter == kAnyTarget)
            << entry.m_id;
        EXPECT_GE(entry.m_id, 0);
        EXPECT_LE(entry.m_id, 471);
    }
    // These ids probe the edges of the lookup: gaps within the range, the two values just above
    // 471, a negative id, and the largest int16_t. A lookup that used the id as an index without a
    // range check would go wrong on the last ones.
    for (int16_t id : {2, 4, 7, 16, 472, 473, -1, 32767}) EXPECT_EQ(FindSpriteActionEntry(id), nullptr) << id;
    // The handlers built so far, and the filters of the targeted ones.
    const std::pair<int16_t, uint8_t> handled[] = {{0, kNoTarget},  {1, kNoTarget},        {5, kCreatureTarget},
                                                   {6, kNoTarget},  {12, kNoTarget},       {20, kCreatureTarget},
                                                   {36, kNoTarget}, {99, kNoTarget},       {127, kNoTarget},
                                                   {22, kAnyTarget}, {149, kNoTarget},     {180, kAnyTarget},
                                                   {208, kAnyTarget}, {386, kAnyTarget},   {396, kAnyTarget},
                                                   {397, kAnyTarget}, {3, kCreatureTarget},
                                                   {98, kCreatureTarget}, {105, kCreatureTarget},
                                                   {400, kCreatureTarget}, {401, kCreatureTarget},
                                                   {31, kAnyTarget},    {191, kAnyTarget},
                                                   {95, kNoTarget},  {192, kNoTarget},
                                                   {23, kNoTarget}, {27, kNoTarget},       {48, kNoTarget},
                                                   {90, kNoTarget}, {207, kNoTarget},      {239, kNoTarget},
                                                   {297, kNoTarget}, {395, kNoTarget},     {398, kNoTarget},
                                                   {403, kNoTarget}, {447, kNoTarget}, {142, kNoTarget},
                                                   {84, kNoTarget}, {206, kNoTarget},
                                                   {29, kAnyTarget}, {184, kAnyTarget},    {354, kAnyTarget},
                                                   {355, kAnyTarget}, {87, kAnyTarget},    {134, kNoTarget},
                                                   {19, kNoTarget}, {21, kNoTarget},       {382, kNoTarget},
                                                   // conversations and stores
                                                   {8, kCreatureTarget}, {265, kCreatureTarget}, {137, kCreatureTarget},
                                                   {138, kNoTarget}, {139, kCreatureTarget}, {150, kCreatureTarget},
                                                   {168, kCreatureTarget}, {198, kCreatureTarget}, {266, kCreatureTarget},
                                                   {267, kCreatureTarget}, {293, kCreatureTarget}, {294, kCreatureTarget},
                                                   {334, kCreatureTarget},
                                                   // the container panel
                                                   {112, kNoTarget},
                                                   // items, inventory and rest; item use
                                                   {9, kNoTarget}, {11, kNoTarget}, {15, kCreatureTarget},
                                                   {92, kNoTarget}, {96, kNoTarget}, {119, kNoTarget},
                                                   {147, kNoTarget}, {174, kNoTarget}, {224, kNoTarget},
                                                   {243, kNoTarget}, {257, kNoTarget},
                                                   {34, kAnyTarget}, {97, kNoTarget},
                                                   // the scripted object's own item replacement
                                                   {356, kNoTarget},
                                                   // a carried item's flags
                                                   {389, kNoTarget},
                                                   // travel between areas
                                                   {91, kNoTarget}, {93, kNoTarget}, {110, kNoTarget},
                                                   {350, kNoTarget},
                                                   // thief work on locks, traps and creatures
                                                   {28, kAnyTarget}, {145, kAnyTarget}, {148, kAnyTarget},
                                                   {18, kNoTarget}, {25, kCreatureTarget},
                                                   // following, wandering, sequences, sides and leaving
                                                   {47, kNoTarget}, {88, kNoTarget}, {89, kNoTarget}, {94, kCreatureTarget}, {100, kNoTarget}, {107, kNoTarget},
                                                   {215, kCreatureTarget}, {448, kNoTarget}, {449, kNoTarget}, {460, kNoTarget}, {85, kNoTarget}, {130, kNoTarget},
                                                   {200, kNoTarget}, {399, kNoTarget}, {402, kNoTarget}, {410, kNoTarget}, {411, kNoTarget}, {24, kNoTarget},
                                                   {38, kNoTarget}, {39, kNoTarget}, {40, kNoTarget}, {101, kNoTarget}, {128, kNoTarget}, {129, kNoTarget},
                                                   {229, kAnyTarget}, {270, kCreatureTarget}, {285, kCreatureTarget}, {290, kNoTarget}, {339, kNoTarget}, {415, kNoTarget},
                                                   {436, kNoTarget}, {437, kCreatureTarget}, {440, kNoTarget}, {454, kNoTarget}, {10, kNoTarget}, {13, kNoTarget},
                                                   {17, kNoTarget}, {33, kNoTarget}, {124, kNoTarget}, {194, kNoTarget}, {219, kNoTarget}, {242, kNoTarget},
                                                   {296, kNoTarget}, {409, kNoTarget}, {108, kNoTarget}, {176, kNoTarget}, {276, kNoTarget}, {277, kAnyTarget}};
    // Each comparison adds 1 for a row with a handler and 0 for a row without, so rows may exist
    // before their handler does.
    int withHandler = 0;
    for (const SSpriteActionEntry& entry : table) withHandler += entry.m_handler != nullptr;
    // The executor's own small cases, all of its topic but 453 and 471.
    const std::pair<int16_t, uint8_t> executorCases[] = {
        {14, kNoTarget},   {69, kNoTarget},   {86, kNoTarget},   {102, kCreatureTarget}, {103, kCreatureTarget},
        {104, kCreatureTarget}, {111, kNoTarget}, {135, kNoTarget}, {146, kNoTarget},  {152, kNoTarget},
        {166, kNoTarget},  {175, kNoTarget},  {179, kNoTarget},  {182, kNoTarget},  {221, kNoTarget},
        {222, kNoTarget},  {223, kNoTarget},  {225, kNoTarget},  {260, kNoTarget},  {274, kNoTarget},
        {279, kNoTarget},  {280, kNoTarget},  {281, kNoTarget},  {282, kNoTarget},  {283, kNoTarget},
        {284, kNoTarget},  {288, kNoTarget},  {289, kNoTarget},  {322, kCreatureTarget}, {324, kNoTarget},
        {336, kNoTarget},  {345, kNoTarget},  {358, kAnyTarget}, {383, kNoTarget},  {453, kCreatureTarget},
        {470, kNoTarget},  {471, kNoTarget}};
    // The lists hold 134 and 37 ids, so 171 of the 172 rows must have a handler. The loops below
    // prove that each listed id has one, and since no id is listed twice, equal counts mean that
    // no unlisted row has a handler. A new handler must therefore be added to one of the lists.
    EXPECT_EQ(withHandler, int(std::size(handled) + std::size(executorCases)));
    for (const auto& [id, filter] : handled) {
        ASSERT_NE(FindSpriteActionEntry(id)->m_handler, nullptr) << id;
        EXPECT_EQ(FindSpriteActionEntry(id)->m_targetFilter, filter) << id;
    }
    for (const auto& [id, filter] : executorCases) {
        ASSERT_NE(FindSpriteActionEntry(id)->m_handler, nullptr) << id;
        EXPECT_EQ(FindSpriteActionEntry(id)->m_targetFilter, filter) << id;
        if (id != 453 && id != 471) EXPECT_EQ(FindSpriteActionEntry(id)->m_topic, ESpriteActionTopic::kExecutor) << id;
    }
    EXPECT_EQ(FindSpriteActionEntry(3)->m_targetFilter, kCreatureTarget);
    EXPECT_EQ(FindSpriteActionEntry(22)->m_targetFilter, kAnyTarget);
    EXPECT_EQ(FindSpriteActionEntry(31)->m_targetFilter, kAnyTarget);
}

// Each case runs one action once and compares the calls the animation recorded, in order and in
// number. An empty list means that the executor must leave the run mode alone.
TEST_F(ExecutorTest, RunModeIsSetForCreaturesOutsideThePartyAndForEveryoneBy107) {
    struct Case {
        int16_t id;
        int mode;
        bool party;
        std::vector<std::pair<int32_t, int32_t>> modes;
    };
    using M = std::vector<std::pair<int32_t, int32_t>>;
    // The cases work in pairs. Id 23 records {0, 1} outside the party and nothing inside it, while
    // 107 records {0, 0} either way. Id 3 records one call in engine mode 3 but a second one, {1,
    // 0}, in mode 1. Id 142 records a call in mode 3 and none in mode 2.
    const Case cases[] = {
        {23, 3, false, M{{0, 1}}},        {395, 3, false, M{{1, 1}}},  {22, 3, false, M{{0, 1}}},
        // The approach of 396 runs again by itself.
        {396, 3, false, M{{1, 1}, {1, 1}}}, {355, 3, false, M{{1, 1}}}, {3, 3, false, M{{0, 0}}},
        {3, 1, false, M{{0, 0}, {1, 0}}}, {98, 2, false, M{{0, 0}, {1, 0}}},
        {400, 3, false, M{{1, 0}}},       {85, 3, false, M{{0, 0}}},   {402, 3, false, M{{1, 0}}},
        {142, 3, false, M{{0, 0}}},       {142, 2, false, M{}},        {23, 3, true, M{}},
        {107, 3, true, M{{0, 0}}},        {107, 3, false, M{{0, 0}}},  {31, 3, false, M{}},
        {6, 3, false, M{}},
    };
    for (const Case& c : cases) {
        g_nEngineMode = c.mode;
        CTracedSprite& creature = Traced();
        // A fixed result of 0 lets ids that need a target or a destination run here without one,
        // since the calls made on the animation are what is being checked.
        creature.m_answers = {{c.id, 0}};
        auto* animation = new CRunModeAnimation();
        // The creature's animation holder takes over the object. The plain pointer is kept just to
        // read m_modes afterwards, so it must not be used once the creature has let its animation
        // go.
        creature.m_animation.m_pAnimation.reset(animation);
        // Party membership is decided by the portrait slots, so this must be set before the action
        // runs. Writing -1 for the other cases also clears the id left by the case before.
        Game().m_aPortraitIds[0] = c.party ? creature.m_id : -1;
        creature.SetCurrentAction(Action(c.id));
        creature.ExecuteAction();
        EXPECT_EQ(animation->m_modes, c.modes) << c.id << " in mode " << c.mode << (c.party ? " in the party" : "");
    }
    // Empties the slot again so that the id of a creature from this test does not count as a party
    // member later.
    Game().m_aPortraitIds[0] = -1;
}

TEST_F(ExecutorTest, TheMarkerPreStepRewritesAndFirstTickResets) {
    CTracedSprite& creature = Traced();
    // A result of 0 keeps each action going, so the same action can be executed a second time
    // below to compare its first tick with a later one.
    creature.m_answers = {{23, 0}, {27, 0}, {38, 0}, {339, 0}, {105, 0}};
    // The walks and the guard put the marker at their point before their step.
    creature.SetCurrentAction(Walk(23, 300, 200));
    // Cleared after SetCurrentAction, not before, so that the values checked below can have been
    // written by ExecuteAction alone. -1 differs from both coordinates of the walk.
    creature.m_orderDestination[0] = creature.m_orderDestination[1] = -1;
    creature.ExecuteAction();
    EXPECT_EQ(creature.m_orderDestination[0], 300);
    EXPECT_EQ(creature.m_orderDestination[1], 200);
    creature.SetCurrentAction(Walk(27, 40, 50));
    // Clearing the x value is enough here, because x is the one part checked for this walk.
    // Without it the 300 from the walk before would still be there.
    creature.m_orderDestination[0] = -1;
    creature.ExecuteAction();
    EXPECT_EQ(creature.m_orderDestination[0], 40);

    // The round tick: set on the first tick only.
    for (const auto& [id, value] : {std::pair<int16_t, int16_t>{38, 0}, {339, 0}, {105, -1}}) {
        creature.SetCurrentAction(Action(id));
        // 20 is none of the values the first tick writes (0, 0 and -1), so a reset can be told
        // from a value left untouched.
        creature.m_nAttackRoundTick = 20;
        creature.ExecuteAction();
        EXPECT_EQ(creature.m_nAttackRoundTick, value) << id;
        // ExecuteAction is called directly here, so the test moves the tick count on itself. The
        // next pass expects a first tick again, which means SetCurrentAction has to bring the
        // count back to 0.
        creature.m_actionTicks = 1;
        creature.m_nAttackRoundTick = 20;
        creature.ExecuteAction();
        EXPECT_EQ(creature.m_nAttackRoundTick, 20) << id << " after its first tick";
    }

    // 184 becomes 354 in engine mode 3 only.
    creature.SetCurrentAction(Action(184));
    creature.ExecuteAction();
    EXPECT_EQ(creature.GetCurrentAction().m_actionID, 354);
    g_nEngineMode = 2;
    // The action is set anew because the run above already turned the current one into 354.
    // Starting from that would prove nothing about 184 in this mode.
    creature.SetCurrentAction(Action(184));
    creature.ExecuteAction();
    EXPECT_EQ(creature.GetCurrentAction().m_actionID, 184);
    // The marker for an action in progress must be back at 0 once ExecuteAction returns, even when
    // the handler has failed with -2.
    EXPECT_EQ(creature.m_executingAction, 0);
    EXPECT_EQ(creature.m_lastActionResult, -2) << "the flight's own handler: no one to run from";
    Router().DeleteQueuedMessages();
}

// Follows m_targetId through three steps: ExecuteAction fills it from the action's specifier, it
// outlives the end of the action, and SetCurrentAction clears it to -1.
TEST_F(ExecutorTest, TargetedCasesResolveAndKeepTheirTarget) {
    CTracedSprite& creature = Traced();
    CGameSprite& other = Creature(130, 100, 255);
    other.m_objectSpecifier.m_specific = 77;
    CScriptAction hold = Action(5);
    // The 77 here matches the number given to the other creature above, which is how the specifier
    // finds it.
    hold.m_targetSpecifier = CObjectSpecifier(0, 0, 0, 0, 77, 0, 0, -1);
    creature.SetCurrentAction(hold);
    EXPECT_EQ(creature.ExecuteAction(), 0);
    EXPECT_EQ(creature.m_targetId, other.m_id);
    EXPECT_EQ(creature.ExecuteAction(), 0) << "holds the target every tick";

    CScriptAction resolve = Action(20);
    resolve.m_targetSpecifier = hold.m_targetSpecifier;
    creature.SetCurrentAction(resolve);
    EXPECT_EQ(creature.m_targetId, -1) << "a new action lets the old target go";
    EXPECT_EQ(creature.ExecuteAction(), -1);
    // Action 20 has already answered -1, finished, yet the creature it resolved is still recorded
    // as the target.
    EXPECT_EQ(creature.m_targetId, other.m_id);
    // Changing the specifier to 99 makes it match no creature. The result stays -1, so a caller
    // can't tell from the result whether a target was found and has to look at m_targetId.
    resolve.m_targetSpecifier.m_specific = 99;
    creature.SetCurrentAction(resolve);
    EXPECT_EQ(creature.ExecuteAction(), -1) << "nobody to resolve still ends";
    EXPECT_EQ(creature.m_targetId, -1);
    // None of the three actions was passed on to the scripted object; the creature's own cases
    // handled them completely.
    EXPECT_TRUE(creature.m_toBase.empty());
    Router().DeleteQueuedMessages();
}

TEST_F(ExecutorTest, TheFollowersWaitEndsWithTheSignalAndTakesIt) {
    CTracedSprite& creature = Traced();
    creature.SetCurrentAction(Action(99));
    EXPECT_EQ(creature.ExecuteAction(), 1);
    EXPECT_EQ(creature.ExecuteAction(), 1);
    creature.m_bWaitSignal = 1;
    EXPECT_EQ(creature.ExecuteAction(), -1);
    // The signal is used up by the wait it ends. If it stayed set, the next 99 would end on its
    // first tick.
    EXPECT_EQ(creature.m_bWaitSignal, 0);
    Router().DeleteQueuedMessages();
}

// The queue starts as 178, 6 behind a current 178. One call takes the second 178 out as the
// current action and passes a single 178 to the scripted object. Had the second one been handed on
// as well, 6 would have become current and the queue would be empty.
TEST_F(ExecutorTest, The178HandOverIsNotRepeatedByTheScriptedObject) {
    CTracedSprite& creature = Traced();
    creature.SetCurrentAction(Action(178));
    creature.AddAction(Action(178));
    creature.AddAction(Action(6));
    EXPECT_EQ(creature.ExecuteAction(), -1) << "the second 178 answers as a finished hand-over";
    EXPECT_EQ(creature.GetCurrentAction().m_actionID, 178);
    EXPECT_EQ(Ids(creature), (std::vector<int>{6}));
    EXPECT_EQ(creature.m_toBase, (std::vector<int16_t>{178}));
    Router().DeleteQueuedMessages();
}

}  // namespace
