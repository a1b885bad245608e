// Doors, trigger regions, tile-group switches and the door messages over writer-made records.
#include <gtest/gtest.h>

#include <limits>

#include "core/types/byte_writer.h"
#include "messages/world/message_container.h"
#include "messages/world/message_door.h"
#include "messages/message_router.h"
#include "resources/objects/resource_types.h"
#include "resources/text/string_table.h"
#include "rules/item_instance.h"
#include "rules/shop.h"
#include "rules/store_file.h"
#include "world/scripted_fixture.h"
#include "support/temp_dir.h"
#include "screens/world/screen_world.h"
#include "writers/dialogue_writer.h"
#include "writers/item_writer.h"
#include "world/area_file/area_file.h"
#include "world/objects/area_outline.h"
#include "world/objects/game_container.h"
#include "world/objects/game_door.h"
#include "world/objects/game_floating_text.h"
#include "world/objects/game_trigger.h"
#include "world/paths/path_grid.h"
#include "world/objects/tile_group_switch.h"
#include "support/test_paths.h"

namespace test {
namespace {

// The writers return byte vectors while Install() takes a string as file contents. Building the
// string from the iterator range keeps zero bytes, which a C-string constructor would take as the
// end of the data.
std::string Bytes(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Coordinates are narrowed to the 16 bits a stored vertex holds, so a point outside 0 to 65535
// would wrap without warning. The same type carries outline points in pixels and door cells in
// search-map cells; the run that refers to an entry decides which unit applies.
std::vector<CAreaVertex> Vertices(std::initializer_list<std::pair<int, int>> points) {
    std::vector<CAreaVertex> out;
    for (auto [x, y] : points) out.push_back(CAreaVertex{uint16_t(x), uint16_t(y)});
    return out;
}

// Writes left, top, right and bottom as four consecutive 16-bit fields from the given offset.
// Right and bottom are stored as the last pixel inside the box: a stored right of 189 becomes 190
// in the built door, whose edge is exclusive.
void SetBox(CDoorRecord& r, size_t offset, int l, int t, int rr, int b) {
    r.SetField(offset, 2, uint32_t(l));
    r.SetField(offset + 2, 2, uint32_t(t));
    r.SetField(offset + 4, 2, uint32_t(rr));
    r.SetField(offset + 6, 2, uint32_t(b));
}

// A door across cells (10, 10) and (11, 10) when closed, (10, 8) when open; outlines from the
// table's first 8 entries, access points on either side.
struct DoorRecordWriter {
    // The record refers to the table by index, so the two have to be handed to a door together. A
    // test may change a field or a run between constructing the writer and building the door.
    CDoorRecord m_record;
    std::vector<CAreaVertex> m_table;

    // The order of the table entries matters, because the four Run() calls below address them by
    // position: 0 to 3, 4 to 7, 8, and 9 to 10. An entry inserted in the middle would shift the
    // runs behind it. Cells measure 16 by 12 pixels, so closed cell (10, 10) starts at pixel (160,
    // 120), within the closed outline.
    explicit DoorRecordWriter(uint32_t flags) {
        m_table = Vertices({{150, 100}, {200, 100}, {200, 130}, {150, 130},   // open outline
                            {160, 110}, {190, 110}, {190, 125}, {160, 125},   // closed outline
                            {10, 8},                                          // open cells
                            {10, 10}, {11, 10}});                             // closed cells
        m_record.SetText(CDoorRecord::kNameOffset, CDoorRecord::kNameSize, "TestDoor");
        m_record.SetText(CDoorRecord::kDoorIdOffset, 8, "DOOR01");
        m_record.SetField(CDoorRecord::kFlagsOffset, 4, flags);
        Run(CDoorRecord::kOpenOutline, 0, 4);
        Run(CDoorRecord::kClosedOutline, 4, 4);
        Run(CDoorRecord::kOpenCells, 8, 1);
        Run(CDoorRecord::kClosedCells, 9, 2);
        SetBox(m_record, CDoorRecord::kOpenBoxOffset, 150, 100, 199, 129);
        SetBox(m_record, CDoorRecord::kClosedBoxOffset, 160, 110, 189, 124);
        // The access points share x = 175 and lie at y = 90 and y = 150, above and below the
        // doorway. Their midpoint, y = 120, is the tie the nearest-point test relies on, and the
        // reach tests count their distances from these values.
        m_record.SetField(CDoorRecord::kAccess1Offset, 2, 175);
        m_record.SetField(CDoorRecord::kAccess1Offset + 2, 2, 90);
        m_record.SetField(CDoorRecord::kAccess2Offset, 2, 175);
        m_record.SetField(CDoorRecord::kAccess2Offset + 2, 2, 150);
        // The dump test looks this value up in decimal, as 4660.
        m_record.SetField(CDoorRecord::kSpeakerOffset, 4, 0x1234);
        m_record.SetText(CDoorRecord::kDialogueOffset, 8, "DOORDLG");
    }
    // Sets where a run starts in the vertex table and how many entries it has. Nothing is compared
    // with the table's size, which lets a test describe a run that reaches past its end.
    void Run(const SAreaRunField& f, uint32_t first, uint32_t count) {
        m_record.SetRunFirst(f, first);
        m_record.SetRunCount(f, count);
    }
};

class DoorTest : public ScriptedTest {
protected:
    // The engine mode is a global that several tests set to 3, so it goes back to 1 before each
    // door, region and container test. dimmInit() follows the installs; a test that installs
    // further files calls it again before using them.
    void SetUp() override {
        ScriptedTest::SetUp();
        g_nEngineMode = 1;
        // Item files for the names the tests use, so that their items keep them.
        const std::vector<uint8_t> item = WriteItemFile(SItemFile{});
        for (const char* name : {"DOORKEY", "GEMA", "GEMB", "GEMC", "MISC07"})
            Install(std::string("override/") + name + ".itm", std::string(item.begin(), item.end()));
        dimmInit();
    }
    // Builds a door from the record and the table and places it in the area at (175, 124). It
    // makes a plain CGameDoor; tests that look at recorded triggers construct a
    // CStepping<CGameDoor> themselves, since that is the type with the m_added list.
    CGameDoor& MakeDoor(const DoorRecordWriter& w) {
        return Place(std::make_unique<CGameDoor>(m_area.get(), w.m_record, w.m_table), 175, 124);
    }
    // Returns a copy of the cell's flags, so a test has to read again after every change to the
    // door. The pointer from GetFlags() is used unchecked, which limits this helper to cells that
    // are on the map.
    uint8_t Cell(int x, int y) { return *m_area->m_cSearchMap.GetFlags(CPosition{x, y}); }
    // Runs every queued message here.
    void Flush() { Router().ProcessMessages(); }
    // Enters a new creature in both the party and the portrait table, replacing whoever held the
    // slot. Slot 0 is the one the dialogue tests treat as the leader. Loops that call this on
    // every pass rely on the replacement, since RemoveObjects() took away the creature the slot
    // named before.
    CGameSprite& Member(int slot, int x, int y) {
        CGameSprite& c = Creature(x, y, 2);
        Game().m_aPartyIds[slot] = c.m_id;
        Game().m_aPortraitIds[slot] = c.m_id;
        return c;
    }
    // The inventory slot takes ownership of the new instance and drops what it held. The name
    // should be one of those installed in SetUp(), so that the item keeps it.
    static void Give(CGameSprite& creature, int slot, const char* item) {
        auto instance = std::make_unique<CItemInstance>();
        instance->ConstructFromRecord(CResourceName(item), 0, 0, 0, 0, 0);
        creature.m_inventory[slot] = std::move(instance);
    }
};

TEST(AreaOutline, CollinearMidpointsGoExceptOnTheClosingEdge) {
    struct Case {
        std::vector<CAreaVertex> in;
        size_t kept;
    };
    // In the first case (50, 0) lies on the line from (0, 0) to (100, 0) and goes, leaving 4 of 5
    // points. In the third, both steps have slope 10/10, or 1000 when scaled, so (10, 10) goes. In
    // the fourth the second step is 11/10, or 1100 against 1000, and that difference is enough to
    // keep the point.
    const Case cases[] = {
        {Vertices({{0, 0}, {50, 0}, {100, 0}, {100, 100}, {0, 100}}), 4},   // midpoint on the first edge
        {Vertices({{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 50}}), 5},   // on the closing edge: kept
        {Vertices({{0, 0}, {10, 10}, {20, 20}, {20, 40}}), 3},              // equal x 1000 slopes
        {Vertices({{0, 0}, {10, 10}, {20, 21}, {20, 40}}), 4},
    };
    for (const Case& c : cases) EXPECT_EQ(SimplifyOutline(c.in).size(), c.kept);
}

TEST(AreaOutline, RunsPastTheTableAreDroppedWithoutWrapping) {
    // With three entries, a run from 1 of length 2 ends exactly at the table's end and is
    // accepted. A run from 2 of length 2 ends at 4 and comes back empty: it is dropped whole, not
    // cut down to the one entry that exists.
    const std::vector<CAreaVertex> table = Vertices({{1, 1}, {2, 2}, {3, 3}});
    EXPECT_EQ(AreaVertexRun(table, 1, 2).size(), 2u);
    EXPECT_TRUE(AreaVertexRun(table, 2, 2).empty());
    // 0xFFFFFFFF + 2 wraps to 1 in 32 bits, which would pass a narrow test.
    EXPECT_TRUE(AreaVertexRun(table, std::numeric_limits<uint32_t>::max(), 2).empty());
}

TEST_F(DoorTest, BuildsFromItsRecordAndMarshalsItBack) {
    DoorRecordWriter w(0);
    // A 24-character linked name fills its field; the speaker bytes follow at once.
    w.m_record.SetText(CDoorRecord::kLinkedRegionOffset, 24, "ABCDEFGHIJKLMNOPQRSTUVWX");
    CGameDoor& door = MakeDoor(w);
    EXPECT_EQ(door.m_sLinkedRegion, "ABCDEFGHIJKLMNOPQRSTUVWX");
    EXPECT_EQ(door.m_nValue54, 20);
    // The stored right edge is 189, the last pixel inside; the built box has the exclusive edge
    // 190.
    EXPECT_EQ(door.m_rClosedBox.right, 190);
    // The anchor's x is the middle of the stored open box, (150 + 199) / 2 = 174 in integer
    // division, and its y is the stored bottom row, 129. Using the exclusive right edge 200 would
    // give 175, so this pins down which form of the box is used.
    EXPECT_EQ(door.m_ptOpenAnchor.x, 174);
    EXPECT_EQ(door.m_ptOpenAnchor.y, 129);
    EXPECT_EQ(door.m_tileGroup.m_nRequestedState, CTileGroupSwitch::kStateClosed);
    // Closed: the closed cells block, the open one does not.
    EXPECT_NE(Cell(10, 10) & CPathGrid::kSolid, 0);
    EXPECT_EQ(Cell(10, 8) & CPathGrid::kSolid, 0);

    CDoorRecord out;
    std::array<std::vector<CAreaVertex>, 4> runs;
    door.Marshal(out, runs);
    // The expected record starts as the input and is changed just where marshalling differs by
    // design. The first indexes become 0 because the vertices are handed back as four separate
    // runs, with no shared table to index yet; the counts stay as they were.
    CDoorRecord expected = w.m_record;
    expected.SetField(CDoorRecord::kValue54Offset, 2, 20);  // 0 is read and written as 20
    for (const SAreaRunField& f : CDoorRecord::kVertexRuns) expected.SetRunFirst(f, 0);
    EXPECT_EQ(out, expected);
    // Index 3 is the closed-cell run, the last of the record's four vertex runs.
    EXPECT_EQ(runs[3], Vertices({{10, 10}, {11, 10}}));
}

TEST_F(DoorTest, ARunPastTheVertexTableIsDropped) {
    DoorRecordWriter w(0);
    // Only the closed-cell run is spoiled. The open outline must still arrive with its four
    // points, which shows that each run is judged by itself and one bad run does not cost the door
    // the others. The first index is chosen so that adding the count wraps to 1 in 32 bits.
    w.Run(CDoorRecord::kClosedCells, 0xFFFFFFFFu, 2);
    CGameDoor& door = MakeDoor(w);
    EXPECT_TRUE(door.m_closedCells.empty());
    EXPECT_EQ(door.m_openOutline.size(), 4u);
}

TEST_F(DoorTest, OpeningSwapsCellsTilesAndPositionAndClosingSwapsBack) {
    CGameSprite& opener = Member(0, 175, 90);
    CGameDoor& door = MakeDoor(DoorRecordWriter(0));
    // SetOpen() toggles: the same call with the same arguments opens a closed door here and closes
    // it again below. On an unlocked, untrapped door the change is complete when the call returns,
    // so no Flush() is needed before the checks.
    door.SetOpen(opener.GetObjectSpecifier(), false);
    EXPECT_TRUE(door.IsOpen());
    EXPECT_EQ(door.m_pos.y, door.m_ptClosedAnchor.y);
    // The switch is only asked for the open state at this point. Its requested and applied states
    // are separate, and the tiles change when ApplyState() runs.
    EXPECT_EQ(door.m_tileGroup.m_nRequestedState, CTileGroupSwitch::kStateOpen);
    EXPECT_EQ(Cell(10, 10) & CPathGrid::kSolid, 0);
    EXPECT_NE(Cell(10, 8) & CPathGrid::kSolid, 0);
    EXPECT_NE(opener.m_bRefreshSight, 0);  // the party sees through the opened doorway
    door.SetOpen(opener.GetObjectSpecifier(), false);
    EXPECT_FALSE(door.IsOpen());
    EXPECT_NE(Cell(10, 10) & CPathGrid::kSolid, 0);
    EXPECT_EQ(Cell(10, 8) & CPathGrid::kSolid, 0);
}

TEST_F(DoorTest, LockedDoors) {
    struct Case {
        const char* key;
        bool partyCarries;
        uint32_t extraFlags;
        bool opens;
        bool keyLeft;
    };
    // A lock with no key name cannot be opened by toggling, and a named key must be carried by the
    // party. When the key works, the lock flag is cleared as well as the door opened; with
    // kFlagKeyUsedUp the key then leaves the inventory. The first two rows have keyLeft false
    // because no key was handed out.
    const Case cases[] = {
        {"", false, 0, false, false},
        {"DOORKEY", false, 0, false, false},
        {"DOORKEY", true, 0, true, true},
        {"DOORKEY", true, CGameDoor::kFlagKeyUsedUp, true, false},
    };
    for (const Case& c : cases) {
        CGameSprite& opener = Member(0, 175, 90);
        if (c.partyCarries) Give(opener, 3, "DOORKEY");
        DoorRecordWriter w(CGameDoor::kFlagLocked | c.extraFlags);
        w.m_record.SetText(CDoorRecord::kKeyOffset, 8, c.key);
        CGameDoor& door = MakeDoor(w);
        door.SetOpen(opener.GetObjectSpecifier(), false);
        // The lock, the door and the inventory are checked only after the queued messages have
        // run, since effects of the opening may travel through the router.
        Flush();
        EXPECT_EQ(door.IsOpen(), c.opens) << c.key;
        EXPECT_EQ((door.m_dwFlags & CGameDoor::kFlagLocked) == 0, c.opens) << c.key;
        EXPECT_EQ(opener.FindItemSlotByResRef(CResourceName("DOORKEY"), 0, false, false) >= 0, c.keyLeft) << c.key;
        // The next pass builds its door on the same cells and its opener on the same spot, so this
        // pass's objects have to be gone first.
        RemoveObjects();
    }
}

TEST_F(DoorTest, AFootprintInTheDoorwayKeepsItOpenUnlessFlagged) {
    for (uint32_t flags : {0u, CGameDoor::kFlagClosesOnCreatures}) {
        CGameSprite& opener = Member(0, 175, 90);
        // The door starts open, so the SetOpen() call below is an attempt to close it. The
        // footprint goes on (10, 10), one of the two cells the closed door would block; one
        // occupied cell is enough to hold the door open.
        CGameDoor& door = MakeDoor(DoorRecordWriter(CGameDoor::kFlagOpen | flags));
        ASSERT_TRUE(door.IsOpen());
        m_area->m_cSearchMap.AddFootprint(CPosition{10, 10}, 1, false);
        door.SetOpen(opener.GetObjectSpecifier(), false);
        EXPECT_EQ(door.IsOpen(), flags == 0);
        EXPECT_EQ(door.m_pDoorSound != nullptr, flags != 0);  // no sound for a close that did nothing
        // The search map belongs to the area and outlasts the loop pass, so the footprint is taken
        // off with the same arguments it was added with. Otherwise the second pass would start
        // with the cell already occupied.
        m_area->m_cSearchMap.RemoveFootprint(CPosition{10, 10}, 1, false);
        RemoveObjects();
    }
}

TEST_F(DoorTest, ATrapSpringsOnceUnlessItResets) {
    for (uint32_t flags : {0u, CGameDoor::kFlagResetTrap}) {
        CGameSprite& opener = Member(0, 175, 90);
        DoorRecordWriter w(flags);
        w.m_record.SetField(CDoorRecord::kTrappedOffset, 2, 1);
        // The stepping type is used for its m_added list of recorded triggers.
        auto& door = Place(std::make_unique<CStepping<CGameDoor>>(m_area.get(), w.m_record, w.m_table), 175, 124);
        door.SetOpen(opener.GetObjectSpecifier(), false);
        Flush();
        // Only the first recorded trigger is pinned down, which leaves room for others from the
        // same opening. The assertion on emptiness has to stop the test, because front() on an
        // empty list is undefined.
        ASSERT_FALSE(door.m_added.empty());
        EXPECT_EQ(door.m_added.front().first, CGameDoor::kTriggerTrapOpening);
        EXPECT_EQ(door.m_nTrapped, flags == 0 ? 0 : 1);
        RemoveObjects();
    }
}

TEST_F(DoorTest, UntrappedDoorsRecordOpenedAndClosed) {
    CGameSprite& opener = Member(0, 175, 90);
    // The record and the table come from two different temporary writers. That works because equal
    // flags produce equal contents, and both temporaries live until the end of the full
    // expression, after the door has been built.
    auto& door = Place(std::make_unique<CStepping<CGameDoor>>(m_area.get(), DoorRecordWriter(0).m_record,
                                                              DoorRecordWriter(0).m_table),
                       175, 124);
    door.SetOpen(opener.GetObjectSpecifier(), false);
    door.SetOpen(opener.GetObjectSpecifier(), false);
    // There is no Flush() before this check: on an untrapped door both triggers are recorded
    // directly during SetOpen(), in the order of the calls.
    ASSERT_EQ(door.m_added.size(), 2u);
    EXPECT_EQ(door.m_added[0].first, CGameDoor::kTriggerOpened);
    EXPECT_EQ(door.m_added[1].first, CGameDoor::kTriggerClosed);
}

TEST_F(DoorTest, TheLinkedRegionFollowsTheDoor) {
    CRegionRecord region;
    region.SetText(CRegionRecord::kNameOffset, CRegionRecord::kNameSize, "EXITREGION");
    region.SetField(CRegionRecord::kKindOffset, 2, CRegionRecord::kKindTravel);
    auto& trigger = Place(std::make_unique<CGameTrigger>(m_area.get(), region, std::span<const CAreaVertex>()), 300, 300, 1);
    // The door finds its region through the area's name table, so the test enters the region there
    // by hand. The name is entered in capitals while the door's record says "ExitRegion", so the
    // link must work whatever the case of the letters.
    m_area->m_cObjectNames.SetInt("EXITREGION", trigger.m_id);
    DoorRecordWriter w(CGameDoor::kFlagOpen);
    w.m_record.SetText(CDoorRecord::kLinkedRegionOffset, 24, "ExitRegion");
    CGameSprite& opener = Member(0, 175, 90);
    CGameDoor& door = MakeDoor(w);
    // The door starts open, so this call closes it. Closing sets kFlagDoorClosed on the region and
    // makes it inert; the second call opens the door and must take the flag off again.
    door.SetOpen(opener.GetObjectSpecifier(), false);
    EXPECT_NE(trigger.m_dwFlags & CGameTrigger::kFlagDoorClosed, 0u);
    EXPECT_TRUE(trigger.IsInert());
    door.SetOpen(opener.GetObjectSpecifier(), false);
    EXPECT_EQ(trigger.m_dwFlags & CGameTrigger::kFlagDoorClosed, 0u);
}

TEST_F(DoorTest, AccessPointsApplyStateAndCloseAndLock) {
    CGameDoor& door = MakeDoor(DoorRecordWriter(CGameDoor::kFlagOpen));
    // Equal distances choose the second.
    EXPECT_EQ(door.GetNearestAccessPoint(CPosition{175, 120}).y, 150);
    EXPECT_EQ(door.GetNearestAccessPoint(CPosition{175, 95}).y, 90);

    door.CloseAndLock(false);  // without 0x2000 nothing happens
    EXPECT_TRUE(door.IsOpen());
    door.m_dwFlags |= CGameDoor::kFlagLockOnLeave;
    // The same call that did nothing before now closes and locks the door, with the lock-on-leave
    // flag as the only difference. No creature is involved, yet the closed cells must block just
    // as after an ordinary closing.
    door.CloseAndLock(false);
    EXPECT_FALSE(door.IsOpen());
    EXPECT_NE(door.m_dwFlags & CGameDoor::kFlagLocked, 0u);
    EXPECT_NE(Cell(10, 10) & CPathGrid::kSolid, 0);

    // The flag word is replaced as a whole, not merged: the check for exactly 0x0009 also proves
    // that the lock-on-leave bit 0x2000 set above is gone. The search map has to follow the
    // applied state too, so cell (10, 10) is clear again.
    door.ApplyState(true, 0x0009, 1, 1);
    EXPECT_TRUE(door.IsOpen());
    EXPECT_EQ(door.m_dwFlags, 0x0009u);
    EXPECT_EQ(door.m_nTrapped, 1);
    EXPECT_EQ(Cell(10, 10) & CPathGrid::kSolid, 0);
    EXPECT_EQ(door.m_pDoorSound, nullptr);  // applied states are silent
}

TEST_F(DoorTest, IsOverByCursorStateAndKind) {
    CGameSprite& member = Member(0, 175, 90);
    Game().m_selectedGroup.InsertSorted(member.m_id);
    CGameDoor& door = MakeDoor(DoorRecordWriter(CGameDoor::kFlagLocked));
    const CPosition inside{175, 118};
    struct Case {
        int16_t state;
        int32_t kind;
        bool over;
    };
    // The door is locked and closed for the whole table and the point lies in its closed box, so
    // the answers differ only by cursor. State 0 finds the door and state 1 does not; in state 2
    // the kind decides, and kind 18 is one that passes over doors.
    const Case cases[] = {{0, 0, true}, {1, 0, false}, {2, 18, false}, {2, 12, true}, {2, 36, true}, {2, 5, true}};
    for (const Case& c : cases) {
        Game().m_nState = c.state;
        Game().m_nStateValue = c.kind;
        EXPECT_EQ(door.IsOver(inside), c.over) << c.state << " " << c.kind;
    }
    Game().m_nState = 2;
    Game().m_nStateValue = 12;
    door.m_dwFlags &= ~CGameDoor::kFlagLocked;
    EXPECT_FALSE(door.IsOver(inside));  // kinds 12 and 20 answer only a locked door
    Game().m_nState = 0;
    // The point (150, 100) is the corner of the open box, so it would count if the door were open.
    // The closed box starts at (160, 110), and a closed door answers to that one.
    EXPECT_FALSE(door.IsOver(CPosition{150, 100}));  // outside the closed box
    // The state is 0 and the point is inside the closed box, so the secret flag by itself is what
    // hides the door.
    door.m_dwFlags |= CGameDoor::kFlagSecret;
    EXPECT_FALSE(door.IsOver(inside));
}

// A press picks a door by its box of the current state, however far its position: the closed
// door stands at its closed anchor, out of the pick radius of a point inside its outline.
TEST_F(DoorTest, APressPicksTheDoorByItsBox) {
    CGameSprite& member = Member(0, 175, 60);
    Game().m_selectedGroup.InsertSorted(member.m_id);
    CGameDoor& door = MakeDoor(DoorRecordWriter(0));
    // With cells of 16 by 12 pixels this position falls in cell (10, 11), one row below the closed
    // cells (10, 10) and (11, 10).
    door.m_pos = CPosition{174, 140};  // a passable cell below the doorway
    // The press is 9 pixels across and 27 down from the door's position, about 28 in all and far
    // beyond the radius of 8. It lies within the closed box, 160 to 189 by 110 to 124, so the box
    // must be what finds the door.
    EXPECT_EQ(m_area->PickObjectNear(CPosition{165, 113}, 8), door.m_id);
    // Outside the box by more than the radius: not picked.
    EXPECT_EQ(m_area->PickObjectNear(CPosition{165, 100}, 8), -1);
}

// Only the party leader talks to a door, from the reach of the nearer access point (64 pixels,
// y weighted 4/3; in engine mode 3 twelve search-map cells); the world screen then runs the
// door's conversation with the leader on both sides.
TEST_F(DoorTest, OnlyTheLeaderNearEnoughTalksToTheDoor) {
    // The dialogue needs a state whose trigger holds, or nothing would start for reasons unrelated
    // to distance. Negating Never() gives one that passes in any game state. The resource name
    // matches the dialogue name in DoorRecordWriter's record.
    CDialogueBuilder talk;
    talk.StateTrigger("!Never()");
    talk.State(100, 0).Transition(0x8);
    Install("override/DOORDLG.dlg", Bytes(talk.Write()));
    dimmInit();
    CGameSprite& leader = Member(0, 175, 150);
    CGameSprite& other = Member(1, 175, 150);
    CGameDoor& door = MakeDoor(DoorRecordWriter(0));
    CScreenWorld& world = *m_app->GetEngineWorld();
    struct Case {
        int mode, x, y;
        bool leader;
        int32_t answer;
    };
    // Distances run from the second access point, (175, 150). At y = 199 the weighted distance is
    // 49 * 4/3, about 65.3, and is refused; at y = 197 it is 47 * 4/3, about 62.7, and passes. In
    // mode 3 twelve cells of 16 pixels pass and thirteen do not. The first row stands right on the
    // point, so only not being the leader can refuse it.
    const Case cases[] = {
        {1, 175, 150, false, CGameDoor::kDialogRefused}, {1, 175, 199, true, CGameDoor::kDialogRefused},
        {1, 175, 197, true, CGameDoor::kDialogStarted},  {3, 175 + 12 * 16, 150, true, CGameDoor::kDialogStarted},
        {3, 175 + 13 * 16, 150, true, CGameDoor::kDialogRefused},
    };
    for (const Case& c : cases) {
        g_nEngineMode = c.mode;
        // Cleared on every pass, because a conversation started by one row would otherwise make
        // the next row's talk be refused.
        world.m_bConversationShown = 0;
        CGameSprite& talker = c.leader ? leader : other;
        talker.m_pos = CPosition{c.x, c.y};
        EXPECT_EQ(door.StartDialog(talker), c.answer) << c.mode << " " << c.x << "," << c.y;
        EXPECT_EQ(world.m_bConversationShown, c.answer == CGameDoor::kDialogStarted ? 1 : 0);
    }
    // Not while a conversation is shown, and never without a dialogue.
    EXPECT_EQ(door.StartDialog(leader), CGameDoor::kDialogRefused);
    world.m_bConversationShown = 0;
    door.m_dialogue = CResourceName();
    EXPECT_EQ(door.StartDialog(leader), CGameDoor::kDialogRefused);
}

TEST_F(DoorTest, TheGroupOrderQueuesTheWalkAheadOfTheOpening) {
    CGameSprite& near = Member(0, 175, 80);
    CGameSprite& far = Member(1, 400, 400);
    CGameDoor& door = MakeDoor(DoorRecordWriter(0));
    struct Case {
        CGameSprite* selected;
        std::vector<int> queue;
    };
    // The near member stands 10 pixels from the access point at (175, 90), within reach, so the
    // opening alone is queued. The far one gets the walk first; the opening stays last in both
    // queues, which is why back() is the entry checked for the door's id.
    const Case cases[] = {{&near, {CSelectedGroup::kActionOpenDoor}},
                          {&far, {CSelectedGroup::kActionMoveToPoint, CSelectedGroup::kActionOpenDoor}}};
    for (const Case& c : cases) {
        // Both ids are taken out before one goes in, so that each pass orders exactly one
        // creature.
        for (CGameSprite* m : {&near, &far}) Game().m_selectedGroup.RemoveId(m->m_id);
        Game().m_selectedGroup.InsertSorted(c.selected->m_id);
        door.OnGroupOrder(CPosition{175, 118});
        // The order reaches the creatures' queues through messages, so the queues are looked at
        // only once these have run.
        Flush();
        EXPECT_EQ(Queue(*c.selected), c.queue);
        ASSERT_FALSE(c.selected->GetActionQueue().empty());
        EXPECT_EQ(c.selected->GetActionQueue().back().m_parameter1, door.m_id);
        c.selected->ClearActionQueue();
    }
    // The far member walks to the access point nearer to it.
    door.OnGroupOrder(CPosition{175, 118});
    Flush();
    EXPECT_EQ(far.GetActionQueue().front().m_point.y, 150);
}

// The special cursor (state 2): kind 12 forces a locked closed door, kind 36 removes a detected
// trap before it picks a lock; an order given ends the cursor state, one not given keeps it.
TEST_F(DoorTest, TheSpecialCursorForcesPicksOrDisarms) {
    CGameSprite& member = Member(0, 175, 80);
    Game().m_selectedGroup.InsertSorted(member.m_id);
    struct Case {
        uint32_t flags;
        int16_t trapped, detected;
        int32_t kind;
        std::vector<int> queue;
        int16_t stateAfter;
    };
    // Read the last three rows together: kind 36 turns to the trap only when it is both present
    // and detected, otherwise to the lock, while kind 20 gives this member no order even on a
    // locked door. An empty queue goes with the state staying at 2, so the player can aim again.
    const Case cases[] = {
        {CGameDoor::kFlagLocked, 0, 0, 12, {CSelectedGroup::kActionForceOpen}, 0},
        {CGameDoor::kFlagLocked | CGameDoor::kFlagOpen, 0, 0, 12, {}, 2},  // an open door is not forced
        {0, 0, 0, 12, {}, 2},
        {CGameDoor::kFlagLocked, 1, 1, 36, {CSelectedGroup::kActionRemoveTrap}, 0},
        {CGameDoor::kFlagLocked, 1, 0, 36, {CSelectedGroup::kActionPickLock}, 0},
        {CGameDoor::kFlagLocked, 0, 0, 20, {}, 2},
    };
    for (const Case& c : cases) {
        // Doors of earlier passes stay in the area. That does no harm, since the order is given to
        // this pass's door directly, and the check on m_parameter1 confirms that the queued action
        // names this door and not an older one.
        CGameDoor& door = MakeDoor(DoorRecordWriter(c.flags));
        door.m_nTrapped = c.trapped;
        door.m_nTrapDetected = c.detected;
        Game().m_nState = 2;
        Game().m_nStateValue = c.kind;
        door.OnGroupOrder(CPosition{175, 118});
        Flush();
        EXPECT_EQ(Queue(member), c.queue) << c.flags << " kind " << c.kind;
        // The guard is needed because back() must not be called on an empty queue, which is the
        // expected result in three of the rows.
        if (!c.queue.empty()) EXPECT_EQ(member.GetActionQueue().back().m_parameter1, door.m_id);
        EXPECT_EQ(Game().m_nState, c.stateAfter) << c.flags << " kind " << c.kind;
        member.ClearActionQueue();
    }
    Game().m_nState = 0;
}

TEST_F(DoorTest, TheOpenDoorActionReachesSixtyFourPixelsAndStopsTheOthers) {
    CGameSprite& opener = Member(0, 175, 90 - 48);   // 48 * 4/3 = 64 from access point 1
    CGameSprite& other = Member(1, 300, 300);
    CGameDoor& door = MakeDoor(DoorRecordWriter(0));
    for (CGameSprite* c : {&opener, &other}) {
        Game().m_selectedGroup.InsertSorted(c->m_id);
        c->m_bSelected = 1;
    }
    // The other member is given something to do so that the clearing of its queue can be seen when
    // the opener opens the door.
    other.AddAction(CScriptAction(CSelectedGroup::kActionFace, CPosition{1, 1}, 0, 0));
    opener.SetCurrentAction(CScriptAction(CSelectedGroup::kActionOpenDoor, door.m_id));
    // The action returns -1 both when it opens the door and, below, when the creature stands too
    // far away. The return value therefore cannot tell success from failure; the door's state has
    // to be checked.
    EXPECT_EQ(opener.OpenDoorAction(nullptr), -1);
    EXPECT_TRUE(door.IsOpen());
    EXPECT_TRUE(other.GetActionQueue().empty());

    // Closes the door directly, without the action, so that the second attempt starts from the
    // same closed state.
    door.SetOpen(opener.GetObjectSpecifier(), false);
    // From y = 41 the distance is 49 * 4/3, about 65.3, just over the limit of 64 that the first
    // attempt met exactly.
    opener.m_pos.y -= 1;  // one pixel beyond the reach
    opener.SetCurrentAction(CScriptAction(CSelectedGroup::kActionOpenDoor, door.m_id));
    EXPECT_EQ(opener.OpenDoorAction(nullptr), -1);
    EXPECT_FALSE(door.IsOpen());
}

TEST_F(DoorTest, DoorMessages) {
    CGameSprite& opener = Member(0, 175, 90);
    CGameDoor& door = MakeDoor(DoorRecordWriter(CGameDoor::kFlagOpen | 0x0100));
    door.m_nTrapped = 2;
    door.m_nTrapDetected = 1;
    // The message takes its state from the door when it is constructed: the open state, the whole
    // flag word and the trap values set above.
    CMessageDoorState state(&door, door.m_id, door.m_id);
    EXPECT_EQ(state.m_bOpen, 1);
    EXPECT_EQ(uint32_t(state.m_dwFlags), CGameDoor::kFlagOpen | 0x0100u);
    std::vector<uint8_t> payload;
    state.Marshal(payload);
    EXPECT_EQ(payload.size(), 17u);
    // A state message without a door marshals to nothing. The payload still holds the 17 bytes of
    // the first message, so this also shows that Marshal() clears the buffer and does not append
    // to it or leave it alone.
    CMessageDoorState gone(nullptr, -1, -1);
    gone.Marshal(payload);
    EXPECT_TRUE(payload.empty());

    // The first argument is the wanted state, unlike SetOpen(), which toggles. Running an open
    // request on an open door therefore has to leave it open; passing the request straight to
    // SetOpen() would close it.
    CMessageOpenDoor openAgain(1, opener.m_id, door.m_id);
    openAgain.Run();  // already open
    EXPECT_TRUE(door.IsOpen());
    // No creature has this id. Run() then leaves the door as it is, although the request asks for
    // it to be closed.
    CMessageOpenDoor noActor(0, 0x7FFF0001, door.m_id);
    noActor.Run();
    EXPECT_TRUE(door.IsOpen());
    CMessageOpenDoor close(0, opener.m_id, door.m_id);
    close.Run();
    EXPECT_FALSE(door.IsOpen());
    // The open-door request travels also when the actor is gone.
    noActor.Marshal(payload);
    EXPECT_EQ(payload.size(), 17u);
}

// A tile map with one door group whose records are crafted: cells and polygon lists that reach
// past their tables are skipped, and nothing past the data is written.
TEST_F(DoorTest, TheTileGroupSwitchNeverWritesPastItsTables) {
    CResourceTileMap map;
    // Header 32, overlay 24 at 32 (2 x 1 tiles), tile entries 20 at 56, lookup 4 at 76,
    // door 26 at 80, polygon 18 at 106, secondary header 20 at 124, the tile cells 4 at the end
    // (144), so that a run of them reaches past the data.
    std::vector<uint8_t> bytes(148, 0);
    CByteWriter w;
    w.Bytes(reinterpret_cast<const uint8_t*>("WED V1.3"), 8);
    // After the signature come the overlay and door counts, then the offsets of the overlay (32),
    // the secondary header (124), the door (80) and the door's tile cells (144). These have to
    // agree with the layout above; a new field in any block moves the blocks behind it.
    w.U32(1); w.U32(1); w.U32(32); w.U32(124); w.U32(80); w.U32(144);
    w.U16(2); w.U16(1); w.Bytes(reinterpret_cast<const uint8_t*>("TESTTS\0\0"), 8); w.U16(0); w.U16(0); w.U32(56); w.U32(76);
    // Two 10-byte entries, one for each tile of the 2 by 1 layer. Entry 0 names tile 2 as its
    // alternate and entry 1 names tile 3.
    for (int i = 0; i < 2; ++i) { w.U16(uint16_t(i)); w.U16(1); w.I16(int16_t(2 + i)); w.U8(0); w.U8(0); w.U16(0); }
    w.U16(0); w.U16(1);
    w.Bytes(reinterpret_cast<const uint8_t*>("DOOR01\0\0"), 8);
    w.U16(0); w.U16(0); w.U16(5);  // five cells, of which the data holds two
    w.U16(1); w.U16(1);            // one polygon in each list
    // The first polygon list is real and lies at 106. The second offset is close to the top of the
    // 32-bit range, so adding a polygon's 18 bytes to it in 32 bits would wrap to a small number
    // and seem to fit.
    w.U32(106); w.U32(0xFFFFFFF0u);  // the second list lies past the data
    for (int i = 0; i < 18; ++i) w.U8(0);
    w.U32(0); w.U32(106); w.U32(0); w.U32(0); w.U32(0);
    // Cell 1 exists in the 2 by 1 layer and must be switched; 500 does not and must be skipped.
    // The door claims five cells, but the data ends after these two.
    w.U16(1); w.U16(500);          // cells 1 and 500 (past the base layer)
    bytes = w.Take();
    // The blocks add up to 32 + 24 + 20 + 4 + 26 + 18 + 20 + 4 = 148. A different size would mean
    // that the offsets written above no longer point where they should.
    ASSERT_EQ(bytes.size(), 148u);
    // The map works on the vector's own buffer, so what the switch writes can be seen in the
    // vector. The vector must not be resized while the map points into it.
    map.m_pData = bytes.data();
    map.m_nSize = int(bytes.size());
    ASSERT_TRUE(map.Parse(bytes.data()));
    map.m_bParsed = true;

    CTileGroupSwitch group;
    group.Init(&map, CResourceName("DOOR01"), nullptr, CTileGroupSwitch::kStateClosed);
    ASSERT_EQ(group.m_nGroupIndex, 0);
    const std::vector<uint8_t> before = bytes;
    group.ApplyState(m_area->m_cViewport);
    EXPECT_EQ(group.m_nAppliedState, CTileGroupSwitch::kStateClosed);
    STileMapEntry cell;
    ASSERT_TRUE(map.GetTileEntryRecord(0, 1, cell));
    // Closing puts the group's cell in state 2, while cell 0, which the door does not list, keeps
    // 0.
    EXPECT_EQ(cell.m_nState, 2);
    ASSERT_TRUE(map.GetTileEntryRecord(0, 0, cell));
    EXPECT_EQ(cell.m_nState, 0);               // not in the group
    // The polygon starts at 106 and its flag byte is the ninth, at offset 8. Bit 0x02 is set for
    // the first list while the group is closed and cleared again once it is open.
    EXPECT_EQ(bytes[106 + 8] & 0x02, 0x02);    // the first list disabled while closed
    // Applying the applied state again changes nothing.
    const std::vector<uint8_t> applied = bytes;
    group.ApplyState(m_area->m_cViewport);
    EXPECT_EQ(bytes, applied);
    EXPECT_NE(bytes, before);
    // Opening takes two steps: the wanted state is requested, and ApplyState() carries it out
    // because it differs from the applied one.
    group.m_nRequestedState = CTileGroupSwitch::kStateOpen;
    group.ApplyState(m_area->m_cViewport);
    EXPECT_EQ(bytes[106 + 8] & 0x02, 0);
    // An unknown door name gives index -1. This is also how a repeated Init() replaces the group
    // found earlier.
    group.Init(&map, CResourceName("NOSUCH"), nullptr, CTileGroupSwitch::kStateOpen);
    EXPECT_EQ(group.m_nGroupIndex, -1);
    // The buffer belongs to the vector, which is declared after the map and so destroyed before
    // it. The map has to let go of the pointer here, or it would outlive the memory it points to.
    map.m_pData = nullptr;
    map.m_bParsed = false;
}

// Builds on DoorTest for its party members, message flushing and installed items, and adds regions
// whose recorded triggers can be counted.
class RegionTest : public DoorTest {
protected:
    // A proximity region with the box 100 to 200 by 100 to 160. Fields not set here are left as
    // the record's constructor made them; tests that need another kind, an activation point or a
    // dialogue overwrite them on the returned copy.
    CRegionRecord Proximity(uint32_t flags, int16_t trapped) {
        CRegionRecord r;
        r.SetText(CRegionRecord::kNameOffset, CRegionRecord::kNameSize, "Hall");
        r.SetField(CRegionRecord::kKindOffset, 2, CRegionRecord::kKindProximity);
        r.SetField(CRegionRecord::kBoxOffset, 2, 100);
        r.SetField(CRegionRecord::kBoxOffset + 2, 2, 100);
        r.SetField(CRegionRecord::kBoxOffset + 4, 2, 200);
        r.SetField(CRegionRecord::kBoxOffset + 6, 2, 160);
        r.SetField(CRegionRecord::kFlagsOffset, 4, flags);
        r.SetField(CRegionRecord::kTrappedOffset, 2, uint16_t(trapped));
        return r;
    }
    // The region stands at (150, 130), the middle of the box that Proximity() writes. It gets an
    // empty vertex table, so it has no outline.
    CStepping<CGameTrigger>& Region(const CRegionRecord& r) {
        return Place(std::make_unique<CStepping<CGameTrigger>>(m_area.get(), r, std::span<const CAreaVertex>()), 150,
                     130);
    }
    // Adds up the recorded triggers with this id; the comparison counts as 1 or 0. The list is not
    // cleared between ticks, so the result is a running total since the region was made.
    static int Count(const CStepping<CGameTrigger>& region, int16_t id) {
        int n = 0;
        for (const auto& [trigger, parameter] : region.m_added) n += trigger == id;
        return n;
    }
};

TEST_F(RegionTest, CursorThirtyIsFortyTwoAndTheReachFollowsTheEngineMode) {
    CRegionRecord r = Proximity(0, 0);
    r.SetField(CRegionRecord::kBoxOffset + 6, 2, 160);
    r.SetField(CRegionRecord::kCursorOffset, 4, 30);
    CGameTrigger region(nullptr, r, {});
    // The stored cursor 30 is changed while the record is read, and the changed value is the one
    // written back. A second load therefore finds 42 and has nothing left to convert.
    EXPECT_EQ(region.m_nCursor, 42);
    CRegionRecord out;
    std::vector<CAreaVertex> outline;
    region.Marshal(out, outline);
    EXPECT_EQ(out.GetField(CRegionRecord::kCursorOffset, 4), 42u);
    g_nEngineMode = 3;
    // For a box 100 wide and 60 high the ordinary reach is 50, half the width. Engine mode 3 gives
    // 114, which is 64 more.
    EXPECT_EQ(CGameTrigger::ReachRadius(CRectangle{0, 0, 100, 60}), 114);
    g_nEngineMode = 1;
    EXPECT_EQ(CGameTrigger::ReachRadius(CRectangle{0, 0, 100, 60}), 50);
}

TEST_F(RegionTest, EnteringRecordsOnceAndAgainAfterLeaving) {
    CGameSprite& member = Member(0, 150, 130);
    auto& region = Region(Proximity(0, 0));
    // The update check itself looks for creatures that have entered. Three ticks with the member
    // standing still give one trigger, because the creature remembers the region it was last in.
    for (int tick = 0; tick < 3; ++tick) EXPECT_TRUE(region.IsUpdateDue(true, 0));
    EXPECT_EQ(Count(region, CGameTrigger::kTriggerEntered), 1);
    // The box ends at y = 160, so 164 is outside it, but only 34 pixels from the region's position
    // and so within the reach of 50. The region still looks at the creature and can reset its
    // remembered region to -1; without that reset the return would not count as a new entry.
    member.m_pos = CPosition{150, 164};  // out, still within reach
    region.IsUpdateDue(true, 0);
    EXPECT_EQ(member.m_nLastRegionId, -1);
    member.m_pos = CPosition{150, 130};
    region.IsUpdateDue(true, 0);
    EXPECT_EQ(Count(region, CGameTrigger::kTriggerEntered), 2);
}

// A region talks to the party leader inside its box at any distance from its activation point,
// outside it within twelve search-map cells of that point, or in engine mode 3 within the
// creature's personal space's reach.
TEST_F(RegionTest, OnlyTheLeaderInOrNearTheRegionTalksToIt) {
    CDialogueBuilder talk;
    talk.StateTrigger("!Never()");
    talk.State(100, 0).Transition(0x8);
    Install("override/HALLDLG.dlg", Bytes(talk.Write()));
    dimmInit();
    CGameSprite& leader = Member(0, 150, 130);
    CGameSprite& other = Member(1, 150, 130);
    CRegionRecord r = Proximity(0, 0);
    r.SetField(CRegionRecord::kActivationXOffset, 2, 150);
    r.SetField(CRegionRecord::kActivationYOffset, 2, 130);
    r.SetText(CRegionRecord::kDialogueOffset, 8, "HALLDLG");
    auto& region = Region(r);
    CScreenWorld& world = *m_app->GetEngineWorld();
    leader.m_animation.m_nPersonalSpace = 5;  // reach ((5 - 1) >> 1) + 8 = 10 cells in mode 3
    struct Case {
        int mode, x, y;
        bool leader;
        int32_t answer;
    };
    // The point (101, 159) is just inside a corner of the box. The limits below count cells, not
    // pixels: thirteen cells are 208 pixels across but only 156 down. In mode 3 the personal space
    // of 5 gives a reach of ten cells, so 160 pixels pass and 176 do not.
    const Case cases[] = {
        {1, 150, 130, false, CGameTrigger::kDialogRefused},      {1, 101, 159, true, CGameTrigger::kDialogStarted},
        {1, 150 + 12 * 16, 130, true, CGameTrigger::kDialogStarted}, {1, 150 + 13 * 16, 130, true, CGameTrigger::kDialogRefused},
        {1, 150, 130 + 13 * 12, true, CGameTrigger::kDialogRefused}, {3, 150 + 10 * 16, 130, true, CGameTrigger::kDialogStarted},
        {3, 150 + 11 * 16, 130, true, CGameTrigger::kDialogRefused},
    };
    for (const Case& c : cases) {
        g_nEngineMode = c.mode;
        world.m_bConversationShown = 0;
        CGameSprite& talker = c.leader ? leader : other;
        talker.m_pos = CPosition{c.x, c.y};
        EXPECT_EQ(region.StartDialog(talker), c.answer) << c.mode << " " << c.x << "," << c.y;
        EXPECT_EQ(world.m_bConversationShown, c.answer == CGameTrigger::kDialogStarted ? 1 : 0);
    }
    g_nEngineMode = 1;
}

TEST_F(RegionTest, OnlyThePartyUnlessAnyCreatureAndNeverWhileInert) {
    struct Case {
        uint32_t flags;
        bool partyMember;
        int entered;
    };
    // A creature outside the party counts only with kFlagAnyCreature. The last two rows use a
    // party member, who would count without the flag, so the zero there comes from the region
    // being inert.
    const Case cases[] = {{0, false, 0},
                          {CGameTrigger::kFlagAnyCreature, false, 1},
                          {CGameTrigger::kFlagDoorClosed, true, 0},
                          {CGameTrigger::kFlagInactive, true, 0}};
    for (const Case& c : cases) {
        if (c.partyMember)
            Member(0, 150, 130);
        else
            Creature(150, 130, 255);
        auto& region = Region(Proximity(c.flags, 0));
        region.IsUpdateDue(true, 0);
        EXPECT_EQ(Count(region, CGameTrigger::kTriggerEntered), c.entered) << c.flags;
        RemoveObjects();
        // RemoveObjects() has taken the creature away, so its id must not stay in the party
        // tables; the next pass may place a creature that is not a member.
        Game().m_aPartyIds[0] = Game().m_aPortraitIds[0] = -1;
    }
}

TEST_F(RegionTest, ATrapSpringsOnceUnlessItResets) {
    for (uint32_t flags : {0u, CGameTrigger::kFlagResetTrap}) {
        Member(0, 150, 130);
        auto& region = Region(Proximity(flags, 1));
        region.IsUpdateDue(true, 0);
        region.IsUpdateDue(true, 0);  // standing on does not spring it again
        // The trap's trigger and the disarming are checked after the queued messages have run. Two
        // updates with the same member inside must leave one trigger, since it entered once.
        Flush();
        EXPECT_EQ(Count(region, CGameTrigger::kTriggerTrapSprung), 1);
        EXPECT_EQ(region.m_nTrapped, flags == 0 ? 0 : 1);
        // A second member stepping in springs only a resetting trap.
        Member(1, 160, 140);
        // The second member has not been in the region before, so this is a new entry. With the
        // trap disarmed the total stays at 1; with a resetting trap it becomes 2.
        region.IsUpdateDue(true, 0);
        Flush();
        EXPECT_EQ(Count(region, CGameTrigger::kTriggerTrapSprung), flags == 0 ? 1 : 2) << flags;
        RemoveObjects();
    }
}

TEST_F(RegionTest, TheTravelOrderGivesTheWalkAheadOfTheRegionOnEveryMember) {
    CGameSprite& a = Member(0, 50, 50);
    CGameSprite& b = Member(1, 60, 50);
    // Only the first member is selected, yet both must receive the order: a travel region moves
    // the whole party.
    Game().m_selectedGroup.InsertSorted(a.m_id);
    CRegionRecord r = Proximity(0, 0);
    r.SetField(CRegionRecord::kKindOffset, 2, CRegionRecord::kKindTravel);
    auto& region = Region(r);
    region.OnGroupOrder(CPosition{150, 130});
    Flush();
    for (CGameSprite* member : {&a, &b}) {
        EXPECT_EQ(Queue(*member), (std::vector<int>{CSelectedGroup::kActionMoveToPoint, CSelectedGroup::kActionUseTravelRegion}));
        EXPECT_EQ(member->GetActionQueue().back().m_parameter1, region.m_id);
        // The region's id is stored on the creature as well as in the queued action, and the two
        // have to agree.
        EXPECT_EQ(member->m_nTravelRegionId, region.m_id);
    }
}

class ContainerTest : public DoorTest {
protected:
    // A container record with no box and no items. Type 2 is the one the dump calls CHEST. Tests
    // that need a box, a lock or an item run set these on the returned copy.
    static CContainerRecord Record(uint16_t type, int x, int y) {
        CContainerRecord r;
        r.SetText(CContainerRecord::kNameOffset, CContainerRecord::kNameSize, "Chest");
        r.SetField(CContainerRecord::kTypeOffset, 2, type);
        r.SetField(CContainerRecord::kPositionOffset, 2, uint32_t(x));
        r.SetField(CContainerRecord::kPositionOffset + 2, 2, uint32_t(y));
        r.SetField(CContainerRecord::kLockpickStringOffset, 4, 0xFFFFFFFFu);
        return r;
    }
    // Only the first of the usage values is set; for gold it holds the amount.
    static CStoredItemRecord Item(const char* name, uint16_t expiry = 0, uint32_t flags = 0, uint16_t usage = 0) {
        CStoredItemRecord item;
        item.m_name = CResourceName(name);
        item.m_nExpiry = expiry;
        item.m_nUsage[0] = usage;
        item.m_dwFlags = flags;
        return item;
    }
    // Like DoorRecordWriter::Run(), this does not compare the run with the items passed to the
    // container, so a run past their end can be described.
    static void Items(CContainerRecord& r, uint32_t first, uint32_t count) {
        r.SetRunFirst(CContainerRecord::kItems, first);
        r.SetRunCount(CContainerRecord::kItems, count);
    }
};

TEST_F(ContainerTest, APileWithoutABoxTakesItsCell) {
    // Cells are 16 by 12 pixels: 37 / 16 is 2 and 40 / 12 is 3, so the cell starts at (32, 36) and
    // ends before (48, 48). The use point is the middle of the inclusive corners, (32 + 47) / 2 =
    // 39 and (36 + 47) / 2 = 41, each rounded down.
    CGameContainer pile(nullptr, Record(CGameContainer::kTypePile, 37, 40), {}, {});
    EXPECT_EQ(pile.m_rBox.left, 32);
    EXPECT_EQ(pile.m_rBox.top, 36);
    EXPECT_EQ(pile.m_rBox.right, 48);
    EXPECT_EQ(pile.m_rBox.bottom, 48);
    EXPECT_EQ(pile.m_ptUse.x, 39);
    EXPECT_EQ(pile.m_ptUse.y, 41);

    // On the last row of cells the box ends at the 16-bit edge, and the record the pile writes
    // builds the same pile (its bottom once wrapped past 65,535 and moved the pile half a map).
    CGameContainer edge(nullptr, Record(CGameContainer::kTypePile, 100, 65535), {}, {});
    EXPECT_EQ(edge.m_rBox.top, 65532);
    EXPECT_EQ(edge.m_rBox.bottom, 65536);
    EXPECT_EQ(edge.m_ptUse.y, 65533);
    CContainerRecord out, again;
    std::vector<CAreaVertex> outline, outlineAgain;
    std::vector<CStoredItemRecord> stored, storedAgain;
    edge.Marshal(out, outline, stored);
    CGameContainer rebuilt(nullptr, out, outline, stored);
    rebuilt.Marshal(again, outlineAgain, storedAgain);
    EXPECT_EQ(rebuilt.m_ptUse.y, 65533);
    EXPECT_TRUE(out == again);
}

TEST_F(ContainerTest, ATableNameGivesTheTablesRows) {
    Install("override/T2LOOT.2da", "2DA V1.0\n0\n   RES USE0 USE1 USE2 EXPIRY FLAGS\n0  GEMA 5 1 1 0 1\n"
                                  "1  GEMB 2 1 1 0 0\n2  GEMC\n");
    dimmInit();
    CContainerRecord r = Record(2, 100, 100);
    // The record lists a single stored item whose name is that of a table, and the container ends
    // up with one item for each of the table's three rows.
    const std::vector<CStoredItemRecord> items{Item("T2LOOT")};
    Items(r, 0, 1);
    CGameContainer chest(nullptr, r, {}, items);
    ASSERT_EQ(chest.m_items.size(), 3u);
    EXPECT_EQ(chest.m_items[0]->GetResRef(), CResourceName("GEMA"));
    EXPECT_EQ(chest.m_items[0]->GetRawUsage(0), 5);
    EXPECT_TRUE(chest.m_items[0]->IsIdentified());
    EXPECT_EQ(chest.m_items[2]->GetResRef(), CResourceName("GEMC"));  // missing cells take the default
}

TEST_F(ContainerTest, AnItemRunPastTheSectionIsDropped) {
    const std::vector<CStoredItemRecord> items{Item("GEMA"), Item("GEMB")};
    // With two items, a run of 2 from index 1 would end at 3. It is dropped whole, although index
    // 1 exists. The second start wraps to 1 when the count is added in 32 bits and must be refused
    // as well.
    for (uint32_t first : {1u, 0xFFFFFFFFu}) {
        CContainerRecord r = Record(2, 100, 100);
        Items(r, first, 2);
        CGameContainer chest(nullptr, r, {}, items);
        EXPECT_TRUE(chest.m_items.empty()) << first;
    }
}

TEST_F(ContainerTest, ExpiryGoldAndDayOldPiles) {
    CContainerRecord r = Record(CGameContainer::kTypePile, 100, 100);
    const std::vector<CStoredItemRecord> items{Item("GEMA", 300), Item("MISC07", 0, 0, 700), Item("GEMB", 0, 1)};
    Items(r, 0, 3);
    CGameContainer pile(nullptr, r, {}, items);
    Game().m_worldTimer.m_gameTime = 44 * 4500;
    EXPECT_NE(pile.GetItem(0), nullptr);  // (300 - 255) is not past hour 44
    // At 4500 ticks an hour this is hour 45, and 300 - 255 = 45 is reached. GetItem() then returns
    // null and also removes the entry, so the list shrinks from three to two and the items behind
    // it move up.
    Game().m_worldTimer.m_gameTime = 45 * 4500;
    EXPECT_EQ(pile.GetItem(0), nullptr);
    ASSERT_EQ(pile.m_items.size(), 2u);
    EXPECT_EQ(pile.TakeGold(), 700);
    ASSERT_EQ(pile.m_items.size(), 1u);  // only the gold entry went
    // A true result means that the pile goes on existing. GEMB is the item left after the expiry
    // and the gold, and its flag bit 0 keeps it; with the flag cleared below, the same call
    // empties the pile, marks it for removal and returns false.
    EXPECT_TRUE(pile.PassTime(CGameContainer::kTicksPerDay + 1));  // the flagged item stays
    pile.m_items[0]->m_dwFlags = 0;
    EXPECT_FALSE(pile.PassTime(CGameContainer::kTicksPerDay + 1));
    EXPECT_TRUE(pile.m_items.empty());
    EXPECT_EQ(pile.m_bRemove, 1);

    // A pile flagged to be kept loses nothing however long it lies.
    CContainerRecord kept = Record(CGameContainer::kTypePile, 100, 100);
    kept.SetField(CContainerRecord::kFlagsOffset, 4, CGameContainer::kFlagKeptPile);
    const std::vector<CStoredItemRecord> keptItems{Item("GEMB")};
    Items(kept, 0, 1);
    CGameContainer keptPile(nullptr, kept, {}, keptItems);
    EXPECT_TRUE(keptPile.PassTime(CGameContainer::kTicksPerDay + 1));
    ASSERT_EQ(keptPile.m_items.size(), 1u);
    EXPECT_EQ(keptPile.m_bRemove, 0);
}

// Gold arrives as stacks of at most 50,000, each through the container-item message to the
// owner, which appends them.
TEST_F(ContainerTest, GoldArrivesInStacksThroughTheContainerItemMessage) {
    CGameContainer* chest = CGameContainer::Create(m_area.get(), Record(2, 100, 100), {}, {});
    ASSERT_NE(chest, nullptr);
    chest->AddGold(120000);
    // AddGold() only queues messages. Code that reads the container straight after the call does
    // not see the gold yet.
    EXPECT_TRUE(chest->m_items.empty()) << "added only when the messages run";
    Flush();
    ASSERT_EQ(chest->m_items.size(), 3u);
    const int stacks[] = {50000, 50000, 20000};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(chest->m_items[i]->GetResRef().View(), "MISC07");
        EXPECT_EQ(chest->m_items[i]->GetRawUsage(0), stacks[i]) << i;
    }
    // An empty name in the message empties the slot, and the compact flag closes the gap.
    CItemInstance none;
    // Slot 1 holds the second stack of 50,000. Emptying it and compacting moves the 20,000 from
    // slot 2 to slot 1, which is where the check looks.
    SendToRouter(new CMessageSetContainerItem(none, 1, 1, chest->m_id, chest->m_id));
    Flush();
    ASSERT_EQ(chest->m_items.size(), 2u);
    EXPECT_EQ(chest->m_items[1]->GetRawUsage(0), 20000);
    // The wire form: target reference, slot, compact flag, item record.
    CMessageSetContainerItem sent(*chest->m_items[0], 0x7FFF, 1, chest->m_id, chest->m_id);
    std::vector<uint8_t> payload;
    sent.Marshal(payload);
    // The target takes 8 bytes, the slot 2 and the compact flag 1; the item fills the remaining 6
    // + 13, for 30 in all.
    EXPECT_EQ(payload.size(), 8u + 2 + 1 + 6 + 13);
}

// A day-old pile empties the bags in it: what the bag's store kept with item flag bit 0 comes
// into the pile and the store is emptied and written back. The bag (its lore 0 makes it
// identified, flag bit 0) stays with the pile's other kept items.
TEST_F(ContainerTest, ADayOldPileEmptiesItsBagsIntoItself) {
    SItemFile bag;
    bag.m_header.m_nItemType = CGameContainer::kItemTypeBag;
    // The bag's item file and its store share the name BAGA, which is how the contents are found
    // from the item.
    Install("override/BAGA.itm", Bytes(WriteItemFile(bag)));
    CStoreFileContents store = MakeStore(CShop::kContainerType, 100, 100, 0);
    CStoreStockEntry kept, lost;
    kept.m_name = CResourceName("GEMA");
    kept.m_dwFlags = 1;
    kept.m_nCount = 1;
    kept.m_nUsage[0] = 3;
    lost.m_name = CResourceName("GEMB");
    lost.m_nCount = 1;
    store.m_stock = {kept, lost};
    Install("override/BAGA.sto", Bytes(WriteStoreFile(store)));
    dimmInit();
    CContainerRecord r = Record(CGameContainer::kTypePile, 100, 100);
    Items(r, 0, 2);
    const std::vector<CStoredItemRecord> items{Item("BAGA"), Item("GEMC", 0, 1)};
    CGameContainer* pile = CGameContainer::Create(m_area.get(), r, {}, items);
    ASSERT_NE(pile, nullptr);
    EXPECT_TRUE(pile->PassTime(CGameContainer::kTicksPerDay + 1));
    Flush();
    // The bag and GEMC keep their places and GEMA is appended behind them with its usage of 3.
    // GEMB, stored without flag bit 0, does not come into the pile.
    ASSERT_EQ(pile->m_items.size(), 3u);
    EXPECT_EQ(pile->m_items[0]->GetResRef().View(), "BAGA");
    EXPECT_EQ(pile->m_items[1]->GetResRef().View(), "GEMC");
    EXPECT_EQ(pile->m_items[2]->GetResRef().View(), "GEMA");
    EXPECT_EQ(pile->m_items[2]->GetRawUsage(0), 3);
    // A fresh shop loaded by name shows that the emptied store was really written back. Its count
    // of 0 covers GEMB too, so the entry that was lost does not stay behind in the store.
    CShop written;
    written.LoadFromResource(CResourceName("BAGA"));
    EXPECT_EQ(written.GetStoreType(), CShop::kContainerType);
    EXPECT_EQ(written.GetStockEntryCount(), 0);
}

// Doors and containers dump their place, lock and trap through the same lines; a name that fills
// its 32-byte field with no end is printed bounded by it.
TEST_F(ContainerTest, DoorsAndContainersDumpTheSameLockAndTrapLines) {
    // 32 characters fill the name field completely and leave no room for a terminator.
    const std::string fullName(32, 'N');
    DoorRecordWriter w(CGameDoor::kFlagLocked);
    w.m_record.SetText(CDoorRecord::kNameOffset, CDoorRecord::kNameSize, fullName.c_str());
    w.m_record.SetText(CDoorRecord::kKeyOffset, 8, "DOORKEY");
    w.m_record.SetField(CDoorRecord::kLockDifficultyOffset, 2, 40);
    CGameDoor& door = MakeDoor(w);
    CContainerRecord r = Record(2, 100, 100);
    r.SetText(CContainerRecord::kKeyOffset, 8, "DOORKEY");
    r.SetField(CContainerRecord::kLockDifficultyOffset, 2, 40);
    r.SetField(CContainerRecord::kFlagsOffset, 4, CGameContainer::kFlagLocked);
    CGameContainer* chest = CGameContainer::Create(m_area.get(), r, {}, {});
    ASSERT_NE(chest, nullptr);
    // The position line belongs to the door alone, because the chest stands at (100, 100). The
    // chest's dump is therefore compared from "Locked" onwards.
    const std::string shared =
        "Current Area: AR0100\nCurrent Position: x=175 y=124\nLocked: TRUE\n\nLock Difficulty: 40%\n\n"
        "Key Type: DOORKEY\nTrapped: FALSE\n";
    testing::internal::CaptureStdout();
    door.DebugDump(CTextString("door"), true);
    const std::string doorDump = testing::internal::GetCapturedStdout();
    // The text directly behind the name proves that printing stopped after 32 characters and did
    // not run on into the fields that follow.
    EXPECT_NE(doorDump.find("Name: " + fullName + " Trigger: "), std::string::npos) << doorDump;
    EXPECT_NE(doorDump.find(shared), std::string::npos) << doorDump;
    testing::internal::CaptureStdout();
    chest->DebugDump(CTextString("chest"), true);
    const std::string chestDump = testing::internal::GetCapturedStdout();
    EXPECT_NE(chestDump.find("named Chest\nchest\n"), std::string::npos) << chestDump;
    EXPECT_NE(chestDump.find("Container Type: CHEST\n"), std::string::npos) << chestDump;
    EXPECT_NE(chestDump.find(shared.substr(shared.find("Locked"))), std::string::npos) << chestDump;
}

TEST_F(ContainerTest, MarshalsItsRecordBackAndRebuildsWithANewId) {
    CContainerRecord r = Record(2, 120, 130);
    r.SetField(CContainerRecord::kBoxOffset, 2, 100);
    r.SetField(CContainerRecord::kBoxOffset + 2, 2, 110);
    r.SetField(CContainerRecord::kBoxOffset + 4, 2, 140);
    r.SetField(CContainerRecord::kBoxOffset + 6, 2, 150);
    r.SetText(CContainerRecord::kOwnerOffset, 32, "Keeper");
    // Identified: the item's own rule sets the flag for an item without an unidentified name.
    const std::vector<CStoredItemRecord> items{Item("GEMA", 0, 1)};
    Items(r, 0, 1);
    CGameContainer* chest = CGameContainer::Create(m_area.get(), r, {}, items);
    ASSERT_NE(chest, nullptr);
    CContainerRecord out;
    std::vector<CAreaVertex> vertices;
    std::vector<CStoredItemRecord> outItems;
    chest->Marshal(out, vertices, outItems);
    EXPECT_EQ(out, r);
    EXPECT_EQ(outItems, items);
    std::vector<uint8_t> network;
    chest->MarshalForNetwork(network);
    EXPECT_EQ(network.size(), 1 + 6 + 2 + 2 + 192 + 20u);

    // The update below destroys the container, so its id is saved first and the chest pointer must
    // not be used after that call.
    const int32_t oldId = chest->m_id;
    chest->m_bRebuild = 1;
    chest->AIUpdate();  // the old container is gone
    EXPECT_EQ(FindObjectById(oldId), nullptr);
    // The rebuilt container takes over the old one's entry in the name table, so the name leads to
    // the new id. The key is the record's name "Chest" in capitals.
    const int32_t newId = m_area->m_cObjectNames.GetInt("CHEST", -1);
    ASSERT_NE(newId, -1);
    EXPECT_NE(newId, oldId);
    CGameEntity* rebuilt = FindObjectById(newId);
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_EQ(static_cast<CGameContainer*>(rebuilt)->m_items.size(), 1u);
    static_cast<CGameContainer*>(rebuilt)->RemoveFromArea();
}

// What the objects write back, decoded field by field by the independent tool; the records it
// read build objects that write the same records again.
TEST_F(ContainerTest, TheIndependentToolDecodesWhatTheObjectsWriteBack) {
    DoorRecordWriter w(CGameDoor::kFlagLocked);
    w.m_record.SetText(CDoorRecord::kLinkedRegionOffset, 24, "ABCDEFGHIJKLMNOPQRSTUVWX");
    // The objects are built without an area, since here they only have to turn records into state
    // and back.
    CGameDoor door(nullptr, w.m_record, w.m_table);
    CRegionRecord regionRecord;
    regionRecord.SetText(CRegionRecord::kNameOffset, 32, "Gate Hall");
    regionRecord.SetField(CRegionRecord::kCursorOffset, 4, 30);
    regionRecord.SetField(CRegionRecord::kFlagsOffset, 4, CGameTrigger::kFlagAnyCreature);
    CGameTrigger region(nullptr, regionRecord, {});
    CContainerRecord chestRecord = Record(2, 120, 130);
    chestRecord.SetText(CContainerRecord::kOwnerOffset, 32, "Keeper");
    const std::vector<CStoredItemRecord> items{Item("GEMA", 0, 1, 3)};
    Items(chestRecord, 0, 1);
    CGameContainer chest(nullptr, chestRecord, {}, items);

    CAreaFile file;
    file.m_header.SetTileMapName(CResourceName("TESTMAP"));
    SAreaDoor& d = file.m_doors.emplace_back();
    door.Marshal(d.m_record, d.m_runs);
    SAreaRegion& g = file.m_regions.emplace_back();
    region.Marshal(g.m_record, g.m_runs[0]);
    SAreaContainer& c = file.m_containers.emplace_back();
    chest.Marshal(c.m_record, c.m_runs[0], c.m_items);
    std::vector<uint8_t> image;
    ASSERT_TRUE(WriteAreaFile(file, image));
    test::TempDir dir;
    ASSERT_TRUE(test::WriteFile(dir / "objects.are", std::string(image.begin(), image.end())));
    std::string json;
    // A separate decoder catches a layout error that the program's own reader and writer would
    // share and so cancel out. The test needs python3 on the path, and a non-zero exit status ends
    // it here.
    ASSERT_EQ(test::RunCommand(std::string("python3 ") + test::SourceDir() + "/tests/world/are_tool.py dump " +
                                   dir / "objects.are",
                               json),
              0);
    // Several of these show values changed by loading: value54 was 0, the cursor was 30, and the
    // speaker is 0x1234 in decimal. The closed box appears with its stored inclusive corners. The
    // search is by text, so spacing and key names in the tool's output matter.
    for (const char* field : {"\"value54\": 20", "\"linked_region\": \"ABCDEFGHIJKLMNOPQRSTUVWX\"",
                              "\"speaker\": 4660", "\"dialogue\": \"DOORDLG\"", "\"closed_box\": [160, 110, 189, 124]",
                              "\"access2\": [175, 150]", "\"cursor\": 42", "\"name\": \"Gate Hall\"",
                              "\"owner\": \"Keeper\"", "\"position\": [120, 130]", "\"usage\": [3, 0, 0]", "\"name\": \"GEMA\""})
        EXPECT_NE(json.find(field), std::string::npos) << field << "\n" << json;

    CAreaFile read;
    ASSERT_TRUE(ReadAreaFile(image, "OBJECTS", read));
    std::vector<CAreaVertex> table;
    for (size_t i = 0; i < read.m_doors[0].m_runs.size(); ++i) {
        // Reading the file gives each run as its own list, while a door expects one table with
        // indexes into it. The first index has to be set before the run is appended, while the
        // table's size is still the run's start. The last run, the two closed cells, thus starts
        // at 4 + 4 + 1 = 9.
        read.m_doors[0].m_record.SetRunFirst(CDoorRecord::kVertexRuns[i], uint32_t(table.size()));
        table.insert(table.end(), read.m_doors[0].m_runs[i].begin(), read.m_doors[0].m_runs[i].end());
    }
    CGameDoor again(nullptr, read.m_doors[0].m_record, table);
    CDoorRecord first, second;
    std::array<std::vector<CAreaVertex>, 4> runs1, runs2;
    // The two written records are compared with each other, not with the original input, because
    // loading changes some values, such as 0 to 20 in value54.
    door.Marshal(first, runs1);
    again.Marshal(second, runs2);
    EXPECT_EQ(first, second);
    EXPECT_EQ(runs1, runs2);
}

TEST_F(ContainerTest, TheGroupOrderWalksTheFirstSelectedToIt) {
    CGameSprite& first = Member(0, 50, 50);
    CGameSprite& second = Member(1, 60, 50);
    Game().m_selectedGroup.InsertSorted(first.m_id);
    Game().m_selectedGroup.InsertSorted(second.m_id);
    CContainerRecord r = Record(2, 120, 130);
    // Only the right and bottom edges are set, which gives a box from (0, 0) to (200, 200) around
    // the chest's position.
    r.SetField(CContainerRecord::kBoxOffset + 4, 2, 200);
    r.SetField(CContainerRecord::kBoxOffset + 6, 2, 200);
    auto& chest = Place(std::make_unique<CGameContainer>(m_area.get(), r, std::span<const CAreaVertex>(),
                                                         std::span<const CStoredItemRecord>()),
                        120, 130, 1);
    chest.OnGroupOrder(CPosition{120, 130});
    Flush();
    EXPECT_EQ(Queue(first), (std::vector<int>{CSelectedGroup::kActionMoveToPoint, CSelectedGroup::kActionOpenContainer}));
    EXPECT_EQ(first.GetActionQueue().back().m_parameter1, chest.m_id);
    EXPECT_EQ(first.GetActionQueue().front().m_point.x, 120);
    // The second selected creature gets two entries as well, but with action 0 in place of the
    // walk and the opening, so one creature alone goes to the container.
    EXPECT_EQ(Queue(second), (std::vector<int>{0, 0}));
}

TEST_F(RegionTest, AnInfoRegionShowsItsTextOverItselfAndReusesTheText) {
    CGameSprite& a = Member(0, 50, 50);
    Game().m_selectedGroup.InsertSorted(a.m_id);
    CRegionRecord r = Proximity(0, 0);
    r.SetField(CRegionRecord::kKindOffset, 2, CRegionRecord::kKindInfo);
    r.SetField(CRegionRecord::kInfoTextOffset, 4, 0xF0072C);
    // The overrides are loaded before the test's string is set, so that loading cannot replace it.
    // The assertion below makes sure the text can be fetched, since the region would otherwise
    // have nothing to show.
    m_app->GetStringTable().LoadOverrides();
    m_app->GetStringTable().GetOverrides().Set(0xF0072C, "Dust and echoes.");
    ASSERT_FALSE(FetchString(0xF0072C).IsEmpty());
    auto& region = Region(r);
    region.OnGroupOrder(CPosition{150, 130});
    // The cast gives null both when no object has the id and when the object is not a floating
    // text, so the one assertion covers both.
    auto* text = dynamic_cast<CGameFloatingText*>(FindObjectById(region.m_nFloatingTextId));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->m_nTicksLeft, 20);
    EXPECT_EQ(text->m_nKind, 1);
    EXPECT_EQ(text->m_pos.x, region.m_pos.x);
    const int32_t id = region.m_nFloatingTextId;
    region.OnGroupOrder(CPosition{150, 130});
    // The first text still exists at the second order, so the region must use it again and not put
    // a second one on top.
    EXPECT_EQ(region.m_nFloatingTextId, id);
    // The text is an object of its own in the area, apart from the region, and is removed here
    // separately.
    text->RemoveFromArea();
}

}  // namespace
}  // namespace test
