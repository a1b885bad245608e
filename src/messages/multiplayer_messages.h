#pragma once

#include <cstdint>
#include <span>
#include <vector>

class CHollin;
class CTextString;

// The multiplayer messages of a session: player-slot state, departed players, removed objects.
class CMultiplayerMessages {
public:
    static constexpr int kDepartedSlots = 6;

    CMultiplayerMessages();
    virtual ~CMultiplayerMessages();

    // ---- receivers of the packets the router hands on, each with the sender's slot (-1: the
    // system queue) so that a receiver can check who may send it; the whole packet ----
    // A packet whose first byte is not 0xFF.
    virtual void OnChatLine(int slot, std::span<const uint8_t> packet) {}
    // "MS", "Vs" and "Pd": the only packets taken before this player is listed.
    virtual void OnMultiplayerSettings(int slot, std::span<const uint8_t> packet) {}
    virtual void OnVersionCheck(int slot, std::span<const uint8_t> packet) {}
    virtual void OnCharacterData(int slot, std::span<const uint8_t> packet) {}
    // Every other two-letter code with a receiver: handed to the receiver of its code.
    virtual void OnPacket(int slot, std::span<const uint8_t> packet);

    // ---- sending: through the network object, which puts 0xFF and the two letters in front.
    // False outside a session and when the network refuses ----
    // To one player by name (flags 0x200).
    bool SendToPlayer(const CTextString& name, uint8_t major, uint8_t minor, std::span<const uint8_t> payload);
    // To every other connected player (0x300); with unconnectedToo also to slots not connected
    // yet (0xB00).
    bool SendToAll(uint8_t major, uint8_t minor, std::span<const uint8_t> payload, bool unconnectedToo = false);
    // To the host's name; false when there is no host slot.
    bool SendToHost(uint8_t major, uint8_t minor, std::span<const uint8_t> payload);
    // Whether the sender's slot holds the host's player id.
    static bool IsFromHost(int slot);

    // ---- the from-in-game flag ----
    // "Ml" from the host to all; "ML" a client's request to the host.
    bool SendFromInGame(uint8_t value);
    bool SendFromInGameRequest(uint8_t value);
    // Host: a request of a player holding permission 6 or 7.
    bool OnFromInGameRequest(int slot, std::span<const uint8_t> packet);
    // Client, from the host: the flag; 1 calls the party back to the multiplayer screen.
    bool OnFromInGame(int slot, std::span<const uint8_t> packet);

    // ---- the dialogue lock ----
    // Host: frees the lock when the local player holds it; client: "DC" to the host. The request
    // state is cleared on both.
    void SendDialogClosed();
    // Host: frees the lock when the sender holds it.
    bool OnDialogClosed(int slot, std::span<const uint8_t> packet);
    // End of frame: an answered request counts down and closes below 0.
    void StepDialogLockCountdown();

    // ---- remote objects, at the end of the host's frame ----
    // The objects of every noted departed player go to the host; the notes are cleared.
    void AdoptObjectsOfDepartedPlayers();
    // "OC" with the remote-id map's owner changes and "OD" with its removals, each when pending.
    void SendRemoteIdChanges();
    // Client, from the host only.
    bool OnRemoteIdsAdded(int slot, std::span<const uint8_t> packet);
    bool OnObjectsDestroyed(int slot, std::span<const uint8_t> packet);

    // The decoded player-slot packet of one sender's slot. The slot comes from a peer: a slot
    // outside 0..5 is refused (false) and nothing is stored. The local player's slot also takes
    // the packet's local byte and local word.
    bool OnPlayerSlotState(CHollin& app, int16_t slot, int32_t first, int32_t second, uint8_t flag,
                           int32_t third, uint8_t localByte, int32_t localWord);
    // Stores the id in the first empty departed-player entry and sets the pending flag; false
    // when all six are taken.
    bool AddDepartedPlayer(int32_t playerId);
    // The per-frame service while a session runs.
    void Service();
    // A locally owned object leaves: the host queues its removal notice for the other players.
    // Nothing while the game tears down or for an object another player owns.
    void AnnounceObjectRemoval(int32_t id);

    // ---- the clock ----
    // A client asks the host for a clock jump: 'T' 'c' with the tick count. Nothing without a host.
    void SendPacketTc(uint32_t ticks);
    // The host sends the time to all others: 'T' 't' with the time and the jump flag. False outside
    // a session or on a client.
    bool SendPacketTt(uint32_t time, uint8_t jump);
    // The host adds a client's requested ticks as a jump of its own; ignored elsewhere.
    void OnPacketTc(uint32_t ticks);
    // A client follows the host's time when it is a jump or differs by more than 5 ticks; a jump
    // also becomes the world screen's pending time step.
    void OnPacketTt(uint32_t time, uint8_t jump);

    // ---- waiting packets and resources ----
    // Services the network once, then takes the first queued packet 0xFF, major, minor of any
    // connected player (slots 0 to 5 in order) with the sender's slot. False when none waits.
    bool TakePendingPacket(uint8_t major, uint8_t minor, std::vector<uint8_t>& packet, int& slot);
    // The host answers a player's "RD" (int32 type, then the resource name in the remaining bytes,
    // at most 8) with "RR" to that player: the name as a short name, the type, the size and the
    // bytes. Areas, saved games, stores and world maps come from the catalog, type 1011 is the
    // stored form of the override strings. False, with nothing sent, for a malformed request, a
    // type that is not served, a resource that is not there, or outside a host.
    bool OnResourceRequest(int slot, std::span<const uint8_t> packet);

    // A two-letter packet waiting for the session transport: to the host or to all others.
    struct SOutgoingPacket {
        bool m_bToHost = false;
        std::vector<uint8_t> m_bytes;
    };
    std::vector<SOutgoingPacket> m_outgoing;

    int32_t m_departedPlayers[kDepartedSlots] = {};
    bool m_bDepartedChanged = false;
    bool m_bConnectionClosed = false;
    // The dialogue-lock request: requested, answered, the answer, the frames left once answered.
    uint8_t m_bDialogRequested = 0;
    uint8_t m_bDialogReplyReceived = 0;
    uint8_t m_nDialogReply = 0;
    int32_t m_nDialogCountdown = 0;
    // Set while a copy of another player's new object is built, and while an object is removed
    // on another player's behalf: the object-id table then neither maps nor announces it.
    bool m_bBuildingRemoteObject = false;
    bool m_bRemovingRemoteObject = false;
};
