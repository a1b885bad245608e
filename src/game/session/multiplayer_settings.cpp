/*
 * Keeps the settings a multiplayer session shares and moves them between host and clients as one
 * block of fixed layout. A setter typically has two paths: a client sends the host a request and
 * leaves its own field alone, while the host stores the value and sends the settings out.
 * MarshalToBuffer writes the block and Unmarshal reads it in the same order, acting on differences
 * as it goes, so a field added to one needs the same place in the other. Character owners are held
 * as player ids, not network slots, with 0 for nobody.
 */
#include "game/session/multiplayer_settings.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "core/app/vastel_hollin.h"
#include "core/types/byte_reader.h"
#include "core/types/byte_writer.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "messages/session/multiplayer_messages.h"
#include "net/multiplayer_network.h"
#include "platform/engine_log.h"
#include "resources/names/resource_helpers.h"
#include "screens/panels/screen_store.h"
#include "screens/world/screen_world.h"
#include "screens/world/screen_world_map.h"
#include "ui/script_calls/ui_script_file.h"

namespace {

constexpr int kPermissions = CPlayerPermissions::kPermissionCount;
// SetCharacterStatus turns its codes 8 to 12 into 0 for a free slot or one of these two.
// RebuildPartySlots compares with a plain 1, so the value of kStatusTaken cannot change alone.
constexpr int kStatusTaken = 1;
constexpr int kStatusMaking = 2;
constexpr int32_t kConversationState = 0x182;

// Offsets of the block that its reader and writer share.
constexpr size_t kPlayerEntries = 10;
// One entry is a player id of 4 bytes, 8 permission bytes, a player list value of 4 and an id to
// remove of 4.
constexpr size_t kPlayerEntrySize = 20;
// Two flags and 8 default permissions fill the first 10 bytes, so six entries end at 10 + 6 * 20 =
// 130, where the clear flag is written.
static_assert(kPlayerEntries + CMultiplayerSettings::kSlots * kPlayerEntrySize == 130);

CMultiplayerNetwork* Network() { return GetApplicationNetwork(); }

// True only with a network object and an active session, so code past this check may use Network()
// without testing it for null.
bool InSession() {
    const CMultiplayerNetwork* network = Network();
    return network != nullptr && network->IsSessionActive();
}

bool Hosting() { return InSession() && Network()->IsHost(); }

CMultiplayerMessages* Messages() { return GetApplicationMessages(); }

// Sends the settings as they stand, so it is called after the fields have been changed.
void SendSettingsToAll() {
    if (CMultiplayerMessages* messages = Messages()) messages->SendMultiplayerSettings(CTextString());
}

bool IsCharacter(int character) { return character >= 0 && character < CMultiplayerSettings::kSlots; }

void OnlyPermission7(CPlayerPermissions& p) {
    for (int n = 0; n < kPermissions; ++n) p.m_permissions[n] = n == CMultiplayerSettings::kPermissionDefault ? 1 : 0;
}

// The kind 1-7 of the block: the level, one more unless in story mode, one more in legacy mode.
int32_t DifficultyKind(const CGameOptions& o) {
    // Level 3 with both modes off gives 3 + 1 + 0 = 4; with m_bNightmareMode at 1 it gives 5.
    return o.GetDifficultyLevel(0) + (o.m_bStoryMode == 0 ? 1 : 0) + (o.m_bNightmareMode == 1 ? 1 : 0);
}

// At most limit bytes of the text, ending on a whole UTF-8 character.
std::string_view CutText(const CTextString& text, size_t limit) {
    std::string_view view(text.c_str(), size_t(text.GetLength()));
    if (view.size() <= limit) return view;
    // The byte at the cut is the first one dropped; while it is a continuation byte the cut moves
    // back to the start of its character. With a limit of 4, three ASCII letters and a two-byte
    // letter make 5 bytes: byte 4 is a continuation, byte 3 is not, so three letters remain.
    size_t cut = limit;
    while (cut > 0 && (uint8_t(view[cut]) & 0xC0) == 0x80) --cut;
    return view.substr(0, cut);
}

// The text must already fit the field, or field - text.size() would wrap; the callers cut it
// first. Five bytes in a field of 8 become the length 5, the five bytes and three zeros, so the
// next value's offset never depends on the text.
void WriteText(CByteWriter& writer, std::string_view text, size_t field) {
    writer.U8(uint8_t(text.size()));
    writer.Bytes(text.data(), text.size());
    writer.Zeros(field - text.size());
}

// A length byte and its field: a length past the field is cut to it, with a log line.
bool ReadText(CByteReader& reader, size_t field, const char* what, std::string& out) {
    // Offset of the length byte within the block; the log line adds the envelope to give the place
    // in the whole packet.
    const size_t at = reader.Offset();
    uint8_t length = 0;
    std::span<const uint8_t> bytes;
    // The whole field is consumed whatever the length says, which leaves the reader at the next
    // value. When the block runs out, out is left as it was.
    if (!reader.U8(length) || !reader.View(field, bytes)) return false;
    if (length > field) {
        EngineLog("MS: the %s's length %u at byte offset %zu is past its field of %zu; cut", what, unsigned(length),
                  at + CMultiplayerMessages::kEnvelopeSize, field);
        length = uint8_t(field);
    }
    out.assign(reinterpret_cast<const char*>(bytes.data()), length);
    // A text ends at its first zero byte.
    out.resize(std::min(out.size(), out.find('\0')));
    return true;
}

}  // namespace

