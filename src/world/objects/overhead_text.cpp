/*
 * Runs the life of a text drawn above an object or at a point: it waits for room, ages, rises,
 * fades and is finally marked expired. Update holds that state machine and leaves its results in
 * the anchor, rise, transparency and flag fields. Render reads them, projects the box through the
 * visible area's viewport and draws the words or hands them to a floating text. Times are compared
 * with the game's world timer. Expiring only sets a flag, and the text stays in the area's list.
 */
#include "world/objects/overhead_text.h"

#include <algorithm>
#include <cmath>

#include "core/app/vastel_hollin.h"
#include "creature/game_sprite.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "media/image/cell_image.h"
#include "media/text/font.h"
#include "media/video/display_mode.h"
#include "media/video/render.h"
#include "world/area/game_area.h"
#include "world/objects/game_floating_text.h"
#include "world/objects/scripted/game_scripted_object.h"
#include "world/velmora_game.h"

namespace {

uint32_t Now() {
    const CVelGame* game = Game();
    return game != nullptr ? game->m_worldTimer.m_gameTime : 0;
}

CGameArea* VisibleArea() {
    const CVelGame* game = Game();
    return game != nullptr ? game->GetVisibleArea() : nullptr;
}

float VisibleZoom() {
    const CGameArea* area = VisibleArea();
    // A zero zoom would turn every rectangle into infinities.
    return area != nullptr && area->m_cViewport.m_fZoom > 0.0f ? area->m_cViewport.m_fZoom : 1.0f;
}

constexpr int32_t kFloatDuration = 26;
constexpr uint32_t kFloatColour = 0xFFFFFF;

}  // namespace

// The life defaults to one tick per character with a floor of kMinimumLife: 40 characters last 40
// ticks, 5 characters last 15. The font is loaded and sized before Measure, which takes the box
// from it.
COverheadText::COverheadText(const CTextString& text, int32_t x, int32_t y, int32_t owner, uint32_t color,
                             uint32_t flags, int32_t kind)
    : m_font(std::make_unique<CFont>()),
      m_text(text),
      m_ptAnchor{x, y},
      m_iOwner(owner),
      m_rgbColor(color),
      m_dwFlags(flags),
      m_nKind(kind) {
    m_nExpiry = Now() + uint32_t(std::max(m_text.GetLength(), kMinimumLife));
    m_font->Load("BOOKMANI");
    m_font->m_nPointSize = kPointSize;
    Measure();
}

COverheadText::~COverheadText() = default;

void COverheadText::Measure() {
    // Lines wrap at 250/640 of the logical width, which is 400 at a width of 1024. The height is
    // then measured at the resulting width, since that decides where the lines break.
    const int wrap = int(g_nLogicalWidth) * 250 / 640;
    const int width = m_font->GetTextWidth(m_text.c_str(), wrap, false) + 1;
    const int height = m_font->GetTextHeight(m_text.c_str(), width, false);
    m_rBox = CRectangle{0, 0, width, height};
}

bool COverheadText::HasFontResource() const {
    if (m_font->GetFace() != nullptr) return true;
    return m_font->m_pCell != nullptr && m_font->m_pCell->GetAnimation() != nullptr;
}

void COverheadText::SetExpiry(int32_t ticks) {
    if (ticks < 0) ticks = std::max(m_text.GetLength(), kMinimumLife);
    m_nExpiry = Now() + uint32_t(ticks);
}

void COverheadText::SetText(const CTextString& text) {
    m_text = text;
    Measure();
}

CRectangle COverheadText::GetBoxRect() const {
    // Half the width is taken off both sides, so a box 101 wide at x 400 spans 350 to 451.
    const int32_t h = (m_rBox.right - m_rBox.left) / 2;
    return CRectangle{m_ptAnchor.x + m_rBox.left - h, m_ptAnchor.y + m_rBox.top, m_ptAnchor.x + m_rBox.right - h,
                      m_ptAnchor.y + m_rBox.bottom};
}

CRectangle COverheadText::GetRaisedRect() const {
    CRectangle r = GetBoxRect();
    const int32_t lift = int32_t(m_fRise + float(kLift));
    r.top -= lift;
    r.bottom -= lift;
    return r;
}

CRectangle COverheadText::GetZoomedRect() const {
    const CRectangle r = GetRaisedRect();
    const float zoom = VisibleZoom();
    return CRectangle{int32_t(float(r.left) / zoom), int32_t(float(r.top) / zoom), int32_t(float(r.right) / zoom),
                      int32_t(float(r.bottom) / zoom)};
}

