#include "game/session/multiplayer_settings.h"

#include "core/app/vastel_hollin.h"
#include "core/types/byte_writer.h"
#include "game/vel_game.h"
#include "messages/session/multiplayer_messages.h"
#include "net/multiplayer_network.h"
#include "ui/script_calls/ui_script_file.h"

CMultiplayerSettings::CMultiplayerSettings() { Reset(); }

void CMultiplayerSettings::Reset() {
    auto only7 = [](CPlayerPermissions& p) {
        for (int n = 0; n < CPlayerPermissions::kPermissionCount; ++n) p.m_permissions[n] = n == 7 ? 1 : 0;
    };
    for (int n = 0; n < CPlayerPermissions::kPermissionCount; ++n) m_slotPermissions[0].m_permissions[n] = 1;
    for (int slot = 1; slot < kSlots; ++slot) only7(m_slotPermissions[slot]);
    only7(m_defaultPermissions);
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    const int32_t owner = network != nullptr && network->IsHost() ? network->m_nOwnPlayerId : 0;
    m_bFromInGame = 0;
    for (int i = 0; i < kSlots; ++i) {
        m_playerList[i] = 0;
        m_characterOwners[i] = owner;
        m_characterReady[i] = 0;
        m_characterStatus[i] = 0;
    }
    m_sGameName.Empty();
}

bool CMultiplayerSettings::IsCharacterReady(int character) const {
    return character >= 0 && character < kSlots && m_characterReady[character] != 0;
}

int CMultiplayerSettings::GetCharacterStatus(int character) const {
    return character >= 0 && character < kSlots ? m_characterStatus[character] : 0;
}

void CMultiplayerSettings::SetCharacterStatus(int character, int code, bool force, bool broadcast) {
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    if (network == nullptr || !network->IsSessionActive() || character < 0 || character >= kSlots) return;
    // A client's request to the host and the host's broadcast travel with the settings block.
    if (!network->IsHost()) return;
    m_characterReady[character] = 0;
    const int32_t owner = m_characterOwners[character];
    const bool ownedHere = owner == network->m_nOwnPlayerId;
    switch (code) {
    case 8: m_characterStatus[character] = 2; break;
    case 9:
    case 12: m_characterStatus[character] = 0; break;
    case 10:
    case 11:
        // Otherwise the character stays with its owner until the owner sends it.
        if (ownedHere || force) m_characterStatus[character] = 1;
        return;
    default: return;
    }
    if (owner != 0 && !ownedHere && g_pVastelHollin != nullptr && g_pVastelHollin->GetGame() != nullptr)
        g_pVastelHollin->GetGame()->RemoveCharacterFromSlot(character);
}

void CMultiplayerSettings::SetListenToJoin(uint8_t on) {
    CMultiplayerNetwork* network = GetApplicationNetwork();
    if (network != nullptr && network->IsSessionActive() && !network->IsHost()) {
        if (g_pVastelHollin != nullptr) {
            const uint8_t payload[] = {on};
            g_pVastelHollin->GetMultiplayerMessages().SendToHost('M', 'j', payload);
        }
        return;
    }
    m_bListenToJoin = on;
    if (network == nullptr) return;
    network->SetListening(on);
    if (network->IsSessionActive()) network->UpdateLobbyRoom();
}

namespace {

// Nothing outside a session; true on its host. A client's change goes to the host as the code.
bool HostStoresOrAsks(char second, uint8_t value) {
    CMultiplayerNetwork* network = GetApplicationNetwork();
    if (network == nullptr || !network->IsSessionActive()) return false;
    if (network->IsHost()) return true;
    if (g_pVastelHollin != nullptr && second != 0) {
        const uint8_t payload[] = {value};
        g_pVastelHollin->GetMultiplayerMessages().SendToHost('M', second, payload);
    }
    return false;
}

void SendSettingsToAll() {
    if (g_pVastelHollin != nullptr) g_pVastelHollin->GetMultiplayerMessages().SendMultiplayerSettings(CTextString());
}

}  // namespace

void CMultiplayerSettings::SetPermission(int slot, int number, bool value, bool send) {
    if (!HostStoresOrAsks(0, 0) || slot < -1 || slot >= kSlots) return;
    (slot == -1 ? m_defaultPermissions : m_slotPermissions[slot]).SetPermission(number, value);
    if (send) SendSettingsToAll();
}

void CMultiplayerSettings::SetSharedOption(uint8_t value) {
    if (!HostStoresOrAsks('9', value)) return;
    m_nSharedOption = value;
    SendSettingsToAll();
}

