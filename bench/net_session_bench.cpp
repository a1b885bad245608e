// 10,000 engine messages of 100 bytes from one client to the other through the host, three network
// objects of one process over ENet on 127.0.0.1, against the same bytes sent reliably with plain
// ENet between two hosts. Both rates and their ratio are printed.
#include <benchmark/benchmark.h>

#include <enet/enet.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <lua.h>
}

#include "core/settings/script_state.h"
#include "net/multiplayer_network.h"
#include "ui/script_calls/session_script_calls.h"

namespace {

// Both benchmarks send this many messages per iteration, and main divides it by the seconds of one
// iteration to get a rate, so the two sides must go on sharing it.
constexpr int kMessages = 10000;
// The network object gets 3 bytes less as its payload (97) and the plain ENet packet 8 bytes more
// (108), so a change here moves both sides together.
constexpr size_t kMessageBytes = 100;
// A bound on frames that no working session comes near.
constexpr int kMaxFrames = 2000000;

// Three network objects of one session: the host (slot order Host, Wren, Tamsin on every side).
struct SSession {
    CMultiplayerNetwork m_host, m_wren, m_tamsin;
    bool m_bReady = false;

    // One turn of the whole session. The three sides share one thread, so a wait for one of them
    // has to turn the others too, or the answer it waits for would not be sent. Every side is
    // updated before pending players are connected on the first.
    void Frame() {
        m_host.Update();
        m_wren.Update();
        m_tamsin.Update();
        for (CMultiplayerNetwork* n : {&m_host, &m_wren, &m_tamsin}) n->ConnectPendingPlayers();
    }
    // Fills session entry `index` by hand with the loopback address, the direct port and an empty
    // password, then selects it, opens the client side and turns frames until the join is settled.
    // Gives false when the join ends with a code other than pending or the player cannot be
    // created.
    bool Join(CMultiplayerNetwork& client, int index, const char* name) {
        UINewSessionEntry(index);
        UISetSessionText(index, "name", "127.0.0.1");
        UISetSessionNumber(index, "port", CMultiplayerNetwork::kDirectPort);
        UISetSessionText(index, "password", "");
        client.SelectSession(index);
        client.OpenSession(false);
        int code = CMultiplayerNetwork::kJoinPending;
        // The condition tries the join and the body judges a failed try: a code still pending
        // means another frame, while a different code is final.
        for (int frame = 0; frame < kMaxFrames && !client.JoinSelectedSession(code); ++frame) {
            if (code != CMultiplayerNetwork::kJoinPending) return false;
            Frame();
        }
        for (int frame = 0; frame < 200; ++frame) Frame();
        client.SetPlayerName(name);
        return client.CreatePlayer(code);
    }
    // Brings the session up in a fixed order: transports on all three, then the host with its
    // settings and player, then Wren, then Tamsin. The order of joining gives the slots 0, 1 and 2
    // that the wait at the end relies on. The first step to fail ends it with false.
    bool Open() {
        // Every transport first: each adds its own entry to the session list.
        for (CMultiplayerNetwork* n : {&m_host, &m_wren, &m_tamsin}) {
            n->EnumerateProviders();
            if (!n->SelectBackend(0)) return false;
        }
        if (!m_host.OpenSession(true)) return false;
        m_host.SetSessionName("Ashcrest Hall");
        m_host.SetMaxPlayers(6);
        m_host.SetSessionFlag(1);
        m_host.SetPlayerName("Host");
        int code = 0;
        // The host's own player is created after hosting has succeeded; the short circuit skips it
        // otherwise.
        if (!m_host.HostSession() || !m_host.CreatePlayer(code)) return false;
        if (!Join(m_wren, 2, "Wren") || !Join(m_tamsin, 3, "Tamsin")) return false;
        // Tamsin joins last, so her name in slot 2 on Wren's side shows that Wren has heard of
        // her. The benchmark addresses its messages by that name and must not start sooner.
        for (int frame = 0; frame < kMaxFrames && m_wren.GetPlayerName(2).IsEmpty(); ++frame) Frame();
        // The loop can also end at the frame bound, so the name is tested once more.
        return !m_wren.GetPlayerName(2).IsEmpty();
    }
};

// Opening and closing the session stay outside the timed loop. The script state is made before the
// session and closed after it, which is why the session lives in an inner block.
void BM_NetworkObjectThroughTheHost(benchmark::State& state) {
    lua_State* L = CreateScriptState();
    {
        auto session = std::make_unique<SSession>();
        if (!session->Open()) {
            state.SkipWithError("no session on 127.0.0.1:47630 (is the port taken?)");
        } else {
            const std::vector<uint8_t> payload(kMessageBytes - 3, 0x5A);
            for (auto _ : state) {
                // The whole batch is handed over before the first frame is turned, so the time
                // covers queueing 10,000 messages and then draining them through the host.
                for (int i = 0; i < kMessages; ++i) session->m_wren.SendEngineMessage("Tamsin", 0, 'T', 'x', payload);
                int received = 0;
                // Each frame may deliver several messages, so Tamsin's queue is emptied before the
                // next one. The frame bound turns a lost message into an error instead of an
                // endless loop.
                for (int frame = 0; frame < kMaxFrames && received < kMessages; ++frame) {
                    session->Frame();
                    int slot = 0, ownSlot = 0;
                    int32_t sender = 0;
                    std::vector<uint8_t> data;
                    while (session->m_tamsin.TakeAnyMessage(slot, ownSlot, sender, data)) ++received;
                }
                if (received < kMessages) state.SkipWithError("messages were lost");
            }
        }
        // The clients close before the host they are connected to.
        for (CMultiplayerNetwork* n : {&session->m_tamsin, &session->m_wren, &session->m_host}) n->CloseSession();
    }
    lua_close(L);
    // Cleared so that the global does not go on pointing at the closed state.
    g_pScriptState = nullptr;
    // The library multiplies this counter by the iterations and divides by the time: 5 iterations
    // count as 50,000 messages.
    state.counters["messages/s"] = benchmark::Counter(kMessages, benchmark::Counter::kIsIterationInvariantRate);
}

// The yardstick: one client and one server host in the same thread, connected over loopback before
// timing starts. Both must be serviced in turn, since neither has a thread of its own.
void BM_PlainEnet(benchmark::State& state) {
    if (enet_initialize() != 0) {
        state.SkipWithError("ENet could not be initialised");
        return;
    }
    ENetAddress any{};
    any.host = ENET_HOST_ANY;
    // Port 0 lets the system choose a free port; the client's target takes the chosen one from the
    // server host below.
    any.port = 0;
    ENetHost* server = enet_host_create(&any, 1, 2, 0, 0);
    ENetHost* client = enet_host_create(nullptr, 1, 2, 0, 0);
    ENetAddress target{};
    enet_address_set_host(&target, "127.0.0.1");
    target.port = server != nullptr ? server->address.port : 0;
    // The peer stays null when either host could not be made. The connection loop is then skipped
    // and the run ends in the error branch.
    ENetPeer* peer = client != nullptr && server != nullptr ? enet_host_connect(client, &target, 2, 0) : nullptr;
    ENetEvent event;
    bool connected = false;
    // A timeout of 0 keeps each service call from blocking, as a wait on one side would hold up
    // the replies of the other.
    for (int turn = 0; peer != nullptr && turn < kMaxFrames && !connected; ++turn) {
        while (enet_host_service(client, &event, 0) > 0) connected = connected || event.type == ENET_EVENT_TYPE_CONNECT;
        while (enet_host_service(server, &event, 0) > 0) {
        }
    }
    if (!connected) {
        state.SkipWithError("no ENet connection on 127.0.0.1");
    } else {
        const std::vector<uint8_t> bytes(kMessageBytes + 8, 0x5A);
        for (auto _ : state) {
            // Sending queues the packets on channel 0; they travel when the hosts are serviced
            // below.
            for (int i = 0; i < kMessages; ++i)
                enet_peer_send(peer, 0, enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE));
            int received = 0;
            for (int turn = 0; turn < kMaxFrames && received < kMessages; ++turn) {
                // The client expects no data, but servicing it sends the queued packets and takes
                // in the acknowledgements that reliable delivery needs. A received packet belongs
                // to the receiver, so both loops destroy theirs.
                while (enet_host_service(client, &event, 0) > 0)
                    if (event.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(event.packet);
                while (enet_host_service(server, &event, 0) > 0)
                    if (event.type == ENET_EVENT_TYPE_RECEIVE) {
                        ++received;
                        enet_packet_destroy(event.packet);
                    }
            }
            if (received < kMessages) state.SkipWithError("packets were lost");
        }
    }
    if (client != nullptr) enet_host_destroy(client);
    if (server != nullptr) enet_host_destroy(server);
    enet_deinitialize();
    state.counters["messages/s"] = benchmark::Counter(kMessages, benchmark::Counter::kIsIterationInvariantRate);
}

// The fixed iterations and the real time become part of the reported names, as
// "/iterations:5/real_time". main looks the results up by those full names, so a change here has
// to be made there too.
BENCHMARK(BM_NetworkObjectThroughTheHost)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_PlainEnet)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// Keeps each run's real time for the rates and the ratio after the table.
class CRateReporter : public benchmark::ConsoleReporter {
public:
    // Prints the usual table first, then keeps seconds per iteration under each run's full name.
    // Runs that ended in an error are left out, so main finds no time for them.
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (!run.error_occurred) m_seconds[run.benchmark_name()] = run.real_accumulated_time / double(run.iterations);
    }
    std::map<std::string, double> m_seconds;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    CRateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double ours = reporter.m_seconds["BM_NetworkObjectThroughTheHost/iterations:5/real_time"];
    const double plain = reporter.m_seconds["BM_PlainEnet/iterations:5/real_time"];
    // Looking up a missing name in the map yields 0, so this also catches a benchmark that failed
    // or was filtered out, before anything is divided by its time.
    if (ours <= 0 || plain <= 0) return 1;
    // With 0.05 seconds per iteration this prints 10,000 / 0.05 = 200,000.
    std::printf("\nmessages per second, network object through the host: %.0f\n", kMessages / ours);
    std::printf("messages per second, plain ENet between two hosts: %.0f\n", kMessages / plain);
    // A ratio of times, not of rates: 2.00 means that the network object takes twice as long.
    std::printf("network object through the host / plain ENet (time): %.2f\n", ours / plain);
    return 0;
}
