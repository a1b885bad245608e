#pragma once

#include <cstdint>

#include "core/types/text_string.h"
#include "world/objects/game_entity.h"

// A short text shown in the world for a while, at a point or over the object it follows, on draw
// layer 2. So far it keeps what it is given and counts its time down; its font and drawing come
// with the world's text drawing.
class CGameFloatingText : public CGameEntity {
public:
    static constexpr int32_t kWrapWidth = 512;

    // Takes an id and joins the area on layer 2; null when no id could be had (the text is gone).
    static CGameFloatingText* Create(CGameArea* area, const CPosition& point, int32_t height, int32_t duration,
                                     uint16_t fadeLength, const CTextString& text, bool keepDuration, int32_t ownerId,
                                     uint8_t kind, uint32_t modeThreeColour);
    ~CGameFloatingText() override;

    void SetText(const CPosition& point, int32_t height, int32_t duration, uint16_t fadeLength, const CTextString& text,
                 bool keepDuration);
    // Counts down; with no time left the text removes itself, and so it does when its owner is gone.
    void AIUpdate() override;
    void RemoveFromArea() override { RemoveAndDelete(); }
    // Counts while the clock stands.
    bool IsUpdateDue(bool, uint32_t counter) override {
        return (m_updateMask & counter) == (uint32_t(m_id) & m_updateMask);
    }

    int32_t m_nWrapWidth = kWrapWidth;
    int32_t m_nTicksLeft = 0;
    uint16_t m_nFadeLength = 0;
    CTextString m_sText;
    int32_t m_nOwnerId = -1;
    uint8_t m_nKind = 0;
    uint32_t m_rgbModeThree = 0;

private:
    CGameFloatingText() : CGameEntity(ObjectKind::kPlain) {}
};
