/*
 * Draws a small four-legged figure out of capsules, frame by frame, and packs the frames into cell
 * animation files with a description text beside them. A table of file suffixes, groups and frame
 * counts drives everything: for each file, facing and frame a pose is chosen, turned into capsules
 * in the figure's own axes, projected to the screen and painted as palette indexes through a depth
 * buffer. The painter and the palette builder share one layout of colour ranges, so the two must
 * change together.
 */
#include "writers/sample_monster_cells.h"

#include <algorithm>
#include <cmath>

#include "writers/generated_pictures.h"
#include "writers/image_writers.h"
#include "writers/ini_writer.h"

namespace SampleMonsterCells {

namespace {

constexpr double kHoundPi = 3.14159265358979323846;
// Range r fills the twelve palette entries from 4 + 12 r: fur 4 to 15, muzzle 16 to 27.
constexpr int kHoundRangeFirst = 4;
constexpr int kHoundRangeEntries = 12;
enum EHoundRange { kFur = 0, kMuzzle = 1 };
// Ground y is drawn this much shorter than x: the view looks down at the meadow.
constexpr double kGroundScale = 0.55;

struct SPoint {
    double f = 0, r = 0, z = 0;  // forward along the facing, to the hound's right, up
};

// A capsule between two points of the hound's own axes; colour by range (-1: the fixed entry).
struct SPart {
    // Equal end points make the capsule a ball, as for the head, the nose and the eyes.
    SPoint a, b;
    double radius = 1;
    int range = kFur;
    uint8_t fixed = 0;
};

// The defaults are a hound standing still; PoseOf sets only what differs. A negative headDrop
// raises the head.
struct SPose {
    double lunge = 0;       // the whole hound forward
    double headForward = 0; // the head beyond its neck
    double headSide = 0;    // the head swung to its right
    double headDrop = 0;    // the head lowered
    double bodyHeight = 9;  // the back above the ground
    double step[4] = {};    // each paw forward (front left, front right, hind left, hind right)
    double lift[4] = {};
    double splay = 0;       // legs out sideways, lying on its side
    bool mouthOpen = false;
};

// The same group number means different things for an attack and for the other sequences, so the
// attacks return before the switch.
SPose PoseOf(int group, bool attack, int frame) {
    SPose p;
    if (attack) {
        p.mouthOpen = frame == 1;
        // The comma joins both assignments into one statement, so the if governs both. Frame 0
        // draws back, frame 1 strikes with the mouth open and frame 2 recovers.
        if (group == 0) p.lunge = (frame == 0) ? -1 : (frame == 1 ? 4 : 1), p.headForward = frame == 1 ? 2 : 0;
        if (group == 1) p.headSide = frame == 0 ? -3 : (frame == 1 ? 3 : 0), p.headForward = 1;
        if (group == 2) p.headForward = frame == 1 ? 5 : 0, p.headDrop = frame == 1 ? 1 : 0;
        return p;
    }
    switch (group) {
    case 0: {
        // Four frames make one full stride. Diagonal paws move together, the other pair half a
        // stride behind: the first pair steps 0, 2.5, 0, -2.5. The cosine lifts a paw only while
        // it swings forward, so it stays on the ground as it moves back.
        const double phase = frame * kHoundPi / 2;
        const double s = std::sin(phase) * 2.5, l = std::max(0.0, std::cos(phase)) * 1.5;
        const double ls = -std::sin(phase) * 2.5, ll = std::max(0.0, -std::cos(phase)) * 1.5;
        p.step[0] = s, p.lift[0] = l, p.step[3] = s, p.lift[3] = l;
        p.step[1] = ls, p.lift[1] = ll, p.step[2] = ls, p.lift[2] = ll;
        break;
    }
    case 1: p.bodyHeight = frame == 0 ? 9 : 9.5; break;
    case 2: p.headDrop = frame == 0 ? 3 : 4, p.headForward = 1; break;
    case 3: p.lunge = -2, p.headDrop = -2, p.bodyHeight = frame == 0 ? 9.5 : 9; break;
    case 4: {
        // Falls over its four frames and lies on its side.
        const double t = std::min(frame, 3) / 3.0;
        // The last frame reaches height 4, splay 5 and drop 4, the values of group 5, so the
        // twitching carries on from the fallen pose without a jump.
        p.bodyHeight = 9 - 5 * t, p.splay = 5 * t, p.headDrop = 4 * t;
        break;
    }
    case 5: p.bodyHeight = 4, p.splay = 5, p.headDrop = 4, p.step[2] = frame == 0 ? 1.5 : -1.5; break;
    default: break;
    }
    return p;
}

std::vector<SPart> MakeHound(const SPose& p, bool showEyes) {
    std::vector<SPart> parts;
    const double back = p.bodyHeight, l = p.lunge;
    // Legs first: the hips and shoulders, then the paws on the ground.
    const SPoint hips[4] = {{5 + l, -2.6, back - 2}, {5 + l, 2.6, back - 2}, {-6 + l, -2.6, back - 2}, {-6 + l, 2.6, back - 2}};
    for (int i = 0; i < 4; ++i) {
        const double side = hips[i].r < 0 ? -1 : 1;
        // Splay pushes each paw away from the middle on its own side and raises it a little: lying
        // down, with splay 5, a left paw without a step comes to r = -8.2 and z = 2.8.
        const SPoint paw{hips[i].f + p.step[i], hips[i].r + side * (0.6 + p.splay), std::max(0.8, 0.8 + p.lift[i] + p.splay * 0.4)};
        parts.push_back({hips[i], paw, 1.5, kMuzzle});
    }
    // The body, the tail and the neck.
    parts.push_back({{-6 + l, 0, back}, {5 + l, 0, back + 0.5}, 4.6, kFur});
    parts.push_back({{-9 + l, 0, back + 1}, {-13 + l, 0, back + 5}, 1.2, kMuzzle});
    // Everything on the head is placed from this point, so it follows each lunge, swing and drop.
    const SPoint head{9 + l + p.headForward, p.headSide, back + 3 - p.headDrop};
    parts.push_back({{6 + l, 0, back + 1}, head, 3, kFur});
    parts.push_back({head, head, 3.6, kFur});
    // Ears, muzzle, nose, eyes and the open mouth.
    parts.push_back({{head.f - 1, head.r - 2, head.z + 2.5}, {head.f - 1.5, head.r - 2.3, head.z + 4.5}, 1.0, kMuzzle});
    parts.push_back({{head.f - 1, head.r + 2, head.z + 2.5}, {head.f - 1.5, head.r + 2.3, head.z + 4.5}, 1.0, kMuzzle});
    const SPoint snout{head.f + 4.5, head.r, head.z - 1};
    parts.push_back({head, snout, 1.9, kMuzzle});
    parts.push_back({snout, snout, 0.9, -1, 203});
    if (showEyes) {
        parts.push_back({{head.f + 2.2, head.r - 1.6, head.z + 1}, {head.f + 2.2, head.r - 1.6, head.z + 1}, 0.7, -1, kEyeIndex});
        parts.push_back({{head.f + 2.2, head.r + 1.6, head.z + 1}, {head.f + 2.2, head.r + 1.6, head.z + 1}, 0.7, -1, kEyeIndex});
    }
    if (p.mouthOpen) {
        parts.push_back({{head.f + 2, head.r, head.z - 2.5}, {snout.f + 0.5, snout.r, snout.z - 2}, 1.1, -1, kMouthIndex});
        parts.push_back({{snout.f, snout.r - 0.8, snout.z - 1.5}, {snout.f, snout.r + 0.8, snout.z - 1.5}, 0.5, -1, kToothIndex});
    }
    return parts;
}

// A greater depth is nearer to the viewer.
struct SScreen {
    double x = 0, y = 0, depth = 0;
};

// Source facing s: 0 down the screen, 4 left, 8 up.
SScreen Project(const SPoint& q, int facing) {
    const double angle = facing * kHoundPi / 8;
    const double fx = -std::sin(angle), fy = std::cos(angle);  // forward on the ground
    const double rx = -fy, ry = fx;                            // the hound's right
    const double gx = q.f * fx + q.r * rx, gy = q.f * fy + q.r * ry;
    return {kCenterX + gx, kCenterY + gy * kGroundScale - q.z, gy + q.z * 0.2};
}

std::vector<uint8_t> Picture(const std::vector<SPart>& parts, int facing) {
    std::vector<uint8_t> pixels(size_t(kFrameWidth * kFrameHeight), 0);
    std::vector<double> depth(pixels.size(), -1e9);
    // The shadow under the body.
    for (int y = 0; y < kFrameHeight; ++y)
        for (int x = 0; x < kFrameWidth; ++x) {
            const double dx = (x + 0.5 - kCenterX) / 12.0, dy = (y + 0.5 - kCenterY) / 5.0;
            // The shadow leaves the depth buffer alone, so every part drawn later covers it.
            if (dx * dx + dy * dy <= 1) pixels[size_t(y * kFrameWidth + x)] = 1;
        }
    for (const SPart& part : parts) {
        const SScreen a = Project(part.a, facing), b = Project(part.b, facing);
        for (int y = 0; y < kFrameHeight; ++y)
            for (int x = 0; x < kFrameWidth; ++x) {
                const double px = x + 0.5, py = y + 0.5;
                const double vx = b.x - a.x, vy = b.y - a.y, len2 = vx * vx + vy * vy;
                // The nearest point on the projected axis; the clamp rounds the ends. A ball, or a
                // capsule seen end on, has no length on the screen, and the test avoids dividing
                // by zero.
                const double t = len2 > 1e-9 ? std::clamp(((px - a.x) * vx + (py - a.y) * vy) / len2, 0.0, 1.0) : 0.0;
                const double cx = a.x + vx * t, cy = a.y + vy * t;
                const double dx = px - cx, dy = py - cy, d2 = dx * dx + dy * dy;
                if (d2 > part.radius * part.radius) continue;
                // The bulge towards the viewer lets round parts cut into each other instead of
                // meeting as flat discs.
                const double z = a.depth + (b.depth - a.depth) * t + std::sqrt(part.radius * part.radius - d2) * 0.3;
                const size_t at = size_t(y * kFrameWidth + x);
                // At equal depth the later part wins, so the order in MakeHound settles ties.
                if (z < depth[at]) continue;
                depth[at] = z;
                if (part.range < 0) {
                    pixels[at] = part.fixed;
                    continue;
                }
                // Lit from the upper left; the rim darkest.
                const double light = (-dx - dy) / (part.radius * 1.6) + 1 - std::sqrt(d2) / part.radius * 0.6;
                // The centre gives entry 9, the upper left rim 10 and the lower right rim 3.
                const int entry = std::clamp(int(std::lround(5 + light * 4)), 0, kHoundRangeEntries - 1);
                pixels[at] = uint8_t(kHoundRangeFirst + part.range * kHoundRangeEntries + entry);
            }
    }
    return pixels;
}

// Entries are four bytes in the order blue, green, red and one byte left as the ramp palette has
// it. The steps are small enough to fit a byte: the lightest fur is 203, 169, 124.
std::vector<uint8_t> HoundPalette() {
    std::vector<uint8_t> palette = MakeRampPalette();
    auto put = [&](int index, int r, int g, int b) {
        palette[size_t(index) * 4] = uint8_t(b);
        palette[size_t(index) * 4 + 1] = uint8_t(g);
        palette[size_t(index) * 4 + 2] = uint8_t(r);
    };
    // Without false colours: a grey-brown coat and a darker muzzle.
    for (int e = 0; e < kHoundRangeEntries; ++e) {
        put(kHoundRangeFirst + e, 60 + e * 13, 48 + e * 11, 36 + e * 8);
        put(kHoundRangeFirst + kHoundRangeEntries + e, 34 + e * 9, 28 + e * 8, 24 + e * 6);
    }
    put(kEyeIndex, 16, 12, 10);
    put(kToothIndex, 240, 236, 220);
    put(kMouthIndex, 170, 30, 40);
    // The nose, which MakeHound names by the same bare number.
    put(203, 20, 16, 14);
    return palette;
}

std::vector<uint8_t> Cells(const SFile& file) {
    CCellAnimationSource s;
    s.m_palette = HoundPalette();
    // The groups before the file's own get empty cycles, so that group x 9 + facing remains the
    // cycle number: G15 has cycles 0 to 44 empty and its frames in 45 to 53. No cycles follow its
    // own group.
    for (int group = 0; group <= file.m_nGroup; ++group)
        for (int facing = 0; facing < 9; ++facing) {
            std::vector<uint16_t> cycle;
            if (group == file.m_nGroup)
                for (int frame = 0; frame < file.m_nFrames; ++frame) {
                    CCellFrameSource f;
                    f.m_nWidth = kFrameWidth;
                    f.m_nHeight = kFrameHeight;
                    f.m_nCenterX = kCenterX;
                    f.m_nCenterY = kCenterY;
                    f.m_pixels = HoundPixels(file.m_suffix, facing, frame);
                    // Taken before the frame is added, the size is the new frame's index.
                    cycle.push_back(uint16_t(s.m_frames.size()));
                    s.m_frames.push_back(std::move(f));
                }
            s.m_cycles.push_back(std::move(cycle));
        }
    return WriteCellAnimation(s);
}

}  // namespace

// Built once and kept for the whole run, so the reference stays valid. The frame counts must suit
// PoseOf: walking needs its four for a whole stride.
const std::vector<SFile>& HoundFiles() {
    static const std::vector<SFile> files = {{"G1", 1, 2},  {"G11", 0, 4}, {"G12", 2, 2}, {"G13", 3, 2},
                                             {"G14", 4, 4}, {"G15", 5, 2}, {"G2", 0, 3},  {"G21", 1, 3},
                                             {"G22", 2, 3}};
    return files;
}

// The suffix must match a table entry in full to find its group; an unknown one is drawn as group
// 1. An attack is told by the beginning "G2" alone.
std::vector<uint8_t> HoundPixels(const std::string& suffix, int facing, int frame) {
    const bool attack = suffix.rfind("G2", 0) == 0;
    int group = 1;
    for (const SFile& file : HoundFiles())
        if (file.m_suffix == suffix) group = file.m_nGroup;
    // The eyes are out of sight while it faces away.
    return Picture(MakeHound(PoseOf(group, attack, frame), facing < 6), facing);
}

std::string HoundDescription() {
    // The resref is the same prefix that begins the cell files' names.
    return WriteIniText({{"general",
                          {{"animation_type", "7000"}, {"move_scale", "8"}, {"personal_space", "3"},
                           {"color_blood", "47"}, {"sound_freq", "60"}, {"sound_death", "FAL_01B"}}},
                         {"monster", {{"resref", kHoundPrefix}, {"split_bams", "1"}, {"false_color", "1"}}}});
}

}  // namespace SampleMonsterCells

std::vector<std::pair<std::string, std::vector<uint8_t>>> MakeSampleMonsterCells() {
    using namespace SampleMonsterCells;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> out;
    for (const SFile& file : HoundFiles()) out.emplace_back(std::string(kHoundPrefix) + file.m_suffix + ".bam", Cells(file));
    // Kept in a variable because both iterators below must come from the same string.
    const std::string description = HoundDescription();
    out.emplace_back("7F50.ini", std::vector<uint8_t>(description.begin(), description.end()));
    return out;
}
