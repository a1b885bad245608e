#pragma once

#include <cstdint>

// The mouse cursor's choice: which kind of cursor shows (-1 none; 0-52 the normal shapes, even
// numbers, the odd number above being the pressed variant; 100 scroll, 101 tooltip, 102 icon).
// The cursor cells and their drawing come with the images and the display; this keeps the state
// the screens and the application set.
class CVelCursor {
public:
    static constexpr int kNormal = 0;

    CVelCursor() = default;

    // Makes kind the current cursor; returns it.
    int SetCursor(int kind, bool force = false, int count = -1);
    int GetCursor() const { return m_nKind; }

    // Set when the cursors are loaded and while the quit menu shows over a hidden interface.
    int32_t m_bEnabled = 0;
    int32_t m_nKind = -1;
    int32_t m_nScrollDirection = 0;
    int32_t m_bPressed = 0;
    uint8_t m_bIconCentred = 0;
    int32_t m_nCount = -1;
};
