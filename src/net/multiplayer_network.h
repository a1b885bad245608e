#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "core/types/text_string.h"
#include "net/player_message_queue.h"

class DPWrapper;

// Process-wide: "Program Options"/"Force Local IP", read by the application at start.
extern bool g_bForceLocalIP;

// The network object: the session state, this machine's player, the six player slots with their
// message queues and the system queue. Messages are addressed by player name and never delivered
// to the local player. The packet layer below fills the incoming lists through ReceivePacket and
// carries the outgoing lists away; until a session is opened the object answers "not in a
// session" and its service has nothing to do.
class CMultiplayerNetwork {
public:
    static constexpr int kPlayerSlots = 6;
    // Send flags.
    static constexpr uint32_t kSendToAll = 0x100;
    static constexpr uint32_t kSendReliable = 0x200;
    static constexpr uint32_t kSendToUnconnected = 0x800;
    // The sender of the system's own notices.
    static constexpr int32_t kSystemSender = -2;

    CMultiplayerNetwork();
    ~CMultiplayerNetwork();
    CMultiplayerNetwork(const CMultiplayerNetwork&) = delete;
    CMultiplayerNetwork& operator=(const CMultiplayerNetwork&) = delete;

    // Once per frame, after drawing: services the packet layer until it has no events left; in a
    // session then sends every slot's outgoing records and takes every received packet.
    void Update();
    // Every occupied slot's outgoing records to the packet layer; the local player's own slot
    // delivers its records to its own incoming list.
    void SendAllPending();
    // Every packet the packet layer holds, into the sender's slot queue (ReceivePacket).
    void ReceivePackets();
    // The slot (0..5) of a player id, -1 when none; unconnected slots count only with the flag.
    int GetSlotOfPlayer(int32_t playerId, bool includeUnconnected) const;
    // The slot of a player name, -1 for the empty name or none.
    int GetSlotOfPlayerName(const CTextString& name, bool includeUnconnected) const;
    // The player id of a name, 0 for the empty name or none.
    int32_t FindPlayerByName(const CTextString& name, bool includeUnconnected) const;
    // The player id of a connected slot, 0 for an empty, unconnected or unknown slot.
    int32_t GetPlayerIdOfSlot(int slot) const;
    // The name of a connected slot's player, empty otherwise.
    CTextString GetPlayerName(int slot) const;
    // The player of the host slot; 0 and empty when there is none.
    int32_t GetHostPlayerId() const { return GetPlayerIdOfSlot(m_nHostSlot); }
    CTextString GetHostName() const { return GetPlayerName(m_nHostSlot); }
    bool IsSessionActive() const { return m_bSessionActive == 1; }
    bool IsHost() const { return m_bHosting == 1; }
    // Leaves the session; unless forced the application is asked first and may end it itself.
    void Disconnect(bool forced);
    // Ends an active session: the application is told, then every session field and queue is
    // cleared.
    void CloseSession();

    // ---- messages ----
    // Queues a copy for the named player, or with kSendToAll for every other connected player
    // (with kSendToUnconnected also for slots not connected yet). False for an unknown name and
    // for the local player, who never receives its own data.
    bool SendData(const CTextString& toName, uint32_t flags, std::span<const uint8_t> data);
    // 0xFF, major, minor, then the payload, sent reliably.
    bool SendEngineMessage(const CTextString& toName, uint32_t flags, uint8_t major, uint8_t minor,
                           std::span<const uint8_t> payload);
    // Whether the named connected player's queue holds a message 0xFF, major, minor.
    bool HasMessage(const CTextString& name, uint8_t major, uint8_t minor) const;
    // Takes the first such message out of that queue; false when there is none.
    bool TakeMessage(const CTextString& name, uint8_t major, uint8_t minor, std::vector<uint8_t>& out);
    // In a session: whether the system queue or an occupied slot's queue holds a message.
    bool HasAnyMessage() const;
    // The next message, the system queue's first (slot -1), then slots 0 to 5 in order; with the
    // slot it came from, the host slot and the sender. False when there is none.
    bool TakeAnyMessage(int& slot, int& hostSlot, int32_t& sender, std::vector<uint8_t>& out);
    // The entry of received packets: the sender's slot queue takes a copy. Packets of unknown
    // senders and of the system sender are dropped (false).
    bool ReceivePacket(int32_t sender, std::span<const uint8_t> data);
    // Empties every queue.
    void ResetAllQueues();

    uint8_t m_bSessionActive = 0;
    uint8_t m_bHosting = 0;
    // This machine's player, 0 when none.
    int32_t m_nOwnPlayerId = 0;
    CTextString m_sOwnPlayerName;
    CTextString m_playerNames[kPlayerSlots];
    int32_t m_playerIds[kPlayerSlots] = {};       // 0 = empty slot
    uint8_t m_playerConnected[kPlayerSlots] = {};
    int m_nOwnSlot = -1;
    int m_nHostSlot = -1;
    CPlayerMessageQueue m_queues[kPlayerSlots];
    CPlayerMessageQueue m_systemQueue;
    // The packet layer of the open session, owned by whoever opened it; null without one.
    DPWrapper* m_pPacketLayer = nullptr;
};

// The application's network object; null while there is no application.
CMultiplayerNetwork* GetApplicationNetwork();
