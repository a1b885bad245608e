// The area's frame: its viewport scrolled and drawn, the objects layer by layer, fog, weather,
// the selection feedback and the full-screen colour fade; the background picture and the
// terrain outline of the area map.
#include "world/objects/tile_group_switch.h"
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "core/app/warp.h"
#include "core/types/random.h"
#include "creature/game_sprite.h"
#include "game/game_options.h"
#include "game/object_id_table.h"
#include "game/progress/timer_world.h"
#include "game/vel_game.h"
#include "media/image/bitmap_image.h"
#include "media/video/display_mode.h"
#include "media/video/render.h"
#include "screens/panels/screen_map.h"
#include "screens/world/screen_world.h"
#include "world/area/game_area.h"
#include "world/objects/game_container.h"
#include "world/objects/scenery/game_static_animation.h"
#include "world/objects/game_entity.h"
#include "world/objects/overhead_text.h"
#include "world/view/tile_set.h"
#include "world/view/tile_texture_cache.h"
#include "world/velmora_game.h"

namespace {

// Draws one frame of an area in a fixed back-to-front order and advances what moves per frame:
// scrolling, the colour fade and the settling count. Render hands the viewport to the renderer,
// RenderLayers does the drawing, and the frame is then composed. The remaining methods set the
// state this pass reads, such as the fade, the background picture and the tile map, or work out
// the selection shape and the terrain outline. Layer lists hold ids that are looked up at each
// use, while the tiled object and overhead text lists hold the objects' pointers themselves.
constexpr uint32_t kSelectionColour = 0xFF00;
constexpr uint32_t kBackgroundFlags = 0x30000;
constexpr int32_t kInterfaceNoScroll = 0x502;
constexpr int32_t kInterfaceHeld = 0x1016E, kInterfaceHeldCutscene = 0x3016E;
constexpr int32_t kSelectionThreshold = 8;

// Ids that no longer resolve to an object are skipped. The position advances before visit runs, so
// the walk does not read the current entry again afterwards.
template <typename TVisit>
void WalkLayer(const CPointerList& list, TVisit visit) {
    for (CPointerList::Position p = list.GetHeadPosition(); p != nullptr;) {
        const int32_t id = LayerId(list.GetNext(p));
        if (CGameEntity* object = FindObjectById(id)) visit(*object);
    }
}

// Left out of layer 1 while a background picture covers the view: doors, static animations and
// containers other than piles.
bool HiddenByBackground(CGameEntity& object) {
    switch (object.GetObjectType()) {
    case ObjectKind::kDoor:
    case ObjectKind::kStaticAnimation: return true;
    case ObjectKind::kContainer:
        return static_cast<CGameContainer&>(object).m_nContainerType != CGameContainer::kTypePile;
    default: return false;
    }
}

// Having no display counts as not faded.
bool DisplayNotFaded(const CDisplayMode* display) { return display == nullptr || display->m_nFadeStep == g_nFadeLength; }

}  // namespace

void CGameArea::Render() { Render(velmora::Display()); }

// A null surface skips only the viewport setup and the composing. RenderLayers still runs, so
// scrolling, tile states and fade counters advance as in a drawn frame.
void CGameArea::Render(CDisplayMode* surface) {
    const CVelmora& view = m_cViewport;
    SRenderViewport viewport{};
    viewport.screenX = view.m_rScreen.left;
    viewport.screenY = view.m_rScreen.top;
    viewport.screenWidth = view.m_rScreen.right - view.m_rScreen.left;
    viewport.screenHeight = view.m_rScreen.bottom - view.m_rScreen.top;
    viewport.worldX = view.m_rView.left;
    viewport.worldY = view.m_rView.top;
    viewport.worldWidth = view.GetViewWidth();
    viewport.worldHeight = view.GetViewHeight();
    if (surface != nullptr) RenderSetViewport(viewport);
    RenderLayers(surface);
    if (surface != nullptr) RenderComposeFrame();
    // These objects get a null surface, after the frame is composed, and the list is emptied at
    // once, so each entry is rendered for a single frame.
    WalkLayer(m_lOneFrame, [&](CGameEntity& object) { object.Render(this, nullptr); });
    m_lOneFrame.RemoveAll();
}

// Rises from 0 at ticks == total to 255 at ticks == 0. With 5 of 10 ticks left, 5 * 255 / 10 is
// 127, giving 128. The zero test guards the division.
uint8_t CGameArea::FadeValue(int16_t ticks, int16_t total) {
    if (total == 0) return 0;
    return uint8_t(255 - int32_t(ticks) * 255 / int32_t(total));
}

