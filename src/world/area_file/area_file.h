#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "resources/names/resource_name.h"
#include "resources/names/variable_hash.h"
#include "rules/stored_item_record.h"
#include "world/area_file/ambient_sound_record.h"
#include "world/area_file/area_record.h"
#include "world/area_file/container_record.h"
#include "world/area_file/door_record.h"
#include "world/area_file/map_note_record.h"
#include "world/area_file/region_record.h"
#include "world/area_file/spawn_point_record.h"
#include "world/area_file/static_animation_record.h"
#include "world/area_file/tiled_object_record.h"

// The area file ("AREA" "V1.0", resource type 1010): a 284-byte header that points at sections of
// fixed-size records, with the song and rest-interruption blocks, the explored bitmask and the
// embedded creature and trap data. The same layout serves the game's own area files and the
// images an area writes of itself when it is stored.

enum class EAreaSection : uint8_t {
    kActors,
    kRegions,
    kSpawnPoints,
    kEntrances,
    kContainers,
    kItems,
    kVertices,
    kAmbientSounds,
    kVariables,
    kDoors,
    kStaticAnimations,
    kTiledObjects,
    kMapNotes,
    kProjectileTraps,
    kCount
};

// Where the header keeps a section's offset and count, the count's width and the record size.
struct SAreaSectionField {
    uint16_t m_nOffsetField;
    uint16_t m_nCountField;
    uint8_t m_nCountWidth;
    uint16_t m_nRecordSize;
    const char* m_pName;
};
inline constexpr std::array<SAreaSectionField, size_t(EAreaSection::kCount)> kAreaSections{{
    {0x54, 0x58, 2, 272, "actors"},
    {0x5C, 0x5A, 2, 196, "regions"},
    {0x60, 0x64, 4, 200, "spawn points"},
    {0x68, 0x6C, 4, 104, "entrances"},
    {0x70, 0x74, 2, 192, "containers"},
    {0x78, 0x76, 2, 20, "items"},
    {0x7C, 0x80, 2, 4, "vertices"},
    {0x84, 0x82, 2, 212, "ambient sounds"},
    {0x88, 0x8C, 2, 84, "variables"},
    {0xA8, 0xA4, 4, 200, "doors"},
    {0xB0, 0xAC, 4, 76, "static animations"},
    {0xB8, 0xB4, 4, 104, "tiled objects"},
    {0xC4, 0xC8, 4, 52, "map notes"},
    {0xCC, 0xD0, 4, 28, "projectile traps"},
}};

struct SAreaSectionRef {
    uint32_t m_nOffset = 0;
    uint32_t m_nCount = 0;
    friend bool operator==(const SAreaSectionRef&, const SAreaSectionRef&) = default;
};

struct CAreaFileHeader {
    static constexpr size_t kSize = 284;
    static constexpr size_t kBlockOffset = 0x08;
    static constexpr size_t kBlockSize = 76;  // 0x08 to 0x53, kept by the area as one block
    static constexpr uint8_t kDefaultOverlayAlpha = 128;

    // Bytes 0x08-0x53: tile-map name, last-stored time, flags, edge links, area type, weather
    // chances, overlay alpha.
    std::array<uint8_t, kBlockSize> m_block{};
    std::array<SAreaSectionRef, size_t(EAreaSection::kCount)> m_sections{};
    CResourceName m_areaScript;
    uint32_t m_nExploredSize = 0;
    uint32_t m_nExploredOffset = 0;
    uint32_t m_nSongOffset = 0;  // 0: absent
    uint32_t m_nRestOffset = 0;  // 0: absent
    CResourceName m_restMovieDay;
    CResourceName m_restMovieNight;

    SAreaSectionRef& Section(EAreaSection s) { return m_sections[size_t(s)]; }
    const SAreaSectionRef& Section(EAreaSection s) const { return m_sections[size_t(s)]; }

    // The tile map's name, the stem of the light, height and search maps' names.
    CResourceName GetTileMapName() const;
    void SetTileMapName(const CResourceName& name);
    // Game seconds when the image was written; 0 counts no time.
    uint32_t GetStoredTime() const { return BlockU32(0x10); }
    void SetStoredTime(uint32_t seconds) { SetBlockU32(0x10, seconds); }
    uint32_t GetAreaFlags() const { return BlockU32(0x14); }
    void SetAreaFlags(uint32_t flags) { SetBlockU32(0x14, flags); }
    uint16_t GetAreaType() const { return uint16_t(BlockU32(0x48) & 0xFFFF); }
    // As stored (0 is written back as 0), and as drawn (0 means 128).
    uint8_t GetOverlayAlpha() const { return m_block[0x52 - kBlockOffset]; }
    uint8_t GetEffectiveOverlayAlpha() const {
        return GetOverlayAlpha() ? GetOverlayAlpha() : kDefaultOverlayAlpha;
    }

