/*
 * Works out the colour of the marker under a creature and draws it. UpdateColor reads the
 * creature, its area and the options and leaves its result in m_rgbColor and m_bPulse, which Draw
 * uses, so it has to run first for the marker to match the creature's present state.
 * DrawForCreature takes the radii from the animation and hands over to Draw, which turns the world
 * position into a drawing point. m_bPlainStyle, kept by UpdateStyleCount, decides there between
 * the plain ellipse and the selection style.
 */
#include "world/objects/selection_marker.h"

#include <algorithm>
#include <cstdlib>

#include "animation/creature_animation.h"
#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "creature/game_sprite.h"
#include "game/game_options.h"
#include "game/vel_game.h"
#include "media/image/cell_image.h"
#include "resources/names/resource_name.h"
#include "media/video/display_mode.h"
#include "media/video/draw_primitives.h"
#include "rules/creature_stats.h"
#include "world/area/game_area.h"
#include "world/view/velmora.h"
#include "world/velmora_game.h"

namespace {

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kUncontrolled = 0xFFFF;
constexpr uint32_t kNeutral = 0xFFFF40;
constexpr uint32_t kEnemy = 0x2000FF;
constexpr uint32_t kSelected = 0xFA00;
constexpr uint32_t kOwned = 0x8000;
constexpr uint32_t kOther = 0xC66473;
constexpr int32_t kStatNotDrawn = 150;
constexpr uint32_t kStateUncontrolled = 0x4;
constexpr uint32_t kStateSecondMorale = 0x2;
constexpr uint32_t kCellFlags = 0x8000;

// The first argument lands in the low byte, so Channels(255, 0, 32) gives 0x2000FF, the value of
// kEnemy. Clamping keeps an overshooting channel from spilling into its neighbour.
uint32_t Channels(int r, int g, int b) {
    return uint32_t(std::clamp(r, 0, 255)) | uint32_t(std::clamp(g, 0, 255)) << 8 |
           uint32_t(std::clamp(b, 0, 255)) << 16;
}

template <typename F>
uint32_t EachChannel(uint32_t colour, F f) {
    return Channels(f(int(colour & 0xFF)), f(int((colour >> 8) & 0xFF)), f(int((colour >> 16) & 0xFF)));
}

int Sum(uint32_t c) { return int(c & 0xFF) + int((c >> 8) & 0xFF) + int((c >> 16) & 0xFF); }

}  // namespace

uint32_t CSelectionMarker::GetGradientColor(uint8_t gradient) {
    switch (gradient) {
    case 0: return 0x7B7174;
    case 25: return 0x00FCFF;
    case 74: return 0xFFFFFF;
    case 255: return 0x000000;
    // The other numbers spread over the colours; no data names them.
    default: return Channels((gradient * 53) & 0xFF, (gradient * 97) & 0xFF, (gradient * 151) & 0xFF);
    }
}

uint8_t CSelectionMarker::PaletteIndexOf(uint32_t colour) {
    switch (colour) {
    case kOwned: return 0;
    case kEnemy: return 1;
    case kNeutral: return 2;
    case kSelected: return 3;
    case kWhite: return 4;
    default: return 5;
    }
}

// Requests nest: after two calls with 0 and one with 1 the count is 1 and the selection style
// stays. A withdrawal at count 0 is ignored, so the count can't go negative and swallow a later
// request.
uint8_t CSelectionMarker::UpdateStyleCount(uint8_t request) {
    if (request == 0) {
        ++m_nStyleCount;
        m_bPlainStyle = 0;
    } else if (request == 1 && m_nStyleCount > 0) {
        if (--m_nStyleCount == 0) m_bPlainStyle = 1;
    }
    return m_bPlainStyle;
}