CMultiplayerSettings::CMultiplayerSettings() { Reset(); }

void CMultiplayerSettings::Reset() {
    // Slot 0 starts with every permission, the other slots and the defaults with just the one at
    // kPermissionDefault.
    for (int n = 0; n < kPermissions; ++n) m_slotPermissions[0].m_permissions[n] = 1;
    for (int slot = 1; slot < kSlots; ++slot) OnlyPermission7(m_slotPermissions[slot]);
    OnlyPermission7(m_defaultPermissions);
    const CMultiplayerNetwork* network = Network();
    // A host starts as owner of all characters; a client, or a program without a network yet,
    // starts with no owner.
    const int32_t owner = network != nullptr && network->IsHost() ? network->m_nOwnPlayerId : 0;
    for (int i = 0; i < kSlots; ++i) {
        m_playerList[i] = 0;
        m_characterOwners[i] = owner;
        m_characterReady[i] = 0;
        m_characterStatus[i] = 0;
    }
    m_bClearCharacters = 0;
    m_nImportSetting = 7;
    m_nSharedOption = 0;
    m_bListenToJoin = 1;
    m_bAllowReformParty = 1;
    m_bFromInGame = 0;
    m_bLobbyFlag = 1;
    ReleaseDialogLock();
    m_bStoreVisit = 0;
    m_nStoreVisitPlayerId = 0;
    m_bNewArrival = 0;
    m_rejoinArea = CResourceName();
    m_sGameName.Empty();
    m_sThirdText.Empty();
}

// ---- permissions ----

bool CMultiplayerSettings::GetPermission(int slot, int number) const {
    if (number < 0 || number >= kPermissions) return false;
    const CMultiplayerNetwork* network = Network();
    const bool connected = network != nullptr && slot >= 0 && slot < kSlots && network->GetPlayerIdOfSlot(slot) != 0;
    return (connected ? m_slotPermissions[slot] : m_defaultPermissions).GetPermission(number);
}

