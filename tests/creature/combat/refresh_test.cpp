// The creature's state refresh: the staggered heavy part, bounded passes and rebuilds, and what
// the rebuilt state means for encumbrance, the update rate, markers and involuntary actions.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "game/game_fixture.h"
#include "animation/creature_animation.h"
#include "core/app/engine_mode.h"
#include "effects/active_effect.h"
#include "game/object_id_table.h"
#include "messages/message_router.h"
#include "messages/creature/message_sprite_state.h"
#include "rules/creature_stats.h"
#include "support/log_capture.h"

namespace {

// An animation that walks at move scale 8.
class CMoveScaleAnimation : public CCreatureAnimation {
public:
    // Base and current scale start equal at 8, so the encumbrance test can tell full speed (8),
    // half (4) and standstill (0) apart.
    CMoveScaleAnimation() { m_nMoveScale = m_nCurrentMoveScale = 8; }
};

// A lasting effect whose apply does what the test asks of it.
class CProbe : public CActiveEffect {
public:
    explicit CProbe(std::function<void(CProbe&, CGameSprite&)> apply) : m_apply(std::move(apply)) {
        // Opcode 113 is what the rerun test looks for in the log when this effect is stopped.
        m_body.m_nOpcode = 113;
        m_body.m_nTiming = 9;
    }
    int ApplyEffect(CGameSprite* target) override {
        // Counted before the callback runs, so a callback sees the number of its own pass:
        // m_nApplies is 1 on the first one.
        ++m_nApplies;
        m_apply(*this, *target);
        return 1;
    }
    std::function<void(CProbe&, CGameSprite&)> m_apply;
    int m_nApplies = 0;
};

// Keeps what the refresh hands to AddEffect instead of applying it.
class CRegenerating : public CGameSprite {
public:
    struct SAdded {
        int opcode, param1, list, checkMode, refresh;
    };
    // The effect arrives as an owned pointer. Its numbers are copied into m_added before it is
    // deleted, so the test never holds a pointer to a dead effect.
    void AddEffect(CActiveEffect* effect, int list, int checkMode, int refresh) override {
        m_added.push_back({effect->m_body.m_nOpcode, effect->m_body.m_nParam1, list, checkMode, refresh});
        delete effect;
    }
    std::vector<SAdded> m_added;
};

class RefreshTest : public test::GameTest {
protected:
    // The table has to be installed before Start. The closing refresh and the emptied queue take
    // the setup's own changes out of the way, so a test sees only messages it caused.
    void SetUp() override {
        GameTest::SetUp();
        std::string hitPoints = "2DA V1.0\n0\n   A B C SECONDS E TICKS\n";
        // The rows are all alike, 2 in column 3 and 30 in column 5, so the expected healing does
        // not depend on which row Constitution picks.
        for (int row = 0; row < 25; ++row) hitPoints += std::to_string(row) + " 0 0 0 2 0 30\n";
        Install("override/HPCONBON.2da", hitPoints);
        Start();
        Game().m_worldTimer.m_bActive = 0;
        m_creature = NewCreature();
        m_creature->m_animation.m_pAnimation = std::make_unique<CMoveScaleAnimation>();
        m_creature->RefreshState();
        Router().DeleteQueuedMessages();
    }
    CMessageRouter& Router() { return m_app->GetMessageRouter(); }
    // Appends the probe to the creature's timed effects and returns a raw pointer for reading
    // counts or swapping m_apply. The pointer is dead once the list deletes its effects.
    CProbe* Probe(std::function<void(CProbe&, CGameSprite&)> apply) {
        auto* probe = new CProbe(std::move(apply));
        m_creature->m_timedEffects.AddTail(probe);
        return probe;
    }
    // Sets the changed flag first, so that RefreshState rebuilds the state and applies the timed
    // effects again.
    int Rebuild() {
        m_creature->m_bEffectsChanged = 1;
        return m_creature->RefreshState();
    }
    // Picks the queued messages of one type, in queue order. The pointers still belong to the
    // router, so read them before the queue is processed or deleted.
    template <class T>
    std::vector<const T*> Sent() {
        std::vector<const T*> found;
        for (int i = 0; i < Router().GetQueuedCount(); ++i)
            if (const auto* m = dynamic_cast<const T*>(Router().GetQueued(i))) found.push_back(m);
        return found;
    }
    CGameSprite* m_creature = nullptr;
};

TEST_F(RefreshTest, RegenerationComesOnlyAtTheCreaturesOwnTickAsAHealingEffect) {
    auto* creature = new CRegenerating();
    int32_t id = -1;
    ASSERT_EQ(GetObjectIdTable().Add(id, creature), CObjectIdTable::kDone);
    creature->m_storedStats.m_nCON = 10;
    creature->RefreshState();  // the first refresh: nothing has passed yet
    ASSERT_TRUE(creature->m_added.empty());

    Game().GetWorldTimer().m_gameTime = 300;
    // The creature's tick is its id modulo 15. With id 37 that is 7: script tick 8 misses, while
    // 37 (7 + 30) and 52 (7 + 45) both leave 7 again.
    const uint32_t own = uint32_t(creature->m_id) % 15;
    creature->m_scriptTick = own + 1;
    creature->RefreshState();
    EXPECT_TRUE(creature->m_added.empty()) << "another creature's tick";
    creature->m_scriptTick = own + 30;
    creature->RefreshState();
    ASSERT_EQ(creature->m_added.size(), 1u);
    const CRegenerating::SAdded& heal = creature->m_added[0];
    // Column 3 counts seconds: 300 ticks are 20 seconds, 10 intervals of 2.
    EXPECT_EQ(heal.opcode, 17);
    EXPECT_EQ(heal.param1, 10);
    EXPECT_EQ(heal.list, CGameSprite::kTimedEffects);
    EXPECT_EQ(heal.checkMode, 1);
    EXPECT_EQ(heal.refresh, 1);
    // The time of this healing is the start of the next interval.
    EXPECT_EQ(creature->m_nLastRegenTime, 300u);

    // All three record flags take column 5, in ticks.
    creature->SetStoredFlags(0x58);
    // 60 ticks have passed since the healing at 300. At 30 ticks per point that gives 2.
    Game().GetWorldTimer().m_gameTime = 360;
    creature->m_scriptTick = own + 45;
    creature->RefreshState();
    ASSERT_EQ(creature->m_added.size(), 2u);
    EXPECT_EQ(creature->m_added[1].param1, 2);
}

TEST_F(RefreshTest, RefreshRequestsDuringARebuildGiveAtMostFiveMorePasses) {
    for (bool everyPass : {false, true}) {
        m_creature->m_timedEffects.DeleteAll();
        CProbe* probe = Probe([everyPass](CProbe& self, CGameSprite& target) {
            target.m_bEffectsChanged = 1;
            // The requests come from inside the running rebuild. Each nested call returns 1 and
            // starts no rebuild of its own, or the apply count would run past six.
            if (everyPass || self.m_nApplies == 1)
                for (int i = 0; i < 10; ++i) EXPECT_EQ(target.RefreshState(), 1);
        });
        Rebuild();
        // One pass plus five more. Ten requests in the first pass are capped at five, and asking
        // again in later passes does not extend the limit.
        EXPECT_EQ(probe->m_nApplies, 6) << (everyPass ? "asked on every pass" : "asked once");
        EXPECT_EQ(m_creature->m_nPendingRefreshes, 0);
        EXPECT_TRUE(m_creature->m_bUseDerivedStats);
    }
}

TEST_F(RefreshTest, AnEffectThatKeepsAskingForARebuildIsStoppedAndNamed) {
    CProbe* probe = Probe([](CProbe& self, CGameSprite&) { self.m_bRerun = 1; });
    test::LogCapture log;
    Rebuild();
    EXPECT_EQ(probe->m_nApplies, 1 + CGameSprite::kMaxEffectReruns);
    EXPECT_TRUE(log.Contains("id " + std::to_string(m_creature->m_id)));
    EXPECT_TRUE(log.Contains("Opcodes: 113"));
    EXPECT_EQ(m_creature->m_nRerunOverflows, 1);
    // A rerun that ends is simply repeated.
    probe->m_apply = [](CProbe& self, CGameSprite&) { self.m_bRerun = self.m_nApplies < 3 ? 1 : 0; };
    // The new callback decides by this count: applies 1 and 2 ask for a rerun, the third does not,
    // so the total is 3 and no overflow is added.
    probe->m_nApplies = 0;
    Rebuild();
    EXPECT_EQ(probe->m_nApplies, 3);
    EXPECT_EQ(m_creature->m_nRerunOverflows, 1);
}

TEST_F(RefreshTest, ExactlyOneHundredAndTwentyPercentIsHalfSpeedAndOneUnitMoreStops) {
    g_nEngineMode = 1;
    struct Case {
        int32_t weight;
        int encumbrance;
        uint8_t moveScale;
    };
    // With a limit of 100, weights 101 to 120 halve 8 to 4 and 121 gives 0. The closing 90 shows
    // that the stat returns from 2 to 0 on the same creature.
    for (const Case& c : {Case{100, 0, 8}, Case{101, 1, 4}, Case{120, 1, 4}, Case{121, 2, 0}, Case{90, 0, 8}}) {
        // Each case starts from the full scale, so the 4 for weight 120 is half of 8 and not of
        // the 4 left by weight 101.
        m_creature->m_animation.m_pAnimation->ResetMoveScale();
        m_creature->ApplyEncumbrance(100, c.weight);
        EXPECT_EQ(m_creature->m_derivedStats->GetStat(71), c.encumbrance) << c.weight;
        EXPECT_EQ(m_creature->m_animation.m_pAnimation->GetCurrentMoveScale(), c.moveScale) << c.weight;
    }
}

TEST_F(RefreshTest, TheUpdateMaskFollowsTheStateAndIsSentWhenItChanges) {
    uint32_t state = 0;
    // The state is captured by reference, so changing the variable changes what the next rebuild
    // applies without replacing the probe.
    Probe([&state](CProbe&, CGameSprite& target) { target.m_derivedStats->m_dwStateFlags |= state; });
    struct Case {
        uint32_t state;
        uint8_t mask;
        // The second 0x8000 case expects none, because the mask is already 0 and only a change is
        // sent.
        size_t sent;
    };
    // Bit 0x10000 is tested first, so with 0x8000 beside it the creature updates every fourth tick.
    for (const Case& c : {Case{0x10000 | 0x8000, 3, 1}, Case{0x8000, 0, 1}, Case{0x8000, 0, 0}, Case{0, 1, 1}}) {
        state = c.state;
        Rebuild();
        EXPECT_EQ(m_creature->m_updateMask, c.mask) << std::hex << c.state;
        const auto sent = Sent<CMessageSetUpdateMask>();
        ASSERT_EQ(sent.size(), c.sent) << std::hex << c.state;
        if (c.sent) EXPECT_EQ(sent[0]->m_nMask, c.mask);
        Router().DeleteQueuedMessages();
    }
}

TEST_F(RefreshTest, MarkersWhoseCauseIsGoneAreClearedForEveryone) {
    struct Case {
        int kind;
        int32_t marker;
        // Puts into fresh stats whatever justifies the marker; a marker with its cause present
        // must stay unsent.
        std::function<void(CCreatureStats&)> cause;
        bool sent;
        // Read only when a message is expected. Kinds 0 to 8 send 0, while 10 to 13 send the
        // marker's low byte: 0x1FF goes out as 0xFF and 0x102 as 0x02.
        int value;
    };
    const auto none = [](CCreatureStats&) {};
    const Case cases[] = {
        {0, 1, none, true, 0},
        {0, 1, [](CCreatureStats& s) { s.m_dwStateFlags = 0x20000000; }, false, 0},
        {3, 4, none, true, 0},
        {3, 4, [](CCreatureStats& s) { s.m_dwStateFlags = 0x40000000; }, false, 0},
        {2, 1, none, true, 0},
        {2, 1, [](CCreatureStats& s) { s.m_dwStateFlags = 0x10; }, false, 0},
        {2, 1, [](CCreatureStats& s) { s.SetStat(140, 1); }, false, 0},
        {1, 1, none, true, 0},
        {1, 1, [](CCreatureStats& s) { s.SetStat(62, 1); }, false, 0},
        {4, 1, none, true, 0},
        {5, 1, none, true, 0},
        {6, 1, none, true, 0},
        {8, 1, none, true, 0},
        {7, 1, [](CCreatureStats& s) { s.SetStat(67, 1); }, false, 0},
        {10, 6, none, true, 6},
        {10, 6, [](CCreatureStats& s) { s.SetStateBit(180); }, false, 0},
        {11, 1, none, true, 1},
        {11, 2, none, false, 0},
        {13, 0x1FF, none, true, 0xFF},
        {12, 0x102, none, true, 0x02},
        {12, 0x102, [](CCreatureStats& s) { s.SetStateBit(186); }, false, 0},
        {5, 0, none, false, 0},
    };
    for (const Case& c : cases) {
        // With the other markers at zero, a message can only come from the kind under test.
        std::fill(std::begin(m_creature->m_aStateMarkers), std::end(m_creature->m_aStateMarkers), 0);
        m_creature->m_aStateMarkers[c.kind] = c.marker;
        CCreatureStats stats;
        c.cause(stats);
        m_creature->ClearOutlivedMarkers(stats, true);
        const auto sent = Sent<CMessageSpriteStateChange>();
        ASSERT_EQ(sent.size(), c.sent ? 1u : 0u) << "kind " << c.kind << " marker " << c.marker;
        if (c.sent) {
            EXPECT_EQ(sent[0]->m_nKind, c.kind);
            EXPECT_EQ(sent[0]->m_nValue, c.value) << "kind " << c.kind;
        }
        // Delivery is what sets the creature's marker to 0, and it empties the queue for the next
        // case. The entries in sent must not be used after it.
        Router().ProcessMessages();
        if (c.sent && c.value == 0) EXPECT_EQ(m_creature->m_aStateMarkers[c.kind], 0) << "kind " << c.kind;
    }
}

TEST_F(RefreshTest, BerserkAndPanicPutTheirActionsAtTheHead) {
    uint32_t state = 0x2;
    CProbe* probe = Probe([&state](CProbe&, CGameSprite& target) { target.m_derivedStats->m_dwStateFlags |= state; });
    m_creature->m_bBerserkEnabled = 1;
    // An ordinary action is queued beforehand, so a size of 1 after the rebuild proves it was
    // removed and not merely pushed back.
    m_creature->AddAction(CScriptAction(50));
    Rebuild();
    ASSERT_FALSE(m_creature->GetActionQueue().empty());
    EXPECT_EQ(m_creature->GetActionQueue().front().m_actionID, 124);
    EXPECT_EQ(m_creature->GetActionQueue().front().m_parameter1, 0x7FFFFFFF);
    EXPECT_EQ(m_creature->GetActionQueue().size(), 1u) << "the queue was cleared first";

    // The probe now applies 0x4 in place of 0x2, so action 24 must replace the queued 124 and not
    // join it.
    state = 0x4;
    Rebuild();
    ASSERT_EQ(m_creature->GetActionQueue().size(), 1u);
    const CScriptAction& panic = m_creature->GetActionQueue().front();
    EXPECT_EQ(panic.m_actionID, 24);
    EXPECT_TRUE(panic.m_point.EqualsXY(-1, -1));
    EXPECT_EQ(panic.m_parameter2, -1);

    // The panic over: the queue empties and the creature stops.
    m_creature->m_timedEffects.RemoveAll();
    // RemoveAll only unlinked the probe, so it is deleted by hand before the rebuild that runs
    // without it.
    delete probe;
    Rebuild();
    EXPECT_TRUE(m_creature->GetActionQueue().empty());
    EXPECT_EQ(m_creature->GetCurrentAction().m_actionID, 0);
    Router().DeleteQueuedMessages();
}

}  // namespace
