#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// A packet of the session layer. Send flags: 0x200 = reliable.
struct CSessionPacket {
    static constexpr uint32_t kReliable = 0x200;

    uint32_t m_nFlags = 0;
    std::vector<uint8_t> m_data;
    // Bytes filled so far while a packet is assembled from a stream.
    size_t m_nFill = 0;
};

class CSessionPeer;

// What a transport's Service delivers. The peer stays valid until the transport's next Service,
// Close or destruction, so a disconnect event may still name the peer that went.
struct CSessionEvent {
    enum EKind : uint8_t { kNone = 0, kConnect = 1, kDisconnect = 2, kReceive = 3 };
    static constexpr uint8_t kDataChannel = 0;
    static constexpr uint8_t kControlChannel = 1;

    EKind m_nKind = kNone;
    CSessionPeer* m_pPeer = nullptr;
    uint8_t m_nChannel = 0;
    uint32_t m_nValue = 0;
    std::unique_ptr<CSessionPacket> m_pPacket;
};

// One remote machine of a session, owned by its transport.
class CSessionPeer {
public:
    // Takes the packet; answers 0 when it was handed on.
    virtual int Send(std::unique_ptr<CSessionPacket> packet, uint8_t channel) = 0;
    // The oldest packet of the peer's receive queue, still held by the peer; nullptr when empty.
    virtual const CSessionPacket* Receive() = 0;
    // Size of that packet, 0 when the queue is empty.
    virtual int ReceiveSize() = 0;
    virtual void Disconnect() = 0;
    // The peer's address as text, always terminated.
    virtual void GetHostAddress(char* buffer, size_t length) = 0;
    // Declared last: the virtual operations keep their slot order.
    virtual ~CSessionPeer() = default;
};

// What the packet layer talks to: the direct UDP transport or the lobby. Sessions are the entries
// of the script table mp_sessions.
class CSessionTransport {
public:
    virtual void Join(int sessionIndex, const char* playerName) = 0;
    virtual bool IsActive() = 0;
    virtual void Host(int sessionIndex, const char* playerName) = 0;
    // At most one event; true when one was delivered.
    virtual bool Service(CSessionEvent& event) = 0;
    virtual void Close() = 0;
    virtual void QuerySessionInfo(int sessionIndex) = 0;
    virtual void SetAllowJoin(bool allow) = 0;
    // The game-type name of the sessions to look for.
    virtual void SetName(const char* text) = 0;
    virtual bool IsLoggedIn() = 0;
    virtual ~CSessionTransport() = default;
};
