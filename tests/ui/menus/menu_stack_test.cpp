// The menu stack: pushes and pops with their chunks, the input state a pop releases, the modal
// rules, saving and restoring the stack, and the menu system's small queries.
#include <string>

extern "C" {
#include <lua.h>
}

#include "support/log_capture.h"
#include "ui/menus/item_press.h"
#include "ui/menus/menu_edit.h"
#include "ui/menus/menu_fixture.h"
#include "ui/menus/menu_input_state.h"
#include "ui/menus/menu_stack.h"
#include "ui/menus/menu_table.h"
#include "ui/menus/ui_menu.h"
#include "ui/script_calls/ui_script_file.h"

namespace test {
namespace {

using MenuStack = MenuTest;

// Looking a menu up in the table ignores letter case, so "START" finds the menu defined as
// "Start". The stack then reports the menu's own spelling, and both the on-stack query and the pop
// by name match it letter for letter.
TEST_F(MenuStack, TheTableFindsWithoutCaseButTheStackComparesExactly) {
    Menu("Start");
    Loaded();
    EXPECT_TRUE(UIPushMenu("START"));
    EXPECT_EQ(Stack(), "Start");
    EXPECT_TRUE(UIIsMenuOnStack("Start"));
    EXPECT_FALSE(UIIsMenuOnStack("START"));
    // A refused pop must change nothing. The log below holds a single open and a single close, so
    // this call ran no close chunk.
    EXPECT_FALSE(UIPopMenu("start"));
    EXPECT_EQ(Stack(), "Start");
    EXPECT_TRUE(UIPopMenu("Start"));
    EXPECT_EQ(Stack(), "");
    EXPECT_EQ(TakeLog(), "open Start,close Start");

    LogCapture log;
    EXPECT_FALSE(UIPushMenu("NOWHERE"));
    EXPECT_TRUE(log.Contains("ATTEMPT TO PUSH MENU THAT DOES NOT EXIST: NOWHERE"));
    EXPECT_EQ(Stack(), "");
}

// Menu() takes the panel and then the state after the items, so SIDE is filed under panel 1, state
// 0. A push by name looks in panel 0 and misses it.
TEST_F(MenuStack, APanelOneMenuIsReachedOnlyByItsWholeKey) {
    Menu("SIDE", {}, 1, 0);
    Loaded();
    EXPECT_FALSE(UIPushMenu("SIDE"));
    CUIMenu* side = UIFindMenu("SIDE", 1, 0);
    ASSERT_NE(side, nullptr);
    // Pushing by pointer skips the look-up by name, yet still runs the open chunk.
    EXPECT_TRUE(UIPushOnStack(side));
    EXPECT_EQ(TakeLog(), "open SIDE");
    // On the stack by name, but the pop looks it up as panel 0.
    LogCapture log;
    EXPECT_FALSE(UIPopMenu("SIDE"));
    EXPECT_TRUE(log.Contains("ATTEMPT TO POP SIDE NOT ON THE STACK"));
    EXPECT_EQ(Stack(), "SIDE");
}

TEST_F(MenuStack, PoppingByNameTakesEveryCopyAndWithoutANameOnlyTheTop) {
    Menu("A");
    Menu("B");
    Loaded();
    UIPushMenu("A");
    UIPushMenu("B");
    UIPushMenu("A");
    EXPECT_EQ(Stack(), "A,B,A");
    EXPECT_EQ(UIGetTopIndex(), 2);
    // A pop by name also reaches copies below the top: A,B,A becomes B, with the survivor moved
    // down to index 0.
    EXPECT_TRUE(UIPopMenu("A"));
    EXPECT_EQ(Stack(), "B");
    // Slots given up by the pop are set back to null, so no old menu pointer lingers above the
    // count.
    EXPECT_EQ(g_uiMenuStack.m_pMenus[1], nullptr);
    // Two copies of A were opened but a single close is logged: the close chunk runs once for the
    // pop, not once for each copy removed.
    EXPECT_EQ(TakeLog(), "open A,open B,open A,close A");

    UIPushMenu("A");
    UIPushMenu("A");
    // With a null name the pop takes just the top entry, so B,A,A becomes B,A although the two
    // upper entries are the same menu.
    EXPECT_TRUE(UIPopMenu(nullptr));
    EXPECT_EQ(Stack(), "B,A");
    EXPECT_EQ(TakeLog(), "open A,open A,close A");
    EXPECT_FALSE(UIPopMenu("C"));
    EXPECT_TRUE(UIPopMenu(nullptr));
    EXPECT_TRUE(UIPopMenu(nullptr));
    EXPECT_FALSE(UIPopMenu(nullptr));
    // Three menus gave a top index of 2, but an empty stack gives 0, not -1. The index therefore
    // cannot tell an empty stack from one with a single menu; a null from UIGetStackMenu(0) can.
    EXPECT_EQ(UIGetTopIndex(), 0);
    EXPECT_EQ(UIGetStackMenu(0), nullptr);
    EXPECT_EQ(UIGetStackMenu(-1), nullptr);
    EXPECT_EQ(TakeLog(), "close A,close B");
}

TEST_F(MenuStack, AChunkMayPushAndPopWhileTheStackChanges) {
    Menu("OUTER");
    Menu("INNER");
    Loaded();
    CUIMenu& outer = Find("OUTER");
    // These replace the chunks that record opening and closing for OUTER, which is why the log at
    // the end names INNER alone.
    outer.m_nOnOpen = Chunk("Velmora_Push('INNER')");
    outer.m_nOnClose = Chunk("Velmora_Pop('INNER')");
    // The chunks look up these globals when they run, so registering them after the chunks are
    // made is early enough, provided it happens before the first push.
    lua_register(L, "Velmora_Push", [](lua_State* S) {
        UIPushMenu(lua_tostring(S, 1));
        return 0;
    });
    lua_register(L, "Velmora_Pop", [](lua_State* S) {
        UIPopMenu(lua_tostring(S, 1));
        return 0;
    });
    UIPushMenu("OUTER");
    // OUTER lies below INNER, so it already had its place on the stack when its open chunk pushed
    // the second menu.
    EXPECT_EQ(Stack(), "OUTER,INNER");
    // The close chunk pops INNER while OUTER's own pop is still under way. Both must be gone
    // afterwards, and INNER closed exactly once.
    UIPopMenu("OUTER");
    EXPECT_EQ(Stack(), "");
    EXPECT_EQ(TakeLog(), "open INNER,close INNER");
}

TEST_F(MenuStack, AFullStackRefusesThePushWithoutOpeningTheMenu) {
    Menu("MANY");
    Menu("LAST");
    Loaded();
    Find("LAST").m_pModal = Constant(1);
    // The same menu may be stacked repeatedly, and each copy uses a slot, so one menu is enough to
    // fill the stack.
    for (int i = 0; i < kUIMaxStackedMenus; ++i) ASSERT_TRUE(UIPushMenu("MANY")) << i;
    // Drops the open records made while filling, so that the empty log checked below speaks for
    // the refused pushes alone.
    TakeLog();
    LogCapture log;
    EXPECT_FALSE(UIPushMenu("LAST"));
    EXPECT_TRUE(log.Contains("LAST"));
    // The limit holds for a push by pointer as well as by name. In both cases the count, the top
    // entry and the log stay as they were.
    EXPECT_FALSE(UIPushOnStack(&Find("LAST")));
    EXPECT_EQ(g_uiMenuStack.m_nCount, kUIMaxStackedMenus);
    EXPECT_EQ(UIGetStackMenu(kUIMaxStackedMenus - 1), &Find("MANY"));
    EXPECT_EQ(TakeLog(), "");
    EXPECT_FALSE(UIIsMenuOnStack("LAST"));
}

TEST_F(MenuStack, APushStartsTheMenuFresh) {
    CUIMenuItem* list = Item(kUIItemList, "list");
    CUIMenuItem* text = Item(kUIItemText, "text");
    Menu("SCROLLED", {list, text});
    Loaded();
    // The offsets are set before the push and on two kinds of item, because the reset is not
    // limited to lists. The keyboard item is dropped too, even though it belongs to the menu being
    // pushed.
    list->m_nScrollOffset = -40;
    text->m_nScrollOffset = -5;
    g_pUiNavItem = text;
    UIPushMenu("SCROLLED");
    EXPECT_EQ(list->m_nScrollOffset, 0);
    EXPECT_EQ(text->m_nScrollOffset, 0);
    EXPECT_EQ(g_pUiNavItem, nullptr);
}

TEST_F(MenuStack, APopReleasesWhatTheInputStateHoldsOfTheMenu) {
    CUIMenuItem* button = Item(kUIItemButton, "button");
    CUIMenuItem* other = Item(kUIItemButton, "other");
    Menu("GOING", {button});
    Menu("STAYING", {other});
    Loaded();
    // The exit action sees the item's m_nInstanceId as the script global instanceId, hence "exit
    // 7" in the log.
    button->m_nActionExit = Chunk("record('exit ' .. instanceId)");
    button->m_nInstanceId = 7;
    button->m_nFocusRow = 3;
    UIPushMenu("STAYING");
    UIPushMenu("GOING");
    TakeLog();

    // The menu holds the capture, the drag and the hovered item.
    g_pfnUiCapture = [](CUIMenu*, const UIRect&, const SDL_Event&) { return true; };
    // Captured item, capture menu and handler have to be cleared together; any one left behind
    // would keep sending input to a menu that is off the stack.
    g_pUiCapturedItem = button;
    g_pUiCaptureMenu = &Find("GOING");
    g_pfnUiDrag = g_pfnUiCapture;
    g_pUiDragMenu = &Find("GOING");
    g_pUiDragItem = button;
    g_pUiHoveredItem = button;
    g_uiHover.m_ptPointer = CPosition{5, 6};
    g_pUiNavItem = button;
    EXPECT_TRUE(UIPopMenu("GOING"));
    // The hovered item's exit action runs before the menu's close chunk, so the item is left while
    // its menu is still closing.
    EXPECT_EQ(TakeLog(), "exit 7,close GOING");
    EXPECT_EQ(g_pfnUiCapture, nullptr);
    EXPECT_EQ(g_pUiCapturedItem, nullptr);
    EXPECT_EQ(g_pUiCaptureMenu, nullptr);
    EXPECT_EQ(g_pfnUiDrag, nullptr);
    EXPECT_EQ(g_pUiDragItem, nullptr);
    EXPECT_EQ(g_pUiHoveredItem, nullptr);
    // Leaving the item also resets its focus row, from 3 to -1.
    EXPECT_EQ(button->m_nFocusRow, -1);
    EXPECT_EQ(g_pUiNavItem, nullptr);

    // Another menu's hover survives a pop; the hover record never does.
    UIPushMenu("GOING");
    g_pUiHoveredItem = other;
    g_uiHover.m_ptPointer = CPosition{5, 6};
    // The drag now belongs to STAYING, so popping GOING must leave the dragged item alone. The pop
    // compares owners instead of clearing whatever it finds.
    g_pUiDragMenu = &Find("STAYING");
    g_pUiDragItem = other;
    UIPopMenu(nullptr);
    EXPECT_EQ(g_pUiHoveredItem, other);
    EXPECT_EQ(g_pUiDragItem, other);
    // The pointer position went from 5 back to 0 although the hovered item was kept.
    EXPECT_EQ(g_uiHover.m_ptPointer.x, 0);
    EXPECT_EQ(TakeLog(), "open GOING,close GOING");
}

TEST_F(MenuStack, ModalMenusCoverWhatIsBelowThem) {
    Menu("BASE");
    Menu("DIALOG");
    Loaded();
    CUIMenu& base = Find("BASE");
    CUIMenu& dialog = Find("DIALOG");
    // With an empty stack nothing is modal and nothing is covered, even when asked about a menu
    // that was never pushed.
    EXPECT_FALSE(UIIsTopMenuModal());
    EXPECT_FALSE(UIIsCoveredByModal(&base));
    Run("dialogModal = true");
    // Modality is an expression, evaluated again at each query. Changing dialogModal below
    // therefore uncovers BASE without a push or a pop.
    dialog.m_pModal = Expression("dialogModal");
    UIPushMenu("BASE");
    EXPECT_FALSE(UIIsTopMenuModal());
    UIPushMenu("DIALOG");
    EXPECT_TRUE(UIIsTopMenuModal());
    EXPECT_TRUE(UIIsCoveredByModal(&base));
    // A modal menu covers the menus beneath it, not itself.
    EXPECT_FALSE(UIIsCoveredByModal(&dialog));
    Run("dialogModal = false");
    EXPECT_FALSE(UIIsTopMenuModal());
    EXPECT_FALSE(UIIsCoveredByModal(&base));
}

TEST_F(MenuStack, TheSavedStackComesBackWithItsStates) {
    Menu("MAIN");
    Menu("SIDE", {}, 2, 3);
    // This differs from the first MAIN in its state alone, so a restore that went by name would
    // bring back the wrong one.
    Menu("MAIN", {}, 0, 5);
    Loaded();
    UIPushMenu("MAIN");
    UIPushOnStack(UIFindMenu("SIDE", 2, 3));
    UIPushOnStack(UIFindMenu("MAIN", 0, 5));
    UISaveMenuStack();
    EXPECT_EQ(Eval("#uiMenuStack"), "3");
    // The stack is saved in the Lua global uiMenuStack, bottom menu first and counted from 1.
    // Entry 2 joins the name SIDE, panel 2 and state 3 into "SIDE23".
    EXPECT_EQ(Eval("uiMenuStack[2].name .. uiMenuStack[2].panel .. uiMenuStack[2].state"), "SIDE23");
    // Clearing empties both the stack and the menu table, so the menus are defined again before
    // the restore. The saved Lua table is not touched.
    UIClearMenus();
    EXPECT_EQ(Stack(), "");
    Menu("MAIN");
    Menu("SIDE", {}, 2, 3);
    Menu("MAIN", {}, 0, 5);
    Loaded();
    TakeLog();
    UIRestoreMenuStack();
    EXPECT_EQ(Stack(), "MAIN,SIDE,MAIN");
    EXPECT_EQ(UIGetStackMenu(2), UIFindMenu("MAIN", 0, 5));
    EXPECT_EQ(TakeLog(), "");  // restored menus do not open again
}

TEST_F(MenuStack, ARestoreFallsBackToStateMinusOneAndSkipsWhatIsGone) {
    Menu("SHOP", {}, 0, -1);
    Menu("SHOP", {}, 1, 4);
    Menu("WORLD");
    Loaded();
    // WORLD has no panel or state and is found at 0, 0. SHOP with state 9 has no match in panel 0
    // and falls back to state -1. GONE, the plain string and the entry without a name are skipped.
    // SHOP in panel 1 matches exactly, while panel 3 has neither state 4 nor -1, so the last entry
    // is dropped.
    Run("uiMenuStack = { {name = 'WORLD'}, {name = 'SHOP', state = 9}, {name = 'GONE', state = 0}, 'junk',"
        " {state = 1}, {name = 'SHOP', panel = 1, state = 4}, {name = 'SHOP', panel = 3, state = 4} }");
    UIRestoreMenuStack();
    EXPECT_EQ(Stack(), "WORLD,SHOP,SHOP");
    EXPECT_EQ(UIGetStackMenu(1), UIFindMenu("SHOP", 0, -1));
    EXPECT_EQ(UIGetStackMenu(2), UIFindMenu("SHOP", 1, 4));
    // Skipped entries must leave no values behind on the Lua stack either.
    EXPECT_EQ(lua_gettop(L), 0);

    // Longer than the stack: it fills and stops.
    UIClearMenus();
    Menu("WORLD");
    Loaded();
    // The 300 entries have to stay above kUIMaxStackedMenus for this to reach the limit; the log
    // then names the menu that was refused.
    Run("uiMenuStack = {} for i = 1, 300 do uiMenuStack[i] = {name = 'WORLD'} end");
    LogCapture log;
    UIRestoreMenuStack();
    EXPECT_EQ(g_uiMenuStack.m_nCount, kUIMaxStackedMenus);
    EXPECT_TRUE(log.Contains("WORLD"));

    // No table, or not a table: nothing.
    UIClearMenus();
    Menu("WORLD");
    Loaded();
    Run("uiMenuStack = 5");
    UIRestoreMenuStack();
    Run("uiMenuStack = nil");
    UIRestoreMenuStack();
    EXPECT_EQ(Stack(), "");
}

TEST_F(MenuStack, AReloadKeepsTheStackOfTheMenusStillThere) {
    Menu("KEPT");
    Loaded();
    UIPushMenu("KEPT");
    UIReloadMenus();
    // Nothing is read again here, so nothing is there to restore.
    EXPECT_EQ(Stack(), "");
    // The names are saved before the menus are dropped, so the entry outlives a reload that finds
    // no menus.
    EXPECT_EQ(Eval("uiMenuStack[1].name"), "KEPT");
}

TEST_F(MenuStack, TheInfoPopupShowsItsText) {
    Menu("POPUP_INFO");
    Loaded();
    UIShowInfoPopup(0xF00123);
    // The global holds the number in decimal, here 15728931. POPUP_INFO has to be in the menu
    // table for the push to succeed.
    EXPECT_EQ(Eval("TEXT_popup_info"), std::to_string(0xF00123));
    EXPECT_EQ(Stack(), "POPUP_INFO");
}

TEST_F(MenuStack, FocusAndOverlayQueries) {
    CUIMenuItem* edit = Item(kUIItemEdit, "nameEdit");
    // Set on the staging item, so the next finished item takes it: chatEdit gets the variable and
    // nameEdit, finished before, has none.
    g_uiStagingItem.m_szVar = "charName";
    CUIMenuItem* withVar = Item(kUIItemEdit, "chatEdit");
    CUIMenuItem* button = Item(kUIItemButton, "ok");
    Menu("CHAT", {edit, withVar, button});
    Loaded();

    EXPECT_FALSE(UIFocusEditItemByName("nameEdit"));  // no var to edit
    EXPECT_FALSE(UIFocusEditItemByName("nothing"));
    EXPECT_EQ(g_pUiActiveItem, nullptr);
    // Lua turns \195\169 into the two UTF-8 bytes of one accented letter. The text is 4 bytes but
    // 3 characters long, so the caret is expected at 3.
    Run("charName = 'h\\195\\169!'");
    EXPECT_TRUE(UIFocusEditItemByName("chatEdit"));
    EXPECT_EQ(g_pUiActiveItem, withVar);
    EXPECT_EQ(g_pUiCaptureMenu, &Find("CHAT"));
    // The edit begins without a press: the caret at the end, counted in characters.
    EXPECT_EQ(g_pUiCapturedItem, withVar);
    EXPECT_EQ(g_pfnUiCapture, &UIEditCapture);
    EXPECT_EQ(withVar->m_nCaret, 3);
    // Starting at 0 with the caret at 3, the selection spans the whole text.
    EXPECT_EQ(withVar->m_nSelectionStart, 0);
    UIEndTextEdit();

    EXPECT_FALSE(UIHasFocusedItem());
    // Both queries go by the captured item. A button counts as focused but not as a text edit; an
    // edit item satisfies both, even with no edit begun.
    g_pUiCapturedItem = button;
    EXPECT_TRUE(UIHasFocusedItem());
    EXPECT_FALSE(UIIsTextEditFocused());
    g_pUiCapturedItem = withVar;
    EXPECT_TRUE(UIIsTextEditFocused());

    EXPECT_EQ(UIGetOverlayMenuName(), nullptr);
    g_pUiOverlayMenu = &Find("CHAT");
    EXPECT_STREQ(UIGetOverlayMenuName(), "CHAT");

    UISetInterfaceHidden(1);
    EXPECT_TRUE(UIIsInterfaceHidden());
    UISetInterfaceHidden(0);
    EXPECT_FALSE(UIIsInterfaceHidden());
}

}  // namespace
}  // namespace test
