/*
 * Turns a press on a menu item into the behaviour of its kind, and holds the related scroll bar,
 * Button, edit and hit-test code. Most presses that continue into a drag or hold install a
 * capture: a handler, the captured item and the press point, kept in globals until
 * UIReleaseCapture. UIPressItem makes the item active and then dispatches, with Text items
 * offering the press to their scroll bar first. UIEndTextEdit works on the captured item, so it
 * has to run while that capture still stands.
 */
#include "ui/menus/item_press.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "platform/engine_events.h"
#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "game/vel_game.h"
#include "media/text/font.h"
#include "ui/menus/menu_capture.h"
#include "ui/menus/menu_edit.h"
#include "ui/menus/menu_input.h"
#include "ui/menus/menu_input_state.h"
#include "ui/menus/menu_list_input.h"
#include "ui/menus/menu_scroll.h"
#include "ui/menus/menu_stack.h"
#include "ui/menus/ui_menu.h"
#include "ui/script_calls/ui_script_file.h"
#include "ui/script_calls/world_script_calls.h"

namespace {

bool IsControllerPress(const SDL_Event& event, int button) {
    // The event is a union, so the button field means something only once the type has matched.
    return event.type == SDL_CONTROLLERBUTTONDOWN && event.cbutton.button == button;
}

// The three globals describe one capture and change together, so that the handler does not work
// with the item or point of an earlier press.
void Capture(UIInputHandler handler, CUIMenuItem& item, const CPosition& point) {
    g_pfnUiCapture = handler;
    g_pUiCapturedItem = &item;
    g_ptUiPress = point;
}

// Where the text's last colour code starts ("^" and a colour character, or "^0x" and its
// digits); -1 without one.
int64_t LastColourCode(const CTextString& text) {
    const char* s = text.c_str();
    int64_t last = -1;
    for (int64_t i = 0; s[i] != '\0'; ++i) {
        if (s[i] != '^' || s[i + 1] == '\0') continue;
        const unsigned char c = static_cast<unsigned char>(s[i + 1]);
        // The third character is read only after a '0', so the scan does not pass the terminator.
        // The 0x80 limit keeps bytes of multi-byte UTF-8 characters out of the colour lookup.
        if ((c == '0' && s[i + 2] == 'x') || (c < 0x80 && FontColorCodeExists(c))) last = i;
    }
    return last;
}

}  // namespace

bool UIPressItem(CUIMenuItem* item, const UIRect& menuRect, const CPosition& point, const SDL_Event& event) {
    if (item == nullptr) return false;
    if (item->m_nKind != kUIItemLabel) g_pUiActiveItem = item;
    switch (item->m_nKind) {
    case kUIItemText:
        // The controller's X button is taken without any effect on a Text item.
        if (!IsControllerPress(event, SDL_CONTROLLER_BUTTON_X)) {
            // Item and point are set before the scroll bar is tried, without a handler. A press on
            // the bar's track recognises that state and releases the item again; the arrows and
            // the knob install handlers of their own.
            g_pUiCapturedItem = item;
            g_ptUiPress = point;
            if (item->m_nAction != 0) UISetCursorPressed(1);
            if (!UIPressScrollbar(*item, menuRect, point)) g_pfnUiCapture = UITextCapture;
        }
        return true;
    case kUIItemButton:
        return UIPressButton(*item, menuRect, point, event);
    case kUIItemList:
        return UIPressList(*item, menuRect, point, event);
    case kUIItemEdit:
        UIBeginEdit(*item, &menuRect, point);
        return true;
    case kUIItemSlider:
        // A tap only moves the slider to the point, while other presses also capture it.
        if (!UIIsTapGesture(event.type)) Capture(UISliderCapture, *item, point);
        UISliderPositionFromPoint(point.x, point.y, menuRect, *item);
        PlayInterfaceSound("GAM_09");
        return true;
    case kUIItemHandle:
        Capture(UIHandleCapture, *item, point);
        return true;
    case kUIItemMap: {
        // An X press or a double tap runs the double action and is taken even when there is none,
        // so it does not start a map capture.
        if (IsControllerPress(event, SDL_CONTROLLER_BUTTON_X) || event.type == kEventDoubleTap) {
            if (item->m_nActionDbl != 0) {
                UISetScriptInt("instanceId", item->m_nInstanceId);
                UIRunChunk(item->m_nActionDbl);
            }
            return true;
        }
        Capture(UIMapCapture, *item, point);
        // In the touch interface the controller's A button counts as a click, but only with no
        // keyboard modifier active.
        const bool touchConfirm = IsControllerPress(event, SDL_CONTROLLER_BUTTON_A) && g_pVastelHollin != nullptr &&
                                  g_pVastelHollin->IsTouchUI() && SDL_GetModState() == KMOD_NONE;
        if (item->m_nAction != 0 && (event.type == SDL_MOUSEBUTTONDOWN || touchConfirm)) {
            // Scripts get the point relative to the item, subtracted in 64 bits: x 350 in a menu
            // at 100 with the item at 50 gives 200. These globals must be set before the chunk
            // runs.
            UISetScriptInt("eventXCoord", int32_t(int64_t(point.x) - item->m_nX - menuRect.x));
            UISetScriptInt("eventYCoord", int32_t(int64_t(point.y) - item->m_nY - menuRect.y));
            UISetScriptInt("instanceId", item->m_nInstanceId);
            UIRunChunk(item->m_nAction);
        }
        return true;
    }
    default:
        // Labels, Movies, Slots and Templates take no press here.
        return false;
    }
}

