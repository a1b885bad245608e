/*
 * Ties one or two tile resources to a table with an entry for each tile of the first, and counts
 * the users of each cached tile. SetTileSets fills the table, AcquireTile and ReleaseTile then
 * claim and give back cache slots, and Release returns the slots still held.
 */
#include "world/tile_set.h"

#include "resources/catalog/resource_catalog.h"
#include "resources/resource_name.h"
#include "world/tile_texture_cache.h"

CTileSet::~CTileSet() { Release(); }

bool CTileSet::SetTileSets(const CResourceName& name, const CResourceName& secondName) {
    // Runs before the lookup, so a failed load leaves the set empty rather than on its old tiles.
    Release();
    auto* tiles = dynamic_cast<CResourceTiles*>(dimmFindResource(name, CResourceTiles::kType, false));
    if (tiles == nullptr || tiles->Demand() == nullptr) return false;
    CResourceTiles* second = nullptr;
    if (secondName.IsSet()) {
        second = dynamic_cast<CResourceTiles*>(dimmFindResource(secondName, CResourceTiles::kType, false));
        // The second set is optional: when its data cannot be had, the first is used alone.
        if (second != nullptr && second->Demand() == nullptr) second = nullptr;
    }
    m_pTiles = tiles;
    m_pSecondTiles = second;
    m_nTileSize = tiles->GetTileSize();
    const int count = tiles->GetTileCount() > 0 ? tiles->GetTileCount() : 0;
    m_entries.resize(size_t(count));
    for (int i = 0; i < count; ++i) {
        SEntry& entry = m_entries[size_t(i)];
        tiles->GetTilePage(entry.m_tile, i);
        if (second != nullptr && i < second->GetTileCount()) second->GetTilePage(entry.m_blend, i);
    }
    return true;
}

// Answers -1 without a cache or for an index out of range, 0 when no slot is free, 1 for a new
// slot, otherwise the raised count.
int CTileSet::AcquireTile(int i) {
    if (m_pCache == nullptr || i < 0 || size_t(i) >= m_entries.size()) return -1;
    SEntry& entry = m_entries[size_t(i)];
    if (entry.m_nSlot == -1) {
        const int slot = m_pCache->Allocate(this, i);
        entry.m_flags = uint8_t(entry.m_flags & ~kBuilt);
        // A full cache: the tile is drawn through the temporary texture instead.
        if (slot < 0) return 0;
        entry.m_nSlot = slot;
        return 1;
    }
    return ++m_pCache->m_slots[size_t(entry.m_nSlot)].m_nRefCount;
}

int CTileSet::ReleaseTile(int i) {
    if (m_pCache == nullptr || i < 0 || size_t(i) >= m_entries.size()) return -1;
    SEntry& entry = m_entries[size_t(i)];
    if (entry.m_nSlot < 0 || size_t(entry.m_nSlot) >= m_pCache->m_slots.size()) return -1;
    CTileTextureCache::SSlot& slot = m_pCache->m_slots[size_t(entry.m_nSlot)];
    const int left = --slot.m_nRefCount;
    // A count of 2 drops to 1 and keeps the slot; the next release frees it.
    if (left <= 0) {
        m_pCache->FreeSlot(entry.m_nSlot);
        return 0;
    }
    return left;
}

void CTileSet::Release() {
    // The slots go back before the clear, because their numbers are read from the entries.
    if (m_pCache != nullptr)
        for (SEntry& entry : m_entries)
            if (entry.m_nSlot >= 0) m_pCache->FreeSlot(entry.m_nSlot);
    m_entries.clear();
    m_pTiles = m_pSecondTiles = nullptr;
    m_nTileSize = 0;
}
