/*
 * Shows the selected character's area through the world screen's zoom, with a small picture of it,
 * and turns clicks and keys into view moves, notes and reveals. SetArea is the hub: it sets the
 * area pointer, picture, markers and view rectangle that drawing and note methods read afterwards.
 * View moves are not carried out here but left with the world screen as a pending centre. Note
 * editing fills pending fields in the area's note list, which the Done and Delete handlers then
 * act on. Pick mode lasts while m_nPickCaster is not -1 and adds the reveal to a left click.
 */
#include "screens/panels/screen_map.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "creature/game_sprite.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "media/video/display_mode.h"
#include "resources/text/string_overrides.h"
#include "rules/rule_book.h"
#include "screens/base/menu_screen_render.h"
#include "screens/world/screen_world.h"
#include "screens/world/screen_world_map.h"
#include "ui/cursor/vel_cursor.h"
#include "ui/menu_frames.h"
#include "ui/menus/menu_input_state.h"
#include "ui/menus/menu_stack.h"
#include "ui/menus/ui_menu.h"
#include "ui/script_calls/game_script_calls.h"
#include "ui/script_calls/map_note_script_calls.h"
#include "ui/script_calls/message_script_calls.h"
#include "ui/script_calls/world_script_calls.h"
#include "world/area/game_area.h"

namespace {

constexpr int kCursorNormal = 0;
constexpr int kCursorPick = 20;
constexpr uint8_t kPlacementCursor = 2;
constexpr int kRestBinding = 31;
constexpr int kFirstPortraitBinding = 175;
// The left-panel buttons the bindings 0-8 press.
constexpr int kBindingButtons[9] = {3, 4, 0, 2, 0, 5, 6, 7, 8};

CScreenWorld* WorldScreen() { return g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineWorld() : nullptr; }

// Null both for an id that finds nothing and for an object of another kind, so callers need one
// test before using creature fields.
CGameSprite* CreatureOf(int32_t id) {
    CGameEntity* object = FindObjectById(id);
    return object != nullptr && object->GetObjectType() == ObjectKind::kCreature ? static_cast<CGameSprite*>(object)
                                                                                : nullptr;
}

}  // namespace

CScreenMap::CScreenMap() { InitDefaultKeyBindings(m_keyTable.m_keys); }

CScreenMap::~CScreenMap() = default;

// ---- activation ----

void CScreenMap::EngineActivated() {
    // The engine mode decides the fonts on every activation, not once in the constructor.
    const bool mode3 = g_nEngineMode == 3;
    m_fontTitle.Load(mode3 ? "BOOKMANI" : "STONESML");
    m_fontText.Load(mode3 ? "BOOKMANI" : "STONESML");
    m_fontTool.Load(mode3 ? "BOOKMANI" : "TOOLFONT");
    // The pins are made again for this showing: the menus may have been loaded anew since.
    if (m_pArea != nullptr) m_pArea->m_notes.HideNotes();
    // Must follow the HideNotes above: SetArea calls ShowNotes only while the note list is not
    // active, so without the hiding the old pins would stay.
    SetAreaFromSelected();
    if (m_nPickCaster != -1) UIResetInputState();
    UpdateCursor(m_nPickCaster != -1 ? kCursorPick : kCursorNormal);
    CVelGame* game = Game();
    CScreenWorld* world = WorldScreen();
    // The world's clock runs under the map only when the option does not make the map pause and
    // the game is not paused already.
    if (game != nullptr && !game->m_options.m_bPausingMap && !game->IsPaused()) game->m_worldTimer.StartTime();
    UIPushMenu("AREA_MAP");
    // EngineDeactivated takes this zoom back with ReverseAutoZoom, except on the way to the world
    // map.
    if (world != nullptr) world->StartAutoZoom(false);
}

