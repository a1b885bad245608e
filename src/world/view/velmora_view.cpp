// The viewport's geometry: screen and view rectangles, the conversions between window, screen and
// world points, the clamp of the view position, and the zoom.
#include <algorithm>
#include <cstdlib>

#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "game/game_options.h"
#include "game/vel_game.h"
#include "ui/cursor/vel_cursor.h"
#include "media/video/display_mode.h"
#include "rules/duskmantle.h"
#include "ui/menus/item_press.h"
#include "ui/menus/menu_stack.h"
#include "ui/script_calls/world_script_calls.h"
#include "world/area/game_area.h"
#include "world/view/velmora.h"
#include "world/velmora_game.h"

// Maps between the window, the view and the world, and keeps the view position within the area.
// The view rectangle is the screen rectangle multiplied by the zoom, so a larger zoom shows more
// of the world. SetViewPosition and ApplyZoom both pass through ClampViewPosition, which also
// adjusts the fine position, the scroll destination and the scroll direction. Zoom requests go
// through SetZoom, which applies the lock and user zoom rules before ApplyZoom rebuilds the view
// around its centre.
float g_fMinZoom = 0.5f;
// SetZoom enforces just the minimum; this bound is applied by AdjustZoom, so FitZoom can go beyond
// it.
float g_fMaxZoom = 1.4f;

namespace {

// Lies outside the directions 1 to 8.
constexpr int32_t kDirectionBlocked = 9;
constexpr int kCursorEdge = 6;

// Positions of huge areas wrap in the 32-bit fine position instead of overflowing.
int32_t Fine(int32_t v) { return int32_t(int64_t(v) * CVelmora::kFine); }

// Scales the corners, so the position moves along with the size: 100..900 at zoom 0.5 becomes
// 50..450. Fractions are cut towards zero.
CRectangle Scaled(const CRectangle& rect, float zoom) {
    return CRectangle{int32_t(float(rect.left) * zoom), int32_t(float(rect.top) * zoom),
                      int32_t(float(rect.right) * zoom), int32_t(float(rect.bottom) * zoom)};
}

// The width (index 2) or height (3) of a menu or item as the UI scripts place it, in world pixels;
// 0 when the scripts know no such item.
int32_t MenuExtent(const char* name, int index, float zoom) {
    int32_t rect[4];
    UICallScriptRect("Velmora_GetArea", name, rect);
    // The zoom turns interface pixels into world pixels: a bar 80 high covers 40 at zoom 0.5.
    return int32_t(float(rect[index]) * zoom);
}

bool MenuShown(const char* menu) { return UIIsMenuOnStack(menu) && !UIIsInterfaceHidden(); }

int32_t BottomInset(float zoom) {
    // With no bar on screen nothing covers the bottom of the area, so the view needs no extra room
    // there.
    if (!MenuShown("WORLD_ACTIONBAR") || velmora::AreaMapScreenActive()) return 0;
    if (g_nEngineMode == 3) {
        const CGameOptions* options = velmora::Options();
        const char* bar = options != nullptr && options->m_bUseTouchActionbar ? "WORLD_ACTIONBAR_LEFT_TABLET"
                                                                               : "WORLD_ACTIONBAR_LEFT";
        return UIIsMenuOnStack(bar) ? MenuExtent(bar, 3, zoom) : 0;
    }
    int32_t inset = MenuExtent("WORLD_ACTIONBAR", 3, zoom);
    // At most one of the two panels is added to the bar, and the dialog takes precedence.
    if (UIIsMenuOnStack("WORLD_DIALOG"))
        inset += MenuExtent("worldDialogBackground", 3, zoom);
    else if (UIIsMenuOnStack("WORLD_MESSAGES"))
        inset += MenuExtent("messagesRect", 3, zoom);
    return inset;
}

// The scroll cursor of a direction, or the edge cursor for a blocked one.
void ShowDirectionCursor(int32_t direction) {
    CVelCursor* cursor = g_pVastelHollin != nullptr ? g_pVastelHollin->GetCursor() : nullptr;
    if (cursor == nullptr) return;
    if (direction == kDirectionBlocked) {
        cursor->SetCursor(kCursorEdge, false, -1);
        return;
    }
    // Directions count from 1 here and from 0 in the cursor, so direction 3 is stored as 2.
    cursor->m_nScrollDirection = direction - 1;
    cursor->SetCursor(CVelCursor::kScroll, false, -1);
}

// The scroll direction of a centred axis: diagonals become straight moves along the other axis,
// straight moves across the centred axis are blocked.
int32_t CentredDirection(int32_t d, bool xAxis) {
    // With x centred, only 1 and 5 are left as moves, so the diagonals 2 and 8 turn into 1. Values
    // not listed, such as 9, come back unchanged.
    if (xAxis) {
        if (d == 2 || d == 8) return 1;
        if (d == 4 || d == 6) return 5;
        if (d == 3 || d == 7) return kDirectionBlocked;
    } else {
        if (d == 2 || d == 4) return 3;
        if (d == 6 || d == 8) return 7;
        if (d == 1 || d == 5) return kDirectionBlocked;
    }
    return d;
}

}  // namespace

