/*
 * Turns an image's tint, lighten and brighten settings into per-channel integer factors, each
 * stage with its own shift. ComputeColorStages first takes what the draw flags ask for, then folds
 * the effects in entry 0 of the effect tables into the same factors. The setters write only the
 * colours, periods and glow mask, and nothing is cached, so a change shows in the next
 * computation. The three factor getters each run the full computation at the image's own phase and
 * hand out one stage.
 */
#include "media/image/image_base.h"

#include <cstdint>

#include "media/image/draw_flags.h"

uint32_t g_resolvedPalette[kPaletteSize] = {};
CImageDisplay g_imageDisplay;

int TrianglePulse(int32_t phase, int period) {
    if (period <= 0) return 0;
    // The unsigned conversion keeps the remainder from going negative for a negative phase. With
    // period 3, phases 0 to 6 give 0, 1, 2, 3, 2, 1, 0.
    const uint16_t v = uint16_t(uint32_t(phase) % uint32_t(2 * period));
    return v <= period ? v : 2 * period - v;
}

CColorStages ComputeColorStages(uint32_t flags, const CImageBase& image, int32_t phase, bool wholeImageEffects) {
    CColorStages s;
    const uint32_t imageTint = image.m_nTint, globalTint = g_imageDisplay.m_nGlobalTint;
    for (int c = 0; c < 3; ++c) {
        if ((flags & kDrawTint) && (flags & kDrawGlobalTint))
            s.m_tint.m_nFactors[c] = int64_t(ColorChannel(imageTint, c)) * ColorChannel(globalTint, c);
        else if (flags & kDrawTint) s.m_tint.m_nFactors[c] = ColorChannel(imageTint, c);
        else if (flags & kDrawGlobalTint) s.m_tint.m_nFactors[c] = ColorChannel(globalTint, c);
    }
    // Two 8-bit channels multiplied reach at most 255 * 255 = 65025, so the shift doubles to 16
    // and the "no tint" value grows with it. The glow below needs m_nTintFull on the same scale as
    // the factors.
    if ((flags & kDrawTint) && (flags & kDrawGlobalTint)) {
        s.m_tint.m_nShift = 16;
        s.m_nTintFull = 65025;
        s.m_bTint = true;
    } else if (flags & (kDrawTint | kDrawGlobalTint)) {
        s.m_tint.m_nShift = 8;
        s.m_nTintFull = 255;
        s.m_bTint = true;
    }

    if (flags & kDrawLighten) {
        // Factors are stored inverted: a lighten channel of 0 gives 255, and 255 gives 0.
        for (int c = 0; c < 3; ++c) s.m_lighten.m_nFactors[c] = 255 - ColorChannel(image.m_nLightenColor, c);
        s.m_lighten.m_nShift = 8;
        s.m_bLighten = true;
    }

    // Brighten factors are set even without the flag, because 8 eighths is the neutral amount that
    // a brighten effect adds to. With the flag, the default brightness of 8 gives 16 eighths,
    // twice the colour.
    s.m_brighten.m_nShift = 3;
    for (int c = 0; c < 3; ++c)
        s.m_brighten.m_nFactors[c] = (flags & kDrawBrighten) ? ColorChannel(image.m_nBrightness, c) + 8 : 8;
    s.m_bBrighten = (flags & kDrawBrighten) != 0;
    if (!wholeImageEffects) return s;

    // A pulsing multiply runs from 255 (no change) at weight 0 to the effect's channel at the
    // peak: channel 55 with period 4 and weight 2 gives 255 - 200 * 2 / 4 = 155. Without a tint
    // flag the factors start at 1 with shift 0, so the effect alone sets the scale.
    if (const uint32_t* multiply = image.m_pMultiplyEffects[0].get()) {
        const int p = image.m_multiplyPeriods[0];
        const int w = p <= 1 ? 0 : TrianglePulse(phase, p);
        for (int c = 0; c < 3; ++c)
            s.m_tint.m_nFactors[c] *=
                p <= 1 ? ColorChannel(*multiply, c) : 255 - (255 - ColorChannel(*multiply, c)) * w / p;
        s.m_tint.m_nShift += 8;
        s.m_nTintFull *= 255;
        s.m_bTint = true;
    }
    int wl = 0, wb = 0;
    if (const uint32_t* lighten = image.m_pLightenEffects[0].get()) {
        const int p = image.m_lightenPeriods[0];
        // For a steady effect the weight is the period itself: 0 leaves the glow below out, while
        // 1 counts as a permanent peak.
        wl = p <= 1 ? p : TrianglePulse(phase, p);
        for (int c = 0; c < 3; ++c)
            s.m_lighten.m_nFactors[c] *=
                p <= 1 ? 255 - ColorChannel(*lighten, c) : 255 - ((wl * ColorChannel(*lighten, c) / p) & 0xFF);
        s.m_lighten.m_nShift += 8;
        s.m_bLighten = true;
    }
    if (const uint32_t* brighten = image.m_pBrightenEffects[0].get()) {
        const int p = image.m_brightenPeriods[0];
        wb = p <= 1 ? p : TrianglePulse(phase, p);
        // The effect adds eighths to the base: a channel of 4 at full weight turns 8 into 12, one
        // and a half times the colour.
        for (int c = 0; c < 3; ++c)
            s.m_brighten.m_nFactors[c] += p <= 1 ? ColorChannel(*brighten, c) : wb * ColorChannel(*brighten, c) / p;
        s.m_bBrighten = true;
    }
    // Glow: the tint fades toward none while the lighten or brighten effect peaks.
    if ((image.m_nGlowMask & 1) && (wl || wb)) {
        // The larger weight wins and is divided by its own period, lighten winning a tie. A factor
        // of 100 with full value 255, weight 2 and period 4 becomes 100 + 2 * 155 / 4 = 177; at
        // the peak it reaches the full value.
        const int w = wb > wl ? wb : wl;
        const int p = wb > wl ? image.m_brightenPeriods[0] : image.m_lightenPeriods[0];
        if (p > 0)
            for (int64_t& t : s.m_tint.m_nFactors) t = t + w * (s.m_nTintFull - t) / p;
    }
    return s;
}

