#pragma once

#include <cstdint>

#include "core/types/rectangle.h"

union SDL_Event;
struct CUIMenu;
struct CUIMenuItem;
struct UIRect;

// What one menu does with one event, and the small services the presses, the captures and the
// navigation share. Points are logical screen coordinates.

// True when the menu consumed the event. safeZone is the screen's safe zone (left, top, right,
// bottom) that the menu is placed in.
bool UIHandleInput(CUIMenu* menu, const SDL_Event& event, const CRectangle& safeZone);

// The menu's rectangle on screen, its offset included.
UIRect UIGetMenuInputRect(const CUIMenu& menu, const CRectangle& safeZone);
// The item's rectangle on screen in a menu placed at menuRect.
UIRect UIGetItemScreenRect(const CUIMenuItem& item, const UIRect& menuRect);
// While the world screen is active with the interface hidden the menus take no input.
bool UIIsInterfaceHiddenOnWorld();
// The safe zone of the application's screen (the logical screen without one).
CRectangle UIGetSafeZone();

// The event's point; false for events that carry none (they are not hit-tested).
bool UIGetEventPoint(CPosition& point, const SDL_Event& event);
// Whether the point, made relative to origin, lies in the rectangle (left and top edges inside,
// right and bottom outside) and, for an item with a polygon outside layout editing, in the polygon
// too (its edges inside).
bool UIHitTestItem(const CPosition& point, const UIRect& rect, const CUIMenuItem* item, const CPosition& origin);
// Whether the point lies in a rectangle of some size (left and top edges inside), no origin applied.
bool UIPointInRect(const CPosition& point, const UIRect& rect);
// The item under the point of those that are enabled and take events: the last in list order,
// being the one drawn on top.
CUIMenuItem* UIHitItemAt(CUIMenu* menu, const UIRect& menuRect, const CPosition& point);
// No item: false; no enabled chunk: true; else the chunk decides, with instanceId set.
bool UIIsItemEnabled(const CUIMenuItem* item);
// Whether the item's clickable, when given, evaluates nonzero.
bool UIIsItemClickable(const CUIMenuItem& item);
// Kinds: 1 click, 3 alternate click, 5 double tap (2, the middle button, only toggles). True when
// a toggle, a highlight group or an action was served.
bool UIPerformItemAction(CUIMenuItem* item, int32_t kind, int32_t clicks);
// Clicks the first clickable, enabled item whose on key is the key name (letter case ignored);
// "Keypad Enter" counts as "return".
bool UIActivateHotkey(CUIMenu* menu, const char* keyName);
void UIItemEnter(CUIMenuItem* item);
void UIItemExit(CUIMenuItem* item);
// Runs the chunk with instanceId set to the item's; nothing for chunk 0.
void UIRunWithInstance(CUIMenuItem& item, int32_t chunk);
// The cursor's pressed look, while the application has a cursor.
void UISetCursorPressed(int32_t pressed);
// 15 x the scroll bar's speed, 15 without an item or a speed.
int32_t UIGetScrollStep(const CUIMenuItem* item);
// Moves the scroll offset, kept between the item's height less its content's and 0.
void UIScrollBy(CUIMenuItem& item, double amount);
// Events that go on to the screen even when a menu consumed them.
bool UIIsPassThroughEvent(const SDL_Event& event);
bool UIIsPanInProgress(const SDL_Event& event);
bool UIIsTapGesture(uint32_t type);
// A pan's vertical motion in logical units.
double UIPanMotionY(const SDL_Event& event);
double UIPanMotionX(const SDL_Event& event);
// The row of a drawn List under the point, from the row extents of its last draw; -1 beyond the
// last row or when it has none.
int32_t UIListRowAt(int32_t x, int32_t y, const CUIMenuItem& list, const UIRect& menuRect);
