// The game object's answers about one container's or character's items and the selected
// character's load, for the inventory and container panels.
#include "core/app/vastel_hollin.h"
#include "creature/game_sprite.h"
#include "game/vel_game.h"
#include "rules/item_instance.h"
#include "rules/rule_book.h"
#include "screens/base/vastel_engine.h"
#include "world/objects/game_container.h"

namespace {

// Answers panel queries by resolving an id or portrait to an object and copying out what the panel
// shows. A failed lookup yields a default-built SSlotItemInfo, a null pointer or 0, so a caller
// cannot tell an empty slot from a wrong id. The item pointer handed out is borrowed from its
// container or inventory.
void FillSlotItemInfo(CItemInstance* item, SSlotItemInfo& out) {
    if (item == nullptr) return;
    out.m_pItem = item;
    out.m_nNameStrref = item->GetNameStrref();
    out.m_icon = item->GetIconResRef();
    out.m_name = item->GetResRef();
    // Only stackable items set the count; for others it keeps the default of SSlotItemInfo.
    if (item->IsStackable()) out.m_nCount = item->GetUsageCount(0);
}

}  // namespace

uint16_t CVelGame::GetContainerItemCountById(int32_t id) const {
    const CGameEntity* object = FindObjectById(id);
    if (object == nullptr || object->GetObjectType() != ObjectKind::kContainer) return 0;
    // Counts the entries of the list, including those without an item, and narrows the number to
    // 16 bits.
    return uint16_t(static_cast<const CGameContainer*>(object)->m_items.size());
}

SSlotItemInfo CVelGame::GetContainerSlotItemInfo(int32_t containerId, int index) {
    SSlotItemInfo info;
    CGameEntity* object = FindObjectById(containerId);
    if (object == nullptr || object->GetObjectType() != ObjectKind::kContainer) return info;
    FillSlotItemInfo(static_cast<CGameContainer*>(object)->GetItem(index), info);
    return info;
}

SSlotItemInfo CVelGame::GetSlotItemInfo(int portrait, int slot) {
    SSlotItemInfo info;
    CGameSprite* character = FindCreatureById(GetPartyId(portrait));
    // The slot has to pass both the rule book's count and the creature's own IsSlot before it
    // indexes the inventory below.
    if (character == nullptr || slot < 0 || slot >= GetRuleBook().GetItemSlotCount(CRuleBook::kAllItemSlotGroups) ||
        !character->m_inventory.IsSlot(slot))
        return info;
    FillSlotItemInfo(character->m_inventory[slot].get(), info);
    return info;
}

CGameSprite* CVelGame::GetSelectedPortraitCharacter() {
    CVastelHollin* app = g_pVastelHollin;
    // The cast gives null when the active engine is not a CVastelEngine, which is then treated
    // like having no selection.
    auto* screen = app != nullptr ? dynamic_cast<CVastelEngine*>(app->GetActiveEngine()) : nullptr;
    return screen != nullptr ? FindCreatureById(GetPartyId(screen->GetSelectedCharacter())) : nullptr;
}

int32_t CVelGame::GetSelectedCarried() {
    const CGameSprite* character = GetSelectedPortraitCharacter();
    return character != nullptr ? character->GetCarriedWeight() : 0;
}

int32_t CVelGame::GetSelectedMaxEncumbrance() {
    const CGameSprite* character = GetSelectedPortraitCharacter();
    return character != nullptr ? character->GetMaxEncumbrance() : 0;
}

int32_t CVelGame::GetCharacterWeaponSlotCount(int portrait) const {
    const CGameSprite* character = FindCreatureById(GetPartyId(portrait));
    return character != nullptr ? character->GetWeaponSlotCount() : 0;
}
