// The creature's per-tick update: the due test and its light updates, the removal, the schedule,
// the standing clock, the party's sight, the footprint, the relocation and the animation table.
#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "creature/actions/sprite_fixture.h"
#include "animation/creature_animation.h"
#include "core/types/random.h"
#include "messages/message_router.h"
#include "world/paths/sight_map.h"

namespace {

// An animation of the game's own class with the same number of frames in every sequence, a
// frame sound on one frame, and the frames it steps counted.
class CFrameAnimation : public CCreatureAnimation {
public:
    // The frame count must be at least 1, because NextFrame takes the frame modulo it. With the
    // defaults, the sound belongs to frame 2.
    explicit CFrameAnimation(int frames, int soundFrame = 2, uint16_t id = 0xF100) : m_nFrames(frames), m_nSound(soundFrame) {
        m_nAnimationId = id;
        // The state refresh puts the move scale back to the default before effects change it.
        m_nMoveScale = m_nCurrentMoveScale = 9;
        m_nPersonalSpace = 3;
    }
    // Restarts at frame 0 and returns the sequence the creature is to record, which can differ
    // from the one asked for: with m_bAttackAnswersZero set, a slash comes back as SEQ_ATTACK.
    // m_nSequence keeps the requested number.
    int32_t SetSequence(uint16_t sequence) override {
        m_nSequence = sequence;
        m_nFrame = 0;
        return m_bAttackAnswersZero && sequence >= SEQ_ATTACK_SLASH && sequence <= SEQ_ATTACK_JAB ? SEQ_ATTACK : sequence;
    }
    bool IsFirstFrame() override { return m_nFrame == 0; }
    bool IsLastFrame() override { return m_nFrame == m_nFrames - 1; }
    void NextFrame() override {
        // Wraps from the last frame to the first: with 5 frames, 4 is followed by 0.
        m_nFrame = (m_nFrame + 1) % m_nFrames;
        ++m_nSteps;
    }
    // Wraps the other way and leaves m_nSteps alone, so that counter shows forward steps only.
    void PreviousFrame() override { m_nFrame = m_nFrame > 0 ? m_nFrame - 1 : m_nFrames - 1; }
    int32_t GetMainFrame() override { return m_nFrame; }
    int32_t GetSoundTriggerFrame() override { return m_nSound; }
    int32_t HasTriggeredSound() override { return 1; }
    void PickRandomResRef(CResourceName& name) override { name = CResourceName("FRAMESND"); }
    uint8_t GetCurrentMoveScale() override { return m_nCurrentMoveScale; }
    int32_t GetCombatStance() override { return m_bStance; }
    void SetCombatStance(int32_t flag) override { m_bStance = flag; }

