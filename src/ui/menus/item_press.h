#pragma once

#include <cstdint>

#include "core/types/rectangle.h"

union SDL_Event;
struct CUIMenuItem;
struct UIRect;

// A pointer press handed to the pressed item by its kind, the press of a scroll bar and of a
// Button, the end of text editing, the point test the world screen asks before a click goes into
// the world, and the caret placed from a point. Points are logical screen coordinates.

// The item becomes the active item unless it is a Label; true when its kind took the press.
bool UIPressItem(CUIMenuItem* item, const UIRect& menuRect, const CPosition& point, const SDL_Event& event);
// Arrows, knob and track of the item's scroll bar (only while its content is taller than it);
// false for a press anywhere else.
bool UIPressScrollbar(CUIMenuItem& item, const UIRect& menuRect, const CPosition& point);
// Holds the Button (its capture handler installed) unless its clickable is false; one with an
// action or a toggle shows the pressed cursor and plays its click sound.
bool UIPressButton(CUIMenuItem& button, const UIRect& menuRect, const CPosition& point, const SDL_Event& event);
// Ends the edit of the captured Edit item: an open colour code in its text is closed with "^-",
// the caret goes, the capture is released and text input stops.
void UIEndTextEdit();
// Whether an enabled item of an interactable stacked menu lies under the point.
bool UIIsPointOverMenuItem(int32_t x, int32_t y);
// The Edit item's caret at the character nearest the point in its laid-out text.
void UIPlaceCaret(CUIMenuItem& item, const UIRect& menuRect, const CPosition& point);
