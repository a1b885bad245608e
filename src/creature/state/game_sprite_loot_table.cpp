// The ground items near a creature for the quick-loot panel: the script's `loot.groundItems` and
// the creature's own loot list, rebuilt every frame.
#include <vector>

#include "creature/game_sprite.h"
#include "game/object_id_table.h"
#include "rules/item_instance.h"
#include "script/object_specifier.h"
#include "ui/script_calls/world_script_calls.h"
#include "world/area/game_area.h"
#include "world/objects/game_container.h"

namespace {

// Collects the items of all ground piles in visual range into two lists, one for the scripts and
// one kept on the creature, and then fits the scroll position to the new length. Both are built
// from nothing on each call, so an item that has left a pile drops out by itself.
constexpr int kGroundLootPerPage = 10;

}  // namespace

void CGameSprite::BuildLootTable() {
    m_lootList.clear();
    std::vector<int32_t> near;
    // Without an area nothing is near, and the code below then publishes empty lists and sets the
    // scroll page to 0 at most.
    if (m_pArea != nullptr)
        m_pArea->GetBackObjectsInRange(m_pos, CObjectSpecifier(), GetDefaultVisualRange(), GetSightTerrainTable(), near,
                                       false, true);
    std::vector<SLootGroundEntry> entries;
    std::vector<SGroundLoot> flagged;
    for (int32_t id : near) {
        CGameEntity* object = FindObjectById(id);
        if (object == nullptr || object->GetObjectType() != ObjectKind::kContainer) continue;
        auto* pile = static_cast<CGameContainer*>(object);
        if (pile->m_nContainerType != CGameContainer::kTypePile) continue;
        for (size_t slot = 0; slot < pile->m_items.size(); ++slot) {
            const CItemInstance* item = pile->m_items[slot].get();
            if (item == nullptr) continue;
            entries.push_back(SLootGroundEntry{item, id, int32_t(slot)});
            // The last value is the stack size, given as 0 for items that do not stack.
            SGroundLoot record{id, int32_t(slot), item->GetResRef(), item->GetIconResRef(), item->m_dwFlags,
                               item->GetMaxStack() >= 2 ? item->GetUsageCount(0) : 0};
            if ((record.m_dwFlags & 1) != 0) flagged.push_back(record);
            else m_lootList.push_back(record);
        }
    }
    // Each flagged record went to the head in its turn: the last one found leads.
    m_lootList.insert(m_lootList.begin(), flagged.rbegin(), flagged.rend());
    UISetLootGroundItems(entries);
    const int count = int(m_lootList.size());
    m_nGroundItemCount = count;
    // Pages count from 0: 10 items give 19 / 10 - 1 = 0, and 11 give 20 / 10 - 1 = 1. The empty
    // list is handled apart because the formula would give -1.
    const int lastPage = count == 0 ? 0 : (count + kGroundLootPerPage - 1) / kGroundLootPerPage - 1;
    if (m_nGroundScroll > lastPage) m_nGroundScroll = lastPage;
}
