// The selected group: membership in portrait order, the formation geometry (checked against an
// independent script) and the orders it turns into actions on creatures in a real area.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "game/game_fixture.h"
#include "animation/creature_animation.h"
#include "core/types/random.h"
#include "effects/active_effect.h"
#include "effects/effect_block.h"
#include "game/object_id_table.h"
#include "game/party/selected_group.h"
#include "messages/message_router.h"
#include "rules/creature_stats.h"
#include "script/script_trigger.h"
#include "support/tool_run.h"
#include "writers/image_writers.h"
#include "support/test_paths.h"

namespace {

// Cells measure 16 by 12 in the positions used here, so 64 a side gives ground of 1024 by 768.
// Targets such as 800,600 therefore fall on the map.
constexpr int kMapCells = 64;
// Terrain class 1 is open ground, 0 a wall.
constexpr uint8_t kOpen = 0x10;

// Flattens a queue front to back into its action numbers, so that one comparison checks which
// actions a creature got, how many and in what order.
std::vector<int16_t> Ids(const std::list<CScriptAction>& queue) {
    std::vector<int16_t> ids;
    for (const CScriptAction& a : queue) ids.push_back(a.m_actionID);
    return ids;
}

// Every test gets a started game with an area AR0200 whose search map comes from a bitmap built
// here. Tests place creatures, put them into the game's own selected group, give the group an
// order and then read queues, destinations and flags straight off the creatures. Move orders can
// be read at once, while attacks, added actions, triggers and wait signals show only after the
// message router has processed its messages.
class SelectedGroupTest : public test::GameTest {
protected:
    // The order matters: the bitmap is installed before the game starts, and the search map is
    // initialized from it by name only once the area exists.
    void SetUp() override {
        GameTest::SetUp();
        // Open ground but for a walled block of cells 40..49 x 40..49.
        std::vector<uint8_t> cells(size_t(kMapCells) * kMapCells, kOpen);
        // In positions the block covers x 640 to 799 and y 480 to 599. Targets meant to be on open
        // ground must stay outside that.
        for (int y = 40; y < 50; ++y)
            for (int x = 40; x < 50; ++x) cells[size_t(y) * kMapCells + x] = 0;
        // Eight bits per pixel make one byte per cell, and 1024 palette bytes are 256 entries of
        // four. The palette stays zero because the map is made from the pixel values.
        CBitmapSource b;
        b.m_nBits = 8;
        b.m_nWidth = b.m_nHeight = kMapCells;
        b.m_palette.resize(1024);
        b.m_pixels = cells;
        const std::vector<uint8_t> bmp = WriteBitmap(b);
        Install("override/GROUPSR.bmp", std::string(bmp.begin(), bmp.end()));
        Start();
        m_area = NewArea(0, "AR0200");
        m_area->m_cSearchMap.Initialize(m_area, "GROUPSR");
        // Cell indices are worked out below with kMapCells as the row length, so another width
        // would make them point at the wrong cells.
        ASSERT_EQ(m_area->m_cSearchMap.m_nGridWidth, kMapCells);
    }
    // Position and facing are written again after the creature enters the area, so a test can
    // count on exactly the values it passed. The check is an EXPECT because a fatal ASSERT cannot
    // be used in a function that returns a value.
    CGameSprite* Placed(int x, int y, int facing = 0) {
        CGameSprite* creature = NewCreature();
        EXPECT_TRUE(creature->AddToArea(m_area, CPosition{x, y}, 0, 0));
        creature->m_pos = CPosition{x, y};
        creature->m_nFacing = int16_t(facing);
        return creature;
    }
    // These creatures are not in the party, so they keep the order in which they were selected.
    // The first one made this way is the leader unless a party member is added too.
    CGameSprite* Selected(int x, int y, int facing = 0) {
        CGameSprite* creature = Placed(x, y, facing);
        Group().AddMember(*creature);
        return creature;
    }
    CSelectedGroup& Group() { return Game().m_selectedGroup; }
    // Decides whether group moves begin with a wait action (83): they do while time runs and do
    // not while it is stopped.
    void TimeRunning(bool on) { Game().m_worldTimer.m_bActive = on ? 1 : 0; }
    // A result of -1,-1 means that the creature has no destination.
    static CPosition Destination(const CGameSprite* c) { return CPosition{c->m_orderDestination[0], c->m_orderDestination[1]}; }