// Slot -1 means the default record. On a client a true result says that the request went out, not
// that the permission has changed.
bool CMultiplayerSettings::SetPermission(int slot, int number, bool value, bool broadcast) {
    CMultiplayerNetwork* network = Network();
    if (!InSession() || slot < -1 || slot >= kSlots || number < 0 || number >= kPermissions) return false;
    if (!network->IsHost()) {
        CMultiplayerMessages* messages = Messages();
        // Player 0 stands for the default record in the request, so a real slot with nobody in it
        // is refused below; it would otherwise ask to change the defaults.
        const int32_t player = slot == -1 ? 0 : network->GetSlotPlayerId(slot);
        if (messages == nullptr || (slot != -1 && player == 0)) return false;
        return messages->SendPermissionRequest(uint32_t(player), number, value ? 1 : 0);
    }
    CPlayerPermissions& record = slot == -1 ? m_defaultPermissions : m_slotPermissions[slot];
    // The host never loses a permission of its own.
    if (slot != -1 && network->GetSlotPlayerId(slot) == network->m_nOwnPlayerId) value = true;
    record.SetPermission(number, value);
    // Granting the lead permission grants all the others too; taking it away clears that one
    // alone.
    if (value && number == kPermissionLead)
        for (int n = 0; n < kPermissions; ++n) record.SetPermission(n, true);
    // Permission 0 brings permission 2 with it, but withdrawing 0 leaves 2 as it is.
    if (value && number == 0) record.SetPermission(2, true);
    if (broadcast) SendSettingsToAll();
    return true;
}

// Gives a slot the current defaults, on the host only; a client's call does nothing and sends no
// request.
void CMultiplayerSettings::ResetPlayerPermissions(int slot, bool broadcast) {
    if (!Hosting() || slot < 0 || slot >= kSlots) return;
    m_slotPermissions[slot] = m_defaultPermissions;
    if (broadcast) SendSettingsToAll();
}

// ---- the characters' owners ----

int CMultiplayerSettings::GetCharacterOwnerSlot(int character) {
    if (!IsCharacter(character)) return -1;
    const CMultiplayerNetwork* network = Network();
    if (network == nullptr) return -1;
    const int slot = network->GetSlotOfPlayer(m_characterOwners[character], false);
    if (slot != -1) return slot;
    const int host = network->m_nHostSlot;
    const int32_t hostId = network->GetPlayerIdOfSlot(host);
    if (hostId == 0) return -1;
    m_characterOwners[character] = hostId;
    // A client repairs just its own copy; only the host passes the repair on.
    if (network->IsHost() && network->IsSessionActive()) SendSettingsToAll();
    return host;
}

// Takes a network slot, not a player id. The host refuses a slot without a player and a character
// that is still being made; a client leaves those checks to the host.
void CMultiplayerSettings::SetCharacterOwner(int character, int slot, bool broadcast, bool request) {
    CMultiplayerNetwork* network = Network();
    if (!InSession() || !IsCharacter(character)) return;
    CMultiplayerMessages* messages = Messages();
    if (!network->IsHost()) {
        const int32_t player = slot >= 0 && slot < kSlots ? network->GetSlotPlayerId(slot) : 0;
        if (messages != nullptr) messages->SendCharacterOwnerRequest(character, uint32_t(player), broadcast, request);
        return;
    }
    const int32_t owner = slot >= 0 && slot < kSlots ? network->GetPlayerIdOfSlot(slot) : 0;
    if (m_characterStatus[character] == kStatusMaking || owner == 0) return;
    // This has to run before the new owner is stored below, while the record still names the
    // player whose copy of the character is wanted. It is skipped when the owner stays the same or
    // the slot is not taken.
    if (owner != m_characterOwners[character] && m_characterStatus[character] == kStatusTaken && request &&
        messages != nullptr) {
        // The character as its old owner has it, then to everybody.
        messages->RequestPartyCharacters(false, character, false, false);
        messages->SendPartyCharacters(false, character, false);
    }
    m_characterOwners[character] = owner;
    if (broadcast) SendSettingsToAll();
    const CVelGame* game = Game();
    // In a running game the creature itself has an owner as well, so the change is also sent for
    // the object in that party slot, if there is one.
    if (m_bFromInGame == 0 && game != nullptr && game->m_bGameInProgress != 0 && messages != nullptr) {
        const int32_t member = game->GetCharacterIdBySlot(character);
        if (member != -1) messages->SendObjectOwner(owner, member);
    }
}

