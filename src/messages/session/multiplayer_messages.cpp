/*
 * Receives the packets of a multiplayer session and builds the outgoing ones. OnPacket picks a
 * receiver by the two letters after the packet's first byte; the receivers below check this
 * machine's role and the packet's size or contents before they change the game, and those for
 * announcements also check that the sender is the host. Replies and announcements leave through
 * SendToPlayer, SendToAll or SendToHost, while the two time packets are queued in m_outgoing. The
 * dialog lock itself lives in the host's game settings, and each machine tracks its own request,
 * reply and countdown in members here.
 */
#include "messages/session/multiplayer_messages.h"

#include <algorithm>
#include <string>

#include "core/app/chat_history.h"
#include "core/app/hollin.h"
#include "core/app/vastel_hollin.h"
#include "core/types/byte_reader.h"
#include "core/types/byte_writer.h"
#include "core/types/text_string.h"
#include "game/object_id_table.h"
#include "game/session/remote_id_map.h"
#include "game/vel_game.h"
#include "net/multiplayer_network.h"
#include "game/session/multiplayer_settings.h"
#include "platform/engine_log.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/objects/resource.h"
#include "resources/names/resource_name.h"
#include "resources/text/string_overrides.h"
#include "resources/text/string_table.h"
#include "screens/front_end/screen_connection.h"
#include "screens/create_char/screen_create_char.h"
#include "screens/front_end/screen_load.h"
#include "screens/front_end/screen_multi_player.h"
#include "screens/world/screen_world.h"
#include "world/objects/game_entity.h"

// Null until the application object exists, so a caller has to test the result.
CMultiplayerMessages* GetApplicationMessages() {
    return g_pVastelHollin != nullptr ? &g_pVastelHollin->GetMultiplayerMessages() : nullptr;
}

CMultiplayerMessages::CMultiplayerMessages() {
    for (uint8_t& slot : m_syncSlots) slot = kFreeRecord;
}
CMultiplayerMessages::~CMultiplayerMessages() = default;

// Stores one player's state and returns false, with nothing changed, for a slot out of range. The
// local byte and word are taken over only when the packet concerns this machine's own slot.
bool CMultiplayerMessages::OnPlayerSlotState(CHollin& app, int16_t slot, int32_t first, int32_t second,
                                             uint8_t flag, int32_t third, uint8_t localByte,
                                             int32_t localWord) {
    CPlayerSlotStates& states = app.m_playerSlots;
    if (!CPlayerSlotStates::IsValidSlot(slot)) return false;
    states.SetFirst(slot, first);
    states.SetSecond(slot, second);
    states.SetFlag(slot, flag);
    states.SetThird(slot, third);
    // The comparison uses the local slot as it stood before this call, and localWord then replaces
    // it. With local slot 2, a call for slot 2 with localWord 3 makes 3 the local slot, and a call
    // for slot 1 leaves it alone.
    if (slot == states.m_nLocalSlot) {
        app.m_nLocalPlayerByte = localByte;
        states.m_nLocalSlot = localWord;
    }
    return true;
}

// Zero marks a free entry, so a player id of 0 cannot be recorded. The id goes into the first free
// entry without a search for duplicates, and false means that the list is full.
// AdoptObjectsOfDepartedPlayers empties the list on the host.
bool CMultiplayerMessages::AddDepartedPlayer(int32_t playerId) {
    for (int32_t& entry : m_departedPlayers) {
        if (entry != 0) continue;
        entry = playerId;
        m_bDepartedChanged = true;
        return true;
    }
    return false;
}

void CMultiplayerMessages::Service() {
    if (g_pVastelHollin != nullptr) g_pVastelHollin->GetChatHistory().ShowNewLines();
}

// Must be called while the object can still be found by its id, since its owner's ids are read
// from it. The notice is queued in the game's remote id map and not sent here; SendRemoteIdChanges
// sends the removals that the map holds.
void CMultiplayerMessages::AnnounceObjectRemoval(int32_t id) {
    CVelGame* game = CObjectIdTable::GetAttachedGame();
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    // While the game is being torn down its objects go without a notice.
    if (game == nullptr || network == nullptr || !network->IsSessionActive() || game->m_bTearingDown) return;
    const CGameEntity* object = FindObjectById(id);
    // A machine speaks only for the objects it owns itself.
    if (object == nullptr || object->m_ownerPlayerId != network->m_nOwnPlayerId) return;
    // A client's request to the host travels with the session transport, which is not there yet.
    if (network->IsHost()) game->m_remoteIds.QueueRemovalNotice(object->m_ownerPlayerId, object->m_ownerObjectId);
}

namespace {

// The clock difference, in units of m_gameTime and in either direction, that OnPacketTt leaves
// uncorrected.
constexpr uint32_t kTimeTolerance = 5;

// Null without an application or a game. A non-null result therefore also proves g_pVastelHollin
// non-null, which OnPacketTt relies on.
CTimerWorld* WorldTimer() {
    CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr;
    return game != nullptr ? &game->GetWorldTimer() : nullptr;
}

}  // namespace

