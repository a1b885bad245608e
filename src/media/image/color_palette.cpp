/*
 * Holds a colour table and turns it into 256 display-ready colours for one draw. Resolve picks a
 * path by kind: borrowed tables get the same treatment for their entries after the first, while
 * range tables get separate effects for each of the seven ranges and then their pair mixes. Range
 * edits clear m_bMixesValid, which tells ResolveEntries that the stored mixes can't be reused.
 * Source entries are not changed by resolving, so effects don't pile up from frame to frame.
 */
#include "media/image/color_palette.h"

#include <algorithm>
#include <cstring>

#include "core/types/random.h"
#include "media/image/draw_flags.h"
#include "media/image/image_base.h"
#include "media/image/resource_bitmap.h"

namespace {

constexpr uint8_t kKeyEntry[kPaletteEntrySize] = {0, 255, 0, 0};  // blue, green, red, alpha

// All four bytes must match, so pure green with a non-zero alpha byte is not the key.
bool IsKeyEntry(const uint8_t* entry) { return std::memcmp(entry, kKeyEntry, kPaletteEntrySize) == 0; }

// Takes 64 bits so that a large colour product can be clamped before it is narrowed to int.
int Clamp255(int64_t v) { return int(std::clamp<int64_t>(v, 0, 255)); }

// The sum is divided by 4, not 3, so the looks also darken: (200, 200, 200) turns to grey 150, and
// sepia alone gives red 171, green 150, blue 118. With both flags, sepia works on the grey result.
void ApplyLooks(uint32_t flags, int& red, int& green, int& blue) {
    if (flags & kDrawGreyscale) red = green = blue = (red + green + blue) >> 2;
    if (flags & kDrawSepia) {
        const int t = (red + green + blue) >> 2;
        red = std::min(255, t + 21);
        green = std::min(255, t);
        blue = t - std::min(t, 32);
    }
}

}  // namespace

int ColorChannel(uint32_t color, int c) { return int((color >> (8 * c)) & 0xFF); }

CColorPalette::CColorPalette(int16_t kind) { SetKind(kind); }

CColorPalette::~CColorPalette() { FreeOwnedTable(); }

// The kind is tested as well as m_bOwned because SetKind sets that flag for the borrowed kind too.
void CColorPalette::FreeOwnedTable() {
    if (m_nKind == kPaletteRanges && m_bOwned && m_pColors) delete[] m_pColors;
    m_pColors = nullptr;
}

// The old table is released before m_nKind changes, since FreeOwnedTable decides by the old kind.
// Entry 0 must hold the key because the rest of the new table is zeroed.
void CColorPalette::SetKind(int16_t kind) {
    if (kind == kPaletteRanges) {
        // Only a table of our own is freed: a borrowed one belongs to a resource or another palette.
        FreeOwnedTable();
        m_pColors = new uint8_t[kPaletteSize * kPaletteEntrySize]();
        std::memcpy(m_pColors, kKeyEntry, kPaletteEntrySize);
        m_nCount = kPaletteSize;
    } else if (kind == kPaletteBorrowed) {
        m_pColors = nullptr;
        m_nCount = -1;
    }
    m_nKind = kind;
    m_bMixesValid = 0;
    m_bOwned = 1;
}

void CColorPalette::SetTable(uint8_t* table, int count, int16_t kind) {
    m_pColors = table;
    m_nCount = count;
    m_nKind = kind;
    m_bOwned = 0;
}

// The table is not copied, so it must outlive this palette's use of it.
void CColorPalette::Share(const CColorPalette& other) {
    m_pColors = other.m_pColors;
    m_nCount = other.m_nCount;
    m_nKind = other.m_nKind;
    std::memcpy(m_rangeValues, other.m_rangeValues, sizeof m_rangeValues);
    m_bOwned = 0;
}

uint32_t CColorPalette::SetEntry(uint16_t index, uint32_t color) {
    // A dropped table has count -1, which makes this test refuse every index.
    if (!m_pColors || index >= std::min(m_nCount, kPaletteSize)) return 0;
    uint8_t* e = m_pColors + index * kPaletteEntrySize;
    const uint32_t previous = PaletteEntryWord(e);
    e[0] = uint8_t(color >> 16);
    e[1] = uint8_t(color >> 8);
    e[2] = uint8_t(color);
    return previous;
}

