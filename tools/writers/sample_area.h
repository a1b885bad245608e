#pragma once

#include <cstdint>
#include <vector>

#include "world/area_file/area_record.h"
#include "writers/creature_writer.h"
#include "writers/tile_map_writer.h"

class CAreaBuilder;

// The sample installation's area "SAMPLE": a meadow of 20 x 16 tiles with a walled hall (two doors,
// south and east, both closed, the east one locked without a key; a chest inside), a path and a
// pond whose water is animated on overlay 1. Its maps share the stem "SAMPLE"; the tile set and
// the tile map carry the stem itself.
namespace SampleArea {
inline constexpr int kColumns = 20;
inline constexpr int kRows = 16;
inline constexpr int kSearchColumns = kColumns * 64 / 16;         // 80
inline constexpr int kSearchRows = (kRows * 64 + 11) / 12;        // 86
// The visibility map: area size / 32 + 1 cells each way.
inline constexpr int kSightColumns = kColumns * 64 / 32 + 1;      // 41
inline constexpr int kSightRows = kRows * 64 / 32 + 1;            // 33
// The explored cells: every row from this one on (the meadow's far south; the ground just beyond
// the south door stays unexplored until the door opens).
inline constexpr int kFirstExploredRow = 28;
inline constexpr uint16_t kAnimationId = 0x6100;                  // a character
// Tiles of the set. A door's group switches two cells: its doorway (open: the bare threshold,
// closed: the planks) and the hall floor its leaf swings onto (open: the leaf, closed: the floor).
enum ETile : uint16_t {
    kGrass, kGrassFlowers, kPath, kFloor, kWall, kDoorOpen, kDoorClosed, kWater0, kWater1, kWater2, kChest,
    kDoorLeafSouth, kDoorLeafEast, kStrongbox, kWallCarved, kTileCount
};
// Terrain classes of the search map.
inline constexpr uint8_t kClassWall = 0, kClassFloor = 2, kClassGrass = 4, kClassPath = 5, kClassWater = 8;

// The hall's south door (closed, unlocked, its own sounds, linked to the travel region beyond), its
// access points outside and inside, the open leaf as drawn (its open outline, right and bottom
// inclusive), and the chest's tile.
inline constexpr int kSouthDoorColumn = 9, kHallBottomRow = 10;
// The travel region onto the world map, on the meadow's west edge south of the hall.
inline constexpr const char* kWorldMapRegion = "SampleWestRoad";
inline constexpr int kWorldMapRegionLeft = 0, kWorldMapRegionTop = 708, kWorldMapRegionRight = 31, kWorldMapRegionBottom = 763;
inline constexpr uint32_t kWorldMapRegionFlag = 0x10000;
inline constexpr int kGnawerX = 608, kGnawerY = 96;
inline constexpr int kAccessOutsideX = 608, kAccessOutsideY = 730, kAccessInsideX = 608, kAccessInsideY = 610;
inline constexpr int kSouthLeafLeft = 576, kSouthLeafTop = 588, kSouthLeafRight = 591, kSouthLeafBottom = 635;
// The east door's leaf swings onto the hall's floor west of its doorway.
inline constexpr int kEastLeafLeft = 904, kEastLeafTop = 384, kEastLeafRight = 959, kEastLeafBottom = 399;
inline constexpr int kChestColumn = 6, kChestRow = 5;
// The hall chest's own script: a few coins the first time it is opened.
inline constexpr const char* kChestScript = "VMCHEST";
inline constexpr int32_t kChestCoins = 25;
// A small pile on the hall floor, east of the start point: the quick-loot panel lists it.
inline constexpr int kPileX = 720, kPileY = 420;
// The strongbox against the hall's north wall, locked with the key that lies in the pile and
// trapped: its trap script floats a text over the opener and sets "STRONGBOX_SPRUNG".
inline constexpr int kStrongboxColumn = 12, kStrongboxRow = 4;
inline constexpr const char* kStrongboxKey = "BOXKEY01";
inline constexpr const char* kStrongboxScript = "VMSTRBOX";
// The reed scavenger's cache in the hall's west part: opened the first time, its script takes the
// scavenger's droppable belongings into it.
inline constexpr int kCacheColumn = 5, kCacheRow = 7;
inline constexpr const char* kCacheName = "ScavengerCache";
inline constexpr const char* kCacheScript = "VMCACHE";
// The info region of a carving on the hall's north wall (right and bottom inclusive) and its text.
inline constexpr const char* kCarvingRegion = "SampleWallCarving";
inline constexpr int kCarvingLeft = 320, kCarvingTop = 200, kCarvingRight = 383, kCarvingBottom = 247;
inline constexpr uint32_t kCarvingText = 850;
inline constexpr const char* kDoorOpenSound = "SMDOORO";
inline constexpr const char* kDoorCloseSound = "SMDOORC";

// The way out: the travel region south of the door leads to an entry point of this area on its
// southern edge until a second area exists.
inline constexpr const char* kSouthExitEntrance = "Entry1";
// Where the south exit leads in the yard (SampleYard::kAreaName).
inline constexpr const char* kYardFromHall = "FromHall";
// The north edge's link to the world map (area file offset 0x18), over a band of travel cells.
inline constexpr const char* kNorthEdgeLink = "WORLDMAP";
inline constexpr int kEdgeTravelRows = 2;
inline constexpr uint8_t kClassEdgeTravel = 14;
inline constexpr int kSouthEntryX = 608, kSouthEntryY = 960;
// The keeper's post at the meadow south of the hall and the radius she wanders in round it.
inline constexpr int kKeeperX = 608, kKeeperY = 800;
inline constexpr uint16_t kKeeperWanderRadius = 24;

// The marsh gnawer (SMPLGNAW), a hostile beast of the creature look in its own colours that bites
// with the item in its first weapon slot, carries a little gold and a draught, and fights by its
// own script: the installation's creature file, and embedded in the area where it stands.
SCreatureFile Gnawer();
// The gnawer's packmate (embedded only): the gnawer's look and values, neutral, scripted by
// "VMGNAW2" to leave the area over the edge of the view (action 108 with no area) once the gnawer
// is dead; it is removed when it expires.
inline constexpr int kGnawerPackX = 860, kGnawerPackY = 60;
SCreatureFile GnawerPack();

// The bristle hound (SMPLHOND), a hostile new-style monster (animation 0x7F50) that bites with the
// item in its first weapon slot, whose ability picks its slash, backslash and jab, and fights by
// the gnawer's script; it stands on the meadow east of the gnawer.
inline constexpr int kHoundX = 760, kHoundY = 100;
SCreatureFile Hound();
// The fen witch (SMPLFENW), a hostile caster of the creature look between the gnawer and the
// scavenger, clear of both: when she
// first sees an enemy she casts her copper skin, "VMBRASS", on herself (her script VMFENW), and
// when hurt she drinks the draught she carries. The spell's duration and its tint (an engine colour
// value: red in the low byte).
inline constexpr int kFenWitchX = 470, kFenWitchY = 104;
inline constexpr int32_t kBrassHideSeconds = 30;
inline constexpr uint32_t kBrassHideCopper = 0x3373B8;
SCreatureFile FenWitch();
// The scenery creatures, each the installation's creature file and embedded where it stands.
// Lamplighter Ysolde (SMPLLAMP), a neutral townsperson of the town static look 0x4410 who stands
// in the hall's north-east corner and talks through her dialogue "SMPLLAMP".
inline constexpr int kLamplighterX = 912, kLamplighterY = 330;
SCreatureFile Lamplighter();
// The thistlecat (SMPLCAT), an ambient animal (0xC050) that wanders the hall's north-west part
// between its script's points.
inline constexpr int kThistlecatX = 336, kThistlecatY = 312;
SCreatureFile Thistlecat();
// The brindlewing (SMPLBIRD), a bird (0xD050) that crosses the meadow south of the hall to and
// fro by its script.
inline constexpr int kBrindlewingX = 96, kBrindlewingY = 976;
SCreatureFile Brindlewing();
// The reed scavenger (SMPLSCAV), a hostile layered monster that fights with its club (SCAVCLUB,
// drawn as its weapon layer) by the gnawer's script, standing on the meadow west of the gnawer.
inline constexpr int kScavengerX = 410, kScavengerY = 100;
SCreatureFile Scavenger();
// Sefa Marrowind (SMPLSEFA), a neutral cleric with a sword, a purse and the mending memorised,
// who stands in the hall's south-west part and joins the party through her dialogue "VMSEFA"; her
// party dialogues are her PDIALOG row's.
inline constexpr int kSefaX = 400, kSefaY = 560;
inline constexpr uint32_t kSefaGold = 35;
SCreatureFile Sefa();
// Hessa the gate warden (SMPLWARD), who talks through "VMWARD1" and hands the party over to
// Brannoc the ledger clerk (SMPLCLRK) and his "VMWARD2"; both neutral townspeople drawn as the
// party is.
inline constexpr int kWardenX = 850, kWardenY = 590;
inline constexpr int kClerkX = 940, kClerkY = 560;
// The projectile trap on the way from the hall's pile to the store, and its resource.
inline constexpr int kRoadTrapX = 850, kRoadTrapY = 470;
inline constexpr uint16_t kRoadTrapTriggers = 2;
inline constexpr const char* kRoadTrapProjectile = "VMTRAPP";
SCreatureFile Warden();
SCreatureFile Clerk();

// Helpers the sample areas' writers share: a small deterministic noise, a 256-entry palette shading
// from dark to light around one colour, an 8-bit grey bitmap, and the search-map cells and the
// outline of a pixel rectangle (right and bottom inclusive).
uint32_t Noise(uint32_t x, uint32_t y, uint32_t seed);
std::vector<uint8_t> ShadedPalette(uint8_t r, uint8_t g, uint8_t b);
std::vector<uint8_t> GreyBitmap(uint32_t width, uint32_t height, std::vector<uint8_t> pixels);
std::vector<CAreaVertex> CellsOf(int left, int top, int right, int bottom);
std::vector<CAreaVertex> Outline(int left, int top, int right, int bottom);
// The cursors the sample's doors and regions show to a player resting the pointer on them, where
// their records name none: a door's (30), a way out's (34), a text to read's (28).
void GiveHoverCursors(CAreaBuilder& b);
// A tile map's wall polygon over the same rectangle.
SWallPolygonSource Box(int left, int top, int right, int bottom, uint8_t flags = 0);

// The area's scenery objects. A torch flickering on the hall's north wall (its cells SMTORCH, tinted
// by the light map) and running water over the pond (SMWATER, restarting every other second).
inline constexpr int kTorchX = 480, kTorchY = 236;
inline constexpr int kWaterX = 190, kWaterY = 860;
inline constexpr uint8_t kWaterSkipCycles = 2;
// A hum looping in the hall (radius 300) and birds calling now and then in the glade by day.
inline constexpr const char* kHallLoopSound = "SMHALLLP";
inline constexpr int kHallLoopX = 608, kHallLoopY = 420, kHallLoopRadius = 300;
inline constexpr const char* kGladeBirdSounds[2] = {"SMBIRDA", "SMBIRDB"};
inline constexpr int kGladeBirdsX = 880, kGladeBirdsY = 900;
inline constexpr uint32_t kGladeBirdsInterval = 6, kGladeBirdsDeviation = 2;
// Hours 6 to 20 of the birds' schedule: bit (h + 23) mod 24 for hour h.
inline constexpr uint32_t kGladeBirdsSchedule = 0x0FFFE0;
// The spawn point in the glade, out of sight of the hall: glade hares (SMPLHARE, a neutral
// animal of the thistlecat's look) alone or as the spawn group RDHARES of the SpawnGrp table.
inline constexpr const char* kSpawnPointName = "GladeSpawn";
inline constexpr int kSpawnX = 1000, kSpawnY = 900;
inline constexpr const char* kHareCreature = "SMPLHARE";
inline constexpr const char* kHareGroup = "RDHARES";
inline constexpr uint32_t kHareName = 2430;
SCreatureFile Hare();
// The gate across the east path (tile group GATEG1 of the tile map), closed at first: the glade's
// script opens it while the area variable "SAMPLE_LEVER" is 1 and closes it again at 0.
inline constexpr const char* kGateName = "GladeGate";
inline constexpr const char* kGateGroup = "GATEG1";
inline constexpr int kGateColumn = 17;
// The gate's closed cells across the path and its open cells where the leaf lies aside.
inline constexpr int kGateClosedCellX = 69, kGateClosedCellTop = 32, kGateClosedCellBottom = 37;
inline constexpr int kGateOpenCellY = 31;
std::vector<uint8_t> TorchCells();
std::vector<uint8_t> WaterCells();

// The tile at a cell of the base overlay (a door's cells as they look open).
ETile TileAt(int column, int row);
uint8_t TerrainClassOf(ETile tile);
// The stored map note: its point and its text's string.
inline constexpr int kMapNoteX = 720, kMapNoteY = 980;
inline constexpr int32_t kMapNoteText = 2380;

// The lever beside the east door: an info region used from its activation point, whose script
// "VMLEVER" unlocks and opens the door and sets "SAMPLE_LEVER" (which also opens the gate beyond),
// once.
inline constexpr const char* kEastLeverName = "SampleEastLever";
inline constexpr const char* kEastLeverScript = "VMLEVER";
inline constexpr int kEastLeverLeft = 932, kEastLeverTop = 340, kEastLeverRight = 955, kEastLeverBottom = 372;
inline constexpr int kEastLeverUseX = 912, kEastLeverUseY = 392;
inline constexpr int kEastLeverCursor = 22;
// The glade wisp (SMPLWISP), a small hostile creature of the monster look that the glade's script
// calls with its arrival flash into the middle of the hall, once, at ten at night; it shouts on
// sight of the party, which the warden and the keeper answer.
inline constexpr uint32_t kWispName = 3510;
inline constexpr uint32_t kWispCry = 3511;
inline constexpr const char* kWispScriptName = "SampleWisp";
inline constexpr int kWispX = 608, kWispY = 420;
SCreatureFile Wisp();
// What the keeper calls up when she hears that shout (SMPLECHO): a creature that takes her look,
// colours and name beside her.
inline constexpr const char* kKeeperEchoScriptName = "KeeperEcho";
SCreatureFile KeeperEcho();
// "DIALOGMO": a plain figure that stands in for a creature another machine announces and this one
// has no file of.
SCreatureFile StandIn();
}  // namespace SampleArea

