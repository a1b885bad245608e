/*
 * Decides whether the player owning an object is free, by picking that player's entry from a table
 * of interface states and comparing it with two busy values.
 */
#include "game/object_id_table.h"
#include "messages/display/message_dialogue.h"
#include "net/multiplayer_network.h"
#include "world/objects/game_entity.h"

namespace {

constexpr int32_t kOwnerInStore = 1282;
constexpr int32_t kOwnerResting = 386;
constexpr int kOwnerModeSlots = 6;

}  // namespace

bool IsObjectOwnerModeFree(const int32_t* interfaceStates, int32_t objectId) {
    if (interfaceStates == nullptr) return true;
    // Outside an active session entry 0 is used; within one, an owner without a slot from 0 to 5
    // counts as not free.
    int slot = 0;
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    if (network != nullptr && network->IsSessionActive()) {
        const CGameEntity* object = FindObjectById(objectId);
        if (object == nullptr) return false;
        slot = network->GetSlotOfPlayer(object->m_ownerPlayerId, true);
        if (slot < 0 || slot >= kOwnerModeSlots) return false;
    }
    return interfaceStates[slot] != kOwnerInStore && interfaceStates[slot] != kOwnerResting;
}
