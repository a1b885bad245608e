/*
 * Decides by a message's route whether it runs on this machine, travels to others, or both, and
 * turns received packets back into runs. SendToRouter and SendMessage take outgoing messages over;
 * SendToPeers and SendToOwner marshal what has to travel, then queue or delete the message.
 * ProcessMessages drains the queue before it reads packets, and HandlePacket parts engine
 * messages, which run at once, from chat and two-letter packets, which go to CMultiplayerMessages.
 * CheckMultiplayerState is a separate step that acts on flags: arrivals, leave requests and closed
 * connections.
 */
#include "messages/message_router.h"

#include <algorithm>
#include <vector>

#include "core/app/vastel_hollin.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "messages/engine_message.h"
#include "messages/session/multiplayer_messages.h"
#include "net/multiplayer_network.h"
#include "game/session/multiplayer_settings.h"
#include "screens/front_end/screen_connection.h"
#include "screens/create_char/screen_create_char.h"
#include "screens/front_end/screen_load.h"
#include "screens/front_end/screen_multi_player.h"
#include "world/objects/game_entity.h"

namespace {

// The two-letter codes with a receiver, as "major minor" pairs; anything else is dropped.
constexpr const char* kPacketCodes[] = {
    "A1", "A2", "Aa", "An", "BS", "DC", "DK", "DR", "Dr", "IR", "Ja", "Jr", "KH", "KR", "KS", "M6", "M9", "MD",
    "ML", "MN", "MS", "Ma", "Mc", "Mi", "Mj", "Ml", "Mn", "Mp", "Mr", "Ms", "My", "NA", "NE", "NR", "OA", "OC",
    "OD", "OP", "Oc", "Od", "Os", "PD", "PU", "Pd", "Pu", "QA", "QR", "RA", "RC", "RD", "RR", "RS", "Rr", "SR", "SS", "Tc",
    "Tt", "Vs", "Ww", "XA", "XP", "XR", "Xr", "bC", "bc", "jA", "jC", "jD", "jE", "jR", "jU", "jc", "jd", "jr",
    "ju", "kd", "kr", "ks", "mQ", "mR", "ma", "mc", "mr", "ms", "pA", "pP", "pR", "qr", "qs", "rR", "sP",
    "sR", "ta", "tc", "tr", "xA", "xR", "xr",
};
// Stops the build when a code is added or lost without the count being changed along with it.
static_assert(std::size(kPacketCodes) == 98);

// The engine-message kinds a departed player's queue hands to the host: the requests that carry
// work for an object's owner, and the creature update.
constexpr uint8_t kHandOverSubTypes[] = {0, 1, 5, 8, 12, 18, 27, 28, 39, 40, 44, 45, 52, 57, 58};

CMultiplayerNetwork* Network() { return GetApplicationNetwork(); }

}  // namespace

CMessageRouter::CMessageRouter() = default;

CMessageRouter::~CMessageRouter() { DeleteQueuedMessages(); }

void CMessageRouter::Queue(CEngineMessage* message) { m_queue.emplace_back(message); }

int CMessageRouter::SendMessage(CEngineMessage* message, bool skipNetwork) {
    if (message == nullptr) return -1;
    // Under this flag the route and skipNetwork are not looked at: the message runs before this
    // call returns, is never sent, and is deleted when owned goes out of scope.
    if ((m_dwFlags & kRunImmediately) != 0) {
        std::unique_ptr<CEngineMessage> owned(message);
        owned->Run();
        return -1;
    }
    // With skipNetwork set, routes that may run here leave the switch and are queued below, as if
    // this machine were alone. The two others-only routes then have nobody left to reach, so their
    // message is deleted and the answer is still 1.
    switch (message->GetRoute()) {
    case CEngineMessage::kRouteToOwner:
        if (!skipNetwork) return SendToOwner(message);
        break;
    case CEngineMessage::kRouteOwnerAnnouncesAllRun:
        if (!skipNetwork) return SendToPeers(message, true, false);
        break;
    case CEngineMessage::kRouteOwnerAnnouncesOthersRun:
        if (!skipNetwork) return SendToPeers(message, false, false);
        delete message;
        return 1;
    case CEngineMessage::kRouteAllRun:
        if (!skipNetwork) return SendToPeers(message, true, true);
        break;
    case CEngineMessage::kRouteOthersRun:
        if (!skipNetwork) return SendToPeers(message, false, true);
        delete message;
        return 1;
    case CEngineMessage::kRouteLocal:
        break;
    default:
        // The one exit that leaves a non-null message undeleted. The immediate branch also answers
        // -1 after deleting its message, so the result alone does not tell a caller whether the
        // pointer is still alive.
        return -1;
    }
    Queue(message);
    return 1;
}

