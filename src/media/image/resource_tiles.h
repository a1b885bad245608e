#pragma once

#include <cstddef>
#include <cstdint>

#include "resources/objects/resource.h"
#include "resources/image/tile_set_layout.h"

class CResourceTexturePage;
class CResourceTiles;

// A tile of an area's tile set as the drawing code holds it: the set, the tile's index and, for
// page tiles, its texture page.
struct CTileRef {
    CResourceTiles* m_pTiles = nullptr;
    int m_nTile = 0;
    CResourceTexturePage* m_pPage = nullptr;
};

// Tile sets (type 1003). A loose file's header is checked and passed over: the data pointer, the
// size and the count become the tiles', the tile size and the tile count. An archive's tile set
// (bytes the resource does not own) comes with count and size from the catalog.
class CResourceTiles : public CResource {
public:
    static constexpr int kType = 1003;
    static constexpr int kPaletteTileSize = int(CTileSetLayout::kPaletteTileSize);

    CResourceTiles() { m_nType = kType; }
    ~CResourceTiles() override;
    bool Parse(const uint8_t* data) override;
    void ReleaseParsed() override;

    int GetTileSize() const { return m_nSize; }
    int GetTileCount() const { return m_nCount; }
    const uint8_t* GetTileData(int index) const { return m_bParsed ? m_layout.GetTileData(index) : nullptr; }
    bool GetPageEntry(int index, int32_t& page, int32_t& x, int32_t& y) const {
        return m_bParsed && m_layout.GetPageEntry(index, page, x, y);
    }
    // The tile's record: for page tiles with a page number of 0 or more, the texture page named
    // after the set ("%c%.6s%02d"), looked up without creating it, with nearest filtering.
    void GetTilePage(CTileRef& out, int index);

private:
    uint8_t* m_pOriginalData = nullptr;  // what release frees, when Parse moved past the header
    CTileSetLayout m_layout;
};
