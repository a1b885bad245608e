#pragma once

#include <cstdint>

#include "core/types/rectangle.h"

class CDisplayMode;
class CGameSprite;
class CVelmora;

// A creature's selection or destination marker under its feet. Its colour follows the creature's
// allegiance and state; it draws as a plain ellipse or in the selection style.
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
    // The colour for this update: allegiance and state, the colour states and the hover pulse.
    void UpdateColor(CGameSprite& creature);
    // Under the creature at its animation's ellipse radii.
    void DrawForCreature(CDisplayMode* surface, CGameSprite& creature);
    // At a world position of the viewport's area.
    void Draw(CDisplayMode* surface, CVelmora& viewport, const CPosition& position, int32_t rx, int32_t ry);

    // The colour of a gradient number, as creatures' names and markers show it.
    static uint32_t GetGradientColor(uint8_t gradient);
    // The sequence of the mode-3 pick cell for a plain marker's colour.
    static uint8_t PaletteIndexOf(uint32_t colour);

    uint8_t m_bPlainStyle = 1;
    int16_t m_nStyleCount = 0;
    uint8_t m_countdown[2] = {0, 0};
    uint32_t m_rgbColor = 0;
    SEllipse m_ellipse;
    uint8_t m_bPulse = 0;
    uint8_t m_nPaletteIndex = 0;
};