// The client's side of the clock: it asks the host to add an amount of time. The bytes are queued
// and not sent here, and they begin with the two letters because they do not pass through
// SendEngineMessage, which takes the letters as separate arguments.
void CMultiplayerMessages::SendPacketTc(uint32_t ticks) {
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    if (network == nullptr || !network->IsSessionActive() || network->IsHost()) return;
    CByteWriter writer;
    writer.U8('T');
    writer.U8('c');
    writer.U32(ticks);
    m_outgoing.push_back({true, writer.Take()});
}

// The host's side of the clock: it carries an absolute time, where SendPacketTc carries an amount
// to add. True means that the packet was queued.
bool CMultiplayerMessages::SendPacketTt(uint32_t time, uint8_t jump) {
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    if (network == nullptr || !network->IsSessionActive() || !network->IsHost()) return false;
    CByteWriter writer;
    writer.U8('T');
    writer.U8('t');
    writer.U32(time);
    writer.U8(jump);
    m_outgoing.push_back({false, writer.Take()});
    return true;
}

// Moves the host's clock only; nothing is sent to the clients from here.
void CMultiplayerMessages::OnPacketTc(uint32_t ticks) {
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    CTimerWorld* timer = WorldTimer();
    if (network == nullptr || !network->IsSessionActive() || !network->IsHost() || timer == nullptr) return;
    timer->AddTime(ticks);
}

// Sets a client's clock to the host's. A jump of 1 is applied however small it is; otherwise a
// difference of up to 5 is ignored, so that small drift does not make the clock twitch. With a
// local time of 1000, a packet saying 1004 changes nothing and one saying 1006 sets the clock.
void CMultiplayerMessages::OnPacketTt(uint32_t time, uint8_t jump) {
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    CTimerWorld* timer = WorldTimer();
    if (network == nullptr || !network->IsSessionActive() || network->IsHost() || timer == nullptr) return;
    const uint32_t before = timer->m_gameTime;
    // The subtraction is done in signed 64 bits because the times are unsigned: 2 minus 5 has to
    // give -3 and not a huge number.
    const int64_t drift = int64_t(before) - int64_t(time);
    if (jump != 1 && drift >= -int64_t(kTimeTolerance) && drift <= int64_t(kTimeTolerance)) return;
    timer->m_gameTime = time;
    // Comes after the assignment, so that day and night are worked out from the new time.
    timer->UpdateDayNight();
    if (jump == 1 && g_pVastelHollin->GetEngineWorld() != nullptr)
        g_pVastelHollin->GetEngineWorld()->m_nPendingTimeStep = time - before;
}

namespace {

// False for both roles without an active session, so a false InSession(true) does not mean that
// this machine is a client. A true result also proves that the network exists, which several
// receivers below use without another test.
bool InSession(bool host) {
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    return network != nullptr && network->IsSessionActive() && network->IsHost() == host;
}

// The comparison is case-sensitive, which keeps "ML" and "Ml" apart. The length test comes first
// so that a short packet is never indexed.
bool IsCode(std::span<const uint8_t> packet, const char* code) {
    return packet.size() >= 3 && packet[1] == uint8_t(code[0]) && packet[2] == uint8_t(code[1]);
}

// The value byte of a packet of exactly 0xFF, two letters and one byte.
bool ReadValueByte(std::span<const uint8_t> packet, uint8_t& value) {
    if (packet.size() != 4) return false;
    value = packet[3];
    return true;
}

// A removal made for another player: the object leaves its area when it stands in one, else its
// id is freed and it is deleted.
void RemoveObjectHere(int32_t id) {
    // The lookup is made at the moment of removal, so an id that is listed twice, or whose object
    // went with an earlier one, is passed over.
    CGameEntity* object = FindObjectById(id);
    if (object == nullptr) return;
    if (object->m_pArea != nullptr) object->RemoveFromArea();
    else object->RemoveAndDelete();
}

}  // namespace

