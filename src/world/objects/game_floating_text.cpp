#include "world/objects/game_floating_text.h"

#include <algorithm>

#include "core/app/engine_mode.h"
#include "game/object_id_table.h"
#include "media/text/font.h"
#include "media/video/render.h"
#include "world/area/game_area.h"
#include "world/velmora_game.h"

namespace {

constexpr int32_t kFloatingPointSize = 20;
constexpr uint32_t kFloatingWhite = 0xFFFFFF;
// Beyond this zoom the view is too far out for the words to be read.
constexpr float kFloatingMaxZoom = 1.4f;

float FloatingZoom(const CGameArea& area) {
    return area.m_cViewport.m_fZoom > 0.0f ? area.m_cViewport.m_fZoom : 1.0f;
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
    floating->m_nOwnerId = ownerId;
    floating->SetText(point, height, duration, fadeLength, text, keepDuration);
    floating->m_nKind = kind;
    floating->m_rgbModeThree = modeThreeColour;
    return floating;
}

CGameFloatingText::~CGameFloatingText() = default;

void CGameFloatingText::SetText(const CPosition& point, int32_t height, int32_t duration, uint16_t fadeLength,
                                const CTextString& text, bool keepDuration) {
    m_sText = text;
    // A longer text stays longer: one more share of the duration for each of its lines. Without
    // a face to measure with (no font installed) it counts as no lines.
    if (!keepDuration) {
        const int lineHeight = m_font->GetLineHeight();
        const int lines = lineHeight > 0 ? m_font->GetTextHeight(text.c_str(), m_nWrapWidth, true) / lineHeight : 0;
        duration *= lines + 1;
    }
    m_nTicksLeft = duration;
    m_nFadeLength = uint16_t(fadeLength & 0xFF);
    const CGameEntity* owner = m_nOwnerId != -1 ? FindObjectById(m_nOwnerId) : nullptr;
    const bool follows = owner != nullptr && owner->GetObjectType() != ObjectKind::kAreaScriptRunner &&
                         owner->m_pArea == m_pArea;
    m_pos = follows ? owner->m_pos : point;
    m_posZ = height;
    Raise(height);
    m_font->SetColor(kFloatingWhite);
}

void CGameFloatingText::Raise(int32_t height) {
    if (height == 0) return;
    const int lineHeight = m_font->GetLineHeight();
    const int textHeight = m_font->GetTextHeight(m_sText.c_str(), m_nWrapWidth, false);
    m_pos.y -= int32_t(int64_t(textHeight) * lineHeight / height + lineHeight);
}

void CGameFloatingText::AIUpdate() {
    if (m_nTicksLeft == 0) {
        RemoveAndDelete();
        return;
    }
    if (m_nTicksLeft > 0) {
        --m_nTicksLeft;
        // Grey from 255 down to 100 over the last ticks.
        if (m_nTicksLeft < m_nFadeLength) {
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
    if (owner->GetObjectType() == ObjectKind::kAreaScriptRunner) return;
    m_pos = owner->m_pos;
    Raise(m_posZ);
}

CRectangle CGameFloatingText::GetWordsRect() const {
    const int width = m_font->GetTextWidth(m_sText.c_str(), m_nWrapWidth, false) + 1;
    const int height = m_font->GetTextHeight(m_sText.c_str(), width, false);
    const int32_t middle = m_pos.y - m_posZ;
    return CRectangle{m_pos.x - width / 2, middle - height / 2, m_pos.x - width / 2 + width, middle - height / 2 + height};
}

void CGameFloatingText::Render(CGameArea* area, CDisplayMode* surface) {
    // Drawn in the area's pass over its layers; the pass after the frame is composed draws the
    // one-frame objects again, and a text is drawn once.
    if (surface == nullptr || area == nullptr || velmora::AreaMapScreenActive() || m_sText.IsEmpty()) return;
    // In engine mode 3 a creature's own text drawing shows the texts it owns (and the message
    // area puts its speaker's line over it), so the text draws nothing itself.
    if (g_nEngineMode == 3 && m_nOwnerId != -1) {
        const CGameEntity* owner = FindObjectById(m_nOwnerId);
        if (owner != nullptr && owner->GetObjectType() == ObjectKind::kCreature) return;
    }
    const float zoom = FloatingZoom(*area);
    if (zoom > kFloatingMaxZoom) return;
    const CVelmora& view = area->m_cViewport;
    const int width = std::min(m_font->GetTextWidth(m_sText.c_str(), m_nWrapWidth, false) + 1, view.GetViewWidth());
    CRectangle box{m_pos.x - width / 2, m_pos.y - m_posZ - width / 2, m_pos.x - width / 2 + width,
                   m_pos.y - m_posZ - width / 2 + width};
    const CPosition origin = view.m_ptDrawnOrigin;
    const CRectangle inView{origin.x, origin.y, origin.x + view.GetViewWidth(), origin.y + view.GetViewHeight()};
    CRectangle overlap;
    if (!overlap.IntersectRect(box, inView) || !inView.PtInRect(m_pos.x, m_pos.y)) return;
    int alignment = kTextAlignCentre;
    if (box.left < 0) {
        box.right -= box.left;
        box.left = 0;
        alignment = kTextAlignLeft;
    } else if (box.right > view.m_nAreaWidth) {
        box.left -= box.right - view.m_nAreaWidth;
        box.right = view.m_nAreaWidth;
        alignment = kTextAlignRight;
    }
    const int32_t left = int32_t(float(box.left - origin.x + view.m_rView.left) / zoom);
    const int32_t right = int32_t(float(box.right - origin.x + view.m_rView.left) / zoom);
    const int32_t top = int32_t(float(box.top - origin.y + view.m_rView.top) / zoom);
    const int32_t bottom = int32_t(float(box.bottom - origin.y + view.m_rView.top) / zoom);
    if (g_nEngineMode == 3) m_font->SetColor(m_rgbModeThree);
    RenderPushState();
    const STextRect rect{left, top, right - left, bottom - top};
    m_font->DrawTextInRect(m_sText.c_str(), left, top, right - left, bottom - top, rect, alignment, kTextAlignCentre,
                           true, false, 255, true, 0.0f, 0.0f, false);
    RenderPopState();
}
