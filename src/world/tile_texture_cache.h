#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The game's cache of tile textures, shared by every viewport: one slot per texture the frame's
// tiles may hold at once. So far the slots themselves; the tile sets fill them with the tile
// drawing.
class CTileTextureCache {
public:
    struct SSlot {
        int32_t m_nTile = -1;
        int32_t m_nRefCount = 0;
        // 0: not created yet (made on the slot's next use).
        int32_t m_nTexture = 0;
        const void* m_pOwner = nullptr;
    };

    // count slots, all free.
    void Create(int count) { m_slots.assign(size_t(count > 0 ? count : 0), SSlot{}); }
    // After a render-device reset: every slot's texture goes; the slots keep their tiles and get
    // new textures on their next use. Answers the textures released.
    int ReleaseAll();
    void Destroy() { m_slots.clear(); }

    std::vector<SSlot> m_slots;
};
