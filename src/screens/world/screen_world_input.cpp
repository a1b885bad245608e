// The world screen's mouse road into the visible area, and the touch gestures that pan and zoom
// the world.
#include <SDL_events.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/engine_events.h"
#include "core/app/vastel_hollin.h"
#include "creature/game_sprite.h"
#include "game/vel_game.h"
#include "ui/cursor/vel_cursor.h"
#include "media/video/display_mode.h"
#include "screens/world/screen_world.h"
#include "ui/menus/menu_input_state.h"
#include "ui/menus/menu_stack.h"
#include "world/area/game_area.h"

namespace {

constexpr uint32_t kFocusLost = 13;
constexpr int16_t kGameStateFormation = 3;
constexpr int16_t kActionFollowed = 10;
constexpr float kWheelStep = 0.05f;
// Motion is multiplied by this before rounding, which keeps a decimal of it. PanBack uses the
// result as it is, while the middle-button drag divides the factor out again at the end.
constexpr int kPanScale = 10;

CGameArea* VisibleArea() {
    CVelGame* game = Game();
    return game != nullptr ? game->GetVisibleArea() : nullptr;
}

bool PartyTakesOrders() {
    const CVelGame* game = Game();
    // Only the lowest bit of the interface state decides whether the party takes orders. InputArea
    // builds on this, so most handlers below do nothing while the bit is clear.
    return game != nullptr && (uint32_t(game->m_nInterfaceState) & 1u) != 0;
}

// The visible area, when the world takes input now.
CGameArea* InputArea() { return PartyTakesOrders() ? VisibleArea() : nullptr; }

bool TouchUI() { return g_pVastelHollin != nullptr && g_pVastelHollin->IsTouchUI(); }

// The menus' hover record stands for the point being over a menu item.
bool OverMenuItem() { return g_pUiHoveredItem != nullptr; }

void SetPressed(bool on) { CVastelEngine::SetCursorPressed(on); }

CPosition ToView(const CGameArea& area, int x, int y) { return area.m_cViewport.WindowPointToView(CPosition{x, y}); }

// A gesture's window point on the logical screen.
CPosition GesturePoint(const SDL_Event& event) {
    int x = int(event.tfinger.x);
    int y = int(event.tfinger.y);
    // The mapping rewrites x and y in place. Without a display mode the point stays in window
    // coordinates.
    if (g_pHollin != nullptr && g_pHollin->GetDisplayMode() != nullptr) g_pHollin->GetDisplayMode()->WindowToLogical(x, y);
    return CPosition{x, y};
}

// The view origin moves back by the motion, in tenths scaled by the zoom.
void PanBack(CVelmora& view, float dx, float dy) {
    // With dx 2.0 and a zoom of 0.5 the motion rounds to 10, so an origin x of 300 becomes 290.
    // Subtracting makes the world follow the finger.
    const CPosition origin = view.GetViewPosition();
    const int32_t mx = int32_t(std::lround(dx * float(kPanScale) * view.m_fZoom));
    const int32_t my = int32_t(std::lround(dy * float(kPanScale) * view.m_fZoom));
    view.SetViewPosition(origin.x - mx, origin.y - my, true);
}

}  // namespace

// A lock id of -1 or a paused game means no following. Otherwise the locked creature must exist,
// and either a drag is under way in the visible area, its action is the followed one, or it has an
// order destination.
bool CScreenWorld::IsScrollFollowing() const {
    const CVelGame* game = Game();
    if (m_nScrollLockId == -1 || game == nullptr || game->m_bPaused) return false;
    const CGameSprite* creature = FindCreatureById(m_nScrollLockId);
    if (creature == nullptr) return false;
    const CGameArea* area = game->GetVisibleArea();
    const bool dragging = area != nullptr && (area->m_ptDragStart.x != -1 || area->m_ptDragStart.y != -1);
    return dragging || creature->GetCurrentAction().m_actionID == kActionFollowed ||
           creature->m_orderDestination[0] != -1;
}

// The wheel handler calls this too, to refresh the hover after a zoom.
void CScreenWorld::OnMouseMove(int x, int y) {
    if (TouchUI()) return;
    if (CGameArea* area = InputArea()) area->OnMouseMove(ToView(*area, x, y));
}

void CScreenWorld::OnLButtonDblClk(int x, int y) {
    if (CGameArea* area = InputArea()) area->OnDoubleClick(ToView(*area, x, y));
    SetPressed(true);
}

