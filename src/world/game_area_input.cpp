// The world view's input as far as the world screen's mouse road needs it: presses, releases,
// clicks and the hover point, in the area's own coordinates.
#include <algorithm>
#include <cstdlib>

#include "core/app/vastel_hollin.h"
#include "game/vel_game.h"
#include "media/cursor/vel_cursor.h"
#include "screens/screen_world.h"
#include "world/game_area.h"
#include "world/overhead_text.h"

namespace {

// A release this close to its press on both axes is a click.
constexpr int32_t kClickSlack = 8;

// Without a game no state matches, so the handlers that ask for one do nothing.
bool InGameState(const CVelGame* game, int16_t state) { return game != nullptr && game->m_nState == state; }

// Takes off the view rectangle's corner, then adds the scroll position: with the view scrolled to
// x 500 and its left edge at 20, point x 120 becomes 600. Zoom plays no part here.
CPosition ViewToWorld(const CVelmora& view, const CPosition& point) {
    return CPosition{view.m_ptViewPosition.x + point.x - view.m_rView.left,
                     view.m_ptViewPosition.y + point.y - view.m_rView.top};
}

// The right and bottom edges lie outside, so a view from 0 to 640 takes x 0 to 639.
bool InsideView(const CVelmora& view, const CPosition& point) {
    return point.x >= view.m_rView.left && point.x < view.m_rView.right && point.y >= view.m_rView.top &&
           point.y < view.m_rView.bottom;
}

void SetMoveCursor() {
    if (g_pVastelHollin != nullptr && g_pVastelHollin->GetCursor() != nullptr) g_pVastelHollin->GetCursor()->SetCursor(4);
}

}  // namespace

void CGameArea::OnSelectPress(const CPosition& point) {
    if (!InsideView(m_cViewport, point)) return;
    const CPosition world = ViewToWorld(m_cViewport, point);
    const bool touch = g_pVastelHollin != nullptr && g_pVastelHollin->IsTouchUI();
    // The rectangle starts with no size and OnMouseMove stretches it; a left of -1 means that none
    // is open. A touch press outside selection mode opens none, yet still records the pressed
    // object and the drag start.
    if (m_bSelectionMode || !touch) m_rSelection = CRectangle{world.x, world.y, world.x, world.y};
    m_iPressedObject = m_bHoverFound ? m_iHoverObject : -1;
    m_ptDragStart = world;
}

void CGameArea::OnSelectRelease(const CPosition& point) {
    const bool touch = g_pVastelHollin != nullptr && g_pVastelHollin->IsTouchUI();
    if (!touch && InGameState(m_pGame, 3)) m_bSelectionMode = 0;
    if (m_bSelectionMode && m_rSelection.left == -1) return;
    const bool valid = point.x >= 0 && InsideView(m_cViewport, point);
    const CPosition world = ViewToWorld(m_cViewport, point);
    // Measured in world points, so scrolling between press and release counts as movement. From
    // (100, 100), a release at (108, 92) is a click and one at (109, 100) is not.
    const bool click = m_rSelection.left != -1 && std::abs(world.x - m_ptDragStart.x) <= kClickSlack &&
                       std::abs(world.y - m_ptDragStart.y) <= kClickSlack;
    // The click goes to the place of the press, not of the release. It must come before the
    // rectangle is cleared below.
    if (valid && click && InGameState(m_pGame, 0)) OnGroundClick(m_ptDragStart);
    m_rSelection = CRectangle{-1, -1, -1, -1};
    SetMoveCursor();
}

void CGameArea::OnDoubleClick(const CPosition& point) {
    if (!InsideView(m_cViewport, point) || !InGameState(m_pGame, 0)) return;
    const CPosition world = ViewToWorld(m_cViewport, point);
    // Half the view size is taken off so that the clicked point lands in the middle.
    m_cViewport.SetViewPosition(world.x - m_cViewport.GetViewWidth() / 2, world.y - m_cViewport.GetViewHeight() / 2,
                                true);
}

void CGameArea::OnOrderPress(const CPosition& point) {
    if (!InsideView(m_cViewport, point) || !InGameState(m_pGame, 0)) return;
    // With a selection open, the drag start moves to (-9, -9). OnSelectRelease then measures from
    // there, so the release is no click unless it ends within kClickSlack of that point.
    m_ptDragStart = m_rSelection.left == -1 ? ViewToWorld(m_cViewport, point) : CPosition{-9, -9};
}

void CGameArea::OnClickRelease(const CPosition&) {
    if (InGameState(m_pGame, 0)) m_bFormationDrag = 0;
    SetMoveCursor();
}

void CGameArea::OnMouseMove(const CPosition& point) {
    if (!m_bLoaded) return;
    m_ptCursor = point;
    m_nHoverTicks = 0;
    // A negative x is no position on the view, so it leaves the open rectangle as it was.
    if (m_rSelection.left != -1 && point.x >= 0) {
        const CPosition world = ViewToWorld(m_cViewport, point);
        m_rSelection.right = world.x;
        m_rSelection.bottom = world.y;
    }
}

void CGameArea::OnTap(const CPosition& worldPoint) { m_ptLastTap = worldPoint; }

void CGameArea::EndPan() { ++m_nPansEnded; }

void CGameArea::SetSelectionMode(bool on) {
    m_bSelectionMode = on ? 1 : 0;
    // Dropping the rectangle makes OnSelectRelease return early until a new press opens one.
    if (on) m_rSelection = CRectangle{-1, -1, -1, -1};
}

void CGameArea::SetZoom(float zoom, bool force) {
    m_cViewport.SetZoom(zoom, force);
    // The limits are applied after the requested zoom, and the screen rectangle is set last so
    // that it goes with the final value.
    if (m_cViewport.m_fZoom > g_fMaxZoom) m_cViewport.SetZoom(g_fMaxZoom, false);
    if (m_cViewport.m_fZoom < g_fMinZoom) m_cViewport.SetZoom(g_fMinZoom, false);
    m_cViewport.SetScreenRect(m_cViewport.m_rScreen);
}

// Takes over the text, which is either put in the list or deleted, so the caller must not use it
// after a return of 0. A null text gives 1.
int CGameArea::AddOverheadText(COverheadText* text, bool replace, bool log) {
    if (text == nullptr) return 1;
    // Logging comes first because the replace step may delete the text.
    if (log && g_pVastelHollin != nullptr && g_pVastelHollin->GetEngineWorld() != nullptr)
        g_pVastelHollin->GetEngineWorld()->AddCombatLogLine(text->m_text);
    if (replace) {
        for (CPointerList::Position pos = m_lOverheadTexts.GetHeadPosition(); pos != nullptr;) {
            auto* other = static_cast<COverheadText*>(m_lOverheadTexts.GetNext(pos));
            if (other->GetOwnerId() != text->GetOwnerId()) continue;
            // A kind 4 text already shown by the same owner stays: a new kind 4 only hands it its
            // words, and a new kind 5 is dropped.
            if ((text->GetKind() == 4 || text->GetKind() == 5) && other->GetKind() == 4) {
                if (text->GetKind() == 4) other->SetText(text->m_text);
                delete text;
                return 0;
            }
            other->SetExpiry(0);
            other->Update();
        }
    }
    m_lOverheadTexts.AddTail(text);
    return 0;
}