// Tries the codes in table order and hands the whole packet, envelope included, to the first
// match. A code that is not in the table is dropped without a log line, and the receiver's result
// is not used.
void CMultiplayerMessages::OnPacket(int slot, std::span<const uint8_t> packet) {
    struct SReceiver {
        const char* m_code;
        bool (CMultiplayerMessages::*m_receive)(int, std::span<const uint8_t>);
    };
    // Every receiver needs the same signature, bool with a slot and a packet, to be listed here. A
    // code entered twice would reach only its first receiver.
    static constexpr SReceiver kReceivers[] = {
        {"DC", &CMultiplayerMessages::OnDialogClosed},     {"ML", &CMultiplayerMessages::OnFromInGameRequest},
        {"Dr", &CMultiplayerMessages::OnDialogReply},
        {"DK", &CMultiplayerMessages::OnDialogKick},
        {"Ml", &CMultiplayerMessages::OnFromInGame},       {"OC", &CMultiplayerMessages::OnRemoteIdsAdded},
        {"OD", &CMultiplayerMessages::OnObjectsDestroyed}, {"RD", &CMultiplayerMessages::OnResourceRequest},
        {"SS", &CMultiplayerMessages::OnSyncSignal},       {"BS", &CMultiplayerMessages::OnPlayerSlotStatePacket},
        {"KH", &CMultiplayerMessages::OnKicked},           {"KS", &CMultiplayerMessages::OnPlayerKicked},
        {"RR", &CMultiplayerMessages::OnResourceData},     {"RS", &CMultiplayerMessages::OnResourceChanged},
        {"XA", &CMultiplayerMessages::OnAreaTransition},   {"xA", &CMultiplayerMessages::OnPartyTransition},
        {"XP", &CMultiplayerMessages::OnTransitionPrompt},
        {"QA", &CMultiplayerMessages::ReceivePauseState},  {"QR", &CMultiplayerMessages::OnPauseRequest},
        {"RA", &CMultiplayerMessages::OnRest},             {"Rr", &CMultiplayerMessages::OnRestRequest},
        {"IR", &CMultiplayerMessages::OnItemRequest},
        {"jA", &CMultiplayerMessages::OnJournalEntryAdded},
        {"jE", &CMultiplayerMessages::OnJournalEntryAddRequest},
        {"jD", &CMultiplayerMessages::OnJournalEntryDone},
        {"jd", &CMultiplayerMessages::OnJournalEntryDoneRequest},
        {"jR", &CMultiplayerMessages::OnJournalEntryRemoved},
        {"jr", &CMultiplayerMessages::OnJournalEntryRemoveRequest},
        {"jC", &CMultiplayerMessages::OnJournalEntryChanged},
        {"jc", &CMultiplayerMessages::OnJournalEntryChangeRequest},
        {"jU", &CMultiplayerMessages::OnJournalUserEntry},
        {"ju", &CMultiplayerMessages::OnJournalUserEntryRequest},
        {"MN", &CMultiplayerMessages::OnGameOptionFlags},  {"Mn", &CMultiplayerMessages::OnGameOptionFlagsRequest},
        {"ma", &CMultiplayerMessages::OnWorldMapTravel},   {"mQ", &CMultiplayerMessages::OnWorldMapTravelRequest},
        {"ms", &CMultiplayerMessages::OnWorldMapState},    {"mc", &CMultiplayerMessages::OnWorldMapClosed},
        {"mr", &CMultiplayerMessages::OnWorldMapRequest},
        {"xr", &CMultiplayerMessages::OnRegionTravelRequest},
        {"A2", &CMultiplayerMessages::OnAreaNoteAdded},    {"Aa", &CMultiplayerMessages::OnAreaNoteChanged},
        {"A1", &CMultiplayerMessages::OnAreaNoteRequest},  {"An", &CMultiplayerMessages::OnAreaNoteChangeRequest},
        {"bC", &CMultiplayerMessages::OnBiography},        {"bc", &CMultiplayerMessages::OnBiographyRequest},
        {"Oc", &CMultiplayerMessages::OnObjectOwnerChange},
        {"OA", &CMultiplayerMessages::OnObjectCreated},
        {"OP", &CMultiplayerMessages::OnObjectsPurged},
        {"Os", &CMultiplayerMessages::OnObjectOwner},
        {"Ma", &CMultiplayerMessages::OnLobbyFlag},
        {"Ja", &CMultiplayerMessages::OnChapter},          {"ta", &CMultiplayerMessages::OnTextScreen},
        {"NA", &CMultiplayerMessages::OnMovie},            {"NR", &CMultiplayerMessages::OnMovieRequest},
        {"Jr", &CMultiplayerMessages::OnChapterRequest},   {"mR", &CMultiplayerMessages::OnAreaRevealed},
        {"qr", &CMultiplayerMessages::OnReformPartyRequest},
        {"qs", &CMultiplayerMessages::OnReformParty},
        {"PU", &CMultiplayerMessages::OnCharacterUpdateRequest},
        {"Pu", &CMultiplayerMessages::OnCharacterUpdate},
        {"tc", &CMultiplayerMessages::OnTextContinue},
        {"Ww", &CMultiplayerMessages::OnWeather},
        {"MD", &CMultiplayerMessages::OnSettingsRequest},  {"Mc", &CMultiplayerMessages::OnCharacterOwner},
        {"Mr", &CMultiplayerMessages::OnCharacterReady},   {"Ms", &CMultiplayerMessages::OnCharacterStatus},
        {"Mp", &CMultiplayerMessages::OnPermission},       {"My", &CMultiplayerMessages::OnPlayerListed},
        {"M9", &CMultiplayerMessages::OnSharedOption},     {"Mi", &CMultiplayerMessages::OnImportSetting},
        {"Mj", &CMultiplayerMessages::OnListenToJoin},     {"M6", &CMultiplayerMessages::OnOptionLimits},
        {"KR", &CMultiplayerMessages::OnKickRequest},
    };
    for (const SReceiver& r : kReceivers)
        if (IsCode(packet, r.m_code)) {
            (this->*r.m_receive)(slot, packet);
            return;
        }
}

