// The world view's input on a real area and group: clicks and rectangles, edge scrolling, orders
// to the selected group, formation drags, edge travel and the right button.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/game_fixture.h"
#include "game/object_id_table.h"
#include "animation/creature_animation.h"
#include "game/party/selected_group.h"
#include "screens/world/screen_world.h"
#include "writers/image_writers.h"

namespace {

constexpr int kCells = 64;

// A creature body of 16 x 12 pixels around its point.
class CBoxAnimation : public CCreatureAnimation {
public:
    CBoxAnimation() { m_rEllipse = CRectangle{-8, -6, 8, 6}; }
    void SetRunMode(int32_t run, int32_t) override { m_runs.push_back(run); }
    std::vector<int32_t> m_runs;
};

std::vector<int16_t> Ids(const CGameSprite& c) {
    std::vector<int16_t> ids;
    for (const CScriptAction& a : c.m_actionQueue) ids.push_back(a.m_actionID);
    return ids;
}

class AreaInputTest : public test::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        CBitmapSource b;
        b.m_nBits = 8;
        b.m_nWidth = b.m_nHeight = kCells;
        b.m_palette.resize(1024);
        b.m_pixels.assign(size_t(kCells) * kCells, 0x10);
        const std::vector<uint8_t> bmp = WriteBitmap(b);
        Install("override/INPUTSR.bmp", std::string(bmp.begin(), bmp.end()));
        Start();
        m_area = NewArea(0, "AR0300");
        Game().m_nVisibleArea = 0;
        m_area->m_cSearchMap.Initialize(m_area, "INPUTSR");
        CVelmora& view = m_area->m_cViewport;
        view.m_nAreaWidth = kCells * 16;
        view.m_nAreaHeight = kCells * 12;
        view.m_rScreen = view.m_rView = CRectangle{0, 0, 800, 600};
        view.m_ptViewPosition = CPosition{0, 0};
        m_area->m_cSightMap.Initialize(m_area);
        ExploreAll();
        m_area->m_bLoaded = 1;
    }
    void ExploreAll() {
        std::vector<uint8_t> mask((m_area->m_cSightMap.GetCellCount() + 7) / 8, 0xFF);
        m_area->m_cSightMap.ImportExplored(mask);
    }
    CGameSprite* Member(int x, int y, bool select = true) {
        CGameSprite* c = NewCreature();
        EXPECT_TRUE(c->AddToArea(m_area, CPosition{x, y}, 0, 0));
        c->m_pos = CPosition{x, y};
        c->m_animation.m_pAnimation.reset(new CBoxAnimation());
        c->m_nKindTimer = 100;
        EXPECT_EQ(Game().AddCharacterToParty(c->m_id, -1), 1);
        if (select) Game().m_selectedGroup.AddMember(*c);
        return c;
    }
    void Click(int x, int y, int rx, int ry) {
        m_area->OnSelectPress(CPosition{x, y});
        m_area->OnMouseMove(CPosition{rx, ry});
        m_area->OnSelectRelease(CPosition{rx, ry});
    }
    CGameArea* m_area = nullptr;
};

TEST_F(AreaInputTest, AReleaseWithinEightPixelsIsAClickAndNineARectangle) {
    struct Case {
        int dx, dy;
        bool click;
    };
    for (const Case c : {Case{8, 8, true}, Case{0, 0, true}, Case{9, 0, false}, Case{0, 9, false}, Case{-9, 3, false}}) {
        SCOPED_TRACE(std::to_string(c.dx) + "," + std::to_string(c.dy));
        Game().ForgetLastOrderPoint();
        Game().m_selectedGroup.m_bChanged = 1;
        Click(300, 200, 300 + c.dx, 200 + c.dy);
        // A click is a ground order at the press point; a rectangle orders nothing.
        EXPECT_EQ(Game().m_pendingTarget[0], c.click ? 300 : -1);
        EXPECT_EQ(Game().m_pendingTarget[1], c.click ? 200 : -1);
        EXPECT_EQ(m_area->m_rSelection.left, -1);
    }
}

