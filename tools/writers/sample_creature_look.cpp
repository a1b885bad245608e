/*
 * Makes a creature's look in one pass: a cell file for each animation slot, two gradient bitmaps,
 * a description text that ties them together by key, and an attack sound. The slot list drives the
 * cells and the description alike, so a slot's key and its file name come from one entry. Frames
 * are drawn from simple shapes in palette indexes, with the facing and frame number printed in the
 * corners so that a picture tells which one it is.
 */
#include "writers/sample_creature_look.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "writers/generated_pictures.h"
#include "writers/image_writers.h"
#include "writers/ini_writer.h"
#include "writers/sound_writer.h"

namespace SampleCreatureLook {

namespace {

constexpr double kPi = 3.14159265358979323846;

// A square pen of the given size at every point of the line.
void Line(std::vector<uint8_t>& pixels, double x0, double y0, double x1, double y1, int pen, uint8_t index) {
    // One step more than the longer axis, so the points leave no gap, and at least 1 even for a
    // line of no length, which keeps the division below valid.
    const int steps = int(std::ceil(std::max(std::fabs(x1 - x0), std::fabs(y1 - y0)))) + 1;
    for (int s = 0; s <= steps; ++s) {
        const double t = double(s) / steps;
        const int x = int(std::lround(x0 + (x1 - x0) * t)), y = int(std::lround(y0 + (y1 - y0) * t));
        for (int dy = 0; dy < pen; ++dy)
            for (int dx = 0; dx < pen; ++dx) {
                // The pen is centred when its size is odd; a pen of 2 covers the point and the
                // pixel before it. Pixels off the frame are dropped.
                const int px = x + dx - pen / 2, py = y + dy - pen / 2;
                if (px >= 0 && py >= 0 && px < kFrameWidth && py < kFrameHeight)
                    pixels[size_t(py * kFrameWidth + px)] = index;
            }
    }
}

// Four columns a digit, less the gap after the last: 12 is 7 wide.
int NumberWidth(int number) { return 4 * int(std::to_string(number).size()) - 1; }

// The figure turned clockwise by the angle about its middle and lowered by drop pixels (each
// pixel fetched from where it turned from): a falling body, lying on the ground at a quarter turn.
std::vector<uint8_t> Fallen(const std::vector<uint8_t>& p, double angle, int drop) {
    // Going from target to source leaves no holes in the turned figure. Indexes are fetched from
    // the nearest pixel, since blending two of them would give an unrelated colour; sources off
    // the frame leave 0.
    std::vector<uint8_t> out(p.size(), 0);
    constexpr double cx = 20, cy = 36;
    const double c = std::cos(angle), s = std::sin(angle);
    for (int y = 0; y < kFrameHeight; ++y)
        for (int x = 0; x < kFrameWidth; ++x) {
            const double dx = x - cx, dy = y - drop - cy;
            // At a quarter turn this is fx = cx + dy and fy = cy - dx: a pixel 10 to the right of
            // the middle comes from 10 above it, so the head ends up on the right.
            const int fx = int(std::lround(cx + dx * c + dy * s)), fy = int(std::lround(cy - dx * s + dy * c));
            if (fx >= 0 && fy >= 0 && fx < kFrameWidth && fy < kFrameHeight)
                out[size_t(y * kFrameWidth + x)] = p[size_t(fy * kFrameWidth + fx)];
        }
    return out;
}

}  // namespace

const std::vector<SSlot>& Slots() {
    // The position in this list also picks the figure's colour in FramePixels, so moving an entry
    // recolours it.
    static const std::vector<SSlot> slots = {
        {"stand", "SMWSTD", 8, 4},        {"stance", "SMWSTC", 8, 4},       {"walk", "SMWWLK", 16, 8},
        {"run", "SMWRUN", 16, 6},         {"stand2stance", "SMWS2C", 8, 3}, {"stance2stand", "SMWC2S", 8, 3},
        {"standfidget1", "SMWSF1", 8, 6}, {"attack1", "SMWAT1", 8, 6},      {"gethit", "SMWHIT", 8, 3},
        {"dieforward", "SMWDFF", 8, 5},
    };
    return slots;
}

// Slots of 16 facings hold cycles for facings 0 to 8 one by one; slots of 8 hold every second one,
// so cycles 0 to 4 are facings 0, 2, 4, 6 and 8.
int FacingOfCycle(const SSlot& slot, int cycle) { return slot.m_nFacings == 16 ? cycle : 2 * cycle; }

std::vector<uint8_t> Palette() { return MakeRampPalette(); }

// Two palette entries a column, beginning two above the start of the range.
int SashIndex(int x) { return kCyclingRangeFirst + 2 * (x - kSashLeft + 1); }

std::vector<uint8_t> GradientPixels(bool cycling) {
    // The mirrored row begins and ends on the same colour, so turning its entries round shows no
    // jump at the wrap. The row length must be even, or the middle column would read past its half
    // row.
    if (!cycling) return MakeHueGradients(kRangeEntries, kGradientRows);
    // Each half of the row, the second mirrored.
    const int half = kRangeEntries / 2;
    const std::vector<uint8_t> rising = MakeHueGradients(half, kGradientRows);
    std::vector<uint8_t> out(size_t(kRangeEntries) * kGradientRows * 3);
    for (int y = 0; y < kGradientRows; ++y)
        for (int x = 0; x < kRangeEntries; ++x) {
            const int from = x < half ? x : kRangeEntries - 1 - x;
            for (int c = 0; c < 3; ++c)
                out[(size_t(y) * kRangeEntries + x) * 3 + c] = rising[(size_t(y) * half + from) * 3 + c];
        }
    return out;
}

// Draws one frame from back to front, later shapes overwriting earlier ones. The slot must be a
// valid position in Slots().
std::vector<uint8_t> FramePixels(size_t slot, int facing, int frame) {
    std::vector<uint8_t> p(size_t(kFrameWidth * kFrameHeight), 0);
    // Slots are 12 entries apart, which gives each its own colour.
    const uint8_t figure = uint8_t(kFirstFigureIndex + 12 * slot);
    // Legs that swing with the frame, a body, and an arm along the facing: facing 0 points down
    // the screen, 4 left, 8 up, clockwise on the screen.
    const int swing = (frame % 2 == 0) ? 2 : -2;
    // The feet stand at x 15 and 25 on even frames and at 19 and 21 on odd ones.
    Line(p, 17, 37, 17 - swing, kCenterY - 1, 3, figure);
    Line(p, 23, 37, 23 + swing, kCenterY - 1, 3, figure);
    FillCircle(p, kFrameWidth, kFrameHeight, 20, 30, 7, figure);
    // The sash, then the gem, then the arm over them: the arm darkens towards its hand.
    for (int y = kSashTop; y < kSashTop + kSashRows; ++y)
        for (int x = kSashLeft; x < kSashRight; ++x) p[size_t(y * kFrameWidth + x)] = uint8_t(SashIndex(x));
    for (int y = kGemY; y < kGemY + kGemSize; ++y)
        for (int x = kGemX; x < kGemX + kGemSize; ++x) p[size_t(y * kFrameWidth + x)] = uint8_t(kPulsingRangeFirst + 20);
    const double angle = facing * kPi / 8.0;
    // The 16 pixel arm is drawn in pieces of 2 pixels, each 3 entries below the one before. The
    // last is 21 below the top of the range, so the range needs at least 22 entries.
    constexpr int kArmSteps = 8;
    for (int s = 0; s < kArmSteps; ++s) {
        const double from = 16.0 * s / kArmSteps, to = 16.0 * (s + 1) / kArmSteps;
        Line(p, 20 - from * std::sin(angle), 30 + from * std::cos(angle), 20 - to * std::sin(angle),
             30 + to * std::cos(angle), 2, uint8_t(kWeaponRangeFirst + kRangeEntries - 1 - 3 * s));
    }
    // Dying, the figure falls over frame by frame and lies on its side in the last.
    const SSlot& cycle = Slots()[slot];
    // The frame check guards the division. Five frames turn the body by 0, 22.5, 45, 67.5 and 90
    // degrees and lower it by 0, 3, 5, 8 and 10 pixels.
    if (std::string(cycle.m_key) == "dieforward" && cycle.m_nFrames > 1) {
        const double t = double(frame) / (cycle.m_nFrames - 1);
        p = Fallen(p, t * kPi / 2, int(std::lround(t * 10)));
    }
    // Drawn after the fall, so the numbers stay upright in their corners: facing on the left,
    // frame on the right.
    DrawNumber(p, kFrameWidth, kFrameHeight, 1, 1, facing, kNumberIndex);
    DrawNumber(p, kFrameWidth, kFrameHeight, kFrameWidth - 1 - NumberWidth(frame), 1, frame, kNumberIndex);
    return p;
}

}  // namespace SampleCreatureLook

