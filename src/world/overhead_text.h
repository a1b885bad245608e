#pragma once

#include <cstdint>

#include "core/types/object_base.h"
#include "core/types/rectangle.h"
#include "core/types/text_string.h"

// A timed line of text over an object (its owner) or at a world point. The area owns every text
// in its list and deletes it. So far the text with its place, owner, colour, flags and kind.
class COverheadText : public CObjectBase {
public:
    COverheadText(const CTextString& text, int32_t x, int32_t y, int32_t owner, uint32_t color, uint32_t flags,
                  int32_t kind)
        : m_text(text), m_ptAnchor{x, y}, m_iOwner(owner), m_rgbColor(color), m_dwFlags(flags), m_nKind(kind) {}

    int32_t GetOwnerId() const { return m_iOwner; }
    int32_t GetKind() const { return m_nKind; }
    bool IsExpired() const { return m_bExpired != 0; }
    // The text ends that many game ticks from now; a negative count stands for its length, at
    // least 15.
    void SetExpiry(int32_t ticks);
    // The per-tick step: a text whose expiry has come is expired.
    void Update();
    void SetText(const CTextString& text) { m_text = text; }

    CTextString m_text;
    CPosition m_ptAnchor;
    // -1: the text stands at its point.
    int32_t m_iOwner;
    uint32_t m_rgbColor;
    uint32_t m_dwFlags;
    int32_t m_nKind;
    uint32_t m_nExpiry = 0;
    uint8_t m_bExpired = 0;
};
