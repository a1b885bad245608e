// The menu table: sorted look-up, its capacity, computed sizes, the item-name table and finished
// items.
#include <string>

extern "C" {
#include <lua.h>
}

#include "support/log_capture.h"
#include "ui/menus/menu_fixture.h"
#include "ui/menus/menu_input_state.h"
#include "ui/menus/menu_table.h"
#include "ui/menus/ui_menu.h"

namespace test {
namespace {

using MenuTable = MenuTest;

// Nothing is loaded before these checks, so each added menu must go straight to its sorted place.
TEST_F(MenuTable, TheTableIsSortedByNameWithoutCaseThenPanelThenSignedState) {
    // Added out of order, and a name that only differs from another in letter case.
    Menu("options", {}, 0, 1);
    Menu("World", {}, 0, 0);
    Menu("OPTIONS", {}, 0, -1);
    Menu("options", {}, 2, 0);
    Menu("Inventory");
    ASSERT_EQ(g_nUiMenuCount, 5);
    // Panel and state are kept as text so that one array can hold the whole key; the loop converts
    // them back.
    const char* order[][3] = {{"Inventory", "0", "0"}, {"OPTIONS", "0", "-1"}, {"options", "0", "1"},
                              {"options", "2", "0"}, {"World", "0", "0"}};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(std::string(g_uiMenus[i].m_szName), order[i][0]);
        EXPECT_EQ(g_uiMenus[i].m_nPanel, std::stoi(order[i][1]));
        EXPECT_EQ(g_uiMenus[i].m_nState, std::stoi(order[i][2]));
    }
    // A strictly negative result between neighbours also rules out equal keys. "OPTIONS" and
    // "options" in panel 0 tie on name and panel, so the state decides: -1 comes before 1, which
    // an unsigned comparison would reverse.
    for (int i = 0; i + 1 < 5; ++i) EXPECT_LT(UICompareMenus(g_uiMenus[i], g_uiMenus[i + 1]), 0) << i;

    EXPECT_EQ(UIFindMenu("WORLD", 0, 0), &g_uiMenus[4]);
    EXPECT_EQ(UIFindMenu("inventory", 0, 0), &g_uiMenus[0]);
    EXPECT_EQ(UIFindMenu("Options", 0, -1), &g_uiMenus[1]);
    EXPECT_EQ(UIFindMenu("Options", 2, 0), &g_uiMenus[3]);
    // Panel 0 has states -1 and 1 but no 0. The look-up wants the exact key and does not fall back
    // to -1 as restoring a stack does.
    EXPECT_EQ(UIFindMenu("Options", 0, 0), nullptr);
    // A mere prefix of a name is no match, and a null name finds nothing.
    EXPECT_EQ(UIFindMenu("Inventor", 0, 0), nullptr);
    EXPECT_EQ(UIFindMenu(nullptr, 0, 0), nullptr);