// Sends to one player, addressed by name. The payload excludes the code letters, which go
// separately; without an active session nothing is sent and the result is false.
bool CMultiplayerMessages::SendToPlayer(const CTextString& name, uint8_t major, uint8_t minor,
                                        std::span<const uint8_t> payload) {
    CMultiplayerNetwork* network = GetApplicationNetwork();
    return network != nullptr && network->IsSessionActive() &&
           network->SendEngineMessage(name, CMultiplayerNetwork::kSendReliable, major, minor, payload);
}

// With kSendToAll the name is left empty. By default unconnectedToo adds nothing;
// SendGameOptionFlags sets it to reach players who are not yet connected as well.
bool CMultiplayerMessages::SendToAll(uint8_t major, uint8_t minor, std::span<const uint8_t> payload,
                                     bool unconnectedToo) {
    CMultiplayerNetwork* network = GetApplicationNetwork();
    uint32_t flags = CMultiplayerNetwork::kSendReliable | CMultiplayerNetwork::kSendToAll;
    if (unconnectedToo) flags |= CMultiplayerNetwork::kSendToUnconnected;
    return network != nullptr && network->IsSessionActive() &&
           network->SendEngineMessage(CTextString(), flags, major, minor, payload);
}

// Fails when the host's name is not known. The test for an active session is left to SendToPlayer.
bool CMultiplayerMessages::SendToHost(uint8_t major, uint8_t minor, std::span<const uint8_t> payload) {
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    if (network == nullptr) return false;
    const CTextString host = network->GetHostName();
    return !host.IsEmpty() && SendToPlayer(host, major, minor, payload);
}

bool CMultiplayerMessages::IsFromHost(int slot) {
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    if (network == nullptr) return false;
    const int32_t host = network->GetHostPlayerId();
    // Zero stands for no known host. It is refused first, because a slot without a player could
    // otherwise match it with an id of zero.
    return host != 0 && network->GetPlayerIdOfSlot(slot) == host;
}

bool CMultiplayerMessages::SendFromInGame(uint8_t value) {
    if (!InSession(true)) return false;
    const uint8_t payload[] = {value};
    return SendToAll('M', 'l', payload);
}

bool CMultiplayerMessages::SendFromInGameRequest(uint8_t value) {
    if (!InSession(false)) return false;
    const uint8_t payload[] = {value};
    return SendToHost('M', 'L', payload);
}

// Runs on the host when a client asks for the value to change. The permissions are looked up by
// the sender's slot, and either of the two is enough. The handler stores the value and does not
// announce it.
bool CMultiplayerMessages::OnFromInGameRequest(int slot, std::span<const uint8_t> packet) {
    CVelGame* game = Game();
    uint8_t value = 0;
    if (!InSession(true) || game == nullptr || !ReadValueByte(packet, value)) return false;
    CMultiplayerSettings& settings = game->m_multiplayerSettings;
    if (!settings.GetPermission(slot, 6) && !settings.GetPermission(slot, 7)) return false;
    settings.SetFromInGame(value);
    return true;
}

bool CMultiplayerMessages::SendGameOptionFlags(const CTextString& name) {
    const CVelGame* game = Game();
    if (!InSession(true) || game == nullptr) return false;
    const CGameOptions& o = game->m_options;
    // One option per bit: with nightmare mode and the XP bonus on and the rest off, the byte is 1
    // | 8 = 9.
    const uint8_t flags[] = {uint8_t((o.m_bNightmareMode != 0 ? 1 : 0) | (o.m_bStoryMode != 0 ? 2 : 0) |
                                     (o.m_bNightmareBonusGold != 0 ? 4 : 0) | (o.m_bNightmareBonusXP != 0 ? 8 : 0))};
    // An empty name means everyone, so a caller that means one player must make sure that the name
    // is not empty.
    return name.IsEmpty() ? SendToAll('M', 'N', flags, true) : SendToPlayer(name, 'M', 'N', flags);
}

bool CMultiplayerMessages::RequestGameOptionFlags() {
    return InSession(false) && SendToHost('M', 'n', std::span<const uint8_t>());
}

bool CMultiplayerMessages::OnGameOptionFlagsRequest(int slot, std::span<const uint8_t> packet) {
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    // The request has no payload, so a valid packet is the bare three-byte envelope.
    if (!InSession(true) || packet.size() != 3 || network == nullptr) return false;
    const CTextString name = network->GetPlayerName(slot);
    // The test for an empty name matters: SendGameOptionFlags would take an empty name as an order
    // to send to everyone.
    return !name.IsEmpty() && SendGameOptionFlags(name);
}