void COverheadText::Update() {
    CVelGame* game = Game();
    CGameArea* visible = VisibleArea();
    // 1: placement
    if (m_bPlaced == 0) {
        if (m_iOwner == -1) {
            m_bPlaced = 1;
        } else {
            const CGameEntity* owner = FindObjectById(m_iOwner);
            if (owner == nullptr) {
                m_bExpired = 1;
                return;
            }
            m_ptAnchor = owner->m_pos;
            // A text that cannot be drawn never takes its place, and so never ages.
            if (!HasFontResource()) return;
            m_bPlaced = 1;
            if (visible != nullptr) {
                const CRectangle mine = GetZoomedRect();
                // Only texts ahead of this one in the list can block it, so the rising texts of
                // one owner take their turn in list order. An earlier one that is still unplaced
                // blocks too, otherwise a later text could overtake it.
                for (CPointerList::Position p = visible->m_lOverheadTexts.GetHeadPosition(); p != nullptr;) {
                    auto* other = static_cast<COverheadText*>(visible->m_lOverheadTexts.GetNext(p));
                    if (other == this) break;
                    if (other->m_iOwner != m_iOwner || (other->m_dwFlags & kRising) == 0) continue;
                    CRectangle overlap;
                    if (!other->HasFontResource() || other->m_bPlaced == 0 || other->m_ptAnchor.EqualsXY(-1, -1) ||
                        overlap.IntersectRect(other->GetZoomedRect(), mine)) {
                        m_bPlaced = 0;
                        break;
                    }
                }
            }
        }
        // Waiting does not shorten the text's life.
        if (m_bPlaced == 0) ++m_nExpiry;
    }
    // 2: expiry
    const uint32_t now = Now();
    if (now >= m_nExpiry && m_nKind != kKindHover) {
        m_bExpired = 1;
        return;
    }
    if (m_nKind == kKindHover && (visible == nullptr || visible->m_iHoverObject != m_iOwner)) {
        m_bExpired = 1;
        return;
    }
    // 3: the party is lost; what fades out goes on fading out, the rest stands still and opaque.
    if (game != nullptr && game->m_nDeathCountdown > 0) {
        // The mask drops rising and fading in. The fade-out is switched on again at each update,
        // so a finished one is merely held at 255.
        m_dwFlags &= kFadeOut;
        m_bFadingIn = 0;
        m_bFadingOut = 1;
    }
    // 4
    if (m_iOwner == -1) {
        // A text at a point leaves here, so it neither rises nor fades, whatever its flags say.
        m_nTransparency = 0;
        return;
    }
    // 5
    const CGameEntity* owner = FindObjectById(m_iOwner);
    if (owner == nullptr) return;
    // 6
    if ((m_dwFlags & kRising) != 0 && m_bPlaced != 0) m_fRise += 1.0f / VisibleZoom();
    // 7
    m_ptAnchor = owner->m_pos;
    // 8
    if ((m_dwFlags & kFadeIn) != 0 && m_bFadingIn != 0) {
        // 255 / 17 is 15, so the way from transparent to opaque takes 15 updates.
        m_nTransparency -= kFadeStep;
        if (m_nTransparency <= 0) {
            m_nTransparency = 0;
            m_bFadingIn = 0;
        }
        return;
    }
    // 9
    if ((m_dwFlags & kFadeOut) != 0 && m_bFadingOut != 0) {
        m_nTransparency += kFadeStep;
        if (m_nTransparency >= 255) {
            m_nTransparency = 255;
            m_bFadingOut = 0;
            m_bFadedOut = 1;
        }
        return;
    }
    // 10
    const bool fadeInDone = (m_dwFlags & kFadeIn) != 0 ? m_bFadingIn == 0 : true;
    // The fade-out starts once no more than 15 ticks remain, matching the 15 steps of 17 in a full
    // fade. For a hover text past its expiry the unsigned difference wraps to a huge value, so no
    // fade starts then.
    if ((m_dwFlags & kFadeOut) != 0 && m_bFadingOut == 0 && m_bFadedOut == 0 && fadeInDone && m_nTransparency == 0 &&
        m_nExpiry - now <= uint32_t(kFadeTicks))
        m_bFadingOut = 1;
}

