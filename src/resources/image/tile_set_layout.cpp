/*
 * Finds tiles by index in bytes it does not own: m_tiles is a view of the caller's data, which
 * must outlive it. ReadLoose checks a loose file's header and passes the tiles to SetTiles, which
 * also takes headerless tiles directly. The getters bound an index by the bytes in the view, not
 * by m_nCount.
 */
#include "resources/image/tile_set_layout.h"

#include <algorithm>
#include <cstring>

#include "core/types/byte_reader.h"
#include "core/types/byte_writer.h"

bool CTileSetLayout::SHeader::Read(CByteReader& r) {
    return r.U32(m_nCount) && r.U32(m_nTileSize) && r.U32(m_nHeaderSize) && r.U32(m_nTileEdge);
}

void CTileSetLayout::SHeader::Write(CByteWriter& w) const {
    w.Bytes("TIS V1  ", 8);
    w.U32(m_nCount);
    w.U32(m_nTileSize);
    w.U32(m_nHeaderSize);
    w.U32(m_nTileEdge);
}

bool CTileSetLayout::ReadLoose(std::span<const uint8_t> data, std::string_view name, std::string& error) {
    *this = CTileSetLayout();
    CByteReader r(data, name);
    char signature[8] = {};
    SHeader h;
    if (r.Bytes(signature, 8) && h.Read(r)) {
        if (std::memcmp(signature, "TIS V1  ", 8) != 0) {
            r.Seek(0);
            r.Fail("not a tile set");
        } else if (h.m_nTileSize == 0 || h.m_nTileSize > uint32_t(INT32_MAX) || h.m_nCount > uint32_t(INT32_MAX)) {
            r.Seek(8);
            r.Fail("tile size " + std::to_string(h.m_nTileSize) + " or count " + std::to_string(h.m_nCount) +
                   " is not used");
        } else {
            r.CheckTable(kHeaderSize, h.m_nCount, h.m_nTileSize, "tiles");
        }
    }
    // Catches both a header cut short, which skips the checks above, and a failure those checks
    // raised.
    if (r.Failed()) {
        error = r.Error();
        return false;
    }
    // Both factors are at most INT32_MAX, so the 64-bit product cannot overflow.
    SetTiles(data.subspan(kHeaderSize, size_t(uint64_t(h.m_nCount) * h.m_nTileSize)), h.m_nCount, h.m_nTileSize);
    return true;
}

void CTileSetLayout::SetTiles(std::span<const uint8_t> tiles, uint32_t count, uint32_t tileSize) {
    m_nCount = count;
    m_nTileSize = tileSize;
    // Never more than the bytes that are there.
    m_tiles = tiles.subspan(0, std::min<uint64_t>(tiles.size(), uint64_t(count) * tileSize));
}

const uint8_t* CTileSetLayout::GetTileData(int index) const {
    if (index < 0 || m_nTileSize < kPaletteTileSize) return nullptr;
    const uint64_t at = uint64_t(index) * m_nTileSize;
    // The whole tile must fit: with 5,120-byte tiles, index 3 starts at 15,360 and needs 20,480
    // bytes in the view.
    if (at + kPaletteTileSize > m_tiles.size()) return nullptr;
    return m_tiles.data() + at;
}

bool CTileSetLayout::GetPageEntry(int index, int32_t& page, int32_t& x, int32_t& y) const {
    if (index < 0) return false;
    // The step is 12 bytes whatever m_nTileSize says, so index 2 reads bytes 24 to 35.
    const uint64_t at = uint64_t(index) * kPageEntrySize;
    if (at + kPageEntrySize > m_tiles.size()) return false;
    CByteReader r(m_tiles.subspan(size_t(at), kPageEntrySize));
    return r.I32(page) && r.I32(x) && r.I32(y);
}
