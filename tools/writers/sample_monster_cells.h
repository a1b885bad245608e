#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The look of the sample's bristle hound (SMPLHOND, animation 0x7F50, a new-style monster): its
// description "7F50" ([general] and [monster] with split files and false colours) and the split
// cell files of every sequence it plays: G1 standing (group 1), G11 walking (0), G12 pausing (2),
// G13 hit (3), G14 dying, asleep and waking (4), G15 twitching (5), and the attacks G2 (slash, 0),
// G21 (backslash, 1) and G22 (jab, 2). A file holds cycle group x 9 + s for each source facing s
// (0 down the screen, 4 left, 8 up); the cycles of the other groups are empty.
//
// Every frame is a four-legged hound seen from the south and above, its head along the source
// facing: fur in colour range 0, legs, muzzle and tail in range 1, dark eyes and nose, and a red
// mouth with white teeth when it bites.
namespace SampleMonsterCells {

inline constexpr uint16_t kHoundAnimation = 0x7F50;
inline constexpr const char* kHoundPrefix = "MHND";
inline constexpr int kFrameWidth = 56;
inline constexpr int kFrameHeight = 44;
inline constexpr int kCenterX = 28;
inline constexpr int kCenterY = 38;
// Palette entries of ours outside the colour ranges.
inline constexpr uint8_t kEyeIndex = 200;
inline constexpr uint8_t kToothIndex = 201;
inline constexpr uint8_t kMouthIndex = 202;

struct SFile {
    std::string m_suffix;  // "G1", "G11" ... "G22"
    int m_nGroup;
    int m_nFrames;
};
const std::vector<SFile>& HoundFiles();
// Palette indexes of one frame, kFrameWidth x kFrameHeight, rows from the top.
std::vector<uint8_t> HoundPixels(const std::string& suffix, int facing, int frame);
// The description text 7F50.ini.
std::string HoundDescription();

}  // namespace SampleMonsterCells

// File names ("MHNDG11.bam", "7F50.ini") and their bytes.
std::vector<std::pair<std::string, std::vector<uint8_t>>> MakeSampleMonsterCells();
