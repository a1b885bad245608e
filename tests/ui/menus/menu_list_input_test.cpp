// Lists worked through the real event pump: a press selects the row under it and the release
// clicks it with its button and count unless the content was dragged, a frame drawn in between
// or not, the arrows walk the rows with an enabled cell and leave or keep the List at its end,
// Return confirms the focused row, and the list script functions click rows as a player would.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdio>
#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "core/app_fixture.h"
#include "media/video/display_mode.h"
#include "ui/menus/menu_draw.h"
#include "ui/menus/menu_draw_fixture.h"
#include "ui/menus/menu_input.h"
#include "ui/menus/menu_input_state.h"
#include "ui/menus/menu_stack.h"
#include "ui/menus/menu_table.h"
#include "ui/script_calls/ui_script_file.h"

namespace test {
namespace {

// Rows of 20 in a List 200 wide with a scroll bar: two columns of 91 each. The cells of row 2 are
// disabled; the first column shows the row's name.
const char* const kListMenu =
    "menu { name '%s' list {"
    " column { width 50 label { area 0 0 -1 -1 text lua 'names[rowNumber]' enabled 'rowOn(rowNumber)' } }"
    " column { width 50 label { area 0 0 -1 -1 enabled 'rowOn(rowNumber)' } }"
    " name '%s' area 0 0 200 %d rowheight 20 table 'rows' var 'picked' scrollbar 'SBAR'"
    " action 'record(\"click \" .. picked .. \" \" .. cellNumber)' actiondbl 'record(\"dbl \" .. picked)'"
    " actionalt 'record(\"alt \" .. picked)' }"
    " button { name '%s' area 0 150 40 20 action 'record(\"below\")' } }";

class ListInput : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        Start();
        m_screen.m_nWants = 1 | 2 | 8 | 16;
        Activate(m_screen);
        RunLua("log = {} function record(text) log[#log + 1] = text end"
               " names = { 'First', 'Second', 'Third', 'Fourth', 'Fifth' } rows = { 1, 2, 3, 4, 5 }"
               " function rowOn(row) return row ~= 2 end picked = 0 cellNumber = 0");
    }
    void TearDown() override {
        ResetMenuGlobals();
        AppTest::TearDown();
    }

    void Load(const char* menu, const char* list, int height, const char* button) {
        char text[1024];
        std::snprintf(text, sizeof text, kListMenu, menu, list, height, button);
        LoadMenuText(m_store, text);
    }
    // The stack drawn once, as a frame does: the Lists keep their row extents.
    void Draw() {
        const CRectangle zone = UIGetSafeZone();
        for (int32_t i = 0; CUIMenu* menu = UIGetStackMenu(i); ++i) UIDrawMenu(menu, zone);
    }
    CUIMenuItem& Item(const char* name) {
        CUIMenuItem* item = UILookupItem(name);
        EXPECT_NE(item, nullptr) << name;
        static CUIMenuItem s_none;
        return item != nullptr ? *item : s_none;
    }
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
    void Button(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint8 clicks = 1) {
        Window(x, y);
        SDL_Event e{};
        e.type = type;
        e.button.button = button;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = clicks;
        e.button.x = x;
        e.button.y = y;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
        Pump();
    }
    void Click(int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint8 clicks = 1) {
        Button(SDL_MOUSEBUTTONDOWN, x, y, button, clicks);
        Button(SDL_MOUSEBUTTONUP, x, y, button, clicks);
    }
    void Key(SDL_Keycode key) {
        PushKey(SDL_KEYDOWN, key);
        PushKey(SDL_KEYUP, key);
        Pump();
    }

    CRecordingEngine m_screen;
    UIMenuTextStore m_store;
};

// The row and column under the press; the release's button and count pick the action.
TEST_F(ListInput, AReleaseOnARowClicksItWithItsButtonAndCount) {
    Load("M", "l", 100, "b");
    ASSERT_TRUE(UIPushMenu("M"));
    Draw();
    Click(150, 50);
    EXPECT_EQ(Log(), "click 3 2");
    EXPECT_EQ(Item("l").m_nSelectedRow, 3);
    Click(10, 10, SDL_BUTTON_RIGHT);
    EXPECT_EQ(Log(), "alt 1");
    Click(10, 30);
    Click(10, 30, SDL_BUTTON_LEFT, 2);
    EXPECT_EQ(Log(), "click 2 1,dbl 2");
    EXPECT_EQ(g_pfnUiCapture, nullptr);
}

// A frame drawn between the press and the release leaves rowNumber at the last row drawn: the
// click's action and Return's still read the row they act on.
TEST_F(ListInput, TheRowActionsReadTheRowTheyActOnWhateverWasDrawnSince) {
    LoadMenuText(m_store,
                 "menu { name 'M' list { column { width 100 label { area 0 0 -1 -1 text lua 'names[rowNumber]' } }"
                 " name 'l' area 0 0 200 100 rowheight 20 table 'rows' highlight selected 1"
                 " action 'record(\"click \" .. rowNumber)' } }");
    ASSERT_TRUE(UIPushMenu("M"));
    Draw();
    Button(SDL_MOUSEBUTTONDOWN, 50, 30);
    Draw();
    ASSERT_EQ(UIEvalScriptNumber("rowNumber"), 5.0) << "the frame drew the last row last";
    Button(SDL_MOUSEBUTTONUP, 50, 30);
    EXPECT_EQ(Log(), "click 2");
    Key(SDLK_DOWN);
    Key(SDLK_DOWN);
    Draw();
    Key(SDLK_RETURN);
    EXPECT_EQ(Log(), "click 2") << "the first key focuses row 1, the second moves down";
}

