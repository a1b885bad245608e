/*
 * Drives effects through their timing step and their add and remove hooks, with the game clock set
 * by hand. The lifetime tests put logging probes in a private list, walk it at chosen ticks and
 * compare the logged hooks with the rewritten timing and duration. The later tests mostly make
 * effects by opcode, call one hook directly on a creature and read what changed. The clock has to
 * be set before a walk or a timed hook, because expiries are worked out from it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/app/engine_mode.h"
#include "core/types/random.h"
#include "creature/game_sprite.h"
#include "effects/effect_list.h"
#include "effects/effects_fixture.h"
#include "game/object_id_table.h"
#include "messages/message_router.h"
#include "rules/creature_stats.h"

namespace test {
namespace {

// Keeps every effect handed to AddEffect as it came, with its list and refresh arguments.
class CAddRecorder : public CGameSprite {
public:
    // Takes ownership of the effect and does not call the base, so nothing is applied to this
    // creature.
    void AddEffect(CActiveEffect* effect, int list, int, int refresh) override {
        m_added.emplace_back(effect);
        m_lists.push_back(list);
        m_refreshes.push_back(refresh);
    }
    std::vector<std::unique_ptr<CActiveEffect>> m_added;
    std::vector<int> m_lists;
    std::vector<int> m_refreshes;
};

// Records the hooks the timing step runs, in order.
class CTimedProbe : public CActiveEffect {
public:
    CTimedProbe(std::vector<std::string>* log, const CEffectBlock& record)
        : CActiveEffect(record, CPosition{-1, -1}, -1, -1, -1, false, -1), m_log(log) {}
    int ApplyEffect(CGameSprite*) override {
        m_log->push_back("apply");
        return 1;
    }
    // Logs before calling the base, because the base goes on to OnAddExtra and the log must show
    // add ahead of extra.
    void OnAdd(CGameSprite* target) override {
        m_log->push_back("add");
        CActiveEffect::OnAdd(target);
    }
    void OnAddExtra(CGameSprite*) override { m_log->push_back("extra"); }
    void ShowFeedback(CGameSprite*) override { m_log->push_back("feedback"); }
    std::vector<std::string>* m_log;
};

class Timing : public EffectsTest {
protected:
    // The list holds the probe; the returned pointer is for reading its body while it is still
    // listed.
    CTimedProbe* Add(uint16_t timing, int32_t duration, int32_t special = 0) {
        CEffectBlock record = Record(0, timing, duration);
        record.m_nSpecial = special;
        auto* e = new CTimedProbe(&m_log, record);
        m_list.AddTail(e);
        return e;
    }
    void WalkAt(uint32_t tick) {
        SetTime(tick);
        m_list.ProcessEffects(m_creature);
    }
    void SetUp() override {
        EffectsTest::SetUp();
        m_creature = NewCreature();
    }

    CGameSprite* m_creature = nullptr;
    CEffectList m_list;
    std::vector<std::string> m_log;
    using Strings = std::vector<std::string>;
};

TEST_F(Timing, SecondsBecomeAnAbsoluteExpiryAndTheEffectGoesOnItsTick) {
    CTimedProbe* e = Add(0, 10);
    WalkAt(1000);
    EXPECT_EQ(e->m_body.m_nTiming, 4096);
    // 10 seconds at 15 ticks each: 1000 + 150 = 1150.
    EXPECT_EQ(e->m_body.m_nDuration, 1150);
    WalkAt(1149);
    EXPECT_EQ(m_list.GetCount(), 1u);
    EXPECT_EQ(m_log, (Strings{"apply", "apply"}));
    // The expiry tick itself is already too late: the effect leaves without a third apply.
    WalkAt(1150);
    EXPECT_EQ(m_list.GetCount(), 0u);
    EXPECT_EQ(m_log.size(), 2u);
}

TEST_F(Timing, TicksAndTheOtherModesApplyAsTheyStand) {
    CTimedProbe* ticks = Add(10, 30);
    Add(1, 0);
    Add(9, 0);
    WalkAt(1000);
    // Timing 10 counts in ticks, so the expiry is 1000 + 30 with no factor of 15.
    EXPECT_EQ(ticks->m_body.m_nDuration, 1030);
    EXPECT_EQ(m_log, (Strings{"apply", "apply", "apply"}));
}

TEST_F(Timing, ADelayedEffectWaitsThenTakesHoldAndLastsItsStartingDuration) {
    struct SCase {
        const char* what;
        int mode;
        int32_t special;
        uint32_t starts;
        int32_t lasts;
    };
    // Each wait begins at tick 500 with a duration of 2. As seconds that ends at 500 + 2 * 15 =
    // 530, and as ticks in mode 3 at 502. A special field of 40 replaces the duration for the
    // wait, giving 540. The life that follows is 2 * 15 = 30 ticks in all three cases.
    for (const SCase& c : {SCase{"seconds outside mode 3", 1, 0, 530, 30}, SCase{"ticks in mode 3", 3, 0, 502, 30},
                           SCase{"the special field in mode 3", 3, 40, 540, 30}}) {
        SCOPED_TRACE(c.what);
        g_nEngineMode = c.mode;
        m_list.DeleteAll();
        m_log.clear();
        CTimedProbe* e = Add(3, 2, c.special);
        WalkAt(500);
        // Timing 6 marks the effect as waiting, with no hook run until the start tick.
        EXPECT_EQ(e->m_body.m_nTiming, 6);
        WalkAt(c.starts - 1);
        EXPECT_TRUE(m_log.empty());
        WalkAt(c.starts);
        EXPECT_EQ(m_log, (Strings{"add", "extra", "feedback", "apply"}));
        EXPECT_EQ(e->m_body.m_nTiming, 4096);
        EXPECT_EQ(e->m_body.m_nDuration, int32_t(c.starts) + c.lasts);
    }
}

TEST_F(Timing, DelayedPermanentAndEquippedEffectsBecomeTimings1And2) {
    g_nEngineMode = 1;
    CTimedProbe* permanent = Add(4, 1);
    CTimedProbe* equipped = Add(5, 2);
    // This walk only fixes the start ticks: 100 + 1 * 15 and 100 + 2 * 15.
    WalkAt(100);
    EXPECT_EQ(permanent->m_body.m_nDuration, 115);
    EXPECT_EQ(equipped->m_body.m_nDuration, 130);
    // Both are due by 130. Each runs its four hooks on this walk, which makes the 8 log entries.
    WalkAt(130);
    EXPECT_EQ(permanent->m_body.m_nTiming, 1);
    EXPECT_EQ(equipped->m_body.m_nTiming, 2);
    EXPECT_EQ(m_log.size(), 8u);
}

TEST_F(Timing, TheReservedMarkerTargetProcessesNothing) {
    CTimedProbe* e = Add(0, 10);
    CObjectSpecifier& s = m_creature->GetObjectSpecifier();
    s.m_EA = 127;
    s.m_general = s.m_race = s.m_class = s.m_specific = s.m_gender = s.m_alignment = 255;
    s.m_instanceID = int32_t(0x80000000u);
    // For this specifier Process answers 0 before converting the timing, which stays 0 instead of
    // becoming 4096.
    EXPECT_EQ(e->Process(m_creature), 0);
    EXPECT_EQ(e->m_body.m_nTiming, 0);
}

TEST_F(Timing, AHostileEffectWhoseSourceIsGoneEndsItsAddEarly) {
    CGameSprite* source = NewCreature();
    const int32_t sourceId = source->m_id;
    struct SCase {
        const char* what;
        bool removeSource;
        size_t triggers;
        Strings log;
    };
    // The order of the cases matters: the second one deletes the source, which cannot be brought
    // back for a later case.
    for (const SCase& c : {SCase{"source present", false, 2, {"add", "extra"}},
                           SCase{"source removed", true, 0, {"add"}}}) {
        SCOPED_TRACE(c.what);
        if (c.removeSource) {
            // The id leaves the table before the delete, so that a lookup cannot reach a freed
            // creature.
            GetObjectIdTable().Remove(sourceId);
            delete source;
        }
        m_log.clear();
        // Triggers travel as messages, so both the queue and the creature's pending list are
        // emptied; leftovers from one case would be counted in the next.
        m_app->GetMessageRouter().DeleteQueuedMessages();
        m_creature->m_pendingTriggers.clear();
        CTimedProbe e(&m_log, Record(0));
        e.m_body.m_nSourceFlags = CActiveEffect::kHostileSource;
        e.m_nSourceId = sourceId;
        e.OnAdd(m_creature);
        EXPECT_EQ(m_log, c.log);
        // The triggers reach the pending list only when the queue is processed, so the count has
        // to come after this.
        m_app->GetMessageRouter().ProcessMessages();
        ASSERT_EQ(m_creature->m_pendingTriggers.size(), c.triggers);
        if (c.triggers) {
            EXPECT_EQ(m_creature->m_pendingTriggers[0]->m_triggerID, 32);
            EXPECT_EQ(m_creature->m_pendingTriggers[1]->m_triggerID, 2);
        }
    }
}

TEST_F(Timing, AStunOfTwoDiceOfSixLastsTwoToTwelveRounds) {
    const int round = g_nEngineMode == 3 ? 51 : 100;
    for (uint32_t seed = 1; seed <= 4; ++seed) {
        SCOPED_TRACE(seed);
        // The rounds as the generator gives them: two rolls of 6, no luck.
        EngineSeed(seed);
        int32_t rounds = 0;
        for (int i = 0; i < 2; ++i) rounds += EngineRand() % 6 + 1;
        // Seeding again makes OnAdd draw the same two rolls as the loop above. Rolls of 3 and 4
        // would give 7 rounds, so at 100 ticks a round the expiry would be 1000 + 700 = 1700.
        EngineSeed(seed);
        SetTime(1000);
        CEffectBlock r = Record(74, 0, 0);
        // The low 16 bits hold the number of dice, the high 16 bits their sides.
        r.m_nParam1 = 2 | (6 << 16);
        r.m_nParam2 = 1;
        std::unique_ptr<CActiveEffect> e(Make(r));
        e->OnAdd(m_creature);
        EXPECT_GE(rounds, 2);
        EXPECT_LE(rounds, 12);
        EXPECT_EQ(e->m_body.m_nDuration, 1000 + round * rounds);
    }
}

TEST_F(Timing, RemovingAMaximumHitPointBonusLowersHitPointsToTheMaximumOnly) {
    struct SCase {
        int16_t current;
        int32_t bonus;
        int32_t timing;
        int16_t after;
    };
    // The bonus comes off, but not below the maximum of 20. 25 - 10 would be 15, so 20 is kept; 28
    // - 5 = 23 is still above it; 18 is already under and does not move. With timing 1 the hit
    // points are left alone.
    for (const SCase& c : {SCase{25, 10, 0, 20}, SCase{28, 5, 0, 23}, SCase{18, 10, 0, 18}, SCase{25, 10, 1, 25}}) {
        SCOPED_TRACE(c.current);
        m_creature->GetActiveStats().m_nMaxHitPoints = 20;
        m_creature->SetStoredHitPoints(c.current);
        CEffectBlock r = Record(18, uint16_t(c.timing));
        r.m_nParam1 = c.bonus;
        std::unique_ptr<CActiveEffect> e(Make(r));
        e->OnRemove(m_creature);
        EXPECT_EQ(m_creature->GetStoredHitPoints(), c.after);
    }
}

TEST_F(Timing, RemovalHooksAskForRefreshesAndClearState) {
    struct SCase {
        uint16_t opcode;
        int32_t CGameSprite::*flag;
    };
    for (const SCase& c : {SCase{8, &CGameSprite::m_bColorsChanged}, SCase{53, &CGameSprite::m_bAnimationChanged},
                           SCase{135, &CGameSprite::m_bAnimationChanged}, SCase{218, &CGameSprite::m_bAppearanceChanged},
                           SCase{314, &CGameSprite::m_bAppearanceChanged}, SCase{335, &CGameSprite::m_bEffectsChanged}}) {
        SCOPED_TRACE(c.opcode);
        // Zeroed first because several rows share a flag, which an earlier row would have left at
        // 1.
        m_creature->*c.flag = 0;
        std::unique_ptr<CActiveEffect> e(Make(Record(c.opcode)));
        e->OnRemove(m_creature);
        EXPECT_EQ(m_creature->*c.flag, 1);
    }
    m_creature->m_nHoldCountdown = 5;
    m_creature->m_nHoldFlags = 3;
    // The temporary owner lives to the end of the statement, so the effect is freed after OnRemove
    // returns.
    std::unique_ptr<CActiveEffect>(Make(Record(365)))->OnRemove(m_creature);
    EXPECT_EQ(m_creature->m_nHoldCountdown, 0);
    EXPECT_EQ(m_creature->m_nHoldFlags, 0);
    m_creature->m_stateIconCells = {3, 8, 9};
    std::unique_ptr<CActiveEffect>(Make(Record(74)))->OnRemove(m_creature);
    EXPECT_EQ(m_creature->m_stateIconCells, (std::vector<int32_t>{3, 9}));
}

TEST_F(Timing, Opcode335LowersTheCountersOfOpcode336InBothLists) {
    for (CEffectList* list : {&m_creature->m_timedEffects, &m_creature->m_equippedEffects}) {
        CEffectBlock r = Record(336);
        r.m_nParam1 = 4;
        list->AddTail(Make(r));
    }
    // One removal takes one off the counter in the timed and the equipped list alike, 4 to 3.
    std::unique_ptr<CActiveEffect>(Make(Record(335)))->OnRemove(m_creature);
    EXPECT_EQ(m_creature->m_timedEffects.GetEffects()[0]->m_body.m_nParam1, 3);
    EXPECT_EQ(m_creature->m_equippedEffects.GetEffects()[0]->m_body.m_nParam1, 3);
}

TEST_F(Timing, TheOpcodeImmunityEntryIsFoundByTheProbeAndTakenOut) {
    for (int mode : {3, 1}) {
        SCOPED_TRACE(mode);
        g_nEngineMode = mode;
        // The entries as the opcode-101 apply makes them: no points, no source, a spare flag.
        for (uint16_t opcode : {24, 25}) {
            CEffectBlock r = Record(opcode);
            CActiveEffect* entry = Make(r);
            // In mode 3 both entries carry the opcode flag. In mode 1 the entry for 24 carries the
            // parameter 2 flag instead, and the removal has to find an entry either way.
            if (mode == 3 || opcode != 24)
                entry->m_nMatchOpcode = 1;
            else
                entry->m_nMatchParam2 = 1;
            m_creature->m_derivedStats->m_effects2.Add(entry);
        }
        CEffectBlock r = Record(101);
        r.m_nParam2 = 24;
        std::unique_ptr<CActiveEffect>(Make(r))->OnRemove(m_creature);
        ASSERT_EQ(m_creature->m_derivedStats->m_effects2.GetCount(), 1);
        // Clears the entry that is left, so that the next mode starts from an empty list.
        m_creature->m_derivedStats->m_effects2.DeleteAll();
    }
}

TEST_F(Timing, TimedDamageExpiriesFollowTheirKind) {
    struct SCase {
        uint16_t opcode;
        int32_t kind, param1;
        uint16_t timing;
        uint32_t expiry;
    };
    // Now 1000, a remaining time of 300.
    const SCase cases[] = {{25, 0, 4, 0, 1060}, {25, 0, 40, 0, 1300}, {25, 2, 0, 0, 1300}, {25, 2, 0, 1, 1000u + 0x7FFFFFFFu},
                           {98, 3, 0, 9, 1000u + 0x3FFFFFFFu}, {78, 11, 0, 0, 1090}, {78, 12, 2, 0, 1180}, {25, 12, 2, 0, 1300}};
    // Opcode 25 of kind 0 lasts the shorter of parameter 1 in seconds and the remaining time: 4 *
    // 15 = 60 gives 1060, while 40 * 15 = 600 is cut to 300. Kind 2 keeps the 300, but timing 1
    // puts its expiry 0x7FFFFFFF ticks ahead. Kind 12 depends on the opcode: 78 ends after 180
    // ticks, 25 after the full 300.
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.opcode * 100 + c.kind);
        SetTime(1000);
        CEffectBlock r = Record(c.opcode, c.timing, 1300);
        r.m_nParam1 = c.param1;
        r.m_nParam2 = c.kind;
        std::unique_ptr<CActiveEffect> e(Make(r));
        e->OnAddExtra(m_creature);
        // Compared as unsigned, since 1000 + 0x7FFFFFFF is past the top of a signed 32-bit value.
        EXPECT_EQ(uint32_t(e->m_body.m_nDuration), c.expiry);
    }
}

TEST_F(Timing, ChangingSpellsAddExtras) {
    // 5 and 241 clear their dice.
    std::unique_ptr<CActiveEffect> charm(Make(Record(241)));
    charm->OnAddExtra(m_creature);
    // Cleared dice read -1, not 0.
    EXPECT_EQ(charm->m_body.m_nDiceCount, -1);
    EXPECT_EQ(charm->m_body.m_nDiceSides, -1);
    // 20 with parameter 2 set adds its copy with parameter 2 cleared.
    CEffectBlock r = Record(20, 1);
    r.m_nParam2 = 1;
    std::unique_ptr<CActiveEffect> invisible(Make(r));
    // The copy is applied at once on arrival, and opcode 20's class has not landed, so the road
    // into AddEffect is what is seen.
    CAddRecorder target;
    // The hook hands over a separate effect. The recorder owns that copy and the original stays
    // with its own pointer, so each is freed once.
    invisible->OnAddExtra(&target);
    ASSERT_EQ(target.m_added.size(), 1u);
    EXPECT_EQ(target.m_added[0]->m_body.m_nOpcode, 20);
    EXPECT_EQ(target.m_added[0]->m_body.m_nParam2, 0);
    EXPECT_EQ(target.m_lists, std::vector<int>{CGameSprite::kTimedEffects});
    EXPECT_EQ(target.m_refreshes, std::vector<int>{1});
}

}  // namespace
}  // namespace test
