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
// empty.
//
// Every frame is a small shaded figure seen from the south and above: a head with hair and a face,
// a tunic with a belt, arms with bare hands, trousers and boots, its sword hand (its right) held
// forward along the source facing. The walking group (0) swings the legs and the free arm over its
// four frames, the attack files swing or thrust the sword over their three, the casting file raises
// both hands; the other groups stand ready. The sword's frames hold only the part of the sword the
// figure leaves in sight, so that the layers add up to one picture in either drawing order. The
// parts take the colour ranges a character's colours name: metal 0 (blade, guard, buckle), minor
// cloth 1 (trousers), main cloth 2 (tunic), skin 3, leather 4 (belt, boots, grip) and hair 6.
//
// Which group a frame belongs to is in its size: a frame of group g is kFrameHeight + g rows tall,
// the rows below kFrameHeight empty, so a reader can tell the groups apart where the figures agree.
namespace SampleCharacterCells {

inline constexpr int kFrameWidth = 32;
inline constexpr int kFrameHeight = 48;
inline constexpr int kCenterX = 16;
inline constexpr int kCenterY = 44;
inline constexpr const char* kSwordCode = "SS";

struct SFile {
    std::string m_suffix;  // "G1", "G13", "CA", "A1" ...
    int m_nFirstGroup;
    int m_nLastGroup;
};
// Frames in each cycle of a group of a file.
int FramesOf(const std::string& suffix, int group);
// Rows of every frame of a group.
int FrameHeightOf(int group);
const std::vector<std::string>& BodyPrefixes();   // "CHMB", "CEFW" ...
const std::vector<std::string>& HeightCodes();    // "WQL", "WQN", "WQM", "WQS"
const std::vector<SFile>& BodyFiles();
const std::vector<SFile>& WeaponFiles();
// Palette indexes of a frame of the file with that suffix, kFrameWidth x FrameHeightOf(group), rows
// from the top.
std::vector<uint8_t> BodyPixels(const std::string& suffix, int group, int facing, int frame);
std::vector<uint8_t> WeaponPixels(const std::string& suffix, int group, int facing, int frame);

}  // namespace SampleCharacterCells

// File names ("CHMB1G13.bam") and their bytes.
std::vector<std::pair<std::string, std::vector<uint8_t>>> MakeSampleCharacterCells();
