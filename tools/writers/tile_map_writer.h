#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "resources/image/tile_map_layout.h"

// Tile maps for fixtures and the sample installation, laid out through the engine's own records.

struct SWallPoint {
    uint16_t m_nX = 0;
    uint16_t m_nY = 0;
};

// A wall polygon: its flags (SWallPolygon::kLine for a wall given by a line) and its vertices;
// the bounds are taken from the vertices.
struct SWallPolygonSource {
    uint8_t m_nFlags = 0;
    uint8_t m_nHeight = 0;
    std::vector<SWallPoint> m_points;
};

struct STileMapOverlaySource {
    uint16_t m_nWidth = 0;
    uint16_t m_nHeight = 0;
    std::string m_tileSet;
    uint16_t m_nFlags1 = 0;
    uint16_t m_nFlags2 = 0;
    // Width x height entries, row by row; their first-lookup fields index m_lookup.
    std::vector<STileMapEntry> m_entries;
    std::vector<uint16_t> m_lookup;
};

struct STileMapDoorSource {
    std::string m_name;
    uint16_t m_nValue = 0;
    std::vector<uint16_t> m_tileCells;  // cell indexes of the base overlay
    std::vector<SWallPolygonSource> m_open;
    std::vector<SWallPolygonSource> m_closed;
};

struct STileMapSource {
    std::vector<STileMapOverlaySource> m_overlays;  // the base first
    std::vector<STileMapDoorSource> m_doors;
    std::vector<SWallPolygonSource> m_walls;
};

// Header, overlays, secondary header, doors, each overlay's entries and lookup, the door tile
// cells, the wall polygons (walls, then each door's two lists), their vertices, the wall groups
// (one per 640 x 480 block of the base overlay, row by row, each listing every polygon whose
// bounds meet the block) and the polygon index table.
std::vector<uint8_t> WriteTileMap(const STileMapSource& source);
