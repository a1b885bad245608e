// The creature drawn in the world each frame: whether it is drawn, its light, tint and
// translucency, the overlays around the body in their order, and the two markers the area's
// marker layers draw.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "animation/creature_animation.h"
#include "core/app/engine_mode.h"
#include "core/app/hollin.h"
#include "core/app/vastel_hollin.h"
#include "creature/actions/sprite_action_services.h"
#include "creature/game_sprite.h"
#include "creature/movement/rectangle_overlap.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "media/image/cell_image.h"
#include "media/video/display_mode.h"
#include "media/video/render.h"
#include "projectiles/missile_travel.h"
#include "rules/creature_stats.h"
#include "screens/panels/screen_map.h"
#include "screens/world/screen_world.h"
#include "ui/script_calls/game_script_calls.h"
#include "ui/menus/menu_stack.h"
#include "ui/script_calls/world_script_calls.h"
#include "world/area/game_area.h"
#include "world/objects/game_trigger.h"
#include "world/paths/path_grid.h"
#include "world/paths/sight_map.h"
#include "world/view/velmora.h"

namespace {

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr int32_t kStatTranslucency = 60;
constexpr int32_t kStatNotDrawn = 150;
constexpr int32_t kStatHidden = 201;
constexpr int32_t kStatNoHealthBar = 169;
// Values up to 15 are treated as the player's own side in this code. Those above include the
// neutral range from 16 to 199 as well as enemies from 200.
constexpr uint8_t kEnemyAbove = 15;
// The detail flag the automatic speed adjustment sets for faster blur.
constexpr int kAutoFasterBlur = 13;
// Spacing of the copies in engine mode 3, where they stand in a row beside the creature.
constexpr int32_t kMirrorStep = 48;
// The copies of modes 1 and 2, before and after the body.
constexpr int kMirrorsBefore[] = {2, 4, 6, 0, 1};
// Copies with offset y 18 or 25 stand lower on the screen, so they come after the body and overlap
// it. Those with y of 0 or less come before it.
constexpr int kMirrorsAfter[] = {7, 5, 3};
// Indexed by copy number. With three mirror images the copies 0, 1 and 2 appear, whatever their
// place in the two drawing lists.
constexpr CPosition kMirrorOffsets[8] = {{-25, 0}, {25, 0}, {0, -25}, {0, 25}, {-18, -18}, {18, 18}, {18, -18}, {-18, 18}};
// The overlay cells in their slots.
constexpr int kSanctuary = 0, kEntangle = 1, kMinorGlobe = 2, kShield = 3, kGrease = 4, kWeb = 5;

const CGameOptions* Options() {
    const CVelGame* game = Game();
    return game != nullptr ? &game->m_options : nullptr;
}

// The mask removes the bit that each channel's shift pushes into the channel below. 0xFF01FF
// shifted is 0x7F80FF, and the mask makes it 0x7F007F.
uint32_t HalveChannels(uint32_t c) { return (c >> 1) & 0x7F7F7F; }

// Unlit areas take no ambient tint.
CPosition ClampToArea(const CGameArea& area, const CPosition& p) {
    const CVelmora& view = area.m_cViewport;
    CPosition c = p;
    // The inner max keeps the upper bound from falling below 0 when the area has no size, because
    // std::clamp needs ordered bounds.
    c.x = std::clamp(c.x, 0, std::max(0, view.m_nAreaWidth - 1));
    c.y = std::clamp(c.y, 0, std::max(0, view.m_nAreaHeight - 1));
    return c;
}

// A copy stands only where a creature could: not on impassable ground (class 14 still passes),
// and only on explored ground.
bool MirrorPlaceAllowed(CGameArea& area, const CPosition& at, const uint8_t* table) {
    // The point is clamped first so that a copy reaching past the area's edge asks about the
    // nearest cell inside it. GetCellCost also fills usedClass, which the exception for class 14
    // needs.
    const CPosition clamped = ClampToArea(area, at);
    int16_t usedClass = 0;
    const uint8_t cost = area.m_cSearchMap.GetCellCost(CPathGrid::CellOfPoint(clamped), table, usedClass, false);
    if (cost == CPathGrid::kImpassable && usedClass != 14) return false;
    return area.m_cSightMap.IsCellExplored(area.m_cSightMap.GetCellIndex(clamped));
}

bool IsPaused() {
    const CVelGame* game = Game();
    return game != nullptr && game->m_bPaused != 0;
}

bool InCutscene() {
    const CVelGame* game = Game();
    return game != nullptr && game->m_nCutsceneState != 0;
}

// Compares the active engine with the map engine by address alone; without the application object
// the map counts as not shown.
bool AreaMapShown() {
    if (g_pVastelHollin == nullptr) return false;
    const CWarp* map = reinterpret_cast<const CWarp*>(g_pVastelHollin->GetEngineMap());
    return map != nullptr && g_pVastelHollin->GetActiveEngine() == map;
}

}  // namespace

// Returns the address of the flag so that a caller can change it, and null for a kind without an
// overlay. Render shows grease beneath the body and at most one of the others above it: sanctuary
// first, then minor globe, shield, entangle and web.
uint8_t* CGameSprite::OverlayVisualOfKind(int kind) {
    switch (kind) {
        case 1: return &m_bEntangleVisual;
        case 4: return &m_bSanctuaryVisual;
        case 5: return &m_bMinorGlobeVisual;
        case 6: return &m_bShieldVisual;
        case 7: return &m_bWebVisual;
        case 8: return &m_bGreaseVisual;
        default: return nullptr;
    }
}

// ---- decisions ----

bool CGameSprite::IsPositionExplored(const CPosition& point) const {
    // A point outside the area is moved to its nearest edge cell before the lookup; without an
    // area nothing counts as explored.
    if (m_pArea == nullptr) return false;
    const CPosition clamped = ClampToArea(*m_pArea, point);
    return m_pArea->m_cSightMap.IsCellExplored(m_pArea->m_cSightMap.GetCellIndex(clamped));
}

bool CGameSprite::IsHighlighted() const {
    const CGameOptions* options = Options();
    if (m_pArea == nullptr || options == nullptr || !options->m_bUseCharacterHighlights) return false;
    const bool hovered = m_pArea->m_iHoverObject == m_id || m_pArea->m_iHoverLinked == m_id;
    // Being the linked object cancels the highlight again, so the result is true only for the
    // object directly under the cursor that is not also the linked one.
    return hovered && m_pArea->m_iHoverLinked != m_id;
}

// Turns darkness into a red glow: the less light falls on the creature, the stronger the red.
// Bright light leaves glows false and the colour unchanged, and GetLightTint uses glows to choose
// its flags.
uint32_t CGameSprite::InfravisionTint(uint32_t light, uint32_t reference, bool& glows) {
    static constexpr int kBase[3] = {100, 100, 200};
    int d[3];
    for (int c = 0; c < 3; ++c) {
        const int l = int((light >> (8 * c)) & 0xFF), r = int((reference >> (8 * c)) & 0xFF);
        // Black light against a white reference gives 125, 125 and 225. Light of 100 in each
        // channel gives 25, 25 and 125, and full white gives negative values.
        d[c] = kBase[c] + 25 - (l * r) / 255;
    }
    // A weighted brightness, cut to a whole number after each addition; rounding once at the end
    // could differ by one. From 25, 25 and 125 it becomes 7, then 21, then 35.
    const int y = int(std::trunc(std::trunc(std::trunc(d[0] * 0.299) + d[1] * 0.587) + d[2] * 0.114));
    glows = y > 0;
    if (!glows) return light;
    // Brightness 35 gives red 3 * 35 + 100 = 205, so the tint is 0x6464CD. From brightness 52 on
    // red stays at 255.
    const uint32_t red = uint32_t(std::min(255, 3 * y + 100));
    return red | (100u << 8) | (100u << 16);
}

