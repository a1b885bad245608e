#pragma once

#include <cstdint>

class CHollin;

// The multiplayer messages of a session: player-slot state, departed players.
class CMultiplayerMessages {
public:
    static constexpr int kDepartedSlots = 6;

    CMultiplayerMessages();
    ~CMultiplayerMessages();

    // The decoded player-slot packet of one sender's slot. The slot comes from a peer: a slot
    // outside 0..5 is refused (false) and nothing is stored. The local player's slot also takes
    // the packet's local byte and local word.
    bool OnPlayerSlotState(CHollin& app, int16_t slot, int32_t first, int32_t second, uint8_t flag,
                           int32_t third, uint8_t localByte, int32_t localWord);
    // Stores the id in the first empty departed-player entry; false when all six are taken.
    bool AddDepartedPlayer(int32_t playerId);
    // The per-frame service while a session runs.
    void Service();

    int32_t m_departedPlayers[kDepartedSlots] = {};
    bool m_bDepartedChanged = false;
    bool m_bConnectionClosed = false;
};
