/*
 * Deletes the cached textures and zeroes their handles, so a repeated call skips them and answers
 * 0.
 */
#include "world/tile_texture_cache.h"

#include "media/video/render.h"

int CTileTextureCache::ReleaseAll() {
    int released = 0;
    for (SSlot& slot : m_slots) {
        if (slot.m_nTexture == 0) continue;
        RenderDeleteTexture(slot.m_nTexture);
        slot.m_nTexture = 0;
        ++released;
    }
    return released;
}
