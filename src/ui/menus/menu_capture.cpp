/*
 * Turns the events that follow a press on a menu item into clicks, holds, slider moves, scrolling
 * and drags. Capture handlers find their item in g_pUiCapturedItem and the press point in
 * g_ptUiPress; a slot drag keeps its own item, handler and picture numbers in g_pUiDragItem,
 * g_pfnUiDrag and g_uiDrag. The answer of a handler says whether the event is used up, which is
 * separate from letting go of the capture. Scripts run from inside the handlers and can change
 * this shared state, so the order of release and action matters.
 */
#include "ui/menus/menu_capture.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/engine_events.h"
#include "core/app/vastel_hollin.h"
#include "game/vel_game.h"
#include "ui/menus/menu_input.h"
#include "ui/menus/menu_input_state.h"
#include "ui/menus/menu_scroll.h"
#include "ui/menus/menu_stack.h"
#include "ui/menus/ui_menu.h"
#include "ui/script_calls/ui_script_file.h"

namespace {

constexpr int kDragThreshold = 9;

bool IsRelease(const SDL_Event& event) { return event.type == SDL_MOUSEBUTTONUP || event.type == SDL_FINGERUP; }

// The point inside the item, its polygon included.
bool PointInItem(const CPosition& point, const CUIMenuItem& item, const UIRect& menuRect) {
    return UIHitTestItem(point, UIRect{item.m_nX, item.m_nY, item.m_nWidth, item.m_nHeight}, &item,
                         CPosition{menuRect.x, menuRect.y});
}

int32_t GestureCount(const SDL_Event& event) { return int32_t(event.tfinger.fingerId); }

// A tap on a Button runs its enter and exit actions around the click while the game shows an
// area, as a pointer would have passed over it.
bool GameShowsArea() {
    const CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr;
    return game != nullptr && game->GetVisibleArea() != nullptr;
}

// Turns the ways a press can end into one button number and count: a tap acts as 1, SDL's left
// button, a long press as 3, its right button, and a double tap as 5.
bool ClickReleasedButton(CUIMenuItem& button, const SDL_Event& event) {
    switch (event.type) {
    case SDL_MOUSEBUTTONUP:
        return UIPerformItemAction(&button, event.button.button, event.button.clicks);
    case kEventLongPress:
        return UIPerformItemAction(&button, 3, GestureCount(event));
    case kEventDoubleTap:
        return UIPerformItemAction(&button, 5, GestureCount(event));
    case kEventTap: {
        const bool touch = g_pVastelHollin != nullptr && g_pVastelHollin->IsTouchUI();
        if (!touch && button.m_nActionEnter != 0 && GameShowsArea()) UIItemEnter(&button);
        const bool clicked = UIPerformItemAction(&button, 1, GestureCount(event));
        if (!touch && button.m_nActionExit != 0) UIItemExit(&button);
        return clicked;
    }
    default:
        return false;
    }
}

double SliderValue(const CUIMenuItem& slider) { return UIEvalScriptNumber(slider.m_szPosition.c_str()); }

}  // namespace

bool UIButtonCapture(CUIMenu* menu, const UIRect& menuRect, const SDL_Event& event) {
    CUIMenuItem* button = g_pUiCapturedItem;
    if (button == nullptr) {
        UIReleaseCapture();
        return false;
    }
    // The button can stop being clickable while it is held. The press is then dropped without a
    // click, and the cursor and the hold count are reset.
    if (!UIIsItemClickable(*button)) {
        UIReleaseCapture();
        UISetCursorPressed(0);
        button->m_nHoldFrames = 0;
        return false;
    }
    CPosition point;
    const bool hasPoint = UIGetEventPoint(point, event);
    if (IsRelease(event) || UIIsTapGesture(event.type)) {
        // Released before the click, because the action may open menus or start a capture of its
        // own, which a later release would wipe out.
        UIReleaseCapture();
        UISetCursorPressed(0);
        if (hasPoint && PointInItem(point, *button, menuRect)) return ClickReleasedButton(*button, event);
        button->m_nHoldFrames = 0;
        return false;
    }
    if (event.type == kEventMenuTick && button->m_nActionHold != 0) {
        // held is the count before this tick: starting from 0, ticks 1 to 21 see 0 to 20, and the
        // action first runs on the 22nd, then on each further tick. Stopping at INT32_MAX avoids
        // an overflow.
        const int32_t held = button->m_nHoldFrames;
        if (held < INT32_MAX) button->m_nHoldFrames = held + 1;
        if (held > 20) UIRunWithInstance(*button, button->m_nActionHold);
    }
    if ((event.type == SDL_MOUSEMOTION || UIIsPanInProgress(event)) && button->m_nActionSimpleDrag != 0 && hasPoint &&
        !PointInItem(point, *button, menuRect)) {
        // The release has to come before the new handler, item and menu are set, or it would undo
        // them. The script runs last and finds the new capture in place.
        UIReleaseCapture();
        g_pfnUiCapture = UISimpleDragCapture;
        g_pUiCapturedItem = button;
        g_pUiCaptureMenu = menu;
        UIRunWithInstance(*button, button->m_nActionSimpleDrag);
    }
    return event.type != SDL_MOUSEMOTION && event.type != SDL_WINDOWEVENT;
}

