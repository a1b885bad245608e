#include <gtest/gtest.h>

#include <lua.hpp>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <utility>
#include <string>
#include <vector>

#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "core/app/platform_services.h"
#include "core/settings/options_store.h"
#include "core/types/text_string_list.h"
#include "platform/fault_points.h"
#include "effects/active_effect.h"
#include "world/area/area_transfer_queue.h"
#include "media/sound/sound_mixer.h"
#include "messages/session/multiplayer_messages.h"
#include "messages/world/message_game_state.h"
#include "game/saves/save_summary.h"
#include "resources/text/string_table.h"
#include "resources/text/text_table.h"
#include "resources/names/variable_hash.h"
#include "rules/rule_book.h"
#include "rules/shop.h"
#include "screens/front_end/screen_connection.h"
#include "screens/create_char/screen_create_char.h"
#include "screens/front_end/screen_load.h"
#include "screens/front_end/screen_multi_player.h"
#include "screens/panels/screen_options.h"
#include "screens/panels/screen_save.h"
#include "screens/front_end/screen_start.h"
#include "ui/bindings/script_binding_runtime.h"
#include "ui/bindings/script_package.h"
#include "screens/world_fixture.h"
#include "writers/image_writers.h"
#include "writers/string_table_writer.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "support/test_paths.h"
#include "support/tool_run.h"

namespace test {
namespace {

namespace fs = std::filesystem;

// Real save folders under the test's home, made by the game's own save, and the menu script's
// sortSaves and popupInfo standing in as recorders.
class SaveLoadTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        // The screens these two open and return to.
        m_app->m_pEngineLoad = std::make_unique<CScreenLoad>();
        m_app->m_pEngineSave = std::make_unique<CScreenSave>();
        m_app->m_pEngineStart = std::make_unique<CScreenStart>();
        m_app->m_pEngineCreateChar = std::make_unique<CScreenCreateChar>();
        m_app->m_pEngineOptions = std::make_unique<CScreenOptions>();
        m_app->m_pEngineConnection = std::make_unique<CScreenConnection>();
        m_app->m_pEngineMultiPlayer = std::make_unique<CScreenMultiPlayer>();
        Run("function sortSaves() sorted = {} for i, f in ipairs(gameSaves.files) do "
            "sorted[#sorted + 1] = f.fileName .. '@' .. f.slotIndex end end "
            "popups = {} function popupInfo(r) popups[#popups + 1] = string.format('0x%X', r) end");
        m_area = LoadedArea(0, "AR0100");
        m_leader = Member(0, m_area);
        m_app->SelectEngine(&World());
    }

    void InstallFiles() override {
        InstallAreas({"AR0100"});
        std::vector<CStringTableSource> sources(6);
        sources[5].m_text = "Old \"Mill\": <Gate>?";
        Install("lang/en_US/dialog.tlk", Text(WriteStringTable(sources)));
        Install("override/MAPNAME.2da", "2DA V1.0\n*\n       STRING\nAR0100 5\n");
    }

    CScreenLoad& Load() { return *m_app->GetEngineLoad(); }
    CScreenSave& Save() { return *m_app->GetEngineSave(); }
    CWarp* Active() { return m_app->GetActiveEngine(); }

    // A save of the running game under the folder name, in the main or the expansion side.
    void MakeSave(const std::string& name, bool expansion = false) {
        Game().m_sSaveName = name.c_str();
        ASSERT_TRUE(Game().SaveGame(false, false, false, false)) << name;
        if (expansion) std::ofstream(HomePath("save/" + name + "/ZULTEMP.BMP")) << "BM";
    }
    // The save root's folders, as find lists them.
    std::set<std::string> Folders() {
        std::set<std::string> found;
        std::error_code error;
        for (const auto& entry : fs::recursive_directory_iterator(HomePath("save"), error))
            if (entry.is_directory()) found.insert(fs::relative(entry.path(), HomePath("save")).string());
        return found;
    }
    // The index of the slot that holds the save, -1 when none does.
    int SlotOf(const std::string& name) {
        for (int i = 0; i < Save().GetSlotCount(); ++i)
            if (Save().GetSlot(i) != nullptr && name == Save().GetSlot(i)->m_sFileName.c_str()) return i;
        return -1;
    }
    int NewSlot() { return Save().GetSlotCount() - 1; }
    std::string Token(const char* name) {
        CTextString value;
        m_app->GetStringTable().GetTokens().Lookup(name, value);
        return value.c_str();
    }

    CGameArea* m_area = nullptr;
    CGameSprite* m_leader = nullptr;
};

TEST_F(SaveLoadTest, TheLoadListPublishesItsFilesByPositionWithoutDefaultOrUnreadableSaves) {
    MakeSave("000000002-Before the Gate");
    MakeSave("000000001-At the Ford");
    MakeSave("default");
    // A truncated game file is refused by the reader, and the save skipped.
    MakeSave("000000003-Torn");
    fs::resize_file(HomePath("save/000000003-Torn/VASTEL.gam"), 40);
    // Not a save at all: no game file.
    fs::create_directories(HomePath("save/000000004-Empty"));

    Load().StartLoad(0);
    EXPECT_EQ(Load().GetSaveCount(), 2);
    EXPECT_EQ(Eval("table.concat(sorted, ',')"), "000000001-At the Ford@0,000000002-Before the Gate@1");
    EXPECT_EQ(Eval("gameSaves.isImporting"), "0");
    EXPECT_EQ(Eval("gameSaves.files[1].slotName"), "At the Ford");
    EXPECT_EQ(Load().GetEngineState(), 0);
    EXPECT_EQ(Load().m_nTopRow, 0);
}

TEST_F(SaveLoadTest, TheFirstVisibleRowShowsTheLastPage) {
    MakeSave("000000001-One");
    for (const int count : {3, 12}) {
        for (int i = 2; i <= count; ++i) {
            const std::string name = "000000" + std::to_string(100 + i) + "-Copy";
            if (!fs::exists(HomePath("save/" + name))) fs::copy(HomePath("save/000000001-One"), HomePath("save/" + name));
        }
        Load().StartLoad(0);
        EXPECT_EQ(Load().GetSaveCount(), count);
        EXPECT_EQ(Load().m_nTopRow, count == 12 ? 8 : 0);
        Save().StartSave(0);
        EXPECT_EQ(Save().GetSlotCount(), count + 1) << "the saves and the new-save slot";
        EXPECT_EQ(Save().m_nTopRow, count == 12 ? 9 : 0);
    }
}

TEST_F(SaveLoadTest, ImportStatesListFullPathsAndHandTheSaveToCharacterGeneration) {
    MakeSave("000000001-Main");
    MakeSave("000000002-Marked", true);
    fs::create_directories(HomePath("mpsave"));
    fs::copy(HomePath("save/000000001-Main"), HomePath("mpsave/000000005-Shared"));
    Game().m_nExpansionFlags = 1;
    for (const int state : {4, 5}) {
        SCOPED_TRACE(state);
        m_app->SelectEngine(&World());
        Load().StartLoad(state);
        EXPECT_EQ(Eval("gameSaves.isImporting"), "1");
        EXPECT_EQ(Eval("#sorted"), "2") << "the marked save is left out";
        EXPECT_EQ(Eval("gameSaves.files[1].fileName"), "home:/mpsave/000000005-Shared");
        EXPECT_EQ(Eval("gameSaves.files[2].fileName"), "home:/save/000000001-Main");
        EXPECT_EQ(Eval("gameSaves.files[2].slotName"), "Main");
        EXPECT_FALSE(Load().LoadGame("home:/save/000000002-Marked")) << "not in the list";
        EXPECT_FALSE(Load().LoadGame("000000001-Main"));
        EXPECT_EQ(Active(), &World());
        EXPECT_TRUE(Load().LoadGame("home:/save/000000001-Main"));
        EXPECT_EQ(Active(), m_app->GetEngineCreateChar());
    }
}

