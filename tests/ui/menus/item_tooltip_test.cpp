// Item tooltips and slot dragging over the application's own input routing: pointer events pushed
// into the media library's queue reach the menus, and the frame's menu pass decides when a resting
// pointer's tooltip is ready, which item it belongs to and where a tooltip box goes.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "core/app/engine_mode.h"
#include "core/app_fixture.h"
#include "core/settings/script_state.h"
#include "game/vel_game.h"
#include "media/font_fixtures.h"
#include "media/text/font.h"
#include "media/text/resource_font.h"
#include "media/video/display_mode.h"
#include "media/video/render.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/names/resource_name.h"
#include "support/local_resource.h"
#include "ui/menu_system.h"
#include "ui/menus/item_tooltip.h"
#include "ui/menus/menu_capture.h"
#include "ui/menus/menu_draw.h"
#include "ui/menus/menu_draw_fixture.h"
#include "ui/menus/menu_input_state.h"
#include "ui/menus/menu_stack.h"
#include "ui/menus/render_recorder.h"

namespace test {
namespace {

// The application with menus read from menu text, played with pointer events through its event
// pump and drawn by its frame pass. Chunks record into the script list `log`; tip(text) records
// "tip TEXT" and answers the text, so a tooltip is seen when it is evaluated.
class ItemTooltips : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        Start();
        m_screen.m_nWants = 1 | 2 | 8;
        Activate(m_screen);
        RunLua("log = {} function record(text) log[#log + 1] = text end "
               "function tip(text) record('tip ' .. text) return text end "
               "function pick(name, answer) record(name) return answer end");
    }
    void TearDown() override {
        ResetMenuGlobals();
        AppTest::TearDown();
    }

    void Load(const std::string& text) { LoadMenuText(m_store, text); }
    void Push(const char* name) { ASSERT_TRUE(UIPushMenu(name)) << name; }
    void Options(int tooltips) { m_app->GetGame()->GetOptions().m_toolTips = tooltips; }
    std::string Log() {
        lua_getglobal(L, "table");
        lua_getfield(L, -1, "concat");
        lua_getglobal(L, "log");
        lua_pushstring(L, ",");
        lua_call(L, 2, 1);
        std::string text = lua_tostring(L, -1);
        lua_pop(L, 2);
        RunLua("log = {}");
        return text;
    }
    void Window(int& x, int& y) { m_app->GetDisplayMode()->LogicalToWindow(x, y); }
    void Move(int x, int y) {
        Window(x, y);
        PushMotion(x, y);
        Pump();
    }
    void Button(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT) {
        Window(x, y);
        PushButton(type, button, x, y);
        Pump();
    }
    void Key(SDL_Keycode key) {
        PushKey(SDL_KEYDOWN, key);
        PushKey(SDL_KEYUP, key);
        Pump();
    }
    // Frames of the menus' pass; what the hover record holds for the tooltip step afterwards.
    std::string Tick(int frames = 1) {
        for (int i = 0; i < frames; ++i) UITick();
        return g_uiHover.m_szText.c_str();
    }

    CRecordingEngine m_screen;
    UIMenuTextStore m_store;
};

// ---- the rest time ----

// The option is a delay in frames that the rest must pass: N shows on frame N + 1, 0 on the first
// frame; moving onto another item starts the count again; Tab makes it show on the next frame.
TEST_F(ItemTooltips, TheTooltipShowsOnceTheRestPassesTheOption) {
    Load("menu { name 'M' button { name 'a' area 10 10 40 20 tooltip lua \"tip('a')\" }"
         " button { name 'b' area 60 10 40 20 tooltip lua \"tip('b')\" } }");
    Push("M");
    for (const int delay : {0, 1, 3}) {
        SCOPED_TRACE(delay);
        Options(delay);
        Move(200, 200);
        Move(20, 20);
        for (int frame = 1; frame <= delay; ++frame) EXPECT_EQ(Tick(), "") << frame;
        EXPECT_EQ(Log(), "");
        EXPECT_EQ(Tick(), "a");
        EXPECT_EQ(Log(), "tip a");
        // Still resting, and moving within the item: it stays.
        Move(25, 22);
        EXPECT_EQ(Tick(), "a");
        Log();
    }
    Move(70, 20);
    EXPECT_EQ(Tick(3), "");
    EXPECT_EQ(Tick(), "b");
    Move(20, 20);
    Key(SDLK_TAB);
    EXPECT_EQ(Tick(), "a");
}

