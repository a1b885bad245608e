/*
 * Checks the reading and writing of area files on images held in memory. One richly filled area is
 * built, written to bytes and read back; the tests then compare the two, check the bytes at their
 * offsets, or damage a copy and expect a refusal. Offsets are mostly taken from the section table
 * and the image itself, so a patch finds its record wherever the writer put it. The last tests set
 * the same format against a separate Python tool, in both directions, and compare whole files byte
 * by byte.
 */
#include <gtest/gtest.h>

#include <tuple>

#include <cstring>
#include <functional>
#include <string>

#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "world/area_file/area_file.h"
#include "writers/area_writer.h"
#include "support/test_paths.h"

namespace {

// Puts the value together lowest byte first, whatever the host's own order. Each byte is widened
// to unsigned before the shift, as a high byte shifted by 24 would not fit a signed int. The
// caller must leave four bytes after the offset.
uint32_t U32At(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
uint16_t U16At(const std::vector<uint8_t>& b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }
// Overwrites four bytes in place and never lengthens the image, so offsets worked out before a
// patch still hold after it.
void PutU32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}
void PutU16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
    b[at] = uint8_t(v), b[at + 1] = uint8_t(v >> 8);
}

// A repeatable pattern that rises by 7 and wraps at 256: seed 1 gives 1, 8, 15. Different seeds
// keep the trap's and the creatures' data apart, and a test can build the same block again to
// compare with.
std::vector<uint8_t> Bytes(size_t n, uint8_t seed) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = uint8_t(seed + i * 7);
    return v;
}

// An area with every section present, every run and item non-empty where it can be.
CAreaBuilder FullArea() {
    CAreaBuilder b("TESTMAP");
    CAreaFile& a = b.Area();
    a.m_header.SetStoredTime(4321);
    a.m_header.SetAreaFlags(1);
    // The block begins at file offset 8, hence the subtraction. The values run from 72 to 249
    // without a repeat, so a byte that is lost or moved shows up in the comparison.
    for (size_t i = 0x18; i < 0x54; ++i) a.m_header.m_block[i - 8] = uint8_t(i * 3);  // links, type, weather
    a.m_header.m_areaScript = CResourceName("TESTSCR");
    a.m_header.m_restMovieDay = CResourceName("RESTDAY");
    a.m_header.m_restMovieNight = CResourceName("RESTNITE");
    const int32_t songs[] = {3, 4, -1, 7, -2, 0, 0, 0, 0, 9};
    b.SetSongs(songs, "AMBDAY", 80, "AMBNIGHT", 60);
    // One byte set in a part that is merely carried along: comparing whole song blocks then also
    // shows that such bytes survive.
    a.m_songs.m_kept3[5] = 0x5A;
    for (size_t i = 0; i < a.m_restInterruptions.size(); ++i) a.m_restInterruptions[i] = uint8_t(i);
    const size_t explored[] = {0, 9, 17, 40};
    // The mask covers 45 cells, which take 6 bytes. The sections after it therefore begin at
    // offsets that need not be multiples of four.
    b.SetExplored(45, explored);

    SAreaTrap& trap = a.m_traps.emplace_back();
    trap.m_record.m_projectile = CResourceName("TRAPPRO");
    trap.m_record.m_nProjectileNumber = 1;
    trap.m_record.m_nDelay = 2;
    trap.m_record.m_nTriggersLeft = 3;
    trap.m_record.m_nX = 10;
    trap.m_record.m_nY = 20;
    trap.m_record.m_nTargetSide = 7;
    trap.m_record.m_nOwner = 2;
    trap.m_effectData = Bytes(50, 1);
    a.m_staticAnimations.emplace_back().SetText(0, 32, "Torch");
    a.m_ambientSounds.emplace_back().SetText(0, 32, "Wind");
    a.m_spawnPoints.emplace_back().SetText(0, 32, "Spawn");
    a.m_mapNotes.emplace_back().SetField(0, 2, 300);

    SAreaActor& guard = b.AddActor("TESTGD", 100, 200, Bytes(60, 9), 4);
    guard.m_record.SetName("Guard");
    // Chosen as a multiple of 15, because the file stores seconds and the memory holds ticks: 1500
    // becomes 100 and comes back unchanged. The guard's fields are set before the next actor is
    // added, since growing the list may move it.
    guard.m_record.m_nRemovalTime = 1500;
    guard.m_record.m_dwActiveHours = 2;
    guard.m_record.m_nTalkCount = 3;
    b.AddActor("OTHER", 10, 20, Bytes(30, 4));
    b.AddEntrance("North", 64, 32, 8);
    b.AddEntrance("South", 640, 900, 0).m_kept[65] = 0xEE;
    b.AddVariable("COUNTER", 12);
    b.AddVariable("FLAG", -1);
    // Three items here and none in the next container, so the second one has to begin at index 3
    // with a count of 0.
    b.AddContainer("Chest", 2, 50, 60, {{40, 50}, {60, 50}, {60, 70}},
                   {MakeStoredItem("SWORD"), MakeStoredItem("ARROWS", 40), MakeStoredItem("GEM")});
    b.AddContainer("Empty", 3, 0, 0, {{1, 2}, {3, 4}, {5, 6}}, {});
    // The four outlines have 3, 4, 2 and 1 points. As the lengths differ, two runs stored in each
    // other's place cannot pass unnoticed.
    b.AddDoor("Door1", "DOOR01", 1, {{0, 0}, {10, 0}, {10, 10}}, {{20, 20}, {30, 20}, {30, 30}, {20, 30}},
              {{1, 1}, {2, 1}}, {{3, 3}});
    b.AddRegion("ToNorth", 2, {{100, 100}, {200, 100}, {150, 200}}, "OTHERMAP", "South");
    b.AddTiledObject("Bridge", "DOOR02", 0, {{5, 5}, {6, 5}}, {{7, 7}});
    return b;
}

