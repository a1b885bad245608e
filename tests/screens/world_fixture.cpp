/*
 * Builds a running world screen with a Lua-scripted UI and gives tests short calls to drive it.
 * SetUp opens the script state, registers the menus and starts the app, in that order. Tests then
 * place areas and party creatures, step the world frame by frame, and reach Lua through Run and
 * Eval, which share the one state L with the menus' script.
 */
#include "screens/world_fixture.h"

#include <lua.hpp>

#include "core/app/frame_rate.h"
#include "core/settings/script_state.h"
#include "media/sound/sound_mixer.h"
#include "game/object_id_table.h"
#include "ui/menus/menu_input_state.h"
#include "ui/menus/menu_stack.h"
#include "ui/menus/menu_table.h"
#include "ui/menus/ui_menu.h"
#include "support/test_paths.h"
#include "ui/bindings/class_bindings.h"
#include "ui/bindings/script_binding_runtime.h"
#include "writers/image_writers.h"

namespace test {

namespace {

constexpr const char* kMenus[] = {"textflash",       "WORLD_ACTIONBAR", "WORLD_CONTAINER", "WORLD_QUICKLOOT",
                                  "WORLD_COMBATLOG", "WORLD_DEATH",     "cheatConsole"};

}  // namespace

void WorldTest::SetUp() {
    GameTest::SetUp();
    m_nOldFrameRate = g_nFrameRate;
    g_nFrameRate = 40;
    L = CreateScriptState();
    ASSERT_NE(L, nullptr);
    const std::string script = test::SourceDir() + "/tests/screens/world_ui.lua";
    ASSERT_EQ(luaL_dofile(L, script.c_str()), LUA_OK) << lua_tostring(L, -1);
    for (const char* name : kMenus) {
        g_uiStagingMenu.m_szName = name;
        ASSERT_TRUE(UIFinishMenu());
    }
    InstallFiles();
    Start();
    ASSERT_EQ(luaL_dostring(L, "installStandIns()"), LUA_OK) << lua_tostring(L, -1);
    Game().m_bGameInProgress = 1;
}

// The app goes first, while the script state is still open. The global pointer is cleared after
// lua_close so that it doesn't keep the address of a freed state.
void WorldTest::TearDown() {
    m_app.reset();
    UIClearMenus();
    UIResetInputState();
    lua_close(L);
    g_pScriptState = nullptr;
    g_nFrameRate = m_nOldFrameRate;
    GameTest::TearDown();
}

// Every pixel holds palette index 1 << 4 = 16. The palette is all zeros, so only the indices tell
// one such map from another.
void WorldTest::InstallOpenSearchMap(const std::string& name) {
    CBitmapSource terrain;
    terrain.m_nBits = 8;
    terrain.m_nWidth = terrain.m_nHeight = 64;
    terrain.m_palette.assign(256 * 4, 0);
    terrain.m_pixels.assign(size_t(64) * 64, uint8_t(1 << 4));
    Install("override/" + name + ".bmp", test::Text(WriteBitmap(terrain)));
}

// The flags are set by hand, with no area file or tiles read here. At 2000 x 1500 the area exceeds
// the 1024 x 768 view by 976 and 732 pixels.
CGameArea* WorldTest::LoadedArea(int slot, const char* name) {
    CGameArea* area = NewArea(slot, name);
    area->m_nAreaSlot = uint8_t(slot);
    area->m_bLoaded = 1;
    area->m_cViewport.m_nAreaWidth = 2000;
    area->m_cViewport.m_nAreaHeight = 1500;
    area->m_cViewport.m_bTileMapLoaded = 1;
    area->m_cViewport.SetScreenRect(CRectangle{0, 0, 1024, 768});
    return area;
}

// A null area gives a party member who stands in no area. The count only grows: place 2 in an
// empty party makes it 3, though places 0 and 1 are not filled here.
CGameSprite* WorldTest::Member(int place, CGameArea* area, CPosition point) {
    CGameSprite* creature = NewCreature();
    if (area != nullptr) {
        creature->AddToArea(area, point, 0, 0);
        area->UpdateObjectLists();
    }
    Game().m_aPortraitIds[place] = creature->m_id;
    Game().m_aPartyIds[place] = creature->m_id;
    if (Game().m_nCharacterCount <= place) Game().m_nCharacterCount = int16_t(place + 1);
    return creature;
}

void WorldTest::Frame(bool active) {
    ++m_app->m_nFrameCounter;
    World().UpdateGameWorld(active);
}

void WorldTest::Frames(int count, bool active) {
    for (int i = 0; i < count; ++i) Frame(active);
}

void WorldTest::Run(const std::string& text) {
    if (luaL_dostring(L, text.c_str()) != LUA_OK) {
        ADD_FAILURE() << lua_tostring(L, -1);
        lua_pop(L, 1);
    }
}

// tostring turns nil and booleans into text as well, so "1 == 1" gives "true". A script error
// fails the test and returns an empty string.
std::string WorldTest::Eval(const std::string& expression) {
    const std::string text = "return tostring(" + expression + ")";
    if (luaL_dostring(L, text.c_str()) != LUA_OK) {
        ADD_FAILURE() << lua_tostring(L, -1);
        lua_pop(L, 1);
        return {};
    }
    // Copied before the pop, since Lua may free the string once it leaves the stack.
    std::string value = lua_tostring(L, -1);
    lua_pop(L, 1);
    return value;
}

void WorldTest::BindWorldScreenScript() {
    BindOpenRuntime(L);
    BindRegisterType(L, "CVastelEngine");
    BindRegisterType(L, "CScreenWorld");
    BindBeginModule(L);
    BindAddClass(L, "CVastelEngine", nullptr);
    BindWorldScreenClass(L);
    BindEndModule(L);
    BindPushObject(L, &World(), "CScreenWorld");
    lua_setglobal(L, "worldScreen");
}

// Reading empties the list, so each result covers only the calls since the last one.
std::string WorldTest::Calls() {
    const std::string joined = Eval("table.concat(calls, ',')");
    Run("calls = {}");
    return joined;
}

std::string WorldTest::Stack() {
    std::string names;
    for (int32_t i = 0; const CUIMenu* menu = UIGetStackMenu(i); ++i) names += (i ? "," : "") + std::string(menu->m_szName);
    return names;
}

// False means the mixer stayed disabled after Init, and no volumes were set.
bool WorldTest::OpenFullVolumeMixer() {
    CSoundMixer& mixer = *m_app->GetSoundMixer();
    mixer.Init(12, 21);
    if (!mixer.IsEnabled()) return false;
    // Without a "SNDCHANN" table the channels' base volumes are 0.
    for (int channel = 0; channel <= 20; ++channel) {
        mixer.SetChannelBaseVolume(channel, 100);
        mixer.SetChannelVolume(channel, 100);
    }
    return true;
}

}  // namespace test
