/*
 * Lays out a tile map in two passes: it first gathers the polygons and works out where each
 * section starts, then writes the sections in that same order. Walls and door polygons share one
 * table, and the doors, wall groups and vertex ranges all refer to positions in it or in the
 * vertex list. The offsets are computed ahead of the writing, so a change to the order or size of
 * a section has to be made in both passes.
 */
#include "writers/tile_map_writer.h"

#include <algorithm>

#include "core/types/byte_writer.h"

namespace {

// The minimum starts at the largest 16-bit value so that the first vertex replaces it. A polygon
// without vertices keeps the record's default bounds.
SWallPolygon Bounds(const SWallPolygonSource& p, uint32_t firstVertex) {
    SWallPolygon w;
    w.m_nFirstVertex = firstVertex;
    w.m_nVertexCount = uint32_t(p.m_points.size());
    w.m_nFlags = p.m_nFlags;
    w.m_nHeight = p.m_nHeight;
    if (!p.m_points.empty()) {
        w.m_nMinX = w.m_nMinY = 0xFFFF;
        for (const SWallPoint& v : p.m_points) {
            w.m_nMinX = std::min(w.m_nMinX, v.m_nX), w.m_nMaxX = std::max(w.m_nMaxX, v.m_nX);
            w.m_nMinY = std::min(w.m_nMinY, v.m_nY), w.m_nMaxY = std::max(w.m_nMaxY, v.m_nY);
        }
    }
    return w;
}

}  // namespace

