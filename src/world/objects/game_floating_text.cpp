/*
 * Text that hangs in an area for a number of ticks, at a fixed point or over an owning object.
 * Create registers the id, places the object and sets the words; AIUpdate then counts down, fades
 * the colour and follows the owner until the text deletes itself. Drawing takes two passes: Render
 * with a surface only queues the id in the area's one-frame list, and Render with a null surface
 * draws, through LayOut for the plain box or DrawLines for a creature's text in engine mode 3.
 */
#include "world/objects/game_floating_text.h"

#include <algorithm>
#include <cmath>

#include "core/app/engine_mode.h"
#include "game/game_options.h"
#include "game/object_id_table.h"
#include "media/text/font.h"
#include "media/video/display_mode.h"
#include "media/video/render.h"
#include "world/area/game_area.h"
#include "world/velmora_game.h"

// Id of the newest unique text in engine mode 3, or -1. Storing a newer id is enough to retire the
// older text, which sees the difference at its next AIUpdate.
int32_t CGameFloatingText::s_nCurrentUniqueId = -1;

namespace {

constexpr int32_t kFloatingPointSize = 20;
constexpr uint32_t kFloatingWhite = 0xFFFFFF;
// The creature's text drawing: its own font and size, and the lift over the feet.
constexpr const char* kLinesFont = "BOOKMANI";
constexpr int32_t kLinesPointSize = 19;
constexpr int32_t kLinesLift = 90;

// A zoom of 0 (or less) would divide the boxes into infinities: it counts as 1.
float ViewZoom(const CVelmora& view) { return view.m_fZoom > 0.0f ? view.m_fZoom : 1.0f; }

int32_t FontZoom() {
    const CGameOptions* options = velmora::Options();
    return options != nullptr ? options->m_nZoom : 100;
}

bool UniqueKindShown(uint8_t kind) { return g_nEngineMode == 3 && kind == CGameFloatingText::kKindUnique; }

void LoadLinesFont(CFont& font) {
    font.Load(kLinesFont);
    font.m_nPointSize = kLinesPointSize;
}

}  // namespace

CGameFloatingText::CGameFloatingText() : CGameEntity(ObjectKind::kPlain), m_font(std::make_unique<CFont>()) {
    m_font->Load(g_nEngineMode == 3 ? "BOOKMANI" : "FLOATTXT");
    m_font->m_nPointSize = kFloatingPointSize;
    m_font->SetColor(kFloatingWhite);
}

CGameFloatingText* CGameFloatingText::Create(CGameArea* area, const CPosition& point, int32_t height, int32_t duration,
                                             uint16_t fadeLength, const CTextString& text, bool keepDuration,
                                             int32_t ownerId, uint8_t kind, uint32_t modeThreeColour) {
    auto* floating = new CGameFloatingText();
    int32_t id = -1;
    if (GetObjectIdTable().Add(id, floating) != CObjectIdTable::kDone) {
        delete floating;
        return nullptr;
    }
    floating->AddToArea(area, point, height, 2);
    // Area and owner must both be set before SetText, which compares the owner's area with this
    // one to choose the starting position.
    floating->m_nOwnerId = ownerId;
    floating->SetText(point, height, duration, fadeLength, text, keepDuration);
    floating->m_nKind = kind;
    floating->m_rgbModeThree = modeThreeColour;
    if (UniqueKindShown(kind)) s_nCurrentUniqueId = floating->m_id;
    floating->m_nWindowWidth = g_nLogicalWidth;
    floating->m_nWindowHeight = g_nLogicalHeight;
    return floating;
}

CGameFloatingText::~CGameFloatingText() {
    // Only the current holder clears the slot; an older text that dies after being replaced must
    // leave the newer id alone.
    if (UniqueKindShown(m_nKind) && s_nCurrentUniqueId == m_id) s_nCurrentUniqueId = -1;
}

