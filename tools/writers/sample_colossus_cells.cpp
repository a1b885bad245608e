/*
 * Draws the colossus frame by frame and packs it into cell files, with a description text at the
 * end. For one frame, a pose is worked out from the file's group and the frame number, turned into
 * capsules on the body's own axes, projected for the facing and painted through a depth buffer.
 * The finished picture is then cut into upright strips, one for each part's file. The strips share
 * frame numbers and cycles, and their centres are shifted so that they join up again at one foot
 * point.
 */
#include "writers/sample_colossus_cells.h"

#include <algorithm>
#include <cmath>

#include "writers/generated_pictures.h"
#include "writers/image_writers.h"
#include "writers/ini_writer.h"

namespace SampleColossusCells {

namespace {

constexpr double kColossusPi = 3.14159265358979323846;
// Ground y is drawn this much shorter than x: the view looks down at the ford.
constexpr double kColossusGround = 0.55;

struct SPoint {
    double f = 0, r = 0, z = 0;  // forward along the facing, to its right, up
};

// A capsule between two points of the body's own axes; range -1 draws the fixed entry.
struct SPart {
    SPoint a, b;
    double radius = 1;
    int range = kMud;
    uint8_t fixed = 0;
};

// The defaults are the standing pose, so PoseOf sets just what differs from it. Index 0 of the
// pairs is the left side (negative r) and index 1 the right.
struct SPose {
    double lunge = 0;      // the whole body forward
    double height = 1;     // the upper body's height, 1 standing, low when fallen
    double spread = 0;     // the base flowing outwards as it falls
    double bob = 0;        // the upper body raised
    double step[2] = {};   // each foot forward (left, right)
    double lift[2] = {};
    SPoint hand[2] = {{6, -34, 46}, {6, 34, 46}};
    double headDrop = 0;
    double headTurn = 0;
    bool hurt = false;
    bool mouthOpen = false;
};

SPoint Lerp(const SPoint& a, const SPoint& b, double t) {
    return {a.f + (b.f - a.f) * t, a.r + (b.r - a.r) * t, a.z + (b.z - a.z) * t};
}

SPose PoseOf(const SFile& file, int frame) {
    SPose p;
    // Runs from 0 on the first frame to 1 on the last, so five frames give 0, 0.25, 0.5, 0.75 and
    // 1. A file of one frame stays at 0 instead of dividing by zero.
    const double t = file.m_nFrames > 1 ? double(frame) / (file.m_nFrames - 1) : 0.0;
    // The swing of an attack: out and back again.
    const double swing = std::sin(t * kColossusPi);
    // G1 and G2 both number their groups from 0, so the G2 poses are settled here and return
    // before the G1 switch can match the same number.
    if (file.m_bG2) {
        switch (file.m_nGroup) {
        case 0:  // the right arm across from out behind it
            p.hand[1] = Lerp({-10, 46, 96}, {34, -12, 52}, t);
            p.lunge = swing * 4;
            break;
        case 1:  // the left arm back across
            p.hand[0] = Lerp({-10, -46, 96}, {34, 12, 52}, t);
            p.lunge = swing * 4;
            break;
        case 2:  // both fists thrust forward
            p.hand[0] = {6 + swing * 38, -18, 70};
            p.hand[1] = {6 + swing * 38, 18, 70};
            p.lunge = swing * 6;
            // Over five frames swing is 0, 0.71, 1, 0.71 and 0, so the mouth is open on the middle
            // three.
            p.mouthOpen = swing > 0.7;
            break;
        case 3:  // a clod of mud flung forward
            p.hand[1] = Lerp({-16, 30, 112}, {42, 20, 78}, t);
            break;
        default:  // both hands raised, calling up the marsh
            p.hand[0] = {10, -26 - swing * 6, 60 + swing * 56};
            p.hand[1] = {10, 26 + swing * 6, 60 + swing * 56};
            p.mouthOpen = true;
            break;
        }
        return p;
    }
    switch (file.m_nGroup) {
    case 0: {
        // Divided by the frame count, not by one less: eight frames are 45 degrees apart and the
        // last leads on into the first, so the walk loops without a doubled frame.
        const double phase = frame * 2 * kColossusPi / file.m_nFrames;
        p.step[0] = std::sin(phase) * 8;
        p.step[1] = -p.step[0];
        // The cosine is positive while the sine grows, so a foot is off the ground just while it
        // moves forward and slides back at ground height.
        p.lift[0] = std::max(0.0, std::cos(phase)) * 4;
        p.lift[1] = std::max(0.0, -std::cos(phase)) * 4;
        p.bob = std::fabs(std::sin(phase)) * 2;
        // Each hand swings against the foot of its own side.
        p.hand[0].f = 6 - p.step[0] * 1.2;
        p.hand[1].f = 6 - p.step[1] * 1.2;
        break;
    }
    // A quarter turn a frame: over four frames the body is at 0, 1.5, 0 and -1.5.
    case 1: p.bob = std::sin(frame * kColossusPi / 2) * 1.5; break;
    case 2:
        p.headTurn = std::sin(frame * kColossusPi / 2) * 5;
        p.hand[1] = {10, 30, 54 + std::fabs(std::sin(frame * kColossusPi / 2)) * 10};
        break;
    case 3:
        p.hurt = true;
        // Three frames give -1, -6 and -1: it is knocked back and recovers, but even the end
        // frames stand a little behind the rest position.
        p.lunge = -5 * swing - 1;
        // MakeBody subtracts the drop, so a negative one throws the head up.
        p.headDrop = -3;
        p.mouthOpen = true;
        break;
    case 4: {
        // Falls over its frames into a heap of mud.
        p.height = 1 - 0.72 * t;
        // The values at t = 1 (height 0.28, spread 12, head drop 20, hands at 14, 44 to either
        // side and 10 up) are the ones the quivering heap below starts from. Change both together,
        // or the body jumps between the two sequences.
        p.spread = 12 * t;
        p.headDrop = 20 * t;
        p.hand[0] = {6 + 8 * t, -34 - 10 * t, 46 - 36 * t};
        p.hand[1] = {6 + 8 * t, 34 + 10 * t, 46 - 36 * t};
        break;
    }
    default:  // the heap quivers
        p.height = 0.28;
        p.spread = 12;
        p.headDrop = 20;
        // The hands take turns: on even frames the left is at 10 and the right at 14, on odd
        // frames the other way round.
        p.hand[0] = {14, -44, 10.0 + (frame % 2) * 4};
        p.hand[1] = {14, 44, 10.0 + ((frame + 1) % 2) * 4};
        break;
    }
    return p;
}

// Turns a pose into capsules in body axes, before any facing is applied. A part whose two ends are
// the same point is a ball. The order of the list matters only where depths are equal, since
// Picture sorts out the overlaps pixel by pixel.
std::vector<SPart> MakeBody(const SPose& p, bool showFace) {
    std::vector<SPart> parts;
    const int mud = p.hurt ? kHurt : kMud;
    const double h = p.height, l = p.lunge, up = p.bob;
    // The wide base: a ring of mud mounds, and one under the middle.
    for (int k = 0; k < 10; ++k) {
        // Ten mounds, 36 degrees apart. Neither the ring nor the middle mound takes the lunge or
        // the height, so the body leans and sinks over a base that stays on its spot.
        const double angle = k * 2 * kColossusPi / 10;
        const double ring = 34 + p.spread;
        const SPoint at{std::cos(angle) * ring, std::sin(angle) * ring, 8};
        parts.push_back({at, at, 13, mud});
    }
    parts.push_back({{0, 0, 10}, {0, 0, 10}, 26 + p.spread * 0.5, mud});
    // Legs, thick and short.
    for (int side = 0; side < 2; ++side) {
        const double r = side == 0 ? -16 : 16;
        // The upper end follows the lunge and the height while the foot follows just its own step
        // and lift, so a lunge tilts the legs instead of sliding the feet.
        parts.push_back({{l, r, 26 * h}, {p.step[side], r * 1.1, 6 + p.lift[side]}, 13, mud});
    }
    // The hulk of the body, moss in clumps on its back and shoulders.
    const double hips = 30 * h + up, chest = 70 * h + up;
    parts.push_back({{l - 2, 0, hips}, {l + 2, 0, chest}, 33, mud});
    for (const SPoint& clump : {SPoint{-22, -12, 58}, SPoint{-22, 12, 62}, SPoint{-20, 0, 78}, SPoint{-12, -20, 84}})
        parts.push_back({{l + clump.f, clump.r, clump.z * h + up}, {l + clump.f, clump.r, clump.z * h + up}, 9, kMoss});
    const SPoint shoulders[2] = {{l + 2, -34, 80 * h + up}, {l + 2, 34, 80 * h + up}};
    for (int side = 0; side < 2; ++side) {
        parts.push_back({shoulders[side], shoulders[side], 15, kMoss});
        // The height factor is held at 0.3 or more, just above the heap's 0.28. Lunge and bob are
        // added here too, so poses give their hands relative to the body.
        const SPoint hand{p.hand[side].f + l, p.hand[side].r * 1.15, p.hand[side].z * std::max(h, 0.3) + up};
        parts.push_back({shoulders[side], hand, 11, mud});
        parts.push_back({hand, hand, 13, kMoss});
    }
    // The head, sunk between the shoulders, its eyes and mouth.
    const SPoint head{l + 10, p.headTurn, 102 * h + up - p.headDrop};
    // For the fallen heap the centre comes to 102 x 0.28 - 20, about 8.6 above the ground, level
    // with the mounds.
    parts.push_back({head, head, 17, mud});
    // The eyes and mouth sit near the front of the head, and their forward offset gives them the
    // depth to win over it when the figure looks down the screen.
    if (showFace) {
        for (const double side : {-5.5, 5.5}) {
            const SPoint eye{head.f + 14, head.r + side, head.z + 3};
            parts.push_back({eye, eye, 2.4, -1, kEyeIndex});
        }
        const SPoint mouth{head.f + 15, head.r, head.z - 6};
        parts.push_back({{mouth.f, mouth.r - 4, mouth.z}, {mouth.f, mouth.r + 4, mouth.z}, p.mouthOpen ? 2.6 : 1.3, -1,
                         kMouthIndex});
    }
    return parts;
}

struct SScreen {
    double x = 0, y = 0, depth = 0;
};

// Source facing s: 0 down the screen, 4 left, 8 up.
SScreen Project(const SPoint& q, int facing) {
    // A facing is an eighth of a half turn. For facing 4 the angle is 90 degrees: forward becomes
    // (-1, 0), left on the screen, and the figure's right (0, -1), up the screen.
    const double angle = facing * kColossusPi / 8;
    const double fx = -std::sin(angle), fy = std::cos(angle);  // forward on the ground
    const double rx = -fy, ry = fx;                            // its right
    const double gx = q.f * fx + q.r * rx, gy = q.f * fy + q.r * ry;
    // Height is taken off y at full scale while ground distance is shortened. Depth grows towards
    // the viewer: mostly with the unshortened ground y, and a little with height.
    return {kCenterX + gx, kCenterY + gy * kColossusGround - q.z, gy + q.z * 0.2};
}

// Paints the parts over index 0 with a depth test, so they may come in any order. The shadow,
// index 1, leaves the depth buffer untouched, and any part drawn over it wins.
std::vector<uint8_t> Picture(const std::vector<SPart>& parts, int facing) {
    std::vector<uint8_t> pixels(size_t(kFrameWidth * kFrameHeight), 0);
    std::vector<double> depth(pixels.size(), -1e9);
    // The shadow on the ground.
    for (int y = 0; y < kFrameHeight; ++y)
        for (int x = 0; x < kFrameWidth; ++x) {
            // An ellipse with half axes of 50 and 18 pixels, measured from pixel centres. It keeps
            // its size and place whatever the pose.
            const double dx = (x + 0.5 - kCenterX) / 50.0, dy = (y + 0.5 - kCenterY) / 18.0;
            if (dx * dx + dy * dy <= 1) pixels[size_t(y * kFrameWidth + x)] = 1;
        }
    for (const SPart& part : parts) {
        const SScreen a = Project(part.a, facing), b = Project(part.b, facing);
        const double vx = b.x - a.x, vy = b.y - a.y, len2 = vx * vx + vy * vy;
        // Only the capsule's box is looked at.
        const int x0 = std::max(0, int(std::floor(std::min(a.x, b.x) - part.radius)));
        const int x1 = std::min(kFrameWidth - 1, int(std::ceil(std::max(a.x, b.x) + part.radius)));
        const int y0 = std::max(0, int(std::floor(std::min(a.y, b.y) - part.radius)));
        const int y1 = std::min(kFrameHeight - 1, int(std::ceil(std::max(a.y, b.y) + part.radius)));
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                const double px = x + 0.5, py = y + 0.5;
                // The nearest point on the projected axis; the clamp rounds off the ends. Balls,
                // and capsules seen end on, have no length on the screen and would divide by zero,
                // so they use their first end.
                const double t = len2 > 1e-9 ? std::clamp(((px - a.x) * vx + (py - a.y) * vy) / len2, 0.0, 1.0) : 0.0;
                const double dx = px - (a.x + vx * t), dy = py - (a.y + vy * t), d2 = dx * dx + dy * dy;
                if (d2 > part.radius * part.radius) continue;
                // The axis depth plus a bulge that is highest at the middle, so parts that cross
                // meet along a curve rather than one covering the other whole.
                const double z = a.depth + (b.depth - a.depth) * t + std::sqrt(part.radius * part.radius - d2) * 0.3;
                const size_t at = size_t(y * kFrameWidth + x);
                // Equal depth goes to the later part.
                if (z < depth[at]) continue;
                depth[at] = z;
                if (part.range < 0) {
                    pixels[at] = part.fixed;
                    continue;
                }
                // Lit from the upper left, the rim darkest, and a little grain of mud.
                const double grain = ((x * 7 + y * 13) % 5) * 0.08;
                // Without grain the middle of a part has light 1 and so entry 9, the upper left
                // rim about entry 10 and the lower right rim about 3. The clamp below keeps the
                // result from running into the neighbouring colour range.
                const double light = (-dx - dy) / (part.radius * 1.6) + 1 - std::sqrt(d2) / part.radius * 0.6 - grain;
                const int entry = std::clamp(int(std::lround(5 + light * 4)), 0, kRangeEntries - 1);
                pixels[at] = uint8_t(kRangeFirst + part.range * kRangeEntries + entry);
            }
    }
    return pixels;
}

// Entries take four bytes, written blue, green, red; the fourth stays as the ramp palette has it.
// The brightest value set in the loop is 70 + 11 x 15 = 235, so nothing wraps in a byte.
std::vector<uint8_t> Palette() {
    std::vector<uint8_t> palette = MakeRampPalette();
    auto put = [&](int index, int r, int g, int b) {
        palette[size_t(index) * 4] = uint8_t(b);
        palette[size_t(index) * 4 + 1] = uint8_t(g);
        palette[size_t(index) * 4 + 2] = uint8_t(r);
    };
    // Without false colours: brown mud, green moss, red mud.
    for (int e = 0; e < kRangeEntries; ++e) {
        put(kRangeFirst + kMud * kRangeEntries + e, 40 + e * 10, 30 + e * 8, 18 + e * 5);
        put(kRangeFirst + kMoss * kRangeEntries + e, 20 + e * 6, 50 + e * 12, 20 + e * 5);
        put(kRangeFirst + kHurt * kRangeEntries + e, 70 + e * 15, 10 + e * 4, 10 + e * 4);
    }
    put(kEyeIndex, 250, 224, 70);
    put(kMouthIndex, 24, 12, 10);
    return palette;
}

// The four parts' files of one file, each body drawn once and cut.
std::vector<std::vector<uint8_t>> Cells(const SFile& file) {
    // The four sources grow in step: a frame has the same number in each, so one cycle list serves
    // them all.
    std::vector<CCellAnimationSource> sources(kParts);
    for (CCellAnimationSource& s : sources) s.m_palette = Palette();
    for (int group = 0; group <= file.m_nGroup; ++group)
        for (int facing = 0; facing < 9; ++facing) {
            // Stays empty for the groups before the file's own, but is still added below, because
            // a cycle's place in the file is its meaning: group 4 begins at cycle 36.
            std::vector<uint16_t> cycle;
            if (group == file.m_nGroup)
                for (int frame = 0; frame < file.m_nFrames; ++frame) {
                    const std::vector<uint8_t> body = BodyPixels(file, facing, frame);
                    // Taken before the strips are added, while the size is still the number of the
                    // coming frame.
                    cycle.push_back(uint16_t(sources[0].m_frames.size()));
                    for (int part = 0; part < kParts; ++part) {
                        CCellFrameSource f;
                        f.m_nWidth = kPartWidth;
                        f.m_nHeight = kFrameHeight;
                        f.m_nCenterX = int16_t(PartCenterX(part));
                        f.m_nCenterY = kCenterY;
                        f.m_pixels = PartPixels(body, part);
                        sources[size_t(part)].m_frames.push_back(std::move(f));
                    }
                }
            for (CCellAnimationSource& s : sources) s.m_cycles.push_back(cycle);
        }
    std::vector<std::vector<uint8_t>> files;
    for (const CCellAnimationSource& s : sources) files.push_back(WriteCellAnimation(s));
    return files;
}

}  // namespace

