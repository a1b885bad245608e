// make_sample_pictures FOLDER: the sample installation's generated pictures, written into FOLDER:
// the colour-range gradients MPALETTE.bmp (12 colours a row) and MPAL256.bmp (256 a row),
// NUMBERS.bam, a cell animation whose frames show their own numbers, the mouse cursors
// (CURSORS.bam, CURS2X.bam at twice the size, the scroll arrows CURSARW.bam, the state icons
// CURSICON.bam, NOICON.bam for an icon that is missing), the weight box digits NUMBER.bam,
// NUMBER2.bam and NUMBER3.bam with their ground CONTBACK.bam, the menus' frame pages BOX*.pvrz, the
// combat-round schedules RNDBASE1.bmp to RNDBASE5.bmp, the ground glows GRNDGLOW.bam, the default
// projectile SPMAGMIS.bam (a bolt in sixteen directions), the travelling visual VMGLIMMR.bam (a
// glimmer in three phases), the start menu's background SMPLBACK.png, the menus' button cells
// SMPLBTN.bam (240 x 40), SMPLBTNM.bam (160 x 36), SMPLBTNS.bam (100 x 36), SMPLBTNA.bam
// (140 x 36), SMPLBTNP.bam (180 x 36), SMPLBTNT.bam (36 x 32), the inventory's slot SMPLSLOT.bam (48 x 48) and SMPLBTNW.bam (680 x 32, a conversation's reply), the colour swatch COLGRAD.bam, the health bar's
// frame WMCHRH.bam and fill FILLBAR.bam, the character's paper doll 1IVP.png, the
// gradient pairs pal12/pal12c and pal13/pal13c, and the portraits of character generation in their two
// sizes (SMPLDWN, SMPLEMB and SMPLFRN, each M and L); the party bar's SAMPLEKS and SAMPLEKL (the
// keeper), noportls.bmp for a character without a portrait, the state icons STATES.bam, the locator arrow LOCARROW.bam, the engine-mode-3 animated portraits
// SMPLDWNL.bam, SMPLEMBL.bam, SMPLFRNL.bam and SAMPLEKL.bam and the empty-slot images STON*.bam.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ui/menu_frames.h"
#include "writers/generated_pictures.h"
#include "writers/image_writers.h"
#include "writers/sample_visual_effects.h"

namespace {

bool Put(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::fprintf(stderr, "make_sample_pictures: cannot write %s\n", path.c_str());
        return false;
    }
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

std::vector<uint8_t> Gradients(int width, int rows) {
    CBitmapSource s;
    s.m_nBits = 24;
    s.m_nWidth = uint32_t(width);
    s.m_nHeight = uint32_t(rows);
    s.m_pixels = MakeHueGradients(width, rows);
    return WriteBitmap(s);
}

// The colour ranges of every colour index a character can be given (the appearance colours' lists
// reach index 199): rows 0 to 63 the pure hues, then four bands of 48 rows, each going round the
// hues in steps of 7.5 degrees at a saturation of its own, each row from dark to light like the
// hues.
std::vector<uint8_t> ColourGradients() {
    constexpr int kWidth = 12, kHueRows = 64, kRows = 256;
    CBitmapSource s;
    s.m_nBits = 24;
    s.m_nWidth = kWidth;
    s.m_nHeight = kRows;
    s.m_pixels = MakeHueGradients(kWidth, kHueRows);
    constexpr double kSaturation[4] = {0.35, 0.6, 0.85, 0.15};
    for (int row = kHueRows; row < kRows; ++row) {
        const int k = row - kHueRows;
        const double hue = (k % 48) * 7.5 / 60.0, saturation = kSaturation[(k / 48) % 4];
        for (int x = 0; x < kWidth; ++x) {
            const double value = 0.15 + 0.85 * x / (kWidth - 1);
            const double c = value * saturation, m = value - c;
            const double t = c * (1.0 - std::fabs(std::fmod(hue, 2.0) - 1.0));
            double r = 0, g = 0, b = 0;
            switch (int(hue)) {
            case 0: r = c, g = t; break;
            case 1: r = t, g = c; break;
            case 2: g = c, b = t; break;
            case 3: g = t, b = c; break;
            case 4: r = t, b = c; break;
            default: r = c, b = t; break;
            }
            for (const double channel : {b, g, r}) s.m_pixels.push_back(uint8_t(std::lround((channel + m) * 255)));
        }
    }
    return WriteBitmap(s);
}

// Ten frames of 24 x 16 showing 0 to 9 on a disc, centred; cycle 0 counts up, cycle 1 down.
std::vector<uint8_t> Numbers() {
    CCellAnimationSource s;
    s.m_palette = MakeRampPalette();
    for (int n = 0; n < 10; ++n) {
        CCellFrameSource f;
        f.m_nWidth = 24;
        f.m_nHeight = 16;
        f.m_nCenterX = 12;
        f.m_nCenterY = 8;
        f.m_pixels.assign(24 * 16, 0);
        FillCircle(f.m_pixels, 24, 16, 12, 8, 7, uint8_t(20 + 23 * n));
        DrawNumber(f.m_pixels, 24, 16, 9, 3, n, 255, 2);
        s.m_frames.push_back(f);
    }
    s.m_cycles.resize(2);
    for (uint16_t n = 0; n < 10; ++n) {
        s.m_cycles[0].push_back(n);
        s.m_cycles[1].push_back(uint16_t(9 - n));
    }
    return WriteCellAnimation(s);
}

// The schedule of n attacks a round: one column for each tick of the sample's round (51 ticks in
// engine mode 3, the last one included), one row for each of the 11 variants.
std::vector<uint8_t> CombatRoundSchedule(int attacks) {
    constexpr int kTicks = 52;
    CBitmapSource s;
    s.m_nBits = 8;
    s.m_nWidth = kTicks;
    s.m_nHeight = 11;
    s.m_palette = MakeRampPalette();
    s.m_pixels = MakeAttackRoundSchedule(attacks, kTicks);
    return WriteBitmap(s);
}

// The ground glows: sequence k an ellipse twice as wide as high for the glow size 3 + 5k, a grey
// ramp bright at the centre and dark at the rim (they are drawn with brightening, so black adds
// nothing), anchored at the centre.
std::vector<uint8_t> GroundGlow() {
    CCellAnimationSource s;
    s.m_palette.assign(1024, 0);
    s.m_palette[1] = 255;  // entry 0, the key, green
    for (int i = 1; i < 256; ++i)
        for (int c = 0; c < 3; ++c) s.m_palette[size_t(i) * 4 + size_t(c)] = uint8_t(i);
    for (int k = 0; k < 8; ++k) {
        const int rx = 4 + 5 * k, ry = 2 + (5 * k + 4) / 2;
        CCellFrameSource f;
        f.m_nWidth = uint16_t(2 * rx);
        f.m_nHeight = uint16_t(2 * ry);
        f.m_nCenterX = int16_t(rx);
        f.m_nCenterY = int16_t(ry);
        f.m_pixels.assign(size_t(4 * rx * ry), 0);
        for (int y = 0; y < 2 * ry; ++y)
            for (int x = 0; x < 2 * rx; ++x) {
                const double u = (x + 0.5 - rx) / rx, v = (y + 0.5 - ry) / ry, d = u * u + v * v;
                if (d < 1.0) f.m_pixels[size_t(y * 2 * rx + x)] = uint8_t(std::clamp(int(255 * (1.0 - d)), 1, 255));
            }
        s.m_frames.push_back(f);
        s.m_cycles.push_back({uint16_t(k)});
    }
    return WriteCellAnimation(s);
}

// ---- cursors ----

// The cursors' own colours: 0 the key, 1 shadow, then outline, white, pressed grey, the box of a
// missing icon and its cross, the digits' ground, and eight marks that tell the shapes apart.
constexpr uint8_t kOutline = 2, kWhite = 3, kGrey = 4, kBoxGround = 5, kCross = 6, kDigitGround = 7, kMarks = 8;

std::vector<uint8_t> CursorPalette() {
    std::vector<uint8_t> p(1024, 0);
    auto set = [&](int i, uint8_t r, uint8_t g, uint8_t b) {
        p[size_t(i) * 4] = b;
        p[size_t(i) * 4 + 1] = g;
        p[size_t(i) * 4 + 2] = r;
    };
    set(0, 0, 255, 0);
    set(kOutline, 8, 8, 8);
    set(kWhite, 250, 246, 232);
    set(kGrey, 150, 146, 136);
    set(kBoxGround, 60, 56, 52);
    set(kCross, 200, 30, 30);
    set(kDigitGround, 20, 18, 16);
    const uint8_t marks[8][3] = {{230, 190, 60}, {80, 170, 230}, {110, 200, 90}, {220, 90, 200},
                                 {240, 130, 40}, {90, 220, 210}, {200, 60, 60}, {160, 120, 240}};
    for (int i = 0; i < 8; ++i) set(kMarks + i, marks[i][0], marks[i][1], marks[i][2]);
    return p;
}

// A w x h frame of index pixels from a shape test (inside or not at each pixel), filled with
// fill and outlined (the outside pixels next to the shape) in the outline colour.
CCellFrameSource Shape(int w, int h, int cx, int cy, uint8_t fill, const std::function<bool(int, int)>& inside) {
    CCellFrameSource f;
    f.m_nWidth = uint16_t(w);
    f.m_nHeight = uint16_t(h);
    f.m_nCenterX = int16_t(cx);
    f.m_nCenterY = int16_t(cy);
    f.m_pixels.assign(size_t(w * h), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (inside(x, y)) {
                f.m_pixels[size_t(y * w + x)] = fill;
                continue;
            }
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if (inside(x + dx, y + dy)) f.m_pixels[size_t(y * w + x)] = kOutline;
        }
    return f;
}

// The pointer: 32 x 32 (64 x 64 for the double size), an arrow from its tip at the top-left
// corner, the hot spot. The kinds the world shows carry a picture of their own beside the arrow,
// in a colour of their own, so that a player tells at a glance what a click does there: 2 take
// (a chest), 4 walk (footprints), 6 no way (a barred ring), 12 attack (a sword), 16 formation
// (four dots), 18 talk (a speech bubble), 22 use (a lever), 26 locked (a padlock), 28 read (an
// open book), 30 door, 34 and 42 travel (an arrow out of a doorway), 38 trap (a warning sign), 40
// steal (a reaching hand); 20, a spell's target, is a crosshair with its hot spot in the middle.
// Other shapes keep a small mark as before. The pressed variant (the odd sequence) is grey.
namespace cursor_pictures {

using Inside = std::function<bool(int, int)>;

bool Box(int x, int y, int l, int t, int r, int b) { return x >= l && x <= r && y >= t && y <= b; }
bool Ring(int x, int y, int cx, int cy, int outer, int inner) {
    const int d = (x - cx) * (x - cx) + (y - cy) * (y - cy);
    return d <= outer * outer && d >= inner * inner;
}
bool Disc(int x, int y, int cx, int cy, int r) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; }

// The pictures, in a 16 x 16 cell whose origin is (14, 14) of the 32 x 32 frame.
Inside Picture(int kind) {
    switch (kind) {
    case 2:  // a chest: lid, body, lock
        return [](int x, int y) { return Box(x, y, 1, 4, 14, 13) && !Box(x, y, 3, 8, 12, 8) && !Box(x, y, 7, 10, 8, 11); };
    case 4:  // two footprints
        return [](int x, int y) { return Disc(x, y, 4, 5, 3) || Box(x, y, 3, 9, 5, 10) || Disc(x, y, 11, 9, 3) || Box(x, y, 10, 13, 12, 14); };
    case 6:  // a barred ring
        return [](int x, int y) { return Ring(x, y, 8, 8, 7, 5) || (std::abs(x - y) <= 1 && Disc(x, y, 8, 8, 6)); };
    case 12:  // a sword, point up and right, with its guard
        return [](int x, int y) {
            const bool blade = y <= 10 && x >= 5 && std::abs(x + y - 15) <= 1;
            const bool guard = x >= 2 && x <= 8 && std::abs(y - x - 6) <= 1;
            const bool hilt = y >= 11 && std::abs(x + y - 15) == 0;
            return blade || guard || hilt || Disc(x, y, 1, 14, 1);
        };
    case 16:  // four dots in a diamond
        return [](int x, int y) { return Disc(x, y, 8, 2, 2) || Disc(x, y, 2, 8, 2) || Disc(x, y, 14, 8, 2) || Disc(x, y, 8, 14, 2); };
    case 18:  // a speech bubble with its tail
        return [](int x, int y) {
            const bool bubble = (x - 8) * (x - 8) * 36 + (y - 6) * (y - 6) * 64 <= 36 * 64 && !Box(x, y, 4, 5, 12, 6);
            return bubble || (Box(x, y, 2, 11, 5, 15) && x - 2 <= 15 - y);
        };
    case 22:  // a lever in its slot
        return [](int x, int y) { return Box(x, y, 1, 12, 14, 15) || (std::abs(x - (y - 2)) <= 1 && Box(x, y, 3, 2, 12, 12)) || Disc(x, y, 3, 3, 2); };
    case 26:  // a padlock
        return [](int x, int y) { return (Box(x, y, 2, 7, 13, 15) && !Box(x, y, 7, 10, 8, 12)) || (Ring(x, y, 7, 7, 5, 3) && y <= 7); };
    case 28:  // an open book
        return [](int x, int y) { return (Box(x, y, 0, 3, 15, 13) && x != 7 && x != 8 && !(y == 6 || y == 9) ) || Box(x, y, 7, 3, 8, 14); };
    case 30:  // a door ajar in its frame
        return [](int x, int y) { return (Box(x, y, 2, 0, 13, 15) && !Box(x, y, 4, 2, 11, 15)) || (Box(x, y, 5, 3, 9, 15) && !(x == 8 && y == 9)); };
    case 34:
    case 42:  // an arrow out of a doorway
        return [](int x, int y) { return Box(x, y, 0, 1, 2, 15) || Box(x, y, 0, 1, 6, 2) || Box(x, y, 4, 7, 10, 9) || (x >= 10 && x <= 15 && std::abs(y - 8) <= 15 - x); };
    case 38:  // a warning sign
        return [](int x, int y) { return y >= 1 && y <= 15 && std::abs(2 * x - 15) <= y && !(Box(x, y, 7, 5, 8, 10) || Box(x, y, 7, 12, 8, 13)); };
    case 40:  // a reaching hand: palm and four fingers
        return [](int x, int y) { return Box(x, y, 3, 8, 13, 15) || Box(x, y, 3, 1, 4, 8) || Box(x, y, 6, 0, 7, 8) || Box(x, y, 9, 1, 10, 8) || Box(x, y, 12, 3, 13, 8) || Box(x, y, 0, 6, 2, 11); };
    default: return nullptr;
    }
}

}  // namespace cursor_pictures