TEST_F(SaveLoadTest, NumberingOverwritingAndDeletingLeaveExactlyTheExpectedFolders) {
    m_app->GetStringTable().GetOverrides().Load();
    m_app->GetStringTable().GetOverrides().Set(0xF0049A, "Game saved.");
    // A new installation: the first number above the six reserved ones.
    Save().StartSave(0);
    ASSERT_EQ(Save().GetSlotCount(), 1);
    EXPECT_TRUE(Save().SaveGame(NewSlot(), "First"));
    EXPECT_EQ(Active(), &World());
    EXPECT_NE(Calls().find("addDialogMessage ^0xff0cff3fGame saved.^-"), std::string::npos) << "the game-saved line";
    EXPECT_EQ(Folders(), (std::set<std::string>{"000000007-First"}));

    MakeSave("000000012-Old");
    MakeSave("000000020Old");
    MakeSave("000000030-Other side", true);
    struct SCase {
        const char* over;  // the slot's save, or null for the new-save slot
        const char* name;
        const char* made;
        const char* gone;
    };
    const SCase cases[] = {
        {"000000012-Old", "New", "000000012-New", "000000012-Old"},
        // Digits without '-' take a new number, above the other side's too.
        {"000000020Old", "Renamed", "000000031-Renamed", "000000020Old"},
        {nullptr, "Trailing   ", "000000032-Trailing", nullptr},
        {"000000012-New", "New", "000000012-New", nullptr},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        Save().StartSave(2);
        const int slot = c.over != nullptr ? SlotOf(c.over) : NewSlot();
        ASSERT_GE(slot, 0);
        EXPECT_TRUE(Save().SaveGame(slot, c.name));
        EXPECT_TRUE(fs::exists(HomePath(std::string("save/") + c.made + "/VASTEL.gam")));
        if (c.gone != nullptr) EXPECT_FALSE(fs::exists(HomePath(std::string("save/") + c.gone)));
        EXPECT_STREQ(Game().m_sSaveName.c_str(), c.made);
    }

    // A name that differs only in letter case leaves one folder, whichever the file system keeps.
    Save().StartSave(2);
    EXPECT_TRUE(Save().SaveGame(SlotOf("000000012-New"), "NEW"));
    int twelve = 0;
    for (const std::string& folder : Folders())
        if (folder.rfind("000000012-", 0) == 0) {
            ++twelve;
            EXPECT_TRUE(fs::exists(HomePath("save/" + folder + "/VASTEL.gam")));
            if (folder != "000000012-New") fs::rename(HomePath("save/" + folder), HomePath("save/000000012-New"));
        }
    EXPECT_EQ(twelve, 1);

    Save().StartSave(2);
    Save().DeleteGame(SlotOf("000000007-First"));
    Save().DeleteGame(NewSlot());
    Save().DeleteGame(-1);
    Save().DeleteGame(99);
    Load().StartLoad(0);
    Load().DeleteGame(99);
    Load().DeleteGame(-1);
    const std::set<std::string> expected{"000000012-New", "000000030-Other side", "000000031-Renamed",
                                         "000000032-Trailing"};
    EXPECT_EQ(Folders(), expected);
    Load().DeleteGame(0);
    EXPECT_EQ(Folders().count("000000012-New"), 0u) << "the load screen's first listed save";
}

TEST_F(SaveLoadTest, SavingTwiceUnderOneNameReplacesTheWholeFolder) {
    MakeSave("000000009-Twice");
    std::ofstream(HomePath("save/000000009-Twice/PORTRT5.bmp")) << "a member who left";
    MakeSave("000000009-Twice");
    EXPECT_FALSE(fs::exists(HomePath("save/000000009-Twice/PORTRT5.bmp")));
    EXPECT_TRUE(fs::exists(HomePath("save/000000009-Twice/VASTEL.gam")));
    EXPECT_EQ(Folders(), (std::set<std::string>{"000000009-Twice"})) << "no staging folder left behind";
    EXPECT_STREQ(GetOption("Game Options", "Last Save"), "000000009-Twice");
}

TEST_F(SaveLoadTest, RefusedNamesAndTheStoryBlockWriteNothing) {
    MakeSave("000000008-Kept");
    const std::set<std::string> before = Folders();
    Save().StartSave(2);
    for (const char* name : {"dot.ted", "co:lon", "tab\there", "   ", "", "a/b", "que?ry"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(Save().SaveGame(NewSlot(), name));
        EXPECT_EQ(Eval("popups[#popups]"), "0xF0033D");
    }
    EXPECT_FALSE(Save().SaveGame(99, "Fine")) << "a slot outside the list";
    EXPECT_FALSE(Save().SaveGame(-1, "Fine"));

    Game().m_globalVariables->SetInt("Oriel", 50);
    Game().m_globalVariables->SetInt("AR1900_Visited", 1);
    Run("popups = {}");
    EXPECT_FALSE(Save().SaveGame(SlotOf("000000008-Kept"), "Over"));
    EXPECT_EQ(Eval("table.concat(popups, ',')"), "0xF00745");
    EXPECT_EQ(Folders(), before);
    // The block is on overwriting only; below the threshold nothing is blocked.
    EXPECT_TRUE(Save().SaveGame(NewSlot(), "Fresh"));
    Game().m_globalVariables->SetInt("Oriel", 49);
    Save().StartSave(2);
    EXPECT_TRUE(Save().SaveGame(SlotOf("000000008-Kept"), "Over"));
    EXPECT_EQ(Folders(), (std::set<std::string>{"000000008-Over", "000000009-Fresh"}));
}

TEST_F(SaveLoadTest, AFailedSaveKeepsTheOverwrittenGameLoadable) {
    MakeSave("000000012-Old");
    m_app->GetStringTable().GetOverrides().Load();
    m_app->GetStringTable().GetOverrides().Set(0xF0049A, "Game saved.");
    Calls();
    // The save folder refuses new folders. Root ignores permissions, so there a file stands
    // where the new save would be put together as well.
    fs::permissions(HomePath("save"), fs::perms::owner_read | fs::perms::owner_exec);
    if (::geteuid() == 0) std::ofstream(HomePath("save/.saving")) << "in the way";
    Save().StartSave(0);
    m_app->SelectEngine(&Save());
    EXPECT_FALSE(Save().SaveGame(SlotOf("000000012-Old"), "New"));
    EXPECT_EQ(Calls().find("addDialogMessage"), std::string::npos) << "no game-saved line";
    // The player stays on the save screen with its slots and reads why.
    EXPECT_EQ(Active(), &Save());
    EXPECT_NE(SlotOf("000000012-Old"), -1);
    EXPECT_EQ(Eval("TEXT_popup_info").rfind("The game was not saved; every saved game is as it was.\n", 0), 0u)
        << Eval("TEXT_popup_info");
    // Over itself: the old folder is not emptied before the new one is written.
    Save().StartSave(2);
    EXPECT_FALSE(Save().SaveGame(SlotOf("000000012-Old"), "Old"));
    fs::permissions(HomePath("save"), fs::perms::owner_all);
    fs::remove(HomePath("save/.saving"));
    EXPECT_FALSE(fs::exists(HomePath("save/000000012-New")));
    EXPECT_TRUE(fs::exists(HomePath("save/000000012-Old/VASTEL.gam")));
    EXPECT_TRUE(fs::exists(HomePath("save/000000012-Old/VASTEL.SAV")));

    Load().StartLoad(2);
    EXPECT_TRUE(Load().LoadGame("000000012-Old"));
    EXPECT_EQ(Active(), &World());
    EXPECT_EQ(Game().m_bGameInProgress, 1);
}

TEST_F(SaveLoadTest, TheLoadScreensStateTable) {
    MakeSave("000000001-Good");
    Game().m_nExpansionFlags = 1;
    struct SCase {
        int state;
        CWarp* afterLoad;
        CWarp* afterCancel;
    };
    CWarp* world = &World();
    CWarp* start = m_app->GetEngineStart();
    CWarp* chargen = m_app->GetEngineCreateChar();
    const SCase cases[] = {{0, world, start}, {2, world, start}, {4, chargen, chargen}, {5, chargen, start}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.state);
        m_app->GetEngineStart()->m_nEngineState = 0;
        Load().StartLoad(c.state);
        m_app->SelectEngine(&Load());
        Load().OnMainCancelButtonClick();
        EXPECT_EQ(Active(), c.afterCancel);
        EXPECT_EQ(Load().GetSaveCount(), 0) << "the list is dropped";
        if (c.afterCancel == start) EXPECT_EQ(m_app->GetEngineStart()->m_nEngineState, 1);
        Load().StartLoad(c.state);
        m_app->SelectEngine(&Load());
        // The import states name their saves by the paths of their list.
        EXPECT_TRUE(Load().LoadGame(c.state >= 4 ? "home:/save/000000001-Good" : "000000001-Good"));
        EXPECT_EQ(Active(), c.afterLoad);
    }
    EXPECT_STREQ(Game().m_multiplayerSettings.m_sGameName.c_str(), "Good");
}

