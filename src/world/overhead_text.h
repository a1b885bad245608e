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

    CTextString m_text;
    CPosition m_ptAnchor;
    // -1: the text stands at its point.
    int32_t m_iOwner;
    uint32_t m_rgbColor;
    uint32_t m_dwFlags;
    int32_t m_nKind;
};
