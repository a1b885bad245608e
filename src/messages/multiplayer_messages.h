#pragma once

#include <cstdint>

class CHollin;

// The multiplayer messages of a session: player-slot state, departed players, removed objects.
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
    // A locally owned object leaves: the host queues its removal notice for the other players.
    // Nothing while the game tears down or for an object another player owns.
    void AnnounceObjectRemoval(int32_t id);

    int32_t m_departedPlayers[kDepartedSlots] = {};
    bool m_bDepartedChanged = false;
    bool m_bConnectionClosed = false;
    // Set while a copy of another player's new object is built, and while an object is removed
    // on another player's behalf: the object-id table then neither maps nor announces it.
    bool m_bBuildingRemoteObject = false;
    bool m_bRemovingRemoteObject = false;
};