TEST_F(AreaInputTest, EdgeScrollingDirectionsAndWhatForcesThemToNone) {
    struct Case {
        int x, y, direction;
    };
    // The left edge's corners are its top and bottom twelfths; the others the 0.5 % margins.
    for (const Case c : {Case{0, 300, 7}, Case{0, 0, 8}, Case{799, 0, 2}, Case{400, 599, 5}, Case{0, 50, 8},
                         Case{0, 51, 7}, Case{0, 549, 6}, Case{799, 599, 4}, Case{799, 300, 3}, Case{400, 0, 1},
                         Case{400, 300, 0}, Case{3, 4, 8}, Case{400, 4, 0}}) {
        m_area->OnMouseMove(CPosition{c.x, c.y});
        EXPECT_EQ(m_area->m_nScrollDirection, c.direction) << c.x << "," << c.y;
    }
    m_area->m_nScrollDirection = 5;
    m_area->OnMouseMove(CPosition{801, 300});
    EXPECT_EQ(m_area->m_nScrollDirection, 5) << "outside the view nothing changes";

    Game().m_options.m_scrollSpeed = 0;
    m_area->OnMouseMove(CPosition{0, 300});
    EXPECT_EQ(m_area->m_nScrollDirection, 0) << "a zero scroll speed";
    Game().m_options.m_scrollSpeed = 40;

    m_area->m_nSettleTicks = 3;
    m_area->OnMouseMove(CPosition{0, 300});
    EXPECT_EQ(m_area->m_nScrollDirection, 0) << "settling";
    EXPECT_EQ(m_area->m_cViewport.m_nKeyScrollRamp, 15);
    m_area->m_nSettleTicks = 0;

    m_app->m_bTouchUI = 1;
    m_area->OnMouseMove(CPosition{0, 300});
    EXPECT_EQ(m_area->m_nScrollDirection, 0) << "touch UI";
    m_app->m_bTouchUI = 0;

    m_area->OnMouseMove(CPosition{0, 300});
    m_app->GetEngineWorld()->m_nDraggedItem = 3;
    m_area->OnMouseMove(CPosition{799, 300});
    EXPECT_EQ(m_area->m_nScrollDirection, 7) << "a dragged item changes nothing";
    m_area->SetKeyScrollDirection(3);
    EXPECT_EQ(m_area->m_nKeyScrollDirection, 0);
    m_app->GetEngineWorld()->m_nDraggedItem = -1;
    m_area->SetKeyScrollDirection(3);
    EXPECT_EQ(m_area->m_nKeyScrollDirection, 3);
}

TEST_F(AreaInputTest, TwoSelectedMoveInFormationAndTheSameClickAgainWaitsForASelectionChange) {
    CGameSprite* a = Member(100, 100);
    CGameSprite* b = Member(140, 100);
    Game().m_nFormation = 3;
    Click(400, 300, 402, 301);
    ASSERT_EQ(Ids(*a).size(), 2u);
    EXPECT_EQ(Ids(*a)[0], CSelectedGroup::kActionMoveTo);
    EXPECT_EQ(Ids(*b)[0], CSelectedGroup::kActionMoveTo);
    a->m_actionQueue.clear();
    b->m_actionQueue.clear();
    Click(400, 300, 400, 300);
    EXPECT_TRUE(a->m_actionQueue.empty());
    Game().m_selectedGroup.m_bChanged = 1;
    Click(400, 300, 400, 300);
    EXPECT_FALSE(a->m_actionQueue.empty());
    // One creature moves alone toward the point.
    Game().m_selectedGroup.RemoveMember(*b);
    a->m_actionQueue.clear();
    Click(500, 320, 500, 320);
    ASSERT_EQ(Ids(*a), std::vector<int16_t>{CSelectedGroup::kActionMoveTo});
    EXPECT_TRUE(a->m_actionQueue.front().m_point.EqualsXY(500, 320));
}

TEST_F(AreaInputTest, AFormationDragInStateThreeFacesAwayFromTheReleaseWithItsLength) {
    CGameSprite* a = Member(100, 100);
    CGameSprite* b = Member(140, 100);
    Game().SetState(3, 0);
    Game().m_nFormation = 3;
    m_area->OnSelectPress(CPosition{300, 300});
    EXPECT_TRUE(m_area->m_bFormationDrag);
    m_area->OnMouseMove(CPosition{360, 330});
    m_area->OnSelectRelease(CPosition{360, 330});
    // 60 x 30: trunc(sqrt(3600 + 40^2)) = 72.
    ASSERT_FALSE(a->m_actionQueue.empty());
    EXPECT_EQ(a->m_actionQueue.front().m_actionID, CSelectedGroup::kActionMoveTo);
    EXPECT_EQ(a->m_actionQueue.front().m_parameter1, 72);
    EXPECT_EQ(b->m_actionQueue.front().m_parameter1, 72);
    EXPECT_EQ(Game().m_nState, 0);
    EXPECT_FALSE(m_area->m_bFormationDrag);
    EXPECT_EQ(CGameArea::DragLength(CRectangle{0, 0, 3, 4}), 5);  // sqrt(9 + 25)
    EXPECT_EQ(CGameArea::DragLength(CRectangle{0, 0, 9, 1}), 9);  // 4 x 1 / 3 is 1
}

