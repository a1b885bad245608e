// How doors, containers, ground piles and regions show themselves: an outline filled in a signal
// colour, a state icon of the cursor animation while the highlight key is held, a pile's item
// icons, and the cursor over each of them.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "game/game_options.h"
#include "game/vel_game.h"
#include "media/image/cell_image.h"
#include "media/image/draw_flags.h"
#include "screens/world/screen_world.h"
#include "ui/cursor/vel_cursor.h"
#include "ui/menus/menu_stack.h"
#include "ui/script_calls/game_script_calls.h"
#include "ui/script_calls/world_script_calls.h"
#include "world/area/game_area.h"
#include "world/objects/game_container.h"
#include "world/objects/game_door.h"
#include "world/objects/game_trigger.h"
#include "world/velmora_game.h"

namespace {

constexpr uint32_t kOutlineHover = 0xFFFF00;
constexpr uint32_t kOutlineTarget = 0x00FF00;
constexpr uint32_t kOutlineTrap = 0x0000FF;
constexpr uint32_t kOutlineHighlight = 0xFF00FF;
constexpr uint32_t kOutlineRegion = 0xFF0000;
constexpr uint32_t kArrowTint = 0x2000FF;

// Sequence numbers of the cursor animation; the lock and trap ones also serve as cursor numbers in
// the hover code.
constexpr int kIconLocked = 26, kIconDoor = 30, kIconContainer = 32, kIconTrapKnown = 38;
constexpr int kIconTravel = 34, kIconTravelLow = 42;
constexpr int32_t kPortalCursor = 48;
// A container under the pointer with a selection shows the cursor of its kind.
constexpr int32_t kContainerCursor = 2;
// A region's icon that is not drawn at its point: sequence 42 stands this far below the box middle.
constexpr int32_t kTravelLowDrop = 30;

// The pending kinds of the special cursor the outlines and cursors answer.
constexpr uint8_t kKindForce = 12, kKindCast = 20, kKindThieving = 36;
constexpr uint8_t kKindEntity18 = 18, kKindEntity40 = 40, kKindNone = 255;

constexpr uint32_t kStateIconFlags = kDrawStretch;
constexpr uint32_t kPileFlags = kDrawGlobalTint | kDrawTint | kDrawTransparentKey;
// A glowing pile icon is drawn half as bright again.
constexpr uint32_t kPileGlowBrightness = 0x040404;
// Added to the hot spot and to the extent, so an enlarged pile grows by 6 on each side, 12 in
// width and height.
constexpr int32_t kEnlargedPileMargin = 6;

// What every kind reads of the game, the world screen and the area.
struct SOutlineView {
    CVelGame* game = nullptr;
    const CGameOptions* options = nullptr;
    int16_t state = 0;
    uint8_t kind = kKindNone;
    bool selected = false;
    bool hovered = false;
    bool held = false;
};

SOutlineView ReadOutlineView(const CGameEntity& object, const CGameArea& area) {
    SOutlineView v;
    v.game = Game();
    if (v.game != nullptr) {
        v.options = &v.game->m_options;
        v.state = v.game->m_nState;
        v.kind = v.game->m_nIconIndex;
        v.selected = v.game->m_selectedGroup.GetCount() > 0;
    }
    // The -1 test keeps an object without an id from matching a hover field that holds -1.
    v.hovered = object.m_id != -1 && area.m_iHoverObject == object.m_id;
    const CScreenWorld* world = velmora::WorldScreen();
    v.held = world != nullptr && world->m_nHighlightCountdown > 0;
    return v;
}

bool StateIconsOn(const SOutlineView& v) { return v.options != nullptr && v.options->m_bShowStateIcons != 0; }
// Without options the two switches fall different ways: state icons are off, the hovered outline
// is on.
bool OutlineHoveredOn(const SOutlineView& v) { return v.options == nullptr || v.options->m_bOutlineHovered != 0; }

bool ExploredAt(const CGameArea& area, const CPosition& point) {
    const CSightMap& sight = area.m_cSightMap;
    return sight.IsCellExplored(sight.GetCellIndex(point));
}

void FillOutline(CGameArea& area, const std::vector<CPosition>& outline, uint32_t colour) {
    // One point or none is skipped, so the viewport does not get a polygon without a single edge.
    if (outline.size() >= 2) area.m_cViewport.DrawWorldPolygon(outline.data(), int(outline.size()), colour);
}

CPosition BoxMiddle(const CRectangle& box) { return CPosition{(box.left + box.right) / 2, (box.top + box.bottom) / 2}; }

// A zoom of 0 or less is read as 1, which keeps the divisions by it valid.
float ViewZoom(const CVelmora& view) { return view.m_fZoom > 0.0f ? view.m_fZoom : 1.0f; }

// World distance is divided by the zoom, so a larger zoom shows more of the world: with zoom 2,
// view position 100 and screen left 10, world x 300 lands at 10 + 200 / 2 = 110.
CPosition WorldToScreen(const CVelmora& view, const CPosition& world) {
    const float zoom = ViewZoom(view);
    const CPosition at = view.GetViewPosition();
    return CPosition{view.m_rScreen.left + int32_t(float(world.x - at.x) / zoom),
                     view.m_rScreen.top + int32_t(float(world.y - at.y) / zoom)};
}

// One frame of the cursor animation centred on a screen point, stretched to the zoom, inside the
// viewport's screen rectangle.
void DrawIconAtScreen(const CVelmora& view, int sequence, int frame, const CPosition& centre, uint32_t tint) {
    CCellImage icon{CResourceName("CURSICON")};
    icon.SetSequence(sequence);
    icon.SetFrame(frame);
    int width = 0, height = 0, cx = 0, cy = 0;
    if (!icon.GetFrameSize(width, height) || !icon.GetFrameCenter(cx, cy, true)) return;
    const float zoom = ViewZoom(view);
    // The frame's centre, not its corner, is laid on the point: a 32 wide frame with centre 16 at
    // zoom 2 starts 8 to the left of it and is 16 wide. The maximum below keeps a tiny frame at
    // least 1 wide.
    CRectangle target{centre.x - int32_t(float(cx) / zoom), centre.y - int32_t(float(cy) / zoom), 0, 0};
    target.right = target.left + std::max(1, int32_t(float(width) / zoom));
    target.bottom = target.top + std::max(1, int32_t(float(height) / zoom));
    CRectangle inside;
    if (!inside.IntersectRect(target, view.m_rScreen) || inside.IsEmpty()) return;
    uint32_t flags = kStateIconFlags;
    // White means no tint, so the tint flag is left off.
    if (tint != 0xFFFFFF) {
        icon.SetTintColor(tint);
        flags |= kDrawTint;
    }
    icon.Render(centre.x, centre.y, target, nullptr, 0, flags, -1);
}

void DrawStateIcon(const CGameArea& area, int sequence, const CPosition& world) {
    DrawIconAtScreen(area.m_cViewport, sequence, 0, WorldToScreen(area.m_cViewport, world), 0xFFFFFF);
}

// The controls a travel icon keeps clear of, each with the arrow that points past it.
struct SIconControl {
    const char* item;
    const char* toggle;  // the script variable that hides the sidebar while set; null: none
    const char* menu;    // must be on the menu stack
    int arrowFrame;
    // 1 or -1 along one axis and 0 on the other; the icon goes to that side of the control's
    // rectangle.
    int dx, dy;          // the side the icon moves to
    int32_t arrowGap;
};
constexpr SIconControl kIconControls[] = {
    {"WORLD_SIDEBAR_LEFT_BUTTON", "leftSidebarToggle", "WORLD_SIDEBAR_LEFT_BUTTON", 4, 1, 0, 12},
    {"WORLD_SIDEBAR_RIGHT_BUTTON", "rightSidebarToggle", "WORLD_SIDEBAR_RIGHT_BUTTON", 0, -1, 0, 12},
    {"WORLD_QUICKLOOT", nullptr, "WORLD_ACTIONBAR_TOUCH", 6, 0, -1, 6},
};

// A travel icon under a shown control is drawn beside it with an arrow; true when it was.
bool DrawIconBesideControls(const CVelmora& view, int sequence, const CPosition& screen) {
    for (const SIconControl& c : kIconControls) {
        if (c.toggle != nullptr && UIGetScriptGlobalInt(c.toggle, 0) != 0) continue;
        if (!UIIsMenuOnStack(c.menu) || UIIsInterfaceHidden()) continue;
        // Only the loot entry moves vertically; its menu column names the touch action bar, so the
        // loot menu itself is checked here as well.
        if (c.dy != 0 && !UIIsMenuOnStack("WORLD_QUICKLOOT")) continue;
        int32_t a[4] = {};
        // The rectangle comes as left, top, width and height; a failed call or an empty area skips
        // the control.
        if (!UICallScriptRect("Velmora_GetArea", c.item, a) || a[2] <= 0 || a[3] <= 0) continue;
        const CRectangle rect{a[0], a[1], a[0] + a[2], a[1] + a[3]};
        if (!rect.PtInRect(screen.x, screen.y)) continue;
        CCellImage probe{CResourceName("CURSICON")};
        probe.SetSequence(sequence);
        int w = 0, h = 0;
        probe.GetFrameSize(w, h);
        CPosition icon = screen;
        // Half the icon's size puts it just outside the edge. For a left sidebar ending at x 60
        // and a 40 wide icon, icon.x is 60 + 20 = 80 and the arrow stands at 80 + 20 + 12 = 112.
        if (c.dx > 0) icon.x = rect.right + w / 2;
        if (c.dx < 0) icon.x = rect.left - w / 2;
        if (c.dy < 0) icon.y = rect.top - h / 2;
        const CPosition arrow{icon.x + c.dx * (w / 2 + c.arrowGap), icon.y + c.dy * (h / 2 + c.arrowGap)};
        DrawIconAtScreen(view, sequence, 0, icon, 0xFFFFFF);
        DrawIconAtScreen(view, 0, c.arrowFrame, arrow, kArrowTint);
        return true;
    }
    return false;
}

// The qualified call runs the base version and not the override, which would otherwise call itself
// without end through the fallbacks below.
void EntityCursor(CGameEntity& object, const CPosition& point) { object.CGameEntity::SetHoverCursor(point); }

// The hover cursor of a door or container by cursor state and pending kind: its own cursor with a
// selection, forcing where it is locked shut, the thief's cursor by its trap and lock.
void LockableHoverCursor(CGameEntity& object, const CPosition& point, const CVelGame& game, CVelCursor& cursor,
                         int32_t ownCursor, bool forceable, bool trapKnown, bool locked) {
    // States that are not listed, and unlisted kinds in state 2, leave the cursor as it was.
    switch (game.m_nState) {
    case 0:
        cursor.SetCursor(game.m_selectedGroup.GetCount() > 0 ? ownCursor : 0);
        return;
    case 2:
        switch (game.m_nIconIndex) {
        case kKindForce:
            if (forceable) cursor.SetCursor(kKindForce);
            else EntityCursor(object, point);
            return;
        case kKindCast: cursor.SetCursor(kKindCast, false, game.m_nStateValue); return;
        case kKindThieving:
            // A known trap outranks the lock, the same order in which OrderLockOrTrap chooses
            // between them.
            if (trapKnown) cursor.SetCursor(kIconTrapKnown);
            else if (locked) cursor.SetCursor(kIconLocked);
            else EntityCursor(object, point);
            return;
        case kKindEntity18:
        case kKindEntity40:
        case kKindNone: EntityCursor(object, point); return;
        default: return;
        }
    case 1:
    case 3: EntityCursor(object, point); return;
    default: return;
    }
}

}  // namespace

