// A held item dropped on a creature or container that another player owns: the request to the
// owner, the owner's drop and its answer.
#include <memory>
#include <string>

#include "core/app/vastel_hollin.h"
#include "core/types/byte_reader.h"
#include "core/types/byte_writer.h"
#include "core/types/text_string.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "messages/message_elements.h"
#include "messages/session/multiplayer_messages.h"
#include "net/multiplayer_network.h"
#include "platform/engine_log.h"
#include "rules/item_instance.h"
#include "world/objects/game_entity.h"

namespace {

bool IsItemRequestSession() {
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    return network != nullptr && network->IsSessionActive();
}

}  // namespace

// The item flag and record exist only for result 1, and ReadItemReply branches the same way. A
// refusal is five bytes, result and value; a success that leaves nothing held is six.
std::vector<uint8_t> CMultiplayerMessages::WriteItemReply(uint8_t result, const CItemInstance* item, int32_t value) {
    CByteWriter writer;
    writer.U8(result);
    if (result == 1) {
        writer.U8(item != nullptr ? 1 : 0);
        if (item != nullptr) WriteItemRecord(writer, *item);
    }
    writer.I32(value);
    return writer.Data();
}

// Asks the object's owner to do the drop and blocks until the answer, the time-out or the owner's
// departure. On 0 the caller's item is untouched, because the packet carried a copy of it; on 1
// the item is replaced by what the owner sent back, which may be null.
uint8_t CMultiplayerMessages::RequestPacketIR(uint8_t operation, int32_t objectId, int16_t slot, CItemInstance*& item,
                                              int32_t& value, int16_t count) {
    value = -1;
    CMultiplayerNetwork* network = GetApplicationNetwork();
    const CGameEntity* object = FindObjectById(objectId);
    if (!IsItemRequestSession() || object == nullptr) return 0;
    const int32_t owner = object->m_ownerPlayerId;
    const int ownerSlot = network->GetSlotOfPlayer(owner, false);
    // Nothing is sent for an object this machine owns, or for one whose owner holds no player
    // slot.
    if (owner == network->m_nOwnPlayerId || ownerSlot < 0) return 0;
    const CTextString ownerName = network->GetPlayerName(ownerSlot);

    CByteWriter writer;
    writer.U8(operation);
    writer.U32(uint32_t(owner));
    // Owner and remote id go together: the receiver looks the pair up in m_remoteIds to find its
    // own id for the object.
    writer.I32(object->m_ownerObjectId);
    writer.I16(slot);
    writer.I16(count);
    writer.U8(item != nullptr ? 1 : 0);
    if (item != nullptr) WriteItemRecord(writer, *item);
    if (!SendToPlayer(ownerName, 'I', 'R', writer.Data())) return 0;

    // The owner answers within the client time-out or not at all: a lost answer must not hold
    // this machine for good.
    const uint32_t start = GetWaitTime();
    // The factor brings the time-out into the units of GetWaitTime: a setting of 30 allows 30000.
    const uint32_t limit = uint32_t(m_nClientTimeout) * 1000u;
    for (;;) {
        ServiceNetwork();
        if (!network->IsSessionActive() || network->GetSlotOfPlayer(owner, false) < 0) return 0;
        if (network->HasMessage(ownerName, 'I', 'r')) break;
        if (GetWaitTime() - start >= limit) {
            EngineLog("item request to %s: no answer", ownerName.c_str());
            return 0;
        }
        ServiceRequestsWhileWaiting();
    }
    std::vector<uint8_t> packet;
    int32_t sender = 0;
    if (!network->TakeMessage(ownerName, 'I', 'r', sender, packet)) return 0;
    return ReadItemReply(packet, item, value);
}

