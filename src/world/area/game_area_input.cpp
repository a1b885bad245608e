// The world view's input: presses, releases, clicks and the hover point turned into selection,
// orders to the selected group, travel through an area edge, view centring and edge scrolling.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "animation/creature_animation.h"
#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "creature/game_sprite.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "ui/cursor/vel_cursor.h"
#include "screens/world/screen_world.h"
#include "script/script_action.h"
#include "ui/menus/item_press.h"
#include "world/area/game_area.h"
#include "world/objects/game_entity.h"
#include "world/objects/overhead_text.h"
#include "world/velmora_game.h"

namespace {

// A release this close to its press on both axes is a click.
constexpr int32_t kClickSlack = 8;
constexpr uint8_t kTravelTerrain = 14;
// While this bit is set in m_nAreaFlags, releases never turn into edge travel.
constexpr uint32_t kNoEdgeTravel = 0x40;
constexpr int16_t kActionLeaveAreaByEdge = 91;
constexpr int16_t kActionMoveToPoint = 23;
// The two pending target kinds for which OnGroundClick hands over a ground point.
constexpr uint8_t kPointTargets = 20;
constexpr uint8_t kAnyTargets = 255;

int CursorKind() {
    const CVelCursor* cursor = velmora::Cursor();
    return cursor != nullptr ? cursor->GetCursor() : -1;
}

// Half-open test: the right and bottom edges already lie outside the view.
bool InsideScreen(const CVelmora& view, const CPosition& point) {
    return point.x >= view.m_rView.left && point.x < view.m_rView.right && point.y >= view.m_rView.top &&
           point.y < view.m_rView.bottom;
}

bool ItemDragged() {
    const CScreenWorld* world = velmora::WorldScreen();
    return world != nullptr && world->m_nDraggedItem != -1;
}

// The rectangle's width and height; a rectangle of at most 8 x 8 is a click.
CPosition RectSize(const CRectangle& r) { return CPosition{std::abs(r.right - r.left), std::abs(r.bottom - r.top)}; }
// Both sides must be within the slack: 8 by 8 is a click, 9 by 2 is a drag. A cleared rectangle,
// all -1, measures 0 by 0 and so counts as a click too.
bool IsClickSized(const CRectangle& r) {
    const CPosition s = RectSize(r);
    return s.x <= kClickSlack && s.y <= kClickSlack;
}

void ReturnToNormal(CVelGame& game) {
    game.SetState(0, 0);
    game.m_actionBar.m_nCurrentState = CVelButtonArray::kDefaultState;
    game.m_actionBar.RefreshState();
}

// Reflects point through start. From (100, 100), a drag to (130, 90) gives (70, 110), so the
// facing point handed to the group lies opposite the drag.
CPosition Mirror(const CPosition& start, const CPosition& point) {
    return CPosition{2 * start.x - point.x, 2 * start.y - point.y};
}

}  // namespace

// Stretches the vertical side by 4/3 before taking the diagonal: a 30 by 30 drag becomes 30 by 40
// and measures 50. The squares are summed in 64 bits so that a long drag cannot overflow.
int32_t CGameArea::DragLength(const CRectangle& rect) {
    const CPosition s = RectSize(rect);
    const int64_t h = 4 * int64_t(s.y) / 3;
    return int32_t(std::sqrt(double(int64_t(s.x) * s.x + h * h)));
}

bool CGameArea::IsPointExplored(const CPosition& point) const {
    return m_cSightMap.IsCellExplored(m_cSightMap.GetCellIndex(point));
}

// Points outside the search map cost the same as impassable ground, so callers need no bounds
// check of their own. The low four bits of the terrain class pick one of 16 entries.
uint8_t CGameArea::GetWalkCost(const CPosition& point) const {
    if (point.x < 0 || point.y < 0) return CPathGrid::kImpassable;
    const CPosition cell = CPathGrid::CellOfPoint(point);
    if (!m_cSearchMap.ContainsCell(cell)) return CPathGrid::kImpassable;
    return m_terrainWalk[m_cSearchMap.GetTerrainClass(cell) & 0x0F];
}

