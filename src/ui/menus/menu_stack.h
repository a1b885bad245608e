#pragma once

#include <cstdint>

struct CUIMenu;

// The menus on screen: the stack, drawn bottom (entry 0) to top and offered input top first, with
// the background menu below it and the overlay menu above it. A menu may stand on the stack more
// than once.
constexpr int32_t kUIMaxStackedMenus = 256;
struct UIMenuStack {
    CUIMenu* m_pMenus[kUIMaxStackedMenus] = {};
    int32_t m_nCount = 0;
};
extern UIMenuStack g_uiMenuStack;
extern CUIMenu* g_pUiBackgroundMenu;
// While set it receives all input.
extern CUIMenu* g_pUiOverlayMenu;
extern int32_t g_bUiInterfaceHidden;
extern int32_t g_bUiDebugMode;

// count - 1, or 0 when the stack is empty.
int32_t UIGetTopIndex();
// Null outside 0 .. count - 1: walking the stack means calling it until it yields null.
CUIMenu* UIGetStackMenu(int32_t index);
// Appends the menu and runs its onopen; a full stack refuses it with a log line (false).
bool UIPushOnStack(CUIMenu* menu);
// Drops the top menu and runs its onclose.
void UIPopTop();
// Removes every copy of the menu, closing the gaps, and runs its onclose once.
void UIRemoveFromStack(CUIMenu* menu);

// Pushes the menu of that name (panel 0, state 0): false, with a log line, when there is none or
// the stack is full.
bool UIPushMenu(const char* name);
// The push of a menu already found: a modal menu shows the pointer, the items' scroll offsets
// start again, the open sound plays, the menu goes on the stack with its onopen; the navigation
// focus is cleared. False when the stack is full.
bool UIPushFoundMenu(CUIMenu* menu);
// The pop of a menu already found: its share of the input state is released, the close sound
// plays, every copy leaves the stack and its onclose runs once; the navigation focus is cleared.
void UIPopFoundMenu(CUIMenu* menu);
// With a name, pops every copy of the stacked menu of exactly that name; without one (null), the
// top menu. The menu's share of the input state is released first. False when nothing was popped.
bool UIPopMenu(const char* name);
// Whether a stacked menu has exactly this name (letter case counts).
bool UIIsMenuOnStack(const char* name);
// Whether a modal menu stands on top, above this menu.
bool UIIsCoveredByModal(const CUIMenu* menu);
bool UIIsTopMenuModal();

// With the menu's popupSound on, the sound the script global popupSoundOpen (popupSoundClose)
// names plays once as an interface sound.
void UIPlayPopupOpenSound(const CUIMenu& menu);
void UIPlayPopupCloseSound(const CUIMenu& menu);

// The stack as the script table uiMenuStack: {name, state, panel} from 1.
void UISaveMenuStack();
// Appends the menus uiMenuStack names (a missing state falls back to state -1, a missing menu is
// skipped), without running their onopen, until the stack is full.
void UIRestoreMenuStack();
// Keeps the stack over a new reading of the menus.
void UIReloadMenus();

// Shows the engine string in the menu POPUP_INFO.
void UIShowInfoPopup(int32_t reference);
// 1 hides the interface, 0 shows it.
void UISetInterfaceHidden(int32_t hidden);
bool UIIsInterfaceHidden();
// Whether an item holds the pointer capture; whether that item is an Edit item.
bool UIHasFocusedItem();
bool UIIsTextEditFocused();
// The overlay menu's name, or null.
const char* UIGetOverlayMenuName();
// Gives the keyboard to the Edit item of that name (an item with a var): it becomes the active
// item, its edit begins with the caret at the end and its menu becomes the capture menu. False
// when there is no such item.
bool UIFocusEditItemByName(const char* name);
