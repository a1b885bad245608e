/*
 * Decides which tooltip an item shows and where. Forced tooltips are drawn with their item or
 * queued until UIDrawDeferredTooltips, while ordinary ones are only recorded in g_uiHover, with
 * their text, anchor and bounds, for the hovered item. The script variable instanceId is set
 * before an item's tooltip properties are evaluated, because their expressions may read it.
 */
#include "ui/menus/item_tooltip.h"

#include <algorithm>
#include <vector>

#include "core/app/engine_mode.h"
#include "media/text/font.h"
#include "media/video/display_mode.h"
#include "ui/menu_system.h"
#include "ui/menus/menu_input.h"
#include "ui/menus/menu_input_state.h"
#include "ui/menus/menu_stack.h"
#include "ui/menus/ui_menu.h"
#include "ui/script_calls/ui_script_file.h"
#include "ui/script_calls/world_script_calls.h"

namespace {

// A forced tooltip kept for after the last menu. The item is held as drawn: a List's cell is a
// copy that is gone by then, and a chunk may free the menus while they are drawn.
struct SDeferredTooltip {
    CUIMenuItem item;
    UIRect rect;
    int32_t opacity;
};

// One queue shared by the functions here, created on first use.
std::vector<SDeferredTooltip>& DeferredTooltips() {
    static std::vector<SDeferredTooltip> list;
    return list;
}

int32_t ClampToInt32(int64_t value) { return int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)); }

}  // namespace

CRectangle UITooltipBounds(const CTextString& constrain) {
    if (constrain.IsEmpty()) return CRectangle{0, 0, int32_t(g_nLogicalWidth), int32_t(g_nLogicalHeight)};
    int32_t area[4];
    // The script returns x, y, width and height, which become edges: 100, 50, 300, 200 gives right
    // 400 and bottom 250. The sums are made in 64 bits and clamped.
    UICallScriptRect("Velmora_GetAreaScreen", constrain.c_str(), area);
    return CRectangle{area[0], area[1], ClampToInt32(int64_t(area[0]) + area[2]),
                      ClampToInt32(int64_t(area[1]) + area[3])};
}

void UIDrawItemTooltip(const CUIMenuItem& item, int32_t x, int32_t y, int32_t width, int32_t height, int32_t opacity) {
    UISetScriptInt("instanceId", item.m_nInstanceId);
    const CTextString text = UIValueAsText(item.m_pTooltip);
    if (text.IsEmpty()) return;
    CFont font;
    int32_t placement = 2;
    if (g_nEngineMode == 3) {
        font.Load("BOOKMANI");
        font.m_nPointSize = 19;
        placement = 3;
    } else {
        font.Load("TOOLTIP");
        font.m_nPointSize = 12;
    }
    // A position set on the item overrides the mode's default; 0 means unset.
    if (item.m_nTooltipPosition != 0) placement = item.m_nTooltipPosition;
    const int64_t textWidth = font.GetTextWidth(text.c_str(), 4096, false);
    const CRectangle bounds =
        UITooltipBounds(item.m_pTooltipConstrain ? UIValueAsText(item.m_pTooltipConstrain) : CTextString());
    const int64_t right = int64_t(x) + width;
    // The tooltip starts at the item's right edge unless the text and 30 pixels would pass the
    // screen. On a width of 1024, an item at 900 that is 50 wide with text of 200 would reach
    // 1180, so it starts at 900 - 200 - 30 = 670.
    const int64_t left = int64_t(g_nLogicalWidth) < right + textWidth + 30 ? int64_t(x) - textWidth - 30 : right;
    UIDrawTooltip(ClampToInt32(left), ClampToInt32(int64_t(y) + height), text.c_str(), placement, x, y, width, height,
                  bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top, opacity);
}

void UIDrawForcedTooltipLayer(UIItemDraw& draw) {
    CUIMenuItem& item = draw.item;
    if (!item.m_pTooltipForce) return;
    UISetScriptInt("instanceId", item.m_nInstanceId);
    if (UIValueAsInt(item.m_pTooltipForce) == 0) return;
    // Reached only once the force value is known to be nonzero, so the queue holds no tooltip that
    // was switched off.
    if (item.m_bTooltipForceTop != 0) {
        DeferredTooltips().push_back(SDeferredTooltip{item, draw.rect, draw.opacity});
        return;
    }
    UIDrawItemTooltip(item, draw.rect.x, draw.rect.y, draw.rect.width, draw.rect.height, draw.opacity);
}

void UICaptureItemTooltip(UIItemDraw& draw, CUIMenu* menu) {
    CUIMenuItem& item = draw.item;
    if (g_bUiTooltipReady == 0 || item.m_nKind == kUIItemLabel || !item.m_pTooltip) return;
    const CPosition point = g_uiHover.m_ptPointer;
    if (!UIHitTestItem(point, UIRect{item.m_nX, item.m_nY, item.m_nWidth, item.m_nHeight}, &item, draw.origin))
        return;
    if (menu != nullptr) {
        // An item behind a modal menu gets no tooltip even when the pointer is over it.
        if (UIIsCoveredByModal(menu)) return;
        // Where items overlap, the one the hit test finds wins, but only if it has a tooltip of
        // its own; otherwise this item may still show one.
        const CUIMenuItem* top = UIHitItemAt(menu, UIGetMenuInputRect(*menu, UIGetSafeZone()), point);
        if (top != nullptr && top != &item && top->m_pTooltip) return;
    }
    // A forced tooltip is already drawn by its own layer, so recording it here would show it
    // twice.
    if (item.m_pTooltipForce) {
        UISetScriptInt("instanceId", item.m_nInstanceId);
        if (UIValueAsInt(item.m_pTooltipForce) != 0) return;
    }
    UISetScriptInt("instanceId", item.m_nInstanceId);
    g_uiHover.m_szText = UIValueAsText(item.m_pTooltip);
    if (item.m_pTooltipTarget) {
        // A target that names no item leaves the rectangle it gave before.
        const CTextString name = UIValueAsText(item.m_pTooltipTarget);
        // The target's position is relative to the menu, so the draw origin is added to get screen
        // coordinates.
        if (const CUIMenuItem* target = UILookupItem(name.c_str()))
            g_uiHover.m_targetAnchor = UIRect{draw.origin.x + target->m_nX, draw.origin.y + target->m_nY,
                                              target->m_nWidth, target->m_nHeight};
    } else {
        g_uiHover.m_itemAnchor = draw.rect;
    }
    // Written on each capture, so that the bounds of a previously hovered item do not carry over.
    g_uiHover.m_szConstrain = item.m_pTooltipConstrain ? UIValueAsText(item.m_pTooltipConstrain) : CTextString();
}

void UIDrawDeferredTooltips() {
    // Taken out first: a tooltip chunk may draw menus again and queue more.
    std::vector<SDeferredTooltip> list;
    // The swap leaves the shared queue empty. Tooltips queued during the loop go there and wait
    // for the next call, without invalidating the list being walked.
    list.swap(DeferredTooltips());
    for (const SDeferredTooltip& request : list)
        UIDrawItemTooltip(request.item, request.rect.x, request.rect.y, request.rect.width, request.rect.height,
                          request.opacity);
}

// Drops the queued item copies without drawing them.
void UIClearDeferredTooltips() { DeferredTooltips().clear(); }