    CGameArea* m_area = nullptr;
};

// Prints the actual coordinates on failure, and callers can stream more text after it. The point
// is evaluated again for the message, so pass an expression without side effects.
#define EXPECT_AT(point, px, py) EXPECT_TRUE((point).EqualsXY(px, py)) << (point).x << "," << (point).y

TEST_F(SelectedGroupTest, InsertSortedPutsPortraitPlacesInOrderAndOutsidersLast) {
    CGameSprite* party[4];
    for (CGameSprite*& c : party) {
        c = Placed(10, 10);
        ASSERT_EQ(Game().AddCharacterToParty(c->m_id, -1), 1);
    }
    CGameSprite* outsider = Placed(10, 10);
    CGameSprite* outsider2 = Placed(10, 10);
    // The scrambled order makes the last insertion the telling one: party[2] has to go between
    // party[1] and party[3] and so ahead of the outsider already in the list.
    for (CGameSprite* c : {party[3], party[1], outsider, party[2]}) Group().AddMember(*c);
    EXPECT_EQ(Group().CopyIds(), (std::vector<int32_t>{party[1]->m_id, party[2]->m_id, party[3]->m_id, outsider->m_id}));
    Group().AddMember(*outsider2);
    Group().AddMember(*party[0]);
    EXPECT_EQ(Group().GetFirstId(), party[0]->m_id);
    EXPECT_TRUE(Group().FirstIsPartyMember());
    EXPECT_EQ(Group().CopyIds().back(), outsider2->m_id);

    // Adding a member again moves it rather than doubling it.
    Group().m_bChanged = 0;
    // Four party members and two outsiders make six, so a count of seven would mean a duplicate.
    // The changed flag was cleared just before, which shows that adding a present member raises it
    // too.
    Group().AddMember(*party[2]);
    EXPECT_EQ(Group().GetCount(), 6);
    EXPECT_EQ(Group().m_bChanged, 1);

    // The portraits swap: the resort follows them and gives each member its new node.
    std::swap(Game().m_aPortraitIds[0], Game().m_aPortraitIds[3]);
    // With entries 0 and 3 exchanged the party order becomes 3, 1, 2, 0. The outsiders have no
    // portrait place and keep their own order behind it.
    Group().ResortByPortrait();
    EXPECT_EQ(Group().CopyIds(), (std::vector<int32_t>{party[3]->m_id, party[1]->m_id, party[2]->m_id, party[0]->m_id,
                                                       outsider->m_id, outsider2->m_id}));
    // The list stores the id itself as the pointer value, not an address. Each creature also keeps
    // its list node, which must be renewed whenever the list is rebuilt.
    EXPECT_EQ(party[0]->m_posSelectionNode, Group().m_lstMembers.Find(reinterpret_cast<void*>(intptr_t(party[0]->m_id))));

    Group().RemoveMember(*party[3]);
    EXPECT_EQ(party[3]->m_posSelectionNode, nullptr);
    Group().RemoveId(outsider->m_id);
    EXPECT_FALSE(Group().Contains(party[3]->m_id));
    EXPECT_FALSE(Group().Contains(outsider->m_id));
    // Emptying the list directly goes round RemoveMember, so the creatures still hold their old
    // nodes. The removal of party[1] below depends on that.
    Group().m_lstMembers.RemoveAll();
    EXPECT_FALSE(Group().FirstIsPartyMember());
    Group().RemoveMember(*party[1]);  // its kept node is stale now: nothing to remove, no harm
    Group().AddMember(*outsider);
    EXPECT_FALSE(Group().FirstIsPartyMember());
    // Being a familiar is enough to count as a party member here. The group itself is not touched
    // between the two checks.
    ASSERT_EQ(Game().AddFamiliar(outsider->m_id), 1);
    EXPECT_TRUE(Group().FirstIsPartyMember());
}

TEST_F(SelectedGroupTest, APressAndReleaseCloserThanTheDragSizeIsNoDrag) {
    struct Case {
        int dx, dy;
        bool drag;
    };
    // A drag needs at least 12 across or 9 down, in either direction, and one of the two is
    // enough: 11,8 misses both, while 0,9 passes on height alone. When it is no drag, the start
    // point is overwritten with -1,-1.
    for (const Case& c : {Case{11, 8, false}, Case{-11, -8, false}, Case{12, 0, true}, Case{0, 9, true},
                          Case{-12, 3, true}, Case{0, 0, false}}) {
        CPosition start{200, 200};
        CSelectedGroup::ApplyDragRule(CPosition{200 + c.dx, 200 + c.dy}, start);
        EXPECT_EQ(!start.EqualsXY(-1, -1), c.drag) << c.dx << "," << c.dy;
    }
}

TEST_F(SelectedGroupTest, HeadingAndRotationAgreeWithTheIndependentScript) {
    // Needs python3 on the machine. A line starting with H holds start, target and expected
    // heading; any other kind holds a point, an angle and the turned point.
    const std::string table = test::RunOutput("python3 " + test::SourcePath("/tests/game/party/formation_points.py"));
    ASSERT_FALSE(table.empty());
    std::istringstream lines(table);
    std::string kind;
    int checked = 0;
    while (lines >> kind) {
        if (kind == "H") {
            CPosition s, t;
            int32_t angle = 0;
            lines >> s.x >> s.y >> t.x >> t.y >> angle;
            EXPECT_EQ(CSelectedGroup::GetHeading(s, t), angle) << s.x << "," << s.y << " to " << t.x << "," << t.y;
        } else {
            CPosition p, expected;
            int32_t angle = 0;
            lines >> p.x >> p.y >> angle >> expected.x >> expected.y;
            CPosition turned = p;
            RotatePoints(&turned, 1, angle);
            EXPECT_AT(turned, expected.x, expected.y) << " from " << p.x << "," << p.y << " by " << angle;
        }
        ++checked;
    }
    // The loop ends quietly at the first line it cannot read, so a minimum count keeps a cut-off
    // table from passing.
    EXPECT_GT(checked, 150);
    // The leader's own point: no distance, the formation faces 90.
    EXPECT_EQ(CSelectedGroup::GetHeading(CPosition{5, 5}, CPosition{5, 5}), 90);
}

TEST_F(SelectedGroupTest, FormationElevenPutsSevenMembersFourCellsApartAlongTheHeading) {
    TimeRunning(false);
    std::vector<CGameSprite*> members;
    // The members stand at x 100 to 112 in one row, so the spacing checked below comes from the
    // formation and not from where they started.
    for (int i = 0; i < 7; ++i) members.push_back(Selected(100 + 2 * i, 300));
    // Toward the right: heading 90, the line trails back from the target.
    Group().MoveTo(CPosition{600, 300}, 11, CPosition{-1, -1});
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        // Four cells of 16 make 64, so the leader gets x 600 and the seventh member 600 - 384 =
        // 216.
        EXPECT_AT(Destination(members[size_t(i)]), 600 - 64 * i, 300);
        EXPECT_EQ(Ids(members[size_t(i)]->GetActionQueue()), (std::vector<int16_t>{27, 84}));
        // Facings run in sixteenths of a circle. Heading 90 adds 90 * 16 / 360 = 4 to the base of
        // 8, giving 12, and the modulo keeps the result within 0 to 15.
        EXPECT_EQ(members[size_t(i)]->GetActionQueue().back().m_parameter1, (8 + 90 * 16 / 360) % 16);
        EXPECT_EQ(members[size_t(i)]->m_bOrdered, 1);
        EXPECT_EQ(members[size_t(i)]->m_nOrderCountdown, 75);
        EXPECT_EQ(members[size_t(i)]->m_interruptPending, 1);
    }
    // Only the leader is checked for the sound that answers a move order.
    EXPECT_EQ(members[0]->m_nLastSoundSetLine, 22);
}

