// The path search: requests, the queue service, the search's budgets, heap and costs, and the
// smoothing of its paths, over maps made with the bitmap writer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/settings/options_store.h"
#include "game/object_id_table.h"
#include "world/path_fixture.h"
#include "world/objects/game_door.h"
#include "world/paths/path_search.h"
#include "world/paths/path_search_request.h"

namespace {

using test::PathMapTest;

CPosition Px(int column, int row) { return CPosition{column * 16 + 8, row * 12 + 6}; }
CPosition CellOf(uint32_t index) { return CPosition{CPathGrid::CellColumn(int32_t(index)), CPathGrid::CellRow(int32_t(index))}; }

class PathSearchTest : public PathMapTest {
protected:
    CGameArea* Map(const std::vector<std::string>& rows) {
        InstallMap("TESTSR", rows);
        Start();
        CGameArea* area = MapArea(0, "TESTSR");
        SizeSightMap(*area, true);
        return area;
    }
    // A request of the searcher toward the points (cells) and objects, with the walking table.
    std::unique_ptr<CPathSearchRequest> Request(CGameSprite* searcher, std::vector<CPosition> cells,
                                                std::vector<int32_t> ids = {}) {
        auto r = std::make_unique<CPathSearchRequest>();
        r->m_idSearcher = searcher->m_id;
        r->m_pSearchMap = &searcher->m_pArea->m_cSearchMap;
        r->m_nAllegiance = searcher->m_objectSpecifier.m_EA;
        std::memcpy(r->m_terrainTable, CPathGrid::kWalkTable, 16);
        for (CPosition& c : cells) c = Px(c.x, c.y);
        EXPECT_TRUE(r->SetTargetPoints(cells));
        EXPECT_TRUE(r->SetTargetIds(ids));
        return r;
    }
    // Queues the requests in order and serves them.
    void Serve(std::initializer_list<CPathSearchRequest*> requests) {
        for (CPathSearchRequest* r : requests) Game().QueuePathSearchRequest(r);
        RunPathSearchRequests();
    }
    static std::vector<CPosition> Path(const CPathSearchRequest& r) {
        std::vector<CPosition> cells;
        for (int32_t i = 0; i < r.m_nPathLength; ++i) cells.push_back(CellOf(r.m_pPath[i]));
        return cells;
    }
    // A door at the cell, used from the two access cells (both its own cell unless given).
    CGameDoor* Door(CGameArea* area, int column, int row, CPosition access1 = {-1, -1},
                    CPosition access2 = {-1, -1}) {
        auto* door = new CGameDoor();
        int32_t id = -1;
        EXPECT_EQ(GetObjectIdTable().Add(id, door), CObjectIdTable::kDone);
        EXPECT_TRUE(door->AddToArea(area, Px(column, row), 0, 0));
        door->m_ptAccess1 = access1.x < 0 ? door->m_pos : Px(access1.x, access1.y);
        door->m_ptAccess2 = access2.x < 0 ? door->m_pos : Px(access2.x, access2.y);
        return door;
    }
};

#define EXPECT_CELL(cell, cx, cy) EXPECT_TRUE((cell).EqualsXY(cx, cy)) << (cell).x << "," << (cell).y

TEST_F(PathSearchTest, RequestDefaultsAndCopies) {
    CPathSearchRequest::SBudgets saved = CPathSearchRequest::s_defaults;
    CPathSearchRequest::s_defaults = CPathSearchRequest::SBudgets{};
    {
        CPathSearchRequest r;
        EXPECT_EQ(r.m_nState, 0);
        EXPECT_EQ(r.m_nAllegiance, 2);
        EXPECT_EQ(r.m_bHasFootprint, 1);
        EXPECT_EQ(r.m_bPriceFriendlyFootprints, 1);
        EXPECT_EQ(r.m_idSearcher, -1);
        EXPECT_CELL(r.m_startCell, -1, -1);
        for (uint8_t v : r.m_terrainTable) EXPECT_EQ(v, 255);
        // Before any path-search object.
        EXPECT_EQ(r.m_nNodeLimit, 500);
        EXPECT_EQ(r.m_nNodeLimitExtended, 2000);
        EXPECT_EQ(r.m_nNodeLimitSecondary, 200);
        EXPECT_EQ(r.m_nNodeLimitSecondaryExtended, 1000);
    }
    CPathSearchRequest::s_defaults = saved;

    CPathSearchRequest source;
    source.m_nState = 3;
    source.m_nDelay = 9;
    source.m_bRepath = 1;
    source.m_bSecondary = 1;
    source.m_startCell = CPosition{4, 5};
    source.m_nAllegiance = 200;
    source.m_bHasFootprint = 0;
    source.m_bSmooth = 1;
    source.m_bFirstPointOnly = 1;
    source.m_idSearcher = 77;
    source.m_terrainTable[3] = 9;
    source.m_nNodeLimit = 11;
    source.m_nNodeLimitExtended = 12;
    source.m_nNodeLimitSecondary = 13;
    source.m_nNodeLimitSecondaryExtended = 14;
    source.m_bPriceFriendlyFootprints = 0;
    source.m_nResult = 1;
    source.m_nPathLength = 1;
    source.m_pPath = std::make_unique<uint32_t[]>(1);
    const int32_t ids[] = {5, 6};
    const CPosition points[] = {{1, 2}, {3, 4}, {5, 6}};
    source.SetCompanionIds(ids);
    source.SetTargetIds(std::span<const int32_t>(ids, 1));
    source.SetTargetPoints(points);
    std::unique_ptr<CPathSearchRequest> copy = CPathSearchRequest::CopyFrom(source);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->m_nState, 0);
    EXPECT_EQ(copy->m_nDelay, 0);
    EXPECT_EQ(copy->m_bRepath, 0);
    EXPECT_EQ(copy->m_bSecondary, 0);
    EXPECT_CELL(copy->m_startCell, -1, -1);
    EXPECT_EQ(copy->m_nResult, 0);
    EXPECT_EQ(copy->m_nPathLength, 0);
    EXPECT_FALSE(copy->m_pPath);
    EXPECT_EQ(copy->m_nAllegiance, 200);
    EXPECT_EQ(copy->m_bHasFootprint, 0);
    EXPECT_EQ(copy->m_bSmooth, 1);
    EXPECT_EQ(copy->m_bFirstPointOnly, 1);
    EXPECT_EQ(copy->m_idSearcher, 77);
    EXPECT_EQ(copy->m_terrainTable[3], 9);
    EXPECT_EQ(copy->m_nNodeLimit, 11);
    EXPECT_EQ(copy->m_nNodeLimitExtended, 12);
    EXPECT_EQ(copy->m_nNodeLimitSecondary, 13);
    EXPECT_EQ(copy->m_nNodeLimitSecondaryExtended, 14);
    EXPECT_EQ(copy->m_bPriceFriendlyFootprints, 0);
    ASSERT_EQ(copy->m_nCompanionCount, 2);
    EXPECT_EQ(copy->m_pCompanionIds[1], 6);
    ASSERT_EQ(copy->m_nTargetIdCount, 1);
    ASSERT_EQ(copy->m_nTargetPointCount, 3);
    EXPECT_CELL(copy->m_pTargetPoints[2], 5, 6);
    // The copy owns arrays of its own.
    EXPECT_NE(copy->m_pTargetPoints.get(), source.m_pTargetPoints.get());
}