void CScreenMap::EngineDeactivated() {
    UIResetInputState();
    UIPopMenu("AREA_MAP");
    // The note panel may still be open over the map when the screen is left, so its menu goes too.
    UIPopMenu("NOTE_ADD");
    if (m_pArea != nullptr) m_pArea->m_notes.HideNotes();
    // The world map keeps the zoom that fits the area: it comes back here.
    CScreenWorld* world = WorldScreen();
    const bool toWorldMap = g_pVastelHollin != nullptr && m_pNextEngine != nullptr &&
                            m_pNextEngine == static_cast<CWarp*>(g_pVastelHollin->GetEngineWorldMap());
    if (world != nullptr && !toWorldMap) world->ReverseAutoZoom();
    // Pick mode ends first because ExitNotePlacementMode chooses its cursor from m_nPickCaster; in
    // the other order the pick cursor would be set again on the way out.
    LeavePickMode();
    ExitNotePlacementMode();
}

// The area pointer is dropped without touching the area's notes, since the area belongs to the
// game that went before. The next activation finds a new one through SetAreaFromSelected.
void CScreenMap::OnGameStarted() {
    m_pArea = nullptr;
    m_nSelectedCharacter = -1;
    LeavePickMode();
    const CVelGame* game = Game();
    m_bExploredMap = game != nullptr && game->m_options.m_bRenderExploredMap ? 1 : 0;
}

void CScreenMap::LeavePickMode() {
    m_nPickCaster = -1;
    m_nPickDuration = 0;
    m_bPickIgnoreVisibility = 0;
}

// ---- the area shown ----

void CScreenMap::SetAreaFromSelected() {
    CVelGame* game = Game();
    CGameArea* area = nullptr;
    if (game != nullptr) {
        // A selected character may have no area, in which case the visible area is used just as
        // when nobody is selected. Without a game the area stays null and SetArea clears the
        // screen.
        if (const CGameSprite* selected = CreatureOf(game->GetFirstSelectedId())) area = selected->m_pArea;
        if (area == nullptr) area = game->GetVisibleArea();
        UISetScriptBoolean("showNotes", game->m_bMapNotesFlag != 0);
    }
    SetArea(area);
}

// Works in numbered steps: clear on null, hide the old area's notes, find the picture's name, load
// it, collect the markers, take the view rectangle, show the notes. Calling it again with the same
// area is allowed and refreshes picture, markers and view.
void CScreenMap::SetArea(CGameArea* area) {
    // 1
    if (area == nullptr) {
        m_picture.Release();
        m_bHasPicture = 0;
        m_pArea = nullptr;
        return;
    }
    // 2
    const bool changed = m_pArea != nullptr && m_pArea != area;
    // The old area's notes have to be hidden while m_pArea still points to it; after the
    // assignment below it can no longer be reached from here.
    if (changed) m_pArea->m_notes.HideNotes();
    m_pArea = area;
    // 3: a night area without a picture of its own shows the day area's.
    CResourceName name = area->m_resName;
    const std::string_view view = name.View();
    if (g_nEngineMode != 3 && (area->GetAreaTypeFlags() & 0x40) != 0 && !view.empty() &&
        (view.back() == 'N' || view.back() == 'n')) {
        // The name is shortened only when no mosaic exists under the full one, so a night picture
        // that does exist wins. A name such as "ABCN" would become "ABC".
        CMosaicRef own(name);
        if (own.GetResource() == nullptr) name = CResourceName(view.substr(0, view.size() - 1));
    }
    // 4
    CMosaicRef mosaic(name);
    // The resource must exist and its data must load before the shown picture is replaced. If
    // either fails, the branch below drops the previous area's picture so that it is not drawn for
    // this one.
    if (mosaic.GetResource() != nullptr && mosaic.DemandData() != nullptr) {
        m_pictureName = name;
        m_picture.SetResourceName(name);
        m_nPictureTint = area->m_cViewport.GetLightingColor(false);
        m_bHasPicture = 1;
    } else if (m_pictureName.IsSet()) {
        m_picture.Release();
        m_pictureName = CResourceName();
        m_bHasPicture = 0;
    }
    // 5
    for (SMarker& marker : m_markers) marker = SMarker();
    const CVelGame* game = Game();
    // Markers are packed from the front: with members 0, 2 and 5 in this area they fill markers 0,
    // 1 and 2. A marker's index is therefore not a party slot, and the creature has to be found by
    // the stored id.
    int next = 0;
    for (int slot = 0; game != nullptr && slot < kMarkers; ++slot)
        if (const CGameSprite* member = CreatureOf(game->GetPartyId(slot)); member != nullptr && member->m_pArea == area)
            m_markers[next++] = SMarker{member->m_pos.x, member->m_pos.y, member->m_id};
    // One bit for each filled marker, consumed in OnFrameUpdate. Three markers give (1 << 3) - 1 =
    // 7, bits 0 to 2; none give 0.
    m_nMarkerRefresh = uint8_t((1u << next) - 1u);
    // 6
    if (m_bHasPicture) {
        const CVelmora& viewport = area->m_cViewport;
        const CPosition origin = viewport.GetViewPosition();
        m_rView = CRectangle{origin.x, origin.y, origin.x + viewport.GetViewWidth(), origin.y + viewport.GetViewHeight()};
        // The edges are kept on the last valid coordinate: in an area 4000 wide a right edge of
        // 4000 becomes 3999.
        if (m_rView.right >= viewport.m_nAreaWidth) m_rView.right = viewport.m_nAreaWidth - 1;
        if (m_rView.bottom >= viewport.m_nAreaHeight) m_rView.bottom = viewport.m_nAreaHeight - 1;
    }
    // 7
    area->m_notes.m_areaName = area->m_resName;
    if (!area->m_notes.m_bUIActive) area->m_notes.ShowNotes();
}