// A bare write with a player id: no session check, no request and no broadcast. RebuildPartySlots
// uses it to move owners while it closes gaps between slots.
void CMultiplayerSettings::StoreCharacterOwner(int character, int32_t playerId) {
    if (IsCharacter(character)) m_characterOwners[character] = playerId;
}

// Keeps one saved set for RestoreCharacterOwners. A second call before the restore would overwrite
// the real owners with the first call's player id.
void CMultiplayerSettings::SetAllCharacterOwners(int32_t playerId) {
    std::copy(std::begin(m_characterOwners), std::end(m_characterOwners), m_savedCharacterOwners);
    std::fill(std::begin(m_characterOwners), std::end(m_characterOwners), playerId);
}

void CMultiplayerSettings::RestoreCharacterOwners() {
    std::copy(std::begin(m_savedCharacterOwners), std::end(m_savedCharacterOwners), m_characterOwners);
}

// ---- the character slots ----

bool CMultiplayerSettings::IsCharacterReady(int character) const {
    return IsCharacter(character) && m_characterReady[character] != 0;
}

// A bad index reads as 0, the same as a free slot.
int CMultiplayerSettings::GetCharacterStatus(int character) const {
    return IsCharacter(character) ? m_characterStatus[character] : 0;
}

// Unlike the other setters, a client changes its own copy at once and then asks the host.
void CMultiplayerSettings::SetCharacterReady(int character, bool ready, bool broadcast) {
    if (!InSession() || !IsCharacter(character)) return;
    m_characterReady[character] = ready ? 1 : 0;
    CMultiplayerMessages* messages = Messages();
    if (messages == nullptr) return;
    if (!Network()->IsHost()) messages->SendCharacterReadyRequest(character, ready ? 1 : 0);
    else if (broadcast) SendSettingsToAll();
}

// Takes a code, not a status: 8 gives making, 9 and 12 give free, 10 and 11 give taken. A client
// can only ask, and only for a character it owns.
void CMultiplayerSettings::SetCharacterStatus(int character, int code, bool force, bool broadcast) {
    CMultiplayerNetwork* network = Network();
    if (!InSession() || !IsCharacter(character)) return;
    const int32_t owner = m_characterOwners[character];
    const bool ownedHere = owner == network->m_nOwnPlayerId;
    if (!network->IsHost()) {
        if (ownedHere)
            if (CMultiplayerMessages* messages = Messages())
                messages->SendCharacterStatusRequest(int16_t(character), uint8_t(code));
        return;
    }
    // Every call on the host clears the ready mark, even with a code the switch does not know.
    // RebuildPartySlots therefore sets the mark after this call, not before.
    m_characterReady[character] = 0;
    bool remove = false;
    switch (code) {
    case 8:
        m_characterStatus[character] = kStatusMaking;
        remove = true;
        break;
    case 9:
    case 12:
        m_characterStatus[character] = 0;
        remove = true;
        break;
    case 10:
    case 11:
        // Taken is stored at once only for the host's own character or when forced. Otherwise the
        // status keeps its old value here and the owner is asked for the character.
        if (ownedHere || force) m_characterStatus[character] = kStatusTaken;
        // The character stays with its owner until the owner sends it.
        else if (CMultiplayerMessages* messages = Messages())
            messages->RequestPacketPD(int16_t(character), network->GetSlotOfPlayer(owner, false));
        break;
    default: break;
    }
    CVelGame* game = Game();
    // Only a character that belongs to another player is taken out of the game here.
    // RebuildPartySlots stores owner 0 in its emptied slots before sending code 12, so this step
    // leaves them alone.
    if (remove && owner != 0 && !ownedHere && game != nullptr) game->RemoveCharacterFromSlot(character);
    if (broadcast) SendSettingsToAll();
}

// ---- the player list ----

bool CMultiplayerSettings::IsPlayerListed(int32_t playerId) const {
    // Free entries hold 0, so a search for 0 would find one and report nobody as listed.
    if (playerId == 0) return false;
    return std::find(std::begin(m_playerList), std::end(m_playerList), playerId) != std::end(m_playerList);
}

