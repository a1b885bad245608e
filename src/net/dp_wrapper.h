#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <vector>

#include "net/session_password.h"

class CSessionPeer;
class CSessionTransport;
struct CSessionEvent;
struct SControlPacket;

// One player of the session's table.
struct SSessionPlayer {
    int32_t m_nId = 0;  // 1..6
    char m_szName[32] = {};
    char m_szAddress[32] = {};
    int32_t m_nSessionIndex = -1;
    uint32_t m_nFlags = 0;  // bit 0: this player is the host
    CSessionPeer* m_pPeer = nullptr;
    // The peer is the shared connection to the host, not the player's own.
    bool m_bSharedHostPeer = false;
};

// The session packet layer between the network object and a transport: the player table, the join
// handshake with its password check, control packets on channel 1 and data packets on channel 0.
// Sessions are a star: clients talk to the host only, and the host relays data between them.
class DPWrapper {
public:
    enum EJoinState {
        kJoinIdle = 0,
        kJoinDisconnected = 1,
        kJoinConnecting = 2,
        kJoinRequested = 3,
        kJoinJoined = 4,
        kJoinRefused = 5,
        kJoinRoomUnavailable = 6,
        kJoinFailed = 7,
    };
    enum ETransportKind { kTransportNone = 0, kTransportDirect = 1, kTransportLobby = 2 };
    // Results of Open, Connect and ReceiveData.
    static constexpr int kResultOk = 1;
    static constexpr int kResultPending = -8;
    static constexpr int kResultNoTransport = -4;
    static constexpr int kResultWrongPassword = -7;
    static constexpr int kResultRoomUnavailable = -10;
    static constexpr int kResultFailed = -5;
    static constexpr int kResultQueueEmpty = -9;
    static constexpr int kResultBufferTooSmall = -2;
    static constexpr int kMaxPlayers = 6;
    // Refused join requests after which the host drops the peer.
    static constexpr int kMaxRefusals = 3;

    using ProviderCallback = void (*)(int type, const char* name, const char* description, void* user);
    using PlayerCallback = void (*)(int32_t id, int kind, const char* name, uint32_t flags, void* user);

    DPWrapper();
    ~DPWrapper();
    DPWrapper(const DPWrapper&) = delete;
    DPWrapper& operator=(const DPWrapper&) = delete;

    void EnumerateProviders(ProviderCallback callback, void* user);
    void SelectTransport(int kind);
    // A transport made elsewhere, in place of the current one (sessions over an in-memory
    // transport in tests).
    void UseTransport(std::unique_ptr<CSessionTransport> transport, int kind);
    int Open(int index, const char* gameType, int mode);
    int Connect(int index, int mode, const char* playerName);
    bool Service();
    void HandleEvent(CSessionEvent& event);
    int CreatePlayer(int32_t& id, const char* name, CSessionPeer* peer, uint32_t flags);
    int DestroyPlayer(int32_t id);
    void SendData(int32_t from, int32_t to, uint32_t flags, const void* data, size_t length);
    int ReceiveData(int32_t& from, int32_t& to, void* buffer, uint32_t& length);
    void EnumeratePlayers(PlayerCallback callback, void* user) const;
    void UpdateRoomFlags(int index, int32_t flags);
    void QuerySessionInfo(int index);
    bool IsActive() const;
    void ReleaseSessions();
    void Close() { ReleaseSessions(); }

    int GetJoinState() const { return m_nJoinState; }
    bool IsHostMode() const { return m_bHostMode; }
    int32_t GetOwnId() const { return m_nOwnId; }
    int32_t GetLocalPlayerId() const { return m_nLocalPlayerId; }
    int GetSessionIndex() const { return m_nSessionIndex; }
    int GetTransportKind() const { return m_nTransportKind; }
    CSessionPeer* GetHostPeer() const { return m_pHostPeer; }
    CSessionTransport* GetTransport() const { return m_pTransport.get(); }
    const std::vector<SSessionPlayer>& GetPlayers() const { return m_players; }

private:
    struct SReceived {
        int32_t m_nFrom = 0;
        int32_t m_nTo = 0;
        std::vector<uint8_t> m_data;
    };
    // What the host keeps of a connected peer until it joins or goes.
    struct SJoiner {
        CSessionPeer* m_pPeer = nullptr;
        SessionNonce m_nonce{};
        bool m_bNonceMade = false;
        int m_nRefusals = 0;
    };

    void HandleControlPacket(CSessionPeer* peer, std::span<const uint8_t> bytes);
    void HandleDataPacket(CSessionPeer* peer, uint32_t flags, std::span<const uint8_t> bytes);
    bool TakesControlType(CSessionPeer* peer, uint16_t type) const;
    bool IsFromHost(CSessionPeer* peer) const;
    void HandleJoinRequest(CSessionPeer* peer, const SControlPacket& packet);
    void AcceptJoin(CSessionPeer* peer);
    void RefuseJoin(CSessionPeer* peer);
    void SendJoinRequest();
    void HandlePlayerInfo(CSessionPeer* peer, const SControlPacket& packet);
    void HandlePlayerUpdate(CSessionPeer* peer, const SControlPacket& packet);
    void SendControl(CSessionPeer* peer, const SControlPacket& packet);
    void SendControlValue(CSessionPeer* peer, uint16_t type, int32_t value);
    void SendPlayerList(CSessionPeer* peer);
    void SendMetadata(CSessionPeer* peer);
    void SendMetadataTo(CSessionPeer* peer, int32_t playerCount);
    SJoiner& JoinerOf(CSessionPeer* peer);
    void ForgetJoiner(CSessionPeer* peer);
    SSessionPlayer* FindPlayer(int32_t id);
    SSessionPlayer* FindPlayerOfPeer(CSessionPeer* peer);
    int32_t LowestFreeId() const;
    void StorePlayerCount();
    // Empties the table and every peer reference, then closes and deletes the transport.
    void DropTransport();

    std::vector<SSessionPlayer> m_players;
    std::deque<SReceived> m_receiveQueue;
    int m_nSessionIndex = -1;
    std::unique_ptr<CSessionTransport> m_pTransport;
    CSessionPeer* m_pHostPeer = nullptr;
    // A client's connection as its connect event named it; control packets come from it until the
    // first metadata names the host peer.
    CSessionPeer* m_pServerPeer = nullptr;
    int m_nJoinState = kJoinIdle;
    bool m_bHostMode = false;
    int32_t m_nOwnId = 0;
    int m_nTransportKind = kTransportNone;
    int32_t m_nLocalPlayerId = -1;
    std::vector<SJoiner> m_joiners;
    SessionNonce m_hostNonce{};
    bool m_bHostNonceKnown = false;
};