// Range 2 fills entries 28 to 39. A pixel that can't be read leaves its entry as it was.
void CColorPalette::SetRange(int range, int row, CResourceBitmap& gradient) {
    if (range < 0 || range >= kRangeCount || !m_pColors || m_nCount < kFixedMixStart) return;
    m_rangeValues[range] = uint8_t(row);
    gradient.Demand();
    for (int i = 0; i < kFixedRangeSize; ++i) {
        uint32_t color = 0;
        if (!gradient.GetPixel(i, row, color)) continue;
        uint8_t* e = m_pColors + (kFixedRangeStart + kFixedRangeSize * range + i) * kPaletteEntrySize;
        e[0] = uint8_t(color);
        e[1] = uint8_t(color >> 8);
        e[2] = uint8_t(color >> 16);
    }
    m_bMixesValid = 0;
}

// Pairs are written in the order (0,1), (0,2) up to (5,6), eight entries each: (0,1) takes 88 to
// 95 and (5,6) ends at 255. The offset of 2 skips the two outer colours at each end of a range of
// twelve.
void CColorPalette::ComputeRangeMixes() {
    if (!m_pColors || m_nCount < kPaletteSize) return;
    uint8_t* mix = m_pColors + kFixedMixStart * kPaletteEntrySize;
    for (int a = 0; a < kRangeCount; ++a)
        for (int b = a + 1; b < kRangeCount; ++b)
            for (int k = 0; k < kFixedMixSize; ++k, mix += kPaletteEntrySize) {
                const uint8_t* ea = Entry(kFixedRangeStart + kFixedRangeSize * a + 2 + k);
                const uint8_t* eb = Entry(kFixedRangeStart + kFixedRangeSize * b + 2 + k);
                for (int c = 0; c < 3; ++c) mix[c] = uint8_t((ea[c] + eb[c]) >> 1);
            }
    m_bMixesValid = 1;
}

int32_t CColorPalette::UpdatePhase() {
    // Zero stands for "not drawn yet". The draw lies between 0 and 32766, and a drawn 0 is simply
    // drawn again on the next call.
    if (m_nPhaseStart == 0) m_nPhaseStart = int32_t((int64_t(EngineRand() & 0x7FFF) * 0x7FFF) >> 15);
    m_nPhase = m_nPhaseStart + g_imageDisplay.m_nFrameCounter;
    return m_nPhase;
}

void CColorPalette::Resolve(uint32_t* output, uint32_t flags, const CImageBase& image, int alpha) {
    if (m_nKind == kPaletteBorrowed) ResolveKind0(output, flags, image, alpha);
    else if (m_nKind == kPaletteRanges) ResolveKind1(output, flags, image, alpha);
}