// Content of 100 in a List 60 high: a drag of 8 still clicks; one of 9 scrolls with the pointer
// and clicks nothing.
TEST_F(ListInput, ADragOfNinePixelsScrollsAndDoesNotClick) {
    Load("M", "l", 60, "b");
    ASSERT_TRUE(UIPushMenu("M"));
    Draw();
    CUIMenuItem& list = Item("l");
    ASSERT_EQ(list.m_nContentHeight, 100);
    Button(SDL_MOUSEBUTTONDOWN, 50, 50);
    Move(50, 42);
    Button(SDL_MOUSEBUTTONUP, 50, 42);
    EXPECT_EQ(Log(), "click 3 1");
    EXPECT_EQ(list.m_nScrollOffset, 0);
    Button(SDL_MOUSEBUTTONDOWN, 50, 50);
    Move(50, 41);
    Move(50, 31);
    Button(SDL_MOUSEBUTTONUP, 50, 31);
    EXPECT_EQ(Log(), "");
    EXPECT_EQ(list.m_nScrollOffset, -10);
    EXPECT_EQ(list.m_bScrollDragging, 0);
}

// Rows of 20 in a List 40 high: down from row 1 skips the disabled row 2 and scrolls row 3 into
// view, row 5 (the last) brings the content's end; beyond it the focus leaves for the button
// below, and up from there enters the List at its last row. Return confirms the focused row.
TEST_F(ListInput, TheKeysWalkTheEnabledRowsAndLeaveAnOrdinaryListAtItsEnd) {
    Load("M", "l", 40, "b");
    ASSERT_TRUE(UIPushMenu("M"));
    Draw();
    CUIMenuItem& list = Item("l");
    Key(SDLK_DOWN);
    ASSERT_EQ(g_pUiNavItem, &list) << "the menu's first item with an action";
    EXPECT_EQ(list.m_nFocusRow, 1);
    Key(SDLK_DOWN);
    EXPECT_EQ(list.m_nFocusRow, 3);
    EXPECT_EQ(list.m_nScrollOffset, -20);
    Key(SDLK_DOWN);
    Key(SDLK_DOWN);
    EXPECT_EQ(list.m_nFocusRow, 5);
    EXPECT_EQ(list.m_nScrollOffset, -60);
    Key(SDLK_DOWN);
    EXPECT_EQ(g_pUiNavItem, &Item("b"));
    EXPECT_EQ(list.m_nFocusRow, -1);
    Key(SDLK_UP);
    EXPECT_EQ(g_pUiNavItem, &list);
    EXPECT_EQ(list.m_nFocusRow, 5);
    Key(SDLK_UP);
    Key(SDLK_UP);
    EXPECT_EQ(list.m_nFocusRow, 3);
    Key(SDLK_RETURN);
    EXPECT_EQ(Log(), "dbl 3");
    EXPECT_EQ(UIEvalScriptNumber("cellNumber"), 2.0) << "the focused column + 1";
}

// In "WORLD_DIALOG" the focus stays on the List's last row.
TEST_F(ListInput, AWorldDialogListKeepsTheFocusAtItsEnd) {
    Load("WORLD_DIALOG", "replies", 100, "after");
    ASSERT_TRUE(UIPushMenu("WORLD_DIALOG"));
    Draw();
    CUIMenuItem& list = Item("replies");
    for (int i = 0; i < 6; ++i) Key(SDLK_DOWN);
    EXPECT_EQ(g_pUiNavItem, &list);
    EXPECT_EQ(list.m_nFocusRow, 5);
}

// The script functions click the cell of a row as a pointer would; a row the List does not show
// posts nothing.
TEST_F(ListInput, TheListScriptFunctionsClickRowsTheListShows) {
    Load("WORLD_DIALOG", "replies", 60, "after");
    ASSERT_TRUE(UIPushMenu("WORLD_DIALOG"));
    Draw();
    RunLua("Velmora_SelectListItem('THIRD') height = Velmora_GetListHeight('replies')"
           " missing = Velmora_GetListHeight('nothing')");
    Pump();
    EXPECT_EQ(Log(), "click 3 1");
    EXPECT_EQ(UIEvalScriptNumber("height"), 100.0);
    RunLua("record(tostring(missing))");
    EXPECT_EQ(Log(), "nil");
    RunLua("Velmora_SelectListItem(' ')");
    Pump();
    EXPECT_EQ(Log(), "click 1 1");
    for (const char* call : {"Velmora_SelectDialogueOption(9)", "Velmora_SelectDialogueOption(0)",
                             "Velmora_SelectDialogueOption(5)", "Velmora_SelectListItem('Nowhere')"}) {
        RunLua(call);
        Pump();
        EXPECT_EQ(Log(), "") << call << ": row 5 lies below the List";
    }
    RunLua("Velmora_SelectDialogueOption(2)");
    Pump();
    EXPECT_EQ(Log(), "click 2 1");
}

}  // namespace
}  // namespace test