TEST_F(SaveLoadTest, TheHostLoadsASessionGameWithEveryCharacterAndGivesThemBack) {
    OpenSession(true, 1, 2);
    // A session's saves are the multiplayer folder's.
    Game().m_sSaveName = "000000003-Together";
    ASSERT_TRUE(Game().SaveGame(false, false, false, false));
    ASSERT_TRUE(fs::exists(HomePath("mpsave/000000003-Together/VASTEL.gam")));
    CMultiplayerSettings& settings = Game().m_multiplayerSettings;
    for (int i = 0; i < CMultiplayerSettings::kSlots; ++i) settings.m_characterOwners[i] = i % 2 == 0 ? 2 : 1;
    Load().StartLoad(3);
    m_app->SelectEngine(&Load());
    EXPECT_TRUE(Load().LoadGame("000000003-Together"));
    EXPECT_EQ(Active(), m_app->GetEngineMultiPlayer());
    for (int i = 0; i < CMultiplayerSettings::kSlots; ++i) {
        EXPECT_EQ(settings.m_characterOwners[i], i % 2 == 0 ? 2 : 1) << i;
        EXPECT_EQ(settings.GetCharacterStatus(i), i == 0 ? 1 : 0) << "a character only in the saved party's slot";
    }
    Network().m_bSessionActive = 0;
}

TEST_F(SaveLoadTest, VanishedUnsafeAndBrokenSaves) {
    MakeSave("000000001-Here");
    MakeSave("000000002-Broken");
    Load().StartLoad(0);
    m_app->SelectEngine(&Load());
    fs::remove_all(HomePath("save/000000001-Here"));
    const uint32_t time = Game().m_worldTimer.m_gameTime;
    for (const char* name : {"000000001-Here", "../save/000000002-Broken", "a/b", "a\\b", "c:", "..", "bell\a", ""}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(Load().LoadGame(name));
        EXPECT_EQ(Active(), &Load());
        EXPECT_EQ(Load().GetSaveCount(), 2) << "nothing changed";
        EXPECT_EQ(Game().m_bGameInProgress, 1);
    }
    EXPECT_EQ(Game().m_worldTimer.m_gameTime, time);

    // A game file that holds no game is refused before anything ends: the game plays on, its
    // name stays, the list stays as it was and the player reads why.
    Game().m_sSaveName = "000000009-Running";
    std::ofstream(HomePath("save/000000002-Broken/VASTEL.gam"), std::ios::trunc) << "GAMEV2.0 not a game";
    Run("TEXT_popup_info = nil");
    EXPECT_FALSE(Load().LoadGame("000000002-Broken"));
    EXPECT_EQ(Game().m_bGameInProgress, 1);
    EXPECT_STREQ(Game().m_sSaveName.c_str(), "000000009-Running");
    EXPECT_EQ(Load().GetSaveCount(), 2);
    EXPECT_EQ(Game().m_worldTimer.m_gameTime, time);
    EXPECT_NE(Eval("TEXT_popup_info").find("000000002-Broken/VASTEL.GAM: read of"), std::string::npos)
        << Eval("TEXT_popup_info");
    // A vanished folder is told as well.
    Run("TEXT_popup_info = nil");
    EXPECT_FALSE(Load().LoadGame("000000001-Here"));
    EXPECT_NE(Eval("TEXT_popup_info").find("000000001-Here: missing"), std::string::npos) << Eval("TEXT_popup_info");

    // A game whose area does not build fails once the old game has ended: the game is over, not
    // left empty, the list comes back to choose another, the menu has its token and the notice.
    MakeSave("000000003-Nowhere");
    Load().RefreshSaveList();
    std::string image = ReadFile(HomePath("save/000000003-Nowhere/VASTEL.gam"));
    ASSERT_GT(image.size(), 0x60u);
    image.replace(0x58, 8, std::string("NOWHERE\0", 8));
    std::ofstream(HomePath("save/000000003-Nowhere/VASTEL.gam"), std::ios::binary | std::ios::trunc) << image;
    EXPECT_TRUE(Load().LoadGame("000000003-Nowhere"));
    EXPECT_EQ(Token("MISSING_CONTENT"), "unknown");
    EXPECT_EQ(Game().m_bGameInProgress, 0);
    EXPECT_EQ(Active(), &Load());
    EXPECT_EQ(Load().GetSaveCount(), 1) << "the list is back, without the save whose game file holds no game";
    EXPECT_NE(Eval("TEXT_popup_info").find("its area NOWHERE could not be built"), std::string::npos)
        << Eval("TEXT_popup_info");
    Game().m_sSaveName = "000000004-Empty";
    EXPECT_FALSE(Game().SaveGame(false, false, false, false)) << "the game that ended saves nothing";
    EXPECT_FALSE(fs::exists(HomePath("save/000000004-Empty")));
}

