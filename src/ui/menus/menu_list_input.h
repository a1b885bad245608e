#pragma once

#include <cstdint>

#include "core/types/rectangle.h"

union SDL_Event;
struct CUIMenu;
struct CUIMenuItem;
struct UIRect;

// The pointer and the keys on a List: a press selects the row under it and its release clicks it
// unless the content was dragged; Return confirms the focused row; the arrows walk the rows with
// an enabled cell and scroll the focused one into view.

// The press of a List (its scroll bar's, when the press hit that); the capture handler is
// installed and given the press at once. Taken.
bool UIPressList(CUIMenuItem& list, const UIRect& menuRect, const CPosition& point, const SDL_Event& event);
// The capture handler of a pressed List.
bool UIListCapture(CUIMenu* menu, const UIRect& menuRect, const SDL_Event& event);
// Return on the focused List: cellNumber and the List's var from the focus, then its actiondbl,
// else its click. Taken.
bool UIConfirmList(CUIMenuItem& list);
// The focused List's own step: true when the step stayed in the List (a row or column moved, or
// the List's menu keeps the focus), false when the focus is to leave it.
bool UINavStepList(CUIMenuItem& list, int32_t dx, int32_t dy);
// A List the focus has just moved into: coming from below (dy < 0) at its last enabled row with
// the content's end in view, else at its first with the content's top in view.
void UINavEnterList(CUIMenuItem& list, int32_t dy);
