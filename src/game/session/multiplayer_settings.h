#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/types/text_string.h"
#include "game/session/player_permissions.h"
#include "resources/names/resource_name.h"

// The shared state of a session that the host owns and the clients mirror: the players'
// permissions, who controls each of the six party characters, the character slots' ready flags and
// statuses, the player list and the host's choices. Every setter works in a session only: the host
// changes the value and, when asked, sends the whole block to everybody; a client changes nothing
// (where not stated otherwise) and asks the host, whose block brings the answer.
class CMultiplayerSettings {
public:
    static constexpr int kSlots = 6;
    // The settings block every player mirrors, and the longest of its three texts.
    static constexpr size_t kMarshalSize = 242;
    static constexpr size_t kAreaNameLength = 8;
    static constexpr size_t kGameNameLength = 30;
    static constexpr size_t kThirdTextLength = 10;
    // The permissions the code tests by number.
    static constexpr int kPermissionLead = 6;
    static constexpr int kPermissionDefault = 7;

    CMultiplayerSettings();

    // Slot 0 all permissions, the other slots and the defaults permission 7 only; the lists, flags,
    // holders and texts cleared; every character to this player when hosting, else to nobody;
    // import 7, listen to join, allow reform and the lobby flag 1.
    void Reset();

    // ---- permissions ----
    // Permission 0-7 of the player of a slot: the slot's record while that slot is connected, else
    // the defaults (slot -1 too), then the record's own rule (everything outside a session, all but
    // 3 in arena mode). Numbers outside 0-7 are refused.
    bool GetPermission(int slot, int number) const;
    // Host: the slot's record (the defaults for -1) takes the value, except that the host's own
    // player keeps everything; granting 6 grants all eight, granting 0 grants 2 too. Client: "Mp" to
    // the host. False when nothing was stored or sent.
    bool SetPermission(int slot, int number, bool value, bool broadcast = false);
    // Host: the slot's record becomes the defaults.
    void ResetPlayerPermissions(int slot, bool broadcast);

    // ---- the characters' owners ----
    // The slot of the player controlling the party character when that player is connected;
    // otherwise the host takes the character and its slot is the answer; -1 without a host.
    int GetCharacterOwnerSlot(int character);
    // The character to the player of the slot. Host: nothing for a character being made (status 2)
    // or a slot without a connected player; a taken character that changes hands with request set
    // is fetched from its old owner and sent out again; in a running game the new owner is handed
    // the member. Client: "Mc" to the host.
    void SetCharacterOwner(int character, int slot, bool broadcast, bool request);
    // The owner's id kept as it is, on any machine (0 nobody): what the game's own bookkeeping sets.
    void StoreCharacterOwner(int character, int32_t playerId);
    // Every character to the id, the owners before kept; and back.
    void SetAllCharacterOwners(int32_t playerId);
    void RestoreCharacterOwners();

    // ---- the character slots ----
    bool IsCharacterReady(int character) const;
    int GetCharacterStatus(int character) const;
    // Stored on both sides; a client also asks the host ("Mr"), the host sends the block when asked.
    void SetCharacterReady(int character, bool ready, bool broadcast);
    // A status request (codes 8 to 12 of the lobby). Host: the ready flag cleared; 8 gives status 2,
    // 9 and 12 give 0, 10 and 11 give 1 when the host owns the character or force is set, else the
    // owner is asked for it ("PD"); 8, 9 and 12 take a character another player owns out of its
    // party slot. Client: "Ms" for a character this machine owns.
    void SetCharacterStatus(int character, int code, bool force, bool broadcast);

    // ---- the player list ----
    // Whether the id is in the player list (0 never is), and the connected player of a slot.
    bool IsPlayerListed(int32_t playerId) const;
    bool IsSlotPlayerListed(int slot) const;
    // Host: the id into the first free entry unless listed, or every entry of it cleared; the block
    // goes out when asked and something changed. Client: "My" to the host.
    bool SetPlayerListed(int32_t playerId, bool add, bool broadcast);

    // ---- the host's choices ----
    // Whether new players may join. The host keeps it here, in the network object and in the
    // lobby room's flags; a client asks the host ("Mj").
    void SetListenToJoin(uint8_t on, bool broadcast = false);
    // Host only: a client's request would arrive as listen-to-join, so a client sends nothing.
    void SetAllowReformParty(uint8_t on, bool broadcast);
    // Host: stored and sent to everybody. Client: "Mi" or "M9" to the host; true when sent.
    bool SetImportSetting(uint8_t mask);
    bool SetSharedOption(uint8_t value);
    // 1 while the party is back in the set-up of the session, 0 in the game: stored on both sides,
    // the host tells the other players ("Ma").
    void SetLobbyFlag(uint8_t on);
    // The party is called back from the game to set-up; the scripts see the flag as
    // multiplayerFromInGame, inverted. The host tells the other players ("Ml").
    void SetFromInGame(uint8_t flag);
    // Host only: where the party rejoins the game after set-up, sent to everybody.
    void SetSessionInfo(const CResourceName& area, int32_t x, int32_t y);

    // A player left: off the list, its characters to the host; on the host the conversation, the
    // store visit and the world map's journey it held pass to the host.
    void OnPlayerLeft(int32_t playerId);
    // Frees the dialogue lock: flag, holder and frame counter.
    void ReleaseDialogLock();

    // ---- the block ----
    static constexpr size_t GetMarshalSize() { return kMarshalSize; }
    // The kMarshalSize bytes; the clear-characters request goes out once and is cleared.
    void MarshalToBuffer(std::vector<uint8_t>& out);
    // The block behind the packet's three envelope bytes, applied as a client takes the host's. The
    // caller has checked the sender and the size (false below it).
    bool Unmarshal(std::span<const uint8_t> packet);

    // ---- fields, in the order the design keeps them ----
    CPlayerPermissions m_slotPermissions[kSlots];
    CPlayerPermissions m_defaultPermissions;
    int32_t m_playerList[kSlots] = {};
    // Player ids, 0 = nobody.
    int32_t m_characterOwners[kSlots] = {};
    uint8_t m_characterReady[kSlots] = {};
    // 0 free, 1 taken, 2 being made or changed.
    uint8_t m_characterStatus[kSlots] = {};
    int32_t m_savedCharacterOwners[kSlots] = {};
    // Every character slot cleared on the clients: sent once with the block.
    uint8_t m_bClearCharacters = 0;
    // Which characters players may bring in (a mask).
    uint8_t m_nImportSetting = 7;
    // Whether the players share the view of a bag one of them opens as a store.
    uint8_t m_nSharedOption = 0;
    uint8_t m_bListenToJoin = 1;
    uint8_t m_bAllowReformParty = 1;
    uint8_t m_bFromInGame = 0;
    uint8_t m_bLobbyFlag = 1;
    // Where the party rejoins the game.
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
    // Set by the host while a player visits a store, with that player's id.
    uint8_t m_bStoreVisit = 0;
    int32_t m_nStoreVisitPlayerId = 0;
    // Set when this machine's player has just joined; cleared by the lobby once settled.
    uint8_t m_bNewArrival = 0;
    // Carried by the block; nothing sets it.
    CTextString m_sThirdText;
    // 1 while the host has granted one player's session-wide request: no saving meanwhile.
    uint8_t m_bSessionRequest = 0;
};