void CGameArea::RenderLayers(CDisplayMode* surface) {
    if (!m_bLoaded) return;
    CVelmora& view = m_cViewport;
    CVelGame* game = m_pGame;
    // Ends the settling period: the world timer starts unless the game is paused, and the count
    // drops straight to zero whatever it was. Both ways out of a loaded frame call it, so a frame
    // covered by the plain colour settles the area too.
    const auto settle = [&] {
        if (m_nSettleTicks == 0) return;
        const bool heldPaused = game != nullptr && game->m_bPaused != 0;
        if (game != nullptr && !heldPaused) game->m_worldTimer.StartTime();
        m_nSettleTicks = 0;
    };

    // 1
    if (m_nSettleTicks > 0) {
        // Done before any drawing, so the cache is emptied ahead of this frame's tiles.
        if (view.m_pTileCache != nullptr) view.m_pTileCache->ReleaseAll();
        g_nOverlayAlpha = std::min<uint8_t>(255, m_nOverlayAlpha);
    }
    // 2: the plain colour while the fade has not begun.
    if (m_nFadeTicks > 0 && m_nFadeTicks >= m_nFadeTotal) {
        --m_nFadeTicks;
        view.DrawColorOverlay(surface, m_rgbFade, 0);
        settle();
        return;
    }
    // 3
    const int32_t interface = game != nullptr ? game->m_nInterfaceState : -1;
    // Scrolling by key takes precedence over the other scroll direction.
    const int32_t direction = m_nKeyScrollDirection != 0 ? m_nKeyScrollDirection : m_nScrollDirection;
    const bool noTarget = view.m_ptScrollDestination.x == -1 && view.m_ptScrollDestination.y == -1;
    // The world screen keeps the speed of the move to the scroll target with the area.
    if (interface != kInterfaceNoScroll) {
        // (-1, -1) means no target. A direction other than 0 and 9 overrides a target for this
        // frame but does not clear it here.
        if (noTarget || (direction != 0 && direction != 9))
            view.ScrollInDirection(direction);
        else
            view.ScrollTowards(view.m_ptScrollDestination.x, view.m_ptScrollDestination.y, int16_t(m_nScrollDuration));
    }
    // 4
    WalkLayer(m_lLayer[3], [&](CGameEntity& object) { object.Render(this, surface); });
    // 5: doors' and tiled objects' requested states reach the tiles and walls.
    for (CPointerList::Position p = m_lTiledObjects.GetHeadPosition(); p != nullptr;)
        static_cast<CTileGroupSwitch*>(m_lTiledObjects.GetNext(p))->ApplyState(view);
    // 6, 7
    view.ApplyScreenShake();
    // Must follow the scrolling, ApplyState and the shake, so the tiles show this frame's position
    // and door states.
    view.Render(surface);
    // 8
    const CScreenMap* areaMap = g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineMap() : nullptr;
    if (velmora::AreaMapScreenActive() && areaMap != nullptr && areaMap->DisplayExploredMap()) {
        const CPosition at = view.GetViewPosition();
        // The rectangle is the whole area at screen scale, shifted back by the view position, so
        // the outline scrolls with the view.
        DrawTerrainOutline(surface, CRectangle{-at.x, -at.y, int32_t(RenderGetScaleX(float(view.m_nAreaWidth))) - at.x,
                                               int32_t(RenderGetScaleY(float(view.m_nAreaHeight))) - at.y});
    }
    // 9
    view.RenderAreaBorder(surface, m_cSightMap);
    // 10
    const bool background = m_pBackground != nullptr;
    // Painted after the tiles and before layers 1, 0 and 2, so it covers the tiles while the
    // objects still drawn stand on it.
    if (background) m_pBackground->RenderRect(view.m_rScreen, view.m_rScreen, kBackgroundFlags);
    // 11
    WalkLayer(m_lLayer[1], [&](CGameEntity& object) {
        if (!background || !HiddenByBackground(object)) object.Render(this, surface);
    });
    // 12: in engine mode 3 creatures, and static animations flagged 0x10008, stand over
    // everything else of the main layer.
    std::vector<CGameEntity*> deferred;
    WalkLayer(m_lLayer[0], [&](CGameEntity& object) {
        // A background picture removes static animations here before the deferral is considered,
        // so with one only creatures can be deferred. Deferred objects keep their list order among
        // themselves.
        const uint8_t kind = object.GetObjectType();
        if (background && kind == ObjectKind::kStaticAnimation) return;
        const auto* animation = kind == ObjectKind::kStaticAnimation ? dynamic_cast<CGameStaticAnimation*>(&object) : nullptr;
        const bool deferredAnimation =
            animation != nullptr && (animation->GetFlags() & CGameStaticAnimation::kFlagsDeferred) != 0;
        if (g_nEngineMode == 3 && (kind == ObjectKind::kCreature || deferredAnimation)) {
            deferred.push_back(&object);
            return;
        }
        object.Render(this, surface);
    });
    for (CGameEntity* object : deferred) object->Render(this, surface);
    // 13
    WalkLayer(m_lLayer[2], [&](CGameEntity& object) { object.Render(this, surface); });
    // 14: overhead texts (in mode 3 after the fog)
    const auto renderTexts = [&] {
        if (surface == nullptr) return;
        for (CPointerList::Position p = m_lOverheadTexts.GetHeadPosition(); p != nullptr;)
            static_cast<COverheadText*>(m_lOverheadTexts.GetNext(p))->Render();
    };
    if (g_nEngineMode != 3) renderTexts();
    // 15
    CScreenWorld* world = velmora::WorldScreen();
    if (game != nullptr && game->m_options.m_bRenderTravelRegions != 0 && DisplayNotFaded(surface) &&
        world != nullptr && world->HighlightEnabled())
        view.DrawTravelEdgeMarkers(surface, m_cSearchMap);
    // 16
    if (!(g_nEngineMode == 3 && background)) view.DrawFogOfWar(surface, m_cSightMap);
    if (g_nEngineMode == 3) renderTexts();
    // 17
    view.RenderWeather(surface);
    // 19
    CWarp* engine = g_pHollin != nullptr ? g_pHollin->GetActiveEngine() : nullptr;
    if (game != nullptr && engine != nullptr) {
        if (game->m_options.m_bRenderSearchMap && engine->GetShift()) m_cSearchMap.RenderTerrain();
        if (game->m_options.m_bRenderDynamicSearchMap && engine->GetCtrl()) m_cSearchMap.RenderDynamicFlags();
    }
    // 20
    if (interface != kInterfaceHeld && interface != kInterfaceHeldCutscene) {
        CRectangle rect;
        CPosition radii;
        switch (GetSelectionFeedback(rect, radii)) {
        case 1: view.DrawWorldRect(rect, kSelectionColour); break;
        case 2: view.DrawWorldEllipse(m_ptDragStart, radii, kSelectionColour); break;
        default: break;
        }
    }
    // 21
    if (game != nullptr)
        for (int place = 0; place < m_nCharactersPresent && place < game->GetPartyCount(); ++place)
            if (CGameSprite* member = FindCreatureById(game->GetPartyId(place))) member->RenderClampedOverlay(this, surface);
    // 22
    if (m_nFadeTicks > 0) {
        // Counting down first makes the last frame use 0 ticks, hence the value 255. A fade of 10
        // from 10 shows the plain colour once, then continues with 8 ticks after the decrement of
        // the second scene frame's count, and so on to 0.
        --m_nFadeTicks;
        view.DrawColorOverlay(surface, m_rgbFade, FadeValue(m_nFadeTicks, m_nFadeTotal));
    }
    // 23 - 25
    settle();
    // Pairs with ApplyScreenShake above; a return added between them would have to call it as
    // well.
    view.EndScreenShake();
}

