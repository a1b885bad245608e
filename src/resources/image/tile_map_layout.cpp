/*
 * Converts the tile map's records between structs and bytes, one field at a time. Each Write puts
 * out its fields in the order the matching Read takes them, so the two must change together. The
 * Reads chain their calls with &&, so the first failure ends the record and leaves the later
 * fields as they were. Counts, indexes and offsets pass through as stored, and the caller has to
 * bound them before following them.
 */
#include "resources/image/tile_map_layout.h"

#include "core/types/byte_reader.h"
#include "core/types/byte_writer.h"

bool STileMapOverlay::Read(CByteReader& r) {
    return r.U16(m_nWidth) && r.U16(m_nHeight) && ReadResourceName(r, m_tileSet) && r.U16(m_nFlags1) &&
           r.U16(m_nFlags2) && r.U32(m_nTileEntryOffset) && r.U32(m_nLookupOffset);
}

void STileMapOverlay::Write(CByteWriter& w) const {
    w.U16(m_nWidth), w.U16(m_nHeight);
    WriteResourceName(w, m_tileSet);
    w.U16(m_nFlags1), w.U16(m_nFlags2);
    w.U32(m_nTileEntryOffset), w.U32(m_nLookupOffset);
}

bool STileMapEntry::Read(CByteReader& r) {
    return r.U16(m_nFirstLookup) && r.U16(m_nLookupCount) && r.I16(m_nAlternate) && r.U8(m_nOverlayMask) &&
           r.U8(m_nAnimationSpeed) && r.U16(m_nState);
}

void STileMapEntry::Write(CByteWriter& w) const {
    w.U16(m_nFirstLookup), w.U16(m_nLookupCount), w.I16(m_nAlternate);
    w.U8(m_nOverlayMask), w.U8(m_nAnimationSpeed), w.U16(m_nState);
}

bool STileMapDoor::Read(CByteReader& r) {
    // The stored 26 bytes have no padding, while the struct's 32-bit offsets make its size in
    // memory a multiple of four, so it cannot be copied whole.
    return ReadResourceName(r, m_name) && r.U16(m_nValue) && r.U16(m_nFirstCell) && r.U16(m_nCellCount) &&
           r.U16(m_nFirstPolygonCount) && r.U16(m_nSecondPolygonCount) && r.U32(m_nFirstPolygonOffset) &&
           r.U32(m_nSecondPolygonOffset);
}

void STileMapDoor::Write(CByteWriter& w) const {
    WriteResourceName(w, m_name);
    w.U16(m_nValue), w.U16(m_nFirstCell), w.U16(m_nCellCount);
    w.U16(m_nFirstPolygonCount), w.U16(m_nSecondPolygonCount);
    w.U32(m_nFirstPolygonOffset), w.U32(m_nSecondPolygonOffset);
}

bool SWallGroup::Read(CByteReader& r) { return r.U16(m_nFirst) && r.U16(m_nCount); }

void SWallGroup::Write(CByteWriter& w) const { w.U16(m_nFirst), w.U16(m_nCount); }

bool SWallPolygon::Read(CByteReader& r) {
    // The bounds are stored as both x values, then both y values, not as two corners.
    return r.U32(m_nFirstVertex) && r.U32(m_nVertexCount) && r.U8(m_nFlags) && r.U8(m_nHeight) && r.U16(m_nMinX) &&
           r.U16(m_nMaxX) && r.U16(m_nMinY) && r.U16(m_nMaxY);
}

void SWallPolygon::Write(CByteWriter& w) const {
    w.U32(m_nFirstVertex), w.U32(m_nVertexCount);
    w.U8(m_nFlags), w.U8(m_nHeight);
    w.U16(m_nMinX), w.U16(m_nMaxX), w.U16(m_nMinY), w.U16(m_nMaxY);
}