TEST_F(SelectedGroupTest, AnEighthMemberKeepsItsOffsetTurnedWithTheRest) {
    for (int i = 0; i < 7; ++i) Selected(320, 240, 3);
    // The offset is 87 across and -29 down. Divided by 16 and 12 and truncated toward zero, that
    // gives 5 and -2.
    Selected(320 + 5 * 16 + 7, 240 - 2 * 12 - 5, 9);  // (5, -2) cells from the leader, the rest truncated
    const int32_t angle = 135;
    const std::vector<CPosition> points = Group().GetFormationPoints(2, angle, false);
    ASSERT_EQ(points.size(), 8u);
    // Formation points are in thousandths of a cell, so 5000,-2000 is five cells right and two up
    // before the turn. The value 4000,2000 is the second place of formation 2.
    CPosition eighth{5000, -2000}, second{4000, 2000};
    RotatePoints(&eighth, 1, angle);
    RotatePoints(&second, 1, angle);
    EXPECT_AT(points[7], eighth.x, eighth.y);
    EXPECT_AT(points[1], second.x, second.y);
    const std::vector<int16_t> facings = Group().GetFormationFacings(2, angle);
    // 135 * 16 / 360 is 6, so the base of 10 wraps round to 0. The eighth member starts from its
    // own facing of 9 and gets 15.
    EXPECT_EQ(facings[1], (10 + 135 * 16 / 360) % 16);
    EXPECT_EQ(facings[7], (9 + 135 * 16 / 360) % 16) << "its own facing as base";

    // Formation 12 keeps everybody's offset and turns by the leader's facing.
    const std::vector<CPosition> kept = Group().GetFormationPoints(12, 0, true);
    CPosition eighthKept{5000, -2000};
    // Integer division makes the leader's facing of 3 into 67 degrees, and the half turn brings it
    // to 247. Rounding 67.5 the other way would shift the expected point.
    RotatePoints(&eighthKept, 1, (3 * 360 / 16 + 0 + 180) % 360);
    EXPECT_AT(kept[7], eighthKept.x, eighthKept.y);
    // The first seven share one spot, so their kept offset is zero and no turn can move it.
    EXPECT_AT(kept[1], 0, 0);
}

