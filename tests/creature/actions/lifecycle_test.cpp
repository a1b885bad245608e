// The action lifecycle: making an action current, clearing, the target and its marker counts, the
// interrupted hook, the destination marker and the reported action id.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "messages/creature/message_action_queue.h"
#include "screens/world/screen_world.h"
#include "creature/actions/sprite_fixture.h"

namespace {

using test::CTracedSprite;

// Drives a creature's change of action through SetCurrentAction, ClearAllActions, SetTargetObject
// and RefreshDestinationMarker, and checks what each leaves behind. A test puts fields of a traced
// creature into a known state, makes the call, then reads the creature's fields, a marker, the
// game state or the length of the router's queue. Effects that travel as messages show only after
// Deliver has run the queue, so tests either deliver or delete what is queued before they go on.
// Making an action current sets the last result to -1, so a test that wants an interruption writes
// m_lastActionResult after SetCurrentAction and before the next one.
class LifecycleTest : public test::SpriteTest {
protected:
    // Runs what the lifecycle queued (the messages to the creature itself).
    void Deliver() { Router().ProcessMessages(); }
};

// One table covers the side effects of SetCurrentAction: the interrupted hook, the destination
// marker, the saved weapon choice, the modal state, the sequence, the selection marker's pulse and
// the per-action scratch fields. A new rule needs only another row.
TEST_F(LifecycleTest, TheCasesOfMakingAnActionCurrent) {
    // The three functions run in the order arrange, act, holds on one creature. Keeping the call
    // under test in act separates it from any SetCurrentAction that arrange needs to build the
    // starting state.
    struct Case {
        const char* what;
        std::function<void(CTracedSprite&)> arrange;
        std::function<void(CTracedSprite&)> act;
        std::function<bool(CTracedSprite&)> holds;
    };
    // Rows capture this lambda by reference, so it has to stay declared before the table and live
    // as long as the rows are run.
    auto marker = [](const CTracedSprite& c, int x, int y) {
        return c.m_orderDestination[0] == x && c.m_orderDestination[1] == y;
    };
    // Where a row compares m_interrupted with {300}, the whole list must match: action 300 is
    // recorded exactly once and the incoming action 6 not at all.
    const Case cases[] = {
        {"replacing an action that failed (-2) tells it it was interrupted",
         [](CTracedSprite& c) { c.SetCurrentAction(Action(300)); c.m_lastActionResult = -2; },
         [](CTracedSprite& c) { c.SetCurrentAction(Action(6)); },
         [](CTracedSprite& c) { return c.m_interrupted == std::vector<int16_t>{300} && c.m_lastActionResult == -1; }},
        {"an action that still runs (0) is interrupted too",
         [](CTracedSprite& c) { c.SetCurrentAction(Action(300)); c.m_lastActionResult = 0; },
         [](CTracedSprite& c) { c.SetCurrentAction(Action(6)); },
         [](CTracedSprite& c) { return c.m_interrupted == std::vector<int16_t>{300}; }},
        {"an action that finished (-1) or never ran is not",
         [](CTracedSprite& c) { c.SetCurrentAction(Action(300)); },
         [](CTracedSprite& c) { c.SetCurrentAction(Action(6)); },
         [](CTracedSprite& c) { return c.m_interrupted.empty(); }},
        {"the empty action made current twice leaves the marker",
         [](CTracedSprite& c) { c.m_orderDestination[0] = 5; c.m_orderDestination[1] = 6; },
         [](CTracedSprite& c) { c.SetCurrentAction(Action(0)); c.SetCurrentAction(Action(0)); },
         [&](CTracedSprite& c) { return marker(c, 5, 6); }},
        {"the empty action after a walk clears it",
         [](CTracedSprite& c) { c.SetCurrentAction(Walk(23, 5, 6)); },
         [](CTracedSprite& c) { c.SetCurrentAction(Action(0)); },
         [&](CTracedSprite& c) { return marker(c, -1, -1); }},
        {"walks 23, 23, 395 then a guard: the marker at the run's point",
         [](CTracedSprite& c) { c.AddAction(Walk(23, 20, 21)); c.AddAction(Walk(395, 30, 31)); c.AddAction(Walk(27, 40, 41)); },
         [](CTracedSprite& c) { c.SetCurrentAction(Walk(23, 10, 11)); },
         [&](CTracedSprite& c) { return marker(c, 30, 31); }},
        {"the same with the group's marker placed: unchanged",
         [](CTracedSprite& c) {
             // With the walk to (10, 11) made current, the run goes on through (20, 21) to (30,
             // 31). Action 27 ends the run, so its point (40, 41) is never the expected marker.
             c.AddAction(Walk(23, 20, 21)); c.AddAction(Walk(395, 30, 31)); c.AddAction(Walk(27, 40, 41));
             // The placed marker (7, 8) matches none of the queued points, so finding it
             // afterwards proves it was kept. It holds here because 27 follows the walks; in the
             // next row nothing follows them, and the marker moves to the last walk's point
             // despite the flag.
             c.m_bDestinationMarker = 1; c.m_orderDestination[0] = 7; c.m_orderDestination[1] = 8;
         },
         [](CTracedSprite& c) { c.SetCurrentAction(Walk(23, 10, 11)); },
         [&](CTracedSprite& c) { return marker(c, 7, 8); }},
        {"the group's marker does not hold when the walks end the queue",
         [](CTracedSprite& c) { c.AddAction(Walk(88, 20, 21)); c.m_bDestinationMarker = 1; },
         [](CTracedSprite& c) { c.SetCurrentAction(Walk(23, 10, 11)); },
         [&](CTracedSprite& c) { return marker(c, 20, 21); }},
        {"waits and turns are looked past",
         [](CTracedSprite& c) { c.AddAction(Action(83)); c.AddAction(Walk(23, 50, 51)); },
         [](CTracedSprite& c) { c.SetCurrentAction(Action(84)); },
         [&](CTracedSprite& c) { return marker(c, 50, 51); }},
        {"a wait with nothing after it clears the marker",
         [](CTracedSprite& c) { c.m_orderDestination[0] = 5; },
         [](CTracedSprite& c) { c.SetCurrentAction(Action(83)); },
         [&](CTracedSprite& c) { return marker(c, -1, -1); }},
        {"any other action clears it",
         [](CTracedSprite& c) { c.m_orderDestination[0] = 5; c.AddAction(Walk(23, 50, 51)); },
         [](CTracedSprite& c) { c.SetCurrentAction(Action(6)); },
         [&](CTracedSprite& c) { return marker(c, -1, -1); }},
        {"92 keeps the saved weapon slot and ability",
         [](CTracedSprite& c) {
             // The saved pair (1, 0) differs from the selected pair (3, 2) in both values, so a
             // copy made by mistake would show in either field.
             c.m_savedWeaponSlot = 1; c.m_savedWeaponAbility = 0;
             c.m_inventory.m_selectedWeaponSlot = 3; c.m_inventory.m_selectedAbility = 2;
         },
         [](CTracedSprite& c) { c.SetCurrentAction(Action(92)); },
         [](CTracedSprite& c) { return c.m_savedWeaponSlot == 1 && c.m_savedWeaponAbility == 0; }},
        {"any other action saves them",
         [](CTracedSprite& c) { c.m_inventory.m_selectedWeaponSlot = 3; c.m_inventory.m_selectedAbility = 2; },
         [](CTracedSprite& c) { c.SetCurrentAction(Action(6)); },
         [](CTracedSprite& c) { return c.m_savedWeaponSlot == 3 && c.m_savedWeaponAbility == 2; }},
        {"a walk keeps the modal state",
         [](CTracedSprite& c) { c.m_savedFields.m_nModalState = 2; },
         [](CTracedSprite& c) { c.SetCurrentAction(Walk(23, 1, 1)); },
         [](CTracedSprite& c) { return c.m_savedFields.m_nModalState == 2; }},
        {"another action ends it",
         [](CTracedSprite& c) { c.m_savedFields.m_nModalState = 2; },
         [](CTracedSprite& c) { c.SetCurrentAction(Action(6)); },
         [](CTracedSprite& c) { return c.m_savedFields.m_nModalState == 0; }},
        {"a new action wakes a pausing creature into the ready sequence",
         [](CTracedSprite& c) { c.m_sequence = 6; },
         [](CTracedSprite& c) { c.SetCurrentAction(Action(6)); },
         [](CTracedSprite& c) { return c.m_sequence == 7; }},
        {"a wait leaves the pause",
         [](CTracedSprite& c) { c.m_sequence = 6; },
         [](CTracedSprite& c) { c.SetCurrentAction(Action(63, 5)); },
         [](CTracedSprite& c) { return c.m_sequence == 6; }},
        {"a walking or lying creature keeps its sequence",
         [](CTracedSprite& c) { c.m_sequence = 10; },
         [](CTracedSprite& c) { c.SetCurrentAction(Action(6)); },
         [](CTracedSprite& c) { return c.m_sequence == 10; }},
        {"the empty action changes no sequence",
         [](CTracedSprite& c) { c.m_sequence = 6; c.SetCurrentAction(Action(6)); c.m_sequence = 6; },
         [](CTracedSprite& c) { c.SetCurrentAction(Action(0)); },
         [](CTracedSprite& c) { return c.m_sequence == 6; }},
        {"the first ticks after an order pulse the selection marker",
         [](CTracedSprite& c) { c.m_nOrderCountdown = 75; },
         [](CTracedSprite& c) { c.SetCurrentAction(Action(6)); },
         [](CTracedSprite& c) { return c.m_selectionMarker.m_countdown[0] == 15; }},
        {"later ones do not",
         [](CTracedSprite& c) { c.m_nOrderCountdown = 73; },
         [](CTracedSprite& c) { c.SetCurrentAction(Action(6)); },
         [](CTracedSprite& c) { return c.m_selectionMarker.m_countdown[0] == 0; }},
        {"the handlers' scratch state starts afresh; the round and casting ticks run on",
         [](CTracedSprite& c) {
             // Action 6 is made current before the fields are filled in. The other way round, this
             // call would already reset them and the change to action 12 would have nothing left
             // to prove.
             c.SetCurrentAction(Action(6));
             c.m_lastPathTarget = CPosition{9, 9}; c.m_bPathRequested = 1; c.m_bCastingStarted = 1;
             // The casting tick 12 and the round tick 13 must survive the change, while the
             // feedback entry and the idle ticks beside them must return to 0.
             c.m_nCastingTick = 12; c.m_nAttackRoundTick = 13; c.m_aFeedbackPair[1] = 4; c.m_nIdleTicks = 9;
             c.m_actionTicks = 5; c.m_interruptPending = 1;
         },
         [](CTracedSprite& c) { c.SetCurrentAction(Action(12)); },
         [](CTracedSprite& c) {
             // The path throttle is checked as a range, 0 to 7, and not as one value. Of the last
             // path target only x is compared, with -1 standing for no target.
             return c.m_lastPathTarget.x == -1 && c.m_bPathRequested == 0 && c.m_bCastingStarted == 0 &&
                    c.m_nCastingTick == 12 && c.m_nAttackRoundTick == 13 && c.m_aFeedbackPair[1] == 0 &&
                    c.m_nIdleTicks == 0 && c.m_actionTicks == 0 && c.m_interruptPending == 0 &&
                    c.m_nPathThrottle >= 0 && c.m_nPathThrottle < 8;
         }},
        {"the empty action forgets the response it came from",
         [](CTracedSprite& c) { c.m_lastResponseIndex = c.m_lastBlockNumber = c.m_lastScriptSlot = 2; },
         [](CTracedSprite& c) { c.SetCurrentAction(Action(0)); },
         [](CTracedSprite& c) { return c.m_lastResponseIndex == -1 && c.m_lastBlockNumber == -1 && c.m_lastScriptSlot == -1; }},
    };
    // EXPECT_TRUE does not stop the test, so a failing row prints its description and the
    // remaining rows still run.
    for (const Case& c : cases) {
        CTracedSprite& creature = Traced();
        c.arrange(creature);
        c.act(creature);
        EXPECT_TRUE(c.holds(creature)) << c.what;
        // The messages are dropped, not run: the rows judge only what SetCurrentAction does
        // directly, and the router is shared, so leftovers would otherwise carry over into the
        // next row.
        Router().DeleteQueuedMessages();
    }
}

// The order of the calls matters, because each expected count depends on the id that was reported
// by the calls before it.
TEST_F(LifecycleTest, TheReportedActionIdGoesOutOnlyWhenItChanges) {
    CTracedSprite& creature = Traced();
    // Returns how many messages this one change added. Taking the difference keeps the count right
    // even when earlier messages are still queued, as in the undelivered pair at the end.
    auto sent = [&](int16_t id) {
        const int before = Router().GetQueuedCount();
        creature.SetCurrentAction(Action(id));
        return Router().GetQueuedCount() - before;
    };
    EXPECT_EQ(sent(6), 0) << "not a reported id, and 0 is known already";
    EXPECT_EQ(sent(137), 1);
    // The creature's own m_nReportedActionId is read only after the queued message has been run.
    Deliver();
    EXPECT_EQ(creature.m_nReportedActionId, 137);
    EXPECT_EQ(sent(137), 0) << "the same id again";
    EXPECT_EQ(sent(12), 1) << "leaving the reported ids sends 0";
    Deliver();
    EXPECT_EQ(creature.m_nReportedActionId, 0);
    EXPECT_EQ(sent(23), 0);

    // Two changes within one tick: the second is compared with the first, and the other machines
    // end with the last.
    EXPECT_EQ(sent(8), 1);
    // Nothing was delivered since action 8. A comparison with the 0 of the last delivery would
    // find no change and send nothing, so the expected 1 shows that the value just sent is what
    // counts.
    EXPECT_EQ(sent(0), 1);
    Deliver();
    EXPECT_EQ(creature.m_nReportedActionId, 0);
}

// The pause goes out as a message, and only if the sequence, the draw layer and the flag all allow
// it. Clearing the current action, the queue and the pending triggers does not depend on them.
TEST_F(LifecycleTest, ClearingEverythingPausesAStandingCreatureOnly) {
    // The first three fields are the input and messages is the number ClearAllActions is expected
    // to queue.
    struct Case {
        int16_t sequence;
        uint8_t layer;
        int flag;
        int messages;
    };
    // Sequences 1, 5, 6, 9 and 16 send nothing even on layer 0 with flag 1. Sequence 7 sends one
    // message there, but none on layer 2 and none with flag 0, so the last two rows each change a
    // single condition.
    const Case cases[] = {{1, 0, 1, 0}, {5, 0, 1, 0}, {6, 0, 1, 0}, {9, 0, 1, 0}, {16, 0, 1, 0},
                          {7, 0, 1, 1}, {10, 0, 1, 1}, {7, 2, 1, 0}, {7, 0, 0, 0}};
    for (const Case& c : cases) {
        CTracedSprite& creature = Traced();
        // A current action, a queued one and a trigger give ClearAllActions something to remove in
        // each of the three places checked below.
        creature.SetCurrentAction(Action(6));
        creature.AddAction(Action(12));
        creature.AddTrigger(CScriptTrigger(2, 0));
        // Set after SetCurrentAction, which can itself change the sequence: it turns 6 into 7 for
        // a new action such as this one.
        creature.m_sequence = c.sequence;
        creature.m_nDrawLayer = c.layer;
        // Counted from here so that messages queued by the setup above are left out.
        const int before = Router().GetQueuedCount();
        creature.ClearAllActions(c.flag);
        EXPECT_EQ(Router().GetQueuedCount() - before, c.messages) << c.sequence << " on layer " << int(c.layer);
        EXPECT_EQ(creature.GetCurrentAction().m_actionID, 0);
        EXPECT_TRUE(creature.GetActionQueue().empty());
        EXPECT_TRUE(creature.m_pendingTriggers.empty());
        Deliver();
        // Whether it started at 7 or 10, the creature must be in sequence 6 once the message has
        // run.
        if (c.messages == 1) {
            EXPECT_EQ(creature.m_sequence, 6);
        }
    }
}

// Follows the style count of two possible targets while one creature takes, repeats, switches and
// releases its target. Each count has to return to 0 when the target is let go, or the marker
// would stay on a creature nobody aims at.
TEST_F(LifecycleTest, TheTargetCountsOnTheSelectionMarkersOfASelectedCreature) {
    CTracedSprite& creature = Traced();
    creature.m_objectSpecifier.m_EA = 2;
    creature.m_bSelected = 1;
    CGameSprite& first = Creature(130, 100, 255);
    CGameSprite& second = Creature(160, 100, 255);
    creature.SetCurrentAction(Action(3));
    // The countdown is set between the new action and the new target, so the pulse checked below
    // comes from SetTargetObject. It lands in entry 1 of the target's marker, while a new action
    // pulses entry 0 of the creature's own.
    creature.m_nOrderCountdown = 75;
    creature.SetTargetObject(first.m_id);
    EXPECT_EQ(first.m_selectionMarker.m_nStyleCount, 1);
    EXPECT_EQ(first.m_selectionMarker.m_countdown[1], 15) << "pulsed on the order's first tick";
    creature.SetTargetObject(first.m_id);
    EXPECT_EQ(first.m_selectionMarker.m_nStyleCount, 1) << "the same target counts once";
    // Switching moves the count across: the first target goes from 1 to 0 and the second from 0 to
    // 1.
    creature.SetTargetObject(second.m_id);
    EXPECT_EQ(first.m_selectionMarker.m_nStyleCount, 0);
    EXPECT_EQ(second.m_selectionMarker.m_nStyleCount, 1);
    creature.SetCurrentAction(Action(6));
    EXPECT_EQ(second.m_selectionMarker.m_nStyleCount, 0) << "a new action releases the target";
    EXPECT_EQ(creature.m_targetId, -1);

    // A walk's per-tick refresh releases the target too; an unselected creature counts nothing.
    creature.SetTargetObject(second.m_id);
    // Called directly, with no new action, so the release can only come from the refresh. It also
    // puts the marker at the walk's point, x = 1.
    creature.RefreshDestinationMarker(Walk(23, 1, 2), 0);
    EXPECT_EQ(second.m_selectionMarker.m_nStyleCount, 0);
    EXPECT_EQ(creature.m_targetId, -1);
    EXPECT_EQ(creature.m_orderDestination[0], 1);
    // Being unselected affects the counting only: the target id is still stored, as the last check
    // shows.
    creature.m_bSelected = 0;
    creature.SetTargetObject(second.m_id);
    EXPECT_EQ(second.m_selectionMarker.m_nStyleCount, 0);
    EXPECT_EQ(creature.m_targetId, second.m_id);
    Router().DeleteQueuedMessages();
}

// Each block makes an action current, marks it as still running with result 0 and replaces it with
// action 6. Without that 0 the replaced action would count as finished and no tidying would take
// place.
TEST_F(LifecycleTest, InterruptedActionsTidyUpAfterThemselves) {
    CTracedSprite& creature = Traced();
    // 40 sends the standing sequence, also while the executor runs; the others only outside it.
    for (int executing : {0, 1}) {
        creature.SetCurrentAction(Action(40));
        creature.m_lastActionResult = 0;
        creature.m_executingAction = executing;
        // Starts from 5 so that the 1 expected below can only come from the delivered message.
        creature.m_sequence = 5;
        creature.SetCurrentAction(Action(6));
        // Put back before the delivery, so that the flag is up only during the change of action
        // itself.
        creature.m_executingAction = 0;
        Deliver();
        EXPECT_EQ(creature.m_sequence, 1) << executing;
    }

    CGameSprite& partner = Creature(130, 100, 255);
    partner.m_objectSpecifier.m_specific = 61;
    partner.m_nDialogueWait[0] = partner.m_nDialogueWait[1] = 9;
    CScriptAction converse = Action(139);
    // The 61 here is the partner's m_specific set above, and is how the action names its partner.
    converse.m_targetSpecifier = CObjectSpecifier(0, 0, 0, 0, 61, 0, 0, -1);
    creature.SetCurrentAction(converse);
    creature.m_lastActionResult = 0;
    creature.m_executingAction = 1;
    creature.SetCurrentAction(Action(6));
    EXPECT_EQ(partner.m_nDialogueWait[0], 9) << "nothing while the executor runs";
    creature.m_executingAction = 0;
    // Action 6 has taken its place, so the conversation must be made current again, and marked as
    // running again, for the second attempt with the executor idle.
    creature.SetCurrentAction(converse);
    creature.m_lastActionResult = 0;
    creature.SetCurrentAction(Action(6));
    EXPECT_EQ(partner.m_nDialogueWait[0], 0);
    EXPECT_EQ(partner.m_nDialogueWait[1], 0);

    // Leaving an area for a named one clears the leaving byte on every machine.
    creature.SetCurrentAction(CScriptAction(108, CTextString("AR0200"), 10, 20, 0));
    creature.m_lastActionResult = 0;
    creature.m_bTransitionMark = 1;
    // Empties the queue before the count is taken, so that the messages from starting action 108
    // are not included.
    Deliver();
    const int before = Router().GetQueuedCount();
    creature.SetCurrentAction(Action(6));
    // Read without a delivery in between: on this creature the byte is cleared directly by the
    // interruption.
    EXPECT_EQ(creature.m_bTransitionMark, 0);
    EXPECT_EQ(Router().GetQueuedCount() - before, 1) << "the reported id; the leaving byte's message runs elsewhere";
    EXPECT_EQ(creature.GetCurrentAction().m_actionID, 6);

    // The travel-region action gives the interface and the transition back.
    Game().SetInterfaceFlags(0x1016E);
    Game().m_bAreaTransition = 1;
    // The transition is recorded under this creature's own id, and the interruption has to reset
    // that id to -1 along with the flag and the interface state.
    Game().m_nTransitionCreatureId = creature.m_id;
    creature.SetCurrentAction(Action(93));
    creature.m_lastActionResult = 0;
    creature.SetCurrentAction(Action(6));
    EXPECT_EQ(Game().m_nInterfaceState, -1);
    EXPECT_EQ(Game().m_bAreaTransition, 0);
    EXPECT_EQ(Game().m_nTransitionCreatureId, -1);
    Router().DeleteQueuedMessages();
}

// The panel closes only if both conditions hold: the creature is the recorded container user and
// the new action is not the empty one. The first two attempts each break one of them.
TEST_F(LifecycleTest, TheContainerPanelOfTheCreatureClosesWhenItActs) {
    CTracedSprite& creature = Traced();
    CScreenWorld& world = *m_app->GetEngineWorld();
    world.m_bContainerPanelOpen = 1;
    world.m_nOpenContainerId = 44;
    // Any id other than the creature's own will do here; no creature with it has to exist.
    Game().m_nContainerUserId = creature.m_id + 1;
    creature.SetCurrentAction(Action(6));
    EXPECT_EQ(world.m_bContainerPanelOpen, 1) << "another creature's panel stays";
    Game().m_nContainerUserId = creature.m_id;
    creature.SetCurrentAction(Action(0));
    EXPECT_EQ(world.m_bContainerPanelOpen, 1) << "the empty action closes nothing";
    // The clock is stopped first, so that the 1 expected below proves that closing the panel
    // started it.
    Game().m_worldTimer.m_bActive = 0;
    creature.SetCurrentAction(Action(12));
    EXPECT_EQ(world.m_bContainerPanelOpen, 0);
    EXPECT_EQ(world.m_nOpenContainerId, -1);
    EXPECT_EQ(Game().m_nContainerUserId, -1);
    EXPECT_EQ(Game().m_worldTimer.m_bActive, 1) << "the clock runs again";
    Router().DeleteQueuedMessages();
}

TEST_F(LifecycleTest, TheEndDialogueMessageEndsOnlyDialogueActions) {
    CTracedSprite& creature = Traced();
    // The first ten ids are dialogue actions, which the message must end. 6 and 23 are the
    // counterexamples and have to remain current.
    for (int16_t id : {8, 137, 139, 198, 265, 266, 267, 293, 294, 334, 6, 23}) {
        creature.SetCurrentAction(Action(id));
        // Both arguments are the creature's own id, so it is sender and receiver at once. The
        // message is run by Deliver on the next line and not by this call.
        SendToRouter(new CMessageInterruptAction(creature.m_id, creature.m_id));
        Deliver();
        const bool dialogue = id != 6 && id != 23;
        EXPECT_EQ(creature.GetCurrentAction().m_actionID, dialogue ? 0 : id) << id;
    }
}

}  // namespace