    int m_nFrames;
    int m_nSound;
    int m_nFrame = 0;
    // Runs on across SetSequence, so a test expecting 0 needs a creature that has not stepped
    // forward since it was made.
    int m_nSteps = 0;
    int m_nSequence = 0;
    int32_t m_bStance = 0;
    // The slash, backslash and jab are played as the attack, as the drawing types answer them.
    bool m_bAttackAnswersZero = false;
};

class SpriteUpdateTest : public test::SpriteTest {
protected:
    void SetUp() override {
        SpriteTest::SetUp();
        m_area->m_bLoaded = 1;
        Game().m_worldTimer.m_bActive = 1;
        // The schedule test derives its hour of the day from this time, so it works for whichever
        // hour this gives.
        Game().m_worldTimer.m_gameTime = 40000;
        Game().m_bCursorHold = 1;
    }
    // The fixture's terrain, or one with walls of the sight-blocking class under a second name
    // (the catalog keeps the first bitmap it reads by a name), and the visibility map over it.
    void Ready(const std::vector<std::pair<int, int>>& walls = {}) {
        // Without walls the fixture's own terrain stays in place and only the visibility map is
        // built.
        if (!walls.empty()) {
            CBitmapSource bitmap;
            bitmap.m_nBits = 8;
            bitmap.m_nWidth = bitmap.m_nHeight = kCells;
            bitmap.m_palette.assign(256 * 4, 0);
            // The terrain class sits in the upper four bits of each pixel. Each cell starts open,
            // and the listed ones are then overwritten.
            bitmap.m_pixels.assign(size_t(kCells) * kCells, uint8_t(kOpen << 4));
            // Pixels are stored row by row, so cell (15, 2) is at 2 * kCells + 15. Coordinates
            // must lie below kCells, as nothing checks them here.
            for (const auto& [x, y] : walls) bitmap.m_pixels[size_t(y) * kCells + size_t(x)] = uint8_t(kWall << 4);
            const std::vector<uint8_t> bytes = WriteBitmap(bitmap);
            Install("override/TESTWL.bmp", std::string(bytes.begin(), bytes.end()));
            // Comes after the bitmap is installed and before the search map asks for TESTWL by
            // name.
            dimmInit();
            m_area->m_cSearchMap.Initialize(m_area.get(), "TESTWL");
        }
        m_area->m_cSightMap.Initialize(m_area.get());
        // Creature calls Ready itself while this is unset, so a test that wants walls must call
        // Ready with them before it places its first creature or viewer.
        m_bReady = true;
    }
    test::CTracedSprite& Creature(int x = 160, int y = 120, int frames = 5) {
        if (!m_bReady) Ready();
        test::CTracedSprite& c = Traced(x, y);
        // Replaces whatever animation the creature had. Frames relies on this type being here.
        c.m_animation.m_pAnimation = std::make_unique<CFrameAnimation>(frames);
        c.m_bAnimates = 1;
        c.m_bounceCount = 0;
        // Phase 0 is the full update, so a test that calls AIUpdate directly gets the whole step
        // unless it changes the phase.
        c.m_updatePhase = 0;
        c.m_bLocal = 1;
        // Starts the last sent value level with the stored hit points, so the two do not differ at
        // the first update.
        c.m_lastSentHitPoints = c.GetStoredHitPoints();
        return c;
    }
    // The cast is unchecked: it is valid only for creatures made by Creature, which install a
    // CFrameAnimation, and not for one taken straight from Traced.
    static CFrameAnimation& Frames(CGameSprite& c) { return static_cast<CFrameAnimation&>(*c.m_animation.m_pAnimation); }
    // A viewer of the area's visibility map standing at the point.
    CGameSprite& Viewer(int x, int y) {
        CGameSprite& seer = Creature(x, y);
        seer.m_objectSpecifier.m_EA = 2;
        // Registers the viewer directly, under its own id and at its present position, so that
        // sight can be tested without running an update first.
        m_area->m_cSightMap.AddViewer(seer.m_pos, seer.m_id, CPathGrid::kSightTable, 14);
        return seer;
    }
    // Tests compare this with a count taken beforehand, since placing creatures may already have
    // queued messages.
    int Queued() { return m_app->GetMessageRouter().GetQueuedCount(); }
    bool m_bReady = false;
};

// ---- due or not ----

TEST_F(SpriteUpdateTest, TheMaskLetsTheCreatureThroughByItsIdOrEveryFrameButTheMaskedOnes) {
    auto& c = Creature();
    c.m_updateMask = 1;
    // With mask 1 the creature is due when the frame's lowest bit equals that of its id. An id of
    // 7 gives 1, so odd frames pass and even ones do not.
    const uint32_t mine = uint32_t(c.m_id) & 1;
    EXPECT_TRUE(c.IsUpdateDue(true, mine));
    EXPECT_FALSE(c.IsUpdateDue(true, mine ^ 1));
    // A standing clock does not hold a creature back.
    EXPECT_TRUE(c.IsUpdateDue(false, mine + 2));
    Game().m_bUpdateAll = 1;
    // With m_bUpdateAll set the id no longer matters and a frame is refused when its masked bits
    // are all zero: 4 & 3 is 0 and is held back, 5 & 3 is 1 and passes.
    c.m_updateMask = 3;
    EXPECT_FALSE(c.IsUpdateDue(true, 4));
    EXPECT_TRUE(c.IsUpdateDue(true, 5));
}

TEST_F(SpriteUpdateTest, ModeThreeGivesAnUnseenCreatureOffScreenTwoLightUpdatesInThree) {
    auto& c = Creature(600, 400);
    // A zero mask lets every frame through, so the phase alone tells light updates from full ones.
    c.m_updateMask = 0;
    c.m_objectSpecifier.m_EA = 128;
    std::vector<int> phases;
    for (int i = 0; i < 6; ++i) {
        ASSERT_TRUE(c.IsUpdateDue(true, uint32_t(i)));
        phases.push_back(c.m_updatePhase);
    }
    // Phases 1 and 2 are the light updates and 0 is the full one, so every third call updates in
    // full.
    EXPECT_EQ(phases, (std::vector<int>{1, 2, 0, 1, 2, 0}));
    // An enemy, a party member and a creature without an area update in full every time.
    c.m_objectSpecifier.m_EA = 200;
    // The loop left the phase at 0, so an ordinary creature would move on to 1 here. Staying at 0
    // shows the exemption.
    EXPECT_TRUE(c.IsUpdateDue(true, 0));
    EXPECT_EQ(c.m_updatePhase, 0);
    // Back to the specifier that got light updates above, so that only the place in the party can
    // account for the full update.
    c.m_objectSpecifier.m_EA = 128;
    Game().m_aPortraitIds[0] = c.m_id;
    Game().m_nCharacterCount = 1;
    EXPECT_TRUE(c.IsUpdateDue(true, 0));
    EXPECT_EQ(c.m_updatePhase, 0);
}

TEST_F(SpriteUpdateTest, ALightUpdateChecksSightOnlyAndRunsNoScripts) {
    auto& c = Creature(600, 400);
    // Set by hand, without IsUpdateDue, because AIUpdate reads the phase it finds.
    c.m_updatePhase = 1;
    // Even with this set, the light update must leave the script tick alone.
    c.m_runScriptsNow = 1;
    const uint32_t tick = c.m_scriptTick;
    c.AIUpdate();
    EXPECT_EQ(c.m_scriptTick, tick);
    EXPECT_TRUE(c.m_evaluations.empty());
    c.m_updatePhase = 0;
    c.AIUpdate();
    EXPECT_EQ(c.m_scriptTick, tick + 1);
}

// ---- removal and schedule ----

TEST_F(SpriteUpdateTest, RemovalTimeZeroLeavesOnTheFirstRunningUpdateUnlessGlobalOrScheduledAndSeen) {
    // Two rows stay: the global creature, and the one that is both on schedule and seen. The last
    // row is seen but off schedule, so it leaves.
    struct Case {
        uint8_t global;
        int32_t bySchedule;
        int16_t seen;
        bool leaves;
    } cases[] = {
        {0, 1, 0, true}, {1, 1, 0, false}, {0, 1, 20, false}, {0, 0, 20, true},
    };
    for (const Case& k : cases) {
        // A new creature for each row, since one that has left has no area to be tested in again.
        // The object must outlive its removal, because m_pArea is read afterwards.
        auto& c = Creature();
        c.m_removalTime = 0;
        c.m_bGlobal = k.global;
        c.m_bActiveBySchedule = k.bySchedule;
        c.m_nKindTimer = k.seen;
        Game().m_worldTimer.m_bActive = 0;
        c.AIUpdate();
        EXPECT_EQ(c.m_pArea, m_area.get()) << "a standing clock removes nobody";
        Game().m_worldTimer.m_bActive = 1;
        c.AIUpdate();
        EXPECT_EQ(c.m_pArea == nullptr, k.leaves) << int(k.global) << " " << k.bySchedule << " " << k.seen;
    }
}

TEST_F(SpriteUpdateTest, AnHourGoingOffWhileSeenWaitsForTheSeenCountdown) {
    auto& c = Creature();
    const uint32_t hour = Game().m_worldTimer.GetHourOfDay();
    // Bit h of the schedule, rotated left by one, is the hour h: clear the bit of this hour.
    const uint32_t rotatedBit = 1u << hour;
    // Hour h is bit h - 1, and hour 0 is bit 23. For hour 5 the first term gives bit 4 and the
    // second gives bit 28, outside the 24-bit mask and harmless. For hour 0 the first term is 0
    // and the second gives bit 23.
    c.m_activeHours = 0xFFFFFF & ~((rotatedBit >> 1) | (rotatedBit << 23));
    // Laid down by hand so that the departure has a footprint to lift.
    c.SetSearchMapFootprint(3);
    c.m_nKindTimer = 3;
    int updates = 0;
    // The limit of 10 keeps a creature that never goes off schedule from looping forever.
    while (c.m_bActiveBySchedule && updates < 10) {
        c.AIUpdate();
        ++updates;
    }
    // Counted down by the sight step each update: 3, 2, 1, then gone at the next.
    EXPECT_EQ(updates, 4);
    EXPECT_EQ(c.m_bActiveBySchedule, 0);
    EXPECT_EQ(c.m_bFootprintSet, 0);
    // Going off schedule lifts the footprint but keeps the creature attached to its area, which
    // lets a later update bring it back.
    EXPECT_EQ(c.m_pArea, m_area.get());
    // The hour back on: the creature enters again with its footprint.
    c.m_activeHours = 0xFFFFFF;
    c.AIUpdate();
    EXPECT_EQ(c.m_bActiveBySchedule, 1);
    EXPECT_EQ(c.m_bFootprintSet, 1);
}

// ---- the standing clock ----

TEST_F(SpriteUpdateTest, AStandingClockRollsNoDiceRunsNoTimerAndAnimatesOnlyIdleSequences) {
    auto& c = Creature();
    Game().m_worldTimer.m_bActive = 0;
    c.m_cooldown = 5;
    c.m_dialogueTimer = 4;
    c.SetSequence(7);
    // A copy by value, so later rolls in the creature cannot change what is compared.
    const std::array<uint8_t, 9> rolls = std::to_array(c.m_rolls);
    for (int i = 0; i < 3; ++i) c.AIUpdate();
    EXPECT_EQ(std::to_array(c.m_rolls), rolls);
    EXPECT_EQ(c.m_cooldown, 5);
    EXPECT_EQ(c.m_dialogueTimer, 4);
    EXPECT_EQ(Frames(c).m_nSteps, 0) << "the ready stance stands";

    c.SetSequence(23);
    c.AIUpdate();
    EXPECT_EQ(Frames(c).m_nSteps, 0) << "idle variations wait for the world screen";
    m_app->GetEngineWorld()->m_bAnimateWhilePaused = 1;
    c.AIUpdate();
    EXPECT_EQ(Frames(c).m_nFrame, 1);
    // From frame 1, three updates reach frame 4, the last of five, and the fourth applies the end
    // rule.
    for (int i = 0; i < 4; ++i) c.AIUpdate();
    EXPECT_EQ(c.m_sequence, 7) << "at its last frame the variation returns to the ready stance";

    Game().m_worldTimer.m_bActive = 1;
    c.AIUpdate();
    // The comparison is repeatable because the fixture seeds the random generator.
    EXPECT_NE(std::to_array(c.m_rolls), rolls);
    EXPECT_EQ(c.m_cooldown, 4);
}

// The speaking time and the casting line's cooldown count down one a tick, to 0.
TEST_F(SpriteUpdateTest, SpeakingTimeAndTheCastingLinesCooldownCountDownEachUpdate) {
    auto& c = Creature();
    c.m_nSpeechTicks = 2;
    c.m_nKind11Cooldown = 3;
    c.AIUpdate();
    EXPECT_EQ(c.m_nSpeechTicks, 1);
    EXPECT_EQ(c.m_nKind11Cooldown, 2);
    // Three more updates are more than either counter needs: 1 goes to 0 and 2 goes to 1 and 0,
    // and both must then stop rather than turn negative.
    for (int i = 0; i < 3; ++i) c.AIUpdate();
    EXPECT_EQ(c.m_nSpeechTicks, 0);
    EXPECT_EQ(c.m_nKind11Cooldown, 0);
}

// ---- the animation table ----

TEST_F(SpriteUpdateTest, TheFrameSoundPlaysOncePerCycleAndIsNeverSent) {
    auto& c = Creature(160, 120, 5);
    c.SetSequence(6);
    const int queued = Queued();
    // Ten steps over five frames make two cycles, and each passes sound frame 2 once.
    for (int i = 0; i < 10; ++i) c.StepSequence();
    EXPECT_EQ(c.m_nFrameSoundsPlayed, 2u);
    EXPECT_EQ(Queued(), queued);
    // The star rule of the attack: a sound frame 0 also plays on frame 1.
    auto& d = Creature(200, 120, 5);
    Frames(d).m_nSound = 0;
    Frames(d).m_bAttackAnswersZero = true;
    d.SetSequence(CCreatureAnimation::SEQ_ATTACK_SLASH);
    ASSERT_EQ(d.m_sequence, CCreatureAnimation::SEQ_ATTACK);
    // SetSequence left the animation on frame 0, so this single step reaches frame 1, where the
    // sound must be heard.
    d.StepSequence();
    EXPECT_EQ(d.m_nFrameSoundsPlayed, 1u);
}

TEST_F(SpriteUpdateTest, SequencesEndAsTheTableSays) {
    struct Case {
        int16_t sequence;
        int16_t after;
    } cases[] = {{0, 7}, {2, 7}, {4, 7}, {8, 7}, {14, 7}, {15, 6}, {16, 16}, {23, 7}, {27, 7}, {28, 6}, {40, 7}, {66, 9},
                 {11, 11}};
    // Each row gets its own creature, so no frame or sequence carries over from the row before.
    for (const Case& k : cases) {
        auto& c = Creature(160, 120, 3);
        c.SetSequence(k.sequence);
        // Two frame steps, then the last frame's rule.
        for (int i = 0; i < 3; ++i) c.StepSequence();
        EXPECT_EQ(c.m_sequence, k.after) << k.sequence;
    }
    // The sleep stays on its last frame; the still sequences do not step at all.
    auto& sleeper = Creature(160, 120, 3);
    sleeper.SetSequence(16);
    for (int i = 0; i < 6; ++i) sleeper.StepSequence();
    // Frame 2 is the last of three. Six steps without the holding rule would have wrapped round to
    // frame 0.
    EXPECT_EQ(Frames(sleeper).m_nFrame, 2);
    auto& still = Creature(160, 120, 3);
    still.SetSequence(12);
    for (int i = 0; i < 6; ++i) still.StepSequence();
    EXPECT_EQ(Frames(still).m_nSteps, 0);
}

TEST_F(SpriteUpdateTest, TheStandOfTheGameClassTakesItsCombatStanceAmongOthers) {
    auto& c = Creature(160, 120, 2);
    c.SetSequence(6);
    c.StepSequence();
    // With two frames the first step reaches the last frame, and this second one applies the end
    // rule, where the stance is chosen.
    c.StepSequence();
    EXPECT_EQ(Frames(c).m_bStance, 0) << "alone it stays calm";
    // The neighbour is the only change between the two halves: the same sequence and the same two
    // steps now end in the combat stance.
    Creature(180, 130, 2);
    c.SetSequence(6);
    c.StepSequence();
    c.StepSequence();
    EXPECT_EQ(Frames(c).m_bStance, 1);
    EXPECT_EQ(c.m_sequence, 7);
}

TEST_F(SpriteUpdateTest, ThePulseColourRepeatsEveryTwentyFrames) {
    const struct {
        uint32_t n, colour;
    } cases[] = {{0, 0x000000}, {4, 0x1818CC}, {5, 0x1E1EFF}, {9, 0xD2D2FF}, {10, 0xFFFFFF}, {14, 0x4B4BFF},
                 {15, 0x1E1EFF}, {19, 0x060633}};
    for (const auto& k : cases) {
        EXPECT_EQ(CGameSprite::PulseColorAt(k.n), k.colour) << k.n;
        EXPECT_EQ(CGameSprite::PulseColorAt(k.n + 20), k.colour) << k.n;
        EXPECT_EQ(CGameSprite::PulseColorAt(k.n + 2000), k.colour) << k.n;
    }
    auto& c = Creature();
    c.m_pulseTimer = 2;
    // Frame 25 is 5 frames into the second cycle of 20, hence the colour of 5 below.
    m_app->m_nFrameCounter = 25;
    c.AIUpdate();
    EXPECT_EQ(c.m_pulseColor, CGameSprite::PulseColorAt(5));
    EXPECT_EQ(c.m_pulseTimer, 1);
}

// ---- sight ----

TEST_F(SpriteUpdateTest, AViewerInSightRenewsTheSeenCountdownAndCountsAHostileOnce) {
    auto& seer = Viewer(100, 100);
    auto& enemy = Creature(200, 110);
    // Changed after placement, as Creature sets 128 through Traced. CheckSeenByParty is called
    // directly, so no state refresh comes between to put the stored value back.
    enemy.m_objectSpecifier.m_EA = 255;
    const int queued = Queued();
    enemy.CheckSeenByParty();
    EXPECT_EQ(enemy.m_nKindTimer, 32);
    EXPECT_EQ(enemy.m_bHostileSeen, 1);
    EXPECT_EQ(m_area->m_nHostilesSeen, 1);
    EXPECT_EQ(Queued(), queued + 1) << "the seen trigger goes to the creature";
    enemy.CheckSeenByParty();
    EXPECT_EQ(m_area->m_nHostilesSeen, 1);
    EXPECT_EQ(Queued(), queued + 1) << "no second trigger while the countdown runs";
    // The viewer sees itself at once.
    seer.m_nKindTimer = 0;
    seer.CheckSeenByParty();
    EXPECT_EQ(seer.m_nKindTimer, 32);
}

TEST_F(SpriteUpdateTest, AWallLeavesTheCountdownAlone) {
    std::vector<std::pair<int, int>> wall;
    // Cells are 16 units wide, so column 15 covers x 240 to 255, between the viewer at 100 and the
    // creature at 400. It fills every row and leaves no way round.
    for (int row = 0; row < kCells; ++row) wall.emplace_back(15, row);
    Ready(wall);
    Viewer(100, 100);
    auto& behind = Creature(400, 100);
    // A value other than 0 and 32 tells an untouched countdown from one that was cleared or
    // renewed.
    behind.m_nKindTimer = 5;
    behind.CheckSeenByParty();
    EXPECT_EQ(behind.m_nKindTimer, 5);
    EXPECT_EQ(m_area->m_nHostilesSeen, 0);
}

// ---- footprint, relocation, bounce ----

TEST_F(SpriteUpdateTest, TheStationaryFootprintFollowsTheAction) {
    auto& c = Creature();
    struct Case {
        // The first four rows vary only the action and hold. Each later row changes one thing from
        // the first: the action, the specifier, the dead state or the draw layer.
        int16_t action;
        uint8_t ea;
        bool dead;
        uint8_t layer;
        bool holds;
    } cases[] = {{0, 128, false, 0, true},   {3, 128, false, 0, true},  {23, 128, false, 0, true},
                 {415, 128, false, 0, true}, {1, 128, false, 0, false}, {0, 255, false, 0, false},
                 {0, 128, true, 0, false},   {0, 128, false, 2, false}};
    for (const Case& k : cases) {
        c.m_currentAction = CScriptAction(k.action);
        c.m_objectSpecifier.m_EA = k.ea;
        c.GetActiveStats().m_dwStateFlags = k.dead ? CGameSprite::kStateDead : 0;
        c.m_nDrawLayer = k.layer;
        EXPECT_EQ(c.HoldsFootprint(), k.holds) << k.action << " " << int(k.ea) << " " << k.dead << " " << int(k.layer);
    }
    // The last row left layer 2 behind. Everything is put back to a holding state so that the
    // kNoFootprint flag alone decides the answer.
    c.m_nDrawLayer = 0;
    c.m_objectSpecifier.m_EA = 128;
    c.GetActiveStats().m_dwStateFlags = 0;
    c.m_currentAction = CScriptAction(0);
    c.m_derivedStats->m_nUpdateFlags = CCreatureStats::kNoFootprint;
    EXPECT_FALSE(c.HoldsFootprint());
}

TEST_F(SpriteUpdateTest, TheFootprintChangesKindWhenTheCreatureStartsHoldingIt) {
    auto& c = Creature();
    // Action 1 does not hold the footprint, so the one laid next is counted in the soft counter.
    c.m_currentAction = CScriptAction(1);
    c.SetSearchMapFootprint(3);
    const CPosition cell = CPathGrid::CellOfPoint(c.m_pos);
    ASSERT_NE(*m_area->m_cSearchMap.GetFlags(cell) & CPathGrid::kSoftCounter, 0);
    c.m_currentAction = CScriptAction(0);
    // One update must lift the soft footprint and lay the hard one. Were the old one not lifted
    // first, its soft count would remain on the cell.
    c.AIUpdate();
    EXPECT_EQ(c.m_footprintSize, 1);
    EXPECT_EQ(*m_area->m_cSearchMap.GetFlags(cell) & CPathGrid::kSoftCounter, 0);
    EXPECT_NE(*m_area->m_cSearchMap.GetFlags(cell) & CPathGrid::kHardCounter, 0);
}

TEST_F(SpriteUpdateTest, RelocationWaitsForAnOpenCellAndLandsOnItsCentre) {
    Ready({{20, 20}});
    auto& c = Creature();
    c.m_relocateCountdown = 3;
    c.m_relocateCell[0] = c.m_relocateCell[1] = 20;
    c.AIUpdate();
    // A blocked cell costs one try and leaves the creature where it was.
    EXPECT_EQ(c.m_relocateCountdown, 2);
    EXPECT_TRUE(c.m_pos.EqualsXY(160, 120)) << "the wall cell is impassable: tried again";
    c.m_relocateCell[0] = 22;
    c.AIUpdate();
    EXPECT_EQ(c.m_sequence, 7);
    // The centre of column 22, row 20, with cells 16 by 12, is (360, 246).
    EXPECT_TRUE(c.m_pos.EqualsXY(22 * 16 + 8, 20 * 12 + 6)) << c.m_pos.x << "," << c.m_pos.y;
    // Success ends the countdown at once instead of taking it from 2 to 1, and the cell is cleared
    // to -1.
    EXPECT_EQ(c.m_relocateCountdown, 0);
    EXPECT_EQ(c.m_relocateCell[0], -1);
}

TEST_F(SpriteUpdateTest, ABounceLandsAndUsesItsBouncesUntilTheCreatureRests) {
    auto& c = Creature();
    EngineSeed(7);
    // On the ground its bounces wait and it goes on animating.
    c.m_bounceCount = 3;
    for (int i = 0; i < 5; ++i) c.StepBounce();
    EXPECT_EQ(c.m_bAnimates, 1);
    EXPECT_EQ(c.m_bounceCount, 3);
    EXPECT_EQ(c.m_posZ, 0);
    // Heights above the ground are negative and the ground is 0, so the creature starts 10 up and
    // must never pass above 0 in value.
    c.m_posZ = -10;
    c.m_bounceSpeed = 3;
    c.m_bounceCount = 2;
    int updates = 0;
    // Coming to rest clears m_bAnimates, which ends the loop. The limit of 200 stops a bounce that
    // never settles, and the last check shows it was not reached.
    while (c.m_bAnimates && updates < 200) {
        c.StepBounce();
        ++updates;
        ASSERT_LE(c.m_posZ, 0);
    }
    EXPECT_EQ(c.m_bounceCount, 0);
    EXPECT_EQ(c.m_posZ, 0);
    EXPECT_LT(updates, 200);
}

}  // namespace
