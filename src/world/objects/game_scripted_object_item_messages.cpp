// The item actions' sends whose messages replace an item where the creature's owner runs them,
// and the store markups sent to every machine.
#include "world/objects/game_scripted_object.h"

void CGameScriptedObject::SendSubstituteItem(const CItemInstance&, const CResourceName&, int32_t) {}
void CGameScriptedObject::SendInventorySlot(int, int32_t) {}
void CGameScriptedObject::SendReplaceItem(const CItemInstance&, const CResourceName&) {}
int16_t CGameScriptedObject::RunSetStoreMarkups() { return -1; }