bool UISimpleDragCapture(CUIMenu* menu, const UIRect& menuRect, const SDL_Event& event) {
    if (!IsRelease(event)) return false;
    CUIMenuItem* dragged = g_pUiCapturedItem;
    CPosition point;
    const bool hasPoint = UIGetEventPoint(point, event);
    const CRectangle safeZone = UIGetSafeZone();
    // Searched from the top of the stack, so a menu covering another gets the drop first. Without
    // a point the drop counts as landing on nothing.
    for (int32_t i = g_uiMenuStack.m_nCount - 1; hasPoint && i >= 0; --i) {
        CUIMenu* target = UIGetStackMenu(i);
        if (target == nullptr) continue;
        const UIRect rect = UIGetMenuInputRect(*target, safeZone);
        for (CUIMenuItem* item = target->m_pItems; item != nullptr; item = item->m_pNext) {
            if (item->m_nActionSimpleDrop == 0 || !PointInItem(point, *item, rect) || !UIIsItemEnabled(item)) continue;
            UIReleaseCapture();
            UIRunWithInstance(*item, item->m_nActionSimpleDrop);
            return true;
        }
    }
    // No item took the drop, so the dragged button's own drop action runs. The capture still
    // stands during that script, unlike for a drop on a target.
    if (dragged != nullptr) UIRunWithInstance(*dragged, dragged->m_nActionSimpleDrop);
    UIReleaseCapture();
    return true;
}

bool UIHandleCapture(CUIMenu* menu, const UIRect& menuRect, const SDL_Event& event) {
    CUIMenuItem* handle = g_pUiCapturedItem;
    if (IsRelease(event)) {
        UIReleaseCapture();
        return true;
    }
    if (handle == nullptr || (event.type != SDL_MOUSEMOTION && !UIIsPanInProgress(event))) return false;
    CPosition point;
    UIGetEventPoint(point, event);
    int64_t dx = int64_t(point.x) - g_ptUiPress.x, dy = int64_t(point.y) - g_ptUiPress.y;
    if (event.type == kEventPan) {
        dx = std::llround(UIPanMotionX(event));
        dy = std::llround(UIPanMotionY(event));
    }
    UISetScriptReal("motionX", double(dx));
    UISetScriptReal("motionY", double(dy));
    // The press point follows the pointer, which makes the next difference a step: from 100, moves
    // to 104 and then 110 report 4 and 6.
    g_ptUiPress = point;
    UIRunWithInstance(*handle, handle->m_nActionDrag);
    return true;
}

bool UIMapCapture(CUIMenu* menu, const UIRect& menuRect, const SDL_Event& event) {
    CUIMenuItem* map = g_pUiCapturedItem;
    if (map == nullptr) return false;
    CPosition point;
    if (UIGetEventPoint(point, event)) {
        // From screen to map coordinates: with the menu at 100 and the map at 30 inside it, a
        // point at 250 gives 120.
        UISetScriptInt("eventXCoord", int32_t(int64_t(point.x) - map->m_nX - menuRect.x));
        UISetScriptInt("eventYCoord", int32_t(int64_t(point.y) - map->m_nY - menuRect.y));
    }
    if (event.type == SDL_MOUSEMOTION) UIRunWithInstance(*map, map->m_nActionDrag);
    if (event.type != SDL_MOUSEBUTTONUP) return false;
    if (event.button.button == SDL_BUTTON_RIGHT) UIRunWithInstance(*map, map->m_nActionAlt);
    UIReleaseCapture();
    return true;
}