// The start screen continues the save its last-save key names; the key comes from the settings
// file, which the user can edit, so a name with path pieces is refused like an empty one.
TEST_F(SaveLoadTest, TheStartScreenContinuesTheLastSave) {
    MakeSave("000000001-Here");
    CScreenStart& start = *m_app->GetEngineStart();
    const CTextString key = Game().GetLastSaveKey();
    for (const char* name : {"", "../save/000000001-Here", "a/b", "000000009-Gone"}) {
        SCOPED_TRACE(name);
        SetOption("Game Options", key.c_str(), name);
        Load().m_nEngineState = 5;
        EXPECT_FALSE(start.HasGameToContinue());
        if (std::string(name) != "000000009-Gone") {
            EXPECT_FALSE(start.OnContinueGame());
            EXPECT_EQ(Load().m_nEngineState, 5) << "the load screen is left alone";
        }
        EXPECT_EQ(Active(), &World());
    }
    SetOption("Game Options", key.c_str(), "000000001-Here");
    EXPECT_TRUE(start.HasGameToContinue());
    Game().m_sSaveName = "other";
    EXPECT_TRUE(start.OnContinueGame());
    EXPECT_EQ(Load().m_nEngineState, 0);
    EXPECT_EQ(start.GetEngineState(), 0);
    EXPECT_EQ(Game().m_sSaveName, "000000001-Here");
    EXPECT_EQ(Game().m_bGameInProgress, 1);
}

TEST_F(SaveLoadTest, TheSaveScreensStateTableAndPause) {
    CWarp* options = m_app->GetEngineOptions();
    struct SCase {
        int state;
        CWarp* afterCancel;
    };
    for (const SCase& c : {SCase{0, options}, SCase{1, options}, SCase{2, nullptr}, SCase{3, options}}) {
        SCOPED_TRACE(c.state);
        m_app->SelectEngine(&World());
        Save().StartSave(c.state);
        m_app->SelectEngine(&Save());
        Save().OnMainCancelButtonClick();
        EXPECT_EQ(Active(), c.afterCancel != nullptr ? c.afterCancel : &Save());
    }
    // Quit after the save: the request waits for the frame's end.
    m_app->SelectEngine(&World());
    Save().StartSave(1);
    m_app->SelectEngine(&Save());
    EXPECT_FALSE(Save().IsQuitAfterSaveRequested());
    EXPECT_TRUE(Save().SaveGame(NewSlot(), "Quitting"));
    EXPECT_TRUE(Save().IsQuitAfterSaveRequested());
    EXPECT_EQ(Active(), &Save());
    Game().OnFrameEnd();
    EXPECT_FALSE(Save().IsQuitAfterSaveRequested());
    EXPECT_EQ(Active(), m_app->GetEngineStart());
    EXPECT_EQ(Game().m_bGameInProgress, 0);
    Game().m_bGameInProgress = 1;
    m_area = LoadedArea(0, "AR0100");
    m_leader = Member(0, m_area);
    // On to the load screen: the game ends behind it.
    m_app->SelectEngine(&World());
    Save().StartSave(3);
    m_app->SelectEngine(&Save());
    EXPECT_TRUE(Save().SaveGame(NewSlot(), "Then load"));
    EXPECT_EQ(Active(), &Load());
    EXPECT_EQ(Load().GetEngineState(), 2);
    EXPECT_EQ(Load().GetSaveCount(), 2);
    EXPECT_EQ(Game().m_bGameInProgress, 0);
}

TEST_F(SaveLoadTest, TheSaveScreenUnpausesOnlyWhatItPaused) {
    for (const bool pausedBefore : {false, true}) {
        SCOPED_TRACE(pausedBefore);
        m_app->SelectEngine(&World());
        Game().m_bPaused = pausedBefore ? 1 : 0;
        m_app->SelectEngine(&Save());
        EXPECT_EQ(Game().m_bPaused, 1);
        m_app->SelectEngine(&World());
        EXPECT_EQ(Game().m_bPaused, pausedBefore ? 1 : 0);
    }
}

TEST_F(SaveLoadTest, TheDefaultSaveNameNeedsAnAreaAndALeader) {
    Run("defaultSaveName = nil");
    Game().m_aPartyIds[0] = -1;
    Game().m_aPortraitIds[0] = -1;
    Game().m_nCharacterCount = 0;
    Save().SetDefaultSaveName();
    EXPECT_EQ(Eval("defaultSaveName"), "nil");
    Member(0, m_area);
    ASSERT_TRUE(m_app->GetStringTable().OpenTable(0, "install:/dialog.tlk"));
    Game().GetRuleBook().m_tabMAPNAME.Load("MAPNAME");
    Save().SetDefaultSaveName();
    const std::string name = Eval("defaultSaveName");
    EXPECT_EQ(name.rfind("Old Mill Gate - ", 0), 0u) << name;
    EXPECT_EQ(name.find_first_of("\n?.:|*/\\\"<>"), std::string::npos) << name;
}

TEST_F(SaveLoadTest, TheCurrentGameInfoAndTheLeaderAreShown) {
    Game().m_globalVariables->SetInt("CHAPTER", 2);
    Save().StartSave(2);
    EXPECT_EQ(Eval("type(gameSaves.currentGameInfo.time)"), "string");
    EXPECT_EQ(Eval("gameSaves.currentGameInfo.chapter"), "");
    EXPECT_EQ(Eval("currentID"), std::to_string(m_leader->m_id));
    EXPECT_EQ(Save().m_nMaxSlotNumber, 6);
    // Digits that do not fit 32 bits are not counted.
    MakeSave("99999999999-Huge");
    MakeSave("000000040-Forty", true);
    Save().StartSave(2);
    EXPECT_EQ(Save().m_nMaxSlotNumber, 40);
}

TEST_F(SaveLoadTest, CloudSavesWithoutTheStorePlatform) {
    Game().m_options.m_bCloudSavesEnabled = 1;
    Load().StartLoad(0);
    EXPECT_TRUE(fs::is_directory(HomePath("save")));
    EXPECT_TRUE(fs::is_directory(HomePath("cloudsave")));
    EXPECT_EQ(Stack().find("CloudSaveUpdateMenu"), std::string::npos) << "no platform: no sync runs";
    // Deleting takes the cloud copy and its time stamp along, named after the folder's last part.
    MakeSave("000000004-Up");
    std::ofstream(HomePath("cloudsave/save_000000004-Up.cloud")) << "zip";
    std::ofstream(HomePath("cloudsave/save_000000004-Up.cloud.meta")) << "12";
    std::ofstream(HomePath("cloudsave/save_000000005-Other.cloud")) << "zip";
    EXPECT_STREQ(Game().GetCloudSavePrefix().c_str(), "/save_");
    Load().StartLoad(0);
    Load().DeleteGame(0);
    EXPECT_FALSE(fs::exists(HomePath("save/000000004-Up")));
    EXPECT_FALSE(fs::exists(HomePath("cloudsave/save_000000004-Up.cloud")));
    EXPECT_FALSE(fs::exists(HomePath("cloudsave/save_000000004-Up.cloud.meta")));
    EXPECT_TRUE(fs::exists(HomePath("cloudsave/save_000000005-Other.cloud")));
}

