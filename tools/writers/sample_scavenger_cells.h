#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The reed scavenger's cells: a layered monster of the prefix "MSCV" holding a club (appearance
// code "CL"), in the body files MSCVG1 and MSCVG2 and the club files MSCVCG1 and MSCVCG2, each with
// its east file (the same pictures: every file holds all eight facing pairs). G1 holds walking (group
// 0), standing ready (1), idling (2), recoiling (3), falling dead (4) and twitching on the ground
// (5); G2 the slash (0), backslash (1) and thrust (2). Cycle group x 8 + k shows facing 2k (0 down
// the screen, 4 left, 8 up, 12 right).
//
// The scavenger is a hunched, long-armed marsh dweller seen from the south and above: mossy skin
// (colour range 3), a wrap round its hips (range 1), a crest of reeds down its back (range 6) and
// pale eyes; it carries the club in its right hand, a knotted wooden cudgel (range 4) with a band
// (range 0). The club's cells hold the club alone, so that the engine's drawing order by facing
// puts it before or behind the body.
namespace SampleScavengerCells {

inline constexpr const char* kPrefix = "MSCV";
inline constexpr const char* kClubCode = "CL";
inline constexpr uint16_t kAnimationId = 0x8100;
inline constexpr int kFrameWidth = 44;
inline constexpr int kFrameHeight = 54;
inline constexpr int kCenterX = 22;
inline constexpr int kCenterY = 49;
// The creature's colour values: the gradient rows of its ranges 0 to 6.
inline constexpr uint8_t kColors[7] = {220, 88, 0, 125, 164, 0, 168};

// Frames in each cycle of a group of the G1 (or else the G2) file.
int FramesOf(bool g1, int group);
// Palette indexes of a frame, kFrameWidth x kFrameHeight, rows from the top.
std::vector<uint8_t> BodyPixels(bool g1, int group, int facing, int frame);
std::vector<uint8_t> ClubPixels(bool g1, int group, int facing, int frame);

}  // namespace SampleScavengerCells

// File names ("MSCVG1.bam", "MSCVCG2E.bam" ...) and their bytes, and the description "8100.ini".
std::vector<std::pair<std::string, std::vector<uint8_t>>> MakeSampleScavengerCells();
