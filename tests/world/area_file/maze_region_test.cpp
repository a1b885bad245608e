/*
 * Drives CGameArea::SetUpMazeRegion with hand-made maze layouts and checks what it returns and
 * what it writes into the region record it is given. The first two tests are tables: each row
 * resets the game's one layout through FreshMaze, applies its setup function, passes a new record
 * from Region() and reads the record's text fields back. Travel regions are judged by destination
 * and entrance, proximity regions by script name, and a third test covers the calls that return
 * -1. The last test leaves regions out and asks CMazeLayout itself about exits, room numbers,
 * skipped rooms and room positions.
 */
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "game/game_fixture.h"
#include "core/types/random.h"
#include "resources/names/variable_hash.h"
#include "world/area/game_area.h"
#include "world/area_file/maze_layout.h"
#include "world/area_file/region_record.h"

namespace test {
namespace {

using MazeSetup = std::function<void(CMazeLayout&, CVelGame&)>;

constexpr uint16_t kProximity = CRegionRecord::kKindProximity;
constexpr uint16_t kTravel = CRegionRecord::kKindTravel;

// Cells are stored column by column with a fixed stride of 8, whatever the layout's own counts
// say: column 4, row 0 is index 32. There is no range check, so both arguments must stay within 0
// to 7.
CMazeLayout::SCell& CellAt(CMazeLayout& maze, int column, int row) { return maze.m_record.m_cells[column * 8 + row]; }

// A position takes two neighbouring entries, column first and then row, which is why the field
// constants step by two: kC uses entries 6 and 7.
void Place(CMazeLayout& maze, int field, int column, int row) {
    maze.m_record.m_positions[field] = column;
    maze.m_record.m_positions[field + 1] = row;
}
// The position fields of B, A, D and C.
constexpr int kB = 0, kA = 2, kD = 4, kC = 6;

// The setups capture their arguments by value, because they sit in a case table and run later,
// after FreshMaze has cleared the layout. In the rows below, bit 0x01 opens Exit3, 0x02 Exit1,
// 0x04 Exit2 and 0x08 Exit4.
MazeSetup Exits(int column, int row, uint8_t exits) {
    return [=](CMazeLayout& m, CVelGame&) { CellAt(m, column, row).m_nExits = exits; };
}
MazeSetup Trap(int column, int row, int kind) {
    return [=](CMazeLayout& m, CVelGame&) {
        CellAt(m, column, row).m_bTrap = 1;
        CellAt(m, column, row).m_nTrapKind = kind;
    };
}
MazeSetup At(int field, int column, int row) {
    return [=](CMazeLayout& m, CVelGame&) { Place(m, field, column, row); };
}
// Runs a before b, so b wins where both write the same field; nesting it combines more than two
// setups.
MazeSetup Both(MazeSetup a, MazeSetup b) {
    return [=](CMazeLayout& m, CVelGame& g) {
        a(m, g);
        b(m, g);
    };
}
const MazeSetup kNothing = [](CMazeLayout&, CVelGame&) {};

class MazeRegionTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        Start();
        m_area = NewArea(0, "AR1301");
    }
    // An active 8 x 8 layout without exits, traps or special rooms.
    CMazeLayout& FreshMaze() {
        CMazeLayout& maze = Game().m_maze;
        // Reset comes first so that nothing from the previous row survives, rooms placed with At()
        // included.
        maze.Reset();
        maze.m_record.m_nColumns = maze.m_record.m_nRows = 8;
        maze.m_record.m_bActive = 1;
        return maze;
    }
    // Destination and entrance start with recognisable texts, so a call that leaves them alone can
    // be told from one that writes them. The script field is not filled and reads back as empty.
    static CRegionRecord Region(uint16_t kind, const char* name) {
        CRegionRecord r;
        r.SetText(CRegionRecord::kNameOffset, CRegionRecord::kNameSize, name);
        r.SetField(CRegionRecord::kKindOffset, 2, kind);
        r.SetText(CRegionRecord::kDestinationOffset, 8, "ORIGIN");
        r.SetText(CRegionRecord::kEntranceOffset, CRegionRecord::kEntranceSize, "OrigEntry");
        return r;
    }
    CGameArea* m_area = nullptr;
};