std::vector<uint8_t> Cursors(int scale) {
    using namespace cursor_pictures;
    CCellAnimationSource s;
    s.m_palette = CursorPalette();
    const int size = 32 * scale;
    const auto arrow = [scale](int x, int y) {
        x /= scale;
        y /= scale;
        if (x < 1 || y < 1) return false;
        const bool head = y <= 12 && x <= y * 2 / 3 + 1 && x <= 13 - y / 2;
        const bool tail = y > 8 && y <= 16 && x >= (y - 8) / 2 + 3 && x <= (y - 8) / 2 + 5;
        return head || tail;
    };
    for (int shape = 0; shape < 27; ++shape)
        for (int pressed = 0; pressed < 2; ++pressed) {
            const int kind = shape * 2;
            // Marks: 0 gold, 1 blue, 2 green, 3 pink, 4 orange, 5 cyan, 6 red, 7 violet.
            int colour = shape % 8;
            switch (kind) {
            case 2: case 38: colour = 4; break;
            case 4: case 34: case 42: colour = 2; break;
            case 6: case 12: colour = 6; break;
            case 16: case 28: colour = 5; break;
            case 18: colour = 1; break;
            case 20: case 30: colour = 7; break;
            case 22: case 26: colour = 0; break;
            case 40: colour = 3; break;
            default: break;
            }
            const uint8_t mark = uint8_t(kMarks + colour);
            CCellFrameSource f;
            if (kind == 20) {
                // The crosshair, its hot spot in the middle.
                const auto cross = [scale](int x, int y) {
                    x /= scale;
                    y /= scale;
                    return Ring(x, y, 16, 16, 11, 9) || ((Box(x, y, 15, 2, 16, 29) || Box(x, y, 2, 15, 29, 16)) && !Disc(x, y, 16, 16, 3));
                };
                f = Shape(size, size, 16 * scale, 16 * scale, pressed ? kGrey : mark, cross);
            } else if (const Inside picture = Picture(kind)) {
                const auto drawn = [&](int x, int y) {
                    const int px = x / scale - 14, py = y / scale - 14;
                    return arrow(x, y) || (px >= 0 && px < 16 && py >= 0 && py < 16 && picture(px, py));
                };
                f = Shape(size, size, scale, scale, pressed ? kGrey : kWhite, drawn);
                for (int y = 0; y < size; ++y)
                    for (int x = 0; x < size; ++x) {
                        const int px = x / scale - 14, py = y / scale - 14;
                        if (!pressed && px >= 0 && px < 16 && py >= 0 && py < 16 && picture(px, py) && !arrow(x, y))
                            f.m_pixels[size_t(y * size + x)] = mark;
                    }
            } else {
                f = Shape(size, size, scale, scale, pressed ? kGrey : kWhite, arrow);
                for (int y = 14 * scale; y < 18 * scale; ++y)
                    for (int x = 13 * scale; x < 13 * scale + (1 + shape / 8) * 2 * scale && x < size; ++x)
                        f.m_pixels[size_t(y * size + x)] = mark;
            }
            s.m_frames.push_back(f);
            s.m_cycles.push_back({uint16_t(s.m_frames.size() - 1)});
        }
    return WriteCellAnimation(s);
}

// The scroll arrows: sequence n points at n x 45 degrees (0 right, counting clockwise on screen),
// centred.
std::vector<uint8_t> ScrollArrows() {
    CCellAnimationSource s;
    s.m_palette = CursorPalette();
    constexpr int kSize = 24;
    for (int n = 0; n < 8; ++n) {
        const double a = n * 3.14159265358979 / 4.0;
        auto inside = [a](int x, int y) {
            // Back into the frame of an arrow pointing right from the centre.
            const double dx = x - 12 + 0.5, dy = y - 12 + 0.5;
            const double u = dx * std::cos(a) + dy * std::sin(a), v = -dx * std::sin(a) + dy * std::cos(a);
            const bool head = u >= 2 && u <= 10 && std::fabs(v) <= (10 - u) * 0.8;
            const bool shaft = u >= -8 && u < 2 && std::fabs(v) <= 2;
            return head || shaft;
        };
        s.m_frames.push_back(Shape(kSize, kSize, 12, 12, kWhite, inside));
        s.m_cycles.push_back({uint16_t(n)});
    }
    return WriteCellAnimation(s);
}

// The state icons of doors, containers and regions, one 24 x 24 sequence each, centred: 26 a
// padlock, 30 a door, 32 a chest, 34 an exit arrow, 38 a warning triangle, 42 a descending
// chevron; the other sequences a small ring, so that any region cursor shows something.
// Sequence 0 holds the arrows that point past the sidebar buttons: frame n at n x 45 degrees,
// 0 right, counting anticlockwise on screen (4 left, 6 down).
std::vector<uint8_t> StateIcons() {
    CCellAnimationSource s;
    s.m_palette = CursorPalette();
    constexpr int kSize = 24;
    for (int n = 0; n < 8; ++n) {
        const double a = -n * 3.14159265358979 / 4.0;
        auto inside = [a](int x, int y) {
            const double dx = x - 12 + 0.5, dy = y - 12 + 0.5;
            const double u = dx * std::cos(a) + dy * std::sin(a), v = -dx * std::sin(a) + dy * std::cos(a);
            return (u >= 0 && u <= 9 && std::fabs(v) <= (9 - u) * 0.9) || (u >= -8 && u < 0 && std::fabs(v) <= 2);
        };
        s.m_frames.push_back(Shape(kSize, kSize, 12, 12, kWhite, inside));
    }
    s.m_cycles.push_back({0, 1, 2, 3, 4, 5, 6, 7});
    auto ring = [](int x, int y) {
        const int d = (x - 12) * (x - 12) + (y - 12) * (y - 12);
        return d <= 36 && d >= 9;
    };
    auto padlock = [](int x, int y) {
        const int d = (x - 12) * (x - 12) + (y - 10) * (y - 10);
        const bool shackle = y <= 10 && d <= 36 && d >= 12;
        const bool body = x >= 5 && x <= 19 && y >= 10 && y <= 21 && !(x >= 11 && x <= 13 && y >= 14 && y <= 17);
        return shackle || body;
    };
    auto door = [](int x, int y) { return x >= 6 && x <= 17 && y >= 2 && y <= 22 && !(x >= 14 && x <= 15 && y >= 11 && y <= 13); };
    auto chest = [](int x, int y) { return x >= 2 && x <= 21 && y >= 7 && y <= 19 && y != 11 && !(x >= 11 && x <= 12 && y >= 12 && y <= 14); };
    auto exit = [](int x, int y) {
        const bool bar = x >= 3 && x <= 5 && y >= 3 && y <= 20;
        const bool shaft = x >= 8 && x <= 14 && y >= 10 && y <= 13;
        const bool head = x >= 14 && x <= 21 && std::abs(y - 11) <= 21 - x + 1;
        return bar || shaft || head;
    };
    auto warning = [](int x, int y) {
        const bool tri = y >= 2 && y <= 21 && std::abs(2 * x - 23) <= (y - 2) + 1 && std::abs(2 * x - 23) <= 22;
        const bool mark = std::abs(2 * x - 23) <= 2 && ((y >= 8 && y <= 15) || (y >= 17 && y <= 18));
        return tri && !mark;
    };
    auto chevron = [](int x, int y) {
        const int dx = std::abs(x - 12);
        return (y - dx >= 4 && y - dx <= 9) || (y - dx >= 12 && y - dx <= 17 && y <= 21);
    };
    for (int sequence = 1; sequence < 50; ++sequence) {
        uint8_t fill = kGrey;
        std::function<bool(int, int)> inside = ring;
        switch (sequence) {
        case 26: fill = kMarks; inside = padlock; break;
        case 30: fill = kMarks + 1; inside = door; break;
        case 32: fill = kMarks + 2; inside = chest; break;
        case 34: fill = kMarks + 5; inside = exit; break;
        case 38: fill = kMarks + 6; inside = warning; break;
        case 42: fill = kMarks + 7; inside = chevron; break;
        default: break;
        }
        s.m_frames.push_back(Shape(kSize, kSize, 12, 12, fill, inside));
        s.m_cycles.push_back({uint16_t(s.m_frames.size() - 1)});
    }
    return WriteCellAnimation(s);
}

// A dark box with a red cross, centred.
std::vector<uint8_t> NoIcon() {
    CCellAnimationSource s;
    s.m_palette = CursorPalette();
    CCellFrameSource f = Shape(32, 32, 16, 16, kBoxGround, [](int x, int y) { return x >= 2 && y >= 2 && x < 30 && y < 30; });
    for (int i = 6; i < 26; ++i)
        for (int t = 0; t < 2; ++t) {
            f.m_pixels[size_t(i * 32 + i + t)] = kCross;
            f.m_pixels[size_t(i * 32 + 31 - i - t)] = kCross;
        }
    s.m_frames.push_back(f);
    s.m_cycles.push_back({0});
    return WriteCellAnimation(s);
}

// An inventory icon: sequence 0 holds the small frame (16 x 16) and the large one (32 x 32) that
// the item slots draw, both from one shape on a 32 x 32 grid; colours from the cursors' palette.
std::vector<uint8_t> ItemIcon(uint8_t fill, const std::function<bool(int, int)>& inside) {
    CCellAnimationSource s;
    s.m_palette = CursorPalette();
    s.m_frames.push_back(Shape(16, 16, 8, 8, fill, [&](int x, int y) { return inside(x * 2, y * 2); }));
    s.m_frames.push_back(Shape(32, 32, 16, 16, fill, inside));
    s.m_cycles.push_back({0, 1});
    return WriteCellAnimation(s);
}

bool InDisc(int x, int y, int cx, int cy, int r) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; }
bool FistShape(int x, int y) { return InDisc(x, y, 16, 14, 8) || (x >= 11 && x <= 21 && y >= 14 && y <= 27); }

