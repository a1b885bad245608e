#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The cells of the characters the sample's character generation can make: for every body prefix
// (race, gender and class letters, armour code '1') the general file G1, its split files G11 to
// G19, the casting file CA and the attack files A1, A3 and A5; and for every height code the
// sample sword's ("SS") G1, A1, A3 and A5. A file holds cycle group x 9 + s for each of its groups
// and source facing s (0 down the screen, 4 left, 8 up); the cycles of groups it does not hold are
// empty. Every frame is a figure with its arm (and the sword's blade) along the source facing and
// the group, facing and frame numbers drawn along its top, its head, body, legs and arm in the
// entries of colour ranges 0, 1, 2 and 3.
namespace SampleCharacterCells {

inline constexpr int kFrameWidth = 32;
inline constexpr int kFrameHeight = 48;
inline constexpr int kCenterX = 16;
inline constexpr int kCenterY = 44;
// Ranges 0 to 6 take entries 4 + 12 r to 15 + 12 r; the numbers and the blade lie above them.
inline constexpr uint8_t kNumberIndex = 158;
inline constexpr uint8_t kBladeIndex = 170;
inline constexpr const char* kSwordCode = "SS";

struct SFile {
    std::string m_suffix;  // "G1", "G13", "CA", "A1" ...
    int m_nFirstGroup;
    int m_nLastGroup;
};
// Frames in each cycle of a group of a file.
int FramesOf(const std::string& suffix, int group);
const std::vector<std::string>& BodyPrefixes();   // "CHMB", "CEFW" ...
const std::vector<std::string>& HeightCodes();    // "WQL", "WQN", "WQM", "WQS"
const std::vector<SFile>& BodyFiles();
const std::vector<SFile>& WeaponFiles();
// Palette indexes, kFrameWidth x kFrameHeight, rows from the top.
std::vector<uint8_t> BodyPixels(int group, int facing, int frame);
std::vector<uint8_t> WeaponPixels(int group, int facing, int frame);

}  // namespace SampleCharacterCells

// File names ("CHMB1G13.bam") and their bytes.
std::vector<std::pair<std::string, std::vector<uint8_t>>> MakeSampleCharacterCells();
