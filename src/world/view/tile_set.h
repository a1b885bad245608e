#pragma once

#include <cstdint>
#include <vector>

#include "media/image/tile_image.h"
#include "media/image/resource_tiles.h"

class CResourceName;
class CTileTextureCache;
struct CRectangle;

// The vertex alpha of translucent tiles, the same for every viewport: set by the area render each
// frame from the area's overlay alpha, 128 before any area has been drawn.
extern uint8_t g_nOverlayAlpha;

// One layer's tiles of an area's viewport (the base or an overlay): its tile set, one entry per
// tile with the tile's texture page and its slot in the game's tile texture cache.
class CTileSet {
public:
    static constexpr uint8_t kBuilt = 0x01;

    struct SEntry {
        CTileRef m_tile;
        // The second tile set's tile of the same index (a blended set), else empty.
        CTileRef m_blend;
        int32_t m_nSlot = -1;
        // What the cached texture was built with.
        uint32_t m_nKey = 0;
        uint8_t m_flags = 0;
        // A tile drawn without a slot keeps its decoded pixels here, so that a full cache costs
        // an upload a frame and not a decode; valid while what it was decoded with stands.
        std::vector<uint32_t> m_decoded;
        uint32_t m_nDecodedFlags = 0, m_nDecodedKey = 0, m_nDecodedGeneration = 0;
        int32_t m_nDecodedAlpha = -1, m_nDecodedAlternate = -1;
    };

    CTileSet() = default;
    ~CTileSet();
    CTileSet(const CTileSet&) = delete;
    CTileSet& operator=(const CTileSet&) = delete;

    // The entries of the tile set of that name (and of a second one to blend with, when named)
    // after the old ones are released; false, with no entries, when the set cannot be loaded.
    bool SetTileSets(const CResourceName& name, const CResourceName& secondName);
    // One more reference of tile i: the first free slot when the tile has none (0 when the cache
    // is full). The slot's count; -1 without cache, for a tile outside the set.
    int AcquireTile(int i);
    // One reference less; the slot is freed at 0. The remaining count; -1 without cache, outside
    // the set or without slot.
    int ReleaseTile(int i);
    // Tile i as a 64 x 64 square at (x, y) when it touches the clip: palette tiles from their
    // cached texture (built on first use, or when the key differs) or, without a slot, through the
    // temporary texture; page tiles from their page (black without one). With flag 2 (translucent)
    // and no alternate the tile takes the overlay alpha; an alternate is blended in (palette
    // tiles) or drawn on top translucent (page tiles). 1, or 0 for a tile outside the set.
    int DrawTile(int i, int alternate, const CRectangle& clip, int32_t x, int32_t y, uint32_t key, uint32_t flags,
                 int kind);
    // Uploads a palette tile into the texture; nothing for page tiles.
    bool BuildTileTexture(SEntry& entry, int texture, const SEntry* alternate, uint32_t flags, int alpha);
    // A palette tile without a slot into the temporary texture, from its decoded copy (made again
    // when the flags, alpha, alternate, key or the cache's generation changed).
    bool BuildScratchTile(SEntry& entry, const SEntry* alternate, uint32_t flags, int alpha, uint32_t key);
    // The tile's quad from the texture (0: black, -1: the bound texture).
    void DrawTileQuad(SEntry& entry, int texture, int32_t x, int32_t y);
    // Every slot freed and every entry gone.
    void Release();

    int GetTileCount() const { return int(m_entries.size()); }

    CResourceTiles* m_pTiles = nullptr;
    CResourceTiles* m_pSecondTiles = nullptr;
    CTileTextureCache* m_pCache = nullptr;
    // Uploads palette tiles and draws the quads.
    CTileImage m_image;
    std::vector<SEntry> m_entries;
    // 5,120 for palette tiles, 12 for tiles on texture pages.
    int m_nTileSize = 0;
};
