/*
 * Keeps one player's message traffic in two queues, one received and one waiting to go out, along
 * with the bookkeeping for resend and activity times. Records enter through the two kinds of add
 * call. SendPending then drains the outgoing side, and HandOverToHost salvages what is left when
 * the player is gone. Initialize must run first, since it fixes the slot and starts both
 * deadlines.
 */
#include "net/player_message_queue.h"

#include <SDL_timer.h>

#include <limits>

#include "net/dp_wrapper.h"

uint32_t CPlayerMessageQueue::DeadlineAfter(uint32_t now, uint32_t ms) {
    // Unsigned addition wraps: 4294967290 + 200 gives 194, which is below now, so the deadline
    // becomes 4294967295 instead of a moment long past.
    const uint32_t sum = now + ms;
    return sum < now ? std::numeric_limits<uint32_t>::max() : sum;
}

void CPlayerMessageQueue::Initialize(int slot, uint32_t now) {
    m_nSlot = int8_t(slot);
    m_nSendSequence = 0;
    // Sequence numbers are 16 bits wide, so -1 can never match a real one.
    m_nHandedOverSequence = -1;
    m_current.reset();
    m_nCurrentSequence = 0;
    m_incoming.clear();
    m_outgoing.clear();
    m_bReceivedActivity = 0;
    m_nActivityDeadline = DeadlineAfter(now, kActivityWindowMs);
    m_nEarliestResend = DeadlineAfter(now, kResendDelayMs);
}

void CPlayerMessageQueue::AddIncoming(int32_t sender, int32_t addressee, std::span<const uint8_t> data, uint32_t now) {
    m_incoming.push_back({sender, addressee, {data.begin(), data.end()}, 0});
    m_bReceivedActivity = 1;
    m_nActivityDeadline = DeadlineAfter(now, kActivityWindowMs);
}

void CPlayerMessageQueue::AddIncoming(int32_t sender, int32_t addressee, std::span<const uint8_t> data) {
    AddIncoming(sender, addressee, data, SDL_GetTicks());
}

void CPlayerMessageQueue::AddOutgoing(int32_t sender, int32_t addressee, uint32_t flags,
                                      std::span<const uint8_t> data) {
    m_outgoing.push_back({sender, addressee, {data.begin(), data.end()}, flags});
}

void CPlayerMessageQueue::SendPending(DPWrapper& layer, bool localSlot, int32_t ownId, int32_t to, uint32_t now) {
    while (!m_outgoing.empty()) {
        CMessageRecord record = std::move(m_outgoing.front());
        m_outgoing.pop_front();
        if (localSlot) {
            // A local record skips the packet layer and leaves the sequence number, the current
            // record and the activity deadline untouched.
            m_incoming.push_back(std::move(record));
            continue;
        }
        layer.SendData(ownId, to, record.m_nFlags, record.m_data.data(), record.m_data.size());
        // The move comes after SendData because it empties the record whose bytes were being sent.
        m_current = std::move(record);
        m_nCurrentSequence = m_nSendSequence;
        m_nEarliestResend = DeadlineAfter(now, kResendDelayMs);
        m_nSendSequence = uint16_t(m_nSendSequence + 1);
    }
}

void CPlayerMessageQueue::HandOverToHost(CPlayerMessageQueue* hostQueue, int32_t ownId, int32_t hostId,
                                         HandOverTest accepts, uint32_t now) {
    std::vector<CMessageRecord> offered;
    if (m_current && m_nHandedOverSequence != int32_t(m_nCurrentSequence)) {
        m_nHandedOverSequence = m_nCurrentSequence;
        offered.push_back(std::move(*m_current));
    }
    // Waiting records follow the one already sent, so the host receives them oldest first. They
    // are moved out before Initialize clears the lists.
    for (CMessageRecord& record : m_outgoing) offered.push_back(std::move(record));
    const int slot = m_nSlot;
    Initialize(slot, now);
    // The host's own queue is the one starting over: nothing can be kept in it.
    if (hostQueue == nullptr || hostQueue == this || accepts == nullptr) return;
    for (CMessageRecord& record : offered)
        if (accepts(record.m_data)) hostQueue->AddOutgoing(ownId, hostId, record.m_nFlags, record.m_data);
}