TEST_F(SaveLoadTest, TheBoundMethodsReachTheScreens) {
    OpenScriptPackage(L);
    MakeSave("000000001-Bound");
    Run("saveScreen:RefreshGameSlots() bad = pcall(saveScreen.SaveGame, saveScreen, 'x')");
    EXPECT_EQ(Eval("bad"), "false") << "a text where the slot number goes";
    EXPECT_EQ(Save().GetSlotCount(), 2);
    Run("saveScreen:SaveGame(1, 'Second')");
    EXPECT_TRUE(fs::exists(HomePath("save/000000007-Second/VASTEL.gam")));
    EXPECT_EQ(Save().GetEngineState(), 0);
    // The kind is a DWORD object, which no script function makes: the test hands one over.
    uint32_t kind = 2;
    BindPushPointer(L, &kind, "DWORD");
    lua_setglobal(L, "kindTwo");
    Run("loadScreen:StartLoad(kindTwo)");
    EXPECT_EQ(Load().GetEngineState(), 2);
    EXPECT_EQ(Eval("#gameSaves.files"), "2");
    EXPECT_EQ(Eval("loadScreen:LoadGame('../save/000000001-Bound')"), "false");
    EXPECT_EQ(Eval("loadScreen:LoadGame('000000001-Bound')"), "true");
    Run("loadScreen:StartLoad(kindTwo) loadScreen:DeleteGame(1)");
    EXPECT_FALSE(fs::exists(HomePath("save/000000007-Second")));
}

// A save's pictures in engine mode 3 (each member's own portrait bitmap), its cloud copy through a
// folder standing in for the platform's storage, the touch interface's archive and the frame
// end's sound fade. The folders are read back by Python's own readers.
class SavePicturesTest : public SaveLoadTest {
protected:
    void InstallFiles() override {
        SaveLoadTest::InstallFiles();
        for (int i = 0; i < 4; ++i) {
            CBitmapSource bitmap;
            bitmap.m_nBits = 24;
            bitmap.m_nWidth = 3;
            bitmap.m_nHeight = 2;
            bitmap.m_pixels.assign(18, uint8_t(40 * i + 7));
            Install("override/PORT" + std::to_string(i) + "M.bmp", Text(WriteBitmap(bitmap)));
        }
    }
    void SetUp() override {
        SaveLoadTest::SetUp();
        m_remote = HomePath("remote");
        fs::create_directories(m_remote);
    }
    void TearDown() override {
        SetPlatformServices(m_app != nullptr ? m_app->m_pPlatform.get() : nullptr);
        SaveLoadTest::TearDown();
    }
    // The readers' lines about a save folder or an archive.
    std::string Read(const std::string& arguments) {
        std::string report;
        // Python needs none of the GL driver's code generator that this folder's tests preload.
        EXPECT_EQ(RunCommand("env -u LD_PRELOAD python3 " + SourcePath("/tests/game/save_folder.py ") + arguments, report), 0)
            << report;
        return report;
    }
    std::string FileBytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::string m_remote;
};

// The progress clock the test sets.
class SetClockMessages : public CMultiplayerMessages {
public:
    uint32_t GetWaitTime() override { return m_nNow; }
    uint32_t m_nNow = 100000;
};

TEST_F(SavePicturesTest, ASaveWritesTheMembersPortraitsLeavesTheWaitingCreaturesAloneAndPacesItsProgress) {
    if (!HavePython()) GTEST_SKIP() << "python3 missing";
    {
        // The portraits are the members' bitmaps, numbered over the members; a second save drops the old.
        // Four members over portrait places with gaps; a fifth place holds no creature.
        m_leader->m_storedStats.m_resSmallPortrait = CResourceName("PORT0M");
        const int places[] = {2, 3, 5};
        for (int i = 0; i < 3; ++i) Member(places[i], m_area)->m_storedStats.m_resSmallPortrait =
            CResourceName(("PORT" + std::to_string(i + 1) + "M").c_str());
        Game().m_aPortraitIds[1] = 9999;
        // The options text the script gives is stored with its terminating NUL.
        Run("function getSaveOptionsAsString() return 'saveOptions = { a = 1 }' end");
        Game().m_sSaveName = "000000003-Portraits";
        ASSERT_TRUE(Game().SaveGame(false, false, true, false));
        const std::string folder = HomePath("save/000000003-Portraits");
        std::string report = Read("'" + folder + "' '" + m_install.path() + "/override'");
        for (const char* line : {"portrait PORTRT0.bmp PORT0M.bmp", "portrait PORTRT1.bmp PORT1M.bmp",
                                 "portrait PORTRT2.bmp PORT2M.bmp", "portrait PORTRT3.bmp PORT3M.bmp",
                                 "bitmap PORTRT3.bmp 3 2 24", "record OPTIONS.lua 24"})
            EXPECT_NE(report.find(line), std::string::npos) << line << " in\n" << report;
        EXPECT_EQ(report.find("PORTRT4"), std::string::npos) << report;
        EXPECT_EQ(report.find("file VASTEL.bmp"), std::string::npos) << "no display, no screenshot: " << report;
        EXPECT_EQ(Game().m_screenshotArea, CResourceName("AR0100")) << "the frame's end photographs the visible area";
        // The member of place 5 left: saved again under the name, nothing of the first save stays.
        Game().m_aPortraitIds[5] = -1;
        ASSERT_TRUE(Game().SaveGame(false, false, true, false));
        report = Read("'" + folder + "' '" + m_install.path() + "/override'");
        EXPECT_NE(report.find("portrait PORTRT2.bmp PORT2M.bmp"), std::string::npos) << report;
        EXPECT_EQ(report.find("PORTRT3"), std::string::npos) << report;
        // Without pictures none are written, and the frame's end has none to take.
        Game().m_bPendingScreenshot = 0;
        Game().m_sSaveName = "000000004-Plain";
        ASSERT_TRUE(Game().SaveGame(false, false, false, false));
        EXPECT_FALSE(fs::exists(HomePath("save/000000004-Plain/PORTRT0.bmp")));
        EXPECT_EQ(Game().m_bPendingScreenshot, 0);
    }
    {
        // A creature still on its way leaves the save without a move or its saving mark.
        const auto moves = [](const CGameSprite& c) {
            int n = 0;
            for (CPointerList::Position p = c.m_timedEffects.GetHeadPosition(); p != nullptr;)
                n += static_cast<const CActiveEffect*>(c.m_timedEffects.GetNext(p))->m_body.m_nOpcode ==
                     CAreaTransferQueue::kMoveToAreaOpcode;
            return n;
        };
        for (const bool master : {false, true}) {
            SCOPED_TRACE(master ? "the visible area is the master" : "no master area");
            CGameSprite* walker = NewCreature();
            auto* entry = new CAreaTransferEntry;
            entry->m_nCreatureId = walker->m_id;
            entry->m_area = CResourceName("AR0100");
            entry->m_destination = CPosition{300, 300};
            Game().m_transferDelayed.Add(entry);
            Game().m_masterArea = master ? m_area->m_resName : CResourceName();
            // The area as if read from its file (its tile map named), so that its image is stored.
            if (master) std::memcpy(m_area->m_header, "AR0100", 6);
            Game().m_sSaveName = master ? "000000011-Master" : "000000010-Walker";
            ASSERT_TRUE(Game().SaveGame(false, false, false, false));
            EXPECT_EQ(moves(*walker), 0) << "the move goes with the image only";
            EXPECT_EQ(walker->GetStoredFlags() & CAreaTransferQueue::kTransferFlag, 0u) << "the saving mark is cleared";
            EXPECT_EQ(Game().m_transferDelayed.GetCount(), 1) << "the creature is still on its way";
            Game().m_transferDelayed.m_entries.RemoveAll();
            delete entry;
        }
    }
    {
        // Progress redraws at most every quarter second, and a save counts to its total.
        auto clock = std::make_unique<SetClockMessages>();
        SetClockMessages& messages = *clock;
        std::unique_ptr<CMultiplayerMessages> kept = std::exchange(m_app->m_pMultiplayerMessages, std::move(clock));
        CAppWaitState& wait = m_app->m_waitState;
        wait.m_nProgressDone = 0;
        struct SStep {
            uint32_t after;
            bool restart;
            int redraw;
        };
        // The restart redraws at once; then only once 250 ms have passed since the last redraw.
        const SStep steps[] = {{0, true, 1}, {0, false, 0}, {249, false, 0}, {1, false, 1}, {100, false, 0}, {0, true, 1}};
        int step = 0;
        for (const SStep& s : steps) {
            messages.m_nNow += s.after;
            wait.m_bRedraw = 0;
            Game().AdvanceProgress(10, s.restart);
            EXPECT_EQ(wait.m_bRedraw, s.redraw) << "step " << step++;
        }
        EXPECT_EQ(wait.m_nProgressDone, 60);
        // A shown save ends at its total with the progress put away.
        Game().m_sSaveName = "000000007-Counted";
        ASSERT_TRUE(Game().SaveGame(true, false, false, false));
        EXPECT_EQ(wait.m_nProgressTotal, 5000000);
        EXPECT_EQ(wait.m_nProgressDone, 5000000);
        EXPECT_EQ(wait.m_bProgressShown, 0);
        m_app->m_pMultiplayerMessages = std::move(kept);
    }
}

