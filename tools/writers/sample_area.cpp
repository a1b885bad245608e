#include "writers/sample_area.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

#include "world/area_file/door_record.h"
#include "world/area_file/region_record.h"
#include "writers/area_writer.h"
#include "writers/creature_writer.h"
#include "writers/image_writers.h"
#include "writers/sample_scenery_looks.h"
#include "writers/sample_speech.h"
#include "writers/sample_yard.h"
#include "writers/sample_monster_cells.h"
#include "writers/sample_scavenger_cells.h"
#include "writers/tile_map_writer.h"
#include "world/objects/scenery/game_ambient_sound.h"
#include "world/objects/game_door.h"
#include "world/objects/scenery/game_spawn_point.h"
#include "world/objects/scenery/game_static_animation.h"
#include "world/objects/scenery/game_tiled_object.h"
#include "world/objects/game_trigger.h"

namespace SampleArea {

// The hall: walls on rows 3 and 10 and columns 4 and 15, doors at (9, 10) and (15, 6), whose
// leaves swing onto the floor cells north of and west of them.
constexpr int kHallLeft = 4, kHallRight = 15, kHallTop = 3, kHallBottom = kHallBottomRow;
constexpr int kEastDoorRow = 6;

ETile TileAt(int column, int row) {
    const bool insideHall = column >= kHallLeft && column <= kHallRight && row >= kHallTop && row <= kHallBottom;
    if (insideHall) {
        if ((row == kHallBottom && column == kSouthDoorColumn) || (column == kHallRight && row == kEastDoorRow) ||
            (column == kHallRight && row == kStoreDoorRow))
            return kDoorOpen;
        // The carving's stone, where its info region lies.
        if (row == kHallTop && column == kCarvingLeft / 64) return kWallCarved;
        if (row == kHallTop || row == kHallBottom || column == kHallLeft || column == kHallRight) return kWall;
        if ((column == kChestColumn && row == kChestRow) || (column == kCacheColumn && row == kCacheRow)) return kChest;
        if (column == kStrongboxColumn && row == kStrongboxRow) return kStrongbox;
        if (column == kSouthDoorColumn && row == kHallBottom - 1) return kDoorLeafSouth;
        if (column == kHallRight - 1 && row == kEastDoorRow) return kDoorLeafEast;
        return kFloor;
    }
    // The store room behind the hall's east wall, north of the east path.
    if (column >= kHallRight && column <= kStoreRight && row >= kStoreTop && row <= kStoreBottom)
        return row == kStoreTop || row == kStoreBottom || column == kStoreRight || column == kHallRight ? kWall : kFloor;
    if (column >= 1 && column <= 4 && row >= 12 && row <= 14) return kWater0;
    if (column == kSouthDoorColumn && row > kHallBottom) return kPath;
    if (row == kEastDoorRow && column > kHallRight) return kPath;
    return (column * 7 + row * 3) % 5 == 0 ? kGrassFlowers : kGrass;
}

uint8_t TerrainClassOf(ETile tile) {
    switch (tile) {
    case kWall:
    case kWallCarved: return kClassWall;
    case kFloor:
    case kChest:
    case kStrongbox:
    case kDoorLeafSouth:
    case kDoorLeafEast:
    case kDoorOpen:
    case kDoorClosed: return kClassFloor;  // doors block through their cells, not the terrain
    case kPath: return kClassPath;
    case kWater0:
    case kWater1:
    case kWater2: return kClassWater;
    default: return kClassGrass;
    }
}

// A small deterministic noise for the generated pictures.
uint32_t Noise(uint32_t x, uint32_t y, uint32_t seed) {
    uint32_t h = x * 374761393u + y * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

// A 256-entry palette (blue, green, red, alpha) shading from dark to light around one colour.
std::vector<uint8_t> ShadedPalette(uint8_t r, uint8_t g, uint8_t b) {
    std::vector<uint8_t> p(1024);
    for (int i = 0; i < 256; ++i) {
        p[i * 4 + 0] = uint8_t(b * i / 255);
        p[i * 4 + 1] = uint8_t(g * i / 255);
        p[i * 4 + 2] = uint8_t(r * i / 255);
    }
    return p;
}

namespace {

constexpr std::array<uint8_t, 3> kFloorColour{{160, 160, 150}};
constexpr std::array<uint8_t, 3> kWoodColour{{100, 60, 30}};

// A leaf cell's palette: below 128 the floor tile's own shades 128 to 255 (so the floor around
// the leaf matches the floor tile pixel for pixel), from 128 on the door wood's, in steps of two.
std::vector<uint8_t> FloorAndWoodPalette() {
    std::vector<uint8_t> p(1024);
    for (int i = 0; i < 128; ++i)
        for (int c = 0; c < 3; ++c) {
            p[size_t(i * 4 + c)] = uint8_t(kFloorColour[size_t(2 - c)] * (i + 128) / 255);
            p[size_t((i + 128) * 4 + c)] = uint8_t(kWoodColour[size_t(2 - c)] * (i * 2) / 255);
        }
    return p;
}

// A floor cell with an open leaf lying on it: the cell's pixels inside the rectangle (right and
// bottom inclusive) are wood, its planks running along the leaf, with a dark edge a player sees
// against the floor; the rest is the floor tile's.
std::vector<uint8_t> MakeLeafTile(ETile tile, int left, int top, int right, int bottom) {
    const bool along = bottom - top > right - left;  // the leaf's long side runs down the cell
    std::vector<uint8_t> pixels(64 * 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const bool leaf = x >= left && x <= right && y >= top && y <= bottom;
            if (!leaf) {
                pixels[size_t(y * 64 + x)] = uint8_t(170 + int(Noise(uint32_t(x), uint32_t(y), kFloor) % 50) - 128);
                continue;
            }
            const bool edge = x - left < 2 || right - x < 2 || y - top < 2 || bottom - y < 2;
            const bool seam = along ? (x - left) % 8 == 7 : (y - top) % 8 == 7;
            const int v = edge ? 60 : seam ? 130 : 200 + int(Noise(uint32_t(x), uint32_t(y), tile) % 30);
            pixels[size_t(y * 64 + x)] = uint8_t(128 + v / 2);
        }
    return MakePaletteTile(FloorAndWoodPalette(), pixels);
}

std::vector<uint8_t> MakeTile(ETile tile) {
    // The leaves as drawn are the doors' open outlines, in the cells' own coordinates.
    if (tile == kDoorLeafSouth)
        return MakeLeafTile(tile, kSouthLeafLeft % 64, kSouthLeafTop % 64, kSouthLeafRight % 64, kSouthLeafBottom % 64);
    if (tile == kDoorLeafEast)
        return MakeLeafTile(tile, kEastLeafLeft % 64, kEastLeafTop % 64, kEastLeafRight % 64, kEastLeafBottom % 64);
    static constexpr std::array<std::array<uint8_t, 3>, kTileCount> kColours{{
        {{70, 150, 60}}, {{80, 160, 70}}, {{150, 120, 80}}, kFloorColour, {{110, 100, 95}},
        {{135, 125, 115}}, kWoodColour, {{40, 90, 190}}, {{50, 100, 200}}, {{60, 110, 210}}, {{150, 100, 50}},
        kFloorColour, kFloorColour, {{120, 125, 135}}, {{110, 100, 95}},
    }};
    const auto& c = kColours[tile];
    std::vector<uint8_t> pixels(64 * 64);
    for (uint32_t y = 0; y < 64; ++y)
        for (uint32_t x = 0; x < 64; ++x) {
            int v = 170 + int(Noise(x, y, tile) % 50);
            if ((tile == kWall || tile == kWallCarved) && (y % 16 == 0 || (x + (y / 16 % 2) * 16) % 32 == 0)) v = 90;  // mortar
            if (tile == kWallCarved) {
                // An ash tree cut into the stones, its grooves dark and their lower lips lit: a
                // crown of three rings over a trunk with two roots.
                const int dx = int(x) - 32, dy = int(y) - 24;
                const int crown = dx * dx + dy * dy, left = (dx + 8) * (dx + 8) + (dy - 4) * (dy - 4),
                          right = (dx - 8) * (dx - 8) + (dy - 4) * (dy - 4);
                const bool groove = (crown >= 144 && crown <= 196) || (left >= 36 && left <= 64) || (right >= 36 && right <= 64) ||
                                    (std::abs(dx) <= 1 && y >= 30 && y <= 52) || (y >= 48 && y <= 53 && std::abs(std::abs(dx) - (int(y) - 46)) <= 1);
                if (groove) v = 60;
                else if (y > 0 && v > 90) {
                    const int ux = int(x) - 32, uy = int(y) - 1 - 24;
                    const int upper = ux * ux + uy * uy;
                    if ((upper >= 144 && upper <= 196) || (std::abs(ux) <= 1 && y - 1 >= 30 && y - 1 <= 52)) v = 240;
                }
            }
            if (tile == kGrassFlowers && Noise(x / 4, y / 4, 99) % 23 == 0) v = 255;
            if (tile == kDoorClosed && x > 4 && x < 60) v = (x % 12 == 0) ? 120 : 210;         // planks
            if (tile == kDoorOpen && (x < 3 || x > 60 || y < 3 || y > 60)) v = 110;           // the threshold's rim
            if (tile == kChest && x > 16 && x < 48 && y > 24 && y < 48) v = (y == 32) ? 100 : 240;  // the box, its lid
            if (tile == kStrongbox && x > 20 && x < 44 && y > 28 && y < 48)  // iron bands and a keyhole
                v = (x == 26 || x == 38 || y == 34 || (x >= 31 && x <= 33 && y >= 38 && y <= 42)) ? 40 : 230;
            if (tile >= kWater0 && tile <= kWater2 && (x + y * 2 + (tile - kWater0) * 8) % 24 < 3) v = 250;        // ripples
            pixels[y * 64 + x] = uint8_t(v);
        }
    return MakePaletteTile(ShadedPalette(c[0], c[1], c[2]), pixels);
}

std::vector<uint8_t> TileSet() {
    std::vector<uint8_t> tiles;
    for (uint16_t t = 0; t < kTileCount; ++t) {
        const std::vector<uint8_t> tile = MakeTile(ETile(t));
        tiles.insert(tiles.end(), tile.begin(), tile.end());
    }
    return WriteTileSet(tiles, kTileCount, uint32_t(tiles.size() / kTileCount));
}

int Cell(int column, int row) { return column + row * kColumns; }

std::vector<uint8_t> TileMap() {
    STileMapSource s;
    STileMapOverlaySource base;
    base.m_nWidth = kColumns, base.m_nHeight = kRows;
    base.m_tileSet = "SAMPLE";
    for (int row = 0; row < kRows; ++row)
        for (int column = 0; column < kColumns; ++column) {
            const ETile tile = TileAt(column, row);
            STileMapEntry e;
            e.m_nFirstLookup = uint16_t(base.m_lookup.size());
            // Closed, a door shows its planks in the doorway and bare floor where its leaf lay; the
            // secret one is wall like the rest.
            if (tile == kDoorOpen) e.m_nAlternate = column == kHallRight && row == kStoreDoorRow ? kWall : kDoorClosed;
            if (tile == kDoorLeafSouth || tile == kDoorLeafEast) e.m_nAlternate = kFloor;
            if (tile == kWater0) e.m_nOverlayMask = 0x02;  // overlay 1 shows through
            if (column == kGateColumn && row == kEastDoorRow) e.m_nAlternate = kDoorClosed;  // the gate's planks
            base.m_entries.push_back(e);
            base.m_lookup.push_back(tile);
        }
    STileMapOverlaySource water;
    water.m_nWidth = water.m_nHeight = 1;
    water.m_tileSet = "SAMPLE";
    STileMapEntry animated;
    animated.m_nLookupCount = 3;
    water.m_entries = {animated};
    water.m_lookup = {kWater0, kWater1, kWater2};
    s.m_overlays = {base, water};

    // The hall's south and east walls hide what stands behind them; the pond has a low fence.
    s.m_walls = {Box(256, 640, 575, 703), Box(640, 640, 1023, 703), Box(960, 448, 1023, 639)};
    SWallPolygonSource fence;
    // A line wall: the first two vertices give the line a sprite must stand north of to be hidden,
    // flag 0x04 says the outline that is cut starts after them.
    fence.m_nFlags = SWallPolygon::kLine | 0x04;
    fence.m_points = {{64, 768}, {320, 768}, {64, 744}, {320, 744}, {320, 768}, {64, 768}};
    s.m_walls.push_back(fence);

    STileMapDoorSource south;
    south.m_name = "DOORS1";
    south.m_tileCells = {uint16_t(Cell(kSouthDoorColumn, kHallBottom)), uint16_t(Cell(kSouthDoorColumn, kHallBottom - 1))};
    south.m_open = {Box(kSouthLeafLeft, kSouthLeafTop, kSouthLeafRight, kSouthLeafBottom)};  // the leaf swings into the hall
    south.m_closed = {Box(576, 640, 639, 703)};
    STileMapDoorSource east;
    east.m_name = "DOORE1";
    east.m_tileCells = {uint16_t(Cell(kHallRight, kEastDoorRow)), uint16_t(Cell(kHallRight - 1, kEastDoorRow))};
    east.m_open = {Box(kEastLeafLeft, kEastLeafTop, kEastLeafRight, kEastLeafBottom)};
    east.m_closed = {Box(960, 384, 1023, 447)};
    STileMapDoorSource gate;
    gate.m_name = kGateGroup;
    gate.m_tileCells = {uint16_t(Cell(kGateColumn, kEastDoorRow))};
    STileMapDoorSource store;
    store.m_name = kStoreDoorGroup;
    store.m_tileCells = {uint16_t(Cell(kHallRight, kStoreDoorRow))};
    store.m_closed = {Box(kStoreDoorLeft, kStoreDoorTop, kStoreDoorRight, kStoreDoorBottom)};
    s.m_doors = {south, east, gate, store};
    return WriteTileMap(s);
}

}  // namespace

SWallPolygonSource Box(int left, int top, int right, int bottom, uint8_t flags) {
    SWallPolygonSource p;
    p.m_nFlags = flags;
    p.m_points = {{uint16_t(left), uint16_t(top)}, {uint16_t(right), uint16_t(top)},
                  {uint16_t(right), uint16_t(bottom)}, {uint16_t(left), uint16_t(bottom)}};
    return p;
}

std::vector<uint8_t> GreyBitmap(uint32_t width, uint32_t height, std::vector<uint8_t> pixels) {
    CBitmapSource b;
    b.m_nBits = 8;
    b.m_nWidth = width, b.m_nHeight = height;
    b.m_palette.resize(1024);
    for (int i = 0; i < 256; ++i) b.m_palette[i * 4] = b.m_palette[i * 4 + 1] = b.m_palette[i * 4 + 2] = uint8_t(i);
    b.m_pixels = std::move(pixels);
    return WriteBitmap(b);
}

namespace {

// Light and height maps of 16 x 16-pixel cells.
std::vector<uint8_t> LightMap() {
    std::vector<uint8_t> p(80 * 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 80; ++x) {
            const ETile tile = TileAt(x / 4, y / 4);
            const bool indoors = tile == kFloor || tile == kChest || tile == kDoorLeafSouth || tile == kDoorLeafEast;
            p[y * 80 + x] = indoors ? 150 : 230;
        }
    return GreyBitmap(80, 64, p);
}

std::vector<uint8_t> HeightMap() {
    std::vector<uint8_t> p(80 * 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 80; ++x) p[y * 80 + x] = TileAt(x / 4, y / 4) == kWater0 ? 100 : 128;
    return GreyBitmap(80, 64, p);
}

// One pixel per 16 x 12 cell: the terrain class in the high nibble.
std::vector<uint8_t> SearchMap() {
    std::vector<uint8_t> p(size_t(kSearchColumns) * kSearchRows);
    for (int y = 0; y < kSearchRows; ++y)
        for (int x = 0; x < kSearchColumns; ++x) {
            const int row = std::min((y * 12 + 6) / 64, kRows - 1);
            const uint8_t terrain = y < kEdgeTravelRows ? kClassEdgeTravel : TerrainClassOf(TileAt((x * 16 + 8) / 64, row));
            p[size_t(y) * kSearchColumns + x] = uint8_t(terrain << 4);
        }
    return GreyBitmap(kSearchColumns, kSearchRows, p);
}

}  // namespace

// The search-map cells of a pixel rectangle (right and bottom inclusive).
std::vector<CAreaVertex> CellsOf(int left, int top, int right, int bottom) {
    std::vector<CAreaVertex> cells;
    for (int y = top / 12; y <= bottom / 12; ++y)
        for (int x = left / 16; x <= right / 16; ++x) cells.push_back({uint16_t(x), uint16_t(y)});
    return cells;
}

std::vector<CAreaVertex> Outline(int left, int top, int right, int bottom) {
    return {{uint16_t(left), uint16_t(top)}, {uint16_t(right), uint16_t(top)},
            {uint16_t(right), uint16_t(bottom)}, {uint16_t(left), uint16_t(bottom)}};
}

void GiveHoverCursors(CAreaBuilder& b) {
    for (SAreaDoor& door : b.Area().m_doors)
        if (door.m_record.GetField(CDoorRecord::kCursorOffset, 4) == 0) door.m_record.SetField(CDoorRecord::kCursorOffset, 4, 30);
    for (SAreaRegion& region : b.Area().m_regions) {
        if (region.m_record.GetField(CRegionRecord::kCursorOffset, 4) != 0) continue;
        const uint32_t kind = region.m_record.GetField(CRegionRecord::kKindOffset, 2);
        const uint32_t text = region.m_record.GetField(CRegionRecord::kInfoTextOffset, 4);
        if (kind == 2) region.m_record.SetField(CRegionRecord::kCursorOffset, 4, 34);
        else if (kind == 1 && text != 0 && text != 0xFFFFFFFFu) region.m_record.SetField(CRegionRecord::kCursorOffset, 4, 28);
    }
}

namespace {

CStoredItemRecord StoredItem(const char* name, uint16_t uses) {
    CStoredItemRecord item;
    item.m_name = CResourceName(name);
    item.m_nUsage[0] = uses;
    return item;
}

std::vector<uint8_t> AreaFile() {
    CAreaBuilder b("SAMPLE");
    CAreaFile& a = b.Area();
    a.m_header.m_block[0x48 - 8] = 0x01 | 0x04;  // outdoor, with weather
    // The north edge leads to the world map; its flags ask for the gathered party (bit 0 clear).
    for (size_t i = 0; i < std::strlen(kNorthEdgeLink); ++i) a.m_header.m_block[0x18 - 8 + i] = uint8_t(kNorthEdgeLink[i]);
    a.m_header.m_block[0x4A - 8] = 10;             // rain
    a.m_header.m_restMovieDay = CResourceName("SAMPLERD");
    a.m_header.m_restMovieNight = CResourceName("SAMPLERN");
    // The glade's own script, compiled from sample/ai.
    a.m_header.m_areaScript = CResourceName("VMGLADE");
    const int32_t songs[] = {1, 2, -1, 3, -1, -1, -1, -1, -1, -1};
    b.SetSongs(songs, "SMPDAYAM", 80, "SMPNGTAM", 60);
    b.AddEntrance(kSouthExitEntrance, kSouthEntryX, kSouthEntryY, 8);
    b.AddEntrance("Entry2", 608, 480, 0);
    b.AddVariable("SAMPLE_VISITS", 0);
    b.AddVariable("SAMPLE_BELL", 1);
    b.AddVariable("SAMPLE_LEVER", 0);
    // The southern half of the visibility map is explored.
    constexpr size_t kCells = size_t(kSightColumns) * kSightRows;
    std::vector<size_t> explored;
    for (size_t cell = size_t(kFirstExploredRow) * kSightColumns; cell < kCells; ++cell) explored.push_back(cell);
    b.SetExplored(kCells, explored);

    SCreatureFile keeper;
    // The keeper's own script, compiled from sample/ai, runs from the override slot.
    keeper.Name(706).HitPoints(12, 12).Animation(kAnimationId).Portraits("SAMPLEKS", "SAMPLEKL");
    keeper.Scripts("VMKEEPER", nullptr, nullptr, nullptr, nullptr);
    keeper.m_header.SetScriptName("SampleKeeper");
    keeper.m_header.m_dialogue = CResourceName("SMPLKEEP");
    // The lantern she hands over with her first greeting burns out two game hours into the game,
    // which starts at hour 8 (make_sample_start_game.cpp).
    keeper.m_header.m_storedStats.m_nItemSlotCount = 38;
    keeper.Item(20, "VMLAMP1", 1);
    keeper.m_items.back().m_nExpiry = 255 + 8 + 2;
    SAreaActor& actor = b.AddActor("SAMPLEKP", kKeeperX, kKeeperY, keeper, 8);
    actor.m_record.SetName("SampleKeeper");
    actor.m_record.m_dwFlags = CAreaActorRecord::kFlagUseName;
    // Her post: she wanders no farther than this from where her last walk ended.
    actor.m_record.m_nMoveRestriction = SampleArea::kKeeperWanderRadius;

    // The marsh gnawer waits on the unexplored meadow north of the hall, whose wall hides it from
    // everybody inside until the party comes round.
    SAreaActor& gnawer = b.AddActor("SMPLGNAW", kGnawerX, kGnawerY, Gnawer(), 4);
    gnawer.m_record.SetName("MarshGnawer");
    gnawer.m_record.m_dwFlags = CAreaActorRecord::kFlagUseName;
    SAreaActor& hound = b.AddActor("SMPLHOND", kHoundX, kHoundY, Hound(), 12);
    hound.m_record.SetName("BristleHound");
    hound.m_record.m_dwFlags = CAreaActorRecord::kFlagUseName;
    SAreaActor& witch = b.AddActor("SMPLFENW", kFenWitchX, kFenWitchY, FenWitch(), 4);
    witch.m_record.SetName("FenWitch");
    witch.m_record.m_dwFlags = CAreaActorRecord::kFlagUseName;

    // The scenery creatures: the lamplighter in the hall's north-east corner facing the start
    // point, the thistlecat in its north-west part, the brindlewing over the meadow's west edge.
    SAreaActor& lamplighter = b.AddActor("SMPLLAMP", kLamplighterX, kLamplighterY, Lamplighter(), 2);
    lamplighter.m_record.SetName("Lamplighter");
    lamplighter.m_record.m_dwFlags = CAreaActorRecord::kFlagUseName;
    SAreaActor& cat = b.AddActor("SMPLCAT", kThistlecatX, kThistlecatY, Thistlecat(), 12);
    cat.m_record.SetName("Thistlecat");
    cat.m_record.m_dwFlags = CAreaActorRecord::kFlagUseName;
    SAreaActor& bird = b.AddActor("SMPLBIRD", kBrindlewingX, kBrindlewingY, Brindlewing(), 12);
    bird.m_record.SetName("Brindlewing");
    bird.m_record.m_dwFlags = CAreaActorRecord::kFlagUseName;
    SAreaActor& scavenger = b.AddActor("SMPLSCAV", kScavengerX, kScavengerY, Scavenger(), 4);
    scavenger.m_record.SetName("ReedScavenger");
    scavenger.m_record.m_dwFlags = CAreaActorRecord::kFlagUseName;
    SAreaActor& sefa = b.AddActor("SMPLSEFA", kSefaX, kSefaY, Sefa(), 6);
    sefa.m_record.SetName("Sefa");
    sefa.m_record.m_dwFlags = CAreaActorRecord::kFlagUseName;
    // The gate warden in the hall's south-east part, the ledger clerk by the east wall, whose
    // dialogue the warden's conversation hands over to.
    SAreaActor& warden = b.AddActor("SMPLWARD", kWardenX, kWardenY, Warden(), 6);
    warden.m_record.SetName("Hessa");
    warden.m_record.m_dwFlags = CAreaActorRecord::kFlagUseName;
    SAreaActor& clerk = b.AddActor("SMPLCLRK", kClerkX, kClerkY, Clerk(), 6);
    clerk.m_record.SetName("Brannoc");
    clerk.m_record.m_dwFlags = CAreaActorRecord::kFlagUseName;
    // The gnawer's packmate keeps to the meadow's north-east beyond the hound; it leaves when the
    // gnawer dies.
    SAreaActor& pack = b.AddActor("SMPLGNW2", kGnawerPackX, kGnawerPackY, GnawerPack(), 4);
    pack.m_record.SetName("MarshGnawerPack");
    pack.m_record.m_dwFlags = CAreaActorRecord::kFlagUseName;

    // Both doors start closed, their cells blocking. The south door is unlocked, with sounds of its
    // own, and switches the travel region beyond it off while closed; the east door is locked and
    // no key opens it, and it plays the default door sounds.
    // The leaves swing into the hall, onto cells the closed door leaves free; their open outlines
    // are the leaves as the tiles draw them. The closed cells stop above the row of the closed
    // box's bottom edge, where the door stands while closed.
    SAreaDoor& south = b.AddDoor("SampleSouthDoor", "DOORS1", 0,
                                 Outline(kSouthLeafLeft, kSouthLeafTop, kSouthLeafRight, kSouthLeafBottom),
                                 Outline(576, 640, 639, 703),
                                 CellsOf(kSouthLeafLeft, kSouthLeafTop, kSouthLeafRight, kSouthLeafBottom),
                                 CellsOf(576, 640, 639, 695));
    south.m_record.SetField(CDoorRecord::kAccess1Offset, 2, kAccessOutsideX);
    south.m_record.SetField(CDoorRecord::kAccess1Offset + 2, 2, kAccessOutsideY);
    south.m_record.SetField(CDoorRecord::kAccess2Offset, 2, kAccessInsideX);
    south.m_record.SetField(CDoorRecord::kAccess2Offset + 2, 2, kAccessInsideY);
    south.m_record.SetText(CDoorRecord::kOpenSoundOffset, 8, kDoorOpenSound);
    south.m_record.SetText(CDoorRecord::kCloseSoundOffset, 8, kDoorCloseSound);
    south.m_record.SetText(CDoorRecord::kLinkedRegionOffset, CDoorRecord::kLinkedRegionSize, "SampleSouthExit");
    SAreaDoor& east = b.AddDoor("SampleEastDoor", "DOORE1", 0x0002,
                                Outline(kEastLeafLeft, kEastLeafTop, kEastLeafRight, kEastLeafBottom),
                                Outline(960, 384, 1023, 447),
                                CellsOf(kEastLeafLeft, kEastLeafTop, kEastLeafRight, kEastLeafBottom),
                                CellsOf(960, 384, 1023, 443));
    east.m_record.SetField(CDoorRecord::kAccess1Offset, 2, 1050), east.m_record.SetField(CDoorRecord::kAccess1Offset + 2, 2, 416);
    east.m_record.SetField(CDoorRecord::kAccess2Offset, 2, 930), east.m_record.SetField(CDoorRecord::kAccess2Offset + 2, 2, 416);
    // A lock a starting thief picks in a few tries.
    east.m_record.SetField(CDoorRecord::kLockDifficultyOffset, 4, 30);

    // Off while its door is closed, as a saved area keeps it.
    // Into the yard, with the whole party gathered (flag 4).
    SAreaRegion& exit = b.AddRegion("SampleSouthExit", 2, Outline(512, 976, 767, 1015), SampleYard::kAreaName, kYardFromHall);
    exit.m_record.SetField(CRegionRecord::kFlagsOffset, 4, 0x0800 | 0x0004);
    // Across the hall between the start point and the south door.
    b.AddRegion("SampleHallMiddle", 0, Outline(448, 528, 767, 575));
    // A carving on the north wall by the west corner: a click on it floats its words there.
    SAreaRegion& carving = b.AddRegion(kCarvingRegion, 1, Outline(kCarvingLeft, kCarvingTop, kCarvingRight, kCarvingBottom));
    carving.m_record.SetField(CRegionRecord::kInfoTextOffset, 4, kCarvingText);
    // The chest on its tile: two items, a table of three more, the wizard's primer and a talking stone.
    constexpr int chestX = kChestColumn * 64 + 32, chestY = kChestRow * 64 + 48;
    SAreaContainer& chest = b.AddContainer(
        "SampleChest", 2, chestX, chestY,
        Outline(kChestColumn * 64 + 16, kChestRow * 64 + 24, kChestColumn * 64 + 47, kChestRow * 64 + 47),
        {StoredItem("MANTLE01", 1), StoredItem("TONIC01", 2), StoredItem("T2CHEST", 0), StoredItem("VMDARTPR", 1),
         StoredItem("VMSTONE1", 0)});
    chest.m_record.SetText(CContainerRecord::kScriptOffset, 8, kChestScript);
    // Kind 4: a pile on the ground, its box left zero for the loader to give it its search-map cell.
    b.AddContainer("SampleHallPile", 4, kPileX, kPileY, {},
                   {StoredItem("SHAFT01", 6), StoredItem("BOW01", 1), StoredItem("MISC07", 75), StoredItem(kStrongboxKey, 1)});
    // Kind 2, locked (flag 0x01) with the pile's key and trapped, the trap findable; it does not
    // reset, so it springs on the first opening only.
    constexpr int boxLeft = kStrongboxColumn * 64 + 20, boxTop = kStrongboxRow * 64 + 28;
    SAreaContainer& strongbox = b.AddContainer("SampleStrongbox", 2, kStrongboxColumn * 64 + 32, kStrongboxRow * 64 + 56,
                                               Outline(boxLeft, boxTop, boxLeft + 23, boxTop + 19),
                                               {StoredItem("EDGE01", 1), StoredItem("TONIC01", 1)});
    CContainerRecord& r = strongbox.m_record;
    r.SetField(CContainerRecord::kLockDifficultyOffset, 2, 60);
    r.SetField(CContainerRecord::kFlagsOffset, 4, 0x01);
    r.SetField(CContainerRecord::kTrapDetectionOffset, 2, 25);
    r.SetField(CContainerRecord::kTrapRemovalOffset, 2, 40);
    r.SetField(CContainerRecord::kTrappedOffset, 2, 1);
    r.SetField(CContainerRecord::kTrapLaunchXOffset, 2, boxLeft + 12);
    r.SetField(CContainerRecord::kTrapLaunchYOffset, 2, boxTop + 10);
    r.SetText(CContainerRecord::kScriptOffset, 8, kStrongboxScript);
    r.SetText(CContainerRecord::kKeyOffset, 8, kStrongboxKey);
    // The scavenger's cache: empty until its script has run.
    SAreaContainer& cache = b.AddContainer(kCacheName, 2, kCacheColumn * 64 + 32, kCacheRow * 64 + 48,
                                           Outline(kCacheColumn * 64 + 16, kCacheRow * 64 + 24, kCacheColumn * 64 + 47,
                                                   kCacheRow * 64 + 47),
                                           {});
    cache.m_record.SetText(CContainerRecord::kScriptOffset, 8, kCacheScript);

    // The armed projectile trap on the way to the store: two stings for whoever comes near it.
    CEffectBody sting;
    sting.m_nOpcode = 12;
    sting.m_nTargetType = 2;
    sting.m_nTiming = 1;
    sting.m_nProbability1 = 100;
    // A body carries its amount already rolled.
    sting.m_nParam1 = 2;
    b.AddTrap(kRoadTrapProjectile, kRoadTrapX, kRoadTrapY, kRoadTrapTriggers, 0, 0, std::span<const CEffectBody>(&sting, 1));

    // The meadow's west edge south of the hall leads out onto the world map.
    SAreaRegion& road = b.AddRegion(kWorldMapRegion, 2, Outline(kWorldMapRegionLeft, kWorldMapRegionTop,
                                                                kWorldMapRegionRight, kWorldMapRegionBottom));
    road.m_record.SetField(CRegionRecord::kFlagsOffset, 4, kWorldMapRegionFlag);
    // The scenery objects.
    b.AddStaticAnimation("HallTorch", kTorchX, kTorchY, "SMTORCH", 0,
                         CGameStaticAnimation::kFlagEnabled | CGameStaticAnimation::kFlagLightTint);
    CStaticAnimationRecord& water = b.AddStaticAnimation("PondWater", kWaterX, kWaterY, "SMWATER", 0,
                                                         CGameStaticAnimation::kFlagEnabled | CGameStaticAnimation::kFlagFirstFrame);
    water.m_bytes[CGameStaticAnimation::kSkipOffset] = kWaterSkipCycles;
    b.AddAmbientSound("HallHum", kHallLoopX, kHallLoopY, {kHallLoopSound}, 0,
                      CGameAmbientSound::kFlagEnabled | CGameAmbientSound::kFlagLooping, kHallLoopRadius);
    CAmbientSoundRecord& birds = b.AddAmbientSound("GladeBirds", kGladeBirdsX, kGladeBirdsY,
                                                   {kGladeBirdSounds[0], kGladeBirdSounds[1]}, kGladeBirdsInterval,
                                                   CGameAmbientSound::kFlagEnabled, 600);
    birds.SetField(CGameAmbientSound::kDeviationOffset, 4, kGladeBirdsDeviation);
    birds.SetField(CGameAmbientSound::kScheduleOffset, 4, kGladeBirdsSchedule);
    CSpawnPointRecord& spawn = b.AddSpawnPoint(kSpawnPointName, kSpawnX, kSpawnY, {kHareCreature, kHareGroup});
    spawn.SetField(CGameSpawnPoint::kCreatureCountOffset, 2, 2);
    spawn.SetField(CGameSpawnPoint::kRemovalOffset, 4, 3600);
    // One spawn an hour at most: the hares keep it resting while they live.
    spawn.SetField(CGameSpawnPoint::kFlagsOffset, 2, CGameSpawnPoint::kFlagPauseLength);
    spawn.SetField(CGameSpawnPoint::kPauseOffset, 4, 3600);
    std::vector<CAreaVertex> closed, open;
    for (int y = kGateClosedCellTop; y <= kGateClosedCellBottom; ++y) closed.push_back(CAreaVertex{uint16_t(kGateClosedCellX), uint16_t(y)});
    for (int x = kGateClosedCellX; x <= kGateClosedCellX + 2; ++x) open.push_back(CAreaVertex{uint16_t(x), uint16_t(kGateOpenCellY)});
    b.AddTiledObject(kGateName, kGateGroup, CGameTiledObject::kFlagSecondState, open, closed);
    // The map note the hall's last visitor left by the entrance, on explored ground.
    b.AddMapNote(kMapNoteX, kMapNoteY, kMapNoteText, 2);
    // The lever on the wall beside the locked east door: a click walks the party member to its
    // activation point (flag 0x400), where using it runs the lever's script, which unlocks and
    // opens the door once.
    SAreaRegion& lever = b.AddRegion(kEastLeverName, 1, Outline(kEastLeverLeft, kEastLeverTop, kEastLeverRight, kEastLeverBottom));
    lever.m_record.SetField(CRegionRecord::kFlagsOffset, 4, CGameTrigger::kFlagUseActivationPoint);
    lever.m_record.SetField(CRegionRecord::kCursorOffset, 4, kEastLeverCursor);
    lever.m_record.SetField(CRegionRecord::kActivationXOffset, 2, kEastLeverUseX);
    lever.m_record.SetField(CRegionRecord::kActivationYOffset, 2, kEastLeverUseY);
    lever.m_record.SetText(CRegionRecord::kScriptOffset, CRegionRecord::kScriptSize, kEastLeverScript);

    // The secret door in the hall's east wall into the store room: a wall until somebody finds it.
    SAreaDoor& store = b.AddDoor(kStoreDoorName, kStoreDoorGroup, CGameDoor::kFlagSecret, {},
                                 Outline(kStoreDoorLeft, kStoreDoorTop, kStoreDoorRight, kStoreDoorBottom), {},
                                 CellsOf(kStoreDoorLeft, kStoreDoorTop, kStoreDoorRight, kStoreDoorBottom - 4));
    store.m_record.SetField(CDoorRecord::kAccess1Offset, 2, kStoreDoorLeft - 32);
    store.m_record.SetField(CDoorRecord::kAccess1Offset + 2, 2, (kStoreDoorTop + kStoreDoorBottom) / 2);
    store.m_record.SetField(CDoorRecord::kAccess2Offset, 2, kStoreDoorRight + 32);
    store.m_record.SetField(CDoorRecord::kAccess2Offset + 2, 2, (kStoreDoorTop + kStoreDoorBottom) / 2);
    store.m_record.SetField(CDoorRecord::kDetectionOffset, 4, kStoreDoorDetection);
    // Behind it, a pile on the store room's floor: the sling and its bullets.
    b.AddContainer(kStorePileName, 4, kStorePileX, kStorePileY, {}, {StoredItem("SLING01", 1), StoredItem("BULLET01", 20)});

    // The spark trap beside the chest: armed, found and removed as any trap, and it does not reset.
    SAreaRegion& spark = b.AddRegion(kSparkTrapName, CRegionRecord::kKindProximity,
                                     Outline(kSparkTrapLeft, kSparkTrapTop, kSparkTrapRight, kSparkTrapBottom));
    spark.m_record.SetField(CRegionRecord::kTrapDetectionOffset, 2, 60);
    spark.m_record.SetField(CRegionRecord::kTrapRemovalOffset, 2, 60);
    spark.m_record.SetField(CRegionRecord::kTrappedOffset, 2, 1);
    spark.m_record.SetText(CRegionRecord::kScriptOffset, CRegionRecord::kScriptSize, kSparkTrapScript);
    GiveHoverCursors(b);
    return b.Write();
}

// Frames of w x h of one colour ramp whose bright part moves: the torch's flame and the pond's
// ripples.
std::vector<uint8_t> SceneryCells(int width, int height, int frames, int centerY, uint8_t red, uint8_t green,
                                  uint8_t blue, bool flame) {
    CCellAnimationSource source;
    source.m_palette.assign(1024, 0);
    source.m_palette[4 * 0 + 1] = 255;  // the transparent key
    for (int i = 1; i < 256; ++i) {
        source.m_palette[size_t(i) * 4 + 0] = uint8_t(blue * i / 255);
        source.m_palette[size_t(i) * 4 + 1] = uint8_t(green * i / 255);
        source.m_palette[size_t(i) * 4 + 2] = uint8_t(red * i / 255);
    }
    source.m_nCompressedColor = 0;
    std::vector<uint16_t> cycle;
    for (int f = 0; f < frames; ++f) {
        CCellFrameSource frame;
        frame.m_nWidth = uint16_t(width), frame.m_nHeight = uint16_t(height);
        frame.m_nCenterX = int16_t(width / 2), frame.m_nCenterY = int16_t(centerY);
        frame.m_pixels.assign(size_t(width) * size_t(height), 0);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                int level;
                if (flame) {
                    // A tongue narrowing upwards that sways and brightens from frame to frame.
                    const int sway = (f % 2 == 0 ? 1 : -1) * (y < height / 2 ? 1 : 0);
                    const int half = 1 + (width / 2 - 1) * y / height;
                    if (std::abs(x - width / 2 - sway) > half) continue;
                    level = 120 + 135 * y / height - 30 * (f % 3);
                } else {
                    level = 110 + ((x + 3 * f + (y / 3) * 2) % 8 < 3 ? 120 : 0);
                }
                frame.m_pixels[size_t(y) * size_t(width) + size_t(x)] = uint8_t(std::clamp(level, 1, 255));
            }
        source.m_frames.push_back(frame);
        cycle.push_back(uint16_t(f));
    }
    source.m_cycles = {cycle};
    return WriteCellAnimation(source);
}

}  // namespace

std::vector<uint8_t> TorchCells() { return SceneryCells(12, 24, 6, 22, 255, 170, 60, true); }
std::vector<uint8_t> WaterCells() { return SceneryCells(96, 24, 8, 12, 90, 150, 230, false); }

SCreatureFile Gnawer() {
    SCreatureFile gnawer;
    gnawer.Name(323).HitPoints(9, 9).Animation(0xF100).Level(1, 10).Identity(255, 2, 0, 0, 0, 0, 0x33);
    gnawer.m_header.m_storedStats.m_nItemSlotCount = 38;
    gnawer.m_header.m_storedStats.m_nEffectVersion = 1;
    gnawer.m_header.m_storedStats.m_nFacingTestValue = 4;
    gnawer.m_header.m_storedStats.m_nXPValue = 65;
    gnawer.m_header.m_storedStats.m_nGold = 12;
    // Its kill counts in the party's global "GOOD".
    gnawer.m_header.m_storedStats.m_nGoodIncrement = 1;
    gnawer.m_header.m_storedStats.m_nNumberOfAttacks = 1;
    // A beast of the marsh: poorly armoured and a clumsy biter, so one fighter outlasts it.
    gnawer.m_header.m_storedStats.m_nTHAC0 = 16;
    gnawer.m_header.m_storedStats.m_nNaturalArmorClass = gnawer.m_header.m_storedStats.m_nArmorClass = 8;
    gnawer.m_header.SetScriptName("MarshGnawer");
    const uint8_t gnawerColors[7] = {56, 24, 88, 0, 0, 0, 0};
    std::copy(std::begin(gnawerColors), std::end(gnawerColors), gnawer.m_header.m_storedStats.m_colors);
    // The fist slot always holds the engine's own fists: the bite is readied in the first weapon slot.
    gnawer.Item(10, "GNAWBITE").Item(20, "TONIC01").SelectedWeapon(0, 0);
    // Its rage, called up once when hurt.
    gnawer.KnownSpell("VMGNRAGE", 0, CCreatureSpellSlots::kInnate)
        .Memorization(CCreatureSpellSlots::kInnate, 0, 1, {"VMGNRAGE"});
    gnawer.Scripts("VMGNAW", nullptr, nullptr, nullptr, nullptr);
    // Its nerve breaks once a quarter of its hit points is all that is left (two losses of 2 from
    // 10 reach its break value 6); it steadies again by one a minute.
    gnawer.m_header.m_storedStats.m_nMorale = 10;
    gnawer.m_header.m_storedStats.m_nMoraleBreak = 6;
    gnawer.m_header.m_storedStats.m_nMoraleRecoveryTime = 60;
    // Its scream when the nerve breaks: the panic line of the "SPEECH" table, index 12.
    gnawer.m_header.m_storedStats.m_soundSet[12] = 1550;
    return gnawer;
}

SCreatureFile GnawerPack() {
    SCreatureFile pack = Gnawer();
    // Neutral, so that it never joins the gnawer's fights; it only flees its companion's death.
    pack.Identity(128, 2, 0, 0, 0, 0, 0x33);
    pack.m_header.SetScriptName("MarshGnawerPack");
    pack.m_header.m_storedStats.m_nGoodIncrement = 0;
    pack.m_header.m_storedStats.m_nXPValue = 0;
    pack.Scripts("VMGNAW2", nullptr, nullptr, nullptr, nullptr);
    return pack;
}

SCreatureFile FenWitch() {
    SCreatureFile witch;
    witch.Name(1452).HitPoints(10, 10).Animation(0xF100).Level(2, 10).Identity(255, 1, 1, 3, 0, 2, 0x33);
    CCreatureBaseStats& stats = witch.m_header.m_storedStats;
    stats.m_nItemSlotCount = 38;
    stats.m_nEffectVersion = 1;
    stats.m_nFacingTestValue = 4;
    stats.m_nXPValue = 40;
    stats.m_nNumberOfAttacks = 1;
    stats.m_nTHAC0 = 19;
    stats.m_nNaturalArmorClass = stats.m_nArmorClass = 7;
    witch.m_header.SetScriptName("FenWitch");
    // Pale reed colours, so that the copper tint stands out.
    const uint8_t witchColors[7] = {8, 100, 116, 0, 0, 0, 0};
    std::copy(std::begin(witchColors), std::end(witchColors), stats.m_colors);
    witch.KnownSpell("VMBRASS", 0, CCreatureSpellSlots::kPriest)
        .KnownSpell("VMCONE", 0, CCreatureSpellSlots::kPriest)
        // A second spray for a second try (the protection lists' stage sprays twice).
        .Memorization(CCreatureSpellSlots::kPriest, 0, 3, {"VMBRASS", "VMCONE", "VMCONE"})
        // The bolts her script casts while "WITCH_BOLTS" counts down.
        .KnownSpell("VMBOLT", 0, CCreatureSpellSlots::kWizard)
        .Memorization(CCreatureSpellSlots::kWizard, 0, 3, {"VMBOLT", "VMBOLT", "VMBOLT"});
    witch.Item(20, "TONIC01").SelectedWeapon(0, 0);
    witch.Scripts("VMFENW", nullptr, nullptr, nullptr, nullptr);
    return witch;
}

SCreatureFile Hound() {
    SCreatureFile hound;
    hound.Name(370).HitPoints(11, 11).Animation(0x7F50).Level(1, 10).Identity(255, 2, 0, 0, 0, 0, 0x33);
    hound.m_header.m_storedStats.m_nItemSlotCount = 38;
    hound.m_header.m_storedStats.m_nEffectVersion = 1;
    hound.m_header.m_storedStats.m_nFacingTestValue = 4;
    hound.m_header.m_storedStats.m_nXPValue = 80;
    hound.m_header.m_storedStats.m_nNumberOfAttacks = 1;
    // Quicker and tougher-skinned than the gnawer, but as poor a biter.
    hound.m_header.m_storedStats.m_nTHAC0 = 17;
    hound.m_header.m_storedStats.m_nNaturalArmorClass = hound.m_header.m_storedStats.m_nArmorClass = 7;
    hound.m_header.SetScriptName("BristleHound");
    // Its coat and muzzle: rows of the gradient bitmap.
    const uint8_t houndColors[7] = {68, 116, 0, 0, 0, 0, 0};
    std::copy(std::begin(houndColors), std::end(houndColors), hound.m_header.m_storedStats.m_colors);
    hound.Item(10, "HNDBITE").SelectedWeapon(0, 0);
    hound.Scripts("VMGNAW", nullptr, nullptr, nullptr, nullptr);
    return hound;
}

namespace {

// A creature of the scenery: its look, a name, a few hit points and its identity, with the slot
// table every sample creature has.
SCreatureFile SceneryCreature(uint32_t name, uint32_t animation, const char* scriptName) {
    SCreatureFile c;
    c.Name(name).HitPoints(6, 6).Animation(animation).Level(1, 10);
    c.m_header.m_storedStats.m_nItemSlotCount = 38;
    c.m_header.m_storedStats.m_nEffectVersion = 1;
    c.m_header.m_storedStats.m_nFacingTestValue = 4;
    c.m_header.SetScriptName(scriptName);
    return c;
}

}  // namespace

SCreatureFile Lamplighter() {
    SCreatureFile lamp = SceneryCreature(330, SampleSceneryLooks::kLamplighterId, "Lamplighter");
    // A neutral human townswoman.
    lamp.Identity(128, 1, 1, 0, 0, 2, 0x22);
    const uint8_t* colors = SampleSceneryLooks::kLamplighterColors;
    std::copy(colors, colors + 7, lamp.m_header.m_storedStats.m_colors);
    lamp.m_header.m_dialogue = CResourceName("SMPLLAMP");
    SampleSpeech::GiveSoundSet(lamp, SampleSpeech::EVoice::kLamplighter);
    return lamp;
}

SCreatureFile Thistlecat() {
    SCreatureFile cat = SceneryCreature(331, SampleSceneryLooks::kThistlecatId, "Thistlecat");
    cat.Identity(128, 2, 0, 0, 0, 0, 0x22);
    cat.Scripts("VMCAT", nullptr, nullptr, nullptr, nullptr);
    return cat;
}

SCreatureFile Brindlewing() {
    SCreatureFile bird = SceneryCreature(332, SampleSceneryLooks::kBrindlewingId, "Brindlewing");
    bird.Identity(128, 2, 0, 0, 0, 0, 0x22);
    bird.Scripts("VMBIRD", nullptr, nullptr, nullptr, nullptr);
    return bird;
}

SCreatureFile Scavenger() {
    SCreatureFile scavenger;
    scavenger.Name(380).HitPoints(8, 8).Animation(SampleScavengerCells::kAnimationId).Level(1, 10);
    scavenger.Identity(255, 2, 0, 0, 0, 0, 0x33);
    CCreatureBaseStats& stats = scavenger.m_header.m_storedStats;
    stats.m_nItemSlotCount = 38;
    stats.m_nEffectVersion = 1;
    stats.m_nFacingTestValue = 4;
    stats.m_nXPValue = 50;
    stats.m_nGold = 5;
    stats.m_nNumberOfAttacks = 1;
    // Weaker than the gnawer: the party outlasts the two together.
    stats.m_nTHAC0 = 18;
    stats.m_nNaturalArmorClass = stats.m_nArmorClass = 9;
    scavenger.m_header.SetScriptName("ReedScavenger");
    std::copy(std::begin(SampleScavengerCells::kColors), std::end(SampleScavengerCells::kColors), stats.m_colors);
    // The club never leaves its hand; the draught in its pack can be dropped.
    scavenger.Item(10, "SCAVCLUB").Item(20, "TONIC01", 1).SelectedWeapon(0, 0);
    scavenger.Scripts("VMGNAW", nullptr, nullptr, nullptr, nullptr);
    return scavenger;
}

SCreatureFile Sefa() {
    SCreatureFile sefa;
    sefa.Name(740).HitPoints(14, 14).Animation(kAnimationId).Level(2, 14);
    // A neutral human cleric, a woman of good heart who keeps to the law. She knows the sample's
    // mending and has it memorised twice, so a party she has joined heals by her spells on a rest.
    sefa.Identity(128, 1, 1, 3, 0, 2, 0x11);
    sefa.KnownSpell("VMMEND", 0, 0).Memorization(0, 0, 2, {"VMMEND", "VMMEND"});
    CCreatureBaseStats& stats = sefa.m_header.m_storedStats;
    stats.m_nItemSlotCount = 38;
    stats.m_nEffectVersion = 1;
    stats.m_nFacingTestValue = 4;
    stats.m_nGold = kSefaGold;
    stats.m_nNumberOfAttacks = 1;
    stats.m_nTHAC0 = 18;
    stats.m_nNaturalArmorClass = stats.m_nArmorClass = 6;
    // Grey steel, brown trousers, a green tunic, pale skin and dark brown hair: rows of the colour
    // gradients (MPALETTE).
    const uint8_t colors[7] = {210, 116, 128, 68, 118, 210, 164};
    std::copy(std::begin(colors), std::end(colors), stats.m_colors);
    sefa.Portraits("SMPLFRNM", "SMPLFRNL");
    sefa.m_header.SetScriptName("Sefa");
    sefa.m_header.m_dialogue = CResourceName("VMSEFA");
    sefa.Item(10, "EDGE01").SelectedWeapon(0, 0);
    sefa.Item(20, "SATCHL01");  // the first backpack slot
    // Her remarks on her mood (the "SPEECH" table's happiness groups 3, 4 and 5) and on leaving (6).
    for (int line = 0; line < 4; ++line) stats.m_soundSet[13 + line] = 1551 + uint32_t(line);
    // Her side of a banter with the member (the sample's INTERACT table).
    for (const SampleSpeech::SLine& line : SampleSpeech::Lines(SampleSpeech::EVoice::kSefa))
        stats.m_soundSet[line.m_nIndex] = line.m_nStrRef;
    return sefa;
}

namespace {

// A townsperson of the hall drawn as the party is: the slot table, one attack and the colour rows
// of its clothes, skin and hair (MPALETTE).
SCreatureFile HallPerson(uint32_t name, int16_t hitPoints, uint8_t level, const uint8_t (&colors)[7]) {
    SCreatureFile c;
    c.Name(name).HitPoints(hitPoints, hitPoints).Animation(kAnimationId).Level(level, 14);
    CCreatureBaseStats& stats = c.m_header.m_storedStats;
    stats.m_nItemSlotCount = 38;
    stats.m_nEffectVersion = 1;
    stats.m_nFacingTestValue = 4;
    stats.m_nNumberOfAttacks = 1;
    std::copy(std::begin(colors), std::end(colors), stats.m_colors);
    return c;
}

}  // namespace

SCreatureFile Warden() {
    // Dark steel, a red tabard, pale skin and dark brown hair.
    const uint8_t colors[7] = {200, 116, 144, 68, 112, 200, 164};
    SCreatureFile warden = HallPerson(321, 20, 4, colors);
    warden.Identity(128, 1, 1, 2, 0, 2, 0x11);
    warden.Portraits("SMPLEMBM", "SMPLEMBL");
    warden.m_header.SetScriptName("Hessa");
    warden.m_header.m_dialogue = CResourceName("VMWARD1");
    // Hurt, she binds her own wounds once.
    warden.Scripts("VMHESSA", nullptr, nullptr, nullptr, nullptr);
    return warden;
}

SCreatureFile Clerk() {
    // A blue coat, grey trousers, pale skin and brown hair.
    const uint8_t colors[7] = {210, 208, 96, 68, 118, 210, 116};
    SCreatureFile clerk = HallPerson(322, 9, 1, colors);
    clerk.Identity(128, 1, 1, 1, 0, 1, 0x22);
    clerk.Portraits("SMPLDWNM", "SMPLDWNL");
    clerk.m_header.SetScriptName("Brannoc");
    clerk.m_header.m_dialogue = CResourceName("VMWARD2");
    // His pockets: a few coins and a tonic, for a thief's light fingers.
    clerk.Item(20, "MISC07", 12).Item(21, "TONIC01", 1);
    // Handed the party by the warden, he greets it with a hum and a gesture.
    clerk.Scripts("VMCLERK", nullptr, nullptr, nullptr, nullptr);
    return clerk;
}

SCreatureFile Hare() {
    SCreatureFile hare = SceneryCreature(kHareName, SampleSceneryLooks::kThistlecatId, "GladeHare");
    hare.Identity(128, 2, 0, 0, 0, 0, 0x22);
    return hare;
}

}  // namespace SampleArea