void CGameFloatingText::SetText(const CPosition& point, int32_t height, int32_t duration, uint16_t fadeLength,
                                const CTextString& text, bool keepDuration) {
    m_font->SetScale(FontZoom());
    m_sText = text;
    // A longer text stays longer: one more share of the duration for each of its lines. Without
    // a face to measure with (no font installed) it counts as no lines.
    if (!keepDuration) {
        const int lineHeight = m_font->GetLineHeight();
        // Three lines and a duration of 100 give 400 ticks. The factor is at least 1, so a
        // negative duration stays negative.
        const int lines = lineHeight > 0 ? m_font->GetTextHeight(text.c_str(), m_nWrapWidth, true) / lineHeight : 0;
        duration *= lines + 1;
    }
    m_nTicksLeft = duration;
    // Only the low byte counts: 300 becomes 44, and 256 becomes 0, which means no fade.
    m_nFadeLength = uint16_t(fadeLength & 0xFF);
    const CGameEntity* owner = m_nOwnerId != -1 ? FindObjectById(m_nOwnerId) : nullptr;
    // An area script runner, or an owner in another area, lends no position; the text then starts
    // at the point given.
    const bool follows = owner != nullptr && owner->GetObjectType() != ObjectKind::kAreaScriptRunner &&
                         owner->m_pArea == m_pArea;
    m_pos = follows ? owner->m_pos : point;
    m_posZ = height;
    Raise(height);
    m_font->SetColor(kFloatingWhite);
    // New words want a new measure of the centred box.
    m_nCachedWidth = -1;
}

// Lifts the text by one line plus a share that shrinks as the height grows: text height 40, line
// height 20 and height 100 give 8 + 20 = 28. It subtracts from m_pos, so m_pos must be set afresh
// before each call or the text would climb. Height 0 returns early, which also keeps the division
// valid.
void CGameFloatingText::Raise(int32_t height) {
    if (height == 0) return;
    const int lineHeight = m_font->GetLineHeight();
    const int textHeight = m_font->GetTextHeight(m_sText.c_str(), m_nWrapWidth, false);
    m_pos.y -= int32_t(int64_t(textHeight) * lineHeight / height + lineHeight);
}

void CGameFloatingText::AIUpdate() {
    // Tested before the countdown: a text with one tick left reaches 0 in this update and is
    // deleted in the next.
    if (m_nTicksLeft == 0) {
        RemoveAndDelete();
        return;
    }
    if (UniqueKindShown(m_nKind) && s_nCurrentUniqueId != m_id) {
        RemoveAndDelete();
        return;
    }
    // A negative count is neither lowered nor caught by the zero test, so such a text does not
    // expire by time; losing its owner or the unique slot still ends it.
    if (m_nTicksLeft > 0) {
        --m_nTicksLeft;
        // Grey from 255 down to 100 over the last ticks; a fade of no ticks is no fade.
        if (m_nFadeLength != 0 && m_nTicksLeft < m_nFadeLength) {
            // With a fade of 50, 49 ticks left give 49 * 155 / 50 + 100 = 251, and 0 left gives
            // 100.
            const uint32_t grey = uint32_t(m_nTicksLeft * 155 / m_nFadeLength + 100);
            m_font->SetColor(grey | grey << 8 | grey << 16);
        }
    }
    if (m_nOwnerId == -1) return;
    const CGameEntity* owner = FindObjectById(m_nOwnerId);
    if (owner == nullptr) {
        RemoveAndDelete();
        return;
    }
    // The text keeps the place SetText gave it, but still ends once this owner can no longer be
    // found.
    if (owner->GetObjectType() == ObjectKind::kAreaScriptRunner) return;
    m_pos = owner->m_pos;
    Raise(m_posZ);
}

const CGameEntity* CGameFloatingText::DrawingOwner() const {
    if (g_nEngineMode != 3 || m_nOwnerId == -1) return nullptr;
    const CGameEntity* owner = FindObjectById(m_nOwnerId);
    return owner != nullptr && owner->GetObjectType() == ObjectKind::kCreature ? owner : nullptr;
}