void CScreenWorld::OnLButtonDown(int x, int y) {
    if (!TouchUI()) {
        UIResetInputState();
        if (CGameArea* area = InputArea()) {
            const CPosition point = ToView(*area, x, y);
            area->OnSelectPress(point);
            // While the view follows a creature the click is completed at once at the same point.
            // OnLButtonUp skips its own release in that state, so the area does not get two.
            if (IsScrollFollowing()) area->OnSelectRelease(point);
        }
    }
    SetPressed(true);
}

void CScreenWorld::OnLButtonUp(int x, int y) {
    // Takes the visible area without asking whether the party takes orders, so that the pressed
    // cursor is let go even when orders were switched off between press and release. With the
    // touch interface a release counts only over an object.
    CGameArea* area = VisibleArea();
    if (area == nullptr || (TouchUI() && area->m_iHoverObject == -1)) return;
    SetPressed(false);
    if (PartyTakesOrders() && !IsScrollFollowing() && !m_bSuspended) area->OnSelectRelease(ToView(*area, x, y));
}

void CScreenWorld::OnMButtonDown(int, int) { m_bMiddleDrag = 1; }

void CScreenWorld::OnMButtonUp(int, int) {
    CGameArea* area = InputArea();
    // A middle click without any drag sets the zoom back to the interface scale. Game() needs no
    // test here, since InputArea returns an area only when there is a game.
    if (area != nullptr && !m_bDraggedSincePress) area->SetZoom(Game()->m_options.GetUIScaleFactor(), true);
    // Both flags are cleared whether or not the area took input, so a later press starts clean.
    m_bMiddleDrag = 0;
    m_bDraggedSincePress = 0;
}

void CScreenWorld::OnRButtonDblClk(int, int) {
    if (PartyTakesOrders()) SetPressed(true);
}

void CScreenWorld::OnRButtonDown(int x, int y) {
    if (CGameArea* area = InputArea()) area->OnOrderPress(ToView(*area, x, y));
}

void CScreenWorld::OnRButtonUp(int x, int y) {
    if (CGameArea* area = InputArea()) area->OnClickRelease(ToView(*area, x, y));
    SetPressed(false);
}

void CScreenWorld::OnMouseWheel(int up, int, int, int) {
    if (OverMenuItem() || !PartyTakesOrders()) return;
    CGameArea* area = VisibleArea();
    if (area == nullptr || !area->m_cViewport.m_bUserZoom) return;
    CVelmora& view = area->m_cViewport;
    // Wheel up lowers the zoom value and wheel down raises it, unless the reverse setting turns
    // the sign round.
    float step = up != 0 ? -kWheelStep : kWheelStep;
    if (g_pHollin != nullptr && g_pHollin->m_bReverseMouseWheelZoom) step = -step;
    const float before = view.m_fZoom;
    view.AdjustZoom(step);
    // The zoom is applied only when the step really changed the value, so a step that has no
    // effect leaves the view alone.
    if (view.m_fZoom != before) view.ApplyZoom();
    // The world has shifted under a pointer that did not move, so the last mouse position is
    // replayed to find what lies beneath it now.
    if (g_pHollin != nullptr) OnMouseMove(g_pHollin->m_nLastMouseX, g_pHollin->m_nLastMouseY);
}

