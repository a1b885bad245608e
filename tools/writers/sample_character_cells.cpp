/*
 * Ray casts a small figure built of capsules and ellipsoids, with or without a sword, and stores
 * the result as palette-indexed frames in cell animation files. For each frame the pose is chosen
 * from file suffix, group and frame number, the shapes are built from it in the wanted facing, and
 * the nearest shape under each pixel is shaded into a colour range. Body and weapon are drawn as
 * separate files from the same pose and facing, which is what makes the two layers fit together.
 * The entry point at the end renders each file kind once and hands the same bytes out under many
 * names.
 */
#include "writers/sample_character_cells.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "writers/generated_pictures.h"
#include "writers/image_writers.h"

namespace SampleCharacterCells {

namespace {

constexpr double kPi = 3.14159265358979323846;
// A palette index is 4 + 12 * range + entry, so skin entry 5 is 4 + 36 + 5 = 45 and hair covers 76
// to 87. Index 0 lies outside the ranges and marks an empty pixel in Picture.
constexpr int kRangeFirst = 4;
constexpr int kRangeEntries = 12;
enum ERange { kMetal = 0, kMinorCloth = 1, kMainCloth = 2, kSkin = 3, kLeather = 4, kHair = 6 };

// The clamp keeps a shade that was pushed too far inside its own range; without it entry 12 of one
// range would become entry 0 of the next, a different material.
uint8_t RangeEntry(int range, int entry) {
    return uint8_t(kRangeFirst + range * kRangeEntries + std::clamp(entry, 0, kRangeEntries - 1));
}

struct SVec {
    double x = 0, y = 0, z = 0;
};
SVec operator+(SVec a, SVec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
SVec operator-(SVec a, SVec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
SVec operator*(SVec a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double Dot(SVec a, SVec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
SVec Cross(SVec a, SVec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
// A vector too short to have a direction gives zero instead of a division by nearly zero;
// MakeFigure tests for that result when it places the guard.
SVec Unit(SVec a) {
    const double length = std::sqrt(Dot(a, a));
    return length > 1e-9 ? a * (1.0 / length) : SVec{};
}

// World axes: x east (right on the screen), y south (towards the viewer), z up, in pixels; the
// foot point is the origin. The view looks north and down at 30 degrees without perspective.
constexpr double kSinView = 0.5, kCosView = 0.86602540378443865;
// Must stay of unit length: HitSphere and the capsule test leave out the ray's squared length, and
// the hit distances are compared as pixels.
constexpr SVec kRay{0, -kCosView, -kSinView};
// One pixel down the screen, at right angles to kRay. A point z higher therefore appears 0.866 * z
// further up, and one y further south 0.5 * y further down.
constexpr SVec kScreenDown{0, kSinView, -kCosView};
// Points towards the light, which stands to the left of the viewer, in front of the figure and
// above it.
const SVec kLight = Unit({-0.45, 0.6, 0.7});

enum EPart { kPartHead, kPartSkin, kPartTunic, kPartLeg, kPartBoot, kPartBlade, kPartGuard, kPartGrip };
bool IsSword(EPart part) { return part == kPartBlade || part == kPartGuard || part == kPartGrip; }

// A capsule (a segment grown by a radius; a sphere when both ends agree) or an ellipsoid (centre,
// three unit axes and their radii).
struct SShape {
    // For an ellipsoid a is the centre, and b and radius are not used; a capsule ignores axes and
    // radii.
    EPart part = kPartSkin;
    bool ellipsoid = false;
    SVec a, b;
    double radius = 0;
    SVec axes[3];
    double radii[3] = {1, 1, 1};
};

// Distance to the near side of the sphere, negative for a miss. With a unit ray the quadratic
// reduces to b and c: a ray aimed at a centre 200 away with radius 4.5 has b = -200 and h = 20.25,
// which gives 195.5.
double HitSphere(SVec origin, SVec centre, double radius) {
    const SVec oc = origin - centre;
    const double b = Dot(oc, kRay), c = Dot(oc, oc) - radius * radius, h = b * b - c;
    return h < 0 ? -1 : -b - std::sqrt(h);
}

// Distance along the ray to the first hit, -1 for none; normal at the hit.
double Hit(const SShape& s, SVec origin, SVec& normal) {
    double t = -1;
    if (s.ellipsoid) {
        SVec o, d;
        double* oo[3] = {&o.x, &o.y, &o.z};
        double* dd[3] = {&d.x, &d.y, &d.z};
        // Scales the space so that the ellipsoid becomes a unit sphere. The direction is
        // deliberately left unnormalised, so t still measures distance along the real ray and can
        // be compared with the other shapes.
        for (int i = 0; i < 3; ++i) {
            *oo[i] = Dot(origin - s.a, s.axes[i]) / s.radii[i];
            *dd[i] = Dot(kRay, s.axes[i]) / s.radii[i];
        }
        const double qa = Dot(d, d), qb = Dot(o, d), qc = Dot(o, o) - 1, h = qb * qb - qa * qc;
        if (h < 0 || qa < 1e-12) return -1;
        t = (-qb - std::sqrt(h)) / qa;
        const SVec q = o + d * t;
        // A normal does not scale as a point does: each coordinate is divided by its radius once
        // more, which turns the normal towards the flatter side.
        normal = Unit(s.axes[0] * (q.x / s.radii[0]) + s.axes[1] * (q.y / s.radii[1]) + s.axes[2] * (q.z / s.radii[2]));
        return t;
    }
    // The side is tested first as an endless cylinder around the line from a to b. The values stay
    // multiplied by baba, the squared length of the segment, so no division is needed before the
    // root.
    const SVec ba = s.b - s.a, oa = origin - s.a;
    const double baba = Dot(ba, ba), bard = Dot(ba, kRay), baoa = Dot(ba, oa);
    const double qa = baba - bard * bard;
    // A sphere has baba 0 and a capsule seen end on has qa near 0; both skip the division by qa
    // and are settled by the caps below.
    if (baba > 1e-9 && qa > 1e-9) {
        const double qb = baba * Dot(kRay, oa) - baoa * bard;
        const double qc = baba * Dot(oa, oa) - baoa * baoa - s.radius * s.radius * baba;
        const double h = qb * qb - qa * qc;
        // Both caps lie within the endless cylinder, so a ray that misses it misses them too.
        if (h < 0) return -1;
        // The hit's place on the axis, scaled by baba: 0 is the end at a and baba the end at b.
        // Outside those bounds t stays -1 and the caps decide.
        const double side = (-qb - std::sqrt(h)) / qa, along = baoa + side * bard;
        if (along > 0 && along < baba) t = side;
    }
    if (t < 0) {
        // Past the ends of the side, or seen end on: the nearer of the two end caps.
        const double ta = HitSphere(origin, s.a, s.radius), tb = HitSphere(origin, s.b, s.radius);
        t = ta < 0 ? tb : tb < 0 ? ta : std::min(ta, tb);
        if (t < 0) return -1;
    }
    const SVec p = origin + kRay * t;
    // The normal points away from the nearest point of the segment, so the shading runs smoothly
    // from the side into the round ends.
    const double along = baba > 1e-9 ? std::clamp(Dot(p - s.a, ba) / baba, 0.0, 1.0) : 0.0;
    normal = Unit(p - (s.a + ba * along));
    return t;
}

// Where the hands and feet are for one frame, in the figure's own axes (right, forward, up).
struct SPose {
    // The defaults are the standing pose with the blade raised. Groups other than walking in the G
    // files use it unchanged.
    SVec elbowRight{7.2, 0.5, 27.5}, handRight{7.5, 3.5, 25};
    SVec elbowLeft{-6.6, 0, 27.5}, handLeft{-7, 0.5, 21.5};
    SVec blade{0.45, 0.25, 0.87};
    // Steps move an ankle forward, or back when negative; lifts raise it.
    double stepLeft = 0, stepRight = 0, liftLeft = 0, liftRight = 0;
};

// The suffix is tested before the group, because the attack and CA files also have a group 0 that
// must not be taken for walking.
SPose PoseOf(const std::string& suffix, int group, int frame) {
    SPose p;
    // The attack files: wind-up, strike, follow-through; the other foot forward.
    struct SSwing {
        SVec elbow, hand, blade;
    };
    static const SSwing kSlash[3] = {{{8.5, 0.5, 36}, {8, 1.5, 39}, {0.55, -0.3, 0.75}},
                                     {{6.5, 3.5, 30.5}, {3.5, 6, 29.5}, {-0.2, 0.9, 0.3}},
                                     {{5, 3.5, 25.5}, {-0.5, 5, 22.5}, {-0.65, 0.5, -0.55}}};
    static const SSwing kBackslash[3] = {{{4, 3, 30}, {-2.5, 4.5, 33}, {-0.75, 0.2, 0.65}},
                                         {{6, 3.5, 29}, {3, 6, 28.5}, {0.25, 0.95, 0.1}},
                                         {{7, 2, 26}, {8, 3.5, 23}, {0.8, 0.35, -0.45}}};
    static const SSwing kJab[3] = {{{6.8, -1.5, 27}, {6, 1, 26.5}, {0.05, 1, 0.12}},
                                   {{6, 3.5, 28}, {4.5, 7, 28.5}, {0, 1, 0.08}},
                                   {{6.5, 1.5, 27.5}, {5.5, 4, 27}, {0.03, 1, 0.1}}};
    const SSwing* swing = suffix == "A1" ? kSlash : suffix == "A3" ? kBackslash : suffix == "A5" ? kJab : nullptr;
    if (swing != nullptr) {
        // The three entries match the three frames that FramesOf gives the attack files; the clamp
        // keeps another frame number inside the table.
        const SSwing& s = swing[std::clamp(frame, 0, 2)];
        p.elbowRight = s.elbow, p.handRight = s.hand, p.blade = s.blade;
        p.elbowLeft = {-6.6, 0.5, 27.5}, p.handLeft = {-6.5, 2.5, 22};
        p.stepRight = 2.5, p.stepLeft = -1.5;
    } else if (suffix == "CA") {
        p.elbowRight = {6.3, 2.5, 29.5}, p.handRight = {3.5, 5.5, 35};
        p.elbowLeft = {-6.3, 2.5, 29.5}, p.handLeft = {-3.5, 5.5, 35};
    } else if (group == 0) {
        // Walking: one foot forward, both passing with the swinging one lifted, the other forward;
        // the free arm swings against its leg.
        const double c = std::cos(frame * kPi / 2), s = std::sin(frame * kPi / 2);
        // Frame 0 has c = 1, so left is 4 forward and right 4 back; frame 1 has s = 1, so both
        // pass and right is lifted by 2. Frames 2 and 3 mirror these, and frame 4 would equal
        // frame 0, which closes the loop.
        p.stepLeft = 4 * c, p.stepRight = -4 * c;
        p.liftRight = 2 * std::max(0.0, s), p.liftLeft = 2 * std::max(0.0, -s);
        p.elbowLeft = {-6.6, -1.4 * c, 27.5}, p.handLeft = {-7, -3.2 * c, 21.5};
    }
    // The tables give only rough directions; MakeFigure measures the sword's lengths along this
    // vector and needs it at unit length.
    p.blade = Unit(p.blade);
    return p;
}

// The shapes are stored in world axes, already turned to the facing. Picture keeps pointers into
// the shapes list while it works, so the list must not grow once drawing has begun.
struct SFigure {
    SVec forward, right, up{0, 0, 1};
    SVec headCentre;
    double headRadius = 4.5;
    // The belt is a band of heights and not a shape. It can be compared with world z directly,
    // since turning the figure leaves heights alone.
    double beltLow = 21.5, beltHigh = 23.5;
    std::vector<SShape> shapes;

    // Only a turn about the upright axis, so radii need no conversion.
    SVec At(SVec local) const { return right * local.x + forward * local.y + up * local.z; }
    void Capsule(EPart part, SVec a, SVec b, double radius) {
        SShape s;
        s.part = part, s.a = At(a), s.b = At(b), s.radius = radius;
        shapes.push_back(s);
    }
    void Ellipsoid(EPart part, SVec centre, SVec radii) {
        SShape s;
        s.part = part, s.ellipsoid = true, s.a = At(centre);
        s.axes[0] = right, s.axes[1] = forward, s.axes[2] = up;
        s.radii[0] = radii.x, s.radii[1] = radii.y, s.radii[2] = radii.z;
        shapes.push_back(s);
    }
};

// Each facing turns the figure by 22.5 degrees: 0 looks south at the viewer, 4 west and 8 north.
// At facing 0 its right hand is therefore on the left of the screen.
SFigure MakeFigure(int facing, const SPose& pose, bool sword) {
    SFigure f;
    const double angle = facing * kPi / 8;
    f.forward = {-std::sin(angle), std::cos(angle), 0};
    f.right = {-f.forward.y, f.forward.x, 0};
    f.headCentre = f.At({0, 0.3, 41.5});
    // Side -1 is the figure's left and 1 its right; the sign mirrors the x coordinates.
    for (int side : {-1, 1}) {
        const double step = side < 0 ? pose.stepLeft : pose.stepRight;
        const double lift = side < 0 ? pose.liftLeft : pose.liftRight;
        const SVec hip{2.4 * side, 0, 20}, knee{2.5 * side, step * 0.5 + 0.6 + lift * 0.6, 11 + lift * 0.5};
        const SVec ankle{2.5 * side, step, 2.5 + lift};
        f.Capsule(kPartLeg, hip, knee, 2.0);
        f.Capsule(kPartLeg, knee, ankle, 1.7);
        f.Capsule(kPartBoot, ankle, ankle + SVec{0, 2.6, -1.2}, 1.5);
        const SVec shoulder{5.4 * side, 0, 33};
        const SVec elbow = side < 0 ? pose.elbowLeft : pose.elbowRight;
        const SVec hand = side < 0 ? pose.handLeft : pose.handRight;
        f.Capsule(kPartTunic, shoulder, elbow, 1.7);
        // The sleeve covers the first 55 percent of the forearm and bare skin takes over from the
        // same point, so no gap opens whatever the pose.
        f.Capsule(kPartTunic, elbow, elbow + (hand - elbow) * 0.55, 1.5);
        f.Capsule(kPartSkin, elbow + (hand - elbow) * 0.55, hand, 1.2);
        f.Capsule(kPartSkin, hand, hand, 1.7);
    }
    f.Ellipsoid(kPartLeg, {0, 0, 20.5}, {4.3, 2.9, 3.2});
    f.Ellipsoid(kPartTunic, {0, 0, 27.5}, {5.0, 3.2, 6.8});
    f.Capsule(kPartTunic, {-4.4, 0, 32.8}, {4.4, 0, 32.8}, 2.2);
    f.Capsule(kPartSkin, {0, 0, 33}, {0, 0.2, 37.5}, 1.6);
    f.Capsule(kPartHead, {0, 0.3, 41.5}, {0, 0.3, 41.5}, f.headRadius);
    if (sword) {
        const SVec hand = pose.handRight, b = pose.blade;
        SVec across = Unit(Cross(b, {0, 1, 0}));
        // A blade pointing straight forward is parallel to the helper axis and leaves across at
        // zero; the guard then lies along the figure's right.
        if (Dot(across, across) < 0.5) across = {1, 0, 0};
        f.Capsule(kPartGrip, hand - b * 2.4, hand + b * 1.4, 0.8);
        f.Capsule(kPartGuard, hand - b * 2.6, hand - b * 2.6, 1.0);
        f.Capsule(kPartGuard, hand + b * 1.8 - across * 2.4, hand + b * 1.8 + across * 2.4, 0.7);
        f.Capsule(kPartBlade, hand + b * 2.2, hand + b * 11.5, 0.75);
    }
    return f;
}

struct SPixel {
    // Starts at infinity so that the first shape hit is taken.
    double t = std::numeric_limits<double>::infinity();
    const SShape* shape = nullptr;
    SVec point, normal;
};

// The figure's picture: the nearest part under every pixel, shaded by its turn to the light,
// outlined where it meets the empty background or a nearer part. Only the sword's pixels when
// swordOnly is set, only the figure's otherwise.
std::vector<uint8_t> Picture(const SFigure& f, int rows, bool swordOnly) {
    std::vector<SPixel> z(size_t(kFrameWidth * kFrameHeight));
    for (int py = 0; py < kFrameHeight; ++py)
        for (int px = 0; px < kFrameWidth; ++px) {
            const double sx = px + 0.5 - kCenterX, sy = py + 0.5 - kCenterY;
            // The ray starts 200 pixels back from the screen plane, in front of the whole figure,
            // so a real hit has a positive t and -1 can stand for a miss.
            const SVec origin = SVec{sx, 0, 0} + kScreenDown * sy - kRay * 200.0;
            SPixel& out = z[size_t(py * kFrameWidth + px)];
            for (const SShape& s : f.shapes) {
                SVec normal;
                const double t = Hit(s, origin, normal);
                if (t < 0 || t >= out.t) continue;
                out = {t, &s, origin + kRay * t, normal};
            }
        }
    // Beyond the picture's border counts as empty, so a part cut off by the border is outlined
    // there too.
    auto at = [&](int x, int y) -> const SPixel* {
        if (x < 0 || y < 0 || x >= kFrameWidth || y >= kFrameHeight) return nullptr;
        const SPixel& p = z[size_t(y * kFrameWidth + x)];
        return p.shape != nullptr ? &p : nullptr;
    };
    // Must hold at least kFrameHeight rows, as the loop below fills that many; further rows stay
    // empty at the bottom.
    std::vector<uint8_t> pixels(size_t(kFrameWidth * rows), 0);
    for (int py = 0; py < kFrameHeight; ++py)
        for (int px = 0; px < kFrameWidth; ++px) {
            const SPixel* p = at(px, py);
            // Hidden surfaces are already settled here: where the body is nearer than the sword,
            // the sword picture keeps a hole, so it can be laid over the body.
            if (p == nullptr || IsSword(p->shape->part) != swordOnly) continue;
            const EPart part = p->shape->part;
            // The part turned away from the light still gets 0.3, so entries run from 4 in shadow
            // to 11 in full light, leaving the lower ones for eyes and outlines.
            const double light = 0.3 + 0.7 * std::max(0.0, Dot(p->normal, kLight));
            int entry = 1 + int(std::lround(10 * light));
            int range = kMainCloth;
            const double facing = Dot(p->normal, f.forward);
            switch (part) {
            case kPartHead: {
                // Hair covers the crown, the back of the head and the upper sides; skin remains on
                // the face.
                const bool top = p->normal.z > 0.5 || (p->normal.z > 0.15 && facing < 0.4) || facing < -0.2;
                range = top ? kHair : kSkin;
                for (int side : {-1, 1}) {
                    const SVec eye = f.headCentre + f.right * (1.7 * side) + f.forward * (f.headRadius * 0.8) +
                                     f.up * 0.2;
                    // Compares squared distance, so an eye reaches about 0.9 pixels around its
                    // centre. That centre lies about 4 from the head's, just under the surface at
                    // 4.5, and only hits on the visible side can darken, so eyes vanish as the
                    // head turns away.
                    if (Dot(p->point - eye, p->point - eye) < 0.8) range = kSkin, entry = 0;
                }
                break;
            }
            case kPartSkin: range = kSkin; break;
            case kPartTunic:
                // Tunic pixels facing nearly straight forward become the buckle, the rest of the
                // band the strap.
                if (p->point.z >= f.beltLow && p->point.z < f.beltHigh) range = facing > 0.85 ? kMetal : kLeather;
                break;
            // The lower shin takes the boot's colour, which gives the boot its shaft.
            case kPartLeg: range = p->point.z < 6.5 ? kLeather : kMinorCloth; break;
            case kPartBoot: range = kLeather; break;
            // Full light gives 12 here, which RangeEntry brings back to 11.
            case kPartBlade: range = kMetal, entry += 1; break;
            case kPartGuard: range = kMetal; break;
            case kPartGrip: range = kLeather, entry -= 2; break;
            }
            if (!IsSword(part)) {
                bool edge = false, behind = false;
                const int dx[4] = {-1, 1, 0, 0}, dy[4] = {0, 0, -1, 1};
                for (int k = 0; k < 4; ++k) {
                    const SPixel* n = at(px + dx[k], py + dy[k]);
                    if (n == nullptr) edge = true;
                    else if (n->t < p->t - 2.5 && !IsSword(n->shape->part)) behind = true;
                }
                // An outline against the background caps the shade, so an eye's 0 survives it.
                if (edge) entry = std::min(entry, 2);
                else if (behind) entry -= 3;
            }
            pixels[size_t(py * kFrameWidth + px)] = RangeEntry(range, std::max(entry, 0));
        }
    return pixels;
}

// A cycle's number is group * 9 + facing, whatever groups the file holds. G12 thus begins with 18
// empty cycles for groups 0 and 1, and its group 2, facing 3, is cycle 21.
std::vector<uint8_t> Cells(const SFile& file, bool weapon) {
    CCellAnimationSource s;
    s.m_palette = MakeRampPalette();
    for (int group = 0; group <= file.m_nLastGroup; ++group)
        for (int facing = 0; facing < 9; ++facing) {
            std::vector<uint16_t> cycle;
            if (group >= file.m_nFirstGroup)
                for (int frame = 0; frame < FramesOf(file.m_suffix, group); ++frame) {
                    CCellFrameSource f;
                    f.m_nWidth = kFrameWidth;
                    f.m_nHeight = uint16_t(FrameHeightOf(group));
                    f.m_nCenterX = kCenterX;
                    f.m_nCenterY = kCenterY;
                    f.m_pixels = weapon ? WeaponPixels(file.m_suffix, group, facing, frame)
                                        : BodyPixels(file.m_suffix, group, facing, frame);
                    // The index is taken before the frame is appended, so it is the place the
                    // frame is about to get.
                    cycle.push_back(uint16_t(s.m_frames.size()));
                    s.m_frames.push_back(std::move(f));
                }
            // Pushed even when empty; skipping it would shift the number of each later cycle.
            s.m_cycles.push_back(std::move(cycle));
        }
    return WriteCellAnimation(s);
}

}  // namespace

// Only the walk and the attacks move. The two frames of the other G groups are the same picture,
// as PoseOf does not look at the frame there.
int FramesOf(const std::string& suffix, int group) {
    if (suffix == "CA") return 1;
    if (suffix[0] == 'A') return 3;
    return group == 0 ? 4 : 2;
}

// Group 10 is ten rows taller than group 0. The centre does not change with it, so the figure
// stays in place.
int FrameHeightOf(int group) { return kFrameHeight + group; }

const std::vector<std::string>& BodyPrefixes() {
    // Humans and elves of every class; dwarves and halflings, who may not be mages, as fighters,
    // clerics (both 'B') and thieves ('T').
    static const std::vector<std::string> prefixes = {
        "CHMB", "CHFB", "CHMW", "CHFW", "CHMT", "CHFT", "CEMB", "CEFB", "CEMW", "CEFW",
        "CEMT", "CEFT", "CDMB", "CDFB", "CDMT", "CDFT", "CIMB", "CIFB", "CIMT", "CIFT"};
    return prefixes;
}

const std::vector<std::string>& HeightCodes() {
    static const std::vector<std::string> codes = {"WQL", "WQN", "WQM", "WQS"};
    return codes;
}

// Each entry is a suffix with the first and last group the file fills; Cells leaves the groups
// before the first empty.
const std::vector<SFile>& BodyFiles() {
    // G1 unsplit holds the ready stance; split file n holds group n, 1 walking (group 0) and 9 the
    // awake and sleeping groups 9 and 10.
    static const std::vector<SFile> files = {
        {"G1", 1, 1},  {"G11", 0, 0}, {"G12", 2, 2}, {"G13", 3, 3}, {"G14", 4, 4}, {"G15", 5, 5},
        {"G16", 6, 6}, {"G17", 7, 7}, {"G18", 8, 8}, {"G19", 9, 10}, {"CA", 0, 7},  {"A1", 0, 0},
        {"A3", 0, 0},  {"A5", 0, 0}};
    return files;
}

const std::vector<SFile>& WeaponFiles() {
    // A weapon's G1 is never split: it holds every group.
    static const std::vector<SFile> files = {{"G1", 0, 10}, {"A1", 0, 0}, {"A3", 0, 0}, {"A5", 0, 0}};
    return files;
}

// Built without the sword, so the body is complete beneath the place where the weapon layer may
// cover it.
std::vector<uint8_t> BodyPixels(const std::string& suffix, int group, int facing, int frame) {
    return Picture(MakeFigure(facing, PoseOf(suffix, group, frame), false), FrameHeightOf(group), false);
}

// The whole figure is built although only the sword is kept, because the body has to hide what
// lies behind it. Pose and facing must be the same as in BodyPixels, or the sword leaves the hand.
std::vector<uint8_t> WeaponPixels(const std::string& suffix, int group, int facing, int frame) {
    return Picture(MakeFigure(facing, PoseOf(suffix, group, frame), true), FrameHeightOf(group), true);
}

}  // namespace SampleCharacterCells

// Returns pairs of file name and contents, such as CHMB1G1.bam: 14 body kinds for 20 prefixes and
// 4 weapon kinds for 4 height codes, 296 in all.
std::vector<std::pair<std::string, std::vector<uint8_t>>> MakeSampleCharacterCells() {
    using namespace SampleCharacterCells;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> out;
    // Every prefix draws the same figure: one set of bytes per file kind serves them all.
    for (const SFile& file : BodyFiles()) {
        // Rendered outside the prefix loop, since drawing is the costly step and the prefix has no
        // part in it.
        const std::vector<uint8_t> bytes = Cells(file, false);
        for (const std::string& prefix : BodyPrefixes()) out.emplace_back(prefix + "1" + file.m_suffix + ".bam", bytes);
    }
    for (const SFile& file : WeaponFiles()) {
        const std::vector<uint8_t> bytes = Cells(file, true);
        for (const std::string& code : HeightCodes()) out.emplace_back(code + kSwordCode + file.m_suffix + ".bam", bytes);
    }
    return out;
}
