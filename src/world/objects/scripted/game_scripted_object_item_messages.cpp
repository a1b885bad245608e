// The item actions' sends whose messages replace an item where the creature's owner runs them,
// and the store markups sent to every machine.
#include "messages/creature/message_inventory_items.h"
#include "messages/world/message_store.h"
#include "rules/item_instance.h"
#include "world/objects/scripted/game_scripted_object.h"

void CGameScriptedObject::SendSubstituteItem(const CItemInstance& item, const CResourceName& replaced,
                                             int32_t targetId) {
    SendActionMessage(new CMessageSubstituteItem(item, replaced, m_id, targetId));
}

void CGameScriptedObject::SendInventorySlot(int slot, int32_t targetId) {
    SendActionMessage(new CMessageSetInventorySlot(slot, CResourceName(m_currentAction.m_text2.c_str()),
                                                   m_currentAction.m_parameter1, m_currentAction.m_parameter2,
                                                   m_currentAction.m_parameter3, m_id, targetId));
}

void CGameScriptedObject::SendReplaceItem(const CItemInstance& item, const CResourceName& replaced) {
    SendActionMessage(new CMessageReplaceItem(item, replaced, m_id, m_id));
}

int16_t CGameScriptedObject::RunSetStoreMarkups() {
    // Each markup travels as its low 16 bits, unsigned.
    SendActionMessage(new CMessageSetStoreMarkups(CResourceName(m_currentAction.m_text1.c_str()),
                                                  int32_t(uint16_t(m_currentAction.m_parameter1)),
                                                  int32_t(uint16_t(m_currentAction.m_parameter2)), m_id, m_id));
    return -1;
}