bool CScreenWorld::OnEvent(const SDL_Event& original) {
    CVelGame* game = Game();
    // A device reset loses the textures, so the cache is emptied before the input test below. It
    // must happen even while the party takes no orders.
    if (original.type == SDL_RENDER_DEVICE_RESET && game != nullptr) game->m_tileTextureCache.ReleaseAll();
    // The handler works on a copy, because an inertia event is rewritten into a pan below. The
    // base class at the end gets that rewritten copy.
    SDL_Event event = original;
    if (event.type == kEventPanInertia) {
        // Kept for the frame render's replay, and handled now as the pan it stands for, marked by
        // its kind word so that it never ends the pan.
        static_assert(sizeof m_panGesture == sizeof event);
        event.type = kEventPan;
        event.tfinger.touchId = SDL_TouchID(kEventPanInertia);
        std::memcpy(m_panGesture, &event, sizeof m_panGesture);
    }
    CGameArea* area = InputArea();
    if (area != nullptr) {
        CVelmora& view = area->m_cViewport;
        switch (event.type) {
        case SDL_WINDOWEVENT:
            if (event.window.event == kFocusLost) {
                // Once the focus is gone the release of a held key may go to another window, so
                // both scroll directions are stopped here and the view does not run on.
                area->m_nScrollDirection = 0;
                area->m_nKeyScrollDirection = 0;
            }
            break;
        case kEventScreenKeyboard:
            // The keyboard closed.
            if (event.user.code == 0) UIResetInputState();
            break;
        case SDL_MOUSEMOTION:
            if (!OverMenuItem() && m_bMiddleDrag) {
                // The relative motion is mapped as two points, the zero point and the motion, and
                // then subtracted. An offset in the window mapping cancels out that way and only
                // the scale remains.
                int x0 = 0, y0 = 0, x1 = event.motion.xrel, y1 = event.motion.yrel;
                if (CDisplayMode* display = g_pHollin != nullptr ? g_pHollin->GetDisplayMode() : nullptr) {
                    display->WindowToLogical(x0, y0);
                    display->WindowToLogical(x1, y1);
                }
                const float zoom = view.m_fZoom;
                // With a logical motion of 8 and a zoom of 0.5 this gives 40. A view 1200 wide on
                // a screen 800 wide turns that into 60, and dividing by the pan scale moves the
                // origin by 6. The 64-bit type keeps the product from overflowing.
                const int64_t mx = std::lround(float(x1 - x0) * float(kPanScale) * zoom);
                const int64_t my = std::lround(float(y1 - y0) * float(kPanScale) * zoom);
                // Into the viewport as the point mapping scales, without its clamp at 0, which
                // would stop every drag to the left or up.
                const int64_t sw = std::max(view.m_rScreen.right - view.m_rScreen.left, 1);
                const int64_t sh = std::max(view.m_rScreen.bottom - view.m_rScreen.top, 1);
                const int32_t dx = int32_t(mx * view.GetViewWidth() / sw / kPanScale);
                const int32_t dy = int32_t(my * view.GetViewHeight() / sh / kPanScale);
                const CPosition origin = view.GetViewPosition();
                view.SetViewPosition(origin.x - dx, origin.y - dy, true);
                // Tells OnMButtonUp that this press was a drag, so that it does not reset the
                // zoom.
                m_bDraggedSincePress = 1;
            }
            break;
        case SDL_FINGERUP:
            // Lifting the finger ends a running selection with the point (-1, -1) in place of a
            // position in the view.
            if (!OverMenuItem() && area->m_bSelectionMode) area->OnSelectRelease(CPosition{-1, -1});
            break;
        case SDL_FINGERMOTION:
            // SDL gives finger positions as fractions of the window, so 0.25 on a logical width of
            // 1280 becomes 320. The engine's own gestures below carry window points instead and go
            // through GesturePoint.
            if (area->m_bSelectionMode)
                area->OnMouseMove(CPosition{int(event.tfinger.x * float(g_nLogicalWidth)),
                                            int(event.tfinger.y * float(g_nLogicalHeight))});
            break;
        case kEventZoom: {
            const float factor = event.tfinger.dx;
            // Tested before SetZoom changes the zoom, since the test asks for the value the
            // gesture started from.
            if (view.m_fZoom >= g_fMaxZoom && factor < 0.0f) OnLeftPanelButtonClick(1);
            // The gesture multiplies the current zoom, where the wheel adds a fixed step, and the
            // clamp holds the product within the global limits.
            view.SetZoom(std::clamp(view.m_fZoom * factor, g_fMinZoom, g_fMaxZoom), false);
            return true;
        }
        case kEventPan: {
            const CPosition point = GesturePoint(event);
            if (OverMenuItem() || UIHasFocusedItem()) break;
            // In the formation state, without the touch interface, a pan places the formation
            // instead of moving the view. The area enters selection mode, which the finger events
            // above then move and finish.
            if (!TouchUI() && game->m_nState == kGameStateFormation) {
                area->SetSelectionMode(true);
                area->OnSelectPress(ToView(*area, point.x, point.y));
                return true;
            }
            if (area->m_bSelectionMode) break;
            PanBack(view, event.tfinger.dx, event.tfinger.dy);
            // Its kind word the pan's own type and its phase word 0.
            if (uint32_t(event.tfinger.touchId) == kEventPan && event.tfinger.fingerId == 0) area->EndPan();
            break;
        }
        case kEventTap: {
            if (OverMenuItem() || area->m_bSelectionMode) break;
            const CPosition point = GesturePoint(event);
            const CPosition inView = ToView(*area, point.x, point.y);
            // OnTap takes a world point, while the press and release take a point in the view.
            // Together they make one tap act as a complete left click.
            area->OnTap(view.WindowPointToWorld(point));
            area->OnSelectPress(inView);
            area->OnSelectRelease(inView);
            return true;
        }
        default:
            break;
        }
    }
    return CVastelEngine::OnEvent(event);
}