void CMultiplayerSettings::SetImportSetting(uint8_t mask) {
    if (!HostStoresOrAsks('i', mask)) return;
    m_nImportSetting = mask;
    SendSettingsToAll();
}

void CMultiplayerSettings::SetCharacterOwner(int character, int32_t playerId) {
    if (character < 0 || character >= kSlots) return;
    m_characterOwners[character] = playerId;
}

int CMultiplayerSettings::GetCharacterOwnerSlot(int character) {
    if (character < 0 || character >= kSlots) return -1;
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    if (network == nullptr) return -1;
    const int slot = network->GetSlotOfPlayer(m_characterOwners[character], false);
    if (slot != -1) return slot;
    const int host = network->m_nHostSlot;
    const int32_t hostId = network->GetPlayerIdOfSlot(host);
    if (hostId == 0) return -1;
    m_characterOwners[character] = hostId;
    return host;
}

int CMultiplayerSettings::GetPermission(int slot, int number) const {
    if (number < 0 || number >= CPlayerPermissions::kPermissionCount || slot < -1 || slot >= kSlots) return 0;
    const CPlayerPermissions& permissions = slot == -1 ? m_defaultPermissions : m_slotPermissions[slot];
    return permissions.m_permissions[number];
}

bool CMultiplayerSettings::IsPlayerListed(int32_t playerId) const {
    if (playerId == 0) return false;
    for (int32_t entry : m_playerList)
        if (entry == playerId) return true;
    return false;
}

void CMultiplayerSettings::SetFromInGame(uint8_t flag) {
    m_bFromInGame = flag;
    UISetScriptBool("multiplayerFromInGame", flag == 0);
    if (g_pVastelHollin != nullptr) g_pVastelHollin->GetMultiplayerMessages().SendFromInGame(flag);
}

void CMultiplayerSettings::SetLobbyFlag(uint8_t on) {
    m_bLobbyFlag = on;
    if (g_pVastelHollin != nullptr) g_pVastelHollin->GetMultiplayerMessages().SendLobbyFlag(on);
}

void CMultiplayerSettings::ReleaseDialogLock() {
    m_bDialogLock = 0;
    m_nDialogLockHolder = 0;
    m_nDialogLockFrames = 0;
}

void CMultiplayerSettings::SetRejoinPlace(const CResourceName& area, int32_t x, int32_t y) {
    m_rejoinArea = area;
    m_nRejoinX = x;
    m_nRejoinY = y;
}

void CMultiplayerSettings::SetCharacterReady(int character, bool ready, bool broadcast) {
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    if (network == nullptr || !network->IsSessionActive() || character < 0 || character >= kSlots) return;
    m_characterReady[character] = ready ? 1 : 0;
    CMultiplayerMessages* messages = GetApplicationMessages();
    if (messages == nullptr) return;
    if (network->IsHost()) {
        if (broadcast) messages->SendMultiplayerSettings(CTextString());
        return;
    }
    // The slot and the flag: eight bytes with the envelope, as the host's receiver checks.
    CByteWriter writer;
    writer.I32(character);
    writer.U8(ready ? 1 : 0);
    messages->SendToHost('M', 'r', writer.Take());
}

void CMultiplayerSettings::MarshalToBuffer(std::vector<uint8_t>& out) const {
    CByteWriter writer;
    writer.U8(m_bFromInGame);
    writer.U8(m_bLobbyFlag);
    for (uint8_t permission : m_defaultPermissions.m_permissions) writer.U8(permission);
    for (int slot = 0; slot < kSlots; ++slot) {
        writer.I32(m_playerList[slot]);
        for (uint8_t permission : m_slotPermissions[slot].m_permissions) writer.U8(permission);
        writer.U8(m_playerList[slot] != 0 ? 1 : 0);
    }
    for (int character = 0; character < kSlots; ++character) {
        writer.I32(m_characterOwners[character]);
        writer.U8(m_characterStatus[character]);
        writer.U8(m_characterReady[character]);
    }
    writer.U8(m_nImportSetting);
    writer.U8(m_bListenToJoin);
    writer.Text(m_rejoinArea.View(), 8);
    writer.I32(m_nRejoinX);
    writer.I32(m_nRejoinY);
    writer.U8(m_bDialogLock);
    writer.I32(m_nDialogLockHolder);
    out = writer.Take();
    // The fields the settings do not hold yet (the shared options, the option limits) stay 0.
    out.resize(kMarshalSize, 0);
}