// Holds a screen point to the last pixel inside the view, then shifts it by the scroll position.
// With a view from 0 to 800 scrolled to 1000, x 900 becomes 799 and then 1799. The inner max keeps
// std::clamp's bounds in order when the rectangle is empty.
CPosition CGameArea::ClampIntoView(const CPosition& point) const {
    const CRectangle& r = m_cViewport.m_rView;
    const CPosition inside{std::clamp(point.x, r.left, std::max(r.left, r.right - 1)),
                           std::clamp(point.y, r.top, std::max(r.top, r.bottom - 1))};
    return CPosition{m_cViewport.m_ptViewPosition.x + inside.x - r.left, m_cViewport.m_ptViewPosition.y + inside.y - r.top};
}

// Callers pass (-1, -1) as facing while the drag is still too short to give a direction.
void CGameArea::ShowFormationPreview(const CPosition& point, const CPosition& facing) {
    if (m_pGame == nullptr) return;
    m_pGame->m_selectedGroup.SetFormationDestinations(point, m_pGame->m_nFormation, facing);
}

// Records what lay under the press and where the drag starts; OnMouseMove and OnSelectRelease work
// from these fields. A press outside the view changes nothing.
void CGameArea::OnSelectPress(const CPosition& point) {
    if (!InsideScreen(m_cViewport, point)) return;
    const CPosition world = m_cViewport.ScreenToWorld(point);
    CVelGame* game = m_pGame;
    const int16_t state = game != nullptr ? game->m_nState : 0;
    HoverAtPress(world);
    // A formation is not placed on unknown ground it could not walk.
    if (state == 3 && !m_bHoverFound && !IsPointExplored(world) && GetWalkCost(world) == CPathGrid::kImpassable) return;
    // In the touch interface a rectangle starts only in selection mode; without one, the release
    // measures as a click.
    if (m_bSelectionMode || !velmora::TouchUI()) m_rSelection = CRectangle{world.x, world.y, world.x, world.y};
    if (m_bHoverFound) {
        m_iPressedObject = m_iHoverObject;
    } else {
        const float zoom = m_cViewport.m_fZoom;
        // The search radius is in world units, so it is scaled by the zoom: at zoom 2 it is twice
        // kPickRadius.
        m_iPressedObject = PickObjectNear(world, int32_t(zoom * float(kPickRadius)));
        if (m_iPressedObject != -1) {
            // The near object becomes the hovered one as well, because OnSelectRelease gives an
            // order only when the pressed and hovered ids agree.
            m_iHoverObject = m_iPressedObject;
            m_bHoverFound = 1;
        }
    }
    m_ptDragStart = world;
    if (CursorKind() == kCursorMove) ShowFormationPreview(world, CPosition{-1, -1});
    if (game == nullptr) return;
    if (state == 3 && game->m_selectedGroup.GetCount() > 0) m_bFormationDrag = 1;
    if (state == 0) {
        CVelButtonArray& bar = game->m_actionBar;
        if (bar.m_nCurrentState != bar.m_nPreviousState) bar.RestorePreviousState();
    }
}

