#include "writers/sample_scenery_looks.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "writers/generated_pictures.h"
#include "writers/image_writers.h"
#include "writers/ini_writer.h"

namespace SampleSceneryLooks {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Pixels of one frame with their size, for drawing into.
struct SCanvas {
    int w, h;
    std::vector<uint8_t> p;
    SCanvas(int width, int height) : w(width), h(height), p(size_t(width * height), 0) {}
    void Put(int x, int y, uint8_t index) {
        if (x >= 0 && y >= 0 && x < w && y < h) p[size_t(y * w + x)] = index;
    }
    void Disc(double cx, double cy, double rx, double ry, uint8_t index) {
        for (int y = int(cy - ry) - 1; y <= int(cy + ry) + 1; ++y)
            for (int x = int(cx - rx) - 1; x <= int(cx + rx) + 1; ++x) {
                const double dx = (x - cx) / rx, dy = (y - cy) / ry;
                if (dx * dx + dy * dy <= 1.0) Put(x, y, index);
            }
    }
    void Line(double x0, double y0, double x1, double y1, int pen, uint8_t index) {
        const int steps = int(std::ceil(std::max(std::fabs(x1 - x0), std::fabs(y1 - y0)))) + 1;
        for (int s = 0; s <= steps; ++s) {
            const double t = double(s) / steps;
            const int x = int(std::lround(x0 + (x1 - x0) * t)), y = int(std::lround(y0 + (y1 - y0) * t));
            for (int dy = 0; dy < pen; ++dy)
                for (int dx = 0; dx < pen; ++dx) Put(x + dx - pen / 2, y + dy - pen / 2, index);
        }
    }
};

// The screen direction of a facing: 0 down, 4 left, 8 up, 12 right.
double DirX(int facing) { return -std::sin(facing * kPi / 8.0); }
double DirY(int facing) { return std::cos(facing * kPi / 8.0); }

// Entry e (0 dark .. 11 light) of a colour range of the fixed layout.
uint8_t RangeEntry(int range, int entry) { return uint8_t(4 + range * 12 + std::clamp(entry, 0, 11)); }

// Entries 1 to 9 of the unranged looks: shadow, fur, dark fur, cream, eye, (unused), feathers, dark
// feathers, beak.
std::vector<uint8_t> ScenePalette() {
    std::vector<uint8_t> p(1024, 0);
    auto set = [&](int i, int r, int g, int b) {
        p[size_t(i) * 4] = uint8_t(b);
        p[size_t(i) * 4 + 1] = uint8_t(g);
        p[size_t(i) * 4 + 2] = uint8_t(r);
    };
    set(0, 0, 255, 0);
    set(1, 0, 0, 0);
    set(2, 196, 120, 48);
    set(3, 120, 64, 24);
    set(4, 240, 220, 180);
    set(5, 20, 20, 20);
    set(7, 236, 228, 210);
    set(8, 70, 56, 44);
    set(9, 240, 200, 40);
    return p;
}

// The picture turned clockwise by the angle about (cx, cy) and lowered by drop rows.
std::vector<uint8_t> Turned(const SCanvas& c, double angle, double cx, double cy, int drop) {
    std::vector<uint8_t> out(c.p.size(), 0);
    const double cs = std::cos(angle), sn = std::sin(angle);
    for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x) {
            const double dx = x - cx, dy = y - drop - cy;
            const int fx = int(std::lround(cx + dx * cs + dy * sn)), fy = int(std::lround(cy - dx * sn + dy * cs));
            if (fx >= 0 && fy >= 0 && fx < c.w && fy < c.h) out[size_t(y * c.w + x)] = c.p[size_t(fy * c.w + fx)];
        }
    return out;
}

std::vector<uint8_t> Cells(int groups, int cyclesPerGroup, int width, int height, int cx, int cy,
                           const std::vector<uint8_t>& palette, const std::function<int(int)>& frames,
                           const std::function<int(int)>& facingOf,
                           const std::function<std::vector<uint8_t>(int, int, int)>& pixels) {
    CCellAnimationSource s;
    s.m_palette = palette;
    for (int g = 0; g < groups; ++g)
        for (int c = 0; c < cyclesPerGroup; ++c) {
            std::vector<uint16_t> lookup;
            for (int f = 0; f < frames(g); ++f) {
                CCellFrameSource frame;
                frame.m_nWidth = uint16_t(width);
                frame.m_nHeight = uint16_t(height);
                frame.m_nCenterX = int16_t(cx);
                frame.m_nCenterY = int16_t(cy);
                frame.m_pixels = pixels(g, facingOf(c), f);
                lookup.push_back(uint16_t(s.m_frames.size()));
                s.m_frames.push_back(std::move(frame));
            }
            s.m_cycles.push_back(std::move(lookup));
        }
    return WriteCellAnimation(s);
}

}  // namespace