// ---- doors ----

void CGameDoor::Render(CGameArea* area, CDisplayMode* surface) {
    if (area == nullptr || surface == nullptr) return;
    const SOutlineView v = ReadOutlineView(*this, *area);
    const bool open = IsOpen();
    const bool locked = (m_dwFlags & kFlagLocked) != 0;
    const bool trapKnown = m_nTrapped != 0 && m_nTrapDetected != 0;
    // The hover outline and the highlight key pass over a secret door until it is detected.
    const bool hiddenSecret = (m_dwFlags & kFlagSecret) != 0 && (m_dwFlags & kFlagSecretDetected) == 0;
    const std::vector<CPosition>& outline = open ? m_openOutline : m_closedOutline;
    const CRectangle& box = open ? m_rOpenBox : m_rClosedBox;

    // 1: the hovered door answers the pointer before anything else colours it.
    bool outlined = false;
    // At most one outline is drawn per call: a hover outline sets outlined and so stops step 2. A
    // hover that matches no case below falls through to it.
    if (v.hovered && !hiddenSecret && OutlineHoveredOn(v)) {
        if (v.state == 0 && v.selected) {
            FillOutline(*area, outline, kOutlineHover);
            outlined = true;
        } else if (v.state == 2 && v.kind == kKindThieving && (trapKnown || locked)) {
            FillOutline(*area, outline, kOutlineTarget);
            outlined = true;
        } else if (v.state == 2 && (v.kind == kKindForce || v.kind == kKindCast) && !open && locked) {
            // The door is shut here, so forcing or casting marks the closed outline; an open door
            // is no target for these kinds even when its lock flag is set.
            FillOutline(*area, m_closedOutline, kOutlineTarget);
            outlined = true;
        }
    }
    // 2
    if (!outlined) {
        if (m_nFlashCountdown > 0) {
            FillOutline(*area, outline, m_nTrapped != 0 ? kOutlineTrap : kOutlineHighlight);
        } else if (v.held && !hiddenSecret &&
                   (ExploredAt(*area, m_pos) || ExploredAt(*area, m_ptAccess1) || ExploredAt(*area, m_ptAccess2))) {
            // One explored point among the door's position and its two access points is enough.
            // The trap colour needs a detected trap; an undetected one shows the plain highlight.
            FillOutline(*area, outline, trapKnown ? kOutlineTrap : kOutlineHighlight);
        }
    }
    // 3: a door shows its icon only on the touch interface.
    if (!StateIconsOn(v) || !v.held || !ExploredAt(*area, m_pos) || !velmora::TouchUI()) return;
    if (open && m_rOpenBox.right - m_rOpenBox.left < 2) return;
    // The door icon is the fallback: a known trap comes first, then a lock, which counts only
    // while the door is shut.
    int sequence = kIconDoor;
    if (trapKnown)
        sequence = kIconTrapKnown;
    else if (!open && locked)
        sequence = kIconLocked;
    else if (hiddenSecret)
        return;
    const CPosition middle = BoxMiddle(box);
    // A box from (100, 200) to (140, 260) has its middle at (120, 230), so the icon goes to (124,
    // 218).
    DrawStateIcon(*area, sequence, CPosition{middle.x + 4, middle.y - 12});
}

