#pragma once

#include <cstdint>
#include <deque>
#include <span>
#include <vector>

// One message as a player's queue holds it: who sent it, to whom, an owned copy of the bytes and,
// on the way out, the send flags.
struct CMessageRecord {
    int32_t m_nSender = 0;
    int32_t m_nAddressee = 0;
    std::vector<uint8_t> m_data;
    uint32_t m_nFlags = 0;
};

// The messages of one player slot (or of the system, slot -1): those received from the player,
// oldest first, and those waiting to go to it.
class CPlayerMessageQueue {
public:
    // Empties both lists and takes the slot index.
    void Reset(int slot);
    void AddIncoming(int32_t sender, int32_t addressee, std::span<const uint8_t> data);
    void AddOutgoing(int32_t sender, int32_t addressee, uint32_t flags, std::span<const uint8_t> data);
    bool HasIncoming() const { return !m_incoming.empty(); }

    uint8_t m_bInUse = 0;
    int8_t m_nSlot = -1;
    std::deque<CMessageRecord> m_incoming;
    std::deque<CMessageRecord> m_outgoing;
};