int LamplighterFrames(int group) { return group == 2 ? 3 : 4; }
int ThistlecatFrames(int group) { return group == 0 ? 6 : group == 3 ? 3 : 4; }
int BrindlewingFrames(int) { return 6; }

std::vector<uint8_t> LamplighterPixels(int group, int facing, int frame) {
    SCanvas c(kLamplighterWidth, kLamplighterHeight);
    const double fx = DirX(facing), fy = DirY(facing);
    // Twitching, she raises the lamp higher each frame; hurt, she sways back.
    const double lift = group == 4 ? 2.0 * frame : 0.0;
    const double sway = group == 2 ? 1.5 * (frame + 1) : 0.0;
    const double bx = 18 - fx * sway;
    // The robe: a long bell, light towards the facing.
    for (int y = 24; y <= 55; ++y) {
        const double half = 5 + (y - 24) * 0.28;
        for (int x = int(bx - half); x <= int(bx + half); ++x) {
            const double side = (x - bx) / half;
            const int shade = 6 + int(std::lround(3 * side * -fx)) - (y > 52 ? 2 : 0);
            c.Put(x, y, RangeEntry(2, shade));
        }
    }
    c.Put(int(bx), 55, 0);
    // Shoulders, head and hair, the face turned along the facing.
    c.Disc(bx, 25, 7, 3, RangeEntry(2, 8));
    c.Disc(bx, 16, 5, 5.5, RangeEntry(3, 7));
    c.Disc(bx - fx * 1.5, 14 - fy * 1.5, 5, 4.5, RangeEntry(6, 5));
    c.Disc(bx + fx * 2.5, 17 + fy * 1.5, 2.2, 2.2, RangeEntry(3, 9));
    // The pole along the facing, up to the lamp; its flame flickers with the frame.
    const double hx = bx + fx * 8, hy = 32 + fy * 4;
    const double tx = hx + fx * 6, ty = hy - 22 - lift;
    c.Line(bx, 30, hx, hy, 2, RangeEntry(3, 6));
    c.Line(hx, hy + 8, tx, ty, 1, RangeEntry(0, 4));
    c.Disc(tx, ty + 1, 2.5, 2.5, RangeEntry(0, 9));
    c.Disc(tx, ty - 1 - (frame % 2), 1.4, 2.0 + (frame % 2), RangeEntry(4, 11));
    if (group == 3) {
        // Lying down over her frames: on her side in the last.
        const double t = double(frame) / (LamplighterFrames(3) - 1);
        SCanvas lying(c.w, c.h);
        lying.p = Turned(c, t * kPi / 2, 18, 48, int(std::lround(t * 6)));
        c = lying;
    }
    return c.p;
}

std::vector<uint8_t> ThistlecatPixels(int group, int facing, int frame) {
    SCanvas c(kThistlecatWidth, kThistlecatHeight);
    const double fx = DirX(facing), fy = DirY(facing) * 0.6;
    const double cx = 20, cy = 20;
    // Walking, the legs swing with the frame; hurt, it crouches.
    const double swing = group == 0 ? 3.0 * std::sin(frame * kPi / 3) : 0.0;
    const double crouch = group == 3 ? 2.0 : 0.0;
    for (int leg = 0; leg < 4; ++leg) {
        const double along = leg < 2 ? 5 : -5, across = leg % 2 == 0 ? 3 : -3;
        const double lx = cx + fx * along - fy * across, ly = cy + fy * along + fx * across * 0.6;
        const double s = (leg == 0 || leg == 3) ? swing : -swing;
        c.Line(lx, ly, lx + fx * s, ly + 4 - crouch + fy * s, 2, 3);
    }
    c.Disc(cx, cy - crouch, 8, 4.5, 2);
    // The tail opposite the head, curling with the frame in the idle groups.
    const double curl = group == 5 ? 3.0 * (frame % 2 == 0 ? 1 : -1) : 1.0 * (frame % 2);
    c.Line(cx - fx * 7, cy - crouch - fy * 7, cx - fx * 13 + fy * curl, cy - crouch - fy * 12 - 4 - curl, 2, 3);
    const double hx = cx + fx * 9, hy = cy - 3 - crouch + fy * 9;
    c.Disc(hx, hy, 4, 3.5, 2);
    c.Disc(hx + fx * 2, hy + 1 + fy * 2, 2, 1.5, 4);
    c.Put(int(std::lround(hx + fx * 2.5)), int(std::lround(hy - 1)), 5);
    // Ears.
    c.Put(int(std::lround(hx - 2)), int(std::lround(hy - 4)), 3);
    c.Put(int(std::lround(hx + 2)), int(std::lround(hy - 4)), 3);
    if (group == 4) {
        const double t = double(frame) / (ThistlecatFrames(4) - 1);
        SCanvas lying(c.w, c.h);
        lying.p = Turned(c, t * kPi / 2, 20, 22, 0);
        c = lying;
    }
    return c.p;
}

