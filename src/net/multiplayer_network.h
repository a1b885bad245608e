#pragma once

#include <cstdint>

#include "core/types/text_string.h"

// Process-wide: "Program Options"/"Force Local IP", read by the application at start.
extern bool g_bForceLocalIP;

// The network object: the session state, this instance's player and the six player slots. The
// transports and the lobby come with the network subsystem; until a session is opened the object
// answers "not in a session" and its service has nothing to do.
class CMultiplayerNetwork {
public:
    static constexpr int kPlayerSlots = 6;

    CMultiplayerNetwork();
    ~CMultiplayerNetwork();
    CMultiplayerNetwork(const CMultiplayerNetwork&) = delete;
    CMultiplayerNetwork& operator=(const CMultiplayerNetwork&) = delete;

    // Once per frame, after drawing.
    void Update();
    // The slot (0..5) of a player id, -1 when none; unconnected slots count only with the flag.
    int GetSlotOfPlayer(int32_t playerId, bool includeUnconnected) const;
    // The player id of a connected slot, 0 for an empty, unconnected or unknown slot.
    int32_t GetPlayerIdOfSlot(int slot) const;
    bool IsSessionActive() const { return m_bSessionActive == 1; }
    bool IsHost() const { return m_bHosting == 1; }
    // Leaves the session; unless forced the application is asked first and may end it itself.
    void Disconnect(bool forced);
    // Ends an active session: the application is told, then every session field is cleared.
    void CloseSession();

    uint8_t m_bSessionActive = 0;
    uint8_t m_bHosting = 0;
    // This machine's player, 0 when none.
    int32_t m_nOwnPlayerId = 0;
    CTextString m_sOwnPlayerName;
    int32_t m_playerIds[kPlayerSlots] = {};       // 0 = empty slot
    uint8_t m_playerConnected[kPlayerSlots] = {};
    int m_nHostSlot = -1;
};

// The application's network object; null while there is no application.
CMultiplayerNetwork* GetApplicationNetwork();