bool CScreenMap::WindowToWorld(int32_t x, int32_t y, CPosition& world) const {
    if (m_pArea == nullptr) return false;
    world = m_pArea->m_cViewport.WindowPointToWorld(CPosition{x, y});
    return true;
}

// Needs a shown area and does not test for one; its callers go through WindowToWorld first, which
// fails without an area. A point outside the cell map counts as unexplored.
bool CScreenMap::IsExploredAt(const CPosition& world) const {
    const CSightMap& sight = m_pArea->m_cSightMap;
    const int32_t index = sight.GetCellIndex(world);
    return index >= 0 && size_t(index) < sight.GetCellCount() && sight.IsCellExplored(index);
}

void CScreenMap::MoveViewTo(const CPosition& windowPoint) {
    CPosition point;
    if (!WindowToWorld(windowPoint.x, windowPoint.y, point)) return;
    CVelmora& viewport = m_pArea->m_cViewport;
    const CRectangle view = viewport.m_rView;
    // The clamp works on the view's top left corner while the world screen is given a centre, so
    // half the view is subtracted before and added after. With a view 800 wide, a click at 100
    // gives -300; if that is clamped to 0, the centre becomes 400.
    int32_t x = point.x - viewport.GetViewWidth() / 2, y = point.y - viewport.GetViewHeight() / 2;
    viewport.ClampViewPosition(x, y, view);
    if (CScreenWorld* world = WorldScreen()) {
        world->m_ptPendingCentre = CPosition{x + viewport.GetViewWidth() / 2, y + viewport.GetViewHeight() / 2};
        world->m_bPendingCentre = 1;
    }
}

bool CScreenMap::IsPointInMapTarget(int32_t x, int32_t y) const {
    int32_t r[4] = {};
    // The script's rectangle is left, top, width, height, and the far edges lie outside: left 50
    // with width 100 accepts x from 50 to 149. A failed script call means the point is not in the
    // map.
    if (!UICallScriptRect("Velmora_GetAreaScreen", "AREA_MAP_TARGET", r)) return false;
    return r[0] <= x && x < r[0] + r[2] && r[1] <= y && y < r[1] + r[3];
}

