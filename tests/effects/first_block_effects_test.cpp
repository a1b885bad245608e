// The per-second timers and the first block of opcodes (armour, attacks, abilities, states and
// colours) on creatures made by the writer, through AddEffect and the state refresh.
#include <cstring>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <typeinfo>
#include <memory>
#include <string>
#include <vector>

#include "core/app/engine_mode.h"
#include "core/types/random.h"
#include "creature/game_sprite.h"
#include "effects/effect_list.h"
#include "effects/effect_timer.h"
#include "effects/effects_fixture.h"
#include "rules/creature_stats.h"
#include "rules/rule_book.h"
#include "rules/stat_lists.h"
#include "support/temp_dir.h"
#include "support/test_paths.h"
#include "support/tool_run.h"
#include "game/object_id_table.h"
#include "messages/creature/message_sprite_state.h"
#include "messages/message_router.h"
#include "resources/catalog/resource_catalog.h"
#include "world/area/game_area.h"
#include "world/objects/visuals/vef_object.h"
#include "writers/image_writers.h"
#include "writers/creature_writer.h"

namespace test {
namespace {

// Each test makes a creature with Made, gives it effects through Give or timers through AddTimer,
// drives it with Recompute or UpdateTimedObjects, and compares the stored values with the derived
// ones. Permanent changes are expected in the stored values, while temporary ones show only in the
// block that a refresh rebuilds. Several tests recompute more than once, so that an effect applied
// twice by mistake changes the result. Messages pile up in a router that the whole game shares, so
// tests that count them empty the queue first.
constexpr int32_t kStatArmorClass = 2;
// This statistic holds an encoded number, since attacks go in half steps: 1.5 has to be compared
// as EncodeHalfStepValue(1.5), while whole values such as 1 or 10 are compared directly.
constexpr int32_t kStatAttacks = 8;
constexpr int32_t kStatConstitution = 41;
constexpr int32_t kStatDexterity = 40;
// The slowed and hasted bits are tested in the creature's stored flags as well as in the derived
// m_dwStateFlags, so one set of constants serves both words.
constexpr uint32_t kStateSlowed = 0x10000;
constexpr uint32_t kStateHasted = 0x8000;
constexpr uint32_t kStateCharmed = 0x2000;

// Fixture for these tests: it pins the global engine mode and stops the world timer, and its
// helpers separate the two ways an effect gets applied, at once in Give and again on each
// Recompute.
class FirstBlock : public EffectsTest {
protected:
    // The base SetUp comes first because it starts the game whose world timer is switched off
    // here. The engine mode is a global that outlives the test, so its old value is kept for
    // TearDown.
    void SetUp() override {
        EffectsTest::SetUp();
        m_nSavedMode = g_nEngineMode;
        g_nEngineMode = 1;
        Game().m_worldTimer.m_bActive = 0;
    }
    // Undoes SetUp in reverse. The queue is emptied while the application still exists, before the
    // base class takes the game down, and the mode is put back so that later tests in the same
    // process do not inherit 1.
    void TearDown() override {
        g_nEngineMode = m_nSavedMode;
        m_app->GetMessageRouter().DeleteQueuedMessages();
        EffectsTest::TearDown();
    }
    // A creature of the writer's: 30 of 40 hit points, armour class 5, one attack, EA and General
    // as given, refreshed once.
    CGameSprite& Made(uint8_t ea = 128, uint8_t general = 1) {
        // Made returns a reference to a creature that the fixture created, so a test may make
        // several and none of them is deleted by the test itself.
        CGameSprite& c = *NewCreature();
        SCreatureFile file;
        file.HitPoints(30, 40).Identity(ea, general, 1, 2, 0, 1, 0x11).Level(3, 20);
        file.m_header.m_storedStats.m_nArmorClass = 5;
        file.m_header.m_storedStats.m_nNumberOfAttacks = 1;
        file.m_header.m_storedStats.m_nDEX = 17;
        // EXPECT and not ASSERT: the ASSERT macros return without a value, which does not compile
        // in a function that returns a reference.
        EXPECT_TRUE(c.LoadFromCreatureData(WriteCreatureFileImage(file), 0));
        // The side is written to the current, stored and second specifier alike, so that the
        // refresh below cannot bring back a different one from either of the other two.
        c.m_objectSpecifier.m_EA = c.m_storedSpecifier.m_EA = c.m_secondSpecifier.m_EA = ea;
        c.m_bEffectsChanged = 1;
        c.RefreshState();
        return c;
    }
    // Raises the changed flag by hand before refreshing, so the derived block is rebuilt even when
    // nothing was added since the last time. Tests call it repeatedly to show that a result is
    // stable.
    static void Recompute(CGameSprite& c) {
        c.m_bEffectsChanged = 1;
        c.RefreshState();
    }
    // Added to the timed list and applied now; timing 0 lasts the duration in seconds.
    static void Give(CGameSprite& c, uint16_t opcode, int32_t param1, int32_t param2, uint16_t timing = 0,
                     int32_t sourceId = -1) {
        // The duration is 600 for whatever timing is passed, far longer than most tests run. Only
        // the aura test lets it run out, with 600 * 15 ticks.
        CEffectBlock r = Record(opcode, timing, 600);
        r.m_nParam1 = param1;
        r.m_nParam2 = param2;
        // The new effect is handed to the creature's list and not kept here; tests that need it
        // afterwards look it up by opcode, since it may already have been removed when AddEffect
        // returns.
        c.AddEffect(CActiveEffect::Create(r, kNone, sourceId, kNone, -1), CGameSprite::kTimedEffects, 0, 1);
    }
    // Reads the permanent value, untouched by temporary effects. An unknown statistic fails the
    // expectation and yields 0 instead of an undefined number.
    static int32_t Stored(const CGameSprite& c, int32_t stat) {
        int32_t v = 0;
        EXPECT_TRUE(c.GetStoredStat(stat, v));
        return v;
    }
    int m_nSavedMode = 1;
};

// Fills the fields that the stepping timers share and returns the same pointer, so a timer can be
// created, set up and passed on in one expression. The remaining time is in ticks, 15 to a second.
CEffectTimer* PerSecond(CEffectTimer* t, int16_t type, int16_t amount, int32_t remaining) {
    t->m_nType = type;
    t->m_nAmount = amount;
    t->m_nRemainingTicks = remaining;
    return t;
}

TEST_F(FirstBlock, PerSecondTimersActForTheSecondsThatPassed) {
    struct Case {
        const char* name;
        // A function and not a ready timer, because the pointer goes into the creature's list,
        // which may drop it during the updates. Each case builds its timer only when its creature
        // exists.
        std::function<CEffectTimer*()> make;
        int32_t ticks;    // per update
        int updates;
        int16_t expectedHitPoints;
        bool gone;
    };
    // All cases start from the 30 of 40 hit points that Made gives. With 15 ticks to a second, 45
    // single ticks at 3 a second take 9 and leave 21. One update of 150 ticks must act ten times,
    // not once, and when only 45 ticks are left it must stop after three: 30 - 3 = 27.
    const Case cases[] = {
        {"type 2, amount 3, 45 ticks: 3 in each of three seconds, then done",
         [] { return PerSecond(new CEffectTimerRepeatingDamage(), 2, 3, 45); }, 1, 45, 21, true},
        {"150 ticks at once: ten actions", [] { return PerSecond(new CEffectTimerRepeatingDamage(), 2, 1, 1000); },
         150, 1, 20, false},
        {"150 ticks at once with 45 left: its last three seconds",
         [] { return PerSecond(new CEffectTimerRepeatingDamage(), 2, 1, 45); }, 150, 1, 27, true},
        {"type 3 acts every period", [] {
             // For type 3 the period counts seconds: 150 ticks are ten seconds, which hold three
             // full periods of 3, so 30 - 3 * 2 = 24.
             CEffectTimer* t = PerSecond(new CEffectTimerRepeatingDamage(), 3, 2, 1000);
             t->m_nPeriod = 3;
             return t;
         }, 150, 1, 24, false},
        {"healing stops at the maximum", [] { return PerSecond(new CEffectTimerRepeatingHealing(), 2, 4, 1000); },
         150, 1, 40, false},
        {"a cancelled timer is removed before its update", [] {
             // Plenty of time is left on this timer, so only the cancel flag can account for the
             // unchanged 30 hit points and the empty list.
             CEffectTimer* t = PerSecond(new CEffectTimerRepeatingDamage(), 2, 5, 1000);
             t->m_bCancelled = 1;
             return t;
         }, 150, 1, 30, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CGameSprite& creature = Made();
        creature.m_timers.AddTimer(c.make());
        for (int i = 0; i < c.updates; ++i) creature.UpdateTimedObjects(c.ticks);
        EXPECT_EQ(creature.GetStoredHitPoints(), c.expectedHitPoints);
        EXPECT_EQ(creature.m_timers.GetCount(), c.gone ? 0 : 1);
    }
}

// A creature has two timer lists, its own and that of its derived block, and one
// UpdateTimedObjects call serves both. The cure has to reach the damage timers in each of them and
// leave the healing timer alone.
TEST_F(FirstBlock, CuringPoisonCancelsKindThreeInBothListsBeforeTheirNextUpdate) {
    CGameSprite& c = Made();
    c.m_timers.AddTimer(PerSecond(new CEffectTimerRepeatingDamage(), 2, 5, 1000));
    c.m_derivedStats->m_timers.AddTimer(PerSecond(new CEffectTimerRepeatingDamage(), 2, 5, 1000));
    c.m_timers.AddTimer(PerSecond(new CEffectTimerRepeatingHealing(), 2, 1, 1000));
    Give(c, 11, 0, 0);
    // Hit points are set again after the cure, so the final figure depends on the update alone:
    // ten seconds of healing by 1 take 30 to 40. A surviving damage timer would take 5 a second
    // and end lower.
    c.SetStoredHitPoints(30);
    c.UpdateTimedObjects(150);
    EXPECT_EQ(c.GetStoredHitPoints(), 40);  // only the healing acted
    EXPECT_EQ(c.m_timers.GetCount(), 1);
    EXPECT_EQ(c.m_derivedStats->m_timers.GetCount(), 0);
}

// Records the step counter it is updated with.
class CCounterProbe : public CEffectTimer {
public:
    // The vector is borrowed, not owned: it has to outlive every update of the timer that writes
    // to it.
    explicit CCounterProbe(std::vector<int32_t>* seen) : m_seen(seen) {}
    void Update(CGameSprite*, int32_t) override { m_seen->push_back(m_nStepCounter); }
    std::vector<int32_t>* m_seen;
};

// Shows who sets m_nStepCounter. The creature's own list leaves a timer's counter as it is, so 40
// is seen three times; the derived list overwrites it with its own tick counter, which moves on by
// one per update.
TEST_F(FirstBlock, TheDerivedListStepsItsTimersByItsOwnCounter) {
    CGameSprite& c = Made();
    std::vector<int32_t> own, derived;
    auto* mine = new CCounterProbe(&own);
    mine->m_nStepCounter = 40;
    c.m_timers.AddTimer(mine);
    CTimerList& list = c.m_derivedStats->m_timers;
    // Taken before the updates, since the list's counter need not start at 0. Two probes are added
    // to show that both get the same number within one pass, so the counter advances per update
    // and not per timer.
    const int32_t start = list.m_nTickCounter;
    list.AddTimer(new CCounterProbe(&derived));
    list.AddTimer(new CCounterProbe(&derived));
    for (int i = 0; i < 3; ++i) c.UpdateTimedObjects(1);
    EXPECT_EQ(own, (std::vector<int32_t>{40, 40, 40}));
    EXPECT_EQ(derived, (std::vector<int32_t>{start, start, start + 1, start + 1, start + 2, start + 2}));
}

TEST_F(FirstBlock, AColourPulseBrightensOverThePeriodAndFadesBack) {
    CGameSprite& c = Made();
    auto* pulse = new CEffectTimerColorPulse();
    pulse->m_nPeriod = 4;
    pulse->m_nColorKind = 1;
    // The three parts become 40, 80 and 120. The expected colour below shows the order: the first
    // part lands in the low byte and the third in bits 16 to 23.
    for (int i = 0; i < 3; ++i) pulse->m_start[i] = uint8_t(40 * (i + 1));
    pulse->m_bClearAtEnd = 1;
    c.m_timers.AddTimer(pulse);
    std::vector<uint32_t> colours;
    for (int i = 0; i < 8; ++i) {
        c.UpdateTimedObjects(1);
        // The pulse is still in the list for these eight updates, so the raw pointer can be read.
        // It must not be used after the ninth update below, which removes it.
        colours.push_back(pulse->GetColor());
    }
    // Changes of 10, 20 and 30 a step: up four steps, down four.
    EXPECT_EQ(colours[3], (120u << 16) | (80u << 8) | 40u);
    // After eight steps the colour is back at 0, yet the timer leaves the list only on the
    // following update. With m_bClearAtEnd set, its end also leaves the creature marked for a
    // refresh.
    EXPECT_EQ(colours[7], 0u);
    c.UpdateTimedObjects(1);
    EXPECT_EQ(c.m_timers.GetCount(), 0);
    EXPECT_TRUE(c.m_bEffectsChanged);
}

TEST_F(FirstBlock, AFadeWritesTheTranslucencyAndStopsAtItsEnd) {
    CGameSprite& c = Made();
    auto* fade = new CEffectTimerFade();
    // For a fade m_nType carries the current translucency. Each update writes the value first and
    // then adds the step: 200 is written, then 240, and the second write uses up m_nCount, so the
    // timer goes within that same update.
    fade->m_nType = 200;
    fade->m_nCount = 2;
    fade->m_nStep = 40;
    c.m_timers.AddTimer(fade);
    c.UpdateTimedObjects(1);
    EXPECT_EQ(c.m_derivedStats->GetStat(60), 200);
    // The value goes to the derived statistic and to the stored field together, so a later rebuild
    // of the derived block does not lose the fade.
    EXPECT_EQ(c.m_storedStats.m_nTranslucency, 200);
    c.UpdateTimedObjects(1);
    EXPECT_EQ(c.m_storedStats.m_nTranslucency, 240);
    EXPECT_EQ(c.m_timers.GetCount(), 0);
}

// One creature lies inside the cone for each reason to be hit or spared. The cone starts at y 300
// + 45 = 345 and reaches 100 further, to 445: y 360 is inside, 460 beyond and 220 behind. In the
// alignments used here a low digit of 3 means evil and 1 good.
TEST_F(FirstBlock, AnAuraConeHandsItsPulseToTheEvilBeforeItsCreatureOncePerPeriod) {
    CGameArea* area = NewArea(0, "VMAREA");
    // Puts a creature into the area by hand: area pointer, position and an entry in layer 0 by
    // object id. The alignment goes into the current and the stored specifier, so a recompute does
    // not undo it.
    auto place = [&](CGameSprite& c, CPosition at, uint8_t alignment) -> CGameSprite& {
        c.m_pArea = area;
        c.m_pos = at;
        c.m_objectSpecifier.m_alignment = c.m_storedSpecifier.m_alignment = alignment;
        area->m_lLayer[0].AddTail(LayerEntry(c.m_id));
        return c;
    };
    CGameSprite& bearer = place(Made(), {400, 300}, 0x11);
    bearer.m_nFacing = 0;  // south: the cone runs down the screen from 45 pixels below it
    CGameSprite& evilAhead = place(Made(), {400, 360}, 0x13);
    CGameSprite& goodAhead = place(Made(), {410, 360}, 0x11);
    CGameSprite& evilBehind = place(Made(), {400, 220}, 0x33);
    CGameSprite& evilBeyond = place(Made(), {400, 460}, 0x23);
    // Pulses are counted as opcode 9 effects in the target's timed list, where they stay long
    // enough for the second one to raise the count to 2.
    auto pulses = [](const CGameSprite& c) {
        int n = 0;
        for (const CActiveEffect* e : c.m_timedEffects.GetEffects()) n += e->m_body.m_nOpcode == 9;
        return n;
    };
    auto cones = [&] {
        int n = 0;
        for (CPointerList::Position p = bearer.m_timers.GetHeadPosition(); p;)
            n += static_cast<const CEffectTimer*>(bearer.m_timers.GetNext(p))->m_nKind == 9;
        return n;
    };

    Give(bearer, 376, 100, 0);  // reach 100, first pulse at once
    Recompute(bearer);          // processed again: the first-apply flag keeps it to one timer
    ASSERT_EQ(cones(), 1);
    bearer.UpdateTimedObjects(1);
    EXPECT_NE(bearer.m_derivedStats->m_dwStateFlags & (1u << 24), 0u);
    EXPECT_EQ(pulses(evilAhead), 1);
    EXPECT_EQ(pulses(goodAhead), 0);
    EXPECT_EQ(pulses(evilBehind), 0);
    EXPECT_EQ(pulses(evilBeyond), 0);
    const CActiveEffect* pulse = evilAhead.m_timedEffects.FindByOpcode(9);
    ASSERT_NE(pulse, nullptr);
    // Compared as unsigned because the top bit is set and the signed field reads negative. The
    // colour sits in the upper three bytes, and parameter 2 has 0x14 in both words, the amount
    // above and the range below.
    EXPECT_EQ(uint32_t(pulse->m_body.m_nParam1), 0xAA14AA00u);
    EXPECT_EQ(pulse->m_body.m_nParam2, 0x140014);
    // The pulse names no source, not even the bearer.
    EXPECT_EQ(pulse->m_nSourceId, -1);
    // The countdown runs down from the period before the next pulse.
    for (int i = 0; i < 75; ++i) bearer.UpdateTimedObjects(1);
    EXPECT_EQ(pulses(evilAhead), 1);
    // The first pulse came on the first update, the next 75 bring none, and the one after them
    // brings the second.
    bearer.UpdateTimedObjects(1);
    EXPECT_EQ(pulses(evilAhead), 2);
    // The cone is not copied, and ends with the effect's time.
    for (CPointerList::Position p = bearer.m_timers.GetHeadPosition(); p;)
        EXPECT_EQ(static_cast<const CEffectTimer*>(bearer.m_timers.GetNext(p))->Copy(), nullptr);
    // One large step uses up the effect's 600 seconds at 15 ticks each; the single tick after it
    // gives the list the update in which the timer is gone.
    bearer.UpdateTimedObjects(600 * 15);
    bearer.UpdateTimedObjects(1);
    EXPECT_EQ(cones(), 0);
    // The area was assigned by hand in place, so the pointers are taken back by hand before the
    // teardown.
    for (CGameSprite* c : {&bearer, &evilAhead, &goodAhead, &evilBehind, &evilBeyond}) c->m_pArea = nullptr;
}

TEST_F(FirstBlock, TheOverlaysAssertTheirStatisticAndShowTheirOwnLookOrTheEffectsResource) {
    // The bare animation an effect names for its own look.
    Install("override/VMOVER.bam", Text(WritePlainCellAnimation(1, {{0}})));
    dimmInit();
    CGameArea* area = NewArea(0, "VMAREA");
    CMessageRouter& router = m_app->GetMessageRouter();
    // Counts queued requests that switch the given overlay on (value 1) or off (value 0). Other
    // kinds of message fail the cast and are passed over.
    auto overlayMessages = [&](uint8_t kind, uint8_t value) {
        int n = 0;
        for (int i = 0; i < router.GetQueuedCount(); ++i)
            if (const auto* m = dynamic_cast<const CMessageSpriteStateChange*>(router.GetQueued(i)))
                n += m->m_nKind == kind && m->m_nValue == value;
        return n;
    };
    // Each opcode is paired with its statistic and overlay kind. Opcodes 154 and 158 exclude each
    // other: setting 62 clears 66 and the other way round, which the cleared columns describe.
    struct Case {
        uint16_t opcode;
        int32_t stat;
        uint8_t kind;
        int32_t clearedStat;  // -1: none
        uint8_t clearedKind;
    };
    const Case cases[] = {
        {154, 62, 1, 66, 8}, {155, 64, 5, -1, 0}, {156, 65, 6, -1, 0}, {157, 67, 7, -1, 0}, {158, 66, 8, 62, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.opcode);
        CGameSprite& creature = Made();
        creature.m_pArea = area;
        area->m_lLayer[0].AddTail(LayerEntry(creature.m_id));
        // These effects are applied directly and never enter a creature's list, so the test owns
        // them through unique_ptr.
        auto make = [&](int32_t param2, const char* resource) {
            CEffectBlock r = Record(c.opcode, 1);
            r.m_nParam2 = param2;
            r.m_resource = CResourceName(resource);
            return std::unique_ptr<CActiveEffect>(Make(r));
        };
        router.DeleteQueuedMessages();
        // The opposing statistic is switched on first; without that, reading 0 after the effect
        // would prove nothing.
        if (c.clearedStat != -1) creature.m_derivedStats->SetStat(c.clearedStat, 1);
        auto own = make(0, "");
        EXPECT_EQ(own->ApplyEffect(&creature), 1);
        EXPECT_FALSE(own->m_bDone);
        EXPECT_EQ(creature.m_derivedStats->GetStat(c.stat), 1);
        EXPECT_EQ(overlayMessages(c.kind, 1), 1);
        if (c.clearedStat != -1) {
            EXPECT_EQ(creature.m_derivedStats->GetStat(c.clearedStat), 0);
            EXPECT_EQ(overlayMessages(c.clearedKind, 0), 1);
        }
        // An overlay already on is not asked again.
        creature.m_aStateMarkers[c.kind] = 1;
        router.DeleteQueuedMessages();
        own->ApplyEffect(&creature);
        EXPECT_EQ(overlayMessages(c.kind, 1), 0);
        // Parameter 2 not 0: the resource follows the creature; the overlay is left alone.
        creature.m_aStateMarkers[c.kind] = 0;
        router.DeleteQueuedMessages();
        // The effect is a temporary and is destroyed at the end of this statement. What it put on
        // the creature has to live on without it, and is found again through m_overlayObjectId.
        make(1, "VMOVER")->ApplyEffect(&creature);
        EXPECT_EQ(overlayMessages(c.kind, 1), 0);
        // The cast gives null both when no object has that id and when it is of another class, so
        // the one assertion below covers both.
        const auto* container = dynamic_cast<const CVEFObject*>(FindObjectById(creature.m_overlayObjectId));
        ASSERT_NE(container, nullptr);
        EXPECT_EQ(container->m_lActiveCells.GetCount(), 1);
        creature.m_pArea = nullptr;
    }
    // A shield on the dead is consumed.
    CGameSprite& dead = Made();
    dead.SetStoredStateFlags(CGameSprite::kStateDead);
    auto shield = std::unique_ptr<CActiveEffect>(Make(Record(156, 1)));
    shield->ApplyEffect(&dead);
    EXPECT_TRUE(shield->m_bDone);
    EXPECT_EQ(dead.m_derivedStats->GetStat(65), 0);
    router.DeleteQueuedMessages();
}

// Copy is called through the base class and has to return an object of the same derived class. The
// fade and the colour pulse return null instead, as the aura cone does.
TEST_F(FirstBlock, CopiesOfTheSteppingTimersKeepEveryField) {
    for (CEffectTimer* t : std::initializer_list<CEffectTimer*>{
             new CEffectTimerRepeatingDamage(), new CEffectTimerAffliction(), new CEffectTimerRepeatingHealing(),
             new CEffectTimerRepeatingResource()}) {
        std::unique_ptr<CEffectTimer> original(PerSecond(t, 3, 7, 321));
        original->m_nSourceId = 12;
        original->m_nPeriod = 4;
        std::unique_ptr<CEffectTimer> copy(original->Copy());
        ASSERT_NE(copy, nullptr);
        // References are used so that typeid sees the class of the object itself and not the
        // static type of the pointer.
        const CEffectTimer& made = *copy;
        const CEffectTimer& from = *original;
        EXPECT_EQ(typeid(made), typeid(from));
        EXPECT_EQ(copy->m_nKind, original->m_nKind);
        EXPECT_EQ(copy->m_nRemainingTicks, 321);
        EXPECT_EQ(copy->m_nSourceId, 12);
        EXPECT_EQ(copy->m_nPeriod, 4);
    }
    EXPECT_EQ(std::make_unique<CEffectTimerFade>()->Copy(), nullptr);
    EXPECT_EQ(std::make_unique<CEffectTimerColorPulse>()->Copy(), nullptr);
}

// Lower armour is better, so a bonus of 3 on 5 reads 2. A permanent effect changes the stored
// value as well, a temporary one leaves it at 5. Percentages drop the fraction: 50 % of 17 is 8.
TEST_F(FirstBlock, ArmourAttacksAndAbilitiesFollowTheirRules) {
    struct Case {
        const char* name;
        uint16_t opcode;
        int32_t param1, param2;
        uint16_t timing;
        std::function<void(CGameSprite&)> before;
        int32_t stat;
        int32_t expected;        // in the current block after a recompute
        int32_t expectedStored;  // -1: not checked
    };
    const auto none = [](CGameSprite&) {};
    const Case cases[] = {
        {"armour 5 with a temporary 3 reads 2", 0, 3, 0, 0, none, kStatArmorClass, 2, 5},
        {"a permanent 3 lowers the stored value", 0, 3, 0, 1, none, kStatArmorClass, 2, 2},
        {"type 16 takes the minimum", 0, 4, 16, 0, none, kStatArmorClass, 4, 5},
        {"type 16 keeps a better value", 0, 6, 16, 0, none, kStatArmorClass, 5, 5},
        {"an unknown type does nothing", 0, 3, 3, 0, none, kStatArmorClass, 5, 5},
        {"attacks: 150 % of 1 give 1.5", 1, 150, 2, 0, none, kStatAttacks, EncodeHalfStepValue(1.5), 1},
        {"attacks: add a half step", 1, 6, 0, 0, none, kStatAttacks, EncodeHalfStepValue(1.5), 1},
        {"attacks: set at most 10", 1, 14, 1, 0, none, kStatAttacks, 10, 1},
        {"attacks: a mode-3 effect freezes them", 1, 4, 3, 0, none, kStatAttacks, 1, 1},
        {"+30 permanent on 20 stores 25", 10, 30, 0, 1, none, kStatConstitution, 25, 25},
        {"-30 permanent stores the low bound", 10, -30, 0, 1, none, kStatConstitution, 0, 0},
        {"dexterity 50 % of 17 reads 8", 15, 50, 2, 0, none, kStatDexterity, 8, 17},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CGameSprite& creature = Made();
        c.before(creature);
        Give(creature, c.opcode, c.param1, c.param2, c.timing);
        Recompute(creature);
        // The second recompute catches effects that add up. If the armour bonus of 3 were applied
        // again on its own result, 5 would go to 2 and then to -1.
        Recompute(creature);
        EXPECT_EQ(int16_t(creature.GetActiveStats().GetStat(c.stat)), c.expected);
        if (c.expectedStored != -1) EXPECT_EQ(int16_t(Stored(creature, c.stat)), c.expectedStored);
    }
}

// Opcode 15 in mode 3 raises the stored dexterity once by 1 + rand() % the class's range, never
// past 20, and goes; a value above 20 is left as it is.
TEST_F(FirstBlock, ARaiseByClassRollsOnceWithinTheClassRangeUpToTwenty) {
    Game().GetRuleBook().m_tabABRAISE.ParseText("2DA V1.0\n0\n        VALUE\nFIGHTER 3\nMAGE    1\n");
    struct {
        const char* what;
        uint8_t classId;
        uint8_t dexterity;
        int32_t raised;  // the stored dexterity afterwards; 0: 1 + the first roll % 3 more
    } const cases[] = {
        {"a fighter rolls within its range", 2, 14, 0},
        {"the raise stops at 20", 2, 19, 20},
        {"20 stays 20", 2, 20, 20},
        {"above 20 nothing changes", 2, 22, 22},
        {"a range of one raises by one", 1, 14, 15},
        {"a class without a row raises by one", 4, 14, 15},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CGameSprite& creature = Made();
        // The class is changed in all three specifiers, as Made does with the side, so the refresh
        // and the effect see the same one.
        creature.m_objectSpecifier.m_class = creature.m_storedSpecifier.m_class = creature.m_secondSpecifier.m_class =
            c.classId;
        creature.m_storedStats.m_nDEX = c.dexterity;
        Recompute(creature);
        EngineSeed(7);
        // Predicts the raise by drawing the number that the effect will draw: with 14 and a range
        // of 3 the result is 15 to 17. The fixed cases need no roll, because 19 plus at least 1
        // already meets the limit of 20.
        const int32_t expected = c.raised != 0 ? c.raised : c.dexterity + 1 + EngineRand() % 3;
        // Seeded again so that the effect's first roll repeats the one above. Nothing that draws a
        // random number may come between this line and Give.
        EngineSeed(7);
        Give(creature, 15, 0, 3, 1);
        Recompute(creature);
        EXPECT_EQ(Stored(creature, kStatDexterity), expected);
        EXPECT_EQ(int16_t(creature.GetActiveStats().GetStat(kStatDexterity)), expected);
        EXPECT_FALSE(creature.m_timedEffects.ContainsOpcode(15)) << "a permanent raise goes";
    }
}

TEST_F(FirstBlock, ACharmNeedsItsGeneralAndKeepsTheCharmersSide) {
    // A mismatching General: nothing happens and the effect stays.
    CGameSprite& wolf = Made(128, 1);
    // Parameter 1 names the General that the charm works on. The creature has 1 and the charm asks
    // for 4, so it is left alone; the 0 used for the ally further down lets the charm take hold.
    Give(wolf, 5, 4, 0);
    Recompute(wolf);
    EXPECT_EQ(wolf.GetObjectSpecifier().m_EA, 128);
    EXPECT_EQ(wolf.GetActiveStats().m_dwStateFlags & kStateCharmed, 0u);
    EXPECT_NE(wolf.m_timedEffects.FindByOpcode(5), nullptr);

    // A temporary kind-0 charm by an enemy: EA 254 on every recompute, the permanent specifier kept.
    CGameSprite& enemy = Made(255, 1);
    CGameSprite& ally = Made(128, 1);
    Give(ally, 5, 0, 0, 0, enemy.m_id);
    // Repeated because the charmed side is only a derived state: every refresh has to arrive at
    // 254 again, while the stored specifier keeps 128.
    for (int i = 0; i < 3; ++i) {
        Recompute(ally);
        EXPECT_EQ(ally.GetObjectSpecifier().m_EA, 254);
        EXPECT_NE(ally.GetActiveStats().m_dwStateFlags & kStateCharmed, 0u);
    }
    EXPECT_EQ(ally.m_storedSpecifier.m_EA, 128);
    const CActiveEffect* charm = ally.m_timedEffects.FindByOpcode(5);
    ASSERT_NE(charm, nullptr);
    // The charmer's side, 255 here, is kept in the effect's own dice count field, so it stays with
    // the effect.
    EXPECT_EQ(charm->m_body.m_nDiceCount, 255);
    EXPECT_EQ(charm->m_body.m_nDiceSides, 0);
    EXPECT_NE(std::find(ally.m_stateIconCells.begin(), ally.m_stateIconCells.end(), 0), ally.m_stateIconCells.end());
}

TEST_F(FirstBlock, StateCuresAndHaste) {
    // Haste on a slowed creature only ends the slowness.
    CGameSprite& slowed = Made();
    // The slowness is a stored flag and not an effect, so haste has to clear it in the stored
    // word. The creature must not end up hasted as well, which is why both bits are tested
    // together.
    slowed.SetStoredStateFlags(slowed.GetStoredStateFlags() | kStateSlowed);
    Recompute(slowed);
    ASSERT_NE(slowed.GetActiveStats().m_dwStateFlags & kStateSlowed, 0u);
    Give(slowed, 16, 0, 0, 1);
    EXPECT_EQ(slowed.GetStoredStateFlags() & (kStateSlowed | kStateHasted), 0u);
    Recompute(slowed);
    EXPECT_EQ(slowed.GetActiveStats().m_dwStateFlags & (kStateSlowed | kStateHasted), 0u);

    CGameSprite& quick = Made();
    // A temporary haste shows only in the derived block, so a recompute comes before the checks.
    // Parameter 2, here 1, is also reported in statistic 155.
    Give(quick, 16, 0, 1);
    Recompute(quick);
    EXPECT_NE(quick.GetActiveStats().m_dwStateFlags & kStateHasted, 0u);
    EXPECT_EQ(quick.GetActiveStats().GetStat(155), 1);
    EXPECT_NE(std::find(quick.m_stateIconCells.begin(), quick.m_stateIconCells.end(), 110), quick.m_stateIconCells.end());

    // Defrost on a creature that is not frozen only removes itself; on a frozen one it leaves 1.
    CGameSprite& warm = Made();
    Give(warm, 14, 0, 0);
    EXPECT_EQ(warm.GetStoredHitPoints(), 30);
    EXPECT_EQ(warm.m_timedEffects.FindByOpcode(14), nullptr);
    CGameSprite& frozen = Made();
    // 0x40 is the frozen bit. It is set in the stored flags, and the defrost has to clear it there
    // while bringing the hit points down from 30 to 1.
    frozen.SetStoredStateFlags(frozen.GetStoredStateFlags() | 0x40);
    Recompute(frozen);
    Give(frozen, 14, 0, 0);
    EXPECT_EQ(frozen.GetStoredHitPoints(), 1);
    EXPECT_EQ(frozen.GetStoredStateFlags() & 0x40, 0u);

    // Berserk and its cure, which ends every berserk effect.
    CGameSprite& angry = Made();
    Give(angry, 3, 0, 0);
    Recompute(angry);
    EXPECT_NE(angry.GetActiveStats().m_dwStateFlags & 0x2, 0u);
    Give(angry, 4, 0, 0);
    // The cure takes the berserk effect out of the list at once, but the derived flag is checked
    // only after the next recompute, when the block is rebuilt without that effect.
    EXPECT_EQ(angry.m_timedEffects.FindByOpcode(3), nullptr);
    Recompute(angry);
    EXPECT_EQ(angry.GetActiveStats().m_dwStateFlags & 0x2, 0u);
}

// A range of 255 stands for all ranges and gives one record for each of the 28. The colour is in
// the upper three bytes of parameter 1, so 0xB8733300 becomes 0xB87333.
TEST_F(FirstBlock, ColourEffectsFillTheTwoListsAndACopyKeepsThem) {
    CGameSprite& c = Made();
    Give(c, 7, 12, 255);
    Give(c, 8, 0xB8733300, 255);
    Recompute(c);
    const CCreatureStats& stats = c.GetActiveStats();
    ASSERT_EQ(stats.m_colorOverrides.GetCount(), 28);
    ASSERT_EQ(stats.m_colorEffects.GetCount(), 28);
    CCreatureStats copy;
    // Only the copy is walked from here on, so the test shows that Assign carries over both lists
    // with their contents and order, not just their counts.
    copy.Assign(stats);
    ASSERT_EQ(copy.m_colorOverrides.GetCount(), 28);
    std::vector<uint8_t> ranges;
    for (CPointerList::Position p = copy.m_colorOverrides.GetHeadPosition(); p;) {
        const CColorOverride* r = copy.m_colorOverrides.Next(p);
        EXPECT_EQ(r->m_nValue, 12);
        ranges.push_back(r->m_nRange);
    }
    EXPECT_EQ(ranges, std::vector<uint8_t>(std::begin(kAllColorRanges), std::end(kAllColorRanges)));
    const CColorEffectRecord* tint = copy.m_colorEffects.At(copy.m_colorEffects.GetHeadPosition());
    EXPECT_EQ(tint->m_nKind, 1);
    EXPECT_EQ(tint->m_dwColor, 0xB87333u);
    EXPECT_EQ(tint->m_nAmount, 1);

    // A pulse with its amount in the high word, on one range.
    CGameSprite& pulsing = Made();
    // A fresh creature, as the first one already has 28 records. (5 << 16) | 3 means amount 5 on
    // range 3, so exactly one record is expected.
    Give(pulsing, 9, 0x10203000, (5 << 16) | 3);
    Recompute(pulsing);
    ASSERT_EQ(pulsing.GetActiveStats().m_colorEffects.GetCount(), 1);
    const CColorEffectRecord* one =
        pulsing.GetActiveStats().m_colorEffects.At(pulsing.GetActiveStats().m_colorEffects.GetHeadPosition());
    EXPECT_EQ(one->m_nRange, 3);
    EXPECT_EQ(one->m_nAmount, 5);
    EXPECT_EQ(one->m_dwColor, 0x102030u);
}

TEST_F(FirstBlock, ColourListBytes) {
    CStatRecordList<CColorEffectRecord> effects;
    // Filled beforehand to show that writing an empty list clears the output instead of appending
    // to it.
    std::vector<uint8_t> bytes{1, 2, 3};
    ColorListToBytes(effects, bytes);
    EXPECT_TRUE(bytes.empty());
    // Three records of 12 bytes. The bytes not set below stay 0 and must come back as 0, because
    // the result is compared byte for byte.
    std::vector<uint8_t> three(36, 0);
    for (int i = 0; i < 3; ++i) {
        three[size_t(i) * 12] = uint8_t(i + 1);
        three[size_t(i) * 12 + 1] = uint8_t(0x10 + i);
        three[size_t(i) * 12 + 4] = 0x33;
        three[size_t(i) * 12 + 8] = 1;
    }
    ASSERT_TRUE(ColorListFromBytes(effects, three));
    ASSERT_EQ(effects.GetCount(), 3);
    ColorListToBytes(effects, bytes);
    EXPECT_EQ(bytes, three);
    // 35 bytes are not a whole number of 12-byte records. The input is refused before the list is
    // touched, so the three records read earlier are still there.
    EXPECT_FALSE(ColorListFromBytes(effects, std::span<const uint8_t>(three.data(), 35)));
    EXPECT_EQ(effects.GetCount(), 3);
    CStatRecordList<CColorOverride> ranges;
    // An override record takes 2 bytes, so 3 bytes are refused in the same way and the list stays
    // empty.
    EXPECT_FALSE(ColorListFromBytes(ranges, std::span<const uint8_t>(three.data(), 3)));
    EXPECT_EQ(ranges.GetCount(), 0);
}

// The engine's bytes of both lists of a block that opcodes 7 and 8 filled, read back by the
// independent reader.
TEST_F(FirstBlock, TheListBytesReadBackByAnIndependentReader) {
    CGameSprite& c = Made();
    // 0x13 is a single range, 19, which gives one 2-byte record and the reader's line "19 12". The
    // tint goes on all ranges, hence 28 records of 12 bytes.
    Give(c, 7, 12, 0x13);
    Give(c, 8, 0x3373B800, 255);
    Recompute(c);
    const CCreatureStats& stats = c.GetActiveStats();
    std::vector<uint8_t> ranges, effects;
    ColorListToBytes(stats.m_colorOverrides, ranges);
    ColorListToBytes(stats.m_colorEffects, effects);
    ASSERT_EQ(ranges.size(), 2u);
    ASSERT_EQ(effects.size(), 28u * 12u);
    TempDir dir;
    // Built from iterators, so zero bytes inside the data are written too; a string made from a
    // plain char pointer would end at the first one.
    ASSERT_TRUE(WriteFile(dir / "ranges.bin", std::string(ranges.begin(), ranges.end())));
    ASSERT_TRUE(WriteFile(dir / "effects.bin", std::string(effects.begin(), effects.end())));
    const std::string reader = "python3 " + Quote(SourceDir() + "/tests/effects/color_lists.py");
    EXPECT_EQ(RunOutput(reader + " ranges " + Quote(dir / "ranges.bin")), "19 12\n");
    std::string expected;
    // The reader has to list the ranges in the order of kAllColorRanges. The three colour bytes
    // differ from each other, so a swapped byte order would show in 3373b8.
    for (uint8_t r : kAllColorRanges) expected += "1 " + std::to_string(r) + " 3373b8 1\n";
    EXPECT_EQ(RunOutput(reader + " effects " + Quote(dir / "effects.bin")), expected);
    // A cut record is refused by the reader as by the engine.
    ASSERT_TRUE(WriteFile(dir / "cut.bin", std::string(effects.begin(), effects.begin() + 30)));
    // The qualification is needed: inside a test body a plain Run would find the member of
    // testing::Test first.
    EXPECT_FALSE(test::Run(reader + " effects " + Quote(dir / "cut.bin") + " > /dev/null"));
}

// Opcode 271 marks the called creature in its derived block (150 and 70; 188 with the second
// parameter 1) and says nothing over it.
TEST_F(FirstBlock, TheArrivalMarksSetTheirFlagStatisticsWithoutAWord) {
    for (const int32_t which : {0, 1}) {
        SCOPED_TRACE(which);
        CGameSprite& creature = Made();
        // Emptied once the creature is made, so the count of 0 at the end speaks only for the
        // effect and its recompute.
        m_app->GetMessageRouter().DeleteQueuedMessages();
        Give(creature, 271, 0, which);
        Recompute(creature);
        const CCreatureStats& stats = creature.GetActiveStats();
        EXPECT_EQ(stats.GetStat(150), 1);
        EXPECT_EQ(stats.GetStat(70), 1);
        EXPECT_EQ(stats.GetStat(188), which);
        EXPECT_EQ(m_app->GetMessageRouter().GetQueuedCount(), 0) << "a text over the creature";
    }
}

TEST_F(FirstBlock, ResistancesSaturateInTheirStoredByteAndPercentStatisticsStayInRange) {
    struct Case {
        const char* name;
        uint16_t opcode;
        int32_t param1, param2;
        uint16_t timing;
        int32_t storedBefore;  // -1: as the writer left it
        int32_t stat;
        int32_t expected;        // in the current block after a recompute
        int32_t expectedStored;  // -1: not checked
    };
    // Two limits are at work. The derived resistance stops at 150, while the stored one is a
    // signed byte: 100 + 100 = 200 would wrap to -56, so it stops at 127. The percent statistics
    // stay between 0 and 100.
    const Case cases[] = {
        {"a temporary set of 200 reads the upper bound", 27, 200, 1, 0, -1, 17, 150, -1},
        {"a permanent set of 100 stores 100", 27, 100, 1, 1, -1, 17, 100, 100},
        // The signed stored byte saturates: a strong resistance raised never wraps into a weakness.
        {"a permanent add of 100 to 100 stops at 127", 27, 100, 0, 1, 100, 17, 127, 127},
        {"fire resistance adds into the bonus block", 30, 25, 0, 0, -1, 14, 25, 0},
        {"magic resistance 50 % of 40 reads 20", 85, 50, 2, 0, 40, 20, 20, 40},
        {"fatigue set to 0 for good", 93, 0, 1, 1, 60, 30, 0, 0},
        {"fatigue cannot pass 100", 93, 120, 1, 0, -1, 30, 100, 0},
        {"intoxication cannot go below 0", 94, -30, 0, 1, 10, 31, 0, 0},
        {"lore set at most 100", 21, 180, 1, 1, -1, 25, 100, 100},
        {"an unknown mode changes nothing", 94, 30, 7, 1, 5, 31, 5, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CGameSprite& creature = Made();
        if (c.storedBefore != -1) {
            ASSERT_TRUE(creature.SetStoredStat(c.stat, c.storedBefore));
            // Brings the changed stored value into the derived block before the effect arrives, so
            // a percentage such as 50 % of 40 starts from the new value.
            Recompute(creature);
        }
        Give(creature, c.opcode, c.param1, c.param2, c.timing);
        Recompute(creature);
        // Run again to catch a bonus that piles up: the fire resistance of 25 would otherwise read
        // 50.
        Recompute(creature);
        EXPECT_EQ(int16_t(creature.GetActiveStats().GetStat(c.stat)), c.expected);
        if (c.expectedStored != -1) EXPECT_EQ(int16_t(Stored(creature, c.stat)), c.expectedStored);
    }
}

TEST_F(FirstBlock, ALocalVariableSavedAsAnEffectIsStoredBackFirstValueKeptUnderSpecial) {
    // Builds the effect form of a variable: parameter 1 is the value, parameter 2 the integer
    // field, and the two resource names joined make the text, LAMP and WICK giving LAMPWICK.
    const auto variable = [](const char* name, int32_t value, int32_t special) {
        CEffectBody body;
        body.m_nOpcode = 187;
        body.m_nTiming = 9;
        // strncpy fills the rest of the field with zeros but adds no terminator when the name
        // takes up the whole field, so names used here have to be shorter than it.
        std::strncpy(body.m_variableName, name, sizeof body.m_variableName);
        body.m_nParam1 = value;
        body.m_nParam2 = 4;
        body.m_nSpecial = special;
        body.m_resource = CResourceName("LAMP");
        body.m_resource2 = CResourceName("WICK");
        return CActiveEffect::CreateFromBody(body);
    };
    // Gives -1 when the creature has no variable table yet or no such name, so the values used in
    // the test must not be -1.
    const auto value = [](CGameSprite& c, const char* name) {
        const CVariableRecord* record = c.m_localVariables ? c.m_localVariables->Find(name) : nullptr;
        return record != nullptr ? record->m_nValue : -1;
    };
    CGameSprite& keeper = Made();
    keeper.AddEffect(variable("GREETED", 3, 1), CGameSprite::kTimedEffects, 0, 1);
    EXPECT_EQ(value(keeper, "GREETED"), 3);
    ASSERT_NE(keeper.m_localVariables->Find("GREETED"), nullptr);
    EXPECT_EQ(keeper.m_localVariables->Find("GREETED")->GetText(), "LAMPWICK");
    EXPECT_EQ(keeper.m_localVariables->Find("GREETED")->m_nInteger, 4);
    EXPECT_TRUE(keeper.m_timedEffects.ContainsOpcode(187, -1)) << "with special it stays";
    // With special set, a later value does not replace an existing one, so 7 is ignored and 3
    // stays. Without it, as in the next call, 9 overwrites.
    keeper.AddEffect(variable("GREETED", 7, 1), CGameSprite::kTimedEffects, 0, 1);
    EXPECT_EQ(value(keeper, "GREETED"), 3) << "the first value kept";
    keeper.AddEffect(variable("GREETED", 9, 0), CGameSprite::kTimedEffects, 0, 1);
    EXPECT_EQ(value(keeper, "GREETED"), 9) << "without special it overwrites";
    // A creature's variables written as effects, as a save writes them, come back on another.
    CGameSprite& loaded = Made();
    // ApplyAsEffects only puts the effects on the other creature. The variable itself is checked
    // after the creature is marked active and recomputed, and it has to carry the last value, 9,
    // together with its text.
    keeper.m_localVariables->ApplyAsEffects(&loaded);
    EXPECT_TRUE(loaded.m_timedEffects.ContainsOpcode(187, -1));
    loaded.m_bActiveInArea = 1;
    Recompute(loaded);
    EXPECT_EQ(value(loaded, "GREETED"), 9);
    ASSERT_NE(loaded.m_localVariables->Find("GREETED"), nullptr);
    EXPECT_EQ(loaded.m_localVariables->Find("GREETED")->GetText(), "LAMPWICK");
}

}  // namespace
}  // namespace test