// The sample items' icons and the chest's panel icon, each a shape a player tells apart at once.
bool PutItemIcons(const std::string& folder) {
    const uint8_t gold = kMarks, blue = kMarks + 1, green = kMarks + 2, orange = kMarks + 4, red = kMarks + 6;
    const auto tonic = [](int x, int y) {
        return InDisc(x, y, 16, 21, 9) || (x >= 13 && x <= 18 && y >= 4 && y <= 13);
    };
    const auto mantle = [](int x, int y) {
        // A cloak widening from the shoulders to the hem.
        const int half = 5 + (y - 4) * 10 / 24;
        return y >= 4 && y <= 28 && x >= 16 - half && x <= 16 + half && !(y < 9 && x >= 14 && x <= 17);
    };
    const auto edge = [](int x, int y) {
        const int d = x - (31 - y);
        return (x + y >= 10 && x + y <= 50 && d >= -2 && d <= 2 && x > 10) || (x + y >= 44 && x + y <= 47 && d >= -7 && d <= 7);
    };
    const auto shaft = [](int x, int y) {
        const int d = x - y;
        return (d >= -1 && d <= 1 && x >= 4 && x <= 26) || (x >= 22 && y >= 22 && x <= 28 && y <= 28 && x + y <= 52);
    };
    const auto bow = [](int x, int y) {
        const int r2 = (x - 4) * (x - 4) + (y - 16) * (y - 16);
        return (r2 >= 13 * 13 && r2 <= 16 * 16 && x >= 4) || (x >= 4 && x <= 5 && y >= 2 && y <= 30);
    };
    const auto coin = [](int x, int y) { return InDisc(x, y, 16, 16, 11); };
    const auto chest = [](int x, int y) {
        return x >= 3 && x <= 28 && y >= 9 && y <= 27 && !(y == 15 && x > 3 && x < 28);
    };
    const auto key = [](int x, int y) {
        // A ring bow, a shank and two teeth.
        const int r2 = (x - 9) * (x - 9) + (y - 16) * (y - 16);
        return (r2 >= 3 * 3 && r2 <= 6 * 6) || (x >= 15 && x <= 29 && y >= 15 && y <= 17) ||
               (x >= 22 && x <= 23 && y >= 18 && y <= 22) || (x >= 27 && x <= 28 && y >= 18 && y <= 21);
    };
    return Put(folder + "/IBOXKEY.bam", ItemIcon(gold, key)) && Put(folder + "/ITONIC01.bam", ItemIcon(red, tonic)) && Put(folder + "/IMANTL01.bam", ItemIcon(green, mantle)) &&
           Put(folder + "/IEDGE01.bam", ItemIcon(kWhite, edge)) && Put(folder + "/ISHAFT01.bam", ItemIcon(blue, shaft)) &&
           Put(folder + "/IBOW01.bam", ItemIcon(orange, bow)) && Put(folder + "/ICOPPER.bam", ItemIcon(gold, coin)) &&
           Put(folder + "/IFIST.bam", ItemIcon(kGrey, FistShape)) && Put(folder + "/SMCHSTI.bam", ItemIcon(orange, chest));
}

// The state flags' wares: the dusk cloak (a hooded cloak whose hem fades into gaps), the slumber
// scroll (a sheet with a closed eye) and the muddling scroll (a sheet with a spiral).
bool PutStateFlagIcons(const std::string& folder) {
    const uint8_t blue = kMarks + 1, green = kMarks + 2, orange = kMarks + 4;
    const auto cloak = [](int x, int y) {
        const int half = 4 + (y - 4) * 10 / 24;
        const bool hood = InDisc(x, y, 16, 7, 5) && !InDisc(x, y, 16, 8, 2);
        const bool body = y >= 9 && y <= 28 && x >= 16 - half && x <= 16 + half && !(y > 22 && (x + y) % 4 == 0);
        return hood || body;
    };
    const auto sheet = [](int x, int y) {
        return (x >= 8 && x <= 23 && y >= 7 && y <= 25) || (x >= 5 && x <= 26 && ((y >= 4 && y <= 7) || (y >= 25 && y <= 28)));
    };
    const auto slumber = [&](int x, int y) {
        // A closed eye: a lid's curve with three lashes, cut out of the sheet.
        const int r2 = (x - 16) * (x - 16) + (y - 12) * (y - 12);
        const bool lid = r2 >= 5 * 5 && r2 <= 6 * 6 && y >= 14;
        const bool lash = y >= 18 && y <= 20 && (x == 12 || x == 16 || x == 20);
        return sheet(x, y) && !lid && !lash;
    };
    const auto muddle = [&](int x, int y) {
        // A spiral of three turns cut out of the sheet.
        const int dx = x - 16, dy = y - 16, r2 = dx * dx + dy * dy;
        const bool ring = (r2 >= 2 * 2 && r2 <= 3 * 3 && dx >= 0) || (r2 >= 4 * 4 && r2 <= 5 * 5 && dx <= 0) ||
                          (r2 >= 6 * 6 && r2 <= 7 * 7 && dx >= 0);
        return sheet(x, y) && !ring;
    };
    return Put(folder + "/IVMDUSK1.bam", ItemIcon(blue, cloak)) && Put(folder + "/IVMSLPS1.bam", ItemIcon(green, slumber)) &&
           Put(folder + "/IVMMUDL1.bam", ItemIcon(orange, muddle));
}

// The shield the sample store sells: a kite outline with its boss.
bool PutShieldIcon(const std::string& folder) {
    const uint8_t steel = kMarks + 4;
    const auto shield = [](int x, int y) {
        const int dx = x - 16 < 0 ? 16 - x : x - 16;
        const bool body = y >= 4 && y <= 28 && dx <= (y < 16 ? 12 : 12 - (y - 16));
        return body && !(dx <= 2 && y >= 14 && y <= 18 && dx + (y > 16 ? y - 16 : 16 - y) > 2);
    };
    return Put(folder + "/ISHIELD1.bam", ItemIcon(steel, shield));
}

// The lamplighter's wares of fortune: the luck ring (a band with a stone), the strength tome (a
// closed book with a clasp) and the lucky coin (a rimmed disc with a lamp's flame).
bool PutFortuneIcons(const std::string& folder) {
    const uint8_t gold = kMarks, green = kMarks + 2, red = kMarks + 6;
    const auto ring = [](int x, int y) {
        const int r2 = (x - 16) * (x - 16) + (y - 18) * (y - 18);
        return (r2 >= 7 * 7 && r2 <= 10 * 10) || InDisc(x, y, 16, 7, 4);
    };
    const auto tome = [](int x, int y) {
        return (x >= 6 && x <= 25 && y >= 4 && y <= 28 && x != 9) || (x >= 24 && x <= 28 && y >= 14 && y <= 18);
    };
    const auto coin = [](int x, int y) {
        const bool rim = InDisc(x, y, 16, 16, 12) && !InDisc(x, y, 16, 16, 10);
        const bool flame = InDisc(x, y, 16, 19, 4) || (std::abs(x - 16) <= (y - 9) / 3 && y >= 9 && y <= 18);
        return rim || flame;
    };
    return Put(folder + "/IVMLUCK1.bam", ItemIcon(green, ring)) && Put(folder + "/IVMTOME1.bam", ItemIcon(red, tome)) &&
           Put(folder + "/IVMCOIN1.bam", ItemIcon(gold, coin));
}

// The lamplighter's wares of warding: the amulet (a disc on a looped thong), the hood (a cowl
// with a row of little lamps) and the war band (a belt with rivets and a buckle).
bool PutWardingIcons(const std::string& folder) {
    const uint8_t gold = kMarks, blue = kMarks + 1, orange = kMarks + 4;
    const auto amulet = [](int x, int y) {
        const int r2 = (x - 16) * (x - 16) + (y - 10) * (y - 10);
        const bool thong = r2 >= 8 * 8 && r2 <= 9 * 9 && y <= 14;
        return thong || (InDisc(x, y, 16, 21, 7) && !InDisc(x, y, 16, 21, 3));
    };
    const auto hood = [](int x, int y) {
        const bool cowl = InDisc(x, y, 16, 16, 12) && !InDisc(x, y, 16, 19, 7) && y <= 26;
        const bool lamps = y >= 26 && y <= 28 && x >= 6 && x <= 26 && x % 4 == 2;
        return cowl || lamps;
    };
    const auto band = [](int x, int y) {
        const bool strap = y >= 12 && y <= 20 && x >= 2 && x <= 29 && !(y >= 14 && y <= 18 && x % 6 == 4);
        const bool buckle = x >= 12 && x <= 20 && y >= 9 && y <= 23 && !(x >= 14 && x <= 18 && y >= 11 && y <= 21);
        return strap || buckle;
    };
    return Put(folder + "/IVMWARD1.bam", ItemIcon(blue, amulet)) && Put(folder + "/IVMHOOD1.bam", ItemIcon(orange, hood)) &&
           Put(folder + "/IVMWBND1.bam", ItemIcon(gold, band));
}

// The satchel's and its scroll's icons.
bool PutSatchelIcons(const std::string& folder) {
    const uint8_t gold = kMarks, orange = kMarks + 4;
    const auto satchel = [](int x, int y) {
        // A body with its flap's edge left open and a strap arching over it.
        const int r2 = (x - 16) * (x - 16) + (y - 11) * (y - 11);
        return (x >= 5 && x <= 26 && y >= 12 && y <= 28 && y != 17) || (r2 >= 8 * 8 && r2 <= 10 * 10 && y <= 11);
    };
    const auto scroll = [](int x, int y) {
        // A sheet between two rolled ends.
        return (x >= 8 && x <= 23 && y >= 7 && y <= 25 && !(y % 5 == 0 && x > 10 && x < 21)) ||
               (x >= 5 && x <= 26 && ((y >= 4 && y <= 7) || (y >= 25 && y <= 28)));
    };
    return Put(folder + "/ISATCHL1.bam", ItemIcon(orange, satchel)) && Put(folder + "/IKINDLE1.bam", ItemIcon(gold, scroll));
}

// The icons of the store's restricted wares: the rod, the charm, the greatsword, the buckler, the
// oathbound amulet and helm, and the reed sigil.
bool PutRestrictedWareIcons(const std::string& folder) {
    const uint8_t gold = kMarks, blue = kMarks + 1, green = kMarks + 2, orange = kMarks + 4, red = kMarks + 6;
    const auto rod = [](int x, int y) {
        const int d = x - (31 - y);
        return (d >= -1 && d <= 1 && x >= 6 && x <= 24) || InDisc(x, y, 25, 6, 4);
    };
    const auto charm = [](int x, int y) {
        // A thread loop over a knot of three blades.
        const int r2 = (x - 16) * (x - 16) + (y - 9) * (y - 9);
        return (r2 >= 6 * 6 && r2 <= 7 * 7 && y <= 12) ||
               (y >= 14 && y <= 28 && (std::abs(x - 16) <= 1 || std::abs(x - 16 - (y - 14) / 2) <= 1 ||
                                       std::abs(x - 16 + (y - 14) / 2) <= 1));
    };
    const auto greatsword = [](int x, int y) {
        return (x >= 15 && x <= 17 && y >= 2 && y <= 21) || (x >= 9 && x <= 23 && y >= 22 && y <= 23) ||
               (x >= 15 && x <= 17 && y >= 24 && y <= 30);
    };
    const auto buckler = [](int x, int y) {
        // A rim and a boss.
        return (InDisc(x, y, 16, 16, 12) && !InDisc(x, y, 16, 16, 9)) || InDisc(x, y, 16, 16, 3);
    };
    const auto amulet = [](int x, int y) {
        const int r2 = (x - 16) * (x - 16) + (y - 10) * (y - 10);
        return (r2 >= 8 * 8 && r2 <= 9 * 9 && y <= 14) || (std::abs(x - 16) + std::abs(y - 22) <= 6);
    };
    const auto helm = [](int x, int y) {
        return (InDisc(x, y, 16, 18, 12) && y <= 18 && y >= 6) || (x >= 4 && x <= 28 && y >= 19 && y <= 22) ||
               (x >= 15 && x <= 17 && y >= 19 && y <= 27);
    };
    const auto sigil = [](int x, int y) {
        // A ring round three reeds.
        const int r2 = (x - 16) * (x - 16) + (y - 16) * (y - 16);
        return (r2 >= 11 * 11 && r2 <= 13 * 13) || ((x == 11 || x == 16 || x == 21) && y >= 9 && y <= 23);
    };
    return Put(folder + "/IASHROD1.bam", ItemIcon(orange, rod)) && Put(folder + "/IFEYCHR1.bam", ItemIcon(green, charm)) &&
           Put(folder + "/IGRTSWD1.bam", ItemIcon(kWhite, greatsword)) && Put(folder + "/IBUCKLR1.bam", ItemIcon(kGrey, buckler)) &&
           Put(folder + "/IOATHAM1.bam", ItemIcon(gold, amulet)) && Put(folder + "/IOATHHL1.bam", ItemIcon(blue, helm)) &&
           Put(folder + "/IREEDSG1.bam", ItemIcon(red, sigil));
}

// The small digits drawn over cursors and weights: frames 0-9 the digits, 10 the weight's unit
// mark, 5 x 7 each on a dark ground, anchored at their top-left corner.
// The weight box's digits in one colour, three pixels to a glyph's dot so they read at a glance (a
// cursor's count, which takes NUMBER too, still fits an icon's corner): NUMBER plain, NUMBER2
// (amber) past four fifths of the limit, NUMBER3 (red) over it.
std::vector<uint8_t> WeightDigits(uint8_t colour) {
    constexpr int kScale = 3, kWidth = 3 * kScale + 2, kHeight = 5 * kScale;
    CCellAnimationSource s;
    s.m_palette = CursorPalette();
    std::vector<uint16_t> cycle;
    for (int n = 0; n <= 10; ++n) {
        CCellFrameSource f;
        f.m_nWidth = kWidth;
        f.m_nHeight = kHeight;
        f.m_pixels.assign(size_t(kWidth * kHeight), kDigitGround);
        if (n < 10) {
            DrawNumber(f.m_pixels, kWidth, kHeight, 1, 0, n, colour, kScale);
        } else {
            // The unit mark: a bar.
            for (int y = kHeight / 2 - 1; y <= kHeight / 2; ++y)
                for (int x = 2; x < kWidth - 2; ++x) f.m_pixels[size_t(y * kWidth + x)] = colour;
        }
        s.m_frames.push_back(f);
        cycle.push_back(uint16_t(n));
    }
    s.m_cycles.push_back(cycle);
    return WriteCellAnimation(s);
}