TEST_F(SelectedGroupTest, FormationPointsOfSmallAndEmptyGroups) {
    EXPECT_EQ(Group().GetFormationPoints(1, 90, false).size(), 1u);
    // The last argument asks for a point for each of at least seven places. Without it, as above,
    // an empty group gets a single point.
    const std::vector<CPosition> seven = Group().GetFormationPoints(1, 90, true);
    ASSERT_EQ(seven.size(), 7u) << "at least seven, all at the origin without a leader";
    for (const CPosition& p : seven) EXPECT_AT(p, 0, 0);
    // The id goes straight into the list with no creature made for it. The facings still come back
    // with one entry, 0, and not with a failed lookup.
    Group().m_lstMembers.AddTail(reinterpret_cast<void*>(intptr_t(0x7FFF0003)));
    EXPECT_EQ(Group().GetFormationFacings(2, 90), std::vector<int16_t>{0});
    // A formation beyond the tables stands everybody on the leader.
    Group().m_lstMembers.RemoveAll();
    Selected(100, 100);
    Selected(300, 100);
    for (const CPosition& p : Group().GetFormationPoints(20, 45, false)) EXPECT_AT(p, 0, 0);
}

TEST_F(SelectedGroupTest, ASingleMemberMovesWithoutFormationOrAdjustment) {
    CGameSprite* only = Selected(100, 100);
    // The point lies in cell (45, 45), well inside the walled block. A lone member is sent to
    // exactly this point, whereas a group's target would first be moved to open ground.
    const CPosition wall{45 * 16 + 3, 45 * 12 + 3};
    Group().MoveTo(wall, 2, CPosition{-1, -1}, 9);
    ASSERT_EQ(Ids(only->GetActionQueue()), std::vector<int16_t>{27});
    EXPECT_AT(only->GetActionQueue().front().m_point, wall.x, wall.y);
    // The fourth argument of MoveTo arrives as the first parameter of the walk. There is no turn
    // action after it, since a lone member has no formation to face.
    EXPECT_EQ(only->GetActionQueue().front().m_parameter1, 9);
    EXPECT_EQ(only->m_nOrderObjectId, -1);
    EXPECT_EQ(only->m_interruptPending, 1);
}

