// The area's remaining services over a real game: timed viewers sharing one viewer slot, their
// creatures' reveal and leaving, the doors locked for unloading, region scripts read again, the
// save restrictions of engine mode 3, the debug dump and the tile-map name of an area file that
// is not loaded.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/app/engine_mode.h"
#include "creature/game_sprite.h"
#include "game/object_id_table.h"
#include "resources/names/resource_name.h"
#include "screens/world_fixture.h"
#include "rules/creature_stats.h"
#include "script/compiled_script.h"
#include "world/area/game_area.h"
#include "world/objects/game_door.h"
#include "world/objects/game_trigger.h"
#include "support/log_capture.h"
#include "writers/area_writer.h"
#include "writers/image_writers.h"

namespace test {

// Runs one area's services directly on a hand-set clock, with no frames or world updates in
// between except the world's death step in the last test. Each test starts from area 0, loaded as
// the visible area and given a search map of open ground and then a sight map. Tests add creatures
// through Stranger or Member, and doors and regions through Put. They then call a service and
// compare its return value with the state it leaves in the area, the sight map, the game and the
// creatures. Engine mode is a global that several tests switch, so each of those sets the mode it
// needs before its checks.
class AreaServicesTest : public WorldTest {
protected:
    void InstallFiles() override {
        // Open ground (terrain class 1) over the whole search map of a 2,000 x 1,500 area.
        CBitmapSource terrain;
        // The map has 125 cells each way, so a cell covers 2000 / 125 = 16 units across and 1500 /
        // 125 = 12 down. The terrain class sits in the upper four bits of the pixel, so class 1 is
        // written as 1 << 4 = 16.
        terrain.m_nBits = 8;
        terrain.m_nWidth = 125;
        terrain.m_nHeight = 125;
        terrain.m_palette.assign(256 * 4, 0);
        terrain.m_pixels.assign(size_t(125) * 125, uint8_t(1 << 4));
        const std::vector<uint8_t> map = WriteBitmap(terrain);
        Install("override/SERVSR.bmp", std::string(map.begin(), map.end()));
        CAreaBuilder b("TMAPNAME");
        b.AddEntrance("Gate", 200, 240, 4);
        const std::vector<uint8_t> bytes = b.Write();
        Install("override/WRITTEN.are", std::string(bytes.begin(), bytes.end()));
        // Two spoiled copies of the same good file: one cut to its first 100 bytes, the other
        // whole but with its first byte changed. They fail for different reasons when the tile-map
        // name is read.
        Install("override/SHORTONE.are", std::string(bytes.begin(), bytes.begin() + 100));
        std::string foreign(bytes.begin(), bytes.end());
        foreign[0] = 'X';
        Install("override/FOREIGN.are", foreign);
    }
    // The base set-up comes first because LoadedArea and Game() need the running game. Making area
    // 0 the visible one matters to the save and death-step tests, which depend on which area is
    // visible.
    void SetUp() override {
        WorldTest::SetUp();
        m_area = LoadedArea(0, "SERVICES");
        m_area->m_cSearchMap.Initialize(m_area, "SERVSR");
        m_area->m_cSightMap.Initialize(m_area);
        Game().m_nVisibleArea = 0;
    }
    // The id table holds plain pointers to the objects Put made, so each is taken out while it
    // still exists. Only then are the objects destroyed, and the base fixture goes last because
    // the table is used here.
    void TearDown() override {
        for (const std::unique_ptr<CGameEntity>& object : m_objects) GetObjectIdTable().Remove(object->m_id);
        m_objects.clear();
        WorldTest::TearDown();
    }
    // Makes a creature that is not set up as a party member and refreshes the area's object lists
    // straight away, so the calls that follow work on lists that are up to date. The fixture's
    // m_objects does not hold it.
    CGameSprite* Stranger(CPosition point, uint8_t layer = 0) {
        CGameSprite* creature = NewCreature();
        creature->AddToArea(m_area, point, 0, layer);
        m_area->UpdateObjectLists();
        return creature;
    }
    // Registers the object before building the layer entry, because the entry is made from the
    // object's m_id. The returned reference stays valid after the move into m_objects: the
    // unique_ptr changes hands, the object stays at its address until TearDown.
    template <typename T>
    T& Put(std::unique_ptr<T> object, uint8_t layer) {
        T& placed = *object;
        int32_t id = -1;
        GetObjectIdTable().Add(id, &placed);
        placed.m_pArea = m_area;
        placed.m_nDrawLayer = layer;
        placed.m_posLayerNode = m_area->m_lLayer[layer].AddTail(LayerEntry(placed.m_id));
        m_objects.push_back(std::move(object));
        return placed;
    }
    bool Visible(CPosition point) const { return m_area->m_cSightMap.IsCellVisible(m_area->m_cSightMap.GetCellIndex(point)); }
    // All timed viewers use the one id kViewerId, so this tells whether any record still holds the
    // slot, not which one.
    bool SlotHeld() const { return m_area->m_cSightMap.IsViewer(CTimedViewerRecord::kViewerId); }
    // Only sets the game time. Nothing expires until the test itself calls UpdateTimedViewers.
    void At(uint32_t time) { Game().m_worldTimer.m_gameTime = time; }