// A failed write is recorded with its message, but the function still returns, so callers that
// index the result depend on the write having worked.
std::vector<uint8_t> Write(const CAreaFile& a) {
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_TRUE(WriteAreaFile(a, out, &error)) << error;
    return out;
}

// The fixed name is what the refusal tests look for at the head of the error message.
bool Read(const std::vector<uint8_t>& image, CAreaFile& out, std::string* error = nullptr) {
    return ReadAreaFile(image, "TEST.ARE", out, error);
}

// Finds the field through the section table and then reads the offset out of the image, so the
// result holds for the very image passed in.
uint32_t SectionOffset(const std::vector<uint8_t>& image, EAreaSection s) {
    return U32At(image, kAreaSections[size_t(s)].m_nOffsetField);
}

}  // namespace

TEST(AreaFile, FullImageReadsBackAsWritten) {
    CAreaBuilder b = FullArea();
    const std::vector<uint8_t> image = b.Write();
    ASSERT_FALSE(image.empty());
    CAreaFile a;
    ASSERT_TRUE(Read(image, a));
    const CAreaFile& in = b.Area();
    EXPECT_EQ(a.m_header.m_block, in.m_header.m_block);
    EXPECT_EQ(a.m_header.m_areaScript, in.m_header.m_areaScript);
    EXPECT_EQ(a.m_header.m_restMovieNight, in.m_header.m_restMovieNight);
    EXPECT_EQ(a.m_songs, in.m_songs);
    EXPECT_EQ(a.m_restInterruptions, in.m_restInterruptions);
    EXPECT_EQ(a.m_explored, in.m_explored);
    // Cell 18 was never marked, so testing it beside 17 shows that single bits are read and not
    // whole bytes.
    EXPECT_TRUE(IsCellExplored(a.m_explored, 17) && !IsCellExplored(a.m_explored, 18));
    ASSERT_EQ(a.m_traps.size(), 1u);
    EXPECT_EQ(a.m_traps[0].m_effectData, in.m_traps[0].m_effectData);
    const CAreaTrapRecord& got = a.m_traps[0].m_record;
    EXPECT_EQ(std::tuple(got.m_nProjectileNumber, got.m_nDelay, got.m_nTriggersLeft, got.m_nX, got.m_nY, got.m_nTargetSide,
                         got.m_nOwner),
              std::tuple(uint16_t(1), uint16_t(2), uint16_t(3), uint16_t(10), uint16_t(20), uint8_t(7), uint8_t(2)));
    EXPECT_EQ(a.m_staticAnimations, in.m_staticAnimations);
    EXPECT_EQ(a.m_ambientSounds, in.m_ambientSounds);
    EXPECT_EQ(a.m_spawnPoints, in.m_spawnPoints);
    EXPECT_EQ(a.m_mapNotes, in.m_mapNotes);
    EXPECT_EQ(a.m_variables, in.m_variables);
    EXPECT_EQ(a.m_entrances, in.m_entrances);
    ASSERT_EQ(a.m_actors.size(), 2u);
    EXPECT_EQ(a.m_actors[0].m_creatureData, in.m_actors[0].m_creatureData);
    EXPECT_EQ(a.m_actors[0].m_record.GetName(), "Guard");
    // The area was built with "TESTGD". Since the creature is stored inside the file, the first
    // letter gives way to '*' and is kept in a field of its own.
    EXPECT_EQ(a.m_actors[0].m_record.m_creature.View(), "*ESTGD");
    EXPECT_EQ(a.m_actors[0].m_record.m_cResourceLetter, 'T');
    EXPECT_EQ(a.m_actors[1].m_creatureData, in.m_actors[1].m_creatureData);
    ASSERT_EQ(a.m_containers.size(), 2u);
    EXPECT_EQ(a.m_containers[0].m_items, in.m_containers[0].m_items);
    EXPECT_EQ(a.m_containers[1].m_runs, in.m_containers[1].m_runs);
    ASSERT_EQ(a.m_doors.size(), 1u);
    EXPECT_EQ(a.m_doors[0].m_runs, in.m_doors[0].m_runs);
    EXPECT_EQ(a.m_regions[0].m_runs, in.m_regions[0].m_runs);
    EXPECT_EQ(a.m_regions[0].m_record.GetText(CRegionRecord::kEntranceOffset, 32), "South");
    ASSERT_EQ(a.m_tiledObjects.size(), 1u);
    EXPECT_EQ(a.m_tiledObjects[0].m_runs, in.m_tiledObjects[0].m_runs);
    // Written again, the image is the same byte for byte.
    EXPECT_EQ(Write(a), image);
}

