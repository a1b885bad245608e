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

    uint8_t m_bSessionActive = 0;
    uint8_t m_bHosting = 0;
    CTextString m_sOwnPlayerName;
    int32_t m_playerIds[kPlayerSlots] = {};       // 0 = empty slot
    uint8_t m_playerConnected[kPlayerSlots] = {};
};
