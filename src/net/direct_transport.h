#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "net/session_transport.h"

struct _ENetHost;
struct _ENetPeer;

constexpr uint16_t kDefaultSessionPort = 47630;
constexpr size_t kMaxSessionAddress = 127;

// "host[:port]": at most 127 characters; the port, when given, a decimal number in 1..65535, else
// 47630. False (with a reason) for anything else.
bool ParseSessionAddress(std::string_view text, std::string& host, uint16_t& port, std::string& error);

// A remote machine over ENet.
class CDirectPeer final : public CSessionPeer {
public:
    CDirectPeer(_ENetHost* host, _ENetPeer* peer);
    ~CDirectPeer() override;

    int Send(std::unique_ptr<CSessionPacket> packet, uint8_t channel) override;
    const CSessionPacket* Receive() override;
    int ReceiveSize() override;
    void Disconnect() override;
    void GetHostAddress(char* buffer, size_t length) override;
    // Resolves the address text's host and starts connecting; false when the text or the host is
    // not usable.
    bool Connect(const char* address);
    void PopReceived();

    _ENetPeer* GetEnetPeer() const { return m_pPeer; }

private:
    // Packets reach the packet layer through events; this queue stays empty.
    std::deque<std::unique_ptr<CSessionPacket>> m_receiveQueue;
    int m_nReceiveCount = 0;
    _ENetHost* m_pHost = nullptr;
    _ENetPeer* m_pPeer = nullptr;
};

// The direct UDP transport: a host bound to a port, or a client with one connection to it. Channel 0
// carries data, channel 1 control. ENet is initialised for the transport's life.
class CDirectTransport final : public CSessionTransport {
public:
    CDirectTransport();
    ~CDirectTransport() override;
    CDirectTransport(const CDirectTransport&) = delete;
    CDirectTransport& operator=(const CDirectTransport&) = delete;

    void Join(int sessionIndex, const char* playerName) override;
    bool IsActive() override;
    void Host(int sessionIndex, const char* playerName) override;
    bool Service(CSessionEvent& event) override;
    void Close() override;
    void QuerySessionInfo(int sessionIndex) override {}
    void SetAllowJoin(bool allow) override { m_bAllowJoin = allow ? 1 : 0; }
    void SetName(const char* text) override {}
    bool IsLoggedIn() override { return true; }

    bool IsHosting() const { return m_bHosting; }
    bool AllowsJoin() const { return m_bAllowJoin != 0; }

private:
    void HandleEnetEvent(const void* enetEvent, CSessionEvent& event);
    // Takes a peer out of the map; it stays alive until the next Service, Close's end or destruction,
    // since the event that reports it still names it.
    void RetirePeer(_ENetPeer* enetPeer);

    std::unordered_map<_ENetPeer*, std::unique_ptr<CDirectPeer>> m_peers;
    std::vector<std::unique_ptr<CDirectPeer>> m_retired;
    CDirectPeer* m_pServerPeer = nullptr;
    _ENetHost* m_pHost = nullptr;
    bool m_bHosting = false;
    bool m_bEnetReady = false;
    uint8_t m_bAllowJoin = 1;
};
