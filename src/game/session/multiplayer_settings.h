#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/types/text_string.h"
#include "game/session/player_permissions.h"
#include "resources/names/resource_name.h"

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
    // A character slot's ready flag and status (0 free, 1 taken, 2 being created or modified).
    bool IsCharacterReady(int character) const;
    int GetCharacterStatus(int character) const;
    // A status request for a character slot (codes 8 to 12 of the multiplayer screen), in a
    // session only. The host clears the slot's ready flag and applies it: 8 gives status 2, 9 and
    // 12 give 0, 10 and 11 give 1 when the host owns the character or force is set; 8, 9 and 12
    // take a character another player owns out of its party slot.
    void SetCharacterStatus(int character, int code, bool force, bool broadcast);
    // Whether the id is in the player list (0 never is).
    bool IsPlayerListed(int32_t playerId) const;
    // The party is called back from the game to set-up; the scripts see the flag as
    // multiplayerFromInGame, inverted. The host tells the other players ("Ml").
    void SetFromInGame(uint8_t flag);
    // 1 while the party is back in the set-up of the session, 0 in the game; the host tells the
    // other players ("Ma").
    void SetLobbyFlag(uint8_t on);
    // Where the party rejoins the game after set-up.
    void SetRejoinPlace(const CResourceName& area, int32_t x, int32_t y);

    // Whether new players may join. The host keeps it here, in the network object and in the
    // lobby room's flags; a client asks the host ("Mj").
    void SetListenToJoin(uint8_t on);
    // The party character goes to the player (0 nobody). The settings' broadcast to the other
    // players comes with the settings messages.
    void SetCharacterOwner(int character, int32_t playerId);
    // The slot's ready flag, in a session only. The host stores it and, with broadcast, sends the
    // settings to everybody; a client keeps its copy and asks the host ("Mr").
    void SetCharacterReady(int character, bool ready, bool broadcast);
    // The settings block every player mirrors: kMarshalSize bytes.
    static constexpr size_t kMarshalSize = 242;
    void MarshalToBuffer(std::vector<uint8_t>& out) const;

    // Frees the dialogue lock: flag, holder and frame counter.
    void ReleaseDialogLock();

    // Permission 0-7 of a player slot as stored; slot -1 gives the defaults. 0 outside both.
    int GetPermission(int slot, int number) const;
    // Permission 0-7 of a player slot, slot -1 the defaults every player gets. The host stores it
    // (and with send, sends the settings to all); a client's change is the host's to make.
    void SetPermission(int slot, int number, bool value, bool send = false);
    // The host stores the shared option byte and sends the settings to all; a client asks the
    // host ("M9").
    void SetSharedOption(uint8_t value);
    // Which characters players may bring in: the same way ("Mi").
    void SetImportSetting(uint8_t mask);
    uint8_t m_nSharedOption = 0;

    CPlayerPermissions m_slotPermissions[kSlots];
    CPlayerPermissions m_defaultPermissions;
    int32_t m_playerList[kSlots] = {};
    // Player ids, 0 = nobody.
    int32_t m_characterOwners[kSlots] = {};
    uint8_t m_characterReady[kSlots] = {};
    uint8_t m_characterStatus[kSlots] = {};
    // Which characters players may bring in.
    uint8_t m_nImportSetting = 0;
    uint8_t m_bFromInGame = 0;
    uint8_t m_bLobbyFlag = 0;
    uint8_t m_bListenToJoin = 1;
    // 1 while the host has granted one player's session-wide request: no saving meanwhile.
    uint8_t m_bSessionRequest = 0;
    int32_t m_nRejoinX = 0;
    int32_t m_nRejoinY = 0;
    CResourceName m_rejoinArea;
    // The saved game the session plays, set when a saved multiplayer game is loaded.
    CTextString m_sGameName;
    // One conversation at a time: set while a player holds it, with its player id and the
    // frames it has been held outside a conversation.
    uint8_t m_bDialogLock = 0;
    int32_t m_nDialogLockHolder = 0;
    int32_t m_nDialogLockFrames = 0;
    // Whether the players share the view of a bag one of them opens as a store.
    uint8_t m_bSharedStoreVisits = 0;
    // Set by the host while a player visits a store, with that player's id.
    uint8_t m_bStoreVisit = 0;
    int32_t m_nStoreVisitPlayerId = 0;
};