TEST_F(PathSearchTest, TheNodeOptionIsReadOnceAndSetsTheDefaultBudgets) {
    Start();
    const CPathSearchRequest::SBudgets saved = CPathSearchRequest::s_defaults;
    const int32_t savedNodes = g_nPathSearchNodes;
    std::vector<void*> table(CPathSearch::kMaxNodes);
    struct Case {
        const char* option;
        int32_t nodes;
    };
    const Case cases[] = {{nullptr, 32000}, {"1999", 32000}, {"2000", 2000}, {"400000", 400000}, {"400001", 32000}};
    for (const Case& c : cases) {
        if (c.option) SetOption("Program Options", "Path Search Nodes", c.option);
        CPathSearch::s_bNodeOptionRead = false;
        { CPathSearch first(table.data()); }
        EXPECT_EQ(g_nPathSearchNodes, c.nodes) << (c.option ? c.option : "none");
        const CPathSearchRequest r;
        EXPECT_EQ(r.m_nNodeLimit, c.nodes / 2);
        EXPECT_EQ(r.m_nNodeLimitExtended, c.nodes);
        EXPECT_EQ(r.m_nNodeLimitSecondary, c.nodes / 10);
        EXPECT_EQ(r.m_nNodeLimitSecondaryExtended, c.nodes / 2);
    }
    // Later objects do not read it again.
    SetOption("Program Options", "Path Search Nodes", "6000");
    { CPathSearch later(table.data()); }
    EXPECT_EQ(g_nPathSearchNodes, 32000);
    g_nPathSearchNodes = savedNodes;
    CPathSearchRequest::s_defaults = saved;
}