// Works out the colour the body is multiplied with and the draw flags that go with it. It takes
// the area's light at the creature's place first, then lets infravision replace it, and only then
// settles the flags, because a glowing creature is treated differently.
void CGameSprite::GetLightTint(CGameArea& area, uint32_t& flags, uint32_t& tint) const {
    flags = 0x20000;
    // In engine mode 3 a creature without area light is drawn in plain white and with no light
    // flags at all.
    if (g_nEngineMode == 3 && !m_bAreaLight) {
        flags = 0;
        tint = kWhite;
        return;
    }
    const int32_t lift = area.GetHeightOffset(m_pos, m_nDrawLayer);
    // The light is read at the point where the creature appears, with its height and the ground's
    // lift included, not at its foot position.
    tint = area.GetLightColor(CPosition{m_pos.x, m_pos.y + m_posZ + lift}, m_nDrawLayer) & kWhite;
    const bool unlit = CGameSprite::AreaTakesGlobalTint(area);
    bool glows = false;
    if (area.m_nDarkSightCount > 0 && IsDetectedByInfravision() && IsNotDead()) {
        // The reference is the area's own lighting colour where the global tint applies and white
        // elsewhere, so the glow is measured against the light really used.
        const uint32_t reference = unlit ? (area.m_cViewport.GetLightingColor(false) & kWhite) : kWhite;
        tint = InfravisionTint(tint, reference, glows);
    }
    // A glow keeps the extra bit of 0x30000 out, but the area's light switch below can still add
    // it for creatures that take area light.
    if (!glows && unlit) flags = 0x30000;
    if (area.m_nLightSwitch != 0 && m_bAreaLight) flags |= 0x10000;
}

// ---- the render ----