bool CMultiplayerSettings::IsSlotPlayerListed(int slot) const {
    const CMultiplayerNetwork* network = Network();
    return network != nullptr && IsPlayerListed(network->GetPlayerIdOfSlot(slot));
}

// On the host true means that the list changed: adding a listed player, adding to a full list or
// removing an absent player gives false. On a client it means that the request was sent.
bool CMultiplayerSettings::SetPlayerListed(int32_t playerId, bool add, bool broadcast) {
    if (!InSession() || playerId == 0) return false;
    if (!Network()->IsHost()) {
        CMultiplayerMessages* messages = Messages();
        return messages != nullptr && messages->SendPlayerListedRequest(uint32_t(playerId), add ? 1 : 0);
    }
    bool changed = false;
    if (add) {
        if (IsPlayerListed(playerId)) return false;
        // The first free place is used, so a player's position in the list says nothing about its
        // network slot.
        int32_t* free = std::find(std::begin(m_playerList), std::end(m_playerList), 0);
        if (free == std::end(m_playerList)) return false;
        *free = playerId;
        changed = true;
    } else {
        // Removal clears the entry in place; the others do not move up.
        for (int32_t& entry : m_playerList)
            if (entry == playerId) {
                entry = 0;
                changed = true;
            }
    }
    if (changed && broadcast) SendSettingsToAll();
    return changed;
}

// ---- the host's choices ----

void CMultiplayerSettings::SetListenToJoin(uint8_t on, bool broadcast) {
    CMultiplayerNetwork* network = Network();
    if (!InSession()) return;
    if (!network->IsHost()) {
        if (CMultiplayerMessages* messages = Messages()) messages->SendListenToJoinRequest(on);
        return;
    }
    // The network listens and the lobby room is refreshed before the broadcast, so the host's own
    // state is in step when the others hear of it.
    m_bListenToJoin = on;
    network->SetListening(on);
    network->UpdateLobbyRoom();
    if (broadcast) SendSettingsToAll();
}

void CMultiplayerSettings::SetAllowReformParty(uint8_t on, bool broadcast) {
    if (!InSession()) return;
    if (!Network()->IsHost()) {
        // The only request a client has for it is listen-to-join's, which the host would apply
        // to whether newcomers may join.
        EngineLog("allow reform party: the host's choice; a client's change is not sent");
        return;
    }
    m_bAllowReformParty = on;
    if (broadcast) SendSettingsToAll();
}

// There is no broadcast switch: on the host each call sends the settings, even when the mask is
// unchanged.
bool CMultiplayerSettings::SetImportSetting(uint8_t mask) {
    if (!InSession()) return false;
    if (!Network()->IsHost()) {
        CMultiplayerMessages* messages = Messages();
        return messages != nullptr && messages->SendImportSettingRequest(mask);
    }
    m_nImportSetting = mask;
    SendSettingsToAll();
    return true;
}

bool CMultiplayerSettings::SetSharedOption(uint8_t value) {
    if (!InSession()) return false;
    if (!Network()->IsHost()) {
        CMultiplayerMessages* messages = Messages();
        return messages != nullptr && messages->SendSharedOptionRequest(value);
    }
    m_nSharedOption = value;
    SendSettingsToAll();
    return true;
}

void CMultiplayerSettings::SetFromInGame(uint8_t flag) {
    m_bFromInGame = flag;
    // The script value is the reverse of the flag: flag 0 sets it to true.
    UISetScriptBool("multiplayerFromInGame", flag == 0);
    if (CMultiplayerMessages* messages = Messages()) messages->SendFromInGame(flag);
}

void CMultiplayerSettings::SetLobbyFlag(uint8_t on) {
    m_bLobbyFlag = on;
    if (CMultiplayerMessages* messages = Messages()) messages->SendLobbyFlag(on);
}