void CGameDoor::SetHoverCursor(const CPosition& point) {
    CVelGame* game = Game();
    CVelCursor* cursor = velmora::Cursor();
    if (game == nullptr || cursor == nullptr) return;
    const bool hiddenSecret = (m_dwFlags & kFlagSecret) != 0 && (m_dwFlags & kFlagSecretDetected) == 0;
    // A hidden secret door answers with the base cursor, so its own door cursor does not give it
    // away.
    if (!game->TakesOrders() || hiddenSecret) return EntityCursor(*this, point);
    const bool locked = (m_dwFlags & kFlagLocked) != 0;
    LockableHoverCursor(*this, point, *game, *cursor, m_nCursor, !IsOpen() && locked, m_nTrapped != 0 && m_nTrapDetected != 0,
                        locked);
}

// ---- containers and ground piles ----

void CGameContainer::RenderPile(CGameArea& area) {
    const SOutlineView v = ReadOutlineView(*this, area);
    // The stored count is capped at the array size, so the loops cannot run past the icons.
    const int count = std::min<int>(m_nPileIcons, kPileIcons);
    if (count == 0 || !ExploredAt(area, m_pos)) return;
    CVelmora& view = area.m_cViewport;
    // 1: the icons share the largest hot spot and the largest extent round it.
    CPosition hot{0, 0}, extent{0, 0};
    for (int i = 0; i < count; ++i) {
        int w = 0, h = 0, cx = 0, cy = 0;
        if (!m_aPileIcons[i].GetFrameSize(w, h) || !m_aPileIcons[i].GetFrameCenter(cx, cy, true)) continue;
        // Lines the icons up on one hot spot: a 32 wide icon with centre 16 and a 40 wide one with
        // centre 10 give hot 16 and extent 30, so a frame 46 wide holds both.
        hot.x = std::max(hot.x, cx);
        hot.y = std::max(hot.y, cy);
        extent.x = std::max(extent.x, w - cx);
        extent.y = std::max(extent.y, h - cy);
    }
    if (v.options != nullptr && v.options->m_bEnlargeGroundIcons != 0) {
        hot.x += kEnlargedPileMargin;
        hot.y += kEnlargedPileMargin;
        extent.x += kEnlargedPileMargin;
        extent.y += kEnlargedPileMargin;
    }
    const CRectangle frame{0, 0, hot.x + extent.x, hot.y + extent.y};
    if (frame.right <= 0 || frame.bottom <= 0) return;
    // 2
    const int32_t lift = area.GetHeightOffset(m_pos, m_nDrawLayer) + m_posZ;
    const CPosition at{m_pos.x, m_pos.y - lift};
    const CPosition topLeft = WorldToScreen(view, CPosition{at.x - hot.x, at.y - hot.y});
    const float zoom = ViewZoom(view);
    const CRectangle onScreen{topLeft.x, topLeft.y, topLeft.x + int32_t(float(frame.right) / zoom) + 1,
                              topLeft.y + int32_t(float(frame.bottom) / zoom) + 1};
    CRectangle shown;
    if (!shown.IntersectRect(onScreen, view.m_rScreen) || shown.IsEmpty()) return;
    // 3
    uint32_t tint = area.GetLightColor(m_pos, m_nDrawLayer) & 0xFFFFFF;
    const CSightMap& sight = area.m_cSightMap;
    // Out of sight, each colour byte is halved; the mask removes bits shifted in from the byte
    // above. 0xFF80C0 shifts to 0x7FC060 and is masked to 0x7F4060.
    if (!sight.IsCellVisible(sight.GetCellIndex(m_pos))) tint = (tint >> 1) & 0x7F7F7F;
    const bool highlighted = v.game != nullptr && v.game->IsHighlightedInView(m_id);
    // Replaces both the light and the dimming, so it has to follow them.
    if (g_nEngineMode == 3 && (v.hovered || v.held)) tint = kOutlineHover;
    // 4: the first item lies on top.
    const bool glow = (v.hovered && v.selected && v.state == 0) || (v.held && (v.hovered || highlighted));
    const uint32_t flags = kPileFlags;
    if (!view.BeginCellDraw(frame, flags, at, hot) || !view.SetDrawClip(frame, flags)) return;
    for (int i = count - 1; i >= 0; --i) {
        CCellImage& icon = m_aPileIcons[i];
        // The icons are members that live on after this draw, so their tint and brightness are
        // saved here and put back after each one.
        const uint32_t own = icon.GetTintColor(), brightness = icon.m_nBrightness;
        icon.SetTintColor(tint);
        if (glow) icon.m_nBrightness = kPileGlowBrightness;
        view.DrawCell(icon, hot.x, hot.y, flags | (glow ? kDrawBrighten : 0u), 0);
        icon.SetTintColor(own);
        icon.m_nBrightness = brightness;
    }
    const CRectangle walls{at.x - hot.x, at.y - hot.y, at.x - hot.x + frame.right, at.y - hot.y + frame.bottom};
    view.DrawCellClipped(m_pos.x, m_pos.y, lift, hot, walls, 0, flags);
    view.EndCellDraw(flags, nullptr, CPosition{});
    view.DrawImageMirrored(frame, at.x, at.y, hot.x, hot.y, flags, frame);
}