TEST_F(SelectedGroupTest, WithTimeRunningEachMemberWaitsBeforeTheWalkAndTheTurn) {
    CGameSprite* a = Selected(100, 100);
    CGameSprite* b = Selected(120, 100);
    CGameSprite* c = Selected(140, 100);
    TimeRunning(true);
    // The fixed seed makes the waits repeatable. One number is drawn per member in selection
    // order, so an extra draw anywhere earlier in the order would shift the expected values.
    EngineSeed(1);  // 41, 18467, 6334: waits 0, 3 and 1
    Group().MoveTo(CPosition{300, 400}, 1, CPosition{-1, -1});
    const int32_t waits[] = {0, 3, 1};
    int i = 0;
    for (CGameSprite* m : {a, b, c}) {
        SCOPED_TRACE(i);
        // The wait is queued even when its length is 0, as for the first member, so the queues
        // have the same shape for all three.
        ASSERT_EQ(Ids(m->GetActionQueue()), (std::vector<int16_t>{83, 27, 84}));
        EXPECT_EQ(m->GetActionQueue().front().m_parameter1, waits[i++]);
    }
    TimeRunning(false);
    // Emptied so that the next check sees the second order alone.
    for (CGameSprite* m : {a, b, c}) m->ClearActionQueue();
    Group().MoveTo(CPosition{300, 400}, 1, CPosition{-1, -1});
    for (CGameSprite* m : {a, b, c}) EXPECT_EQ(Ids(m->GetActionQueue()), (std::vector<int16_t>{27, 84}));
}

TEST_F(SelectedGroupTest, TheLeadersTargetMovesOutOfAWallToACornerOrForThePlayersMoveACentre) {
    TimeRunning(false);
    CGameSprite* a = Selected(100, 100);
    Selected(120, 100);
    // Cell (44, 45) lies inside the wall block; the nearest open cell in the first ring scan is
    // none: the block is 10 wide, so the search reaches the block's edge at ring 5.
    const CPosition inside{40 * 16 + 1, 40 * 12 + 1};  // corner cell of the block: ring 1 finds (39, 39)
    // The target 641,481 is in cell (40, 40). The leader is sent to the corner of the open cell
    // (39, 39), which is 624,468.
    Group().MoveTo(inside, 1, CPosition{-1, -1});
    EXPECT_AT(a->GetActionQueue().front().m_point, 39 * 16, 39 * 12);
    a->ClearActionQueue();
    // The player's move uses action 23 where MoveTo uses 27, and it aims at the centre of the same
    // cell: half a cell, 8 and 6, is added to give 632,474.
    Group().OrderMoveTo(inside, false, 1, CPosition{-1, -1});
    EXPECT_EQ(a->GetActionQueue().front().m_actionID, 23);
    EXPECT_AT(a->GetActionQueue().front().m_point, 39 * 16 + 8, 39 * 12 + 6);
    EXPECT_EQ(a->GetActionQueue().front().m_parameter2, -1);
}

TEST_F(SelectedGroupTest, AnOrderThatCannotPlaceTheLeaderGivesNothingAndRestoresTheFootprints) {
    // A map walled everywhere but the members' own cells.
    for (int32_t i = 0; i < kMapCells * kMapCells; ++i) m_area->m_cSearchMap.m_pDynamicFlags[size_t(i)] = 0x80;
    CGameSprite* a = Selected(100, 100);
    CGameSprite* b = Selected(100, 130);
    for (CGameSprite* m : {a, b}) {
        // The footprint the placement marked goes first.
        m->ClearSearchMapFootprint(CCreatureAnimation::GetAnimationSizeValue(m->m_animation));
        // Row times map width plus column. The creature at 100,100 is in row 8, column 6, so its
        // byte is 8 * 64 + 6 = 518.
        m_area->m_cSearchMap.m_pDynamicFlags[size_t(m->m_pos.y / 12) * kMapCells + size_t(m->m_pos.x / 16)] = 0;
        m->SetSearchMapFootprint(3);
    }
    // The target is in cell (50, 50), open in the bitmap but closed by the dynamic flags set
    // above. The search for a free cell near it finds none it can use.
    Group().MoveTo(CPosition{800, 600}, 1, CPosition{-1, -1});
    EXPECT_TRUE(a->GetActionQueue().empty());
    EXPECT_TRUE(b->GetActionQueue().empty());
    // Flag and map byte are checked together, because a footprint lifted for the search and not
    // put back would leave the creature's own cell looking free.
    EXPECT_EQ(a->m_bFootprintSet, 1);
    // One soft footprint again on the member's own cell.
    EXPECT_EQ(m_area->m_cSearchMap.m_pDynamicFlags[size_t(100 / 12) * kMapCells + size_t(100 / 16)], 0x02);
}

