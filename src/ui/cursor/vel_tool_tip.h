#pragma once

#include <cstdint>

#include "core/types/text_string.h"
#include "media/image/cell_image.h"
#include "media/text/font.h"
#include "media/sound/sound_sample.h"

// The tooltip that follows the mouse: a cell image whose drawing draws a text box through the
// menus, with a paper sound when it is shown.
class CVelToolTip : public CCellImage {
public:
    CVelToolTip();
    ~CVelToolTip() override;

    // The box at (x, y) over the whole logical screen.
    bool Render(int x, int y, const CRectangle& destination, CPolygon* polygons, int polygonCount, uint32_t flags,
                int alpha) override;
    // The string of the reference (none for -1 or a missing string), then the text on a line of
    // its own.
    void SetText(int32_t reference, const CTextString& text);
    // The name of the key bound to the first binding index (else the second), "CTRL-" or its
    // translation in front when the binding needs Ctrl, and " : " after; the text where neither
    // index has a key; empty with the option "Hotkeys On Tooltips" off. Indices outside the
    // bindings count as none.
    static CTextString FormatTooltipPrefix(const CTextString& text, int firstKey, int secondKey);

    // ---- members, in order ----
    CTextString m_sText;
    int32_t m_nBoxX = 0;
    int32_t m_nBoxY = 0;
    int32_t m_nBoxWidth = 0;
    int32_t m_nBoxHeight = 0;
    int32_t m_bBox = 0;
    CFont m_font;
    CSoundSample m_sound;
};
