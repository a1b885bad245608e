// The party list that follows the party to the other players.
#include <vector>

#include "core/app/vastel_hollin.h"
#include "core/types/byte_writer.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "messages/session/multiplayer_messages.h"
#include "net/multiplayer_network.h"
#include "world/objects/game_entity.h"

namespace {

// Sends the party as pairs of owner player id and owner's object id, which other machines can
// resolve. SendPacketpR writes a pair for each portrait place, then a count and that many pairs
// from the character list. A client sends this to the host; the host sends its settings first and
// then the list to all. An empty place or unknown object goes out as 0 and -1, so later places
// keep their position.
void WritePartyPair(CByteWriter& writer, int32_t id) {
    const CGameEntity* object = id != -1 ? FindObjectById(id) : nullptr;
    writer.I32(object != nullptr ? object->m_ownerPlayerId : 0);
    writer.I32(object != nullptr ? object->m_ownerObjectId : -1);
}

}  // namespace

bool CMultiplayerMessages::SendPacketpR() {
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    const CVelGame* game = Game();
    if (network == nullptr || !network->IsSessionActive() || game == nullptr) return false;
    CByteWriter writer;
    for (int slot = 0; slot < CVelGame::kPortraitPlaces; ++slot) WritePartyPair(writer, game->GetPartyMemberId(slot));
    const int count = game->m_nCharacterCount < CVelGame::kPortraitPlaces ? game->m_nCharacterCount : CVelGame::kPortraitPlaces;
    // A negative count is written as 0, and the loop below then writes no pairs, so byte and list
    // agree.
    writer.U8(uint8_t(count > 0 ? count : 0));
    for (int place = 0; place < count; ++place) WritePartyPair(writer, game->GetCharacterListId(place));
    const std::vector<uint8_t> list = writer.Take();
    if (!network->IsHost()) return SendToHost('p', 'R', list);
    SendMultiplayerSettings(CTextString());
    return SendToAll('p', 'A', list);
}

