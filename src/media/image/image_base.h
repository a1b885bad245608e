#pragma once

#include <cstdint>
#include <memory>

#include "media/image/color_palette.h"

// The one table of 256 resolved colours in the display's pixel layout, rewritten by every palette
// resolution and read by the pixel decoders right after. Main thread only.
extern uint32_t g_resolvedPalette[kPaletteSize];

// What palette resolution takes from the display and the application: the channel shifts of the
// display's pixel layout, its global tint (0x00BBGGRR) and the frame counter that drives pulsing
// effects. The video mode and the main loop keep it current.
struct CImageDisplay {
    int32_t m_nRedShift = 0;
    int32_t m_nGreenShift = 8;
    int32_t m_nBlueShift = 16;
    uint32_t m_nGlobalTint = 0xFFFFFF;
    int32_t m_nFrameCounter = 0;

    uint32_t Pack(uint32_t red, uint32_t green, uint32_t blue) const {
        return (red << m_nRedShift) | (green << m_nGreenShift) | (blue << m_nBlueShift);
    }
};
extern CImageDisplay g_imageDisplay;

// Colour-effect tables of an image; kinds of the effect setters.
enum : int {
    kColorEffectMultiply = 0,
    kColorEffectLighten = 1,
    kColorEffectBrighten = 2,
    kColorEffectLightenToo = 3,
};

// One stage's per-channel factors (red, green, blue) and shift.
struct CColorFactors {
    int64_t m_nFactors[3] = {1, 1, 1};
    int m_nShift = 0;
};

// The colour state shared by every image class: palette, tint, lighten colour, brightness and the
// per-range multiply, lighten and brighten effects that can pulse. Entry 0 of each effect table is
// also the whole-image effect of palettes without ranges.
class CImageBase {
public:
    CImageBase();
    ~CImageBase();
    CImageBase(const CImageBase&) = delete;
    CImageBase& operator=(const CImageBase&) = delete;

    // Effect setters. Kind 0 multiply, 1 and 3 lighten, 2 brighten; other kinds and ranges above 6
    // do nothing. A period of 2 or more pulses over 2 x period phase steps; 0 and 1 are steady.
    void SetColorEffect(int kind, uint32_t color, uint8_t period);
    void SetRangeColorEffect(int kind, int range, uint32_t color, uint8_t period);
    // Frees the three effects of a range; the periods stay.
    void ClearRangeColorEffects(int range);
    // Frees the whole-image effects and clears their periods.
    void ClearColorEffects();
    void MarkRangeEffect(int range);
    void UnmarkRangeEffect(int range);
    uint32_t SetTintColor(uint32_t color) { return m_nTint = color; }
    uint32_t GetTintColor() const { return m_nTint; }

    // The factors of the tint (with the whole-image multiply effect and the glow), lighten and
    // brighten stages for the per-pixel bitmap path, at this image's own phase; true when the stage
    // is on. Brighten factors are in eighths (shift 3).
    bool GetTintFactors(uint32_t flags, CColorFactors& out) const;
    bool GetLightenFactors(uint32_t flags, CColorFactors& out) const;
    bool GetBrightenFactors(uint32_t flags, CColorFactors& out) const;
    // That phase: a constant of this image plus the frame counter.
    int32_t GetEffectPhase() const;

    CColorPalette m_palette;
    uint32_t m_nTint = 0xFFFFFF;
    uint32_t m_nLightenColor = 0;
    uint32_t m_nBrightness = 0x080808;  // red, green, blue amounts in eighths
    std::unique_ptr<uint32_t> m_pMultiplyEffects[kRangeCount];
    uint8_t m_multiplyPeriods[kRangeCount] = {};
    std::unique_ptr<uint32_t> m_pLightenEffects[kRangeCount];
    uint8_t m_lightenPeriods[kRangeCount] = {};
    std::unique_ptr<uint32_t> m_pBrightenEffects[kRangeCount];
    uint8_t m_brightenPeriods[kRangeCount] = {};
    uint8_t m_nGlowMask = 0;

private:
    std::unique_ptr<uint32_t>* Table(int kind);
    uint8_t* Periods(int kind);
};

// The triangle pulse: 0, 1, ..., p, p - 1, ..., 1, 0, ... over phase (16-bit, unsigned).
int TrianglePulse(int32_t phase, int period);

// The tint, lighten and brighten factors of one resolution at a phase: the stage factors of the
// flags and, unless told otherwise, the whole-image effects (entry 0) with the glow of mask bit 0.
struct CColorStages {
    CColorFactors m_tint;
    int64_t m_nTintFull = 1;  // the tint factor meaning "no tint"
    bool m_bTint = false;
    CColorFactors m_lighten;
    bool m_bLighten = false;
    CColorFactors m_brighten;
    bool m_bBrighten = false;
};
CColorStages ComputeColorStages(uint32_t flags, const CImageBase& image, int32_t phase,
                                 bool wholeImageEffects = true);