// Scales area coordinates to picture pixels. With an area 4000 wide and a picture of 400, x 1000
// becomes 100. The product is made in 64 bits so that it cannot overflow, and the area size is at
// least 1 so that the division is defined.
CPosition CScreenMap::MapPointToPicture(int32_t x, int32_t y) const {
    int w = 0, h = 0;
    auto& picture = const_cast<CMosaicImage&>(m_picture);
    if (m_pArea == nullptr || !picture.GetSize(w, h)) return CPosition{0, 0};
    const int32_t areaW = std::max(1, m_pArea->m_cViewport.m_nAreaWidth), areaH = std::max(1, m_pArea->m_cViewport.m_nAreaHeight);
    return CPosition{int32_t(int64_t(x) * w / areaW), int32_t(int64_t(y) * h / areaH)};
}

// ---- mouse ----

void CScreenMap::OnLButtonUp(int x, int y) {
    // Placement mode takes the whole click and ends with it, even when OnMapAddNote refuses the
    // point. The view does not move and no pick is made.
    if (m_bNotePlacement) {
        OnMapAddNote(x, y);
        ExitNotePlacementMode();
        return;
    }
    if (g_pVastelHollin != nullptr && g_pVastelHollin->GetCursor() != nullptr) g_pVastelHollin->GetCursor()->m_bPressed = 0;
    if (g_nEngineMode != 3 || IsPointInMapTarget(x, y)) MoveViewTo(CPosition{x, y});
    if (m_nPickCaster == -1) return;
    CPosition world;
    if (!WindowToWorld(x, y, world)) return;
    // An unexplored point is refused without leaving pick mode, so the player can click again.
    if (!m_bPickIgnoreVisibility && !IsExploredAt(world)) return;
    if (CGameSprite* caster = CreatureOf(m_nPickCaster)) m_pArea->AddTimedViewer(*caster, world.x, world.y, m_nPickDuration);
    // Comes after AddTimedViewer because it clears the duration passed there. It also runs when
    // the caster no longer exists, so the screen closes without a reveal.
    LeavePickMode();
    if (g_pVastelHollin != nullptr) SelectEngine(g_pVastelHollin->GetEngineWorld());
}

void CScreenMap::OnLButtonDblClk(int, int) { OnLeftPanelButtonClick(0); }

void CScreenMap::OnRButtonDown(int x, int y) {
    // Ends placement mode before the note is opened, as a right click adds a note whether or not
    // that mode was on.
    ExitNotePlacementMode();
    OnMapAddNote(x, y);
}

void CScreenMap::OnMouseWheel(int, int, int, int) { OnLeftPanelButtonClick(0); }

bool CScreenMap::OnEvent(const SDL_Event& event) {
    constexpr uint32_t kZoomGesture = 0x803;
    // Only a positive code is consumed here; this event with another code still reaches the base
    // class.
    if (event.type == kZoomGesture && event.user.code > 0) {
        OnLeftPanelButtonClick(0);
        return true;
    }
    return CVastelEngine::OnEvent(event);
}

// The end of the game's frame, then the area as the world screen's zoom shows it.
void CScreenMap::OnFrameRender() { RenderVisibleWorld(); }

// ---- keys ----

int32_t CScreenMap::ScrollPressed(int32_t d, int32_t key) {
    // Directions run clockwise from 0 for up, so even values are straight and odd ones diagonal.
    // With up held (0), pressing right gives 1, up-right. A key opposite to the current direction
    // changes nothing.
    switch (key) {
    case SDLK_RIGHT: return d == 0 ? 1 : d == 4 ? 3 : d == kNoScroll ? 2 : d;
    case SDLK_LEFT: return d == 0 ? 7 : d == 4 ? 5 : d == kNoScroll ? 6 : d;
    case SDLK_DOWN: return d == 2 ? 3 : d == 6 ? 5 : d == kNoScroll ? 4 : d;
    case SDLK_UP: return d == 2 ? 1 : d == 6 ? 7 : d == kNoScroll ? 0 : d;
    default: return d;
    }
}