// Result 1 comes with new texts or, where the expectations are null, with an untouched record;
// result 0 must leave the record untouched too. Room numbers are row * 8 + column + 1, so D at
// column 1, row 2 sends the hub's Exit1 to AR1318.
TEST_F(MazeRegionTest, TravelRegionsFollowTheFirstMatchingRowOfTheTable) {
    struct Case {
        const char* area;
        const char* exit;
        MazeSetup setup;
        int result;
        const char* destination;  // null: unchanged
        const char* entrance;
    };
    const MazeSetup threeRows = [](CMazeLayout& m, CVelGame&) { m.m_record.m_nColumns = m.m_record.m_nRows = 3; };
    const MazeSetup inactive = [](CMazeLayout& m, CVelGame&) { m.m_record.m_bActive = 0; };
    const MazeSetup inMaze = [](CMazeLayout&, CVelGame& g) { g.m_globalVariables->SetInt("EnginInMaze", 1); };
    // A at column 3, row 4 has its Exit2 one column on, room 4 * 8 + 4 + 1 = 37. B counts as two
    // rows deep: placed at row 1, its Exit3 leads to row 3, room 27, and room 19 in row 2 reaches
    // it through Exit1 when B is at row 0.
    const Case cases[] = {
        // Room 17 is column 0, row 2: the last row of three, with C elsewhere.
        {"AR1317", "Exit3", Both(threeRows, Both(Exits(0, 2, 0x01), At(kC, 2, 2))), 1, "AR13FY", "Entry1"},
        {"AR1317", "Exit3", Both(threeRows, Both(Exits(0, 2, 0x04), At(kC, 2, 2))), 0, nullptr, nullptr},
        // The inner room.
        {"AR13EN", "Exit2", kNothing, 1, nullptr, nullptr},
        {"AR13EN", "Exit1", kNothing, 1, "AR13FY", "Entry3"},
        {"AR13EN", "Exit1", At(kC, 2, 2), 1, "AR1311", "Entry3"},
        // The hub.
        {"AR13FY", "Exit1", At(kD, 1, 2), 1, "AR1318", "Entry3"},
        {"AR13FY", "Exit1", Both(inactive, At(kD, 1, 2)), 0, nullptr, nullptr},
        {"AR13FY", "Exit3", kNothing, 1, "AR13EN", "Entry1"},
        {"AR13FY", "Exit3", inMaze, 0, nullptr, nullptr},
        {"AR13FY", "Exit4", kNothing, 0, nullptr, nullptr},
        {"AR13FY", "Exit2", kNothing, 1, nullptr, nullptr},
        {"ar13fy", "Exit4", kNothing, 0, nullptr, nullptr},  // suffixes compare upper-cased
        // The side room and the start room.
        {"AR13FD", "Exit1", kNothing, 1, nullptr, nullptr},
        {"AR13FD", "Exit2", kNothing, 0, nullptr, nullptr},
        {"AR13FD", "Exit2", At(kA, 3, 4), 1, "AR1337", "Entry4"},
        {"AR13WZ", "Exit1", kNothing, 1, nullptr, nullptr},
        {"AR13WZ", "Exit3", kNothing, 0, nullptr, nullptr},
        {"AR13WZ", "Exit3", At(kB, 2, 1), 1, "AR1327", "Entry1"},
        // Room 19 is column 2, row 2: its neighbours as the special rooms.
        {"AR1319", "Exit4", Both(Exits(2, 2, 0x08), At(kA, 1, 2)), 1, "AR13FD", "Entry2"},
        {"AR1319", "Exit4", Both(Exits(2, 2, 0x08), At(kA, 0, 2)), 1, nullptr, nullptr},
        {"AR1319", "Exit4", At(kA, 1, 2), 0, nullptr, nullptr},
        {"AR1319", "Exit1", Both(Exits(2, 2, 0x02), At(kB, 2, 0)), 1, "AR13WZ", "Entry3"},
        {"AR1319", "Exit3", Both(Exits(2, 2, 0x01), At(kC, 2, 3)), 1, "AR13EN", "Entry1"},
        {"AR1319", "Exit3", Exits(2, 2, 0x01), 1, nullptr, nullptr},
        {"AR1319", "Exit2", Exits(2, 2, 0x01), 0, nullptr, nullptr},
        {"AR1319", "Exit2", Exits(2, 2, 0x04), 1, nullptr, nullptr},
        {"AR1319", "exit2", kNothing, 1, nullptr, nullptr},  // exits compare exactly
        // Names whose last two characters give no room 1-64 name no cell: no exits.
        {"AR1399", "Exit1", kNothing, 0, nullptr, nullptr},
        {"AR1300", "Exit3", kNothing, 0, nullptr, nullptr},
        {"AR13XY", "Exit2", kNothing, 0, nullptr, nullptr},
        {"AR13XY", "Other", kNothing, 1, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        CMazeLayout& maze = FreshMaze();
        // FreshMaze resets the layout but not the global variables, so the value set by the inMaze
        // row has to be cleared here before the next row.
        Game().m_globalVariables->SetInt("EnginInMaze", 0);
        c.setup(maze, Game());
        CRegionRecord region = Region(kTravel, c.exit);
        EXPECT_EQ(m_area->SetUpMazeRegion(c.area, region), c.result) << c.area << " " << c.exit;
        EXPECT_EQ(region.GetText(CRegionRecord::kDestinationOffset, 8), c.destination ? c.destination : "ORIGIN")
            << c.area << " " << c.exit;
        EXPECT_EQ(region.GetText(CRegionRecord::kEntranceOffset, CRegionRecord::kEntranceSize),
                  c.entrance ? c.entrance : "OrigEntry")
            << c.area << " " << c.exit;
    }
}

// Trap kinds 0, 1 and 2 answer to trapa, trapb and trapc. A region name that differs from the
// cell's kind, a cell without a trap and a room name without a cell give 0 and no script.
TEST_F(MazeRegionTest, ProximityTrapsTakeTheTrapScriptOfTheirCellsKind) {
    struct Case {
        const char* area;
        const char* region;
        MazeSetup setup;
        int result;
    };
    // Room 5 is column 4, row 0.
    const Case cases[] = {
        {"AR1305", "trapb", Trap(4, 0, 1), 1},  {"AR1305", "TRAPB", Trap(4, 0, 1), 1},
        {"AR1305", "trapb", Trap(4, 0, 0), 0},  {"AR1305", "trapa", Trap(4, 0, 0), 1},
        {"AR1305", "trapc", Trap(4, 0, 2), 1},  {"AR1305", "trapc", Trap(4, 0, 3), 0},
        {"AR1305", "trapb", kNothing, 0},       {"AR1305", "Pit", Trap(4, 0, 1), 0},
        {"AR13FY", "trapa", kNothing, 0},       {"AR13XY", "trapa", kNothing, 0},
        {"AR1399", "trapa", kNothing, 0},
    };
    for (const Case& c : cases) {
        c.setup(FreshMaze(), Game());
        CRegionRecord region = Region(kProximity, c.region);
        EXPECT_EQ(m_area->SetUpMazeRegion(c.area, region), c.result) << c.area << " " << c.region;
        const std::string script(region.GetText(CRegionRecord::kScriptOffset, CRegionRecord::kScriptSize));
        if (c.result == 1) {
            // A wrong length must stop the test here, because the reads of script[7] below need
            // eight characters.
            ASSERT_EQ(script.size(), 8u);
            EXPECT_EQ(script.substr(0, 7), "1300trp");
            EXPECT_GE(script[7], '1');
            EXPECT_LE(script[7], '4');
        } else {
            EXPECT_EQ(script, "");
        }
    }
    // The digit is drawn from all four.
    std::set<char> digits;
    // The fixed seed makes the 64 draws repeatable, so the check cannot fail now and then by
    // chance. With even draws a given digit would be missed about once in a hundred million runs.
    EngineSeed(1);
    for (int i = 0; i < 64; ++i) {
        Trap(4, 0, 1)(FreshMaze(), Game());
        CRegionRecord region = Region(kProximity, "trapb");
        m_area->SetUpMazeRegion("AR1305", region);
        digits.insert(region.GetText(CRegionRecord::kScriptOffset, CRegionRecord::kScriptSize).back());
    }
    EXPECT_EQ(digits, (std::set<char>{'1', '2', '3', '4'}));
}

TEST_F(MazeRegionTest, OutsideTheMazeSkippedRoomsAndOtherKindsAreLeftAlone) {
    FreshMaze();
    CRegionRecord travel = Region(kTravel, "Exit1");
    EXPECT_EQ(m_area->SetUpMazeRegion("AR0100", travel), -1);
    CRegionRecord info = Region(CRegionRecord::kKindInfo, "Exit1");
    EXPECT_EQ(m_area->SetUpMazeRegion("AR1305", info), -1);
    // Room 5 is column 4, row 0. Raising its flag makes the room count as done, so even a travel
    // region in it gets -1.
    CellAt(Game().m_maze, 4, 0).m_bSetUp = 1;
    EXPECT_EQ(m_area->SetUpMazeRegion("AR1305", travel), -1);
    EXPECT_EQ(travel.GetText(CRegionRecord::kDestinationOffset, 8), "ORIGIN");
}

TEST_F(MazeRegionTest, TheLayoutAnswersForCellsInsideItsCountsOnly) {
    CMazeLayout& maze = FreshMaze();
    maze.m_record.m_nColumns = maze.m_record.m_nRows = 6;
    CellAt(maze, 1, 1).m_nExits = 0x0F;
    // Column 6 lies inside the stored 8 x 8 grid but outside the six columns in use, so the bits
    // are really there and the zero below must come from the count check.
    CellAt(maze, 6, 0).m_nExits = 0x0F;
    EXPECT_EQ(maze.GetExits(1, 1), 0x0F);
    EXPECT_EQ(maze.GetExits(6, 0), 0);  // beyond six columns
    EXPECT_EQ(maze.GetExits(-1, 0), 0);
    EXPECT_EQ(maze.GetRoomExits("AR1310"), 0x0F);  // room 10: column 1, row 1
    // A stored record with counts beyond the grid still names no cell outside it.
    maze.m_record.m_nColumns = maze.m_record.m_nRows = 1000;
    // Each bound matters on its own: column 8 would be index 64, past the last cell, while row 8
    // of column 0 would be index 8, which belongs to column 1, row 0.
    EXPECT_EQ(maze.GetExits(8, 0), 0);
    EXPECT_EQ(maze.GetExits(0, 8), 0);
    maze.m_record.m_nColumns = maze.m_record.m_nRows = 6;

    EXPECT_EQ(CMazeLayout::RoomNumber("AR1364"), 64);
    // 65 and 00 fall outside 1 to 64, X1 and FY are not two digits, and A is too short to have two
    // last characters.
    for (const char* name : {"AR1365", "AR1300", "AR13X1", "A", "AR13FY"}) EXPECT_EQ(CMazeLayout::RoomNumber(name), 0) << name;
    EXPECT_FALSE(maze.IsRoomSkipped("AR1310"));
    maze.MarkRoomSetUp("AR1310");
    EXPECT_TRUE(maze.IsRoomSkipped("AR1310"));
    maze.MarkRoomSetUp("AR13FY");
    maze.MarkRoomSetUp("AR1399");
    EXPECT_FALSE(maze.IsRoomSkipped("AR13FY"));
    int32_t column = 0, row = 0;
    Place(maze, kC, 2, 3);
    maze.GetInnerRoom(column, row);
    EXPECT_EQ(column, 2);
    EXPECT_EQ(row, 3);
    // No side room was placed after the reset, so the column reads -1 and replaces the 2 left by
    // the inner room.
    maze.GetSideRoom(column, row);
    EXPECT_EQ(column, -1);
}

}  // namespace
}  // namespace test
