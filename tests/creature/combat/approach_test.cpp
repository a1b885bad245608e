// Walking into reach over a real area's search map: arrival without a request, the request
// throttle, the refusals, the stop near a target, cutting a path short, and a whole walk to a
// target through the path search.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "creature/actions/sprite_fixture.h"
#include "animation/creature_animation.h"
#include "messages/creature/message_action_queue.h"
#include "messages/message_router.h"
#include "rules/creature_stats.h"
#include "world/area/game_area.h"
#include "world/objects/game_door.h"
#include "world/paths/path_grid.h"
#include "world/paths/path_search.h"
#include "world/paths/path_search_request.h"

namespace {

class CApproachAnimation : public CCreatureAnimation {
public:
    explicit CApproachAnimation(uint8_t space) {
        m_nPersonalSpace = space;
        m_nCurrentMoveScale = m_nMoveScale = 9;
        m_nAnimationId = 0x6000;
    }
    int32_t GetPathSmooth() override { return 0; }
    uint8_t GetCurrentMoveScale() override { return m_nCurrentMoveScale; }
    int32_t SetSequence(uint16_t sequence) override { return sequence; }
};

class ApproachTest : public test::SpriteTest {
protected:
    void SetUp() override {
        SpriteTest::SetUp();
        m_area->m_bLoaded = 1;
        m_area->m_cSightMap.Initialize(m_area.get());
        Game().m_lstGroupPathsA.RemoveAll();
    }
    void TearDown() override {
        RemoveObjects();
        for (CPointerList* queue : {&Game().m_lstGroupPathsA, &Game().m_lstGroupPathsB})
            while (!queue->IsEmpty()) delete static_cast<CPathSearchRequest*>(queue->RemoveHead());
        SpriteTest::TearDown();
    }
    // A creature of personal space 3 in cell (column, row), at the cell's centre.
    test::CTracedSprite& At(int column, int row, uint8_t space = 3) {
        test::CTracedSprite& c = Traced(column * 16 + 8, row * 12 + 6);
        c.m_animation.m_pAnimation = std::make_unique<CApproachAnimation>(space);
        std::copy(std::begin(CPathGrid::kWalkTable), std::end(CPathGrid::kWalkTable), c.m_walkTerrain);
        std::copy(std::begin(CPathGrid::kSightTable), std::end(CPathGrid::kSightTable), c.m_sightTerrain);
        c.m_objectSpecifier.m_EA = 2;
        c.m_fixedPos[0] = c.m_pos.x * 1024;
        c.m_fixedPos[1] = FixedSquareY(c.m_pos.y);
        return c;
    }
    int Requests() const { return m_app->GetGame()->m_lstGroupPathsA.GetCount(); }
    static void Act(CGameSprite& c, int16_t id) { c.m_currentAction = CScriptAction(id); }
};

using test::Cell;

TEST_F(ApproachTest, ACreatureNextToItsTargetArrivesWithoutARequest) {
    auto& walker = At(10, 10);
    auto& target = At(11, 11);
    Act(walker, 22);
    EXPECT_EQ(walker.MoveToObject(&target), -1);
    EXPECT_EQ(walker.m_pPathRequest, nullptr);
    EXPECT_FALSE(walker.HasPath());
    EXPECT_EQ(Requests(), 0);
    EXPECT_TRUE(walker.m_ptActionLastPoint.EqualsXY(walker.m_pos.x, walker.m_pos.y));
    // Two creatures of size 1 reach each other only in one cell: two cells apart is a walk.
    auto& small = At(20, 20, 1);
    auto& other = At(21, 20, 1);
    EXPECT_EQ(small.MoveToObject(&other), 1);
}

TEST_F(ApproachTest, EightApproachCallsInARowMakeAtMostOneRequest) {
    auto& walker = At(5, 10);
    auto& target = At(15, 10);
    Act(walker, 22);
    ASSERT_EQ(walker.MoveToObject(&target), 1);
    ASSERT_NE(walker.m_pPathRequest, nullptr);
    EXPECT_EQ(Requests(), 1);
    const CPathSearchRequest& r = *walker.m_pPathRequest;
    ASSERT_EQ(r.m_nTargetIdCount, 1);
    EXPECT_EQ(r.m_pTargetIds[0], target.m_id);
    EXPECT_EQ(r.m_idSearcher, walker.m_id);
    EXPECT_EQ(r.m_pSearchMap, &m_area->m_cSearchMap);
    // A pending request is waited for without counting.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(walker.MoveToObject(&target), 1);
    EXPECT_EQ(walker.m_nPathThrottle, 1);
    // Without one, the throttle counts on and asks again only at the next multiple of 8.
    walker.CancelPathSearch();
    for (int i = 0; i < 7; ++i) EXPECT_EQ(walker.MoveToObject(&target), 1);
    EXPECT_EQ(Requests(), 1);
    EXPECT_EQ(walker.m_pPathRequest, nullptr);
    EXPECT_EQ(walker.MoveToObject(&target), 1);
    EXPECT_EQ(Requests(), 2);
    // The quiet move answers 0 while it walks.
    Act(walker, 208);
    EXPECT_EQ(walker.MoveToObject(&target), 0);
}

TEST_F(ApproachTest, RefusalsAndTheStopNearATarget) {
    auto& walker = At(5, 10);
    auto& target = At(9, 10);
    Act(walker, 22);
    EXPECT_EQ(walker.MoveToObject(nullptr), -2);
    walker.m_derivedStats->SetStat(71, 2);
    EXPECT_EQ(walker.MoveToObject(&target), -2);
    EXPECT_EQ(walker.m_nLastFeedback, 15);
    EXPECT_EQ(Requests(), 0);
    walker.m_derivedStats->SetStat(71, 1);
    EXPECT_EQ(walker.MoveToObject(&target), 1);
    EXPECT_EQ(walker.m_nLastFeedback, 14);
    walker.m_derivedStats->SetStat(71, 0);

    // Four cells is within reach + 4 for 180, which stops a walking creature and answers 1.
    Act(walker, 180);
    Router().DeleteQueuedMessages();
    ASSERT_NE(walker.m_pPathRequest, nullptr);
    EXPECT_EQ(walker.MoveToObject(&target), 1);
    ASSERT_EQ(Router().GetQueuedCount(), 1);
    EXPECT_NE(dynamic_cast<const CMessageStopAction*>(Router().GetQueued(0)), nullptr);
    // A target in another area is out of reach.
    CGameArea elsewhere;
    auto& away = At(6, 10);
    away.m_pArea = &elsewhere;
    Act(walker, 22);
    EXPECT_EQ(walker.MoveToObject(&away), -2);
    EXPECT_EQ(walker.m_nNoAreaTicks, 1);
    away.m_pArea = m_area.get();
}

TEST_F(ApproachTest, ADoorIsApproachedAtItsNearerAccessPoint) {
    auto& walker = At(10, 10);
    CGameDoor& door = Door(30 * 16, 30 * 12, 0);
    door.m_ptAccess1 = CPosition{35 * 16, 35 * 12};
    door.m_ptAccess2 = CPosition{12 * 16 + 8, 12 * 12 + 6};
    Act(walker, 22);
    // Within the creature's own personal space of the nearer point, far from the door itself.
    EXPECT_EQ(walker.MoveToObject(&door), -1);
    EXPECT_EQ(Requests(), 0);
    door.m_ptAccess2 = CPosition{20 * 16, 20 * 12};
    EXPECT_EQ(walker.MoveToObject(&door), 1);
    EXPECT_EQ(Requests(), 1);
    EXPECT_TRUE(walker.m_lastPathTarget.EqualsXY(20 * 16, 20 * 12));
}

TEST_F(ApproachTest, PointsInTheOwnCellOrOutsideTheAreaAnswerAtOnce) {
    auto& walker = At(10, 10);
    struct Case {
        CPosition point;
        int16_t result;
    };
    const Case cases[] = {{{10 * 16 + 1, 10 * 12 + 11}, -1},
                          {{-1, 50}, -2},
                          {{50, -1}, -2},
                          {{40 * 16, 50}, -2},
                          {{50, 40 * 12}, -2}};
    for (const Case& c : cases) EXPECT_EQ(walker.MoveToPoint(c.point), c.result) << c.point.x << "," << c.point.y;
    EXPECT_EQ(Requests(), 0);
    const CPosition far{20 * 16 + 8, 10 * 12 + 6};
    EXPECT_EQ(walker.MoveToPoint(far), 1);
    EXPECT_EQ(Requests(), 1);
    // The same destination lets the running walk go on.
    EXPECT_EQ(walker.MoveToPoint(far), 1);
    EXPECT_EQ(Requests(), 1);
    // A standing creature that has tried before gives up on a first parameter of -2.
    walker.CancelPathSearch();
    walker.m_currentAction = CScriptAction(23, -2);
    walker.m_actionTicks = 1;
    EXPECT_EQ(walker.MoveToPoint(CPosition{30 * 16, 30 * 12}), -2);
}

TEST_F(ApproachTest, TrimPathEndDropsMovesAndExtrapolates) {
    auto& walker = At(1, 1);
    struct Case {
        const char* name;
        std::vector<uint32_t> path;
        int32_t distance;
        int32_t count;
        uint32_t last;
        CPosition point;
        int32_t reached;
    };
    const Case cases[] = {
        // 3 cells back: one 2-cell segment dropped, the new last cell moved 1 of 2 cells back.
        {"drop then move", {Cell(0, 0), Cell(2, 0), Cell(4, 0), Cell(6, 0), Cell(8, 0)}, 1, 4, Cell(5, 0), {80, 0}, 0},
        // Exactly one segment: the last cell goes.
        {"exact drop", {Cell(0, 5), Cell(3, 5), Cell(6, 5), Cell(9, 5), Cell(12, 5)}, 1, 4, Cell(9, 5), {144, 60}, 0},
        // Exactly one segment with only three cells left stays.
        {"exact keep", {Cell(0, 5), Cell(3, 5), Cell(6, 5)}, 1, 3, Cell(6, 5), {96, 60}, 0},
        // Too short to cut: kept whole, the point 6 / 2 + 1 segments back from the end.
        {"extrapolate", {Cell(10, 2), Cell(12, 2), Cell(14, 2)}, 2, 3, Cell(14, 2), {6 * 16, 24}, 1},
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> path = c.path;
        int32_t count = int32_t(path.size()), reached = -1;
        CPosition point{-1, -1};
        const CPosition answer = walker.TrimPathEnd(point, path.data(), count, c.distance, reached);
        EXPECT_EQ(count, c.count) << c.name;
        EXPECT_EQ(path[size_t(c.count) - 1], c.last) << c.name;
        EXPECT_TRUE(point.EqualsXY(c.point.x, c.point.y)) << c.name << ": " << point.x << "," << point.y;
        EXPECT_TRUE(answer.EqualsXY(point.x, point.y)) << c.name;
        EXPECT_EQ(reached, c.reached) << c.name;
    }
}

TEST_F(ApproachTest, AudibleRangeByEngineMode) {
    auto& walker = At(1, 1);
    m_area->m_cSightMap.m_nDefaultSightRadius = 7;
    EXPECT_EQ(walker.GetAudibleRange(), 7 * 32);
    g_nEngineMode = 1;
    walker.m_visualRangeFactor = 10;
    EXPECT_EQ(walker.GetAudibleRange(), 48 * 10) << "the option's own default here";
    g_nEngineMode = 3;
}

TEST_F(ApproachTest, ACreatureWalksUpToATargetTenCellsAwayAndArrives) {
    auto& walker = At(5, 15);
    auto& target = At(15, 15);
    walker.m_bAnimates = 1;
    walker.m_bLocal = 1;
    walker.m_updatePhase = 0;
    walker.m_lastSentHitPoints = walker.GetStoredHitPoints();
    walker.SetSearchMapFootprint(3);
    target.SetSearchMapFootprint(3);
    int16_t result = 1;
    int ticks = 0;
    for (; ticks < 400 && result != -1; ++ticks) {
        result = walker.MoveToObject(&target);
        ASSERT_NE(result, -2) << "tick " << ticks;
        RunPathSearchRequests();
        m_app->GetMessageRouter().ProcessMessages();
        walker.AIUpdate();
    }
    EXPECT_EQ(result, -1);
    EXPECT_LT(ticks, 400);
    const CPosition cell = CPathGrid::CellOfPoint(walker.m_pos);
    EXPECT_LE(std::abs(cell.x - 15), 2);
    EXPECT_LE(std::abs(cell.y - 15), 2);
}

}  // namespace
