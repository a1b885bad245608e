#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The looks of the sample's scenery creatures: the townsperson Lamplighter Ysolde (animation 0x4410,
// town static: description "4410", cells "TWNLMP" of sixteen drawn facings a group), the
// thistlecat (0xC050, ambient: description "c050", cells "AMTHG1" and its east image "AMTHG1E",
// eight cycles a group) and the brindlewing (0xD050, flying: description "d050", cells "ABRDG1",
// nine cycles a group, the bird drawn high above its foot point). The figure points along its
// facing (0 down the screen, 4 left, 8 up, clockwise on the screen), so every drawn facing looks
// its own way.
namespace SampleSceneryLooks {

inline constexpr uint16_t kLamplighterId = 0x4410;
inline constexpr uint16_t kThistlecatId = 0xC050;
inline constexpr uint16_t kBrindlewingId = 0xD050;
inline constexpr const char* kLamplighterCells = "TWNLMP";
inline constexpr const char* kThistlecatPrefix = "AMTH";
inline constexpr const char* kBrindlewingCells = "ABRDG1";

// The lamplighter draws through her creature's colour ranges: a robe of range 2, skin of range 3,
// hair of range 6 and a lamp pole of range 0.
inline constexpr int kLamplighterWidth = 36, kLamplighterHeight = 60, kLamplighterCenterX = 18,
                     kLamplighterCenterY = 56;
inline constexpr int kLamplighterGroups = 5;  // ready, pause, damage, lying down, twitch
// The lamplighter's seven colours: rows of the sample's colour-range gradient.
inline constexpr uint8_t kLamplighterColors[7] = {150, 30, 12, 5, 110, 0, 200};

inline constexpr int kThistlecatWidth = 40, kThistlecatHeight = 32, kThistlecatCenterX = 20,
                     kThistlecatCenterY = 24;
inline constexpr int kThistlecatGroups = 6;  // walk, ready, pause, damage, die, twitch

inline constexpr int kBrindlewingWidth = 64, kBrindlewingHeight = 52, kBrindlewingCenterX = 32,
                     kBrindlewingCenterY = 48;
inline constexpr int kBrindlewingGroups = 2;  // gliding, flapping

// Frames in each cycle of a group.
int LamplighterFrames(int group);
int ThistlecatFrames(int group);
int BrindlewingFrames(int group);
// Palette indexes of one frame, rows from the top; facing is the facing the frame shows.
std::vector<uint8_t> LamplighterPixels(int group, int facing, int frame);
std::vector<uint8_t> ThistlecatPixels(int group, int facing, int frame);
std::vector<uint8_t> BrindlewingPixels(int group, int facing, int frame);

}  // namespace SampleSceneryLooks

// File names ("4410.ini", "TWNLMP.bam" ...) and their bytes.
std::vector<std::pair<std::string, std::vector<uint8_t>>> MakeSampleSceneryLooks();
