// The tile-map resource over any bytes: when it parses, every checked read (overlays, tile entries,
// lookups, wall groups, the polygon index table, the polygons and their vertices) answers from
// inside the data or refuses, for every index the tables could name.
#include <cstdlib>
#include <cstring>

#include "resources/catalog/resource_catalog.h"
#include "resources/objects/resource_types.h"
#include "resources/image/tile_map_layout.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CResourceTileMap map;
    void* copy = std::malloc(size ? size : 1);
    std::memcpy(copy, data, size);
    dimmSetResourceData(&map, copy, int(size), false, false);
    if (map.Demand() == nullptr) return 0;
    volatile uint32_t sink = 0;
    for (int o = -1; o <= map.GetOverlayCount(); ++o) {
        STileMapOverlay overlay;
        if (!map.GetOverlayRecord(o, overlay)) continue;
        const int cells = int(overlay.m_nWidth) * overlay.m_nHeight;
        for (int i = -1; i <= cells && i < 4096; ++i) {
            STileMapEntry entry;
            if (!map.GetTileEntryRecord(o, i, entry)) continue;
            for (uint32_t k = 0; k < entry.m_nLookupCount && k < 64; ++k) {
                uint16_t tile = 0;
                if (map.GetLookup(o, uint32_t(entry.m_nFirstLookup) + k, tile)) sink = sink + tile;
            }
        }
    }
    const uint32_t blocks = uint32_t(map.GetWallBlockColumns()) * uint32_t(map.GetWallBlockRows());
    for (uint32_t b = 0; b <= blocks && b < 4096; ++b) {
        SWallGroup group;
        if (!map.GetWallGroup(b, group)) continue;
        for (uint32_t k = 0; k < group.m_nCount && k < 256; ++k) {
            uint16_t index = 0;
            if (!map.GetPolygonIndex(uint32_t(group.m_nFirst) + k, index)) continue;
            SWallPolygon polygon;
            if (!map.GetWallPolygon(index, polygon)) continue;
            // A polygon that is handed out has its whole vertex run inside the table.
            for (uint32_t v = 0; v < polygon.m_nVertexCount; ++v) {
                uint16_t x = 0, y = 0;
                if (!map.GetWallVertex(polygon.m_nFirstVertex + v, x, y)) std::abort();
                sink = sink + x + y;
            }
        }
    }
    (void)sink;
    return 0;
}
