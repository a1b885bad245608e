// Panic, the involuntary states, happiness, the state checks and the per-tick adjustments over
// creatures standing in a real area of a real game, with the engine generator seeded so that each
// roll is known beforehand.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/app/engine_mode.h"
#include "core/types/random.h"
#include "creature/state/state_fixture.h"
#include "effects/active_effect.h"
#include "effects/effect_block.h"
#include "game/vel_game.h"
#include "messages/creature/message_action_queue.h"
#include "messages/creature/message_creature_state.h"
#include "messages/message_router.h"
#include "rules/creature_stats.h"
#include "rules/rule_book.h"
#include "screens/world/screen_world.h"

namespace {

using test::CTracedSprite;

// Looked for in both the stored state flags and the active ones, because a panic has to start and
// end in the two places alike.
constexpr uint32_t kPanicBit = 0x4;

// The engine generator's first value after a seed, worked out apart from it.
uint32_t FirstRoll(uint32_t seed) {
    // The multiplication wraps modulo 2^32 as unsigned arithmetic does, and bits 16 to 30 of the
    // new state are the value, so results run from 0 to 32767. Seed 1 gives the state 2745024,
    // whose upper part is 41.
    const uint32_t state = seed * 214013u + 2531011u;
    return (state >> 16) & 0x7FFF;
}

// The first seed from `from` on whose first value, scaled to `range`, is `wanted`.
uint32_t SeedScalingTo(int32_t range, int32_t wanted, uint32_t from = 1) {
    // The loop has no upper bound, so `wanted` must lie from 0 to range - 1 or the search never
    // ends. The product is formed in 64 bits so that a large range cannot overflow it. For range 6
    // and wanted 0, seed 1 is taken at once: 41 * 6 >> 15 is 0.
    for (uint32_t seed = from;; ++seed)
        if (int32_t((int64_t(FirstRoll(seed)) * range) >> 15) == wanted) return seed;
}

// Both ends are inclusive. Rolls rise by about three per seed from 41 on, so the search stops at
// the low end of a band: the bands 0-9, 10-89 and 90-99 are tried at 0, 10 and 90.
uint32_t SeedScalingBetween(int32_t range, int32_t low, int32_t high) {
    for (uint32_t seed = 1;; ++seed) {
        const int32_t r = int32_t((int64_t(FirstRoll(seed)) * range) >> 15);
        if (r >= low && r <= high) return seed;
    }
}

// Keeps the effects handed to AddEffect as records instead of applying them.
class CEffectKeeper : public CTracedSprite {
public:
    // The keeper takes ownership: the record is copied out first and the effect then deleted, so a
    // caller must not touch it afterwards. The three arguments are packed as decimal digits, list
    // 1, check 1 and refresh 1 becoming 111.
    void AddEffect(CActiveEffect* effect, int list, int checkMode, int refresh) override {
        m_added.push_back(effect->MakeEffectRecord());
        m_addedAs.push_back(list * 100 + checkMode * 10 + refresh);
        delete effect;
    }
    std::vector<CEffectBlock> m_added;
    std::vector<int> m_addedAs;
};

class MoraleTest : public test::StateTest {
protected:
    // An empty queue answers -1, which stays distinct from action 0, since 0 is an action that
    // really is forced in several tests below.
    int16_t Front(const CGameSprite& c) const { return c.m_actionQueue.empty() ? -1 : c.m_actionQueue.front().m_actionID; }
};

// ---- panic ----

TEST_F(MoraleTest, EachPanicRollForcesItsActionFeedbackAndStateAndARunningPanicIsNeverRestarted) {
    struct SCase {
        int low, high;
        int16_t action;
        int32_t parameter;
        int feedback;
        bool panicBit, enemyInSight;
    } const cases[] = {
        {0, 9, 24, 0, 18, true, false},
        {10, 89, 354, 0x7FFFFFFF, 19, true, false},
        {90, 99, 124, 0x7FFFFFFF, 20, false, true},
    };
    for (const SCase& k : cases) {
        CTracedSprite& c = Traced();
        // This action is queued beforehand so that the size of 1 checked after the panic proves
        // that the old queue was thrown away and not merely added to.
        c.m_actionQueue.push_back(Action(5));
        EngineSeed(SeedScalingBetween(100, k.low, k.high));
        c.StartPanic();
        const std::string what = "roll " + std::to_string(k.low) + "-" + std::to_string(k.high);
        ASSERT_EQ(c.m_actionQueue.size(), 1u) << what;
        EXPECT_EQ(Front(c), k.action) << what;
        EXPECT_EQ(c.m_actionQueue.front().m_parameter1, k.parameter) << what;
        EXPECT_EQ(c.m_nLastFeedback, k.feedback) << what;
        // The bit goes with the first two outcomes. The third, action 124, leaves it clear and
        // marks an enemy as in sight instead, so the bit alone does not tell whether morale has
        // failed; m_bMoraleFailure does.
        EXPECT_EQ((c.m_storedStats.m_nStateFlags & kPanicBit) != 0, k.panicBit) << what;
        EXPECT_EQ(c.m_bEnemyInSight != 0, k.enemyInSight) << what;
        EXPECT_EQ(c.m_interruptPending, 1) << what;
        EXPECT_EQ(c.m_bMoraleFailure, 1) << what;

        // Broken already: a second failed check changes nothing.
        c.m_actionQueue.clear();
        // Queue and interrupt are reset so that anything the second call did would show. The
        // request counter still reaches 2, as it counts the calls and not the panics begun.
        c.m_interruptPending = 0;
        c.StartPanic();
        EXPECT_TRUE(c.m_actionQueue.empty()) << what;
        EXPECT_EQ(c.m_interruptPending, 0) << what;
        EXPECT_EQ(c.m_nPanicRequests, 2u) << what;
    }
}

TEST_F(MoraleTest, TheEndOfAPanicStopsTheCreatureClearsTheBitAndLeavesItWithTheNextQueuedAction) {
    CTracedSprite& c = Traced();
    EngineSeed(SeedScalingBetween(100, 10, 89));
    c.StartPanic();
    // The bit is put into the active stats by hand, so that the check below that EndPanic clears
    // it there cannot pass just because it was never set.
    c.GetActiveStats().m_dwStateFlags |= kPanicBit;
    c.SetCurrentAction(Action(354, 0x7FFFFFFF));
    c.EndPanic();
    EXPECT_EQ(c.m_bMoraleFailure, 0);
    EXPECT_EQ(c.m_currentAction.m_actionID, 0) << "the queue was cleared, so the next action is the empty one";
    EXPECT_EQ(c.m_storedStats.m_nStateFlags & kPanicBit, 0u);
    EXPECT_EQ(c.GetActiveStats().m_dwStateFlags & kPanicBit, 0u);
    int stops = 0;
    for (int i = 0; i < Router().GetQueuedCount(); ++i)
        if (dynamic_cast<const CMessageStopAction*>(Router().GetQueued(i)) != nullptr) ++stops;
    EXPECT_EQ(stops, 1);
    // Not broken: nothing.
    c.SetCurrentAction(Action(5));
    c.EndPanic();
    EXPECT_EQ(c.m_currentAction.m_actionID, 5);
}

TEST_F(MoraleTest, AFailedMoraleCheckInTheStepStartsThePanic) {
    CTracedSprite& c = Traced();
    c.m_storedStats.m_nMorale = 5;
    c.m_storedStats.m_nMoraleBreak = 8;
    c.m_storedStats.m_nMoraleRecoveryTime = 1000;
    c.m_bEffectsChanged = 1;
    c.RefreshState();
    // Morale 5 stands below the break value 8. Asserting the failed check first separates a wrong
    // setup from a script step that does not act on it.
    ASSERT_FALSE(c.CheckMorale());
    c.ProcessScripts(false);
    EXPECT_EQ(c.m_bMoraleFailure, 1);
    EXPECT_GE(c.m_nPanicRequests, 1u);
}

// ---- involuntary behaviour ----

TEST_F(MoraleTest, InvoluntaryStatesForceTheirActionsOnlyWhenTheCreatureIsNotAlreadyDoingThem) {
    // `forced` and `answer` are independent: a creature already doing what its state demands has
    // nothing forced but still answers 1, meaning that it is not its own master. For the charmed
    // rows the live and the stored allegiance decide together: 255 over 2 attacks, 254 over 2
    // stands, 255 over 200 is left alone.
    struct SCase {
        const char* what;
        uint32_t state;
        uint8_t liveEA, initialEA;
        int16_t current;
        int16_t forced;  // -1: nothing forced
        int answer;
    } const cases[] = {
        {"berserk, already attacking", 0x2, 128, 128, 3, -1, 1},
        {"berserk, walking", 0x2, 128, 128, 5, 124, 1},
        {"helpless", 0x100000, 128, 128, 5, 0, 1},
        {"helpless, standing", 0x100000, 128, 128, 0, -1, 1},
        {"charmed member turned hostile", 0x2000, 255, 2, 5, 134, 1},
        {"charmed member held still", 0x2000, 254, 2, 5, 0, 1},
        {"charmed creature of the other side", 0x2000, 255, 200, 5, -1, 0},
        {"free", 0, 128, 128, 5, -1, 0},
    };
    for (const SCase& k : cases) {
        CTracedSprite& c = Traced();
        c.SetState(k.state);
        c.m_bEnemyInSight = 1;
        c.m_objectSpecifier.m_EA = k.liveEA;
        c.m_storedSpecifier.m_EA = k.initialEA;
        c.SetCurrentAction(Action(k.current));
        c.m_interruptPending = 0;
        EXPECT_EQ(c.UpdateInvoluntaryActions(), k.answer) << k.what;
        EXPECT_EQ(Front(c), k.forced) << k.what;
        EXPECT_EQ(c.m_interruptPending, k.forced == -1 ? 0 : 1) << k.what;
        EXPECT_EQ(c.m_bInvoluntaryControl, k.answer) << k.what;
        if (k.forced == 134) {
            const CScriptAction& attack = c.m_actionQueue.front();
            EXPECT_EQ(attack.m_targetSpecifier.m_EA, 30) << k.what;
            EXPECT_EQ(attack.m_parameter1, 10) << k.what;
            EXPECT_EQ(attack.m_point.x, -1) << k.what;
            // Once it attacks the party's side it is left at it.
            c.SetCurrentAction(attack);
            // The attack is now the current action, so the queue has to be emptied for the next
            // call to show whether it would be forced a second time.
            c.m_actionQueue.clear();
            EXPECT_EQ(c.UpdateInvoluntaryActions(), 1);
            EXPECT_TRUE(c.m_actionQueue.empty()) << k.what;
        }
    }
}

TEST_F(MoraleTest, TheEndOfInvoluntaryControlStopsTheCreatureOnce) {
    CTracedSprite& c = Traced();
    c.SetState(0x100000);
    c.SetCurrentAction(Action(5));
    ASSERT_EQ(c.UpdateInvoluntaryActions(), 1);
    c.SetState(0);
    c.SetCurrentAction(Action(5));
    // The first call queued action 0 for the helpless state. Without this clearing, the 0 found
    // below could be that one and not the stop which ends the control.
    c.m_actionQueue.clear();
    // The state is already gone, yet the answer is 1 once more, because this call still acts for
    // the creature: it queues the stop and drops m_bInvoluntaryControl. The call after it finds
    // the flag clear and answers 0.
    EXPECT_EQ(c.UpdateInvoluntaryActions(), 1);
    EXPECT_EQ(Front(c), 0);
    EXPECT_EQ(c.m_bInvoluntaryControl, 0);
    c.m_actionQueue.clear();
    EXPECT_EQ(c.UpdateInvoluntaryActions(), 0);
    EXPECT_TRUE(c.m_actionQueue.empty());
}

TEST_F(MoraleTest, ConfusionInModeThreeThatRollsZeroEndsUnderAWanderingEffectOfTheConfusionsDuration) {
    g_nEngineMode = 3;
    CEffectKeeper& c = Place(std::make_unique<CEffectKeeper>(), 100, 100);
    c.m_objectSpecifier.m_EA = c.m_storedSpecifier.m_EA = 128;
    c.SetState(0x80000000u);
    // Two confusions of different length show which one counts: 450, the first in the list, must
    // survive and lend its duration to the new effect, while the one of 30 must go.
    c.m_timedEffects.AddTail(Effect(128, 0, 450));
    c.m_timedEffects.AddTail(Effect(128, 0, 30));
    // Off its choosing tick the creature keeps what it does.
    c.m_scriptTick2 = uint32_t(c.m_id % 75) + 1;
    c.SetCurrentAction(Action(5));
    EXPECT_EQ(c.UpdateInvoluntaryActions(), 1);
    EXPECT_TRUE(c.m_actionQueue.empty());

    // Adding 75 keeps the remainder equal to that of the id, which makes this a choosing tick. For
    // an id of 80 the remainder is 5, so tick 6 above was off and tick 80 here is on.
    c.m_scriptTick2 = uint32_t(c.m_id % 75) + 75;
    EngineSeed(SeedScalingTo(10, 0));
    EXPECT_EQ(c.UpdateInvoluntaryActions(), 1);
    EXPECT_EQ(Front(c), 85);
    EXPECT_EQ(c.m_actionQueue.front().m_parameter1, 0x7FFFFFFF);
    EXPECT_EQ(c.GetActiveStats().m_dwStateFlags & 0x80000000u, 0u);
    EXPECT_EQ(c.m_storedStats.m_nStateFlags & 0x80000000u, 0u);
    int confusions = 0;
    for (const CActiveEffect* e : c.m_timedEffects.GetEffects())
        if (e->m_body.m_nOpcode == 128) {
            ++confusions;
            EXPECT_EQ(e->m_body.m_nDuration, 450) << "the first confusion stays";
        }
    EXPECT_EQ(confusions, 1);
    ASSERT_EQ(c.m_added.size(), 1u);
    EXPECT_EQ(c.m_added[0].m_nOpcode, 110);
    EXPECT_EQ(c.m_added[0].m_nParam2, 8);
    EXPECT_EQ(c.m_added[0].m_nTiming, 0);
    EXPECT_EQ(c.m_added[0].m_nDuration, 450);
    EXPECT_EQ(c.m_addedAs[0], 111) << "timed list, checked, refreshed";
}

TEST_F(MoraleTest, ConfusionOutsideModeThreeRunsStandsOrAttacksByItsRoll) {
    struct SCase {
        // The pairs are the edges of three bands of the roll from 0 to 9: 0 to 2 gives action 354,
        // 3 to 5 gives 0, and 6 to 9 gives 94.
        int r;
        int16_t action;
    } const cases[] = {{0, 354}, {2, 354}, {3, 0}, {5, 0}, {6, 94}, {9, 94}};
    for (const SCase& k : cases) {
        CTracedSprite& c = Traced();
        c.SetState(0x80000000u);
        // Outside mode three the tick is matched to the id by 51 and not by 75. An id of 100 gives
        // tick 49.
        c.m_scriptTick2 = uint32_t(c.m_id) % 51;
        c.SetCurrentAction(Action(5));
        EngineSeed(SeedScalingTo(10, k.r));
        EXPECT_EQ(c.UpdateInvoluntaryActions(), 1) << k.r;
        EXPECT_EQ(Front(c), k.action) << "roll " << k.r;
    }
}

TEST_F(MoraleTest, ASleeperIsToldToLieDownAndAnAwakeCreatureOnTheBackLayerToStand) {
    // Returns the sequences asked of one creature in queue order. Messages for others are passed
    // over, since the router holds those of every creature in the area.
    const auto sequences = [this](int32_t id) {
        std::vector<int> asked;
        for (int i = 0; i < Router().GetQueuedCount(); ++i)
            if (const auto* m = dynamic_cast<const CMessageSetSequence*>(Router().GetQueued(i)); m && m->m_targetId == id)
                asked.push_back(m->m_nSequence);
        return asked;
    };
    CTracedSprite& sleeper = Traced();
    sleeper.SetState(0x1);
    sleeper.m_sequence = 7;
    sleeper.UpdateLyingDown();
    EXPECT_EQ(sequences(sleeper.m_id), std::vector<int>{16});
    // Queued messages stay until deleted, so the first request for sequence 16 would otherwise be
    // counted again in the check that a lying sleeper gets none.
    Router().DeleteQueuedMessages();
    sleeper.m_sequence = 16;
    sleeper.UpdateLyingDown();
    EXPECT_TRUE(sequences(sleeper.m_id).empty()) << "lying already";

    g_nEngineMode = 3;
    CTracedSprite& waking = Place(std::make_unique<CTracedSprite>(), 200, 100, 1);
    ASSERT_EQ(waking.GetDrawLayer(), 1);
    waking.UpdateLyingDown();
    EXPECT_EQ(sequences(waking.m_id), std::vector<int>{1});
    EXPECT_EQ(waking.GetActiveStats().m_dwStateFlags & 0x1, 0u) << "held only while it moves";
}

// ---- happiness ----

class HappinessTest : public MoraleTest {
protected:
    // The base setup comes first because Game() is needed for the rule book. The game owns the
    // book and the active pointer merely refers to it. The leader takes slot 0, leaving slot 1 to
    // the creature under test.
    void SetUp() override {
        MoraleTest::SetUp();
        dimmInit();
        Game().m_ruleTables = std::make_unique<CRuleBook>(&Game());
        SetActiveRuleBook(Game().m_ruleTables.get());
        CTracedSprite& leader = Traced(50, 50);
        MakeMember(leader, 0);
        m_leader = &leader;
    }
    // Slot 1 is used on each call, so a test that calls this in a loop has to free the slot in
    // both id arrays before the next round.
    CTracedSprite& Member(int16_t happiness, int16_t previous, bool changed) {
        CTracedSprite& c = Traced();
        c.m_objectSpecifier.m_EA = c.m_storedSpecifier.m_EA = 2;
        c.m_savedFields.m_nHappiness = happiness;
        c.m_nPreviousHappiness = previous;
        c.m_bHappinessChanged = changed ? 1 : 0;
        MakeMember(c, 1);
        return c;
    }
    std::vector<CScreenWorld::CReaction>& Reactions() { return m_app->m_pEngineWorld->m_reactions; }
    CTracedSprite* m_leader = nullptr;
};

TEST_F(HappinessTest, ADropToTheBreakingPointLeavesTheParty_ButNotInTheExpansionNorUnderOpcode360NorTheLeader) {
    struct SCase {
        const char* what;
        bool expansion, marker, leader;
        int group;  // -1 nothing queued
        bool leaves;
    } const cases[] = {
        {"outside the expansion", false, false, false, 6, true},
        {"in the expansion", true, false, false, 5, false},
        {"with an opcode-360 effect", false, true, false, 5, false},
        {"the leader", false, false, true, -1, false},
    };
    for (const SCase& k : cases) {
        Reactions().clear();
        Game().m_bExpansionActive = k.expansion ? 1 : 0;
        CTracedSprite& c = k.leader ? *m_leader : Member(-300, -200, true);
        if (k.leader) {
            c.m_savedFields.m_nHappiness = -300;
            c.m_nPreviousHappiness = -200;
            c.m_bHappinessChanged = 1;
        }
        if (k.marker) c.m_timedEffects.AddTail(Effect(360, 1, 0));
        // c = 0 with the change's one chance in six; the delay and the coin come after.
        EngineSeed(SeedScalingTo(6, 0));
        c.CheckHappiness();
        EXPECT_EQ(c.m_bHappinessChanged, k.leader ? 1 : 0) << k.what << ": the leader is not looked at";
        if (k.group == -1) {
            EXPECT_TRUE(Reactions().empty()) << k.what;
            continue;
        }
        ASSERT_EQ(Reactions().size(), 1u) << k.what;
        const CScreenWorld::CReaction& r = Reactions().front();
        EXPECT_EQ(r.m_nCreatureId, c.m_id) << k.what;
        EXPECT_EQ(r.m_nTrigger, k.leaves ? 92 : 0) << k.what;
        // A portrait slot of -1 means that the creature is no longer in the party. The reaction's
        // trigger, 92 against 0, must agree with that.
        EXPECT_EQ(Game().GetPortraitSlotOfId(c.m_id) == -1, k.leaves) << k.what;
        // A creature that stayed still holds slot 1, and the next row's member needs it. One that
        // left has given it up already.
        if (!k.leaves) Game().m_aPortraitIds[1] = Game().m_aPartyIds[1] = -1;
    }
}

TEST_F(HappinessTest, AfterAChangeTheCheckFiresOnOneChanceInSix) {
    int fired = 0, expected = 0;
    constexpr uint32_t kSeeds = 240;
    for (uint32_t i = 1; i <= kSeeds; ++i) {
        // Spread over the whole state: small seeds all start with small values.
        const uint32_t seed = i * 2654435761u;
        Reactions().clear();
        CTracedSprite& c = Member(100, 50, true);
        EngineSeed(seed);
        c.CheckHappiness();
        fired += Reactions().empty() ? 0 : 1;
        // Fires on c = 0; with no other remark queued the coin is never thrown.
        expected += (FirstRoll(seed) * 6 >> 15) == 0 ? 1 : 0;
        Game().m_aPortraitIds[1] = Game().m_aPartyIds[1] = -1;
    }
    // A roll scales to 0 out of 6 when it is at most 5461, because 5461 * 6 is 32766 and 5462 * 6
    // already passes 32768. Counting such seeds apart from the engine gives the exact number to
    // expect.
    EXPECT_EQ(fired, expected);
    // The bounds of 24 and 60 around the likely 40 of 240 guard against seeds so badly spread that
    // both counts would agree without testing anything.
    EXPECT_GT(fired, int(kSeeds) / 10);
    EXPECT_LT(fired, int(kSeeds) / 4);
}

TEST_F(HappinessTest, AQueuedRemarkOfTheCreatureKeepsAnotherOut) {
    CTracedSprite& c = Member(100, 50, true);
    CScreenWorld::CReaction queued;
    queued.m_nCreatureId = c.m_id;
    Reactions().push_back(queued);
    // This seed makes the one chance in six succeed, so the remark already queued under the same
    // creature id is what holds the second one back.
    EngineSeed(SeedScalingTo(6, 0));
    c.CheckHappiness();
    EXPECT_EQ(Reactions().size(), 1u);
}

}  // namespace