// Tracks the pointer through one of three cases: a formation drag, a selection mode waiting for
// its first corner, or a rectangle being stretched. Edge scrolling is worked out afterwards in
// each case.
void CGameArea::OnMouseMove(const CPosition& point) {
    if (!m_bLoaded) return;
    // An x of -1 marks a pointer with no place in the world. It becomes -2, which fails the
    // world.x >= -1 tests below and so leaves a drag as it was.
    const CPosition world = point.x == -1 ? CPosition{-2, -2} : m_cViewport.ScreenToWorld(point);
    m_ptCursor = point;
    m_nHoverTicks = 0;
    CVelGame* game = m_pGame;
    const int16_t state = game != nullptr ? game->m_nState : 0;
    if (m_bFormationDrag && world.x >= -1) {
        // Within the slack the formation previews at the drag start without a facing; beyond it,
        // the mirrored pointer supplies one.
        if (std::abs(world.x - m_ptDragStart.x) <= kClickSlack && std::abs(world.y - m_ptDragStart.y) <= kClickSlack) {
            const int kind = CursorKind();
            if (kind == kCursorMove || kind == kCursorFormation) ShowFormationPreview(m_ptDragStart, CPosition{-1, -1});
            else if (game != nullptr) game->m_selectedGroup.ClearDestinationMarkers();
            if (state == 0) velmora::SetCursorKind(kCursorMove);
        } else {
            const CPosition clamped = ClampIntoView(point);
            ShowFormationPreview(m_ptDragStart, Mirror(m_ptDragStart, clamped));
            if (state == 0) velmora::SetCursorKind(kCursorFormation);
        }
        // The rectangle follows the formation drag too, because OnSelectRelease takes the click
        // test and the drag length from it.
        if (state == 3 && m_rSelection.left != -1) {
            const CPosition corner = ClampIntoView(point);
            m_rSelection.right = corner.x;
            m_rSelection.bottom = corner.y;
        }
    } else if (m_bSelectionMode && m_rSelection.left == -1) {
        // Selection mode begins with a cleared rectangle, so the first move sets all its corners
        // and later moves stretch it.
        m_rSelection = CRectangle{world.x, world.y, world.x, world.y};
        if (state == 3) m_ptDragStart = world;
    } else if (m_rSelection.left != -1 && world.x >= -1) {
        const CPosition corner = ClampIntoView(point);
        m_rSelection.right = corner.x;
        m_rSelection.bottom = corner.y;
        const CPosition size = RectSize(m_rSelection);
        // Past the slack this is a box selection, so the formation markers go; shrinking back
        // within the slack can bring the preview back.
        if (size.x > kClickSlack || size.y > kClickSlack) {
            if (game != nullptr) game->m_selectedGroup.ClearDestinationMarkers();
            if (state == 0) velmora::SetCursorKind(0);
        } else {
            if (CursorKind() == kCursorMove) ShowFormationPreview(m_ptDragStart, CPosition{-1, -1});
            else if (game != nullptr) game->m_selectedGroup.ClearDestinationMarkers();
            if (state == 0) velmora::SetCursorKind(kCursorMove);
        }
    }
    UpdateEdgeScroll(point);
}

// Directions run clockwise from 1 at the top to 8 at the top left, with 0 for none.
void CGameArea::UpdateEdgeScroll(const CPosition& point) {
    const float zoom = m_cViewport.m_fZoom;
    const int32_t w = int32_t(float(m_cViewport.GetViewWidth()) * zoom);
    const int32_t h = int32_t(float(m_cViewport.GetViewHeight()) * zoom);
    const int32_t x = point.x, y = point.y;
    // A point outside the view returns early, so the last direction stays in force.
    if (x < 0 || x > w || y < 0 || y > h) return;
    // While the view settles after OnActivate, a pointer resting on an edge must not start a
    // scroll.
    if (m_nSettleTicks > 0) {
        m_nScrollDirection = 0;
        m_cViewport.m_nKeyScrollRamp = kSettleScrollRamp;
        return;
    }
    if (ItemDragged()) return;
    // The margin is half a percent of each side: 5 pixels for a view 1000 wide.
    const double mx = 0.005 * double(w), my = 0.005 * double(h);
    int32_t d = 0;
    // On the left edge the corners reach a twelfth of the height inwards. With h at 600, y up to
    // 50 gives 8, y from 549 gives 6, and the stretch between gives 7.
    if (x <= mx) d = y <= h / 12 ? 8 : (y >= 11 * h / 12 - 1 ? 6 : 7);
    else if (x >= w - 1 - mx) d = y <= my ? 2 : (y >= h - 1 - my ? 4 : 3);
    else d = y <= my ? 1 : (y >= h - 1 - my ? 5 : 0);
    const bool noSpeed = m_pGame != nullptr && m_pGame->m_options.m_scrollSpeed == 0;
    if (velmora::TouchUI() || noSpeed) d = 0;
    m_nScrollDirection = d;
    if (d != 0)
        if (CVelCursor* cursor = velmora::Cursor()) {
            // The cursor counts its directions from 0, so 1 to 8 become 0 to 7.
            cursor->m_nScrollDirection = d - 1;
            cursor->SetCursor(CVelCursor::kScroll);
        }
}

