#include "writers/sample_scavenger_cells.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "writers/generated_pictures.h"
#include "writers/image_writers.h"
#include "writers/ini_writer.h"

namespace SampleScavengerCells {

namespace {

constexpr double kScavPi = 3.14159265358979323846;
constexpr int kScavRangeFirst = 4;
constexpr int kScavRangeEntries = 12;
enum EScavRange { kBand = 0, kWrap = 1, kSkin = 3, kWood = 4, kReeds = 6 };

struct SPoint {
    double x = 0, y = 0, z = 0;
};
SPoint operator+(SPoint a, SPoint b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
SPoint operator-(SPoint a, SPoint b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
SPoint operator*(SPoint a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double DotOf(SPoint a, SPoint b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
SPoint UnitOf(SPoint a) {
    const double length = std::sqrt(DotOf(a, a));
    return length > 1e-9 ? a * (1.0 / length) : SPoint{};
}

// World axes: x east, y south (towards the viewer), z up, in pixels from the foot point. The view
// looks north and down at 30 degrees without perspective.
const SPoint kViewRay{0, -0.86602540378443865, -0.5};
const SPoint kViewDown{0, 0.5, -0.86602540378443865};
const SPoint kLightFrom = UnitOf({-0.45, 0.6, 0.7});

// One ball of a figure: centre in the figure's own axes (right, forward, up), radius, range and
// a brightness offset in range entries.
struct SBall {
    SPoint at;
    double radius;
    int range;
    int lift = 0;
};

// A limb as a chain of balls from a to b, its radius going from ra to rb.
void Limb(std::vector<SBall>& balls, SPoint a, SPoint b, double ra, double rb, int range, int lift = 0) {
    const double length = std::sqrt(DotOf(b - a, b - a));
    const int steps = std::max(1, int(length / 0.6));
    for (int i = 0; i <= steps; ++i) {
        const double t = double(i) / steps;
        balls.push_back({a + (b - a) * t, ra + (rb - ra) * t, range, lift});
    }
}

// Where the club hand is and where the club points, by the file, group and frame.
struct SPose {
    SPoint hand{7, 6, 17};
    SPoint club{0.15, 0.45, 0.88};
    SPoint otherHand{-7.5, 4, 14};
    double stepLeft = 0, stepRight = 0;
    double lean = 0;    // forward tilt of the upper body, radians
    double fall = 0;    // backwards fall of the whole figure about the feet, radians
    double crouch = 0;  // pixels the hips sink
};

SPose PoseOf(bool g1, int group, int frame) {
    SPose p;
    if (!g1) {
        // Wind-up, blow, follow-through.
        struct SSwing {
            SPoint hand, club;
        };
        static const SSwing kSlash[3] = {{{8, -1, 28}, {0.3, -0.5, 0.8}},
                                         {{6, 8, 22}, {-0.1, 0.95, 0.3}},
                                         {{2, 9, 12}, {-0.4, 0.6, -0.7}}};
        static const SSwing kBackslash[3] = {{{-3, 5, 27}, {-0.7, 0.3, 0.65}},
                                             {{4, 9, 21}, {0.4, 0.9, 0.15}},
                                             {{9, 5, 13}, {0.85, 0.3, -0.45}}};
        static const SSwing kThrust[3] = {{{7, 1, 19}, {0.05, 0.95, 0.3}},
                                          {{5, 11, 20}, {0, 1, 0.1}},
                                          {{6, 6, 19}, {0.05, 1, 0.2}}};
        const SSwing* swing = group == 0 ? kSlash : group == 1 ? kBackslash : kThrust;
        const SSwing& s = swing[std::clamp(frame, 0, 2)];
        p.hand = s.hand, p.club = UnitOf(s.club);
        p.otherHand = {-7, 5, 15};
        p.stepRight = 3, p.stepLeft = -2;
        p.lean = frame == 1 ? 0.35 : 0.15;
        return p;
    }
    switch (group) {
    case 0: {
        // Walking: the feet pass each other, the arms swing against them.
        const double c = std::cos(frame * kScavPi / 2);
        p.stepLeft = 4 * c, p.stepRight = -4 * c;
        p.hand = {7, 6 - 2 * c, 17};
        p.otherHand = {-7.5, 4 + 2 * c, 14};
        p.lean = 0.2;
        break;
    }
    case 2:
        // Idling: the club rests on the shoulder, the figure breathes.
        p.hand = {7, 3, 24};
        p.club = UnitOf({0.1, -0.55, 0.8});
        p.crouch = frame == 1 ? 0.8 : 0;
        break;
    case 3:
        // Struck: thrown back.
        p.lean = -0.35 - 0.1 * frame;
        p.hand = {8, 2, 18};
        p.club = UnitOf({0.5, 0.2, 0.85});
        p.otherHand = {-8, 1, 20};
        break;
    case 4:
        // Falling backwards to the ground.
        p.fall = std::min(frame, 3) * 0.5;
        p.crouch = std::min(frame, 3) * 1.5;
        p.hand = {9, 2, 14};
        p.club = UnitOf({0.6, 0.6, -0.5});
        break;
    case 5:
        // Lying, a last twitch.
        p.fall = 1.5;
        p.crouch = 4.5;
        p.hand = {9, 2.0 + frame, 13};
        p.club = UnitOf({0.6, 0.6, -0.5});
        break;
    default:
        // Ready: a slow sway.
        p.crouch = frame == 1 ? 0.6 : 0;
        p.lean = 0.15;
        break;
    }
    return p;
}

// The body's balls in the figure's axes.
std::vector<SBall> BodyBalls(const SPose& p) {
    std::vector<SBall> b;
    const double hip = 14 - p.crouch;
    // Legs, bent a little.
    Limb(b, {-3.5, 0, hip}, {-4, p.stepLeft + 1, hip / 2}, 2.6, 2.2, kSkin, -1);
    Limb(b, {-4, p.stepLeft + 1, hip / 2}, {-4, p.stepLeft, 1.2}, 2.2, 1.8, kSkin, -1);
    Limb(b, {3.5, 0, hip}, {4, p.stepRight + 1, hip / 2}, 2.6, 2.2, kSkin, -1);
    Limb(b, {4, p.stepRight + 1, hip / 2}, {4, p.stepRight, 1.2}, 2.2, 1.8, kSkin, -1);
    // The wrap round the hips.
    b.push_back({{0, 0, hip + 1}, 5.8, kWrap});
    // The hunched trunk, leaning forward from the hips.
    const SPoint chest{0, 4 + 10 * std::sin(p.lean), hip + 11 * std::cos(p.lean)};
    Limb(b, {0, 0, hip + 2}, chest, 5.6, 6.2, kSkin);
    // The head hangs forward of the shoulders; two pale eyes.
    const SPoint head = chest + SPoint{0, 4.5, 1.5};
    b.push_back({head, 4.2, kSkin, 1});
    b.push_back({head + SPoint{1.7, 3.6, 0.8}, 0.9, kReeds, 5});
    b.push_back({head + SPoint{-1.7, 3.6, 0.8}, 0.9, kReeds, 5});
    // Reeds down the back.
    for (int i = 0; i < 4; ++i) {
        const double side = (i - 1.5) * 1.6;
        const SPoint root = chest + SPoint{side, -4, -1.0 * i};
        Limb(b, root, root + SPoint{side * 0.6, -5, 6.0 - i}, 1.1, 0.6, kReeds, 1);
    }
    // Long arms from the shoulders to the hands.
    const SPoint rightShoulder = chest + SPoint{5.5, 0, 0}, leftShoulder = chest + SPoint{-5.5, 0, 0};
    Limb(b, rightShoulder, p.hand, 2.0, 1.7, kSkin);
    Limb(b, leftShoulder, p.otherHand, 2.0, 1.7, kSkin);
    b.push_back({p.hand, 2.0, kSkin});
    b.push_back({p.otherHand, 2.0, kSkin});
    return b;
}

// The club from the hand: a grip, a band, and a knotted head that thickens.
std::vector<SBall> ClubBalls(const SPose& p) {
    std::vector<SBall> b;
    const SPoint start = p.hand - p.club * 2;
    Limb(b, start, start + p.club * 9, 1.2, 1.7, kWood, -1);
    Limb(b, start + p.club * 9, start + p.club * 10.5, 2.0, 2.0, kBand, 1);
    Limb(b, start + p.club * 10.5, start + p.club * 16, 2.2, 3.0, kWood);
    b.push_back({start + p.club * 13 + SPoint{0, 0, 1.5}, 1.2, kWood, -2});
    return b;
}

// Facing s: forward and right in the world.
void AxesOf(int facing, SPoint& right, SPoint& forward) {
    const double theta = facing * kScavPi / 8;
    forward = {-std::sin(theta), std::cos(theta), 0};
    right = {-std::cos(theta), -std::sin(theta), 0};
}

std::vector<uint8_t> Render(const std::vector<SBall>& balls, const SPose& pose, int facing) {
    SPoint right, forward;
    AxesOf(facing, right, forward);
    const SPoint up{0, 0, 1};
    std::vector<uint8_t> pixels(size_t(kFrameWidth) * kFrameHeight, 0);
    std::vector<double> depth(pixels.size(), std::numeric_limits<double>::max());
    for (const SBall& ball : balls) {
        // The fall tips the figure backwards about its feet.
        SPoint at = ball.at;
        if (pose.fall != 0) {
            const double f = at.y, u = at.z;
            at.y = f * std::cos(pose.fall) - u * std::sin(pose.fall);
            at.z = f * std::sin(pose.fall) + u * std::cos(pose.fall) + ball.radius * std::sin(pose.fall) * 0.5;
        }
        const SPoint c = right * at.x + forward * at.y + up * at.z;
        const double sx = c.x, sy = DotOf(c, kViewDown), sd = DotOf(c, kViewRay);
        const int x0 = std::max(0, int(std::floor(kCenterX + sx - ball.radius)));
        const int x1 = std::min(kFrameWidth - 1, int(std::ceil(kCenterX + sx + ball.radius)));
        const int y0 = std::max(0, int(std::floor(kCenterY + sy - ball.radius)));
        const int y1 = std::min(kFrameHeight - 1, int(std::ceil(kCenterY + sy + ball.radius)));
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                const double dx = x + 0.5 - kCenterX - sx, dy = y + 0.5 - kCenterY - sy;
                const double h2 = ball.radius * ball.radius - dx * dx - dy * dy;
                if (h2 < 0) continue;
                const double h = std::sqrt(h2), d = sd - h;
                const size_t i = size_t(y) * kFrameWidth + x;
                if (d >= depth[i]) continue;
                depth[i] = d;
                const SPoint normal = (SPoint{1, 0, 0} * dx + kViewDown * dy - kViewRay * h) * (1.0 / ball.radius);
                const double light = std::max(0.0, DotOf(normal, kLightFrom));
                // The rim darkens, so that the shapes stand apart.
                const int rim = h / ball.radius < 0.35 ? -2 : 0;
                const int entry = std::clamp(int(std::lround(2 + 8 * light)) + ball.lift + rim, 0, kScavRangeEntries - 1);
                pixels[i] = uint8_t(kScavRangeFirst + ball.range * kScavRangeEntries + entry);
            }
    }
    return pixels;
}

std::vector<uint8_t> CellFile(bool g1, bool club) {
    CCellAnimationSource s;
    s.m_palette = MakeRampPalette();
    const int groups = g1 ? 6 : 3;
    for (int group = 0; group < groups; ++group)
        for (int k = 0; k < 8; ++k) {
            std::vector<uint16_t> lookup;
            for (int frame = 0; frame < FramesOf(g1, group); ++frame) {
                CCellFrameSource f;
                f.m_nWidth = kFrameWidth;
                f.m_nHeight = kFrameHeight;
                f.m_nCenterX = kCenterX;
                f.m_nCenterY = kCenterY;
                f.m_pixels = club ? ClubPixels(g1, group, 2 * k, frame) : BodyPixels(g1, group, 2 * k, frame);
                lookup.push_back(uint16_t(s.m_frames.size()));
                s.m_frames.push_back(std::move(f));
            }
            s.m_cycles.push_back(lookup);
        }
    return WriteCellAnimation(s);
}

}  // namespace

int FramesOf(bool g1, int group) {
    if (!g1) return 3;
    return group == 0 || group == 4 ? 4 : 2;
}

std::vector<uint8_t> BodyPixels(bool g1, int group, int facing, int frame) {
    const SPose pose = PoseOf(g1, group, frame);
    return Render(BodyBalls(pose), pose, facing);
}

std::vector<uint8_t> ClubPixels(bool g1, int group, int facing, int frame) {
    const SPose pose = PoseOf(g1, group, frame);
    return Render(ClubBalls(pose), pose, facing);
}

}  // namespace SampleScavengerCells

std::vector<std::pair<std::string, std::vector<uint8_t>>> MakeSampleScavengerCells() {
    using namespace SampleScavengerCells;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
    const std::string body = kPrefix, club = std::string(kPrefix) + kClubCode[0];
    for (bool g1 : {true, false}) {
        const char* file = g1 ? "G1" : "G2";
        const std::vector<uint8_t> bodyCells = CellFile(g1, false), clubCells = CellFile(g1, true);
        // Every file holds all eight facing pairs: the east files are the same pictures.
        for (const char* east : {"", "E"}) {
            files.emplace_back(body + file + east + ".bam", bodyCells);
            files.emplace_back(club + file + east + ".bam", clubCells);
        }
    }
    const std::string ini = WriteIniText(
        {{"general", {{"animation_type", "8000"}, {"move_scale", "5"}, {"ellipse", "16"}, {"personal_space", "3"},
                      {"color_blood", "47"}}},
         {"monster_layered", {{"resref", kPrefix}, {"resref_weapon1", kClubCode}, {"resref_weapon2", ""}}}});
    files.emplace_back("8100.ini", std::vector<uint8_t>(ini.begin(), ini.end()));
    return files;
}
