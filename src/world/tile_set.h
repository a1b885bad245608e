#pragma once

#include <cstdint>
#include <vector>

#include "resources/image/resource_tiles.h"

class CResourceName;
class CTileTextureCache;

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
        uint8_t m_key[4] = {};
        uint8_t m_flags = 0;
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
    // Every slot freed and every entry gone.
    void Release();

    int GetTileCount() const { return int(m_entries.size()); }

    CResourceTiles* m_pTiles = nullptr;
    CResourceTiles* m_pSecondTiles = nullptr;
    CTileTextureCache* m_pCache = nullptr;
    std::vector<SEntry> m_entries;
    // 5,120 for palette tiles, 12 for tiles on texture pages.
    int m_nTileSize = 0;
};