// The track inside the paddings is cut into count equal steps, and the walk goes on while the next
// centre is closer. With width 110, paddings of 5 and 4 positions, a step is 25 and the centres
// lie at 12.5, 37.5, 62.5 and 87.5; a point 60 into the track is nearest the third, so the
// position is 2.
void UISliderPositionFromPoint(int32_t x, int32_t y, const UIRect& menuRect, CUIMenuItem& slider) {
    const int32_t count = UIValueAsInt(slider.m_pSettings);
    // Without positions there is no step to measure by.
    if (count <= 0) return;
    const int64_t w = int64_t(slider.m_nWidth) - slider.m_nPadLeft - slider.m_nPadRight;
    const int64_t m = std::max<int64_t>(0, int64_t(x) - slider.m_nX - menuRect.x - slider.m_nPadLeft);
    const double step = double(w) / count;
    const double along = double(std::min(w, m));
    const auto distance = [&](int32_t i) { return std::trunc(std::fabs(along - step * i - step / 2)); };
    int32_t position = 0;
    while (position + 1 < count && distance(position + 1) < distance(position)) ++position;
    UISetSliderPosition(slider, position);
}

void UISetSliderPosition(CUIMenuItem& slider, int32_t position) {
    if (slider.m_szPosition.IsEmpty()) return;
    if (SliderValue(slider) == double(position)) return;
    CTextString text;
    text.Format("%s = %d", slider.m_szPosition.c_str(), position);
    UIRunScriptText(text.c_str(), true);
    UIRunWithInstance(slider, slider.m_nAction);
}

// A step beyond either end is ignored, not clamped: with 5 positions, a slider at 4 stays there
// for a delta of 1.
void UISliderNudge(CUIMenuItem& slider, int32_t delta) {
    const int32_t count = UIValueAsInt(slider.m_pSettings);
    const double value = std::trunc(SliderValue(slider));
    // Written as a negated comparison so that a NaN from the script is turned away too; what
    // passes fits the conversion below.
    if (!(std::fabs(value) < 2147483648.0)) return;
    const int64_t position = int64_t(value) + delta;
    if (position >= 0 && position < count) UISetSliderPosition(slider, int32_t(position));
}

bool UISliderCapture(CUIMenu* menu, const UIRect& menuRect, const SDL_Event& event) {
    CUIMenuItem* slider = g_pUiCapturedItem;
    if (event.type == SDL_MOUSEBUTTONUP) {
        UIReleaseCapture();
        return true;
    }
    CPosition point;
    const bool hasPoint = UIGetEventPoint(point, event);
    if (UIIsTapGesture(event.type) && (slider == nullptr || !hasPoint || !PointInItem(point, *slider, menuRect))) {
        UIReleaseCapture();
        return false;
    }
    if (event.type != SDL_MOUSEMOTION && !UIIsPanInProgress(event) && !UIIsTapGesture(event.type)) return true;
    if (slider == nullptr || !hasPoint) return false;
    UISliderPositionFromPoint(point.x, point.y, menuRect, *slider);
    // Runs for each followed event, also when the position stayed the same, so the action must
    // bear being repeated.
    UIRunWithInstance(*slider, slider->m_nAction);
    return false;
}

// No scrolling is done here: the handler holds the arrow's press and clears the item's scroll
// direction when the press ends.
bool UIScrollArrowCapture(CUIMenu* menu, const UIRect& menuRect, const SDL_Event& event) {
    if (event.type == SDL_MOUSEBUTTONUP || UIIsTapGesture(event.type)) {
        if (g_pUiCapturedItem != nullptr) g_pUiCapturedItem->m_nScrollDirection = 0;
        UIReleaseCapture();
    }
    return true;
}

// During a knob drag g_ptUiPress holds two different things: y is the pointer's y at the press,
// and x the scroll offset the content had then. Each motion is measured from that start, so
// rounding does not add up.
bool UIScrollKnobCapture(CUIMenu* menu, const UIRect& menuRect, const SDL_Event& event) {
    CUIMenuItem* item = g_pUiCapturedItem;
    if (event.type == SDL_MOUSEMOTION) {
        CPosition point;
        if (item == nullptr || !UIGetEventPoint(point, event)) return false;
        const UIScrollbarRects bar = UIGetScrollbarRects(*item, UIGetItemScreenRect(*item, menuRect));
        // At least 1, so a knob as tall as its track does not divide by zero.
        const int64_t e = std::max<int64_t>(1, int64_t(bar.track.height) - bar.knob.height);
        const double range = double(item->m_nContentHeight) - item->m_nHeight;
        // Pointer travel is scaled by hidden content over free track: content of 700 in an item of
        // 400 hides 300, a track of 200 with a knob of 50 leaves 150, so 30 pixels down moves the
        // offset from 0 to -60.
        const double offset = double(g_ptUiPress.x) - double(int64_t(point.y) - g_ptUiPress.y) * range / double(e);
        const double lowest = std::min(0.0, double(item->m_nHeight) - item->m_nContentHeight);
        item->m_nScrollOffset = int32_t(std::clamp(std::trunc(offset), lowest, 0.0));
        return false;
    }
    if (event.type == SDL_MOUSEBUTTONUP || UIIsTapGesture(event.type)) UIReleaseCapture();
    return true;
}