std::vector<uint8_t> BrindlewingPixels(int group, int facing, int frame) {
    SCanvas c(kBrindlewingWidth, kBrindlewingHeight);
    const double fx = DirX(facing), fy = DirY(facing) * 0.5;
    const double cx = 32, cy = 20;
    // Gliding, the wings hold level and dip slowly; flapping, they beat over the six frames.
    const double beat = group == 1 ? 8.0 * std::sin(frame * kPi / 3) : 2.0 * std::sin(frame * kPi / 3);
    // The wings spread across the line of flight.
    const double ax = -fy * 2, ay = fx;
    const double norm = std::max(0.3, std::sqrt(ax * ax + ay * ay));
    for (const double side : {1.0, -1.0}) {
        const double ux = side * ax / norm, uy = side * ay / norm * 0.8;
        const double rootX = cx + ux * 4, rootY = cy + uy * 4;
        const double tipX = cx + ux * 26, tipY = cy + uy * 26 - beat;
        c.Line(rootX, rootY, tipX, tipY, 5, 7);
        c.Line(rootX + (tipX - rootX) * 0.6, rootY + (tipY - rootY) * 0.6, tipX, tipY, 3, 8);
    }
    c.Disc(cx, cy, 7, 4.5, 7);
    c.Disc(cx + fx * 8, cy + fy * 8 - 1, 3.5, 3, 7);
    c.Put(int(std::lround(cx + fx * 9)), int(std::lround(cy + fy * 8 - 2)), 5);
    c.Line(cx + fx * 11, cy + fy * 11 - 1, cx + fx * 14, cy + fy * 14 - 1, 2, 9);
    c.Line(cx - fx * 6, cy - fy * 6, cx - fx * 13, cy - fy * 13 + 1, 4, 8);
    // Its shadow far below on the ground: palette entry 1, which a flying creature never draws.
    c.Disc(32, 46, 8, 2, 1);
    return c.p;
}

}  // namespace SampleSceneryLooks

std::vector<std::pair<std::string, std::vector<uint8_t>>> MakeSampleSceneryLooks() {
    using namespace SampleSceneryLooks;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
    auto text = [](const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); };

    files.emplace_back("4410.ini", text(WriteIniText({
                                       {"general",
                                        {{"animation_type", "4000"}, {"personal_space", "3"}, {"ellipse", "16"}}},
                                       {"town_static", {{"can_lie_down", "1"}, {"false_color", "1"},
                                                        {"resref", kLamplighterCells}}},
                                   })));
    // Sixteen facings a group, unmirrored; the range palette stands in for the resource's own.
    files.emplace_back(std::string(kLamplighterCells) + ".bam",
                       Cells(kLamplighterGroups, 16, kLamplighterWidth, kLamplighterHeight, kLamplighterCenterX,
                             kLamplighterCenterY, MakeRampPalette(), LamplighterFrames, [](int c) { return c; },
                             LamplighterPixels));

    files.emplace_back("c050.ini", text(WriteIniText({
                                       {"general",
                                        {{"animation_type", "c000"}, {"move_scale", "4"}, {"personal_space", "2"},
                                         {"ellipse", "12"}}},
                                       {"ambient", {{"false_color", "0"}, {"invulnerable", "0"}, {"list_type", "0"},
                                                    {"path_smooth", "0"}, {"resref", kThistlecatPrefix}}},
                                   })));
    // Cycle c of a group shows facing 2c in both files: the body serves 0-9 (and, mirrored, the
    // others under "Sprite Mirror"), the east file 10-15.
    for (const char* suffix : {"G1", "G1E"})
        files.emplace_back(std::string(kThistlecatPrefix) + suffix + ".bam",
                           Cells(kThistlecatGroups, 8, kThistlecatWidth, kThistlecatHeight, kThistlecatCenterX,
                                 kThistlecatCenterY, ScenePalette(), ThistlecatFrames, [](int c) { return 2 * c; },
                                 ThistlecatPixels));

    files.emplace_back("d050.ini", text(WriteIniText({
                                       {"general", {{"animation_type", "d000"}, {"move_scale", "7"}}},
                                       {"flying", {{"false_color", "0"}, {"resref", kBrindlewingCells}}},
                                   })));
    files.emplace_back(std::string(kBrindlewingCells) + ".bam",
                       Cells(kBrindlewingGroups, 9, kBrindlewingWidth, kBrindlewingHeight, kBrindlewingCenterX,
                             kBrindlewingCenterY, ScenePalette(), BrindlewingFrames, [](int c) { return c; },
                             BrindlewingPixels));
    return files;
}
