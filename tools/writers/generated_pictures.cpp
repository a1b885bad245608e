/*
 * Builds palettes and pictures by arithmetic alone, so equal arguments give equal bytes. The
 * palette and gradient builders share one hue conversion, while the number and circle routines
 * draw into a buffer the caller owns and clip to its width and height. The schedule builders
 * return raw index rows; the pick markers instead go through WriteCellAnimation and come back
 * encoded.
 */
#include "writers/generated_pictures.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "writers/image_writers.h"

namespace {

// Hue (degrees), value 0..1 -> red, green, blue bytes at full saturation.
void Hue(double degrees, double value, uint8_t& r, uint8_t& g, uint8_t& b) {
    const double h = std::fmod(degrees, 360.0) / 60.0;
    // x is the channel that rises or falls within a 60-degree sector while another stays at 1. At
    // 90 degrees h is 1.5 and x 0.5, so value 1 gives red 128, green 255, blue 0.
    const double x = 1.0 - std::fabs(std::fmod(h, 2.0) - 1.0);
    double rr = 0, gg = 0, bb = 0;
    switch (int(h)) {
    case 0: rr = 1, gg = x; break;
    case 1: rr = x, gg = 1; break;
    case 2: gg = 1, bb = x; break;
    case 3: gg = x, bb = 1; break;
    case 4: rr = x, bb = 1; break;
    default: rr = 1, bb = x; break;
    }
    r = uint8_t(std::lround(rr * value * 255));
    g = uint8_t(std::lround(gg * value * 255));
    b = uint8_t(std::lround(bb * value * 255));
}

// Rows of the 3 x 5 digits, three bits a row, the leftmost the highest.
constexpr uint8_t kDigits[10][5] = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7},
};

}  // namespace

std::vector<uint8_t> MakeRampPalette() {
    std::vector<uint8_t> p(256 * 4, 0);
    p[1] = 255;  // entry 0: blue 0, green 255, red 0
    // Entry 1 stays zero and so black. Entry 2 has hue 14 and value 0.25; entry 255 has hue 345
    // (1785 less four turns) and value 1.
    for (int i = 2; i < 256; ++i) {
        uint8_t r, g, b;
        Hue(i * 7.0, 0.25 + 0.75 * (i - 2) / 253.0, r, g, b);
        p[size_t(i) * 4] = b;
        p[size_t(i) * 4 + 1] = g;
        p[size_t(i) * 4 + 2] = r;
    }
    return p;
}

std::vector<uint8_t> MakeHueGradients(int width, int rows) {
    std::vector<uint8_t> out(size_t(width) * size_t(rows) * 3);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t r, g, b;
            // Dividing by rows keeps the last row short of 360 degrees, which would repeat the
            // first row's red.
            Hue(360.0 * y / std::max(rows, 1), 0.15 + 0.85 * x / std::max(width - 1, 1), r, g, b);
            uint8_t* p = out.data() + (size_t(y) * width + x) * 3;
            p[0] = b;
            p[1] = g;
            p[2] = r;
        }
    return out;
}

void DrawNumber(std::span<uint8_t> pixels, int width, int height, int x, int y, int number, uint8_t index, int scale) {
    const std::string text = std::to_string(number);
    for (size_t k = 0; k < text.size(); ++k) {
        const uint8_t* glyph = kDigits[text[k] - '0'];
        for (int row = 0; row < 5 * scale; ++row)
            for (int column = 0; column < 3 * scale; ++column) {
                // Dividing by scale maps a pixel back to its font cell: at scale 2, columns 2 and
                // 3 both test the middle bit.
                if (!(glyph[row / scale] & (4 >> (column / scale)))) continue;
                const int px = x + int(k) * 4 * scale + column, py = y + row;
                if (px >= 0 && py >= 0 && px < width && py < height) pixels[size_t(py) * width + px] = index;
            }
    }
}

void FillCircle(std::span<uint8_t> pixels, int width, int height, int cx, int cy, int radius, uint8_t index) {
    for (int y = std::max(0, cy - radius); y < std::min(height, cy + radius + 1); ++y)
        for (int x = std::max(0, cx - radius); x < std::min(width, cx + radius + 1); ++x)
            if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius) pixels[size_t(y) * width + x] = index;
}

std::vector<uint8_t> MakeCombatRoundSchedule(int attacks, int width) {
    constexpr int kVariants = 11;
    std::vector<uint8_t> pixels(size_t(width) * kVariants, 0);
    if (attacks <= 0 || width <= 0) return pixels;
    // For 3 attacks in 10 ticks, variant 0 marks ticks 0, 3 and 6 and variant 1 marks 1, 4 and 7.
    for (int variant = 0; variant < kVariants; ++variant)
        for (int k = 0; k < attacks; ++k) pixels[size_t(variant * width + (variant + k * width / attacks) % width)] = 1;
    return pixels;
}

std::vector<uint8_t> MakeAttackRoundSchedule(int attacks, int width) {
    constexpr int kVariants = 11;
    constexpr uint8_t kSteps[] = {6, 7, 9, 8};
    std::vector<uint8_t> pixels(size_t(width) * kVariants, 0);
    if (attacks <= 0 || width <= 0) return pixels;
    const int share = width / attacks;
    // An attack fills five ticks, so a smaller share leaves the schedule blank.
    if (share < 5) return pixels;
    for (int variant = 0; variant < kVariants; ++variant)
        for (int k = 0; k < attacks; ++k) {
            // Variant 10 shifts by the full share - 5, ending on the share's last tick: with 4
            // attacks in 100 ticks, attack 0 runs from tick 20 to 24.
            const int start = k * share + variant * (share - 5) / 10;
            uint8_t* row = &pixels[size_t(variant * width)];
            row[start] = uint8_t(10 + k);
            for (int s = 0; s < 4; ++s) row[start + 1 + s] = kSteps[s];
        }
    return pixels;
}

uint32_t PickMarkerColour(int sequence) {
    constexpr uint32_t kColours[6] = {0x008000, 0x2000FF, 0x40FFFF, 0x00FA00, 0xFFFFFF, 0x00A0FF};
    return kColours[std::clamp(sequence, 0, 5)];
}

std::vector<uint8_t> MakePickMarkerCell(int rx, int ry) {
    CCellAnimationSource s;
    s.m_palette.assign(1024, 0);
    // Entry 0, the compressed colour, stays transparent.
    for (int k = 0; k < 6; ++k) {
        const uint32_t c = PickMarkerColour(k);
        uint8_t* e = &s.m_palette[size_t(k + 1) * 4];
        e[0] = uint8_t(c >> 16), e[1] = uint8_t(c >> 8), e[2] = uint8_t(c);
    }
    const int w = std::max(1, 2 * rx), h = std::max(1, 2 * ry);
    for (int k = 0; k < 6; ++k) {
        CCellFrameSource f;
        f.m_nWidth = uint16_t(w);
        f.m_nHeight = uint16_t(h);
        f.m_pixels.assign(size_t(w) * size_t(h), 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Adding 0.5 measures from pixel centres, which keeps the ring symmetric. With
                // both radii 2, the corners (d 1.125) and the middle four (0.125) stay 0, and the
                // other eight (0.625) are set.
                const double dx = (x + 0.5 - rx) / rx, dy = (y + 0.5 - ry) / ry;
                const double d = dx * dx + dy * dy;
                if (d <= 1.0 && d >= 0.55) f.m_pixels[size_t(y * w + x)] = uint8_t(k + 1);
            }
        s.m_frames.push_back(f);
        s.m_cycles.push_back({uint16_t(k)});
    }
    return WriteCellAnimation(s);
}
