#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The look of the sample installation's creature SMPLWALK (animation 0xF100, the game-specific
// type): its description "f100" and one generated cell animation per slot it names. Every frame is
// a figure whose arm points along its facing, with the facing number drawn at its top left and the
// frame number at its top right, so that a drawn frame tells which cycle and frame it is.
namespace SampleCreatureLook {

inline constexpr uint16_t kAnimationId = 0xF100;
inline constexpr int kFrameWidth = 40;
inline constexpr int kFrameHeight = 56;
inline constexpr int kCenterX = 20;
inline constexpr int kCenterY = 50;
// Palette indexes: the numbers, and the figure's colour of the first slot (the others follow).
inline constexpr uint8_t kNumberIndex = 255;
inline constexpr uint8_t kArmIndex = 254;
inline constexpr uint8_t kFirstFigureIndex = 40;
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

}  // namespace SampleCreatureLook

struct SSampleCreatureLook {
    std::string m_description;  // f100.ini
    // File names ("SMWSTDB.bam") and their bytes.
    std::vector<std::pair<std::string, std::vector<uint8_t>>> m_cells;
    std::vector<uint8_t> m_attackSound;  // SMWSWNG.wav
};

SSampleCreatureLook MakeSampleCreatureLook();