int CMessageRouter::SendToPeers(CEngineMessage* message, bool runHere, bool toAll) {
    CMultiplayerNetwork* network = Network();
    bool send = false;
    if (network != nullptr && network->IsSessionActive()) {
        // A missing target holds back only the owner-announces routes; with toAll set the message
        // goes out without one.
        const CGameEntity* target = FindObjectById(message->m_targetId);
        // The byte after the update mask marks an object that must not be announced.
        send = toAll || (target != nullptr && target->m_ownerPlayerId == network->m_nOwnPlayerId &&
                         target->m_kindByte == 0);
    }
    if (send) {
        std::vector<uint8_t> payload;
        message->Marshal(payload);
        // An empty payload means the message has no wire form: nothing is sent, but runHere still
        // decides below whether it runs locally.
        if (!payload.empty())
            network->SendEngineMessage(CTextString(), CMultiplayerNetwork::kSendReliable | CMultiplayerNetwork::kSendToAll,
                                       message->GetType(), message->GetSubType(), payload);
    }
    if (runHere) Queue(message);
    else delete message;
    return 0;
}

int CMessageRouter::SendToOwner(CEngineMessage* message) {
    // Deletes the message on every return below, except where release() passes it on to the queue.
    std::unique_ptr<CEngineMessage> owned(message);
    const CGameEntity* target = message->m_targetId != -1 ? FindObjectById(message->m_targetId) : nullptr;
    if (target == nullptr) return -1;
    CMultiplayerNetwork* network = Network();
    if (network == nullptr || !network->IsSessionActive() || target->m_ownerPlayerId == network->m_nOwnPlayerId) {
        Queue(owned.release());
        return 0;
    }
    std::vector<uint8_t> payload;
    message->Marshal(payload);
    // Without a wire form the message cannot reach an owner on another machine, so it ends here
    // unrun, and the answer is still 0.
    if (payload.empty()) return 0;
    int32_t recipient = target->m_ownerPlayerId;
    int slot = network->GetSlotOfPlayer(recipient, false);
    if (slot == -1) {
        // Objects of no player belong to the areas' own owner ids; those never go to the host.
        const CVelGame* game = Game();
        if (game != nullptr && game->IsAreaOwnerId(recipient)) return -1;
        // The owner has no slot, for example a player who has left, so the host stands in as
        // recipient; the send is given up only when the host has no slot either.
        recipient = network->GetHostPlayerId();
        slot = network->GetSlotOfPlayer(recipient, false);
        if (slot == -1) return -1;
    }
    const bool sent = network->SendEngineMessage(network->GetPlayerName(slot), CMultiplayerNetwork::kSendReliable,
                                                 message->GetType(), message->GetSubType(), payload);
    // An object owned here was queued further up, so the recipient can be this player only when
    // this machine is the host standing in for an absent owner. A failed send then becomes a local
    // run; a failed send to another player is not tried again.
    if (!sent && recipient == network->m_nOwnPlayerId) Queue(owned.release());
    return 0;
}