void CGameContainer::Render(CGameArea* area, CDisplayMode* surface) {
    if (area == nullptr || surface == nullptr) return;
    const SOutlineView v = ReadOutlineView(*this, *area);
    const bool locked = (m_dwFlags & kFlagLocked) != 0;
    const bool trapKnown = m_nTrapped != 0 && m_nTrapDetected != 0;
    const bool disabled = (m_dwFlags & kFlagDisabled) != 0;
    const bool explored = ExploredAt(*area, m_pos);
    const CPosition middle = BoxMiddle(m_rBox);
    const CPosition iconAt{middle.x + 4, middle.y + 4};

    if (m_nContainerType == kTypePile) {
        RenderPile(*area);
        if (m_nFlashCountdown > 0) FillOutline(*area, m_outline, kOutlineTrap);
        // A pile gets a state icon only for a known trap or a lock; its item icons already show
        // that it is there.
        if (!disabled && StateIconsOn(v) && v.held && explored && (trapKnown || locked))
            DrawStateIcon(*area, trapKnown ? kIconTrapKnown : kIconLocked, iconAt);
        return;
    }
    // 1
    if ((v.hovered || v.held) && !disabled) {
        // Two ways lead to an outline: hovering with a selection and the option on, or the
        // highlight key on explored ground. The hover way does not ask whether the spot is
        // explored.
        const bool drawn = (v.hovered && v.selected && OutlineHoveredOn(v)) || (v.held && explored);
        if (drawn) {
            // The target colour needs state 2 and a kind that can act: thieving on a known trap or
            // a lock, forcing or casting on a lock alone.
            const bool target = v.state == 2 && ((v.kind == kKindThieving && (trapKnown || locked)) ||
                                                 ((v.kind == kKindForce || v.kind == kKindCast) && locked));
            FillOutline(*area, m_outline, target ? kOutlineTarget : kOutlineHover);
        }
    }
    // 2: the flash shows even on a container that is never hit.
    if (m_nFlashCountdown > 0) FillOutline(*area, m_outline, kOutlineTrap);
    // 3
    if (disabled || !StateIconsOn(v) || !v.held || !explored) return;
    DrawStateIcon(*area, trapKnown ? kIconTrapKnown : locked ? kIconLocked : kIconContainer, iconAt);
}

