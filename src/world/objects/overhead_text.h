#pragma once

#include <cstdint>
#include <memory>

#include "core/types/object_base.h"
#include "core/types/rectangle.h"
#include "core/types/text_string.h"

class CFont;

// A timed line of text over an object (its owner, which it follows) or at a world point. The
// area owns every text in its list and deletes it; the area update ages it and the area render
// draws it.
class COverheadText : public CObjectBase {
public:
    // m_dwFlags
    static constexpr uint32_t kFadeIn = 0x01;
    static constexpr uint32_t kFadeOut = 0x02;
    static constexpr uint32_t kRising = 0x04;
    static constexpr uint32_t kOneFrame = 0x08;
    static constexpr uint32_t kIgnoresFog = 0x10;
    // Kinds with a meaning of their own: 4 lives while its owner is hovered, 5 gives way to a 4.
    static constexpr int32_t kKindHover = 4;
    static constexpr int32_t kKindUnderHover = 5;
    static constexpr int32_t kFadeStep = 17;
    static constexpr int32_t kFadeTicks = 15;
    static constexpr int32_t kMinimumLife = 15;
    static constexpr int32_t kLift = 90;
    static constexpr int32_t kPointSize = 20;

    COverheadText(const CTextString& text, int32_t x, int32_t y, int32_t owner, uint32_t color, uint32_t flags,
                  int32_t kind);
    ~COverheadText() override;
    COverheadText(const COverheadText&) = delete;
    COverheadText& operator=(const COverheadText&) = delete;

    int32_t GetOwnerId() const { return m_iOwner; }
    int32_t GetKind() const { return m_nKind; }
    bool IsExpired() const { return m_bExpired != 0; }
    CTextString GetText() const { return m_text; }
    // The text ends that many game ticks from now; a negative count stands for its length, at
    // least 15.
    void SetExpiry(int32_t ticks);
    // Replaces the words and measures the box again.
    void SetText(const CTextString& text);
    // The per-tick step: placement, expiry, fading and rising.
    void Update();
    void Render();

    // The box centred on the anchor's x; raised by 90 + rise; the raised one divided by the zoom.
    CRectangle GetBoxRect() const;
    CRectangle GetRaisedRect() const;
    CRectangle GetZoomedRect() const;
    // The font found a face or a glyph cell to draw with.
    bool HasFontResource() const;

    std::unique_ptr<CFont> m_font;
    CTextString m_text;
    CPosition m_ptAnchor;
    uint32_t m_nExpiry = 0;
    // -1: the text stands at its point.
    int32_t m_iOwner;
    uint32_t m_rgbColor;
    int32_t m_bColorPending = 1;
    int32_t m_bExpired = 0;
    uint32_t m_dwFlags;
    float m_fRise = 0.0f;
    int32_t m_nKind;
    int32_t m_nTransparency = 255;
    int32_t m_bFadingIn = 1;
    int32_t m_bFadingOut = 0;
    int32_t m_bFadedOut = 0;
    int32_t m_bPlaced = 0;
    CRectangle m_rBox;

private:
    void Measure();
};
