// The area map's notes over a real game and a real Lua state: the note list's script tables as
// the scripts read them, the merge of two notes on one spot, changes while the map is shown and
// while it is closed, the editor through the screen's script class, the colour choice, the arrow
// keys and pick mode.
#include <gtest/gtest.h>

#include <SDL_keycode.h>

#include <lua.hpp>

#include <memory>
#include <string>
#include <vector>

#include "core/app/engine_mode.h"
#include "resources/text/string_overrides.h"
#include "resources/text/string_table.h"
#include "screens/panels/screen_map.h"
#include "screens/panels/screen_inventory.h"
#include "messages/session/multiplayer_messages.h"
#include "screens/world_fixture.h"
#include "ui/bindings/class_bindings.h"
#include "ui/bindings/script_binding_runtime.h"
#include "ui/menus/menu_table.h"
#include "world/area/game_area.h"
#include "effects/active_effect.h"
#include "effects/effect_block.h"
#include "writers/image_writers.h"

namespace test {

class AreaMapTest : public WorldTest {
protected:
    // An area with a map picture of its own: a 64 x 64 mosaic of one colour.
    void InstallFiles() override {
        CMosaicSource picture;
        picture.m_nWidth = picture.m_nHeight = 64;
        picture.m_pixels.assign(64 * 64, 1);
        picture.m_palettes.push_back(std::vector<uint8_t>(1024, 0x40));
        const std::vector<uint8_t> bytes = WriteMosaic(picture);
        Install("override/PICTURED.mos", std::string(bytes.begin(), bytes.end()));
    }
    void SetUp() override {
        WorldTest::SetUp();
        g_nEngineMode = 0;
        g_uiStagingMenu.m_szName = "NOTE_ADD";
        ASSERT_TRUE(UIFinishMenu());
        m_app->GetStringTable().LoadOverrides();
        m_app->m_pEngineMap = std::make_unique<CScreenMap>();
        m_area = LoadedArea(0, "NOTEAREA");
        m_area->m_cSightMap.Initialize(m_area);
        Game().m_nVisibleArea = 0;
        Game().m_bMapNotesFlag = 1;
    }
    CStringOverrides& Overrides() { return m_app->GetStringTable().GetOverrides(); }
    CAreaNoteList& Notes() { return m_area->m_notes; }
    CScreenMap& Map() { return *m_app->GetEngineMap(); }
    int32_t Text(const char* text) { return Overrides().Add(text); }
    std::string TextOf(int32_t reference) { return CAreaNoteList::GetNoteText(reference).c_str(); }
    CMapNoteRecord Record(int x, int y, int32_t text, uint32_t flags) {
        CMapNoteRecord r;
        r.SetField(map_note::kX, 2, uint32_t(x));
        r.SetField(map_note::kY, 2, uint32_t(y));
        r.SetField(map_note::kText, 4, uint32_t(text));
        r.SetField(map_note::kFlags, 4, flags);
        r.SetField(map_note::kKey, 4, 77);
        return r;
    }
    void BindMapScreen() {
        BindOpenRuntime(L);
        BindRegisterType(L, "CVastelEngine");
        BindRegisterType(L, "CScreenMap");
        BindBeginModule(L);
        BindAddClass(L, "CVastelEngine", nullptr);
        BindMapScreenClass(L);
        BindEndModule(L);
        BindPushObject(L, &Map(), "CScreenMap");
        lua_setglobal(L, "mapScreen");
    }