SSampleArea MakeSampleArea() {
    SSampleArea s;
    s.m_tileSet = SampleArea::TileSet();
    s.m_tileMap = SampleArea::TileMap();
    s.m_lightMap = SampleArea::LightMap();
    s.m_heightMap = SampleArea::HeightMap();
    s.m_searchMap = SampleArea::SearchMap();
    s.m_area = SampleArea::AreaFile();
    return s;
}

namespace SampleArea {

SCreatureFile Wisp() {
    // The hound's look, bite and slot table; weaker, and its own name, colours and script.
    SCreatureFile wisp = Hound();
    wisp.Name(kWispName).HitPoints(5, 5);
    CCreatureBaseStats& stats = wisp.m_header.m_storedStats;
    stats.m_nXPValue = 20;
    stats.m_nTHAC0 = 19;
    stats.m_nNaturalArmorClass = stats.m_nArmorClass = 6;
    wisp.m_header.SetScriptName(kWispScriptName);
    // Pale rows of the gradient bitmap, so that the wisp stands apart from the hound's coat.
    const uint8_t wispColors[7] = {100, 8, 0, 0, 0, 0, 0};
    std::copy(std::begin(wispColors), std::end(wispColors), stats.m_colors);
    wisp.Scripts("VMWISP", nullptr, nullptr, nullptr, nullptr);
    // Its keening battle cry.
    stats.m_soundSet[10] = kWispCry;
    return wisp;
}

SCreatureFile KeeperEcho() {
    SCreatureFile echo = SceneryCreature(kWispName, SampleMonsterCells::kHoundAnimation, kKeeperEchoScriptName);
    echo.Identity(128, 1, 1, 0, 0, 2, 0x22);
    return echo;
}

SCreatureFile StandIn() {
    SCreatureFile figure = SceneryCreature(65516, kAnimationId, "StandIn");
    figure.Identity(128, 1, 1, 0, 0, 1, 0x22);
    return figure;
}

SCreatureFile Sevrin() {
    SCreatureFile sevrin;
    sevrin.Name(4390).HitPoints(16, 16).Animation(kAnimationId).Level(4, 12);
    // A neutral human thief, a man.
    sevrin.Identity(128, 1, 1, 4, 0, 1, 0x22);
    CCreatureBaseStats& stats = sevrin.m_header.m_storedStats;
    stats.m_nItemSlotCount = 38;
    stats.m_nEffectVersion = 1;
    stats.m_nFacingTestValue = 4;
    // 1,000 short of the thief's fifth level (10,400 in XPLEVEL).
    stats.m_nXP = 9400;
    stats.m_nNumberOfAttacks = 1;
    stats.m_nTHAC0 = 19;
    stats.m_nNaturalArmorClass = stats.m_nArmorClass = 7;
    stats.m_nLockPicking = 40;
    stats.m_nFindTraps = 30;
    stats.m_nPickPockets = 35;
    stats.m_nMoveSilently = 30;
    stats.m_nHideInShadows = 25;
    // Grey leather, a dark cloak, olive skin and black hair: rows of the colour gradients (MPALETTE).
    const uint8_t colors[7] = {210, 118, 116, 84, 118, 210, 160};
    std::copy(std::begin(colors), std::end(colors), stats.m_colors);
    // No lines of his own: his sound set names none.
    std::fill(std::begin(stats.m_soundSet), std::end(stats.m_soundSet), 0xFFFFFFFFu);
    sevrin.Portraits("SAMPLEKS", "SAMPLEKL");
    sevrin.m_header.SetScriptName("SEVRIN");
    sevrin.m_header.m_dialogue = CResourceName("VMSEVRIN");
    sevrin.Item(10, "EDGE01").SelectedWeapon(0, 0);
    return sevrin;
}

}  // namespace SampleArea