TEST_F(SelectedGroupTest, AMemberThatCannotMoveIsToldSoAndGetsNoAction) {
    CGameSprite* only = Selected(100, 100);
    // A value of 2 stops the move and reports feedback 15. A value of 1, tried next, reports 14
    // but still lets the creature walk.
    only->GetActiveStats().m_nStat71 = 2;
    Group().OrderMoveTo(CPosition{300, 300}, false, 1, CPosition{-1, -1});
    EXPECT_EQ(only->m_nLastFeedback, 15);
    EXPECT_TRUE(only->GetActionQueue().empty());

    only->GetActiveStats().m_nStat71 = 1;
    Group().OrderMoveTo(CPosition{300, 300}, false, 1, CPosition{-1, -1});
    EXPECT_EQ(only->m_nLastFeedback, 14);
    EXPECT_EQ(Ids(only->GetActionQueue()), std::vector<int16_t>{23});

    // In a group the stopped member still counts as ordered.
    CGameSprite* other = Selected(130, 100);
    only->ClearActionQueue();
    only->GetActiveStats().m_nStat71 = 2;
    TimeRunning(false);
    // The stopped member is the leader here, yet the order goes through for the other one, which
    // gets its walk and turn as usual.
    Group().OrderMoveTo(CPosition{300, 300}, false, 1, CPosition{-1, -1});
    EXPECT_TRUE(only->GetActionQueue().empty());
    EXPECT_EQ(only->m_bOrdered, 1);
    EXPECT_EQ(Ids(other->GetActionQueue()), (std::vector<int16_t>{23, 84}));
}

TEST_F(SelectedGroupTest, QueuedPlayerMovesAppendAndInterruptOnlyOtherActions) {
    CGameSprite* a = Selected(100, 100);
    CGameSprite* b = Selected(130, 100);
    TimeRunning(true);
    EngineSeed(1);
    // The first creature is already doing a player's move (23) and must not be interrupted. The
    // second is doing something else (3) and must be.
    a->m_currentAction = CScriptAction(23);
    b->m_currentAction = CScriptAction(3);
    // Something already in the queue shows that a queued order goes behind it instead of replacing
    // it.
    for (CGameSprite* m : {a, b}) m->AddAction(CScriptAction(50));
    Group().OrderMoveTo(CPosition{400, 300}, true, 3, CPosition{-1, -1});
    EXPECT_EQ(Ids(a->GetActionQueue()), (std::vector<int16_t>{50, 83, 23, 84}));
    EXPECT_EQ(a->m_interruptPending, 0);
    EXPECT_EQ(b->m_interruptPending, 1);

    // Formation 0: the leader alone walks, and every member loses its wait signal.
    b->m_bWaitSignal = 1;
    Group().OrderMoveTo(CPosition{400, 300}, true, 0, CPosition{-1, -1});
    EXPECT_EQ(a->GetActionQueue().back().m_actionID, 88);
    EXPECT_EQ(a->GetActionQueue().back().m_parameter1, 1);
    // The 84 is left over from the previous order, which shows that formation 0 added nothing to
    // the second member's queue.
    EXPECT_EQ(b->GetActionQueue().back().m_actionID, 84);
    // The wait signal is cleared by a message, so the flag changes only once the router has run.
    m_app->GetMessageRouter().ProcessMessages();
    EXPECT_EQ(b->m_bWaitSignal, 0);
}