    CGameArea* m_area = nullptr;
};

TEST_F(AreaMapTest, StoredNotesShowInTheScriptTablesAndTwoOnOneSpotBecomeOne) {
    // Anchors: the point less half the 38 x 42 icon.
    Notes().AddNoteRecord(Record(100, 100, Text("first"), map_note::FlagsOfColour(0)));
    Notes().AddNoteRecord(Record(100, 100, Text("second"), map_note::FlagsOfColour(0)));
    Notes().AddNoteRecord(Record(400, 300, Text("third"), map_note::FlagsOfColour(3)));
    // Kind bit 0 clear: the text replaces the shown one.
    Notes().AddNoteRecord(Record(400, 300, Text("fourth"), 0x30000));
    // A record from outside whose text names nothing.
    Notes().AddNoteRecord(Record(65535, 5, 3999999, map_note::FlagsOfColour(1)));
    Run("forcedTooltips = {1} mapnoteSettings = {} areaNoteGrid = {stale = 1}");
    Map().SetArea(m_area);

    ASSERT_EQ(Notes().GetCount(), 3);
    EXPECT_EQ(Eval("#forcedTooltips"), "0");
    EXPECT_EQ(Eval("areaNoteGrid.stale"), "nil");
    struct SShown {
        int key, x, y;
        const char* text;
        int sequence;
    };
    for (const SShown& s : std::vector<SShown>{{10, 81, 79, "first\nsecond", 0}, {11, 381, 279, "fourth", 3},
                                               {12, 65535 - 19, 5 - 21, "", 1}}) {
        const std::string k = "mapnoteSettings[" + std::to_string(s.key) + "]";
        EXPECT_EQ(Eval(k + ".worldCoord.x .. ',' .. " + k + ".worldCoord.y"), std::to_string(s.x) + "," + std::to_string(s.y));
        // The view at the area's origin with zoom 1: the screen point is the world point.
        EXPECT_EQ(Eval(k + ".screenCoord.x .. ',' .. " + k + ".screenCoord.y"), std::to_string(s.x) + "," + std::to_string(s.y));
        EXPECT_EQ(Eval(k + ".sequence"), std::to_string(s.sequence));
        EXPECT_EQ(TextOf(int32_t(std::stoll(Eval(k + ".text")))), s.text) << s.key;
        EXPECT_EQ(Eval("areaNoteGrid[" + std::to_string(s.x) + "][" + std::to_string(s.y) + "]"), std::to_string(s.key));
        EXPECT_EQ(Notes().FindNoteByKey(s.key), int32_t(std::stoll(Eval(k + ".text"))));
    }
    EXPECT_EQ(Notes().FindNoteByKey(99), -1);
    EXPECT_FALSE(Notes().HasNoteAt(100, 100));
    EXPECT_EQ(Eval("areaNoteGrid[100]"), "nil") << "a look-up makes no column";

    // Only the kept records are written back, in their order.
    std::vector<uint8_t> image(8 + 3 * 52, 0xEE);
    size_t position = 8;
    Notes().WriteNotes(image, position);
    EXPECT_EQ(position, image.size());
    EXPECT_EQ(image[8], 100);
    EXPECT_EQ(image[8 + 52] | (image[8 + 53] << 8), 400);
    EXPECT_EQ(image[8 + 104] | (image[8 + 105] << 8), 65535);
    position = 8;
    std::vector<uint8_t> small(8 + 52 + 51, 0);
    Notes().WriteNotes(small, position);
    EXPECT_EQ(position, 8u + 52u) << "a record that does not fit is left out";
}

TEST_F(AreaMapTest, NotesChangeWhileShownAndWhileClosed) {
    Notes().m_areaName = m_area->m_resName;
    // Closed: stored at once, shown the next time.
    Notes().AddNote(Text("closed"), 2, 300, 200, false);
    ASSERT_EQ(Notes().GetCount(), 1);
    EXPECT_EQ(TextOf(map_note::Text(*Notes().GetRecord(0))), "closed");
    EXPECT_EQ(map_note::Flags(*Notes().GetRecord(0)), 2u * 65536u + 1u);
    EXPECT_EQ(Eval("areaNoteGrid and areaNoteGrid[281] and areaNoteGrid[281][179]"), "nil");
    Notes().ShowNotes();
    EXPECT_EQ(Eval("areaNoteGrid[281][179]"), "10");
    EXPECT_EQ(Eval("mapnoteSettings[10].sequence"), "2");

    // Shown: an empty text where no note is shown adds nothing.
    Notes().SetNote(m_area->m_resName, 700, 700, "", map_note::FlagsOfColour(1), -1);
    Notes().AddNote(-1, 1, 700, 700, false);
    EXPECT_EQ(Notes().GetCount(), 1);
    // A text added to the shown note joins it (after it with append) and keeps the kept flag bits.
    Notes().FindNoteAt(281, 179)->SetField(map_note::kFlags, 4, 0x10020001);
    Notes().AddNote(Text("more"), 5, 281, 179, true);
    ASSERT_EQ(Notes().GetCount(), 1);
    EXPECT_EQ(TextOf(Notes().FindNoteByKey(10)), "closed\nmore");
    EXPECT_EQ(map_note::Flags(*Notes().GetRecord(0)), 0x10000000u | (5u * 65536u + 1u));
    EXPECT_EQ(Eval("mapnoteSettings[10].sequence"), "5");
    Notes().AddNote(Text("front"), 5, 281, 179, false);
    EXPECT_EQ(TextOf(Notes().FindNoteByKey(10)), "front\nclosed\nmore");
    // Cutting a text that is not in the note changes nothing; a part of it is cut out.
    Notes().CutNoteText(Text("absent"), 281, 179);
    EXPECT_EQ(TextOf(Notes().FindNoteByKey(10)), "front\nclosed\nmore");
    Notes().CutNoteText(Text("front\n"), 281, 179);
    EXPECT_EQ(TextOf(Notes().FindNoteByKey(10)), "closed\nmore");
    // A new note while shown is shown at its point with the next key.
    Notes().SetNote(m_area->m_resName, 500, 50, "new", map_note::FlagsOfColour(4), -1);
    ASSERT_EQ(Notes().GetCount(), 2);
    EXPECT_EQ(Eval("areaNoteGrid[500][50]"), "11");

    // A key that names no note deletes nothing; the key of a note deletes that note alone.
    Notes().RemoveShownNote(99);
    Notes().RemoveShownNote(-1);
    EXPECT_EQ(Notes().GetCount(), 2);
    const int32_t gone = Notes().FindNoteByKey(10);
    Notes().RemoveShownNote(10);
    ASSERT_EQ(Notes().GetCount(), 1);
    EXPECT_EQ(map_note::X(*Notes().GetRecord(0)), 500);
    EXPECT_EQ(Eval("areaNoteGrid[281][179]"), "nil");
    EXPECT_EQ(TextOf(gone), "") << "the note's text leaves the overrides";
    // An empty text for the shown note removes it.
    Notes().SetNote(m_area->m_resName, 500, 50, "", 1, -1);
    EXPECT_EQ(Notes().GetCount(), 0);

    // Closed again: a change finds the note by its exact point, an empty text deletes it.
    Notes().HideNotes();
    Notes().SetNote(m_area->m_resName, 10, 20, "kept", 1, -1);
    Notes().SetNote(m_area->m_resName, 10, 20, "changed", 1, -1);
    ASSERT_EQ(Notes().GetCount(), 1);
    EXPECT_EQ(TextOf(map_note::Text(*Notes().GetRecord(0))), "changed");
    Notes().RemoveShownNote(map_note::Key(*Notes().GetRecord(0)));
    EXPECT_EQ(Notes().GetCount(), 1) << "a closed map shows no note to remove";
    Notes().SetNote(m_area->m_resName, 10, 20, "", 1, -1);
    EXPECT_EQ(Notes().GetCount(), 0);
}

TEST_F(AreaMapTest, TheEditorAddsKeepsChangesAndDeletesANoteThroughTheScriptClass) {
    BindMapScreen();
    Map().SetArea(m_area);
    // Outside engine mode 3 an unexplored point takes no note, and neither does a point off the
    // map target or a game that hides the notes.
    Run("mapScreen:OnMapAddNote(300, 300)");
    EXPECT_EQ(Stack().find("NOTE_ADD"), std::string::npos);
    m_area->m_cSightMap.ExploreAll();
    Run("mapScreen:OnMapAddNote(20, 20)");
    Game().m_bMapNotesFlag = 0;
    Run("mapScreen:OnMapAddNote(300, 300)");
    EXPECT_EQ(Stack().find("NOTE_ADD"), std::string::npos);
    Game().m_bMapNotesFlag = 1;

    Run("mapNoteEdit = 'stale' mapScreen:OnMapAddNote(300, 300)");
    EXPECT_NE(Stack().find("NOTE_ADD"), std::string::npos);
    EXPECT_EQ(Eval("mapNoteEdit"), "");
    Run("mapNoteEdit = 'A well' mapScreen:OnUserNoteDoneButtonClick()");
    ASSERT_EQ(Notes().GetCount(), 1);
    EXPECT_EQ(Eval("areaNoteGrid[300][300]"), "10");
    const CMapNoteRecord before = *Notes().GetRecord(0);
    EXPECT_EQ(TextOf(map_note::Text(before)), "A well");

    // The same text and colour 0 keep the note as it is.
    Run("mapNoteEdit = 'changed' mapScreen:OnMapAddNote(300, 300)");
    EXPECT_EQ(Eval("mapNoteEdit"), "A well");
    Run("mapScreen:OnUserNoteDoneButtonClick()");
    ASSERT_EQ(Notes().GetCount(), 1);
    EXPECT_EQ(Notes().GetRecord(0)->m_bytes, before.m_bytes);

    // The colour takes the low byte held to 0..7; a changed note is replaced.
    for (const auto& [colour, stored] : std::vector<std::pair<int, int>>{{12, 7}, {9, 7}, {-1, 7}, {-3, 7}, {258, 2}, {5, 5}}) {
        Run("mapScreen:OnColorChoice(" + std::to_string(colour) + ")");
        EXPECT_EQ(Eval("mapScreen:GetColorChoice()"), std::to_string(stored)) << colour;
    }
    Run("mapScreen:OnUserNoteClick(10, 300, 300) mapNoteEdit = 'A deep well' mapScreen:OnUserNoteDoneButtonClick()");
    ASSERT_EQ(Notes().GetCount(), 1);
    EXPECT_EQ(TextOf(Notes().FindNoteByKey(11)), "A deep well");
    EXPECT_EQ(map_note::Colour(*Notes().GetRecord(0)), 5);
    EXPECT_EQ(Eval("mapnoteSettings[11].sequence"), "5");

    Run("mapScreen:OnUserNoteClick(11, 300, 300)");
    EXPECT_EQ(Eval("mapNoteEdit"), "A deep well");
    Run("mapScreen:OnUserNoteDeleteButtonClick()");
    EXPECT_EQ(Notes().GetCount(), 0);
    EXPECT_EQ(Eval("areaNoteGrid[300][300]"), "nil");

    EXPECT_EQ(Eval("mapScreen:IsNoteVisible(300, 300)"), "true");
    // Left of, above, right of and below the map: no cell of the map, so nothing visible.
    const CSightMap& sight = m_area->m_cSightMap;
    const int right = sight.m_nWidth * CSightMap::kCellSize + 10, below = sight.m_nHeight * CSightMap::kCellSize + 10;
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{300, -40}, {-40, 300}, {right, 0}, {0, below}, {right, below}})
        EXPECT_EQ(Eval("mapScreen:IsNoteVisible(" + std::to_string(x) + ", " + std::to_string(y) + ")"), "false") << x << "," << y;
    Run("mapScreen:EnterNotePlacementMode()");
    EXPECT_EQ(Eval("mapScreen:InNotePlacementMode()"), "true");
    EXPECT_EQ(Game().m_nTempCursor, 2);
    Run("mapScreen:ExitNotePlacementMode() mapScreen:ToggleDisplayExploredMap()");
    EXPECT_EQ(Eval("mapScreen:InNotePlacementMode()"), "false");
    EXPECT_EQ(Eval("mapScreen:DisplayExploredMap()"), Map().DisplayExploredMap() ? "true" : "false");
    EXPECT_EQ(Eval("mapScreen:GetMapName()"), "-1") << "an area without a MAPNAME row";
}