    // Reads the 284 bytes at the reader's position (no check of the signature).
    bool Read(CByteReader& r);
    void Write(CByteWriter& w) const;

private:
    uint32_t BlockU32(size_t fileOffset) const;
    void SetBlockU32(size_t fileOffset, uint32_t v);
};

// A creature placed in the area: 272 bytes. In memory the removal time counts ticks and the
// active-hours mask has bit h for hour h; the file stores game seconds and the mask rotated right
// by one within 24 bits.
struct CAreaActorRecord {
    static constexpr size_t kSize = 272;
    static constexpr size_t kNameSize = 32;
    static constexpr uint32_t kFlagUseName = 0x08;
    static constexpr int32_t kNever = -1;
    static constexpr int kScriptNames = 5;

    char m_name[kNameSize] = {};
    int16_t m_nX = 0;
    int16_t m_nY = 0;
    int16_t m_nDestX = 0;
    int16_t m_nDestY = 0;
    uint32_t m_dwFlags = 0;
    uint16_t m_nAreaCount = 0;
    uint8_t m_cResourceLetter = '*';
    uint16_t m_nFacing = 0;
    int32_t m_nRemovalTime = kNever;  // ticks
    uint16_t m_nMoveRestriction = 0;
    uint16_t m_nMoveRestrictionToObject = 0;
    uint32_t m_dwActiveHours = 0;  // bit h: active in hour h
    uint32_t m_nTalkCount = 0;
    CResourceName m_dialog;
    CResourceName m_scripts[kScriptNames];
    CResourceName m_sixthScript;
    CResourceName m_creature;
    uint32_t m_nDataOffset = 0;
    uint32_t m_nDataSize = 0;

    std::string_view GetName() const { return {m_name, ::strnlen(m_name, kNameSize)}; }
    void SetName(std::string_view name);
    // The creature data is embedded when the resource name is empty or begins with "*".
    bool IsEmbedded() const { return !m_creature.IsSet() || m_creature.Bytes()[0] == '*'; }

    static int32_t RemovalSecondsToTicks(int32_t seconds);
    static int32_t RemovalTicksToSeconds(int32_t ticks);
    static uint32_t StoredHoursToMask(uint32_t stored);
    static uint32_t MaskToStoredHours(uint32_t mask);

    bool Read(CByteReader& r);
    void Write(CByteWriter& w) const;
    friend bool operator==(const CAreaActorRecord&, const CAreaActorRecord&) = default;
};

// An entrance: name, point and facing; the other 66 bytes are kept and written back.
struct CAreaEntranceRecord {
    static constexpr size_t kSize = 104;
    static constexpr size_t kNameSize = 32;
    char m_name[kNameSize] = {};
    uint16_t m_nX = 0;
    uint16_t m_nY = 0;
    uint16_t m_nFacing = 0;
    std::array<uint8_t, 66> m_kept{};

    std::string_view GetName() const { return {m_name, ::strnlen(m_name, kNameSize)}; }
    void SetName(std::string_view name);
    bool Read(CByteReader& r);
    void Write(CByteWriter& w) const;
    friend bool operator==(const CAreaEntranceRecord&, const CAreaEntranceRecord&) = default;
};

// A projectile trap: its projectile, where its effect data lies, and the armed projectile's state,
// which the area projectile fills and takes.
struct CAreaTrapRecord {
    static constexpr size_t kSize = 28;
    CResourceName m_projectile;
    uint32_t m_nDataOffset = 0;
    uint16_t m_nDataSize = 0;
    // 1-based; 0 keeps the resource's own number.
    uint16_t m_nProjectileNumber = 0;
    // Ticks to the next check.
    uint16_t m_nDelay = 0;
    uint16_t m_nTriggersLeft = 0;
    uint16_t m_nX = 0;
    uint16_t m_nY = 0;
    uint16_t m_nHeight = 0;
    // The EA value of the include specifier.
    uint8_t m_nTargetSide = 0;
    // Party slot of the owner; 255 none.
    uint8_t m_nOwner = 0;

    bool Read(CByteReader& r);
    void Write(CByteWriter& w) const;
    friend bool operator==(const CAreaTrapRecord&, const CAreaTrapRecord&) = default;
};

// The songs and ambient loops (144 bytes). Unnamed ranges are carried through unchanged.
struct CAreaSongBlock {
    static constexpr size_t kSize = 144;
    static constexpr int kSongs = 10;
    static constexpr uint32_t kMaxVolume = 100;

    int32_t m_songs[kSongs] = {};  // by song type; -1 none, -2 the day or night song
    std::array<uint8_t, 8> m_kept1{};
    CResourceName m_dayAmbient;
    uint32_t m_nDayVolume = 0;
    std::array<uint8_t, 8> m_kept2{};
    CResourceName m_nightAmbient;
    uint32_t m_nNightVolume = 0;
    std::array<uint8_t, 64> m_kept3{};

