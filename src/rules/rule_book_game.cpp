/*
 * Default game-object behaviour: an item goes into an empty, valid inventory slot and is equipped
 * at once, and store items get an empty tint name.
 */
#include "rules/rule_book_game.h"

#include "core/text_string.h"
#include "creature/game_sprite.h"
#include "rules/item_instance.h"

bool CRuleBookGame::CheckItemForSlot(CGameSprite& creature, int slot, CItemInstance*& item, CTextString&) {
    if (!item || slot < 0 || slot >= CGameSprite::kInventorySlots || creature.m_inventory[slot]) return false;
    creature.m_inventory[slot].reset(item);
    item->Equip(creature, slot, false);
    // The slot owns the item now, so the caller's pointer is cleared; on failure it stays
    // untouched.
    item = nullptr;
    return true;
}

CTextString CRuleBookGame::GetStoreItemTint(const CItemInstance&) const { return CTextString(); }
