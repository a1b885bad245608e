#include "net/player_message_queue.h"

void CPlayerMessageQueue::Reset(int slot) {
    m_nSlot = int8_t(slot);
    m_incoming.clear();
    m_outgoing.clear();
}

void CPlayerMessageQueue::AddIncoming(int32_t sender, int32_t addressee, std::span<const uint8_t> data) {
    m_incoming.push_back({sender, addressee, {data.begin(), data.end()}, 0});
}

void CPlayerMessageQueue::AddOutgoing(int32_t sender, int32_t addressee, uint32_t flags,
                                      std::span<const uint8_t> data) {
    m_outgoing.push_back({sender, addressee, {data.begin(), data.end()}, flags});
}