bool UIPressScrollbar(CUIMenuItem& item, const UIRect& menuRect, const CPosition& point) {
    if (item.m_szScrollbar.IsEmpty() || item.m_nContentHeight <= item.m_nHeight) return false;
    const UIScrollbarRects bar = UIGetScrollbarRects(item, UIGetItemScreenRect(item, menuRect));
    if (UIPointInRect(point, bar.up) || UIPointInRect(point, bar.down)) {
        const bool up = UIPointInRect(point, bar.up);
        // The offset is 0 at the top and grows more negative further down, so up is the positive
        // direction here and in the scroll amount.
        item.m_nScrollDirection = up ? 1 : -1;
        const int32_t speed = item.m_pScrollSpeed ? UIValueAsInt(item.m_pScrollSpeed) : 1;
        UIScrollBy(item, up ? double(speed) * 15 : -double(UIGetScrollStep(&item)));
        Capture(UIScrollArrowCapture, item, point);
        return true;
    }
    if (!UIPointInRect(point, bar.track)) return false;
    if (UIPointInRect(point, bar.knob)) {
        // The knob's handler keeps the offset at the press in the press point's x.
        Capture(UIScrollKnobCapture, item, CPosition{item.m_nScrollOffset, point.y});
        return true;
    }
    if (bar.track.height > 0) {
        // Jumps to the share of the track above the point. With a track 200 high, a press 50 down,
        // content of 500 and an item height of 300, the share is 0.25 and the offset -50. The
        // clamp keeps it from rising above 0.
        const double share = double(int64_t(point.y) - bar.track.y) / bar.track.height;
        const double offset = -share * (double(item.m_nContentHeight) - item.m_nHeight);
        item.m_nScrollOffset = int32_t(std::clamp(offset, double(INT32_MIN), 0.0));
    }
    // The jump is done with the press: no handler keeps the item, which would otherwise hold
    // the elastic return off until the next press.
    if (g_pfnUiCapture == nullptr && g_pUiCapturedItem == &item) UIReleaseCapture();
    return true;
}

bool UIPressButton(CUIMenuItem& button, const UIRect& menuRect, const CPosition& point, const SDL_Event& event) {
    // Set before the clickable test, so a refused press restarts the count as well.
    button.m_nHoldFrames = 1;
    if (!UIIsItemClickable(button)) return false;
    Capture(UIButtonCapture, button, point);
    // A Button with neither action nor toggle is still held, but gives no cursor change or sound.
    if (button.m_nAction == 0 && button.m_szToggle.IsEmpty()) return true;
    UISetCursorPressed(1);
    const char* sound = !button.m_szSound.IsEmpty() ? button.m_szSound.c_str() : g_nEngineMode == 3 ? "int_10" : "GAM_09";
    PlayInterfaceSound(sound);
    return true;
}

