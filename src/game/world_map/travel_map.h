#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "resources/names/resource_name.h"

// One fixed-size record of the world-map resource, kept byte for byte: the fields the engine
// reads and changes go through the accessors, the rest is written back as it was read.
template <size_t N>
struct CTravelMapRecord {
    std::array<uint8_t, N> m_bytes{};

    uint32_t U32(size_t offset) const {
        return uint32_t(m_bytes[offset]) | uint32_t(m_bytes[offset + 1]) << 8 | uint32_t(m_bytes[offset + 2]) << 16 |
               uint32_t(m_bytes[offset + 3]) << 24;
    }
    void SetU32(size_t offset, uint32_t value) {
        for (size_t i = 0; i < 4; ++i) m_bytes[offset + i] = uint8_t(value >> (8 * i));
    }
    // A name field of that size: up to its first zero byte.
    std::string_view Text(size_t offset, size_t size) const {
        const char* text = reinterpret_cast<const char*>(m_bytes.data() + offset);
        size_t length = 0;
        while (length < size && text[length] != 0) ++length;
        return std::string_view(text, length);
    }
    // Cut at the field size, the rest zeros.
    void SetText(size_t offset, size_t size, std::string_view text) {
        for (size_t i = 0; i < size; ++i) m_bytes[offset + i] = i < text.size() ? uint8_t(text[i]) : 0;
    }
    CResourceName Name(size_t offset) const { return CResourceName(Text(offset, 8)); }
};

// The world map the party travels on between areas: the world-map resource in use and its maps,
// each with its entry, its areas and the links between them.
class CTravelMap {
public:
    // Area flags.
    static constexpr uint32_t kAreaVisible = 0x1;
    static constexpr uint32_t kAreaRevealable = 0x2;
    static constexpr uint32_t kAreaTravel = 0x4;
    static constexpr uint32_t kAreaEntered = 0x8;
    // Record sizes of the resource.
    static constexpr size_t kHeaderSize = 16;
    static constexpr size_t kMapEntrySize = 184;
    static constexpr size_t kAreaEntrySize = 240;
    static constexpr size_t kLinkEntrySize = 216;
    // Link groups, numbered by the place of their (start, count) pair in the area entry.
    enum EGroup : int { kGroupA = 0, kGroupB = 1, kGroupC = 2, kGroupD = 3 };
    static constexpr int kGroupCount = 4;

    struct SMapEntry : CTravelMapRecord<kMapEntrySize> {
        uint32_t Width() const { return U32(8); }
        uint32_t Height() const { return U32(12); }
        // Kept in ranges the map itself only carries: the background mosaic, the area icons'
        // cell image and the map's own flags (bit 0 icon colours without the palette distances,
        // bit 1 no icon palette).
        CResourceName BackgroundName() const { return Name(0); }
        CResourceName IconsName() const { return Name(16); }
        uint32_t MapFlags() const { return U32(24); }
    };
    struct SArea : CTravelMapRecord<kAreaEntrySize> {
        CResourceName GetName() const { return Name(0); }
        CResourceName GetSecondName() const { return Name(8); }
        uint32_t Flags() const { return U32(48); }
        void SetFlags(uint32_t flags) { SetU32(48, flags); }
        uint32_t IconSequence() const { return U32(52); }
        uint32_t CaptionRef() const { return U32(64); }
        int32_t X() const { return int32_t(U32(56)); }
        int32_t Y() const { return int32_t(U32(60)); }
        uint32_t GroupStart(int group) const { return U32(80 + 8 * size_t(group)); }
        uint32_t GroupCount(int group) const { return U32(84 + 8 * size_t(group)); }
        void SetGroup(int group, uint32_t start, uint32_t count) {
            SetU32(80 + 8 * size_t(group), start);
            SetU32(84 + 8 * size_t(group), count);
        }
    };
    struct SLink : CTravelMapRecord<kLinkEntrySize> {
        static constexpr size_t kEncounterOffset = 44;
        uint32_t Destination() const { return U32(0); }
        void SetDestination(uint32_t area) { SetU32(0, area); }
        std::string_view EntryName() const { return Text(4, 32); }
        uint32_t TravelTime() const { return U32(36); }
        // Bit 0 north, 1 east, 2 south, 3 west.
        uint32_t EntrySides() const { return U32(40); }
        CResourceName Encounter(int i) const { return Name(kEncounterOffset + 8 * size_t(i)); }
        uint32_t Probability() const { return U32(84); }
        void SetProbability(uint32_t value) { SetU32(84, value); }
    };
    struct SMap {
        SMapEntry m_entry;
        std::vector<SArea> m_areas;
        std::vector<SLink> m_links;
    };