TEST_F(AreaMapTest, ArrowKeysCombineAndPickModeRevealsOnlyExploredPoints) {
    struct SStep {
        bool down;
        int key;
        int32_t direction;
    };
    // Up then Right scrolls up-right; releasing Up leaves right, releasing Right then stops.
    const std::vector<SStep> steps{{true, SDLK_UP, 0},    {true, SDLK_RIGHT, 1}, {false, SDLK_UP, 2},
                                   {false, SDLK_RIGHT, 8}, {true, SDLK_LEFT, 6},  {true, SDLK_DOWN, 5},
                                   {false, SDLK_LEFT, 4},  {true, SDLK_RIGHT, 3}, {false, SDLK_DOWN, 2}};
    int32_t d = CScreenMap::kNoScroll;
    for (const SStep& s : steps) {
        d = s.down ? CScreenMap::ScrollPressed(d, s.key) : CScreenMap::ScrollReleased(d, s.key);
        EXPECT_EQ(d, s.direction) << s.key << (s.down ? " down" : " up");
    }

    CGameSprite* caster = Member(0, m_area, CPosition{500, 500});
    // The reveal's entry: pick mode on the caster's area (no picture here, so no screen change).
    CGameArea::OpenAreaMapForReveal(*caster, 300, false);
    EXPECT_EQ(Map().GetArea(), m_area);
    EXPECT_EQ(Map().m_nPickCaster, caster->m_id);
    EXPECT_EQ(Map().m_nPickDuration, 300);
    Map().OnLButtonUp(400, 400);
    EXPECT_EQ(m_area->m_lTimedViewers.GetCount(), 0) << "an unexplored point reveals nothing";
    EXPECT_EQ(Map().m_nPickCaster, caster->m_id);
    Map().m_bPickIgnoreVisibility = 1;
    Map().OnLButtonUp(400, 400);
    ASSERT_EQ(m_area->m_lTimedViewers.GetCount(), 1);
    const auto* record = static_cast<const CTimedViewerRecord*>(m_area->m_lTimedViewers.GetHead());
    EXPECT_EQ(record->m_pt.x, 400);
    EXPECT_EQ(record->m_nExpiry, Game().m_worldTimer.m_gameTime + 300);
    EXPECT_EQ(Map().m_nPickCaster, -1);
}