void UIEndTextEdit() {
    // Read before UIReleaseCapture below gives the captured item up.
    CUIMenuItem* item = g_pUiCapturedItem;
    if (item != nullptr && item->m_nKind == kUIItemEdit && !item->m_szVar.IsEmpty()) {
        CTextString text = UIGetScriptText(item->m_szVar.c_str());
        const int64_t last = LastColourCode(text);
        // LastColourCode guarantees a character after the caret sign, so this index is valid.
        // "^0xff0000ffHi" becomes "^0xff0000ffHi^-", while text whose last code is already "^-" is
        // left alone.
        if (last >= 0 && text.c_str()[last + 1] != '-') {
            text += "^-";
            UISetScriptText(item->m_szVar.c_str(), text.c_str());
        }
    }
    // A caret of -1 means the item is not being edited.
    if (item != nullptr) item->m_nCaret = -1;
    UIReleaseCapture();
    SDL_StopTextInput();
}

bool UIIsPointOverMenuItem(int32_t x, int32_t y) {
    if (UIIsInterfaceHiddenOnWorld()) return false;
    const CRectangle safeZone = UIGetSafeZone();
    const CPosition point{x, y};
    for (int32_t i = 0; CUIMenu* menu = UIGetStackMenu(i); ++i) {
        // An enabled chunk of 0 and a missing interactable property both mean there is no
        // condition, so the menu counts.
        if (menu->m_nEnabled != 0 && UIEvalChunkInt(menu->m_nEnabled) == 0) continue;
        if (menu->m_pInteractable && UIValueAsInt(menu->m_pInteractable) == 0) continue;
        const UIRect rect = UIGetMenuInputRect(*menu, safeZone);
        for (CUIMenuItem* item = menu->m_pItems; item != nullptr; item = item->m_pNext) {
            if (!UIHitTestItem(point, UIRect{item->m_nX, item->m_nY, item->m_nWidth, item->m_nHeight}, item,
                               CPosition{rect.x, rect.y}))
                continue;
            // A disabled item under the point does not end the search; another item or menu there
            // may still count.
            if (UIIsItemEnabled(item)) return true;
        }
    }
    return false;
}

void UIPlaceCaret(CUIMenuItem& item, const UIRect& menuRect, const CPosition& point) {
    const CTextString text = UIGetScriptText(item.m_szVar.c_str());
    UIRect box = UIGetItemScreenRect(item, menuRect);
    // The clip is copied before scrolling and the bar's width change the box, so it remains the
    // item's visible rectangle while the text layout moves.
    const UIRect clip = box;
    box.y += item.m_nScrollOffset;
    if (!item.m_szScrollbar.IsEmpty()) box.width -= kUIScrollbarWidth;
    CFont font;
    font.Load(!item.m_szFont.IsEmpty() ? item.m_szFont.c_str() : g_nEngineMode == 3 ? "BOOKMANI" : "NORMAL");
    int64_t size = item.m_nPoint;
    // Multiplied before dividing, in 64 bits: 12 points at a zoom of 150 give 18. A size of 0 then
    // becomes 10, and the hit test receives it limited to 1 to 79.
    if (item.m_nUseFontZoom == 1 && g_pVastelHollin != nullptr && g_pVastelHollin->GetGame() != nullptr)
        size = size * g_pVastelHollin->GetGame()->GetOptions().m_nZoom / 100;
    if (size == 0) size = 10;
    const STextRect rect{box.x, box.y, box.width, box.height};
    const STextRect cut{clip.x, clip.y, clip.width, clip.height};
    item.m_nCaret = CFont::HitTestText(text.c_str(), rect, cut, item.m_nHAlign, item.m_nVAlign, font.GetFace(),
                                       int(std::clamp<int64_t>(size, 1, 79)), point.x, point.y);
}
