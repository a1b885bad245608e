// The session's party packets over any bytes: a machine of a three-player session, the host or a
// client (input bit), with three creatures in its hall mapped under the other players' pairs,
// takes each input's whole members "Pd", their requests "PD", the party lists "pA" and "pR", the
// pick-party panel's end "pP" and removal requests "Od" through the router into their receivers.
// Input: a role byte (bit 0: this machine hosts), then records of a selector byte (bits 0-2: the
// code, in that order; bit 4: from the third player instead of the other side), a 16-bit length
// and that many payload bytes. Afterwards every party slot is empty or names a creature, the
// portrait order holds at most six, and the overflow list's count is its size.
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "creature/game_sprite.h"
#include "fuzz_session_app.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "messages/message_router.h"
#include "messages/session/multiplayer_messages.h"
#include "screens/world/screen_world.h"
#include "world/area/game_area.h"

namespace {

CVastelHollin* g_pApp = nullptr;

constexpr const char* kCodes[] = {"Pd", "PD", "pA", "pR", "pP", "Od"};
constexpr int kCodeCount = 6;

void Reset(CVelGame& game) {
    for (int slot = 0; slot < CVelGame::kPortraitPlaces; ++slot) game.RemoveCharacterFromSlot(slot);
    for (int32_t& id : game.m_aPartyIds) id = -1;
    for (int32_t& id : game.m_aPortraitIds) id = -1;
    game.m_nCharacterCount = 0;
    game.m_aOverflowIds.SetSize(0);
    game.m_nOverflowCount = 0;
    game.m_remoteIds.Clear();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_pApp = fuzz_session::MakeApplication("fuzz_party_packets");
    g_pApp->m_pEngineWorld = std::make_unique<CScreenWorld>();
    g_pApp->SelectEngine(g_pApp->m_pEngineWorld.get());
    auto* hall = new CGameArea();
    hall->m_resName = CResourceName("HALL");
    g_pApp->GetGame()->m_apAreas[0] = hall;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const bool host = (data[0] & 1) != 0;
    fuzz_session::OpenSession(*g_pApp, host);
    CVelGame& game = *g_pApp->GetGame();
    Reset(game);
    // Three creatures of the hall: the host's (1, 10), the second player's (2, 20) and the third's
    // (3, 30), the first two of them in the party.
    std::vector<int32_t> made;
    for (int32_t owner = 1; owner <= 3; ++owner) {
        auto* creature = new CGameSprite();
        int32_t id = -1;
        GetObjectIdTable().Add(id, creature);
        creature->m_ownerPlayerId = owner;
        creature->m_ownerObjectId = owner * 10;
        game.m_remoteIds.Add(owner, owner * 10, id, false);
        creature->AddToArea(game.m_apAreas[0], CPosition{100 * owner, 100}, 0, 0);
        made.push_back(id);
        if (owner < 3) game.AddCharacterToParty(id, -1);
    }
    CMessageRouter& router = g_pApp->GetMessageRouter();
    CMultiplayerNetwork& network = g_pApp->GetNetwork();
    size_t at = 1;
    while (at + 3 <= size && network.IsSessionActive()) {
        const int code = data[at] & 7;
        const int32_t sender = (data[at] & 16) ? 3 : host ? 2 : 1;
        const size_t length = std::min<size_t>(size_t(data[at + 1]) | size_t(data[at + 2]) << 8, size - at - 3);
        at += 3;
        if (code >= kCodeCount) {
            at += length;
            continue;
        }
        std::vector<uint8_t> packet{0xFF, uint8_t(kCodes[code][0]), uint8_t(kCodes[code][1])};
        packet.insert(packet.end(), data + at, data + at + length);
        at += length;
        if (!network.ReceivePacket(sender, packet)) std::abort();
        router.ProcessMessages();
        router.DeleteQueuedMessages();
    }
    if (game.m_nCharacterCount < 0 || game.m_nCharacterCount > CVelGame::kPortraitPlaces) std::abort();
    for (int32_t id : game.m_aPartyIds)
        if (id != -1 && FindCreatureById(id) == nullptr) std::abort();
    if (game.m_nOverflowCount != game.m_aOverflowIds.GetSize()) std::abort();
    // Everything of this input leaves: out of the hall, out of the party, then out of the table.
    for (int32_t id : made)
        if (CGameEntity* object = FindObjectById(id)) object->RemoveFromArea();
    Reset(game);
    CMultiplayerMessages& messages = g_pApp->GetMultiplayerMessages();
    messages.m_bRemovingRemoteObject = true;
    GetObjectIdTable().DeleteAllObjects();
    messages.m_bRemovingRemoteObject = false;
    for (CPlayerMessageQueue& queue : network.m_queues) queue.m_outgoing.clear();
    g_pApp->GetMultiplayerMessages().m_outgoing.clear();
    return 0;
}