// Off at 99: no tooltip of a resting pointer ever, while a forced one is drawn every frame.
TEST_F(ItemTooltips, TooltipsOffShowOnlyTheForcedOnes) {
    Load("menu { name 'M' button { name 'a' area 10 10 40 20 tooltip lua \"tip('a')\" }"
         " button { name 'f' area 60 10 40 20 tooltip lua \"tip('forced')\" tooltip force 1 } }");
    Push("M");
    Options(99);
    Move(20, 20);
    EXPECT_EQ(Tick(50), "");
    EXPECT_EQ(g_bUiTooltipReady, 0);
    std::string forced = "tip forced";
    for (int i = 1; i < 50; ++i) forced += ",tip forced";
    EXPECT_EQ(Log(), forced);
    // Forced on a resting pointer: drawn by itself, never taken for the hover tooltip.
    Options(0);
    Move(70, 20);
    EXPECT_EQ(Tick(), "");
    EXPECT_EQ(Log(), "tip forced");
}

// ---- which item ----

// Of the items under the pointer the one drawn last wins; a Label never takes part, so the Button
// under it shows its own; an item with a tooltip on top of another makes that one pass.
TEST_F(ItemTooltips, TheTopItemUnderThePointerGivesTheTooltip) {
    struct Case {
        const char* items;
        const char* shown;
        const char* log;
    } cases[] = {
        {"button { area 10 10 60 40 tooltip lua \"tip('lower')\" }"
         " button { area 30 20 60 40 tooltip lua \"tip('upper')\" }",
         "upper", "tip upper"},
        {"button { area 10 10 60 40 tooltip lua \"tip('button')\" }"
         " label { area 0 0 100 100 ignoreEvents tooltip lua \"tip('label')\" }",
         "button", "tip button"},
        // A later menu's item covers the lower menu's.
        {"button { area 10 10 60 40 tooltip lua \"tip('lower')\" } }"
         " menu { name 'LATER' button { area 35 25 10 10 tooltip lua \"tip('later')\" } }"
         " menu { name 'MODAL' modal label { area 300 300 10 10 }",
         "later", "tip lower,tip later"},
    };
    Options(0);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        ResetMenuGlobals();
        const std::string name = "M" + std::to_string(n++);
        // Every menu is loaded before any is pushed: loading sorts the menu table again.
        Load("menu { name '" + name + "' " + c.items + " }");
        Push(name.c_str());
        if (UIFindMenu("LATER", 0, 0) != nullptr) Push("LATER");
        Move(200, 200);
        Move(40, 30);
        EXPECT_EQ(Tick(), c.shown);
        EXPECT_EQ(Log(), c.log);
    }
    // A modal menu opened over the pointer covers them: the tooltip goes and none is taken.
    Push("MODAL");
    EXPECT_EQ(Tick(), "");
    Move(41, 31);
    EXPECT_EQ(Tick(), "");
    EXPECT_EQ(Log(), "");
}

// ---- forced tooltips ----

// A forced tooltip is drawn where its item stands among the items, so a later menu draws over it;
// with `top` it waits until every menu is drawn.
TEST_F(ItemTooltips, AForcedTopTooltipIsDrawnOverLaterMenus) {
    Load("menu { name 'F' button { area 10 10 40 20 tooltip lua \"tip('plain')\" tooltip force 1 }"
         " button { area 10 40 40 20 tooltip lua \"tip('top')\" tooltip force 1 tooltip force top } }"
         " menu { name 'LATER' label { area 0 0 10 10 text lua \"tip('later')\" } }");
    Push("F");
    Push("LATER");
    Options(99);
    Tick();
    EXPECT_EQ(Log(), "tip plain,tip later,tip top");
}

