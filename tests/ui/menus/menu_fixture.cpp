/*
 * Builds menus by hand for tests, going through the same staging records and finish calls that
 * text loading would use. Items are finished first, handed to a menu that links them, and only
 * then is the whole table named and measured and its menus looked up. Script actions append to one
 * Lua table, which tests read back and clear to see what ran and in what order.
 */
#include "ui/menus/menu_fixture.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "core/settings/script_state.h"
#include "ui/menus/menu_input_state.h"
#include "ui/menus/menu_stack.h"
#include "ui/menus/menu_table.h"
#include "ui/script_calls/ui_script_file.h"

namespace test {

void MenuTest::SetUp() {
    L = CreateScriptState();
    ASSERT_NE(L, nullptr);
    Run("log = {} function record(text) log[#log + 1] = text end");
}

void MenuTest::TearDown() {
    // The menus are cleared while the script state is still open, and the global state pointer is
    // nulled only once that state is closed. The globals outlive the fixture, so whatever stayed
    // set would carry into the next test.
    UIClearMenus();
    UIResetInputState();
    g_uiStagingItem = CUIMenuItem{};
    g_pUiActiveItem = nullptr;
    g_pUiNavItem = nullptr;
    g_pUiOverlayMenu = nullptr;
    g_pUiBackgroundMenu = nullptr;
    lua_close(L);
    g_pScriptState = nullptr;
}

void MenuTest::Run(const std::string& text) {
    if (luaL_dostring(L, text.c_str()) != LUA_OK) {
        ADD_FAILURE() << lua_tostring(L, -1);
        lua_pop(L, 1);
    }
}

std::string MenuTest::Eval(const std::string& expression) {
    const std::string text = "return tostring(" + expression + ")";
    if (luaL_dostring(L, text.c_str()) != LUA_OK) {
        ADD_FAILURE() << lua_tostring(L, -1);
        lua_pop(L, 1);
        return "";
    }
    // The text is copied before the pop, because Lua may free the string once it leaves the stack.
    std::string value = lua_tostring(L, -1);
    lua_pop(L, 1);
    return value;
}

std::string MenuTest::TakeLog() {
    std::string joined = Eval("table.concat(log, ',')");
    // A new table replaces the old one; record looks up the global log on each call, so it keeps
    // working.
    Run("log = {}");
    return joined;
}

int32_t MenuTest::Chunk(const std::string& expression) { return Expression(expression).m_nValue; }

UIValue MenuTest::Expression(const std::string& expression) {
    static int s_nChunks = 0;
    // The counter is static and runs on across tests, giving testChunk1, testChunk2 and so on, so
    // no two chunks share a name.
    const std::string name = "testChunk" + std::to_string(++s_nChunks);
    return UIMakeExpressionChunk(expression.c_str(), name.c_str());
}

UIValue MenuTest::Constant(int32_t value) {
    UIValue v;
    v.m_nKind = UIValue::kInteger;
    v.m_nValue = value;
    return v;
}

UIValue MenuTest::Text(const char* text) {
    UIValue v;
    v.m_nKind = UIValue::kText;
    v.m_szText = text;
    return v;
}

CUIMenuItem* MenuTest::Item(int32_t kind, const char* name, int32_t x, int32_t y, int32_t width, int32_t height) {
    // Just these six fields are written; anything a test staged beforehand is still in place when
    // the item is finished.
    g_uiStagingItem.m_nKind = kind;
    g_uiStagingItem.m_szName = name;
    g_uiStagingItem.m_nX = x;
    g_uiStagingItem.m_nY = y;
    g_uiStagingItem.m_nWidth = width;
    g_uiStagingItem.m_nHeight = height;
    return UIFinishItem();
}

bool MenuTest::Menu(const char* name, std::initializer_list<CUIMenuItem*> items, int32_t panel, int32_t state) {
    CUIMenu& m = g_uiStagingMenu;
    m.m_szName = name;
    m.m_nPanel = panel;
    m.m_nState = state;
    m.m_nOnOpen = Chunk(std::string("record('open ") + name + "')");
    m.m_nOnClose = Chunk(std::string("record('close ") + name + "')");
    // The link points at the field to fill next, so the items keep the order of the list without a
    // special case for the first.
    CUIMenuItem** link = &m.m_pItems;
    for (CUIMenuItem* item : items) {
        *link = item;
        link = &item->m_pNext;
    }
    return UIFinishMenu();
}

CUIMenu& MenuTest::Find(const char* name, int32_t panel, int32_t state) {
    CUIMenu* menu = UIFindMenu(name, panel, state);
    // A missing menu is recorded as a failure but the test goes on, so the caller gets a shared
    // empty menu instead of a null reference.
    EXPECT_NE(menu, nullptr) << name;
    static CUIMenu s_none;
    return menu != nullptr ? *menu : s_none;
}

void MenuTest::Loaded() {
    UIBuildNameTable();
    UIComputeMenuSizes();
}

std::string MenuTest::Stack() {
    std::string names;
    for (int32_t i = 0; const CUIMenu* menu = UIGetStackMenu(i); ++i) names += (i ? "," : "") + std::string(menu->m_szName);
    return names;
}

std::string MenuTest::ItemNames(const CUIMenu& menu) {
    std::string names;
    for (const CUIMenuItem* item = menu.m_pItems; item != nullptr; item = item->m_pNext)
        names += (names.empty() ? "" : ",") + std::string(item->m_szName);
    return names;
}

}  // namespace test
