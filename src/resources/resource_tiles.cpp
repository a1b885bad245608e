/*
 * Reads tile sets with and without a header and hands out tiles by index. Parse takes archive
 * bytes as they are, but for a loose file it moves m_pData past the header and keeps the allocated
 * address in m_pOriginalData, which ReleaseParsed and the destructor put back. For a loose file
 * m_nSize changes meaning in Parse, from the size of the file to the size of one tile. That tile
 * size then separates palette tiles from page references, and m_nTileBytes bounds the lookups.
 */
#include "resources/resource_tiles.h"

#include <SDL_log.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "core/byte_reader.h"
#include "core/byte_writer.h"
#include "resources/resource_catalog.h"
#include "resources/resource_texture_page.h"

bool CResourceTiles::SHeader::Read(CByteReader& r) {
    return r.U32(m_nCount) && r.U32(m_nTileSize) && r.U32(m_nHeaderSize) && r.U32(m_nTileEdge);
}

void CResourceTiles::SHeader::Write(CByteWriter& w) const {
    w.Bytes("TIS V1  ", 8);
    w.U32(m_nCount);
    w.U32(m_nTileSize);
    w.U32(m_nHeaderSize);
    w.U32(m_nTileEdge);
}

CResourceTiles::~CResourceTiles() {
    // A local value frees its bytes through the base: from where they were allocated.
    if (m_pOriginalData) m_pData = m_pOriginalData;
}

bool CResourceTiles::Parse(const uint8_t* data) {
    if (!data) return false;
    if (!m_bOwned) {
        // An archive's tile set: the catalog mapped count x size bytes.
        m_nTileBytes = uint64_t(m_nCount > 0 ? m_nCount : 0) * uint64_t(m_nSize > 0 ? m_nSize : 0);
        return true;
    }
    const std::string label = std::string(m_pszName ? m_pszName : "") + "." + dimmTypeToExtension(m_nType);
    CByteReader r({data, size_t(m_nSize > 0 ? m_nSize : 0)}, label);
    char signature[8] = {};
    SHeader h;
    if (!r.Bytes(signature, 8) || !h.Read(r)) {
        SDL_Log("%s", r.Error().c_str());
        return false;
    }
    if (std::memcmp(signature, "TIS V1  ", 8) != 0) {
        r.Seek(0);
        r.Fail("not a tile set");
        SDL_Log("%s", r.Error().c_str());
        return false;
    }
    if (h.m_nTileSize == 0 || h.m_nTileSize > uint32_t(INT32_MAX) || h.m_nCount > uint32_t(INT32_MAX) ||
        !r.CheckTable(kHeaderSize, h.m_nCount, h.m_nTileSize, "tiles")) {
        // A table that CheckTable refuses already has its error; the range tests before it leave
        // the reader unfailed and need a message here. Byte 12 is the tile size field, after the
        // signature and the count.
        if (!r.Failed()) {
            r.Seek(12);
            r.Fail("tile size " + std::to_string(h.m_nTileSize) + " is not used");
        }
        SDL_Log("%s", r.Error().c_str());
        return false;
    }
    // The allocated address is saved before the pointer moves, since freeing needs it. A file of
    // 10,264 bytes with two palette tiles ends with m_nSize 5120, m_nCount 2 and m_nTileBytes
    // 10240.
    m_pOriginalData = m_pData;
    m_pData += kHeaderSize;
    m_nSize = int(h.m_nTileSize);
    m_nCount = int(h.m_nCount);
    m_nTileBytes = uint64_t(h.m_nCount) * h.m_nTileSize;
    return true;
}

void CResourceTiles::ReleaseParsed() {
    if (m_pOriginalData) m_pData = m_pOriginalData;
    // Once this is null, a second release or the destructor leaves m_pData where it is.
    m_pOriginalData = nullptr;
    m_nTileBytes = 0;
}

const uint8_t* CResourceTiles::GetTileData(int index) const {
    if (!m_bParsed || index < 0 || m_nSize < kPaletteTileSize) return nullptr;
    const uint64_t at = uint64_t(index) * uint64_t(m_nSize);
    // With 10,240 tile bytes, index 1 ends exactly at the limit and passes, while index 2 is
    // refused.
    if (at + kPaletteTileSize > m_nTileBytes) return nullptr;
    return m_pData + at;
}

bool CResourceTiles::GetPageEntry(int index, int32_t& page, int32_t& x, int32_t& y) const {
    if (!m_bParsed || index < 0) return false;
    const uint64_t at = uint64_t(index) * kPageEntrySize;
    if (at + kPageEntrySize > m_nTileBytes) return false;
    CByteReader r({m_pData + at, size_t(kPageEntrySize)});
    return r.I32(page) && r.I32(x) && r.I32(y);
}

void CResourceTiles::GetTilePage(CTileRef& out, int index) {
    out.m_pTiles = this;
    out.m_nTile = index;
    out.m_pPage = nullptr;
    // Demand comes before the size test because Parse may set m_nSize. Each early return leaves
    // the set and index filled in and the page null.
    if (!Demand() || m_nSize >= kPaletteTileSize) return;
    int32_t page = -1, x = 0, y = 0;
    if (!GetPageEntry(index, page, x, y) || page < 0) return;
    const std::string_view name = m_pszName ? std::string_view(m_pszName) : std::string_view();
    // The name is the set's first character, up to six characters from its third on, and the page
    // number: set "AR2600N" with page 3 gives "A2600N03".
    char pageName[24];
    std::snprintf(pageName, sizeof pageName, "%c%.6s%02d", name.empty() ? ' ' : name[0],
                  name.size() > 2 ? std::string(name.substr(2)).c_str() : "", int(page));
    auto* resource = dynamic_cast<CResourceTexturePage*>(
        dimmFindResource(CResourceName(pageName), CResourceTexturePage::kType, false));
    if (!resource) return;
    resource->m_nFilter = CResourceTexturePage::kFilterNearest;
    out.m_pPage = resource;
}
