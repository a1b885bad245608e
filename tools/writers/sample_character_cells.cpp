#include "writers/sample_character_cells.h"

#include <algorithm>
#include <cmath>

#include "writers/generated_pictures.h"
#include "writers/image_writers.h"

namespace SampleCharacterCells {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kRangeFirst = 4;
constexpr int kRangeEntries = 12;

uint8_t RangeEntry(int range, int entry) { return uint8_t(kRangeFirst + range * kRangeEntries + entry); }

void Line(std::vector<uint8_t>& p, double x0, double y0, double x1, double y1, int pen, uint8_t index) {
    const int steps = int(std::ceil(std::max(std::fabs(x1 - x0), std::fabs(y1 - y0)))) + 1;
    for (int s = 0; s <= steps; ++s) {
        const double t = double(s) / steps;
        const int x = int(std::lround(x0 + (x1 - x0) * t)), y = int(std::lround(y0 + (y1 - y0) * t));
        for (int dy = 0; dy < pen; ++dy)
            for (int dx = 0; dx < pen; ++dx) {
                const int px = x + dx - pen / 2, py = y + dy - pen / 2;
                if (px >= 0 && py >= 0 && px < kFrameWidth && py < kFrameHeight) p[size_t(py * kFrameWidth + px)] = index;
            }
    }
}

// Where the arm ends: from the body's middle along the facing.
constexpr double kArmX = 16, kArmY = 26;
double DirX(int facing) { return -std::sin(facing * kPi / 8.0); }
double DirY(int facing) { return std::cos(facing * kPi / 8.0); }

void Numbers(std::vector<uint8_t>& p, int group, int facing, int frame) {
    DrawNumber(p, kFrameWidth, kFrameHeight, 1, 1, group, kNumberIndex);
    DrawNumber(p, kFrameWidth, kFrameHeight, 14, 1, facing, kNumberIndex);
    DrawNumber(p, kFrameWidth, kFrameHeight, kFrameWidth - 4, 1, frame, kNumberIndex);
}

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
                    f.m_nHeight = kFrameHeight;
                    f.m_nCenterX = kCenterX;
                    f.m_nCenterY = kCenterY;
                    f.m_pixels = weapon ? WeaponPixels(group, facing, frame) : BodyPixels(group, facing, frame);
                    cycle.push_back(uint16_t(s.m_frames.size()));
                    s.m_frames.push_back(std::move(f));
                }
            s.m_cycles.push_back(std::move(cycle));
        }
    return WriteCellAnimation(s);
}

}  // namespace

int FramesOf(const std::string& suffix, int group) {
    if (suffix == "CA") return 1;
    if (suffix[0] == 'A') return 3;
    return group == 0 ? 4 : 2;
}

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

std::vector<uint8_t> BodyPixels(int group, int facing, int frame) {
    std::vector<uint8_t> p(size_t(kFrameWidth * kFrameHeight), 0);
    const int swing = frame % 2 == 0 ? 2 : -2;
    Line(p, 13, 32, 13 - swing, kCenterY - 1, 3, RangeEntry(2, 6));
    Line(p, 19, 32, 19 + swing, kCenterY - 1, 3, RangeEntry(2, 6));
    for (int y = 20; y < 34; ++y)
        for (int x = 10; x < 22; ++x) p[size_t(y * kFrameWidth + x)] = RangeEntry(1, (y - 20) % kRangeEntries);
    FillCircle(p, kFrameWidth, kFrameHeight, 16, 14, 4, RangeEntry(0, 5));
    Line(p, kArmX, kArmY, kArmX + 10 * DirX(facing), kArmY + 10 * DirY(facing), 2, RangeEntry(3, 8));
    Numbers(p, group, facing, frame);
    return p;
}

std::vector<uint8_t> WeaponPixels(int group, int facing, int frame) {
    (void)group, (void)frame;
    std::vector<uint8_t> p(size_t(kFrameWidth * kFrameHeight), 0);
    Line(p, kArmX + 10 * DirX(facing), kArmY + 10 * DirY(facing), kArmX + 15 * DirX(facing), kArmY + 15 * DirY(facing), 1,
         kBladeIndex);
    return p;
}

}  // namespace SampleCharacterCells

std::vector<std::pair<std::string, std::vector<uint8_t>>> MakeSampleCharacterCells() {
    using namespace SampleCharacterCells;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> out;
    // Every prefix draws the same figure: one set of bytes per file kind serves them all.
    for (const SFile& file : BodyFiles()) {
        const std::vector<uint8_t> bytes = Cells(file, false);
        for (const std::string& prefix : BodyPrefixes()) out.emplace_back(prefix + "1" + file.m_suffix + ".bam", bytes);
    }
    for (const SFile& file : WeaponFiles()) {
        const std::vector<uint8_t> bytes = Cells(file, true);
        for (const std::string& code : HeightCodes()) out.emplace_back(code + kSwordCode + file.m_suffix + ".bam", bytes);
    }
    return out;
}