// Decides between an order, a formation, edge travel and a box selection from the rectangle's
// size, the game state and what the press hit. The rectangle is cleared at the end, so everything
// that needs it must run before that.
void CGameArea::OnSelectRelease(const CPosition& point) {
    CVelGame* game = m_pGame;
    if (game == nullptr) return;
    const bool touch = velmora::TouchUI();
    if (!touch && game->m_nState == 3) m_bSelectionMode = 0;
    // Selection mode is on but no rectangle has begun, so the mode stays armed for the next move.
    if (m_bSelectionMode && m_rSelection.left == -1) return;
    // A drag up or to the left leaves the corners reversed; they are put in order before
    // SelectInRectangle tests creatures against them.
    if (m_rSelection.left > m_rSelection.right) std::swap(m_rSelection.left, m_rSelection.right);
    if (m_rSelection.top > m_rSelection.bottom) std::swap(m_rSelection.top, m_rSelection.bottom);
    const bool edgeTravel = (m_nAreaFlags & kNoEdgeTravel) == 0;
    const CPosition world = m_cViewport.ScreenToWorld(point);
    const bool valid = world.x >= 0 && world.y >= 0;
    const bool click = IsClickSized(m_rSelection);
    const bool startExplored = IsPointExplored(m_ptDragStart);
    CSelectedGroup& group = game->m_selectedGroup;
    const int16_t state = game->m_nState;
    // Other states answer clicks only, and only on explored ground: state 2 wants an object, the
    // rest go to OnGroundClick with the press point.
    if (state != 0 && state != 3) {
        if (click && valid && startExplored) {
            if (state == 2) {
                if (m_iPressedObject != -1 && m_iPressedObject == m_iHoverObject) OrderPressedObject(world);
            } else {
                OnGroundClick(m_ptDragStart);
            }
        }
    } else {
        if (click && valid) {
            if (startExplored) {
                // Press and release must agree on the object, so sliding off it before letting go
                // gives it no order.
                if (m_iPressedObject != -1 && m_iPressedObject == m_iHoverObject) {
                    OrderPressedObject(world);
                } else if (state == 3) {
                    group.MoveTo(m_ptDragStart, game->m_nFormation, Mirror(m_ptDragStart, world), DragLength(m_rSelection));
                    m_bFormationDrag = 0;
                    ReturnToNormal(*game);
                } else if (touch) {
                    const CPosition cell = CPathGrid::CellOfPoint(world);
                    // A touch release has no earlier hover to rely on, so the terrain under it is
                    // tested here. Travel also needs explored ground and a last button other than
                    // 0.
                    if (edgeTravel && m_cSearchMap.GetTerrainClass(cell) == kTravelTerrain &&
                        game->m_actionBar.m_nLastButton != 0 && IsPointExplored(world)) {
                        m_bPickHighlight = 1;
                        OrderEdgeTravel(world);
                    } else {
                        OnGroundClick(m_ptDragStart);
                    }
                } else if (m_bPickHighlight && edgeTravel) {
                    OrderEdgeTravel(m_ptDragStart);
                } else {
                    OnGroundClick(m_ptDragStart);
                }
            }
        } else if (!click && state == 3) {
            const int32_t length = DragLength(m_rSelection);
            if (length > 0) {
                group.MoveTo(m_ptDragStart, game->m_nFormation, Mirror(m_ptDragStart, world), length);
                m_bFormationDrag = 0;
                ReturnToNormal(*game);
                m_bSelectionMode = 0;
            }
        } else if (!click && state == 0 && m_rSelection.left != -1) {
            SelectInRectangle(m_rSelection);
            if (touch) m_bSelectionMode = 0;
        }
        group.ClearDestinationMarkers();
    }
    m_rSelection = CRectangle{-1, -1, -1, -1};
    velmora::SetCursorKind(kCursorMove);
}