// The weight box's ground, drawn at a quarter of its size in engine mode 3: a dark panel the
// digits' own ground blends into, rimmed grey, or red in frame 1 (a full backpack).
std::vector<uint8_t> WeightBoxGround() {
    constexpr int kWidth = 560, kHeight = 240, kRim = 8;
    CCellAnimationSource s;
    s.m_palette = CursorPalette();
    std::vector<uint16_t> cycle;
    for (int n = 0; n < 2; ++n) {
        CCellFrameSource f;
        f.m_nWidth = kWidth;
        f.m_nHeight = kHeight;
        f.m_pixels.assign(size_t(kWidth * kHeight), kDigitGround);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                if (std::min(std::min(x, y), std::min(kWidth - 1 - x, kHeight - 1 - y)) < kRim)
                    f.m_pixels[size_t(y * kWidth + x)] = n == 0 ? kGrey : kCross;
        s.m_frames.push_back(f);
        cycle.push_back(uint16_t(n));
    }
    s.m_cycles.push_back(cycle);
    return WriteCellAnimation(s);
}

// ---- the menus' frame pages ----

// A page of a frame style at the style's size: a dark rim, a gold band as wide as the style's top
// edge is high (at most 12), and a parchment ground inside, opaque, since the pieces of the
// stretched styles overlap under the corners.
std::vector<uint8_t> FramePage(const SFrameStyle& style) {
    const int w = style.m_nWidth, h = style.m_nHeight;
    const int band = std::clamp(int(style.m_pieces[SFrameStyle::kTop].height) / 2, 2, 12);
    std::vector<uint8_t> rgba;
    rgba.reserve(size_t(w * h * 4));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int d = std::min(std::min(x, y), std::min(w - 1 - x, h - 1 - y));
            if (d < 1) rgba.insert(rgba.end(), {30, 22, 12, 255});
            else if (d < band) rgba.insert(rgba.end(), {uint8_t(170 + 40 * (d & 1)), 130, 50, 255});
            else if (d < band + 1) rgba.insert(rgba.end(), {60, 44, 24, 255});
            else rgba.insert(rgba.end(), {222, 204, 160, 255});
        }
    return WriteTexturePage(11, w, h, rgba);
}

// ---- the start menu ----

// An evening over hills, 2048 x 768 so that it covers every screen the menus are centred on: a sky
// from night blue at the top to amber at the horizon, a low sun in the middle, stars in the upper
// sky below its top band, and two ranges of hills in front.
std::vector<uint8_t> StartBackground() {
    constexpr int kWidth = 2048, kHeight = 768, kHorizon = 560;
    std::vector<uint8_t> rgba(size_t(kWidth) * kHeight * 4);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const double f = std::min(1.0, double(y) / kHorizon);
            int r = int(12 + (200 - 12) * f * f), g = int(18 + (120 - 18) * f * f), b = int(48 + (70 - 48) * f);
            const double dx = x - 1024.0, dy = y - 500.0;
            if (dx * dx + dy * dy < 70.0 * 70.0) {
                r = 250;
                g = 210;
                b = 120;
            }
            if (y >= 40 && y < 320 && (uint32_t(x) * 7919u + uint32_t(y) * 104729u) % 1999u == 0) r = g = b = 235;
            const double far = 540 + 30 * std::sin(x / 97.0) + 20 * std::sin(x / 41.0 + 2.0);
            const double near = 620 + 40 * std::sin(x / 150.0 + 1.0) + 15 * std::sin(x / 53.0);
            if (y >= near) {
                r = 24;
                g = 20;
                b = 30;
            } else if (y >= far) {
                r = 60;
                g = 40;
                b = 62;
            }
            uint8_t* p = &rgba[(size_t(y) * kWidth + size_t(x)) * 4];
            p[0] = uint8_t(r);
            p[1] = uint8_t(g);
            p[2] = uint8_t(b);
            p[3] = 255;
        }
    return WritePng(kWidth, kHeight, rgba);
}

// The menus' scroll bar SMPLSCRL, one sequence in the frames the bar draws: 0 the up arrow and 2
// the down arrow (18 x 20, 1 and 3 the same pressed), 4 the knob (18 x 14), 5 a piece of the
// track (18 x 58, repeated down it).
std::vector<uint8_t> ScrollBarCell() {
    constexpr uint8_t kRim = 1, kTrack = 2, kFace = 3, kPressed = 4, kMark = 5;
    CCellAnimationSource s;
    s.m_palette.assign(1024, 0);
    auto set = [&](int i, uint8_t r, uint8_t g, uint8_t b) {
        s.m_palette[size_t(i) * 4] = b;
        s.m_palette[size_t(i) * 4 + 1] = g;
        s.m_palette[size_t(i) * 4 + 2] = r;
    };
    set(0, 0, 255, 0);
    set(kRim, 40, 28, 16);
    set(kTrack, 54, 44, 34);
    set(kFace, 168, 120, 64);
    set(kPressed, 116, 80, 40);
    set(kMark, 236, 208, 150);
    auto frame = [&](int w, int h, uint8_t face, int arrow) {
        CCellFrameSource f;
        f.m_nWidth = uint16_t(w);
        f.m_nHeight = uint16_t(h);
        f.m_pixels.assign(size_t(w * h), face);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint8_t& pixel = f.m_pixels[size_t(y * w + x)];
                if (std::min(std::min(x, y), std::min(w - 1 - x, h - 1 - y)) < 1) pixel = kRim;
                // A triangle pointing up (arrow 1) or down (arrow -1) in the middle.
                const int row = arrow > 0 ? y - 5 : h - 6 - y;
                if (arrow != 0 && row >= 0 && row < 9 && std::abs(2 * x - (w - 1)) <= row) pixel = kMark;
            }
        s.m_frames.push_back(f);
    };
    frame(18, 20, kFace, 1);
    frame(18, 20, kPressed, 1);
    frame(18, 20, kFace, -1);
    frame(18, 20, kPressed, -1);
    frame(18, 14, kMark, 0);
    frame(18, 58, kTrack, 0);
    s.m_cycles.push_back({0, 1, 2, 3, 4, 5});
    return WriteCellAnimation(s);
}

// A menu button of the size, one frame per state in the order the menus choose them: normal,
// pressed, focused, not clickable; frames 4 to 7 are the same states of a button marked as the
// chosen one (a band inside the rim), so that a menu whose frame is 4 keeps the states' offsets. A
// dark rim, a light line under the top edge, the state's fill. The greyed text of a button that is
// not clickable (0x808080) stays readable on its dark fill.
std::vector<uint8_t> ButtonCell(int width, int height) {
    constexpr uint8_t kRim = 1, kLine = 2, kFills = 3, kGreyRim = 7, kChosen = 8;
    CCellAnimationSource s;
    s.m_palette.assign(1024, 0);
    auto set = [&](int i, uint8_t r, uint8_t g, uint8_t b) {
        s.m_palette[size_t(i) * 4] = b;
        s.m_palette[size_t(i) * 4 + 1] = g;
        s.m_palette[size_t(i) * 4 + 2] = r;
    };
    set(0, 0, 255, 0);
    set(kRim, 40, 28, 16);
    set(kLine, 236, 208, 150);
    set(kGreyRim, 92, 88, 82);
    set(kChosen, 120, 30, 16);
    const uint8_t fills[4][3] = {{168, 120, 64}, {116, 80, 40}, {214, 170, 96}, {20, 19, 18}};
    for (int i = 0; i < 4; ++i) set(kFills + i, fills[i][0], fills[i][1], fills[i][2]);
    std::vector<uint16_t> cycle;
    for (int frame = 0; frame < 8; ++frame) {
        const int state = frame % 4;
        const bool chosen = frame >= 4;
        CCellFrameSource f;
        f.m_nWidth = uint16_t(width);
        f.m_nHeight = uint16_t(height);
        f.m_pixels.assign(size_t(width * height), uint8_t(kFills + state));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const int d = std::min(std::min(x, y), std::min(width - 1 - x, height - 1 - y));
                uint8_t& pixel = f.m_pixels[size_t(y * width + x)];
                if (d < 2) pixel = state == 3 ? kGreyRim : kRim;
                else if (chosen && d < 5) pixel = kChosen;
                else if (d == 2 && y == 2 && state != 3) pixel = kLine;
            }
        s.m_frames.push_back(f);
        cycle.push_back(uint16_t(frame));
    }
    s.m_cycles.push_back(cycle);
    return WriteCellAnimation(s);
}

// The swatch of an appearance colour, 40 x 24: a rim around the twelve entries of colour range 0
// (palette entries 4 to 15) from dark to light, which the game gives the character's gradient when
// it draws the cell. Frame 0 as it rests, frame 1 pressed (a lighter rim).
// The party's health bars: the frame WMCHRH (a dark well in a rim) and the fill FILLBAR drawn
// over it as far as the hit points reach, both one 64 x 8 frame stretched to the bar.
std::vector<uint8_t> HealthBarCell(bool fill) {
    constexpr int kWidth = 64, kHeight = 8;
    CCellAnimationSource s;
    s.m_palette.assign(1024, 0);
    const uint8_t colours[4][3] = {{0, 255, 0}, {40, 28, 16}, {24, 20, 18}, {40, 170, 60}};
    for (size_t i = 0; i < 4; ++i)
        for (size_t c = 0; c < 3; ++c) s.m_palette[i * 4 + c] = colours[i][2 - c];
    CCellFrameSource f;
    f.m_nWidth = kWidth;
    f.m_nHeight = kHeight;
    f.m_pixels.assign(size_t(kWidth * kHeight), uint8_t(fill ? 3 : 2));
    if (!fill)
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                if (x == 0 || y == 0 || x == kWidth - 1 || y == kHeight - 1) f.m_pixels[size_t(y * kWidth + x)] = 1;
    s.m_frames.push_back(f);
    s.m_cycles.push_back({0});
    return WriteCellAnimation(s);
}

// The sample character's paper doll "1IVP" for the inventory (128 x 160): a figure's outline
// in leather and cloth over a parchment ground, transparent round the edge.
std::vector<uint8_t> PaperDoll() {
    constexpr int kWidth = 128, kHeight = 160;
    std::vector<uint8_t> rgba(size_t(kWidth * kHeight) * 4, 0);
    const auto put = [&](int x, int y, uint8_t r, uint8_t g, uint8_t b) {
        uint8_t* p = &rgba[(size_t(y) * kWidth + size_t(x)) * 4];
        p[0] = r;
        p[1] = g;
        p[2] = b;
        p[3] = 255;
    };
    for (int y = 4; y < kHeight - 4; ++y)
        for (int x = 4; x < kWidth - 4; ++x) put(x, y, 226, 208, 170);
    const double cx = kWidth / 2.0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const double dx = x + 0.5 - cx, dy = y + 0.5;
            const bool head = (dx * dx + (dy - 30) * (dy - 30)) < 14 * 14;
            const bool body = dy > 46 && dy < 104 && std::abs(dx) < 22 - (dy - 46) * 0.05;
            const bool arms = dy > 50 && dy < 100 && std::abs(dx) >= 24 && std::abs(dx) < 32;
            const bool legs = dy >= 104 && dy < 150 && std::abs(dx) > 3 && std::abs(dx) < 17;
            if (head) put(x, y, 196, 150, 112);
            else if (body) put(x, y, 70, 96, 140);
            else if (arms) put(x, y, 196, 150, 112);
            else if (legs) put(x, y, 92, 64, 40);
        }
    return WritePng(kWidth, kHeight, rgba);
}

// A gradient pair of the "pal" set: pal<n> a ramp of the hue over 12 entries, its partner
// pal<n>c the same ramp darker.
std::vector<uint8_t> PaletteGradient(int hue, bool partner) {
    constexpr int kEntries = 12;
    CBitmapSource s;
    s.m_nBits = 24;
    s.m_nWidth = kEntries;
    s.m_nHeight = 1;
    for (int i = 0; i < kEntries; ++i) {
        const int level = 40 + 200 * i / (kEntries - 1) / (partner ? 2 : 1);
        const uint8_t rgb[3] = {uint8_t(hue == 0 ? level : level / 3), uint8_t(hue == 1 ? level : level / 3),
                                uint8_t(hue == 2 ? level : level / 3)};
        s.m_pixels.push_back(rgb[2]);
        s.m_pixels.push_back(rgb[1]);
        s.m_pixels.push_back(rgb[0]);
    }
    return WriteBitmap(s);
}

