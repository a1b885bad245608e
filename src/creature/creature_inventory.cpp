/*
 * Starts every slot empty, takes a negative slot count as zero, and deletes the items with the
 * inventory.
 */
#include "creature/creature_inventory.h"

#include "rules/item_instance.h"

CCreatureInventory::CCreatureInventory(int slotCount) : m_items(size_t(slotCount > 0 ? slotCount : 0)) {}

CCreatureInventory::~CCreatureInventory() { Clear(0); }

void CCreatureInventory::Clear(int) {
    for (std::unique_ptr<CItemInstance>& item : m_items) item.reset();
}
