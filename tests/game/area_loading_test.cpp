/*
 * Exercises area loading, game reset and the save and load round trip against a small installation
 * written afresh for the tests. The first fixture installs its resources and then starts the
 * application, so a test begins with a running game and drives it through area loads, checking the
 * slot table, the creature id table and the global creature list. The second adds a Lua state and
 * helpers that write a save folder, and the third runs the same road over the built sample
 * installation. Creatures and areas are created anew when a save is loaded, so the tests look them
 * up again afterwards by id or through the visible area.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "support/log_capture.h"
#include "core/app/engine_mode.h"
#include "core/settings/script_state.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/objects/resource.h"
#include "script/compiled_script.h"
#include "world/scripting/script_runner.h"
#include "ui/script_calls/ui_script_file.h"
#include "writers/world_map_writer.h"
#include "creature/game_sprite.h"
#include "game/object_id_table.h"
#include "game/game_fixture.h"
#include "net/multiplayer_network.h"
#include "screens/world/screen_world.h"
#include "resources/names/variable_hash.h"
#include "rules/creature_stats.h"
#include "writers/area_writer.h"
#include "writers/creature_writer.h"
#include "writers/sample_area.h"

namespace test {
namespace {


// Thirteen areas over the sample area's maps, one area file that does not build, the tables that
// bring persistent creatures back, and a replacement creature.
class AreaLoadingTest : public GameTest {
protected:
    // One more than the twelve slots that the slot test fills, so that an existing, valid area is
    // left over to be refused.
    static constexpr int kAreas = 13;

    // The resources are all installed before Start(), so that the application starts with the
    // complete set in place. A resource that a new test needs at start-up belongs above that call.
    void SetUp() override {
        GameTest::SetUp();
        g_nEngineMode = 3;
        const SSampleArea sample = MakeSampleArea();
        Install("override/SAMPLE.tis", Text(sample.m_tileSet));
        Install("override/SAMPLE.wed", Text(sample.m_tileMap));
        Install("override/SAMPLELM.bmp", Text(sample.m_lightMap));
        Install("override/SAMPLEHT.bmp", Text(sample.m_heightMap));
        Install("override/SAMPLESR.bmp", Text(sample.m_searchMap));
        // The areas share one set of maps and differ in AREA_NUMBER, which lets a test tell which
        // file an area was built from: AREA07 holds 7.
        for (int i = 1; i <= kAreas; ++i) {
            CAreaBuilder b("SAMPLE");
            b.AddEntrance("Gate", 200, 240, 4);
            b.AddVariable("AREA_NUMBER", i);
            Install("override/" + Name(i) + ".are", Text(b.Write()));
        }
        // Cut to a third of its length, the file is still there to be found but cannot be built
        // into an area. That is a different failure from a name that was never installed.
        std::vector<uint8_t> broken = CAreaBuilder("SAMPLE").Write();
        broken.resize(broken.size() / 3);
        Install("override/BROKEN.are", Text(broken));
        // The columns are levels and the rows script names. COMPA has its replacement only under
        // 3, so a level 1 companion beside a level 3 leader is replaced only if the column comes
        // from the party's level and not from its own.
        Install("override/NPCLevel.2da", "2DA V1.0\n*\n        1       2       3\nCOMPA   *       *       NEWCOMPA\n"
                                         "COMPB   *       *       *\n");
        // Gives each companion a second dialogue. A companion that already uses it, such as COMPA
        // with COMPAP, is left alone by the levelling.
        Install("override/PDIALOG.2da", "2DA V1.0\n*\n        POST_DIALOG_FILE\nCOMPA   COMPAP\nCOMPB   COMPBP\n");
        // The LEAD row is there for a case in which nothing may change: with a replacement on
        // offer, an untouched LEAD portrait shows that the length rule held, not that the table
        // lacked a row.
        Install("override/Portrait.2da", "2DA V1.0\n*\n        REPLACEMENT\nLEADX   LEADALT\nLEAD    LEADLONG\n");
        SCreatureFile replacement;
        replacement.HitPoints(30, 30).Level(3, 10);
        // Copies the five letters without a terminator, so the rest of the field keeps what
        // SCreatureFile put there.
        std::memcpy(replacement.m_header.m_scriptName, "COMPA", 5);
        Install("override/NEWCOMPA.cre", Text(WriteCreatureFileImage(replacement)));
        Start();
    }

    // Pads to two digits, so 5 gives AREA05 and 13 gives AREA13.
    static std::string Name(int i) { return std::string("AREA") + (i < 10 ? "0" : "") + std::to_string(i); }
    CGameArea* Load(const std::string& name) { return Game().LoadArea(CResourceName(name.c_str()), 0); }

    // A party member of that level at the head of the portrait order.
    CGameSprite* Leader(int level, const char* smallPortrait = "LEADA") {
        CGameSprite* c = NewCreature();
        c->GetActiveStats().m_nLevel1 = uint16_t(level);
        c->m_storedStats.m_resSmallPortrait = CResourceName(smallPortrait);
        // The leader is the only counted member, so the party's average level is exactly the level
        // passed in.
        Game().m_aPartyIds[0] = Game().m_aPortraitIds[0] = c->m_id;
        Game().m_nCharacterCount = 1;
        return c;
    }
    // A companion living outside the party, standing in the area at the point.
    CGameSprite* Companion(const char* script, int level, const char* area, CPosition at) {
        CGameSprite* c = NewCreature();
        c->m_scriptName = script;
        c->GetActiveStats().m_nLevel1 = uint16_t(level);
        // Hit points above zero keep the companion among the living; the test that wants a dead
        // one sets the state flag itself.
        c->m_storedStats.m_nHitPoints = 10;
        c->m_globalAreaName = CResourceName(area);
        c->m_pos = at;
        // The global list together with m_globalAreaName is what ties the companion to an area. It
        // is not placed in one here: m_pArea is filled only when the named area loads.
        Game().m_lstGlobalCreatures.AddTail(IdToEntry(c->m_id));
        return c;
    }
    // With a single companion on the list, its head is either that companion or the creature that
    // took its place, whichever the load left there.
    int32_t FirstGlobal() { return EntryToId(Game().m_lstGlobalCreatures.GetHead()); }
};

TEST_F(AreaLoadingTest, TwelveSlotsFillInOrderAndTheThirteenthAreaIsRefused) {
    std::vector<CGameArea*> loaded;
    for (int i = 1; i <= 12; ++i) {
        CGameArea* area = Load(Name(i));
        ASSERT_NE(area, nullptr) << Name(i);
        EXPECT_EQ(Game().m_apAreas[i - 1], area);
        EXPECT_EQ(area->m_cVariables.GetInt("AREA_NUMBER", -1), i);
        loaded.push_back(area);
    }
    // The file is valid, so the null comes from the full table. The checks after it make sure that
    // the refusal neither evicted one of the twelve nor left a trace under the new name.
    EXPECT_EQ(Load(Name(13)), nullptr);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(Game().m_apAreas[i], loaded[size_t(i)]);
    EXPECT_EQ(Game().GetAreaByResRef("AREA13"), nullptr);

    // A loaded one is answered again, also under a lower-case name, without a new slot.
    EXPECT_EQ(Load("area05"), loaded[4]);
    EXPECT_EQ(Load(Name(5)), loaded[4]);

    // A freed slot is the one taken next.
    delete Game().m_apAreas[3];
    Game().m_apAreas[3] = nullptr;
    CGameArea* thirteenth = Load(Name(13));
    ASSERT_NE(thirteenth, nullptr);
    EXPECT_EQ(Game().m_apAreas[3], thirteenth);
}

TEST_F(AreaLoadingTest, AnAreaThatDoesNotBuildLeavesItsSlotFree) {
    for (const char* name : {"BROKEN", "MISSING"}) {
        EXPECT_EQ(Load(name), nullptr) << name;
        EXPECT_EQ(Game().m_apAreas[0], nullptr) << name;
        EXPECT_EQ(Game().GetAreaByResRef(name), nullptr) << name;
        // The load step must be back at zero on the failing path too, not only after a load that
        // succeeds.
        EXPECT_EQ(Game().m_bAreaLoadStep, 0) << name;
    }
    // Two failed loads came before this one, yet the area gets slot 0, so neither of them used up
    // a slot.
    CGameArea* area = Load(Name(1));
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(Game().m_apAreas[0], area);
}

TEST_F(AreaLoadingTest, PersistentCreaturesComeBackAtTheirStoredPoint) {
    CGameSprite* here = Companion("COMPB", 1, "AREA01", CPosition{320, 300});
    // Waits for AREA02, so loading AREA01 must pass it over: its m_pArea stays null while the
    // other companion is placed.
    CGameSprite* elsewhere = Companion("COMPB", 1, "AREA02", CPosition{50, 60});
    CGameArea* area = Load(Name(1));
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(here->m_pArea, area);
    EXPECT_EQ(here->m_pos.x, 320);
    EXPECT_EQ(here->m_pos.y, 300);
    EXPECT_EQ(elsewhere->m_pArea, nullptr);
    EXPECT_EQ(Game().m_bAreaLoadStep, 0);
}

TEST_F(AreaLoadingTest, CompanionsBelowThePartyLevelAreReplacedFromTheLevelTable) {
    struct Case {
        const char* script;
        int level;
        const char* dialog;
        bool dead;
        bool replaced;
    };
    const Case cases[] = {
        {"COMPA", 1, "", false, true},         // the cell names the replacement
        {"COMPB", 1, "", false, false},        // a "*" cell
        {"COMPA", 5, "", false, false},        // above the party's average
        {"COMPA", 1, "COMPAP", false, false},  // already on its post-party dialogue
        {"COMPA", 1, "", true, false},         // dead
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.script) + " " + std::to_string(c.level) + " " + c.dialog);
        // Each case needs an empty game. An AREA01 still in its slot would simply be answered
        // again, and a companion left on the list would be the one that FirstGlobal() finds.
        Game().DestroyGame(false, false);
        Game().m_lstGlobalCreatures.RemoveAll();
        // Level 3 for the party: a companion of level 1 lies below it and one of level 5 above it.
        Leader(3);
        CGameSprite* companion = Companion(c.script, c.level, "AREA01", CPosition{400, 300});
        companion->m_dialog = CResourceName(c.dialog);
        if (c.dead) companion->m_storedStats.m_nStateFlags |= CGameSprite::kStateDead;
        // The id is noted before the load because a replaced companion leaves the id table. From
        // here on the test goes through ids and the list, never through the old pointer.
        const int32_t oldId = companion->m_id;
        CGameArea* area = Load(Name(1));
        ASSERT_NE(area, nullptr);
        const int32_t nowId = FirstGlobal();
        CGameSprite* now = FindCreatureById(nowId);
        ASSERT_NE(now, nullptr);
        // Comparing against c.replaced checks both directions at once: the id and the resource
        // must change in the first case and must stay the same in the other four.
        EXPECT_EQ(nowId != oldId, c.replaced);
        EXPECT_EQ(now->m_resRef == CResourceName("NEWCOMPA"), c.replaced);
        EXPECT_EQ(now->m_pArea, area);
        // A replacement inherits the stored point of the companion it stands in for, so 400 holds
        // in every case.
        EXPECT_EQ(now->m_pos.x, 400);
        if (c.replaced) {
            EXPECT_EQ(FindCreatureById(oldId), nullptr) << "the old one left the id table";
            EXPECT_STREQ(now->m_scriptName.c_str(), "COMPA");
            // The name table must follow the exchange; an entry with the old id would point at a
            // creature that can no longer be found.
            EXPECT_EQ(Game().m_namedCreatures->GetInt("COMPA", -1), nowId);
        }
    }
}

TEST_F(AreaLoadingTest, AClashingPortraitOfTheSameLengthIsReplaced) {
    struct Case {
        const char* leader;
        const char* companion;
        const char* after;
    };
    // Two portraits clash when they have the same length and differ only in the last letter. LEADA
    // and LEADX do, so the LEADX row supplies LEADALT; OTHER is also five letters long but shares
    // no stem with the leader's.
    const Case cases[] = {
        {"LEADA", "LEADX", "LEADALT"},  // five letters, the last differs
        {"LEADA", "LEAD", "LEAD"},      // shorter: never
        {"LEAD", "LEADX", "LEADX"},     // longer: never
        {"LEADA", "OTHER", "OTHER"},    // no clash
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.leader) + " " + c.companion);
        Game().DestroyGame(false, false);
        Game().m_lstGlobalCreatures.RemoveAll();
        Leader(1, c.leader);
        // COMPB has only "*" cells in the level table, so the companion is never exchanged and
        // this pointer can still be read after the load.
        CGameSprite* companion = Companion("COMPB", 1, "AREA01", CPosition{400, 300});
        companion->m_storedStats.m_resSmallPortrait = CResourceName(c.companion);
        ASSERT_NE(Load(Name(1)), nullptr);
        EXPECT_EQ(companion->m_storedStats.m_resSmallPortrait, CResourceName(c.after));
    }
}

TEST_F(AreaLoadingTest, InASessionEachAreaTakesTheFirstFreeNegativeOwnerId) {
    // The session holds -2 as a player's id, which leaves a gap in the negative ids: the first
    // area takes -1, and the second skips -2 and takes -3.
    OpenSession(true, 1, -2);
    CGameArea* first = Load(Name(1));
    CGameArea* second = Load(Name(2));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->m_nOwnerPlayerId, -1);
    EXPECT_EQ(second->m_nOwnerPlayerId, -3) << "-2 is a player's";
    // Follows the latest area loaded, hence the second one's id.
    EXPECT_EQ(Game().m_nRemoteAreaOwner, -3);
}

// The variant set aside for an area serves its next load, over the caller's, and only once: the
// load notice to the other players carries the variant taken.
TEST_F(AreaLoadingTest, TheNextAreaVariantServesTheNextLoadOfThatAreaOnce) {
    OpenSession(true, 1, -2);
    Game().m_nAreaVariantCount = 6;
    // Loads area i and reads back the variant that was announced to the other player. The queue is
    // emptied first so that only this load's messages are searched; the notice is known by 'R' and
    // 'S' in bytes 1 and 2 and carries the variant in byte 7, which is why the size must exceed 7.
    // Without a notice the result is -1, which fails the checks below.
    const auto variantOfLoad = [&](int i, int variant) {
        Network().m_queues[1].m_outgoing.clear();
        EXPECT_NE(Game().LoadArea(CResourceName(Name(i).c_str()), variant), nullptr);
        for (const CMessageRecord& r : Network().m_queues[1].m_outgoing)
            if (r.m_data.size() > 7 && r.m_data[1] == 'R' && r.m_data[2] == 'S') return int(r.m_data[7]);
        return -1;
    };
    // Given in lower case while the file is AREA02, so the match with the later load must ignore
    // case. No variant is passed, which stores 255, and the load then draws one from 0 to 5.
    Game().SetNextAreaVariant(CResourceName("area02"));
    EXPECT_EQ(Game().m_nNextAreaVariant, 255);
    EXPECT_EQ(variantOfLoad(1, 9), 9) << "another area keeps the caller's";
    const int drawn = variantOfLoad(2, 9);
    EXPECT_GE(drawn, 0);
    EXPECT_LT(drawn, 6) << "the default variant is drawn below the count";
    EXPECT_FALSE(Game().m_nextAreaVariantName.IsSet());
    // AREA02 sits in slot 1. Left there, it would be answered from its slot without a new load,
    // and no notice would go out to be read.
    delete Game().m_apAreas[1];
    Game().m_apAreas[1] = nullptr;
    EXPECT_EQ(variantOfLoad(2, 9), 9) << "used once";
}

// The same installation with a real Lua state holding the UI's start-up functions.
class GameResetTest : public AreaLoadingTest {
protected:
    void SetUp() override {
        AreaLoadingTest::SetUp();
        L = CreateScriptState();
        ASSERT_NE(L, nullptr);
        // The counters show how often the reset calls each function. sortBestiary counts first and
        // raises afterwards, so sorts reaches 1 even though the call fails.
        Run("quests, sorts = 0, 0 function initQuests() quests = quests + 1 end "
            "function sortBestiary() sorts = sorts + 1 error('no bestiary') end "
            "function loadBindings() end");
    }
    // The application goes first, while the Lua state is still open for anything it does on its
    // way out. The global pointer is cleared after the close so that the base tear-down cannot
    // reach a closed state.
    void TearDown() override {
        m_app.reset();
        lua_close(L);
        g_pScriptState = nullptr;
        AreaLoadingTest::TearDown();
    }
    // A chunk that fails is reported without stopping the test, and its message is popped to keep
    // the Lua stack level.
    void Run(const std::string& text) {
        if (luaL_dostring(L, text.c_str()) != LUA_OK) {
            ADD_FAILURE() << lua_tostring(L, -1);
            lua_pop(L, 1);
        }
    }
    // Returns -999 for a global that is missing or not a number, so a value that was never set
    // cannot pass for a real 0.
    lua_Integer Global(const char* name) {
        lua_getglobal(L, name);
        const lua_Integer value = lua_isnumber(L, -1) ? lua_tointeger(L, -1) : -999;
        lua_pop(L, 1);
        return value;
    }
    // The game script sits in the runner's last script position. The pointer is borrowed from the
    // runner, and null means that no runner or no script is there.
    CCompiledScript* GameScript() {
        CGameEntity* object = FindObjectById(Game().m_nGameScriptRunnerId);
        auto* runner = dynamic_cast<CScriptRunner*>(object);
        return runner != nullptr ? runner->m_scripts[CGameScriptedObject::kScriptPositions - 1].get() : nullptr;
    }
    // A save folder under the user folder: the game file and the save set.
    void WriteSave(const std::string& name, const std::vector<uint8_t>& game) {
        // The folder must exist before the stream opens, since an ofstream creates no directories.
        // The stream is a temporary, so the game file is flushed and closed by the end of its
        // statement.
        ASSERT_TRUE(dimmCreatePath(("home:/save/" + name).c_str()));
        std::ofstream(HomePath("save/" + name + "/VASTEL.GAM"), std::ios::binary)
            .write(reinterpret_cast<const char*>(game.data()), std::streamsize(game.size()));
        // Takes only a path, so the resources that belong in the set have to be in place already:
        // call PutSaved before this function.
        ASSERT_TRUE(dimmWriteSaveSet(("home:/save/" + name + "/VASTEL.SAV").c_str()));
    }
    static void PutSaved(const char* name, int type, const std::vector<uint8_t>& bytes) {
        CResource* r = dimmFindResource(CResourceName(name), type, true);
        // The resource is handed its own malloc block, because the caller's vector may be gone
        // long before the data is read. The block is not freed here.
        void* copy = std::malloc(bytes.size());
        std::memcpy(copy, bytes.data(), bytes.size());
        dimmSetResourceData(r, copy, int(bytes.size()), false, true);
    }

    lua_State* L = nullptr;
};

TEST_F(GameResetTest, TheResetStartsTheClockAtOneAndRunsTheUiSetUpOnce) {
    // The clock, the chapter and the toggle are set to values that the reset must change;
    // otherwise the checks could pass on a game that was never touched.
    Game().m_worldTimer.m_gameTime = 5000;
    Game().m_globalVariables->SetInt("CHAPTER", 3);
    Run("aiButtonToggle = 0");
    // Must exist before the reset, or the logged Lua error would be missed.
    LogCapture log;
    Game().ResetGameState();
    EXPECT_EQ(Game().m_worldTimer.m_gameTime, 1u);
    EXPECT_EQ(Global("aiButtonToggle"), 1);
    EXPECT_EQ(Global("quests"), 1);
    EXPECT_EQ(Global("sorts"), 1);
    EXPECT_TRUE(log.Contains("no bestiary")) << "a raising one is only logged";
    EXPECT_TRUE(Game().m_bGameInProgress);
    EXPECT_EQ(Game().m_globalVariables->Find("CHAPTER"), nullptr);
    ASSERT_NE(GameScript(), nullptr);
    EXPECT_EQ(GameScript()->m_resourceName, CResourceName("VASTEL"));
    EXPECT_NE(Game().m_pDialogCompiler, nullptr);
    EXPECT_EQ(Game().m_nTimeStopActorId, -1);
    EXPECT_EQ(Game().m_nInterfaceState, -1);
}

TEST_F(GameResetTest, DifficultyVariablesOfAReadGame) {
    struct Case {
        int difficulty;  // -1: absent
        int story;       // -1: absent
        int nightmare;
        int wantDifficulty;
        int wantMultiplier;
    };
    // In the first row nothing is set, so the level is created from the options: 4 + 1 = 5, with a
    // multiplier of 50. The third row has the same level 5, but story mode turns the 50 into -50.
    const Case cases[] = {
        {-1, -1, -1, 5, 50},  // created at the options' level 4 + 1
        {3, 0, 0, 3, -25},
        {5, 1, 0, 5, -50},    // story mode over the level
        {1, 1, 1, 1, 100},    // legacy mode last
        {3, -1, 1, 3, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.difficulty) + " " + std::to_string(c.story) + " " + std::to_string(c.nightmare));
        CVariableHash& v = *Game().m_globalVariables;
        // Clears what the previous case set or had created, so that -1 in a row really means an
        // absent variable.
        v.ClearAll();
        Game().m_options.m_nDifficultyLevel = 4;
        if (c.difficulty >= 0) v.SetInt("GameDifficulty", c.difficulty);
        if (c.story >= 0) v.SetInt("QF_STORY_MODE", c.story);
        if (c.nightmare >= 0) v.SetInt("QF_NIGHTMARE_MODE", c.nightmare);
        // The level sets the multiplier first, story mode overrides it and nightmare mode has the
        // last word. With {1, 1, 1} the result is therefore 100 and not the -50 of story mode,
        // while GameDifficulty itself stays 1.
        Game().ApplyDifficultyVariables();
        EXPECT_EQ(v.GetInt("GameDifficulty", -1), c.wantDifficulty);
        EXPECT_EQ(v.GetInt("QF_STORY_MODE", -1), c.story > 0 ? 1 : 0) << "created cleared when absent";
        EXPECT_EQ(v.GetInt("QF_NIGHTMARE_MODE", -1), c.nightmare > 0 ? 1 : 0);
        EXPECT_EQ(Game().m_options.m_bStoryMode, c.story > 0 ? 1 : 0);
        EXPECT_EQ(Game().m_options.m_bNightmareMode, c.nightmare > 0 ? 1 : 0);
        EXPECT_EQ(Game().m_options.m_nDifficultyMultiplier, c.wantMultiplier);
    }
}

TEST_F(GameResetTest, ASavedGameLoadsBackIntoTheStoredAreasState) {
    Game().ResetGameState();
    CGameArea* area = Load(Name(1));
    ASSERT_NE(area, nullptr);
    CGameSprite* leader = Leader(2);
    ASSERT_TRUE(leader->AddToArea(area, CPosition{300, 240}, 0, 1));
    area->OnActivate();
    // Set before the journal note is added, so that the note belongs to chapter 2, which is
    // checked after the load.
    Game().m_globalVariables->SetInt("CHAPTER", 2);
    // A note of the player's own rides in the game file's journal.
    ASSERT_TRUE(Game().m_questLog.AddUserEntry(CTextString("Ask the keeper."), -1, 0));
    std::vector<gamefile::SJournalEntry> notes;
    Game().m_questLog.WriteEntries(notes);
    ASSERT_EQ(notes.size(), 1u);
    std::vector<uint8_t> game;
    Game().WriteGam(game, false);
    // The area as the save set keeps it: changed since the installation's copy.
    CAreaBuilder stored("SAMPLE");
    // The installed AREA01 holds 1, so reading 99 after the load shows that the copy in the save
    // set was used instead.
    stored.AddVariable("AREA_NUMBER", 99);
    PutSaved("AREA01", 1010, stored.Write());
    WriteSave("FIRST", game);

    // The reset at the top already counted once. Back at zero, the 1 expected below means that the
    // load itself resets exactly once.
    Run("quests = 0");
    Game().m_sSaveName = "FIRST";
    ASSERT_TRUE(Game().LoadGame(false, false));
    EXPECT_EQ(Game().m_bCreatingGameObjects, 0);
    EXPECT_EQ(Game().m_globalVariables->GetInt("CHAPTER", -1), 2);
    // The party member is looked up afresh because the load builds new objects; the earlier leader
    // and area pointers must not be used past this point.
    CGameSprite* back = FindCreatureById(Game().m_aPartyIds[0]);
    ASSERT_NE(back, nullptr);
    ASSERT_NE(back->m_pArea, nullptr);
    EXPECT_EQ(back->m_pArea->m_resName, CResourceName("AREA01"));
    EXPECT_EQ(back->m_pArea->m_cVariables.GetInt("AREA_NUMBER", -1), 99);
    EXPECT_EQ(back->m_pos.x, 300);
    EXPECT_EQ(Game().GetVisibleArea(), back->m_pArea);
    EXPECT_EQ(Global("quests"), 1) << "one reset";
    EXPECT_EQ(Game().m_worldMap.m_resName, CResourceName("WORLDMAP"));
    std::vector<gamefile::SJournalEntry> kept;
    Game().m_questLog.WriteEntries(kept);
    ASSERT_EQ(kept.size(), 1u) << "the note came back";
    EXPECT_EQ(kept[0].m_nText, notes[0].m_nText);
    EXPECT_EQ(kept[0].m_nChapter, 2);
    EXPECT_EQ(kept[0].m_nKind, 0);
}

TEST_F(GameResetTest, ProgressValueFiveReadsTheExpansionMapAndScript) {
    Game().ResetGameState();
    // Set after the reset and before WriteGam, so that it is written into the game file. On
    // loading it selects ZOREZU25 and VASTEL25 in place of WORLDMAP and VASTEL.
    Game().m_bExpansionCampaign = 1;
    std::vector<uint8_t> game;
    Game().WriteGam(game, false);
    WriteSave("LATER", game);
    const std::vector<uint8_t> map = WriteWorldMap({{.m_areas = {{.m_name = "AREA01"}, {.m_name = "AREA02"}}}});
    // Goes beside the game file and relies on WriteSave having created the folder.
    std::ofstream(HomePath("save/LATER/ZOREZU25.WMP"), std::ios::binary)
        .write(reinterpret_cast<const char*>(map.data()), std::streamsize(map.size()));

    Game().m_sSaveName = "LATER";
    ASSERT_TRUE(Game().LoadGame(false, false));
    EXPECT_EQ(Game().m_worldMap.m_resName, CResourceName("ZOREZU25"));
    ASSERT_EQ(Game().m_worldMap.m_maps.size(), 1u);
    EXPECT_EQ(Game().m_worldMap.FindAreaIndex(0, CResourceName("AREA02")), 1);
    ASSERT_NE(GameScript(), nullptr);
    EXPECT_EQ(GameScript()->m_resourceName, CResourceName("VASTEL25"));
}

TEST_F(GameResetTest, AMissingGameFileFailsWithTheLoadingFlagClear) {
    // The folder exists and only the game file is absent, so the failure comes from the missing
    // file and not from the path.
    ASSERT_TRUE(dimmCreatePath("home:/save/EMPTY"));
    Game().m_sSaveName = "EMPTY";
    EXPECT_FALSE(Game().LoadGame(false, false));
    EXPECT_EQ(Game().m_bCreatingGameObjects, 0);
    // A later area load runs its spawn events and levels companions again.
    Leader(3);
    CGameSprite* companion = Companion("COMPA", 1, "AREA01", CPosition{400, 300});
    const int32_t oldId = companion->m_id;
    ASSERT_NE(Load(Name(1)), nullptr);
    // COMPA at level 1 beside a level 3 leader is the case that gets replaced. A new id at the
    // head of the list shows that the failed load did not leave levelling switched off.
    EXPECT_NE(FirstGlobal(), oldId);
}

TEST_F(GameResetTest, UnsafeSaveNamesAreRefusedBeforeAnythingIsReset) {
    Game().m_worldTimer.m_gameTime = 777;
    Game().m_globalVariables->SetInt("CHAPTER", 4);
    // Covers an empty name, both kinds of path separator, a drive prefix, a bare parent folder and
    // a control character: "tab\there" contains a real tab.
    for (const char* name : {"", "../save", "a/b", "a\\b", "c:", "..", "tab\there"}) {
        Game().m_sSaveName = name;
        EXPECT_FALSE(Game().LoadGame(false, false)) << name;
    }
    // A reset would have set the clock to 1, removed CHAPTER and raised quests. All three are
    // unchanged, so the name is checked before any of that work.
    EXPECT_EQ(Game().m_worldTimer.m_gameTime, 777u);
    EXPECT_EQ(Game().m_globalVariables->GetInt("CHAPTER", -1), 4);
    EXPECT_EQ(Global("quests"), 0);
}

TEST_F(GameResetTest, TheSavesOptionScriptOnlyLeavesPlainSaveOptions) {
    Game().ResetGameState();
    std::vector<uint8_t> game;
    Game().WriteGam(game, false);
    const std::string script = "saveOptions = { zoom = 90, names = { 'a', 'b' } }";
    // Put in place before WriteSave, which gathers the save set.
    PutSaved("options", 1033, std::vector<uint8_t>(script.begin(), script.end()));
    WriteSave("OPTS", game);
    // A string under the same name makes sure that the table read below came from the save.
    Run("saveOptions = 'old'");
    Game().m_sSaveName = "OPTS";
    ASSERT_TRUE(Game().LoadGame(false, false));
    // Global() reads only plain numbers at the top level, so the field and the list length are
    // first copied into globals of their own.
    Run("zoom = saveOptions.zoom second = #saveOptions.names");
    EXPECT_EQ(Global("zoom"), 90);
    EXPECT_EQ(Global("second"), 2);
}


// The built sample installation with a real Lua state: the start of a game's road from the reset
// through its first area to a save and back.
class SampleRoadTest : public test::SampleGameTest {};

TEST_F(SampleRoadTest, TheStartAreaLoadsIntoSlotZeroAndASaveOfItLoadsBack) {
    CVelGame& game = *m_app->GetGame();
    game.ResetGameState();
    EXPECT_EQ(game.m_worldTimer.m_gameTime, 1u);
    EXPECT_STREQ(game.m_sSoundA.c_str(), "Everyone must stand together before the party moves on.");
    EXPECT_STREQ(game.m_sSoundB.c_str(), "The road is quiet.");
    auto* runner = dynamic_cast<CScriptRunner*>(FindObjectById(game.m_nGameScriptRunnerId));
    ASSERT_NE(runner, nullptr);
    const CCompiledScript* script = runner->m_scripts[CGameScriptedObject::kScriptPositions - 1].get();
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(script->m_blocks.size(), 2u) << "the sample's compiled game script";
    CGameArea* area = game.LoadArea(CResourceName("SAMPLE"), 255);
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(game.m_apAreas[0], area);
    EXPECT_EQ(game.GetVisibleArea(), area);
    EXPECT_EQ(area->m_lEntrances.GetCount(), 2);
    EXPECT_EQ(area->m_cVariables.GetInt("SAMPLE_BELL", -1), 1);
    const CVariableRecord* keeper = area->m_cObjectNames.Find("SampleKeeper");
    ASSERT_NE(keeper, nullptr);
    CGameEntity* actor = FindObjectById(keeper->m_nValue);
    ASSERT_NE(actor, nullptr);
    EXPECT_EQ(actor->m_pArea, area);
    // A second request returns the same area, and the empty slot 1 shows that no copy was loaded.
    EXPECT_EQ(game.LoadArea(CResourceName("SAMPLE"), 255), area);
    EXPECT_EQ(game.m_apAreas[1], nullptr);

    // A member of the party in the area, the game saved, and the save loaded back.
    auto* member = new CGameSprite();
    // Filled in by Add, which registers the creature. The party and portrait lists hold this id
    // and not the pointer, so registration has to come first.
    int32_t id = -1;
    ASSERT_EQ(GetObjectIdTable().Add(id, member), CObjectIdTable::kDone);
    ASSERT_TRUE(member->AddToArea(area, CPosition{608, 480}, 0, 1));
    game.m_aPartyIds[0] = game.m_aPortraitIds[0] = id;
    game.m_nCharacterCount = 1;
    std::vector<uint8_t> image;
    game.WriteGam(image, false);
    ASSERT_TRUE(dimmCreatePath("home:/save/ROAD"));
    std::ofstream(m_home + "/save/ROAD/VASTEL.GAM", std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
    ASSERT_TRUE(dimmWriteSaveSet("home:/save/ROAD/VASTEL.SAV"));

    game.m_sSaveName = "ROAD";
    ASSERT_TRUE(game.LoadGame(false, false));
    CGameArea* back = game.GetVisibleArea();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->m_resName, CResourceName("SAMPLE"));
    CGameSprite* leader = FindCreatureById(game.m_aPartyIds[0]);
    ASSERT_NE(leader, nullptr);
    EXPECT_EQ(leader->m_pArea, back);
    EXPECT_EQ(leader->m_pos.x, 608);
    EXPECT_NE(back->m_cObjectNames.Find("SampleKeeper"), nullptr);

    // The world map goes with the save: the read game file added the cove of "XNewArea", the
    // member entered the sample area, the hill is revealed; all of it comes back from the save.
    CTravelMap& map = game.m_worldMap;
    ASSERT_EQ(map.GetAreaCount(0), 7) << "the sample's six areas and the cove";
    EXPECT_EQ(map.FindAreaIndex(0, CResourceName("SMPLCOVE")), 6);
    const CTravelMap::SArea* hill = map.GetAreaEntry(0, 1);
    ASSERT_EQ(hill->GroupCount(CTravelMap::kGroupC), 1u) << "the cove's extra link, digit 2";
    // GroupStart gives the index of the group's first link, and that link leads to area 6, the
    // cove appended behind the sample's six.
    EXPECT_EQ(map.GetLinkEntry(0, int(hill->GroupStart(CTravelMap::kGroupC)))->Destination(), 6u);
    EXPECT_NE(map.GetAreaEntry(0, 0)->Flags() & CTravelMap::kAreaEntered, 0u);
    ASSERT_TRUE(map.SetAreaRevealed(0, CResourceName("SMPLHILL"), true));
    game.m_sSaveName = "MAPKEEP";
    ASSERT_TRUE(game.SaveGame(false, false, false, false));
    EXPECT_EQ(game.GetSavedWorldMapName(), CResourceName("WORLDMAP"));
    // Empties the map in memory, so that whatever is found after the load must have come from the
    // save.
    map.Clear();
    ASSERT_TRUE(game.LoadGame(false, false));
    ASSERT_EQ(map.GetAreaCount(0), 7) << "the cove is added once";
    // The low four bits tell the two states apart: 0xD has bit 1 clear and bits 0, 2 and 3 set,
    // while the revealed hill's 0x3 has only bits 0 and 1.
    EXPECT_EQ(map.GetAreaEntry(0, 0)->Flags() & 0xF, 0xDu) << "entered";
    EXPECT_EQ(map.GetAreaEntry(0, 1)->Flags() & 0xF, 0x3u) << "revealed";
    int index = -1;
    g_nEngineMode = 3;
    EXPECT_TRUE(map.FindArea(0, CResourceName("SMPLHILL"), index));
    EXPECT_EQ(index, 1) << "through the sample's WMAPLAY";
}

// The keeper's own script, idle: at her post or beside it she takes one step of a counted walk;
// strayed farther, she walks back to the post, so that her wander never takes her out of sight of
// the hall's south door.
TEST_F(SampleRoadTest, TheIdleKeeperWandersAStepAtHerPostAndWalksBackWhenStrayed) {
    CVelGame& game = *m_app->GetGame();
    game.ResetGameState();
    CGameArea* area = game.LoadArea(CResourceName("SAMPLE"), 255);
    ASSERT_NE(area, nullptr);
    const CVariableRecord* record = area->m_cObjectNames.Find("SampleKeeper");
    ASSERT_NE(record, nullptr);
    auto* keeper = dynamic_cast<CGameSprite*>(FindObjectById(record->m_nValue));
    ASSERT_NE(keeper, nullptr);
    constexpr int16_t kMoveToPoint = 23, kCountedWalk = 410;
    const CPosition post{SampleArea::kKeeperX, SampleArea::kKeeperY};
    struct Case {
        const char* where;
        CPosition at;
        int16_t action;
    };
    // A cell is 16 wide and 12 high. One cell off along a single axis still counts as being at the
    // post, but a cell off on both axes already sends her back, as do two or more cells along one.
    for (const Case k : {Case{"at her post", post, kCountedWalk},
                         Case{"a cell east of it", CPosition{post.x + 16, post.y}, kCountedWalk},
                         Case{"a cell north of it", CPosition{post.x, post.y - 12}, kCountedWalk},
                         Case{"two cells west of it", CPosition{post.x - 32, post.y}, kMoveToPoint},
                         Case{"a cell off on both axes", CPosition{post.x + 16, post.y + 12}, kMoveToPoint},
                         Case{"five cells east of it", CPosition{post.x + 80, post.y}, kMoveToPoint}}) {
        SCOPED_TRACE(k.where);
        // Empties the queue so that the first action found below was queued by this run of the
        // script and not by the previous case.
        keeper->ClearAllActions(0);
        keeper->JumpToPosition(k.at);
        // Confirms that the jump put her where the case wants her; a shifted position could select
        // the other branch of the script.
        ASSERT_EQ(keeper->m_pos.x, k.at.x);
        keeper->RunScripts(false);
        const std::list<CScriptAction>& queue = keeper->GetActionQueue();
        ASSERT_FALSE(queue.empty());
        const CScriptAction& first = queue.front();
        EXPECT_EQ(first.m_actionID, k.action);
        if (k.action == kMoveToPoint) EXPECT_TRUE(first.m_point.EqualsXY(post.x, post.y));
        if (k.action == kCountedWalk) EXPECT_EQ(first.m_parameter1, 0) << "one step, then the script again";
    }
}

}  // namespace
}  // namespace test