std::vector<uint8_t> ColourSwatch() {
    constexpr int kWidth = 40, kHeight = 24, kRangeStart = 4, kRangeSize = 12;
    constexpr uint8_t kRim = 2, kPressedRim = 3;
    CCellAnimationSource s;
    s.m_palette.assign(1024, 0);
    auto set = [&](int i, uint8_t r, uint8_t g, uint8_t b) {
        s.m_palette[size_t(i) * 4] = b;
        s.m_palette[size_t(i) * 4 + 1] = g;
        s.m_palette[size_t(i) * 4 + 2] = r;
    };
    set(0, 0, 255, 0);
    set(kRim, 30, 22, 12);
    set(kPressedRim, 236, 208, 150);
    for (int i = 0; i < kRangeSize; ++i) {
        const uint8_t grey = uint8_t(40 + 200 * i / (kRangeSize - 1));
        set(kRangeStart + i, grey, grey, grey);
    }
    std::vector<uint16_t> cycle;
    for (const uint8_t rim : {kRim, kPressedRim}) {
        CCellFrameSource f;
        f.m_nWidth = kWidth;
        f.m_nHeight = kHeight;
        f.m_pixels.assign(size_t(kWidth * kHeight), rim);
        for (int y = 2; y < kHeight - 2; ++y)
            for (int x = 2; x < kWidth - 2; ++x)
                f.m_pixels[size_t(y * kWidth + x)] = uint8_t(kRangeStart + (x - 2) * kRangeSize / (kWidth - 4));
        cycle.push_back(uint16_t(s.m_frames.size()));
        s.m_frames.push_back(f);
    }
    s.m_cycles.push_back(cycle);
    return WriteCellAnimation(s);
}

// ---- spell visuals ----

// A palette of one hue: entry 0 the key, 1 the shadow, then from dark to the colour to white.
std::vector<uint8_t> GlowPalette(int red, int green, int blue) {
    std::vector<uint8_t> p(1024, 0);
    p[1] = 255;  // the key: pure green, as the cursors' key
    for (int i = 2; i < 256; ++i) {
        const double t = (i - 2) / 253.0;
        const auto mix = [t](int c) {
            const double v = t < 0.7 ? c * t / 0.7 : c + (255 - c) * (t - 0.7) / 0.3;
            return uint8_t(std::clamp(v, 0.0, 255.0));
        };
        p[size_t(i) * 4] = mix(blue);
        p[size_t(i) * 4 + 1] = mix(green);
        p[size_t(i) * 4 + 2] = mix(red);
    }
    return p;
}

// Brightness 0..1 to a glow palette index (0 stays the key).
uint8_t GlowIndex(double brightness) {
    if (brightness <= 0.02) return 0;
    return uint8_t(2 + std::clamp(brightness, 0.0, 1.0) * 253.0);
}

// An empty (key-coloured) square frame of the size, centred.
CCellFrameSource CentredFrame(int size) {
    CCellFrameSource f;
    f.m_nWidth = f.m_nHeight = size;
    f.m_nCenterX = f.m_nCenterY = size / 2;
    f.m_pixels.assign(size_t(size * size), 0);
    return f;
}

// Sixteen sequences, one a direction (0 south, turning clockwise on screen as the default
// projectile's), each of frames frames of size x size drawn by shape(along, across, frame): along
// the flight (ahead positive) and across it, in pixels from the centre.
std::vector<uint8_t> DirectedCells(std::vector<uint8_t> palette, int size, int frames,
                                   const std::function<double(double, double, int)>& shape) {
    CCellAnimationSource s;
    s.m_palette = std::move(palette);
    for (int d = 0; d < 16; ++d) {
        const double a = (90.0 + 22.5 * d) * 3.14159265358979 / 180.0;
        const double ux = std::cos(a), uy = std::sin(a);
        std::vector<uint16_t> cycle;
        for (int frame = 0; frame < frames; ++frame) {
            CCellFrameSource f = CentredFrame(size);
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x) {
                    const double dx = x + 0.5 - size / 2, dy = y + 0.5 - size / 2;
                    f.m_pixels[size_t(y * size + x)] = GlowIndex(shape(dx * ux + dy * uy, -dx * uy + dy * ux, frame));
                }
            cycle.push_back(uint16_t(s.m_frames.size()));
            s.m_frames.push_back(f);
        }
        s.m_cycles.push_back(cycle);
    }
    return WriteCellAnimation(s);
}

// The default projectile: sequence d is a bolt flying in direction d (0 south, 4 west, 8 north,
// 12 east, turning clockwise on screen), three frames of a flickering tail; 32 x 32, centred.
std::vector<uint8_t> MagicMissile() {
    return DirectedCells(GlowPalette(90, 150, 255), 32, 3, [](double along, double across, int frame) {
        const double tail = 9.0 + 2.0 * frame;
        const double head = std::exp(-(along * along + across * across) / 8.0);
        const double trail = along < 0 && along > -tail ? (1.0 + along / tail) * std::exp(-across * across / 3.0) * 0.7 : 0.0;
        return std::max(head, trail);
    });
}

// A glimmer for the travelling visuals' three phases: a ring that opens (4 frames), twinkles with
// turning rays (6 frames) and closes (4 frames); 48 x 48, centred.
std::vector<uint8_t> Glimmer() {
    CCellAnimationSource s;
    s.m_palette = GlowPalette(255, 200, 80);
    constexpr int kSize = 48;
    const auto frame = [&](double radius, double rays, double turn) {
        CCellFrameSource f;
        f.m_nWidth = f.m_nHeight = kSize;
        f.m_nCenterX = f.m_nCenterY = kSize / 2;
        f.m_pixels.assign(size_t(kSize * kSize), 0);
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                const double dx = x + 0.5 - kSize / 2, dy = y + 0.5 - kSize / 2;
                const double r = std::sqrt(dx * dx + dy * dy), a = std::atan2(dy, dx) + turn;
                const double ring = std::exp(-(r - radius) * (r - radius) / 4.0);
                const double ray = rays * std::pow(std::fabs(std::cos(2.0 * a)), 12.0) * std::exp(-r / 14.0);
                f.m_pixels[size_t(y * kSize + x)] = GlowIndex(std::max(ring, ray));
            }
        s.m_frames.push_back(f);
        return uint16_t(s.m_frames.size() - 1);
    };
    std::vector<uint16_t> start, loop, end;
    for (int n = 0; n < 4; ++n) start.push_back(frame(4.0 + 4.0 * n, 0.25 * n, 0.0));
    for (int n = 0; n < 6; ++n) loop.push_back(frame(16.0 + (n % 2), 1.0, n * 3.14159265358979 / 12.0));
    for (int n = 0; n < 4; ++n) end.push_back(frame(16.0 - 4.0 * n, 1.0 - 0.25 * n, 0.0));
    s.m_cycles = {start, loop, end};
    return WriteCellAnimation(s);
}

// The look of one of the portraits of the sample's character generation: the ground at its top
// and bottom, the face in full light, the shoulders, and the hair over the top of the head (none
// when its colour is 0).
struct SPortraitLook {
    uint8_t groundTop[3], groundBottom[3], face[3], shoulders[3], hair[3];
};
constexpr SPortraitLook kDawn{{60, 50, 90}, {90, 30, 50}, {200, 150, 110}, {110, 60, 40}, {0, 0, 0}};
constexpr SPortraitLook kEmber{{70, 24, 18}, {150, 60, 20}, {170, 118, 84}, {120, 26, 30}, {40, 28, 22}};
constexpr SPortraitLook kFern{{24, 60, 40}, {70, 110, 60}, {226, 182, 140}, {40, 90, 50}, {196, 150, 60}};

// A portrait: a head and shoulders lit from the upper left over a ground that shades from top to
// bottom, 24 bits, in the two sizes the portraits come in.
std::vector<uint8_t> Portrait(int width, int height, const SPortraitLook& look) {
    CBitmapSource s;
    s.m_nBits = 24;
    s.m_nWidth = uint32_t(width);
    s.m_nHeight = uint32_t(height);
    s.m_pixels.assign(size_t(width) * size_t(height) * 3, 0);
    const double cx = width / 2.0, headY = height * 0.38, headR = width * 0.22;
    const bool hair = look.hair[0] != 0 || look.hair[1] != 0 || look.hair[2] != 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &s.m_pixels[(size_t(y) * size_t(width) + size_t(x)) * 3];
            const double t = double(y) / height;
            uint8_t rgb[3];
            for (int c = 0; c < 3; ++c) rgb[c] = uint8_t(look.groundTop[c] + (look.groundBottom[c] - look.groundTop[c]) * t);
            const double dx = x + 0.5 - cx, dy = y + 0.5 - headY;
            const double shoulders = (y - height * 0.62) - std::abs(dx) * 0.35;
            if (dx * dx + dy * dy < headR * headR) {
                const double light = 1.0 - (dx + dy) / (4 * headR);
                const uint8_t* colour = hair && dy < -headR * 0.35 ? look.hair : look.face;
                for (int c = 0; c < 3; ++c) rgb[c] = uint8_t(std::clamp(colour[c] * light, 0.0, 255.0));
            } else if (shoulders > 0) {
                for (int c = 0; c < 3; ++c) rgb[c] = look.shoulders[c];
            }
            p[0] = rgb[2];
            p[1] = rgb[1];
            p[2] = rgb[0];
        }
    return WriteBitmap(s);
}


// ---- the party bar's pictures ----

// The state icons STATES.bam: 13 x 13 marks of the eight mark colours, one sequence a state
// number (sequence n shows mark n mod 8), 255 sequences so that the level-up mark (254), the
// portrait value (154) and the held state (153) have their own shapes.
std::vector<uint8_t> PortraitStateIcons() {
    CCellAnimationSource s;
    s.m_palette = CursorPalette();
    for (int n = 0; n < 8; ++n)
        s.m_frames.push_back(Shape(13, 13, 0, 0, uint8_t(kMarks + n), [n](int x, int y) {
            const int dx = x - 6, dy = y - 6;
            return n % 2 == 0 ? dx * dx + dy * dy <= 20 : std::abs(dx) + std::abs(dy) <= 5;
        }));
    s.m_frames.push_back(Shape(13, 13, 0, 0, kWhite, [](int x, int y) { return std::abs(x - 6) <= 5 - (12 - y) / 2 && y >= 1 && y <= 11; }));
    s.m_frames.push_back(Shape(13, 13, 0, 0, kCross, [](int x, int y) { return (x == y || x == 12 - y) && x >= 1 && x <= 11; }));
    s.m_frames.push_back(Shape(13, 13, 0, 0, kGrey, [](int x, int y) { return x >= 3 && x <= 9 && y >= 2 && y <= 10 && (x <= 4 || x >= 8); }));
    for (int n = 0; n < 255; ++n) {
        const uint16_t frame = n == 254 ? 8 : n == 154 ? 9 : n == 153 ? 10 : uint16_t(n % 8);
        s.m_cycles.push_back({frame});
    }
    return WriteCellAnimation(s);
}

// The locator arrow LOCARROW.bam: eight sequences pointing right, top right, up, top left, left,
// bottom left, down and bottom right, white so that the member's colour tints it.
std::vector<uint8_t> LocatorArrow() {
    CCellAnimationSource s;
    s.m_palette = CursorPalette();
    for (int n = 0; n < 8; ++n) {
        const double a = n * 3.14159265358979 / 4.0;
        s.m_frames.push_back(Shape(24, 24, 12, 12, kWhite, [a](int x, int y) {
            const double dx = x - 12 + 0.5, dy = y - 12 + 0.5;
            const double u = dx * std::cos(a) - dy * std::sin(a), v = dx * std::sin(a) + dy * std::cos(a);
            return (u >= 0 && u <= 10 && std::fabs(v) <= (10 - u) * 0.8) || (u >= -8 && u < 0 && std::fabs(v) <= 2);
        }));
        s.m_cycles.push_back({uint16_t(n)});
    }
    return WriteCellAnimation(s);
}

// An empty slot's image, 32 x 32 in the slot's grey: the outline of what the slot takes.
std::vector<uint8_t> EmptySlot(const std::function<bool(int, int)>& inside) {
    CCellAnimationSource s;
    s.m_palette = CursorPalette();
    s.m_frames.push_back(Shape(32, 32, 16, 16, kBoxGround, inside));
    s.m_cycles.push_back({0});
    return WriteCellAnimation(s);
}

