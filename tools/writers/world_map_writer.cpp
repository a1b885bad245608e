/*
 * Serialises world-map sketches into one image: header, map entries, all areas, then all links.
 * The offsets in the map entries are computed from counts before the areas and links are written,
 * so the entry sizes in CTravelMap must match the bytes written here, and the passes must visit
 * maps in the same order.
 */
#include "writers/world_map_writer.h"

#include "core/types/byte_writer.h"
#include "game/world_map/travel_map.h"

namespace {

// An area's links are stored group A, D, C, B, as the engine stores the areas it adds.
constexpr int kStoredOrder[] = {CTravelMap::kGroupA, CTravelMap::kGroupD, CTravelMap::kGroupC, CTravelMap::kGroupB};

// A carried range: zeros, or the map's pattern counting up from where the range starts.
void Carried(CByteWriter& w, const SWorldMapSketch& map, size_t count) {
    // The value depends on the position in the whole image, kept to 8 bits: pattern 1 gives 17 at
    // offset 16 and wraps to 0 at 255.
    for (size_t i = 0; i < count; ++i) w.U8(map.m_nPattern == 0 ? 0 : uint8_t(map.m_nPattern + w.Size()));
}

size_t LinkCount(const SWorldMapSketch& map) {
    size_t links = 0;
    for (const SWorldMapAreaSketch& area : map.m_areas)
        for (const std::vector<SWorldMapLinkSketch>& group : area.m_groups) links += group.size();
    return links;
}

}  // namespace

std::vector<uint8_t> WriteWorldMap(const std::vector<SWorldMapSketch>& maps) {
    CByteWriter w;
    w.Bytes("WMAPV1.0", 8);
    w.U32(uint32_t(maps.size()));
    w.U32(uint32_t(CTravelMap::kHeaderSize));
    size_t areaOffset = CTravelMap::kHeaderSize + maps.size() * CTravelMap::kMapEntrySize;
    // Links begin only after the areas of all maps, so those are added up first.
    size_t linkOffset = areaOffset;
    for (const SWorldMapSketch& map : maps) linkOffset += map.m_areas.size() * CTravelMap::kAreaEntrySize;
    for (const SWorldMapSketch& map : maps) {
        if (map.m_background.empty()) Carried(w, map, 8);
        else w.Text(map.m_background, 8);
        w.U32(map.m_nWidth);
        w.U32(map.m_nHeight);
        if (map.m_icons.empty()) Carried(w, map, 8);
        else w.Text(map.m_icons, 8);
        if (map.m_nMapFlags == 0) Carried(w, map, 8);
        else {
            w.U32(map.m_nMapFlags);
            // Fills the rest of the eight bytes, so the entry has the same size with or without
            // flags.
            Carried(w, map, 4);
        }
        w.U32(uint32_t(map.m_areas.size()));
        w.U32(uint32_t(areaOffset));
        w.U32(uint32_t(linkOffset));
        w.U32(uint32_t(LinkCount(map)));
        Carried(w, map, 136);
        areaOffset += map.m_areas.size() * CTravelMap::kAreaEntrySize;
        linkOffset += LinkCount(map) * CTravelMap::kLinkEntrySize;
    }
    // Every map's areas, then every map's links: the layout the engine writes.
    for (const SWorldMapSketch& map : maps) {
        // Link indices restart at 0 for each map and run on across its areas.
        uint32_t start = 0;
        for (const SWorldMapAreaSketch& area : map.m_areas) {
            w.Text(area.m_name, 8);
            w.Text(area.m_secondName, 8);
            w.Text(area.m_name, 32);
            w.U32(area.m_nFlags);
            w.U32(area.m_nScreenValue);
            w.U32(uint32_t(area.m_nX));
            w.U32(uint32_t(area.m_nY));
            w.U32(area.m_nNameRef);
            w.U32(area.m_nTooltipRef);
            Carried(w, map, 8);
            // Starts are assigned in stored order but written by group index. With 2, 1, 3 and 4
            // links in A, B, C and D, they are A 0, D 2, C 6 and B 9.
            uint32_t starts[4] = {};
            for (const int group : kStoredOrder) {
                starts[group] = start;
                start += uint32_t(area.m_groups[size_t(group)].size());
            }
            for (int group = 0; group < 4; ++group) {
                w.U32(starts[group]);
                w.U32(uint32_t(area.m_groups[size_t(group)].size()));
            }
            Carried(w, map, 128);
        }
    }
    // Must nest exactly as the loops that assigned the starts, or the indices would point at other
    // links.
    for (const SWorldMapSketch& map : maps) {
        for (const SWorldMapAreaSketch& area : map.m_areas)
            for (const int group : kStoredOrder)
                for (const SWorldMapLinkSketch& link : area.m_groups[size_t(group)]) {
                    w.U32(link.m_nDestination);
                    w.Text(link.m_entrance, 32);
                    w.U32(link.m_nTravelTime);
                    w.U32(link.m_nSecond);
                    for (const std::string& encounter : link.m_encounters) w.Text(encounter, 8);
                    w.U32(link.m_nProbability);
                    Carried(w, map, 128);
                }
    }
    return w.Take();
}