TEST_F(SavePicturesTest, TheCloudCopyAndTheTouchArchiveAndTheSaveSetsMazeAndStore) {
    if (!HavePython()) GTEST_SKIP() << "python3 missing";
    {
        // The cloud copy goes to the remote, and a newer remote save comes back into the load list.
        CPlatform platform;
        platform.ConnectRemoteFolder(m_remote);
        SetPlatformServices(&platform);
        OpenScriptPackage(L);
        Run("Velmora_SetCloudEnabled(1)");
        EXPECT_EQ(Game().m_options.m_bCloudSavesEnabled, 1);
        EXPECT_STREQ(GetOption("Program Options", "Cloud Saves Enabled"), "1");
        EXPECT_EQ(Eval("Velmora_GooglePlaySignedIn()"), "1");
        EXPECT_EQ(Eval("Velmora_SignInOutButtonEnabled()"), "0");

        LogCapture log;
        Game().m_sSaveName = "Auto";
        ASSERT_TRUE(Game().SaveGame(false, false, true, false));
        EXPECT_FALSE(fs::exists(HomePath("cloudsave/save_Auto.cloud"))) << "the copy waits for the frame's end";
        Game().OnFrameEnd();
        EXPECT_TRUE(log.Contains("Cloud save path: home:/cloudsave//save_Auto.cloud"));
        const std::string archive = HomePath("cloudsave/save_Auto.cloud");
        const std::string entries = Read("zip '" + archive + "'");
        EXPECT_NE(entries.find("entry VASTEL.gam "), std::string::npos) << entries;
        EXPECT_NE(entries.find("entry VASTEL.SAV "), std::string::npos) << entries;
        EXPECT_EQ(FileBytes(m_remote + "/save_Auto.cloud"), FileBytes(archive)) << "the remote receives /save_Auto";
        EXPECT_TRUE(fs::exists(HomePath("save/Auto/save_Auto.cloud.meta"))) << "the save knows its cloud version";

        // Another machine's newer copy, and a crafted one whose entry climbs out of its folder.
        fs::copy_file(archive, m_remote + "/save_Auto.cloud", fs::copy_options::overwrite_existing);
        fs::last_write_time(m_remote + "/save_Auto.cloud", fs::last_write_time(archive) + std::chrono::hours(1));
        std::string made;
        ASSERT_EQ(RunCommand("env -u LD_PRELOAD python3 -c \"import zipfile; z = zipfile.ZipFile('" + m_remote +
                                 "/save_Evil.cloud', 'w'); z.writestr('../x', 'outside'); z.writestr('VASTEL.gam', 'g'); "
                                 "z.close()\"",
                             made),
                  0)
            << made;
        platform.SyncCloudSaves();
        EXPECT_EQ(platform.GetCloudSyncState(), 0);
        Load().m_nEngineState = 0;
        Load().m_nTopRow = 0;
        log.Clear();
        Run("Velmora_UpdateCloudSaveState()");
        EXPECT_EQ(Eval("cloudLoadState"), "0");
        std::vector<std::string> listed;
        for (int i = 0; i < Load().GetSaveCount(); ++i) listed.push_back(Load().GetSave(i)->m_sFileName.c_str());
        EXPECT_NE(std::find(listed.begin(), listed.end(), "Auto_CLOUD_VERSION"), listed.end()) << testing::PrintToString(listed);
        EXPECT_EQ(Load().m_nTopRow, std::max(0, Load().GetSaveCount() - 4));
        EXPECT_FALSE(fs::exists(HomePath("save/x")));
        EXPECT_FALSE(fs::exists(HomePath("x")));
        EXPECT_TRUE(log.Contains("refused archive entry \"../x\"")) << testing::PrintToString(log.Lines());

        // A cloud name that is no plain file name is not uploaded; a delete removes the remote copy.
        platform.UploadCloudSave("/../../escape");
        EXPECT_FALSE(fs::exists(HomePath("escape.cloud")));
        platform.DeleteCloudSave("/save_Auto");
        EXPECT_FALSE(fs::exists(m_remote + "/save_Auto.cloud"));
        // Without the stand-in the platform stays disconnected and nothing is uploaded.
        SetPlatformServices(nullptr);
        EXPECT_EQ(Eval("Velmora_GooglePlaySignedIn()"), "0");
        Run("Velmora_UpdateCloudSaveState()");
        EXPECT_EQ(Eval("cloudLoadState"), "-1");
    }
    {
        // A touch interface exports the folder as an archive; the maze and the stores join the save set.
        m_app->m_bTouchUI = 1;
        Game().m_maze.Generate(0);
        // A cached store goes into the save set too.
        Game().m_apStoreCache[0] = std::make_unique<CShop>();
        Game().m_apStoreCache[0]->m_name = CResourceName("SHOPA");
        Game().m_sSaveName = "000000005-Touch";
        ASSERT_TRUE(Game().SaveGame(false, false, false, true));
        const std::string entries = Read("zip '" + HomePath("save/000000005-Touch.qrmsave") + "'");
        EXPECT_NE(entries.find("entry VASTEL.gam "), std::string::npos) << entries;
        EXPECT_NE(entries.find("entry VASTEL.SAV "), std::string::npos) << entries;
        std::string report = Read("'" + HomePath("save/000000005-Touch") + "'");
        EXPECT_NE(report.find("record LANTHOR.maze 1856"), std::string::npos) << report;
        EXPECT_NE(report.find("record SHOPA.sto "), std::string::npos) << report;
        Game().m_apStoreCache[0].reset();
        // An inactive maze leaves the save set; without export or touch there is no archive.
        Game().m_maze.Reset();
        m_app->m_bTouchUI = 0;
        Game().m_sSaveName = "000000006-Plain";
        ASSERT_TRUE(Game().SaveGame(false, false, false, true));
        EXPECT_FALSE(fs::exists(HomePath("save/000000006-Plain.qrmsave")));
        report = Read("'" + HomePath("save/000000006-Plain") + "'");
        EXPECT_EQ(report.find("LANTHOR"), std::string::npos) << report;
    }
}