// Selects party members, allies and familiars that touch the rectangle, stand in this area and can
// take orders. It uses m_pGame unchecked, so the caller must have tested it.
void CGameArea::SelectInRectangle(const CRectangle& rect) {
    CVelGame& game = *m_pGame;
    std::vector<int32_t> candidates;
    for (int slot = 0; slot < game.GetPartyCount(); ++slot) candidates.push_back(game.GetPartyId(slot));
    for (const CPointerList* list : {&game.m_lstAllies, &game.m_lstFamiliars})
        for (CPointerList::Position p = list->GetHeadPosition(); p != nullptr;) candidates.push_back(LayerId(list->GetNext(p)));
    CRectangle box = rect;
    bool first = true;
    for (const int32_t id : candidates) {
        CGameSprite* creature = FindCreatureById(id);
        if (creature == nullptr || creature->m_nKindTimer <= 0 || creature->m_pArea != this) continue;
        if (!creature->IntersectsRect(box) || !creature->CanReceiveOrders(false)) continue;
        // The old selection is dropped only when the first eligible creature turns up, so a box
        // over empty ground leaves the group as it was.
        if (first) {
            const CScreenWorld* world = velmora::WorldScreen();
            if (world == nullptr || (world->m_bPickPartyOpen == 0 && world->m_bDeathScreenOpen == 0))
                game.ValidateSelectedGroup();
            game.UnselectAll();
            first = false;
        }
        if (!game.m_selectedGroup.Contains(id)) game.SwitchToCharacterArea(id, false);
    }
    if (!first) game.UpdateActionBarForSelection();
}

// Works only in state 0 and only prepares: the order itself is given by OnClickRelease.
void CGameArea::OnOrderPress(const CPosition& point) {
    if (!InsideScreen(m_cViewport, point) || m_pGame == nullptr || m_pGame->m_nState != 0) return;
    const CPosition world = m_cViewport.ScreenToWorld(point);
    // The release clicks the hovered object.
    HoverAtPress(world);
    if (m_rSelection.left == -1 && IsPointExplored(world)) {
        m_ptDragStart = world;
        if (m_pGame->m_selectedGroup.GetCount() > 0) {
            if (CursorKind() == kCursorMove) ShowFormationPreview(world, CPosition{-1, -1});
            m_bFormationDrag = 1;
        }
    } else {
        // Puts the start out of reach of a click: any world point from 0 upwards is at least 9
        // away on both axes, one more than the slack.
        m_ptDragStart = CPosition{-9, -9};
    }
}

// In state 0 a release near its press clicks the hovered object; otherwise a formation drag in
// progress becomes a ground click. In other states it cancels back to normal, except while state 3
// has a rectangle in progress.
void CGameArea::OnClickRelease(const CPosition& point) {
    CVelGame* game = m_pGame;
    if (game == nullptr) return;
    if (game->m_nState != 0) {
        if (!(game->m_nState == 3 && m_rSelection.left != -1)) ReturnToNormal(*game);
    } else {
        const CPosition world = m_cViewport.ScreenToWorld(point);
        const bool near = std::abs(world.x - m_ptDragStart.x) <= kClickSlack &&
                          std::abs(world.y - m_ptDragStart.y) <= kClickSlack;
        CGameEntity* hovered = m_bHoverFound ? FindObjectById(m_iHoverObject) : nullptr;
        if (near && world.x >= 0 && hovered != nullptr) hovered->OnClick(world);
        else if (m_bFormationDrag) OnGroundClick(world);
        m_bFormationDrag = 0;
        game->m_selectedGroup.ClearDestinationMarkers();
    }
    velmora::SetCursorKind(kCursorMove);
}

// In state 1 the click supplies a target point for the pending order; in state 0 it sends the
// group there. Other states ignore it.
void CGameArea::OnGroundClick(const CPosition& point) {
    CVelGame* game = m_pGame;
    if (game == nullptr) return;
    if (game->m_selectedGroup.GetCount() > 0) ApplyRunMode();
    if (game->m_nState == 1) {
        game->ForgetLastOrderPoint();
        // Outside engine mode 3 an impassable point is refused and state 1 stays on, so the player
        // can pick again.
        if (g_nEngineMode != 3 && GetWalkCost(point) == CPathGrid::kImpassable) return;
        bool complete = true;
        if (game->m_nPendingTargetKind == kPointTargets || game->m_nPendingTargetKind == kAnyTargets)
            complete = game->AddPendingTargetPoint(point.x, point.y) == 0 || !game->IsPendingOrderPicking();
        // An order that still wants points keeps state 1 for the next click, except in engine mode
        // 3.
        if (!complete && g_nEngineMode != 3) return;
        ReturnToNormal(*game);
        return;
    }
    if (game->m_nState == 0) OrderGroupToPoint(point);
}

