#pragma once

#include <cstdint>

#include "media/image/cell_image.h"
#include "ui/cursor/vel_tool_tip.h"

class CDisplayMode;

// The mouse cursor's choice of picture, which the display draws: one of the normal shapes (a
// sequence of the cursor animation each, with a pressed variant), a scroll arrow, an icon (an item
// picked up with the mouse) or the tooltip that follows the mouse.
class CVelCursor {
public:
    // Kinds: 0-52 the normal shapes (even numbers; the odd number above is the pressed variant).
    static constexpr int kNone = -1;
    static constexpr int kNormal = 0;
    static constexpr int kLastNormal = 52;
    static constexpr int kScroll = 100;
    static constexpr int kToolTip = 101;
    static constexpr int kIcon = 102;

    CVelCursor();
    ~CVelCursor();
    CVelCursor(const CVelCursor&) = delete;
    CVelCursor& operator=(const CVelCursor&) = delete;

    // The cursor animations ("CURS2X" instead of "CURSORS" with double-size cursors); enables the cursor.
    void LoadCursors();
    // The normal cursor's cells become "CURS2X" or "CURSORS".
    void SetDoubleSize(bool on);
    // Makes kind the current cursor with the count drawn over it; returns the kind.
    int SetCursor(int kind, bool force = false, int count = -1);
    // The named animation as the cursor; a missing one falls back to "NOICON" and the normal
    // cursor. Returns the kind current on entry.
    int SetIconCursor(const CResourceName& name, bool centred, int count);
    void SetHighlight(bool on);
    // Each frame: hides the cursor while it is disabled (unless a modal menu shows) or the world
    // screen hides it, and advances the animation of the current kind.
    void Update();
    // Shows the tooltip with the string of the reference and the text (the game's temporary
    // cursor becomes the tooltip).
    void ShowToolTip(int32_t reference, const CTextString& text);
    void SetScrollSequence();
    int GetCursor() const { return m_nKind; }

    // ---- members, in order ----
    int32_t m_bEnabled = 0;
    CCellImage m_normalCell;
    CCellImage m_scrollCell;
    CCellImage m_iconCell;
    CVelToolTip m_toolTip;
    int32_t m_nValues[2] = {};
    int32_t m_nKind = kNone;
    int32_t m_nScrollDirection = 0;
    int32_t m_bPressed = 0;
    uint8_t m_bIconCentred = 0;

private:
    CCellImage& CellOfKind(int kind);
    // The current kind's cell untinted and the display's tint and greyscale bits off.
    void ClearHighlight(CDisplayMode* display);
};