TEST_F(AreaInputTest, EdgeTravelPicksTheEdgeAndGivesEveryMemberActionsNinetyOneAndTwentyThree) {
    m_area->m_cViewport.m_nAreaWidth = 2000;
    m_area->m_cViewport.m_nAreaHeight = 1500;
    struct Case {
        int x, y, direction;
    };
    for (const Case c : {Case{10, 300, 4}, Case{1500, 100, 12}, Case{1000, 10, 8}, Case{1000, 1495, 0},
                         Case{1995, 700, 12}, Case{300, 300, 8}, Case{300, 1200, 4}, Case{1700, 1200, 0},
                         Case{1000, 700, -1}})
        EXPECT_EQ(m_area->GetEdgeDirection(CPosition{c.x, c.y}), c.direction) << c.x << "," << c.y;

    // The west link names "AR0301" with flag bit 0.
    const char west[] = "AR0301";
    for (int i = 0; i < 6; ++i) m_area->m_header[0x3C - 8 + i] = uint8_t(west[i]);
    m_area->m_header[0x3C - 8 + 8] = 1;
    CGameSprite* a = Member(100, 100);
    CGameSprite* b = Member(140, 100);
    Game().m_pendingTarget[0] = 5;
    m_area->OrderEdgeTravel(CPosition{10, 300});
    // The walk to the point first, the edge's action once it arrives.
    for (CGameSprite* c : {a, b}) {
        ASSERT_EQ(Ids(*c), (std::vector<int16_t>{23, 91}));
        const CScriptAction& leave = c->m_actionQueue.back();
        EXPECT_STREQ(leave.m_text1.c_str(), "AR0301");
        EXPECT_EQ(leave.m_parameter1, 65536 + 4);
        EXPECT_TRUE(leave.m_point.EqualsXY(10, 300));
        EXPECT_TRUE(c->m_actionQueue.front().m_point.EqualsXY(10, 300));
    }
    EXPECT_EQ(Game().m_pendingTarget[0], -1);
    a->m_actionQueue.clear();
    m_area->OrderEdgeTravel(CPosition{1500, 100});
    ASSERT_EQ(Ids(*a), (std::vector<int16_t>{23, 91}));
    EXPECT_EQ(a->m_actionQueue.back().m_parameter1, 12);

    // A click on a travel cell after the hover marked it, unless area flag 0x40 forbids it.
    a->m_actionQueue.clear();
    m_area->m_cViewport.m_nAreaWidth = kCells * 16;
    m_area->m_bPickHighlight = 1;
    Click(10, 300, 10, 300);
    EXPECT_EQ(Ids(*a), (std::vector<int16_t>{23, 91}));
    a->m_actionQueue.clear();
    m_area->m_nAreaFlags = 0x40;
    m_area->m_bPickHighlight = 1;
    Game().m_selectedGroup.m_bChanged = 1;
    Click(10, 300, 10, 300);
    ASSERT_FALSE(a->m_actionQueue.empty());
    EXPECT_EQ(Ids(*a)[0], CSelectedGroup::kActionMoveTo);
}