void CColorPalette::ResolveKind0(uint32_t* output, uint32_t flags, const CImageBase& image, int alpha) {
    const CImageDisplay& d = g_imageDisplay;
    const int32_t phase = UpdatePhase();
    const int n = std::min(m_nCount, kPaletteSize);
    if (!m_pColors || n <= 0) return;
    alpha = std::clamp(alpha, 0, 255);
    const uint32_t alphaBits = (flags & kDrawCallerAlpha) ? uint32_t(alpha) << 24 : 0xFF000000u;

    // Entry 0 normally skips the looks and colour stages so that the key keeps its exact colour.
    // Tile palettes skip them only if entry 0 really is the key, and bitmap palettes treat it like
    // the other entries.
    int passThrough = 1;
    if (flags & kDrawTilePalette) passThrough = IsKeyEntry(Entry(0)) ? 1 : 0;
    if (flags & kDrawBitmapPalette) passThrough = 0;
    passThrough = std::min(passThrough, n);
    for (int i = 0; i < passThrough; ++i) {
        const uint8_t* e = Entry(i);
        output[i] = d.Pack(e[2], e[1], e[0]) | 0xFF000000u;
    }

    const CColorStages s = ComputeColorStages(flags, image, phase);
    for (int i = passThrough; i < n; ++i) {
        const uint8_t* e = Entry(i);
        int ch[3] = {e[2], e[1], e[0]};  // red, green, blue
        ApplyLooks(flags, ch[0], ch[1], ch[2]);
        for (int c = 0; c < 3; ++c) {
            // Each stage works on the previous one's result, so their order affects the colour.
            // The brighten factor counts in eighths: 8 changes nothing, and 12 turns 100 into 150.
            int64_t v = ch[c];
            if (s.m_bTint) v = (v * s.m_tint.m_nFactors[c]) >> s.m_tint.m_nShift;
            if (s.m_bLighten) v = 255 - (((255 - Clamp255(v)) * s.m_lighten.m_nFactors[c]) >> s.m_lighten.m_nShift);
            if (s.m_bBrighten) v = std::min<int64_t>(255, (Clamp255(v) * s.m_brighten.m_nFactors[c]) >> 3);
            ch[c] = Clamp255(v);
        }
        // A partial alpha such as 128 in the table wins over the caller's. Both 0 and 255 mean
        // "none given" and take alphaBits.
        const uint8_t a = e[3];
        output[i] = d.Pack(uint32_t(ch[0]), uint32_t(ch[1]), uint32_t(ch[2])) |
                    ((a != 0 && a != 255) ? uint32_t(a) << 24 : alphaBits);
    }

    if ((flags & kDrawTransparentKey) && IsKeyEntry(Entry(0))) output[0] &= 0x00FFFFFFu;
    if ((flags & kDrawHalfShadow) && n > kShadowIndex) {
        const uint32_t shadowAlpha = (flags & kDrawCallerAlpha) ? uint32_t(128 * alpha / 255) : 127u;
        output[kShadowIndex] = (output[kShadowIndex] & 0x00FFFFFFu) | (shadowAlpha << 24);
    }
}

// The shadow entry is made half transparent whatever the flags say: alpha 255 gives 128 and alpha
// 100 gives 50.
void CColorPalette::ResolveKind1(uint32_t* output, uint32_t flags, const CImageBase& image, int alpha) {
    if (!m_pColors || m_nCount < kPaletteSize) return;
    alpha = std::clamp(alpha, 0, 255);
    const uint32_t alphaBits = (flags & kDrawCallerAlpha) ? uint32_t(alpha) << 24 : 0xFF000000u;
    ResolveEntries(output, flags, image, alphaBits);
    output[kShadowIndex] = (output[kShadowIndex] & 0x00FFFFFFu) | (uint32_t(128 * alpha / 255) << 24);
}

