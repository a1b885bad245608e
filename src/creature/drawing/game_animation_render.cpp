// The render of the two one-animation area objects: drawn where their ground is seen now, in the
// area's light, highlighted under the cursor as creatures are.
#include <algorithm>

#include "animation/creature_animation.h"
#include "core/app/vastel_hollin.h"
#include "creature/drawing/game_animation_actor.h"
#include "creature/drawing/game_bouncing_animation.h"
#include "creature/movement/rectangle_overlap.h"
#include "game/vel_game.h"
#include "media/video/render.h"
#include "screens/world/screen_world.h"
#include "world/area/game_area.h"
#include "world/paths/sight_map.h"
#include "world/view/velmora.h"

namespace {

constexpr int kGreyscaleMode = 1;

// What both objects share; false when nothing is drawn. The body's draw point and frame are
// handed out for the draw.
struct SObjectDraw {
    CRectangle m_frame;
    CPosition m_centre;
    CPosition m_point;
    CRectangle m_clip;
    // The clip rectangle is in world coordinates, as PrepareDraw compares it with the visible
    // world rectangle.
    uint32_t m_flags = 0x30000;
    uint32_t m_tint = 0xFFFFFF;
};

// Tests sight first, then measures the frame, then tests the screen, and looks up the light last.
// After a false return `out` may be half filled and must not be drawn from.
bool PrepareDraw(CGameArea& area, const CGameEntity& object, CCreatureAnimation& animation, SObjectDraw& out) {
    const CVelmora& view = area.m_cViewport;
    CPosition clamped = object.m_pos;
    // A position beyond the map edge would give a cell outside the sight map, so the lookup uses
    // the nearest point inside. The inner max keeps the upper bound at 0 or above, since
    // std::clamp needs ordered bounds. The drawing below still uses the real position.
    clamped.x = std::clamp(clamped.x, 0, std::max(0, view.m_nAreaWidth - 1));
    clamped.y = std::clamp(clamped.y, 0, std::max(0, view.m_nAreaHeight - 1));
    if (!area.m_cSightMap.IsCellVisible(area.m_cSightMap.GetCellIndex(clamped))) return false;
    animation.GetFrameExtent(out.m_frame, out.m_centre, object.m_posZ);
    out.m_point = CPosition{object.m_pos.x, object.m_pos.y + area.GetHeightOffset(object.m_pos, 1)};
    animation.GetBoundingRect(out.m_clip, out.m_point, out.m_centre, object.m_posZ,
                              out.m_frame.right - out.m_frame.left, out.m_frame.bottom - out.m_frame.top);
    if (!RectanglesOverlap(out.m_clip, view.GetVisibleWorldRect())) return false;
    const CGameOptions* options = Game() != nullptr ? &Game()->m_options : nullptr;
    const bool hovered = area.m_iHoverObject == object.m_id || area.m_iHoverLinked == object.m_id;
    // Direct hovering sets the highlight flag; an object matched through m_iHoverLinked does not
    // get it.
    if (hovered && area.m_iHoverLinked != object.m_id && options != nullptr && options->m_bUseCharacterHighlights)
        out.m_flags |= 0x10000000;
    // The mask keeps the low 24 bits, dropping the top byte of the light colour.
    out.m_tint = area.GetLightColor(out.m_point, object.GetDrawLayer()) & 0xFFFFFF;
    return true;
}

}  // namespace

// The comparisons are strict, so rectangles that merely share an edge do not overlap: one ending
// at x 10 and one starting at x 10 give false.
bool RectanglesOverlap(const CRectangle& a, const CRectangle& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

void CGameBouncingAnimation::Render(CGameArea* area, CDisplayMode*) {
    if (area == nullptr || m_pAnimation == nullptr) return;
    SObjectDraw d;
    if (!PrepareDraw(*area, *this, *m_pAnimation, d)) return;
    const CVelGame* game = Game();
    const bool dither = game != nullptr && game->m_options.m_bAlwaysDither;
    const int32_t seeThrough = (area->m_iHoverObject == m_id || dither || (game != nullptr && game->m_bPaused)) ? 1 : 0;
    // m_bounces counts down from kBounces, so 2 already means one landing and turns the ground
    // clipping on.
    const int32_t bounced = m_bounces < kBounces ? 1 : 0;
    m_pAnimation->Render(area, &area->m_cViewport, d.m_frame, d.m_point, d.m_centre, d.m_flags, d.m_tint, d.m_clip,
                         seeThrough, bounced, m_posZ, 0);
}

void CGameAnimationActor::Render(CGameArea* area, CDisplayMode*) {
    if (area == nullptr || m_pAnimation == nullptr || !m_bActive) return;
    SObjectDraw d;
    if (!PrepareDraw(*area, *this, *m_pAnimation, d)) return;
    const CVelGame* game = Game();
    const CScreenWorld* world = g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineWorld() : nullptr;
    // A paused world drawn grey takes the actor with it.
    const bool grey = game != nullptr && game->m_bPaused && world != nullptr && !world->m_bHardPaused &&
                      game->m_options.m_bGreyscaleOnPause;
    // A negative m_value is below m_extra whatever that holds, because m_extra is unsigned, and so
    // gives a clipped actor.
    const int32_t clipped = m_value < int16_t(m_extra) ? 1 : 0;
    if (grey) RenderSetDrawMode(kGreyscaleMode);
    m_pAnimation->Render(area, &area->m_cViewport, d.m_frame, d.m_point, d.m_centre, d.m_flags, d.m_tint, d.m_clip, 0,
                         clipped, m_posZ, m_nTranslucency);
    // The draw mode outlasts this call, so it is put back for whatever is drawn next.
    if (grey) RenderSetDrawMode(0);
}
