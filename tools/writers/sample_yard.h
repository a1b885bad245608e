#pragma once

#include <cstdint>
#include <vector>

#include "writers/creature_writer.h"

// The sample installation's second area "SMPLYARD": a cobbled yard of 20 x 12 tiles south of the
// hall, its tile set, tile map and maps sharing the stem "SMYARD". The party arrives from the
// hall's south exit at "FromHall" on the north edge; "FromWest" is on the west edge, where the
// cobbled lane leaves the yard; the travel region "YardNorthExit" on the north edge leads back to
// the hall's "Entry1".
namespace SampleYard {
inline constexpr const char* kAreaName = "SMPLYARD";
inline constexpr const char* kStem = "SMYARD";
inline constexpr int kColumns = 20;
inline constexpr int kRows = 12;
inline constexpr int kSearchColumns = kColumns * 64 / 16;   // 80
inline constexpr int kSearchRows = (kRows * 64 + 11) / 12;  // 64
inline constexpr int kSightColumns = kColumns * 64 / 32 + 1;
inline constexpr int kSightRows = kRows * 64 / 32 + 1;
enum ETile : uint16_t { kGrass, kGrassFlowers, kCobbles, kHedge, kWell, kGate, kTileCount };
inline constexpr uint8_t kClassWall = 0, kClassGrass = 4, kClassPath = 5;
// The lane from the north edge down to the square, and the one west from it.
inline constexpr int kLaneColumn = 9, kWestLaneRow = 7;
inline constexpr int kFromHallX = 608, kFromHallY = 96;
inline constexpr int kFromWestX = 80, kFromWestY = kWestLaneRow * 64 + 32;
inline constexpr const char* kNorthExit = "YardNorthExit";
inline constexpr int kNorthExitLeft = 512, kNorthExitTop = 8, kNorthExitRight = 767, kNorthExitBottom = 40;
// The world-map region at the west lane's end.
inline constexpr const char* kWestRoad = "YardWestRoad";
inline constexpr const char* kFordName = "SMPLFORD";
inline constexpr const char* kFordEntrance = "FromRoad";
inline constexpr const char* kFordMapEntrance = "frommap";
inline constexpr int kWestRoadLeft = 0, kWestRoadTop = kWestLaneRow * 64 + 8, kWestRoadRight = 31, kWestRoadBottom = kWestLaneRow * 64 + 55;

ETile TileAt(int column, int row);
uint8_t TerrainClassOf(ETile tile);
}  // namespace SampleYard

struct SSampleYard {
    std::vector<uint8_t> m_tileSet;    // SMYARD.tis
    std::vector<uint8_t> m_tileMap;    // SMYARD.wed
    std::vector<uint8_t> m_lightMap;   // SMYARDLM.bmp
    std::vector<uint8_t> m_heightMap;  // SMYARDHT.bmp
    std::vector<uint8_t> m_searchMap;  // SMYARDSR.bmp
    std::vector<uint8_t> m_area;       // SMPLYARD.are
};

SSampleYard MakeSampleYard();

// The sample's third area "SMPLFORD", met on the world map's road: SMPLFORD.are over the yard's
// stem.
std::vector<uint8_t> MakeSampleFord();

namespace SampleYard {
// The rattling husk (SMPLHUSK), an undead of ours (general 4) in the hound's look and pale colours,
// standing in the yard's south-east corner away from the lanes: a priest turns it. Neutral and
// without a script, it leaves passers-by alone.
inline constexpr int kHuskX = 1056, kHuskY = 608;
inline constexpr uint32_t kHuskName = 3901;
SCreatureFile Husk();

// The mire colossus (SMPLMIRE, "Mire Colossus"), a hostile hulk of mud in a multi-part look
// (tools/writers/sample_colossus_cells.h) that waylays travellers at the ford, north-east of the
// road's entrance. It fights with the gnawer's script (VMGNAW) and its fists (MIREFIST).
inline constexpr int kColossusX = 760, kColossusY = 250;
inline constexpr uint32_t kColossusName = 390;
inline constexpr const char* kColossusScriptName = "MireColossus";
SCreatureFile Colossus();

// The ember seer (SMPLSEER, "Ember Seer"), a hostile wizard of the fen witch's look on the ford's
// west bank: the first enemy it sees it burns with its flame column, then with its searing beam
// (its script VMSEER), and then only watches.
inline constexpr int kSeerX = 420, kSeerY = 430;
inline constexpr uint32_t kSeerName = 5936;
inline constexpr const char* kSeerScriptName = "EmberSeer";
SCreatureFile Seer();
}  // namespace SampleYard

namespace SampleYard {
// An old gate in the east hedge, "YardGate" on the tile group "YARDGT1": locked, no key opens it and
// its lock's difficulty is the unpickable 100, so a thief's pick only reads its text (4272). Its
// cell shows grass when open and the planks (kGate) while closed; the thief stands west of it.
inline constexpr const char* kGateName = "YardGate";
inline constexpr const char* kGateGroup = "YARDGT1";
inline constexpr int kGateColumn = kColumns - 1, kGateRow = 5;
inline constexpr int kGateLeft = kGateColumn * 64, kGateTop = kGateRow * 64;
inline constexpr int kGateAccessX = kGateLeft - 36, kGateAccessY = kGateTop + 32;
inline constexpr uint32_t kGateText = 4272;
}  // namespace SampleYard
