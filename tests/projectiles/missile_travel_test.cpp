// The travelling projectile: placing and launching it, its per-tick play modes, fading and end
// time, the attached form's kinds on a creature, and the BAM drawing's layout and impact visual.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "core/app/engine_mode.h"
#include "effects/active_effect.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "media/image/cell_image.h"
#include "media/image/cell_image_luminance.h"
#include "projectiles/projectile_fixture.h"
#include "projectiles/missile_travel.h"
#include "rules/creature_stats.h"
#include "resources/image/cell_animation.h"
#include "support/local_resource.h"
#include "support/temp_dir.h"
#include "writers/sound_writer.h"
#include "support/test_paths.h"

namespace test {
namespace {

// Turning a point into a pair lets EXPECT_EQ compare both coordinates at once and print them when
// they differ. R4 does the same for a rectangle, in the order left, top, right, bottom.
std::pair<int, int> P(const CPosition& p) { return {p.x, p.y}; }
std::vector<int> R4(const CRectangle& r) { return {r.left, r.top, r.right, r.bottom}; }

// The tests drive a projectile in one of two ways. Visual places one in the area, where AIUpdate
// ticks it and it may delete itself, so tests find it again by id. Attach hands one to a creature,
// which owns it in a slot and ticks it through UpdateAttachedProjectiles. Both use PROANIM, whose
// sequences of 2, 3 and 3 frames explain the tick counts expected below.
class MissileTravelTest : public ProjectileTest {
protected:
    void InstallFiles() override {
        ProjectileTest::InstallFiles();
        // The end phase of an attached visual of kind 5 plays SHROU05, and its test checks the
        // name, so a short generated tone is installed under it.
        Install("override/SHROU05.wav", Text(WriteRiffWave(SynthTone(330, 0.05, 22050, 1, 0.5), 1, 22050)));
    }
    void SetUp() override {
        ProjectileTest::SetUp();
        // Every sight-map cell visible, so that the drawing is decided by what it tests.
        CSightMap& sight = m_area->m_cSightMap;
        // The map has to be initialised before the loop, which relies on its cell count and
        // storage. The drawing test later overwrites single cells to make them invisible again.
        sight.Initialize(m_area);
        for (size_t i = 0; i < sight.GetCellCount(); ++i) sight.m_pCells[i] = CSightMap::kExplored | 1;
    }
    // A travelling visual of "PROANIM" (sequences of 2, 3 and 3 frames) in the play mode, placed.
    CMissileTravel* Visual(int32_t playMode, CPosition at = {200, 200}, int32_t delay = 0, uint8_t fadeStep = 0,
                           const CResourceName& sound = CResourceName()) {
        auto* travel = new CMissileTravel(CResourceName("PROANIM"), 0, 0, 0, 0, playMode);
        // The delay and the fade step are set before AddToArea, because placing a projectile
        // starts its sound at once unless a delay is pending.
        travel->m_nStartDelay = delay;
        travel->m_nFadeStep = fadeStep;
        // A failed placement has already deleted the projectile, so the helper returns null
        // instead of the dead pointer.
        if (!travel->AddToArea(m_area, at, 0, 2, sound, false, CMissile::kSoundChannel)) return nullptr;
        return travel;
    }
    // The lookup goes through the id each time and gives null once the projectile has gone, which
    // is how the tests notice that a tick has ended it.
    static CMissileTravel* Travel(int32_t id) { return dynamic_cast<CMissileTravel*>(Live(id)); }
    // Ticks until the projectile is gone; -1 when it outlives the limit.
    static int TicksUntilGone(int32_t id, int limit) {
        for (int tick = 1; tick <= limit; ++tick) {
            // The projectile must be alive when the helper is called. It takes an id and not a
            // pointer because any AIUpdate may delete the object, and it looks it up again before
            // the next tick.
            Travel(id)->AIUpdate();
            if (Travel(id) == nullptr) return tick;
        }
        return -1;
    }
    // An attached visual of the kind on the creature.
    static CMissileTravel* Attach(CGameSprite& creature, uint8_t kind, int32_t playMode = CMissileTravel::kPlayRepeat) {
        CMissileTravel* travel = CMissileTravel::ConstructWithKind(CResourceName("PROANIM"), 0, 0, 0, kind, 0);
        // ConstructWithKind leaves the play-once mode in the kind table test, so the wanted mode
        // is written afterwards, before the creature ticks the projectile for the first time.
        travel->m_nPlayMode = playMode;
        travel->m_pArea = creature.m_pArea;
        // After a successful attach the creature owns the projectile and the returned pointer is
        // only borrowed. A refused one is dropped, so null is returned in its place.
        return creature.AttachProjectile(travel) ? travel : nullptr;
    }
};

TEST_F(MissileTravelTest, ConstructionAndKindTable) {
    // The numbers 7, 9 and 33 differ from each other, so the checks below show which argument
    // lands in which field: travel value, start value and fade alpha.
    CMissileTravel plain(CResourceName("PROANIM"), 7, 0, 9, 33, CMissileTravel::kPlayRepeat);
    EXPECT_EQ(dynamic_cast<CCellImageLuminance*>(plain.m_pImage.get()), nullptr);
    EXPECT_EQ(plain.m_nSpeed, 0);
    EXPECT_EQ(plain.m_nDirectionCount, 1);
    EXPECT_EQ(plain.m_bLightSpot, 0);
    EXPECT_EQ(plain.m_nSpotWidth, 32);
    EXPECT_EQ(plain.m_nSpotHeight, 24);
    EXPECT_EQ(plain.m_nSequencesPerPhase, 1);
    EXPECT_EQ(plain.GetFadeAlpha(), 33);
    EXPECT_EQ(plain.m_nTravelValue, 7);
    EXPECT_EQ(plain.m_nStartValue, 9);
    // Draw flag 0x40 selects the luminance image class at construction. The plain projectile above
    // was built with flags 0 and must not have it.
    CMissileTravel luminous(CResourceName("PROANIM"), 0, 0x40, 0, 0, 1);
    EXPECT_NE(dynamic_cast<CCellImageLuminance*>(luminous.m_pImage.get()), nullptr);
    EXPECT_EQ(luminous.m_nDrawFlags, 0x40u);

    // Update mask 2: only ticks whose counter has bit 1.
    for (uint32_t counter = 0; counter < 8; ++counter) {
        // The counters due here are 2, 3, 6 and 7. When the first argument is false, no counter
        // makes the update due.
        EXPECT_EQ(plain.IsUpdateDue(true, counter), (counter & 2) != 0) << counter;
        EXPECT_FALSE(plain.IsUpdateDue(false, counter));
    }

    const struct {
        uint8_t kind;
        const char* spell;
    } kinds[] = {{0, "SPWI304"},  {1, "SPWI111"},  {2, "SPWI203"},  {3, "SPWI209"},  {4, "SPWI704"},  {5, "SPWI408"},
                 {6, "SPWI504"},  {7, "SPWI102"},  {8, "SPWI601"},  {9, ""},         {10, "SPWI601"}, {11, "SPPR302"},
                 {12, "SPPR106"}, {13, "SPWI902"}, {14, "SPWI312"}, {15, "SPWI119"}, {16, "SPWI314"}, {17, ""}};
    for (const auto& k : kinds) {
        // These projectiles are neither placed nor attached, so nothing else would delete them and
        // the unique_ptr has to.
        std::unique_ptr<CMissileTravel> t(CMissileTravel::ConstructWithKind(CResourceName("PROANIM"), 0, 0, 0, k.kind, 1));
        EXPECT_EQ(t->m_nPlayMode, CMissileTravel::kPlayOnce);
        EXPECT_EQ(t->m_nDrawFlags, 0u);
        EXPECT_EQ(t->m_bCellOption, 1);
        // The name starts as X so that kinds 9 and 17, which have no spell, must actively clear
        // it. An untouched value would otherwise look like a resource that was found.
        CResourceName spell("X");
        t->GetKindSpellResRef(spell);
        EXPECT_EQ(spell, CResourceName(k.spell)) << int(k.kind);
        EXPECT_EQ(spell.IsSet(), k.spell[0] != 0) << int(k.kind);
    }
}

TEST_F(MissileTravelTest, PlacingClampsIntoTheAreaAndNeedsAVisibleArea) {
    CMissileTravel* inside = Visual(1, {-40, 99999});
    ASSERT_NE(inside, nullptr);
    // Each coordinate is clamped on its own: -40 becomes 0, and 99999 becomes the last pixel row.
    // Cells are 12 pixels high, so that row is kCells * 12 - 1.
    EXPECT_EQ(P(inside->m_pos), P(CPosition{0, kCells * 12 - 1}));
    // A visual that is merely placed has no source and no target, so both ids are -1, and its
    // target point is its own position after clamping.
    EXPECT_EQ(inside->m_nTargetX, 0);
    EXPECT_EQ(inside->m_nTargetY, kCells * 12 - 1);
    EXPECT_EQ(inside->m_nSourceId, -1);
    EXPECT_EQ(inside->m_nTargetId, -1);
    EXPECT_EQ(inside->m_nArcTotal, 1);
    EXPECT_EQ(inside->m_pViewport, &m_area->m_cViewport);
    EXPECT_EQ(inside->m_nDrawLayer, 2);
    EXPECT_EQ(Travel(inside->m_id), inside);

    // No area given: the visible one.
    auto* visible = new CMissileTravel(CResourceName("PROANIM"), 0, 0, 0, 0, 1);
    ASSERT_TRUE(visible->AddToArea(nullptr, CPosition{30, 40}, 0, 1, CResourceName(), false, 2));
    EXPECT_EQ(visible->m_pArea, m_area);
    // None visible: deleted (the leak checker would see it otherwise).
    Game().SetVisibleArea(CVelGame::kAreaSlots);
    auto* lost = new CMissileTravel(CResourceName("PROANIM"), 0, 0, 0, 0, 1);
    EXPECT_FALSE(lost->AddToArea(nullptr, CPosition{30, 40}, 0, 1, CResourceName(), false, 2));
    // The visible area was set to one past the last slot, which leaves none visible. It is put
    // back so that what runs afterwards finds an area again.
    Game().SetVisibleArea(0);
}

TEST_F(MissileTravelTest, StartDelayShowsAndSoundsOnlyOnTheNextTick) {
    CMissileTravel* t = Visual(CMissileTravel::kPlayRepeat, {200, 200}, 1, 0, CResourceName("PROHIT"));
    ASSERT_NE(t, nullptr);
    // The picture is switched off by hand, so the 1 expected after the tick shows that the end of
    // the delay turned it on.
    t->m_bDrawImage = 0;
    EXPECT_FALSE(t->m_sound.GetResourceName().IsSet()) << "held back by the delay";
    t->AIUpdate();
    EXPECT_EQ(t->m_bDrawImage, 1);
    EXPECT_EQ(t->m_sound.GetResourceName(), CResourceName("PROHIT"));
    EXPECT_EQ(t->m_sound.GetRange(), 4096);
    EXPECT_EQ(t->m_pImage->GetFrame(), 0) << "nothing else that tick";
    // The tick that used up the delay left the frame at 0. The animation starts with this one, so
    // a delay of n puts the first frame change on tick n + 1.
    t->AIUpdate();
    EXPECT_EQ(t->m_pImage->GetFrame(), 1);

    // Without a delay the sound plays on placing.
    CMissileTravel* now = Visual(CMissileTravel::kPlayRepeat, {220, 200}, 0, 0, CResourceName("PROHIT"));
    EXPECT_EQ(now->m_sound.GetResourceName(), CResourceName("PROHIT"));
}

TEST_F(MissileTravelTest, PlayModes) {
    // Sequence 0 has two frames.
    CMissileTravel* repeat = Visual(CMissileTravel::kPlayRepeat);
    // The count includes the first showing: 3 showings of 2 frames last 6 ticks, and the
    // projectile is gone on the sixth.
    repeat->m_nRepeatLeft = 3;
    EXPECT_EQ(TicksUntilGone(repeat->m_id, 50), 6) << "three showings of two frames";

    CMissileTravel* once = Visual(CMissileTravel::kPlayOnce);
    // Frame 0 is on show from the start. The first tick moves to frame 1 and the second runs past
    // the end, which removes the projectile.
    EXPECT_EQ(TicksUntilGone(once->m_id, 50), 2);

    CMissileTravel* hide = Visual(CMissileTravel::kPlayLoopThenHide);
    // The id is saved before the ticks, so the check that the projectile survived does not have to
    // read a pointer that might be dead.
    const int32_t hideId = hide->m_id;
    for (int i = 0; i < 5; ++i) hide->AIUpdate();
    ASSERT_EQ(Travel(hideId), hide);
    EXPECT_EQ(hide->m_bDrawImage, 0);
    EXPECT_EQ(hide->m_bAnimating, 0);

    CMissileTravel* freeze = Visual(CMissileTravel::kPlayFreeze);
    // Five ticks are more than the two frames need, so the projectile has met its end several
    // times over. It must stay in place, still drawn, on frame 1.
    for (int i = 0; i < 5; ++i) freeze->AIUpdate();
    ASSERT_EQ(Travel(freeze->m_id), freeze);
    EXPECT_EQ(freeze->m_pImage->GetFrame(), 1) << "stopped on the last frame";
    EXPECT_EQ(freeze->m_bDrawImage, 1);
    EXPECT_EQ(freeze->m_bAnimating, 0);
}

TEST_F(MissileTravelTest, PhasesRunTheirRepeatCounts) {
    // Start 2 frames, loop (sequence 1) 3 frames, end (sequence 2) 3 frames.
    const struct {
        // A phase repeat above 0 decides alone and gives one loop pass less than its value: 3
        // gives 2, and 2 gives 1 although 9 repeats are left. With a phase repeat of 0 the repeats
        // left count, but at least one pass is shown, so 0 gives 1.
        int32_t phaseRepeat, repeatLeft, loopPasses;
    } cases[] = {{0, 2, 2}, {0, 1, 1}, {0, 0, 1}, {3, 0, 2}, {2, 9, 1}, {1, 5, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.phaseRepeat << " " << c.repeatLeft);
        CMissileTravel* t = Visual(CMissileTravel::kPlayPhases);
        t->m_nPhaseRepeat = c.phaseRepeat;
        t->m_nRepeatLeft = c.repeatLeft;
        const int32_t id = t->m_id;
        std::vector<std::pair<int, int>> shown;
        for (int tick = 0; tick < 60 && Travel(id) != nullptr; ++tick) {
            Travel(id)->AIUpdate();
            // The projectile is looked up again after its tick, because the last tick deletes it
            // and then there is no frame to record.
            if (CMissileTravel* m = Travel(id)) shown.emplace_back(m->m_pImage->GetSequence(), m->m_pImage->GetFrame());
        }
        ASSERT_EQ(Travel(id), nullptr);
        // Frames are recorded after each tick, so frame 0 of the start phase, already visible on
        // placing, is missing and the list begins with frame 1.
        std::vector<std::pair<int, int>> expected{{0, 1}};
        for (int pass = 0; pass < c.loopPasses; ++pass)
            for (int f = 0; f < 3; ++f) expected.emplace_back(1, f);
        // With no loop pass the first loop frame still shows for one tick before the end phase
        // takes over. The row {1, 5, 0} therefore expects (0,1), (1,0) and then the three end
        // frames.
        if (c.loopPasses == 0) expected.emplace_back(1, 0);
        for (int f = 0; f < 3; ++f) expected.emplace_back(2, f);
        EXPECT_EQ(shown, expected);
    }
}

TEST_F(MissileTravelTest, FadeAndEndTime) {
    // A fade step of 51 from 0 reaches 255 on the fade's fifth tick.
    CMissileTravel* fading = Visual(CMissileTravel::kPlayFreeze, {200, 200}, 0, 51);
    // With a fade step set, Finish does not delete the projectile but starts the fade. The alpha
    // then runs 51, 102, 153, 204, 255, and the tick that reaches 255 removes it.
    fading->Finish();
    EXPECT_EQ(fading->m_bFading, 1);
    EXPECT_EQ(fading->m_nDrawFlags & 0x2, 0x2u);
    EXPECT_EQ(TicksUntilGone(fading->m_id, 20), 5);

    // Play once with a fade step: the end of the play starts the fade.
    CMissileTravel* once = Visual(CMissileTravel::kPlayOnce, {200, 200}, 0, 51);
    // The 7 ticks are 2 for the two frames and 5 for the fade, so the tick that ends the play does
    // not add a fade step yet.
    EXPECT_EQ(TicksUntilGone(once->m_id, 20), 7);

    SetTime(1000);
    CMissileTravel* timed = Visual(CMissileTravel::kPlayFreeze);
    timed->m_nEndTime = 1005;
    // The end time itself is already too late: one unit before it the projectile survives a tick,
    // and at 1005 the next tick removes it.
    SetTime(1004);
    timed->AIUpdate();
    ASSERT_EQ(Travel(timed->m_id), timed);
    SetTime(1005);
    EXPECT_EQ(TicksUntilGone(timed->m_id, 1), 1);
}

TEST_F(MissileTravelTest, FollowingTheTargetAndTheLaunch) {
    RecordingCreature& creature = Creature(300, 240);
    creature.m_posZ = 5;
    CMissileTravel* follow = Visual(CMissileTravel::kPlayFreeze, {10, 10});
    follow->m_bFollowTarget = 1;
    follow->m_nTargetId = creature.m_id;
    // The offset is added to the target's y and the height to its z: 240 + 7 = 247 and 5 + 30 =
    // 35. The creature's height was set to 5 so that both parts of the sum show.
    follow->m_nFollowOffsetY = 7;
    follow->m_nFollowHeight = 30;
    follow->AIUpdate();
    EXPECT_EQ(P(follow->m_pos), P(CPosition{300, 247}));
    EXPECT_EQ(follow->m_posZ, 35);
    // A target that is gone leaves it where it is.
    follow->m_nTargetId = 123456;
    // The creature is moved away as well, so a projectile that still followed it by some other way
    // than the id would be seen at the new place.
    creature.m_pos = CPosition{0, 0};
    follow->AIUpdate();
    EXPECT_EQ(P(follow->m_pos), P(CPosition{300, 247}));

    // Launched following its target: placed on the target, moved by the follow offset, layer 2;
    // the pending delay holds back the travel sound.
    RecordingCreature& source = Creature(100, 100);
    creature.m_pos = CPosition{300, 240};
    auto* launched = new CMissileTravel(CResourceName("PROANIM"), 0, 0, 0, 0, CMissileTravel::kPlayFreeze);
    launched->m_bFollowTarget = 1;
    launched->m_nFollowOffsetY = -20;
    launched->m_nStartDelay = 2;
    launched->m_travelSound = CResourceName("PROHIT");
    // The launch point given is (0, 0), but a following projectile starts at its target: y is 240
    // - 20 = 220.
    launched->Launch(m_area, source.m_id, creature.m_id, 0, 0, 0, 0);
    const std::vector<CMissileTravel*> placed = Pending<CMissileTravel>(2);
    ASSERT_EQ(placed.size(), 2u);
    // The earlier visual is still in the same layer. The test picks the other of the two so that
    // it does not depend on their order in the list.
    CMissileTravel* flying = placed[0] == follow ? placed[1] : placed[0];
    EXPECT_EQ(flying, launched);
    EXPECT_EQ(P(flying->m_pos), P(CPosition{300, 220}));
    EXPECT_EQ(flying->m_nSourceId, source.m_id);
    EXPECT_EQ(flying->m_nTargetId, creature.m_id);
    EXPECT_FALSE(flying->m_sound.GetResourceName().IsSet());
    flying->AIUpdate();
    // The delay was 2, so the travel sound is held back for one tick and starts on the second.
    flying->AIUpdate();
    EXPECT_EQ(flying->m_sound.GetResourceName(), CResourceName("PROHIT"));

    // A launch whose source does not resolve places nothing (and deletes the projectile).
    auto* orphan = new CMissileTravel(CResourceName("PROANIM"), 0, 0, 0, 0, 1);
    // The source id belongs to no object, so the launch gives up. The count of 2 below is the two
    // earlier projectiles, and orphan must not be used again.
    orphan->Launch(m_area, 987654, -1, 50, 50, 0, 0);
    EXPECT_EQ(Pending<CMissileTravel>(2).size(), 2u);
}

TEST_F(MissileTravelTest, TenAttachedSlotsOneOfAKindAndNoEleventh) {
    RecordingCreature& creature = Creature(200, 200);
    CMissileTravel* first = Attach(creature, 5);
    ASSERT_NE(first, nullptr);
    // A second of kind 5 takes the first one's slot.
    ASSERT_NE(Attach(creature, 5), nullptr);
    // The second visual replaced the first, so the count stays 1 and the pointer in first is no
    // longer valid.
    EXPECT_EQ(creature.m_nAttachedProjectiles, 1);
    // Kinds 6 to 14 are nine more, which with kind 5 fill the ten slots exactly.
    for (uint8_t kind = 6; kind < 15; ++kind) ASSERT_NE(Attach(creature, kind), nullptr);
    ASSERT_EQ(creature.m_nAttachedProjectiles, CGameSprite::kAttachedProjectiles);
    // Ten running visuals: the eleventh is ended and dropped, nothing is stored past the slots.
    EXPECT_EQ(Attach(creature, 15), nullptr);
    EXPECT_EQ(creature.m_nAttachedProjectiles, CGameSprite::kAttachedProjectiles);
    // One that has finished gives way.
    CMissileTravel* done = creature.m_attachedProjectiles[3].get();
    // Marking a visual as done is enough to make its slot available. The newcomer goes into that
    // very slot, 3, so the count does not grow.
    done->m_bAttachedDone = 1;
    CMissileTravel* next = Attach(creature, 15);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(creature.m_attachedProjectiles[3].get(), next);
}

TEST_F(MissileTravelTest, AttachedKindsEndWithTheirState) {
    struct SState {
        // A row pairs a kind with the creature state it depends on. For kinds 1 and 2 switching
        // off sets the other one's bit, so each must test its own bit and not merely a non-zero
        // value. Kind 7 is switched off with -1, so its counter has to be tested for being
        // positive.
        uint8_t kind;
        void (*set)(CGameSprite&, bool);
    };
    const SState states[] = {
        {0, [](CGameSprite& c, bool on) { c.m_nAuraCounterC = on ? 3 : 0; }},
        {14, [](CGameSprite& c, bool on) { c.m_nAuraCounterC = on ? 1 : 0; }},
        {1, [](CGameSprite& c, bool on) { c.m_storedStats.m_nAuraFlags = on ? 0x1 : 0x2; }},
        {15, [](CGameSprite& c, bool on) { c.m_storedStats.m_nAuraFlags = on ? 0x1 : 0; }},
        {2, [](CGameSprite& c, bool on) { c.m_storedStats.m_nAuraFlags = on ? 0x2 : 0x1; }},
        {3, [](CGameSprite& c, bool on) { c.m_nAuraFlagA = on ? 1 : 0; }},
        {16, [](CGameSprite& c, bool on) { c.m_nAuraFlagA = on ? 1 : 0; }},
        {4, [](CGameSprite& c, bool on) { c.m_nAuraFlagB = on ? 1 : 0; }},
        {7, [](CGameSprite& c, bool on) { c.m_nAuraCounterD = on ? 2 : -1; }},
    };
    for (const SState& s : states) {
        SCOPED_TRACE(int(s.kind));
        // A new creature for each row keeps states and slots of earlier rows from having an
        // influence.
        RecordingCreature& creature = Creature(200, 200);
        s.set(creature, true);
        CMissileTravel* t = Attach(creature, s.kind);
        ASSERT_NE(t, nullptr);
        creature.UpdateAttachedProjectiles();
        ASSERT_EQ(creature.m_nAttachedProjectiles, 1);
        EXPECT_EQ(t->m_bDrawImage, 1) << "shown on its first update";
        EXPECT_EQ(creature.m_nShownAttachedVisuals, 1);
        s.set(creature, false);
        // This update finds the state gone and frees the visual, so t is dead from here on and
        // only the creature's counters are checked.
        creature.UpdateAttachedProjectiles();
        EXPECT_EQ(creature.m_nAttachedProjectiles, 0) << "ended and freed";
        EXPECT_EQ(creature.m_nShownAttachedVisuals, 0);
    }
    // Kinds without a test last whatever the state.
    RecordingCreature& bare = Creature(200, 200);
    // These five kinds fill half the slots, and ten updates on a creature with no state set must
    // not end any of them.
    for (uint8_t kind : {5, 6, 9, 11, 12}) ASSERT_NE(Attach(bare, kind), nullptr);
    for (int i = 0; i < 10; ++i) bare.UpdateAttachedProjectiles();
    EXPECT_EQ(bare.m_nAttachedProjectiles, 5);
    // At most five are shown; at most ten are held (one of each kind).
    for (uint8_t kind : {8, 10, 13, 20, 21}) ASSERT_NE(Attach(bare, kind), nullptr);
    // The second group brought the total to ten running visuals, so another kind finds no slot and
    // is refused.
    EXPECT_EQ(Attach(bare, 22), nullptr);
    bare.UpdateAttachedProjectiles();
    EXPECT_EQ(bare.m_nShownAttachedVisuals, 5);
    int shown = 0;
    // The creature keeps its own counter of shown visuals. Counting the draw flags over the slots
    // checks that the counter and the flags agree: five drawn, five held but hidden.
    for (int i = 0; i < bare.m_nAttachedProjectiles; ++i) shown += bare.m_attachedProjectiles[i]->m_bDrawImage;
    EXPECT_EQ(shown, 5);
}

TEST_F(MissileTravelTest, AttachedFadeMarksTheSlotDoneAndTheDelayCountsTheVisual) {
    RecordingCreature& creature = Creature(200, 200);
    CMissileTravel* t = Attach(creature, 9, CMissileTravel::kPlayOnce);
    // The fade step and the delay are set after attaching but before the first update, which is
    // where the delay begins to count.
    t->m_nFadeStep = 51;
    t->m_nStartDelay = 1;
    creature.UpdateAttachedProjectiles();
    EXPECT_EQ(t->m_bDrawImage, 1);
    EXPECT_EQ(creature.m_nShownAttachedVisuals, 1);
    EXPECT_EQ(t->m_pImage->GetFrame(), 0) << "nothing else on the tick the delay ends";
    creature.UpdateAttachedProjectiles();  // frame 1
    creature.UpdateAttachedProjectiles();  // the last frame: the fade begins
    ASSERT_EQ(t->m_bFading, 1);
    for (int tick = 1; tick <= 4; ++tick) {
        // The alpha rises by 51 with each update, 204 after the fourth. The fifth reaches 255,
        // which marks the slot done and frees the visual, so t may not be read after it.
        creature.UpdateAttachedProjectiles();
        ASSERT_EQ(creature.m_nAttachedProjectiles, 1) << tick;
        EXPECT_EQ(t->GetFadeAlpha(), 51 * tick);
    }
    creature.UpdateAttachedProjectiles();
    EXPECT_EQ(creature.m_nAttachedProjectiles, 0) << "done at 255";
    EXPECT_EQ(creature.m_nShownAttachedVisuals, 0);

    // The end time ends an attached one too.
    SetTime(500);
    CMissileTravel* timed = Attach(creature, 9, CMissileTravel::kPlayFreeze);
    // The visual survives an update at time 500 and is freed by the one at 501. Its freeze mode
    // would otherwise keep it for good.
    timed->m_nEndTime = 501;
    creature.UpdateAttachedProjectiles();
    EXPECT_EQ(creature.m_nAttachedProjectiles, 1);
    SetTime(501);
    creature.UpdateAttachedProjectiles();
    EXPECT_EQ(creature.m_nAttachedProjectiles, 0);
}

TEST_F(MissileTravelTest, AttachedPhasesRecordTheirSequenceAndKindFiveEndsWithItsSound) {
    RecordingCreature& creature = Creature(200, 200);
    CMissileTravel* t = Attach(creature, 5, CMissileTravel::kPlayPhases);
    t->m_bCellOption = 1;
    t->m_nRepeatLeft = 1;
    std::vector<int> shown;
    for (int tick = 0; tick < 20 && creature.m_nAttachedProjectiles == 1; ++tick) {
        // The sequence is read before each update, so the first entry is the state right after
        // attaching and there is one entry for each update: 2 + 3 + 3 = 8.
        shown.push_back(t->m_nShownSequence);
        if (t->m_nShownSequence == 2) EXPECT_EQ(t->m_sound.GetResourceName(), CResourceName("SHROU05"));
        creature.UpdateAttachedProjectiles();
    }
    EXPECT_EQ(creature.m_nAttachedProjectiles, 0) << "the end phase's last frame ends it";
    // Start 2 frames, one loop pass of 3, the end's 3 frames.
    EXPECT_EQ(shown, (std::vector<int>{0, 0, 1, 1, 1, 2, 2, 2}));

    // Drawn with the creature, the cell option shows the sequence base plus the shown sequence.
    CMissileTravel* drawn = Attach(creature, 9, CMissileTravel::kPlayFreeze);
    drawn->m_bCellOption = 1;
    drawn->m_nShownSequence = 1;
    // The last argument is the sequence base, so 1 + 1 selects sequence 2. The two null arguments
    // do no harm here, as the image is wanted for its chosen sequence and not for a picture.
    drawn->RenderAttached(nullptr, nullptr, 1);
    EXPECT_EQ(drawn->m_pImage->GetSequence(), 2);
}

TEST_F(MissileTravelTest, CirclingVisualTurnsFifteenDegreesAboveTheCentreLine) {
    RecordingCreature& creature = Creature(300, 300);
    CMissileTravel* t = Attach(creature, 10);
    // For this kind the palette value serves as the radius of the circle, so it is set before the
    // first update works out a position.
    t->m_nPaletteValue = 40;
    const double pi = 3.14159265358979323846;
    // The circle is flattened to three quarters in y and raised by 22, and both offsets are cut
    // toward zero. At angle 0 the offset is (40, -22), and at 90 degrees y is 30 - 22 = 8.
    const auto onCircle = [&](int a) {
        return t->m_nOrbitX == int32_t(std::cos(a * pi / 180) * 40) &&
               t->m_nOrbitY == int32_t(0.75 * std::sin(a * pi / 180) * 40 - 22);
    };
    // The first angle is random, and truncation can give two angles one offset: every angle that
    // fits the first step stays a candidate while the following steps fit it turned by 15 each.
    std::vector<int> candidates;
    // Thirty steps of 15 degrees go further than one full turn, so the angle's return past 360 is
    // covered too.
    for (int step = 0; step < 30; ++step) {
        creature.UpdateAttachedProjectiles();
        if (step == 0) {
            for (int a = 0; a < 360; ++a)
                if (onCircle(a)) candidates.push_back(a);
        } else {
            // Candidates stay stored as first angles. Each is turned by 15 * step before the
            // comparison, so one that fitted by chance at first drops out as soon as the rounding
            // differs.
            std::erase_if(candidates, [&](int a) { return !onCircle((a + 15 * step) % 360); });
        }
        // An empty list means that no starting angle explains the positions so far, which would
        // show a wrong step, radius or centre.
        ASSERT_FALSE(candidates.empty()) << "step " << step << ": " << t->m_nOrbitX << "," << t->m_nOrbitY;
        // FollowCreature adds the offset to the creature's position. The update before it changes
        // only the offset, so this call is what moves the visual.
        t->FollowCreature(creature, CRectangle{});
        EXPECT_EQ(P(t->m_pos), P(CPosition{300 + t->m_nOrbitX, 300 + t->m_nOrbitY}));
    }
    EXPECT_EQ(candidates.size(), 1u);
}

TEST_F(MissileTravelTest, AuraBuildsItsEffectsOnceAndHandsCopiesOnEachRound) {
    StartRules();
    RecordingCreature& wearer = Creature(300, 300);
    RecordingCreature& near = Creature(340, 300);
    RecordingCreature& far = Creature(600, 300);
    CMissileTravel* t = Attach(wearer, 8);
    // The palette value is the aura's radius here. At 100 it takes in the creature 40 pixels away
    // and leaves out the one at 300.
    t->m_nPaletteValue = 100;
    t->m_nSourceId = wearer.m_id;
    t->FollowCreature(wearer, CRectangle{});
    // The first update builds the effect list and marks it as prepared. The rounds counted below
    // start with the updates that follow it.
    wearer.UpdateAttachedProjectiles();
    ASSERT_EQ(t->m_bKindPrepared, 1);
    ASSERT_EQ(t->m_lEffects.GetCount(), 14);
    std::vector<uint16_t> opcodes;
    for (CPointerList::Position p = t->m_lEffects.GetHeadPosition(); p;)
        opcodes.push_back(uint16_t(static_cast<CActiveEffect*>(t->m_lEffects.GetNext(p))->m_body.m_nOpcode));
    EXPECT_EQ(opcodes, (std::vector<uint16_t>{58, 60, 60, 328, 102, 102, 102, 102, 102, 102, 102, 102, 102, 31}));
    const auto* first = static_cast<CActiveEffect*>(t->m_lEffects.GetHead());
    // The duration covers a round of 51 ticks at 15 per second, rounded up by adding one: 51 / 15
    // is 3 in whole numbers, so 4.
    EXPECT_EQ(first->m_body.m_nDuration, 51 / 15 + 1);

    const int round = 51;  // engine mode 3
    int handedOn = 0;
    for (int tick = 0; tick < 2 * round; ++tick) {
        wearer.UpdateAttachedProjectiles();
        // Messages are run on every tick, so the tick on which new effects turn up is the tick on
        // which they were handed on.
        RunMessages();
        // Each handout must bring the full 14. The length already accounted for is 14 times the
        // handouts so far, and anything longer means that a new one has arrived.
        const size_t before = size_t(handedOn) * 14;
        if (near.m_received.size() > before) {
            EXPECT_EQ(near.m_received.size(), before + 14) << tick;
            EXPECT_TRUE(tick == 0 || tick == round) << tick;
            ++handedOn;
        }
    }
    EXPECT_EQ(handedOn, 2) << "once a round";
    // The wearer is not left out of its own aura, so it receives the same 2 * 14 effects as its
    // neighbour.
    EXPECT_EQ(wearer.m_received.size(), 28u) << "the wearer stands in range";
    EXPECT_TRUE(far.m_received.empty());
    EXPECT_EQ(t->m_lEffects.GetCount(), 14) << "built once";
}

TEST_F(MissileTravelTest, DamagingAuraSparesTheDeadAndOneAnimation) {
    StartRules();
    RecordingCreature& wearer = Creature(300, 300);
    RecordingCreature& victim = Creature(300 + 90, 300);
    RecordingCreature& beyond = Creature(300 + 130, 300);
    RecordingCreature& dead = Creature(300 - 50, 300);
    // The dead creature is well within range, so the state flag alone must spare it. The same goes
    // for the one with the special animation id, which stands just 10 pixels away.
    dead.m_derivedStats->m_dwStateFlags |= CGameSprite::kStateDead;
    RecordingCreature& spared = Creature(300, 310);
    spared.m_storedStats.m_nAnimationId = 0xF041;
    RecordingCreature& target = Creature(900, 900);
    CMissileTravel* t = Attach(wearer, 13);
    t->m_nSourceId = wearer.m_id;
    // The target stands at (900, 900), far outside the aura, and still gets one effect, because
    // that one is sent to the target id and not to creatures in range.
    t->m_nTargetId = target.m_id;
    t->FollowCreature(wearer, CRectangle{});
    wearer.UpdateAttachedProjectiles();
    RunMessages();
    ASSERT_EQ(victim.m_received.size(), 1u);
    const CEffectBody& damage = victim.m_received[0]->m_body;
    EXPECT_EQ(damage.m_nOpcode, 12);
    EXPECT_EQ(damage.m_nParam2, 0x2000000);
    // The dice give two rolls of six sides, so the damage lies between 2 and 12.
    EXPECT_EQ(damage.m_nDiceCount, 2);
    EXPECT_EQ(damage.m_nDiceSides, 6);
    EXPECT_TRUE(beyond.m_received.empty()) << "beyond 120 pixels";
    EXPECT_TRUE(dead.m_received.empty());
    EXPECT_TRUE(spared.m_received.empty());
    ASSERT_EQ(target.m_received.size(), 1u) << "the message to the target";
    EXPECT_EQ(target.m_received[0]->m_body.m_sourceResource, CResourceName("SPWI902"));
    // Once a round.
    for (int tick = 1; tick < 51; ++tick) wearer.UpdateAttachedProjectiles();
    RunMessages();
    EXPECT_EQ(victim.m_received.size(), 1u);
    wearer.UpdateAttachedProjectiles();
    RunMessages();
    EXPECT_EQ(victim.m_received.size(), 2u);
}

// ---- the BAM drawing ----

TEST_F(MissileTravelTest, DirectionToSequence) {
    const struct {
        int count;
        bool mirrored;
        // Index d is the direction. Mirrored images fold directions past 8 back, so 9 uses the
        // sequence of 7 and 15 that of 1. With eight directions two neighbours share a sequence:
        // 11 halves to 5 and folds to 8 - 5 = 3. Five directions fold at 4 and begin again at 8.
        int sequences[16];
    } cases[] = {
        {16, false, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
        {16, true, {0, 1, 2, 3, 4, 5, 6, 7, 8, 7, 6, 5, 4, 3, 2, 1}},
        {8, false, {0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7}},
        {8, true, {0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 3, 3, 2, 2, 1, 1}},
        {5, false, {0, 1, 2, 3, 4, 3, 2, 1, 0, 1, 2, 3, 4, 3, 2, 1}},
    };
    for (const auto& c : cases)
        for (int d = 0; d < 16; ++d)
            EXPECT_EQ(CMissileBam::DirectionToSequence(d, c.count, c.mirrored), c.sequences[d])
                << c.count << (c.mirrored ? " mirrored " : " ") << d;

    // Direction 12 of a mirrored 16-direction image: sequence 4, drawn mirrored.
    CProjectileFile pro;
    pro.m_nType = CProjectileFile::kTypeBam;
    pro.m_mainAnimation = CResourceName("PROANIM");
    pro.m_nDirectionCount = 16;
    CMissileBam bam(pro);
    bam.m_bMirrorDirections = 1;
    bam.m_nDirection = 12;
    // Setting m_nDirection alone does not change the picture. This call takes the direction over
    // as the shown one and selects the sequence, here 16 - 12 = 4.
    bam.UpdateShownDirection();
    EXPECT_EQ(bam.m_nShownDirection, 12);
    EXPECT_EQ(bam.m_pImage->GetSequence(), 4);
    EXPECT_TRUE(bam.IsShownMirrored());
    // The switch is cleared without another update, so the mirroring must be decided from the
    // current flag and not from a stored result.
    bam.m_bMirrorDirections = 0;
    EXPECT_FALSE(bam.IsShownMirrored()) << "an image with its own east facings";
}

TEST_F(MissileTravelTest, DrawRectangles) {
    // PROANIM frames: 4 x 4, centre (2, 3). "PROSHAD" is a second copy used as the shadow.
    CMissileTravel t(CResourceName("PROANIM"), 0, 0, 0, 0, 1);
    CRectangle rect;
    CPosition origin;
    CMissileBam plain(CResourceName("PROANIM"));
    // The raise of 10 has no effect here: without a light spot or a shadow nothing has to stay on
    // the ground, and the rectangle is just the frame.
    plain.GetDrawRect(rect, origin, 10);
    EXPECT_EQ(R4(rect), R4(CRectangle{0, 0, 4, 4}));
    EXPECT_EQ(P(origin), P(CPosition{2, 3}));
    // The travelling projectile grows it by two and moves the origin by one.
    t.GetDrawRect(rect, origin, 10);
    EXPECT_EQ(R4(rect), R4(CRectangle{0, 0, 6, 6}));
    EXPECT_EQ(P(origin), P(CPosition{3, 4}));
    // A light spot of 20 x 12 under the image raised by 10.
    plain.m_bLightSpot = 1;
    // The spot reaches its full width to either side of the origin and its full height above and
    // below it. The rectangle is therefore 2 * 20 = 40 wide. Its origin lies at 3 + 10 = 13, where
    // the raised image needs more room than the spot's 12, and the bottom is 13 + 12 = 25.
    plain.m_nSpotWidth = 20;
    plain.m_nSpotHeight = 12;
    plain.GetDrawRect(rect, origin, 10);
    EXPECT_EQ(P(origin), P(CPosition{20, 13}));
    EXPECT_EQ(R4(rect), R4(CRectangle{0, 0, 40, 25})) << "the spot below the origin";
    // A shadow (the same frame) with the image raised by 10.
    plain.m_bLightSpot = 0;
    // The spot is switched off first, so the size comes from the shadow alone. The origin is again
    // 3 + 10 = 13, and the one pixel row of the frame below its centre makes 14.
    plain.m_bHasShadow = 1;
    plain.m_pShadowImage = std::make_unique<CCellImage>(CResourceName("PROANIM"));
    plain.GetDrawRect(rect, origin, 10);
    EXPECT_EQ(P(origin), P(CPosition{2, 13}));
    EXPECT_EQ(R4(rect), R4(CRectangle{0, 0, 4, 14}));
}

TEST_F(MissileTravelTest, DrawLayoutVisibilityMirroringAndTheRaiseCut) {
    m_area->m_cViewport.m_rView = CRectangle{0, 0, 640, 480};
    // With the view and the drawn origin at zero, screen coordinates equal area coordinates, so
    // the expected rectangles can be worked out from the position directly.
    m_area->m_cViewport.m_ptDrawnOrigin = CPosition{0, 0};
    CMissileBam bam(CResourceName("PROANIM"));
    bam.m_pArea = m_area;
    bam.m_pos = CPosition{200, 200};
    bam.m_posZ = 20;
    bam.m_bGlowTint = 0;
    SBamDrawLayout layout;
    ASSERT_TRUE(bam.ComputeDrawLayout(*m_area, layout, 4096));
    EXPECT_EQ(P(layout.m_anchor), P(CPosition{200, 180})) << "raised by its height";
    // The frame is 4 by 4 with its centre at (2, 3). From the anchor (200, 180) that gives left
    // 198 and top 177.
    EXPECT_EQ(R4(layout.m_screen), R4(CRectangle{198, 177, 202, 181}));
    EXPECT_FALSE(layout.m_bMirrored);

    // Mirrored for a shown direction of 9 or more.
    bam.m_nDirectionCount = 16;
    bam.m_bMirrorDirections = 1;
    bam.m_nDirection = 9;
    ASSERT_TRUE(bam.ComputeDrawLayout(*m_area, layout, 4096));
    EXPECT_TRUE(layout.m_bMirrored);
    EXPECT_EQ(layout.m_nFlags & 0x10, 0x10u);
    // Mirroring measures the centre from the right edge: 200 + 2 - 4 = 198. A centre in the middle
    // of the frame gives the same left edge as before, so the flag is what proves the mirroring.
    EXPECT_EQ(layout.m_screen.left, 200 + 2 - 4);

    // A shadow keeps the anchor on the ground; a rectangle reaching the largest texture loses raise.
    bam.m_nDirection = 0;
    bam.m_bHasShadow = 1;
    bam.m_pShadowImage = std::make_unique<CCellImage>(CResourceName("PROANIM"));
    ASSERT_TRUE(bam.ComputeDrawLayout(*m_area, layout, 4096));
    EXPECT_EQ(P(layout.m_anchor), P(CPosition{200, 200}));
    EXPECT_EQ(layout.m_nRaise, 20);
    // The rectangle now holds both the raised image and the shadow: 3 above the centre, 20 of
    // raise and 1 below make 24.
    EXPECT_EQ(layout.m_rect.bottom, 24);
    ASSERT_TRUE(bam.ComputeDrawLayout(*m_area, layout, 16));
    // The raise gives up just enough to bring the rectangle below the limit: 24 - 16 + 1 = 9, so
    // 11 remain and the bottom becomes 15.
    EXPECT_EQ(layout.m_nRaise, 20 - (24 - 16 + 1));
    EXPECT_EQ(layout.m_rect.bottom, 15) << "below the texture height";

    // Not drawn over a cell of no visibility, nor outside the view.
    CSightMap& sight = m_area->m_cSightMap;
    // An explored cell without visibility hides the projectile, while a visibility of 1 without
    // the explored mark is enough to draw it. Drawing depends on the visibility count alone.
    sight.m_pCells[size_t(sight.GetCellIndex(bam.m_pos))] = CSightMap::kExplored;
    EXPECT_FALSE(bam.ComputeDrawLayout(*m_area, layout, 4096));
    sight.m_pCells[size_t(sight.GetCellIndex(bam.m_pos))] = 1;
    EXPECT_TRUE(bam.ComputeDrawLayout(*m_area, layout, 4096));
    bam.m_pos = CPosition{-100, 200};
    EXPECT_FALSE(bam.ComputeDrawLayout(*m_area, layout, 4096));
}

TEST_F(MissileTravelTest, ImpactVisualBelowTheArrivalInEngineModeThreeOnly) {
    // Mode 3 comes first and leaves its visual in the area, so the other modes run with one
    // already there and are judged by the change in the count.
    for (int mode : {3, 0, 2}) {
        SCOPED_TRACE(mode);
        g_nEngineMode = mode;
        CProjectileFile pro;
        pro.m_nType = CProjectileFile::kTypeBam;
        pro.m_nSpeed = 10;
        pro.m_nBamFlags = 0x400 | 0x80;
        pro.m_shadowAnimation = CResourceName("PROANIM");  // the impact visual with flag 0x400
        auto* bam = new CMissileBam(pro);
        ASSERT_EQ(bam->m_bImpactVisual, 1);
        RecordingCreature& source = Creature(100, 100);
        bam->Launch(m_area, source.m_id, -1, 250, 200, 0, 0);
        // The projectile is put straight on its target point, which skips the flight and lets
        // Arrive be called directly.
        bam->m_pos = CPosition{250, 200};
        const size_t before = Pending<CMissileTravel>(2).size();
        // Arrival ends the projectile, so bam is not used after this call and the checks look only
        // at what it left in layer 2.
        bam->Arrive();
        const std::vector<CMissileTravel*> visuals = Pending<CMissileTravel>(2);
        if (mode != 3) {
            EXPECT_EQ(visuals.size(), before);
            continue;
        }
        ASSERT_EQ(visuals.size(), before + 1);
        CMissileTravel* impact = visuals.back();
        // The visual is placed 90 pixels below the point of arrival: 200 + 90 = 290.
        EXPECT_EQ(P(impact->m_pos), P(CPosition{250, 290}));
        EXPECT_EQ(impact->m_pImage->m_animation.GetName(), CResourceName("PROANIM"));
        EXPECT_EQ(impact->m_nDrawFlags, 0x20000u | 0x8u);
    }
}

// The sample installation's default projectile faces sixteen ways and its travelling visual has the
// three phases of play mode 3.
TEST(SampleSpellVisuals, TheCellsHaveTheirSequences) {
    // This test needs no game or area. It reads the animations from the sample folder beside the
    // built program and checks only their layout.
    const std::string folder = test::BinaryPath("/sample/override/");
    const struct {
        const char* name;
        // The vector's length is the expected number of cycles and each entry the frames of one
        // cycle: sixteen cycles of 3 for the projectile, and 4, 6 and 4 for the start, loop and
        // end phases.
        std::vector<int> frames;
    } cells[] = {{"SPMAGMIS.bam", std::vector<int>(16, 3)}, {"VMGLIMMR.bam", {4, 6, 4}}};
    for (const auto& c : cells) {
        SCOPED_TRACE(c.name);
        CCellAnimation animation;
        ASSERT_TRUE(LoadLocal(animation, ReadFile(folder + c.name)));
        // The cycle count is asserted before the loop, because the loop indexes the layout with
        // numbers taken from the expected vector.
        ASSERT_EQ(animation.Layout().CycleCount(), int(c.frames.size()));
        for (size_t cycle = 0; cycle < c.frames.size(); ++cycle) {
            ASSERT_EQ(animation.Layout().GetCycle(int(cycle))->m_nFrameCount, c.frames[cycle]) << cycle;
            // Only the first frame of each cycle is examined. It must exist and be square.
            const SCellFrame* f = animation.Layout().GetFrame(int(cycle), 0);
            ASSERT_NE(f, nullptr);
            EXPECT_EQ(f->m_nWidth, f->m_nHeight);
        }
    }
}

}  // namespace
}  // namespace test
