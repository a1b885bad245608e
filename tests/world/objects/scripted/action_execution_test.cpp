// The action step of a scripted object: the dispatch by id, the actions that steer the queue and
// the passes, the waits and the timers, and the services the behaviours share.
#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "world/scripted_fixture.h"
#include "core/app/engine_mode.h"
#include "core/app/hollin.h"
#include "core/settings/options_store.h"
#include "core/types/random.h"
#include "messages/world/message_add_trigger.h"
#include "resources/names/variable_hash.h"
#include "rules/creature_stats.h"
#include "script/action_table.h"
#include "world/objects/overhead_text.h"

namespace {

using test::CStepping;
using test::CSteppingObject;
using test::CountingScript;

// Records what m_executingAction said whenever an action was made current.
class CWatched : public CGameScriptedObject {
public:
    // The kind is fixed so that a test can place this class with no constructor arguments.
    CWatched() : CGameScriptedObject(ObjectKind::kScripted) {}
    void SetCurrentAction(const CScriptAction& action) override {
        // The flag is read before the base class makes the action current, so each entry tells
        // whether the change came from inside a running ExecuteAction (1) or from a plain call by
        // the test (0).
        m_executingSeen.push_back(m_executingAction);
        CGameScriptedObject::SetCurrentAction(action);
    }
    // One entry for each SetCurrentAction call, in call order. The test's own setup call adds one
    // too, so the list has to be cleared before the step under test.
    std::vector<int32_t> m_executingSeen;
};

// The constructor used here takes the id and the first parameter; the other two are assigned
// afterwards. Parameters left out are 0.
CScriptAction Action(int16_t id, int32_t p1 = 0, int32_t p2 = 0, int32_t p3 = 0) {
    CScriptAction action(id, p1);
    action.m_parameter2 = p2;
    action.m_parameter3 = p3;
    return action;
}

// Everything an action step may change, but its result.
std::string State(const CGameScriptedObject& object) {
    // Flattening the object to one string lets a single EXPECT_EQ compare it whole and print both
    // sides when they differ. The running flag m_executingAction is not part of it and has to be
    // checked on its own.
    std::ostringstream s;
    const CScriptAction& a = object.GetCurrentAction();
    s << "current " << a.m_actionID << " " << a.m_parameter1 << " " << a.m_parameter2 << " " << a.m_parameter3
      << " ticks " << object.m_actionTicks << " queue";
    for (const CScriptAction& q : object.GetActionQueue()) s << " " << q.m_actionID;
    s << " timers";
    // The timer id is a byte, and without the cast to int the stream would print it as a
    // character.
    for (const CScriptTimer& t : object.m_timers) s << " " << int(t.m_id) << ":" << t.m_remaining;
    s << " events " << object.m_pendingTriggers.size() << " flags " << object.m_noScripts1 << object.m_noScripts2
      << object.m_interruptPending << object.m_scriptsSuspended << " last " << object.m_lastBlockNumber;
    return s.str();
}

class ActionExecutionTest : public test::ScriptedTest {
protected:
    template <class T>
    T& Put(int x, int y) {
        // Ownership of the new object goes to Place, and tests work with the reference it answers.
        // T needs a default constructor.
        return Place(std::make_unique<T>(), x, y);
    }
    // A stepping object of the plain scripted kind, neither creature nor door. m_bRealActions is
    // set before the object is handed out, so it already holds at the first step.
    CSteppingObject& Plain(int x, int y) {
        auto& object = Place(std::make_unique<CSteppingObject>(ObjectKind::kScripted), x, y);
        object.m_bRealActions = true;
        return object;
    }
    // Steps the current action until it ends, one frame a step; answers how many steps answered
    // 1 (running) before the one that ended it, -1 when it had not ended after limit steps.
    static int RunningSteps(CGameScriptedObject& object, int limit = 1000) {
        // The frame counter moves on after each step because a slowed creature's wait depends on
        // the parity of the frame. A wait of 30 ticks answers 1 on 29 steps and -1 on the 30th,
        // which returns 29. An end with a result other than -1 returns -2, so it cannot pass for a
        // step count.
        for (int steps = 0; steps < limit; ++steps) {
            object.ProcessActions();
            ++g_pHollin->m_nFrameCounter;
            if (object.m_lastActionResult != 1) return object.m_lastActionResult == -1 ? steps : -2;
        }
        return -1;
    }
};

// ---- the dispatch ----

TEST_F(ActionExecutionTest, TheDispatchAnswersByIdAndUnknownIdsChangeNothing) {
    struct Case {
        const char* what;
        int16_t current;
        std::vector<int16_t> queued;
        int16_t result;
        int16_t currentAfter;
    };
    // Action 178 takes the next queued action and runs it in the same call, so the result is that
    // action's: 36 gives -1, 1 gives -2. With nothing queued it ends like the empty action, 2 and
    // id 0. A 178 taken from the queue does not take another in its turn: with 178 and 5 queued,
    // the current action ends as 178 and not as 5.
    const Case cases[] = {
        {"empty action", 0, {}, 2, 0},
        {"end action", 1, {}, -2, 1},
        {"continue", 36, {}, -1, 36},
        {"run next with an empty queue", 178, {}, 2, 0},
        {"run next, then itself again", 178, {178, 5}, -1, 178},
        {"run next, then continue", 178, {36}, -1, 36},
        {"run next, then end", 178, {1}, -2, 1},
        {"above the table", 470, {}, -2, 470},
        {"negative", -1, {}, -2, -1},
        {"the lowest id", INT16_MIN, {}, -2, INT16_MIN},
        {"a gap", 2, {}, -2, 2},
    };
    for (const Case& c : cases) {
        // A new object for each case keeps queues and flags from one case out of the next.
        CWatched& object = Place(std::make_unique<CWatched>(), 100, 100);
        object.SetCurrentAction(CScriptAction(c.current));
        for (int16_t id : c.queued) object.AddAction(CScriptAction(id));
        // Drops the entry made by the setup call above, which was recorded outside ExecuteAction
        // and would fail the check for 1.
        object.m_executingSeen.clear();
        // The table decides what counts as unknown, not the result: the end action answers -2 as
        // well. It is looked up by the starting id, before the step can change the current action.
        const bool unknown = FindActionEntry(c.current) == nullptr;
        const std::string before = State(object);
        // The count is compared with its value before the step, so messages already waiting in the
        // router do not matter.
        const int queued = Router().GetQueuedCount();

        EXPECT_EQ(object.ExecuteAction(), c.result) << c.what;
        EXPECT_EQ(object.m_lastActionResult, c.result) << c.what;
        EXPECT_EQ(object.GetCurrentAction().m_actionID, c.currentAfter) << c.what;
        // The flag is raised only for the length of the call and has to be down again on each way
        // out, unknown ids included.
        EXPECT_EQ(object.m_executingAction, 0) << c.what;
        for (int32_t seen : object.m_executingSeen) EXPECT_EQ(seen, 1) << c.what << ": inside the call";
        // Of the ids tried here only 178 makes another action current, and it does so even with an
        // empty queue, when it sets the empty action.
        EXPECT_EQ(object.m_executingSeen.empty(), c.current != 178) << c.what;
        if (unknown) {
            EXPECT_EQ(State(object), before) << c.what;
            EXPECT_EQ(Router().GetQueuedCount(), queued) << c.what;
        }
    }
}

TEST_F(ActionExecutionTest, ListedActionsWithoutTheirBehaviourEndAsUnknownOnes) {
    // The ids left out of the check because they have a behaviour. When an action gains one, its
    // id has to be added here, or the loop below will still expect -2 and an untouched object for
    // it.
    const std::set<int16_t> built = {0,   1,   30,  36,  61,  63,  83,  86,  109, 115, 151, 178, 205, 244, 245, 247,
                                     248, 249, 262, 268, 269, 307, 311, 335, 342, 346, 348, 349, 361, 364, 368, 369,
                                     376, 377, 379, 388, 404, 405, 408, 425, 426, 427, 428, 429, 446, 469,
                                     // gold and items
                                     82,  116, 117, 118, 140, 141, 169, 171, 188, 193, 204, 220, 223, 226, 256, 264,
                                     278, 280, 292, 360, 362, 363, 380, 381, 385, 394, 431, 432, 455, 458,
                                     // creature state and effects
                                     68,  131, 132, 153, 154, 155, 156, 157, 158, 159, 216, 217, 218, 241, 259, 261,
                                     271, 298, 306, 320, 371, 390, 413, 419, 424, 430, 441, 442, 443, 450, 451, 453,
                                     462, 26,  457, 417, 467, 416,
                                     // party, world and game progress; variables, experience and export
                                     65,  66,  67,  344, 161, 162, 163, 164, 384, 170, 251, 173, 235, 263, 183, 185,
                                     189, 190, 197, 234, 291, 230, 236, 237, 326, 308, 328, 309, 310, 314, 315, 352,
                                     353, 357, 366, 367, 372, 373, 374, 406, 407, 420, 421, 422, 423, 434, 165, 255,
                                     327, 303, 304, 305, 378, 186, 325, 343,
                                     // world objects, doors, containers, regions and the actor's area
                                     60,  433, 123, 133, 144, 172, 201, 253, 302, 461, 414, 8,   16,  62,  28,  106,
                                     212, 125, 126, 143, 177, 195, 196, 209, 210, 211, 213, 214, 340, 341, 301, 316,
                                     321, 329, 330, 331, 332, 333, 365, 393, 435, 438, 439, 452, 64,
                                     // spawning creatures
                                     7,   228, 231, 246, 323, 445, 227, 232, 233, 238, 250, 252, 295,
                                     // staged scenes: view, clicks, cutscenes, music, movies, text screens, interface
                                     49,  50,  51,  52,  53,  54,  55,  56,  57,  58,  59,  120, 121, 122, 136, 167,
                                     187, 199, 202, 203, 254, 272, 273, 275, 286, 287, 299, 300, 312, 313, 317, 338,
                                     359, 387, 412, 459, 463, 464, 465, 468};
    // One object serves the whole walk, since an action without behaviour must leave it as it was;
    // only the current action is replaced each time.
    CSteppingObject& object = Plain(100, 100);
    int unbuilt = 0;
    for (const SActionEntry& entry : GetActionTable()) {
        if (built.count(entry.m_id)) continue;
        ++unbuilt;
        // The parameters are different and not zero, so that one cleared or swapped by the step
        // shows in the state string.
        object.SetCurrentAction(Action(entry.m_id, 3, 4, 5));
        const std::string before = State(object);
        EXPECT_EQ(object.ExecuteAction(), -2) << entry.m_name;
        EXPECT_EQ(State(object), before) << entry.m_name;
    }
    // This ties the list to the table. An id in the list that the table lacks is never skipped in
    // the loop, so the count of unbuilt actions comes out one too high. It also fixes the table's
    // size at 283 entries.
    EXPECT_EQ(unbuilt, 283 - int(built.size()));
    // Checked once after the walk: a message queued by any of the unbuilt actions would still be
    // waiting here.
    EXPECT_EQ(Router().GetQueuedCount(), 0);
}

TEST_F(ActionExecutionTest, RunNextQueuedStartsTheWaitBehindItInTheSameStep) {
    CSteppingObject& object = Plain(100, 100);
    // 178 is current and the wait is behind it in the queue, so a single ProcessActions has to
    // finish the first and begin the second.
    object.SetCurrentAction(CScriptAction(178));
    object.AddAction(CScriptAction(63, 2));
    object.ProcessActions();
    EXPECT_EQ(object.GetCurrentAction().m_actionID, 63);
    // Two seconds are 2 x 15 = 30 ticks, and the same step already counts one of them, which
    // leaves 29.
    EXPECT_EQ(object.GetCurrentAction().m_parameter1, 29) << "converted at its first step, one tick counted";
    EXPECT_EQ(object.m_lastActionResult, 1);
    // The tick count belongs to the wait: it shows one step, with nothing added for the 178 before
    // it.
    EXPECT_EQ(object.m_actionTicks, 1);
    EXPECT_TRUE(object.GetActionQueue().empty());
}

TEST_F(ActionExecutionTest, ActionEightySixHoldsOffPassesAndInterruptionsUntilItIsLifted) {
    CSteppingObject& object = Plain(100, 100);
    // The script in slot 0 makes passes visible: m_counted goes up when one runs and stays put
    // while passes are held off.
    object.SetScript(0, CountingScript());
    // The order matters: hold, wait under the hold, lift, wait without it. The two waits are
    // equal, so a difference in how they end comes from 86 alone.
    for (const CScriptAction& a : {Action(86, 0), Action(63, 1), Action(86, 1), Action(63, 1)}) object.AddAction(a);

    // The first tick's pass runs before 86 (0) steps; then the wait is current.
    object.ProcessScripts(true);
    EXPECT_EQ(object.m_counted, 1);
    EXPECT_EQ(object.m_noScripts1, 1);
    ASSERT_EQ(object.GetCurrentAction().m_actionID, 63);

    // Actions are given to it on every tick: the wait runs out all the same, and no pass runs.
    object.InsertAction(Action(5));
    // The inserted 5 goes ahead of the queued 86 (1), so it is what becomes current when the wait
    // is over.
    int waitSteps = 0;
    // The bound of 100 turns a wait that fails to end into a failed check instead of an endless
    // loop.
    while (object.GetCurrentAction().m_actionID == 63 && waitSteps < 100) {
        // Raised again before each tick, so that the wait meets a pending interruption at every
        // one of its steps, not just the first.
        object.m_interruptPending = 1;
        object.ProcessScripts(true);
        ++waitSteps;
        EXPECT_EQ(object.m_counted, 1) << "step " << waitSteps;
    }
    // One second is 15 ticks. The tick that made the wait current did not step it, so all 15 steps
    // fall inside this loop.
    EXPECT_EQ(waitSteps, 15) << "one second, not cut off";
    EXPECT_EQ(object.GetCurrentAction().m_actionID, 5);

    // 5 ends, 86 (1) lifts the hold; the pass of the tick after it runs and the next wait is cut
    // off at its first step.
    object.ProcessScripts(true);
    // Each tick steps one action and makes the next one current when it ends, so 86 (1) is now
    // current but has not yet been stepped, and the hold still stands.
    EXPECT_EQ(object.GetCurrentAction().m_actionID, 86);
    object.ProcessScripts(true);
    EXPECT_EQ(object.m_noScripts1, 0);
    EXPECT_EQ(object.m_counted, 1) << "that tick's pass came before 86 (1)";
    EXPECT_EQ(object.GetCurrentAction().m_actionID, 63);
    // The same request as in the loop above, this time with the hold lifted, so the pass runs and
    // the wait is cut off.
    object.m_interruptPending = 1;
    object.ProcessScripts(true);
    EXPECT_EQ(object.m_counted, 2);
    EXPECT_EQ(object.GetCurrentAction().m_actionID, 0) << "the running wait gave way";
    // 15 steps of the first wait and 1 of the second, which was stepped once before it gave way.
    EXPECT_EQ(std::count(object.m_stepped.begin(), object.m_stepped.end(), 63), 16);
}

// ---- waits ----

TEST_F(ActionExecutionTest, WaitsCountTheirTicksByModeKindAndSpeed) {
    // Kind selects the class of object placed, because the speed at which a wait runs down depends
    // on it in mode 2.
    enum Kind { kPlain, kCreature, kDoor };
    struct Case {
        const char* what;
        int mode;
        Kind kind;
        uint32_t state;
        int frameParity;  // of the first step's frame, against the object's id
        CScriptAction action;
        const char* frameRate;  // null: unset
        int running;            // steps answering 1 before the one that ends it
    };
    using A = CGameScriptedObject;
    // A wait of n ticks has n - 1 running steps when each step counts one. Hasted in mode 2 counts
    // two: 30 ticks take 15 steps, 14 running, and 5 ticks take 3 steps, 2 running. Slowed counts
    // one on every other frame: 30 ticks end on step 59 or 60, so 58 or 59 run. 469 takes half the
    // frame rate per second: 2 x 40 / 2 = 40 ticks, 39 running.
    const Case cases[] = {
        {"63: two seconds", 3, kPlain, 0, 0, Action(63, 2), nullptr, 29},
        {"205: two seconds", 3, kPlain, 0, 0, Action(205, 2), nullptr, 29},
        {"63: no time", 3, kPlain, 0, 0, Action(63, 0), nullptr, 0},
        {"63: negative", 3, kPlain, 0, 0, Action(63, -4), nullptr, 0},
        {"83: five ticks", 3, kPlain, 0, 0, Action(83, 5), nullptr, 4},
        {"mode 3: a creature's speed counts for nothing", 3, kCreature, A::kStateHasted, 0, Action(63, 2), nullptr, 29},
        {"mode 2: an unhasted creature", 2, kCreature, 0, 0, Action(63, 2), nullptr, 29},
        {"mode 2: hasted", 2, kCreature, A::kStateHasted, 0, Action(63, 2), nullptr, 14},
        {"mode 2: hasted, 83", 2, kCreature, A::kStateHasted, 0, Action(83, 5), nullptr, 2},
        {"mode 2: slowed, first frame of its parity", 2, kCreature, A::kStateSlowed, 0, Action(63, 2), nullptr, 58},
        {"mode 2: slowed, first frame of the other", 2, kCreature, A::kStateSlowed, 1, Action(63, 2), nullptr, 59},
        {"mode 2: slowed before hasted", 2, kCreature, A::kStateSlowed | A::kStateHasted, 0, Action(83, 3), nullptr, 4},
        {"mode 2: a door counts one", 2, kDoor, 0, 0, Action(63, 2), nullptr, 29},
        {"469: unset, 30 a second", 3, kPlain, 0, 0, Action(469, 2), nullptr, 29},
        {"469: at 40", 3, kPlain, 0, 0, Action(469, 2), "40", 39},
        {"469: at 60 waits int1 x 30", 3, kPlain, 0, 0, Action(469, 2), "60", 59},
        {"469: at 90", 3, kPlain, 0, 0, Action(469, 2), "90", 89},
        {"368: equal bounds", 3, kPlain, 0, 0, Action(368, 3, 3), nullptr, 44},
    };
    for (const Case& c : cases) {
        g_nEngineMode = c.mode;
        // The option is either set or removed for each case, so a rate from the case before cannot
        // leak into one that expects the default.
        if (c.frameRate)
            SetOption("Program Options", "Maximum Frame Rate", c.frameRate);
        else
            RemoveOption("Program Options", "Maximum Frame Rate");
        CGameScriptedObject* object = nullptr;
        if (c.kind == kCreature) {
            auto& creature = Put<CGameSprite>(100, 100);
            // The speed flags are read from the active stats, so they are set there before the
            // first step.
            creature.GetActiveStats().m_dwStateFlags = c.state;
            object = &creature;
        } else if (c.kind == kDoor) {
            object = &Put<CGameDoor>(100, 100);
        } else {
            object = &Plain(100, 100);
        }
        // The object must exist before this line, because its id takes part. With id 7, parity 0
        // gives frame 1, the id's own parity, and parity 1 gives frame 0. This decides whether a
        // slowed creature's first step counts.
        g_pHollin->m_nFrameCounter = (object->m_id + c.frameParity) & 1;
        object->SetCurrentAction(c.action);
        EXPECT_EQ(RunningSteps(*object), c.running) << c.what;
    }
    // The last case to set a rate is not the last to run, but the option outlives the test, so it
    // is removed here whatever the order of the table.
    RemoveOption("Program Options", "Maximum Frame Rate");
}

TEST_F(ActionExecutionTest, ARandomWaitDrawsBetweenItsBoundsAndGoesOnAsASecondsWait) {
    struct Case {
        const char* what;
        int32_t first, second;
    };
    for (const Case c : {Case{"reversed", 5, 2}, Case{"in order", 2, 5}, Case{"equal", 4, 4}}) {
        CSteppingObject& object = Plain(100, 100);  // a new object draws values of its own
        // The generator is seeded twice with the same value: once to work out the expected draw,
        // once for the action, which then draws the same number.
        EngineSeed(77);
        const int32_t low = std::min(c.first, c.second), high = std::max(c.first, c.second);
        // The range includes both bounds, hence the + 1. For 2 and 5 the span is 4, the remainder
        // is 0 to 3, and the wait lasts 2 to 5 seconds. For equal bounds the span is 1 and the
        // remainder 0.
        const int32_t expected = low + EngineRand() % (high - low + 1);
        EngineSeed(77);
        object.SetCurrentAction(Action(368, c.first, c.second));
        object.ProcessActions();
        // The action turns itself into a 63 with the drawn seconds, so later steps do not draw
        // again.
        EXPECT_EQ(object.GetCurrentAction().m_actionID, 63) << c.what;
        // Converted to ticks and already counted down by one in this first step: a draw of 4
        // leaves 4 x 15 - 1 = 59.
        EXPECT_EQ(object.GetCurrentAction().m_parameter1, expected * 15 - 1) << c.what;
        EXPECT_GE(expected, low);
        EXPECT_LE(expected, high);
    }
}

// The 32-bit range of the draw overflowed for bounds far apart and was 0, a division by zero,
// for the whole range.
TEST_F(ActionExecutionTest, ARandomWaitOverTheWholeRangeDrawsWithinIt) {
    struct Case {
        int32_t first, second;
        int32_t drawnFrom;  // the low bound the draw is added to
    };
    // Each span here is at least 2^31: 2^32 for the whole range, 2^31 + 2 from -2 and 2^31 from 0.
    // A non-negative 32-bit draw is smaller than that, so the remainder leaves it whole and the
    // result is the low bound plus the draw itself.
    for (const Case c : {Case{INT32_MIN, INT32_MAX, INT32_MIN}, Case{INT32_MAX, INT32_MIN, INT32_MIN},
                         Case{-2, INT32_MAX, -2}, Case{0, INT32_MAX, 0}}) {
        CSteppingObject& object = Plain(100, 100);
        EngineSeed(5);
        // The raw draw is kept without a remainder, so the check below does not repeat the
        // arithmetic it tests.
        const int32_t r = EngineRand();
        EngineSeed(5);
        object.SetCurrentAction(Action(368, c.first, c.second));
        // With the fast pass on, the parameter stays in seconds, as drawn, and can be compared
        // directly. Without it the step would multiply by 15 and count one tick.
        g_pVastelHollin->GetEngineWorld()->m_bFastPass = 1;  // ends before the conversion
        EXPECT_EQ(object.ExecuteAction(), -1);
        // The world is shared by the cases, so the flag goes down again at once.
        g_pVastelHollin->GetEngineWorld()->m_bFastPass = 0;
        EXPECT_EQ(object.GetCurrentAction().m_parameter1, c.drawnFrom + r) << c.first << " " << c.second;
        EXPECT_EQ(object.GetCurrentAction().m_actionID, 63);
    }
}

TEST_F(ActionExecutionTest, TheFastPassEndsEveryWaitInModeThreeAndHandsItsTimeToTheFrameCounter) {
    CScreenWorld& world = *g_pVastelHollin->GetEngineWorld();
    struct Case {
        int mode;
        CScriptAction action;
        int16_t result;
        int frames;  // -1: untouched
    };
    // The counter receives the parameter times 30, whatever unit the action counts in: 63 with 4
    // gives 120, and 83 with 7 ticks gives 210. A product beyond 32 bits is held at INT_MAX. In
    // mode 2 the flag has no effect: the wait answers 1 and the counter keeps its value.
    const Case cases[] = {
        {3, Action(63, 4), -1, 120}, {3, Action(205, 1), -1, 30}, {3, Action(469, 2), -1, 60},
        {3, Action(83, 7), -1, 210}, {3, Action(63, 0x7FFFFFFF), -1, INT_MAX}, {2, Action(63, 4), 1, -1},
    };
    for (const Case& c : cases) {
        g_nEngineMode = c.mode;
        CSteppingObject& object = Plain(100, 100);
        object.SetCurrentAction(c.action);
        // -1 is a value none of the handed-over times has, so an untouched counter can be told
        // from one that was written.
        g_pHollin->m_nFrameCounter = -1;
        world.m_bFastPass = 1;
        EXPECT_EQ(object.ExecuteAction(), c.result) << c.action.m_actionID;
        EXPECT_EQ(g_pHollin->m_nFrameCounter, c.frames) << c.action.m_actionID;
        world.m_bFastPass = 0;
    }
    // Asked on every call: a wait under way hands over what is left.
    g_nEngineMode = 3;
    CSteppingObject& object = Plain(100, 100);
    object.SetCurrentAction(Action(63, 1));
    // Five steps take the 15 ticks of one second down to 10.
    for (int i = 0; i < 5; ++i) object.ProcessActions();
    world.m_bFastPass = 1;
    object.ProcessActions();
    EXPECT_EQ(object.m_lastActionResult, -1);
    // What is left is a number of ticks by now, yet it is multiplied by 30 just as seconds are: 10
    // x 30 = 300.
    EXPECT_EQ(g_pHollin->m_nFrameCounter, 10 * 30);
    world.m_bFastPass = 0;
}

// Wrapped in 32 bits, 0x7FFFFFFF seconds (the wait that holds an object still) became -15 ticks
// and ended at once; and the 16-bit step count came back to 0 after 65,536 steps, which made a
// long wait convert its remaining count again.
TEST_F(ActionExecutionTest, TheLongestWaitHoldsAndALongWaitConvertsOnce) {
    CSteppingObject& object = Plain(100, 100);
    object.SetCurrentAction(Action(63, 0x7FFFFFFF));
    object.ProcessActions();
    EXPECT_EQ(object.m_lastActionResult, 1);
    // The product with 15 is held at INT_MAX, and the first step then counts one off.
    EXPECT_EQ(object.GetCurrentAction().m_parameter1, INT_MAX - 1);
    // A count already at the lowest value is the other edge: one less would wrap to INT_MAX and
    // the wait would run on for ages.
    object.SetCurrentAction(Action(83, INT_MIN));
    object.ProcessActions();
    EXPECT_EQ(object.m_lastActionResult, -1) << "held at the bottom, not wrapped to the top";

    // 5000 seconds are 75000 ticks, more steps than a 16-bit count can tell apart. The first step
    // leaves 74999.
    object.SetCurrentAction(Action(63, 5000));
    object.ProcessActions();
    // In 16 bits -1 is 0xFFFF, the count after 65,535 steps; setting it saves running them.
    object.m_actionTicks = -1;  // the 65,536th step is next
    object.ProcessActions();
    // The count goes from -1 to 1 and skips 0, the value that marks a wait as not yet started. At
    // 0 the following step would take the remaining ticks for seconds and multiply them by 15 once
    // more.
    EXPECT_EQ(object.m_actionTicks, 1);
    EXPECT_EQ(object.GetCurrentAction().m_parameter1, 75000 - 2);
    object.ProcessActions();
    EXPECT_EQ(object.GetCurrentAction().m_parameter1, 75000 - 3);
}

// ---- timers ----

TEST_F(ActionExecutionTest, SetObjectTimerStartsOrRestartsTheTimerOfItsByte) {
    struct Case {
        const char* what;
        std::vector<CScriptTimer> before;
        CScriptAction action;
        std::vector<std::pair<int, int>> after;  // id, seconds
    };
    // The two lists are written in opposite order: a timer before the step is given as seconds,
    // id, but the pairs after it as id, seconds. So {5, 3} is timer 3 with 5 seconds left. Only
    // the low byte of the first parameter names the timer: 259 is 3, and -1 is 255. The seconds
    // are stored as given, negative ones too.
    const Case cases[] = {
        {"new", {}, Action(61, 3, 10), {{3, 10}}},
        {"appended", {{5, 3}}, Action(61, 4, 2), {{3, 5}, {4, 2}}},
        {"restarted in place", {{5, 3}, {7, 4}}, Action(61, 3, 9), {{3, 9}, {4, 7}}},
        {"the id is a byte", {{5, 3}}, Action(61, 259, 6), {{3, 6}}},
        {"a negative count", {}, Action(61, -1, -8), {{255, -8}}},
    };
    for (const Case& c : cases) {
        CSteppingObject& object = Plain(100, 100);
        object.m_timers.assign(c.before.begin(), c.before.end());
        object.SetCurrentAction(c.action);
        EXPECT_EQ(object.ExecuteAction(), -1) << c.what;
        // Copying to pairs compares ids, seconds and order together, so a restarted timer that
        // moved to the end of the list would fail.
        std::vector<std::pair<int, int>> after;
        for (const CScriptTimer& t : object.m_timers) after.emplace_back(t.m_id, t.m_remaining);
        EXPECT_EQ(after, c.after) << c.what;
    }
}

// ---- variables ----

TEST_F(ActionExecutionTest, VariableWritesSetTheScopesTableAndTellEveryMachine) {
    enum class Actor { kPlain, kCreature };
    // The table that must receive the value. kNone stands for a write that has nowhere to go and
    // has to be dropped.
    enum class Table { kNone, kGlobal, kArea, kLocals };
    struct Case {
        const char* what;
        Actor actor;
        int16_t id;
        const char* text;
        int32_t value;
        int32_t before;  // the variable's value before, -1 for absent
        Table table;
        const char* name;
        int32_t after;
    };
    // For 30 and 109 the first six characters are the scope and the rest is the name: GLOBALCOUNT
    // is COUNT in GLOBAL. 307 does not split its text, so glade_stirs stays whole and is only
    // upper-cased. 30 replaces the value; 109 adds to it, with an absent variable counting as 0,
    // so 5 and 3 make 8.
    const Case cases[] = {
        {"set a game variable", Actor::kPlain, 30, "GLOBALCOUNT", 7, -1, Table::kGlobal, "COUNT", 7},
        {"scope and name upper-cased", Actor::kPlain, 30, "globalcount", 7, 2, Table::kGlobal, "COUNT", 7},
        {"the actor's area", Actor::kPlain, 30, "MYAREAVISITS", 3, -1, Table::kArea, "VISITS", 3},
        {"a loaded area by name", Actor::kPlain, 30, "AR0100VISITS", 4, 1, Table::kArea, "VISITS", 4},
        {"an area not loaded", Actor::kPlain, 30, "AR9999VISITS", 4, -1, Table::kNone, "VISITS", 0},
        {"locals of a non-creature", Actor::kPlain, 30, "LOCALSSEEN", 1, -1, Table::kNone, "SEEN", 0},
        {"locals of a creature", Actor::kCreature, 30, "LOCALSSEEN", 1, -1, Table::kLocals, "SEEN", 1},
        {"no name", Actor::kPlain, 30, "GLOBAL", 1, -1, Table::kNone, "", 0},
        {"add to an absent variable", Actor::kPlain, 109, "GLOBALCOUNT", 3, -1, Table::kGlobal, "COUNT", 3},
        {"add to a variable", Actor::kPlain, 109, "GLOBALCOUNT", 3, 5, Table::kGlobal, "COUNT", 8},
        {"a game variable by its whole name", Actor::kPlain, 307, "glade_stirs", 1, -1, Table::kGlobal,
         "GLADE_STIRS", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both tables are shared by the cases and several use the same names, so they are emptied
        // first.
        Game().m_globalVariables->ClearAll();
        m_area->m_cVariables.ClearAll();
        CGameScriptedObject* actor = nullptr;
        CVariableHash* table = nullptr;
        if (c.actor == Actor::kCreature) {
            CGameSprite& creature = Creature(100, 100, 2);
            // The creature may come without a table for its locals, and the case needs one to
            // write to.
            if (creature.m_localVariables == nullptr)
                creature.m_localVariables = std::make_unique<CVariableHash>(32);
            actor = &creature;
            if (c.table == Table::kLocals) table = creature.m_localVariables.get();
        } else {
            actor = &Plain(100, 100);
        }
        if (c.table == Table::kGlobal) table = Game().m_globalVariables.get();
        if (c.table == Table::kArea) table = &m_area->m_cVariables;
        // With kNone there is no table to fill, and -1 leaves the variable absent.
        if (table != nullptr && c.before >= 0) table->SetInt(c.name, c.before);

        CScriptAction action(c.id, c.value);
        action.m_text1 = CTextString(c.text);
        actor->SetCurrentAction(action);
        // The action ends with -1 even when the write was dropped, so a bad scope or name does not
        // stop the script.
        EXPECT_EQ(actor->ExecuteAction(), -1);
        if (table == nullptr) {
            EXPECT_EQ(Router().GetQueuedCount(), 0) << "nothing written, nothing sent";
            // The name must not have landed in one of the other tables either.
            EXPECT_EQ(Game().m_globalVariables->Find(c.name), nullptr);
            EXPECT_EQ(m_area->m_cVariables.Find(c.name), nullptr);
            continue;
        }
        ASSERT_NE(table->Find(c.name), nullptr) << "written here at once";
        EXPECT_EQ(table->Find(c.name)->m_nValue, c.after);
        // The message carries the value itself: every machine sets it, this one included.
        EXPECT_EQ(Router().GetQueuedCount(), 1);
        // The value written directly is wiped, so what is found after the router has run can only
        // come from the message. This also shows that the message holds the sum: for 5 plus 3 it
        // restores 8, where adding 3 again to an empty table would give 3.
        table->ClearAll();
        Router().ProcessMessages();
        ASSERT_NE(table->Find(c.name), nullptr);
        EXPECT_EQ(table->Find(c.name)->m_nValue, c.after);
    }
}

// ---- overhead texts ----

TEST_F(ActionExecutionTest, OverheadTextsStandOnTheTargetOrAtThePointOfTheVisibleArea) {
    CSteppingObject& actor = Plain(100, 100);
    // The target gets its own number, 51, so that the case with 99 matches neither it nor the
    // actor.
    auto& target = Put<CStepping<CGameSprite>>(160, 100);
    target.m_objectSpecifier.m_specific = 51;
    // -1 is already taken as the owner of a text that belongs to no object, so a missing text
    // needs another value.
    constexpr int32_t kNone = -2;
    struct Case {
        const char* what;
        int16_t id;
        uint8_t specific;
        bool visible;
        int32_t owner;  // kNone: no text made
    };
    const Case cases[] = {
        {"at the point", 426, 0, true, -1},
        {"on the target", 425, 51, true, target.m_id},
        {"a target not found stands at the point", 425, 99, true, -1},
        {"a pick from a missing list is an empty text", 428, 0, true, -1},
        {"a pick on the target", 427, 51, true, target.m_id},
        {"the actor's area not the visible one", 426, 0, false, kNone},
    };
    // The area's list hands back untyped pointers, so the texts of the case before are cast and
    // deleted one by one. A count of 1 below is then this case's own text.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        while (!m_area->m_lOverheadTexts.IsEmpty()) delete static_cast<COverheadText*>(m_area->m_lOverheadTexts.RemoveHead());
        // The actor stands in the area with index 0. With index 1 visible the action still ends
        // with -1 but makes no text.
        Game().SetVisibleArea(c.visible ? 0 : 1);
        CScriptAction action = Action(c.id, 0);
        action.m_point = CPosition{300, 200};
        action.m_text1 = CTextString("NOLIST");
        action.m_targetSpecifier.m_specific = c.specific;
        actor.SetCurrentAction(action);
        EXPECT_EQ(actor.ExecuteAction(), -1);
        if (c.owner == kNone) {
            EXPECT_TRUE(m_area->m_lOverheadTexts.IsEmpty());
            continue;
        }
        ASSERT_EQ(m_area->m_lOverheadTexts.GetCount(), 1);
        const auto* text = static_cast<const COverheadText*>(m_area->m_lOverheadTexts.GetHead());
        // The anchor is the action's point in all cases, even when the text belongs to a target;
        // only the owner id tells the two apart.
        EXPECT_TRUE(text->m_ptAnchor.EqualsXY(300, 200));
        EXPECT_EQ(text->GetOwnerId(), c.owner);
        EXPECT_EQ(text->GetKind(), 5);
        EXPECT_EQ(text->m_dwFlags, 0u);
        // The colour comes from the actor that runs the action, not from the target the text
        // stands on.
        EXPECT_EQ(text->m_rgbColor, actor.GetOverheadTextColor());
        EXPECT_TRUE(text->m_text.IsEmpty()) << "no string table here";
    }
    // The last case left the other area visible, and in that state the actions below would make no
    // text.
    Game().SetVisibleArea(0);

    // A second text of the same owner ends the first at once.
    for (int i = 0; i < 2; ++i) {
        actor.SetCurrentAction(Action(426, 0));
        EXPECT_EQ(actor.ExecuteAction(), -1);
    }
    // The last case emptied the list and added nothing, so both entries are from the loop above.
    // The ended text stays in the list, marked as expired, and the newer one is behind it.
    ASSERT_EQ(m_area->m_lOverheadTexts.GetCount(), 2);
    EXPECT_TRUE(static_cast<const COverheadText*>(m_area->m_lOverheadTexts.GetHead())->IsExpired());
    EXPECT_FALSE(static_cast<const COverheadText*>(m_area->m_lOverheadTexts.GetTail())->IsExpired());
}

TEST_F(ActionExecutionTest, OverheadTextColoursFollowTheAllegianceUnlessTheObjectHasItsOwn) {
    struct Case {
        int32_t own;
        uint8_t ea;
        uint32_t colour;
    };
    // An own colour of -1 means none, and the allegiance byte then selects the colour. With one
    // set, as in the last case, the allegiance is not consulted.
    const Case cases[] = {
        {-1, 0, 0x008000},   {-1, 64, 0x7FBF20},  {-1, 127, 0xC66473},      {-1, 128, 0xFFFF40},
        {-1, 200, 0x816FAC}, {-1, 255, 0x2000FF}, {0x123456, 0, 0x123456},
    };
    CSteppingObject& object = Plain(100, 100);
    for (const Case& c : cases) {
        object.m_overheadTextColor = c.own;
        object.m_objectSpecifier.m_EA = c.ea;
        int32_t out = 0;
        EXPECT_EQ(object.GetOverheadTextColor(&out), c.colour) << int(c.ea) << " own " << c.own;
        // The out parameter receives the object's own setting unchanged, so a caller sees -1 when
        // the returned colour was derived from the allegiance.
        EXPECT_EQ(out, c.own);
    }
}

// ---- services ----

TEST_F(ActionExecutionTest, TargetsAreResolvedByTheKindTheActionActsOn) {
    CSteppingObject& actor = Plain(100, 100);
    auto& door = Put<CStepping<CGameDoor>>(130, 100);
    door.m_objectSpecifier.m_specific = 50;
    auto& creature = Put<CStepping<CGameSprite>>(160, 100);
    creature.m_objectSpecifier.m_specific = 51;
    // 500 pixels from the actor, well outside the sight radius set below, while the door at 30 and
    // the creature at 60 are inside it.
    auto& far = Put<CStepping<CGameSprite>>(600, 100);
    far.m_objectSpecifier.m_specific = 52;
    m_area->m_cSightMap.m_nDefaultSightRadius = 4;  // 128 pixels
    enum Who { kNobody, kDoor, kCreature, kFar };
    struct Case {
        int16_t id;
        uint8_t specific;
        int mode;
        int32_t int3;
        Who found;
    };
    // The action id decides which kind may match: 131 accepts only the creature, 143 only the
    // door. 125 takes a door in mode 3 and a creature in mode 2. The sight limit falls away for
    // 113 when its third parameter is not 0; the same parameter does nothing for 131. Id 2 has no
    // entry in the table and finds nothing.
    const Case cases[] = {
        {143, 50, 3, 0, kDoor},   {131, 50, 3, 0, kNobody},   {16, 50, 3, 0, kDoor},     {50, 50, 3, 0, kDoor},
        {26, 50, 3, 0, kNobody},  {253, 50, 3, 0, kNobody},   {131, 51, 3, 0, kCreature}, {143, 51, 3, 0, kNobody},
        {125, 50, 3, 0, kDoor},   {125, 50, 2, 0, kNobody},   {125, 51, 2, 0, kCreature}, {238, 51, 3, 0, kNobody},
        {455, 51, 3, 0, kCreature}, {169, 51, 3, 0, kNobody}, {52, 51, 3, 0, kCreature}, {51, 51, 3, 0, kNobody},
        {113, 52, 3, 0, kNobody}, {113, 52, 3, 1, kFar},      {131, 52, 3, 1, kNobody},  {2, 50, 3, 0, kNobody},
    };
    for (const Case& c : cases) {
        g_nEngineMode = c.mode;
        CScriptAction action = Action(c.id, 0, 0, c.int3);
        action.m_targetSpecifier.m_specific = c.specific;
        actor.SetCurrentAction(action);
        // The cast gives the branches a common type: pointers to the door class and to the
        // creature class do not convert to each other.
        CGameEntity* expected = c.found == kDoor ? static_cast<CGameEntity*>(&door)
                                : c.found == kCreature ? &creature
                                : c.found == kFar ? &far : nullptr;
        EXPECT_EQ(actor.ResolveCurrentActionTarget(), expected) << c.id << " for " << int(c.specific) << " in mode " << c.mode;
    }
    // The third specifier is resolved apart from the target. Asked without a kind it finds the
    // door; asked for a creature it rejects the same object.
    CScriptAction third = Action(413);
    third.m_thirdSpecifier.m_specific = 50;
    actor.SetCurrentAction(third);
    EXPECT_EQ(actor.ResolveThirdObject(), &door);
    EXPECT_EQ(actor.ResolveThirdObject(ObjectKind::kCreature), nullptr);

    // The result for a missing target depends on the action id alone, so no specifier is filled
    // in. Some actions end normally with -1, others fail with -2, and an id outside the table
    // fails too.
    const std::pair<int16_t, int16_t> missing[] = {{131, -1}, {370, -2}, {16, -2}, {455, -1}, {2, -2}};
    for (const auto& [id, result] : missing) {
        actor.SetCurrentAction(Action(id));
        EXPECT_EQ(actor.MissingTargetResult(), result) << id;
    }
}

TEST_F(ActionExecutionTest, TriggersGoToOtherObjectsAsMessagesFromTheActor) {
    auto& door = Put<CStepping<CGameDoor>>(100, 100);
    CSteppingObject& other = Plain(140, 100);
    // Cleared so that the single entry expected below is the one sent by the door.
    other.m_added.clear();
    door.SendTriggerToObject(87, 7, other.m_id);
    EXPECT_TRUE(other.m_added.empty()) << "not before the router's next run";
    // Delivery happens here: the router turns the queued message into a trigger on the object
    // whose id it carries.
    Router().ProcessMessages();
    ASSERT_EQ(other.m_added.size(), 1u);
    EXPECT_EQ(other.m_added[0], (std::pair<int16_t, int32_t>{87, 7}));
    // The newest trigger is the last one. Its specifier must name the sender, both by instance id
    // and by type, so that a script can tell who caused it.
    const CScriptTrigger& event = *other.m_pendingTriggers.back();
    EXPECT_EQ(event.m_specifier.m_instanceID, door.m_id);
    EXPECT_TRUE(event.m_specifier.EqualsTypeAndId(door.GetObjectSpecifier()));

    // The source id -5 is deliberately not the door's, so the check below shows that
    // SendActionMessage overwrites it.
    auto* message = new CMessageAddTrigger(CScriptTrigger(6, 0), -5, other.m_id);
    door.SendActionMessage(message);
    // The pointer is read only while the message is still queued. After the router has run it must
    // not be used again.
    EXPECT_EQ(message->m_sourceId, door.m_id) << "still queued, and sent as the actor's";
    Router().ProcessMessages();
}

}  // namespace
