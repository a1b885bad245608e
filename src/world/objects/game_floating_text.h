#pragma once

#include <cstdint>
#include <memory>

#include "core/types/text_string.h"
#include "world/objects/game_entity.h"

class CFont;

// A short text shown in the world for a while, at a point or over the object it follows, on draw
// layer 2, fading to grey over its last ticks.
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
    // The words centred over the text's point, in the visible view.
    void Render(CGameArea* area, CDisplayMode* surface) override;
    // Where the words stand in the area's pixels, as they are drawn.
    CRectangle GetWordsRect() const;
    void RemoveFromArea() override { RemoveAndDelete(); }
    // A saved game never holds the text, so it stands in the way of neither a save nor a rest: the
    // pause text, shown for as long as the world is paused, would otherwise refuse every rest
    // taken from a pause.
    bool PermitsSaving(int32_t& refusalText, bool checkSituation, bool checkBattle) override {
        return PermitsSavingAlways(refusalText, checkSituation, checkBattle);
    }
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
    std::unique_ptr<CFont> m_font;

private:
    CGameFloatingText();
    // Lifts the point by the text's height over the given height value.
    void Raise(int32_t height);
};