// Host only. The area and both coordinates are stored before the one broadcast, so the clients get
// them together.
void CMultiplayerSettings::SetSessionInfo(const CResourceName& area, int32_t x, int32_t y) {
    if (!Hosting()) return;
    m_rejoinArea = area;
    m_nRejoinX = x;
    m_nRejoinY = y;
    SendSettingsToAll();
}

// Flag, holder and frame count are cleared together, so the next lock inherits nothing from the
// last one.
void CMultiplayerSettings::ReleaseDialogLock() {
    m_bDialogLock = 0;
    m_nDialogLockHolder = 0;
    m_nDialogLockFrames = 0;
}

// ---- a player leaves ----

void CMultiplayerSettings::OnPlayerLeft(int32_t playerId) {
    CMultiplayerNetwork* network = Network();
    if (network == nullptr || playerId == 0) return;
    for (int32_t& entry : m_playerList)
        if (entry == playerId) entry = 0;
    const int32_t host = network->IsHost() ? network->m_nOwnPlayerId : network->GetHostPlayerId();
    CVelGame* game = Game();
    for (int c = 0; c < kSlots; ++c) {
        if (m_characterOwners[c] != playerId) continue;
        m_characterOwners[c] = host;
        // A slot still being made, or taken without a creature in the party, becomes free. A taken
        // slot with a creature stays taken and goes on under the host.
        const bool empty = game == nullptr || game->GetCharacterIdBySlot(c) == -1;
        if (m_characterStatus[c] == kStatusMaking || (m_characterStatus[c] == kStatusTaken && empty))
            m_characterStatus[c] = 0;
    }
    if (!network->IsHost() || g_pVastelHollin == nullptr) return;
    CVastelHollin& app = *g_pVastelHollin;
    CScreenWorld* world = app.GetEngineWorld();
    // The lock is passed to the host, not released, so the conversation goes on; its frame count
    // starts again for the new holder.
    if (m_bDialogLock != 0 && m_nDialogLockHolder == playerId) {
        m_nDialogLockHolder = host;
        m_nDialogLockFrames = 0;
        // The conversation on the screen is the host's to lead now.
        if (game != nullptr && game->m_nInterfaceState == kConversationState && world != nullptr)
            world->m_bInControlOfDialog = 1;
    }
    CScreenStore* store = app.GetEngineStore();
    // The visit passes to the host only while the host has the store screen open itself.
    if (m_bStoreVisit != 0 && m_nStoreVisitPlayerId == playerId && store != nullptr &&
        app.GetActiveEngine() == store) {
        m_nStoreVisitPlayerId = host;
        if (world != nullptr) world->m_bStoreVisitOwn = 1;
        if (game != nullptr) game->SetInterfaceFlags(-1);
    }
    CScreenWorldMap* map = app.GetEngineWorldMap();
    // The host takes over the map choice only if the player who left was the one choosing; the
    // message then tells the others who chooses now.
    if (map != nullptr && app.GetActiveEngine() == map && map->m_nTraveller == playerId) {
        map->m_nTraveller = host;
        map->m_bTravelAllowed = 1;
        if (CMultiplayerMessages* messages = Messages()) messages->SendPacketms(1, host, map->m_nExitDirection);
    }
}

// ---- the block ----

