#include "writers/world_map_writer.h"

#include "core/types/byte_writer.h"
#include "game/travel_map.h"

std::vector<uint8_t> WriteWorldMap(const std::vector<SWorldMapSketch>& maps) {
    CByteWriter w;
    w.Bytes("WMAPV1.0", 8);
    w.U32(uint32_t(maps.size()));
    w.U32(uint32_t(CTravelMap::kHeaderSize));
    size_t areaOffset = CTravelMap::kHeaderSize + maps.size() * CTravelMap::kMapEntrySize;
    for (const SWorldMapSketch& map : maps) {
        w.Zeros(8);
        w.U32(640);
        w.U32(480);
        w.Zeros(16);
        w.U32(uint32_t(map.m_areas.size()));
        w.U32(uint32_t(areaOffset));
        w.U32(uint32_t(areaOffset + map.m_areas.size() * CTravelMap::kAreaEntrySize));
        w.U32(0);
        w.Zeros(136);
        areaOffset += map.m_areas.size() * CTravelMap::kAreaEntrySize;
    }
    for (const SWorldMapSketch& map : maps)
        for (const SWorldMapAreaSketch& area : map.m_areas) {
            w.Text(area.m_name, 8);
            w.Text(area.m_secondName, 8);
            w.Text(area.m_name, 32);
            w.U32(area.m_nFlags);
            w.Zeros(CTravelMap::kAreaEntrySize - 52);
        }
    return w.Take();
}
