#pragma once

#include <cstdint>

#include "core/types/rectangle.h"

union SDL_Event;
struct CUIMenu;
struct CUIMenuItem;
struct UIRect;

// Keyboard and controller navigation: the focus (g_pUiNavItem) moved between items by the arrows
// and the engine's navigation events, and the focused item used by Return, the controller's
// confirm, back and alternate buttons.

// True when the navigation took the event.
bool UINavigate(const SDL_Event& event, const CRectangle& safeZone);

// Whether the item may take the focus; with skipFocused, not when it has it already.
bool UIIsFocusable(const CUIMenuItem* item, bool skipFocused);
// Focuses the menu's first item with an action, preferring one on "space" or "return"; false
// when none qualifies.
bool UIFocusDefaultItem(CUIMenu* menu);
// A List losing the focus loses its focused row and column; with resetGlow the frame starts again.
void UISetNavFocus(CUIMenuItem* item, bool resetGlow);
// Keeps in best the menu's focusable item that lies most nearly in the direction (dx, dy) from
// the rectangle: score d / (vx^2 + vy^2) with d = dx vx + dy vy > 0; a tie keeps the first met.
void UINavSearchMenu(CUIMenuItem*& best, double& bestScore, CUIMenu* menu, const UIRect& from, int32_t dx,
                     int32_t dy);
// The focus one step in the direction: the item named by the focus's nav field, else the best
// candidate of the overlay and the stacked menus. False when nothing took it.
bool UINavMove(int32_t dx, int32_t dy);
// One step of keyboard navigation; without a focus the menus' default items are offered it.
void UINavStep(int32_t dx, int32_t dy);

// The next row from `from` in steps of step (1 .. count) with an enabled cell; -1 when none.
int32_t UINextEnabledRow(int32_t from, int32_t count, const CUIMenuItem& list, int32_t step);
// Whether one of the List's cell items is enabled for the row in rowNumber.
bool UIListRowHasEnabledCell(const CUIMenuItem& list);