void CMultiplayerSettings::MarshalToBuffer(std::vector<uint8_t>& out) {
    const CMultiplayerNetwork* network = Network();
    const CVelGame* game = Game();
    CByteWriter writer;
    // The size is fixed because each text is padded to its field; Unmarshal refuses a packet too
    // short for envelope and block.
    writer.Reserve(kMarshalSize);
    writer.U8(m_bFromInGame);
    writer.U8(m_bLobbyFlag);
    for (uint8_t permission : m_defaultPermissions.m_permissions) writer.U8(permission);
    for (int slot = 0; slot < kSlots; ++slot) {
        // The id travels with the slot's permissions because the receiver finds the player by id,
        // and its slot numbers may differ from the host's.
        writer.U32(uint32_t(network != nullptr ? network->GetPlayerIdOfSlot(slot) : 0));
        for (uint8_t permission : m_slotPermissions[slot].m_permissions) writer.U8(permission);
        // The list value shares the entry by index only; it need not be the player whose id opens
        // the entry.
        writer.I32(m_playerList[slot]);
        // The id to remove: the host never names one.
        writer.U32(0);
    }
    writer.U8(m_bClearCharacters);
    // The clear order goes out in one block only; left set, it would empty the clients' characters
    // again with every later block. This is why writing the block changes the object.
    m_bClearCharacters = 0;
    for (uint8_t ready : m_characterReady) writer.U8(ready);
    for (uint8_t status : m_characterStatus) writer.U8(status);
    for (int32_t owner : m_characterOwners) writer.I32(owner);
    writer.U8(m_nImportSetting);
    writer.U8(m_nSharedOption);
    writer.U8(m_bListenToJoin);
    writer.U8(m_bAllowReformParty);
    writer.I32(m_nRejoinX);
    writer.I32(m_nRejoinY);
    // Without a game the kind and both limits are written as 0, which keeps the layout the same.
    writer.I32(game != nullptr ? DifficultyKind(game->m_options) : 0);
    writer.I32(game != nullptr ? game->m_options.m_nFirstOptionLimit : 0);
    writer.I32(game != nullptr ? game->m_options.m_nSecondOptionLimit : 0);
    const std::string_view area = m_rejoinArea.View();
    // A resource name is cut by bytes; the two free texts below are cut on whole characters.
    WriteText(writer, area.substr(0, std::min(area.size(), kAreaNameLength)), kAreaNameLength);
    WriteText(writer, CutText(m_sGameName, kGameNameLength), kGameNameLength);
    WriteText(writer, CutText(m_sThirdText, kThirdTextLength), kThirdTextLength);
    out = writer.Take();
}