const std::vector<SFile>& Files() {
    // The fields are G2 or not, split character, group and frame count. The group numbers are also
    // the case labels in PoseOf, where G2 groups 5 and 6 share the default pose.
    static const std::vector<SFile> files = {
        {false, 0, 1, 4},   {false, '1', 0, 8}, {false, '2', 2, 4}, {false, '3', 3, 3},
        {false, '4', 4, 6}, {false, '5', 5, 3}, {true, 0, 0, 5},    {true, '1', 1, 5},
        {true, '2', 2, 5},  {true, '3', 3, 4},  {true, '5', 5, 4},  {true, '6', 6, 4},
    };
    return files;
}

// Part 1 of the jab gives "MMIR" + "G2" + '2' + '2'. A split of 0 has to be left out, as appending
// it would put a null character into the name.
std::string FileName(const SFile& file, int part) {
    std::string name = std::string(kPrefix) + (file.m_bG2 ? "G2" : "G1") + char('1' + part);
    if (file.m_cSplit != 0) name += file.m_cSplit;
    return name;
}

std::vector<uint8_t> BodyPixels(const SFile& file, int facing, int frame) {
    // Its face is out of sight while it faces away.
    return Picture(MakeBody(PoseOf(file, frame), facing < 6), facing);
}

// Copies row by row from a whole body of kFrameWidth x kFrameHeight; part must be 0 to 3. Part 2,
// for example, takes columns 64 to 95.
std::vector<uint8_t> PartPixels(const std::vector<uint8_t>& body, int part) {
    std::vector<uint8_t> strip(size_t(kPartWidth * kFrameHeight));
    for (int y = 0; y < kFrameHeight; ++y)
        std::copy_n(body.begin() + y * kFrameWidth + part * kPartWidth, kPartWidth, strip.begin() + y * kPartWidth);
    return strip;
}