void CGameSprite::Render(CGameArea* area, CDisplayMode* surface) {
    // Reset before the first early return, so the count tells what this very call drew: the body,
    // each blur step and each mirror copy add one.
    m_nLastBodyDraws = 0;
    if (area == nullptr) return;
    CVelGame* game = Game();
    const CGameOptions* options = Options();
    // Without a game object both switches count as on, which gives the stricter rules for what may
    // be seen.
    const bool fog = game == nullptr || game->m_bFogSwitch != 0;
    const bool secondSwitch = game == nullptr || game->m_bSecondSightSwitch != 0;
    const CCreatureStats& stats = GetActiveStats();
    const bool alive = (stats.m_dwStateFlags & kStateDead) == 0;

    // 1-2
    if (g_nEngineMode == 3 && !m_bActive3) return;
    // The arrow is drawn ahead of the fog and sight tests, so a creature they would hide can still
    // be pointed at. It depends on its own tick counter and on the creature being active in this
    // area.
    const bool allActive = m_bActiveBySchedule && m_bActiveInArea && m_bActive;
    if (m_nOffscreenArrowTicks > 0 && allActive && stats.GetStat(kStatNotDrawn) == 0 && m_pArea == area)
        RenderOffscreenArrow(area, surface);

    // 3
    if (!m_bActiveBySchedule && fog) return;
    if (!m_bActiveInArea || !m_bActive) return;
    // Under fog a living creature needs time left on m_nKindTimer. A dead one skips this test and
    // depends only on its cell being explored.
    if (alive && m_nKindTimer < 1 && fog) return;
    if (m_pArea != area) return;
    // Only creatures outside the player's side vanish completely when invisible; one's own stay
    // and get the shimmer further down.
    if (m_objectSpecifier.m_EA > kEnemyAbove && m_bInvisibleShimmer && (stats.m_dwStateFlags & kStateInvisible) != 0)
        return;
    if (stats.GetStat(kStatNotDrawn) != 0 || stats.GetStat(kStatHidden) != 0) return;

    // 4
    CSightMap& sight = area->m_cSightMap;
    // The position is clamped, so a creature slightly past the border is judged by the nearest
    // cell.
    const int32_t sightCell = sight.GetCellIndex(ClampToArea(*area, m_pos));
    bool inSight = false;
    // Under fog an unexplored cell hides the creature, while an explored one out of sight merely
    // dims it later. With the fog off nothing is hidden here, and dimming depends on the second
    // switch.
    if (fog) {
        if (!sight.IsCellExplored(sightCell)) return;
        inSight = sight.IsCellVisible(sightCell);
    } else {
        inSight = sight.IsCellVisible(sightCell) || !secondSwitch;
        // Drawn at once while the fog switch is off.
        m_nKindTimer = kSeenCountdown;
    }

    // 5
    CVelmora& view = area->m_cViewport;
    const CRectangle viewRect = view.GetVisibleWorldRect();

    // 6-7
    const bool held = (m_dwFlags & 0x80000000u) != 0;
    if (options != nullptr && !held && !InCutscene()) {
        const bool paused = IsPaused(), debug = options->m_bDebugMode != 0;
        const bool own = m_objectSpecifier.m_EA <= kEnemyAbove;
        // Mode 1 marks the player's side while paused and mode 2 always. Modes 3 and 4 do the same
        // for every creature, but only with the debug option on.
        const int32_t mode = options->m_bRenderActions;
        const bool markers = (mode == 1 && paused && own) || (mode == 2 && own) || (mode == 3 && paused && debug) ||
                             (mode == 4 && debug);
        if (markers) RenderActionMarkers();
        // A path needs at least two steps to have a line. These lines and the markers come before
        // the area map check, so they are not subject to it.
        if (options->m_bRenderPath && surface != nullptr && m_nPathSteps > 1) {
            std::vector<SWideLineRequest> lines;
            GetPathLines(lines);
            for (const SWideLineRequest& line : lines) surface->DrawWideLine(line);
        }
    }

    // 8
    if (AreaMapShown()) return;

    // 10
    CCreatureAnimation* animation = m_animation.m_pAnimation.get();
    if (animation == nullptr) return;
    // Height above the ground goes to the animation as its own value, while the lift of the ground
    // is added to the draw point. Adding both to the point would count the height twice.
    const int32_t height = m_posZ;
    CRectangle frame;
    CPosition centre;
    animation->GetFrameExtent(frame, centre, height);
    const int32_t lift = area->GetHeightOffset(m_pos, m_nDrawLayer);
    const CPosition drawPoint{m_pos.x, m_pos.y + lift};

    // 11
    const int32_t seeThrough =
        (area->m_iHoverObject == m_id || (options != nullptr && options->m_bAlwaysDither) || IsPaused()) ? 1 : 0;

    // 12-14
    uint32_t flags = 0, tint = kWhite;
    GetLightTint(*area, flags, tint);
    // Halves the colour for a living creature whose timer has fallen below 8, and for anything
    // standing out of sight. The halving happens once even if both are true.
    if ((alive && m_nKindTimer < 8) || !inSight) tint = HalveChannels(tint);
    // While the greyscale or tint counter runs, the exempt creature and those with the immunity
    // stat get an extra draw flag for each running counter.
    if (game != nullptr && (game->m_nExemptCreatureId == m_id || stats.GetStat(CCreatureStats::kStatTimeStopImmune) != 0)) {
        if (game->m_nGreyscaleCounter > 0) flags |= 0x800;
        if (game->m_nTintCounter > 0) flags |= 0x1000;
    }

    // 15
    int32_t translucency = 0;
    // Blur makes the body translucent at 180 unless faster blur is on, either through the player's
    // option or through the detail flag set automatically.
    if (m_bBlur && !(options != nullptr && options->m_bFasterBlur))
        translucency = game != nullptr && game->m_aDetailFlags[kAutoFasterBlur] ? 0 : 180;
    if (m_bInvisibleShimmer) {
        // A cycle of 80 frames: the value starts at 180, falls to 140 at frame 40 and climbs back
        // to 179 at frame 79. It replaces the blur value instead of adding to it.
        const int32_t p = int32_t(uint32_t(g_pHollin != nullptr ? g_pHollin->m_nFrameCounter : 0) % 80);
        translucency = std::abs(p - 40) + 140;
    }
    // The stat can only raise the value, so a weak translucency effect does not weaken the
    // shimmer. Only the low byte is kept afterwards.
    translucency = std::max(translucency, stats.GetStat(kStatTranslucency));
    translucency &= 0xFF;

    const CRectangle areaRect{0, 0, view.m_nAreaWidth, view.m_nAreaHeight};
    const int32_t frameWidth = frame.right - frame.left, frameHeight = frame.bottom - frame.top;
    // Draws the body once at a given point, or skips it when its bounds miss the view or the area.
    // Frame, centre and tint are shared by all calls; point, flags and translucency vary because
    // blur draws several times.
    auto drawAt = [&](const CPosition& at, uint32_t withFlags, int32_t alpha) {
        CRectangle clip;
        animation->GetBoundingRect(clip, at, centre, height, frameWidth, frameHeight);
        if (!RectanglesOverlap(clip, viewRect) || !RectanglesOverlap(clip, areaRect)) return;
        animation->Render(area, &view, frame, at, centre, withFlags, tint, clip, seeThrough, 0, height, alpha);
        ++m_nLastBodyDraws;
    };

    // 16
    const uint8_t* table = m_nDrawLayer == 2 ? m_terrain3 : m_walkTerrain;
    if (g_nEngineMode == 3) {
        // Lays n copies out in a row. The loop makes n + 1 places because one falls on the
        // creature itself and is skipped: with n = 2 they are -48, 0 and +48, with n = 3 also +96.
        const int n = m_nMirrorImages;
        for (int k = 0; k <= n && n > 0; ++k) {
            const int32_t x = m_pos.x - kMirrorStep * (n / 2 + 1) + kMirrorStep * (k + 1);
            if (x == m_pos.x) continue;
            const CPosition at{x, drawPoint.y};
            CRectangle clip;
            animation->GetBoundingRect(clip, at, centre, height, frameWidth, frameHeight);
            // Each copy is checked at its own ground position, without the lift, because the
            // search and sight maps are asked about the ground.
            if (!RectanglesOverlap(clip, viewRect) || !MirrorPlaceAllowed(*area, CPosition{x, m_pos.y}, table))
                continue;
            animation->Render(area, &view, frame, at, centre, flags, tint, clip, seeThrough, 0, height, 0);
            ++m_nLastBodyDraws;
        }
    } else {
        for (int index : kMirrorsBefore)
            if (index < m_nMirrorImages) RenderMirrorImage(index, frame, centre, flags, tint, seeThrough, area, surface);
    }

    // 17
    if (m_bGreaseVisual) RenderStateVisual(surface, m_overlayCells[kGrease], 0x30000, false, 0, false, seeThrough);

    // 18
    if (IsHighlighted()) flags |= 0x10000000;
    // This flag follows the player's scaling option and is added only after the first group of
    // copies has been drawn.
    if (options != nullptr && !options->m_bUseLinearScaling) flags |= 0x8000000;
    // These three fields record what the body is about to be drawn with.
    m_nLastRenderFlags = flags;
    m_nLastRenderTint = tint;
    m_nLastTranslucency = translucency;

    // 19
    CRectangle bounds;
    // One set of bounds serves both passes of attached projectiles. The pass with true comes
    // before the body and the one with false after it, so they end up on different sides of it.
    animation->GetBoundingRect(bounds, drawPoint, centre, height, frameWidth, frameHeight);
    RenderAttachedProjectiles(area, surface, bounds, true);

    // 20
    RenderSetSelectionColor(m_selectionMarker.m_nPaletteIndex);

    // 21
    if (m_bBlur && m_pos.DiffersXY(m_glideCentre[0], m_glideCentre[1])) {
        // Each step is half the way from the last glide centre. Having moved from x 100 to 110,
        // the body is drawn at 110, 105, 100 and 95. A creature that has not moved is drawn once,
        // since all four would fall together.
        const int32_t stepX = (m_pos.x - m_glideCentre[0]) >> 1, stepY = (m_pos.y - m_glideCentre[1]) >> 1;
        for (int k = 0; k < 4; ++k) drawAt(CPosition{drawPoint.x - k * stepX, drawPoint.y - k * stepY}, flags, translucency);
    } else {
        drawAt(drawPoint, flags, translucency);
    }

    // 22-24
    if (g_nEngineMode != 3)
        for (int index : kMirrorsAfter)
            if (index < m_nMirrorImages) RenderMirrorImage(index, frame, centre, flags, tint, seeThrough, area, surface);
    // From here on everything lies over the body and all its copies.
    RenderHitOverlay(surface, false, seeThrough);
    RenderAttachedProjectiles(area, surface, bounds, false);

    // 25
    if (m_bSanctuaryVisual)
        RenderStateVisual(surface, m_overlayCells[kSanctuary], 0x30000, true, 0, false, seeThrough);
    else if (m_bMinorGlobeVisual)
        RenderStateVisual(surface, m_overlayCells[kMinorGlobe], 0, false, 128, false, seeThrough);
    else if (m_bShieldVisual)
        RenderStateVisual(surface, m_overlayCells[kShield], 0, false, 128, false, seeThrough);
    else if (m_bEntangleVisual)
        RenderStateVisual(surface, m_overlayCells[kEntangle], 0x30000, true, 0, false, seeThrough);
    else if (m_bWebVisual)
        RenderStateVisual(surface, m_overlayCells[kWeb], 0x30000, false, 0, false, seeThrough);
}

// Draws one copy around the creature at the offset for its index. It uses the body's current
// frame, so the copies move in step with it, and it does nothing for an index outside 0 to 7.
void CGameSprite::RenderMirrorImage(int index, const CRectangle& frame, const CPosition& centre, uint32_t flags,
                                    uint32_t tint, int32_t seeThrough, CGameArea* area, CDisplayMode*) {
    CCreatureAnimation* animation = m_animation.m_pAnimation.get();
    if (animation == nullptr || area == nullptr || index < 0 || index > 7) return;
    const CPosition place{m_pos.x + kMirrorOffsets[index].x, m_pos.y + kMirrorOffsets[index].y};
    // The lift is taken at the creature's own position, not the copy's, so all copies stay level
    // with the body on uneven ground.
    const CPosition at{place.x, place.y + area->GetHeightOffset(m_pos, m_nDrawLayer)};
    const int32_t height = m_posZ;
    CRectangle clip;
    animation->GetBoundingRect(clip, at, centre, height, frame.right - frame.left, frame.bottom - frame.top);
    if (!RectanglesOverlap(clip, area->m_cViewport.GetVisibleWorldRect())) return;
    // Ground and sight are tested without the lift, and with the terrain table of the creature's
    // draw layer. This comes last because it is needed only for copies inside the view.
    if (!MirrorPlaceAllowed(*area, place, m_nDrawLayer == 2 ? m_terrain3 : m_walkTerrain)) return;
    // Copies light up under the cursor only for the creature itself, not its linked one.
    const CGameOptions* options = Options();
    if (area->m_iHoverObject == m_id && options != nullptr && options->m_bUseCharacterHighlights) flags |= 0x10000000;
    // The value 2 is added, not combined with a bitwise or, so the incoming flags must not contain
    // that bit already. Copies always use the fixed translucency 0x60, whatever the body has.
    animation->Render(area, &area->m_cViewport, frame, at, centre, flags + 2, tint, clip, seeThrough, 0, height, 0x60);
    ++m_nLastBodyDraws;
}