// Unpacks the byte built by SendGameOptionFlags. A 9 clears the gold bonus, sets the XP bonus,
// switches on the mode of bit 1 and switches off story mode. Bit 1 comes from the host's
// m_bNightmareMode and is applied here through SetLegacyMode.
bool CMultiplayerMessages::OnGameOptionFlags(int slot, std::span<const uint8_t> packet) {
    CVelGame* game = Game();
    uint8_t flags = 0;
    if (!InSession(false) || game == nullptr || !IsFromHost(slot) || !ReadValueByte(packet, flags)) return false;
    CGameOptions& o = game->m_options;
    o.m_bNightmareBonusGold = (flags & 4) != 0 ? 1 : 0;
    o.m_bNightmareBonusXP = (flags & 8) != 0 ? 1 : 0;
    o.SetLegacyMode(flags & 1);
    o.SetStoryMode(flags & 2);
    return true;
}

// Stores the host's value and, when it is 1, brings the client to the multiplayer screen. Once the
// value is stored the result is true, whether or not the screen changes.
bool CMultiplayerMessages::OnFromInGame(int slot, std::span<const uint8_t> packet) {
    CVelGame* game = Game();
    uint8_t value = 0;
    if (!InSession(false) || game == nullptr || !IsFromHost(slot) || !ReadValueByte(packet, value)) return false;
    game->m_multiplayerSettings.SetFromInGame(value);
    CScreenMultiPlayer* lobby = g_pVastelHollin->GetEngineMultiPlayer();
    if (value != 1 || lobby == nullptr) return true;
    const CWarp* active = g_pVastelHollin->GetActiveEngine();
    // The lobby is already showing, so its chat is refreshed and no screen is selected again.
    if (active == lobby) {
        lobby->UpdateChatViewed(1);
        return true;
    }
    // A player who is creating a character, loading or connecting is not pulled out of that
    // screen.
    if (active != nullptr && (active == g_pVastelHollin->GetEngineCreateChar() ||
                              active == g_pVastelHollin->GetEngineLoad() ||
                              active == g_pVastelHollin->GetEngineConnection()))
        return true;
    game->m_nTempCursor = 4;
    lobby->UpdateChatViewed(1);
    g_pVastelHollin->SelectEngine(lobby);
    return true;
}

namespace {

// The frames an answered request holds before it closes by itself.
constexpr int32_t kDialogReplyFrames = 5;
// The two values of m_nInterfaceState that RequestPacketDr and OnDialogKick treat as a running
// conversation.
constexpr int32_t kConversationState = 386;
constexpr int32_t kPrivateConversationState = 1282;

}  // namespace

// Asks for the dialog lock and is meant to be called again until it is settled. It gives 0 when no
// request can be made, 2 while a client waits, and otherwise the answer: the host decides at once
// with 1 for granted or 3 for already locked, and a client gets the byte the host sent. The
// argument matters only for a client, whose request carries it.
uint8_t CMultiplayerMessages::RequestPacketDr(uint8_t permissionCheck) {
    CVelGame* game = Game();
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    if (game == nullptr || network == nullptr || !network->IsSessionActive()) return 0;
    if (network->IsHost()) {
        const CScreenWorld* world = g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineWorld() : nullptr;
        const bool inConversation = game->m_nInterfaceState == kConversationState ||
                                    game->m_nInterfaceState == kPrivateConversationState ||
                                    (world != nullptr && world->m_bConversationShown != 0);
        if (game->m_bPaused != 0 || inConversation) return 0;
        CMultiplayerSettings& settings = game->m_multiplayerSettings;
        // The lock is refused whoever holds it, the host itself included.
        if (settings.m_bDialogLock != 0) return 3;
        settings.m_bDialogLock = 1;
        settings.m_nDialogLockHolder = network->m_nOwnPlayerId;
        settings.m_nDialogLockFrames = 0;
        // The host grants its own request, so it sets the state as if a reply had come. This also
        // starts the countdown in StepDialogLockCountdown.
        m_bDialogRequested = m_bDialogReplyReceived = 1;
        m_nDialogReply = 1;
        m_nDialogCountdown = kDialogReplyFrames;
        return 1;
    }
    if (network->GetHostName().IsEmpty()) return 0;
    // The first call of a client sends the request and returns 2; the flag keeps later calls from
    // sending it again.
    if (m_bDialogRequested == 0) {
        const uint8_t payload[] = {permissionCheck};
        SendToHost('D', 'R', payload);
        m_bDialogRequested = 1;
        m_bDialogReplyReceived = 0;
        m_nDialogCountdown = 0;
        return 2;
    }
    if (m_bDialogReplyReceived == 0) {
        std::vector<uint8_t> packet;
        int slot = -1;
        // The reply may already have come in through OnPacket. If not, it is taken from the queue
        // here and given to the same handler. A packet that the handler refuses is used up, and
        // the caller goes on waiting.
        if (!TakeQueuedPacket('D', 'r', packet, slot) || !OnDialogReply(slot, packet)) return 2;
    }
    const uint8_t reply = m_nDialogReply;
    // Clearing both flags ends the request: the countdown stops, and the next call starts a new
    // one.
    m_bDialogRequested = m_bDialogReplyReceived = 0;
    return reply;
}