// The object is looked up again by id, since it may have gone or changed area since the press.
void CGameArea::OrderPressedObject(const CPosition& point) {
    CGameEntity* object = FindObjectById(m_iPressedObject);
    if (object != nullptr && object->m_pArea == this) object->OnGroupOrder(point);
}

// Works in cells of 16 by 12 and returns 4 for the left edge, 12 for the right, 8 for the top and
// 0 for the bottom. Columns are tested first, so a corner belongs to its side edge: with w at
// 1600, x from 1568 gives 12. Further in, the corner thirds of the area choose a direction, and
// the rest gives -1.
int CGameArea::GetEdgeDirection(const CPosition& point) const {
    const int32_t w = m_cViewport.m_nAreaWidth, h = m_cViewport.m_nAreaHeight;
    const int32_t column = point.x / 16, row = point.y / 12;
    if (column < 2) return 4;
    if (column >= w / 16 - 2) return 12;
    if (row < 2) return 8;
    if (row >= h / 12 - 2) return 0;
    const bool left = point.x < w / 3, right = point.x > 2 * w / 3;
    const bool top = point.y < h / 3, bottom = point.y > 2 * h / 3;
    if (left && top) return 8;
    if (left && bottom) return 4;
    if (right && bottom) return 0;
    if (right && top) return 12;
    return -1;
}

void CGameArea::OrderEdgeTravel(const CPosition& point) {
    CVelGame* game = m_pGame;
    if (game == nullptr) return;
    if (game->m_selectedGroup.GetCount() > 0) ApplyRunMode();
    const int direction = GetEdgeDirection(point);
    if (direction < 0) return;
    // North, east, south and west links of the file header (the header copy starts at byte 8).
    size_t link = 0;
    switch (direction) {
    case 8: link = 0x18; break;
    case 12: link = 0x24; break;
    case 0: link = 0x30; break;
    default: link = 0x3C; break;
    }
    // The offsets count from the start of the file, so the 8 bytes missing from the header copy
    // are taken off.
    const uint8_t* record = m_header + (link - 8);
    char name[9] = {};
    for (int i = 0; i < 8; ++i) name[i] = char(record[i]);
    const uint32_t flags = uint32_t(record[8] | (record[9] << 8) | (record[10] << 16) | (uint32_t(record[11]) << 24));
    // Packs two values into one number: bit 0 of the link's flags goes to bit 16, the direction
    // stays below. Direction 12 with the flag set gives 65548.
    const int32_t value = int32_t((flags & 1u) * 65536u) + direction;
    for (const int32_t id : game->m_selectedGroup.CopyIds()) {
        CGameSprite* creature = FindCreatureById(id);
        if (creature == nullptr) continue;
        // The walk first, the edge's action when it arrives.
        creature->InsertAction(CScriptAction(kActionLeaveAreaByEdge, CTextString(name), point.x, point.y, value));
        // Inserted second so that it goes ahead of the edge action.
        creature->InsertAction(CScriptAction(kActionMoveToPoint, point, 0, 0));
    }
    game->ForgetLastOrderPoint();
}