bool UIDragScrollContent(CUIMenu* menu, const UIRect& menuRect, const SDL_Event& event) {
    CUIMenuItem* item = g_pUiCapturedItem;
    if (event.type == kEventScreenKeyboard) return false;
    if (item == nullptr || item->m_nContentHeight <= item->m_nHeight || item->m_szScrollbar.IsEmpty()) return true;
    if (event.type == kEventPan) {
        UIScrollBy(*item, UIPanMotionY(event));
        return false;
    }
    if (event.type != SDL_MOUSEMOTION) return true;
    CPosition point;
    UIGetEventPoint(point, event);
    if (!item->m_bScrollDragging) {
        const double dx = double(point.x) - g_ptUiPress.x, dy = double(point.y) - g_ptUiPress.y;
        if (std::trunc(std::sqrt(dx * dx + dy * dy)) < kDragThreshold) return false;
        // From here y is the pointer position at which the offset would be 0, so the content does
        // not jump as the drag starts: with the pointer at 300 and the offset at -40 it becomes
        // 340, and a move to 290 gives -50.
        g_ptUiPress.y = int32_t(int64_t(point.y) - item->m_nScrollOffset);
        item->m_bScrollDragging = 1;
    }
    // Unclamped: the elastic return brings content dragged past its ends back after the release.
    item->m_nScrollOffset = int32_t(std::clamp<int64_t>(int64_t(point.y) - g_ptUiPress.y, INT32_MIN, INT32_MAX));
    return false;
}

bool UITextCapture(CUIMenu* menu, const UIRect& menuRect, const SDL_Event& event) {
    CUIMenuItem* item = g_pUiCapturedItem;
    if (event.type == SDL_MOUSEBUTTONUP || UIIsTapGesture(event.type)) {
        if (item != nullptr) {
            item->m_bScrollDragging = 0;
            if (item->m_nAction != 0) UISetCursorPressed(0);
        }
        // The local item outlasts the release, which comes first so that the action may start
        // another capture.
        UIReleaseCapture();
        if (item != nullptr) UIRunWithInstance(*item, item->m_nAction);
        return true;
    }
    return UIDragScrollContent(menu, menuRect, event);
}

namespace {

bool IsTouchInterface() { return g_pVastelHollin != nullptr && g_pVastelHollin->IsTouchUI(); }

// SDL_Event is a union, so its button data may be read only for these types.
bool IsMouseButtonEvent(const SDL_Event& event) {
    return event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP;
}

// The drop of the drag at the point: the first enabled Slot, paper doll or portrait under it that
// takes it, the stack searched from the top down and each menu in list order.
bool DropDraggedSlot(const CPosition& point, const SDL_Event& event) {
    const CRectangle safeZone = UIGetSafeZone();
    for (int32_t i = g_uiMenuStack.m_nCount - 1; i >= 0; --i) {
        CUIMenu* target = UIGetStackMenu(i);
        if (target == nullptr) continue;
        const UIRect rect = UIGetMenuInputRect(*target, safeZone);
        for (CUIMenuItem* item = target->m_pItems; item != nullptr; item = item->m_pNext) {
            const bool slot = item->m_nKind == kUIItemSlot;
            if (!slot && !item->m_pPortrait && !item->m_pPaperdoll) continue;
            if (!PointInItem(point, *item, rect) || !UIIsItemEnabled(item)) continue;
            if (slot) {
                // A drop on a slot is treated as a press on it, so the slot's action decides and a
                // new pick-up may start at once. If it refuses, the search goes on to the next
                // item.
                if (!UIPressSlot(*item, rect, point, event)) continue;
                g_pUiDragMenu = target;
                return true;
            }
            if (item->m_nActionDrag == 0) continue;
            UISetScriptInt("instanceId", item->m_nInstanceId);
            const bool taken = UIEvalChunkInt(item->m_nActionDrag) != 0;
            if (!taken) continue;
            // A portrait that takes the drop ends the drag here, while a paper doll leaves the
            // drag state as its action left it.
            if (!item->m_pPaperdoll) UIClearDrag();
            return true;
        }
    }
    return false;
}

}  // namespace