// Draws one overlay cell at the creature's place through the view. The calls build on one another:
// begin, set the clip, draw the cell, cut it, end, and then put the finished image on the screen.
void CGameSprite::RenderStateVisual(CDisplayMode*, CCellImage& cell, uint32_t flags, bool styleSwitch,
                                    int32_t translucency, bool clip, int32_t seeThrough) {
    if (m_pArea == nullptr) return;
    CVelmora& view = m_pArea->m_cViewport;
    int width = 0, height = 0, cx = 0, cy = 0;
    if (!cell.GetFrameSize(width, height) || !cell.GetFrameCenter(cx, cy)) return;
    const CRectangle frame{0, 0, width, height};
    const CPosition centre{cx, cy};
    // One pixel below the creature's own point; the height m_posZ is added only in the later
    // calls.
    const CPosition point{m_pos.x, m_pos.y + 1 + m_pArea->GetHeightOffset(m_pos, m_nDrawLayer)};
    // styleSwitch wins over translucency, and without either the plain style 0x1 is used. The
    // style is added as a number, so callers must pass flags without these low bits, as Render
    // does with 0 and 0x30000.
    flags += styleSwitch ? 0x88 : translucency != 0 ? 0x82 : 0x1;
    if (!view.BeginCellDraw(frame, flags, point, centre)) return;
    if (!view.SetDrawClip(frame, flags)) return;
    view.DrawCell(cell, centre.x, centre.y, flags, translucency);
    view.DrawCellClipped(point.x, point.y + m_posZ, m_posZ, centre, frame, seeThrough, flags);
    view.EndCellDraw(flags, nullptr, CPosition{});
    // Unclipped the composition shows whole; clipped it is held to the cell's frame, which is
    // the composition's own size here.
    (void)clip;
    view.DrawImageMirrored(frame, point.x, point.y + m_posZ, centre.x, centre.y, flags, frame);
}

// The hit overlay's own visuals are drawn by the hit and aura code when it attaches them.
void CGameSprite::RenderHitOverlay(CDisplayMode*, bool, int32_t) {}

// Turns the stored path into one line for each pair of neighbouring steps, so 5 steps give 4 lines
// and fewer than two give none. The result only describes the lines; Render draws them.
void CGameSprite::GetPathLines(std::vector<SWideLineRequest>& out) const {
    out.clear();
    if (m_pArea == nullptr || m_pathSteps == nullptr) return;
    const CVelmora& view = m_pArea->m_cViewport;
    const CRectangle clip = view.m_rView;
    // A step is stored as a cell number. Column and row give the cell's corner, the added 8 and 6
    // move the point into the cell, and the view turns it into drawing coordinates.
    auto centreOf = [&](uint32_t index) {
        const int32_t column = CPathGrid::CellColumn(int32_t(index)), row = CPathGrid::CellRow(int32_t(index));
        return view.WorldToDrawPoint(column * CPathGrid::kCellWidth + 8, row * CPathGrid::kCellHeight + 6);
    };
    for (int32_t i = 0; i + 1 < m_nPathSteps; ++i) {
        const CPosition a = centreOf(m_pathSteps[size_t(i)]), b = centreOf(m_pathSteps[size_t(i + 1)]);
        SWideLineRequest line;
        line.startX = a.x;
        line.startY = a.y;
        line.endX = b.x;
        line.endY = b.y;
        line.clip = clip;
        line.colour = m_selectionMarker.m_rgbColor;
        line.halfWidth = 1.0f;
        line.startMargin = 0.0f;
        line.endMargin = 0.0f;
        line.dashLength = -1.0f;
        line.gapLength = 0.0f;
        line.textured = true;
        out.push_back(line);
    }
}

// ---- overlays of the render ----

void CGameSprite::GetActionMarkerLines(std::vector<SWideLineRequest>& out) const {
    // Follows the current action and then the queue, producing lines from one stop to the next.
    // The list is emptied first, so callers may reuse a vector.
    out.clear();
    if (m_pArea == nullptr) return;
    const CVelmora& view = m_pArea->m_cViewport;
    // The creature's size scales the gap left at the line's start, so that the line begins outside
    // the body of larger creatures too.
    const float p = float(CCreatureAnimation::GetAnimationSizeValue(m_animation));
    // The running start point. Only the movement actions 23 and 395 move it on; other actions draw
    // from it and leave it where it was.
    CPosition current = view.WorldToDrawPoint(m_pos.x, m_pos.y);
    auto line = [&](const CPosition& to, float halfWidth, float start, float end, float dash, float gap) {
        SWideLineRequest q;
        q.startX = current.x;
        q.startY = current.y;
        q.endX = to.x;
        q.endY = to.y;
        q.clip = view.m_rView;
        q.colour = m_selectionMarker.m_rgbColor;
        q.halfWidth = halfWidth;
        q.startMargin = start;
        q.endMargin = end;
        q.dashLength = dash;
        q.gapLength = gap;
        q.textured = true;
        out.push_back(q);
    };
    // A target that no longer exists or has left its area gives no point, and the action then has
    // no line.
    auto targetPoint = [&](const CScriptAction& action, CPosition& at) {
        CGameEntity* target = FindObjectById(action.m_targetSpecifier.m_instanceID);
        if (target == nullptr || !target->IsInArea()) return false;
        at = view.WorldToDrawPoint(target->m_pos.x, target->m_pos.y);
        return true;
    };
    auto walk = [&](const CScriptAction& action) {
        CPosition at;
        switch (action.m_actionID) {
        case 22:
        case 396:
            if (targetPoint(action, at)) line(at, 1.0f, 8 * p, 8 * p, 4.0f, 10.0f);
            break;
        case 23:
        case 395:
            at = view.WorldToDrawPoint(action.m_point.x, action.m_point.y);
            line(at, 1.0f, 8 * p, 0.0f, 10.0f, 20.0f);
            current = at;
            break;
        case 3:
        case 134:
            // An attack shows once the current action has run a tick.
            if (m_actionTicks != 0 && targetPoint(action, at))
                line(at, 2.0f, 8 * p, 4.0f, 10.0f, 0.0f);
            break;
        case 105:
            if (targetPoint(action, at)) line(at, 2.0f, 8 * p, 4.0f, 10.0f, 0.0f);
            break;
        case 31:
        case 95:
        case 191:
        case 192:
            if (targetPoint(action, at)) line(at, 2.0f, 8 * p, 0.0f, 4.0f, 10.0f);
            break;
        case 28:
        case 87:
        case 139:
            if (targetPoint(action, at)) line(at, 1.0f, 0.0f, 0.0f, 4.0f, 10.0f);
            break;
        default: break;
        }
    };
    // The current action must come first, because its destination is where the queue's lines
    // begin. Moving to A with a move to B and an action 105 on T waiting gives lines to A, from A
    // to B and from B to T.
    walk(m_currentAction);
    for (const CScriptAction& action : GetActionQueue()) walk(action);
}