TEST_F(AreaMapTest, InASessionTheHostGivesTheReferenceAndAClientChangesNothingUntilTheHostSendsIt) {
    Notes().m_areaName = m_area->m_resName;
    using SNote = CMultiplayerMessages::SNotePacket;
    auto packet = [](char major, char minor, const SNote& note) {
        std::vector<uint8_t> bytes{0xFF, uint8_t(major), uint8_t(minor)};
        const std::vector<uint8_t> payload = CMultiplayerMessages::WriteNotePayload(note);
        bytes.insert(bytes.end(), payload.begin(), payload.end());
        return bytes;
    };
    CMultiplayerMessages& messages = m_app->GetMultiplayerMessages();

    // A client's own note goes to the host only; the host's copy comes back with its reference.
    OpenSession(false);
    Notes().AddNote(Text("mine"), 1, 40, 50, false);
    EXPECT_EQ(Notes().GetCount(), 0);
    messages.OnPacket(0, packet('A', '2', SNote{m_area->m_resName, 40, 50, "mine", 3000123, 65536 + 1}));
    ASSERT_EQ(Notes().GetCount(), 1);
    EXPECT_EQ(map_note::Text(*Notes().GetRecord(0)), 3000123);
    EXPECT_EQ(TextOf(3000123), "mine");
    // Not from the host's slot: nothing.
    messages.OnPacket(1, packet('A', 'a', SNote{m_area->m_resName, 40, 50, "", 3000123, 1}));
    EXPECT_EQ(Notes().GetCount(), 1);
    messages.OnPacket(0, packet('A', 'a', SNote{m_area->m_resName, 40, 50, "", 3000123, 1}));
    EXPECT_EQ(Notes().GetCount(), 0);

    // The host takes a client's request with a reference of its own, whatever the client named.
    OpenSession(true);
    messages.OnPacket(1, packet('A', '1', SNote{m_area->m_resName, 60, 70, "theirs", 7, 65536 + 1}));
    ASSERT_EQ(Notes().GetCount(), 1);
    const int32_t given = map_note::Text(*Notes().GetRecord(0));
    EXPECT_GE(given, CStringOverrides::kFirstAddedReference);
    EXPECT_EQ(TextOf(given), "theirs");
    EXPECT_EQ(TextOf(7), "") << "the client's number names nothing here";
    messages.OnPacket(1, packet('A', 'n', SNote{m_area->m_resName, 60, 70, "changed", 7, 1}));
    ASSERT_EQ(Notes().GetCount(), 1);
    EXPECT_EQ(map_note::Text(*Notes().GetRecord(0)), given);
    EXPECT_EQ(TextOf(given), "changed");
    // A request for an area not loaded here, or a host's own packet on the host, takes nothing.
    messages.OnPacket(1, packet('A', '1', SNote{CResourceName("ELSEWHERE"), 1, 1, "lost", -1, 1}));
    messages.OnPacket(1, packet('A', '2', SNote{m_area->m_resName, 2, 2, "host only", 5, 1}));
    EXPECT_EQ(Notes().GetCount(), 1);
}

