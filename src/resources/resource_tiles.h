#pragma once

#include <cstddef>
#include <cstdint>

#include "resources/resource.h"

class CByteReader;
class CByteWriter;
class CResourceTexturePage;
class CResourceTiles;

// A tile of an area's tile set as the drawing code holds it: the set, the tile's index and, for
// page tiles, its texture page.
struct CTileRef {
    CResourceTiles* m_pTiles = nullptr;
    int m_nTile = 0;
    CResourceTexturePage* m_pPage = nullptr;
};

// Tile sets (type 1003). A loose file starts with a 24-byte header ("TIS " "V1  ", tile count, tile
// size); an archive's tile set has none (the catalog gives count and size). Tiles of 5,120 bytes
// are a 256-colour palette and 64 x 64 pixels; smaller ones are 12-byte page references
// {page number, x, y}.
class CResourceTiles : public CResource {
public:
    static constexpr int kType = 1003;

    CResourceTiles() { m_nType = kType; }
    static constexpr size_t kHeaderSize = 24;
    static constexpr int kPaletteTileSize = 5120;
    static constexpr int kTileEdge = 64;
    static constexpr int kPageEntrySize = 12;

    struct SHeader {
        uint32_t m_nCount = 0;
        uint32_t m_nTileSize = 0;
        uint32_t m_nHeaderSize = kHeaderSize;
        uint32_t m_nTileEdge = kTileEdge;
        bool Read(CByteReader& r);         // after the signature
        void Write(CByteWriter& w) const;  // with the signature
    };

    ~CResourceTiles() override;
    bool Parse(const uint8_t* data) override;
    void ReleaseParsed() override;

    int GetTileSize() const { return m_nSize; }
    int GetTileCount() const { return m_nCount; }
    // A palette tile's 5,120 bytes (palette, then pixels); null for page tiles or outside the set.
    const uint8_t* GetTileData(int index) const;
    // A page tile's reference; false outside the set's bytes.
    bool GetPageEntry(int index, int32_t& page, int32_t& x, int32_t& y) const;
    // The tile's record: for page tiles with a page number of 0 or more, the texture page named
    // after the set ("%c%.6s%02d"), looked up without creating it, with nearest filtering.
    void GetTilePage(CTileRef& out, int index);

private:
    uint8_t* m_pOriginalData = nullptr;  // what release frees, when Parse moved past the header
    uint64_t m_nTileBytes = 0;           // bytes of tiles from the data pointer
};