    CGameArea* m_area = nullptr;
    std::vector<std::unique_ptr<CGameEntity>> m_objects;
};

TEST_F(AreaServicesTest, TimedViewersShareOneSlotAndEndWithTheirTimeOrTheirCreature) {
    At(1000);
    CGameSprite* first = Stranger(CPosition{100, 100});
    CGameSprite* second = Stranger(CPosition{900, 900});
    CGameSprite* third = Stranger(CPosition{1500, 900});
    // Two circles on one cell: the first ends before the second.
    m_area->AddTimedViewer(*first, 100, 100, 100);
    // The circle's centre is given apart from the creature: this one stands at 900,900 but its
    // circle lies at 110,105. The last argument is a duration, so this record ends at 1000 + 500 =
    // 1500 and the first at 1000 + 100 = 1100.
    m_area->AddTimedViewer(*second, 110, 105, 500);
    ASSERT_EQ(m_area->m_lTimedViewers.GetCount(), 2);
    EXPECT_TRUE(Visible(CPosition{100, 100}));
    EXPECT_TRUE(m_area->m_cSightMap.IsCellExplored(m_area->m_cSightMap.GetCellIndex(CPosition{110, 105})));

    // One tick before the end nothing goes and the call returns false; at exactly 1100 the record
    // is removed and the call returns true. The end time itself therefore counts as expired.
    At(1099);
    EXPECT_FALSE(m_area->UpdateTimedViewers());
    At(1100);
    EXPECT_TRUE(m_area->UpdateTimedViewers());
    ASSERT_EQ(m_area->m_lTimedViewers.GetCount(), 1);
    EXPECT_TRUE(Visible(CPosition{110, 105})) << "the second circle is marked again";
    EXPECT_TRUE(SlotHeld()) << "the shared slot stays with a record left";

    // Three viewers of one creature go when it leaves the area; the other creature's stays.
    for (int i = 0; i < 3; ++i) m_area->AddTimedViewer(*third, 1500 + 40 * i, 900, 5000);
    ASSERT_EQ(m_area->m_lTimedViewers.GetCount(), 4);
    // Leaving the area drops the creature's records by itself, 4 - 3 = 1. The explicit removal
    // after it returns false because it finds none left.
    third->RemoveFromArea();
    EXPECT_EQ(m_area->m_lTimedViewers.GetCount(), 1);
    EXPECT_FALSE(m_area->RemoveTimedViewersOf(*third));
    EXPECT_TRUE(SlotHeld());

    // 1600 is past the second record's end at 1500. With no record left the cell is no longer
    // visible, but it stays explored.
    At(1600);
    EXPECT_TRUE(m_area->UpdateTimedViewers());
    EXPECT_EQ(m_area->m_lTimedViewers.GetCount(), 0);
    EXPECT_FALSE(SlotHeld()) << "the last record frees the slot";
    EXPECT_FALSE(Visible(CPosition{110, 105}));
    EXPECT_TRUE(m_area->m_cSightMap.IsCellExplored(m_area->m_cSightMap.GetCellIndex(CPosition{110, 105})));
}

TEST_F(AreaServicesTest, ATimedViewerMarksTheCreaturesInItsCircleAsSeenDeadOnesToo) {
    At(10);
    CGameSprite* caster = Stranger(CPosition{1800, 1400});
    CGameSprite* near = Stranger(CPosition{300, 300});
    CGameSprite* far = Stranger(CPosition{1200, 300});
    CGameSprite* fallen = Stranger(CPosition{340, 280}, 1);
    fallen->SetStoredStateFlags(fallen->GetStoredStateFlags() | CGameSprite::kStateDead);
    // Zeroed so that a later 32 can only come from the viewer. The circle's centre is 320,320:
    // near is about 28 units away and fallen about 45, while far is 880 off. The fallen one also
    // lies on draw layer 1, so the reveal is not limited to layer 0.
    for (CGameSprite* c : {near, far, fallen}) c->m_nKindTimer = 0;
    m_area->AddTimedViewer(*caster, 320, 320, 100);
    EXPECT_EQ(near->m_nKindTimer, 32);
    EXPECT_EQ(fallen->m_nKindTimer, 32);
    EXPECT_EQ(far->m_nKindTimer, 0);
    // The upkeep reveals again while the record lives.
    near->m_nKindTimer = 0;
    // The record runs from 10 to 110, so at 50 nothing ends and the call returns false, yet it
    // still sets the timer back to 32.
    At(50);
    EXPECT_FALSE(m_area->UpdateTimedViewers());
    EXPECT_EQ(near->m_nKindTimer, 32);
}

TEST_F(AreaServicesTest, DoorsRegionScriptsAndTheDebugDump) {
    // Doors without 0x2000 stay as they are, and every door visited counts.
    CGameDoor& plain = Put(std::make_unique<CGameDoor>(), 0);
    plain.m_dwFlags = CGameDoor::kFlagOpen;
    CGameDoor& locking = Put(std::make_unique<CGameDoor>(), 1);
    locking.m_dwFlags = CGameDoor::kFlagOpen | CGameDoor::kFlagLockOnLeave;
    EXPECT_EQ(m_area->LockDoorsForUnload(), 2);
    EXPECT_EQ(plain.m_dwFlags, CGameDoor::kFlagOpen);
    EXPECT_NE(locking.m_dwFlags & CGameDoor::kFlagLocked, 0u);
    EXPECT_EQ(locking.m_dwFlags & CGameDoor::kFlagOpen, 0u);

    // A region with a script gets a fresh one of the same name; one without gets none.
    CGameTrigger& scripted = Put(std::make_unique<CGameTrigger>(), 2);
    CGameTrigger& bare = Put(std::make_unique<CGameTrigger>(), 3);
    auto script = std::make_unique<CCompiledScript>();
    script->m_resourceName = CResourceName("RGNWATCH");
    // The added block marks this copy: no resource RGNWATCH is installed here, so a script read
    // again comes back empty and cannot be mistaken for this one.
    script->AddBlock(CScriptCondition(), CScriptResponseSet());
    const CCompiledScript* old = script.get();
    // The region takes over the script here. The old pointer is kept for comparing addresses only
    // and must not be followed after the reload.
    scripted.SetScript(0, script.release());
    // SetScript takes a slot but GetScriptAtPosition takes a position, so the slot has to be
    // converted first.
    const int position = CGameScriptedObject::ScriptPositionOfSlot(0);
    m_area->ReloadRegionScripts();
    const CCompiledScript* fresh = scripted.GetScriptAtPosition(position);
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, old);
    EXPECT_TRUE(fresh->m_resourceName == CResourceName("RGNWATCH"));
    EXPECT_TRUE(fresh->m_blocks.empty()) << "read anew from its resource, which holds nothing here";
    EXPECT_EQ(bare.GetScriptAtPosition(position), nullptr);
    // The refresh of a class change (419) rebuilds the script on this machine alone.
    m_area->RefreshRegionScripts();
    ASSERT_NE(scripted.GetScriptAtPosition(position), nullptr);
    EXPECT_NE(scripted.GetScriptAtPosition(position), fresh);
    EXPECT_TRUE(scripted.GetScriptAtPosition(position)->m_resourceName == CResourceName("RGNWATCH"));
    EXPECT_EQ(bare.GetScriptAtPosition(position), nullptr);

