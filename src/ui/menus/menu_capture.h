#pragma once

#include <cstdint>

#include "core/types/rectangle.h"

union SDL_Event;
struct CUIMenu;
struct CUIMenuItem;
struct UIRect;

// The capture handlers a press installs: each gets every event offered to its menu first, until
// it releases the capture, and answers whether it consumed the event. The captured item and the
// press point are recorded before a handler first runs.

bool UIButtonCapture(CUIMenu* menu, const UIRect& menuRect, const SDL_Event& event);
// A Button dragged out of itself: the release drops it on the item under the pointer.
bool UISimpleDragCapture(CUIMenu* menu, const UIRect& menuRect, const SDL_Event& event);
bool UIHandleCapture(CUIMenu* menu, const UIRect& menuRect, const SDL_Event& event);
bool UIMapCapture(CUIMenu* menu, const UIRect& menuRect, const SDL_Event& event);
bool UISliderCapture(CUIMenu* menu, const UIRect& menuRect, const SDL_Event& event);
bool UIScrollArrowCapture(CUIMenu* menu, const UIRect& menuRect, const SDL_Event& event);
bool UIScrollKnobCapture(CUIMenu* menu, const UIRect& menuRect, const SDL_Event& event);
bool UITextCapture(CUIMenu* menu, const UIRect& menuRect, const SDL_Event& event);
// Scrolls the captured Text or List by dragging its content (once the pointer is 9 pixels from
// the press), unclamped while it drags.
bool UIDragScrollContent(CUIMenu* menu, const UIRect& menuRect, const SDL_Event& event);

// A Slot's drag handlers, which get every event offered to the drag's menu first (the menu's
// capture handler and hotkeys before them). UISlotDrag carries the picked-up content with the
// pointer and drops it on the Slot, portrait or paper doll it is released over; UISlotAltRelease
// runs the slot's actionalt when the right button is released over it (or it is pressed and held).
bool UISlotDrag(CUIMenu* menu, const UIRect& menuRect, const SDL_Event& event);
bool UISlotAltRelease(CUIMenu* menu, const UIRect& menuRect, const SDL_Event& event);
// A press on a Slot (or a drop on it): another mouse button than the left one waits for its
// release through UISlotAltRelease. Else the slot's action decides as a number: 0 takes nothing
// (false), 2 takes the press and ends any drag, anything else (or no action) picks the slot's
// content up: the drag starts from the slot's area with UISlotDrag. The caller makes the slot's
// menu the drag menu.
bool UIPressSlot(CUIMenuItem& slot, const UIRect& menuRect, const CPosition& point, const SDL_Event& event);

// The slider position whose centre lies nearest the point (the lower on a tie). A slider
// without positions (settings 0 or less) is left as it is.
void UISliderPositionFromPoint(int32_t x, int32_t y, const UIRect& menuRect, CUIMenuItem& slider);
// Writes the position into the slider's variable and runs its action, unless it holds it already.
void UISetSliderPosition(CUIMenuItem& slider, int32_t position);
// Moves the slider by delta while it stays inside its positions.
void UISliderNudge(CUIMenuItem& slider, int32_t delta);