// The size is checked before anything is stored, and bytes past the block are ignored. After that
// the values are applied as they are read, so a false result at the end does not undo them.
bool CMultiplayerSettings::Unmarshal(std::span<const uint8_t> packet) {
    constexpr size_t kEnvelope = CMultiplayerMessages::kEnvelopeSize;
    if (packet.size() < kEnvelope + kMarshalSize) return false;
    CByteReader reader(packet.subspan(kEnvelope, kMarshalSize), "MS");
    CMultiplayerNetwork* network = Network();
    CVelGame* game = Game();
    CMultiplayerMessages* messages = Messages();

    // 1, 2
    reader.U8(m_bFromInGame);
    reader.U8(m_bLobbyFlag);
    // The defaults go to every slot first and the entries then overwrite the slots of known
    // players, so a slot without an entry is left with the defaults, not with an earlier player's
    // permissions.
    uint8_t defaults[kPermissions] = {};
    reader.Bytes(defaults, sizeof defaults);
    for (int n = 0; n < kPermissions; ++n) {
        m_defaultPermissions.m_permissions[n] = defaults[n];
        for (CPlayerPermissions& record : m_slotPermissions) record.m_permissions[n] = defaults[n];
    }
    // 3: the entries are the host's slots; a player's own slot here is found by its id.
    for (int i = 0; i < kSlots; ++i) {
        uint32_t id = 0, remove = 0;
        int32_t listed = 0;
        uint8_t permissions[kPermissions] = {};
        reader.U32(id);
        reader.Bytes(permissions, sizeof permissions);
        reader.I32(listed);
        reader.U32(remove);
        // Id 0 or a player unknown here gives -1; the entry's permissions are then dropped, but
        // its list value is still stored by index.
        const int slot = network != nullptr && id != 0 ? network->GetSlotOfPlayer(int32_t(id), false) : -1;
        if (slot != -1) {
            std::copy(std::begin(permissions), std::end(permissions), m_slotPermissions[slot].m_permissions);
            // The entry for this machine's own player is also copied into the game object.
            if (int32_t(id) == network->m_nOwnPlayerId && game != nullptr)
                std::copy(std::begin(permissions), std::end(permissions), game->m_defaultPermissions.m_permissions);
        }
        m_playerList[i] = listed;
        if (remove != 0 && network != nullptr) network->KickPlayer(int32_t(remove), true);
    }
    // 4
    uint8_t clear = 0;
    reader.U8(clear);
    // This has to come before the statuses are compared. A slot that was taken goes to 0 here, so
    // a status of 1 further on counts as new and the character is asked for again; without the
    // reset it would look unchanged and be skipped.
    if (clear == 1)
        for (int c = 0; c < kSlots; ++c) {
            m_characterReady[c] = 0;
            m_characterStatus[c] = 0;
            if (game != nullptr) game->RemoveCharacterFromSlot(c);
        }
    m_bClearCharacters = 0;
    // 5
    reader.Bytes(m_characterReady, sizeof m_characterReady);
    // 6
    uint8_t statuses[kSlots] = {};
    reader.Bytes(statuses, sizeof statuses);
    for (int c = 0; c < kSlots; ++c) {
        const uint8_t before = m_characterStatus[c];
        // Only a change is acted on, so repeated blocks do not ask for the same characters again.
        if (statuses[c] == before) continue;
        // A slot that becomes taken has its character requested from the host, whoever owns it;
        // one that stops being taken loses its character here.
        if (statuses[c] == kStatusTaken) {
            // A newly arrived player waits for the lobby's own requests.
            if (!(m_bNewArrival != 0 && m_bFromInGame == 0) && messages != nullptr && network != nullptr)
                messages->RequestPacketPD(int16_t(c), network->m_nHostSlot);
        } else if (before == kStatusTaken && game != nullptr) {
            game->RemoveCharacterFromSlot(c);
        }
        // The new status is stored even when no request went out.
        m_characterStatus[c] = statuses[c];
    }
    // 7
    for (int32_t& owner : m_characterOwners) reader.I32(owner);
    reader.U8(m_nImportSetting);
    reader.U8(m_nSharedOption);
    reader.U8(m_bListenToJoin);
    reader.U8(m_bAllowReformParty);
    reader.I32(m_nRejoinX);
    reader.I32(m_nRejoinY);
    // 8, 9
    int32_t kind = 0, first = 0, second = 0;
    reader.I32(kind);
    reader.I32(first);
    reader.I32(second);
    if (game != nullptr) {
        CGameOptions& options = game->m_options;
        // The kind is the sum made by DifficultyKind on the sending side, not the plain level.
        options.SetDifficulty(kind, 1);
        const int32_t oldFirst = options.m_nFirstOptionLimit;
        const int32_t oldSecond = options.m_nSecondOptionLimit;
        options.m_nFirstOptionLimit = first;
        // The first limit is compared as unsigned, so -1 counts as the largest value: going from
        // 10 to -1 is a rise, going from -1 to 10 is not.
        if ((uint32_t(first) > uint32_t(oldFirst) || second > oldSecond) && messages != nullptr)
            messages->SendOptionLimits(oldFirst, oldSecond);
        options.m_nSecondOptionLimit = 0;
    }
    // 10
    std::string area, name, third;
    const size_t areaAt = reader.Offset();
    ReadText(reader, kAreaNameLength, "area name", area);
    ReadText(reader, kGameNameLength, "saved game's name", name);
    ReadText(reader, kThirdTextLength, "third text", third);
    // A name that fails the check is treated as no area at all; the rest of the block is still
    // taken.
    if (!area.empty() && !IsSafeFileName(area)) {
        // The 1 skips the length byte, so the logged offset points at the name's first byte in the
        // whole packet.
        EngineLog("MS: the area name at byte offset %zu is no plain resource name; taken as none", areaAt + 1 + kEnvelope);
        area.clear();
    }
    m_rejoinArea = CResourceName(area);
    m_sGameName = CTextString(name.c_str());
    m_sThirdText = CTextString(third.c_str());
    return !reader.Failed();
}