    // The dump's lines byte for byte, in both kinds of engine mode.
    m_area->m_resName = CResourceName("AR0042");
    // These bits make the low byte 0x55. The rain and lightning values are below 256, so writing
    // one byte of each is enough.
    m_area->m_header[CGameArea::kAreaTypeField] = 0x1 | 0x4 | 0x10 | 0x40;
    m_area->m_header[CGameArea::kAreaTypeField + 2] = 30;  // rain
    m_area->m_header[CGameArea::kAreaTypeField + 8] = 5;   // lightning
    auto* entrance = new CAreaEntrance();
    entrance->m_sName = "Entry1";
    entrance->m_point = CPosition{120, 340};
    m_area->m_lEntrances.AddTail(entrance);
    g_nEngineMode = 0;
    const std::vector<std::string> other{"DEBUG DUMP: CGameArea",
                                         "Name: AR0042",
                                         "Outdoor: TRUE",
                                         "Day/Night: FALSE",
                                         "Extended Night: TRUE",
                                         "Weather: TRUE",
                                         "Area Type: FOREST",
                                         "Rain Probability: 30%",
                                         "Snow Probability: 0%",
                                         "Fog Probability: 0%",
                                         "Lightning Probability: 5%",
                                         "    Entry Point: x=120, y=340, Scriptname=Entry1"};
    EXPECT_EQ(m_area->GetDebugDumpLines(), other);
    g_nEngineMode = 3;
    // With the next byte set to 0x04 the field reads 0x455. Day/Night turns TRUE in mode 3 through
    // 0x400, although it was FALSE in mode 0, and the Outdoor, Extended Night, Weather and Area
    // Type lines are gone.
    m_area->m_header[CGameArea::kAreaTypeField + 1] = 0x04;  // 0x400
    const std::vector<std::string> mode3{"DEBUG DUMP: CGameArea",  "Name: AR0042",
                                         "Day/Night: TRUE",        "Rain Probability: 30%",
                                         "Snow Probability: 0%",   "Fog Probability: 0%",
                                         "Lightning Probability: 5%",
                                         "    Entry Point: x=120, y=340, Scriptname=Entry1"};
    EXPECT_EQ(m_area->GetDebugDumpLines(), mode3);
}