void CSelectionMarker::UpdateColor(CGameSprite& creature) {
    const CGameArea* area = creature.m_pArea;
    const CVelGame* game = Game();
    const CGameOptions* options = velmora::Options();
    // 1
    const bool battle = area != nullptr && (area->m_nBattleTimer > -45 || area->m_nBattleHold > 0);
    // 2
    for (uint8_t& c : m_countdown)
        if (c > 0) --c;
    // 3
    bool centred = false;
    const int32_t interface = game != nullptr ? game->m_nInterfaceState : 0;
    if (area != nullptr && (interface == 0x182 || interface == 0x502)) {
        const CVelmora& view = area->m_cViewport;
        const CPosition at = view.GetViewPosition();
        // Offset from the middle of the view: with a view position of 100, a width of 640 and a
        // creature at x 430, dx is 430 - 320 - 100 = 10, inside the limit of 16.
        const int32_t dx = creature.m_pos.x - view.GetViewWidth() / 2 - at.x;
        const int32_t dy = creature.m_pos.y - view.GetViewHeight() / 2 - at.y;
        centred = std::abs(dx) < 16 && std::abs(dy) < 12;
    }
    // 4, 5
    m_bPulse = 0;
    if (creature.m_shortTimer > 0 || centred) {
        m_rgbColor = kWhite;
        m_bPulse = 1;
    } else {
        // 6
        const uint32_t state = creature.GetActiveStats().m_dwStateFlags;
        const bool uncontrolled = creature.m_bMoraleFailure != 0 || (state & kStateUncontrolled) != 0 ||
                                  ((state & kStateSecondMorale) != 0 && creature.m_bMoraleFailureSecond != 0);
        const int e = creature.m_objectSpecifier.m_EA;
        const bool circles = options != nullptr && options->m_bColorCircles != 0;
        const bool combatColours = battle && options != nullptr && options->m_nCombatUI >= 2;
        const uint32_t gradient = GetGradientColor(creature.m_colors[2]);
        // An index of -1 leaves m_nPaletteIndex as it was, for the gradient colours and for the
        // owned colour that shares their branch.
        const auto set = [&](uint32_t colour, int index) {
            m_rgbColor = colour;
            if (index >= 0) m_nPaletteIndex = uint8_t(index);
        };
        // The first match wins, so loss of control outranks 28 and 29, and these outrank
        // selection. A selected creature's gradient is lightened, a channel of 100 becoming (700 +
        // 765) / 10 = 146, while an unselected owned one is darkened to 80. The test for 253 has
        // to precede the range from 200, or that value would get the enemy colour.
        if (e <= 30) {
            if (uncontrolled) set(kUncontrolled, 5);
            else if (e == 29) set(kNeutral, 2);
            else if (e == 28) set(kEnemy, 1);
            else if (creature.m_bSelected != 0 && (g_nEngineMode == 3 || !circles || combatColours)) set(kSelected, 3);
            else if (creature.m_bSelected != 0) set(EachChannel(gradient, [](int c) { return (7 * c + 765) / 10; }), -1);
            else if (creature.IsOwnedLocally() && (creature.m_nHoldCountdown == 0 || (creature.m_nHoldFlags & 0x4) != 0))
                set(!circles || combatColours ? kOwned : EachChannel(gradient, [](int c) { return c * 4 / 5; }), -1);
            else set(kOther, 2);
        } else if (e == 253) {
            set(uncontrolled ? kUncontrolled : kOther, uncontrolled ? 5 : 2);
        } else if (e >= 200) {
            if (uncontrolled) set(kUncontrolled, 5);
            else if (e == 201) set(kOwned, 0);
            else if (e == 202) set(kNeutral, 2);
            else set(kEnemy, 1);
        } else {
            set(uncontrolled ? kUncontrolled : kNeutral, uncontrolled ? 5 : 2);
        }
    }
    // 7
    const bool exempt = (game != nullptr && game->m_nExemptCreatureId == creature.m_id) ||
                        creature.GetActiveStats().m_bFreezeExempt != 0;
    if (!exempt) {
        // Greyscale is tested first and wins if both states are on. Dividing by 4 also darkens:
        // white sums to 765 and becomes 191 in each channel, or 212, 191 and 159 in sepia.
        if (velmora::GreyscaleState()) {
            const int g = Sum(m_rgbColor) / 4;
            m_rgbColor = Channels(g, g, g);
        } else if (velmora::SepiaState()) {
            const int s = Sum(m_rgbColor) / 4;
            m_rgbColor = Channels(std::min(255, s + 21), std::min(255, s), std::max(0, s - 32));
        }
    }
    // 8
    if (g_nEngineMode != 3 && area != nullptr &&
        (area->m_iHoverObject == creature.m_id || area->m_iHoverLinked == creature.m_id)) {
        // A 20-frame cycle from black through the marker's colour to white and back. A channel of
        // 100 is 0 at n = 0, 100 at 5, 255 at 10, 100 at 15 and 20 at 19. It follows the tint
        // above, so it moves around the tinted colour.
        const int n = velmora::FrameCounter() % 20;
        m_rgbColor = EachChannel(m_rgbColor, [n](int c) {
            if (n < 5) return c * n / 5;
            if (n < 10) return c + (255 - c) * (n - 5) / 5;
            if (n < 15) return 255 - (255 - c) * (n - 10) / 5;
            return c - c * (n - 15) / 5;
        });
    }
}