// ---- geometry and conversion ----

bool CVelmora::SetScreenRect(const CRectangle& rect) {
    if (!m_bTileMapLoaded) return false;
    const CRectangle old = m_rView;
    m_rScreen = rect;
    m_rView = Scaled(rect, m_fZoom);
    // An x of -1 means no destination. An active one shifts with the view's corner, unless it
    // already equals the drawn origin.
    if (m_ptScrollDestination.x != -1 && m_ptScrollDestination.DiffersXY(m_ptDrawnOrigin.x, m_ptDrawnOrigin.y)) {
        m_ptScrollDestination.x += m_rView.left - old.left;
        m_ptScrollDestination.y += m_rView.top - old.top;
    }
    m_bScreenRectChanged = 1;
    return true;
}

// The result is in view coordinates, which include the zoom. Points on the right and bottom edges
// count as inside, and anything beyond gives (-1, -1).
CPosition CVelmora::WorldToScreen(const CPosition& world) const {
    const int32_t x = m_rView.left + world.x - m_ptViewPosition.x;
    const int32_t y = m_rView.top + world.y - m_ptViewPosition.y;
    if (x < m_rView.left || x > m_rView.right || y < m_rView.top || y > m_rView.bottom) return CPosition{-1, -1};
    return CPosition{x, y};
}

// Reverses WorldToScreen. Without a touch interface it also gives (-1, -1) while the mouse is over
// a menu item.
CPosition CVelmora::ScreenToWorld(const CPosition& screen) const {
    const bool inside = screen.x >= m_rView.left && screen.x <= m_rView.right && screen.y >= m_rView.top &&
                        screen.y <= m_rView.bottom;
    if (!inside) return CPosition{-1, -1};
    // The menus are asked about where the mouse rests, not about the point given.
    const bool touch = g_pVastelHollin != nullptr && g_pVastelHollin->IsTouchUI();
    if (!touch) {
        const CPosition mouse = g_pHollin != nullptr ? g_pHollin->m_ptPointer : CPosition{};
        if (UIIsPointOverMenuItem(mouse.x, mouse.y)) return CPosition{-1, -1};
    }
    return CPosition{m_ptViewPosition.x + screen.x - m_rView.left, m_ptViewPosition.y + screen.y - m_rView.top};
}

CPosition CVelmora::WindowPointToView(const CPosition& point) const {
    // At least 1, so an empty screen rectangle does not divide by zero.
    const int64_t sw = std::max(m_rScreen.right - m_rScreen.left, 1);
    const int64_t sh = std::max(m_rScreen.bottom - m_rScreen.top, 1);
    // Multiplies in 64 bits before dividing, which keeps precision: with a screen 800 wide at zoom
    // 0.5 and both corners at 0, point 200 becomes 400 * 200 / 800 = 100.
    const int64_t x = m_rView.left + int64_t(GetViewWidth()) * (point.x - m_rScreen.left) / sw;
    const int64_t y = m_rView.top + int64_t(GetViewHeight()) * (point.y - m_rScreen.top) / sh;
    return CPosition{int32_t(std::max<int64_t>(x, 0)), int32_t(std::max<int64_t>(y, 0))};
}

// Unlike ScreenToWorld, this neither rejects points outside the view nor asks the menus.
CPosition CVelmora::WindowPointToWorld(const CPosition& point) const {
    const CPosition v = WindowPointToView(point);
    return CPosition{m_ptViewPosition.x + v.x - m_rView.left, m_ptViewPosition.y + v.y - m_rView.top};
}