// Takes one key out of the direction: releasing up from 1 (up-right) leaves 2, right, and
// releasing right from 2 leaves kNoScroll. A key that is not part of the direction has no effect.
int32_t CScreenMap::ScrollReleased(int32_t d, int32_t key) {
    switch (key) {
    case SDLK_RIGHT: return d == 1 ? 0 : d == 3 ? 4 : d == 2 ? kNoScroll : d;
    case SDLK_LEFT: return d == 7 ? 0 : d == 5 ? 4 : d == 6 ? kNoScroll : d;
    case SDLK_DOWN: return d == 3 ? 2 : d == 5 ? 6 : d == 4 ? kNoScroll : d;
    case SDLK_UP: return d == 1 ? 2 : d == 7 ? 6 : d == 0 ? kNoScroll : d;
    default: return d;
    }
}

void CScreenMap::OnKeyDown(int count) {
    CVelGame* game = Game();
    const int* keys = GetVirtualKeyBuffer();
    // The count is capped at the buffer's size so that the loop cannot read past its end.
    const int n = std::min(count, int(GetNumVirtualKeys()));
    for (int i = 0; i < n; ++i) {
        const int key = keys[i];
        if (key == SDLK_ESCAPE) {
            if (g_pVastelHollin != nullptr) SelectEngine(g_pVastelHollin->GetEngineWorld());
            // The rest of the buffered keys are dropped, since the screen is already being left.
            return;
        }
        if (key == SDLK_SPACE) {
            if (CScreenWorld* world = WorldScreen()) world->TogglePauseGame(1, true, 0, true, 0);
            continue;
        }
        if (key == SDLK_PRINTSCREEN) {
            if (CDisplayMode* display = g_pHollin != nullptr ? g_pHollin->GetDisplayMode() : nullptr)
                display->m_bScreenshotPending = true;
            continue;
        }
        if (key == SDLK_UP || key == SDLK_DOWN || key == SDLK_LEFT || key == SDLK_RIGHT) {
            m_nKeyScrollDirection = ScrollPressed(m_nKeyScrollDirection, key);
            continue;
        }
        // The bindings are stored in the game; the fixed keys above work without one.
        if (game == nullptr) continue;
        auto bound = [&](int binding) {
            // The control state must match as well as the key, so one key can carry two bindings,
            // with and without control.
            return game->m_keyBindingCodes[binding] == key && game->m_keyBindingCtrl[binding] == m_nCtrlState;
        };
        // Binding 8 works only in multiplayer. Bindings 2 and 4 both press button 0, and the loop
        // does not stop at a match, so each binding that fits is carried out.
        for (int binding = 0; binding < 9; ++binding)
            if (bound(binding) && (binding != 8 || (g_pHollin != nullptr && g_pHollin->IsMultiplayer())))
                OnLeftPanelButtonClick(kBindingButtons[binding]);
        if (bound(kRestBinding)) OnRestButtonClick();
        for (int portrait = 0; portrait < kMarkers; ++portrait)
            if (bound(kFirstPortraitBinding + portrait)) OnPortraitLClick(portrait);
    }
}

void CScreenMap::OnKeyUp(int count) {
    const int* keys = GetVirtualKeyBuffer();
    const int n = std::min(count, int(GetNumVirtualKeys()));
    for (int i = 0; i < n; ++i) m_nKeyScrollDirection = ScrollReleased(m_nKeyScrollDirection, keys[i]);
}

// ---- portraits ----

void CScreenMap::OnPortraitLClick(int index) {
    CVelGame* game = Game();
    if (game == nullptr || index < 0 || index >= game->GetPartyCount()) return;
    // The old selection and its area are read before SelectPortraitCharacter, which can change
    // them. The map is set anew only if nobody was selected or the new character stands in another
    // area.
    const CGameSprite* before = CreatureOf(game->GetFirstSelectedId());
    const CGameArea* beforeArea = before != nullptr ? before->m_pArea : nullptr;
    game->SelectPortraitCharacter(index);
    const CGameSprite* now = CreatureOf(game->GetPartyId(index));
    if (before == nullptr || (now != nullptr && now->m_pArea != beforeArea)) SetAreaFromSelected();
}

