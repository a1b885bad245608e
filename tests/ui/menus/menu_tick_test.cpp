// The frame's menu pass over the application: held by the world screen, and the tooltip delay.
#include <gtest/gtest.h>

#include <string>

extern "C" {
#include <lua.h>
}

#include "core/app_fixture.h"
#include "game/vel_game.h"
#include "screens/front_end/screen_start.h"
#include "screens/world/screen_world.h"
#include "ui/menu_system.h"
#include "ui/menus/menu_draw_fixture.h"
#include "ui/menus/menu_stack.h"

namespace test {
namespace {

class MenuTick : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        Start();
        RunLua("drawn = 0 function seen() drawn = drawn + 1 return true end");
        LoadMenuText(m_store, "menu { name 'SEEN' label { enabled 'seen()' area 0 0 4 4 } }");
    }
    void TearDown() override {
        ResetMenuGlobals();
        UISetInterfaceHidden(0);
        AppTest::TearDown();
    }
    // Makes the screen active with the menu on the stack, runs one pass and answers whether the
    // menu was drawn.
    bool Drawn(CWarp* screen) {
        if (m_app->GetActiveEngine() != screen) m_app->SelectEngine(screen);
        if (!UIIsMenuOnStack("SEEN")) UIPushMenu("SEEN");
        RunLua("drawn = 0");
        UITick();
        lua_getglobal(L, "drawn");
        const int drawn = int(lua_tointeger(L, -1));
        lua_pop(L, 1);
        return drawn == 1;
    }

    UIMenuTextStore m_store;
};

TEST_F(MenuTick, TheWorldScreenHoldsTheMenusWhileHiddenOrHeld) {
    CScreenWorld* world = m_app->GetEngineWorld();
    ASSERT_NE(world, nullptr);
    EXPECT_TRUE(Drawn(world));
    UISetInterfaceHidden(1);
    EXPECT_FALSE(Drawn(world));
    UISetInterfaceHidden(0);
    world->m_bHold = 1;
    EXPECT_FALSE(Drawn(world));
    world->m_bHold = 0;
    EXPECT_TRUE(Drawn(world));
    // Another screen draws its menus whatever the world screen's interface state.
    UISetInterfaceHidden(1);
    EXPECT_TRUE(Drawn(m_app->GetEngineStart()));
}

// The tooltip is ready once the rest passes the option; the option at 99 never makes it ready.
TEST_F(MenuTick, TooltipDelayCountsFramesUnlessOff) {
    CGameOptions& options = m_app->GetGame()->GetOptions();
    options.m_toolTips = 3;
    g_nUiTooltipTimer = 0;
    for (int frame = 1; frame <= 4; ++frame) {
        UITick();
        EXPECT_EQ(g_bUiTooltipReady, frame > 3 ? 1 : 0) << frame;
    }
    options.m_toolTips = 99;
    g_nUiTooltipTimer = 0;
    for (int frame = 1; frame <= 200; ++frame) UITick();
    EXPECT_EQ(g_bUiTooltipReady, 0);
}

}  // namespace
}  // namespace test