bool PutEmptySlots(const std::string& folder) {
    const auto disc = [](int x, int y, int cx, int cy, int r) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; };
    const std::pair<const char*, std::function<bool(int, int)>> slots[] = {
        {"STONQUIV", [](int x, int y) { return x >= 13 && x <= 18 && y >= 3 && y <= 28; }},
        {"STONGLET", [](int x, int y) { return (x >= 8 && x <= 22 && y >= 12 && y <= 28) || (x >= 8 && x <= 22 && y >= 4 && y < 12 && x % 4 != 3); }},
        {"STONARM", [](int x, int y) { return x >= 6 + (y < 10 ? 0 : 3) && x <= 25 - (y < 10 ? 0 : 3) && y >= 4 && y <= 28; }},
        {"STONHELM", [&](int x, int y) { return disc(x, y, 16, 18, 11) && y <= 20; }},
        {"STONAMUL", [&](int x, int y) { return disc(x, y, 16, 21, 6) || (std::abs(x - 16) == (y - 4) / 2 && y <= 16); }},
        {"STONBELT", [](int x, int y) { return y >= 13 && y <= 18 && x >= 2 && x <= 29; }},
        {"STONRING", [&](int x, int y) { return disc(x, y, 16, 16, 9) && !disc(x, y, 16, 16, 6); }},
        {"STONSHIL", [](int x, int y) { return x >= 6 && x <= 25 && y >= 4 && std::abs(x - 16) <= 10 - std::max(0, y - 18); }},
        {"STONBOOT", [](int x, int y) { return (x >= 10 && x <= 17 && y >= 4 && y <= 27) || (x >= 10 && x <= 26 && y >= 21 && y <= 27); }},
        {"STONCLOK", [](int x, int y) { return y >= 4 && y <= 28 && std::abs(x - 16) <= 4 + (y - 4) / 2; }},
        {"STONSLOT", [](int x, int y) { return (x == 4 || x == 27 || y == 4 || y == 27) && x >= 4 && x <= 27 && y >= 4 && y <= 27; }},
    };
    for (const auto& [name, inside] : slots)
        if (!Put(folder + "/" + name + ".bam", EmptySlot(inside))) return false;
    return true;
}

// An engine-mode-3 animated portrait (named as the large portrait, a cell beside its picture):
// ten sequences, one a state the portrait shows (0-1 well, 2-3 its 0x4000 state, 4-5 badly hurt,
// 6 poisoned, 7 held, 8 asleep, 9 dead), each two frames of the look's head over a ground tinted
// by the state, the second with the head a pixel lower.
std::vector<uint8_t> AnimatedPortrait(const SPortraitLook& look) {
    CCellAnimationSource s;
    s.m_palette.assign(1024, 0);
    auto set = [&](int i, const uint8_t rgb[3]) {
        s.m_palette[size_t(i) * 4] = rgb[2];
        s.m_palette[size_t(i) * 4 + 1] = rgb[1];
        s.m_palette[size_t(i) * 4 + 2] = rgb[0];
    };
    const uint8_t key[3] = {0, 255, 0};
    set(0, key);
    set(3, look.face);
    set(4, look.shoulders);
    const int tints[10][3] = {{0, 0, 0}, {0, 0, 0}, {-30, -10, 60}, {-30, -10, 60}, {90, -20, -20},
                              {90, -20, -20}, {-20, 70, -20}, {40, 40, 40}, {60, 60, -30}, {-60, -60, -60}};
    for (int n = 0; n < 10; ++n) {
        uint8_t ground[3];
        for (int c = 0; c < 3; ++c)
            ground[c] = uint8_t(std::clamp((look.groundTop[c] + look.groundBottom[c]) / 2 + tints[n][c], 8, 250));
        set(5 + n, ground);
    }
    constexpr int kW = 54, kH = 84;
    for (int n = 0; n < 10; ++n) {
        for (int f = 0; f < 2; ++f) {
            CCellFrameSource frame;
            frame.m_nWidth = kW;
            frame.m_nHeight = kH;
            frame.m_pixels.assign(size_t(kW * kH), uint8_t(5 + n));
            for (int y = 0; y < kH; ++y)
                for (int x = 0; x < kW; ++x) {
                    const int dx = x - kW / 2, dy = y - 32 - f;
                    if (dx * dx * 9 + dy * dy * 6 <= 1400) frame.m_pixels[size_t(y * kW + x)] = n == 9 ? 4 : 3;
                    else if (y >= 58 && std::abs(dx) <= 8 + (y - 58)) frame.m_pixels[size_t(y * kW + x)] = 4;
                }
            s.m_frames.push_back(frame);
        }
        s.m_cycles.push_back({uint16_t(2 * n), uint16_t(2 * n + 1)});
    }
    return WriteCellAnimation(s);
}

// ---- the action bar ----

// A 44 x 44 button rim of the cursors' palette: two pixels of the colour around a key centre, so
// that the icon drawn inside shows; inner marks a thin second rim (the pressed look).
CCellFrameSource BarRim(uint8_t colour, bool inner) {
    constexpr int kSize = 44;
    CCellFrameSource f;
    f.m_nWidth = f.m_nHeight = kSize;
    f.m_pixels.assign(size_t(kSize * kSize), 0);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const int d = std::min(std::min(x, y), std::min(kSize - 1 - x, kSize - 1 - y));
            if (d < 2 || (inner && d == 3)) f.m_pixels[size_t(y * kSize + x)] = d == 0 ? kOutline : colour;
        }
    return f;
}

std::vector<uint8_t> BarFrames(const std::vector<CCellFrameSource>& frames) {
    CCellAnimationSource s;
    s.m_palette = CursorPalette();
    std::vector<uint16_t> cycle;
    for (const CCellFrameSource& f : frames) {
        cycle.push_back(uint16_t(s.m_frames.size()));
        s.m_frames.push_back(f);
    }
    s.m_cycles.push_back(cycle);
    return WriteCellAnimation(s);
}

// The action art's faces: a filled button (grey, an active one gold) with a white glyph; the
// list arrows (frames 64 and 66) point back and forward, every other face carries a bar whose
// length tells its frame pair apart. Each face's next frame is its pressed look.
std::vector<uint8_t> ActionArt() {
    constexpr int kSize = 44;
    std::vector<CCellFrameSource> frames;
    for (int frame = 0; frame < 76; ++frame) {
        const int face = frame & ~1;
        const bool pressed = (frame & 1) != 0;
        const bool active = face % 4 == 2 && face != 66;
        CCellFrameSource f = BarRim(pressed ? kGrey : kWhite, pressed);
        for (int y = 4; y < kSize - 4; ++y)
            for (int x = 4; x < kSize - 4; ++x) {
                bool glyph;
                if (face == 64) glyph = x >= 14 && x <= 28 && std::abs(y - 22) <= (x - 14) / 2;
                else if (face == 66) glyph = x >= 14 && x <= 28 && std::abs(y - 22) <= (28 - x) / 2;
                else glyph = y >= 20 && y <= 23 && x >= 8 && x < 8 + 2 + (face / 2) % 27;
                f.m_pixels[size_t(y * kSize + x)] = glyph ? kWhite : uint8_t(active ? kMarks : kBoxGround);
            }
        frames.push_back(f);
    }
    return BarFrames(frames);
}

// The bar art: frame 24 + 2 x button is the gold rim of an active button, the next its pressed look.
std::vector<uint8_t> BarArt() {
    std::vector<CCellFrameSource> frames;
    for (int frame = 0; frame < 48; ++frame) frames.push_back(BarRim(kMarks, (frame & 1) != 0));
    return BarFrames(frames);
}

bool PutActionBarPictures(const std::string& folder) {
    const uint8_t gold = kMarks, blue = kMarks + 1, green = kMarks + 2, violet = kMarks + 3, orange = kMarks + 4;
    const auto trap = [](int x, int y) {
        // Jaws: two rows of teeth over a bar.
        return (y >= 22 && y <= 24 && x >= 4 && x <= 28) || (y >= 12 && y < 22 && x >= 4 && x <= 28 && (x % 6) < 3 && y > 12 + (x % 6) * 3);
    };
    const auto guard = [](int x, int y) {
        // A shield.
        return x >= 7 && x <= 25 && y >= 4 && y <= 28 && (y < 18 || std::abs(x - 16) <= (28 - y));
    };
    const auto stealth = [](int x, int y) {
        // A hood: a disc with its lower half cut to a face.
        return InDisc(x, y, 16, 15, 11) && !InDisc(x, y, 16, 19, 6);
    };
    const auto pick = [](int x, int y) {
        const int d = x - y;
        return (d >= -1 && d <= 1 && x >= 6 && x <= 24) || InDisc(x, y, 24, 24, 4);
    };
    const auto spark = [](int x, int y) { return std::abs(x - 16) + std::abs(y - 16) <= 10 && (std::abs(x - 16) <= 2 || std::abs(y - 16) <= 2); };
    const auto bolt = [](int x, int y) {
        return (x + y >= 28 && x + y <= 33 && x >= 8 && x <= 18) || (x + y >= 30 && x + y <= 35 && x >= 14 && x <= 24);
    };
    return Put(folder + "/GUIBTACT.bam", ActionArt()) && Put(folder + "/GUIWDBUT.bam", BarArt()) &&
           Put(folder + "/STONWEAP.bam", BarFrames({BarRim(kGrey, false)})) &&
           Put(folder + "/STONSPEL.bam", BarFrames({BarRim(blue, false)})) &&
           Put(folder + "/STONITEM.bam", BarFrames({BarRim(orange, false)})) &&
           Put(folder + "/STONFORM.bam", BarFrames({BarRim(green, false)})) &&
           Put(folder + "/HIGHLGHT.bam", BarFrames({BarRim(gold, true)})) &&
           Put(folder + "/AMGENB1.bam", ItemIcon(violet, spark)) && Put(folder + "/FIST.bam", ItemIcon(kGrey, FistShape)) &&
           Put(folder + "/TACTRP.bam", ItemIcon(gold, trap)) && Put(folder + "/TACGRD.bam", ItemIcon(blue, guard)) &&
           Put(folder + "/TACSTLTH.bam", ItemIcon(violet, stealth)) && Put(folder + "/TACPICK.bam", ItemIcon(kWhite, pick)) &&
           Put(folder + "/SPVMBOLT.bam", ItemIcon(blue, bolt));
}

// The quickened state's own icon VMQUICK.bam ("StatDesc" row 38): a white zigzag on one
// 13 x 13 frame, sequence 0.
std::vector<uint8_t> QuickenedStateIcon() {
    CCellAnimationSource s;
    s.m_palette = CursorPalette();
    s.m_frames.push_back(Shape(13, 13, 0, 0, kWhite, [](int x, int y) {
        const int along = y < 5 ? 8 - y : y < 8 ? y - 1 : 12 - y;
        return y >= 1 && y <= 11 && std::abs(x - along) <= 1;
    }));
    s.m_cycles.push_back({0});
    return WriteCellAnimation(s);
}

// ---- the projectiles' cells: the bolt of VMBOLT and its trail, the arrow of SHAFT01 and the
// fizzle of a spell that failed ----

// One sequence of round cells that grow from radius r0 by step a frame and fade out.
std::vector<uint8_t> FadingPuff(std::vector<uint8_t> palette, int size, int frames, double r0, double step,
                                double sparks) {
    CCellAnimationSource s;
    s.m_palette = std::move(palette);
    std::vector<uint16_t> cycle;
    for (int frame = 0; frame < frames; ++frame) {
        CCellFrameSource f = CentredFrame(size);
        const double radius = r0 + step * frame, fade = 1.0 - double(frame) / frames;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const double dx = x + 0.5 - size / 2, dy = y + 0.5 - size / 2;
                const double r = std::sqrt(dx * dx + dy * dy);
                const double ring = std::exp(-(r - radius) * (r - radius) / 6.0);
                const double spark = sparks > 0 ? 0.5 + 0.5 * std::cos(sparks * std::atan2(dy, dx) + frame) : 1.0;
                f.m_pixels[size_t(y * size + x)] = GlowIndex(ring * spark * fade);
            }
        cycle.push_back(uint16_t(s.m_frames.size()));
        s.m_frames.push_back(f);
    }
    s.m_cycles.push_back(cycle);
    return WriteCellAnimation(s);
}

bool PutProjectileCells(const std::string& folder) {
    // An orange bolt with a long flickering tail, 40 x 40.
    const auto bolt = [](double along, double across, int frame) {
        const double tail = 13.0 + 3.0 * frame;
        const double head = std::exp(-(along * along + across * across) / 12.0);
        const double streak = along < 0 && along > -tail ? (1.0 + along / tail) * std::exp(-across * across / 4.0) * 0.8 : 0.0;
        return std::max(head, streak);
    };
    // A pale shaft with a bright head and fletching, 32 x 32.
    const auto arrow = [](double along, double across, int) {
        const double shaft = along > -12 && along < 10 && std::abs(across) < 0.9 ? 0.55 : 0.0;
        const double head = along >= 8 && along < 13 && std::abs(across) < (13 - along) * 0.6 ? 1.0 : 0.0;
        const double fletch = along > -13 && along < -8 && std::abs(across) < 2.5 ? 0.4 : 0.0;
        return std::max({shaft, head, fletch});
    };
    return Put(folder + "/VMBOLTB.bam", DirectedCells(GlowPalette(255, 130, 40), 40, 3, bolt)) &&
           Put(folder + "/VMARROWB.bam", DirectedCells(GlowPalette(210, 190, 150), 32, 1, arrow)) &&
           Put(folder + "/VMBOLTT.bam", FadingPuff(GlowPalette(255, 110, 30), 16, 4, 1.0, 1.5, 0)) &&
           Put(folder + "/SE10FIZZ.bam", FadingPuff(GlowPalette(170, 170, 200), 40, 8, 3.0, 2.0, 7));
}

