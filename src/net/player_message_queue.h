#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <vector>

class DPWrapper;

// One message as a player's queue holds it: who sent it, to whom, an owned copy of the bytes and,
// on the way out, the send flags.
struct CMessageRecord {
    int32_t m_nSender = 0;
    int32_t m_nAddressee = 0;
    std::vector<uint8_t> m_data;
    uint32_t m_nFlags = 0;
};

// The messages of one player slot (or of the system, slot -1): those received from the player,
// oldest first, and those waiting to go to it. Times are tick counts in milliseconds.
class CPlayerMessageQueue {
public:
    static constexpr uint32_t kActivityWindowMs = 25000;
    static constexpr uint32_t kResendDelayMs = 200;
    // Whether a record still waiting for a departed player goes to the host instead.
    using HandOverTest = bool (*)(std::span<const uint8_t> data);

    // now + ms, held at the largest 32-bit value when the addition wraps.
    static uint32_t DeadlineAfter(uint32_t now, uint32_t ms);

    // Frees every record, takes the slot, restarts the sequence numbers and both times.
    void Initialize(int slot, uint32_t now);
    void AddIncoming(int32_t sender, int32_t addressee, std::span<const uint8_t> data, uint32_t now);
    // As above at the current tick count.
    void AddIncoming(int32_t sender, int32_t addressee, std::span<const uint8_t> data);
    void AddOutgoing(int32_t sender, int32_t addressee, uint32_t flags, std::span<const uint8_t> data);
    bool HasIncoming() const { return !m_incoming.empty(); }
    // Every outgoing record in order: on the local player's own slot into this queue's incoming
    // list, else through the packet layer to the player `to`; the last one sent stays as the
    // current outgoing record.
    void SendPending(DPWrapper& layer, bool localSlot, int32_t ownId, int32_t to, uint32_t now);
    // When the slot's player has left: the current outgoing record (unless handed over already)
    // and every waiting one that the test accepts go to the host queue's outgoing list, from the
    // own id to the host's; the rest are freed, and so is everything without a host queue. The
    // queue starts over.
    void HandOverToHost(CPlayerMessageQueue* hostQueue, int32_t ownId, int32_t hostId, HandOverTest accepts,
                        uint32_t now);

    uint8_t m_bInUse = 0;
    int8_t m_nSlot = -1;
    uint16_t m_nSendSequence = 0;
    // The sequence number of the record handed over last, -1 for none.
    int32_t m_nHandedOverSequence = -1;
    std::optional<CMessageRecord> m_current;
    uint16_t m_nCurrentSequence = 0;
    std::deque<CMessageRecord> m_incoming;
    std::deque<CMessageRecord> m_outgoing;
    uint8_t m_bReceivedActivity = 0;
    uint32_t m_nActivityDeadline = 0;
    uint32_t m_nEarliestResend = 0;
};