void CMessageRouter::ProcessMessages() {
    while (!m_queue.empty()) {
        // Taken off the queue before it runs, so a run that adds messages or clears the queue
        // cannot destroy the message it is in. With A and B waiting and A queuing C, the order is
        // A, B, C within this one call.
        std::unique_ptr<CEngineMessage> message = std::move(m_queue.front());
        m_queue.pop_front();
        message->Run();
    }
    CMultiplayerNetwork* network = Network();
    while (network != nullptr && network->IsSessionActive() && network->HasAnyMessage()) {
        int slot = -1, ownSlot = -1;
        int32_t sender = 0;
        std::vector<uint8_t> packet;
        // A failed take ends the loop, which would otherwise spin for as long as HasAnyMessage
        // kept answering yes.
        if (!network->TakeAnyMessage(slot, ownSlot, sender, packet)) break;
        HandlePacket(slot, packet);
    }
    if (network == nullptr || g_pVastelHollin == nullptr) return;
    CMultiplayerMessages& messages = g_pVastelHollin->GetMultiplayerMessages();
    if (network->IsSessionActive() && network->IsHost()) {
        messages.AdoptObjectsOfDepartedPlayers();
        messages.SendRemoteIdChanges();
    }
    // Outside the host branch on purpose of reach: clients step the countdown too, and so does a
    // machine without an active session.
    messages.StepDialogLockCountdown();
}

void CMessageRouter::HandlePacket(int slot, std::span<const uint8_t> packet) {
    if (packet.empty() || g_pVastelHollin == nullptr) return;
    CMultiplayerMessages& messages = g_pVastelHollin->GetMultiplayerMessages();
    if (packet[0] != CEngineMessage::kPacketMark) {
        messages.OnChatLine(slot, packet);
        return;
    }
    // The mark, the major and the minor byte must all be there; HandleEngineMessage reads
    // packet[2] on the strength of this test.
    if (packet.size() < 3) return;
    const uint8_t major = packet[1], minor = packet[2];
    const CMultiplayerNetwork* network = Network();
    const CVelGame* game = Game();
    const bool listed = network != nullptr && game != nullptr &&
                        game->m_multiplayerSettings.IsPlayerListed(network->m_nOwnPlayerId);
    if (!listed) {
        // Before this player is listed only the set-up exchange gets through.
        if (major == 'M' && minor == 'S') messages.OnMultiplayerSettings(slot, packet);
        else if (major == 'V' && minor == 's') messages.OnVersionCheck(slot, packet);
        else if (major == 'P' && minor == 'd') messages.OnCharacterData(slot, packet);
        return;
    }
    // Tested ahead of the code table, because the third byte of an engine packet is a message
    // subtype and not the second letter of a code.
    if (major == CEngineMessage::kTypeEngine) {
        HandleEngineMessage(packet);
        return;
    }
    if (!IsKnownPacketCode(major, minor)) return;
    if (major == 'M' && minor == 'S') messages.OnMultiplayerSettings(slot, packet);
    else if (major == 'V' && minor == 's') messages.OnVersionCheck(slot, packet);
    else if (major == 'P' && minor == 'd') messages.OnCharacterData(slot, packet);
    else messages.OnPacket(slot, packet);
}

void CMessageRouter::HandleEngineMessage(std::span<const uint8_t> packet) {
    // A received message runs directly and never passes through SendMessage, so it is not routed
    // out again. A subtype that yields no message, or a packet that Unmarshal refuses, is dropped
    // unrun.
    std::unique_ptr<CEngineMessage> message(CreateEngineMessage(packet[2]));
    if (message != nullptr && message->Unmarshal(packet)) message->Run();
}

void CMessageRouter::DeleteQueuedMessages() { m_queue.clear(); }

bool CMessageRouter::IsHandOverMessage(std::span<const uint8_t> packet) {
    if (packet.size() < 3 || packet[0] != CEngineMessage::kPacketMark || packet[1] != CEngineMessage::kTypeEngine)
        return false;
    // Subtype 28, a queued script response, is in the list and moves to the host; subtype 43, the
    // forced script pass, is not and answers false.
    return std::find(std::begin(kHandOverSubTypes), std::end(kHandOverSubTypes), packet[2]) !=
           std::end(kHandOverSubTypes);
}

bool CMessageRouter::IsKnownPacketCode(uint8_t major, uint8_t minor) {
    return std::any_of(std::begin(kPacketCodes), std::end(kPacketCodes), [&](const char* code) {
        // Letter case counts: MS and Ms are separate entries.
        return uint8_t(code[0]) == major && uint8_t(code[1]) == minor;
    });
}