CPosition CVelmora::WorldToDrawPoint(int32_t x, int32_t y) const {
    // Uses the origin of the last drawn tiles, not the current view position, so the point lines
    // up with those tiles even after the view has moved.
    return CPosition{m_rView.left + x - m_ptDrawnOrigin.x, m_rView.top + y - m_ptDrawnOrigin.y};
}

// ---- the clamp ----

void CVelmora::ClampViewPosition(int32_t& x, int32_t& y, const CRectangle& view) {
    const int32_t w = view.right - view.left;
    const int32_t h = view.bottom - view.top;
    int32_t left = 0, right = 0, top = 0, bottom = 0;
    if (velmora::ShowBlackSpace() || velmora::ZoomedOutMapMode()) {
        // Half a view of margin lets the area's edges reach the middle of the view.
        left = right = w / 2;
        top = bottom = h / 2;
    } else {
        // The view may run past the area by the width a sidebar covers, so the cells under it can
        // still be brought into the open.
        if (MenuShown("LEFT_SIDEBAR")) left = MenuExtent("leftSidebarBackground", 2, m_fZoom);
        if (MenuShown("RIGHT_SIDEBAR")) right = MenuExtent("rightSidebarBackground", 2, m_fZoom);
        bottom = BottomInset(m_fZoom);
    }

    bool edgeX = false, edgeY = false, centredX = false, centredY = false;
    if (x < -left) {
        x = -left;
        edgeX = true;
        m_ptFine.x = Fine(x);
    }
    // An area 1000 wide without insets gives 200 for a view of 800. For a view of 1200 it gives
    // -200, so x becomes -100 and leaves 100 empty on both sides.
    const int32_t maxX = m_nAreaWidth + right - w;
    if (x > maxX) {
        x = maxX;
        edgeX = true;
        if (maxX < 0) {
            x = maxX >> 1;
            edgeX = false;
            centredX = true;
        }
        m_ptFine.x = Fine(x);
        if (m_ptScrollDestination.x != -1) m_ptScrollDestination.x = x;
    }
    if (y < -top) {
        y = -top;
        edgeY = true;
        m_ptFine.y = Fine(y);
    }
    const int32_t maxY = m_nAreaHeight + bottom - h;
    if (y > maxY) {
        y = maxY;
        edgeY = true;
        if (maxY < 0) {
            y = maxY >> 1;
            edgeY = false;
            centredY = true;
        }
        m_ptFine.y = Fine(y);
        // Tests x on purpose, since x alone marks whether a destination exists.
        if (m_ptScrollDestination.x != -1) m_ptScrollDestination.y = y;
    }

    // The position is already clamped by now; a scroll lock only leaves the direction and cursor
    // alone.
    if (velmora::ScrollLocked()) return;
    CVelGame* game = Game();
    CGameArea* visible = game != nullptr ? game->GetVisibleArea() : nullptr;
    if (visible == nullptr) return;
    int32_t& direction = visible->m_nScrollDirection;
    if (edgeX || edgeY) {
        direction = kDirectionBlocked;
        ShowDirectionCursor(kDirectionBlocked);
    }
    // The y step sees what the x step changed. With both axes centred, direction 2 becomes 1 and
    // then blocked.
    for (const bool xAxis : {true, false}) {
        if (!(xAxis ? centredX : centredY)) continue;
        const int32_t changed = CentredDirection(direction, xAxis);
        if (changed == direction) continue;
        direction = changed;
        ShowDirectionCursor(changed);
    }
}

int CVelmora::SetViewPosition(int32_t x, int32_t y, bool resetFine) {
    ClampViewPosition(x, y, m_rView);
    m_ptViewPosition = CPosition{x, y};
    m_bViewMoved = 1;
    // Without the reset the fine position keeps its fraction, except on an axis the clamp has
    // corrected.
    if (resetFine) m_ptFine = CPosition{Fine(x), Fine(y)};
    return 1;
}

void CVelmora::SetScrollDestination(const CPosition& point) { SetScrollDestination(point, velmora::Ticks()); }

void CVelmora::SetScrollDestination(const CPosition& point, uint32_t now) {
    CPosition p = point;
    if (!velmora::ShowBlackSpace() && !m_bUnclampedDestination) {
        // The limit is the area's size, not the last valid view position; ClampViewPosition
        // handles the rest. The inner max keeps the bounds of std::clamp in order.
        p.x = std::clamp(p.x, 0, std::max(m_nAreaWidth, 0));
        p.y = std::clamp(p.y, 0, std::max(m_nAreaHeight, 0));
    }
    m_ptScrollDestination = p;
    m_nLastScrollTime = now;
}

