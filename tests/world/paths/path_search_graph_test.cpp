// The path search's unsmoothed paths checked by networkx over the same grid graphs: open ground,
// a single winding corridor, rooms with blocked doorways (one room sealed) and mixed terrain.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/types/random.h"
#include "world/path_fixture.h"
#include "support/temp_dir.h"
#include "support/tool_run.h"
#include "world/paths/path_search.h"
#include "world/paths/path_search_request.h"
#include "support/test_paths.h"

namespace {

using test::PathMapTest;

constexpr uint8_t kTable[16] = {255, 5, 9, 13, 5, 5, 5, 5, 255, 5, 255, 5, 255, 255, 255, 5};

struct SMapCase {
    std::string name;
    std::vector<std::string> rows;
    bool exact = false;
    // Doorway cells closed with the solid bit, and cells any search must target (sealed away).
    std::vector<CPosition> solid;
    std::vector<CPosition> sealedTargets;
};

SMapCase OpenGround() { return {"OPENSR", std::vector<std::string>(30, std::string(40, '.')), true, {}, {}}; }

// Rows 1, 3, ... are open, joined at alternate ends.
SMapCase Corridor() {
    std::vector<std::string> rows(21, std::string(41, '#'));
    for (int y = 1; y < 21; y += 2) rows[size_t(y)].replace(1, 39, std::string(39, '.'));
    for (int y = 2; y < 20; y += 2) rows[size_t(y)][(y / 2) % 2 ? 39 : 1] = '.';
    return {"CORRSR", rows, true, {}, {}};
}

// Four by three rooms of 9 x 9 cells, a doorway in the middle of every inner wall; some doorways
// closed like doors, and all four of the room at (1, 1) so that it is sealed.
SMapCase Rooms() {
    std::vector<std::string> rows(31, std::string(41, '.'));
    for (int y = 0; y < 31; ++y)
        for (int x = 0; x < 41; ++x)
            if (x % 10 == 0 || y % 10 == 0) rows[size_t(y)][size_t(x)] = '#';
    SMapCase c{"ROOMSR", rows, false, {}, {{15, 15}, {11, 11}, {19, 19}}};
    for (int ry = 0; ry < 3; ++ry)
        for (int rx = 0; rx < 4; ++rx) {
            if (rx < 3) rows[size_t(ry * 10 + 5)][size_t(rx * 10 + 10)] = '.';
            if (ry < 2) rows[size_t(ry * 10 + 10)][size_t(rx * 10 + 5)] = '.';
        }
    c.rows = rows;
    c.solid = {{10, 15}, {20, 15}, {15, 10}, {15, 20}, {30, 5}, {25, 20}};
    return c;
}

// Classes 1, 2 and 3 (cost 5, 9, 13) with a fifth of the cells walled.
SMapCase Mixed() {
    EngineSeed(43);
    std::vector<std::string> rows(30, std::string(40, '.'));
    for (std::string& row : rows)
        for (char& cell : row) {
            const int r = EngineRand() % 10;
            cell = r < 2 ? '#' : r < 5 ? '2' : r < 7 ? '3' : '.';
        }
    return {"MIXEDSR", rows, false, {}, {}};
}

class PathSearchGraphTest : public PathMapTest {};

TEST_F(PathSearchGraphTest, UnsmoothedPathsAgreeWithNetworkx) {
    const std::vector<SMapCase> maps = {OpenGround(), Corridor(), Rooms(), Mixed()};
    for (const SMapCase& m : maps) InstallMap(m.name, m.rows);
    Start();
    test::TempDir out;
    std::ofstream report(out / "searches.txt");
    EngineSeed(7);
    int slot = 0;
    for (const SMapCase& m : maps) {
        CGameArea* area = MapArea(slot++, m.name);
        CPathGrid& grid = area->m_cSearchMap;
        grid.SetBlockingCells(m.solid, false, false);
        report << "map " << m.name << " " << InstallPath("override/" + m.name + ".bmp") << " " << (m.exact ? 1 : 0) << "\n";
        report << "table";
        for (uint8_t v : kTable) report << " " << int(v);
        report << "\nsolid";
        for (const CPosition& c : m.solid) report << " " << c.x << "," << c.y;
        report << "\n";
        // The searcher has no footprint of its own and no explored ground to keep to.
        CGameSprite* searcher = Walker(area, 0, 0, 1, 0, 128, false);
        auto passable = [&](const CPosition& c) {
            const uint8_t* flags = grid.GetFlags(c);
            return kTable[grid.GetTerrainClass(c)] != 255 && flags && (*flags & CPathGrid::kSolid) == 0;
        };
        auto randomCell = [&] {
            for (;;) {
                const CPosition c{EngineRand() % grid.m_nGridWidth, EngineRand() % grid.m_nGridHeight};
                if (passable(c)) return c;
            }
        };
        std::vector<std::pair<CPosition, CPosition>> searches;
        for (int i = 0; i < 14; ++i) searches.emplace_back(randomCell(), randomCell());
        for (const CPosition& t : m.sealedTargets) searches.emplace_back(CPosition{35, 25}, t);
        int unreachable = 0;
        for (const auto& [start, target] : searches) {
            searcher->m_pos = CPosition{start.x * 16 + 8, start.y * 12 + 6};
            auto r = std::make_unique<CPathSearchRequest>();
            r->m_idSearcher = searcher->m_id;
            r->m_pSearchMap = &grid;
            r->m_nAllegiance = 128;
            std::memcpy(r->m_terrainTable, kTable, 16);
            r->m_nNodeLimit = r->m_nNodeLimitExtended = CPathSearch::kMaxNodes;
            const CPosition point{target.x * 16 + 8, target.y * 12 + 6};
            r->SetTargetPoints(std::span<const CPosition>(&point, 1));
            Game().QueuePathSearchRequest(r.get());
            RunPathSearchRequests();
            if (start.EqualsXY(target.x, target.y)) {
                // The start is no point target.
                EXPECT_EQ(r->m_nState, CPathSearchRequest::kStateNoTarget);
                continue;
            }
            ASSERT_EQ(r->m_nState, CPathSearchRequest::kStateSearched) << m.name;
            unreachable += r->m_nResult == 0;
            report << "search " << start.x << " " << start.y << " " << target.x << " " << target.y << " " << r->m_nResult;
            for (int32_t i = 0; i < r->m_nPathLength; ++i)
                report << " " << CPathGrid::CellColumn(int32_t(r->m_pPath[i])) << "," << CPathGrid::CellRow(int32_t(r->m_pPath[i]));
            report << "\n";
        }
        if (!m.sealedTargets.empty()) {
            EXPECT_GE(unreachable, int(m.sealedTargets.size())) << m.name;
        }
    }
    report.close();
    std::string output;
    const int status =
        test::RunCommand("python3 " + test::SourcePath("/tests/world/path_search_check.py ") + test::Quote(out / "searches.txt"), output);
    EXPECT_EQ(status, 0) << output;
    EXPECT_EQ(output.rfind("ok ", 0), 0u) << output;
}

}  // namespace