// Returns 0 for no feedback, 1 with rect filled, or 2 with radii filled; the output that does not
// belong to the result is left untouched. Without a game the state counts as 0.
int CGameArea::GetSelectionFeedback(CRectangle& rect, CPosition& radii) const {
    const int16_t state = m_pGame != nullptr ? m_pGame->m_nState : 0;
    if (m_rSelection.left == -1 && m_rSelection.top == -1 && m_rSelection.right == -1 && m_rSelection.bottom == -1)
        return 0;
    CRectangle r = m_rSelection;
    // Works on a copy, so a drag up or to the left is put in order while m_rSelection keeps its
    // direction.
    r.Normalize();
    const int32_t w = r.right - r.left, h = r.bottom - r.top;
    // Both sides must be small to be ignored: 9 by 0 already counts as a drag, 8 by 8 does not.
    if (w <= kSelectionThreshold && h <= kSelectionThreshold) return 0;
    if (state == 0) {
        const CRectangle seen = m_cViewport.GetVisibleWorldRect();
        // The far edges are held to the last visible column and row. std::clamp needs its lower
        // bound not above the upper, so the visible rectangle must be at least one unit wide and
        // high.
        r.right = std::clamp(r.right, seen.left, seen.right - 1);
        r.bottom = std::clamp(r.bottom, seen.top, seen.bottom - 1);
        rect = r;
        return 1;
    }
    if (state == 3) {
        // Height counts 4/3, matching an ellipse whose vertical radius is 3/4 of the horizontal
        // one. A drag of 30 by 30 gives dy = 40, rx = 50 and a vertical radius of 150 / 4 = 37.
        const double dy = 4.0 * h / 3.0;
        const int32_t rx = int32_t(std::sqrt(double(w) * w + dy * dy));
        radii = CPosition{rx, 3 * rx / 4};
        return 2;
    }
    return 0;
}