    // What an area without a song block takes: zeros with every song -1.
    static CAreaSongBlock Absent();
    void ClampVolumes();
    bool Read(CByteReader& r);
    void Write(CByteWriter& w) const;
    friend bool operator==(const CAreaSongBlock&, const CAreaSongBlock&) = default;
};

using CAreaRestBlock = std::array<uint8_t, 228>;

// The explored bitmask: one bit per visibility-map cell in row order, the first of each eight in
// the lowest bit.
constexpr size_t ExploredMaskSize(size_t cells) { return (cells + 7) / 8; }
bool IsCellExplored(std::span<const uint8_t> mask, size_t cell);
void SetCellExplored(std::vector<uint8_t>& mask, size_t cell);

// An object record with the vertex runs it names, gathered out of the pool.
template <class R>
struct SAreaObjectWithRuns {
    R m_record;
    std::array<std::vector<CAreaVertex>, R::kVertexRuns.size()> m_runs;
    friend bool operator==(const SAreaObjectWithRuns&, const SAreaObjectWithRuns&) = default;
};
using SAreaDoor = SAreaObjectWithRuns<CDoorRecord>;
using SAreaRegion = SAreaObjectWithRuns<CRegionRecord>;
using SAreaTiledObject = SAreaObjectWithRuns<CTiledObjectRecord>;
struct SAreaContainer : SAreaObjectWithRuns<CContainerRecord> {
    std::vector<CStoredItemRecord> m_items;
    friend bool operator==(const SAreaContainer&, const SAreaContainer&) = default;
};
struct SAreaActor {
    CAreaActorRecord m_record;
    std::vector<uint8_t> m_creatureData;  // a complete creature file
    friend bool operator==(const SAreaActor&, const SAreaActor&) = default;
};
struct SAreaTrap {
    CAreaTrapRecord m_record;
    std::vector<uint8_t> m_effectData;
    friend bool operator==(const SAreaTrap&, const SAreaTrap&) = default;
};

// An area file's contents with every run and embedded block gathered to its record. The writer
// takes the same: the header's section fields and the records' offset and first-index fields are
// set from where the layout places things, not taken from here.
struct CAreaFile {
    CAreaFileHeader m_header;
    CAreaSongBlock m_songs = CAreaSongBlock::Absent();
    CAreaRestBlock m_restInterruptions{};
    std::vector<uint8_t> m_explored;
    std::vector<SAreaTrap> m_traps;
    std::vector<CStaticAnimationRecord> m_staticAnimations;
    std::vector<SAreaTiledObject> m_tiledObjects;
    std::vector<CAmbientSoundRecord> m_ambientSounds;
    std::vector<CSpawnPointRecord> m_spawnPoints;
    std::vector<SAreaActor> m_actors;
    std::vector<SAreaContainer> m_containers;
    std::vector<SAreaDoor> m_doors;
    std::vector<SAreaRegion> m_regions;
    std::vector<CVariableRecord> m_variables;
    std::vector<CAreaEntranceRecord> m_entrances;
    std::vector<CMapNoteRecord> m_mapNotes;
};

// Checks the whole image before anything is taken from it: signature and version, every section
// and block inside the data (64-bit sums), every actor's embedded creature data and trap's effect
// data inside it, every run inside its pool, and the runs of each pool together naming no more
// than the 65,535 entries the writer can store again. A section of count 0 is skipped whatever its offset;
// absent song and rest blocks give their defaults; ambient volumes are clamped to 100. On failure
// the log names the resource and the byte offset, and out is left empty.
bool ReadAreaFile(std::span<const uint8_t> data, std::string_view name, CAreaFile& out,
                  std::string* error = nullptr);

// The header alone, checked for its size and signature, of an area that need not be loaded; on
// failure the log names the resource and the byte offset, and out is left empty.
bool ReadAreaFileHeader(std::span<const uint8_t> data, std::string_view name, CAreaFileHeader& out);

// The image's exact size: 656 + the explored bitmask + every record and variable part. False
// (with the reason) when a count does not fit the field that stores it.
bool ComputeAreaFileSize(const CAreaFile& area, uint64_t& size, std::string* error = nullptr);

// Lays the image out: header, song block at 284, rest block at 428, explored bitmask at 656, trap
// data then traps, static animations, tiled objects, ambient sounds, spawn points, creature data
// then actors, vertices (container outlines, the doors' four runs each, region outlines, tiled
// objects' cells), doors, regions, items by container, containers, variables, entrances, map
// notes. Empty sections get offset 0. Every actor's creature resource name is written with its
// first character replaced by "*". False when ComputeAreaFileSize refuses.
bool WriteAreaFile(const CAreaFile& area, std::vector<uint8_t>& out, std::string* error = nullptr);