// The counterpart of GetActionMarkerLines for pictures. It follows the same running point, so each
// icon appears at the place from which its action will be carried out.
void CGameSprite::GetActionMarkerIcons(std::vector<SMarkerIcon>& out) const {
    out.clear();
    if (m_pArea == nullptr) return;
    const CVelmora& view = m_pArea->m_cViewport;
    CPosition current = view.WorldToDrawPoint(m_pos.x, m_pos.y);
    const auto target = [&](const CScriptAction& action, CPosition& at, CGameEntity*& object) {
        object = FindObjectById(action.m_targetSpecifier.m_instanceID);
        if (object == nullptr || !object->IsInArea()) return false;
        at = view.WorldToDrawPoint(object->m_pos.x, object->m_pos.y);
        return true;
    };
    const auto cursorIcon = [&](int sequence) { out.push_back(SMarkerIcon{CResourceName("CURSICON"), sequence, 0, current, false}); };
    const auto walk = [&](const CScriptAction& action, bool isCurrent) {
        CPosition at;
        CGameEntity* object = nullptr;
        // Takes the running point as it is now, which is right because the default case does not
        // move it.
        SMarkerIcon icon{CResourceName(), 0, 0, current, false};
        switch (action.m_actionID) {
        case 23:
        // Movement shows no icon of its own and only shifts the place of those that follow.
        case 395: current = view.WorldToDrawPoint(action.m_point.x, action.m_point.y); return;
        case 25: cursorIcon(40); return;
        case 27: cursorIcon(16); return;
        case 112: cursorIcon(2); return;
        case 145: cursorIcon(26); return;
        case 28: cursorIcon(38); return;
        case 87: cursorIcon(16); return;
        case 139: cursorIcon(18); return;
        case 91:
        case 93: {
            // Action 91, or any text in the action, gives sequence 34, and action 93 without text
            // gives 42. A trigger as target replaces either with its own cursor.
            int sequence = !action.m_text1.IsEmpty() || action.m_actionID == 91 ? 34 : 42;
            if (target(action, at, object) && object->GetObjectType() == ObjectKind::kTrigger)
                sequence = static_cast<const CGameTrigger*>(object)->m_nCursor;
            out.push_back(SMarkerIcon{CResourceName("CURSICON"), sequence, 0, current, true});
            return;
        }
        case 142:
        case 143:
            // Unlike the other icons, this one stands on the target, and without a target in an
            // area it is left out. Sequence 30 is also what RenderActionMarkers tests for.
            if (target(action, at, object)) out.push_back(SMarkerIcon{CResourceName("CURSICON"), 30, 0, at, true});
            return;
        default:
            // The cast is needed because GetActionIcon is not declared const; its own body writes
            // only to its three output parameters.
            if (const_cast<CGameSprite*>(this)->GetActionIcon(action, isCurrent, icon.m_name, icon.m_sequence, icon.m_frame))
                out.push_back(icon);
            return;
        }
    };
    walk(m_currentAction, true);
    for (const CScriptAction& action : GetActionQueue()) walk(action, false);
}

// Draws the lines first and the icons afterwards, so that no line crosses an icon. It returns
// early when nothing runs and nothing waits.
void CGameSprite::RenderActionMarkers() {
    if (m_currentAction.m_actionID == 0 && GetActionQueue().empty()) return;
    CDisplayMode* surface = m_pArea != nullptr ? m_pArea->m_cViewport.m_pSurface : nullptr;
    if (surface == nullptr) return;
    std::vector<SWideLineRequest> lines;
    GetActionMarkerLines(lines);
    for (const SWideLineRequest& line : lines) surface->DrawWideLine(line);
    std::vector<SMarkerIcon> icons;
    GetActionMarkerIcons(icons);
    for (const SMarkerIcon& request : icons) {
        CCellImage icon{request.m_name};
        // The door and pick-lock markers keep the empty slot's picture loaded beside the cursor.
        if (request.m_sequence == 30) m_slotCell.m_animation.SetName(CResourceName("STONSLOT"));
        icon.SetSequence(request.m_sequence);
        icon.SetFrame(request.m_frame);
        int w = 0, h = 0, cx = 0, cy = 0;
        // An icon whose frame cannot be read is skipped alone, and the remaining ones are still
        // drawn.
        if (!icon.GetFrameSize(w, h) || !icon.GetFrameCenter(cx, cy)) continue;
        // Centred icons have their middle on the point. The others begin 4 pixels to the right and
        // below it, which leaves the point itself free.
        const CPosition at = request.m_bCentred ? CPosition{request.m_at.x - w / 2, request.m_at.y - h / 2}
                                                : CPosition{request.m_at.x + 4, request.m_at.y + 4};
        CRectangle clip{at.x, at.y, at.x + w, at.y + h};
        // An uncentred icon of at least 16 x 16 shows only its top left 16 x 16 pixels, so a 32 x
        // 32 picture appears as its first quarter.
        if (!request.m_bCentred && w >= 16 && h >= 16) clip = CRectangle{at.x, at.y, at.x + 16, at.y + 16};
        icon.RenderWithFlags(at.x + cx, at.y + cy, clip, clip, nullptr, 0, 0x1, 255);
    }
}

// Gives the arrow's direction as a sequence number, or -1 when the body lies fully inside. The
// numbers run from 0 for right through 2 for top and 4 for left to 6 for bottom, with the corners
// on the odd numbers. One pixel outside is enough for an arrow.
int CGameSprite::GetOffscreenArrowSequence(const CRectangle& visible, const CRectangle& body) {
    if (body.left >= visible.left && body.right <= visible.right && body.top >= visible.top &&
        body.bottom <= visible.bottom)
        return -1;
    const bool right = body.right > visible.right, left = body.left < visible.left;
    const bool top = body.top < visible.top, bottom = body.bottom > visible.bottom;
    // Corners come before sides, since each corner also fulfils the tests of its two sides. A body
    // that sticks out both left and right counts as right.
    if (right && top) return 1;
    if (left && top) return 3;
    if (left && bottom) return 5;
    if (right && bottom) return 7;
    if (right) return 0;
    if (top) return 2;
    if (left) return 4;
    return 6;
}

// Finds the arrow's direction and place and prepares the game's arrow cell with sequence, frame
// and colour. All creatures share that cell, so the caller has to draw before the next creature
// calls this.
bool CGameSprite::GetArrowPlacement(CGameArea& area, bool bottomBar, int& sequence, CPosition& point) {
    CVelmora& view = area.m_cViewport;
    CCreatureAnimation* animation = m_animation.m_pAnimation.get();
    CVelGame* game = Game();
    if (animation == nullptr || game == nullptr || game->m_pArrowCell == nullptr) return false;
    // The sidebars the scripts show take their width from the view's sides; engine mode 3 takes
    // its bar's height from the bottom instead.
    CRectangle visible = view.GetVisibleWorldRect();
    // 80 screen pixels expressed in world units, because the visible rectangle is in world units:
    // at zoom 0.5 this is 40.
    const int32_t side = int32_t(80.0f * view.m_fZoom);
    if (bottomBar) {
        visible.bottom -= side;
    } else if (!UIIsInterfaceHidden()) {
        if (UIGetScriptTableInt("sidebarVisible", "LEFT", 0) != 0) visible.left += side;
        if (UIGetScriptTableInt("sidebarVisible", "RIGHT", 0) != 0) visible.right -= side;
    }
    CRectangle frame;
    CPosition centre;
    animation->GetFrameExtent(frame, centre, m_posZ);
    const CPosition at{m_pos.x, m_pos.y + area.GetHeightOffset(m_pos, m_nDrawLayer)};
    // The body's rectangle in the world: the frame's size with its centre placed on the lifted
    // position. The height m_posZ has already gone into GetFrameExtent.
    const CRectangle body{at.x - centre.x, at.y - centre.y, at.x - centre.x + frame.right - frame.left,
                          at.y - centre.y + frame.bottom - frame.top};
    sequence = GetOffscreenArrowSequence(visible, body);
    // Recorded before the test, so -1 is stored too when the creature is fully in view.
    m_nLastArrowSequence = sequence;
    if (sequence < 0) return false;
    CCellImage& arrow = *game->m_pArrowCell;
    arrow.SetSequence(sequence);
    arrow.SetFrame(0);
    // While the pulse runs the arrow takes the pulse colour and otherwise the creature's marker
    // colour.
    arrow.SetTintColor(m_pulseTimer > 0 ? m_pulseColor : m_selectionMarker.m_rgbColor);
    // Size and centre are needed to keep the whole arrow inside the visible part. An arrow 40 wide
    // with its centre at 20 in a view from 0 to 800 may stand from 20 to 780. The inner max in the
    // clamp keeps the bounds in order when the view is narrower than the arrow.
    int width = 0, height = 0, cx = 0, cy = 0;
    if (!arrow.GetFrameSize(width, height) || !arrow.GetFrameCenter(cx, cy)) return false;
    // Along an edge the arrow follows the creature.
    point = CPosition{std::clamp(at.x, visible.left + cx, std::max(visible.left + cx, visible.right - (width - cx))),
                      std::clamp(at.y, visible.top + cy, std::max(visible.top + cy, visible.bottom - (height - cy)))};
    return true;
}

