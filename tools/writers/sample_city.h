#pragma once

#include <cstdint>
#include <vector>

// The sample's market town "AR0200": the yard's tiles and maps under the town's area name, reached
// over the world map and entered at "FromRoad" in its middle. Its first visit plays the city
// movie "SMCITY".
namespace SampleCity {
inline constexpr const char* kAreaName = "AR0200";
inline constexpr const char* kEntrance = "FromRoad";
inline constexpr int kEntranceX = 640, kEntranceY = 400;
inline constexpr uint32_t kNameStrref = 3560;
}  // namespace SampleCity

std::vector<uint8_t> MakeSampleCity();
