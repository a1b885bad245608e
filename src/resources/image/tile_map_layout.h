#pragma once

#include <cstddef>
#include <cstdint>

#include "resources/names/resource_name.h"

class CByteReader;
class CByteWriter;

// The tile map ("WED " "V1.3", resource type 1001), shared by its reader and its writer. The
// header names the overlays, the door groups and their tile-cell table, and a secondary header
// whose tables hold the walls: the wall polygons, their vertices, one wall group per 640 x 480
// block of the area (row by row) and the polygon index table the groups point into.
namespace TileMapLayout {
inline constexpr size_t kHeaderSize = 32;
inline constexpr size_t kOverlayCountField = 8;
inline constexpr size_t kDoorCountField = 12;
inline constexpr size_t kOverlayTableField = 16;
inline constexpr size_t kSecondaryHeaderField = 20;
inline constexpr size_t kDoorTableField = 24;
inline constexpr size_t kDoorTileCellsField = 28;

// The secondary header. Byte 0 is the wall-polygon count; the other four are table offsets.
inline constexpr size_t kSecondaryHeaderSize = 20;
inline constexpr size_t kPolygonCountField = 0;
inline constexpr size_t kPolygonTableField = 4;
inline constexpr size_t kVertexTableField = 8;
inline constexpr size_t kWallGroupTableField = 12;
inline constexpr size_t kPolygonIndexTableField = 16;

inline constexpr int kWallBlockWidth = 640;
inline constexpr int kWallBlockHeight = 480;
inline constexpr int kTileEdge = 64;
}  // namespace TileMapLayout

// One layer: the base (overlay 0) or an animated overlay.
struct STileMapOverlay {
    static constexpr size_t kSize = 24;
    static constexpr uint16_t kHidden = 0x0001;  // bit 0 of the second flag field
    uint16_t m_nWidth = 0;                       // tiles
    uint16_t m_nHeight = 0;
    CResourceName m_tileSet;
    uint16_t m_nFlags1 = 0;
    uint16_t m_nFlags2 = 0;
    uint32_t m_nTileEntryOffset = 0;
    uint32_t m_nLookupOffset = 0;  // u16 tile indexes

    bool Read(CByteReader& r);
    void Write(CByteWriter& w) const;
};

// One cell of an overlay.
struct STileMapEntry {
    static constexpr size_t kSize = 10;
    uint16_t m_nFirstLookup = 0;
    uint16_t m_nLookupCount = 1;  // more than one: animated
    int16_t m_nAlternate = -1;    // the closed state's tile, -1 none
    uint8_t m_nOverlayMask = 0;   // bit 0 no base tile; bits 1-4 overlays 1-4 show through
    uint8_t m_nAnimationSpeed = 0;
    uint16_t m_nState = 0;

    bool Read(CByteReader& r);
    void Write(CByteWriter& w) const;
};

// A door group: the tile cells it switches and the wall polygons of its two states.
struct STileMapDoor {
    static constexpr size_t kSize = 26;
    CResourceName m_name;
    uint16_t m_nValue = 0;
    uint16_t m_nFirstCell = 0;
    uint16_t m_nCellCount = 0;
    uint16_t m_nFirstPolygonCount = 0;
    uint16_t m_nSecondPolygonCount = 0;
    uint32_t m_nFirstPolygonOffset = 0;  // byte offsets of 18-byte wall polygons
    uint32_t m_nSecondPolygonOffset = 0;

    bool Read(CByteReader& r);
    void Write(CByteWriter& w) const;
};

struct SWallGroup {
    static constexpr size_t kSize = 4;
    uint16_t m_nFirst = 0;  // into the polygon index table
    uint16_t m_nCount = 0;

    bool Read(CByteReader& r);
    void Write(CByteWriter& w) const;
};

struct SWallPolygon {
    static constexpr size_t kSize = 18;
    static constexpr uint8_t kLine = 0x01;      // a wall given by its first two vertices
    static constexpr uint8_t kDisabled = 0x02;  // switched off by a door or tiled object
    uint32_t m_nFirstVertex = 0;
    uint32_t m_nVertexCount = 0;
    uint8_t m_nFlags = 0;
    uint8_t m_nHeight = 0;
    uint16_t m_nMinX = 0;
    uint16_t m_nMaxX = 0;
    uint16_t m_nMinY = 0;
    uint16_t m_nMaxY = 0;

    bool Read(CByteReader& r);
    void Write(CByteWriter& w) const;
};