    // Replaces the whole world map by the world-map resource (type 1015) of that name. A missing
    // resource leaves the map empty under that name; a malformed one too, with a log line naming
    // the resource and the offset. False in both cases.
    bool Read(const CResourceName& name);
    // The same over the resource's bytes: every table, group range and link destination is
    // checked before anything is kept.
    bool ReadImage(std::span<const uint8_t> image, std::string_view name, std::string& error);
    // The resource image of the whole world map, each map's entry pointing at its own blocks.
    std::vector<uint8_t> WriteImage() const;
    // Stores WriteImage as the world-map resource under m_resName (kept with the save).
    bool Write() const;
    void Clear();

    int GetMapCount() const { return int(m_maps.size()); }
    int GetAreaCount(int map) const;
    const SMapEntry* GetMapEntry(int map) const;
    SArea* GetAreaEntry(int map, int area);
    const SArea* GetAreaEntry(int map, int area) const;
    SLink* GetLinkEntry(int map, int link);
    const SLink* GetLinkEntry(int map, int link) const;

    // Outside engine mode 3 the first area of that first or second name; in mode 3 the index the
    // "WMAPLAY" table gives the name (or its first four characters and "*").
    bool FindArea(int map, const CResourceName& area, int& index) const;
    // The index of the area of that first name on the map; -1 when none.
    int FindAreaIndex(int map, const CResourceName& area) const;
    // The entry's position, scaled in engine mode 3 to the world-map screen's background.
    void GetAreaPosition(const SArea& area, int32_t& x, int32_t& y) const;
    // On: flag bits 0 and 1 set; off: both cleared. False when the area is not on the map.
    bool SetAreaRevealed(int map, const CResourceName& area, bool on);
    // Visible, travelled to and entered. False when the area is not on the map.
    bool MarkAreaEntered(int map, const CResourceName& area);
    // Every area a link of that group leads to that may be revealed and is not entered becomes
    // visible and may be travelled to.
    void RevealLinkedAreas(int map, const CResourceName& area, EGroup group);
    // The area's link indexes, groups A, C, B and D in turn.
    std::vector<int> GetAreaLinkList(int map, int area) const;
    int FindAreaOfLink(int map, int link) const;
    // The first link of the from-area's list that leads to the to-area; -1 when none.
    int FindLinkTo(int map, int from, int to) const;
    // The links of the shortest journey by travel time; empty from an area to itself, none when
    // the destination cannot be reached.
    std::optional<std::vector<int>> FindRoute(int map, int from, int to) const;
    // Map 0: the links from one area to the other that have a first encounter area.
    void SetEncounterProbability(const CResourceName& from, const CResourceName& to, uint32_t value);
    // Adds the area with its links (group counts in the entry, links in the order A, D, C, B) and
    // the extra links of existing areas to it (group digit in their fifth encounter name). False
    // when an area stands at its position already; extra links that name no group or no existing
    // area are left out.
    bool AddArea(int map, const SArea& entry, std::span<const SLink> links, std::span<const SLink> extraLinks,
                 int extraCount);

    CResourceName m_resName;
    std::vector<SMap> m_maps;
};