// Gives 64, 32, 0 and -32: for the last strip the centre lies outside it, to the left, so the
// value has to stay signed.
int PartCenterX(int part) { return kCenterX - part * kPartWidth; }

// The "4" for quadrants is written out and has to agree with kParts.
std::string Description() {
    return WriteIniText({{"general",
                          {{"animation_type", "1000"}, {"move_scale", "5"}, {"personal_space", "7"},
                           {"color_blood", "47"}, {"sound_freq", "40"}, {"sound_death", "FAL_03B"}}},
                         {"multi_new",
                          {{"resref", kPrefix}, {"quadrants", "4"}, {"split_bams", "1"}, {"false_color", "1"},
                           {"translucent", "0"}}}});
}

}  // namespace SampleColossusCells

// Twelve files of four parts and the description make 49 entries, the description last.
std::vector<std::pair<std::string, std::vector<uint8_t>>> MakeSampleColossusCells() {
    using namespace SampleColossusCells;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> out;
    for (const SFile& file : Files()) {
        std::vector<std::vector<uint8_t>> parts = Cells(file);
        for (int part = 0; part < kParts; ++part) out.emplace_back(FileName(file, part) + ".bam", std::move(parts[size_t(part)]));
    }
    const std::string description = Description();
    out.emplace_back("1350.ini", std::vector<uint8_t>(description.begin(), description.end()));
    return out;
}