void CColorPalette::ResolveEntries(uint32_t* output, uint32_t flags, const CImageBase& image, uint32_t alphaBits) {
    if (!m_pColors || m_nCount < kPaletteSize) return;
    const CImageDisplay& d = g_imageDisplay;
    // Adjusted colours go into a scratch table, freed on return, so mixes can be made from them
    // without touching the source.
    CColorPalette work(kPaletteRanges);
    const int32_t phase = UpdatePhase();
    const CColorStages s = ComputeColorStages(flags, image, phase, false);

    auto pack = [&](const uint8_t* e) { return d.Pack(e[2], e[1], e[0]) | alphaBits; };
    if (flags & kDrawTransparentKey) output[0] &= 0x00FFFFFFu;
    else output[0] = pack(Entry(0));
    // The shadow is written black whatever the table holds; ResolveKind1 then replaces its alpha.
    output[1] = d.Pack(0, 0, 0) | alphaBits;
    output[2] = pack(Entry(2));
    output[3] = pack(Entry(3));

    for (int r = 0; r < kRangeCount; ++r) {
        // Offsets of 1, 2, 4 up to 64 keep the ranges from pulsing in step.
        const int32_t rangePhase = phase + (1 << r);
        const uint32_t* multiply = image.m_pMultiplyEffects[r].get();
        const uint32_t* lighten = image.m_pLightenEffects[r].get();
        const uint32_t* brighten = image.m_pBrightenEffects[r].get();
        int64_t mul[3] = {}, lf[3] = {}, bf[3] = {};
        int wl = 0, wb = 0;
        // A period of 0 or 1 means a steady effect, which also avoids dividing by zero. For a
        // pulse with colour byte 155, period 10 and weight 5, the factor is 255 - 100 * 5 / 10 =
        // 205.
        if (multiply) {
            const int p = image.m_multiplyPeriods[r];
            const int w = p <= 1 ? 0 : TrianglePulse(rangePhase, p);
            for (int c = 0; c < 3; ++c)
                mul[c] = p <= 1 ? ColorChannel(*multiply, c) : 255 - (255 - ColorChannel(*multiply, c)) * w / p;
        }
        if (lighten) {
            const int p = image.m_lightenPeriods[r];
            wl = p <= 1 ? p : TrianglePulse(rangePhase, p);
            for (int c = 0; c < 3; ++c)
                lf[c] = p <= 1 ? 255 - ColorChannel(*lighten, c) : 255 - (wl * ColorChannel(*lighten, c) / p);
        }
        if (brighten) {
            const int p = image.m_brightenPeriods[r];
            wb = p <= 1 ? p : TrianglePulse(rangePhase, p);
            // A steady brighten factor is the colour byte itself; a pulsing one adds the 8 of "no change".
            for (int c = 0; c < 3; ++c)
                bf[c] = p <= 1 ? ColorChannel(*brighten, c) : wb * ColorChannel(*brighten, c) / p + 8;
        }
        int64_t tint[3] = {s.m_tint.m_nFactors[0], s.m_tint.m_nFactors[1], s.m_tint.m_nFactors[2]};
        // A glowing range moves its tint towards the neutral m_nTintFull by the stronger of the
        // two weights, so at full weight the tint has no effect.
        if ((image.m_nGlowMask & (1 << r)) && (wl || wb)) {
            const int w = wl >= wb ? wl : wb;
            const int p = wl >= wb ? image.m_lightenPeriods[r] : image.m_brightenPeriods[r];
            if (p > 0)
                for (int64_t& t : tint) t = t + w * (s.m_nTintFull - t) / p;
        }
        for (int i = 0; i < kFixedRangeSize; ++i) {
            const int index = kFixedRangeStart + kFixedRangeSize * r + i;
            const uint8_t* e = Entry(index);
            int ch[3] = {e[2], e[1], e[0]};
            ApplyLooks(flags, ch[0], ch[1], ch[2]);
            for (int c = 0; c < 3; ++c) {
                // The range's own effects come first, then the image's tint, then its lighten and
                // brighten. A multiply factor of 128 halves 200 to 100.
                int64_t v = ch[c];
                if (multiply) v = (v * mul[c]) >> 8;
                if (lighten) v = 255 - (((255 - Clamp255(v)) * lf[c]) >> 8);
                if (brighten) v = std::min<int64_t>(255, (Clamp255(v) * bf[c]) >> 3);
                v = (Clamp255(v) * tint[c]) >> s.m_tint.m_nShift;
                if (flags & kDrawLighten)
                    v = 255 - (((255 - Clamp255(v)) * s.m_lighten.m_nFactors[c]) >> s.m_lighten.m_nShift);
                if (flags & kDrawBrighten) v = std::min<int64_t>(255, (Clamp255(v) * s.m_brighten.m_nFactors[c]) >> 3);
                ch[c] = Clamp255(v);
            }
            uint8_t* out = work.m_pColors + index * kPaletteEntrySize;
            out[0] = uint8_t(ch[2]);
            out[1] = uint8_t(ch[1]);
            out[2] = uint8_t(ch[0]);
        }
    }

    // Color stages alter the ranges, so the mixes are averaged again from the adjusted colours;
    // otherwise the stored ones are copied.
    if ((flags & kDrawColorStages) || !m_bMixesValid) work.ComputeRangeMixes();
    else
        std::memcpy(work.m_pColors + kFixedMixStart * kPaletteEntrySize, m_pColors + kFixedMixStart * kPaletteEntrySize,
                    size_t(kPaletteSize - kFixedMixStart) * kPaletteEntrySize);

    const uint32_t key = d.Pack(0, 255, 0);
    for (int i = kFixedRangeStart; i < std::min(m_nCount, kPaletteSize); ++i) {
        uint32_t v = pack(work.Entry(i));
        if (v == key) v = d.Pack(0, 254, 0);  // never taken for the transparent key
        output[i] = v;
    }
}