// The reveal spell's effect (opcode 239): it waits while its creature is in no area; over an area
// with a map picture the map opens in pick mode for the effect's remaining time (the second
// parameter's low byte lets unexplored points count); over one without a picture the map comes up
// only from a screen other than the world's.
TEST_F(AreaMapTest, TheRevealEffectOpensTheMapInPickModeForItsRemainingTime) {
    CGameArea* pictured = LoadedArea(1, "PICTURED");
    CGameSprite* caster = Member(0, nullptr);
    CEffectBlock block;
    block.m_nOpcode = 239;
    block.m_nTargetType = 1;
    block.m_nParam2 = 0x101;
    const auto apply = [&] {
        std::unique_ptr<CActiveEffect> effect(CActiveEffect::Create(block, CPosition{-1, -1}, -1, CPosition{-1, -1}, -1));
        EXPECT_NE(effect, nullptr);
        effect->m_body.m_nDuration = int32_t(Game().m_worldTimer.m_gameTime + 450);
        EXPECT_EQ(effect->ApplyEffect(caster), 1);
        return effect->m_bDone != 0;
    };
    Game().m_worldTimer.m_gameTime = 1000;
    EXPECT_FALSE(apply()) << "no area yet: it tries again";
    EXPECT_EQ(Map().m_nPickCaster, -1);

    caster->AddToArea(m_area, CPosition{500, 500}, 0, 1);
    m_app->SelectEngine(&World());
    EXPECT_TRUE(apply());
    EXPECT_EQ(Map().GetArea(), m_area);
    EXPECT_EQ(Map().m_nPickCaster, -1) << "no picture: no pick mode";
    EXPECT_EQ(m_app->GetActiveEngine(), &World());
    m_app->m_pEngineInventory = std::make_unique<CScreenInventory>();
    m_app->SelectEngine(m_app->GetEngineInventory());
    EXPECT_TRUE(apply());
    EXPECT_EQ(m_app->GetActiveEngine(), m_app->GetEngineMap()) << "from another screen the map comes up";

    caster->RemoveFromArea();
    caster->AddToArea(pictured, CPosition{500, 500}, 0, 1);
    Game().m_nVisibleArea = 1;
    m_app->SelectEngine(&World());
    EXPECT_TRUE(apply());
    EXPECT_EQ(Map().GetArea(), pictured);
    EXPECT_EQ(Map().m_nPickCaster, caster->m_id);
    EXPECT_EQ(Map().m_nPickDuration, 450);
    EXPECT_EQ(Map().m_bPickIgnoreVisibility, 1);
    EXPECT_EQ(m_app->GetActiveEngine(), m_app->GetEngineMap());
    Map().OnLButtonUp(20, 20);
    EXPECT_EQ(pictured->m_lTimedViewers.GetCount(), 1) << "the click reveals";
    m_app->SelectEngine(&World());
}

}  // namespace test
