#include "writers/sample_yard.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <vector>

#include "world/area_file/door_record.h"
#include "world/objects/area_object_effects.h"
#include "world/objects/game_door.h"
#include "writers/area_writer.h"
#include "writers/creature_writer.h"
#include "writers/image_writers.h"
#include "writers/sample_area.h"
#include "writers/sample_colossus_cells.h"
#include "writers/sample_monster_cells.h"
#include "writers/tile_map_writer.h"

namespace SampleYard {

// The square: cobbles on columns 6-13, rows 5-9, a well in its middle; a hedge closes the yard's
// east edge and its south edge but for the lane's end.
ETile TileAt(int column, int row) {
    if (column == 9 && row == 7) return kWell;
    if (column == kGateColumn && row == kGateRow) return kGrass;  // the gate's planks are its closed look
    if (column >= 6 && column <= 13 && row >= 5 && row <= 9) return kCobbles;
    if (column == kLaneColumn && row < 5) return kCobbles;
    if (row == kWestLaneRow && column < 6) return kCobbles;
    if (column == kColumns - 1 || row == kRows - 1) return kHedge;
    return (column * 5 + row * 3) % 7 == 0 ? kGrassFlowers : kGrass;
}

uint8_t TerrainClassOf(ETile tile) {
    switch (tile) {
    case kHedge:
    case kWell: return kClassWall;
    case kCobbles: return kClassPath;
    default: return kClassGrass;
    }
}

namespace {

std::vector<uint8_t> MakeTile(ETile tile) {
    // Drier grass than the hall's meadow, so a player sees that the area changed.
    static constexpr std::array<std::array<uint8_t, 3>, kTileCount> kColours{{
        {{120, 150, 60}}, {{130, 160, 70}}, {{140, 135, 125}}, {{40, 95, 45}}, {{90, 90, 110}}, {{115, 85, 55}},
    }};
    const auto& c = kColours[tile];
    std::vector<uint8_t> pixels(64 * 64);
    for (uint32_t y = 0; y < 64; ++y)
        for (uint32_t x = 0; x < 64; ++x) {
            int v = 170 + int(SampleArea::Noise(x, y, 40 + tile) % 50);
            if (tile == kCobbles && ((x + (y / 16 % 2) * 8) % 16 == 0 || y % 16 == 0)) v = 100;  // the stones' joints
            if (tile == kGrassFlowers && SampleArea::Noise(x / 4, y / 4, 77) % 19 == 0) v = 255;
            if (tile == kHedge && SampleArea::Noise(x / 3, y / 3, 5) % 4 == 0) v = 110;
            if (tile == kGate && (x % 16 == 0 || (y >= 28 && y < 36))) v = 90;  // the planks' seams, the bar
            if (tile == kWell) {
                const int dx = int(x) - 32, dy = int(y) - 32, d = dx * dx + dy * dy;
                v = d < 14 * 14 ? 40 : d < 22 * 22 ? 200 : 150;  // dark water inside a stone ring
            }
            pixels[y * 64 + x] = uint8_t(v);
        }
    return MakePaletteTile(SampleArea::ShadedPalette(c[0], c[1], c[2]), pixels);
}

std::vector<uint8_t> TileSet() {
    std::vector<uint8_t> tiles;
    for (uint16_t t = 0; t < kTileCount; ++t) {
        const std::vector<uint8_t> tile = MakeTile(ETile(t));
        tiles.insert(tiles.end(), tile.begin(), tile.end());
    }
    return WriteTileSet(tiles, kTileCount, uint32_t(tiles.size() / kTileCount));
}

std::vector<uint8_t> TileMap() {
    STileMapSource s;
    STileMapOverlaySource base;
    base.m_nWidth = kColumns, base.m_nHeight = kRows;
    base.m_tileSet = kStem;
    for (int row = 0; row < kRows; ++row)
        for (int column = 0; column < kColumns; ++column) {
            STileMapEntry e;
            e.m_nFirstLookup = uint16_t(base.m_lookup.size());
            if (column == kGateColumn && row == kGateRow) e.m_nAlternate = kGate;
            base.m_entries.push_back(e);
            base.m_lookup.push_back(TileAt(column, row));
        }
    s.m_overlays = {base};
    STileMapDoorSource gate;
    gate.m_name = kGateGroup;
    gate.m_tileCells = {uint16_t(kGateColumn + kGateRow * kColumns)};
    gate.m_closed = {SampleArea::Box(kGateLeft, kGateTop, kGateLeft + 63, kGateTop + 63)};
    s.m_doors = {gate};
    return WriteTileMap(s);
}

// Light and height maps of 16 x 16-pixel cells: all open sky, the well sunk.
std::vector<uint8_t> LightMap() {
    return SampleArea::GreyBitmap(kColumns * 4, kRows * 4, std::vector<uint8_t>(size_t(kColumns) * 4 * kRows * 4, 235));
}

std::vector<uint8_t> HeightMap() {
    std::vector<uint8_t> p(size_t(kColumns) * 4 * kRows * 4);
    for (int y = 0; y < kRows * 4; ++y)
        for (int x = 0; x < kColumns * 4; ++x) p[size_t(y * kColumns * 4 + x)] = TileAt(x / 4, y / 4) == kWell ? 90 : 128;
    return SampleArea::GreyBitmap(kColumns * 4, kRows * 4, p);
}

// One pixel per 16 x 12 cell: the terrain class in the high nibble.
std::vector<uint8_t> SearchMap() {
    std::vector<uint8_t> p(size_t(kSearchColumns) * kSearchRows);
    for (int y = 0; y < kSearchRows; ++y)
        for (int x = 0; x < kSearchColumns; ++x) {
            const int row = std::min((y * 12 + 6) / 64, kRows - 1);
            p[size_t(y) * kSearchColumns + x] = uint8_t(TerrainClassOf(TileAt((x * 16 + 8) / 64, row)) << 4);
        }
    return SampleArea::GreyBitmap(kSearchColumns, kSearchRows, p);
}

std::vector<uint8_t> AreaFile() {
    CAreaBuilder b(kStem);
    CAreaFile& a = b.Area();
    a.m_header.m_block[0x48 - 8] = 0x01;  // outdoor
    const int32_t songs[] = {1, 2, -1, 3, -1, -1, -1, -1, -1, -1};
    b.SetSongs(songs, "SMPDAYAM", 70, "SMPNGTAM", 50);
    b.AddEntrance(SampleArea::kYardFromHall, kFromHallX, kFromHallY, 0);   // facing south, into the yard
    b.AddEntrance("FromWest", kFromWestX, kFromWestY, 12);  // facing east
    // The lanes are known ground, seen from the hall's gate: the one down from the north edge and
    // the one out to the west edge; the rest of the yard waits until the party sees it.
    std::vector<size_t> lanes;
    for (int row = 0; row < kSightRows; ++row)
        for (int column = 0; column < kSightColumns; ++column) {
            const bool north = column >= kLaneColumn * 2 - 1 && column <= kLaneColumn * 2 + 2 && row <= kWestLaneRow * 2 + 2;
            const bool west = row >= kWestLaneRow * 2 - 1 && row <= kWestLaneRow * 2 + 2 && column <= kLaneColumn * 2 + 2;
            if (north || west) lanes.push_back(size_t(row) * kSightColumns + size_t(column));
        }
    b.SetExplored(size_t(kSightColumns) * kSightRows, lanes);
    b.AddRegion(kNorthExit, 2, SampleArea::Outline(kNorthExitLeft, kNorthExitTop, kNorthExitRight, kNorthExitBottom),
                "SAMPLE", "Entry1");
    // The lane's end on the west edge leads out onto the world map.
    SAreaRegion& road = b.AddRegion(kWestRoad, 2, SampleArea::Outline(kWestRoadLeft, kWestRoadTop, kWestRoadRight, kWestRoadBottom));
    road.m_record.SetField(CRegionRecord::kFlagsOffset, 4, SampleArea::kWorldMapRegionFlag);
    // The gate stands closed, blocking its cell; its leaf would lie along the hedge inside it.
    SAreaDoor& gate = b.AddDoor(kGateName, kGateGroup, CGameDoor::kFlagLocked,
                                SampleArea::Outline(kGateLeft, kGateTop, kGateLeft + 11, kGateTop + 63),
                                SampleArea::Outline(kGateLeft, kGateTop, kGateLeft + 63, kGateTop + 63),
                                SampleArea::CellsOf(kGateLeft, kGateTop, kGateLeft + 11, kGateTop + 63),
                                SampleArea::CellsOf(kGateLeft, kGateTop, kGateLeft + 63, kGateTop + 59));
    for (const int offset : {CDoorRecord::kAccess1Offset, CDoorRecord::kAccess2Offset}) {
        gate.m_record.SetField(offset, 2, kGateAccessX);
        gate.m_record.SetField(offset + 2, 2, kGateAccessY);
    }
    gate.m_record.SetField(CDoorRecord::kLockDifficultyOffset, 4, kUnpickableLock);
    gate.m_record.SetField(CDoorRecord::kLockpickStringOffset, 4, kGateText);
    SAreaActor& husk = b.AddActor("SMPLHUSK", kHuskX, kHuskY, Husk(), 10);
    husk.m_record.SetName("RattlingHusk");
    husk.m_record.m_dwFlags = CAreaActorRecord::kFlagUseName;
    SampleArea::GiveHoverCursors(b);
    return b.Write();
}

}  // namespace

SCreatureFile Husk() {
    SCreatureFile husk;
    husk.Name(kHuskName).HitPoints(8, 8).Animation(SampleMonsterCells::kHoundAnimation).Level(2, 10);
    husk.Identity(128, 4, 0, 0, 0, 0, 0x33);
    CCreatureBaseStats& stats = husk.m_header.m_storedStats;
    stats.m_nItemSlotCount = 38;
    stats.m_nEffectVersion = 1;
    stats.m_nFacingTestValue = 4;
    stats.m_nNumberOfAttacks = 1;
    stats.m_nTHAC0 = 19;
    stats.m_nNaturalArmorClass = stats.m_nArmorClass = 8;
    husk.m_header.SetScriptName("RattlingHusk");
    // Bone-pale rows of the gradient bitmap.
    const uint8_t colors[7] = {100, 100, 0, 0, 0, 0, 0};
    std::copy(std::begin(colors), std::end(colors), stats.m_colors);
    return husk;
}

SCreatureFile Colossus() {
    SCreatureFile colossus;
    colossus.Name(kColossusName).HitPoints(18, 18).Animation(SampleColossusCells::kAnimationId).Level(3, 10);
    colossus.Identity(255, 2, 0, 0, 0, 0, 0x33);
    CCreatureBaseStats& stats = colossus.m_header.m_storedStats;
    stats.m_nItemSlotCount = 38;
    stats.m_nEffectVersion = 1;
    stats.m_nFacingTestValue = 4;
    stats.m_nXPValue = 150;
    stats.m_nGold = 20;
    stats.m_nNumberOfAttacks = 1;
    // Slow and heavy-handed: easy to hit, a poor aim.
    stats.m_nTHAC0 = 18;
    stats.m_nNaturalArmorClass = stats.m_nArmorClass = 9;
    colossus.m_header.SetScriptName(kColossusScriptName);
    std::copy(std::begin(SampleColossusCells::kColors), std::end(SampleColossusCells::kColors), stats.m_colors);
    colossus.Item(10, "MIREFIST").SelectedWeapon(0, 0);
    colossus.Scripts("VMGNAW", nullptr, nullptr, nullptr, nullptr);
    return colossus;
}

SCreatureFile Seer() {
    SCreatureFile seer;
    seer.Name(kSeerName).HitPoints(12, 12).Animation(0xF100).Level(2, 10).Identity(255, 1, 1, 1, 0, 1, 0x33);
    CCreatureBaseStats& stats = seer.m_header.m_storedStats;
    stats.m_nItemSlotCount = 38;
    stats.m_nEffectVersion = 1;
    stats.m_nFacingTestValue = 4;
    stats.m_nXPValue = 60;
    stats.m_nNumberOfAttacks = 1;
    stats.m_nTHAC0 = 20;
    stats.m_nNaturalArmorClass = stats.m_nArmorClass = 8;
    seer.m_header.SetScriptName(kSeerScriptName);
    // Ember colours: a red robe over ash grey.
    const uint8_t seerColors[7] = {42, 20, 116, 0, 0, 0, 0};
    std::copy(std::begin(seerColors), std::end(seerColors), stats.m_colors);
    seer.KnownSpell("VMFLAMCL", 0, CCreatureSpellSlots::kWizard)
        .KnownSpell("VMBEAM", 0, CCreatureSpellSlots::kWizard)
        .Memorization(CCreatureSpellSlots::kWizard, 0, 2, {"VMFLAMCL", "VMBEAM"});
    seer.Scripts("VMSEER", nullptr, nullptr, nullptr, nullptr);
    return seer;
}

}  // namespace SampleYard