// ---- the spell visuals shown in place, the beams, the comet and the door ----

// One sequence of the frames, each of w x h with the centre (cx, cy), brightness from
// shape(x, y, frame) on the palette.
CCellAnimationSource ShapedSequences(std::vector<uint8_t> palette, int sequences, int frames, int w, int h, int cx, int cy,
                                     const std::function<double(int, int, int, int)>& shape) {
    CCellAnimationSource s;
    s.m_palette = std::move(palette);
    for (int sequence = 0; sequence < sequences; ++sequence) {
        std::vector<uint16_t> cycle;
        for (int frame = 0; frame < frames; ++frame) {
            CCellFrameSource f;
            f.m_nWidth = uint16_t(w);
            f.m_nHeight = uint16_t(h);
            f.m_nCenterX = int16_t(cx);
            f.m_nCenterY = int16_t(cy);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) f.m_pixels.push_back(GlowIndex(shape(sequence, frame, x, y)));
            cycle.push_back(uint16_t(s.m_frames.size()));
            s.m_frames.push_back(f);
        }
        s.m_cycles.push_back(cycle);
    }
    return s;
}

// Flames licking up a w x h frame: brighter low and in the middle, flickering by frame.
double Flame(int x, int y, int w, int h, int frame, double seed) {
    const double across = std::abs(x + 0.5 - w / 2.0) / (w / 2.0);
    const double up = 1.0 - (y + 0.5) / h;
    const double flicker = 0.5 + 0.5 * std::sin(y * 0.45 + frame * 1.7 + seed + std::sin(x * 0.6 + frame) * 1.3);
    const double body = std::max(0.0, 1.0 - across * (1.2 + up * 0.5));
    return std::min(1.0, 1.5 * body * (0.5 + 0.5 * flicker) * (0.7 + 0.3 * (1.0 - up)));
}

// A streak across the frame along direction d of five (0 south .. 4 west), as the rays draw their
// copies: bright on its line, fading across it.
double Streak(int d, int x, int y, int size, int frame, double width) {
    const double a = (90.0 + 22.5 * d) * 3.14159265358979 / 180.0;
    const double ux = std::cos(a), uy = std::sin(a);
    const double dx = x + 0.5 - size / 2.0, dy = y + 0.5 - size / 2.0;
    const double along = dx * ux + dy * uy, across = -dx * uy + dy * ux;
    const double fade = std::max(0.0, 1.0 - std::abs(along) / (size / 2.0));
    const double ripple = 0.75 + 0.25 * std::sin(along * 0.9 + frame * 2.1);
    return std::exp(-across * across / width) * std::sqrt(fade) * ripple;
}

// An 8-bit bitmap whose palette recolours an animation drawn through it: the glow palette of the
// colour.
std::vector<uint8_t> PaletteBitmap(int red, int green, int blue) {
    CBitmapSource b;
    b.m_nBits = 8;
    b.m_nWidth = b.m_nHeight = 4;
    b.m_palette = GlowPalette(red, green, blue);
    b.m_pixels.assign(16, 2);
    return WriteBitmap(b);
}

// The action bar's and the scrolls' icons of the spells that show these visuals.
bool PutSpellVisualIcons(const std::string& folder) {
    const uint8_t gold = kMarks, blue = kMarks + 1, violet = kMarks + 3, orange = kMarks + 4, red = kMarks + 6;
    const auto flame = [](int x, int y) { return y >= 6 && y <= 28 && std::abs(x - 16) * 22 <= (y - 4) * 10; };
    const auto swirl = [](int x, int y) { return InDisc(x, y, 16, 16, 12) && !InDisc(x, y, 19, 14, 6); };
    const auto ray = [](int x, int y) { return std::abs(x - y) <= 1 && x >= 4 && x <= 28; };
    const auto beam = [](int x, int y) { return std::abs(x - y) <= 3 && x >= 4 && x <= 28; };
    const auto pillar = [](int x, int y) { return x >= 11 && x <= 21 && y >= 3 && y <= 29; };
    const auto leap = [](int x, int y) {
        return (x + y >= 28 && x + y <= 33 && x >= 8 && x <= 18) || (x + y >= 30 && x + y <= 35 && x >= 14 && x <= 24);
    };
    const auto comet = [](int x, int y) { return InDisc(x, y, 20, 22, 6) || (std::abs(x - y + 2) <= 1 && x >= 4 && x <= 18); };
    const auto door = [](int x, int y) {
        const int dx = (x - 16) * 3, dy = (y - 16) * 2;
        return dx * dx + dy * dy <= 900 && dx * dx + dy * dy >= 400;
    };
    return Put(folder + "/SPVMFLAM.bam", ItemIcon(orange, flame)) && Put(folder + "/SPVMAIR.bam", ItemIcon(blue, swirl)) &&
           Put(folder + "/SPVMRAY.bam", ItemIcon(gold, ray)) && Put(folder + "/SPVMBEAM.bam", ItemIcon(violet, beam)) &&
           Put(folder + "/SPVMPILL.bam", ItemIcon(red, pillar)) && Put(folder + "/SPVMLEAP.bam", ItemIcon(blue, leap)) &&
           Put(folder + "/SPVMCOMT.bam", ItemIcon(gold, comet)) && Put(folder + "/SPVMDOOR.bam", ItemIcon(violet, door));
}

bool PutSpellVisualCells(const std::string& folder) {
    // The air burst: a pale swirl that opens and fades, 72 x 72; "SHAir1" turns it sea green.
    const auto swirl = [](int, int frame, int x, int y) {
        const double dx = x + 0.5 - 36, dy = (y + 0.5 - 44) * 1.4, r = std::sqrt(dx * dx + dy * dy);
        const double radius = 6.0 + 3.2 * frame, fade = 1.0 - frame / 10.0;
        const double arms = 0.55 + 0.45 * std::cos(4.0 * std::atan2(dy, dx) + r * 0.25 - frame * 0.8);
        return std::exp(-(r - radius) * (r - radius) / 30.0) * arms * fade;
    };
    // The flame column: three pieces (the foot, the body, the crown), 44 x 40, standing on their
    // lower edge.
    const auto flameColumn = [](int sequence, int frame, int x, int y) {
        const double narrowing = 1.0 - 0.25 * sequence;
        const int w = 44;
        const int from = int(w * (1.0 - narrowing) / 2);
        if (x < from || x >= w - from) return 0.0;
        return Flame(x - from, y, w - 2 * from, 40, frame, sequence * 2.3) * (sequence == 2 ? 1.0 - (40 - y) / 60.0 : 1.0);
    };
    // The fire pillar: six pieces in three phases of two (rising, burning, sinking), 40 x 36.
    const auto pillar = [](int sequence, int frame, int x, int y) {
        const int phase = sequence / 2;
        const double strength = phase == 1 ? 1.0 : phase == 0 ? 0.35 + 0.13 * frame : 0.95 - 0.13 * frame;
        return Flame(x, y, 40, 36, frame, sequence) * std::clamp(strength, 0.1, 1.0);
    };
    // The comet: a bright head at the foot of a tail rising behind it, 40 x 72.
    const auto comet = [](int, int frame, int x, int y) {
        const double dx = x + 0.5 - 20, dy = y + 0.5 - 62;
        const double head = std::exp(-(dx * dx + dy * dy) / 40.0);
        const double tail = dy < 0 ? std::exp(-dx * dx / (6.0 - dy * 0.12)) * (1.0 + dy / 64.0) * (0.7 + 0.3 * std::sin(dy * 0.5 + frame)) : 0.0;
        return std::max(head, std::max(0.0, tail));
    };
    // The door: a violet oval that opens (6 frames) and then shimmers (8 frames), 48 x 72.
    const auto opening = [](int, int frame, int x, int y) {
        const double open = (frame + 1) / 6.0;
        const double dx = (x + 0.5 - 24) / (20.0 * open), dy = (y + 0.5 - 36) / 34.0;
        const double r = std::sqrt(dx * dx + dy * dy);
        return r < 1.0 ? 0.35 + 0.65 * r * r : std::exp(-(r - 1.0) * 12.0) * 0.8;
    };
    const auto middle = [](int, int frame, int x, int y) {
        const double dx = (x + 0.5 - 24) / 20.0, dy = (y + 0.5 - 36) / 34.0;
        const double r = std::sqrt(dx * dx + dy * dy);
        const double shimmer = 0.7 + 0.3 * std::sin(r * 9.0 - frame * 0.8);
        return r < 1.0 ? (0.35 + 0.65 * r * r) * shimmer : std::exp(-(r - 1.0) * 12.0) * 0.8;
    };
    // The boom: a burst of the gradient's colour range 0 (palette entries 4 to 15) that grows and
    // fades, 64 x 64.
    CCellAnimationSource boom;
    boom.m_palette = GlowPalette(255, 255, 255);
    for (int frame = 0; frame < 8; ++frame) {
        CCellFrameSource f = CentredFrame(64);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                const double dx = x + 0.5 - 32, dy = y + 0.5 - 32, r = std::sqrt(dx * dx + dy * dy);
                const double ring = std::exp(-(r - 4.0 - 3.5 * frame) * (r - 4.0 - 3.5 * frame) / 18.0) * (1.0 - frame / 8.0);
                if (ring > 0.05) f.m_pixels[size_t(y * 64 + x)] = uint8_t(4 + std::min(11, int(ring * 12)));
            }
        boom.m_frames.push_back(f);
    }
    boom.m_cycles.push_back({0, 1, 2, 3, 4, 5, 6, 7});
    return Put(folder + "/SHAir.bam", WriteCellAnimation(ShapedSequences(GlowPalette(200, 225, 255), 1, 10, 72, 72, 36, 44, swirl))) &&
           Put(folder + "/SHAir1.bmp", PaletteBitmap(60, 230, 160)) &&
           Put(folder + "/FlmStrk.bam", WriteCellAnimation(ShapedSequences(GlowPalette(255, 120, 30), 3, 8, 44, 40, 22, 39, flameColumn))) &&
           Put(folder + "/spscoric.bam", WriteCellAnimation(ShapedSequences(GlowPalette(255, 200, 70), 5, 4, 30, 30, 15, 15,
               [](int d, int frame, int x, int y) { return Streak(d, x, y, 30, frame, 5.0); }))) &&
           Put(folder + "/VMBEAMB.bam", WriteCellAnimation(ShapedSequences(GlowPalette(130, 110, 255), 5, 4, 24, 24, 12, 12,
               [](int d, int frame, int x, int y) { return Streak(d, x, y, 24, frame, 9.0); }))) &&
           Put(folder + "/VMPILLB.bam", WriteCellAnimation(ShapedSequences(GlowPalette(255, 70, 40), 6, 6, 40, 36, 20, 35, pillar))) &&
           Put(folder + "/ACOWG1.bam", WriteCellAnimation(ShapedSequences(GlowPalette(255, 230, 150), 1, 6, 40, 72, 20, 62, comet))) &&
           Put(folder + "/SPDimDr2.bam", WriteCellAnimation(ShapedSequences(GlowPalette(190, 90, 255), 1, 6, 48, 72, 24, 70, opening))) &&
           Put(folder + "/SPDimDr1.bam", WriteCellAnimation(ShapedSequences(GlowPalette(190, 90, 255), 1, 8, 48, 72, 24, 70, middle))) &&
           Put(folder + "/SPBOOM.bam", WriteCellAnimation(boom)) && PutSpellVisualIcons(folder);
}

// The burst spell's fireball in flight, and its explosion: a wide ring of fire that fades.
bool PutBurstCells(const std::string& folder) {
    return Put(folder + "/VMBURSTB.bam", FadingPuff(GlowPalette(255, 160, 50), 24, 4, 5.0, 0.5, 0)) &&
           Put(folder + "/VMBURSTX.bam", FadingPuff(GlowPalette(255, 90, 20), 128, 10, 8.0, 6.0, 9));
}
}  // namespace