// A reply counts only while a request is open, so one that arrives after SendDialogClosed is
// ignored. It starts the countdown within which RequestPacketDr has to collect it.
bool CMultiplayerMessages::OnDialogReply(int slot, std::span<const uint8_t> packet) {
    uint8_t reply = 0;
    if (!InSession(false) || !IsFromHost(slot) || m_bDialogRequested == 0 || !ReadValueByte(packet, reply))
        return false;
    m_nDialogReply = reply;
    m_bDialogReplyReceived = 1;
    m_nDialogCountdown = kDialogReplyFrames;
    return true;
}

// Gives up this machine's claim to the lock. The host releases the lock directly, and only when it
// is the holder, so a client's lock survives the call; a client tells the host, which releases it
// in OnDialogClosed.
void CMultiplayerMessages::SendDialogClosed() {
    CVelGame* game = Game();
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    if (game != nullptr && network != nullptr && network->IsSessionActive()) {
        CMultiplayerSettings& settings = game->m_multiplayerSettings;
        if (network->IsHost()) {
            if (settings.m_nDialogLockHolder == network->m_nOwnPlayerId) settings.ReleaseDialogLock();
        } else {
            const uint8_t payload[] = {1};
            SendToHost('D', 'C', payload);
        }
    }
    // The local request state is reset even without a session, so that no old request is left
    // open.
    m_bDialogRequested = m_bDialogReplyReceived = m_nDialogReply = 0;
    m_nDialogCountdown = 0;
}

bool CMultiplayerMessages::OnDialogClosed(int slot, std::span<const uint8_t> packet) {
    CVelGame* game = Game();
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    if (!InSession(true) || game == nullptr) return false;
    CMultiplayerSettings& settings = game->m_multiplayerSettings;
    const int32_t sender = network->GetPlayerIdOfSlot(slot);
    // Only the holder can release the lock. A sender id of zero means that no player was found for
    // the slot.
    if (sender == 0 || settings.m_bDialogLock == 0 || settings.m_nDialogLockHolder != sender) return false;
    settings.ReleaseDialogLock();
    return true;
}

// Asks the holder of the lock to give it up. The lock stays held until the holder's own "DC"
// packet arrives, except when the holder is no longer there.
void CMultiplayerMessages::SendDialogKick() {
    CVelGame* game = Game();
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    if (!InSession(true) || game == nullptr) return;
    const int slot = network->GetSlotOfPlayer(game->m_multiplayerSettings.m_nDialogLockHolder, false);
    // The holder has no slot any more and could not answer, so the lock is released here instead
    // of being left held.
    if (slot < 0) {
        game->m_multiplayerSettings.ReleaseDialogLock();
        return;
    }
    if (game->m_multiplayerSettings.m_nDialogLockHolder == network->m_nOwnPlayerId) return;
    SendToPlayer(network->GetPlayerName(slot), 'D', 'K', {});
}

// A client in a conversation keeps the lock and sends nothing back; otherwise it closes its
// request, which tells the host. The result is true in both cases, as the packet was valid.
bool CMultiplayerMessages::OnDialogKick(int slot, std::span<const uint8_t> packet) {
    (void)packet;
    const CVelGame* game = Game();
    if (!InSession(false) || game == nullptr || !IsFromHost(slot)) return false;
    const bool inConversation =
        game->m_nInterfaceState == kConversationState || game->m_nInterfaceState == kPrivateConversationState;
    if (!inConversation) SendDialogClosed();
    return true;
}

void CMultiplayerMessages::StepDialogLockCountdown() {
    if (m_bDialogRequested != 1 || m_bDialogReplyReceived != 1) return;
    // The decrement comes before the test: from 5, five steps lead to 0 and the sixth reaches -1
    // and closes the request.
    if (--m_nDialogCountdown < 0) SendDialogClosed();
}

// Works on the host only. The flag spares the walk over the list when nobody has left; each entry
// is set back to zero, which frees it for AddDepartedPlayer.
void CMultiplayerMessages::AdoptObjectsOfDepartedPlayers() {
    CVelGame* game = Game();
    if (!InSession(true) || game == nullptr || !m_bDepartedChanged) return;
    for (int32_t& playerId : m_departedPlayers) {
        if (playerId != 0) game->m_remoteIds.ReassignObjectsOfPlayer(playerId);
        playerId = 0;
    }
    m_bDepartedChanged = false;
}

// Additions are sent before removals. OnObjectsDestroyed skips an object that its map does not
// know, so a removal must not go ahead of the addition it depends on.
void CMultiplayerMessages::SendRemoteIdChanges() {
    CVelGame* game = Game();
    if (!InSession(true) || game == nullptr) return;
    CRemoteIdMap& map = game->m_remoteIds;
    if (map.GetRemapCount() > 0) {
        CByteWriter writer;
        map.WriteAdditions(writer);
        SendToAll('O', 'C', writer.Data());
    }
    if (map.GetRemovalCount() > 0) {
        CByteWriter writer;
        map.WriteRemovals(writer);
        SendToAll('O', 'D', writer.Data());
    }
}