// In state 0 centres the view on the point; while an order is picking targets it ends the picking.
void CGameArea::OnDoubleClick(const CPosition& point) {
    if (!InsideScreen(m_cViewport, point) || m_pGame == nullptr) return;
    CVelGame& game = *m_pGame;
    if (game.m_nState == 0) {
        // The menu test takes the pointer's own position, not the event's point, when the
        // application object exists.
        const CPosition mouse = g_pHollin != nullptr ? g_pHollin->m_ptPointer : point;
        if (!velmora::TouchUI() && UIIsPointOverMenuItem(mouse.x, mouse.y)) return;
        const CPosition world{m_cViewport.m_ptViewPosition.x + point.x - m_cViewport.m_rView.left,
                              m_cViewport.m_ptViewPosition.y + point.y - m_cViewport.m_rView.top};
        m_cViewport.SetViewPosition(world.x - m_cViewport.GetViewWidth() / 2, world.y - m_cViewport.GetViewHeight() / 2,
                                    true);
        return;
    }
    if ((game.m_nState == 1 || game.m_nState == 2) && game.IsPendingOrderPicking()) {
        // The -1 values stand in place of a target; the state returns to normal whatever the call
        // answers.
        if (game.m_nState == 1) game.AddPendingTargetPoint(-1, -1);
        else game.AddPendingTargetObject(-1);
        ReturnToNormal(game);
    }
}

// The always-run option inverts the toggle: with both on the group walks, and with the option
// alone it runs.
void CGameArea::ApplyRunMode() {
    if (m_pGame == nullptr) return;
    const CScreenWorld* world = velmora::WorldScreen();
    bool run = world != nullptr && world->m_bRunToggle != 0;
    if (m_pGame->m_options.m_bAlwaysRun) run = !run;
    for (const int32_t id : m_pGame->m_selectedGroup.CopyIds())
        if (CGameSprite* creature = FindCreatureById(id))
            if (CCreatureAnimation* animation = creature->m_animation.m_pAnimation.get())
                animation->SetRunMode(run ? 1 : 0, 1);
}

void CGameArea::OnTap(const CPosition& worldPoint) { m_ptLastTap = worldPoint; }

void CGameArea::EndPan() { ++m_nPansEnded; }

// Clearing the rectangle on entry lets OnMouseMove start a new one; leaving the mode keeps the
// rectangle as it is.
void CGameArea::SetSelectionMode(bool on) {
    m_bSelectionMode = on ? 1 : 0;
    if (on) m_rSelection = CRectangle{-1, -1, -1, -1};
}

void CGameArea::SetKeyScrollDirection(int32_t direction) { m_nKeyScrollDirection = ItemDragged() ? 0 : direction; }

// The requested zoom is applied first and then pulled back into the limits. The screen rectangle
// is set again last, so that it is handled under the final zoom.
void CGameArea::SetZoom(float zoom, bool force) {
    m_cViewport.SetZoom(zoom, force);
    if (m_cViewport.m_fZoom > g_fMaxZoom) m_cViewport.SetZoom(g_fMaxZoom, false);
    if (m_cViewport.m_fZoom < g_fMinZoom) m_cViewport.SetZoom(g_fMinZoom, false);
    m_cViewport.SetScreenRect(m_cViewport.m_rScreen);
}

// Takes ownership of text: it ends up in the list or is deleted here, so a caller must not use it
// after a return of 0. A null text returns 1.
int CGameArea::AddOverheadText(COverheadText* text, bool replace, bool log) {
    if (text == nullptr) return 1;
    // Logged before the replacement step, which may delete text.
    if (log && g_pVastelHollin != nullptr && g_pVastelHollin->GetEngineWorld() != nullptr)
        g_pVastelHollin->GetEngineWorld()->AddCombatLogLine(text->m_text);
    if (replace) {
        for (CPointerList::Position pos = m_lOverheadTexts.GetHeadPosition(); pos != nullptr;) {
            auto* other = static_cast<COverheadText*>(m_lOverheadTexts.GetNext(pos));
            if (other->GetOwnerId() != text->GetOwnerId()) continue;
            // An existing kind 4 text of the same owner stays in place. A new kind 4 hands over
            // its words, a new kind 5 is dropped, and neither joins the list.
            if ((text->GetKind() == 4 || text->GetKind() == 5) && other->GetKind() == 4) {
                if (text->GetKind() == 4) other->SetText(text->m_text);
                delete text;
                return 0;
            }
            // Other texts of this owner are expired and updated at once; pos has already moved
            // past them.
            other->SetExpiry(0);
            other->Update();
        }
    }
    m_lOverheadTexts.AddTail(text);
    return 0;
}