TEST_F(SavePicturesTest, TheFrameEndsFadeAndQuitTheScreenshotRectangleTheOptionsStateAndTheImportList) {
    {
        // The frame end's sound fade reaches the options' volumes after twenty frames.
        SetOption("Program Options", "Disable Sound", "1");
        // The application's own mixer, its channels made without a device.
        ASSERT_NE(m_app->GetSoundMixer(), nullptr);
        CSoundMixer& mixer = *m_app->GetSoundMixer();
        mixer.Init(12, 21);
        Game().m_options.m_soundMusicVolume = 60;
        Game().m_options.m_soundFXVolume = 80;
        // Fading in after an area load: a quarter of the way after five frames, whole after twenty.
        Game().m_fSoundFade = 20.0f;
        Game().m_bSoundFadeOut = 0;
        for (int i = 0; i < 5; ++i) Game().OnFrameEnd();
        EXPECT_EQ(mixer.GetMusicVolume(), 15);
        EXPECT_EQ(mixer.GetChannelVolume(16, false), 20);
        for (int i = 0; i < 15; ++i) Game().OnFrameEnd();
        EXPECT_EQ(mixer.GetMusicVolume(), 60);
        for (int channel : {1, 16, 17}) EXPECT_EQ(mixer.GetChannelVolume(channel, false), 80) << channel;
        // Further frames leave the volumes alone; a travel away fades them out.
        mixer.SetMusicVolume(33);
        Game().OnFrameEnd();
        EXPECT_EQ(mixer.GetMusicVolume(), 33);
        Game().m_fSoundFade = 20.0f;
        Game().m_bSoundFadeOut = 1;
        for (int i = 0; i < 20; ++i) Game().OnFrameEnd();
        EXPECT_EQ(mixer.GetMusicVolume(), 0);
    }
    {
        // The screenshot is the middle of the screen at the vertical scale.
        struct SCase {
            int32_t width, height;
            float scale;
            CRectangle rect;
            int factor;
        };
        const SCase cases[] = {
            {1024, 768, 1.0f, {257, 192, 767, 576}, 3},
            {1024, 768, 0.75f, {193, 144, 576, 432}, 2},
            {1280, 1024, 1.0f, {385, 320, 895, 704}, 3},
            {1024, 768, 0.78f, {200, 150, 598, 450}, 2},
        };
        for (const SCase& c : cases) {
            int factor = 0;
            const CRectangle rect = CVelGame::GetSaveScreenshotRect(c.width, c.height, c.scale, factor);
            EXPECT_EQ(rect.left, c.rect.left) << c.width << " at " << c.scale;
            EXPECT_EQ(rect.top, c.rect.top) << c.width << " at " << c.scale;
            EXPECT_EQ(rect.right, c.rect.right) << c.width << " at " << c.scale;
            EXPECT_EQ(rect.bottom, c.rect.bottom) << c.width << " at " << c.scale;
            EXPECT_EQ(factor, c.factor) << c.width << " at " << c.scale;
        }
    }
    {
        // The options screen's state and the import list's selection.
        OpenScriptPackage(L);
        Run("optionsScreen:SetEngineState(5)");
        EXPECT_EQ(Eval("optionsScreen:GetEngineState()"), "5");
        // A name with a colon, from the script: the refusal's popup, and no folder.
        const std::set<std::string> before = Folders();
        Run("popups = {} saveScreen:RefreshGameSlots() saveScreen:SaveGame(#gameSaves.files, 'Half:Way')");
        EXPECT_EQ(Eval("table.concat(popups, ',')"), "0xF0033D");
        EXPECT_EQ(Folders(), before);
        // The import list: an index outside it selects and confirms nothing.
        CScreenCreateChar& chargen = *m_app->GetEngineCreateChar();
        LogCapture log;
        Run("Velmora_OnCharacterImportItemSelect(3)");
        EXPECT_TRUE(log.Contains("Velmora_OnCharacterImportItemSelect: no import entry 3"));
        chargen.m_pImportFiles = std::make_unique<CTextStringList>(10);
        chargen.m_pImportFiles->AddTail(CTextString("FIRST"));
        chargen.m_pImportFiles->AddTail(CTextString("SECOND"));
        chargen.m_nImportSelection = -1;
        for (const char* index : {"-1", "2", "99"}) {
            log.Clear();
            Run(std::string("Velmora_OnCharacterImportItemSelect(") + index + ")");
            EXPECT_EQ(chargen.m_nImportSelection, -1) << index;
            EXPECT_TRUE(log.Contains(std::string("no import entry ") + index)) << index;
        }
        Run("Velmora_OnCharacterImportItemSelect(1)");
        EXPECT_EQ(chargen.m_nImportSelection, 1);
        Run("Velmora_OnCharacterImportItemSelect(0)");
        EXPECT_EQ(chargen.m_nImportSelection, 0);
    }
    {
        // Last, since it ends the game: a save and quit writes its pictures at the frame's end, then quits.
        m_leader->m_storedStats.m_resSmallPortrait = CResourceName("PORT2M");
        Save().StartSave(1);
        m_app->SelectEngine(&Save());
        ASSERT_TRUE(Save().SaveGame(NewSlot(), "Leaving"));
        EXPECT_EQ(Active(), &Save()) << "the game ends only once the pictures are taken";
        const std::vector<CTextString> saves = Game().GetSaveGameList(false, false, true, true, false, false);
        ASSERT_EQ(saves.size(), 1u);
        const std::string folder = HomePath(std::string("save/") + saves[0].c_str());
        fs::remove(folder + "/PORTRT0.bmp");
        Game().OnFrameEnd();
        EXPECT_EQ(Active(), m_app->GetEngineStart());
        EXPECT_EQ(FileBytes(folder + "/PORTRT0.bmp"), FileBytes(m_install.path() + "/override/PORT2M.bmp"));
        EXPECT_FALSE(Save().IsQuitAfterSaveRequested());
    }
}

// A script's save (190's message) names its folder by the "SAVENAME" table's first row; the load
// screen lists that folder under the row's name and loads it back.
class ScriptSaveTest : public SaveLoadTest {
protected:
    void InstallFiles() override {
        SaveLoadTest::InstallFiles();
        std::vector<CStringTableSource> sources(523);
        sources[5].m_text = "Old \"Mill\": <Gate>?";
        sources[522].m_text = "Auto-Save";
        Install("lang/en_US/dialog.tlk", Text(WriteStringTable(sources)));
        Install("override/SAVENAME.2da", "2DA V1.0\n-1\n         STRREF FIRST COUNT\nAUTO     522\n");
    }
};