// Draws the arrow through the view, in world coordinates, as part of the creature's own rendering.
// RenderClampedOverlay uses the same placement but draws in screen coordinates.
void CGameSprite::RenderOffscreenArrow(CGameArea* area, CDisplayMode*) {
    if (area == nullptr || !m_bActiveBySchedule || !m_bActiveInArea || !m_bActive || !IsNotDead()) return;
    int sequence = -1;
    CPosition point;
    if (!GetArrowPlacement(*area, false, sequence, point)) return;
    CVelmora& view = area->m_cViewport;
    // Game and arrow cell need no test here, since GetArrowPlacement returns true only when both
    // exist.
    CCellImage& arrow = *Game()->m_pArrowCell;
    int width = 0, height = 0, cx = 0, cy = 0;
    arrow.GetFrameSize(width, height);
    arrow.GetFrameCenter(cx, cy);
    const uint32_t flags = 0x20000 | 0x1;
    const CRectangle arrowFrame{0, 0, width, height};
    const CPosition arrowCentre{cx, cy};
    if (!view.BeginCellDraw(arrowFrame, flags, point, arrowCentre) || !view.SetDrawClip(arrowFrame, flags)) return;
    view.DrawCell(arrow, cx, cy, flags, 0);
    view.EndCellDraw(flags, nullptr, CPosition{});
    view.DrawImageMirrored(arrowFrame, point.x, point.y, cx, cy, flags, arrowFrame);
}

// Decides by the feedback level whether a party member gets the locator arrow. Creatures without a
// portrait slot never do, nor does another player's creature in arena mode.
bool CGameSprite::IsLocatorShown(CGameArea* area) {
    CVelGame* game = Game();
    if (area == nullptr || game == nullptr) return false;
    int level = game->m_options.m_nLocatorFeedbackLevel;
    const CScreenWorld* world = g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineWorld() : nullptr;
    // The hard pause raises the level to 6, and a cutscene or that interface state then lowers it
    // to 1. The order matters: when both hold, nothing is shown.
    if (world != nullptr && world->m_bHardPaused) level = 6;
    if (InCutscene() || game->m_nInterfaceState == 0x3016E) level = 1;
    if (sprite_actions::SessionActive() && game->m_bArenaMode != 0 && !IsOwnedLocally()) return false;
    if (game->GetPortraitSlotOfId(m_id) < 0) return false;
    // The pulse blinks with the frame counter, off for frames 0 to 9 and on for 10 to 19 of every
    // 20.
    const bool pulsing = m_pulseTimer > 0 && (g_pHollin != nullptr ? g_pHollin->m_nFrameCounter : 0) % 20 >= 10;
    const bool hovered = area->m_iHoverObject == m_id;
    // Level 1 shows nothing, level 2 only the blinking pulse, and level 3 also the creature under
    // the cursor. Other levels leave the decision to the final check.
    switch (level) {
    case 1: return false;
    case 2: if (!pulsing) return false; break;
    case 3: if (!pulsing && !hovered) return false; break;
    default: break;
    }
    return m_bActiveBySchedule && m_bActiveInArea && m_bActive && IsNotDead() && m_pArea == area;
}

// Draws the locator arrow over the finished view in screen coordinates, so its size does not
// change with the zoom. It decides, places, converts, moves clear of menus and then draws.
void CGameSprite::RenderClampedOverlay(CGameArea* area, CDisplayMode*) {
    if (!IsLocatorShown(area)) return;
    int sequence = -1;
    CPosition point;
    if (!GetArrowPlacement(*area, g_nEngineMode == 3, sequence, point)) return;
    const CVelmora& view = area->m_cViewport;
    const float zoom = view.m_fZoom > 0.0f ? view.m_fZoom : 1.0f;
    // Takes off the drawn origin, adds the view's offset on the screen and divides by the zoom.
    // World x 500 with origin 300, offset 0 and zoom 0.5 gives 200 / 0.5 = 400.
    CPosition screen{int32_t(float(point.x - view.m_ptDrawnOrigin.x + view.m_rView.left) / zoom),
                     int32_t(float(point.y - view.m_ptDrawnOrigin.y + view.m_rView.top) / zoom)};
    // Must come after the conversion, because the menu rectangles are compared with screen
    // coordinates.
    MoveArrowClearOfMenus(screen);
    CCellImage& arrow = *Game()->m_pArrowCell;
    const CRectangle whole{0, 0, int32_t(g_nLogicalWidth), int32_t(g_nLogicalHeight)};
    // The screen projection replaces the view's, so the state is saved around it and restored for
    // whatever is drawn next.
    RenderPushState();
    RenderSetScreenProjection();
    arrow.RenderWithFlags(screen.x, screen.y, whole, whole, nullptr, 0, 0x20000 | 0x1, 255);
    RenderPopState();
}

// Pushes the arrow out from under interface menus, using the rectangles the scripts report. The
// checks run one after another on the same point, so each sees the result of the one before.
void CGameSprite::MoveArrowClearOfMenus(CPosition& screen) {
    const auto menuShown = [](const char* menu) { return UIIsMenuOnStack(menu) && !UIIsInterfaceHidden(); };
    const auto area = [](const char* menu, int32_t out[4]) {
        // Zeros are set first, so a script call that fills nothing in leaves a width and height of
        // 0 and the arrow is not pushed away.
        out[0] = out[1] = out[2] = out[3] = 0;
        UICallScriptRect("Velmora_GetArea", menu, out);
    };
    int32_t rect[4];
    const int32_t screenWidth = int32_t(g_nLogicalWidth), screenHeight = int32_t(g_nLogicalHeight);
    // A toggle that is not set counts as 1. Only an explicit 0, together with the button's menu
    // being on the stack, moves the arrow.
    if (UIGetScriptGlobalInt("leftSidebarToggle", 1) == 0 && menuShown("WORLD_SIDEBAR_LEFT_BUTTON")) {
        area("WORLD_SIDEBAR_LEFT_BUTTON", rect);
        screen.x = std::max(screen.x, rect[2]);
    }
    if (UIGetScriptGlobalInt("rightSidebarToggle", 1) == 0 && menuShown("WORLD_SIDEBAR_RIGHT_BUTTON")) {
        area("WORLD_SIDEBAR_RIGHT_BUTTON", rect);
        // With a screen 1000 wide and a button 60 wide, an arrow at 950 lies beyond 940 and moves
        // to 890.
        if (screen.x > screenWidth - rect[2]) screen.x -= rect[2];
    }
    if (menuShown("WORLD_QUICKLOOT")) {
        int32_t loot[4], bar[4];
        area("WORLD_QUICKLOOT", loot);
        area("WORLD_ACTIONBAR_TOUCH", bar);
        // The band where the arrow would meet the loot panel. With height 1000, a bar of 100 and a
        // panel of 80 it reaches from 820 to 920, so an arrow at 850 rises to 770, but only if it
        // is within half the panel's width of the middle.
        const int32_t top = screenHeight - bar[3] - loot[3], bottom = screenHeight - loot[3];
        if (screen.y >= top && screen.y <= bottom && std::abs(screen.x - screenWidth / 2) <= loot[2] / 2)
            screen.y -= loot[3];
    }
}