void CSelectionMarker::DrawForCreature(CDisplayMode* surface, CGameSprite& creature) {
    CGameArea* area = creature.m_pArea;
    CCreatureAnimation* animation = creature.m_animation.m_pAnimation.get();
    if (area == nullptr || animation == nullptr) return;
    // 1
    const CRectangle* ellipse = animation->GetEllipseRect();
    if (ellipse == nullptr || ellipse->right == 0 || ellipse->bottom == 0 ||
        creature.GetActiveStats().GetStat(kStatNotDrawn) != 0)
        return;
    // 2
    const bool linked = area->m_iHoverLinked == creature.m_id;
    // Raises the count for this one draw; the call after Draw lowers it again. A return added
    // between the two would leave the selection style on.
    if (linked) UpdateStyleCount(0);
    // 3
    float scale = 1.0f;
    const CVelGame* game = Game();
    const CGameArea* visible = game != nullptr ? game->GetVisibleArea() : nullptr;
    // Only a zoom above 2 enlarges the marker: at zoom 3 the scale is 1.5 and a radius of 20
    // becomes 30.
    if (velmora::AreaMapScreenActive() && visible != nullptr && visible->m_cViewport.m_fZoom * 0.5f > 1.0f)
        scale = visible->m_cViewport.m_fZoom * 0.5f;
    // 4
    Draw(surface, area->m_cViewport, creature.m_pos, int32_t(float(ellipse->right) * scale),
         int32_t(float(ellipse->bottom) * scale));
    if (linked) UpdateStyleCount(1);
}

void CSelectionMarker::Draw(CDisplayMode* surface, CVelmora& viewport, const CPosition& position, int32_t rx,
                            int32_t ry) {
    // 1
    const CPosition at = viewport.WorldToDrawPoint(position.x, position.y);
    // 2
    if (m_bPulse != 0) {
        // p runs 0, 1, 2, 3, 4, 3, 2, 1, each value held for two frames, and widens rx by up to 4
        // and ry by up to 3.
        int p = (velmora::FrameCounter() / 2) % 8;
        if (p > 4) p = 8 - p;
        rx += p;
        ry += 3 * p / 4;
    }
    const CGameOptions* options = velmora::Options();
    const bool classic = options != nullptr && options->m_bClassicSelectionCircles != 0;
    // 3
    if (m_bPlainStyle == 1) {
        if (g_nEngineMode == 3) {
            // The match is exact, so a greyscale or sepia colour gives 5. The result replaces
            // whatever index UpdateColor stored.
            m_nPaletteIndex = PaletteIndexOf(m_rgbColor);
            if (surface == nullptr) return;
            CCellImage cell{CResourceName("WMPICKL")};
            cell.SetSequence(m_nPaletteIndex);
            const CRectangle box{at.x - rx, at.y - ry, at.x + rx, at.y + ry};
            cell.RenderWithFlags(at.x - rx, at.y - ry, box, box, nullptr, 0, kCellFlags, -1);
        } else if (surface == nullptr) {
            return;
        } else if (classic) {
            surface->SetClipRect(viewport.m_rView);
            // The height comes from rx alone here: an rx of 20 gives 16 whatever ry is.
            surface->DrawEllipseAt(at, CPosition{rx, rx * 4 / 5}, m_rgbColor);
        } else {
            surface->DrawEllipse(at, rx, ry, m_rgbColor);
        }
        return;
    }
    // 4
    if (m_bPlainStyle != 0) return;
    if (classic) {
        // The same rise and fall as p above, but clocked by ticks: one step per 64, a full cycle
        // in 512.
        int q = int((velmora::Ticks() / 64) % 8);
        if (q > 4) q = 8 - q;
        m_ellipse.m_centreX = at.x;
        m_ellipse.m_centreY = at.y;
        const bool sized = rx > 0 && ry > 0;
        m_ellipse.m_outerX = int16_t(sized ? rx : 17);
        m_ellipse.m_outerY = int16_t(sized ? ry : 9);
        m_ellipse.m_innerX = int16_t(rx - 2);
        m_ellipse.m_innerY = int16_t((rx - 2) * 3 / 4);
        m_ellipse.m_pulseX = int16_t(q);
        m_ellipse.m_pulseY = int16_t(3 * q / 4);
        // Tested only now, so m_ellipse is refreshed even without a surface.
        if (surface == nullptr) return;
        SSelectionMarker ring;
        ring.x = m_ellipse.m_centreX;
        ring.y = m_ellipse.m_centreY;
        ring.halfWidth = m_ellipse.m_outerX;
        ring.halfHeight = m_ellipse.m_outerY;
        ring.extraWidth = m_ellipse.m_pulseX;
        ring.extraHeight = m_ellipse.m_pulseY;
        surface->SetClipRect(viewport.m_rView);
        surface->DrawSelectionMarker(ring, m_rgbColor);
    } else if (surface != nullptr) {
        DrawPulsingMarker(at.x, at.y, rx, ry, m_rgbColor);
    }
}