TEST_F(SelectedGroupTest, FollowLeaderPathGivesEveryFollowerTheStepsAndThreeActions) {
    CGameSprite* leader = Selected(100, 100);
    CGameSprite* second = Selected(130, 100);
    CGameSprite* third = Selected(160, 100);
    const int32_t steps[] = {7, 8, 9};
    // The leader is counted as ordered but gets neither actions nor path steps. Only the members
    // behind it receive a copy of the steps.
    Group().FollowLeaderPath(steps, 3, CPosition{500, 500}, 100, 100, false);
    EXPECT_TRUE(leader->GetActionQueue().empty());
    EXPECT_TRUE(leader->m_pathSegments.empty());
    for (CGameSprite* m : {second, third}) {
        ASSERT_EQ(Ids(m->GetActionQueue()), (std::vector<int16_t>{99, 83, 89}));
        // The first parameter is the follower's place in the group, counted from 0 at the leader.
        EXPECT_EQ(m->GetActionQueue().back().m_parameter1, m == second ? 1 : 2);
        EXPECT_EQ(m->GetActionQueue().back().m_parameter2, 100);
        EXPECT_EQ(m->GetActionQueue().back().m_parameter3, 100);
        EXPECT_EQ((*std::next(m->GetActionQueue().begin())).m_parameter1, 5);
        ASSERT_EQ(m->m_pathSegments.size(), 1u);
        EXPECT_EQ(m->m_pathSegments[0], (std::vector<int32_t>{7, 8, 9}));
        EXPECT_EQ(m->m_pathSegmentLengths, std::vector<int16_t>{3});
    }
    // Each follower records the member behind it as its wait partner, so the last one has -1.
    EXPECT_EQ(second->m_nWaitPartnerId, third->m_id);
    EXPECT_EQ(third->m_nWaitPartnerId, -1);
    for (CGameSprite* m : {leader, second, third}) EXPECT_EQ(m->m_bOrdered, 1);
    m_app->GetMessageRouter().ProcessMessages();
    EXPECT_EQ(second->m_bWaitSignal, 1) << "the first member's signal to the one behind it";

    // Immediately: appended, the last action first; a follower already walking gets the walk only.
    for (CGameSprite* m : {second, third}) m->ClearActionQueue();
    // Action 90 as current action marks this follower as already walking. It then gets only the 89
    // and keeps its earlier path segment, ending with two, while the other follower's segments are
    // cleared first and end at one.
    third->m_currentAction = CScriptAction(90);
    Group().FollowLeaderPath(steps, 2, CPosition{500, 500}, 100, 100, true);
    EXPECT_EQ(Ids(second->GetActionQueue()), (std::vector<int16_t>{99, 83, 89}));
    EXPECT_EQ(Ids(third->GetActionQueue()), std::vector<int16_t>{89});
    EXPECT_EQ(third->m_pathSegments.size(), 2u) << "not cleared while it walks";
    EXPECT_EQ(second->m_pathSegments.size(), 1u);
}