CImageBase::CImageBase() = default;
CImageBase::~CImageBase() = default;

std::unique_ptr<uint32_t>* CImageBase::Table(int kind) {
    switch (kind) {
    case kColorEffectMultiply: return m_pMultiplyEffects;
    case kColorEffectLighten:
    case kColorEffectLightenToo: return m_pLightenEffects;
    case kColorEffectBrighten: return m_pBrightenEffects;
    default: return nullptr;
    }
}

// Must accept the same kinds as Table, since SetRangeColorEffect checks only that one for null
// before it writes through this result.
uint8_t* CImageBase::Periods(int kind) {
    switch (kind) {
    case kColorEffectMultiply: return m_multiplyPeriods;
    case kColorEffectLighten:
    case kColorEffectLightenToo: return m_lightenPeriods;
    case kColorEffectBrighten: return m_brightenPeriods;
    default: return nullptr;
    }
}

void CImageBase::SetColorEffect(int kind, uint32_t color, uint8_t period) { SetRangeColorEffect(kind, 0, color, period); }

void CImageBase::SetRangeColorEffect(int kind, int range, uint32_t color, uint8_t period) {
    std::unique_ptr<uint32_t>* table = Table(kind);
    if (!table || range < 0 || range >= kRangeCount) return;
    // The pointer being set is what switches an effect on, so a colour of 0 still counts as an
    // effect.
    if (!table[range]) table[range] = std::make_unique<uint32_t>();
    *table[range] = color;
    Periods(kind)[range] = period;
}

void CImageBase::ClearRangeColorEffects(int range) {
    if (range < 0 || range >= kRangeCount) return;
    m_pMultiplyEffects[range].reset();
    m_pLightenEffects[range].reset();
    m_pBrightenEffects[range].reset();
}

// The glow mask stays as it is; its bit 0 does nothing while there is no lighten or brighten
// effect to give a weight.
void CImageBase::ClearColorEffects() {
    ClearRangeColorEffects(0);
    m_multiplyPeriods[0] = m_lightenPeriods[0] = m_brightenPeriods[0] = 0;
}

void CImageBase::MarkRangeEffect(int range) {
    if (range >= 0 && range < 8) m_nGlowMask = uint8_t(m_nGlowMask | (1 << range));
}

void CImageBase::UnmarkRangeEffect(int range) {
    if (range >= 0 && range < 8) m_nGlowMask = uint8_t(m_nGlowMask & ~(1 << range));
}

// The sum is made unsigned, so it wraps instead of overflowing.
int32_t CImageBase::GetEffectPhase() const {
    // The image's identity keeps pictures that share effects from pulsing in step.
    return int32_t(uint32_t(reinterpret_cast<uintptr_t>(this)) + uint32_t(g_imageDisplay.m_nFrameCounter));
}

// As in the other two getters, out is written even when the result is false. It then holds neutral
// factors: 1 with shift 0 for tint and lighten, 8 with shift 3 for brighten.
bool CImageBase::GetTintFactors(uint32_t flags, CColorFactors& out) const {
    const CColorStages s = ComputeColorStages(flags, *this, GetEffectPhase());
    out = s.m_tint;
    return s.m_bTint;
}

bool CImageBase::GetLightenFactors(uint32_t flags, CColorFactors& out) const {
    const CColorStages s = ComputeColorStages(flags, *this, GetEffectPhase());
    out = s.m_lighten;
    return s.m_bLighten;
}

bool CImageBase::GetBrightenFactors(uint32_t flags, CColorFactors& out) const {
    const CColorStages s = ComputeColorStages(flags, *this, GetEffectPhase());
    out = s.m_brighten;
    return s.m_bBrighten;
}