TEST_F(AreaServicesTest, SaveRestrictionsOfEngineMode3AndTheTileMapNameOfAnAreaFile) {
    g_nEngineMode = 3;
    CGameSprite* stranger = Stranger(CPosition{400, 400});
    struct SCase {
        uint32_t flags;
        bool strangerDead;
        bool permitted;
        int32_t text;
    };
    // With both 0x100 and 0x80 set, the answer hangs on the stranger: alive it refuses with 1855,
    // dead it permits. Either bit alone refuses with its own text, 1856 or 1857, and 0x20 shares
    // the latter. A permitted save leaves the text at -1.
    const std::vector<SCase> cases{{0x000, false, true, -1},        {0x180, false, false, 0xF00000 + 1855},
                                   {0x180, true, true, -1},         {0x100, false, false, 0xF00000 + 1856},
                                   {0x080, false, false, 0xF00000 + 1857}, {0x020, false, false, 0xF00000 + 1857}};
    for (const SCase& c : cases) {
        m_area->m_nAreaFlags = c.flags;
        // One creature serves every row, so the dead bit is cleared first; otherwise the row after
        // the dead stranger would start with a corpse.
        const uint32_t flags = stranger->GetStoredStateFlags() & ~CGameSprite::kStateDead;
        stranger->SetStoredStateFlags(c.strangerDead ? flags | CGameSprite::kStateDead : flags);
        int32_t text = -1;
        EXPECT_EQ(m_area->CheckSaveRestrictions(text), c.permitted) << std::hex << c.flags;
        EXPECT_EQ(text, c.text) << std::hex << c.flags;
    }
    // Saving asks them for the visible area with the situation flag, in engine mode 3 only.
    stranger->RemoveFromArea();
    m_area->UpdateObjectLists();
    // With the stranger gone, 0x100 alone still refuses, so that rule does not need a creature
    // nearby. The calls after it change one condition at a time: the situation flag, the visible
    // area, then the engine mode.
    m_area->m_nAreaFlags = 0x100;
    int32_t text = 7;
    EXPECT_FALSE(m_area->PermitsSaving(text, true, false));
    EXPECT_EQ(text, 0xF00000 + 1856);
    EXPECT_TRUE(m_area->PermitsSaving(text, false, false));
    Game().m_nVisibleArea = 1;
    EXPECT_TRUE(m_area->PermitsSaving(text, true, false));
    Game().m_nVisibleArea = 0;
    g_nEngineMode = 0;
    EXPECT_TRUE(m_area->PermitsSaving(text, true, false));
    EXPECT_EQ(text, -1);
    // The other modes' battle refusal stands as it was.
    m_area->m_nBattleTimer = 5;
    EXPECT_FALSE(m_area->PermitsSaving(text, true, true));
    EXPECT_EQ(text, 0xF00000 + 889);
    m_area->m_nBattleTimer = -45;
    g_nEngineMode = 3;

    // Starts with a leftover name, so success has to overwrite it and each failure below has to
    // clear it rather than leave it standing.
    CResourceName name("stale");
    EXPECT_TRUE(CGameArea::GetTileMapNameOfArea(name, CResourceName("WRITTEN")));
    EXPECT_TRUE(name == CResourceName("TMAPNAME"));
    struct SBad {
        const char* name;
        const char* line;
    };
    // The short file fails because 284 bytes are wanted and 100 are there. For the foreign file
    // only the start of the line is checked, so its wording is left open.
    for (const SBad& bad : std::vector<SBad>{{"SHORTONE", "SHORTONE.are: read of 284 bytes past the end (size 100) at byte offset 0"},
                                             {"FOREIGN", "FOREIGN.are: "},
                                             {"MISSING", "MISSING.ARE: no area resource at byte offset 0"}}) {
        // A new capture for each file, so a line logged for an earlier one cannot satisfy this
        // check.
        LogCapture log;
        name = CResourceName("stale");
        EXPECT_FALSE(CGameArea::GetTileMapNameOfArea(name, CResourceName(bad.name))) << bad.name;
        EXPECT_FALSE(name.IsSet()) << bad.name;
        EXPECT_TRUE(log.Contains(bad.line)) << bad.name;
    }
}

