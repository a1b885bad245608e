/*
 * Brings loose and archive tile sets into one form the accessors can read. Parse fills the layout
 * and leaves the tile size and count in the base fields, and GetTilePage goes by that size to tell
 * page tiles from palette tiles. ReleaseParsed and the destructor put the data pointer back to the
 * start of the allocation.
 */
#include "media/image/resource_tiles.h"

#include <SDL_log.h>

#include <cstdio>
#include <string>

#include "resources/catalog/resource_catalog.h"
#include "media/image/resource_texture_page.h"

CResourceTiles::~CResourceTiles() {
    // A local value frees its bytes through the base: from where they were allocated.
    if (m_pOriginalData) m_pData = m_pOriginalData;
}

bool CResourceTiles::Parse(const uint8_t* data) {
    if (!data) return false;
    if (!m_bOwned) {
        // An archive's tile set: the catalog mapped count x size bytes.
        const uint32_t count = uint32_t(m_nCount > 0 ? m_nCount : 0), size = uint32_t(m_nSize > 0 ? m_nSize : 0);
        // The product is taken in 64 bits because two 32-bit factors can overflow; negative values
        // have already become 0.
        m_layout.SetTiles({data, size_t(uint64_t(count) * size)}, count, size);
        return true;
    }
    const std::string label = GetFileName();
    std::string error;
    if (!m_layout.ReadLoose({data, size_t(m_nSize > 0 ? m_nSize : 0)}, label, error)) {
        SDL_Log("%s", error.c_str());
        return false;
    }
    // Until here m_nSize is the file's length in bytes, which ReadLoose needed, so the fields
    // change only once it has succeeded.
    m_pOriginalData = m_pData;
    m_pData += CTileSetLayout::kHeaderSize;
    m_nSize = int(m_layout.m_nTileSize);
    m_nCount = int(m_layout.m_nCount);
    return true;
}

void CResourceTiles::ReleaseParsed() {
    if (m_pOriginalData) m_pData = m_pOriginalData;
    m_pOriginalData = nullptr;
    m_layout = CTileSetLayout();
}

void CResourceTiles::GetTilePage(CTileRef& out, int index) {
    out.m_pTiles = this;
    out.m_nTile = index;
    out.m_pPage = nullptr;
    if (!Demand() || m_nSize >= kPaletteTileSize) return;
    int32_t page = -1, x = 0, y = 0;
    if (!GetPageEntry(index, page, x, y) || page < 0) return;
    // The second character of the set's name is dropped: "AB1234" with page 5 gives "A123405".
    const std::string name = m_pszName ? m_pszName : "";
    char pageName[24];
    std::snprintf(pageName, sizeof pageName, "%c%.6s%02d", name.empty() ? ' ' : name[0],
                  name.size() > 2 ? name.c_str() + 2 : "", int(page));
    auto* resource = dynamic_cast<CResourceTexturePage*>(
        dimmFindResource(CResourceName(pageName), CResourceTexturePage::kType, false));
    if (!resource) return;
    resource->m_nFilter = CResourceTexturePage::kFilterNearest;
    out.m_pPage = resource;
}
