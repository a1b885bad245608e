#pragma once

#include <cstdint>

#include "net/player_permissions.h"

// The shared state of a session that the host owns and the clients mirror: the players'
// permissions and who controls each of the six party characters.
class CMultiplayerSettings {
public:
    static constexpr int kSlots = 6;

    CMultiplayerSettings();

    // Slot 0 all permissions, the other slots and the defaults permission 7 only; every character
    // to this player when hosting, else to nobody.
    void Reset();
    // The slot of the player controlling the party character when that player is connected;
    // otherwise the host takes the character and its slot is the answer; -1 without a host.
    int GetCharacterOwnerSlot(int character);

    // Permission 0-7 of a player slot as stored; slot -1 gives the defaults. 0 outside both.
    int GetPermission(int slot, int number) const;

    CPlayerPermissions m_slotPermissions[kSlots];
    CPlayerPermissions m_defaultPermissions;
    int32_t m_playerList[kSlots] = {};
    // Player ids, 0 = nobody.
    int32_t m_characterOwners[kSlots] = {};
    // Which characters players may bring in.
    uint8_t m_nImportSetting = 0;
};