// Works in area coordinates and returns false when nothing should be drawn. A zoom above the limit
// leaves the box untouched; the later refusal comes after it is filled, which GetWordsRect relies
// on, since it ignores the result.
bool CGameFloatingText::LayOut(const CGameArea& area, CRectangle& box, int& alignment) {
    const CVelmora& view = area.m_cViewport;
    const float zoom = ViewZoom(view);
    if (zoom > kMaxZoom) return false;
    const CPosition origin = view.m_ptDrawnOrigin;
    const int32_t viewWidth = view.GetViewWidth(), viewHeight = view.GetViewHeight();
    const int32_t width = std::min(m_font->GetTextWidth(m_sText.c_str(), m_nWrapWidth, false) + 1, viewWidth);
    if (UniqueKindShown(m_nKind)) {
        // The width is measured again only after new words or a change of the logical window size.
        if (m_nCachedWidth == -1 || m_nWindowWidth != g_nLogicalWidth || m_nWindowHeight != g_nLogicalHeight) {
            m_nCachedWidth = int32_t(float(width) / zoom);
            m_nWindowWidth = g_nLogicalWidth;
            m_nWindowHeight = g_nLogicalHeight;
        }
        const int32_t w = m_nCachedWidth;
        const int32_t left = origin.x + viewWidth / 2 - w / 2;
        const int32_t top = origin.y + viewHeight / 2 - m_posZ - w / 2;
        box = CRectangle{left, top, left + w, top + w};
    } else {
        // The box is a square with the text's width as its side: width 101 around x 500 spans 450
        // to 551.
        const int32_t left = m_pos.x - width / 2, top = m_pos.y - m_posZ - width / 2;
        box = CRectangle{left, top, left + width, top + width};
    }
    const CRectangle inView{origin.x, origin.y, origin.x + viewWidth, origin.y + viewHeight};
    CRectangle overlap;
    // Overlap alone is not enough: the anchor point itself must lie in the view.
    if (!overlap.IntersectRect(box, inView) || !inView.PtInRect(m_pos.x, m_pos.y)) return false;
    alignment = kTextAlignCentre;
    if (box.left < 0) {
        // The right edge moves before the left is zeroed, which keeps the width: -30 to 70 becomes
        // 0 to 100.
        box.right -= box.left;
        box.left = 0;
        alignment = kTextAlignLeft;
    } else if (box.right > view.m_nAreaWidth) {
        box.left -= box.right - view.m_nAreaWidth;
        box.right = view.m_nAreaWidth;
        alignment = kTextAlignRight;
    }
    return true;
}

CRectangle CGameFloatingText::GetWordsRect() {
    if (const CGameEntity* owner = DrawingOwner()) return GetLinesRect(*owner, m_sText);
    CRectangle box{m_pos.x, m_pos.y - m_posZ, m_pos.x, m_pos.y - m_posZ};
    int alignment = kTextAlignCentre;
    if (m_pArea != nullptr) LayOut(*m_pArea, box, alignment);
    // The words stand in the middle of their box's height.
    const int height = m_font->GetTextHeight(m_sText.c_str(), std::max(1, box.right - box.left), false);
    const int32_t middle = (box.top + box.bottom) / 2;
    return CRectangle{box.left, middle - height / 2, box.right, middle - height / 2 + height};
}