void CGameContainer::SetHoverCursor(const CPosition& point) {
    CVelGame* game = Game();
    CVelCursor* cursor = velmora::Cursor();
    if (game == nullptr || cursor == nullptr) return;
    if (!game->TakesOrders()) return EntityCursor(*this, point);
    const bool locked = (m_dwFlags & kFlagLocked) != 0;
    LockableHoverCursor(*this, point, *game, *cursor, kContainerCursor, locked, m_nTrapped != 0 && m_nTrapDetected != 0,
                        locked);
}

// ---- regions ----

void CGameTrigger::Render(CGameArea* area, CDisplayMode* surface) {
    if (area == nullptr || surface == nullptr || IsInert()) return;
    const SOutlineView v = ReadOutlineView(*this, *area);
    const bool trapKnown = m_nTrapped != 0 && m_nTrapDetected != 0;
    const bool showAll = v.game != nullptr && v.game->m_bShowAllRegions != 0;
    const bool portal = m_nKind == kKindTravel && m_nCursor == kPortalCursor;
    // For a portal, bit 0x2 of the trap field tells whether it is lit.
    const bool portalLit = portal && (m_nTrapped & 0x2) != 0;
    // 1, 2
    if (m_nKind == kKindProximity) {
        if (trapKnown && v.hovered && v.state == 2 && v.kind == kKindThieving)
            FillOutline(*area, m_outline, kOutlineTarget);
        else if (m_nFlashCountdown > 0)
            FillOutline(*area, m_outline, kOutlineTrap);
        else if (showAll)
            FillOutline(*area, m_outline, kOutlineRegion);
    } else if (showAll || (v.hovered && v.state == 0 && (m_dwFlags & kFlagHoverMask) == kFlagHighlightOnHover &&
                           OutlineHoveredOn(v))) {
        FillOutline(*area, m_outline, m_nCursor == 2 ? kOutlineHover : kOutlineRegion);
    } else if (portalLit) {
        const CScreenWorld* world = velmora::WorldScreen();
        // The counter stands still while the world screen is suspended, and also while the branch
        // above draws an outline instead.
        if (world == nullptr || world->m_bSuspended == 0) {
            // Over one round from 0 to kPortalLastStep the sparkle is requested at each multiple
            // of 6 and the glow once, at 0; then the count returns to 0.
            if (m_nPortalCounter % 6 == 0) m_bSparkleRequest = 1;
            if (m_nPortalCounter == 0) m_bGlowRequest = 1;
            m_nPortalCounter = uint8_t(m_nPortalCounter >= kPortalLastStep ? 0 : m_nPortalCounter + 1);
        }
    }
    // 3
    if (!StateIconsOn(v) || !v.held || !ExploredAt(*area, m_pos)) return;
    if (portal && !portalLit) return;
    int sequence = 0;
    if (trapKnown) {
        sequence = kIconTrapKnown;
    } else {
        // The region's own cursor doubles as its icon, but not where that would hint at a trap: a
        // trapped region that is not a travel region stays at 0 until the trap is detected.
        // Untrapped proximity regions, and untrapped ones with the detectable flag, get no icon
        // either.
        const bool detectableUntrapped = (m_dwFlags & kFlagTrapDetectable) != 0 && m_nTrapped == 0;
        const bool untrappedProximity = m_nKind == kKindProximity && m_nTrapped == 0;
        if (m_nCursor != 0 && !detectableUntrapped && (m_nTrapped == 0 || m_nKind == kKindTravel) && !untrappedProximity)
            sequence = m_nCursor;
    }
    if (sequence == 0) return;
    const CPosition middle = BoxMiddle(m_rBox);
    const CPosition launch{m_nTrapLaunchX, m_nTrapLaunchY};
    // The launch point is used only when it lies inside the box; otherwise the middle stands in.
    CPosition point = m_rBox.PtInRect(launch.x, launch.y) ? launch : middle;
    if (sequence == kIconTravelLow) point = CPosition{middle.x, middle.y + kTravelLowDrop};
    point.x += 4;
    const CVelmora& view = area->m_cViewport;
    // Only the two travel icons move aside; another sequence, or a travel icon clear of the
    // controls, is drawn at its point.
    if ((sequence == kIconTravelLow || sequence == kIconTravel) &&
        DrawIconBesideControls(view, sequence, WorldToScreen(view, point)))
        return;
    DrawStateIcon(*area, sequence, point);
}

void CGameTrigger::SetHoverCursor(const CPosition& point) {
    CVelGame* game = Game();
    CVelCursor* cursor = velmora::Cursor();
    if (game == nullptr || cursor == nullptr) return;
    if (!game->TakesOrders() || IsInert()) return EntityCursor(*this, point);
    switch (game->m_nState) {
    case 0:
        // With a selection, a proximity region keeps the base cursor, so its own cursor does not
        // point it out.
        if (game->m_selectedGroup.GetCount() == 0) cursor->SetCursor(0);
        else if (m_nKind == kKindProximity) EntityCursor(*this, point);
        else cursor->SetCursor(m_nCursor);
        return;
    case 2:
        switch (game->m_nIconIndex) {
        case kKindThieving:
            if (m_nKind == kKindProximity && m_nTrapped != 0 && m_nTrapDetected != 0) cursor->SetCursor(kIconTrapKnown);
            else EntityCursor(*this, point);
            return;
        case kKindForce:
        case kKindCast:
        case kKindEntity18:
        case kKindEntity40:
        case kKindNone: EntityCursor(*this, point); return;
        default: return;
        }
    case 1:
    case 3: EntityCursor(*this, point); return;
    default: return;
    }
}