// Replaces any running fade, including its owner, so the former owner can no longer end it by its
// own id. The ticks are spent one per rendered frame, not by clock time.
void CGameArea::StartColorFade(int16_t ticks, int16_t total, uint32_t colour, int32_t owner) {
    m_nFadeTicks = ticks;
    m_nFadeTotal = total;
    m_rgbFade = colour;
    m_nFadeOwner = owner;
}

// An owner of -1 ends anyone's fade. Only the tick count is cleared, which is enough because every
// use of the fade in rendering tests it first.
void CGameArea::EndColorFadeOf(int32_t owner) {
    if (m_nFadeTicks > 0 && (owner == -1 || m_nFadeOwner == owner)) m_nFadeTicks = 0;
}

void CGameArea::SetBackgroundBitmap(const CResourceName& name) {
    if (!name.IsSet()) {
        m_pBackground.reset();
        m_backgroundBitmap = CResourceName();
        return;
    }
    // Asking again for the picture in use keeps the loaded bitmap instead of building a new one.
    if (m_pBackground != nullptr && m_backgroundBitmap == name) return;
    m_pBackground = std::make_unique<CBitmapImage>(name, 8);
    m_backgroundBitmap = name;
}

// Every tiled object is rebound together with the area's pointer, so that they and the area work
// on the same map.
void CGameArea::SetTileMap(CResourceTileMap* tileMap) {
    m_pTileMap = tileMap;
    for (CPointerList::Position p = m_lTiledObjects.GetHeadPosition(); p != nullptr;)
        static_cast<CTileGroupSwitch*>(m_lTiledObjects.GetNext(p))->Rebind(tileMap);
}

// Only chooses an id; nothing is done to the creature here. One entry is drawn with no second try,
// so if 4 of 10 entries are creatures, about 6 calls in 10 return -1. The count test also guards
// the modulo.
int32_t CGameArea::StrikeRandomCreature() {
    const int count = m_lLayer[0].GetCount();
    if (count <= 0) return -1;
    const CPointerList::Position node = m_lLayer[0].FindIndex(EngineRand() % count);
    if (node == nullptr) return -1;
    const int32_t id = LayerId(m_lLayer[0].GetAt(node));
    CGameEntity* object = FindObjectById(id);
    if (object == nullptr || object->GetObjectType() != ObjectKind::kCreature) return -1;
    return id;
}

// ---- the terrain outline ----

bool CGameArea::IsOutlinedCell(int32_t column, int32_t row) const {
    // The bounds test comes first, so the terrain class is read only for a cell inside the grid.
    if (!m_cSearchMap.ContainsCell(column, row)) return false;
    switch (m_cSearchMap.GetTerrainClass(CPosition{column, row})) {
    case 1: case 2: case 3: case 4: case 5: case 6: case 7: case 9: case 11: case 14: case 15: return true;
    default: return false;
    }
}