TEST(AreaFile, LayoutPlacesEverySectionInOrderAndTheSizeIsTheFormula) {
    CAreaBuilder b = FullArea();
    const CAreaFile& a = b.Area();
    const std::vector<uint8_t> image = b.Write();
    // The 656 is the fixed part: 284 bytes up to the songs, 144 of songs, 228 of rest data. Then
    // come data and records, among them 22 vertices of 4 bytes, 20 for each item and 192 for each
    // container. With the 6 bytes of explored cells the total is 3322.
    const uint64_t formula = 656 + a.m_explored.size() + 28 * 1 + 50 + 76 + 104 + 212 + 200 + 272 * 2 + 60 + 30 +
                             4 * (3 + 3 + 3 + 4 + 2 + 1 + 3 + 2 + 1) + 200 + 196 + 20 * 3 + 192 * 2 + 84 * 2 +
                             104 * 2 + 52;
    uint64_t size = 0;
    ASSERT_TRUE(ComputeAreaFileSize(a, size));
    EXPECT_EQ(size, formula);
    EXPECT_EQ(image.size(), formula);
    EXPECT_EQ(U32At(image, 0xBC), 284u);
    EXPECT_EQ(U32At(image, 0xC0), 428u);
    EXPECT_EQ(U32At(image, 0xA0), 656u);
    // Sections follow one another in the writer's order with nothing between them.
    const size_t trapData = 656 + a.m_explored.size();
    // A trap's effect data lies ahead of the trap records, and the field at 8 in the record points
    // back to it.
    EXPECT_EQ(U32At(image, SectionOffset(image, EAreaSection::kProjectileTraps) + 8), trapData);
    const EAreaSection order[] = {EAreaSection::kProjectileTraps, EAreaSection::kStaticAnimations,
                                  EAreaSection::kTiledObjects,    EAreaSection::kAmbientSounds,
                                  EAreaSection::kSpawnPoints,     EAreaSection::kActors,
                                  EAreaSection::kVertices,        EAreaSection::kDoors,
                                  EAreaSection::kRegions,         EAreaSection::kItems,
                                  EAreaSection::kContainers,      EAreaSection::kVariables,
                                  EAreaSection::kEntrances,       EAreaSection::kMapNotes};
    size_t expected = trapData + 50;
    for (EAreaSection s : order) {
        // The creatures' bytes, 60 and 30, come just before the actor records, so the running
        // offset has to pass them before it is compared with the section's own.
        if (s == EAreaSection::kActors) {
            EXPECT_EQ(U32At(image, SectionOffset(image, s) + 0x88), expected);  // first actor's data
            expected += 60 + 30;
        }
        const SAreaSectionField& f = kAreaSections[size_t(s)];
        EXPECT_EQ(SectionOffset(image, s), expected) << f.m_pName;
        // Some counts are stored in 16 bits and others in 32. Reading 4 bytes from a narrow field
        // would take in its neighbour, so the table's width decides.
        const uint32_t count = f.m_nCountWidth == 2 ? U16At(image, f.m_nCountField) : U32At(image, f.m_nCountField);
        expected += size_t(count) * f.m_nRecordSize;
    }
    // Ending exactly at the image's size shows that nothing trails the last section.
    EXPECT_EQ(expected, image.size());
    // Vertex runs: container outlines, then the door's four runs, the region, the tiled object.
    const size_t door = SectionOffset(image, EAreaSection::kDoors);
    // Runs are numbered in vertices, not bytes: two containers use 0 to 5, the door's outlines of
    // 3, 4, 2 and 1 start at 6, 9, 13 and 15, the region at 16, the tiled object at 19 and 21.
    // This order differs from the order of the sections.
    EXPECT_EQ(U32At(image, door + 0x2C), 6u);   // open outline after two 3-vertex containers
    EXPECT_EQ(U32At(image, door + 0x34), 9u);   // closed outline
    EXPECT_EQ(U32At(image, door + 0x48), 13u);  // open cells
    EXPECT_EQ(U32At(image, door + 0x50), 15u);  // closed cells
    EXPECT_EQ(U32At(image, SectionOffset(image, EAreaSection::kRegions) + 0x2C), 16u);
    EXPECT_EQ(U32At(image, SectionOffset(image, EAreaSection::kTiledObjects) + 0x2C), 19u);
    EXPECT_EQ(U32At(image, SectionOffset(image, EAreaSection::kTiledObjects) + 0x34), 21u);
    // Items container by container: the empty one starts at the running index.
    const size_t containers = SectionOffset(image, EAreaSection::kContainers);
    EXPECT_EQ(U32At(image, containers + 192 + 0x40), 3u);
    EXPECT_EQ(U32At(image, containers + 192 + 0x44), 0u);
}