TEST_F(SelectedGroupTest, ActionsForAllAttacksAndCancels) {
    CGameSprite* a = Placed(100, 100);
    CGameSprite* b = Placed(130, 100);
    // Only the first creature joins the party, so the group holds one member and one outsider. The
    // special action further down relies on that difference.
    ASSERT_EQ(Game().AddCharacterToParty(a->m_id, -1), 1);
    Group().AddMember(*a);
    Group().AddMember(*b);
    CGameSprite* foe = Placed(300, 300);
    // Delivers whatever the setup may have queued, so the later checks see the effect of the
    // orders alone.
    m_app->GetMessageRouter().ProcessMessages();

    Group().AttackObject(foe->m_id);
    m_app->GetMessageRouter().ProcessMessages();
    for (CGameSprite* m : {a, b}) {
        ASSERT_EQ(Ids(m->GetActionQueue()), std::vector<int16_t>{3});
        EXPECT_EQ(m->GetActionQueue().front().m_targetSpecifier.m_instanceID, foe->m_id);
        EXPECT_EQ(m->m_interruptPending, 1);
    }
    EXPECT_EQ(a->m_nLastSoundSetLine, -1) << "no order sound for an attack";

    // 139 first goes to the party's leader; the others get the action.
    for (CGameSprite* m : {a, b}) m->ClearActionQueue();
    const CScriptAction special(139), walk(23);
    Group().AddActionToAll(walk, true, &special);
    m_app->GetMessageRouter().ProcessMessages();
    // The leader ends with both actions, 139 behind 23, while the outsider gets the common action
    // only.
    EXPECT_EQ(Ids(a->GetActionQueue()), (std::vector<int16_t>{23, 139}));
    EXPECT_EQ(Ids(b->GetActionQueue()), std::vector<int16_t>{23});

    // Cancelling takes effect at once, with no message processing before the checks: the queue is
    // empty and the current action is 0.
    Group().CancelCurrentAction();
    for (CGameSprite* m : {a, b}) {
        EXPECT_TRUE(m->GetActionQueue().empty());
        EXPECT_EQ(m->GetCurrentAction().m_actionID, 0);
    }

    CEffectBlock record;
    // An opcode whose class keeps it: an arriving effect is applied at once.
    InitEffectRecord(record, 113);
    record.m_nTiming = 1;
    // One effect is handed in, and each member must end up with one of its own.
    Group().ApplyEffectToAll(CActiveEffect::Create(record, CPosition{-1, -1}, -1, CPosition{-1, -1}, -1));
    for (CGameSprite* m : {a, b}) EXPECT_EQ(m->m_timedEffects.GetCount(), 1);

    // The creatures may already hold triggers, so growth by one is checked and not a fixed size.
    const size_t pendingA = a->m_pendingTriggers.size(), pendingB = b->m_pendingTriggers.size();
    Group().AddTriggerToAll(CScriptTrigger(37, 0));
    m_app->GetMessageRouter().ProcessMessages();
    EXPECT_EQ(a->m_pendingTriggers.size(), pendingA + 1);
    EXPECT_EQ(b->m_pendingTriggers.size(), pendingB + 1);
    for (CGameSprite* m : {a, b}) EXPECT_EQ(m->m_pendingTriggers.back()->m_triggerID, 37);
}

TEST_F(SelectedGroupTest, DestinationMarkersAndCentringOnTheLeader) {
    CGameSprite* a = Selected(100, 100);
    CGameSprite* b = Selected(130, 100);
    // Sets destinations and their markers without giving any action. Clearing the markers puts the
    // destinations back to -1,-1.
    Group().SetFormationDestinations(CPosition{400, 300}, 1, CPosition{-1, -1});
    for (CGameSprite* m : {a, b}) {
        EXPECT_EQ(m->m_bDestinationMarker, 1);
        EXPECT_TRUE(m->GetActionQueue().empty());
    }
    EXPECT_AT(Destination(a), 400, 300);
    EXPECT_FALSE(Destination(b).EqualsXY(400, 300));
    Group().ClearDestinationMarkers();
    EXPECT_AT(Destination(b), -1, -1);
    EXPECT_EQ(b->m_bDestinationMarker, 0);
    // With formation 0 only the leader gets a destination.
    Group().SetFormationDestinations(CPosition{50, 60}, 0, CPosition{-1, -1});
    EXPECT_AT(Destination(a), 50, 60);
    EXPECT_AT(Destination(b), -1, -1);

    // The area is made much larger than the 640 by 480 view, so its edges do not limit the
    // scrolling. The view's corner then lies half a view from the leader, at 380,260.
    m_area->m_cViewport.m_rScreen = m_area->m_cViewport.m_rView = CRectangle{0, 0, 640, 480};
    m_area->m_cViewport.m_nAreaWidth = m_area->m_cViewport.m_nAreaHeight = 2000;
    a->m_pos = CPosition{700, 500};
    Game().CenterOnGroupLeader();
    EXPECT_AT(m_area->m_cViewport.GetViewPosition(), 700 - 320, 500 - 240);
}

}  // namespace
