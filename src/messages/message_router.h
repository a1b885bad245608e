#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <span>

class CEngineMessage;

// The one road of every change of shared state. A message handed to SendMessage belongs to the
// router: by its route it waits in the local queue, goes to the owner of its target, goes to
// every other player, or several of these. Once per frame ProcessMessages runs the local queue
// and handles every packet the other players sent; CheckMultiplayerState reacts at the end of the
// frame to what the network only flagged.
class CMessageRouter {
public:
    // Bit 0 of the flag word.
    static constexpr uint32_t kRunImmediately = 0x1;

    CMessageRouter();
    // Queued messages are deleted unrun.
    ~CMessageRouter();
    CMessageRouter(const CMessageRouter&) = delete;
    CMessageRouter& operator=(const CMessageRouter&) = delete;

    // 1: queued here, or dropped for skipNetwork; 0: handed to SendToPeers or SendToOwner (-1
    // when SendToOwner could not deliver it); -1: run at once under the immediate flag; -1 for a
    // route outside 1..6, and then the message stays the caller's.
    int SendMessage(CEngineMessage* message, bool skipNetwork);
    // Route 1: runs where the target is owned (here, or on the owner's or else the host's
    // machine). -1 when the target is gone or nobody can take it.
    int SendToOwner(CEngineMessage* message);
    // Routes 2 to 5: sent to every other player in a session when toAll is set or the target is
    // owned here and not marked local-only; then queued here (runHere) or deleted. Always 0.
    int SendToPeers(CEngineMessage* message, bool runHere, bool toAll);
    // The local queue, drained whole (messages a run queues run in the same drain), then every
    // received packet while a session is active.
    void ProcessMessages();
    void DeleteQueuedMessages();
    void CheckMultiplayerState();
    // Whether a packet still waiting for a departed player goes to the host instead: engine
    // messages of the kinds that carry work for an object's owner.
    static bool IsHandOverMessage(std::span<const uint8_t> packet);
    // Whether a two-letter code (byte 1 and 2 of a packet) has a receiver.
    static bool IsKnownPacketCode(uint8_t major, uint8_t minor);

    int GetQueuedCount() const { return int(m_queue.size()); }
    // The queued message at the index (oldest first), null past the end; for checks of what was sent.
    const CEngineMessage* GetQueued(int index) const {
        return index >= 0 && size_t(index) < m_queue.size() ? m_queue[size_t(index)].get() : nullptr;
    }

    uint8_t m_bWasFromInGame = 0;
    uint32_t m_dwFlags = 0;

private:
    void Queue(CEngineMessage* message);
    void HandlePacket(int slot, std::span<const uint8_t> packet);
    void HandleEngineMessage(std::span<const uint8_t> packet);

    std::deque<std::unique_ptr<CEngineMessage>> m_queue;
};

// Hands the message to the application's router (which owns it from then on); without an
// application the message is deleted unrun. Answers SendMessage's result, -1 without a router.
int SendToRouter(CEngineMessage* message, bool skipNetwork = false);
