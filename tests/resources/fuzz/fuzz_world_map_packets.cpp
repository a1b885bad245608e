// The world map's session packets over any bytes: a machine of a three-player session, the host or
// a client (input bit), takes each input's "ma", "mQ", "ms", "mc" and "mR" through the router into
// their receivers. Input: a role byte (bit 0: this machine hosts), then records of a selector byte
// (bits 0-1: the code, "ma" "mQ" "ms" "mc"; bit 2: from the third player instead of the other side;
// bit 3: a script's reveal "mR" instead), a length byte and that many payload bytes. Afterwards the map's flags are 0 or 1 and its mode one of
// the two.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "fuzz_session_app.h"
#include "messages/message_router.h"
#include "messages/session/multiplayer_messages.h"
#include "screens/panels/screen_map.h"
#include "screens/world/screen_world_map.h"

namespace {

CVastelHollin* g_pApp = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_pApp = fuzz_session::MakeApplication("fuzz_world_map_packets");
    g_pApp->m_pEngineWorldMap = std::make_unique<CScreenWorldMap>();
    g_pApp->m_pEngineMap = std::make_unique<CScreenMap>();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const bool host = (data[0] & 1) != 0;
    fuzz_session::OpenSession(*g_pApp, host);
    CMultiplayerNetwork& network = g_pApp->GetNetwork();
    CMessageRouter& router = g_pApp->GetMessageRouter();
    static constexpr char kCodes[4][2] = {{'m', 'a'}, {'m', 'Q'}, {'m', 's'}, {'m', 'c'}};
    size_t at = 1;
    while (at + 2 <= size && network.IsSessionActive()) {
        const char* code = (data[at] & 8) != 0 ? "mR" : kCodes[data[at] & 3];
        const int32_t sender = (data[at] & 4) ? 3 : host ? 2 : 1;
        const size_t length = std::min<size_t>(data[at + 1], size - at - 2);
        at += 2;
        std::vector<uint8_t> packet{0xFF, uint8_t(code[0]), uint8_t(code[1])};
        packet.insert(packet.end(), data + at, data + at + length);
        at += length;
        if (!network.ReceivePacket(sender, packet)) std::abort();
        router.ProcessMessages();
    }
    const CScreenWorldMap& map = *g_pApp->GetEngineWorldMap();
    for (uint8_t flag : {map.m_bTravelAllowed, map.m_bTravelPending, map.m_bSelection, map.m_bDragging})
        if (flag > 1) std::abort();
    if (map.m_nMode != CScreenWorldMap::kViewMode && map.m_nMode != CScreenWorldMap::kTravelMode) std::abort();
    for (CPlayerMessageQueue& queue : network.m_queues) queue.m_outgoing.clear();
    g_pApp->GetMultiplayerMessages().m_outgoing.clear();
    return 0;
}
