// The creature's per-tick step: the script schedule, the clocks, the dead and held creature, the
// instant actions, the repeated cast, and the texts and messages of the step.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "effects/active_effect.h"
#include "effects/effect_services.h"
#include "messages/creature/message_creature_state.h"
#include "rules/creature_stats.h"
#include "rules/rule_book.h"
#include "rules/spell_file.h"
#include "screens/world/screen_world.h"
#include "creature/actions/sprite_fixture.h"
#include "world/objects/overhead_text.h"

namespace {

using test::CTracedSprite;

// These masks are used on both sides of the state: SetState and the active stats' m_dwStateFlags
// take them, and the repeated-cast bit is also looked for in the stored record's m_nStateFlags.
// The two places are told apart in the cast test, so a change must keep in mind which one it
// touches.
constexpr uint32_t kDead = 0x800;
constexpr uint32_t kSlowed = 0x8000;
constexpr uint32_t kHasted = 0x10000;
constexpr uint32_t kCharmed = 0x2000;
constexpr uint32_t kRepeatedCast = 0x400000;

// The fixture drives creatures by direct calls to ProcessScripts, StepAction or RunInstantActions.
// The traced sprite records what the step did: m_evaluations holds the clock value of the script
// evaluations, m_toBase the ids of the actions that reached the executor, and m_answers sets what
// the executor returns for an id.
class TickStepTest : public test::SpriteTest {
protected:
    // No message is run between the ticks and the queue is thrown away at the end, so whatever a
    // step asks for by message does not happen here. Tests that need it to happen call
    // ProcessScripts and then Router().ProcessMessages() themselves.
    void Ticks(CGameSprite& creature, int count) {
        for (int i = 0; i < count; ++i) creature.ProcessScripts();
        Router().DeleteQueuedMessages();
    }
    // The visible area shows the world from (0, 0) in a 640 x 480 view.
    void ShowArea() {
        // Until this is called the view has no size and a creature counts as off screen. Both the
        // screen rectangle and the position are set, because a test may have scrolled the view
        // before.
        m_area->m_cViewport.m_rScreen = CRectangle{0, 0, 640, 480};
        m_area->m_cViewport.m_ptViewPosition = CPosition{0, 0};
    }
    // The list text goes straight into the rule book, so a test can choose which action ids are
    // instant without a file.
    void SetInstantList(const char* text) { Game().GetRuleBook().m_idsInstant.ParseText(text, false); }
};

TEST_F(TickStepTest, ScriptsAreDueWhenTheTickMatchesTheIdModulo16) {
    CTracedSprite& creature = Traced();
    // 64 ticks are four full rounds of 16, so the count is four whatever id the creature was
    // given. An id with remainder 5, for instance, is due at 5, 21, 37 and 53.
    Ticks(creature, 64);
    ASSERT_EQ(creature.m_evaluations.size(), 4u);
    for (uint32_t tick : creature.m_evaluations) EXPECT_EQ(tick % 16, uint32_t(creature.m_id) % 16);
    EXPECT_EQ(creature.m_scriptRuns, 4);

    creature.m_runScriptsNow = 1;
    // The clock moves on before the scripts are evaluated, so the forced evaluation is recorded
    // under the present value plus one. The flag is used up by that one tick.
    const uint32_t now = creature.m_scriptTick + 1;
    Ticks(creature, 1);
    EXPECT_EQ(creature.m_evaluations.back(), now) << "forced";
    EXPECT_EQ(creature.m_runScriptsNow, 0);
}

TEST_F(TickStepTest, AnOffScreenBusyCreatureSkipsFifteenEvaluationsUnlessTriggersCome) {
    struct Case {
        const char* what;
        bool onScreen;
        uint32_t state;
        int dueTicks;
        size_t evaluations;
    };
    // The skips come before the evaluation: of 40 due ticks off screen the 16th and the 32nd
    // evaluate, which gives 2, whereas evaluating first would give 3. For the charmed creature 36
    // due ticks divided by 6 give 6.
    const Case cases[] = {
        {"off screen: one in sixteen", false, 0, 40, 2},
        {"on screen: every due tick", true, 0, 40, 40},
        {"charmed on screen: one in six", true, kCharmed, 36, 6},
    };
    for (const Case& c : cases) {
        if (c.onScreen) ShowArea();
        CTracedSprite& creature = Traced();
        creature.SetState(c.state);
        // The answer 1 keeps action 300 current, so the creature stays busy for the whole run. An
        // answer of -1 would finish the action and leave it idle.
        creature.m_answers = {{300, 1}};
        creature.SetCurrentAction(Action(300));
        // A creature is due once in 16 ticks, so the number of due ticks is multiplied by 16 to
        // get the ticks to run.
        Ticks(creature, 16 * c.dueTicks);
        EXPECT_EQ(creature.m_evaluations.size(), c.evaluations) << c.what;
        // The view is emptied again after a case. The creature made below the loop has to be off
        // screen, and the last case leaves the view open.
        m_area->m_cViewport.m_rScreen = CRectangle{};
    }

    CTracedSprite& creature = Traced();
    creature.m_answers = {{300, 1}};
    creature.SetCurrentAction(Action(300));
    // Three due ticks are fewer than the fifteen that may be skipped, so nothing has been
    // evaluated yet. The evaluation after the trigger is therefore the trigger's doing and not the
    // regular sixteenth.
    Ticks(creature, 16 * 3);
    EXPECT_TRUE(creature.m_evaluations.empty());
    creature.AddTrigger(CScriptTrigger(6, 0));
    Ticks(creature, 16);
    ASSERT_EQ(creature.m_evaluations.size(), 1u) << "a trigger lets the next due tick evaluate";
    EXPECT_GT(creature.m_triggerCooldown, 0) << "and holds the skipping off for a while";
    EXPECT_EQ(creature.m_skippedRuns, 0);
}

TEST_F(TickStepTest, SlowedAndHastedClocks) {
    CTracedSprite& normal = Traced();
    Ticks(normal, 200);
    // Both clocks start at 0. The first counts one for a tick whatever the state, while the second
    // is the one that slowness halves and haste doubles.
    EXPECT_EQ(normal.m_scriptTick, 200u);
    EXPECT_EQ(normal.m_scriptTick2, 200u);

    CTracedSprite& slowed = Traced();
    slowed.SetState(kSlowed);
    Ticks(slowed, 200);
    EXPECT_EQ(slowed.m_scriptTick, 200u);
    EXPECT_GE(slowed.m_scriptTick2, 100u);
    EXPECT_LE(slowed.m_scriptTick2, 103u) << "half speed, a step more at its due value";

    // Two neighbouring ids: one of them has an odd due value, which plain double steps would skip.
    for (int n = 0; n < 2; ++n) {
        CTracedSprite& hasted = Traced();
        hasted.SetState(kHasted);
        std::set<uint32_t> seen;
        // The ticks are run one by one instead of through Ticks, because the value of the second
        // clock has to be noted after every step to find out which values it passed over.
        for (int i = 0; i < 200; ++i) {
            hasted.ProcessScripts();
            seen.insert(hasted.m_scriptTick2);
        }
        Router().DeleteQueuedMessages();
        // Two hundred double steps would end at 400. A single step taken to land on a due value
        // costs one, and the values 1 to 400 hold four due values, so 396 is the lowest end
        // allowed.
        EXPECT_GE(hasted.m_scriptTick2, 396u);
        EXPECT_LE(hasted.m_scriptTick2, 400u);
        // The due values are those with the id's remainder by 100. With remainder 7 the set must
        // hold 7, 107, 207 and 307, as far as the clock has come; double steps from 0 would see
        // none of them.
        for (uint32_t value = 1; value <= hasted.m_scriptTick2; ++value) {
            if (value % 100 == uint32_t(hasted.m_id) % 100) {
                EXPECT_TRUE(seen.count(value)) << "skipped its due value " << value;
            }
        }
    }
}

// The queue is 200, walk, 200. The first tick finishes the instant 200 and stops at the walk; the
// second drops the walk and makes the last 200 current without stepping it; a later tick runs that
// one. So the executor sees 200 twice in all and the walk not at all.
TEST_F(TickStepTest, ADeadCreatureIsRefreshedAndRunsItsInstantActionsOnly) {
    CTracedSprite& creature = Traced();
    creature.SetState(kDead);
    creature.m_answers = {{200, -1}};
    // 200 has a handler of its own: these steps only watch what reaches the executor.
    creature.m_intercepted = {200};
    creature.SetCurrentAction(Action(200));
    creature.AddAction(Walk(23, 10, 10));
    creature.AddAction(Action(200));
    // The mark is set by hand, so that finding it cleared after the tick shows that the dead
    // creature was refreshed.
    creature.m_bEffectsChanged = true;
    Ticks(creature, 1);
    EXPECT_EQ(creature.m_toBase, (std::vector<int16_t>{200}));
    EXPECT_EQ(creature.GetCurrentAction().m_actionID, 23) << "a walk is not instant";
    EXPECT_FALSE(creature.m_bEffectsChanged) << "refreshed";
    EXPECT_EQ(creature.m_scriptTick, 0u) << "no clock";
    Ticks(creature, 1);
    EXPECT_EQ(creature.GetCurrentAction().m_actionID, 200) << "the walk gave way unstepped";
    Ticks(creature, 40);
    EXPECT_EQ(creature.m_toBase, (std::vector<int16_t>{200, 200}));
    EXPECT_TRUE(creature.m_evaluations.empty());

    // Outside an area a dead creature's scripts run once.
    CTracedSprite& away = Traced();
    away.SetState(kDead);
    // Without an area the dead creature takes another path through the step. A living creature
    // would be due four times in these 64 ticks, so the single evaluation shows that the run is
    // not repeated.
    away.m_pArea = nullptr;
    Ticks(away, 64);
    EXPECT_EQ(away.m_evaluations.size(), 1u);
    EXPECT_EQ(away.m_scriptRuns, 1);
}

TEST_F(TickStepTest, InASessionTravelIsNeverInstant) {
    // Both rounds use the same actions with the same answers, so the session flag alone makes the
    // difference. All of them answer -1, and without a session the three finish in a single tick.
    for (int session : {0, 1}) {
        Network().m_bSessionActive = uint8_t(session);
        CTracedSprite& creature = Traced();
        creature.m_answers = {{200, -1}, {110, -1}};
        creature.m_intercepted = {200, 110};
        creature.SetCurrentAction(Action(200));
        creature.AddAction(Action(110));
        creature.AddAction(Action(200));
        Ticks(creature, 1);
        if (session)
            EXPECT_EQ(creature.m_toBase, (std::vector<int16_t>{200})) << "the step stops at the travel";
        else
            EXPECT_EQ(creature.m_toBase, (std::vector<int16_t>{200, 110, 200}));

        // Nor does a lying creature step it: only instant actions run then.
        CTracedSprite& lying = Traced();
        lying.m_answers = {{110, -1}};
        lying.m_intercepted = {110};
        lying.SetCurrentAction(Action(110));
        // The flag is written into the active stats and StepAction is then called directly, so
        // that this one step is watched without the rest of the tick around it.
        lying.GetActiveStats().m_dwStateFlags = 0x1;
        // In a session the step returns 0 without asking the executor, and outside one it hands on
        // the executor's -1.
        EXPECT_EQ(lying.StepAction(false), session ? 0 : -1);
        EXPECT_EQ(lying.m_toBase.size(), session ? 0u : 1u);
        lying.SetCurrentAction(Action(110));
        lying.RunInstantActions(false);
        // The record of executed actions is not cleared between the two calls. Outside a session
        // the 2 is therefore one from StepAction and one from RunInstantActions.
        EXPECT_EQ(lying.m_toBase.size(), session ? 0u : 2u);
        lying.SetCurrentAction(Action(6));
        EXPECT_EQ(lying.StepAction(false), 0) << "not instant";
        EXPECT_EQ(lying.GetCurrentAction().m_actionID, 6);
    }
    Network().m_bSessionActive = 0;
    Router().DeleteQueuedMessages();
}

TEST_F(TickStepTest, ARepeatedCastCastsOnceMoreThenClearsTheRecordBit) {
    struct Case {
        const char* what;
        int16_t id;
        const char* spell;
        uint32_t blockState;
        int16_t answer;
        std::vector<int16_t> toBase;
    };
    // Only an action that has finished with -1 is repeated, and only with the state bit set. The
    // expected list holds the first cast and, where there is one, the id under which it is
    // repeated: 31 becomes 113, 95 becomes 114, and 191 stays 191.
    const Case cases[] = {
        {"31 again as 113", 31, "SPWI112", kRepeatedCast, -1, {31, 113}},
        {"95 again as 114", 95, "SPWI112", kRepeatedCast, -1, {95, 114}},
        {"191 again as itself", 191, "SPWI112", kRepeatedCast, -1, {191, 191}},
        {"not the excepted spell", 31, "SPWI504", kRepeatedCast, -1, {31}},
        {"not while it runs", 31, "SPWI112", kRepeatedCast, 0, {31}},
        {"not without the state", 31, "SPWI112", 0, -1, {31}},
        {"not other actions", 300, "SPWI112", kRepeatedCast, -1, {300}},
    };
    for (const Case& c : cases) {
        CTracedSprite& creature = Traced();
        creature.m_answers = {{c.id, c.answer}, {113, -1}, {114, -1}};
        creature.m_intercepted = {31, 95, 191, 113, 114};
        // The first cast is filled with non-zero numbers and a second text. Had the repeat simply
        // copied the action, the checks for zeros and an empty second text further down would
        // fail.
        CScriptAction cast = Action(c.id, 2112, 7);
        cast.m_parameter3 = 8;
        cast.m_text1 = c.spell;
        cast.m_text2 = "SECOND";
        creature.SetCurrentAction(cast);
        // The bit in the active stats asks for the repeat, while the same bit in the stored record
        // tells that the repeat is already under way. Here the record bit starts clear, so the
        // first finished cast may be repeated.
        creature.GetActiveStats().m_dwStateFlags = c.blockState;
        // A count of 9 stands for a cast well under way. It must be back at 0 after the repeat, or
        // the second cast would begin with the ticks of the first.
        creature.m_nCastingTick = 9;
        creature.m_bCastingStarted = 1;
        creature.StepAction(true);
        EXPECT_EQ(creature.m_toBase, c.toBase) << c.what;
        EXPECT_EQ(creature.m_storedStats.m_nStateFlags & kRepeatedCast, 0u) << c.what << ": the record bit ends clear";
        if (c.toBase.size() == 2) {
            const CScriptAction& again = creature.m_baseActions[1];
            // The repeat does not take over the first cast's number. Its first parameter is the
            // caster level worked out for the named spell.
            EXPECT_EQ(again.m_parameter1, creature.GetCasterLevel(CSpellFileRef(CResourceName(c.spell)))) << c.what;
            EXPECT_EQ(again.m_parameter2, 0);
            EXPECT_EQ(again.m_parameter3, 0);
            EXPECT_TRUE(again.m_text2.IsEmpty());
            EXPECT_TRUE(again.m_text1 == c.spell);
            EXPECT_EQ(creature.m_nCastingTick, 0) << "the repeat's cast counts afresh";
        }
    }
    // A record bit already set only clears.
    CTracedSprite& creature = Traced();
    creature.m_answers = {{31, -1}};
    creature.m_intercepted = {31};
    CScriptAction cast = Action(31);
    cast.m_text1 = "SPWI112";
    creature.SetCurrentAction(cast);
    // With the bit set in both places the finished cast counts as the repeat itself: 31 reaches
    // the executor once and the record bit is cleared. Without this guard a cast could go on
    // repeating itself.
    creature.GetActiveStats().m_dwStateFlags = kRepeatedCast;
    creature.m_storedStats.m_nStateFlags = kRepeatedCast;
    creature.StepAction(true);
    EXPECT_EQ(creature.m_toBase, (std::vector<int16_t>{31}));
    EXPECT_EQ(creature.m_storedStats.m_nStateFlags & kRepeatedCast, 0u);
    Router().DeleteQueuedMessages();
}

// Once action 0 counts as instant, a loop that runs on while the current action is instant would
// take the empty action from an empty queue for ever. The small bounds on m_nIdleTicks show that
// the loop leaves after an idle step.
TEST_F(TickStepTest, AnInstantListThatNamesTheEmptyActionDoesNotSpin) {
    SetInstantList("INSTANT\n0 NoAction\n110 Travel\n200 Quick\n");
    CTracedSprite& creature = Traced();
    creature.m_answers = {{200, -1}};
    creature.m_intercepted = {200};
    creature.SetCurrentAction(Action(200));
    Ticks(creature, 1);
    EXPECT_EQ(creature.GetCurrentAction().m_actionID, 0);
    EXPECT_LE(creature.m_nIdleTicks, 1);
    creature.RunInstantActions(false);
    EXPECT_LE(creature.m_nIdleTicks, 2);
    // With a queue the empty action hands over within the tick.
    creature.AddAction(Action(200));
    creature.AddAction(Action(6));
    // The empty action gives way to 200, which finishes, and then to 6. As 6 is not in the list
    // the loop ends there and 6 stays current.
    creature.RunInstantActions(false);
    EXPECT_EQ(creature.GetCurrentAction().m_actionID, 6);
}

TEST_F(TickStepTest, TheCastingAndAttackRoundTicksCountToTheRoundLength) {
    Game().m_options.m_nRoundLength = 5;
    CTracedSprite& creature = Traced();
    creature.SetCurrentAction(Action(6));
    creature.m_nCastingTick = 0;
    // The two counters rest at different values. The casting tick rests at -1, but for the attack
    // round -1 is a start that counts on to 0, and its rest is -2. With a length of 5 both go to
    // rest in the step that would have made them 5.
    creature.m_nAttackRoundTick = -1;
    std::vector<int> casting, round;
    for (int i = 0; i < 7; ++i) {
        creature.StepAction(false);
        casting.push_back(creature.m_nCastingTick);
        round.push_back(creature.m_nAttackRoundTick);
    }
    EXPECT_EQ(casting, (std::vector<int>{1, 2, 3, 4, -1, -1, -1}));
    EXPECT_EQ(round, (std::vector<int>{0, 1, 2, 3, 4, -2, -2}));

    // A started cast holds its tick; a slowed caster counts on the frames of its parity.
    creature.m_nCastingTick = 4;
    creature.m_bCastingStarted = 1;
    creature.StepAction(false);
    EXPECT_EQ(creature.m_nCastingTick, 5);
    creature.m_nCastingTick = 1;
    creature.GetActiveStats().m_dwStateFlags = kSlowed;
    // The frame counter is first given the parity opposite to the id, which leaves the count at 1,
    // and then the id's own parity, which moves it to 2. A slowed caster thus counts on every
    // other frame.
    g_pHollin->m_nFrameCounter = (creature.m_id + 1) & 1;
    creature.StepAction(false);
    EXPECT_EQ(creature.m_nCastingTick, 1);
    g_pHollin->m_nFrameCounter = creature.m_id & 1;
    creature.StepAction(false);
    EXPECT_EQ(creature.m_nCastingTick, 2);
    Router().DeleteQueuedMessages();
}

// The step is run without the Ticks helper, because the queued messages have to be carried out
// here. The countdown and the missing action step are checked right after the step; the facing,
// the sequence and the path only once the queue has run.
TEST_F(TickStepTest, AHeldCreatureStandsFacesItsObjectAndCountsDown) {
    CTracedSprite& creature = Traced();
    CGameSprite& object = Creature(100, 300, 255);  // straight below: facing 0
    creature.m_answers = {{300, 1}};
    creature.SetCurrentAction(Action(300));
    creature.m_nFacing = 8;
    creature.m_sequence = 10;
    creature.m_nHoldCountdown = 3;
    creature.m_nHoldObjectId = object.m_id;
    // A path of a single step is enough to show that the creature is stopped: the path must be
    // gone afterwards.
    creature.m_pathSteps.reset(new uint32_t[1]{0});
    creature.ProcessScripts();
    EXPECT_EQ(creature.m_nHoldCountdown, 2);
    EXPECT_TRUE(creature.m_toBase.empty()) << "no action step while held";
    Router().ProcessMessages();
    EXPECT_EQ(creature.m_nWantedFacing, 0);
    EXPECT_EQ(creature.m_sequence, 7) << "the stop ends the walk";
    EXPECT_FALSE(creature.HasPath());

    // An attack wakes it.
    creature.AddTrigger(CScriptTrigger(2, 0));
    // The countdown stands at 2, so an ordinary tick would leave 1. The 0 shows that the attack
    // ends the hold at once.
    creature.ProcessScripts();
    EXPECT_EQ(creature.m_nHoldCountdown, 0);
    Router().DeleteQueuedMessages();
}

TEST_F(TickStepTest, WhileTheClockStandsOnlyInstantActionsAndOrdersMove) {
    // With the world timer stopped the script clock stands still too, and the running action 300
    // is not stepped in three ticks although it would answer.
    Game().m_worldTimer.m_bActive = 0;
    CTracedSprite& creature = Traced();
    creature.m_answers = {{200, -1}, {300, 1}};
    creature.m_intercepted = {200};
    creature.SetCurrentAction(Action(300));
    creature.AddAction(Walk(23, 70, 80));
    Ticks(creature, 3);
    EXPECT_TRUE(creature.m_toBase.empty());
    EXPECT_EQ(creature.m_scriptTick, 0u);
    EXPECT_EQ(creature.m_orderDestination[0], -1) << "the current action's marker";

    // A pending order: the queue's head draws the marker, then takes over.
    creature.m_interruptPending = 1;
    creature.m_nOrderCountdown = 75;
    Ticks(creature, 1);
    EXPECT_EQ(creature.GetCurrentAction().m_actionID, 23);
    EXPECT_EQ(creature.m_orderDestination[0], 70);
    EXPECT_EQ(creature.m_interruptPending, 0);

    creature.SetCurrentAction(Action(200));
    Ticks(creature, 1);
    EXPECT_EQ(creature.m_toBase, (std::vector<int16_t>{200})) << "one instant step";
}

TEST_F(TickStepTest, AnOrderWaitsWhileRecordFlagBit31HoldsIt) {
    CTracedSprite& creature = Traced();
    // The answer 0 keeps the walk current once it has taken over, so the last check still finds
    // 23.
    creature.m_answers = {{300, 1}, {23, 0}};
    creature.SetCurrentAction(Action(300));
    creature.AddAction(Walk(23, 70, 80));
    creature.m_interruptPending = 1;
    creature.m_storedStats.m_nFlags |= CGameSprite::kFlagOrderPending;
    creature.ProcessScripts();
    EXPECT_EQ(creature.GetCurrentAction().m_actionID, 300);
    EXPECT_NE(creature.m_storedStats.m_nFlags & CGameSprite::kFlagOrderPending, 0u);
    // Bit 31 lapses once the player's order countdown runs.
    creature.m_nOrderCountdown = 10;
    creature.ProcessScripts();
    EXPECT_EQ(creature.m_storedStats.m_nFlags & CGameSprite::kFlagOrderPending, 0u);
    EXPECT_EQ(creature.GetCurrentAction().m_actionID, 23);
    Router().DeleteQueuedMessages();
}

TEST_F(TickStepTest, HitPointsOverAPartyMembersHead) {
    CTracedSprite& creature = Traced();
    creature.SetStoredHitPoints(7);
    creature.GetActiveStats().m_nMaxHitPoints = 20;
    // The list is searched anew at each call and only texts of this owner and of kind 4 are kept.
    // Comparing whole lists also proves that a renewed text replaces the old one and does not
    // stand beside it.
    auto texts = [&]() {
        std::vector<std::string> out;
        for (CPointerList::Position p = m_area->m_lOverheadTexts.GetHeadPosition(); p != nullptr;) {
            auto* t = static_cast<COverheadText*>(m_area->m_lOverheadTexts.GetNext(p));
            if (t->GetOwnerId() == creature.m_id && t->GetKind() == 4) out.push_back(t->m_text.c_str());
        }
        return out;
    };
    creature.ShowHitPointsText(true, 75, 75);
    EXPECT_TRUE(texts().empty()) << "not a party member";
    Game().m_aPortraitIds[0] = creature.m_id;
    creature.ShowHitPointsText(false, 75, 75);
    EXPECT_TRUE(texts().empty()) << "the option is off";
    // The first argument shows the text even with the option off. Later calls pass false and rely
    // on the option.
    creature.ShowHitPointsText(true, 75, 75);
    EXPECT_EQ(texts(), (std::vector<std::string>{"7/20"}));
    Game().m_options.m_bHPOverHead = 1;
    creature.SetStoredHitPoints(5);
    creature.ShowHitPointsText(false, 75, 75);
    EXPECT_EQ(texts(), (std::vector<std::string>{"5/20"})) << "the one text renewed";
    creature.GetActiveStats().m_dwStateBits[1] |= 1u << 3;
    creature.ShowHitPointsText(false, 75, 75);
    EXPECT_EQ(texts(), (std::vector<std::string>{"?/?"}));
    // The state bit is cleared before the record flag is set, so that the flag alone has to hide
    // the numbers. Without it the text would read 5/20 again.
    creature.GetActiveStats().m_dwStateBits[1] = 0;
    creature.m_storedStats.m_nFlags |= 0x1000;
    creature.ShowHitPointsText(false, 75, 75);
    EXPECT_EQ(texts(), (std::vector<std::string>{"?/?"}));
    creature.m_storedStats.m_nFlags = 0;
    creature.m_bActive = 0;
    creature.SetStoredHitPoints(4);
    creature.ShowHitPointsText(true, 75, 75);
    EXPECT_EQ(texts(), (std::vector<std::string>{"?/?"})) << "not present: unchanged";
    Game().m_aPortraitIds[0] = -1;
}

TEST_F(TickStepTest, OnScreenMeansInTheVisibleAreaAndInsideTheView) {
    CTracedSprite& creature = Traced(100, 100);
    EXPECT_FALSE(creature.IsOnScreen()) << "a view of no size";
    ShowArea();
    EXPECT_TRUE(creature.IsOnScreen());
    m_area->m_cViewport.m_ptViewPosition = CPosition{200, 0};
    EXPECT_FALSE(creature.IsOnScreen()) << "scrolled away";
    m_area->m_cViewport.m_ptViewPosition = CPosition{0, 0};
    m_area->m_cViewport.m_fZoom = 2.0f;
    // At zoom 2 a view of 640 x 480 takes in 1280 x 960 of the world, which holds the point (1200,
    // 900). At zoom 1 the same point lies outside.
    creature.m_pos = CPosition{1200, 900};
    EXPECT_TRUE(creature.IsOnScreen()) << "zoomed out the view takes in twice as much";
    m_area->m_cViewport.m_fZoom = 1.0f;
    EXPECT_FALSE(creature.IsOnScreen());
    creature.m_pos = CPosition{100, 100};
    Game().m_nVisibleArea = 1;
    EXPECT_FALSE(creature.IsOnScreen()) << "another area is visible";
    Game().m_nVisibleArea = 0;
}

TEST_F(TickStepTest, APartyMembersHoldMessageOfEveryTick) {
    CTracedSprite& creature = Traced();
    Game().m_aPortraitIds[0] = creature.m_id;
    creature.m_nHoldCountdown = 1;
    creature.m_bTalkable = 0;  // counted, not standing still
    Game().m_nInterfaceState = CGameSprite::kModeStore;
    creature.ProcessScripts();
    Router().ProcessMessages();
    EXPECT_EQ(creature.m_nHoldCountdown, 150);
    EXPECT_EQ(creature.m_nHoldObjectId, -1);
    // The step alone would count the hold down from 150. It reads 150 again because this tick's
    // message renews it, so the creature stays held for as long as the store is open.
    creature.ProcessScripts();
    Router().ProcessMessages();
    EXPECT_EQ(creature.m_nHoldCountdown, 150) << "held at 2 and more";
    // Once the store is closed a single tick and its messages bring the hold from 150 to 0, so the
    // member does not wait for the countdown to run out.
    Game().m_nInterfaceState = -1;
    creature.ProcessScripts();
    Router().ProcessMessages();
    EXPECT_EQ(creature.m_nHoldCountdown, 0);
    Game().m_aPortraitIds[0] = -1;
}

TEST_F(TickStepTest, TheOrderCountdownsStopAtTheirLowestValue) {
    CTracedSprite& creature = Traced();
    creature.m_bActiveInArea = 0;
    // The first tick reaches -32768, the lowest 16-bit value, and the next two must stay there.
    // One step further would wrap round to 32767.
    creature.m_nOrderCountdown = -32767;
    Ticks(creature, 3);
    EXPECT_EQ(creature.m_nOrderCountdown, -32768) << "never back up to a value that reads as a fresh order";
    EXPECT_EQ(creature.m_scriptTick, 3u) << "the clock runs for an inactive creature";
}

// A creature stunned for a while (opcode 271's arrival marks, 45 ticks of absolute time) is
// inactive; its step still refreshes it, so that the marks run out and it acts again.
TEST_F(TickStepTest, AnInactiveCreatureStillRefreshesAndIsReleasedWhenItsHoldEnds) {
    CTracedSprite& creature = Traced();
    CTimerWorld& clock = Game().m_worldTimer;
    CEffectBlock record;
    InitEffectRecord(record, 271);
    record.m_nTiming = uint16_t(CActiveEffect::kTimingAbsolute);
    // With absolute timing the duration is the game time at which the effect ends, so the present
    // time is added to the 45 ticks.
    record.m_nDuration = int32_t(clock.m_gameTime + 45);
    record.m_nParam2 = 1;
    creature.AddEffect(CActiveEffect::Create(record, creature.m_pos, creature.m_id, creature.m_pos, -1),
                       CGameSprite::kTimedEffects, 1, 1);
    Ticks(creature, 2);
    ASSERT_EQ(creature.m_bActiveMarker, 0) << "the stun did not hold it";
    EXPECT_EQ(creature.m_bActive, 1) << "held where it stands, still on the map";
    for (int tick = 0; tick < 80; ++tick) {
        // Ticks does not move the game time, so the test advances it by one before each step.
        // Eighty ticks run well past the end at 45.
        ++clock.m_gameTime;
        Ticks(creature, 1);
    }
    EXPECT_EQ(creature.GetActiveStats().GetStat(70), 0);
    EXPECT_EQ(creature.m_bActiveMarker, 1) << "held for good";
}

}  // namespace