TEST_F(ScriptSaveTest, TheSaveOfTheTablesFirstRowIsListedAndLoadsBack) {
    Game().GetRuleBook().m_tabSAVENAME.Load("SAVENAME");
    ASSERT_TRUE(m_app->GetStringTable().OpenTable(0, "install:/dialog.tlk"));
    Game().m_pStringTable = &m_app->GetStringTable();  // what the rule book fetches the row's name from
    CMessageSaveGame(0, m_leader->m_id, m_leader->m_id).Run();
    const std::string folder = Game().m_sSaveName.c_str();
    EXPECT_NE(folder.find("Auto-Save"), std::string::npos) << folder;
    ASSERT_TRUE(fs::exists(HomePath("save/" + folder + "/VASTEL.gam"))) << folder;
    Load().StartLoad(0);
    ASSERT_EQ(Load().GetSaveCount(), 1);
    EXPECT_EQ(Eval("gameSaves.files[1].fileName"), folder);
    EXPECT_EQ(Eval("gameSaves.files[1].slotName"), "Auto-Save");
    m_app->SelectEngine(&Load());
    EXPECT_TRUE(Load().LoadGame(folder.c_str()));
    ASSERT_NE(Game().GetVisibleArea(), nullptr);
    EXPECT_EQ(Game().GetVisibleArea()->m_resName, CResourceName("AR0100"));
}

// The quick save's slot named by the "SAVENAME" table's second row.
class QuickSaveTest : public SaveLoadTest {
protected:
    void InstallFiles() override {
        SaveLoadTest::InstallFiles();
        std::vector<CStringTableSource> sources(524);
        sources[5].m_text = "Old \"Mill\": <Gate>?";
        sources[522].m_text = "Auto-Save";
        sources[523].m_text = "Quick-Save";
        Install("lang/en_US/dialog.tlk", Text(WriteStringTable(sources)));
        Install("override/SAVENAME.2da", "2DA V1.0\n-1\n         STRREF FIRST COUNT\nAUTO     522\nQUICK    523\n");
    }
};

// A full disk (every write into the save folder fails as one does, through the file layer's fault
// hook) and a quick load that fails: the player is told each time, and every good slot loads.
int FullDisk(const char* point, const char* path) {
    return std::strcmp(point, platform::kFaultWrite) == 0 && std::strstr(path, "/save/") != nullptr ? ENOSPC : 0;
}

TEST_F(QuickSaveTest, AFullDiskAndAFailedQuickLoadTellThePlayerAndKeepEverySlot) {
    constexpr int kQuickLoad = 24;
    MakeSave("000000012-Named");
    Game().GetRuleBook().m_tabSAVENAME.Load("SAVENAME");
    ASSERT_TRUE(m_app->GetStringTable().OpenTable(0, "install:/dialog.tlk"));
    Game().m_pStringTable = &m_app->GetStringTable();
    CTextString quick;
    Game().GetRuleTableText(quick, 1, 1);
    ASSERT_STREQ(quick.c_str(), "Quick-Save");
    World().OnQuickSaveButtonClick(false);
    ASSERT_TRUE(fs::exists(HomePath(std::string("save/") + quick.c_str() + "/VASTEL.gam")));
    const std::string quickGame = ReadFile(HomePath(std::string("save/") + quick.c_str() + "/VASTEL.gam"));
    const std::string namedGame = ReadFile(HomePath("save/000000012-Named/VASTEL.gam"));
    const auto slotsAsThey = [&] {
        EXPECT_EQ(ReadFile(HomePath(std::string("save/") + quick.c_str() + "/VASTEL.gam")), quickGame);
        EXPECT_EQ(ReadFile(HomePath("save/000000012-Named/VASTEL.gam")), namedGame);
    };

    // The disk full: the quick save says so in the world and the named save on its screen.
    platform::SetFaultHandler(FullDisk);
    Game().m_nPartyGold = 4321;
    Calls();
    World().OnQuickSaveButtonClick(false);
    EXPECT_NE(Calls().find(std::string("addCombatLogLine The game was not saved; every saved game is as it was. (") +
                           std::strerror(ENOSPC) + ")"),
              std::string::npos);
    Save().StartSave(0);
    m_app->SelectEngine(&Save());
    EXPECT_FALSE(Save().SaveGame(NewSlot(), "Another"));
    EXPECT_EQ(Active(), &Save());
    EXPECT_NE(Eval("TEXT_popup_info").find(std::strerror(ENOSPC)), std::string::npos) << Eval("TEXT_popup_info");
    EXPECT_EQ(Save().GetSlotCount(), 3) << "the two saves and the new slot, as before";
    platform::SetFaultHandler(nullptr);
    slotsAsThey();
    m_app->SelectEngine(&World());

    // The quick slot damaged: the quick load is refused, the game plays on and the world says why.
    std::ofstream(HomePath(std::string("save/") + quick.c_str() + "/VASTEL.gam"), std::ios::trunc) << "GAMEV2.0";
    Calls();
    const CGameSprite* leader = FindCreatureById(Game().GetCharacterIdBySlot(0));
    World().RunKeyReleaseCommand(kQuickLoad);
    EXPECT_EQ(Active(), &World());
    EXPECT_EQ(Game().m_bGameInProgress, 1);
    EXPECT_EQ(FindCreatureById(Game().GetCharacterIdBySlot(0)), leader);
    EXPECT_EQ(Game().m_nPartyGold, 4321);
    EXPECT_NE(Calls().find("addCombatLogLine This saved game is damaged or incomplete and was not loaded. (Quick-Save/"
                           "VASTEL.GAM: "),
              std::string::npos);
    // A quick save then replaces the damaged quick slot with the running game.
    World().OnQuickSaveButtonClick(false);
    Game().m_nPartyGold = 55;
    ASSERT_TRUE(Load().LoadGame(quick)) << Game().m_sLoadFailure.c_str();
    EXPECT_EQ(Game().m_nPartyGold, 4321);
    m_app->SelectEngine(&World());

    // A quick load that fails once the old game has ended: the load screen with the saves and why,
    // no world to quick-save over a good slot; every good slot loads.
    const std::string good = ReadFile(HomePath(std::string("save/") + quick.c_str() + "/VASTEL.gam"));
    std::string nowhere = good;
    nowhere.replace(0x58, 8, std::string("NOWHERE\0", 8));
    std::ofstream(HomePath(std::string("save/") + quick.c_str() + "/VASTEL.gam"), std::ios::binary | std::ios::trunc) << nowhere;
    World().RunKeyReleaseCommand(kQuickLoad);
    EXPECT_EQ(Active(), &Load());
    EXPECT_EQ(Game().m_bGameInProgress, 0);
    EXPECT_EQ(Eval("TEXT_popup_info").rfind("This saved game could not be loaded, and the game that ran has ended.\n", 0), 0u)
        << Eval("TEXT_popup_info");
    EXPECT_EQ(Load().GetSaveCount(), 2);
    World().OnQuickSaveButtonClick(false);
    EXPECT_EQ(ReadFile(HomePath(std::string("save/") + quick.c_str() + "/VASTEL.gam")), nowhere) << "nothing saved over it";
    ASSERT_TRUE(Load().LoadGame("000000012-Named")) << Game().m_sLoadFailure.c_str();
    EXPECT_EQ(Active(), &World());
}


}  // namespace
}  // namespace test