// Treats cells as sample points and handles each square between four neighbours by which corners
// are outlined. The first pass fills the inside, the second draws the boundary over it, and both
// use the same side midpoints so that they meet.
void CGameArea::DrawTerrainOutline(CDisplayMode* surface, const CRectangle& rect) {
    const int32_t W = m_cSearchMap.m_nGridWidth, H = m_cSearchMap.m_nGridHeight;
    // An area without a search map has nothing to outline (and no cells to divide by).
    if (surface == nullptr || W <= 0 || H <= 0) return;
    const bool mode3 = g_nEngineMode == 3;
    const uint32_t fill = mode3 ? 0xA0EA7D9Bu : 0xA08F8716u;
    const uint32_t line = mode3 ? 0xC0EA7D9Bu : 0xC0FFF700u;
    // The 64-bit product avoids overflow before the division. Neighbouring squares compute a
    // shared corner by the same formula, so rounding leaves no gaps: a width of 800 over 100
    // columns puts corner 50 at 400.
    const auto cornerX = [&](int64_t i) { return int32_t(rect.left + int64_t(rect.right - rect.left) * i / W); };
    const auto cornerY = [&](int64_t j) { return int32_t(rect.top + int64_t(rect.bottom - rect.top) * j / H); };

    // The matching pop restores the state changed below; the early return above comes before the
    // push, so the two stay balanced.
    RenderPushState();
    RenderDisable(kRenderTexture2D);
    RenderEnable(kRenderBlend);
    RenderBlendFunc(kBlendSrcAlpha, kBlendOneMinusSrcAlpha);
    for (int pass = 0; pass < 2; ++pass) {
        RenderSetColor(pass == 0 ? fill : line);
        RenderBegin(pass == 0 ? kRenderTriangles : kRenderLines);
        // Each square needs a next row and column, so a grid with a single row or column draws
        // nothing.
        for (int32_t j = 0; j + 1 < H; ++j)
            for (int32_t i = 0; i + 1 < W; ++i) {
                const int mask = (IsOutlinedCell(i, j) ? 1 : 0) | (IsOutlinedCell(i, j + 1) ? 2 : 0) |
                                 (IsOutlinedCell(i + 1, j + 1) ? 4 : 0) | (IsOutlinedCell(i + 1, j) ? 8 : 0);
                // A square with all corners set is filled but has no boundary to draw.
                if (mask == 0 || (pass == 1 && mask == 15)) continue;
                const int32_t x0 = cornerX(i), x1 = cornerX(i + 1), y0 = cornerY(j), y1 = cornerY(j + 1);
                const int32_t mx = (x0 + x1) / 2, my = (y0 + y1) / 2;
                // Around the square: TL, T, TR, R, BR, B, BL, L; corner bits 1 TL, 8 TR, 4 BR, 2 BL.
                const CPosition around[8] = {{x0, y0}, {mx, y0}, {x1, y0}, {x1, my},
                                             {x1, y1}, {mx, y1}, {x0, y1}, {x0, my}};
                const bool set[4] = {(mask & 1) != 0, (mask & 8) != 0, (mask & 4) != 0, (mask & 2) != 0};
                if (pass == 0) {
                    // The inside: set corners and the midpoints of sides whose ends differ, as a fan.
                    CPosition poly[8];
                    int n = 0;
                    // Going round in order keeps the polygon convex, as the fan needs. Mask 9 (TL
                    // and TR) gives TL, TR, R, L, hence two triangles. A saddle such as mask 5
                    // gives the most points, six, which fits the array.
                    for (int k = 0; k < 4; ++k) {
                        if (set[k]) poly[n++] = around[2 * k];
                        if (set[k] != set[(k + 1) % 4]) poly[n++] = around[2 * k + 1];
                    }
                    for (int t = 1; t + 1 < n; ++t)
                        for (const CPosition& p : {poly[0], poly[t], poly[t + 1]}) RenderVertex(p.x, p.y);
                    continue;
                }
                // The boundary: each clear corner between two set ones is cut off; otherwise the
                // two crossed sides are joined.
                std::vector<CPosition> crossed;
                // Going once round changes state an even number of times, so past the mask test
                // above there are either two or four crossings.
                for (int k = 0; k < 4; ++k)
                    if (set[k] != set[(k + 1) % 4]) crossed.push_back(around[2 * k + 1]);
                if (crossed.size() == 2) {
                    for (const CPosition& p : crossed) RenderVertex(p.x, p.y);
                } else if (crossed.size() == 4) {
                    // Saddles: the side midpoints k-1 and k around each clear corner k.
                    for (int k = 0; k < 4; ++k) {
                        if (set[k]) continue;
                        // Adding 7 steps back one place without a negative index. For mask 5 the
                        // clear corner k = 1 (TR) joins T and R, and k = 3 (BL) joins B and L, the
                        // same edges as the filled hexagon.
                        const CPosition& a = around[(2 * k + 7) % 8];
                        const CPosition& b = around[2 * k + 1];
                        RenderVertex(a.x, a.y);
                        RenderVertex(b.x, b.y);
                    }
                }
            }
        RenderEnd();
    }
    RenderPopState();
}