// ---- slots ----

class SlotDragging : public ItemTooltips {
protected:
    void SetUp() override {
        ItemTooltips::SetUp();
        Load("menu { name 'S'"
             " slot { name 'a' area 10 10 30 30 action \"return pick('take a', 1)\" actionalt \"record('alt a')\" }"
             " slot { name 'b' area 60 10 30 30 action \"return pick('drop b', 2)\" }"
             " slot { name 'fixed' area 110 10 30 30 action \"return pick('fixed', 2)\" }"
             " slot { name 'none' area 160 10 30 30 action \"return pick('none', 0)\" } }");
        Push("S");
    }
};

// Picked up from one slot and released over another: the target's action takes the drop.
TEST_F(SlotDragging, ADragFromOneSlotToAnotherCallsTheTargetsAction) {
    Move(20, 20);
    Button(SDL_MOUSEBUTTONDOWN, 20, 20);
    EXPECT_EQ(Log(), "take a");
    EXPECT_EQ(g_pfnUiDrag, &UISlotDrag);
    EXPECT_EQ(g_pUiDragItem, UILookupItem("a"));
    Move(45, 25);
    Move(70, 20);
    // The drag rectangle went with the pointer.
    EXPECT_EQ(g_uiDrag.m_nX, 60);
    EXPECT_EQ(g_uiDrag.m_nY, 10);
    Button(SDL_MOUSEBUTTONUP, 70, 20);
    EXPECT_EQ(Log(), "drop b");
    EXPECT_EQ(g_pfnUiDrag, nullptr);
}

// An action answering 2 takes the press and nothing is picked up; 0 declines it.
TEST_F(SlotDragging, AnActionOfTwoPicksNothingUpAndZeroDeclines) {
    Button(SDL_MOUSEBUTTONDOWN, 120, 20);
    EXPECT_EQ(Log(), "fixed");
    EXPECT_EQ(g_pfnUiDrag, nullptr);
    EXPECT_EQ(g_pUiDragItem, nullptr);
    Button(SDL_MOUSEBUTTONUP, 120, 20);
    Button(SDL_MOUSEBUTTONDOWN, 170, 20);
    EXPECT_EQ(Log(), "none");
    EXPECT_EQ(g_pfnUiDrag, nullptr);
}

// Released over the slot it came from without leaving it: nothing is dropped, and the content
// stays with the pointer until a press on another slot drops it there.
TEST_F(SlotDragging, ReleasingOverTheSourceSlotDropsNothing) {
    Button(SDL_MOUSEBUTTONDOWN, 20, 20);
    Move(25, 25);
    Button(SDL_MOUSEBUTTONUP, 25, 25);
    EXPECT_EQ(Log(), "take a");
    EXPECT_EQ(g_pfnUiDrag, &UISlotDrag);
    EXPECT_EQ(g_uiDrag.m_bMoved, 1);
    Move(70, 20);
    Button(SDL_MOUSEBUTTONDOWN, 70, 20);
    EXPECT_EQ(Log(), "drop b");
    EXPECT_EQ(g_pfnUiDrag, nullptr);
}

