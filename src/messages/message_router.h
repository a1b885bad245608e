#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

class CEngineMessage;

// Sends and dispatches engine messages. Local messages wait in a queue and run at the start of
// the next frame update.
class CMessageRouter {
public:
    CMessageRouter();
    ~CMessageRouter();
    CMessageRouter(const CMessageRouter&) = delete;
    CMessageRouter& operator=(const CMessageRouter&) = delete;

    // Takes the message over. Route 5 goes to the other players only: in a session it waits in
    // m_outgoing for the session transport, otherwise (and with the local-only flag, bit 0 of
    // flags) it is deleted unrun. Every other route is queued to run here.
    void SendMessage(CEngineMessage* message, int flags);
    // Runs (and deletes) the messages queued so far, oldest first; messages a run queues wait
    // for the next call.
    void ProcessMessages();
    void DeleteQueuedMessages();
    // The per-frame session bookkeeping; nothing outside a session.
    void CheckSessionState();
    int GetQueuedCount() const { return int(m_queue.size()); }

    // A session packet of a leaving player that the host takes over: 0xFF, 'C', then a subtype
    // of the handed-over kinds.
    static bool AcceptsHandedOverMessage(const uint8_t* packet, size_t size);

    std::vector<std::unique_ptr<CEngineMessage>> m_outgoing;

private:
    std::deque<std::unique_ptr<CEngineMessage>> m_queue;
};
