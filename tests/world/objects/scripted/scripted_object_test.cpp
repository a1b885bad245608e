// The scripted object in a real area with the application's router: its schedule traced tick by
// tick, script passes over compiled source text, the queue, events and timers, remembered
// objects, variables by scope and the hand-over of actions to other actors.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "world/scripted_fixture.h"
#include "core/app/engine_mode.h"
#include "core/types/random.h"
#include "messages/creature/message_action_queue.h"
#include "messages/world/message_script_state.h"
#include "net/multiplayer_network.h"
#include "resources/names/variable_hash.h"
#include "rules/creature_stats.h"
#include "world/scripting/script_runner.h"

namespace {

using test::CStepping;
using test::CSteppingObject;
using test::CountingScript;

// An action step answers with a number. In these tests 1 means still running, 0 running but not to
// be interrupted, -1 finished and -2 failed.
constexpr int16_t kRunning = 1;
// The two ids differ in how the queue treats them: 200 is stepped within the call that meets it,
// while 300 only becomes the current action and waits for a later step.
constexpr int16_t kBusyAction = 300;
constexpr int16_t kInstantAction = 200;

class ScriptedObjectTest : public test::ScriptedTest {
protected:
    // T needs a constructor without arguments, which is why the wrapped doors and creatures come
    // through here and the plain object, which takes its kind, has its own helper below.
    template <class T>
    T& Put(int x, int y) {
        return Place(std::make_unique<T>(), x, y);
    }
    CSteppingObject& Plain(int x, int y) { return Place(std::make_unique<CSteppingObject>(ObjectKind::kScripted), x, y); }
};

// ---- the schedule ----

TEST_F(ScriptedObjectTest, TheScheduleRunsStaggeredForcedBusyAndWithTheClockStopped) {
    // The object stands on the stack and is never placed in an area, so the id and the listed flag
    // that placed objects get elsewhere are filled in by hand.
    CSteppingObject object(ObjectKind::kScripted);
    object.m_id = 0x00010005;
    object.m_bListed = true;
    object.m_firstScript.reset(CountingScript());
    // Maps an action id to the result its step gives: 300 never ends by itself, 200 ends at once.
    object.m_answers = {{kBusyAction, kRunning}, {kInstantAction, -1}};
    // The constructor draws a random start from 0 to 14 for this counter. Left as drawn, it would
    // shift the calls on which skips give way to a pass, so the table below needs it at zero.
    object.m_skippedRuns = 0;

    enum Op { kNone, kForce2, kForce3, kBusy, kEvent, kStopClock };
    // Each operation is applied just before ProcessScripts in the call of that number, so a force
    // flag set for call 6 must show its effect in call 6 itself.
    const std::map<int, Op> ops = {{6, kForce2}, {7, kForce3}, {8, kBusy}, {40, kEvent}, {380, kStopClock}};
    // Calls that run a pass (P) or skip one (S); every other call runs none.
    std::map<int, char> expected = {{1, 'P'}, {5, 'P'}, {6, 'P'}, {7, 'P'},
                                    // busy from call 8: the cooldown of 5 set at call 1 keeps
                                    // call 21 running; then no event, so 37 skips
                                    {21, 'P'}, {37, 'S'},
                                    // the event at call 40 makes no pass due; it keeps 53 running
                                    {53, 'P'}, {69, 'P'}, {85, 'P'}, {101, 'P'}, {117, 'P'}};
    // Passes fall due 16 calls apart, at 5, 21, 37 and so on. The event at call 40 is worth five
    // of them (53, 69, 85, 101, 117), so the skips start at 133 and the fifteenth lands on 133 +
    // 16 x 14 = 357. The lone skip at 37 does not count towards them, because passes ran in
    // between.
    for (int k = 0; k < 15; ++k) expected[133 + 16 * k] = 'S';  // fifteen skips in a row
    // 357 + 16 = 373: a busy object without events still gets a pass after fifteen skips, so its
    // scripts are never shut out for good.
    expected[373] = 'P';                                         // then the sixteenth runs

    int steps = 0, busyCalls = 0;
    for (int call = 1; call <= 390; ++call) {
        if (const auto op = ops.find(call); op != ops.end()) switch (op->second) {
            case kForce2: object.m_runScriptsNow2 = 1; break;
            case kForce3: object.m_runScriptsNow3 = 1; break;
            case kBusy: object.SetCurrentAction(CScriptAction(kBusyAction)); break;
            case kEvent: object.AddTrigger(CScriptTrigger(99, 0)); break;
            case kStopClock:
                Game().m_worldTimer.m_bActive = 0;
                object.m_runScriptsNow2 = 1;  // only the first and third flags pass a stopped clock
                // The endless busy action has to go first, or the two queued actions would never
                // get their turn.
                object.SetCurrentAction(g_emptyAction);
                object.AddAction(CScriptAction(kInstantAction));
                object.AddAction(CScriptAction(kBusyAction));
                break;
            default: break;
            }
        // Snapshots taken before the call let its effects be read as differences, since the
        // counters and the step list run on through the whole test.
        const int counted = object.m_counted;
        const int16_t skipped = object.m_skippedRuns;
        const size_t stepped = object.m_stepped.size();
        const uint32_t tick = object.m_scriptTick;
        object.ProcessScripts();
        char seen = '-';
        // A pass is looked for first; only without one does a grown skip counter count as a skip.
        if (object.m_counted > counted) seen = 'P';
        else if (object.m_skippedRuns > skipped) seen = 'S';
        const auto want = expected.find(call);
        EXPECT_EQ(seen, want != expected.end() ? want->second : '-') << "call " << call;
        // Calls 8 to 379 have the busy action current, 372 in all. They are counted apart from the
        // passes because the action must be stepped even on calls where the scripts do nothing.
        if (call >= 8 && call < 380) {
            ++busyCalls;
            steps += int(object.m_stepped.size() - stepped);
        }
        // By the 16-call rhythm call 389 would be due (373 + 16). It stays quiet because the tick
        // that drives the rhythm does not move while the clock is stopped.
        if (call >= 380) {
            EXPECT_EQ(object.m_scriptTick, tick) << "the stagger stands with the clock";
        }
    }
    EXPECT_EQ(steps, busyCalls) << "one step of the busy action per call";
    // With the clock stopped the instant action ran once; the slow one became current unstepped.
    EXPECT_EQ(std::count(object.m_stepped.begin(), object.m_stepped.end(), kInstantAction), 1);
    EXPECT_EQ(object.GetCurrentAction().m_actionID, kBusyAction);
    // The last step recorded is the instant one, which shows that action 300 was made current
    // after it without being stepped.
    EXPECT_EQ(object.m_stepped.back(), kInstantAction);
}

TEST_F(ScriptedObjectTest, ANewObjectStartsWithItsEventDrawnValuesAndTheFirstRunForced) {
    // The seed must be set before the object is built, because the constructor itself takes the
    // draws: the first goes to the skip counter, the second to the random value.
    EngineSeed(1);
    CGameScriptedObject object(ObjectKind::kScripted);
    // 41 x 15 >> 15 = 0; 18467 x 0x7FFF >> 15.
    EXPECT_EQ(object.m_skippedRuns, 0);
    // Scaling by 0x7FFF and shifting by 15 loses just under one, so the draw 18467 becomes 18466.
    EXPECT_EQ(object.m_randomValue, (18467 * 0x7FFF) >> 15);
    ASSERT_EQ(object.m_pendingTriggers.size(), 1u);
    EXPECT_EQ(object.m_pendingTriggers[0]->m_triggerID, CGameScriptedObject::kEventCreated);
    EXPECT_EQ(object.m_newTrigger, 1);
    EXPECT_EQ(object.m_runScriptsNow, 1);
    EXPECT_EQ(object.m_reactionBase, 10);
    EXPECT_EQ(object.m_lastActionResult, -1);
    EXPECT_EQ(object.m_lastBlockNumber, -1);
    EngineSeed(3);
    // One draw written out. For seed 3 it is 3173050 >> 16 = 48, and 48 x 15 >> 15 = 0. The
    // largest draw, 32767, would give 14, so the counter starts between 0 and 14.
    EXPECT_EQ(CGameScriptedObject(ObjectKind::kScripted).m_skippedRuns, (((3 * 214013 + 2531011) >> 16 & 0x7FFF) * 15) >> 15);

    // The reason is an output of the call; starting it at zero shows that the refusal wrote the
    // code.
    int32_t reason = 0;
    EXPECT_FALSE(object.PermitsSaving(reason, false, false));
    EXPECT_EQ(reason, 0xF00378);
    EXPECT_FALSE(object.IsInArea());
    const CRectangle box = object.GetBoundingRect();
    EXPECT_EQ(box.left, box.right);
}

// ---- script passes ----

TEST_F(ScriptedObjectTest, AContinuingResponseLetsTheNextPositionAddAndTheSameBlockDoesNotRestart) {
    CSteppingObject& object = Plain(100, 100);
    // Lists the trigger ids that answer true. Holds() is met through it, while Never() is not in
    // the list and so fails.
    object.m_holds = {0x4051};
    object.SetScript(0, Compile("IF\nHolds()\nTHEN\nRESPONSE #100\nContinue()\nAct5()\nEND\n"));
    // The first block of this script fails, so the walk goes on to its second block; one script
    // adds at most the response of the block that matched.
    object.SetScript(1, Compile("IF\nNever()\nTHEN\nRESPONSE #100\nAct7()\nEND\n"
                                "IF\nHolds()\nTHEN\nRESPONSE #100\nAct6(3)\nEND\n"));
    object.RunScripts(false);
    // 36 is Continue(), which stays in the queue as an action of its own. The pair of 86 goes
    // round the joined response once, not round each script's share.
    EXPECT_EQ(Queue(object), (std::vector<int>{86, 36, 5, 6, 86}));
    EXPECT_EQ(object.m_lastScriptSlot, 1) << "the response carries position 1";
    EXPECT_EQ(object.m_lastBlockNumber, 1) << "the first contributor's block";
    EXPECT_TRUE(object.m_pendingTriggers.empty());

    // Taking one action off makes the response look partly done. A second pass that started it
    // afresh would bring the full five actions back.
    object.m_actionQueue.pop_front();
    object.RunScripts(false);
    EXPECT_EQ(Queue(object), (std::vector<int>{36, 5, 6, 86})) << "kept running, not queued again";
}

TEST_F(ScriptedObjectTest, OnlyObjectsOtherThanCreaturesEncloseTheirResponses) {
    auto& door = Put<CStepping<CGameDoor>>(100, 100);
    auto& creature = Put<CStepping<CGameSprite>>(130, 100);
    // The casts give both entries one common type for the list. Compile runs once per object, so
    // the two never share a script.
    for (CGameScriptedObject* object : {static_cast<CGameScriptedObject*>(&door), static_cast<CGameScriptedObject*>(&creature)})
        object->SetScript(0, Compile("IF\nHolds()\nTHEN\nRESPONSE #100\nAct5()\nEND\n"));
    door.m_holds = creature.m_holds = {0x4051};
    door.RunScripts(false);
    creature.RunScripts(false);
    EXPECT_EQ(Queue(door), (std::vector<int>{86, 5, 86}));
    // The same action opens and closes the enclosure; its first parameter tells which, 0 at the
    // front and 1 at the end.
    EXPECT_EQ(door.GetActionQueue().front().m_parameter1, 0);
    EXPECT_EQ(door.GetActionQueue().back().m_parameter1, 1);
    EXPECT_EQ(Queue(creature), (std::vector<int>{5}));
}

TEST_F(ScriptedObjectTest, APartyMemberWithoutPartyAiRunsOnlyItsFirstPosition) {
    auto& member = Put<CStepping<CGameSprite>>(100, 100);
    member.m_holds = {0x4051};
    // Three scripts with three different actions, so the queue shows which of them ran: 7 for the
    // first script, 5 for position 0 and 6 for position 1.
    member.m_firstScript.reset(Compile("IF\nHolds()\nTHEN\nRESPONSE #100\nAct7()\nEND\n"));
    member.SetScript(0, Compile("IF\nNever()\nTHEN\nRESPONSE #100\nAct5()\nEND\n"));
    member.SetScript(1, Compile("IF\nHolds()\nTHEN\nRESPONSE #100\nAct6(1)\nEND\n"));
    // Party membership is read from the portrait ids together with the character count, so both
    // must be set.
    Game().m_aPortraitIds[0] = member.m_id;
    Game().m_nCharacterCount = 1;
    Game().m_bPartyAI = 0;

    member.AddTrigger(CScriptTrigger(99, 0));
    member.RunScripts(false);
    EXPECT_TRUE(Queue(member).empty()) << "neither the first script nor position 1";
    // One event comes from the constructor and one from the line above. A pass consumes events
    // only when it yields actions, so a later pass can still react to them.
    EXPECT_EQ(member.m_pendingTriggers.size(), 2u) << "no actions: the events stay";

    // A condition without triggers holds, which turns the block that could never match into one
    // that matches on the next pass.
    member.m_scripts[0]->m_blocks[0]->m_condition.DeleteTriggers();
    member.RunScripts(false);
    EXPECT_EQ(Queue(member), (std::vector<int>{5}));
    EXPECT_EQ(member.m_lastScriptSlot, 0);
    EXPECT_TRUE(member.m_pendingTriggers.empty());

    Game().m_bPartyAI = 1;  // the AI switch on: the ordinary walk, first script included
    // Clearing also forgets the last response. Without that, position 0 would match the same block
    // again and be taken as still running, and nothing would be queued.
    member.ClearActionQueue();
    member.RunScripts(false);
    // Position 1 adds nothing although its condition holds: the response of position 0 has no
    // Continue(), so the walk ends there.
    EXPECT_EQ(Queue(member), (std::vector<int>{7, 5}));
}

TEST_F(ScriptedObjectTest, TheFirstScriptLeadsTheResponseAndTheGateStopsEveryPass) {
    CSteppingObject& object = Plain(100, 100);
    object.m_holds = {0x4051};
    object.m_firstScript.reset(Compile("IF\nHolds()\nTHEN\nRESPONSE #100\nAct7()\nEND\n"));
    object.SetScript(2, Compile("IF\nHolds()\nTHEN\nRESPONSE #100\nAct5()\nEND\n"));
    object.RunScripts(false);
    // The first script's action leads even though its response has no Continue(); that script does
    // not end the walk over the positions. The empty positions 0 and 1 are passed over.
    EXPECT_EQ(Queue(object), (std::vector<int>{86, 7, 5, 86}));
    EXPECT_EQ(object.m_lastScriptSlot, 2);

    // A pointer to member lets one loop body set and reset each of the flags in turn.
    struct Gate {
        const char* what;
        int32_t CGameScriptedObject::*flag;
        int32_t value;
    };
    for (const Gate g : {Gate{"suspended", &CGameScriptedObject::m_scriptsSuspended, 1},
                         Gate{"no scripts 1", &CGameScriptedObject::m_noScripts1, 1},
                         Gate{"no scripts 2", &CGameScriptedObject::m_noScripts2, 1}}) {
        // Each round starts with an empty queue, no remembered response and a fresh event, so a
        // pass that got through the gate would be certain to queue something.
        object.ClearActionQueue();
        object.AddTrigger(CScriptTrigger(99, 0));
        object.*g.flag = g.value;
        object.RunScripts(false);
        EXPECT_TRUE(Queue(object).empty()) << g.what;
        // A stopped pass leaves the events pending, so nothing that happened meanwhile is lost to
        // the scripts.
        EXPECT_FALSE(object.m_pendingTriggers.empty()) << g.what;
        object.*g.flag = 0;
    }
    // A result of 0 from the last action closes the gate as well; -1 opens it again.
    object.m_lastActionResult = 0;
    object.RunScripts(false);
    EXPECT_TRUE(Queue(object).empty()) << "an action that may not be interrupted";
    object.m_lastActionResult = -1;
    // The script stop works only together with the engine mode: in mode 1 it holds the pass back,
    // in mode 3 the same flag has no effect.
    g_nEngineMode = 1;
    Game().m_bScriptStop = 1;
    object.RunScripts(false);
    EXPECT_TRUE(Queue(object).empty()) << "the game's script stop outside mode 3";
    g_nEngineMode = 3;
    object.RunScripts(false);
    EXPECT_FALSE(Queue(object).empty()) << "mode 3 ignores the script stop";
    Game().m_bScriptStop = 0;
}

TEST_F(ScriptedObjectTest, SetScriptFillsPositionsBySlotNumber) {
    CSteppingObject& object = Plain(100, 100);
    object.SetScript(4, Compile("IF\nHolds()\nTHEN\nRESPONSE #100\nAct5()\nEND\n", "FOURTH"));
    ASSERT_NE(object.m_scripts[3], nullptr);
    EXPECT_TRUE(object.m_scripts[3]->m_resourceName.EqualsText("FOURTH"));
    // These slots have no position. Were one of them used as an index or moved to a neighbour, a
    // second position would be filled and the loop below would notice.
    for (int16_t slot : {3, -1, 8}) object.SetScript(slot, Compile("IF\nHolds()\nTHEN\nRESPONSE #100\nAct5()\nEND\n"));
    for (int position = 0; position < CGameScriptedObject::kScriptPositions; ++position)
        EXPECT_EQ(object.m_scripts[position] != nullptr, position == 3) << position;
    // Slots 0 to 2 map straight to positions, slot 3 has none, and slots 4 to 7 drop by one to
    // close the gap: slot 7 is position 6. Anything outside gives -1.
    const std::pair<int16_t, int> map[] = {{0, 0}, {1, 1}, {2, 2}, {3, -1}, {4, 3}, {5, 4}, {6, 5}, {7, 6}, {8, -1}, {-1, -1}};
    for (auto [slot, position] : map) EXPECT_EQ(CGameScriptedObject::ScriptPositionOfSlot(slot), position) << slot;
}

// ---- the queue ----

TEST_F(ScriptedObjectTest, ActionsEndInterruptAndResolveAsTheyBecomeCurrent) {
    CSteppingObject& object = Plain(100, 100);
    // Action 5 runs on and may be interrupted; action 6 answers 0 and may not.
    object.m_answers = {{5, kRunning}, {6, 0}};
    object.AddAction(CScriptAction(5));
    object.AddAction(CScriptAction(0));  // the empty action is dropped on the way
    object.AddAction(CScriptAction(6));
    CScriptAction next;
    // Taking an action off the queue and making it current are separate steps; ProcessActions then
    // steps whatever is current.
    object.TakeNextAction(next);
    object.SetCurrentAction(next);
    object.ProcessActions();
    EXPECT_EQ(object.GetCurrentAction().m_actionID, 5);
    EXPECT_EQ(object.m_actionTicks, 1);
    object.m_interruptPending = 1;
    object.ProcessActions();  // running and interrupted: the next one takes over
    EXPECT_EQ(object.GetCurrentAction().m_actionID, 6);
    EXPECT_EQ(object.m_interrupted, (std::vector<int16_t>{5}));
    EXPECT_EQ(object.m_interruptPending, 0);
    // The count is taken here so that the next two calls together can be checked for exactly one
    // hook call, the one for the failure.
    const size_t interrupted = object.m_interrupted.size();
    object.m_interruptPending = 1;
    object.ProcessActions();  // 0 may not be interrupted
    EXPECT_EQ(object.GetCurrentAction().m_actionID, 6);
    // The failing answer ends action 6 on the next step. The three last-response fields are set to
    // 3 first so that their reset can be seen.
    object.m_answers[6] = -2;
    object.m_lastBlockNumber = object.m_lastScriptSlot = object.m_lastResponseIndex = 3;
    object.ProcessActions();
    EXPECT_EQ(object.GetCurrentAction().m_actionID, 0);
    EXPECT_EQ(object.m_lastBlockNumber, -1) << "nothing left: the last response is forgotten";
    // Only an action that finished (-1) goes without the hook; a failed one is told too.
    EXPECT_EQ(object.m_interrupted.size(), interrupted + 1);

    // Action 7 is on the no-decode list: its objects stay patterns.
    CScriptAction myself(5);
    // SetCurrentAction turns the pattern into the object's id in the current action only. The
    // local copy stays a pattern, which is why it can be used again with id 7.
    myself.m_targetSpecifier.m_functions[0] = 1;  // Myself
    object.SetCurrentAction(myself);
    EXPECT_EQ(object.GetCurrentAction().m_targetSpecifier.m_instanceID, object.m_id);
    myself.m_actionID = 7;
    object.SetCurrentAction(myself);
    EXPECT_EQ(object.GetCurrentAction().m_targetSpecifier.m_instanceID, -1);
}

TEST_F(ScriptedObjectTest, ClearingKeepsHandedOverActionsOnRequestAndForgetsTheLastResponse) {
    CSteppingObject& object = Plain(100, 100);
    CScriptAction kept(6);
    // Bit 0 of the internal flags marks an action handed over by another object; the hand-over
    // test below finds the same bit on arrival.
    kept.m_internalFlags = 1;
    object.AddAction(CScriptAction(5));
    object.AddAction(kept);
    object.m_lastScriptSlot = 2;
    EXPECT_EQ(object.ClearActionQueue(true), -1);
    EXPECT_EQ(Queue(object), (std::vector<int>{6}));
    EXPECT_EQ(object.m_lastScriptSlot, -1);
    object.ClearActionQueue(false);
    EXPECT_TRUE(Queue(object).empty());

    object.SetCurrentAction(CScriptAction(5));
    object.AddAction(CScriptAction(6));
    // Goes further than clearing the queue: the current action and the pending events are dropped
    // too.
    object.ClearAllActions();
    EXPECT_EQ(object.GetCurrentAction().m_actionID, 0);
    EXPECT_TRUE(Queue(object).empty());
    EXPECT_TRUE(object.m_pendingTriggers.empty());
}

TEST_F(ScriptedObjectTest, InstantActionsRunWithinTheCallAndTheLastDeferredOneRunsOnce) {
    CSteppingObject& object = Plain(100, 100);
    object.AddAction(CScriptAction(kBusyAction));
    // The return value counts the instant actions run. Here it is 0, although the call did change
    // the current action.
    EXPECT_EQ(object.RunInstantActions(), 0);
    EXPECT_EQ(object.GetCurrentAction().m_actionID, kBusyAction);
    EXPECT_TRUE(Queue(object).empty()) << "current already: not queued a second time";

    object.SetCurrentAction(g_emptyAction);
    // Both instant actions run, also the one queued behind a slow one. Of the deferred pair 300
    // and 6, the last becomes current and the earlier one stays queued, so 6 comes before 300.
    for (int16_t id : {kInstantAction, kBusyAction, kInstantAction, int16_t(6)}) object.AddAction(CScriptAction(id));
    EXPECT_EQ(object.RunInstantActions(), 2);
    EXPECT_EQ(object.m_stepped, (std::vector<int16_t>{kInstantAction, kInstantAction}));
    EXPECT_EQ(object.GetCurrentAction().m_actionID, 6);
    EXPECT_EQ(Queue(object), (std::vector<int>{kBusyAction}));

    // 110 counts as instant only outside a session; mode 3 adds four ids while the interface
    // stays shown.
    EXPECT_TRUE(CGameScriptedObject::IsListedActionId(110));
    EXPECT_FALSE(CGameScriptedObject::IsListedActionId(63));
    // The four extra ids need both this count and mode 3, so each condition is taken away in turn
    // to see the ids drop out.
    m_app->GetEngineWorld()->m_nHideSuspendCount = 1;
    for (int16_t id : {63, 83, 84, 229}) EXPECT_TRUE(CGameScriptedObject::IsListedActionId(id)) << id;
    g_nEngineMode = 2;
    EXPECT_FALSE(CGameScriptedObject::IsListedActionId(63));
    g_nEngineMode = 3;
    m_app->GetEngineWorld()->m_nHideSuspendCount = 0;
    // Queue, current action and step record are all emptied, so the zero below can only come from
    // the open session.
    object.ClearActionQueue();
    object.SetCurrentAction(g_emptyAction);
    object.m_stepped.clear();
    object.AddAction(CScriptAction(110));
    Network().m_bSessionActive = 1;
    EXPECT_EQ(object.RunInstantActions(), 0);
    Network().m_bSessionActive = 0;
}

// ---- hand-over ----

TEST_F(ScriptedObjectTest, AnActionForAnotherActorInSightIsHandedOverAndNeverRunsHere) {
    CSteppingObject& object = Plain(100, 100);
    auto& near = Put<CStepping<CGameSprite>>(150, 100);
    near.m_objectSpecifier.m_specific = 21;
    auto& far = Put<CStepping<CGameSprite>>(620, 470);
    far.m_objectSpecifier.m_specific = 22;
    // The hand-over finds its actor by script name in the area's name table, so the near creature
    // has to be registered there.
    m_area->m_cObjectNames.SetInt("NEARONE", near.m_id);
    // The far creature's name is not known in this area: it designates nothing here.
    auto forActor = [](const char* name) {
        CScriptAction action(5);
        action.m_actorSpecifier.m_name = name;
        return action;
    };
    // Type values alone do not name an actor: the action stays this object's.
    CScriptAction typed(6);
    typed.m_actorSpecifier.m_specific = 21;
    object.AddAction(forActor("NEARONE"));
    object.AddAction(forActor("FARONE"));
    object.AddAction(typed);
    Game().m_nInterfaceState = CGameScriptedObject::kInterfaceCutscene;
    CScriptAction next;
    // One call goes through the whole queue: the first action is handed on, the second is dropped
    // for want of an actor, and the third is returned.
    object.TakeNextAction(next);
    EXPECT_EQ(next.m_actionID, 6) << "its own action, after the two it handed on";
    EXPECT_TRUE(Queue(object).empty()) << "the far actor's action vanished";
    EXPECT_EQ(Router().GetQueuedCount(), 2) << "the hand-over and the suspension after it";
    // The hand-over travels as a message, so the near creature's queue gets the action only once
    // the router has run.
    Router().ProcessMessages();
    ASSERT_EQ(Queue(near), (std::vector<int>{5}));
    EXPECT_EQ(near.GetActionQueue().front().m_internalFlags & 1, 1);
    // The actor is reset to the open pattern on the way. The receiver therefore takes the action
    // as its own and does not hand it on again.
    EXPECT_TRUE(near.GetActionQueue().front().m_actorSpecifier.EqualsTypeAndId(g_anySpecifier));
    EXPECT_EQ(near.m_interruptPending, 1);
    EXPECT_EQ(near.m_scriptsSuspended, 1);
    EXPECT_TRUE(Queue(far).empty());
    EXPECT_TRUE(object.m_stepped.empty());
}

// ---- events, timers and remembered objects ----

TEST_F(ScriptedObjectTest, EventsFillTheirSlotsByKind) {
    CSteppingObject& object = Plain(100, 100);
    auto& attacker = Put<CStepping<CGameSprite>>(130, 100);
    attacker.m_objectSpecifier.m_specific = 30;
    const CObjectSpecifier who = attacker.m_objectSpecifier;
    struct Case {
        int16_t kind;
        int slot;
    };
    for (const Case c : {Case{2, 0}, Case{6, 1}, Case{32, 5}, Case{3, 6}, Case{7, 9}, Case{47, 10}, Case{151, 11},
                         Case{20, 7}, Case{21, 7}}) {
        // All slots are blanked before each kind, so a match can only come from the event just
        // added. Kinds 20 and 21 share slot 7.
        for (CObjectSpecifier& s : object.m_rememberedObjects) s = g_nothingSpecifier;
        object.AddTrigger(CScriptTrigger(c.kind, who, 44));
        for (int slot = 0; slot < CGameScriptedObject::kRememberedObjects; ++slot)
            EXPECT_EQ(object.m_rememberedObjects[slot].EqualsTypeAndId(who), slot == c.slot)
                << "kind " << c.kind << " slot " << slot;
    }
    EXPECT_EQ(object.m_lastTriggerValue, 44);
    for (CObjectSpecifier& s : object.m_rememberedObjects) s = g_nothingSpecifier;
    // Kind 99 belongs to no slot, which makes it the neutral event the other tests use to wake an
    // object.
    object.AddTrigger(CScriptTrigger(99, who));
    for (const CObjectSpecifier& s : object.m_rememberedObjects) EXPECT_FALSE(s.EqualsTypeAndId(who));

    // A dead attacker is not remembered; its event is still recorded.
    attacker.GetActiveStats().m_dwStateFlags |= CGameScriptedObject::kStateDead;
    const size_t pending = object.m_pendingTriggers.size();
    object.AddTrigger(CScriptTrigger(2, who, 1));
    EXPECT_FALSE(object.m_rememberedObjects[0].EqualsTypeAndId(who));
    EXPECT_EQ(object.m_pendingTriggers.size(), pending + 1);
    // Events added unprocessed are processed by the next pass, without the state test.
    object.m_pendingTriggers.clear();
    // Pushed straight into the list, the event bypasses AddTrigger and its test for a dead
    // attacker. ProcessTriggers then fills slot 0 although the attacker is still dead.
    object.m_pendingTriggers.push_back(std::make_unique<CScriptTrigger>(int16_t(2), who, 7));
    object.ProcessTriggers();
    EXPECT_TRUE(object.m_rememberedObjects[0].EqualsTypeAndId(who));
    EXPECT_EQ(object.m_lastTriggerValue, 7);
    EXPECT_NE(object.m_pendingTriggers[0]->m_flags & CScriptTrigger::kFlagProcessed, 0);
}

TEST_F(ScriptedObjectTest, APartyMemberAttackedByAnotherMemberKeepsItsAttacker) {
    auto& member = Put<CStepping<CGameSprite>>(100, 100);
    auto& other = Put<CStepping<CGameSprite>>(130, 100);
    Game().m_aPortraitIds[0] = member.m_id;
    Game().m_aPortraitIds[1] = other.m_id;
    Game().m_nCharacterCount = 2;
    CObjectSpecifier who = other.m_objectSpecifier;
    // The instance id makes the specifier name this very creature, so that it can be checked
    // against the party list.
    who.m_instanceID = other.m_id;
    member.AddTrigger(CScriptTrigger(2, who));
    EXPECT_FALSE(member.m_rememberedObjects[0].EqualsTypeAndId(who));
    Game().m_aPortraitIds[1] = -1;  // the attacker outside the party
    Game().m_nCharacterCount = 1;
    member.AddTrigger(CScriptTrigger(2, who));
    EXPECT_TRUE(member.m_rememberedObjects[0].EqualsTypeAndId(who));
}

TEST_F(ScriptedObjectTest, TimersFireWithinFifteenTicksASecondAndTimePassingAdvancesThem) {
    CSteppingObject& object = Plain(100, 100);
    object.m_timers.push_back({2, 9});
    object.m_pendingTriggers.clear();
    int firedAt = 0;
    for (int tick = 1; tick <= 30 && firedAt == 0; ++tick) {
        object.ProcessScripts();
        for (const auto& [kind, value] : object.m_added)
            if (kind == CGameScriptedObject::kEventTimerExpired && value == 9) firedAt = tick;
    }
    // The first second is counted off somewhere in ticks 1 to 15, depending on the object's phase,
    // and the next one 15 ticks later. A timer of 2 therefore fires on a tick from 16 to 30.
    EXPECT_GT(firedAt, 15);
    EXPECT_LE(firedAt, 30);
    EXPECT_TRUE(object.m_timers.empty());

    object.m_timers.push_back({12, 4});
    // 150 ticks are 10 seconds at 15 ticks each, so 12 seconds shrink to 2.
    EXPECT_TRUE(object.PassTime(150));
    ASSERT_EQ(object.m_timers.size(), 1u);
    EXPECT_EQ(object.m_timers.front().m_remaining, 2);
    // 44 / 15 gives 2 whole seconds; the 14 ticks left over are not needed.
    object.PassTime(44);  // 2 seconds more: it fires
    EXPECT_TRUE(object.m_timers.empty());
    EXPECT_EQ(object.m_pendingTriggers.back()->m_triggerID, CGameScriptedObject::kEventTimerExpired);
    EXPECT_EQ(object.m_pendingTriggers.back()->m_parameter1, 4);
}

TEST_F(ScriptedObjectTest, TheHostAnnouncesRememberedObjectsOnEveryFifthCallWhileTheClockRuns) {
    CSteppingObject& object = Plain(100, 100);
    Network().m_bSessionActive = 1;
    Network().m_bHosting = 1;
    // Every call gets a value not sent before, so all slots count as changed and only the rhythm
    // decides whether messages go out.
    auto changeAll = [&](uint8_t specific) {
        for (CObjectSpecifier& s : object.m_rememberedObjects) s = CObjectSpecifier(0, 0, 0, 0, specific, 0, 0, -1);
    };
    std::vector<int> announced;
    for (int call = 0; call < 10; ++call) {
        changeAll(uint8_t(40 + call));
        // The queue is not emptied between calls, so each call's share is the growth of the count.
        const int before = Router().GetQueuedCount();
        object.SyncRememberedObjects();
        announced.push_back(Router().GetQueuedCount() - before);
    }
    // Slot 0 by its own message, nine slots by the trigger-object message; slots 2-4 never.
    EXPECT_EQ(announced, (std::vector<int>{10, 0, 0, 0, 0, 10, 0, 0, 0, 0}));
    Game().m_worldTimer.m_bActive = 0;
    changeAll(60);
    object.SyncRememberedObjects();
    EXPECT_TRUE(object.m_sentRememberedObjects[12].EqualsTypeAndId(object.m_rememberedObjects[12]))
        << "with the clock stopped every call announces";
    EXPECT_FALSE(object.m_sentRememberedObjects[3].EqualsTypeAndId(object.m_rememberedObjects[3]));
    // Emptied so that the single-play check can compare the count with a plain zero.
    Router().DeleteQueuedMessages();
    Network().m_bSessionActive = 0;
    changeAll(61);
    object.SyncRememberedObjects();
    EXPECT_EQ(Router().GetQueuedCount(), 0) << "single play announces nothing";
    Network().m_bHosting = 0;
}

TEST_F(ScriptedObjectTest, TheReactionBaseIsSetEveryNineHundredGameQuarters) {
    auto& creature = Put<CStepping<CGameSprite>>(100, 100);
    creature.m_reactionBase = 3;
    // Game times 3600 to 3603 all give 900 after the shift, so the exact multiple of 3600 need not
    // be hit. 3604 gives 901 and leaves the value alone.
    Game().m_worldTimer.m_gameTime = 3600 + 2;  // 3602 >> 2 = 900
    creature.ProcessTriggers();
    Router().ProcessMessages();
    EXPECT_EQ(creature.m_reactionBase, 11);
    creature.m_reactionBase = 3;
    Game().m_worldTimer.m_gameTime = 3604;
    creature.ProcessTriggers();
    Router().ProcessMessages();
    EXPECT_EQ(creature.m_reactionBase, 3);
}

// ---- variables and targets ----

TEST_F(ScriptedObjectTest, VariablesAreFoundByScope) {
    auto& creature = Put<CStepping<CGameSprite>>(100, 100);
    CGameArea& other = *new CGameArea();
    other.m_resName = CResourceName("AR0200");
    Game().m_apAreas[1] = &other;
    Game().m_globalVariables = std::make_unique<CVariableHash>(16);
    creature.m_localVariables = std::make_unique<CVariableHash>(16);
    // The same name holds a different number in each scope, so the value found tells which table
    // was read.
    Game().m_globalVariables->SetInt("Count", 1);
    creature.m_localVariables->SetInt("Count", 2);
    m_area->m_cVariables.SetInt("Count", 3);
    other.m_cVariables.SetInt("Count", 4);
    struct Case {
        const char* scope;
        int value;  // 0: none
    };
    // Scope words match by case: "global" is taken for neither the keyword nor a loaded area, and
    // finds nothing.
    for (const Case c : {Case{"GLOBAL", 1}, Case{"LOCALS", 2}, Case{"MYAREA", 3}, Case{"AR0200", 4}, Case{"AR0100", 3},
                         Case{"global", 0}, Case{"AR0300", 0}}) {
        const CVariableRecord* found = creature.GetVariable(c.scope, "Count");
        EXPECT_EQ(found != nullptr ? found->m_nValue : 0, c.value) << c.scope;
    }
    EXPECT_EQ(creature.GetVariable("GLOBAL", "Missing"), nullptr);
    CSteppingObject& plain = Plain(100, 120);
    EXPECT_EQ(plain.GetVariable("LOCALS", "Count"), nullptr) << "only creatures have locals";
    // The area of the look-up is the object's own, loaded or not.
    Game().m_apAreas[0] = nullptr;
    EXPECT_EQ(plain.GetVariable("MYAREA", "Count"), nullptr);
    ASSERT_NE(LookUpScriptVariable(plain, "MYAREA", "Count"), nullptr);
    EXPECT_EQ(LookUpScriptVariable(plain, "MYAREA", "Count")->m_nValue, 3);
    Game().m_apAreas[0] = m_area.get();
    // The slot is cleared before the delete so that the game never holds a pointer to a destroyed
    // area.
    Game().m_apAreas[1] = nullptr;
    delete &other;
}

TEST_F(ScriptedObjectTest, TargetsAreFilteredByTypeAndTheLimitedSightOfCreatures) {
    auto& seeker = Put<CStepping<CGameSprite>>(100, 100);
    auto& nearDoor = Put<CStepping<CGameDoor>>(120, 100);
    nearDoor.m_objectSpecifier.m_specific = 50;
    // A search cell is 16 units wide, so the two creatures stand 5 and 10 cells from the seeker.
    auto& closeOne = Put<CStepping<CGameSprite>>(100 + 16 * 5, 100);
    closeOne.m_objectSpecifier.m_specific = 51;
    auto& farOne = Put<CStepping<CGameSprite>>(100 + 16 * 10, 100);
    farOne.m_objectSpecifier.m_specific = 52;
    const CObjectSpecifier door(0, 0, 0, 0, 50, 0, 0, -1), close(0, 0, 0, 0, 51, 0, 0, -1), far(0, 0, 0, 0, 52, 0, 0, -1);
    // A type of 0 accepts objects of any kind; a given kind filters the match, so the door is
    // refused when a creature is asked for.
    EXPECT_EQ(seeker.ResolveActionTarget(door, 0), &nearDoor);
    EXPECT_EQ(seeker.ResolveActionTarget(door, ObjectKind::kScripted), &nearDoor);
    EXPECT_EQ(seeker.ResolveActionTarget(door, ObjectKind::kCreature), nullptr);
    EXPECT_EQ(seeker.ResolveActionTarget(far, ObjectKind::kCreature), &farOne);
    // Limited sight: (size 0 >> 1) + 4 cells.
    seeker.GetActiveStats().m_dwStateFlags |= CGameScriptedObject::kStateLimitedSight;
    EXPECT_EQ(seeker.ResolveActionTarget(close, 0), nullptr) << "5 cells away";
    seeker.m_animation.m_nFlags |= CAnimationHolder::kPersonalSpaceOverridden;
    // Size 2 gives (2 >> 1) + 4 = 5 cells, just enough for the creature 5 cells away but not for
    // the one at 10.
    seeker.m_animation.m_nPersonalSpace = 2;
    EXPECT_EQ(seeker.ResolveActionTarget(close, 0), &closeOne);
    EXPECT_EQ(seeker.ResolveActionTarget(far, 0), nullptr);
    EXPECT_EQ(seeker.ResolveActionTarget(door, 0), &nearDoor) << "only creatures are limited";
    Game().m_bScriptStop = 1;
    EXPECT_EQ(seeker.ResolveActionTarget(far, 0), &farOne);
    // The script stop is taken back first, so that the next result rests on party membership
    // alone.
    Game().m_bScriptStop = 0;
    Game().m_aPortraitIds[0] = seeker.m_id;
    Game().m_nCharacterCount = 1;
    EXPECT_EQ(seeker.ResolveActionTarget(far, 0), &farOne) << "party members see as ever";

    // Protected and absent creatures are refused.
    farOne.GetActiveStats().m_specifiers.AddTail(new CObjectSpecifier(seeker.m_objectSpecifier));
    EXPECT_EQ(seeker.FindTarget(far), nullptr);
    closeOne.m_bActive = 0;
    EXPECT_EQ(seeker.FindTarget(close), nullptr);

    CGameSprite* found = nullptr;
    // GetTriggerCreature does not apply that refusal: the protected creature is still found as the
    // subject of an event.
    EXPECT_EQ(seeker.GetTriggerCreature(CScriptTrigger(2, far), found), 0);
    EXPECT_EQ(found, &farOne);
    // The output still holds the far creature from the call before, so the null shows that it is
    // overwritten when the object is no creature.
    seeker.GetTriggerCreature(CScriptTrigger(2, door), found);
    EXPECT_EQ(found, nullptr) << "a door is no creature";
}

}  // namespace
