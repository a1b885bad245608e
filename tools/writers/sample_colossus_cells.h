#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The look of the sample's mire colossus (SMPLMIRE, animation 0x1350, a multi-part monster of the
// multi_new type): its description "1350" ([general] and [multi_new] with four parts, split files
// and false colours) and the split cell files of every sequence it plays. Each frame is one body
// of kFrameWidth x kFrameHeight cut into four upright strips of kPartWidth, part i the i-th from
// the left, each with its own frame centre, so that the four drawn at one foot point make the body
// again. Part i's files are "MMIR" + "G1" or "G2" + the part's character ('1' + i) + the file's
// split character: G1 standing (group 1, no split character), "1" walking (0), "2" pausing (2),
// "3" hit (3), "4" dying, asleep and waking (4), "5" twitching (5); G2 the slash (0, none), "1"
// the backslash, "2" the jab, "3" the throw, "5" conjuring and "6" casting. A file holds cycle
// group x 9 + s for each source facing s (0 down the screen, 4 left, 8 up); the other cycles are
// empty.
//
// The body is a hulk of mud on a wide base of mud, seen from the south and above, its head and
// arms along the source facing: mud in colour range 0, moss on its shoulders and back in range 1,
// eyes that glow and a dark mouth. While it is hit its mud is drawn in range 2, which its colours
// make red.
namespace SampleColossusCells {

inline constexpr uint16_t kAnimationId = 0x1350;
inline constexpr const char* kPrefix = "MMIR";
inline constexpr int kParts = 4;
inline constexpr int kFrameWidth = 128;
inline constexpr int kFrameHeight = 160;
inline constexpr int kCenterX = 64;
inline constexpr int kCenterY = 136;
inline constexpr int kPartWidth = kFrameWidth / kParts;
// Rows of the sample's gradients (MPALETTE): brown mud, teal moss and the red of a hit.
inline constexpr uint8_t kColors[7] = {116, 180, 160, 0, 0, 0, 0};
// The palette entries of each colour range, and ours outside them.
inline constexpr int kRangeFirst = 4;
inline constexpr int kRangeEntries = 12;
enum ERange { kMud = 0, kMoss = 1, kHurt = 2 };
inline constexpr uint8_t kEyeIndex = 200;
inline constexpr uint8_t kMouthIndex = 201;

struct SFile {
    bool m_bG2;
    char m_cSplit;  // 0 for none
    int m_nGroup;
    int m_nFrames;
};
const std::vector<SFile>& Files();
// "MMIRG11" ... "MMIRG246": the file of a part.
std::string FileName(const SFile& file, int part);
// The whole body of one frame: palette indexes, kFrameWidth x kFrameHeight, rows from the top.
std::vector<uint8_t> BodyPixels(const SFile& file, int facing, int frame);
// Part i's strip of a body, kPartWidth x kFrameHeight.
std::vector<uint8_t> PartPixels(const std::vector<uint8_t>& body, int part);
// Part i's frame centre: the body's centre seen from the strip's left edge.
int PartCenterX(int part);
// The description text 1350.ini.
std::string Description();

}  // namespace SampleColossusCells

// File names ("MMIRG111.bam", "1350.ini") and their bytes.
std::vector<std::pair<std::string, std::vector<uint8_t>>> MakeSampleColossusCells();
