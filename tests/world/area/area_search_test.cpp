// The area's object searches and its line of sight over a real search map and real object ids.
#include <gtest/gtest.h>

#include <vector>

#include "animation/animation_holder.h"
#include "animation/creature_animation.h"
#include "world/area_fixture.h"
#include "core/app/engine_mode.h"
#include "rules/creature_stats.h"
#include "world/objects/scripted/game_scripted_object.h"

namespace {

// An animation that has taken its creature out of reach (under ground).
class CHiddenAnimation : public CCreatureAnimation {
public:
    // A search treats a creature whose animation answers 0 here as not there, even though the
    // creature itself is active.
    int32_t IsEmerged() override { return 0; }
};

// Zero in a field matches any value: the searches by specific value below find creatures whose
// first field is 255. Each helper thus narrows a search by one field alone.
CObjectSpecifier EA(uint8_t ea) { return CObjectSpecifier(ea, 0, 0, 0, 0, 0, 0, -1); }
CObjectSpecifier Specific(uint8_t value) { return CObjectSpecifier(0, 0, 0, 0, value, 0, 0, -1); }

class AreaSearchTest : public test::AreaTest {
protected:
    void SetUp() override {
        AreaTest::SetUp();
        // From an empty table the first object placed gets id 0, like the first object of a game.
        GetObjectIdTable().Empty();
    }
    const uint8_t* Sight() const { return m_sight.GetSightTerrainTable(); }
    // Never placed in the area. It only lends the searches its sight terrain table, which has to
    // live as long as the test.
    CGameScriptedObject m_sight{0x01};
};

// A cell is 16 by 12 pixels, so the wall at (10, 5) covers x 160 to 175 and y 60 to 71. Distances
// down count 4/3: 300 pixels make 400. The default reach is 14 * 32 = 448, which 336 pixels down
// just meet and 337 (449) pass.
TEST_F(AreaSearchTest, LineOfSightWalksTheCellsBetween) {
    Build({{10, 5}});
    CGameArea& a = *m_area;
    struct Case {
        const char* what;
        CPosition from, to;
        int32_t range;
        bool open;
    };
    const Case cases[] = {
        {"one point", {8, 8}, {8, 8}, 400, true},
        {"within one cell, even a wall", {162, 62}, {170, 66}, 400, true},
        {"across the wall", {100, 66}, {250, 66}, 400, false},
        {"out of the wall: the first cell counts", {165, 65}, {300, 65}, 400, false},
        {"into the wall: the last cell does not", {100, 66}, {165, 65}, 400, true},
        {"beside the wall", {100, 30}, {250, 30}, 400, true},
        {"300 pixels down are 400 away", {8, 10}, {8, 310}, 400, true},
        {"one short", {8, 10}, {8, 310}, 399, false},
        {"the default reach is 14 cells of 32", {8, 10}, {8, 346}, 0, true},
        {"one pixel more", {8, 10}, {8, 347}, 0, false},
        {"a point beyond the map", {8, 10}, {700, 10}, 1000, false},
        {"a point before the map", {-20, 10}, {8, 10}, 1000, false},
    };
    for (const Case& c : cases) EXPECT_EQ(a.HasLineOfSight(c.from, c.to, Sight(), c.range), c.open) << c.what;

    const int oldMode = g_nEngineMode;
    g_nEngineMode = 3;
    a.m_cSightMap.m_bRangeOverride = 1;
    a.m_cSightMap.m_nOverrideRange = 100;
    EXPECT_FALSE(a.HasLineOfSight({8, 10}, {8, 310}, Sight(), 400)) << "the override replaces a given range";
    // 70 pixels down count as 93, inside the override of 100, though the range given is only 10.
    // The override can lengthen a range as well as shorten it.
    EXPECT_TRUE(a.HasLineOfSight({8, 10}, {8, 80}, Sight(), 10));
    // Put back by hand. Only EXPECT checks stand before this line, so a failed one does not skip
    // it.
    g_nEngineMode = oldMode;
}

TEST_F(AreaSearchTest, NearestRanksKeepTheirTieRulesAndAnEmptyRankIsNone) {
    Build();
    // Taking id 0 away from the creatures makes a wrong answer of 0 show up as a failure instead
    // of passing for the first creature.
    Door(600, 400, 0);  // id 0: never a match for the searches below
    CGameSprite& a = Creature(100, 100, 255);
    CGameSprite& b = Creature(160, 100, 255);
    // 45 * 4 / 3 = 60, exactly the distance of the creature to the right, which sets up the tie.
    CGameSprite& c = Creature(100, 145, 255);  // 45 down count as 60, as far as b
    ASSERT_EQ(m_objects.front()->m_id, 0);
    const CObjectSpecifier enemy = EA(255);
    CGameArea& area = *m_area;
    // Around a point a later object goes before an equal one; from an object's node after it.
    const std::vector<int32_t> aroundPoint = {a.m_id, c.m_id, b.m_id, -1, -1};
    const std::vector<int32_t> fromA = {b.m_id, c.m_id, -1, -1};
    for (int n = 0; n < int(aroundPoint.size()); ++n)
        EXPECT_EQ(area.GetNearestObjects({100, 100}, enemy, 448, Sight(), false, 1, n), aroundPoint[size_t(n)]) << n;
    for (int n = 0; n < int(fromA.size()); ++n)
        EXPECT_EQ(area.GetNearestObject(a.m_id, enemy, 448, Sight(), false, 1, n), fromA[size_t(n)]) << n;
    EXPECT_EQ(area.GetNearestObjects({100, 100}, enemy, 0, Sight(), false, 1, 0), a.m_id) << "radius 0: the centre only";
    // One pixel off the centre is already too far for radius 0.
    EXPECT_EQ(area.GetNearestObjects({101, 100}, enemy, 0, Sight(), false, 1, 0), -1);
    EXPECT_EQ(area.GetNearestObject(int32_t(0x7FFE0000), enemy, 448, Sight(), false, 1, 0), -1) << "no source";

    // A source outside the main list searches around its position, and finds itself there.
    CGameScriptedObject& back = Scripted(0x41, 100, 100, 1);
    // Started from its own node the first creature leaves itself out, but a search around the
    // position has no node to skip, so the creature standing there comes first.
    EXPECT_EQ(area.GetNearestObject(back.m_id, enemy, 448, Sight(), false, 1, 0), a.m_id);
}

TEST_F(AreaSearchTest, SearchesPassOverWhatMayNotBeFound) {
    Build({{10, 8}});
    CGameArea& area = *m_area;
    Creature(100, 100, 2);  // the searcher's place
    struct Case {
        const char* what;
        uint8_t specific;
        int searchFlag;
        bool lineOfSight;
        bool found;
    };
    // The specific value works as a tag: most targets share one spot, and searching for one tag
    // shows whether that very creature can be found.
    auto target = [&](uint8_t specific, int x = 130, int y = 100) -> CGameSprite& {
        CGameSprite& c = Creature(x, y, 255);
        c.m_objectSpecifier.m_specific = specific;
        return c;
    };
    target(1);
    target(2).m_bActive = 0;
    target(3).m_bActiveBySchedule = 0;
    // Replaces the creature's own animation, so that it alone is out of reach while the others
    // stay as they were built.
    target(4).m_animation.m_pAnimation = std::make_unique<CHiddenAnimation>();
    target(5).GetActiveStats().m_dwStateFlags = 0x10;
    // The wall covers x 160 to 175 and y 96 to 107, so the line from (100, 100) to x 250 crosses
    // it.
    target(6, 250, 100);  // behind the wall at cell (10, 8)
    CGameSprite& unset = target(7, 130, 300);
    unset.m_objectSpecifier = g_defaultEntitySpecifier;
    // The inactive, off-schedule and hidden targets are searched with the flag set to 1, which
    // shows that the flag lifts only the rule on state 0x10.
    const Case cases[] = {
        {"an ordinary creature", 1, 0, false, true},
        {"an inactive one", 2, 1, false, false},
        {"one off its schedule", 3, 1, false, false},
        {"one whose animation took it away", 4, 1, false, false},
        {"state 0x10 without the search flag", 5, 0, false, false},
        {"state 0x10 with it", 5, 1, false, true},
        {"behind a wall without sight", 6, 0, false, true},
        {"behind a wall in sight", 6, 0, true, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(area.GetNearestObjects({100, 100}, Specific(c.specific), 448, Sight(), c.lineOfSight, c.searchFlag, 0) != -1,
                  c.found)
            << c.what;
    // Nothing a search is given finds an object that still carries the default entity values.
    EXPECT_EQ(area.GetNearestObjects({130, 300}, g_anySpecifier, 0, Sight(), false, 1, 0), -1);
    EXPECT_EQ(area.GetNearestObjects({130, 300}, EA(127), 0, Sight(), false, 1, 0), -1);
}

// Rank 0 is the farthest match in range: 300, then 147, then 50 pixels. The creature one pixel
// away takes no rank, so rank 3 is -1.
TEST_F(AreaSearchTest, FarthestCountsFromTheSourceWithinRange) {
    Build({{15, 8}});
    Door(600, 400, 0);  // id 0
    CGameSprite& source = Creature(100, 100, 2);
    Creature(101, 100, 255);  // a distance of 1 never counts
    CGameSprite& near = Creature(150, 100, 255);
    CGameSprite& middle = Creature(100, 210, 255);  // 110 down: 147 away
    CGameSprite& far = Creature(400, 100, 255);     // behind the wall at cell (15, 8)
    // 520 across and 370 down, counted as 493, make about 716, well past the radius of 448.
    Creature(620, 470, 255);                         // out of range
    CGameArea& area = *m_area;
    const CObjectSpecifier enemy = EA(255);
    EXPECT_EQ(area.GetNthFarthestFromObject(source.m_id, enemy, 448, Sight(), false, 1, 0), far.m_id);
    EXPECT_EQ(area.GetNthFarthestFromObject(source.m_id, enemy, 448, Sight(), false, 1, 1), middle.m_id);
    EXPECT_EQ(area.GetNthFarthestFromObject(source.m_id, enemy, 448, Sight(), false, 1, 2), near.m_id);
    EXPECT_EQ(area.GetNthFarthestFromObject(source.m_id, enemy, 448, Sight(), false, 1, 3), -1) << "not id 0";
    // With sight asked for, the creature behind the wall drops out and the ranks move up by one.
    EXPECT_EQ(area.GetNthFarthestFromObject(source.m_id, enemy, 448, Sight(), true, 1, 0), middle.m_id) << "in sight";
    CGameScriptedObject& back = Scripted(0x41, 100, 100, 1);
    // Unlike the nearest search, this one does not fall back to the source's position when the
    // source is outside the main list.
    EXPECT_EQ(area.GetNthFarthestFromObject(back.m_id, enemy, 448, Sight(), false, 1, 0), -1) << "no node to start from";
}

// The mask 0x83 shuts out the open, locked and secret doors but not 0x04. Two doors then have a
// rank, the second 500 pixels away. The radius limits only the fallback used once the ranks run
// out, so radius 10 leaves that with nothing.
TEST_F(AreaSearchTest, DoorsRankByDistanceAndSkipTheExcludedFlags) {
    Build();
    CGameSprite& source = Creature(100, 100, 2);
    Door(120, 100, CGameDoor::kFlagOpen);
    Door(130, 100, CGameDoor::kFlagLocked);
    Door(140, 100, CGameDoor::kFlagSecret);
    CGameDoor& trapped = Door(160, 100, 0x04);
    CGameDoor& distant = Door(600, 100, 0);  // beyond the radius
    CGameArea& area = *m_area;
    EXPECT_EQ(area.GetNthNearestDoor(source.m_id, 448, 0x83, 0), trapped.m_id);
    EXPECT_EQ(area.GetNthNearestDoor(source.m_id, 448, 0x83, 1), distant.m_id) << "a rank counts wherever it stands";
    EXPECT_EQ(area.GetNthNearestDoor(source.m_id, 448, 0x83, 2), trapped.m_id) << "past the ranks: the nearest in range";
    EXPECT_EQ(area.GetNthNearestDoor(source.m_id, 10, 0x83, 2), -1);
    EXPECT_EQ(area.GetNthNearestDoor(source.m_id, 448, 0, 0), m_objects[1]->m_id) << "nothing excluded";
    CGameScriptedObject& back = Scripted(0x41, 100, 100, 1);
    EXPECT_EQ(area.GetNthNearestDoor(back.m_id, 448, 0x83, 0), -1) << "only from the main list";
}

// The far object comes first in the list and must not end the search, as a miss by height does in
// the sorted one.
TEST_F(AreaSearchTest, TheBackLayerIsSearchedWhole) {
    Build();
    CGameArea& area = *m_area;
    CGameScriptedObject& far = Scripted(0x11, 100, 400, 1);
    CGameScriptedObject& near = Scripted(0x11, 110, 100, 1);
    CGameSprite& body = Creature(100, 120, 255, 2, 1);
    body.GetActiveStats().m_dwStateFlags = 0x800;
    CGameScriptedObject& unset = Scripted(0x11, 100, 110, 1);
    unset.m_objectSpecifier = g_defaultEntitySpecifier;
    (void)far;
    std::vector<int32_t> found;
    area.GetBackObjectsInRange({100, 100}, g_anySpecifier, 50, Sight(), found, false, false);
    EXPECT_EQ(found, std::vector<int32_t>{near.m_id}) << "past an object out of range, without the body";
    found.clear();
    area.GetBackObjectsInRange({100, 100}, g_anySpecifier, 50, Sight(), found, false, true, true);
    // Results come in list order, not by distance: the body, 27 away, stands before the object at
    // 13. The flags at the end let in both the body and the object with default values.
    EXPECT_EQ(found, (std::vector<int32_t>{near.m_id, body.m_id, unset.m_id}));
}

}  // namespace

// The walk goes up from the node and then down, following the list's order by height. It stops in
// a direction once the height alone exceeds the radius: 90 pixels up count as 120. An object too
// far to the side is only passed over. The result is not sorted by distance, as the one 85 away
// precedes the one at about 57.
TEST_F(AreaSearchTest, SortedSearchWalksOutFromTheNodeBackwardFirst) {
    Build({{10, 16}});
    CGameSprite& source = Creature(100, 200, 2);
    CGameSprite& above = Creature(110, 150, 255);      // 66 scaled pixels up
    CGameSprite& higher = Creature(100, 130, 255);     // 93 up
    Creature(100, 110, 255);                           // 120 up: beyond the radius, ends the walk
    CGameSprite& below = Creature(60, 230, 255);
    Creature(300, 205, 255);                           // in the band, too far to the side
    CGameSprite& behind = Creature(185, 200, 255);     // behind the wall at cell (10, 16)
    Creature(100, 290, 255);                           // 120 down
    CGameArea& area = *m_area;
    std::vector<int32_t> ids;
    area.GetObjectsInRangeSorted(source.m_posLayerNode, source.m_pos, EA(255), 100, Sight(), ids, false, false);
    EXPECT_EQ(ids, (std::vector<int32_t>{above.m_id, higher.m_id, behind.m_id, below.m_id}))
        << "the node's own object left out, the ones before it first";
    ids.clear();
    area.GetObjectsInRangeSorted(source.m_posLayerNode, source.m_pos, EA(255), 100, Sight(), ids, true, false);
    EXPECT_EQ(ids, (std::vector<int32_t>{above.m_id, higher.m_id, below.m_id})) << "in sight";
    // Radius 0: only what stands exactly at the centre.
    ids.clear();
    // The start node and the centre are separate arguments: the walk starts at one creature and
    // measures from the place of another, which is then found at distance 0.
    area.GetObjectsInRangeSorted(above.m_posLayerNode, higher.m_pos, EA(255), 0, Sight(), ids, false, false);
    EXPECT_EQ(ids, (std::vector<int32_t>{higher.m_id}));
    ids.clear();
    // Without a node there is nowhere to walk from, so even a radius that covers all the creatures
    // gives an empty list.
    area.GetObjectsInRangeSorted(nullptr, source.m_pos, EA(255), 1000, Sight(), ids, false, false);
    EXPECT_TRUE(ids.empty());
}