// The new item stays in a unique_ptr until the packet has been read to its end, so a malformed
// reply frees it and leaves the caller's item alone. Results other than 1 are returned without
// touching the item either.
uint8_t CMultiplayerMessages::ReadItemReply(std::span<const uint8_t> packet, CItemInstance*& item, int32_t& value) {
    CByteReader reader(packet, "Ir");
    uint8_t result = 0, present = 0;
    int32_t text = -1;
    std::unique_ptr<CItemInstance> received;
    bool read = reader.Skip(kEnvelopeSize) && reader.U8(result);
    if (read && result == 1) read = reader.U8(present) && (present == 0 || ReadItemRecord(reader, received));
    read = read && reader.I32(text) && ReadPayloadEnd(reader);
    if (!read) {
        EngineLog("item reply: %s", reader.Failed() ? reader.Error().c_str() : "malformed");
        value = -1;
        return 0;
    }
    value = text;
    if (result != 1) return result;
    // The owner did the drop: what the cursor holds now is the owner's answer.
    if (item != nullptr) {
        if (CVelGame* game = Game()) game->QueueObjectForDeletion(item);
        else delete item;
    }
    // Ownership passes to the caller here, after the old item has been given up; an owner that
    // left nothing to hold makes this null.
    item = received.release();
    return 1;
}

// Once the requester's name is known an answer is sent even for a refused or unreadable request,
// with result 0 and value -1 as the defaults, so the other side need not wait for its time-out.
bool CMultiplayerMessages::OnItemRequest(int slot, std::span<const uint8_t> packet) {
    CMultiplayerNetwork* network = GetApplicationNetwork();
    CVelGame* game = Game();
    if (!IsItemRequestSession() || game == nullptr || slot < 0 || slot >= CMultiplayerNetwork::kPlayerSlots) return false;
    const CTextString requester = network->GetPlayerName(slot);
    if (requester.IsEmpty()) return false;

    CByteReader reader(packet, "IR");
    uint8_t operation = 0, present = 0;
    uint32_t owner = 0;
    int32_t remoteId = -1;
    int16_t targetSlot = 0, count = 0;
    std::unique_ptr<CItemInstance> given;
    const bool read = reader.Skip(kEnvelopeSize) && reader.U8(operation) && reader.U32(owner) &&
                      reader.I32(remoteId) && reader.I16(targetSlot) && reader.I16(count) && reader.U8(present) &&
                      (present == 0 || ReadItemRecord(reader, given)) && ReadPayloadEnd(reader);
    uint8_t result = 0;
    int32_t value = -1;
    // Held as a plain pointer because the drop calls take the item and may leave another in its
    // place. From here on it must reach the delete at the end, so an early return in between would
    // leak it.
    CItemInstance* held = given.release();
    int32_t local = -1;
    if (!read) {
        EngineLog("item request from %s: %s", requester.c_str(),
                  reader.Failed() ? reader.Error().c_str() : "malformed");
    } else if (!game->m_remoteIds.Lookup(int32_t(owner), remoteId, local)) {
        EngineLog("item request from %s: the object names nothing here; refused", requester.c_str());
    } else if (held != nullptr && !held->IsValid()) {
        EngineLog("item request from %s: the item does not load here; refused", requester.c_str());
    } else if (!m_bServicingWait) {
        // The slot and count came from a peer: the drops check them with the from-host flag.
        constexpr uint8_t kForPeer = 1;
        // The casts keep the bits, so a slot of -1 arrives at the drop calls as 65535.
        const uint16_t at = uint16_t(targetSlot), units = uint16_t(count);
        switch (operation) {
        case 'G': result = uint8_t(game->SwapItemWithContainerSlot(local, at, held, value, units, kForPeer)); break;
        case 'g':
        case 'P': {
            const int portrait = game->GetPortraitSlotOfId(local);
            // Both operations need a party member; for another object the result stays 0 and the
            // requester keeps its item.
            if (portrait < 0) break;
            if (operation == 'g')
                result = uint8_t(game->PlaceItemInBackpack(uint16_t(portrait), held, at, value, units, kForPeer, 0));
            else
                result = uint8_t(game->PlaceItemInSlot(uint16_t(portrait), at, held, value, units, kForPeer));
            break;
        }
        default: EngineLog("item request from %s: operation %u unknown; refused", requester.c_str(), unsigned(operation));
        }
    }
    // Written before the delete, since the reply is built from the held item. With result 0 the
    // item is left out, and the requester goes on with the one it never gave up.
    const std::vector<uint8_t> reply = WriteItemReply(result, held, value);
    // Whatever the cursor would hold now lives on in the reply alone.
    delete held;
    return SendToPlayer(requester, 'I', 'r', reply);
}