TEST_F(AreaInputTest, TheRightButtonClicksTheCreatureUnderItOrOrdersItsDrag) {
    CGameSprite* a = Member(100, 100);
    CGameSprite* other = Member(400, 300, false);
    m_area->UpdateObjectLists();
    // Over a creature without a drag: the press hovers it and its click runs, which in state 0
    // orders nothing.
    Game().m_selectedGroup.RemoveMember(*a);
    m_area->OnOrderPress(CPosition{400, 300});
    EXPECT_TRUE(m_area->m_bHoverFound);
    EXPECT_EQ(m_area->m_iHoverObject, other->m_id);
    EXPECT_FALSE(m_area->m_bFormationDrag) << "nothing selected, no drag";
    m_area->OnClickRelease(CPosition{403, 300});
    EXPECT_TRUE(other->m_actionQueue.empty());

    // With a selection the press starts a drag; released over ground, the creature walks to the
    // drag start, where the drag showed its place.
    Game().m_selectedGroup.AddMember(*a);
    m_area->OnOrderPress(CPosition{200, 200});
    EXPECT_FALSE(m_area->m_bHoverFound) << "the press over ground lets the creature's hover go";
    EXPECT_TRUE(m_area->m_ptDragStart.EqualsXY(200, 200));
    EXPECT_TRUE(m_area->m_bFormationDrag);
    m_area->OnClickRelease(CPosition{260, 200});
    EXPECT_FALSE(m_area->m_bFormationDrag);
    ASSERT_EQ(Ids(*a), (std::vector<int16_t>{CSelectedGroup::kActionMoveTo, CSelectedGroup::kActionFace}));
    EXPECT_TRUE(a->m_actionQueue.front().m_point.EqualsXY(200, 200));

    // Over the creature with a drag running: its click gives the same order, too short a drag
    // to turn the walker.
    a->m_actionQueue.clear();
    Game().m_selectedGroup.m_bChanged = 1;
    m_area->OnOrderPress(CPosition{400, 300});
    m_area->OnClickRelease(CPosition{403, 300});
    ASSERT_EQ(Ids(*a), std::vector<int16_t>{CSelectedGroup::kActionMoveTo});
    EXPECT_TRUE(a->m_actionQueue.front().m_point.EqualsXY(400, 300));

    // Over ground without a drag nothing happens.
    a->m_actionQueue.clear();
    m_area->m_bHoverFound = 0;
    m_area->m_bFormationDrag = 0;
    m_area->OnClickRelease(CPosition{500, 500});
    EXPECT_TRUE(a->m_actionQueue.empty());

    // A press on unexplored ground leaves the drag start at (-9, -9); so does an open rectangle.
    m_area->m_cSightMap.Initialize(m_area);
    m_area->OnOrderPress(CPosition{300, 300});
    EXPECT_TRUE(m_area->m_ptDragStart.EqualsXY(-9, -9));
    ExploreAll();
    m_area->m_rSelection = CRectangle{1, 1, 1, 1};
    m_area->OnOrderPress(CPosition{300, 300});
    EXPECT_TRUE(m_area->m_ptDragStart.EqualsXY(-9, -9));
}

// The first action of that id in the queue and its place there; null and -1 when there is none.
const CScriptAction* Queued(const CGameSprite& c, int16_t id, int* place = nullptr) {
    int n = 0;
    for (const CScriptAction& a : c.m_actionQueue) {
        if (a.m_actionID == id) {
            if (place != nullptr) *place = n;
            return &a;
        }
        ++n;
    }
    if (place != nullptr) *place = -1;
    return nullptr;
}

TEST_F(AreaInputTest, ARightDragMovesToItsStartTurnedTheWayOfTheDragOneCreatureOrSeveral) {
    struct Case {
        const char* name;
        int dx, dy;
        int alone, first;  // the facing of a lone creature and of a group's first; -1: no turn
    };
    // Facing 0 is south, 4 west, 8 north, 12 east. A lone creature faces the way of the drag on
    // the ground (heights count 4/3); a group's first member takes its formation's (1) facing,
    // by sixteenths of the heading (-2: not looked at).
    const Case cases[] = {{"east", 60, 0, 12, 12},      {"south", 0, 60, 0, 0},
                          {"west", -60, 0, 4, 4},       {"north", 0, -60, 8, -2},
                          {"south-east", 60, 45, 14, -2}, {"too short to face", 11, 8, -1, -1}};
    for (const int members : {1, 2}) {
        std::vector<CGameSprite*> group;
        for (int n = 0; n < members; ++n) group.push_back(Member(100 + 40 * n, 100));
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << members << " " << c.name);
            for (CGameSprite* m : group) m->m_actionQueue.clear();
            Game().m_selectedGroup.m_bChanged = 1;
            m_area->OnOrderPress(CPosition{400, 300});
            m_area->OnMouseMove(CPosition{400 + c.dx, 300 + c.dy});
            m_area->OnClickRelease(CPosition{400 + c.dx, 300 + c.dy});
            int movePlace = -1, facePlace = -1;
            const CScriptAction* move = Queued(*group[0], CSelectedGroup::kActionMoveTo, &movePlace);
            ASSERT_NE(move, nullptr);
            // The first member's place is the drag start (a group's others stand around it).
            EXPECT_TRUE(move->m_point.EqualsXY(400, 300)) << move->m_point.x << "," << move->m_point.y;
            const CScriptAction* face = Queued(*group[0], CSelectedGroup::kActionFace, &facePlace);
            const int facing = members == 1 ? c.alone : c.first;
            if (facing == -1 && members == 1) {
                EXPECT_EQ(face, nullptr);
            } else if (facing >= 0) {
                ASSERT_NE(face, nullptr);
                EXPECT_EQ(face->m_parameter1, facing);
            }
            // The walk comes before the turn.
            if (face != nullptr) EXPECT_LT(movePlace, facePlace);
        }
        for (CGameSprite* m : group) Game().m_selectedGroup.RemoveMember(*m);
    }
}