std::vector<uint8_t> WriteTileMap(const STileMapSource& s) {
    using namespace TileMapLayout;
    // Every polygon in table order: the walls, then each door's first and second lists.
    std::vector<const SWallPolygonSource*> polygons;
    for (const SWallPolygonSource& p : s.m_walls) polygons.push_back(&p);
    for (const STileMapDoorSource& d : s.m_doors) {
        for (const SWallPolygonSource& p : d.m_open) polygons.push_back(&p);
        for (const SWallPolygonSource& p : d.m_closed) polygons.push_back(&p);
    }
    std::vector<SWallPolygon> records;
    std::vector<SWallPoint> vertices;
    for (const SWallPolygonSource* p : polygons) {
        // The vertex count before the insertion is this polygon's first vertex, an index into the
        // shared list and not a byte offset.
        records.push_back(Bounds(*p, uint32_t(vertices.size())));
        vertices.insert(vertices.end(), p->m_points.begin(), p->m_points.end());
    }
    // Wall groups over the base overlay's area.
    const int width = s.m_overlays.empty() ? 0 : s.m_overlays[0].m_nWidth * kTileEdge;
    const int height = s.m_overlays.empty() ? 0 : s.m_overlays[0].m_nHeight * kTileEdge;
    // Rounds up so that a partly covered block still gets a group: with 640 x 480 blocks, an area
    // of 1280 x 768 gives 2 columns and 2 rows. Without overlays there are no groups.
    const int columns = (width + kWallBlockWidth - 1) / kWallBlockWidth;
    const int rows = (height + kWallBlockHeight - 1) / kWallBlockHeight;
    std::vector<SWallGroup> groups;
    std::vector<uint16_t> indexes;
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column) {
            SWallGroup g;
            // Position in the index table, stored in 16 bits, so the polygon listings of all
            // groups together have to fit that range.
            g.m_nFirst = uint16_t(indexes.size());
            const int left = column * kWallBlockWidth, top = row * kWallBlockHeight;
            for (size_t i = 0; i < records.size(); ++i) {
                const SWallPolygon& p = records[i];
                // The block's left and top edges count as inside, its right and bottom edges do
                // not: a polygon starting at x 640 belongs to the second column only, while one
                // ending there is listed in both. A polygon without vertices is listed nowhere but
                // keeps its record, so the other indexes do not shift.
                if (p.m_nVertexCount && p.m_nMaxX >= left && p.m_nMinX < left + kWallBlockWidth && p.m_nMaxY >= top &&
                    p.m_nMinY < top + kWallBlockHeight)
                    indexes.push_back(uint16_t(i));
            }
            g.m_nCount = uint16_t(indexes.size() - g.m_nFirst);
            groups.push_back(g);
        }

    // Offsets, section by section.
    size_t pos = kHeaderSize;
    const size_t overlayTable = pos;
    pos += s.m_overlays.size() * STileMapOverlay::kSize;
    const size_t secondary = pos;
    pos += kSecondaryHeaderSize;
    const size_t doorTable = pos;
    pos += s.m_doors.size() * STileMapDoor::kSize;
    std::vector<STileMapOverlay> overlays;
    for (const STileMapOverlaySource& o : s.m_overlays) {
        STileMapOverlay r;
        r.m_nWidth = o.m_nWidth, r.m_nHeight = o.m_nHeight;
        r.m_tileSet = CResourceName(o.m_tileSet);
        r.m_nFlags1 = o.m_nFlags1, r.m_nFlags2 = o.m_nFlags2;
        // Each overlay's lookup directly follows its own entries, and both offsets count from the
        // start of the file.
        r.m_nTileEntryOffset = uint32_t(pos);
        pos += o.m_entries.size() * STileMapEntry::kSize;
        r.m_nLookupOffset = uint32_t(pos);
        pos += o.m_lookup.size() * 2;
        overlays.push_back(r);
    }
    const size_t doorCells = pos;
    std::vector<STileMapDoor> doors;
    // Door polygons come after the walls in the table, so the running index starts at the wall
    // count.
    size_t cells = 0, polygonIndex = s.m_walls.size();
    // The doors' records need the polygon table's position, so the cells of every door are summed
    // first, at 2 bytes each.
    const size_t polygonTable = doorCells + [&] {
        size_t n = 0;
        for (const STileMapDoorSource& d : s.m_doors) n += d.m_tileCells.size();
        return n * 2;
    }();
    for (const STileMapDoorSource& d : s.m_doors) {
        STileMapDoor r;
        r.m_name = CResourceName(d.m_name);
        r.m_nValue = d.m_nValue;
        r.m_nFirstCell = uint16_t(cells), r.m_nCellCount = uint16_t(d.m_tileCells.size());
        cells += d.m_tileCells.size();
        r.m_nFirstPolygonCount = uint16_t(d.m_open.size());
        // With 3 walls and a door of 2 open and 1 closed polygons, its lists start at records 3
        // and 5, and the next door's at 6. This holds because the gathering loop above takes the
        // open list before the closed one.
        r.m_nFirstPolygonOffset = uint32_t(polygonTable + polygonIndex * SWallPolygon::kSize);
        polygonIndex += d.m_open.size();
        r.m_nSecondPolygonCount = uint16_t(d.m_closed.size());
        r.m_nSecondPolygonOffset = uint32_t(polygonTable + polygonIndex * SWallPolygon::kSize);
        polygonIndex += d.m_closed.size();
        doors.push_back(r);
    }
    const size_t vertexTable = polygonTable + records.size() * SWallPolygon::kSize;
    // A vertex takes 4 bytes, two 16-bit coordinates.
    const size_t groupTable = vertexTable + vertices.size() * 4;
    const size_t indexTable = groupTable + groups.size() * SWallGroup::kSize;

    // The signature and the six fields after it have to fill kHeaderSize exactly, as the overlay
    // table is placed right behind them.
    CByteWriter w;
    w.Bytes("WED V1.3", 8);
    w.U32(uint32_t(overlays.size()));
    w.U32(uint32_t(doors.size()));
    w.U32(uint32_t(overlayTable));
    w.U32(uint32_t(secondary));
    w.U32(uint32_t(doorTable));
    w.U32(uint32_t(doorCells));
    for (const STileMapOverlay& o : overlays) o.Write(w);
    w.U32(uint32_t(records.size()));
    w.U32(uint32_t(polygonTable));
    w.U32(uint32_t(vertexTable));
    w.U32(uint32_t(groupTable));
    w.U32(uint32_t(indexTable));
    for (const STileMapDoor& d : doors) d.Write(w);
    // Entries and lookup alternate per overlay, matching the offsets given out above.
    for (const STileMapOverlaySource& o : s.m_overlays) {
        for (const STileMapEntry& e : o.m_entries) e.Write(w);
        for (uint16_t t : o.m_lookup) w.U16(t);
    }
    for (const STileMapDoorSource& d : s.m_doors)
        for (uint16_t c : d.m_tileCells) w.U16(c);
    for (const SWallPolygon& p : records) p.Write(w);
    for (const SWallPoint& v : vertices) w.U16(v.m_nX), w.U16(v.m_nY);
    for (const SWallGroup& g : groups) g.Write(w);
    for (uint16_t i : indexes) w.U16(i);
    return w.Take();
}