TEST_F(PathSearchTest, TheSharedNodePoolGrowsToTheExtendedBudgetOnceAndGoesWithTheLastObject) {
    CGameArea* area = Map(Open(40, 40));
    CGameSprite* walker = Walker(area, 1, 1, 1);
    EXPECT_EQ(CPathSearch::GetPoolCapacity(), std::min(g_nPathSearchNodes / 2, 102400));
    std::vector<void*> table(CPathSearch::kMaxNodes);
    auto second = std::make_unique<CPathSearch>(table.data());
    for (int i = 0; i < 3; ++i) {
        std::unique_ptr<CPathSearchRequest> r = Request(walker, {{38, 38}});
        r->m_nNodeLimit = 100;
        r->m_nNodeLimitExtended = 24000;
        Serve({r.get()});
        EXPECT_EQ(r->m_nResult, 1);
        EXPECT_EQ(CPathSearch::GetPoolCapacity(), std::max(24000, std::min(g_nPathSearchNodes / 2, 102400)));
    }
    // A budget beyond the node table is held to it.
    std::unique_ptr<CPathSearchRequest> big = Request(walker, {{38, 38}});
    big->m_nNodeLimitExtended = 500000;
    Serve({big.get()});
    EXPECT_EQ(CPathSearch::GetPoolCapacity(), 102400);
    m_app.reset();
    EXPECT_EQ(CPathSearch::GetPoolCapacity(), 102400);
    second.reset();
    EXPECT_EQ(CPathSearch::GetPoolCapacity(), 0);
}

TEST_F(PathSearchTest, EstimatesCountFiveTimesSevenADiagonalAndFiveAStraightStep) {
    const int32_t at = CPathGrid::CellIndex(10, 10);
    struct Case {
        std::vector<CPosition> targets;
        int32_t estimate;
    };
    const Case cases[] = {
        {{{10, 10}}, 0},
        {{{13, 11}}, 5 * (7 + 5 * 2)},
        {{{10, 0}}, 5 * 50},
        {{{0, 0}, {12, 12}, {-1, -1}}, 5 * 14},
        {{{-1, -1}}, 2147483645},
        {{}, 2147483645},
    };
    for (const Case& c : cases) {
        std::vector<int32_t> indices;
        for (const CPosition& t : c.targets) indices.push_back(t.x < 0 ? -1 : CPathGrid::CellIndex(t.x, t.y));
        EXPECT_EQ(CPathSearch::EstimateCost(at, indices.data(), int32_t(indices.size())), c.estimate);
    }
    EXPECT_EQ(CPathSearch::EstimateCost(at, nullptr, -3), 2147483645);
    // Rows are counted from the bottom: row 319 comes first.
    EXPECT_EQ(CPathGrid::CellIndex(0, 319), 0);
    EXPECT_EQ(CPathGrid::CellIndex(5, 0), 5 + 319 * 320);
    EXPECT_EQ(CPathGrid::CellRow(CPathGrid::CellIndex(7, 33)), 33);
}