SSampleCreatureLook MakeSampleCreatureLook() {
    using namespace SampleCreatureLook;
    SSampleCreatureLook look;
    // Collects the slots' file names first and the scale and colour keys after them; together they
    // become one section of the description.
    std::vector<std::pair<std::string, std::string>> slotKeys;
    for (size_t s = 0; s < Slots().size(); ++s) {
        const SSlot& slot = Slots()[s];
        slotKeys.emplace_back(slot.m_key, slot.m_value);
        CCellAnimationSource cells;
        cells.m_palette = Palette();
        // Has to match FacingOfCycle: either count ends at facing 8.
        const int cycles = slot.m_nFacings == 16 ? 9 : 5;
        for (int c = 0; c < cycles; ++c) {
            std::vector<uint16_t> lookup;
            for (int f = 0; f < slot.m_nFrames; ++f) {
                CCellFrameSource frame;
                frame.m_nWidth = kFrameWidth;
                frame.m_nHeight = kFrameHeight;
                frame.m_nCenterX = kCenterX;
                frame.m_nCenterY = kCenterY;
                frame.m_pixels = FramePixels(s, FacingOfCycle(slot, c), f);
                // Read before the frame is added, so it is that frame's own number.
                lookup.push_back(uint16_t(cells.m_frames.size()));
                cells.m_frames.push_back(std::move(frame));
            }
            cells.m_cycles.push_back(std::move(lookup));
        }
        look.m_cells.emplace_back(std::string(slot.m_value) + "B.bam", WriteCellAnimation(cells));
    }
    slotKeys.emplace_back("runscale", std::to_string(kRunScale));
    slotKeys.emplace_back("weapon", std::to_string(kWeaponKey));
    slotKeys.emplace_back("color2", std::to_string(kCycleKey));
    slotKeys.emplace_back("color3", std::to_string(kPulseKey));
    // Writes the plain gradient first, then the mirrored one.
    for (const bool cycling : {false, true}) {
        CBitmapSource gradient;
        gradient.m_nBits = 24;
        gradient.m_nWidth = kRangeEntries;
        gradient.m_nHeight = kGradientRows;
        gradient.m_pixels = GradientPixels(cycling);
        look.m_gradients.emplace_back(std::string(cycling ? kCyclingGradient : kGradient) + ".bmp",
                                      WriteBitmap(gradient));
    }
    look.m_description = WriteIniText({
        {"general",
         {{"animation_type", "f000"}, {"move_scale", std::to_string(kMoveScale)}, {"personal_space", "3"}}},
        {"monster_duskmantle", slotKeys},
        {"sounds", {{"at1sound", kAttackSound}, {"at1frame", std::to_string(kAttackSoundFrame)}}},
    });

    // A quarter-second swing: a falling chirp that fades out.
    constexpr int kRate = 22050;
    const int count = kRate / 4;
    std::vector<int16_t> samples(static_cast<size_t>(count));
    double phase = 0;
    for (int i = 0; i < count; ++i) {
        const double t = double(i) / count;
        // The pitch falls from 1400 to 300 Hz. Adding up the phase sample by sample keeps the wave
        // unbroken while the frequency changes.
        phase += 2 * 3.14159265358979323846 * (1400.0 - 1100.0 * t) / kRate;
        // Rises over the first fortieth of the sound and then falls to nothing, so neither end
        // clicks. With the factor 0.5 below, samples stay within half of the 16-bit range.
        const double envelope = std::min(1.0, t * 40.0) * (1.0 - t);
        samples[size_t(i)] = int16_t(std::lround(std::sin(phase) * envelope * 0.5 * 32767.0));
    }
    look.m_attackSound = WriteRiffWave(samples, 1, kRate);
    return look;
}