    UIClearMenus();
    EXPECT_EQ(g_nUiMenuCount, 0);
    EXPECT_EQ(UIFindMenu("World", 0, 0), nullptr);
}

TEST_F(MenuTable, AMenuPastTheTableIsRefusedByName) {
    // The names sort as text, M10 before M2, so filling the table also inserts in the middle and
    // not just at the end.
    for (int i = 0; i < kUIMaxMenus; ++i) ASSERT_TRUE(Menu(("M" + std::to_string(i)).c_str()));
    LogCapture log;
    EXPECT_FALSE(Menu("ONE_TOO_MANY"));
    EXPECT_TRUE(log.Contains("ONE_TOO_MANY"));
    EXPECT_EQ(g_nUiMenuCount, kUIMaxMenus);
    // The staging menu starts again empty, and every menu kept is still found.
    EXPECT_TRUE(g_uiStagingMenu.m_szName.IsEmpty());
    EXPECT_EQ(UIFindMenu("ONE_TOO_MANY", 0, 0), nullptr);
    // Asking in lower case for names stored in upper case checks that the refused menu left the
    // sorted order usable for the whole table.
    for (int i = 0; i < kUIMaxMenus; ++i) EXPECT_NE(UIFindMenu(("m" + std::to_string(i)).c_str(), 0, 0), nullptr) << i;
}

TEST_F(MenuTable, AMenuWithoutAWidthOrHeightTakesBothFromItsItems) {
    // A single missing dimension is enough for both to be computed, so the height of 100 given
    // here is not kept.
    g_uiStagingMenu.m_nWidth = 0;
    g_uiStagingMenu.m_nHeight = 100;
    Menu("SIZED", {Item(kUIItemLabel, "a", 10, 20, 30, 40), Item(kUIItemButton, "b", 50, 5, 20, 10)});
    g_uiStagingMenu.m_nWidth = 7;
    g_uiStagingMenu.m_nHeight = 9;
    Menu("FIXED", {Item(kUIItemLabel, "c", 0, 0, 300, 300)});
    Menu("EMPTY");
    Loaded();
    // The size is the furthest edge of the items, not their sum: the right edges are 10 + 30 = 40
    // and 50 + 20 = 70, the bottom edges 20 + 40 = 60 and 5 + 10 = 15, which gives 70 by 60.
    EXPECT_EQ(Find("SIZED").m_nWidth, 70);
    EXPECT_EQ(Find("SIZED").m_nHeight, 60);
    // Given both dimensions, the menu keeps them even though its item is far larger.
    EXPECT_EQ(Find("FIXED").m_nWidth, 7);
    EXPECT_EQ(Find("FIXED").m_nHeight, 9);
    // With no items there is nothing to measure. The 0 also shows that the 7 by 9 of FIXED did not
    // carry over in the staging menu.
    EXPECT_EQ(Find("EMPTY").m_nWidth, 0);
    EXPECT_EQ(Find("EMPTY").m_nHeight, 0);
}

TEST_F(MenuTable, TheNameTableHoldsTheLastItemOfANameAndEveryItemKnowsItsMenu) {
    CUIMenuItem* first = Item(kUIItemButton, "dup");
    CUIMenuItem* second = Item(kUIItemLabel, "dup");
    CUIMenuItem* inB = Item(kUIItemText, "only");
    // A nested item and a column cell are items of the menu too.
    g_uiStagingItem.m_pChild = Item(kUIItemLabel, "nested");
    // Finishing "outer" takes the child set on the staging item just before; in the same way the
    // list below takes the column. The order of these statements decides which item gets what.
    CUIMenuItem* outer = Item(kUIItemButton, "outer");
    UIColumn column;
    column.m_pItems = Item(kUIItemText, "cell");
    g_uiStagingItem.m_pColumns = &column;
    CUIMenuItem* list = Item(kUIItemList, "");
    // "B" sorts after "a": its item of the name is visited last.
    Menu("B", {inB, second, outer, list});
    Menu("a", {first});
    Loaded();
    EXPECT_EQ(UILookupItem("dup"), second);
    EXPECT_EQ(UILookupItem("only"), inB);
    EXPECT_EQ(UILookupItem("nested"), outer->m_pChild);
    EXPECT_EQ(UILookupItem("cell"), column.m_pItems);
    EXPECT_EQ(UILookupItem("missing"), nullptr);
    EXPECT_EQ(UILookupItem(""), nullptr);  // an unnamed item has no entry
    EXPECT_EQ(first->m_pMenu, &Find("a"));
    EXPECT_EQ(second->m_pMenu, &Find("B"));
    // The owner is also set on items reached through a child or a column, not just on those listed
    // in the menu directly.
    EXPECT_EQ(outer->m_pChild->m_pMenu, &Find("B"));
    EXPECT_EQ(column.m_pItems->m_pMenu, &Find("B"));
    EXPECT_EQ(list->m_pMenu, &Find("B"));

    // The table is made new by every build: an entry the scripts added is gone.
    Run("nameToItem.extra = nameToItem.only");
    UIBuildNameTable();
    EXPECT_EQ(Eval("nameToItem.extra"), "nil");
    EXPECT_EQ(UILookupItem("only"), inB);
}

TEST_F(MenuTable, AnAddressTheScriptsHoldIsOnlyAnItemWhileTheItemLives) {
    CUIMenuItem* item = Item(kUIItemLabel, "kept");
    Menu("M", {item});
    Loaded();
    // A value the engine never made, and an item freed behind the table's back.
    int local = 0;
    lua_getglobal(L, "nameToItem");
    lua_pushlightuserdata(L, &local);
    // lua_setfield pops the value it stores, so nameToItem is back on top for the next entry,
    // until the lua_pop below removes it.
    lua_setfield(L, -2, "forged");
    CUIMenuItem* freed = Item(kUIItemLabel, "freed");
    lua_pushlightuserdata(L, freed);
    lua_setfield(L, -2, "freed");
    lua_pushinteger(L, 5);
    lua_setfield(L, -2, "number");
    lua_pop(L, 1);
    // Freed after its address was stored, so the entry in nameToItem stays. Being in the table is
    // therefore no proof of an item; the look-up must answer null for this address, as it does for
    // a number.
    UIFreeItem(freed);
    EXPECT_EQ(UILookupItem("forged"), nullptr);
    EXPECT_EQ(UILookupItem("freed"), nullptr);
    EXPECT_EQ(UILookupItem("number"), nullptr);
    EXPECT_EQ(UILookupItem("kept"), item);
    EXPECT_TRUE(UIIsLiveItem(item));
    EXPECT_FALSE(UIIsLiveItem(&local));
}

TEST_F(MenuTable, AFinishedItemTakesTheStagingItemAndTheStagingItemStartsAgain) {
    g_uiStagingItem.m_szName = "first";
    g_uiStagingItem.m_nX = 4;
    g_uiStagingItem.m_bHighlight = 0;
    g_uiStagingItem.m_nCaret = 3;
    g_uiStagingItem.m_pTextHighlight = Constant(1);
    g_uiStagingItem.m_pOpacity = Text("half");
    // The item takes over the staging values and expressions. The checks below find the staging
    // expressions empty, so the two do not share them.
    CUIMenuItem* item = UIFinishItem();
    EXPECT_EQ(std::string(item->m_szName), "first");
    EXPECT_EQ(item->m_nX, 4);
    EXPECT_EQ(item->m_bHighlight, 0);
    // Stops the test here if the expression is missing, since the next line reads through it.
    ASSERT_TRUE(item->m_pOpacity);
    EXPECT_EQ(std::string(item->m_pOpacity->m_szText), "half");

    // The defaults: everything 0 or none but the hover highlight and the caret.
    const CUIMenuItem& fresh = g_uiStagingItem;
    EXPECT_EQ(fresh.m_bHighlight, 1);
    EXPECT_EQ(fresh.m_nCaret, -1);
    EXPECT_FALSE(fresh.m_pTextHighlight);
    EXPECT_FALSE(fresh.m_pOpacity);
    EXPECT_TRUE(fresh.m_szName.IsEmpty());
    EXPECT_EQ(fresh.m_nKind, 0);
    EXPECT_EQ(fresh.m_nX, 0);
    // A new item starts with row 0, unlike the -1 an item gets when a pop makes the pointer leave
    // it.
    EXPECT_EQ(fresh.m_nFocusRow, 0);
    EXPECT_EQ(fresh.m_pChild, nullptr);
    EXPECT_EQ(fresh.m_pNext, nullptr);
    EXPECT_EQ(fresh.m_nPolygonCount, 0);
    // Finishing an untouched staging item still yields a separate item.
    EXPECT_NE(UIFinishItem(), item);
}

TEST_F(MenuTable, AHighlightGroupGlobalNamesTheFirstItemOfTheGroup) {
    Run("taken = 'the scripts own this'");
    g_uiStagingItem.m_szHighlightGroup = "tabs";
    CUIMenuItem* first = UIFinishItem();
    // The group has to be named again because finishing an item resets the staging item. This
    // second item of the group must leave the global pointing to the first.
    g_uiStagingItem.m_szHighlightGroup = "tabs";
    UIFinishItem();
    g_uiStagingItem.m_szHighlightGroup = "taken";
    UIFinishItem();
    lua_getglobal(L, "tabs");
    EXPECT_EQ(lua_touserdata(L, -1), first);
    lua_pop(L, 1);
    // A global that already has a value is left alone, so a group whose name clashes with a script
    // variable gets no global.
    EXPECT_EQ(Eval("taken"), "the scripts own this");
}

TEST_F(MenuTable, KindsPrintTheirNames) {
    const char* names[] = {"Label", "Text", "Button", "List",      "Edit", "Movie",
                           "Slider", "Handle", "Draggable", "Slot", "Map",  "Template"};
    // The array index is the kind's number, so the names must follow the order of the kinds.
    // Numbers just outside 0 to 11, on either side, give "Unnamed".
    for (int kind = 0; kind < 12; ++kind) EXPECT_STREQ(UIItemKindName(kind), names[kind]);
    EXPECT_STREQ(UIItemKindName(12), "Unnamed");
    EXPECT_STREQ(UIItemKindName(-1), "Unnamed");
}

}  // namespace
}  // namespace test