TEST_F(PathSearchTest, TheOpenHeapBreaksTiesByDepthOnPushAndByTheFirstChildOnPop) {
    std::vector<void*> table(CPathSearch::kMaxNodes);
    CPathSearch engine(table.data());
    ASSERT_TRUE(engine.ReservePool(8));
    struct Case {
        const char* name;
        std::vector<std::pair<int32_t, int32_t>> pushed;  // (f, g) in push order
        std::vector<int> popped;                          // indices into pushed
    };
    const Case cases[] = {
        {"by f", {{30, 0}, {20, 0}, {10, 0}, {25, 0}, {5, 0}}, {4, 2, 1, 3, 0}},
        // Equal f: the later node with no smaller g rises above its parent.
        {"equal f on push", {{10, 2}, {10, 5}, {10, 5}}, {2, 1, 0}},
        // The last node sinks to the first of two equal children, whatever their g.
        {"equal children on pop", {{5, 0}, {7, 1}, {7, 2}, {9, 0}}, {0, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        std::vector<CPathSearchNode> nodes(c.pushed.size());
        for (size_t i = 0; i < nodes.size(); ++i) {
            nodes[i].m_f = c.pushed[i].first;
            nodes[i].m_g = c.pushed[i].second;
            engine.PushOpen(&nodes[i]);
            EXPECT_EQ(nodes[i].m_bOpen, 1);
        }
        std::vector<int> order;
        while (engine.GetOpenCount() > 0) order.push_back(int(engine.PopOpen() - nodes.data()));
        EXPECT_EQ(order, c.popped) << c.name;
    }
}

TEST_F(PathSearchTest, SearchCellCostsWithFriendlyFootprints) {
    CGameArea* area = Map(Open(10, 10));
    CPathGrid& map = area->m_cSearchMap;
    struct Case {
        const char* name;
        int softCount;
        uint8_t personalSpace;
        bool pricing;
        uint8_t cost;
    };
    const Case cases[] = {
        {"free", 0, 3, true, 5},
        {"one friendly footprint", 1, 3, true, 55},
        {"five: 255 and more cost 254", 5, 3, true, 254},
        {"not priced: table[8]", 1, 3, false, 255},
        // Personal space 4 meets the footprint at (5, 4) with its 3 x 3 clearance too.
        {"two cells of the clearance", 1, 4, true, 105},
        {"personal space 0 sees no flags", 3, 0, false, 5},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> flags(100, 0);
        flags[4 * 10 + 4] = uint8_t(c.softCount << 1);
        flags[4 * 10 + 5] = uint8_t(c.personalSpace == 4 ? c.softCount << 1 : 0);
        map.BeginSearch(flags.data(), CPathGrid::kWalkTable, 2, c.personalSpace);
        EXPECT_EQ(map.GetSearchCellCost(4, 4, c.pricing), c.cost) << c.name;
        map.EndSearch();
    }
    // The copy is what counts, and the clearance's solid, barrier and hard blockers answer the
    // table.
    std::vector<uint8_t> flags(100, 0);
    uint8_t table[16];
    std::memcpy(table, CPathGrid::kWalkTable, 16);
    table[0] = 30;
    table[8] = 40;
    *map.GetFlags(CPosition{4, 4}) = 0x80;
    map.BeginSearch(flags.data(), table, 2, 4);
    EXPECT_EQ(map.GetSearchCellCost(4, 4, true), 5);
    flags[3 * 10 + 3] = 0x01;
    EXPECT_EQ(map.GetSearchCellCost(4, 4, true), 40);
    flags[3 * 10 + 3] = 0x80;
    EXPECT_EQ(map.GetSearchCellCost(4, 4, true), 30);
    map.EndSearch();
}

TEST_F(PathSearchTest, RequestsThroughTheQueueService) {
    // A room with a wall along column 12 (open at row 1) and a thick wall block at the right.
    std::vector<std::string> rows = Open(40, 20);
    for (int y = 2; y < 20; ++y) rows[size_t(y)][12] = '#';
    for (int y = 0; y < 20; ++y)
        for (int x = 25; x < 38; ++x) rows[size_t(y)][size_t(x)] = '#';
    CGameArea* area = Map(rows);

    struct Case {
        const char* name;
        std::vector<CPosition> points;
        uint8_t state;
        int16_t result;
        CPosition last;
    };
    const Case cases[] = {
        {"a point target is reached", {{5, 15}}, 3, 1, {5, 15}},
        {"a target in a wall is pulled toward the start", {{27, 5}}, 3, 1, {24, 5}},
        {"too deep in the wall: dropped, no target", {{36, 5}}, 2, 0, {-1, -1}},
        {"(-1, -1) is no point; the next one counts", {{-1, -1}, {30, 5}}, 3, 1, {24, 5}},
        {"the start cell is no point target", {{2, 5}}, 2, 0, {-1, -1}},
    };
    for (const Case& c : cases) {
        CGameSprite* walker = Walker(area, 2, 5, 1);
        std::vector<CPosition> cells = c.points;
        std::unique_ptr<CPathSearchRequest> r = Request(walker, cells);
        // (-1, -1) is given in pixels.
        for (int i = 0; i < r->m_nTargetPointCount; ++i)
            if (c.points[size_t(i)].x < 0) r->m_pTargetPoints[i] = CPosition{-1, -1};
        Serve({r.get()});
        EXPECT_EQ(r->m_nState, c.state) << c.name;
        EXPECT_EQ(r->m_nResult, c.result) << c.name;
        if (c.state == 3) {
            ASSERT_GT(r->m_nPathLength, 0) << c.name;
            EXPECT_CELL(Path(*r).front(), 2, 5);
            EXPECT_CELL(Path(*r).back(), c.last.x, c.last.y);
        }
        walker->ClearSearchMapFootprint(1);
        walker->RemoveFromArea();
    }
}

// The table a search leaves behind is emptied for the next one: a search served again after a
// long search elsewhere finds the path it found first, when the table was empty.
TEST_F(PathSearchTest, ASearchAfterAnotherFindsThePathItFoundFirst) {
    std::vector<std::string> rows = Open(40, 20);
    for (int y = 0; y < 17; ++y) rows[size_t(y)][20] = '#';
    for (int x = 5; x < 30; ++x) rows[8][size_t(x)] = '#';
    CGameArea* area = Map(rows);
    CGameSprite* east = Walker(area, 35, 3, 1);
    CGameSprite* west = Walker(area, 2, 2, 1);
    std::unique_ptr<CPathSearchRequest> first = Request(east, {{3, 15}});
    Serve({first.get()});
    ASSERT_EQ(first->m_nResult, 1);
    std::unique_ptr<CPathSearchRequest> other = Request(west, {{38, 18}});
    Serve({other.get()});
    ASSERT_EQ(other->m_nResult, 1);
    std::unique_ptr<CPathSearchRequest> again = Request(east, {{3, 15}});
    Serve({again.get()});
    EXPECT_EQ(again->m_nResult, 1);
    const auto cells = [](const CPathSearchRequest& r) {
        return std::vector<uint32_t>(r.m_pPath.get(), r.m_pPath.get() + r.m_nPathLength);
    };
    EXPECT_GT(first->m_nPathLength, 30);
    EXPECT_EQ(cells(*again), cells(*first));
}

TEST_F(PathSearchTest, TargetObjectsCompanionsAndTheSearcher) {
    CGameArea* area = Map(Open(30, 10));
    CGameArea* other = MapArea(1, "TESTSR");
    CGameSprite* walker = Walker(area, 2, 5, 3, 1);

    // A request whose start is its target: one cell, reached.
    CGameDoor* door = Door(area, 2, 5);
    std::unique_ptr<CPathSearchRequest> onIt = Request(walker, {}, {door->m_id});
    Serve({onIt.get()});
    EXPECT_EQ(onIt->m_nState, 3);
    EXPECT_EQ(onIt->m_nResult, 1);
    ASSERT_EQ(onIt->m_nPathLength, 1);
    EXPECT_CELL(Path(*onIt)[0], 2, 5);

    // A creature target is reached where it stands, its own footprint not in the way; targets
    // gone or in another area become -1.
    CGameSprite* friendly = Walker(area, 20, 5, 3, 1);
    CGameSprite* elsewhere = Walker(other, 8, 5, 3, 1);
    std::unique_ptr<CPathSearchRequest> toFriend = Request(walker, {}, {12345, elsewhere->m_id, friendly->m_id});
    Serve({toFriend.get()});
    EXPECT_EQ(toFriend->m_nResult, 1);
    EXPECT_CELL(Path(*toFriend).back(), 20, 5);
    EXPECT_EQ(toFriend->m_pTargetIds[0], -1);
    EXPECT_EQ(toFriend->m_pTargetIds[1], -1);
    EXPECT_EQ(toFriend->m_pTargetIds[2], friendly->m_id);
    // Only invalid targets: nothing to search.
    std::unique_ptr<CPathSearchRequest> none = Request(walker, {}, {elsewhere->m_id});
    Serve({none.get()});
    EXPECT_EQ(none->m_nState, 2);

    // A wall of standing creatures across the corridor at column 10 stops the walker; walking
    // companions' footprints are discounted, standing ones' are not.
    std::vector<CGameSprite*> line;
    for (int row = 0; row < 10; ++row) line.push_back(Walker(area, 10, row, 1, 1));
    std::unique_ptr<CPathSearchRequest> blocked = Request(walker, {{15, 5}});
    Serve({blocked.get()});
    EXPECT_EQ(blocked->m_nResult, 0);
    std::vector<int32_t> companions;
    for (CGameSprite* c : line) companions.push_back(c->m_id);
    std::unique_ptr<CPathSearchRequest> standing = Request(walker, {{15, 5}});
    standing->SetCompanionIds(companions);
    Serve({standing.get()});
    EXPECT_EQ(standing->m_nResult, 0);
    line[4]->m_sequence = 10;
    std::unique_ptr<CPathSearchRequest> through = Request(walker, {{15, 5}});
    through->SetCompanionIds(companions);
    Serve({through.get()});
    EXPECT_EQ(through->m_nResult, 1);
    // A re-path request takes no companions.
    std::unique_ptr<CPathSearchRequest> repath = Request(walker, {{15, 5}});
    repath->SetCompanionIds(companions);
    repath->m_bRepath = 1;
    Serve({repath.get()});
    EXPECT_EQ(repath->m_nResult, 0);

    // The searcher gone, outside any area or asking about another area's map: failed.
    std::unique_ptr<CPathSearchRequest> gone = Request(walker, {{5, 5}});
    gone->m_idSearcher = 12345;
    std::unique_ptr<CPathSearchRequest> wrongMap = Request(walker, {{5, 5}});
    wrongMap->m_pSearchMap = &other->m_cSearchMap;
    Serve({gone.get(), wrongMap.get()});
    EXPECT_EQ(gone->m_nState, 5);
    EXPECT_EQ(wrongMap->m_nState, 5);
}

TEST_F(PathSearchTest, ADoorIsReachedAtItsAccessPointNearerTheSearcher) {
    // A wall across the area at row 10 with the door in it: each side reaches only its own
    // access point. Access point 1 lies north, 2 south.
    std::vector<std::string> rows = Open(30, 21);
    rows[10] = std::string(30, '#');
    CGameArea* area = Map(rows);
    CGameDoor* door = Door(area, 15, 10, {15, 7}, {15, 13});
    struct Case {
        const char* name;
        CPosition searcher;
        bool footprint;
        CPosition end;
        uint8_t ea = 2;
    };
    const Case cases[] = {
        {"north, footprint marked", {5, 3}, true, {15, 7}},
        {"north, footprint lifted", {5, 3}, false, {15, 7}},
        {"south, footprint marked", {25, 17}, true, {15, 13}},
        {"south, footprint lifted", {25, 17}, false, {15, 13}},
        {"an enemy, who marks none", {25, 17}, false, {15, 13}, 255},
    };
    for (const Case& c : cases) {
        // Personal space 3 on the hard counter: a footprint left in the search copy, or one taken
        // away that is not there (the counters wrap to 7), would ring the start.
        CGameSprite* walker = Walker(area, c.searcher.x, c.searcher.y, 3, 1, c.ea);
        if (!c.footprint) walker->ClearSearchMapFootprint(3);
        std::unique_ptr<CPathSearchRequest> r = Request(walker, {}, {door->m_id});
        Serve({r.get()});
        EXPECT_EQ(r->m_nState, 3) << c.name;
        EXPECT_EQ(r->m_nResult, 1) << c.name;
        EXPECT_GT(r->m_nPathLength, 1) << c.name;
        if (r->m_nPathLength > 1) {
            EXPECT_CELL(Path(*r).front(), c.searcher.x, c.searcher.y) << c.name;
            EXPECT_CELL(Path(*r).back(), c.end.x, c.end.y) << c.name;
        }
        // The live map keeps what the walker had.
        EXPECT_EQ(Flags(area, c.searcher.x, c.searcher.y) & CPathGrid::kHardCounter, c.footprint ? 0x10 : 0) << c.name;
        walker->ClearSearchMapFootprint(3);
        walker->RemoveFromArea();
    }
}

TEST_F(PathSearchTest, FootprintsOnTheWayByAllegianceAndPricing) {
    // A corridor one cell high with a friendly walking creature in the middle.
    std::vector<std::string> rows(3, std::string(20, '#'));
    rows[1] = std::string(20, '.');
    CGameArea* area = Map(rows);
    Walker(area, 10, 1, 1, 0);
    struct Case {
        uint8_t ea;
        int32_t pricing;
        int16_t result;
    };
    for (const Case& c : {Case{2, 1, 1}, Case{30, 1, 1}, Case{31, 1, 0}, Case{2, 0, 0}}) {
        CGameSprite* walker = Walker(area, 1, 1, 1, 1, c.ea);
        std::unique_ptr<CPathSearchRequest> r = Request(walker, {{18, 1}});
        r->m_nAllegiance = 128;
        r->m_bPriceFriendlyFootprints = c.pricing;
        Serve({r.get()});
        EXPECT_EQ(r->m_nResult, c.result) << int(c.ea) << " " << c.pricing;
        walker->ClearSearchMapFootprint(1);
        walker->RemoveFromArea();
    }
}

TEST_F(PathSearchTest, APartyMemberKeepsToExploredGround) {
    CGameArea* area = Map(Open(40, 10));
    // Explored: visibility columns 0..9, search-map columns 0..19.
    for (int row = 0; row < area->m_cSightMap.m_nHeight; ++row)
        for (int column = 0; column < area->m_cSightMap.m_nWidth; ++column)
            area->m_cSightMap.m_pCells[size_t(row * area->m_cSightMap.m_nWidth + column)] = column < 10 ? 0x8000 : 0;
    CGameSprite* member = Walker(area, 2, 5, 1);
    std::unique_ptr<CPathSearchRequest> r = Request(member, {{19, 5}, {35, 5}});
    r->m_nAllegiance = 2;
    r->m_bFirstPointOnly = 1;
    Serve({r.get()});
    // The first point alone counts; the second (unexplored) would not be reached anyway.
    EXPECT_EQ(r->m_nResult, 1);
    std::unique_ptr<CPathSearchRequest> far = Request(member, {{35, 5}});
    far->m_nAllegiance = 2;
    Serve({far.get()});
    // The target's own cell is unexplored: pulled toward the start up to 10 cells, none explored.
    EXPECT_EQ(far->m_nState, 2);
    std::unique_ptr<CPathSearchRequest> near = Request(member, {{28, 5}});
    near->m_nAllegiance = 2;
    Serve({near.get()});
    EXPECT_EQ(near->m_nResult, 1);
    EXPECT_CELL(Path(*near).back(), 19, 5);
    // Allegiance above 15 is not held to explored ground.
    std::unique_ptr<CPathSearchRequest> stranger = Request(member, {{35, 5}});
    stranger->m_nAllegiance = 16;
    Serve({stranger.get()});
    EXPECT_EQ(stranger->m_nResult, 1);
    // A target object is not pulled: the path ends at the explored cell nearest to it.
    std::unique_ptr<CPathSearchRequest> door = Request(member, {});
    door->m_nAllegiance = 2;
    door->SetTargetIds(std::vector<int32_t>{Door(area, 35, 5)->m_id});
    Serve({door.get()});
    EXPECT_EQ(door->m_nResult, 0);
    EXPECT_CELL(Path(*door).back(), 19, 5);
}

TEST_F(PathSearchTest, OnlyTheLastQueuedRequestReachesTheExtendedBudget) {
    CGameArea* area = Map(Open(40, 40));
    CGameSprite* walker = Walker(area, 1, 1, 1);
    auto make = [&] {
        std::unique_ptr<CPathSearchRequest> r = Request(walker, {{35, 35}});
        r->m_nNodeLimit = 50;
        r->m_nNodeLimitExtended = 5000;
        return r;
    };
    std::unique_ptr<CPathSearchRequest> first = make(), second = make(), alone = make();
    Serve({first.get(), second.get()});
    EXPECT_EQ(first->m_nResult, 0);
    EXPECT_EQ(second->m_nResult, 1);
    EXPECT_EQ(Game().m_bPathSearchEnabled, 1);
    Serve({alone.get()});
    EXPECT_EQ(alone->m_nResult, 1);
    // A secondary request after the main queue keeps the flag the last main request set, and
    // starts at its own start cell with the secondary budgets.
    std::unique_ptr<CPathSearchRequest> main = make(), secondary = make();
    secondary->m_bSecondary = 1;
    secondary->m_startCell = CPosition{30, 30};
    secondary->m_nNodeLimitSecondary = 5;
    secondary->m_nNodeLimitSecondaryExtended = 6;
    Serve({secondary.get(), main.get()});
    EXPECT_EQ(main->m_nResult, 1);
    EXPECT_EQ(secondary->m_nResult, 0);
    EXPECT_CELL(Path(*secondary).front(), 30, 30);
    secondary = make();
    secondary->m_bSecondary = 1;
    secondary->m_startCell = CPosition{30, 30};
    Serve({secondary.get()});
    EXPECT_EQ(secondary->m_nResult, 1);
    // Queuing on the main queue clears the flag; the secondary queue leaves it.
    CPathSearchRequest queued;
    queued.m_bSecondary = 1;
    Game().QueuePathSearchRequest(&queued);
    EXPECT_EQ(Game().m_bPathSearchEnabled, 1);
    Game().m_lstGroupPathsB.RemoveAll();
    queued.m_bSecondary = 0;
    Game().QueuePathSearchRequest(&queued);
    EXPECT_EQ(Game().m_bPathSearchEnabled, 0);
    Game().m_lstGroupPathsA.RemoveAll();
}

TEST_F(PathSearchTest, AnAbandonedRequestIsFreedUnsearched) {
    CGameArea* area = Map(Open(10, 10));
    CGameSprite* walker = Walker(area, 1, 1, 1);
    auto* abandoned = Request(walker, {{8, 8}}).release();
    abandoned->m_nState = CPathSearchRequest::kStateAbandoned;
    Game().m_pPathSearch->m_nNodesCounted = -7;
    Serve({abandoned});
    EXPECT_TRUE(Game().m_lstGroupPathsA.IsEmpty());
    EXPECT_EQ(Game().m_pPathSearch->m_nNodesCounted, -7);
    // Left in a queue when the game goes, it is freed with the game; the leak check would tell.
    auto* left = Request(walker, {{8, 8}}).release();
    left->m_nState = CPathSearchRequest::kStateAbandoned;
    Game().QueuePathSearchRequest(left);
}

TEST_F(PathSearchTest, SmoothingKeepsEndsCornersAndCostChanges) {
    // Open ground with a band of class-2 ground that costs 6 to walk.
    std::vector<std::string> rows = Open(40, 20);
    for (int y = 0; y < 20; ++y)
        for (int x = 18; x < 22; ++x) rows[size_t(y)][size_t(x)] = '2';
    // And an L-shaped corridor.
    std::vector<std::string> corridor(12, std::string(20, '#'));
    for (int x = 1; x < 15; ++x) corridor[1][size_t(x)] = '.';
    for (int y = 1; y < 11; ++y) corridor[size_t(y)][14] = '.';
    InstallMap("CORRSR", corridor);
    CGameArea* area = Map(rows);
    CGameSprite* walker = Walker(area, 1, 1, 1);
    auto run = [&](CPosition target, bool smooth, uint8_t classTwoCost) {
        std::unique_ptr<CPathSearchRequest> r = Request(walker, {target});
        r->m_bSmooth = smooth;
        r->m_terrainTable[2] = classTwoCost;
        Serve({r.get()});
        EXPECT_EQ(r->m_nResult, 1);
        return Path(*r);
    };
    for (const uint8_t bandCost : {uint8_t(5), uint8_t(6)}) {
        const std::vector<CPosition> full = run({37, 14}, false, bandCost);
        const std::vector<CPosition> smooth = run({37, 14}, true, bandCost);
        ASSERT_GE(full.size(), 2u);
        // Smoothing only drops positions: the waypoints are the path's cells in order, ends kept.
        EXPECT_LT(smooth.size(), full.size());
        EXPECT_CELL(smooth.front(), 1, 1);
        EXPECT_CELL(smooth.back(), 37, 14);
        size_t at = 0;
        for (const CPosition& w : smooth) {
            while (at < full.size() && !full[at].EqualsXY(w.x, w.y)) ++at;
            EXPECT_LT(at, full.size()) << w.x << "," << w.y;
        }
        // Where the cost changes, both cells stay waypoints.
        auto cost = [&](const CPosition& c) { return area->m_cSearchMap.GetTerrainClass(c) == 2 ? bandCost : 5; };
        auto kept = [&](const CPosition& c) {
            return std::any_of(smooth.begin(), smooth.end(), [&](const CPosition& w) { return w.EqualsXY(c.x, c.y); });
        };
        int changes = 0;
        for (size_t i = 1; i < full.size(); ++i)
            if (cost(full[i]) != cost(full[i - 1])) {
                ++changes;
                EXPECT_TRUE(kept(full[i - 1]) && kept(full[i])) << full[i].x << "," << full[i].y;
            }
        EXPECT_EQ(changes, bandCost == 6 ? 2 : 0);
    }

    // A corridor: runs along a row, a column or a diagonal are never shortened, so its corners
    // and ends stay and nothing else goes.
    CGameArea* l = MapArea(1, "CORRSR");
    SizeSightMap(*l, true);
    CGameSprite* inCorridor = Walker(l, 1, 1, 1);
    for (const int32_t smooth : {0, 1}) {
        std::unique_ptr<CPathSearchRequest> r = Request(inCorridor, {{14, 10}});
        r->m_bSmooth = smooth;
        Serve({r.get()});
        ASSERT_EQ(r->m_nResult, 1);
        const std::vector<CPosition> path = Path(*r);
        EXPECT_EQ(path.size(), 22u) << smooth;
        EXPECT_CELL(path.front(), 1, 1);
        EXPECT_CELL(path[12], 13, 1);
        EXPECT_CELL(path[13], 14, 2);
        EXPECT_CELL(path.back(), 14, 10);
    }
}

TEST_F(PathSearchTest, ARepathMarksTheStartCornersAndIsNotSmoothed) {
    CGameArea* area = Map(Open(40, 20));
    CGameSprite* walker = Walker(area, 5, 5, 3, 1);
    auto run = [&](CPosition target, int32_t repath) {
        std::unique_ptr<CPathSearchRequest> r = Request(walker, {target});
        r->m_bRepath = repath;
        r->m_bSmooth = 1;
        Serve({r.get()});
        EXPECT_EQ(r->m_nResult, 1);
        return Path(*r);
    };
    // The corners (4, 4), (6, 4), (4, 6), (6, 6) of the searcher's box block the re-path: the
    // diagonal to (2, 2) goes round them.
    const std::vector<CPosition> around = run({2, 2}, 1);
    ASSERT_EQ(around.size(), 5u);
    EXPECT_FALSE(around[1].EqualsXY(4, 4));
    EXPECT_EQ(run({2, 2}, 0).size(), 4u);
    // Every cell of a re-path is kept; the same way asked normally is smoothed.
    const std::vector<CPosition> repath = run({36, 15}, 1);
    for (size_t i = 1; i < repath.size(); ++i)
        EXPECT_LE(std::max(std::abs(repath[i].x - repath[i - 1].x), std::abs(repath[i].y - repath[i - 1].y)), 1);
    EXPECT_LT(run({36, 15}, 0).size(), repath.size());
    // The live map keeps the searcher's own footprint.
    EXPECT_EQ(Flags(area, 4, 4), 0x10);
    EXPECT_EQ(Flags(area, 5, 5), 0x10);
}

}  // namespace