// A creature that keeps the clicks and the group orders it gets.
class CClickedSprite : public CGameSprite {
public:
    void OnClick(const CPosition& point) override { m_clicks.push_back(point); }
    void OnGroupOrder(const CPosition& point) override { m_orders.push_back(point); }
    std::vector<CPosition> m_clicks, m_orders;
};

TEST_F(AreaInputTest, APressActsOnWhatIsUnderItThoughTheLastUpdateHoveredWhereThePointerWasBefore) {
    CGameSprite* walker = Member(100, 100);
    CClickedSprite* rested[2] = {new CClickedSprite(), new CClickedSprite()};
    const CPosition at[2] = {{600, 300}, {300, 400}};
    for (int n = 0; n < 2; ++n) {
        int32_t id = -1;
        ASSERT_EQ(GetObjectIdTable().Add(id, rested[n]), CObjectIdTable::kDone);
        ASSERT_TRUE(rested[n]->AddToArea(m_area, at[n], 0, 0));
        rested[n]->m_pos = at[n];
        rested[n]->m_animation.m_pAnimation.reset(new CBoxAnimation());
        rested[n]->m_nKindTimer = 100;
    }
    m_area->UpdateObjectLists();
    m_area->m_bDormant = 0;  // as the activation leaves the visible area
    CClickedSprite& first = *rested[0];
    CClickedSprite& second = *rested[1];
    struct Case {
        const char* name;
        bool right;
        CPosition target;
    };
    for (const Case& c : {Case{"left on the other", false, at[1]}, Case{"right on the other", true, at[1]},
                          Case{"left on bare ground", false, CPosition{500, 500}}}) {
        SCOPED_TRACE(c.name);
        first.m_clicks.clear(), first.m_orders.clear(), second.m_clicks.clear(), second.m_orders.clear();
        walker->m_actionQueue.clear();
        Game().m_selectedGroup.m_bChanged = 1;
        // The pointer rests on the first: the frame's update hovers it, as the world screen runs it.
        m_area->OnMouseMove(at[0]);
        m_area->m_bHoverFound = 0;
        m_area->AIUpdate();
        ASSERT_TRUE(m_area->m_bHoverFound);
        ASSERT_EQ(m_area->m_iHoverObject, first.m_id);
        // Then, in one frame, the motion and a quick click.
        m_area->OnMouseMove(c.target);
        if (c.right) {
            m_area->OnOrderPress(c.target);
            m_area->OnClickRelease(c.target);
        } else {
            m_area->OnSelectPress(c.target);
            m_area->OnSelectRelease(c.target);
        }
        EXPECT_TRUE(first.m_clicks.empty());
        EXPECT_TRUE(first.m_orders.empty());
        const bool onSecond = c.target.EqualsXY(at[1].x, at[1].y);
        EXPECT_EQ(second.m_clicks.size(), onSecond && c.right ? 1u : 0u);
        EXPECT_EQ(second.m_orders.size(), onSecond && !c.right ? 1u : 0u);
        if (!onSecond) {
            const CScriptAction* move = Queued(*walker, CSelectedGroup::kActionMoveTo);
            ASSERT_NE(move, nullptr) << "a press on bare ground is a ground order";
            EXPECT_TRUE(move->m_point.EqualsXY(500, 500));
        }
    }
}