TEST_F(AreaServicesTest, TheFallenLeaderIsSentBackByTheSpawnIniOrTheGameVariablesOrNotAtAll) {
    CGameSprite* leader = Member(0, m_area, CPosition{500, 500});
    leader->SetStoredMaxHitPoints(30);
    // The maximum is set in the stored value and in both stat blocks, so that all three agree on
    // 30 when the leader is healed.
    leader->m_tempStats->m_nMaxHitPoints = leader->m_derivedStats->m_nMaxHitPoints = 30;
    leader->SetStoredHitPoints(0);
    // Writes each queued action as id, text if it has one, and point, such as "110 AR0042
    // 300,400", so that a whole queue can be compared in order.
    auto queued = [&]() {
        std::vector<std::string> actions;
        for (const CScriptAction& a : leader->GetActionQueue())
            actions.push_back(std::to_string(a.m_actionID) + (a.m_text1.IsEmpty() ? "" : " " + std::string(a.m_text1.c_str())) +
                              " " + std::to_string(a.m_point.x) + "," + std::to_string(a.m_point.y));
        return actions;
    };
    // Neither names a place: nothing is sent.
    EXPECT_EQ(m_area->RespawnLeader(*leader), 0);
    EXPECT_EQ(leader->GetStoredHitPoints(), 30) << "healed in full at once";

    // A destination of digits gets the AR prefix, so 0042 becomes AR0042. The pairs under
    // [orrinvar] are written to the game's global variables. The partyarea value does not appear
    // among the leader's actions.
    m_area->m_spawnIni.ParseText("[orrinvar]\nORRIN_FELL=3\n[orrin]\ndestare=0042\npoint=[300,400]\npartyarea=AR0050\n");
    // Emptied before each call so the queue holds that call's actions alone. The leader's hit
    // points are not lowered again, so the later calls also show that RespawnLeader works on a
    // leader already healed.
    leader->ClearAllActions();
    EXPECT_EQ(m_area->RespawnLeader(*leader), 1);
    EXPECT_EQ(Game().m_globalVariables->GetInt("ORRIN_FELL", 0), 3);
    EXPECT_EQ(queued(), (std::vector<std::string>{"203 0,0", "49 300,400", "110 AR0042 300,400"}));
    // It rises in the fallen leader's look, selected, at the place it fell.
    EXPECT_EQ(leader->GetStoredAnimationId(), CGameArea::kRespawnAnimation);
    EXPECT_TRUE(Game().m_selectedGroup.Contains(leader->m_id));
    // The call only queues the journey; the leader has not moved yet.
    EXPECT_EQ(leader->m_pos.x, 500);
    EXPECT_EQ(leader->m_pos.y, 500);
    // A name of letters is taken as it stands.
    m_area->m_spawnIni.Clear();
    m_area->m_spawnIni.ParseText("[orrin]\ndestare=SAMPLE\npoint=[608,960]\n");
    leader->ClearAllActions();
    EXPECT_EQ(m_area->RespawnLeader(*leader), 1);
    EXPECT_EQ(queued().back(), "110 SAMPLE 608,960");

    // The game variables, when the INI names no place.
    m_area->m_spawnIni.Clear();
    // The area number is padded to four digits, so 7 becomes AR0007. The state value 12 leaves no
    // trace in the queue.
    for (const auto& [name, value] : std::vector<std::pair<const char*, int>>{
             {"Orrin_death_area", 7}, {"Orrin_death_state", 12}, {"Orrin_death_x", 90}, {"Orrin_death_y", 80}})
        Game().m_globalVariables->SetInt(name, value);
    leader->ClearAllActions();
    EXPECT_EQ(m_area->RespawnLeader(*leader), 1);
    EXPECT_EQ(queued(), (std::vector<std::string>{"203 0,0", "49 90,80", "110 AR0007 90,80"}));
    // The area, the state and y = 80 are still set, so a zero x alone is enough to turn the place
    // down.
    Game().m_globalVariables->SetInt("Orrin_death_x", 0);
    EXPECT_EQ(m_area->RespawnLeader(*leader), 0) << "a point of 0 names no place";
}

