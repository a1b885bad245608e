/*
 * Carries out rule book requests in the running game: an item goes into a creature's slot, a value
 * into the global variables, and a trigger out as a message through the router.
 */
#include "rules/rule_book_game.h"

#include "core/types/text_string.h"
#include "creature/game_sprite.h"
#include "game/object_id_table.h"
#include "messages/world/message_add_trigger.h"
#include "messages/message_router.h"
#include "resources/names/variable_hash.h"
#include "rules/item_instance.h"
#include "script/script_trigger.h"
#include "world/objects/scripted/game_scripted_object.h"

// On success the slot owns the item and the caller's pointer becomes null. On false the pointer is
// untouched and the item stays with the caller.
bool CRuleBookGame::CheckItemForSlot(CGameSprite& creature, int slot, CItemInstance*& item, CTextString&) {
    if (!item || slot < 0 || slot >= creature.m_inventory.GetSlotCount() || creature.m_inventory[slot]) return false;
    creature.m_inventory[slot].reset(item);
    item->Equip(creature, slot, false);
    item = nullptr;
    return true;
}

CTextString CRuleBookGame::GetStoreItemTint(const CItemInstance&) const { return CTextString(); }

void CRuleBookGame::SendSetVariable(int32_t, const char*, const CTextString& name, int32_t value) {
    if (m_pGlobals) m_pGlobals->SetInt(name.c_str(), value);
}

void CRuleBookGame::SendAddTrigger(const CScriptTrigger& trigger, int32_t sourceId, int32_t targetId) {
    SendToRouter(new CMessageAddTrigger(trigger, sourceId, targetId));
}
