#pragma once

#include <cstdint>
#include <memory>

#include "core/types/text_string.h"
#include "world/objects/game_entity.h"

class CFont;

// A short text shown in the world for a while, at a point or over the object it follows, on draw
// layer 2, fading to grey over its last ticks. In engine mode 3 the kind-1 text stands alone (a new
// one replaces it) and is drawn in the middle of the view; a text a creature owns is drawn over
// that creature by DrawLines.
class CGameFloatingText : public CGameEntity {
public:
    static constexpr int32_t kWrapWidth = 512;
    static constexpr uint8_t kKindUnique = 1;
    // Beyond this zoom the view is too far out for the words to be read.
    static constexpr float kMaxZoom = 1.4f;

    // Takes an id and joins the area on layer 2; null when no id could be had (the text is gone).
    static CGameFloatingText* Create(CGameArea* area, const CPosition& point, int32_t height, int32_t duration,
                                     uint16_t fadeLength, const CTextString& text, bool keepDuration, int32_t ownerId,
                                     uint8_t kind, uint32_t modeThreeColour);
    ~CGameFloatingText() override;

    void SetText(const CPosition& point, int32_t height, int32_t duration, uint16_t fadeLength, const CTextString& text,
                 bool keepDuration);
    // Counts down; with no time left the text removes itself, and so it does when its owner is gone
    // or (engine mode 3) another kind-1 text has taken its place.
    void AIUpdate() override;
    // Handed a surface (the area's pass over its layers) the text only asks for the area's
    // one-frame pass, so it stands over everything the area draws; that pass draws it.
    void Render(CGameArea* area, CDisplayMode* surface) override;
    // Where the words stand in the area's pixels, as they are drawn.
    CRectangle GetWordsRect();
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

    // The creature's text drawing: the lines over the object, in its area's view.
    static void DrawLines(const CGameEntity& object, const CTextString& text);
    // Where DrawLines puts the lines, in the area's pixels.
    static CRectangle GetLinesRect(const CGameEntity& object, const CTextString& text);

    // The engine-mode-3 kind-1 text shown now; -1 none.
    static int32_t s_nCurrentUniqueId;

    int32_t m_nWrapWidth = kWrapWidth;
    std::unique_ptr<CFont> m_font;
    int32_t m_nTicksLeft = 0;
    uint16_t m_nFadeLength = 0;
    CTextString m_sText;
    int32_t m_nOwnerId = -1;
    uint8_t m_nKind = 0;
    uint32_t m_rgbModeThree = 0;
    // The centred box's width, and the window size it was measured for; -1 none.
    int32_t m_nCachedWidth = -1;
    int32_t m_nWindowWidth = -1;
    int32_t m_nWindowHeight = -1;

private:
    CGameFloatingText();
    // Lifts the point by the text's height over the given height value.
    void Raise(int32_t height);
    // The creature that draws the text itself (engine mode 3), or null.
    const CGameEntity* DrawingOwner() const;
    // The box the words are drawn into, in the area's pixels, and their alignment; false when
    // nothing is drawn. Measures (and keeps) the centred box's width.
    bool LayOut(const CGameArea& area, CRectangle& box, int& alignment);
};
