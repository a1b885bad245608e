// The walk to a point, the jump, the guard of a point and the turn: their ends, failures and
// retries, and the guard's walk back.
#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "rules/item_instance.h"
#include "creature/actions/sprite_fixture.h"
#include "world/paths/path_search_request.h"
#include "writers/item_writer.h"

namespace {

using test::CTracedSprite;

class MoveActionsTest : public test::SpriteTest {
protected:
    int16_t Step(CGameSprite& c, const CScriptAction& action) {
        c.SetCurrentAction(action);
        return c.ExecuteAction();
    }
    // A melee weapon of range 1 in the first weapon slot, selected.
    void Arm(CGameSprite& c) {
        SItemFile item;
        item.m_header.m_nItemType = 20;
        CItemAbility melee;
        melee.m_nType = 1;
        melee.m_nRange = 1;
        melee.m_nDiceThrown = 1;
        melee.m_nDiceSides = 4;
        item.m_abilities = {melee};
        const std::vector<uint8_t> bytes = WriteItemFile(item);
        Install("override/GUARDSWD.itm", std::string(bytes.begin(), bytes.end()));
        dimmInit();
        auto weapon = std::make_unique<CItemInstance>();
        weapon->ConstructFromRecord(CResourceName("GUARDSWD"), 1, 1, 1, 0, 0);
        constexpr int kSlot = 3;
        c.m_inventory[kSlot] = std::move(weapon);
        c.m_inventory.m_selectedWeaponSlot = kSlot;
        c.m_inventory.m_selectedAbility = 0;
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

TEST_F(MoveActionsTest, TheGuardWalksBackWhenFartherThanItsRadiusHoldsNearItsPointAndLetsAQueuedTurnRunThere) {
    CTracedSprite& c = Traced(100, 100);
    Arm(c);
    struct Case {
        int x, y;  // the guarded point
        int32_t value;
        bool turnQueued;  // a group move's turn behind the guard
        int16_t result;
        std::vector<int> queue;
    };
    // (100, 100) is cell (6, 8); the radius is the value / 16 cells.
    const Case cases[] = {
        {100, 100, 0, false, 1, {}},             // on the point
        {116, 112, 0, false, -1, {23, 27}},      // one cell off with radius 0: back, the guard after
        {132, 112, 48, false, 1, {}},            // 2 x 1 cells within radius 3 and within 2 cells
        {164, 100, 96, false, -1, {23, 27}},     // 4 cells within radius 6, but more than 2 with no enemy
        {100, 100, 0, true, -1, {84, 27}},       // on the point: the turn first, the guard after it
        {116, 112, 0, true, -1, {23, 27, 84}},   // off it: the walk back first, the turn still behind
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.x) + "," + std::to_string(k.y) + (k.turnQueued ? " turn" : ""));
        c.ClearAllActions();
        if (k.turnQueued) c.AddAction(CScriptAction(84, 12));
        CScriptAction guard = Walk(27, k.x, k.y);
        guard.m_parameter1 = k.value;
        EXPECT_EQ(Step(c, guard), k.result);
        EXPECT_EQ(Ids(c), k.queue);
        if (k.queue.empty()) continue;
        const CScriptAction& first = c.GetActionQueue().front();
        if (first.m_actionID == 84) EXPECT_EQ(first.m_parameter1, 12);
        else EXPECT_TRUE(first.m_point.EqualsXY(k.x, k.y));
        EXPECT_EQ(std::next(c.GetActionQueue().begin())->m_parameter1, k.value) << "the guard keeps its radius";
    }
}

TEST_F(MoveActionsTest, TheGuardHoldsUnarmedAndFightsOnlyAnEnemyWithinItsReachAndRadius) {
    CTracedSprite& c = Traced(100, 100);
    c.m_objectSpecifier.m_EA = 2;
    CScriptAction guard = Walk(27, 300, 100);
    guard.m_parameter1 = 96;
    EXPECT_EQ(Step(c, guard), 1) << "nothing to fight with: it holds, even far from its point";
    EXPECT_TRUE(Ids(c).empty());

    Arm(c);
    CTracedSprite& enemy = Traced(132, 100);
    enemy.m_objectSpecifier.m_EA = 255;
    struct Case {
        int x;  // of the enemy; the guard stands on its point (100, 100) with radius 6
        bool swings;
    };
    // Without an animation the personal space counts 1: reach 1 + 0 = 1 cell. 2 cells swings
    // (within (1 + 1)^2), 12 holds (beyond 1 + 6 + 1), 6 walks towards it; neither walks back.
    for (const Case k : {Case{132, true}, Case{292, false}, Case{196, false}}) {
        SCOPED_TRACE(k.x);
        c.ClearAllActions();
        c.m_nAttackRoundTick = -2;
        enemy.m_pos = CPosition{k.x, 100};
        guard.m_point = CPosition{100, 100};
        const int16_t result = Step(c, guard);
        EXPECT_TRUE(Ids(c).empty());
        EXPECT_EQ(c.m_nAttackRoundTick != -2, k.swings) << "a round starts with the swing";
        if (!k.swings) EXPECT_EQ(result, 1);
    }
}

TEST_F(MoveActionsTest, TheTurnEndsAtOnceWithTheFacingAskedForAndTheUpdateForTheOthersDue) {
    CTracedSprite& c = Traced(100, 100);
    c.m_nFacing = 0;
    for (const auto& [id, asked, wanted] : {std::tuple{84, 12, 12}, std::tuple{206, 20, 4}}) {
        SCOPED_TRACE(id);
        c.m_bUpdatePending = 0;
        EXPECT_EQ(Step(c, CScriptAction(int16_t(id), asked)), -1);
        EXPECT_EQ(c.m_nWantedFacing, wanted);
        EXPECT_EQ(c.m_bUpdatePending, 1);
    }
}

}  // namespace