// ---- the world map: its background, the area icons and the party's marker ----
namespace {

// A country of meadows with a river from the north-east and the roads between the sample's
// places, in one palette, as large as the world map's view: the places of the 640 x 480 map are
// scaled to it.
std::vector<uint8_t> WorldMapBackground() {
    constexpr int w = 1000, h = 564;
    CMosaicSource m;
    m.m_nWidth = w;
    m.m_nHeight = h;
    std::vector<uint8_t> palette(1024, 0);
    for (int i = 0; i < 64; ++i) {  // 0-63 meadow shades, 64-79 river, 80-95 road
        palette[size_t(i) * 4] = uint8_t(60 + i / 2), palette[size_t(i) * 4 + 1] = uint8_t(120 + i), palette[size_t(i) * 4 + 2] = uint8_t(80 + i);
    }
    for (int i = 0; i < 16; ++i) {
        palette[size_t(64 + i) * 4] = uint8_t(170 + i * 4), palette[size_t(64 + i) * 4 + 1] = uint8_t(110 + i * 3), palette[size_t(64 + i) * 4 + 2] = uint8_t(40 + i);
        palette[size_t(80 + i) * 4] = uint8_t(90 + i), palette[size_t(80 + i) * 4 + 1] = uint8_t(140 + i * 2), palette[size_t(80 + i) * 4 + 2] = uint8_t(180 + i * 2);
    }
    m.m_palettes = {palette};
    m.m_pixels.resize(size_t(w) * h);
    const auto nearSegment = [](int x, int y, int mapAx, int mapAy, int mapBx, int mapBy, int width) {
        const double ax = mapAx * w / 640.0, ay = mapAy * h / 480.0, bx = mapBx * w / 640.0, by = mapBy * h / 480.0;
        const double dx = bx - ax, dy = by - ay, t = std::clamp(((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
        const double px = ax + t * dx - x, py = ay + t * dy - y;
        return px * px + py * py <= width * width;
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t v = uint8_t(((x * 13 + y * 7) ^ (x * y)) % 24 + (y * 30) / h);
            const int river = int(660 + 90 * std::sin(y / 80.0) - y / 2);
            if (std::abs(x - river) < 9) v = uint8_t(64 + (x + y) % 16);
            if (nearSegment(x, y, 160, 220, 210, 330, 3) || nearSegment(x, y, 160, 220, 300, 120, 3) ||
                nearSegment(x, y, 210, 330, 340, 400, 3) || nearSegment(x, y, 340, 400, 300, 120, 3))
                v = uint8_t(80 + (x * 3 + y) % 16);
            m.m_pixels[size_t(y) * w + x] = v;
        }
    return WriteMosaic(m);
}

// Three sequences (a hall, a hill, a yard) of six frames: 0 open, 1 visited, 2 out of reach,
// 3 chosen, 4 and 5 the hover's pulse.
std::vector<uint8_t> WorldMapIcons() {
    CCellAnimationSource s;
    s.m_palette = CursorPalette();
    const auto set = [&](int i, uint8_t r, uint8_t g, uint8_t b) {
        s.m_palette[size_t(i) * 4] = b, s.m_palette[size_t(i) * 4 + 1] = g, s.m_palette[size_t(i) * 4 + 2] = r;
    };
    constexpr uint8_t kOpenFill = 40, kVisitedFill = 41, kFarFill = 42, kChosenFill = 43, kPulseA = 44, kPulseB = 45;
    set(kOpenFill, 230, 160, 150), set(kVisitedFill, 200, 240, 200), set(kFarFill, 120, 130, 150);
    set(kChosenFill, 250, 220, 90), set(kPulseA, 255, 240, 180), set(kPulseB, 240, 200, 120);
    const uint8_t fills[6] = {kOpenFill, kVisitedFill, kFarFill, kChosenFill, kPulseA, kPulseB};
    for (int sequence = 0; sequence < 3; ++sequence) {
        std::vector<uint16_t> cycle;
        for (int frame = 0; frame < 6; ++frame) {
            const int grow = frame >= 3 ? 2 : 0;
            s.m_frames.push_back(Shape(28, 28, 14, 14, fills[frame], [sequence, grow](int x, int y) {
                const int dx = x - 14, dy = y - 14;
                if (sequence == 0) return std::abs(dx) <= 8 + grow && dy >= -4 - grow && dy <= 9 + grow;  // a hall
                if (sequence == 1) return dy <= 9 + grow && std::abs(dx) * 2 <= dy + 12 + grow;          // a hill
                return dx * dx + dy * dy <= (9 + grow) * (9 + grow);                                     // a yard
            }));
            cycle.push_back(uint16_t(s.m_frames.size() - 1));
        }
        s.m_cycles.push_back(cycle);
    }
    return WriteCellAnimation(s);
}

// The party's marker: a pin, its point at the place.
std::vector<uint8_t> WorldMapMarker() {
    CCellAnimationSource s;
    s.m_palette = CursorPalette();
    s.m_frames.push_back(Shape(20, 30, 10, 28, kCross, [](int x, int y) {
        const int dx = x - 10, dy = y - 8;
        return dx * dx + dy * dy <= 36 || (y > 8 && y <= 28 && std::abs(dx) * 20 <= (28 - y) * 5);
    }));
    s.m_cycles.push_back({0});
    return WriteCellAnimation(s);
}

bool PutWorldMapPictures(const std::string& folder) {
    return Put(folder + "/WMSAMPLE.mos", WorldMapBackground()) && Put(folder + "/WMSMICON.bam", WorldMapIcons()) &&
           Put(folder + "/WMDAG.bam", WorldMapMarker());
}
}  // namespace

// The area maps' small pictures: a parchment of one tile-sized square per area tile (eight
// pixels for 64), the squares' grid a shade darker and a dark border, so the map screen shows
// the area's shape and where the view and the party stand on it.
std::vector<uint8_t> AreaMapPicture(int columns, int rows, uint8_t red, uint8_t green, uint8_t blue) {
    CMosaicSource s;
    s.m_nWidth = uint16_t(columns * 8);
    s.m_nHeight = uint16_t(rows * 8);
    s.m_nBlockSize = 64;
    std::vector<uint8_t> palette(1024, 0);
    auto entry = [&](int index, int r, int g, int b) {
        palette[size_t(index) * 4 + 0] = uint8_t(b);
        palette[size_t(index) * 4 + 1] = uint8_t(g);
        palette[size_t(index) * 4 + 2] = uint8_t(r);
    };
    entry(1, red, green, blue);
    entry(2, red * 3 / 4, green * 3 / 4, blue * 3 / 4);
    entry(3, 40, 30, 20);
    s.m_palettes = {palette};
    for (int y = 0; y < s.m_nHeight; ++y)
        for (int x = 0; x < s.m_nWidth; ++x) {
            const bool border = x < 2 || y < 2 || x >= s.m_nWidth - 2 || y >= s.m_nHeight - 2;
            s.m_pixels.push_back(border ? 3 : (x % 8 == 0 || y % 8 == 0) ? 2 : 1);
        }
    return WriteMosaic(s);
}

bool PutAreaMapPictures(const std::string& folder) {
    return Put(folder + "/SAMPLE.mos", AreaMapPicture(20, 16, 214, 196, 150)) &&
           Put(folder + "/SMPLYARD.mos", AreaMapPicture(20, 12, 176, 200, 142));
}

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_sample_pictures FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    bool ok = Put(folder + "/MPALETTE.bmp", ColourGradients()) && Put(folder + "/MPAL256.bmp", Gradients(256, 64)) &&
              Put(folder + "/NUMBERS.bam", Numbers()) && Put(folder + "/CURSORS.bam", Cursors(1)) &&
              Put(folder + "/CURS2X.bam", Cursors(2)) && Put(folder + "/CURSARW.bam", ScrollArrows()) &&
              Put(folder + "/NOICON.bam", NoIcon()) && Put(folder + "/CURSICON.bam", StateIcons()) && Put(folder + "/NUMBER.bam", WeightDigits(kWhite)) &&
              Put(folder + "/NUMBER2.bam", WeightDigits(kMarks)) && Put(folder + "/NUMBER3.bam", WeightDigits(kCross)) &&
              Put(folder + "/CONTBACK.bam", WeightBoxGround()) &&
              Put(folder + "/GRNDGLOW.bam", GroundGlow()) && Put(folder + "/SPMAGMIS.bam", MagicMissile()) &&
              Put(folder + "/VMGLIMMR.bam", Glimmer()) && Put(folder + "/SMPLBACK.png", StartBackground()) &&
              Put(folder + "/SMPLBTN.bam", ButtonCell(240, 40)) && Put(folder + "/SMPLBTNM.bam", ButtonCell(160, 36)) &&
              Put(folder + "/SMPLBTNS.bam", ButtonCell(100, 36)) && Put(folder + "/SMPLBTNA.bam", ButtonCell(140, 36)) &&
              Put(folder + "/SMPLBTNT.bam", ButtonCell(36, 32)) &&
              Put(folder + "/SMPLSLOT.bam", ButtonCell(48, 48)) && Put(folder + "/SMPLBTNW.bam", ButtonCell(680, 32)) &&
              Put(folder + "/SMPLSCRL.bam", ScrollBarCell()) &&
              Put(folder + "/COLGRAD.bam", ColourSwatch()) && Put(folder + "/WMPICKL.bam", MakePickMarkerCell(20, 15)) &&
              PutItemIcons(folder);
    const std::pair<const char*, const SPortraitLook*> portraits[] = {
        {"SMPLDWN", &kDawn}, {"SMPLEMB", &kEmber}, {"SMPLFRN", &kFern}};
    for (const auto& [name, look] : portraits)
        ok = ok && Put(folder + "/" + name + "M.bmp", Portrait(54, 84, *look)) &&
             Put(folder + "/" + name + "L.bmp", Portrait(210, 330, *look));
    // The inventory's member buttons: the portrait at the left and the name beside it.
    ok = ok && Put(folder + "/SMPLBTNP.bam", ButtonCell(180, 36));
    ok = ok && Put(folder + "/WMCHRH.bam", HealthBarCell(false)) && Put(folder + "/FILLBAR.bam", HealthBarCell(true));
    ok = ok && Put(folder + "/1IVP.png", PaperDoll());
    for (int n = 12; ok && n <= 13; ++n)
        ok = Put(folder + "/pal" + std::to_string(n) + ".bmp", PaletteGradient(n - 12, false)) &&
             Put(folder + "/pal" + std::to_string(n) + "c.bmp", PaletteGradient(n - 12, true));
    // The state flags' family's wares.
    ok = ok && PutStateFlagIcons(folder);
    ok = ok && PutSatchelIcons(folder);
    ok = ok && PutShieldIcon(folder);
    ok = ok && PutFortuneIcons(folder);
    ok = ok && PutWardingIcons(folder);
    // The party bar's: the keeper's still portrait, state icons, the locator arrow, empty slots.
    constexpr SPortraitLook kKeeper{{40, 40, 60}, {90, 80, 60}, {180, 140, 110}, {60, 60, 90}, {120, 120, 120}};
    // The portrait of a character without one of its own: a grey figure.
    constexpr SPortraitLook kNobody{{70, 70, 70}, {110, 110, 110}, {150, 150, 150}, {90, 90, 90}, {60, 60, 60}};
    ok = ok && Put(folder + "/SAMPLEKS.bmp", Portrait(54, 84, kKeeper)) && Put(folder + "/SAMPLEKL.bmp", Portrait(210, 330, kKeeper)) &&
         Put(folder + "/noportls.bmp", Portrait(54, 84, kNobody)) &&
         Put(folder + "/STATES.bam", PortraitStateIcons()) && Put(folder + "/LOCARROW.bam", LocatorArrow()) &&
         PutEmptySlots(folder);
    // The animated portraits of engine mode 3 go by the large portraits' names.
    const std::pair<const char*, const SPortraitLook*> animated[] = {
        {"SMPLDWNL", &kDawn}, {"SMPLEMBL", &kEmber}, {"SMPLFRNL", &kFern}, {"SAMPLEKL", &kKeeper}};
    for (const auto& [name, look] : animated) ok = ok && Put(folder + "/" + name + ".bam", AnimatedPortrait(*look));
    ok = ok && PutRestrictedWareIcons(folder);
    ok = ok && PutActionBarPictures(folder);
    for (int attacks = 1; ok && attacks <= 5; ++attacks)
        ok = Put(folder + "/RNDBASE" + std::to_string(attacks) + ".bmp", CombatRoundSchedule(attacks));
    for (int style = 0; ok && style < kFrameStyleCount; ++style) {
        const SFrameStyle& s = UIGetFrameStyle(style);
        ok = Put(folder + "/" + s.m_pszTexture + ".pvrz", FramePage(s));
    }
    ok = ok && Put(folder + "/VMQUICK.bam", QuickenedStateIcon());
    ok = ok && PutProjectileCells(folder);
    ok = ok && PutSampleVisualEffects(folder);
    ok = ok && PutBurstCells(folder);
    ok = ok && PutSpellVisualCells(folder);
    ok = ok && PutWorldMapPictures(folder);
    ok = ok && PutAreaMapPictures(folder);
    // The epilogue's picture: a dusk-coloured parchment the width of its menu's picture.
    ok = ok && Put(folder + "/EPILPIC.mos", AreaMapPicture(40, 15, 150, 110, 160));
    // The preset party's fourth member (KXJPARTY): slate ground, grey cloak, both sizes and the
    // animated one of engine mode 3.
    constexpr SPortraitLook kAsh{{50, 60, 70}, {90, 100, 110}, {214, 176, 150}, {70, 70, 80}, {90, 60, 40}};
    ok = ok && Put(folder + "/SMPLASHM.bmp", Portrait(54, 84, kAsh)) && Put(folder + "/SMPLASHL.bmp", Portrait(210, 330, kAsh)) &&
         Put(folder + "/SMPLASHL.bam", AnimatedPortrait(kAsh));
    return ok ? 0 : 1;
}