// ---- the marker layers' drawings ----

void CGameSprite::GetSelectionMarkerRule(int level, bool centred, bool& ellipse, bool& destination) const {
    const bool hovered = m_pArea != nullptr && m_pArea->m_iHoverObject == m_id;
    const bool flash = m_flashTimer > 0;
    const bool first = m_selectionMarker.m_countdown[0] != 0, second = m_selectionMarker.m_countdown[1] != 0;
    const bool orders = CanReceiveOrders(false), selected = m_bSelected != 0;
    const bool shown = m_selectionMarker.m_bPlainStyle != 0;
    bool always = false;
    // Levels 1 and 2 set both results themselves and return. The higher levels only settle always
    // and share the two assignments at the end, where the destination depends on selection and
    // hover alone.
    switch (level) {
    case 1:
        ellipse = flash || centred || hovered || second;
        destination = hovered || first || m_bDestinationMarker != 0;
        return;
    case 2:
        always = selected || hovered || first;
        ellipse = always || flash || centred;
        destination = always;
        return;
    case 3: always = orders || hovered || first; break;
    // Read the other way round, the ellipse shows when the creature can take orders, is hovered or
    // does not have the plain style. Level 5 adds creatures with a value of 200 or more.
    case 4: always = !(!orders && shown && !hovered); break;
    case 5: always = !(!orders && shown && !hovered && m_objectSpecifier.m_EA < 200); break;
    default: always = true; break;
    }
    ellipse = always || flash || centred;
    destination = selected || hovered;
}

// Draws the ellipse under the creature and the marker at its ordered destination. It first rules
// out creatures that may not be seen, then settles the feedback level, and leaves the choice to
// GetSelectionMarkerRule.
void CGameSprite::RenderSelectionMarkers(CDisplayMode* surface) {
    if (m_pArea == nullptr || !IsPositionExplored(m_pos)) return;
    const CCreatureStats& stats = GetActiveStats();
    // The same rule as in Render, so a marker does not give away an invisible creature that is
    // itself not drawn.
    if (m_objectSpecifier.m_EA > kEnemyAbove && m_bInvisibleShimmer && (stats.m_dwStateFlags & kStateInvisible) != 0)
        return;
    if (stats.GetStat(kStatNoHealthBar) != 0 || (GetStoredStateFlags() & kStateDead) != 0) return;
    const CVelGame* game = Game();
    const CGameOptions* options = Options();
    // Without options level 5 applies. As with the locator arrow, the hard pause sets 6 and a
    // cutscene afterwards sets 1, which therefore wins.
    int level = options != nullptr ? int(options->m_guiFeedBackLevel) : 5;
    const CScreenWorld* world = g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineWorld() : nullptr;
    if (world != nullptr && world->m_bHardPaused) level = 6;
    const int32_t state = game != nullptr ? game->m_nInterfaceState : -1;
    if (InCutscene() || state == 0x3016E) level = 1;
    CVelmora& view = m_pArea->m_cViewport;
    const CRectangle shown = view.GetVisibleWorldRect();
    const CPosition middle{(shown.left + shown.right) / 2, (shown.top + shown.bottom) / 2};
    // Only in these two interface states does a creature near the middle of the view count as
    // centred: at most 16 to the side and 12 up or down.
    const bool centred = (state == 0x182 || state == 0x502) && std::abs(m_pos.x - middle.x) <= 16 &&
                         std::abs(m_pos.y - middle.y) <= 12;
    bool ellipse = false, destination = false;
    GetSelectionMarkerRule(level, centred, ellipse, destination);
    m_bLastEllipseDrawn = ellipse ? 1 : 0;
    m_bLastDestinationDrawn = 0;
    CCreatureAnimation* animation = m_animation.m_pAnimation.get();
    if (animation == nullptr) return;
    const CRectangle* e = animation->GetEllipseRect();
    if (ellipse) m_selectionMarker.DrawForCreature(surface, *this);
    // A negative x means there is no ordered destination. The marker takes its size from the
    // creature's ellipse, so it matches the creature it belongs to.
    if (destination && CanReceiveOrders(false) && m_orderDestination[0] >= 0) {
        m_destinationMarker.Draw(surface, view, CPosition{m_orderDestination[0], m_orderDestination[1]}, e->right,
                                 e->bottom);
        m_bLastDestinationDrawn = 1;
    }
}

// Each full quarter adds a segment to the first one. 30 of 40 is 75 percent and gives 75 / 25 + 1
// = 4, while 99 percent also gives 4, so all five light up only at full health. The clamp covers
// hit points above the maximum.
int32_t CGameSprite::GetHealthSegments() const {
    const int32_t hp = GetStoredHitPoints();
    const int32_t maximum = std::max(1, GetActiveStats().GetStat(CCreatureStats::kStatMaxHitPoints));
    return std::clamp(hp * 100 / maximum / 25 + 1, 1, 5);
}

// The highlight wins over everything. Then 200 and above as well as 28 give the red, the rest
// below 31 except 29 the green, and 29 and 31 to 199 the third colour.
uint32_t CGameSprite::GetHealthBarColor(bool highlighted) const {
    if (highlighted) return 0xFFCC80;
    const uint8_t ea = m_objectSpecifier.m_EA;
    if (ea >= 200 || ea == 28) return 0x1700AF;
    if (ea < 31 && ea != 29) return 0x40A85D;
    return 0xFFFF40;
}

// Brightens every channel by the same amount, which swings between 0 and 200 about every 628
// milliseconds. At time 0 it is 100, so 0x1700AF becomes 0x7B64FF, with the red channel held at
// 255.
uint32_t CGameSprite::PulseHealthColor(uint32_t color, uint32_t milliseconds) {
    const int add = int(std::trunc((std::sin(double(milliseconds) / 100.0) + 1.0) * 100.0));
    uint32_t out = 0;
    for (int c = 0; c < 3; ++c) out |= uint32_t(std::min(255, int((color >> (8 * c)) & 0xFF) + add)) << (8 * c);
    return out;
}

