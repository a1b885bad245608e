#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CTileSet;

// The game's cache of tile textures, shared by every viewport: one slot per texture the render
// back end batches at once. A slot holds one tile of one tile set with a reference count; the
// tile set's entry names its slot, and freeing a slot unlinks that entry.
class CTileTextureCache {
public:
    struct SSlot {
        int32_t m_nTile = -1;  // -1: free
        int32_t m_nRefCount = 0;
        // 0: not created yet (made on the slot's next use).
        int32_t m_nTexture = 0;
        CTileSet* m_pOwner = nullptr;
    };

    CTileTextureCache() = default;
    ~CTileTextureCache();
    CTileTextureCache(const CTileTextureCache&) = delete;
    CTileTextureCache& operator=(const CTileTextureCache&) = delete;

    // As many free slots as the back end batches textures; false when there are none.
    bool Create();
    // The first free slot in slot order takes the tile with one reference; -1 when none is free.
    int Allocate(CTileSet* tileSet, int32_t tile);
    // The owning entry loses the slot, the slot is free and its texture deleted. False for a
    // slot outside the cache.
    bool FreeSlot(int slot);
    // The slot's texture, made on first use (linear filtering, no wrapping); 0 outside the cache
    // or when the back end has none to give.
    int GetTexture(int slot);
    // Every tile holding a slot is built again on its next draw (and every decoded copy of a tile
    // without one: the generation moves on).
    void InvalidateAll();
    // Every slot freed as FreeSlot does (after a render-device reset the textures are gone).
    void ReleaseAll();
    // ReleaseAll, and no slots.
    void Destroy();

    std::vector<SSlot> m_slots;
    // Moves on whenever every tile must be built again; the decoded copies of tiles without a slot
    // compare it.
    uint32_t m_nGeneration = 0;
};
