#include "world/objects/game_floating_text.h"

#include "game/object_id_table.h"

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
                                const CTextString& text, bool) {
    m_sText = text;
    m_nTicksLeft = duration;
    m_nFadeLength = uint16_t(fadeLength & 0xFF);
    const CGameEntity* owner = m_nOwnerId != -1 ? FindObjectById(m_nOwnerId) : nullptr;
    const bool follows = owner != nullptr && owner->GetObjectType() != ObjectKind::kAreaScriptRunner &&
                         owner->m_pArea == m_pArea;
    m_pos = follows ? owner->m_pos : point;
    m_posZ = height;
}

void CGameFloatingText::AIUpdate() {
    if (m_nTicksLeft == 0) {
        RemoveAndDelete();
        return;
    }
    if (m_nTicksLeft > 0) --m_nTicksLeft;
    if (m_nOwnerId == -1) return;
    const CGameEntity* owner = FindObjectById(m_nOwnerId);
    if (owner == nullptr) {
        RemoveAndDelete();
        return;
    }
    if (owner->GetObjectType() != ObjectKind::kAreaScriptRunner) m_pos = owner->m_pos;
}
