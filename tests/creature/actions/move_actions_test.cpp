// The walk to a point, the jump and the guard of a point: their ends, failures and retries, and
// the guard's walk back.
#include <gtest/gtest.h>

#include <vector>

#include "sprite_fixture.h"
#include "world/path_search_request.h"

namespace {

using test::CTracedSprite;

class MoveActionsTest : public test::SpriteTest {
protected:
    int16_t Step(CGameSprite& c, const CScriptAction& action) {
        c.SetCurrentAction(action);
        return c.ExecuteAction();
    }
};

TEST_F(MoveActionsTest, TheWalkEndsInItsOwnCellFailsOffTheAreaAndAsksForAPath) {
    CTracedSprite& c = Traced(100, 100);
    // (100, 100) and (110, 107) share the cell (6, 8).
    EXPECT_EQ(Step(c, Walk(23, 110, 107)), -1);
    EXPECT_TRUE(c.m_lastWalkEnd.EqualsXY(100, 100));
    EXPECT_EQ(Step(c, Walk(23, kCells * 16, 100)), -2) << "x at the area's width";
    EXPECT_EQ(Step(c, Walk(23, 100, -1)), -2);
    // The first tick asks for a path to the point; 207 answers 0 where the others answer 1.
    EXPECT_EQ(Step(c, Walk(23, 400, 300)), 1);
    ASSERT_NE(c.m_pPathRequest, nullptr);
    EXPECT_TRUE(c.m_pPathRequest->m_pTargetPoints[0].EqualsXY(400, 300));
    EXPECT_TRUE(c.m_lastPathTarget.EqualsXY(400, 300));
    EXPECT_EQ(Step(c, Walk(207, 400, 300)), 0);
}

TEST_F(MoveActionsTest, AWalkThatEndsShortIsRetriedAfterAWaitAndFailsAfterFiveTries) {
    CTracedSprite& c = Traced(100, 100);
    c.SetCurrentAction(Walk(23, 400, 300));
    c.m_actionTicks = 1;
    EXPECT_EQ(c.ExecuteAction(), -2);
    EXPECT_EQ(Ids(c), (std::vector<int>{83, 23}));
    EXPECT_EQ(c.GetActionQueue().back().m_parameter2, 1) << "the retry counts its tries";
    EXPECT_GE(c.GetActionQueue().front().m_parameter1, 1);
    EXPECT_LE(c.GetActionQueue().front().m_parameter1, 8);

    // 90 retries as itself, then 395, then 23.
    c.ClearAllActions();
    c.SetCurrentAction(Walk(90, 400, 300));
    c.m_actionTicks = 1;
    EXPECT_EQ(c.ExecuteAction(), -2);
    EXPECT_EQ(Ids(c), (std::vector<int>{83, 23, 395, 90}));

    // A travel queued after the walk stays first.
    c.ClearAllActions();
    c.AddAction(Action(91));
    c.SetCurrentAction(Walk(23, 400, 300));
    c.m_actionTicks = 1;
    c.ExecuteAction();
    EXPECT_EQ(Ids(c), (std::vector<int>{91, 83, 23}));

    c.ClearAllActions();
    CScriptAction tired = Walk(23, 400, 300);
    tired.m_parameter2 = 4;
    c.SetCurrentAction(tired);
    c.m_actionTicks = 1;
    EXPECT_EQ(c.ExecuteAction(), -2);
    EXPECT_TRUE(c.GetActionQueue().empty()) << "the fifth failure gives up";
}

TEST_F(MoveActionsTest, AWalkToACellItCannotStandOnFailsAndTheCountedWalkTurnsIntoAJump) {
    CTracedSprite& c = Traced(100, 100);
    // Open ground that this creature cannot walk.
    c.m_walkTerrain[kOpen] = 0xFF;
    c.SetCurrentAction(Walk(23, 25 * 16 + 4, 25 * 12 + 4));
    c.m_actionTicks = 1;
    EXPECT_EQ(c.ExecuteAction(), -2);
    EXPECT_TRUE(c.GetActionQueue().empty());
    c.m_walkTerrain[kOpen] = 1;

    CScriptAction jump = Walk(447, 300, 200);
    jump.m_parameter1 = 1;
    EXPECT_EQ(Step(c, jump), -1);
    EXPECT_EQ(c.GetCurrentAction().m_actionID, 48);
    EXPECT_TRUE(c.m_pos.EqualsXY(300, 200));
    CScriptAction counted = Walk(447, 500, 200);
    counted.m_parameter1 = 3;
    Step(c, counted);
    EXPECT_EQ(c.GetCurrentAction().m_parameter1, 2);
}

TEST_F(MoveActionsTest, TheGuardWalksBackWhenFartherThanItsRadiusAndHoldsNearItsPoint) {
    CTracedSprite& c = Traced(100, 100);
    struct Case {
        int x, y;  // the guarded point
        int32_t value;
        int16_t result;
        std::vector<int> queue;
    };
    // (100, 100) is cell (6, 8); the radius is the value / 16 cells.
    const Case cases[] = {
        {100, 100, 0, 1, {}},         // on the point
        {116, 112, 0, -1, {23, 27}},  // one cell off with radius 0: back, the guard after
        {132, 112, 48, 1, {}},        // 2 x 1 cells within radius 3 and within 2 cells
        {164, 100, 96, -1, {23, 27}}, // 4 cells within radius 6, but more than 2 with no enemy
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.x) + "," + std::to_string(k.y));
        c.ClearAllActions();
        CScriptAction guard = Walk(27, k.x, k.y);
        guard.m_parameter1 = k.value;
        EXPECT_EQ(Step(c, guard), k.result);
        EXPECT_EQ(Ids(c), k.queue);
        if (!k.queue.empty()) EXPECT_TRUE(c.GetActionQueue().front().m_point.EqualsXY(k.x, k.y));
    }
}

}  // namespace