bool CMultiplayerMessages::OnRemoteIdsAdded(int slot, std::span<const uint8_t> packet) {
    CVelGame* game = Game();
    if (!InSession(false) || game == nullptr || !IsFromHost(slot)) return false;
    CByteReader reader(packet, "OC");
    if (reader.Skip(3) && game->m_remoteIds.ApplyAdditions(reader)) return true;
    // A read past the end leaves the reader's own error text; data that could be read but was not
    // accepted is logged as malformed.
    EngineLog("%s; dropped", reader.Failed() ? reader.Error().c_str() : "OC: malformed");
    return false;
}

// Claims an object of another player for this machine; an object it already owns gives false. The
// host enters the change in its own map, while a client sends the old owner and id followed by the
// new ones, in the order OnObjectOwnerChange reads them.
bool CMultiplayerMessages::SendObjectOwnerChange(int32_t objectId) {
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    CVelGame* game = Game();
    if (network == nullptr || !network->IsSessionActive() || game == nullptr) return false;
    const CGameEntity* object = FindObjectById(objectId);
    const int32_t self = network->m_nOwnPlayerId;
    if (object == nullptr || object->m_ownerPlayerId == self) return false;
    if (network->IsHost()) return game->m_remoteIds.Remap(object->m_ownerPlayerId, object->m_ownerObjectId, self, objectId, 0) != 0;
    CByteWriter writer;
    writer.U32(uint32_t(object->m_ownerPlayerId));
    writer.I32(object->m_ownerObjectId);
    writer.U32(uint32_t(self));
    writer.I32(objectId);
    return SendToHost('O', 'c', writer.Data());
}

bool CMultiplayerMessages::OnObjectOwnerChange(int slot, std::span<const uint8_t> packet) {
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    CVelGame* game = Game();
    if (!InSession(true) || game == nullptr || slot < 0) return false;
    // Four fields of 4 bytes each: old owner, old object id, new owner, new object id.
    constexpr size_t kRecord = 16;
    if (packet.size() != kEnvelopeSize + kRecord) {
        // The min keeps the unsigned subtraction from wrapping: a packet shorter than the envelope
        // is logged as 0 bytes.
        EngineLog("Oc: %zu bytes after the envelope, not %zu; dropped", packet.size() - std::min(packet.size(), kEnvelopeSize), kRecord);
        return false;
    }
    CByteReader reader(packet, "Oc");
    uint32_t owner = 0, newOwner = 0;
    int32_t remoteId = 0, newRemoteId = 0;
    if (!reader.Skip(kEnvelopeSize) || !reader.U32(owner) || !reader.I32(remoteId) || !reader.U32(newOwner) ||
        !reader.I32(newRemoteId))
        return false;
    // Anyone else's name in the new owner's field would take the object from its owner.
    if (int32_t(newOwner) != network->GetPlayerIdOfSlot(slot)) {
        // The new owner is the third field, after two fields of 4 bytes, hence the 8.
        EngineLog("Oc: the new owner at offset %zu is not the sender; dropped", kEnvelopeSize + 8);
        return false;
    }
    return game->m_remoteIds.Remap(int32_t(owner), remoteId, int32_t(newOwner), newRemoteId, 0) != 0;
}

bool CMultiplayerMessages::SendObjectsPurged() {
    return InSession(true) && SendToAll('O', 'P', std::span<const uint8_t>());
}

bool CMultiplayerMessages::SendLobbyFlag(uint8_t on) {
    if (!InSession(true)) return false;
    const uint8_t payload[] = {on};
    return SendToAll('M', 'a', payload);
}

bool CMultiplayerMessages::OnLobbyFlag(int slot, std::span<const uint8_t> packet) {
    CVelGame* game = Game();
    uint8_t value = 0;
    if (!InSession(false) || game == nullptr || !IsFromHost(slot) || !ReadValueByte(packet, value)) return false;
    game->m_multiplayerSettings.m_bLobbyFlag = value;
    return true;
}

// Reads the whole list before it removes anything, so a packet that ends early removes nothing. A
// pair of owner and id that the map does not know is skipped, and a count of zero is valid.
bool CMultiplayerMessages::OnObjectsDestroyed(int slot, std::span<const uint8_t> packet) {
    CVelGame* game = Game();
    if (!InSession(false) || game == nullptr || !IsFromHost(slot)) return false;
    CByteReader reader(packet, "destroyed objects");
    int16_t count = 0;
    if (!reader.Skip(3) || !reader.I16(count) || count < 0) return false;
    std::vector<int32_t> ids;
    for (int i = 0; i < count; ++i) {
        uint32_t owner = 0;
        int32_t remoteId = 0, localId = -1;
        if (!reader.U32(owner) || !reader.I32(remoteId)) return false;
        if (game->m_remoteIds.Lookup(int32_t(owner), remoteId, localId)) ids.push_back(localId);
    }
    // Set only while these removals run, which marks them as ordered by the host.
    m_bRemovingRemoteObject = true;
    for (int32_t id : ids) RemoveObjectHere(id);
    m_bRemovingRemoteObject = false;
    return true;
}