void COverheadText::Render() {
    CVelGame* game = Game();
    CGameArea* area = VisibleArea();
    // 1
    if (m_bExpired != 0 || m_bPlaced == 0 || area == nullptr || velmora::AreaMapScreenActive()) return;
    // 2: only creatures carry the flag.
    if (m_iOwner != -1) {
        const CGameEntity* owner = FindObjectById(m_iOwner);
        if (owner != nullptr && owner->GetObjectType() == ObjectKind::kCreature &&
            static_cast<const CGameSprite*>(owner)->m_bActive3 == 0)
            return;
    }
    // 3
    if (m_bColorPending != 0) {
        m_font->SetColor(m_rgbColor);
        m_bColorPending = 0;
    }
    // 4
    const CSightMap& sight = area->m_cSightMap;
    if (!sight.IsCellVisible(sight.GetCellIndex(m_ptAnchor)) && (m_dwFlags & (kOneFrame | kIgnoresFog)) == 0 &&
        game != nullptr && game->m_bFogSwitch != 0 && game->m_bSecondSightSwitch != 0)
        return;
    // 5
    const CVelmora& view = area->m_cViewport;
    const CPosition origin = view.m_ptDrawnOrigin;
    const CRectangle inView{origin.x, origin.y, origin.x + view.GetViewWidth(), origin.y + view.GetViewHeight()};
    CRectangle overlap;
    // The anchor itself must be in view, so a text whose owner has left the view is not drawn even
    // if its box still reaches in.
    if (!overlap.IntersectRect(GetRaisedRect(), inView) || !inView.PtInRect(m_ptAnchor.x, m_ptAnchor.y)) return;
    // 6
    CRectangle box = GetBoxRect();
    // A box over the left or right border of the area is slid back whole. The opposite side is
    // moved first because it needs the old value: -30 to 70 becomes 0 to 100.
    if (box.left < 0) {
        box.right -= box.left;
        box.left = 0;
    } else if (box.right > view.m_nAreaWidth) {
        box.left -= box.right - view.m_nAreaWidth;
        box.right = view.m_nAreaWidth;
    }
    // 7
    const float zoom = VisibleZoom();
    const int32_t left = int32_t(float(box.left - origin.x + view.m_rView.left) / zoom);
    const int32_t right = int32_t(float(box.right - origin.x + view.m_rView.left) / zoom);
    const int32_t top = int32_t(float(box.top - origin.y + view.m_rView.top) / zoom);
    const float height = float(box.bottom - box.top) / zoom;
    // The height stays a float up to here so that slow rising looks smooth: top 300, rise 2.5 and
    // zoom 2 give 253.75, drawn at 253 with 0.75 passed on to the font.
    const float raisedTop = float(top) - (m_fRise + float(kLift)) / zoom;
    const int32_t finalTop = int32_t(raisedTop);
    const int32_t finalBottom = int32_t(float(finalTop) + height);
    const float subPixel = raisedTop - float(finalTop);
    // 8
    const int opacity = (m_dwFlags & (kFadeIn | kFadeOut)) != 0 ? 255 - m_nTransparency : 255;
    // 9
    RenderPushState();
    // 10
    if ((m_dwFlags & kOneFrame) != 0) {
        // The words go through one floating text per area, remembered by its id. That id may no
        // longer name a floating text of this area, so the cast and the area check decide whether
        // it is reused.
        auto* shared = dynamic_cast<CGameFloatingText*>(FindObjectById(area->m_iOverheadFloatText));
        if (shared != nullptr && shared->m_pArea == area) {
            shared->SetText(m_ptAnchor, 0, kFloatDuration, 0, m_text, false);
        } else {
            // A floating text that found no id is gone; the words are not shown twice.
            if (CGameFloatingText* made = CGameFloatingText::Create(area, m_ptAnchor, 0, kFloatDuration, 0, m_text,
                                                                    false, -1, 0, kFloatColour)) {
                area->m_iOverheadFloatText = made->m_id;
                // The list holds ids packed into pointers, not objects, so an entry must not be
                // dereferenced.
                area->m_lOneFrame.AddTail(reinterpret_cast<void*>(intptr_t(made->m_id)));
            }
            m_bExpired = 1;
        }
        RenderPopState();
        return;
    }
    // 11
    const STextRect rect{left, finalTop, right - left, finalBottom - finalTop};
    m_font->DrawTextInRect(m_text.c_str(), left, finalTop, right - left, finalBottom - finalTop, rect, kTextAlignCentre,
                           kTextAlignTop, true, false, opacity, true, 0.0f, subPixel, false);
    RenderPopState();
}

// Acts only when the object stands in the visible area, because that area's list is the one
// walked. Setting the expiry to now and updating at once lets a placed text expire without waiting
// for the next tick, while a hover text still goes by the hover test.
void CGameScriptedObject::ClearOverheadTexts() {
    CGameArea* area = VisibleArea();
    if (area == nullptr || m_pArea != area) return;
    for (CPointerList::Position p = area->m_lOverheadTexts.GetHeadPosition(); p != nullptr;) {
        auto* text = static_cast<COverheadText*>(area->m_lOverheadTexts.GetNext(p));
        if (text->GetOwnerId() != m_id) continue;
        text->SetExpiry(0);
        text->Update();
    }
}