void CMessageRouter::CheckMultiplayerState() {
    CVastelHollin* app = g_pVastelHollin;
    CMultiplayerNetwork* network = Network();
    CVelGame* game = Game();
    if (app == nullptr || network == nullptr || game == nullptr) return;
    CMultiplayerSettings& settings = game->m_multiplayerSettings;
    CScreenMultiPlayer* lobby = app->GetEngineMultiPlayer();

    if (network->IsHost()) {
        int32_t reason = -1;
        // An arrival waits until CanSaveGame agrees. Its flag is cleared only inside the branch
        // below, so an arrival refused now is tried again on the next call.
        const bool due = (game->m_bPlayerArrived == 1 && game->CanSaveGame(reason, 0, 0, 1)) ||
                         settings.m_bFromInGame == 1;
        if (due) {
            const CWarp* active = app->GetActiveEngine();
            const bool stay = active != nullptr &&
                              (active == app->GetEngineLoad() || active == app->GetEngineCreateChar() ||
                               active == app->GetEngineConnection() ||
                               (active == lobby && lobby->m_bEnteredFromGame != 0));
            if (!stay && lobby != nullptr) {
                game->GetPartyAreaNames();
                game->m_nTempCursor = 4;
                lobby->m_bEnteredFromGame = 1;
                lobby->UpdateChatViewed(1);
                app->SelectEngine(lobby);
                settings.SetFromInGame(1);
            }
            CMultiplayerMessages& messages = app->GetMultiplayerMessages();
            if (game->m_bPlayerArrived == 1) {
                messages.SendMultiplayerSettings(CTextString());
                messages.RequestPartyCharacters(true, 0, false, true);
            } else if (m_bWasFromInGame == 0 && settings.m_bFromInGame == 1) {
                // Without an arrival the characters are asked for only when the flag goes from 0
                // to 1 between two calls; while it stays 1 the request is not repeated.
                messages.RequestPartyCharacters(true, 0, false, true);
            }
            game->m_bPlayerArrived = 0;
        }
    }
    // Stored after the host block, which still needs the value of the previous call for its
    // comparison.
    m_bWasFromInGame = settings.m_bFromInGame;

    if (app->m_bLeaveRequested == 1) {
        app->m_bLeaveRequested = 0;
        network->Disconnect(true);
    }

    CMultiplayerMessages& messages = app->GetMultiplayerMessages();
    if (messages.m_bConnectionClosed) {
        if (game->m_bGameInProgress != 0) {
            if (lobby != nullptr) {
                lobby->Logout();
                lobby->m_bEnteredFromGame = 0;
                lobby->UpdateChatViewed(0);
            }
            // The connection screen shows the pending network message once it has its popup.
            if (CScreenConnection* connection = app->GetEngineConnection(); connection != nullptr)
                app->SelectEngine(connection);
            // A host still in its session keeps the game as it stood.
            if (network->IsSessionActive() && network->IsHost()) game->SaveGame(false, false, true, false);
            // Comes after the save above, which needs the game still standing.
            game->DestroyGame(true, false);
        }
        // Has to follow the save test, which asks whether the session is still active;
        // disconnecting earlier could cost the host its save.
        if (network->IsSessionActive()) network->Disconnect(true);
        messages.m_bConnectionClosed = false;
    }
}

int SendToRouter(CEngineMessage* message, bool skipNetwork) {
    if (message == nullptr) return -1;
    if (g_pVastelHollin == nullptr) {
        delete message;
        return -1;
    }
    // A route outside the table leaves the message with its sender; asked first, since the
    // router may run and delete the message at once.
    const int16_t route = message->GetRoute();
    // The range test relies on the owner route being the lowest constant and the local route the
    // highest. SendMessage would leave such a message undeleted, so it is deleted here: a caller
    // of this function has given its message away whatever the answer.
    if (route < CEngineMessage::kRouteToOwner || route > CEngineMessage::kRouteLocal) {
        delete message;
        return -1;
    }
    return g_pVastelHollin->GetMessageRouter().SendMessage(message, skipNetwork);
}