namespace {

// The longest name OnResourceRequest accepts; a request is the envelope, a 4-byte type and 1 to 8
// characters of name.
constexpr size_t kMaxResourceName = 8;

}  // namespace

// Services the network first and then looks in the queue. TakeQueuedPacket alone sees just what is
// queued already.
bool CMultiplayerMessages::TakePendingPacket(uint8_t major, uint8_t minor, std::vector<uint8_t>& packet, int& slot) {
    ServiceNetwork();
    return TakeQueuedPacket(major, minor, packet, slot);
}

// Searches the slots in ascending order, so the lowest slot with such a message is served first.
// The slot is written only on success, and a message that is announced but cannot be taken ends
// the search.
bool CMultiplayerMessages::TakeQueuedPacket(uint8_t major, uint8_t minor, std::vector<uint8_t>& packet, int& slot) {
    CMultiplayerNetwork* network = GetApplicationNetwork();
    if (network == nullptr) return false;
    for (int s = 0; s < CMultiplayerNetwork::kPlayerSlots; ++s) {
        const CTextString name = network->GetPlayerName(s);
        if (name.IsEmpty() || !network->HasMessage(name, major, minor)) continue;
        int32_t sender = 0;
        if (!network->TakeMessage(name, major, minor, sender, packet)) return false;
        slot = s;
        return true;
    }
    return false;
}

// Serves a resource from the host to the player who asked. A refused request gets no reply, so the
// asking side learns nothing from here.
bool CMultiplayerMessages::OnResourceRequest(int slot, std::span<const uint8_t> packet) {
    CMultiplayerNetwork* network = GetApplicationNetwork();
    if (network == nullptr || !network->IsSessionActive() || !network->IsHost()) return false;
    const CTextString player = network->GetPlayerName(slot);
    if (player.IsEmpty()) return false;
    // The name is a peer's: it only ever names a catalog entry, and is held to a resource name's
    // length.
    if (packet.size() < kEnvelopeSize + 4 + 1 || packet.size() > kEnvelopeSize + 4 + kMaxResourceName) {
        EngineLog("resource request of %s: malformed (%zu bytes)", player.c_str(), packet.size());
        return false;
    }
    int32_t type = 0;
    CByteReader reader(packet.subspan(kEnvelopeSize), "RD");
    std::string name;
    if (!reader.I32(type)) return false;
    // The request holds no length for the name: it is whatever follows the type, already limited
    // to 1 to 8 bytes by the size test above.
    name.resize(reader.Remaining());
    if (!reader.Bytes(name.data(), name.size())) return false;
    std::vector<uint8_t> bytes;
    if (type == kOverrideStringsType) {
        if (g_pVastelHollin == nullptr) return false;
        CStringOverrides& overrides = g_pVastelHollin->GetStringTable().GetOverrides();
        bytes.resize(size_t(overrides.GetSavedSize()));
        // The buffer is first made large enough and then cut to the number of bytes really copied.
        bytes.resize(size_t(overrides.CopySaved(bytes.data(), int(bytes.size()))));
    } else if (type == CAreaFileRef::kType || type == CGameFileRef::kType || type == CStoreFileRef::kType ||
               type == CWorldMapFileRef::kType) {
        // A store is served as the host's cache has it, and the asking client counts as one of its
        // users until it releases the store.
        if (type == CStoreFileRef::kType)
            if (CVelGame* game = Game()) game->DemandStore(CResourceName(name.c_str()), true);
        CResource* resource = dimmFindResource(CResourceName(name.c_str()), type, false);
        const uint8_t* data = resource != nullptr ? dimmLoadRaw(resource) : nullptr;
        // A resource that was not found and one that could not be loaded both end here.
        if (data == nullptr) {
            EngineLog("resource request of %s: no %s of type %d", player.c_str(), name.c_str(), int(type));
            return false;
        }
        bytes.assign(data, data + resource->m_nSize);
    } else {
        EngineLog("resource request of %s: type %d is not served", player.c_str(), int(type));
        return false;
    }
    // The reply is the name's length in one byte, the name, the type, the data size and the data.
    // A name of 8 characters with 100 bytes of data gives 1+8+4+4+100 = 117 bytes.
    CByteWriter writer;
    writer.U8(uint8_t(name.size()));
    writer.Bytes(name.data(), name.size());
    writer.U32(uint32_t(type));
    writer.U32(uint32_t(bytes.size()));
    writer.Bytes(bytes.data(), bytes.size());
    const std::vector<uint8_t> payload = writer.Take();
    return network->SendEngineMessage(player, 0, 'R', 'R', payload);
}