bool UIPressSlot(CUIMenuItem& slot, const UIRect& menuRect, const CPosition& point, const SDL_Event& event) {
    if (!IsTouchInterface()) {
        if (IsMouseButtonEvent(event) && event.button.button != SDL_BUTTON_LEFT) {
            g_pUiDragItem = &slot;
            g_pfnUiDrag = UISlotAltRelease;
            return true;
        }
        if (!IsMouseButtonEvent(event) && !UIIsTapGesture(event.type)) return false;
    }
    if (slot.m_nAction != 0) {
        UISetScriptInt("instanceId", slot.m_nInstanceId);
        const int32_t answer = UIEvalChunkInt(slot.m_nAction);
        if (answer == 0) return false;
        if (answer == 2) {
            UIClearDrag();
            return true;
        }
    }
    // The dragged image and its numbers are the script's, set while its action ran.
    g_uiDrag.m_nX = slot.m_nX;
    g_uiDrag.m_nY = slot.m_nY;
    g_uiDrag.m_nWidth = slot.m_nWidth;
    g_uiDrag.m_nHeight = slot.m_nHeight;
    g_uiDrag.m_ptLast = CPosition{int32_t(int64_t(point.x) - menuRect.x), int32_t(int64_t(point.y) - menuRect.y)};
    g_uiDrag.m_bMoved = 0;
    g_pUiDragItem = &slot;
    g_pfnUiDrag = UISlotDrag;
    return true;
}

bool UISlotDrag(CUIMenu* menu, const UIRect& menuRect, const SDL_Event& event) {
    (void)menu;
    CUIMenuItem* slot = g_pUiDragItem;
    CPosition point;
    const bool hasPoint = UIGetEventPoint(point, event);
    const bool follows = event.type == SDL_MOUSEMOTION || event.type == SDL_WINDOWEVENT ||
                         (event.type == kEventMenuTick && !IsTouchInterface()) || UIIsPanInProgress(event);
    if (follows) {
        if (hasPoint) {
            const CPosition now{int32_t(int64_t(point.x) - menuRect.x), int32_t(int64_t(point.y) - menuRect.y)};
            // Adding the pointer's step keeps the grip on the picture: from 40, a pointer going
            // from 50 to 57 takes it to 47.
            g_uiDrag.m_nX += now.x - g_uiDrag.m_ptLast.x;
            g_uiDrag.m_nY += now.y - g_uiDrag.m_ptLast.y;
            g_uiDrag.m_ptLast = now;
            // Set once the pointer has been outside the slot; coming back does not clear it, so a
            // release at home is then a real drop.
            if (slot == nullptr || !PointInItem(point, *slot, menuRect)) g_uiDrag.m_bMoved = 1;
        }
        return false;
    }
    const bool left = IsMouseButtonEvent(event) && event.button.button == SDL_BUTTON_LEFT;
    const bool doubleClick = (left && event.type == SDL_MOUSEBUTTONDOWN && event.button.clicks == 2) ||
                             event.type == kEventDoubleTap;
    if (doubleClick && hasPoint && slot != nullptr && PointInItem(point, *slot, menuRect)) {
        // The second press runs the slot's action again. When that answers 2 the drag is cleared,
        // and with no drag handler left the double-click action runs.
        UIPressSlot(*slot, menuRect, point, event);
        if (g_pfnUiDrag == nullptr) UIRunWithInstance(*slot, slot->m_nActionDbl);
        return true;
    }
    if ((left && event.type == SDL_MOUSEBUTTONUP) || event.type == kEventTap) {
        // Released where it was picked up without leaving it: nothing is dropped, and the content
        // stays with the pointer for a press elsewhere to drop.
        if ((g_uiDrag.m_bMoved != 0 || event.type == kEventTap) && hasPoint && DropDraggedSlot(point, event))
            return true;
        // The next release drops even without further movement, since the first one used up the
        // exception for the home slot.
        g_uiDrag.m_bMoved = 1;
        return false;
    }
    return false;
}

bool UISlotAltRelease(CUIMenu* menu, const UIRect& menuRect, const SDL_Event& event) {
    (void)menu;
    const bool rightRelease = event.type == SDL_MOUSEBUTTONUP && event.button.button == SDL_BUTTON_RIGHT;
    if (!rightRelease && event.type != kEventLongPress) return false;
    CUIMenuItem* slot = g_pUiDragItem;
    CPosition point;
    if (slot != nullptr && slot->m_nActionAlt != 0 && UIGetEventPoint(point, event) &&
        PointInItem(point, *slot, menuRect))
        UIRunWithInstance(*slot, slot->m_nActionAlt);
    // Ends the wait whether or not the release hit the slot; elsewhere it just runs no action.
    UIClearDrag();
    return true;
}