// The world update's death step: in engine mode 3 the visible area sends the fallen leader back
// by its spawn INI instead of the death screen, and the party is no longer lost; an area that
// knows no place leaves it to the death sequence; outside mode 3 only an area of flag 0x10 without a
// death text sends it back.
TEST_F(AreaServicesTest, TheDeathStepSendsTheFallenLeaderBackWhereTheAreaKnowsAPlace) {
    CGameSprite* leader = Member(0, m_area, CPosition{500, 500});
    leader->SetStoredMaxHitPoints(20);
    leader->m_tempStats->m_nMaxHitPoints = leader->m_derivedStats->m_nMaxHitPoints = 20;
    struct SCase {
        int mode;
        uint8_t flags;
        int32_t deathText;
        bool withPlace;
        bool sent;
    };
    // Mode 3 ignores the death text, as the row with 77 shows, and needs no flag. In mode 1 the
    // leader is sent only in the row with 0x10 and text -1; a missing flag or a text of 77 stops
    // it even though the INI names a place.
    for (const SCase& c : std::vector<SCase>{{3, 0, -1, true, true},
                                             {3, 0, -1, false, false},
                                             {3, 0, 77, true, true},
                                             {1, 0, -1, true, false},
                                             {1, 0x10, -1, true, true},
                                             {1, 0x10, 77, true, false}}) {
        g_nEngineMode = c.mode;
        m_area->m_nFlagsByte = c.flags;
        World().m_nDeathStrref = c.deathText;
        m_area->m_spawnIni.Clear();
        if (c.withPlace) m_area->m_spawnIni.ParseText("[orrin]\ndestare=SAMPLE\npoint=[608,960]\n");
        // Queue, hit points and the lost flag are put back for every row, since a row that sends
        // the leader changes them all.
        leader->ClearAllActions();
        leader->SetStoredHitPoints(0);
        Game().m_bPartyLost = 1;
        EXPECT_EQ(World().RespawnFallenLeader(), c.sent) << c.mode << " " << int(c.flags) << " " << c.deathText;
        EXPECT_EQ(Game().m_bPartyLost, c.sent ? 0 : 1) << c.mode << " " << int(c.flags);
        // Asked at all, the area heals the leader first, whether or not it knows a place.
        const bool asked = c.mode == 3 || (c.flags == 0x10 && c.deathText == -1);
        EXPECT_EQ(leader->GetStoredHitPoints(), asked ? 20 : 0) << c.mode << " " << int(c.flags);
    }
    World().m_nDeathStrref = -1;
    g_nEngineMode = 3;
}

}  // namespace test