SSampleYard MakeSampleYard() {
    SSampleYard s;
    s.m_tileSet = SampleYard::TileSet();
    s.m_tileMap = SampleYard::TileMap();
    s.m_lightMap = SampleYard::LightMap();
    s.m_heightMap = SampleYard::HeightMap();
    s.m_searchMap = SampleYard::SearchMap();
    s.m_area = SampleYard::AreaFile();
    return s;
}

// The ford where travellers on the road west of the yard are waylaid: the yard's own tiles and
// maps under another area's name, entered at its middle, the mire colossus lying in wait to the
// north-east and the ember seer casting from the south-west.
std::vector<uint8_t> MakeSampleFord() {
    CAreaBuilder b(SampleYard::kStem);
    CAreaFile& a = b.Area();
    a.m_header.m_block[0x48 - 8] = 0x01;  // outdoor
    b.AddEntrance(SampleYard::kFordEntrance, 640, 400, 8);
    // Where a party waylaid on the world map's road comes in.
    b.AddEntrance(SampleYard::kFordMapEntrance, 640, 400, 8);
    b.SetExplored(size_t(SampleYard::kSightColumns) * SampleYard::kSightRows, {});
    SampleArea::GiveHoverCursors(b);
    SAreaActor& colossus = b.AddActor("SMPLMIRE", SampleYard::kColossusX, SampleYard::kColossusY, SampleYard::Colossus(), 4);
    colossus.m_record.SetName(SampleYard::kColossusScriptName);
    SAreaActor& seer = b.AddActor("SMPLSEER", SampleYard::kSeerX, SampleYard::kSeerY, SampleYard::Seer(), 4);
    seer.m_record.SetName(SampleYard::kSeerScriptName);
    return b.Write();
}
