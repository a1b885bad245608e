// The packet layer's handling of received packets over any bytes: a host and a client that joined
// its session over the in-memory transport get receive (and connect and disconnect) events whose
// channel, peer and bytes come from the input. Afterwards neither table may hold more than six
// players, an id outside 1..6 or one id twice.
//
// Input: a flags byte (bit 0: the session has a password), then records of a selector byte (bit 0:
// to the client, else the host; bits 1-2: the peer: the other side, a stranger, none; bits 3-4:
// the kind: receive, receive, connect, disconnect), a channel byte, a length byte and the bytes.
#include <SDL_log.h>

#include <cstdlib>
#include <memory>
#include <set>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "core/settings/script_state.h"
#include "net/dp_wrapper.h"
#include "net/memory_transport.h"
#include "net/session_transport.h"
#include "ui/script_calls/session_script_calls.h"

namespace {

void Quiet(void*, int, SDL_LogPriority, const char*) {}

void Pump(DPWrapper& a, DPWrapper& b) {
    for (int turn = 0; turn < 512; ++turn)
        if (!a.Service() && !b.Service()) return;
}

void CheckTable(const DPWrapper& wrapper) {
    const auto& players = wrapper.GetPlayers();
    if (players.size() > DPWrapper::kMaxPlayers) std::abort();
    std::set<int32_t> ids;
    for (const SSessionPlayer& p : players) {
        if (p.m_nId < 1 || p.m_nId > DPWrapper::kMaxPlayers || !ids.insert(p.m_nId).second) std::abort();
        if (p.m_szName[31] != '\0' || p.m_szAddress[31] != '\0') std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    SDL_LogSetOutputFunction(Quiet, nullptr);
    g_pScriptState = luaL_newstate();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    UIResetSessionTables();
    UINewSessionEntry(1);
    UISetSessionText(1, "name", "Ashcrest Hall");
    UISetSessionText(1, "password", "amber gate");
    UISetSessionNumber(1, "flags", 1 | ((data[0] & 1) ? 2 : 0));
    UISetSessionNumber(1, "max_players", 6);
    UISetSessionNumber(1, "port", 47630);
    UINewSessionEntry(2);
    UISetSessionText(2, "name", "memory");
    UISetSessionText(2, "password", "amber gate");

    test::CMemoryNetwork network;
    auto hostTransport = std::make_unique<test::CMemoryTransport>(network, "host");
    auto clientTransport = std::make_unique<test::CMemoryTransport>(network, "client");
    test::CMemoryTransport& hostSide = *hostTransport;
    test::CMemoryTransport& clientSide = *clientTransport;
    test::CMemoryTransport stranger(network, "stranger");
    {
        DPWrapper host, client;
        host.UseTransport(std::move(hostTransport), DPWrapper::kTransportDirect);
        client.UseTransport(std::move(clientTransport), DPWrapper::kTransportDirect);
        host.Open(-1, "", 2);
        host.Connect(1, 2, "Host");
        int32_t id = 0;
        host.CreatePlayer(id, "Host", nullptr, 1);
        int result = client.Open(2, "", 1);
        for (int turn = 0; turn < 64 && result == DPWrapper::kResultPending; ++turn) {
            result = client.Connect(2, 1, "Wren");
            Pump(host, client);
        }
        client.CreatePlayer(id, "Wren", nullptr, 0);
        Pump(host, client);
        CSessionPeer* strangerAtHost = stranger.ConnectTo(hostSide)->m_pRemote;
        CSessionPeer* strangerAtClient = stranger.ConnectTo(clientSide)->m_pRemote;
        Pump(host, client);

        size_t at = 1;
        while (at + 3 <= size) {
            const uint8_t selector = data[at], channel = data[at + 1];
            const size_t length = std::min<size_t>(data[at + 2], size - at - 3);
            at += 3;
            const bool toClient = selector & 1;
            DPWrapper& target = toClient ? client : host;
            CSessionPeer* peer = nullptr;
            switch ((selector >> 1) & 3) {
            case 0:
            case 3:
                peer = toClient ? client.GetHostPeer()
                                : (host.GetPlayers().size() > 1 ? host.GetPlayers()[1].m_pPeer : nullptr);
                break;
            case 1: peer = toClient ? strangerAtClient : strangerAtHost; break;
            default: break;
            }
            CSessionEvent event;
            switch ((selector >> 3) & 3) {
            case 2: event.m_nKind = CSessionEvent::kConnect; break;
            case 3: event.m_nKind = CSessionEvent::kDisconnect; break;
            default: event.m_nKind = CSessionEvent::kReceive; break;
            }
            event.m_pPeer = peer;
            event.m_nChannel = channel;
            event.m_pPacket = std::make_unique<CSessionPacket>();
            event.m_pPacket->m_data.assign(data + at, data + at + length);
            at += length;
            target.HandleEvent(event);
            Pump(host, client);
            CheckTable(host);
            CheckTable(client);
        }
        for (DPWrapper* side : {&host, &client}) {
            std::vector<uint8_t> buffer(16);
            for (;;) {
                uint32_t length = static_cast<uint32_t>(buffer.size());
                int32_t from = 0, to = 0;
                const int got = side->ReceiveData(from, to, buffer.data(), length);
                if (got == DPWrapper::kResultQueueEmpty) break;
                if (got == DPWrapper::kResultBufferTooSmall) buffer.resize(length);
            }
        }
    }
    return 0;
}
