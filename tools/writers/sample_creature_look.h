#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The look of the sample installation's creature SMPLWALK (animation 0xF100, the game-specific
// type): its description "f100", one generated cell animation per slot it names and the gradient
// bitmaps of its colour ranges. Every frame is a figure whose arm points along its facing, with the
// facing number drawn at its top left and the frame number at its top right, so that a drawn frame
// tells which cycle and frame it is. Its colour ranges: the arm is the weapon range, a sash across
// the body cycles and a gem above it pulses.
namespace SampleCreatureLook {

inline constexpr uint16_t kAnimationId = 0xF100;
inline constexpr int kFrameWidth = 40;
inline constexpr int kFrameHeight = 56;
inline constexpr int kCenterX = 20;
inline constexpr int kCenterY = 50;
// Palette indexes: the numbers, and the figure's colour of the first slot (the others follow).
inline constexpr uint8_t kNumberIndex = 158;
inline constexpr uint8_t kFirstFigureIndex = 40;
// The creature's colour ranges: 32 entries each (the creature's colour record), laid out at the
// end of the palette in range order. Range 0 is the weapon range (colour 0's row), range 1 cycles
// through colour 1's row of the cycling gradient, range 2 pulses colour 2's row.
inline constexpr int kRangeEntries = 32;
inline constexpr int kRangeCount = 3;
inline constexpr int kWeaponRangeFirst = 256 - kRangeCount * kRangeEntries;  // 160
inline constexpr int kCyclingRangeFirst = kWeaponRangeFirst + kRangeEntries;   // 192
inline constexpr int kPulsingRangeFirst = kCyclingRangeFirst + kRangeEntries;  // 224
inline constexpr int kCyclingRange = 1;
inline constexpr int kPulsingRange = 2;
// The description's keys: "weapon" = 0, "color2" (bit 7, range 1, cycling), "color3" (bit 7,
// range 2, pulsing).
inline constexpr int kWeaponKey = 0;
inline constexpr int kCycleKey = 0x80 | (kCyclingRange << 4) | 0x01;  // 0x91
inline constexpr int kPulseKey = 0x80 | (kPulsingRange << 4) | 0x02;  // 0xA2
// SMPLWALK's seven colour values: rows of the gradients.
inline constexpr uint8_t kColors[7] = {12, 40, 72, 0, 0, 0, 0};
// The gradient bitmaps the record's 32 entries per range and cycling gradient 32 choose, and
// their size: 32 colours a row, enough rows for the weapon range's row 85.
inline constexpr const char* kGradient = "pal32";
inline constexpr const char* kCyclingGradient = "pal32c";
inline constexpr int kGradientRows = 128;
// Where the sash (the cycling range) and the gem (the pulsing range) lie in every frame.
inline constexpr int kSashTop = 29;
inline constexpr int kSashRows = 3;
inline constexpr int kSashLeft = 14;
inline constexpr int kSashRight = 26;  // exclusive
inline constexpr int kGemX = 19;
inline constexpr int kGemY = 24;
inline constexpr int kGemSize = 3;
// The walking speed and the running scale the description gives.
inline constexpr int kMoveScale = 5;
inline constexpr int kRunScale = 9;
// The attack sound and the frame of "attack1" it plays at.
inline constexpr const char* kAttackSound = "SMWSWNG";
inline constexpr int kAttackSoundFrame = 3;

struct SSlot {
    const char* m_key;    // the slot's key in [monster_duskmantle]
    const char* m_value;  // its value: the cell animation is the value followed by "b"
    int m_nFacings;       // 8 (cycles 0-4) or 16 (cycles 0-8)
    int m_nFrames;        // frames in each cycle
};
const std::vector<SSlot>& Slots();

// Cycle c of a slot shows facing c (sixteen facings) or 2c (eight facings).
int FacingOfCycle(const SSlot& slot, int cycle);
// The palette indexes of one frame, kFrameWidth x kFrameHeight, rows from the top.
std::vector<uint8_t> FramePixels(size_t slot, int facing, int frame);
// The palette all the cells share: MakeRampPalette's.
std::vector<uint8_t> Palette();
// The palette index of sash column x: the cycling range's entries 2, 4 .. 24 from the left.
int SashIndex(int x);
// The gradient bitmaps (24 bits, rows from the top): the plain one dark to light in each row's
// hue, the cycling one rising and falling again so that its rotation runs on smoothly.
std::vector<uint8_t> GradientPixels(bool cycling);

}  // namespace SampleCreatureLook

struct SSampleCreatureLook {
    std::string m_description;  // f100.ini
    // File names ("SMWSTDB.bam") and their bytes.
    std::vector<std::pair<std::string, std::vector<uint8_t>>> m_cells;
    std::vector<uint8_t> m_attackSound;  // SMWSWNG.wav
    // File names ("pal32.bmp") and their bytes.
    std::vector<std::pair<std::string, std::vector<uint8_t>>> m_gradients;
};

SSampleCreatureLook MakeSampleCreatureLook();
