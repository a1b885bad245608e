#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "resources/resource_name.h"

// The world map the party travels on between areas: the world-map resource in use, its maps with
// their areas, and the areas added to it since it was read. So far each map keeps its areas' names
// and flags; links and positions come with the world-map screen.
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

    struct SArea {
        CResourceName m_name;
        CResourceName m_secondName;
        uint32_t m_nFlags = 0;
    };
    struct SMap {
        std::vector<SArea> m_areas;
    };

    void AddArea(const CResourceName& area) { m_addedAreas.push_back(area); }

    // Replaces the whole world map by the world-map resource (type 1015) of that name. A missing
    // resource leaves the map empty under that name; a malformed one too, with a log line naming
    // the resource and the offset. False in both cases.
    bool Read(const CResourceName& name);
    // The same over the resource's bytes: every table is checked before anything is kept.
    bool ReadImage(std::span<const uint8_t> image, std::string_view name, std::string& error);
    void Clear();
    // The index of the area of that first or second name on the map; -1 when none.
    int FindAreaIndex(int map, const CResourceName& area) const;
    // On: flag bits 0 and 1 set; off: both cleared. False when the area is not on the map.
    bool SetAreaRevealed(int map, const CResourceName& area, bool on);

    CResourceName m_resName;
    std::vector<SMap> m_maps;
    std::vector<CResourceName> m_addedAreas;
};