// A right click runs the slot's actionalt on its release over the slot; released elsewhere, none.
TEST_F(SlotDragging, ARightClickRunsActionalt) {
    Button(SDL_MOUSEBUTTONDOWN, 20, 20, SDL_BUTTON_RIGHT);
    EXPECT_EQ(g_pfnUiDrag, &UISlotAltRelease);
    Button(SDL_MOUSEBUTTONUP, 20, 20, SDL_BUTTON_RIGHT);
    EXPECT_EQ(Log(), "alt a");
    EXPECT_EQ(g_pfnUiDrag, nullptr);
    Button(SDL_MOUSEBUTTONDOWN, 20, 20, SDL_BUTTON_RIGHT);
    Button(SDL_MOUSEBUTTONUP, 300, 300, SDL_BUTTON_RIGHT);
    EXPECT_EQ(Log(), "");
    EXPECT_EQ(g_pfnUiDrag, nullptr);
}

// ---- placement ----

// The box of an item's tooltip, read from a recording back end over a 640 x 480 logical screen:
// the glyphs of the tooltip font (the tests' box-letter font under the engine mode's name).
class ItemTooltipBoxes : public testing::Test {
protected:
    void SetUp() override {
        L = CreateScriptState();
        ASSERT_NE(L, nullptr);
        dimmInit();
        RenderInstallBackend(&m_recorder);
        ASSERT_TRUE(m_recorder.Init(nullptr));
        m_width = g_nLogicalWidth;
        m_height = g_nLogicalHeight;
        g_nLogicalWidth = 640;
        g_nLogicalHeight = 480;
        CResource* font = dimmFindResource(CResourceName("BOOKMANI"), CResourceFont::kType, true);
        ASSERT_NE(font, nullptr);
        ASSERT_TRUE(LoadLocal(*font, TestFont()));
    }
    void TearDown() override {
        ResetMenuGlobals();
        m_recorder.Release();
        dimmShutdown();
        RenderInstallBackend(nullptr);
        lua_close(L);
        g_pScriptState = nullptr;
        g_nLogicalWidth = m_width;
        g_nLogicalHeight = m_height;
    }
    // The horizontal extent of the glyphs a draw of the menu added (left, right); 0, 0 for none.
    std::pair<float, float> GlyphsOf(const char* menu) {
        m_recorder.NewFrame();
        UIDrawMenu(UIFindMenu(menu, 0, 0), CRectangle{0, 0, 640, 480});
        UIDrawDeferredTooltips();
        float left = 1e9f, right = -1e9f;
        for (const auto& run : m_recorder.Runs()) {
            if (render::SlotOf(run.state) == 0) continue;
            for (int v = run.first; v < run.first + run.count; ++v) {
                left = std::min(left, m_recorder.Vertex(v).x);
                right = std::max(right, m_recorder.Vertex(v).x);
            }
        }
        return left > right ? std::pair{0.0f, 0.0f} : std::pair{left, right};
    }

    lua_State* L = nullptr;
    CRenderRecorder m_recorder;
    UIMenuTextStore m_store;
    uint16_t m_width = 0, m_height = 0;
};

// Beside the item: centred on its right edge, or, where the text would pass the screen's right
// edge, on the point the text's width and 30 more left of the item.
TEST_F(ItemTooltipBoxes, AnItemNearTheRightEdgeGetsItsBoxOnTheLeft) {
    ASSERT_EQ(g_nEngineMode, 3);
    LoadMenuText(m_store, "menu { name 'MID' button { area 100 200 60 20 tooltip lua \"'WORDS'\" tooltip force 1 } }"
                          " menu { name 'EDGE' button { area 560 200 60 20 tooltip lua \"'WORDS'\" tooltip force 1 } }");
    CFont font;
    font.Load("BOOKMANI");
    font.m_nPointSize = 19;
    const float width = float(font.GetTextWidth("WORDS", 4096, false));
    ASSERT_GT(width, 20.0f);
    const auto mid = GlyphsOf("MID");
    EXPECT_NEAR((mid.first + mid.second) / 2, 160.0f, 2.0f);
    const auto edge = GlyphsOf("EDGE");
    EXPECT_NEAR((edge.first + edge.second) / 2, 560.0f - width - 30.0f, 2.0f);
    EXPECT_LE(edge.second, 530.0f);
}

}  // namespace
}  // namespace test
