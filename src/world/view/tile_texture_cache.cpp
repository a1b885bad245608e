/*
 * Hands out texture slots to tile sets and takes them back. Slot and entry point at each other:
 * the slot holds owner and tile index, the entry the slot number, and FreeSlot undoes both sides.
 * Tile sets must therefore give up their slots before they are destroyed.
 */
#include "world/view/tile_texture_cache.h"

#include "media/video/render.h"
#include "world/view/tile_set.h"

CTileTextureCache::~CTileTextureCache() { Destroy(); }

bool CTileTextureCache::Create() {
    Destroy();
    const int count = RenderGetDisplayTextureCount();
    m_slots.assign(size_t(count > 0 ? count : 0), SSlot{});
    return !m_slots.empty();
}

int CTileTextureCache::Allocate(CTileSet* tileSet, int32_t tile) {
    for (size_t i = 0; i < m_slots.size(); ++i) {
        SSlot& slot = m_slots[i];
        // The tile index alone marks a slot as taken; the caller stores the returned number in its
        // entry.
        if (slot.m_nTile != -1) continue;
        slot.m_nTile = tile;
        slot.m_pOwner = tileSet;
        slot.m_nRefCount = 1;
        return int(i);
    }
    return -1;
}

bool CTileTextureCache::FreeSlot(int index) {
    if (index < 0 || size_t(index) >= m_slots.size()) return false;
    SSlot& slot = m_slots[size_t(index)];
    if (slot.m_pOwner != nullptr && slot.m_nTile >= 0 && size_t(slot.m_nTile) < slot.m_pOwner->m_entries.size()) {
        CTileSet::SEntry& entry = slot.m_pOwner->m_entries[size_t(slot.m_nTile)];
        // Unlinks the entry just when it still names this slot, so a link to another slot is left
        // alone.
        if (entry.m_nSlot == index) entry.m_nSlot = -1;
    }
    if (slot.m_nTexture != 0) RenderDeleteTexture(slot.m_nTexture);
    // Back to the defaults: tile -1 makes the slot free, and texture 0 keeps the deleted texture
    // from being used again.
    slot = SSlot{};
    return true;
}

int CTileTextureCache::GetTexture(int index) {
    if (index < 0 || size_t(index) >= m_slots.size()) return 0;
    SSlot& slot = m_slots[size_t(index)];
    // If creation gives 0, the next call tries again.
    if (slot.m_nTexture == 0) slot.m_nTexture = RenderCreateTexture(kRenderLinear, false, kRenderClamp, false);
    return slot.m_nTexture;
}

void CTileTextureCache::InvalidateAll() {
    ++m_nGeneration;
    for (SSlot& slot : m_slots) {
        if (slot.m_pOwner == nullptr || slot.m_nTile < 0 || size_t(slot.m_nTile) >= slot.m_pOwner->m_entries.size())
            continue;
        CTileSet::SEntry& entry = slot.m_pOwner->m_entries[size_t(slot.m_nTile)];
        // Slot, references and texture stay; just the pixels are due again.
        entry.m_flags = uint8_t(entry.m_flags & ~CTileSet::kBuilt);
    }
}

void CTileTextureCache::ReleaseAll() {
    ++m_nGeneration;
    for (size_t i = 0; i < m_slots.size(); ++i)
        if (m_slots[i].m_nTile != -1 || m_slots[i].m_nTexture != 0) FreeSlot(int(i));
}

void CTileTextureCache::Destroy() {
    // Must come before the clear, while the slots still tell which entries to unlink and which
    // textures to delete.
    ReleaseAll();
    m_slots.clear();
}