TEST_F(AreaInputTest, ALeftClickOnUnexploredGroundMovesNothing) {
    CGameSprite* a = Member(100, 100);
    m_area->m_cSightMap.Initialize(m_area);
    Click(300, 300, 300, 300);
    EXPECT_TRUE(a->m_actionQueue.empty());
}

TEST_F(AreaInputTest, ARectangleSelectsPartyThenAlliesThenFamiliarsThatWereSeenAndTakeOrders) {
    CGameSprite* first = Member(150, 150, false);
    CGameSprite* unseen = Member(170, 150, false);
    unseen->m_nKindTimer = 0;
    CGameSprite* outside = Member(500, 500, false);
    CGameSprite* second = Member(190, 160, false);
    CGameSprite* old = Member(600, 100);
    CGameSprite* ally = NewCreature();
    ASSERT_TRUE(ally->AddToArea(m_area, CPosition{160, 180}, 0, 0));
    ally->m_pos = CPosition{160, 180};
    ally->m_animation.m_pAnimation.reset(new CBoxAnimation());
    ally->m_nKindTimer = 5;
    Game().m_lstAllies.AddTail(LayerEntry(ally->m_id));
    Click(100, 100, 250, 200);
    EXPECT_EQ(Game().m_selectedGroup.CopyIds(), (std::vector<int32_t>{first->m_id, second->m_id, ally->m_id}));
    EXPECT_FALSE(old->m_bSelected);
    EXPECT_FALSE(Game().m_selectedGroup.Contains(outside->m_id));
    // A rectangle with nobody in it keeps the selection.
    Click(700, 500, 790, 590);
    EXPECT_EQ(Game().m_selectedGroup.GetCount(), 3);
}

TEST_F(AreaInputTest, ADoubleClickCentresTheViewAndEndsAPendingTarget) {
    m_area->m_cViewport.m_rScreen = m_area->m_cViewport.m_rView = CRectangle{0, 0, 400, 300};
    m_area->OnDoubleClick(CPosition{350, 250});
    EXPECT_TRUE(m_area->m_cViewport.m_ptViewPosition.EqualsXY(150, 100))
        << m_area->m_cViewport.m_ptViewPosition.x << "," << m_area->m_cViewport.m_ptViewPosition.y;
    Game().SetState(1, 0);
    Game().m_bPendingOrder = 1;
    Game().m_nPendingTargetsLeft = 1;
    m_area->OnDoubleClick(CPosition{10, 10});
    EXPECT_EQ(Game().m_nState, 0);
    EXPECT_EQ(Game().m_actionBar.m_nCurrentState, 100);
}

TEST_F(AreaInputTest, AGroundClickInStateOneGivesThePendingOrderItsPoint) {
    Game().SetState(1, 0);
    Game().m_nPendingTargetKind = 20;
    Game().m_bPendingOrder = 1;
    Game().m_nPendingTargetsLeft = 2;
    Click(300, 200, 300, 200);
    EXPECT_EQ(Game().m_nPendingTargetsLeft, 1);
    // The point was taken; the state's end abandons the picked points with it.
    EXPECT_EQ(Game().m_lstPendingTargetPoints.GetCount(), 0);
    EXPECT_EQ(Game().m_nState, 0) << "engine mode 3 ends the state on an incomplete order too";
}

TEST_F(AreaInputTest, PickObjectNearPrefersWeightThenNearness) {
    CGameSprite* near = Member(300, 300, false);
    CGameSprite* far = Member(330, 300, false);
    m_area->UpdateObjectLists();
    EXPECT_EQ(m_area->PickObjectNear(CPosition{302, 300}, 0), -1);
    // Bodies wide enough that the point lies in both.
    for (CGameSprite* c : {near, far})
        static_cast<CBoxAnimation*>(c->m_animation.m_pAnimation.get())->m_rEllipse = CRectangle{-40, -20, 40, 20};
    EXPECT_EQ(m_area->PickObjectNear(CPosition{302, 300}, 40), near->m_id);
    // Allegiance 255 weighs 10 and wins though farther.
    far->m_objectSpecifier.m_EA = 255;
    EXPECT_EQ(m_area->PickObjectNear(CPosition{302, 300}, 40), far->m_id);
    // Out of the radius, passed over.
    EXPECT_EQ(m_area->PickObjectNear(CPosition{302, 300}, 20), near->m_id);
}

}  // namespace