// ---- zoom ----

void CVelmora::SetZoom(float zoom, bool force) {
    // Zero is no zoom level: it clears the flag, so RelaxZoom may work again, and leaves m_fZoom
    // as it is.
    if (zoom == 0.0f) {
        m_bZoomSet = 0;
        return;
    }
    if (g_nEngineMode == 3 && g_QRM != nullptr && g_QRM->m_bFreezeActive) force = true;
    const bool lock = velmora::ZoomLock();
    // Unless forced or in the zoomed-out map mode, a lock refuses the request, and with user zoom
    // off the interface scale replaces the value asked for.
    if ((lock || !m_bUserZoom) && !velmora::ZoomedOutMapMode() && !force) {
        if (lock) return;
        m_fZoom = velmora::UIScaleFactor();
        m_bZoomSet = 0;
        return;
    }
    m_bZoomSet = 1;
    zoom = std::max(zoom, g_fMinZoom);
    if (zoom == m_fZoom) return;
    m_fZoom = zoom;
    ApplyZoom();
    // Stored as a whole percentage, so 0.75 becomes 75.
    if (CVelGame* game = Game()) game->m_nZoomValue = int32_t(zoom * 100.0f);
}

void CVelmora::ApplyZoom() {
    // The old size has to be read before m_rView is replaced. Going from width 800 to 400 at x =
    // 100 gives 100 + 400 - 200 = 300, so the centre stays at 500.
    const int32_t oldWidth = GetViewWidth();
    const int32_t oldHeight = GetViewHeight();
    m_rView = Scaled(m_rScreen, m_fZoom);
    int32_t x = m_ptViewPosition.x + oldWidth / 2 - GetViewWidth() / 2;
    int32_t y = m_ptViewPosition.y + oldHeight / 2 - GetViewHeight() / 2;
    ClampViewPosition(x, y, m_rView);
    m_ptViewPosition = CPosition{x, y};
    m_ptFine = CPosition{Fine(x), Fine(y)};
    m_bViewMoved = 1;
}

void CVelmora::AdjustZoom(float delta) {
    if (!m_bUserZoom) return;
    // Not forced, so a zoom lock still applies.
    SetZoom(std::clamp(m_fZoom + delta, g_fMinZoom, g_fMaxZoom), false);
}

void CVelmora::EnableUserZoom(bool on) {
    if (uint8_t(on) != m_bUserZoom) {
        if (!on) {
            // Saved before the interface scale overwrites it, so switching user zoom on again
            // restores it. ApplyZoom is called directly because SetZoom would still test the old
            // m_bUserZoom.
            m_fSavedUserZoom = m_fZoom;
            m_fZoom = velmora::UIScaleFactor();
        } else {
            m_fZoom = m_fSavedUserZoom;
        }
        ApplyZoom();
    }
    m_bUserZoom = on ? 1 : 0;
    if (CVelGame* game = Game()) game->m_nUserZoom = m_bUserZoom;
}

void CVelmora::FitZoom(float width, float height) {
    const float w = g_nLogicalWidth != 0 ? float(g_nLogicalWidth) : 1.0f;
    const float h = g_nLogicalHeight != 0 ? float(g_nLogicalHeight) : 1.0f;
    // The smaller ratio keeps the view within both limits: 1600 by 900 over a logical 800 by 600
    // gives 1.5, a view of 1200 by 900.
    SetZoom(std::min(width / w, height / h), true);
}

void CVelmora::RelaxZoom() {
    if (m_bZoomSet) return;
    float zoom = m_fZoom;
    // Each call covers half the remaining distance to the range, so 0.45 becomes 0.5 and 1.6
    // becomes 1.5.
    if (zoom < 0.55f)
        zoom += (0.55f - zoom) / 2.0f;
    else if (zoom > 1.4f)
        zoom -= (zoom - 1.4f) / 2.0f;
    if (zoom == m_fZoom) return;
    SetZoom(zoom, false);
    // SetZoom may have set the flag, which would stop the next call from continuing.
    m_bZoomSet = 0;
}

void CVelmora::ApplyZoomLock() {
    // Has to be forced, since SetZoom otherwise refuses changes while the lock is on.
    if (velmora::ZoomLock()) SetZoom(velmora::UIScaleFactor(), true);
}