// The stored forms of the fields the reader converts, case by case through a written image.
TEST(AreaFile, ConvertedFieldsRoundTrip) {
    // One case follows a field through its three forms: set changes it in memory, stored looks at
    // the written bytes, and read looks at what the reader makes of them. A slip made equally in
    // both directions is caught by the middle step.
    struct Case {
        const char* what;
        std::function<void(CAreaFile&)> set;                                // in memory, before writing
        std::function<void(const std::vector<uint8_t>&, size_t)> stored;    // image, first actor's offset
        std::function<void(const CAreaFile&)> read;
    };
    // Times are divided by 15 on the way out, except -1, which stays. The hours turn by one place
    // within 24 bits: bit 1 is stored as bit 0, and bit 0 goes round to bit 23, which is 0x800000.
    const Case cases[] = {
        {"removal time 1500 ticks is 100 seconds",
         [](CAreaFile& a) { a.m_actors[0].m_record.m_nRemovalTime = 1500; },
         [](const std::vector<uint8_t>& b, size_t actor) { EXPECT_EQ(U32At(b, actor + 0x38), 100u); },
         [](const CAreaFile& a) { EXPECT_EQ(a.m_actors[0].m_record.m_nRemovalTime, 1500); }},
        {"removal time -1 kept",
         [](CAreaFile& a) { a.m_actors[0].m_record.m_nRemovalTime = -1; },
         [](const std::vector<uint8_t>& b, size_t actor) { EXPECT_EQ(U32At(b, actor + 0x38), 0xFFFFFFFFu); },
         [](const CAreaFile& a) { EXPECT_EQ(a.m_actors[0].m_record.m_nRemovalTime, -1); }},
        {"active in hour 1 is stored 1",
         [](CAreaFile& a) { a.m_actors[0].m_record.m_dwActiveHours = 2; },
         [](const std::vector<uint8_t>& b, size_t actor) { EXPECT_EQ(U32At(b, actor + 0x40), 1u); },
         [](const CAreaFile& a) { EXPECT_EQ(a.m_actors[0].m_record.m_dwActiveHours, 2u); }},
        {"active in hour 0 is stored 0x800000",
         [](CAreaFile& a) { a.m_actors[0].m_record.m_dwActiveHours = 1; },
         [](const std::vector<uint8_t>& b, size_t actor) { EXPECT_EQ(U32At(b, actor + 0x40), 0x800000u); },
         [](const CAreaFile& a) { EXPECT_EQ(a.m_actors[0].m_record.m_dwActiveHours, 1u); }},
        {"overlay alpha 0 stays 0 and draws as 128",
         [](CAreaFile& a) { a.m_header.m_block[0x52 - 8] = 0; },
         [](const std::vector<uint8_t>& b, size_t) { EXPECT_EQ(b[0x52], 0); },
         [](const CAreaFile& a) {
             EXPECT_EQ(a.m_header.GetOverlayAlpha(), 0);
             // The 0 must stay a 0 in the record, or writing the area again would change the file;
             // 128 takes its place only in the effective value.
             EXPECT_EQ(a.m_header.GetEffectiveOverlayAlpha(), 128);
         }},
        {"ambient volumes above 100 read as 100",
         [](CAreaFile& a) { a.m_songs.m_nDayVolume = 150, a.m_songs.m_nNightVolume = 101; },
         [](const std::vector<uint8_t>& b, size_t) { EXPECT_EQ(U32At(b, 284 + 0x38), 150u); },
         [](const CAreaFile& a) {
             // The limit of 100 is applied by the reader. The writer stores 150 as it stands, so
             // the bytes and the area read from them differ here.
             EXPECT_EQ(a.m_songs.m_nDayVolume, 100u);
             EXPECT_EQ(a.m_songs.m_nNightVolume, 100u);
         }},
        {"the creature name's first character becomes '*' and the letter is kept",
         [](CAreaFile& a) {
             a.m_actors[0].m_record.m_creature = CResourceName("KNIGHT");
             a.m_actors[0].m_record.m_cResourceLetter = 'K';
         },
         [](const std::vector<uint8_t>& b, size_t actor) {
             // The eight bytes compared include the two zeros that fill up the name, so leftovers
             // behind a short name would fail.
             EXPECT_EQ(std::memcmp(b.data() + actor + 0x80, "*NIGHT\0\0", 8), 0);
             EXPECT_EQ(b[actor + 0x2E], 'K');
         },
         [](const CAreaFile& a) { EXPECT_TRUE(a.m_actors[0].m_record.IsEmbedded()); }},
        {"an empty creature name is written as '*'",
         [](CAreaFile& a) { a.m_actors[0].m_record.m_creature = CResourceName(); },
         [](const std::vector<uint8_t>& b, size_t actor) { EXPECT_EQ(std::memcmp(b.data() + actor + 0x80, "*\0", 2), 0); },
         [](const CAreaFile& a) { EXPECT_EQ(a.m_actors[0].m_creatureData.size(), 60u); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case begins with a new area, so a change made by one does not reach the next.
        CAreaBuilder b = FullArea();
        c.set(b.Area());
        const std::vector<uint8_t> image = b.Write();
        c.stored(image, SectionOffset(image, EAreaSection::kActors));
        CAreaFile a;
        ASSERT_TRUE(Read(image, a));
        c.read(a);
    }
}

TEST(AreaFile, AreaWithSongsOnlyWritesZeroCountsAndOffsets) {
    CAreaBuilder b("SONGONLY");
    // Four numbers for ten slots; the slots not given read back as -1, as the last one shows
    // below.
    const int32_t songs[] = {5, 6, -1, 8};
    b.SetSongs(songs);
    const std::vector<uint8_t> image = b.Write();
    EXPECT_EQ(image.size(), 656u);
    for (const SAreaSectionField& f : kAreaSections) {
        // An empty section has offset 0, not the position where it would have stood. The explored
        // mask follows the same rule with its size and offset.
        EXPECT_EQ(U32At(image, f.m_nOffsetField), 0u) << f.m_pName;
        EXPECT_EQ(f.m_nCountWidth == 2 ? U16At(image, f.m_nCountField) : U32At(image, f.m_nCountField), 0u);
    }
    EXPECT_EQ(U32At(image, 0x9C), 0u);
    EXPECT_EQ(U32At(image, 0xA0), 0u);
    CAreaFile a;
    ASSERT_TRUE(Read(image, a));
    EXPECT_EQ(a.m_songs.m_songs[0], 5);
    EXPECT_EQ(a.m_songs.m_songs[3], 8);
    EXPECT_EQ(a.m_songs.m_songs[9], -1);
    EXPECT_TRUE(a.m_actors.empty() && a.m_doors.empty() && a.m_containers.empty());
}

TEST(AreaFile, ReadingAndWritingKeepsTheHeaderBlockButTheStoredTime) {
    const std::vector<uint8_t> first = FullArea().Write();
    CAreaFile a;
    ASSERT_TRUE(Read(first, a));
    a.m_header.SetStoredTime(999999);
    const std::vector<uint8_t> second = Write(a);
    ASSERT_EQ(first.size(), second.size());
    // Goes through the header from 0x08 to 0x53 and leaves out the four bytes at 0x10, where the
    // stored time lies and is meant to differ.
    for (size_t i = 0x08; i < 0x54; ++i)
        if (i < 0x10 || i >= 0x14) {
            EXPECT_EQ(first[i], second[i]) << "byte " << i;
        }
    EXPECT_EQ(U32At(second, 0x10), 999999u);
}

TEST(AreaFile, EmbeddedCreatureUnderEmptyOrStarNameAndAbsentBlocks) {
    const std::vector<uint8_t> image = FullArea().Write();
    const size_t actor = SectionOffset(image, EAreaSection::kActors);
    for (const char* name : {"", "*", "*ESTGD"}) {
        SCOPED_TRACE(name);
        std::vector<uint8_t> b = image;
        // The whole field is zeroed before the shorter name goes in, so that no letters of the old
        // name are left behind it.
        std::memset(b.data() + actor + 0x80, 0, 8);
        std::memcpy(b.data() + actor + 0x80, name, std::strlen(name));
        CAreaFile a;
        ASSERT_TRUE(Read(b, a));
        EXPECT_EQ(a.m_actors[0].m_creatureData, Bytes(60, 9));
    }
    // A named creature resource takes no embedded data, so its offset is not looked at.
    std::vector<uint8_t> named = image;
    std::memcpy(named.data() + actor + 0x80, "TESTGD\0\0", 8);
    // An offset this far out would be refused if it were followed, so a successful read proves
    // that it was ignored.
    PutU32(named, actor + 0x88, 0xFFFFFF00);
    CAreaFile a;
    ASSERT_TRUE(Read(named, a));
    EXPECT_TRUE(a.m_actors[0].m_creatureData.empty());
    EXPECT_FALSE(a.m_actors[0].m_record.IsEmbedded());
    // Absent song and rest blocks give their defaults; a count of 0 skips its section.
    std::vector<uint8_t> bare = image;
    PutU32(bare, 0xBC, 0);
    PutU32(bare, 0xC0, 0);
    // Another impossible offset, this time with the section's count set to 0. Checking the offset
    // before the count would refuse the image.
    PutU32(bare, 0xB0, 0xFFFFFFF0);  // static animations' offset
    PutU32(bare, 0xAC, 0);
    // The target still holds the area from the image above, so these checks also require the
    // reader to replace old contents and not add to them.
    ASSERT_TRUE(Read(bare, a));
    EXPECT_EQ(a.m_songs, CAreaSongBlock::Absent());
    EXPECT_EQ(a.m_restInterruptions, CAreaRestBlock{});
    EXPECT_TRUE(a.m_staticAnimations.empty());
}

TEST(AreaFile, CraftedImagesAreRefusedWithTheOffset) {
    const std::vector<uint8_t> image = FullArea().Write();
    const uint32_t size = uint32_t(image.size());
    const size_t door = SectionOffset(image, EAreaSection::kDoors);
    const size_t container = SectionOffset(image, EAreaSection::kContainers);
    const size_t actor = SectionOffset(image, EAreaSection::kActors);
    const size_t trap = SectionOffset(image, EAreaSection::kProjectileTraps);
    // The pool holds 22 vertices. Used as an index this is the first one outside the pool, and
    // used as a count for a run starting at 6 it reaches 28.
    const uint32_t vertices = U16At(image, 0x80);
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> craft;
        size_t offset;  // where the error points
    };
    // Several cases miss by the least amount possible: the rest block needs 228 bytes and gets
    // 227, and a container asks for 4 items out of 3. The index 0xFFFFFFFF plus 3 would wrap to 2
    // in 32 bits and look valid, so the sum has to be made in a wider type. For runs and items the
    // error points at the index field, even when the count was changed.
    const Case cases[] = {
        {"wrong signature", [](std::vector<uint8_t>& b) { b[3] = 'X'; }, 0},
        {"wrong version", [](std::vector<uint8_t>& b) { b[7] = '1'; }, 0},
        {"actors past the end", [&](std::vector<uint8_t>& b) { PutU32(b, 0x54, size - 100); }, size - 100},
        {"huge door count", [&](std::vector<uint8_t>& b) { PutU32(b, 0xA4, 0xFFFFFFFF); }, door},
        {"offset near 4 GB", [](std::vector<uint8_t>& b) { PutU32(b, 0x68, 0xFFFFFFF0); }, 0xFFFFFFF0},
        {"explored bitmask past the end", [&](std::vector<uint8_t>& b) { PutU32(b, 0x9C, size); }, 656},
        {"song block past the end", [&](std::vector<uint8_t>& b) { PutU32(b, 0xBC, size - 10); }, size - 10},
        {"rest block past the end", [&](std::vector<uint8_t>& b) { PutU32(b, 0xC0, size - 227); }, size - 227},
        {"door run outside the pool", [&](std::vector<uint8_t>& b) { PutU32(b, door + 0x50, vertices); }, door + 0x50},
        {"door run count past the pool",
         [&](std::vector<uint8_t>& b) { PutU16(b, door + 0x30, uint16_t(vertices)); }, door + 0x2C},
        {"run index that wraps 32 bits", [&](std::vector<uint8_t>& b) { PutU32(b, door + 0x2C, 0xFFFFFFFF); },
         door + 0x2C},
        {"container items outside the section", [&](std::vector<uint8_t>& b) { PutU32(b, container + 0x44, 4); },
         container + 0x40},
        {"container outline outside the pool", [&](std::vector<uint8_t>& b) { PutU16(b, container + 0x54, 60000); },
         container + 0x50},
        {"embedded creature past the end", [&](std::vector<uint8_t>& b) { PutU32(b, actor + 0x8C, size); },
         actor + 0x88},
        {"embedded creature offset past the end", [&](std::vector<uint8_t>& b) { PutU32(b, actor + 0x88, 0xFFFFFFFF); },
         actor + 0x88},
        {"trap data past the end", [&](std::vector<uint8_t>& b) { PutU32(b, trap + 8, size - 10); }, trap + 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case damages its own copy, so the offset named in the error can only come from that
        // one change.
        std::vector<uint8_t> b = image;
        c.craft(b);
        // Started before the read so that it catches the message the reader logs, which must carry
        // the same offset as the returned error.
        test::LogCapture log;
        CAreaFile a;
        std::string error;
        EXPECT_FALSE(Read(b, a, &error));
        EXPECT_TRUE(a.m_actors.empty() && a.m_doors.empty() && a.m_variables.empty());
        const std::string where = "at byte offset " + std::to_string(c.offset);
        EXPECT_NE(error.find("TEST.ARE: "), std::string::npos) << error;
        EXPECT_NE(error.find(where), std::string::npos) << error;
        EXPECT_TRUE(log.Contains(where));
    }
}

TEST(AreaFile, RunsThatShareThePoolPastWhatTheWriterCanStoreAreRefused) {
    CAreaBuilder b = FullArea();
    // The pool now has 40,019 vertices, which 16 bits can still count, so the image is valid until
    // the patch below.
    b.Area().m_regions[0].m_runs[0].resize(40000);
    std::vector<uint8_t> image = b.Write();
    CAreaFile a;
    ASSERT_TRUE(Read(image, a));
    // The door's closed outline names the region's 40,000 vertices too: 80,000 in all.
    const size_t door = SectionOffset(image, EAreaSection::kDoors);
    // Index 16 is where the region's run begins. Both runs lie inside the pool, and only their sum
    // is beyond the 65,535 vertices a written file could count. The door comes first and still
    // fits, so the error points at the region.
    PutU32(image, door + 0x34, 16);
    PutU16(image, door + 0x32, 40000);
    std::string error;
    EXPECT_FALSE(Read(image, a, &error));
    EXPECT_NE(error.find("at byte offset " + std::to_string(SectionOffset(image, EAreaSection::kRegions) + 0x2C)),
              std::string::npos) << error;
}

TEST(AreaFile, EveryTruncationIsRefused) {
    const std::vector<uint8_t> image = FullArea().Write();
    // Cuts the image at each length from 0 up to one byte short. The last section reaches to the
    // very end, so even a single missing byte has to be noticed. ASSERT stops at the first length
    // that fails instead of reporting thousands.
    for (size_t n = 0; n < image.size(); ++n) {
        std::vector<uint8_t> b(image.begin(), image.begin() + std::ptrdiff_t(n));
        CAreaFile a;
        std::string error;
        ASSERT_FALSE(Read(b, a, &error)) << n;
        ASSERT_NE(error.find("TEST.ARE"), std::string::npos) << n;
    }
}

TEST(AreaFile, WriterRefusesCountsTheirFieldsCannotHold) {
    struct Case {
        const char* what;
        std::function<void(CAreaFile&)> grow;
    };
    // The size 65536 is one more than a 16-bit field can hold. In the vertex pool case each run of
    // 40000 fits by itself, and it is the total that does not.
    const Case cases[] = {
        {"a door run past 16 bits",
         [](CAreaFile& a) { a.m_doors[0].m_runs[0].resize(65536); }},
        {"the vertex pool past 16 bits",
         [](CAreaFile& a) {
             a.m_doors[0].m_runs[0].resize(40000);
             a.m_regions[0].m_runs[0].resize(40000);
         }},
        {"items past 16 bits", [](CAreaFile& a) { a.m_containers[0].m_items.resize(65536); }},
        {"variables past 16 bits", [](CAreaFile& a) { a.m_variables.resize(65536); }},
        {"trap data past 16 bits", [](CAreaFile& a) { a.m_traps[0].m_effectData.resize(65536); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CAreaBuilder b = FullArea();
        c.grow(b.Area());
        // Begins with one byte in it, so the check for an empty result shows that a refused write
        // clears the buffer rather than merely leaving it alone.
        std::vector<uint8_t> out{1};
        std::string error;
        uint64_t size = 1;
        // The size calculation must refuse the same areas as the writer; otherwise a caller could
        // be given a size for a file that cannot be made.
        EXPECT_FALSE(ComputeAreaFileSize(b.Area(), size, &error));
        EXPECT_FALSE(WriteAreaFile(b.Area(), out, &error));
        EXPECT_TRUE(out.empty());
        EXPECT_NE(error.find("do not fit"), std::string::npos) << error;
    }
}

// ---- the independent reader and writer ----

namespace {

const std::string kTool = std::string("python3 ") + test::SourceDir() + "/tests/world/are_tool.py";

// A command that ends with another code than 0 counts as a test failure, yet its output is still
// handed back for the checks that follow.
std::string Shell(const std::string& command) {
    std::string output;
    EXPECT_EQ(test::RunCommand(command, output), 0) << command;
    return output;
}

std::vector<uint8_t> FileBytes(const std::string& path) {
    const std::string s = test::ReadFile(path);
    return std::vector<uint8_t>(s.begin(), s.end());
}

}  // namespace

TEST(AreaFile, IndependentToolReadsTheEngineImageAndWritesItAgainByteForByte) {
    test::TempDir dir;
    CAreaBuilder b = FullArea();
    // Hour 0 is chosen because its bit wraps: the tool must show 8388608, which is 0x800000. The
    // volume of 150 checks that the file holds the number before the reader's limit.
    b.Area().m_actors[0].m_record.m_dwActiveHours = 1;
    b.Area().m_songs.m_nDayVolume = 150;
    const std::vector<uint8_t> image = b.Write();
    ASSERT_TRUE(test::WriteFile(dir / "engine.are", std::string(image.begin(), image.end())));
    // The slash binds tighter than the plus, so each path is complete before it joins the command.
    // Among the expected texts, 816 is the tiled objects' offset: 656 + 6 of explored cells + 50 +
    // 28 for the trap + 76 for the static animation.
    const std::string json = Shell(kTool + " dump " + dir / "engine.are");
    // Stored forms, field by field: seconds, the rotated hours, the "*" name and its letter.
    for (const char* field : {"\"removal_time\": 100", "\"active_hours\": 8388608", "\"creature\": \"*ESTGD\"",
                              "\"letter\": 84", "\"tile_map\": \"TESTMAP\"", "\"stored_time\": 4321",
                              "\"day_volume\": 150", "\"cells\": [0, 9, 17, 40]", "\"area_script\": \"TESTSCR\"",
                              "\"runs\": [[[0, 0], [10, 0], [10, 10]], [[20, 20], [30, 20], [30, 30], [20, 30]], "
                              "[[1, 1], [2, 1]], [[3, 3]]]",
                              "\"name\": \"ARROWS\"", "\"usage\": [40, 0, 0]", "\"name\": \"COUNTER\"", "\"value\": 12",
                              "\"tiled_objects\": [816, 1]"})
        EXPECT_NE(json.find(field), std::string::npos) << field;
    ASSERT_TRUE(test::WriteFile(dir / "area.json", json));
    Shell(kTool + " write " + dir / "area.json" + " " + dir / "tool.are");
    // cmp prints nothing when two files are equal, so an empty output together with exit code 0
    // means the tool laid out the same bytes.
    EXPECT_EQ(Shell("cmp " + dir / "engine.are" + " " + dir / "tool.are"), "");
}

TEST(AreaFile, ReadsWhatTheIndependentWriterWrote) {
    test::TempDir dir;
    // The input leaves much out on purpose: two songs of ten, a door with an empty run between
    // filled ones, and a container with neither outline nor items. Its explored mask is 3 bytes
    // long, and cell 23 is the last bit in it.
    ASSERT_TRUE(test::WriteFile(dir / "in.json", R"({
        "tile_map": "toolmap", "stored_time": 77, "area_flags": 1,
        "songs": {"numbers": [1, 2], "day_ambient": "BIRDS", "day_volume": 120},
        "explored": {"size": 3, "cells": [1, 23]},
        "actors": [{"name": "Keeper", "x": 300, "y": -5, "creature": "KEEPER", "letter": 75,
                    "removal_time": 100, "active_hours": 8388608, "data": "435245205631"}],
        "entrances": [{"name": "Gate", "x": 12, "y": 34, "facing": 6}],
        "variables": [{"name": "TOOLVAR", "value": 41}],
        "doors": [{"runs": [[[1, 2], [3, 4]], [], [[9, 9]], [[8, 8], [7, 7]]]}],
        "containers": [{"runs": [[[5, 5], [6, 6], [7, 5]]], "items": [{"name": "coin", "usage": [30]}]},
                       {"runs": [], "items": []}],
        "regions": [{"runs": [[[100, 100], [120, 100], [110, 130]]]}]
    })"));
    Shell(kTool + " write " + dir / "in.json" + " " + dir / "tool.are");
    CAreaFile a;
    ASSERT_TRUE(Read(FileBytes(dir / "tool.are"), a));
    // The resource name given in lower case comes back in upper case, like the item's name further
    // down, while plain names such as "Keeper" keep their letters.
    EXPECT_EQ(a.m_header.GetTileMapName().View(), "TOOLMAP");
    EXPECT_EQ(a.m_header.GetStoredTime(), 77u);
    EXPECT_EQ(a.m_songs.m_songs[1], 2);
    EXPECT_EQ(a.m_songs.m_songs[2], -1);
    EXPECT_EQ(a.m_songs.m_nDayVolume, 100u);
    EXPECT_TRUE(IsCellExplored(a.m_explored, 23) && !IsCellExplored(a.m_explored, 22));
    ASSERT_EQ(a.m_actors.size(), 1u);
    const CAreaActorRecord& actor = a.m_actors[0].m_record;
    EXPECT_EQ(actor.GetName(), "Keeper");
    EXPECT_EQ(actor.m_nY, -5);
    EXPECT_EQ(actor.m_creature.View(), "*EEPER");
    EXPECT_EQ(actor.m_cResourceLetter, 'K');
    EXPECT_EQ(actor.m_nRemovalTime, 1500);
    EXPECT_EQ(actor.m_dwActiveHours, 1u);
    // Six bytes are far too few for a real creature, but the area reader passes this data on
    // without looking inside.
    EXPECT_EQ(a.m_actors[0].m_creatureData, (std::vector<uint8_t>{'C', 'R', 'E', ' ', 'V', '1'}));
    ASSERT_EQ(a.m_entrances.size(), 1u);
    EXPECT_EQ(a.m_entrances[0].GetName(), "Gate");
    EXPECT_EQ(a.m_entrances[0].m_nFacing, 6);
    ASSERT_EQ(a.m_variables.size(), 1u);
    EXPECT_EQ(a.m_variables[0].GetName(), "TOOLVAR");
    EXPECT_EQ(a.m_variables[0].m_nValue, 41);
    ASSERT_EQ(a.m_doors.size(), 1u);
    EXPECT_EQ(a.m_doors[0].m_runs[3], (std::vector<CAreaVertex>{{8, 8}, {7, 7}}));
    // An empty run keeps its place, so the fourth run is still found at index 3 and the ones after
    // the gap do not move up.
    EXPECT_TRUE(a.m_doors[0].m_runs[1].empty());
    ASSERT_EQ(a.m_containers.size(), 2u);
    ASSERT_EQ(a.m_containers[0].m_items.size(), 1u);
    EXPECT_EQ(a.m_containers[0].m_items[0].m_name.View(), "COIN");
    EXPECT_EQ(a.m_containers[0].m_items[0].m_nUsage[0], 30);
    EXPECT_EQ(a.m_regions[0].m_runs[0].size(), 3u);
    // The engine writes the same area back as the tool laid it out (with the volume as stored).
    a.m_songs.m_nDayVolume = 120;
    std::vector<uint8_t> again;
    ASSERT_TRUE(WriteAreaFile(a, again));
    // Comparing with the tool's own file also covers the parts the input did not mention, where
    // both writers have to use the same defaults.
    EXPECT_EQ(again, FileBytes(dir / "tool.are"));
}
