// Starting walks over a real area's search map: the straight line and when the search replaces
// it, the request's delay and queueing, abandoned requests; the facing arithmetic, the layer
// moves and presence read back from the search map.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>

#include "creature/actions/sprite_fixture.h"
#include "animation/creature_animation.h"
#include "core/types/random.h"
#include "game/party/selected_group.h"
#include "messages/message_router.h"
#include "world/objects/game_marker_layer.h"
#include "world/paths/path_search_request.h"

namespace {

// An animation with a chosen path smoothing that can lie down.
class CWalkAnimation : public CCreatureAnimation {
public:
    // The smoothing value decides how a walk starts: with 0 the tests expect a path search, with 1
    // or 2 a straight line where the ground is open. The move scale of 5 is the divisor that the
    // step counts in the free movement test are written with.
    explicit CWalkAnimation(int32_t smooth) : m_nSmooth(smooth) {
        m_nPersonalSpace = 3;
        m_nCurrentMoveScale = 5;
    }
    int32_t GetPathSmooth() override { return m_nSmooth; }
    bool CanLieDown() override { return true; }
    // Public so that a test can change the smoothing of a creature already made: the SetPath test
    // goes from 2 to 0.
    int32_t m_nSmooth;
};

class SpriteWalkTest : public test::SpriteTest {
protected:
    // Both queues belong to the game object, so they are emptied first. A request left in them
    // would blur what Queued and the search of the second list report.
    void SetUp() override {
        SpriteTest::SetUp();
        Game().m_lstGroupPathsA.RemoveAll();
        Game().m_lstGroupPathsB.RemoveAll();
    }
    void TearDown() override {
        // The creatures abandon their queued requests, which are the queue's: freed here as its
        // service would.
        RemoveObjects();
        // The lists hand back untyped pointers, and the cast gives delete the real type so that
        // the request's destructor runs. RemoveObjects has to come first, because a creature may
        // still point at a request in a queue.
        for (CPointerList* queue : {&Game().m_lstGroupPathsA, &Game().m_lstGroupPathsB})
            while (!queue->IsEmpty()) delete static_cast<CPathSearchRequest*>(queue->RemoveHead());
        m_area->m_pMarkersBelow = nullptr;
        SpriteTest::TearDown();
    }
    // The default point is the middle of cell (10, 10): 10 * 16 + 8 = 168 and 10 * 12 + 6 = 126.
    // The animation is replaced before the footprint is set, and the footprint size 3 equals that
    // animation's personal space.
    test::CTracedSprite& Walker(int32_t smooth, int x = 168, int y = 126) {
        test::CTracedSprite& c = Traced(x, y);
        c.m_animation.m_pAnimation = std::make_unique<CWalkAnimation>(smooth);
        c.m_objectSpecifier.m_EA = 2;
        c.SetSearchMapFootprint(3);
        return c;
    }
    // Gives the footprint bits of the cell under a pixel position, so callers compare with 0 and
    // not with a particular bit. A point without flags reads as 0, the same as a free cell.
    uint8_t Footprint(const CPosition& point) {
        const uint8_t* flags = m_area->m_cSearchMap.GetFlags(CPathGrid::CellOfPoint(point));
        return flags != nullptr ? uint8_t(*flags & CPathGrid::kFootprints) : 0;
    }
    // Looks in the main queue alone: a request waiting on m_lstGroupPathsB counts as not queued.
    // The cast is there because Find takes a non-const pointer.
    bool Queued(const CPathSearchRequest* request) { return Game().m_lstGroupPathsA.Find(const_cast<CPathSearchRequest*>(request)) != nullptr; }
    // Turns pixels into a cell number by integer division, so every point inside a 16 by 12 cell
    // gives the same result: (232, 150) is column 14, row 12.
    static uint32_t Cell(int x, int y) { return uint32_t(CPathGrid::CellIndex(x / 16, y / 12)); }
    // The search map again with walls, under a name of its own (the catalog keeps the first
    // bitmap it reads by a name).
    void Walls(const char* name, const std::vector<std::pair<int, int>>& walls) {
        // Walls are given in cells, not pixels, and stored row by row at y * kCells + x. The kind
        // of ground sits in the upper four bits of each byte, hence the shifts. Both callers do
        // this before they place a creature.
        CBitmapSource bitmap;
        bitmap.m_nBits = 8;
        bitmap.m_nWidth = bitmap.m_nHeight = kCells;
        bitmap.m_palette.assign(256 * 4, 0);
        bitmap.m_pixels.assign(size_t(kCells) * kCells, uint8_t(kOpen << 4));
        for (const auto& [x, y] : walls) bitmap.m_pixels[size_t(y) * kCells + size_t(x)] = uint8_t(kWall << 4);
        const std::vector<uint8_t> bytes = WriteBitmap(bitmap);
        Install(std::string("override/") + name + ".bmp", std::string(bytes.begin(), bytes.end()));
        dimmInit();
        m_area->m_cSearchMap.Initialize(m_area.get(), name);
    }
};

TEST_F(SpriteWalkTest, WithoutPathSmoothingEvenTheNextCellIsSearched) {
    auto& c = Walker(0);
    // The target is cell (11, 10), right beside the creature's own (10, 10). No line is tried even
    // for this, so the creature stays in its ready sequence with no path while the request waits.
    c.MoveAlongPath(CPosition{184, 126}, false);
    ASSERT_NE(c.m_pPathRequest, nullptr);
    EXPECT_FALSE(c.HasPath());
    EXPECT_EQ(c.m_sequence, CCreatureAnimation::SEQ_READY);
    const CPathSearchRequest& r = *c.m_pPathRequest;
    // Without the delay flag the count is 0, which is what lets the request enter the main queue
    // within the same call.
    EXPECT_EQ(r.m_nDelay, 0);
    EXPECT_TRUE(Queued(&r));
    EXPECT_EQ(r.m_idSearcher, c.m_id);
    EXPECT_EQ(r.m_bHasFootprint, 1);
    EXPECT_EQ(r.m_pSearchMap, &m_area->m_cSearchMap);
    ASSERT_EQ(r.m_nTargetPointCount, 1);
    EXPECT_TRUE(r.m_pTargetPoints[0].EqualsXY(184, 126));
    EXPECT_EQ(Game().m_bPathSearchEnabled, 0);
}

TEST_F(SpriteWalkTest, AnOpenLineIsWalkedAsTwoCellsAndTheFootprintStays) {
    auto& c = Walker(1);
    // A partner id is planted here so that the -1 expected below proves that starting a walk
    // clears it.
    c.m_nWaitPartnerId = 77;
    c.MoveAlongPath(CPosition{232, 150}, false);
    EXPECT_EQ(c.m_pPathRequest, nullptr);
    ASSERT_TRUE(c.HasPath());
    // A straight walk is stored as its two ends, not as the cells between them, so the step index
    // starts at 1, the target cell. The first step target lies just 4 pixels right and 3 down of
    // the creature.
    ASSERT_EQ(c.m_nPathSteps, 2);
    EXPECT_EQ(c.m_pathSteps[0], Cell(168, 126));
    EXPECT_EQ(c.m_pathSteps[1], Cell(232, 150));
    EXPECT_EQ(c.m_nPathStep, 1);
    EXPECT_TRUE(c.m_ptStepTarget.EqualsXY(172, 129));
    // From column 10 to column 14 is four cells, still a short path. The second walk below, to x =
    // 248, is column 15 and therefore five.
    EXPECT_EQ(c.m_bShortPath, 1);
    EXPECT_EQ(c.m_sequence, CCreatureAnimation::SEQ_WALK);
    EXPECT_EQ(c.m_bNewPath, 1);
    EXPECT_EQ(c.m_nWaitPartnerId, -1);
    EXPECT_EQ(c.m_bFootprintSet, 1);
    EXPECT_NE(Footprint(c.m_pos), 0);
    // Five cells apart is no short path.
    c.MoveAlongPath(CPosition{168 + 5 * 16, 126}, false);
    EXPECT_EQ(c.m_bShortPath, 0);
}

TEST_F(SpriteWalkTest, TheSearchTakesOverFromABlockedLineAWalledTargetAndADelayedWalk) {
    Walls("TESTWA", {{12, 10}, {12, 11}, {12, 12}, {20, 20}});
    struct SCase {
        const char* m_name;
        CPosition m_target;
        bool m_delay;
    };
    // The first line runs along row 10 from column 10 to 14 and meets the wall in column 12. The
    // second target is itself the wall cell (20, 20). The third is open and adjacent, so the delay
    // flag alone sends it to the search.
    const SCase cases[] = {{"wall across the line", {232, 126}, false},
                           {"target on a wall", {20 * 16 + 8, 20 * 12 + 6}, false},
                           {"delayed walk", {184, 126}, true}};
    for (const SCase& k : cases) {
        auto& c = Walker(1);
        c.MoveAlongPath(k.m_target, k.m_delay);
        EXPECT_FALSE(c.HasPath()) << k.m_name;
        EXPECT_NE(c.m_pPathRequest, nullptr) << k.m_name;
        // The creature has not left its cell, so its footprint must remain while it waits for the
        // search.
        EXPECT_EQ(c.m_bFootprintSet, 1) << k.m_name;
        c.CancelPathSearch();
    }
}

TEST_F(SpriteWalkTest, ADelayedRequestWaitsZeroToFourteenFramesAndOnlyAnUndelayedOneIsQueued) {
    auto& c = Walker(0);
    // Seeded after the creature is made, so whatever its creation draws cannot shift the delays.
    // With 15 equally likely values, one given value is missed in 120 draws with a chance of
    // (14/15)^120, about 0.00025, and the fixed seed makes the outcome repeat.
    EngineSeed(7);
    std::set<int> delays;
    for (int i = 0; i < 120; ++i) {
        // Each call replaces the request of the round before, so the pointer has to be read again
        // from the creature.
        c.MoveAlongPath(CPosition{300, 200}, true);
        ASSERT_NE(c.m_pPathRequest, nullptr);
        const int delay = c.m_pPathRequest->m_nDelay;
        delays.insert(delay);
        EXPECT_EQ(Queued(c.m_pPathRequest), delay == 0);
    }
    EXPECT_EQ(*delays.begin(), 0);
    EXPECT_EQ(*delays.rbegin(), 14);
    EXPECT_EQ(delays.size(), 15u);
    c.MoveAlongPath(CPosition{300, 200}, false);
    EXPECT_EQ(c.m_pPathRequest->m_nDelay, 0);
    EXPECT_TRUE(Queued(c.m_pPathRequest));
}

TEST_F(SpriteWalkTest, AStillQueuedRequestIsAbandonedToTheQueueAndAWaitingOneDeleted) {
    auto& c = Walker(0);
    c.MoveAlongPath(CPosition{300, 200}, false);
    // The pointer is kept because the creature lets go of it in the next call. The request may
    // still be read afterwards, since the queue holds it until TearDown deletes it.
    CPathSearchRequest* queued = c.m_pPathRequest;
    c.MoveAlongPath(CPosition{310, 200}, false);
    EXPECT_NE(c.m_pPathRequest, queued);
    ASSERT_TRUE(Queued(queued));
    EXPECT_EQ(queued->m_nState, CPathSearchRequest::kStateAbandoned);
    EXPECT_EQ(c.m_pPathRequest->m_nState, CPathSearchRequest::kStateNew);
    // A request still counting its delay is the creature's alone: the sanitizer sees it freed.
    auto* waiting = new CPathSearchRequest;
    waiting->m_nDelay = 5;
    // The pending request is given up before the pointer is overwritten by hand. The new one is in
    // no queue, so nothing but the creature could free it.
    c.CancelPathSearch();
    c.m_pPathRequest = waiting;
    c.ClearPath();
    c.StartFreeMovement(0, 1, 40);
    EXPECT_EQ(c.m_pPathRequest, nullptr);
}

TEST_F(SpriteWalkTest, SetPathTakesTheRequestOrWalksStraightToItsTarget) {
    auto& c = Walker(2);
    // Ownership passes to SetPath. In this first case the request is gone afterwards, which is why
    // a fresh one is allocated for the second.
    auto* request = new CPathSearchRequest;
    const CPosition point{200, 126};
    ASSERT_TRUE(request->SetTargetPoints(std::span<const CPosition>(&point, 1)));
    // Any smoothing lets SetPath walk straight: the request is used up.
    c.SetPath(request, false, false);
    EXPECT_EQ(c.m_pPathRequest, nullptr);
    ASSERT_EQ(c.m_nPathSteps, 2);
    EXPECT_EQ(c.m_pathSteps[1], Cell(200, 126));
    // Without smoothing the request becomes the pending one, the path kept on request: it goes
    // on from the path's end on the secondary queue.
    static_cast<CWalkAnimation&>(*c.m_animation.m_pAnimation).m_nSmooth = 0;
    request = new CPathSearchRequest;
    ASSERT_TRUE(request->SetTargetPoints(std::span<const CPosition>(&point, 1)));
    // The state and the counter are set to values that the call could visibly change: the state
    // must go back to new, while the counter must still be 1 at the end.
    request->m_nState = CPathSearchRequest::kStateSearched;
    Game().m_bPathSearchEnabled = 1;
    c.SetPath(request, false, true);
    EXPECT_EQ(c.m_pPathRequest, request);
    EXPECT_EQ(request->m_nState, CPathSearchRequest::kStateNew);
    EXPECT_EQ(request->m_bSecondary, 1);
    EXPECT_EQ(request->m_bRepath, 0);
    EXPECT_FALSE(Queued(request));
    EXPECT_NE(Game().m_lstGroupPathsB.Find(request), nullptr);
    EXPECT_TRUE(c.HasPath());
    // Keeping the path keeps the main queue's counter too.
    EXPECT_EQ(Game().m_bPathSearchEnabled, 1);
}

TEST_F(SpriteWalkTest, AGroupMovedCreatureHandsItsFirstPathToTheGroup) {
    auto& c = Walker(1);
    // Smoothing 1 makes the path within the call, so there is one to hand over at once. The group
    // receives both cells, the pixel start and the value 9. The flag is then cleared, so a later
    // walk is no longer the first.
    c.m_bGroupMove = 1;
    c.m_nGroupMoveValue = 9;
    c.m_ptGroupOrder = CPosition{232, 150};
    c.MoveAlongPath(CPosition{232, 150}, false);
    const CSelectedGroup& group = Game().m_selectedGroup;
    EXPECT_EQ(group.m_memberPath, (std::vector<uint32_t>{Cell(168, 126), Cell(232, 150)}));
    EXPECT_TRUE(group.m_ptMemberPathStart.EqualsXY(168, 126));
    EXPECT_EQ(group.m_nMemberPathValue, 9);
    EXPECT_EQ(c.m_bGroupMove, 0);
}

TEST_F(SpriteWalkTest, TurningStepsTheShorterWayAndAHalfTurnRisesWithADelay) {
    struct SCase {
        int16_t m_from, m_to, m_step, m_boost;
    };
    // Facings run from 0 to 15 and wrap. From 0 to 9 is 9 steps up but 7 down, so the step is -1;
    // from 15 to 1 is 2 up across the wrap, so it is 1. A distance of exactly 8 goes up with a
    // boost of 4.
    const SCase cases[] = {{3, 11, 1, 4}, {11, 3, 1, 4}, {0, 9, -1, 0}, {9, 0, 1, 0},
                           {15, 1, 1, 0}, {1, 15, -1, 0}, {6, 5, -1, 0}};
    auto& c = Walker(0);
    for (const SCase& k : cases) {
        c.m_nFacing = k.m_from;
        c.TurnToward(k.m_to);
        EXPECT_EQ(c.m_nWantedFacing, k.m_to) << k.m_from << "->" << k.m_to;
        EXPECT_EQ(c.m_nTurnDir, k.m_step) << k.m_from << "->" << k.m_to;
        EXPECT_EQ(c.m_nTurnBoost, k.m_boost) << k.m_from << "->" << k.m_to;
    }
    // Walking a short path, turning right round walks it backwards instead.
    c.m_nFacing = 2;
    c.m_sequence = CCreatureAnimation::SEQ_WALK;
    c.m_bShortPath = 1;
    c.TurnToward(10);
    EXPECT_EQ(c.m_nWantedFacing, 2);
    EXPECT_EQ(c.m_nTurnDir, -1);
    EXPECT_EQ(c.m_bShortPath, 1);
    // Two steps are an ordinary turn, so the wanted facing follows and the short path mark is
    // dropped.
    c.TurnToward(4);
    EXPECT_EQ(c.m_nWantedFacing, 4);
    EXPECT_EQ(c.m_bShortPath, 0);
}

TEST_F(SpriteWalkTest, TheFreeMovementCountsTicksAndMovesItsCentreByTheRoundedFacing) {
    struct SCase {
        int16_t m_facing;
        int8_t m_sign;
        int m_dx, m_dy;
        double m_angle;
    };
    // The constant is cut to ten decimals. The step count below is compared almost to the last
    // bit, so a more exact value here would fail it.
    constexpr double kPi = 3.1415926535;
    // distance 30: 3 x 30 / 4 = 22 (and -22 truncated towards zero).
    const SCase cases[] = {{1, 1, 30, 0, kPi},        {3, 1, 0, 22, kPi / 2},   {5, -1, 0, -22, kPi / 2 + kPi},
                           {9, 1, -30, 0, 0.0},       {13, -1, 0, 22, -kPi / 2 + kPi}, {14, 1, 30, 0, kPi}};
    auto& c = Walker(0);
    for (const SCase& k : cases) {
        c.m_nFacing = k.m_facing;
        c.StartFreeMovement(2, k.m_sign, 30);
        EXPECT_EQ(c.m_glideCentre[0] - c.m_pos.x, k.m_dx) << k.m_facing;
        EXPECT_EQ(c.m_glideCentre[1] - c.m_pos.y, k.m_dy) << k.m_facing;
        EXPECT_NEAR(c.m_glideAngle, k.m_angle, 1e-9) << k.m_facing;
        // Half the circumference of a circle of radius 30 is 94.25 pixels; divided by 5 this gives
        // 18.85 steps.
        EXPECT_DOUBLE_EQ(c.m_glideSteps, 30.0 * 2 * kPi / 5 * 0.5);
        EXPECT_EQ(c.m_glideMode, k.m_sign);
    }
    // With mode 0 the distance is divided in whole numbers: 33 / 5 = 6, the remainder dropped.
    c.StartFreeMovement(0, 1, 33);
    EXPECT_EQ(c.m_glideMode, 0);
    EXPECT_DOUBLE_EQ(c.m_glideSteps, 6.0);
    EXPECT_EQ(c.m_sequence, CCreatureAnimation::SEQ_WALK);
}

TEST_F(SpriteWalkTest, LayerMovesAskedOffTheListsCancelAndListedOnesChangeLayer) {
    auto& c = Walker(0);
    // A null node stands for a creature on no layer list. The real node is kept and put back,
    // since the later move has to find the creature in its list.
    CPointerList::Position node = c.m_posLayerNode;
    c.m_posLayerNode = nullptr;
    EXPECT_EQ(c.MoveToBackLayer(), 0);
    EXPECT_EQ(c.m_nPendingBackMoves, 1);
    // The opposite request takes back the pending one instead of adding its own, so both counters
    // end at 0.
    EXPECT_EQ(c.MoveToMainLayer(), 0);
    EXPECT_EQ(c.m_nPendingBackMoves, 0);
    EXPECT_EQ(c.m_nPendingMainMoves, 0);
    c.m_posLayerNode = node;
    // A dead creature lying down leaves the search map and marks its cell.
    ASSERT_TRUE(m_area->CreateCellFlags());
    c.SetState(CGameSprite::kStateDead);
    EXPECT_EQ(c.MoveToBackLayer(), 1);
    EXPECT_EQ(c.m_nDrawLayer, 1);
    EXPECT_EQ(Footprint(c.m_pos), 0);
    EXPECT_NE(*m_area->GetCellFlags(c.m_pos) & 0xF0, 0);
    // The layer number changes at once, but the creature is still waiting in the pending list of
    // layer 1.
    EXPECT_EQ(m_area->m_lPendingAdd[1].GetCount(), 1);
}

TEST_F(SpriteWalkTest, PresenceLiftsAndMarksTheFootprintByLayer) {
    ASSERT_TRUE(m_area->CreateCellFlags());
    CGameMarkerLayer below;
    m_area->m_pMarkersBelow = &below;
    auto& c = Walker(0);
    m_area->AddCreatureMarker(c.m_id);
    ASSERT_NE(Footprint(c.m_pos), 0);
    c.SetPresentInArea(0);
    EXPECT_EQ(Footprint(c.m_pos), 0);
    EXPECT_EQ(below.m_lCreatures.GetCount(), 0);
    EXPECT_EQ(c.m_bActiveInArea, 0);
    c.SetPresentInArea(1);
    EXPECT_NE(Footprint(c.m_pos), 0);
    EXPECT_EQ(below.m_lCreatures.GetCount(), 1);
    // Off the map the flag alone changes; nothing changes when it is the same.
    c.SetActiveOnMap(0);
    EXPECT_EQ(Footprint(c.m_pos), 0);
    // The repeated call must not lift the footprint twice: a single call with 1 is enough to bring
    // it back.
    c.SetActiveOnMap(0);
    c.SetActiveOnMap(1);
    EXPECT_NE(Footprint(c.m_pos), 0);

    // On the back layer a creature standing (not lying) keeps only its cell's mark.
    auto& back = Walker(0, 300, 200);
    // The footprint from Walker is removed before the layer is changed by hand, or the check for
    // none below would see the old one. Switching presence off and on then applies the rule of the
    // back layer.
    back.ClearSearchMapFootprint(3);
    back.m_nDrawLayer = 1;
    back.SetPresentInArea(0);
    back.SetPresentInArea(1);
    EXPECT_NE(*m_area->GetCellFlags(back.m_pos) & 0xF0, 0);
    EXPECT_EQ(Footprint(back.m_pos), 0);
    back.SetPresentInArea(0);
    EXPECT_EQ(*m_area->GetCellFlags(back.m_pos) & 0xF0, 0);
    // Lying there it takes its footprint.
    back.SetState(0x1);
    back.SetPresentInArea(1);
    EXPECT_NE(Footprint(back.m_pos), 0);
    EXPECT_EQ(*m_area->GetCellFlags(back.m_pos) & 0xF0, 0);
}

TEST_F(SpriteWalkTest, TheWalkLineEndsAt448PixelsInPerspective) {
    const uint8_t* table = CPathGrid::kWalkTable;
    // Height counts 4/3 in perspective: 300 pixels down make 400, within 448, while 340 make about
    // 453 and fail.
    EXPECT_TRUE(m_area->HasClearWalkLine(CPosition{100, 50}, CPosition{100, 350}, table, 3, 0));
    EXPECT_FALSE(m_area->HasClearWalkLine(CPosition{100, 50}, CPosition{100, 390}, table, 3, 0));
    Walls("TESTWB", {{8, 10}});
    // The wall cell (8, 10) covers x 128 to 143 and y 120 to 131. The line at y = 126 crosses it;
    // the one at y = 150 passes two rows below.
    EXPECT_FALSE(m_area->HasClearWalkLine(CPosition{100, 126}, CPosition{200, 126}, table, 1, 0));
    EXPECT_TRUE(m_area->HasClearWalkLine(CPosition{100, 150}, CPosition{200, 150}, table, 1, 0));
}

TEST_F(SpriteWalkTest, PartyMembersSoundOnTheirOwnChannels) {
    auto& c = Walker(0);
    c.UpdateSoundChannels();
    EXPECT_EQ(c.m_nSoundChannelGroup, 19);
    EXPECT_EQ((std::vector<int>(c.m_soundChannels, c.m_soundChannels + 6)), (std::vector<int>{19, 19, 20, 20, 19, 2}));
    // Both the portrait slot and the count are set before the update. Membership then changes
    // entries 0, 1 and 4 from 19 to 18, while the other three stay as they were.
    Game().m_aPortraitIds[0] = c.m_id;
    Game().m_nCharacterCount = 1;
    c.UpdateSoundChannels();
    EXPECT_EQ((std::vector<int>(c.m_soundChannels, c.m_soundChannels + 6)), (std::vector<int>{18, 18, 20, 20, 18, 2}));
}

}  // namespace