struct SSampleArea {
    std::vector<uint8_t> m_tileSet;    // SAMPLE.tis
    std::vector<uint8_t> m_tileMap;    // SAMPLE.wed
    std::vector<uint8_t> m_lightMap;   // SAMPLELM.bmp
    std::vector<uint8_t> m_heightMap;  // SAMPLEHT.bmp
    std::vector<uint8_t> m_searchMap;  // SAMPLESR.bmp
    std::vector<uint8_t> m_area;       // SAMPLE.are
};

SSampleArea MakeSampleArea();

namespace SampleArea {
// A spark trap on the floor beside the chest, off the way the party walks to it: a trapped
// proximity region whose script "VMSPARKT" casts the spark "VMSPARK" at whoever sets it off, once.
inline constexpr const char* kSparkTrapName = "SampleSparkTrap";
inline constexpr const char* kSparkTrapScript = "VMSPARKT";
inline constexpr int kSparkTrapLeft = 320, kSparkTrapTop = 336, kSparkTrapRight = 367, kSparkTrapBottom = 375;
// The store room behind the hall's east wall (tiles 16 and 17 of rows 3 and 4, walled round), north
// of the east path, and its secret door (flag 0x80) in the wall's fifth row: closed it is wall;
// a search finds it (its detection difficulty) and flashes it, and then it opens like any door.
inline constexpr int kStoreRight = 18, kStoreTop = 2, kStoreBottom = 5, kStoreDoorRow = 4;
inline constexpr const char* kStoreDoorName = "SampleStoreDoor";
inline constexpr const char* kStoreDoorGroup = "DOORST1";
inline constexpr int kStoreDoorLeft = 960, kStoreDoorTop = 256, kStoreDoorRight = 1023, kStoreDoorBottom = 319;
inline constexpr uint32_t kStoreDoorDetection = 60;
// What lies in the store room: a pile of ours with the sling and its bullets.
inline constexpr const char* kStorePileName = "SampleStorePile";
inline constexpr int kStorePileX = 1088, kStorePileY = 272;
// Sevrin (SMSEVRIN), the thief of the companion table's second place ("SEVRIN"), whom the glade
// keeper's reply for the Reed Council brings to the party's side; his conversation lets him join.
// He is a level short of the fifth, which the glade's reward for his joining brings.
SCreatureFile Sevrin();
}  // namespace SampleArea