void CScreenMap::OnPortraitRClick(int index) {
    const CVelGame* game = Game();
    const CGameSprite* member = game != nullptr ? CreatureOf(game->GetPartyId(index)) : nullptr;
    // The centre is given in the shown area's coordinates, so a member standing elsewhere is
    // ignored.
    if (member == nullptr || m_pArea == nullptr || member->m_pArea != m_pArea) return;
    CScreenWorld* world = WorldScreen();
    if (world == nullptr) return;
    world->m_ptPendingCentre = member->m_pos;
    world->m_bPendingCentre = 1;
}

// ---- the frame ----

void CScreenMap::OnFrameUpdate() {
    if (m_pArea != nullptr) m_pArea->m_notes.UpdateNoteWidgets();
    CScreenWorld* world = WorldScreen();
    if (m_pArea != nullptr && m_nKeyScrollDirection != kNoScroll) {
        static constexpr int8_t kStepX[8] = {0, 1, 1, 1, 0, -1, -1, -1};
        static constexpr int8_t kStepY[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
        const int32_t d = m_nKeyScrollDirection;
        // A diagonal step moves 14 on both axes, about 19.8 in length, which keeps the speed near
        // the 20 of a straight step.
        const int32_t step = (d % 2) != 0 ? kDiagonalStep : kScrollStep;
        const CVelmora& viewport = m_pArea->m_cViewport;
        const CPosition origin = viewport.GetViewPosition();
        const int32_t x = origin.x + kStepX[d] * step + viewport.GetViewWidth() / 2;
        // As in MoveViewTo, the world screen wants a centre, so half the view is added to the
        // moved corner.
        const int32_t y = origin.y + kStepY[d] * step + viewport.GetViewHeight() / 2;
        if (world != nullptr) {
            world->m_ptPendingCentre = CPosition{x, y};
            world->m_bPendingCentre = 1;
        }
    }
    if (world != nullptr) world->UpdateGameWorld(false);
    UpdateCursor(m_nPickCaster != -1 ? kCursorPick : kCursorNormal);
    const CVelGame* game = Game();
    const bool session = g_pHollin != nullptr && g_pHollin->IsMultiplayer();
    if (game != nullptr && (session || !game->m_options.m_bPausingMap) && g_pVastelHollin != nullptr) {
        // One marker has its turn per frame: frame 14 handles 14 % 6 = 2. Its position is read
        // again only if its refresh bit is set, and the bit is then cleared.
        const int slot = int(g_pVastelHollin->m_nFrameCounter % kMarkers);
        if ((m_nMarkerRefresh & (1u << slot)) != 0) {
            if (const CGameSprite* member = CreatureOf(m_markers[slot].m_nId)) {
                m_markers[slot].x = member->m_pos.x;
                m_markers[slot].y = member->m_pos.y;
            }
            m_nMarkerRefresh = uint8_t(m_nMarkerRefresh & ~(1u << slot));
        }
    }
}

void CScreenMap::DrawAreaMap(const CRectangle& rect) {
    if (!m_bHasPicture || m_pArea == nullptr) return;
    int w = 0, h = 0;
    if (!m_picture.GetSize(w, h) || w <= 0 || h <= 0) return;
    // The picture keeps its own size and is centred. In an item 500 wide a picture of 400 starts
    // 50 in; one of 600 starts 50 before the item and is cut by the clip rectangle.
    const int32_t left = rect.left + ((rect.right - rect.left) - w) / 2;
    const int32_t top = rect.top + ((rect.bottom - rect.top) - h) / 2;
    CRectangle placed{left, top, left + w, top + h};
    CRectangle clip;
    if (!clip.IntersectRect(placed, rect)) return;
    m_picture.SetTintColor(m_nPictureTint);
    m_picture.Render(left, top, placed, clip, 0);

    // The cells not explored yet are shaded over the picture.
    const CSightMap& sight = m_pArea->m_cSightMap;
    const UIRect uiClip{clip.left, clip.top, clip.right - clip.left, clip.bottom - clip.top};
    for (int32_t row = 0; row < sight.m_nHeight; ++row)
        for (int32_t column = 0; column < sight.m_nWidth; ++column) {
            const int32_t index = int32_t(sight.m_nWidth) * row + column;
            if (sight.IsCellExplored(index)) continue;
            const CPosition a = MapPointToPicture(column * CSightMap::kCellSize, row * CSightMap::kCellSize);
            // The far corner is scaled as the next cell's near corner, so neighbouring cells meet
            // without gaps or overlaps despite rounding. A cell that shrinks to less than a pixel
            // can have both corners equal and is skipped.
            const CPosition b = MapPointToPicture((column + 1) * CSightMap::kCellSize, (row + 1) * CSightMap::kCellSize);
            if (b.x <= a.x || b.y <= a.y) continue;
            UIFillRect(UIRect{left + a.x, top + a.y, b.x - a.x, b.y - a.y}, 0xA0000000u, uiClip);
        }

    for (const SMarker& marker : m_markers)
        if (CGameSprite* member = CreatureOf(marker.m_nId)) {
            const CPosition p = MapPointToPicture(marker.x, marker.y);
            member->RenderAreaMapMarker(clip, CPosition{left + p.x, top + p.y});
        }

    CDisplayMode* display = g_pHollin != nullptr ? g_pHollin->GetDisplayMode() : nullptr;
    if (display == nullptr) return;
    const CPosition a = MapPointToPicture(m_rView.left, m_rView.top);
    const CPosition b = MapPointToPicture(m_rView.right, m_rView.bottom);
    display->DrawRectOutline(CRectangle{left + a.x, top + a.y, left + b.x, top + b.y}, display->TranslateColor(kViewOutline));
}

// ---- the bound methods ----

int32_t CScreenMap::GetMapName() const {
    const CVelGame* game = Game();
    if (game == nullptr || m_pArea == nullptr) return -1;
    const CTextTable& names = game->GetRuleBook().m_tabMAPNAME;
    const CTextString cell = names.GetAt(CTextString("STRING"), CTextString(m_pArea->m_resName.GetText()));
    // An area without a row gives the table's default value, reported as -1, the same result as
    // when no area is shown.
    if (cell == names.GetDefault()) return -1;
    return int32_t(std::strtol(cell.c_str(), nullptr, 10));
}

bool CScreenMap::IsNoteVisible(int32_t x, int32_t y) const {
    if (m_pArea == nullptr) return false;
    const CSightMap& sight = m_pArea->m_cSightMap;
    // The index in 16-bit arithmetic, as the visibility map counts its cells. A point beside or
    // below the map would name another row's cell or one past the map: it is outside, so false.
    const int16_t column = int16_t(x / CSightMap::kCellSize);
    const int16_t row = int16_t(y / CSightMap::kCellSize);
    // With 60 cells to a row, row 2 and column 5 give 125. Column 62 in row 2 would give 182,
    // which is column 2 of row 3, so the column is tested on its own below.
    const int16_t index = int16_t(row * sight.m_nWidth + column);
    if (index < 0 || column < 0 || row < 0 || column >= sight.m_nWidth || row >= sight.m_nHeight || size_t(index) >= sight.GetCellCount())
        return false;
    return sight.IsCellExplored(index);
}

// The mode only changes the cursor and the meaning of the next left click, which OnLButtonUp
// passes to OnMapAddNote.
void CScreenMap::EnterNotePlacementMode() {
    m_bNotePlacement = 1;
    if (CVelGame* game = Game()) game->m_nTempCursor = kPlacementCursor;
}

void CScreenMap::ExitNotePlacementMode() {
    m_bNotePlacement = 0;
    if (CVelGame* game = Game()) game->m_nTempCursor = 0;
    UpdateCursor(m_nPickCaster != -1 ? kCursorPick : kCursorNormal);
}

int32_t CScreenMap::GetColorChoice() const { return m_pArea != nullptr ? m_pArea->m_notes.m_nColorChoice : 0; }

void CScreenMap::OnColorChoice(int32_t colour) {
    if (m_pArea == nullptr) return;
    // The low byte is taken first and then limited to 7: 9 becomes 7, 258 becomes 2 and -1 becomes
    // 7.
    m_pArea->m_notes.m_nColorChoice = uint8_t(std::min<int32_t>(colour & 0xFF, 7));
    m_bRedraw = 1;
}

// Opens the note panel for a point in the map, and does nothing in pick mode or while the game's
// notes flag is off. Nothing is stored yet: the pending fields keep the key, or -1 for a new note,
// and the world position until Done or Delete.
void CScreenMap::OnMapAddNote(int32_t x, int32_t y) {
    const CVelGame* game = Game();
    if (m_pArea == nullptr || game == nullptr || !IsPointInMapTarget(x, y) || m_nPickCaster != -1 || !game->m_bMapNotesFlag)
        return;
    CPosition world;
    if (!WindowToWorld(x, y, world)) return;
    // Outside engine mode 3 a note can be placed only on explored ground.
    if (g_nEngineMode != 3 && !IsExploredAt(world)) return;
    CAreaNoteList& notes = m_pArea->m_notes;
    if (notes.HasNoteAt(world.x, world.y) && notes.FindNoteAt(world.x, world.y) != nullptr) {
        const int32_t key = map_note::Key(*notes.FindNoteAt(world.x, world.y));
        UISetScriptText("mapNoteEdit", CAreaNoteList::GetNoteText(notes.FindNoteByKey(key)).c_str());
        notes.m_nPendingKey = key;
        notes.m_bPendingNew = 0;
    } else {
        notes.m_bPendingNew = 1;
        notes.m_nPendingKey = -1;
        UISetScriptText("mapNoteEdit", "");
    }
    notes.m_nPendingX = uint16_t(world.x);
    notes.m_nPendingY = uint16_t(world.y);
    m_nSelectedCharacter = -1;
    UIPushMenu("NOTE_ADD");
    UIFocusEditItemByName("mapNoteEditArea");
}

// Prepares an existing note for editing, with its key and position given by the caller, so no
// window point is converted here.
void CScreenMap::OnUserNoteClick(int32_t key, int32_t x, int32_t y) {
    if (m_pArea == nullptr || m_nPickCaster != -1) return;
    CAreaNoteList& notes = m_pArea->m_notes;
    notes.m_bPendingNew = 0;
    notes.m_nPendingX = uint16_t(x);
    notes.m_nPendingY = uint16_t(y);
    notes.m_nPendingKey = key;
    UISetScriptText("mapNoteEdit", CAreaNoteList::GetNoteText(notes.FindNoteByKey(key)).c_str());
    UIFocusEditItemByName("mapNoteEditArea");
}

void CScreenMap::OnUserNoteDoneButtonClick() {
    if (m_pArea == nullptr) return;
    CAreaNoteList& notes = m_pArea->m_notes;
    std::string edited;
    UIGetScriptText("mapNoteEdit", edited);
    const CTextString text(edited.c_str());
    // Editing an existing note means removing it and storing it again from the pending fields.
    // Unchanged text alone does not skip this: a colour choice other than 0 counts as a change. A
    // new note has nothing to remove and goes straight to storing.
    if (!notes.m_bPendingNew && notes.m_nPendingKey != -1) {
        // An edit that changes nothing keeps the note as it is.
        if (text == CAreaNoteList::GetNoteText(notes.FindNoteByKey(notes.m_nPendingKey)) && notes.m_nColorChoice == 0) {
            notes.m_nPendingKey = -1;
            return;
        }
        notes.RemoveShownNote(notes.m_nPendingKey);
    }
    // The text goes in before AddPendingNote, which completes the position set when the panel was
    // opened.
    notes.m_sPendingText = text;
    notes.AddPendingNote();
    m_bRedraw = 0;
    notes.m_nPendingKey = -1;
}

void CScreenMap::OnUserNoteDeleteButtonClick() {
    if (m_pArea == nullptr) return;
    CAreaNoteList& notes = m_pArea->m_notes;
    // A new note has the key -1 and was never stored, so deleting it removes nothing.
    if (notes.m_nPendingKey != -1) notes.RemoveShownNote(notes.m_nPendingKey);
    notes.m_nPendingKey = -1;
}