void CGameFloatingText::Render(CGameArea* area, CDisplayMode* surface) {
    if (area == nullptr) return;
    if (surface != nullptr) {
        // Once in the list, however many passes ask.
        void* entry = reinterpret_cast<void*>(intptr_t(m_id));
        if (area->m_lOneFrame.Find(entry) == nullptr) area->m_lOneFrame.AddTail(entry);
        return;
    }
    if (velmora::WorldMapScreenActive() || velmora::AreaMapScreenActive() || m_sText.IsEmpty()) return;
    if (g_nEngineMode == 3 && m_nOwnerId != -1) {
        if (const CGameEntity* owner = DrawingOwner()) {
            // Over the owner only where it stands in the area being drawn.
            if (owner->m_pArea == area) DrawLines(*owner, m_sText);
            return;
        }
    }
    CRectangle box;
    int alignment = kTextAlignCentre;
    if (!LayOut(*area, box, alignment)) return;
    const CVelmora& view = area->m_cViewport;
    const float zoom = ViewZoom(view);
    const CPosition origin = view.m_ptDrawnOrigin;
    // Area to screen: x 700 with origin 500, view left 0 and zoom 2 gives 100.
    const auto toScreenX = [&](int32_t x) { return int32_t(float(x - origin.x + view.m_rView.left) / zoom); };
    const auto toScreenY = [&](int32_t y) { return int32_t(float(y - origin.y + view.m_rView.top) / zoom); };
    const int32_t left = toScreenX(box.left), right = toScreenX(box.right);
    const int32_t top = toScreenY(box.top), bottom = toScreenY(box.bottom);
    // Drawn after the frame is composed, where nothing clips to the view: the words keep to it.
    CRectangle seen;
    // Only the clip is cut. The words are still laid out in the full box, so they slide out at the
    // view's edge instead of being centred again.
    seen.IntersectRect(box, CRectangle{origin.x, origin.y, origin.x + view.GetViewWidth(), origin.y + view.GetViewHeight()});
    const STextRect clip{toScreenX(seen.left), toScreenY(seen.top), toScreenX(seen.right) - toScreenX(seen.left),
                         toScreenY(seen.bottom) - toScreenY(seen.top)};
    // Set at each draw, so in this mode it replaces both the white and the fading grey.
    if (g_nEngineMode == 3) m_font->SetColor(m_rgbModeThree);
    RenderPushState();
    m_font->DrawTextInRect(m_sText.c_str(), left, top, right - left, bottom - top, clip, alignment, kTextAlignCentre,
                           true, false, 255, true, 0.0f, 0.0f, false);
    RenderPopState();
}

CRectangle CGameFloatingText::GetLinesRect(const CGameEntity& object, const CTextString& text) {
    CFont font;
    LoadLinesFont(font);
    // One pixel over the measure, so the widest line is not wrapped again in its own box.
    const int32_t w = font.GetTextWidth(text.c_str(), kWrapWidth, false) + 1;
    const int32_t h = font.GetTextHeight(text.c_str(), kWrapWidth, false);
    const int32_t z = object.m_posZ;
    int32_t y = object.m_pos.y;
    if (g_nEngineMode == 3) {
        // The box's bottom thus stands z + 90 above the object's y, and further lines grow
        // upwards.
        y -= h;
    } else if (z != -kLinesLift) {
        const int32_t lineHeight = font.GetLineHeight();
        y -= int32_t(int64_t(lineHeight) * h / (z + kLinesLift) + lineHeight);
    }
    const int32_t left = object.m_pos.x - w / 2, top = y - (z + kLinesLift);
    return CRectangle{left, top, left + w, top + h};
}

void CGameFloatingText::DrawLines(const CGameEntity& object, const CTextString& text) {
    if (object.m_pArea == nullptr || text.IsEmpty()) return;
    const CVelmora& view = object.m_pArea->m_cViewport;
    const float zoom = ViewZoom(view);
    const CRectangle r = GetLinesRect(object, text);
    const CPosition origin = view.m_ptDrawnOrigin;
    const float x = float(r.left - origin.x + view.m_rView.left), y = float(r.top - origin.y + view.m_rView.top);
    // The corner is rounded down and the size up, so the scaled box does not lose a fraction of a
    // pixel: width 101 at zoom 2 becomes 51.
    const int left = int(std::floor(x / zoom)), top = int(std::floor(y / zoom));
    const int width = int(std::ceil(float(r.right - r.left) / zoom));
    const int height = int(std::ceil(float(r.bottom - r.top) / zoom));
    CFont font;
    LoadLinesFont(font);
    RenderPushState();
    font.DrawTextInRect(text.c_str(), left, top, width, height, STextRect{left, top, width, height}, kTextAlignCentre,
                        kTextAlignTop, true, false, 255, true, 0.0f, 0.0f, false);
    RenderPopState();
}
