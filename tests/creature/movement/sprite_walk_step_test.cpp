// The walking step along a path, the request it waits for, the turn and the glide.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "creature/actions/sprite_fixture.h"
#include "animation/creature_animation.h"
#include "messages/message_router.h"
#include "screens/world/screen_world.h"
#include "world/paths/path_search.h"
#include "world/paths/path_grid.h"
#include "world/paths/path_search_request.h"
#include "world/paths/sight_map.h"
#include "writers/sound_writer.h"

namespace {

// An animation with a move scale and personal space of the test's choosing.
class CStepAnimation : public CCreatureAnimation {
public:
    explicit CStepAnimation(uint8_t scale) {
        // The state refresh resets the current scale to the standard one.
        m_nCurrentMoveScale = m_nMoveScale = scale;
        m_nPersonalSpace = 1;
        m_nAnimationId = 0x6000;
    }
    uint8_t GetCurrentMoveScale() override { return m_nCurrentMoveScale; }
    int32_t SetSequence(uint16_t sequence) override { return sequence; }
    void GetWalkSound(CResourceName& name, int32_t terrain) override {
        name = CResourceName(terrain == 1 ? "VMSTEP1" : "VMSTEP0");
    }
    // Two steps pass before the footsteps change channel, which the channel test below relies on.
    int32_t GetSoundFrequency() override { return m_nFrequency; }
    const char* GetArmorSound() override { return "VMARMOR"; }
    int32_t m_nFrequency = 2;
    // Keeps the last facing handed over, so a test can tell that the turn reached the animation
    // and not just the creature's own field.
    void SetDirection(int16_t facing) override { m_nLastDirection = facing; }
    int16_t m_nLastDirection = -1;
};

using test::Cell;

class SpriteWalkStepTest : public test::SpriteTest {
protected:
    // Loaded area and sight map must both be in place before a test puts a walker down or calls
    // the walk step.
    void SetUp() override {
        SpriteTest::SetUp();
        m_area->m_bLoaded = 1;
        m_area->m_cSightMap.Initialize(m_area.get());
    }
    // The fixed position is seeded from the same pixel point, with y turned into square units, so
    // that the walker's two records of its place agree before the first step. The terrain tables
    // are set outright, so the costs don't depend on the creature's defaults.
    test::CTracedSprite& Walker(int x, int y, uint8_t scale) {
        test::CTracedSprite& c = Traced(x, y);
        c.m_animation.m_pAnimation = std::make_unique<CStepAnimation>(scale);
        std::copy(std::begin(CPathGrid::kWalkTable), std::end(CPathGrid::kWalkTable), c.m_walkTerrain);
        std::copy(std::begin(CPathGrid::kSightTable), std::end(CPathGrid::kSightTable), c.m_sightTerrain);
        c.m_fixedPos[0] = x * 1024;
        c.m_fixedPos[1] = FixedSquareY(y);
        return c;
    }
    // Hands over a path directly, with no search and no message. The array's ownership moves to
    // the creature along with its length, which the bare array can't tell.
    static void Give(CGameSprite& c, std::vector<uint32_t> cells) {
        auto path = std::make_unique<uint32_t[]>(cells.size());
        std::copy(cells.begin(), cells.end(), path.get());
        c.SetPathCells(std::move(path), int32_t(cells.size()));
    }
    // The area's search and sight maps again over open ground with a wall down column 20 from row
    // 0 to rows - 1, under a bitmap name of its own (the catalog keeps the first it reads by a name).
    void WallDownColumn20(const char* name, int rows) {
        CBitmapSource bitmap;
        bitmap.m_nBits = 8;
        bitmap.m_nWidth = bitmap.m_nHeight = kCells;
        bitmap.m_palette.assign(256 * 4, 0);
        bitmap.m_pixels.assign(size_t(kCells) * kCells, uint8_t(kOpen << 4));
        // Pixels are stored row by row, so column 20 of a row is at row x 40 + 20, and the terrain
        // value sits in the upper four bits of the byte. With 32 rows a gap is left at the bottom;
        // with kCells rows the wall is closed.
        for (int row = 0; row < rows; ++row) bitmap.m_pixels[size_t(row) * kCells + 20] = uint8_t(kWall << 4);
        const std::vector<uint8_t> bytes = WriteBitmap(bitmap);
        Install(std::string("override/") + name + ".bmp", std::string(bytes.begin(), bytes.end()));
        // The catalog must take in the new bitmap before the search map asks for it by name. The
        // sight map is set up anew after that, over the changed ground.
        dimmInit();
        m_area->m_cSearchMap.Initialize(m_area.get(), name);
        m_area->m_cSightMap.Initialize(m_area.get());
    }
    // Membership is recorded in several places, the portrait list, the party list, the count and
    // the creature's own allegiance, and they are filled together so that the party checks agree.
    void MakePartyMember(CGameSprite& c) {
        Game().m_aPortraitIds[0] = c.m_id;
        Game().m_aPartyIds[0] = c.m_id;
        Game().m_nCharacterCount = 1;
        c.m_objectSpecifier.m_EA = 2;
    }
};

// ---- the move ----

TEST_F(SpriteWalkStepTest, FastWalkersReachACloseCellInOneTickAndSlowOnesMoveTheirScaleATick) {
    // At scale 12 the 13 pixels to the centre are covered in a single tick. Smaller scales advance
    // by exactly their scale, so 4 gives 159, 163, 167 and 6 gives 161, 167, both a pixel short
    // when the list ends.
    struct Case {
        uint8_t scale;
        std::vector<int> xs;  // positions after each tick
    };
    // The next cell's centre (168, 126) lies 13 pixels to the right.
    for (const Case& c : {Case{12, {168}}, Case{4, {159, 163, 167}}, Case{6, {161, 167}}}) {
        SCOPED_TRACE(int(c.scale));
        auto& walker = Walker(155, 126, c.scale);
        // The path begins with the cell the walker stands in, since 155 / 16 is 9; the first move
        // is already toward the second cell.
        Give(walker, {Cell(9, 10), Cell(10, 10), Cell(11, 10)});
        for (int x : c.xs) {
            walker.WalkStep();
            EXPECT_EQ(walker.m_pos.x, x);
            EXPECT_EQ(walker.m_pos.y, 126);
        }
        EXPECT_EQ(walker.m_nWantedFacing, 12);
        walker.RemoveFromArea();
    }
}

TEST_F(SpriteWalkStepTest, TheVerticalMoveIsInSquareUnitsAndEndsOnTheCentre) {
    // Two rows down: 24 pixels, 32 square units, at scale 8 four ticks of 8 square units.
    auto& walker = Walker(168, 102, 8);
    // Both cells are in column 10, so x must stay at 168. Each tick's 8 square units are 6 pixels:
    // 108, 114, 120 and, exactly on the centre, 126.
    Give(walker, {Cell(10, 8), Cell(10, 10)});
    std::vector<int> ys;
    for (int i = 0; i < 4; ++i) {
        walker.WalkStep();
        ys.push_back(walker.m_pos.y);
    }
    EXPECT_EQ(ys, (std::vector<int>{108, 114, 120, 126}));
    EXPECT_EQ(walker.m_pos.x, 168);
    // Reaching the centre doesn't end the walk by itself; one more step finds the path used up,
    // drops it and sets the pause sequence.
    walker.WalkStep();
    EXPECT_FALSE(walker.HasPath());
    EXPECT_EQ(walker.m_sequence, CGameSprite::kSequencePause);
}

// Position and target are compared as (x + 4) / 8 and (y + 3) / 6. For the target (168, 126) both
// give 21, and so does every x from 164 to 171 and every y from 123 to 128. That is why 4 to the
// left arrives and 4 to the right does not.
TEST_F(SpriteWalkStepTest, ArrivalIsJudgedOnEightBySixBlocks) {
    struct Case {
        int dx, dy;
        bool arrived;
    };
    // The step target is the centre (168, 126) of cell (10, 10).
    const Case cases[] = {{0, 0, true},  {-4, 0, true},  {3, 0, true},  {4, 0, false}, {-5, 0, false},
                          {0, -3, true}, {0, 2, true},   {0, 3, false}, {0, -4, false}, {-4, -3, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
        auto& walker = Walker(168 + c.dx, 126 + c.dy, 4);
        Give(walker, {Cell(9, 10), Cell(10, 10), Cell(12, 10)});
        // The walk is set up in its middle: the target is the second cell's centre and the index
        // already points past it. Arrival shows as the index moving on to 3.
        walker.m_nPathStep = 2;
        walker.m_ptStepTarget = CPosition{168, 126};
        walker.WalkStep();
        EXPECT_EQ(walker.m_nPathStep, c.arrived ? 3 : 2);
        walker.RemoveFromArea();
    }
}

// The turn is counted one way round, (wanted - facing) modulo 16, and 5 to 8 mean backwards. From
// 12 to 4 it is 8 and counts; from 0 to 9 it is 9 and doesn't, although that is only seven steps
// the other way. With the walker's own backwards flag set, the automatic one stays off.
TEST_F(SpriteWalkStepTest, AFacingFiveToEightStepsFromTheWantedOneWalksBackwards) {
    struct Case {
        int16_t facing, wanted;
        int32_t forced;
        int32_t backwards;
    };
    const Case cases[] = {{0, 4, 0, 0}, {0, 5, 0, 1}, {0, 8, 0, 1}, {12, 4, 0, 1},
                          {0, 9, 0, 0}, {15, 2, 0, 0}, {0, 8, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.facing << "->" << c.wanted);
        auto& walker = Walker(100, 100, 4);
        Give(walker, {Cell(6, 8), Cell(20, 8)});
        // The target is 228 pixels away, so the step stays within one leg of the path and the
        // facings set here are the ones judged.
        walker.m_ptStepTarget = CPosition{328, 102};
        walker.m_nFacing = c.facing;
        walker.m_nWantedFacing = c.wanted;
        walker.m_bWalkBackwards = c.forced;
        walker.WalkStep();
        EXPECT_EQ(walker.m_bWalkBackwardsAuto, c.backwards);
        walker.RemoveFromArea();
    }
}

TEST_F(SpriteWalkStepTest, TheFootprintFollowsTheWalkerFromCellToCell) {
    // Scale 16 equals the width of a cell, so a single step goes from the centre of cell 9 to the
    // centre of cell 10.
    auto& walker = Walker(152, 126, 16);
    // The footprint has to be on the map before the walk, so that there is a mark on the old cell
    // to take away.
    walker.SetSearchMapFootprint(1);
    ASSERT_TRUE(walker.m_bFootprintSet);
    Give(walker, {Cell(9, 10), Cell(10, 10)});
    walker.WalkStep();
    EXPECT_EQ(walker.m_pos.x, 168);
    // Old and new cell are both checked: a mark left behind would block a cell nobody stands on,
    // and a missing one would leave the walker unmarked.
    EXPECT_EQ(*m_area->m_cSearchMap.GetFlags(CPosition{9, 10}) & CPathGrid::kFootprints, 0);
    EXPECT_NE(*m_area->m_cSearchMap.GetFlags(CPosition{10, 10}) & CPathGrid::kFootprints, 0);
}

// ---- blocked ways ----

TEST_F(SpriteWalkStepTest, APartyMemberWaitsTwentyFiveStepsBehindAStandingCreatureThenAsksForANewPath) {
    auto& walker = Walker(152, 126, 16);
    MakePartyMember(walker);
    Give(walker, {Cell(9, 10), Cell(10, 10), Cell(12, 10)});
    // A standing creature's stationary footprint on the next cell.
    m_area->m_cSearchMap.AddFootprint(CPosition{10, 10}, 1, false);
    // While waiting, the walker keeps its path and its place, shows sequence 7 and adds one to the
    // count with each step.
    for (int i = 1; i <= 25; ++i) {
        walker.WalkStep();
        ASSERT_EQ(walker.m_nBumpCount, i);
        ASSERT_EQ(walker.m_pos.x, 152);
        ASSERT_EQ(walker.m_sequence, 7);
        ASSERT_TRUE(walker.HasPath());
    }
    // The twenty-sixth step gives up: the count returns to 0, the old path goes, and a request
    // takes its place.
    walker.WalkStep();
    EXPECT_EQ(walker.m_pos.x, 152);
    EXPECT_EQ(walker.m_nBumpCount, 0);
    EXPECT_FALSE(walker.HasPath());
    ASSERT_NE(walker.m_pPathRequest, nullptr);
    // Toward the last cell of the old path, after a delay of 0 to 14 frames.
    ASSERT_EQ(walker.m_pPathRequest->m_nTargetPointCount, 1);
    // The goal is the centre of cell (12, 10), 200 by 126, and not the blocked cell in between, so
    // the new search may find a way round.
    EXPECT_EQ(walker.m_pPathRequest->m_pTargetPoints[0].x, 12 * 16 + 8);
    EXPECT_EQ(walker.m_pPathRequest->m_pTargetPoints[0].y, 10 * 12 + 6);
    EXPECT_LE(walker.m_pPathRequest->m_nDelay, 14);
    EXPECT_EQ(walker.m_sequence, 10);
}

// Unlike a standing creature, a wall won't move away, so there is no waiting: the first blocked
// step already drops the path and asks for another.
TEST_F(SpriteWalkStepTest, AWallBlocksAtOnceAndTheStepPointLiesBehindTheFacing) {
    auto& walker = Walker(152, 126, 16);
    // The facing must be set before the step, because the point behind the walker is derived from
    // it.
    walker.SetDirection(12);
    Give(walker, {Cell(9, 10), Cell(10, 10)});
    m_area->m_cSearchMap.SetBlockingCells(std::vector<CPosition>{{10, 10}}, false, false);
    walker.WalkStep();
    EXPECT_EQ(walker.m_pos.x, 152);
    EXPECT_FALSE(walker.HasPath());
    EXPECT_NE(walker.m_pPathRequest, nullptr);
    // Facing east: one move step to the west, on the same row.
    EXPECT_EQ(walker.m_glideCentre[0], 152 - 16);
    EXPECT_EQ(walker.m_glideCentre[1], 126);
}

// With a session active and an owner other than the local player, the creature is moved by another
// machine. The step then follows the given path even into the walled cell and asks for no search
// of its own.
TEST_F(SpriteWalkStepTest, ARemoteCreatureNeverBlocks) {
    auto& walker = Walker(152, 126, 16);
    Give(walker, {Cell(9, 10), Cell(10, 10)});
    m_area->m_cSearchMap.SetBlockingCells(std::vector<CPosition>{{10, 10}}, false, false);
    CMultiplayerNetwork& network = m_app->GetNetwork();
    network.m_bSessionActive = 1;
    network.m_nOwnPlayerId = 1;
    walker.m_ownerPlayerId = 2;
    walker.WalkStep();
    // The network object belongs to the application and outlasts the walker, so the session is
    // switched off again before the results are checked.
    network.m_bSessionActive = 0;
    EXPECT_EQ(walker.m_pos.x, 168);
    EXPECT_EQ(walker.m_pPathRequest, nullptr);
}

// ---- the request ----

TEST_F(SpriteWalkStepTest, AFailedSearchEndsInTheStandSequenceWithOrWithoutTheFailedFlag) {
    // Both outcomes end in the pause sequence with the request gone. They differ in the flag: a
    // search without a target sets it, while a failed search leaves it at 0.
    struct Case {
        uint8_t state;
        int32_t failed;
    };
    for (const Case& c : {Case{CPathSearchRequest::kStateNoTarget, 1}, Case{CPathSearchRequest::kStateFailed, 0}}) {
        auto& walker = Walker(100, 100, 8);
        walker.SetSequence(7);
        walker.m_pPathRequest = new CPathSearchRequest();
        walker.m_pPathRequest->m_nState = c.state;
        walker.WalkStep();
        EXPECT_EQ(walker.m_sequence, CGameSprite::kSequencePause);
        EXPECT_EQ(walker.m_bPathFailed, c.failed);
        EXPECT_EQ(walker.m_pPathRequest, nullptr);
        walker.RemoveFromArea();
    }
}

TEST_F(SpriteWalkStepTest, ADelayedRequestIsQueuedWhenItsDelayRunsOut) {
    auto& walker = Walker(100, 100, 8);
    // A move without a delay puts its request into the queue at once.
    walker.MoveAlongPath(CPosition{300, 200}, false);
    ASSERT_NE(walker.m_pPathRequest, nullptr);
    EXPECT_EQ(Game().m_lstGroupPathsA.GetCount(), 1);
    // The queue still holds a pointer to the request, so the walker may not delete it. It marks
    // the request abandoned and lets go; here the test takes the service's part and deletes it.
    walker.CancelPathSearch();
    // Abandoned in the queue: the service deletes it.
    EXPECT_EQ(walker.m_pPathRequest, nullptr);
    auto* request = static_cast<CPathSearchRequest*>(Game().m_lstGroupPathsA.RemoveHead());
    EXPECT_EQ(request->m_nState, CPathSearchRequest::kStateAbandoned);
    delete request;

    auto* delayed = new CPathSearchRequest();
    walker.m_pPathRequest = delayed;
    // Each walk step takes one from the delay. After two steps 1 is left and the queue is still
    // empty; the third brings it to 0 and queues the request in that same step.
    delayed->m_nDelay = 3;
    walker.WalkStep();
    walker.WalkStep();
    EXPECT_EQ(delayed->m_nDelay, 1);
    EXPECT_TRUE(Game().m_lstGroupPathsA.IsEmpty());
    walker.WalkStep();
    EXPECT_EQ(delayed->m_nDelay, 0);
    EXPECT_EQ(Game().m_lstGroupPathsA.GetCount(), 1);
    // The walker's pointer is cleared first, because the request is deleted right after and must
    // not be reachable through the creature any more.
    walker.m_pPathRequest = nullptr;
    delete static_cast<CPathSearchRequest*>(Game().m_lstGroupPathsA.RemoveHead());
}

// The found path takes a detour. The step that sees the finished search sends the path as a
// message and clears the request, and the walker has its path once the router has delivered that
// message.
TEST_F(SpriteWalkStepTest, AFoundPathTravelsInThePathMessageAndIsWalked) {
    auto& walker = Walker(152, 126, 16);
    auto* request = new CPathSearchRequest();
    request->m_nState = CPathSearchRequest::kStateSearched;
    request->m_nResult = 1;
    request->m_nPathLength = 3;
    request->m_pPath = std::make_unique<uint32_t[]>(3);
    request->m_pPath[0] = Cell(9, 10);
    request->m_pPath[1] = Cell(10, 10);
    request->m_pPath[2] = Cell(11, 10);
    walker.m_pPathRequest = request;
    walker.WalkStep();
    EXPECT_EQ(walker.m_pPathRequest, nullptr);
    EXPECT_EQ(walker.m_sequence, 10);
    m_app->GetMessageRouter().ProcessMessages();
    ASSERT_TRUE(walker.HasPath());
    EXPECT_EQ(walker.m_nPathSteps, 3);
    // The cell centres are 16 apart, so at scale 16 two of the three steps cover the way from 152
    // to 184, and the third leaves the walker there.
    for (int i = 0; i < 3; ++i) walker.WalkStep();
    EXPECT_EQ(walker.m_pos.x, 184);
    CPosition end;
    walker.GetDestination(end);
    EXPECT_EQ(end.x, 184);
}

// ---- footsteps ----

TEST_F(SpriteWalkStepTest, FootstepsAlternateTheirChannelsAtTheSoundFrequencyAndFallOffWithDistance) {
    const std::vector<int16_t> tone = SynthTone(440, 0.05, 22050, 1, 0.5);
    const std::vector<uint8_t> wave = WriteRiffWave(tone, 1, 22050);
    Install("override/VMSTEP1.wav", std::string(wave.begin(), wave.end()));
    dimmInit();
    auto& walker = Walker(100, 100, 8);
    // The reset loads the sound for the ground underfoot into the first channel; the second gets
    // its sound when the alternation first reaches it.
    walker.ResetWalkSound();
    EXPECT_EQ(walker.m_sndEffects[0].GetResourceName(), CResourceName("VMSTEP1"));
    std::vector<int> channels;
    for (int i = 0; i < 5; ++i) {
        walker.PlayFootsteps();
        channels.push_back(walker.m_nWalkChannel);
    }
    // Every second step the other channel takes the sound.
    EXPECT_EQ(channels, (std::vector<int>{1, 1, 0, 0, 1}));
    EXPECT_EQ(walker.m_sndEffects[1].GetResourceName(), CResourceName("VMSTEP1"));
    // The listener stands at the origin: 99 - (10000 / 144 + 10000 / 256) x 99 / 6400.
    EXPECT_EQ(walker.GetListenerVolume(), 98);
    walker.m_pos = CPosition{800, 600};
    // The squared distances are 2500 + 2500, times 99 / 6400 is 77 in whole numbers, which leaves
    // a volume of 22.
    EXPECT_EQ(walker.GetListenerVolume(), 99 - (360000 / 144 + 640000 / 256) * 99 / 6400);
    walker.m_pos = CPosition{3000, 3000};
    // This far out the formula falls well below zero, and the volume is held at 0.
    EXPECT_EQ(walker.GetListenerVolume(), 0);

    // Silenced, or a party member while footsteps are off: no step counts.
    walker.m_pos = CPosition{100, 100};
    MakePartyMember(walker);
    Game().m_options.m_soundFootStepsOn = 0;
    // The step counter is compared and not the channel, since the channel stays the same on every
    // other step even when footsteps are on.
    const int32_t ticks = walker.m_nWalkSoundTicks;
    walker.PlayFootsteps();
    EXPECT_EQ(walker.m_nWalkSoundTicks, ticks);
    Game().m_options.m_soundFootStepsOn = 1;
    walker.PlayFootsteps();
    EXPECT_EQ(walker.m_nWalkSoundTicks, ticks + 1);
}

// ---- across the area ----

TEST_F(SpriteWalkStepTest, OrderedBehindAWallTheCreatureWalksAroundItOnGroundItMayStandOn) {
    // A wall down column 20 with a gap in rows 32-39.
    WallDownColumn20("TESTWK", 32);
    // The party walks only where it has been: the far side of the wall is known ground.
    m_area->m_cSightMap.ExploreAll();

    auto& walker = Walker(10 * 16 + 8, 15 * 12 + 6, 8);
    walker.m_bAnimates = 1;
    walker.m_bLocal = 1;
    walker.m_updatePhase = 0;
    // The hit points last sent are set to the present ones, so the updates find no difference in
    // them to report.
    walker.m_lastSentHitPoints = walker.GetStoredHitPoints();
    walker.SetSearchMapFootprint(1);
    // A party member, which the state refresh keeps a viewer.
    MakePartyMember(walker);
    // The viewer is added by hand and the same point is noted in the creature. The two must match,
    // as later moves of the circle start from the noted point.
    m_area->m_cSightMap.AddViewer(walker.m_pos, walker.m_id, walker.m_sightTerrain, walker.m_visualRangeFactor);
    walker.m_viewerPos[0] = walker.m_pos.x;
    walker.m_viewerPos[1] = walker.m_pos.y;
    // The goal is in the walker's own row, twenty columns on. The straight way hits the wall at
    // column 20, so it has to go down to row 32 or lower and back up.
    const CPosition target{30 * 16 + 8, 15 * 12 + 6};
    walker.MoveAlongPath(target, false);
    // The world screen is the active one: the member's sight changes are marked for it.
    CScreenWorld& world = *m_app->GetEngineWorld();
    // Cleared after the order is given, so that the mark found at the end was made during the
    // walk.
    world.m_nPartySightChanged = 0;
    m_app->m_pActiveEngine = &world;

    CGameSprite& c = walker;
    bool walked = false;
    int ticks = 0;
    // The order within a tick matters: the search finishes its request, messages deliver a path
    // sent earlier, and then the creature moves. The limit of 600 turns a walker that gets stuck
    // into a failure instead of an endless loop.
    for (; ticks < 600; ++ticks) {
        RunPathSearchRequests();
        m_app->GetMessageRouter().ProcessMessages();
        c.AIUpdate();
        const CPosition cell = CPathGrid::CellOfPoint(c.m_pos);
        int16_t used = 0;
        // Checked on every tick and not just at the goal, because a walker that cut through the
        // wall could still end in the right cell.
        ASSERT_NE(m_area->m_cSearchMap.GetCellCost(cell, CPathGrid::kWalkTable, used, false), CPathGrid::kImpassable)
            << "tick " << ticks << " at " << c.m_pos.x << "," << c.m_pos.y;
        ASSERT_TRUE(c.m_bFootprintSet) << "tick " << ticks;
        ASSERT_NE(*m_area->m_cSearchMap.GetFlags(cell) & CPathGrid::kFootprints, 0) << "tick " << ticks;
        // The sight circle stands in the creature's 32-pixel block.
        ASSERT_EQ(c.m_viewerPos[0] / 32, c.m_pos.x / 32) << "tick " << ticks;
        ASSERT_EQ(c.m_viewerPos[1] / 32, c.m_pos.y / 32) << "tick " << ticks;
        // Remembers that a path was once held. Before the first search is done there is no path
        // either, and the loop must not take that for an arrival.
        walked = walked || c.HasPath();
        // A walker that is finding a new way has lost its path but holds a request, so both must
        // be gone before the walk counts as over.
        if (walked && !c.HasPath() && c.m_pPathRequest == nullptr) break;
    }
    EXPECT_TRUE(walked);
    EXPECT_LT(ticks, 600);
    const CPosition end = CPathGrid::CellOfPoint(c.m_pos);
    EXPECT_EQ(end.x, 30);
    EXPECT_EQ(end.y, 15);
    EXPECT_TRUE(m_area->m_cSightMap.IsViewer(c.m_id));
    // The application outlives the test body, so the active screen is reset here.
    m_app->m_pActiveEngine = nullptr;
    // Slot 0 is marked as the lowest bit, which makes the value 1.
    EXPECT_EQ(world.m_nPartySightChanged, 1) << "portrait slot 0";
}

// No search toward a point inside a wall can succeed, so the action must give up by itself. The
// test bounds the ticks as well as the number of searches, and wants the walker still in its own
// column.
TEST_F(SpriteWalkStepTest, AWanderStepToAWallBesideTheWalkerEndsAfterItsRetries) {
    // A wall down column 20; the walker stands just east of it.
    WallDownColumn20("TESTWN", kCells);

    // Each form of the walk: from the own cell (a wander's step) and an ordinary one.
    for (const int32_t start : {-2, 0}) {
        SCOPED_TRACE(start);
        auto& walker = Walker(21 * 16 + 8, 15 * 12 + 6, 8);
        walker.m_bAnimates = 1;
        walker.m_bLocal = 1;
        walker.SetSearchMapFootprint(1);
        // The point lies in the wall's cell beside it: every search answers "no target".
        walker.AddAction(CScriptAction(23, CPosition{20 * 16 + 8, 15 * 12 + 6}, start, 0));
        int ticks = 0, searches = 0;
        const CPathSearchRequest* seen = nullptr;
        for (; ticks < 900; ++ticks) {
            RunPathSearchRequests();
            m_app->GetMessageRouter().ProcessMessages();
            walker.AIUpdate();
            // A request lives for several ticks, so it is counted when its pointer differs from
            // the one seen on the tick before.
            if (walker.m_pPathRequest != nullptr && walker.m_pPathRequest != seen) ++searches;
            seen = walker.m_pPathRequest;
            // The walk is over when action 23 is no longer the current one, whatever has followed
            // it.
            if (walker.GetCurrentAction().m_actionID != 23) break;
        }
        EXPECT_LT(ticks, 900) << "still walking toward the wall";
        EXPECT_GE(searches, 1);
        EXPECT_LE(searches, 6);
        EXPECT_EQ(CPathGrid::CellOfPoint(walker.m_pos).x, 21);
    }
}

// ---- turning and gliding ----

TEST_F(SpriteWalkStepTest, TurningTakesTwoStepsATickAndAHalfTurnJumpsOnItsSecondTick) {
    auto& walker = Walker(100, 100, 12);
    walker.SetDirection(0);
    // From 0 to 5 the facings are 2, 4 and 5: the last step is cut to what is left, so the turn
    // doesn't overshoot.
    walker.TurnToward(5);
    walker.StepTurn();
    EXPECT_EQ(walker.m_nFacing, 2);
    walker.StepTurn();
    walker.StepTurn();
    EXPECT_EQ(walker.m_nFacing, 5);

    // From 3 to 11 is exactly half the circle. The boost of 4 is used on the second tick, which
    // gives 3, 5, 9, 11 and ends in three ticks where steps of two would need four.
    walker.SetDirection(3);
    walker.TurnToward(11);
    EXPECT_EQ(walker.m_nTurnBoost, 4);
    walker.StepTurn();
    EXPECT_EQ(walker.m_nFacing, 5);
    walker.StepTurn();
    EXPECT_EQ(walker.m_nFacing, 9);
    walker.StepTurn();
    EXPECT_EQ(walker.m_nFacing, 11);
    EXPECT_EQ(static_cast<CStepAnimation&>(*walker.m_animation.m_pAnimation).m_nLastDirection, 11);
}

// At scale 4 the walker turns on one of two neighbouring ticks, and its id decides which. The test
// therefore runs both game times and counts the turns without saying which tick it was.
TEST_F(SpriteWalkStepTest, SlowTurnersTurnOnEveryOtherTickByTheirId) {
    auto& walker = Walker(100, 100, 4);
    walker.SetDirection(0);
    walker.TurnToward(4);
    int turned = 0;
    for (uint32_t t = 0; t < 2; ++t) {
        Game().m_worldTimer.m_gameTime = t;
        const int16_t before = walker.m_nFacing;
        walker.StepTurn();
        turned += walker.m_nFacing != before;
    }
    EXPECT_EQ(turned, 1);
}

// The glide's length is shared out evenly over its steps: 40 pixels in 4 steps are 10 a tick,
// eastward for facing 12.
TEST_F(SpriteWalkStepTest, AStraightGlideByTheFacingAndItsEnd) {
    auto& walker = Walker(100, 100, 8);
    walker.SetDirection(12);
    walker.m_glideCentre[0] = 100;
    walker.m_glideCentre[1] = 100;
    walker.m_glideSteps = 4;
    walker.m_glideStep = 0;
    walker.m_glideRadius = 40;
    walker.m_glideMode = 0;
    walker.SetSequence(10);
    std::vector<int> xs;
    // The fifth call is one more than the glide has steps. It leaves the position at 140 and
    // changes the sequence from 10 to 7.
    for (int i = 0; i < 5; ++i) {
        walker.GlideStep();
        xs.push_back(walker.m_pos.x);
    }
    EXPECT_EQ(xs, (std::vector<int>{110, 120, 130, 140, 140}));
    EXPECT_EQ(walker.m_sequence, 7);
}

}  // namespace
