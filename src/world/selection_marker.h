#pragma once

#include <cstdint>

// A creature's selection or destination marker under its feet. Its colours and drawing follow the
// creature's state; so far the style requests.
class CSelectionMarker {
public:
    struct SEllipse {
        int32_t m_centreX = 0;
        int32_t m_centreY = 0;
        int16_t m_outerX = 0;
        int16_t m_outerY = 0;
        int16_t m_innerX = 0;
        int16_t m_innerY = 0;
        int16_t m_pulseX = 0;
        int16_t m_pulseY = 0;
    };

    // Request 0 asks for the selection style, 1 withdraws one request (the plain style returns
    // when none is left); others change nothing. Answers m_bPlainStyle.
    uint8_t UpdateStyleCount(uint8_t request);

    uint8_t m_bPlainStyle = 1;
    int16_t m_nStyleCount = 0;
    uint8_t m_countdown[2] = {0, 0};
    uint32_t m_rgbColor = 0;
    SEllipse m_ellipse;
    uint8_t m_bPulse = 0;
    uint8_t m_nPaletteIndex = 0;
};