namespace {

// Builds the shape as a fan of triangles from the first point, which is right only for convex
// outlines; six points give four triangles. Blending stays on afterwards, and the translucent
// lines of OutlineShape in RenderHealthBar rely on it.
void FillShape(const std::vector<SPointF>& points, uint32_t colour) {
    RenderDisable(kRenderTexture2D);
    RenderEnable(kRenderBlend);
    RenderBlendFunc(kBlendSrcAlpha, kBlendOneMinusSrcAlpha);
    RenderSetColor(colour);
    RenderBegin(kRenderTriangles);
    for (size_t i = 1; i + 1 < points.size(); ++i) {
        RenderVertexF(points[0].x, points[0].y);
        RenderVertexF(points[i].x, points[i].y);
        RenderVertexF(points[i + 1].x, points[i + 1].y);
    }
    RenderEnd();
}

void OutlineShape(const std::vector<SPointF>& points, uint32_t colour) {
    RenderDisable(kRenderTexture2D);
    RenderSetColor(colour);
    RenderBegin(kRenderLines);
    for (size_t i = 0; i < points.size(); ++i) {
        const SPointF& a = points[i];
        // The modulo joins the last point to the first. With two points this gives the same
        // segment twice, there and back.
        const SPointF& b = points[(i + 1) % points.size()];
        RenderVertexF(a.x, a.y);
        RenderVertexF(b.x, b.y);
    }
    RenderEnd();
}

}  // namespace

// Collects all conditions for the bar over a creature's head. RenderHealthBar relies on it for
// more than visibility: after a true result m_pArea is known to be set.
bool CGameSprite::IsHealthBarShown() const {
    const CGameOptions* options = Options();
    if (m_pArea == nullptr || options == nullptr || options->m_nCombatUI <= 0 || AreaMapShown() || InCutscene()) return false;
    if (!IsPositionExplored(m_pos)) return false;
    const CCreatureStats& stats = GetActiveStats();
    if (HidesHealth() || stats.GetStat(kStatNoHealthBar) != 0 ||
        (GetStoredStateFlags() & kStateDead) != 0)
        return false;
    const uint8_t ea = m_objectSpecifier.m_EA;
    // Invisible enemies show no bar, since it would reveal where they stand.
    if (ea >= 200 && (stats.m_dwStateFlags & kStateInvisible) != 0) return false;
    // Neutrals show theirs once they have taken notice of something.
    if (ea >= 16 && ea <= 199 && m_rememberedObjects[0].EqualsTypeAndId(g_nothingSpecifier)) return false;
    // The bars disappear when the area's battle timer has run down to -45 or lower, unless
    // m_nBattleHold keeps them up.
    if (m_pArea->m_nBattleTimer <= -45 && m_pArea->m_nBattleHold <= 0) return false;
    return GetStoredHitPoints() > 0;
}

// Draws five segments centred over the creature's head. It works in screen coordinates after
// leaving the view's projection, so the order of saving, switching and restoring the state has to
// stay.
void CGameSprite::RenderHealthBar(CDisplayMode*) {
    if (!IsHealthBarShown()) return;
    CVelmora& view = m_pArea->m_cViewport;
    CCreatureAnimation* animation = m_animation.m_pAnimation.get();
    const int32_t lit = GetHealthSegments();
    uint32_t colour = GetHealthBarColor(IsHighlighted());
    // With only the last segment lit the colour pulses with the clock.
    if (lit == 1) colour = PulseHealthColor(colour, g_pHollin != nullptr ? g_pHollin->m_nClockMs : 0);
    const int32_t p = CCreatureAnimation::GetAnimationSizeValue(m_animation);
    // Larger creatures get wider bars: size 12 gives 2, so a segment measures 20 x 12 before
    // scaling and the caps of 19 and 11. Small creatures use at least 1.
    const int32_t s = std::max(1, p / 5);
    const float zoom = view.m_fZoom > 0.0f ? view.m_fZoom : 1.0f;
    // The anchor is raised by the animation's height so that the bar sits above the head; without
    // an animation it stands at the feet.
    const CPosition screen = view.WorldToDrawPoint(m_pos.x, m_pos.y - (animation != nullptr ? animation->GetHeight() : 0));
    // In window pixels: the bar grows with the window up to its cap, never with the view's zoom.
    RenderPushState();
    RenderSetScreenProjection();
    const float width = std::min(19.0f, RenderGetScaleX(float(10 * s))), height = std::min(11.0f, RenderGetScaleY(float(6 * s)));
    // Positions are rounded to whole pixels so that the thin outlines stay sharp while the
    // creature moves.
    const float x = std::round(RenderGetScaleX(float(screen.x) / zoom)), y = std::round(RenderGetScaleY(float(screen.y) / zoom));
    // Half of five segments lies on each side: with width 10 and x 400 the bar runs from 375 to
    // 425.
    const float left = std::round(x - 2.5f * width), top = std::round(y - height);
    m_nLastHealthSegments = lit;
    m_nLastHealthColor = colour;
    // The first and last segments are cut by half the height at both outer corners. The two cuts
    // meet at mid-height, so the bar ends in a point on each side, and the three middle segments
    // are plain rectangles.
    for (int i = 0; i < 5; ++i) {
        const float x0 = left + float(i) * width, x1 = x0 + width, y0 = top, y1 = top + height;
        std::vector<SPointF> shape;
        if (i == 0)
            shape = {{x0 + height / 2, y0}, {x1, y0}, {x1, y1}, {x0 + height / 2, y1}, {x0, y1 - height / 2}, {x0, y0 + height / 2}};
        else if (i == 4)
            shape = {{x0, y0}, {x1 - height / 2, y0}, {x1, y0 + height / 2}, {x1, y1 - height / 2}, {x1 - height / 2, y1}, {x0, y1}};
        else
            shape = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
        // Lit segments use the health colour and the others a weaker black; both stay translucent
        // so that the scene shows through.
        FillShape(shape, i < lit ? (colour & 0xFFFFFF) | 0xAA000000u : 0x88000000u);
        OutlineShape(shape, 0xFF333333u);
        if (i > 0) OutlineShape({{x0, y0}, {x0, y1}}, 0x88333333u);
    }
    // Turns off the blending that FillShape left on, before projection and state are put back.
    RenderDisable(kRenderBlend);
    RenderResetProjection();
    RenderPopState();
}

// Draws the creature as an ellipse on the area map at the point the caller has worked out; the
// rectangle is not used.
void CGameSprite::RenderAreaMapMarker(const CRectangle&, const CPosition& point) {
    const CVelGame* game = Game();
    // A client in a session sees only markers of creatures it owns.
    if (game != nullptr && game->IsClient() && !IsOwnedLocally()) return;
    CDisplayMode* display = g_pHollin != nullptr ? g_pHollin->GetDisplayMode() : nullptr;
    if (display == nullptr) return;
    const int32_t p = CCreatureAnimation::GetAnimationSizeValue(m_animation);
    // Whole-number division at each step: size 13 gives rx 11 * 4 / 2 = 22 and ry 9 * 4 / 2 = 18.
    // The lower limit of 3 applies to rx only.
    const int rx = std::max(3, p - 2) * 4 / 2, ry = (p * 3 / 4) * 4 / 2;
    // With "Color Circles" the marker takes the creature's major colour.
    const bool circles = game != nullptr && game->m_options.m_bColorCircles != 0;
    display->DrawEllipse(point, rx, ry,
                         circles ? CSelectionMarker::GetGradientColor(m_colors[2]) : m_selectionMarker.m_rgbColor);
}

// Tells whether the area's global lighting colour applies, which GetLightTint needs for its
// reference colour and flags.
bool CGameSprite::AreaTakesGlobalTint(const CGameArea& area) {
    const uint16_t type = area.GetAreaTypeFlags();
    if (g_nEngineMode == 3) return (type & 0x400) != 0;
    // Reads the raw header byte that follows the 16-bit type field. Type bit 0x2 asks for the
    // tint, but bit 0x40 together with 0x2 in this byte cancels it: type 0x42 gives true with a
    // next byte of 0 and false with 2.
    const uint8_t next = area.m_header[CGameArea::kAreaTypeField + 2];
    return (type & 0x2) != 0 && !((type & 0x40) != 0 && (next & 0x2) != 0);
}
