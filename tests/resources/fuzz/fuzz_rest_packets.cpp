// The session's rest and text packets over any bytes: a machine of a three-player session, the host
// or a client (input bit), takes each input's "Rr" and "RA", or the host's chapter "Ja" and text
// screen "ta", through the router into their readers. Input: a role byte (bit 0: this machine
// hosts), then records of a selector byte (bit 0: "RA" instead of "Rr", "ta" instead of "Ja";
// bit 1: from the third player instead of the other side; bit 2: a text packet; bits 3-4 instead:
// 1 an object announcement "OA" (a creature or a container) into a game with the area "HALL", 2 a
// hand-over "Os", 3 a purge "OP"; bit 5 with bit 2: a client's chapter request "Jr" instead; bit 6:
// the host's weather word "Ww" instead of all these), a length byte and that many payload bytes. Afterwards the clock has moved by no more than one rest per packet (the
// session's count for a party that is not hurt), less the ticks the stops of the clock take back;
// a text packet from anyone but the host never shows its text, and a chapter request shows
// nothing on a client; the weather is a known state and step, and the host's own stays none.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz_session_app.h"
#include "messages/message_router.h"
#include "messages/session/multiplayer_messages.h"
#include "screens/front_end/screen_chapter.h"
#include "world/area/game_area.h"
#include "world/view/weather.h"

#include <memory>

namespace {

CVastelHollin* g_pApp = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_pApp = fuzz_session::MakeApplication("fuzz_rest_packets");
    g_pApp->m_pEngineChapter = std::make_unique<CScreenChapter>();
    auto* hall = new CGameArea();
    hall->m_resName = CResourceName("HALL");
    hall->m_header[CGameArea::kAreaTypeField] = CWeather::kAreaHasWeather;
    g_pApp->GetGame()->m_apAreas[0] = hall;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const bool host = (data[0] & 1) != 0;
    fuzz_session::OpenSession(*g_pApp, host);
    CVelGame& game = *g_pApp->GetGame();
    CScreenWorld& world = *g_pApp->GetEngineWorld();
    CMultiplayerNetwork& network = g_pApp->GetNetwork();
    CMessageRouter& router = g_pApp->GetMessageRouter();
    // Each input starts under a clear sky, whatever the one before left.
    world.m_weather.Stop();
    const uint32_t start = game.m_worldTimer.m_gameTime;
    uint32_t packets = 0;
    // A chapter's start stops the clock several times (the pause, the screens it leaves).
    int64_t takenBack = 0;
    size_t at = 1;
    while (at + 2 <= size && network.IsSessionActive()) {
        const bool notice = (data[at] & 1) != 0;
        const bool text = (data[at] & 4) != 0;
        const int32_t sender = (data[at] & 2) ? 3 : host ? 2 : 1;
        const size_t length = std::min<size_t>(data[at + 1], size - at - 2);
        at += 2;
        std::vector<uint8_t> packet{0xFF, 'R', uint8_t(notice ? 'A' : 'r')};
        const bool chapterRequest = text && (data[at - 2] & 0x20) != 0;
        if (text) packet = {0xFF, uint8_t(notice ? 't' : 'J'), 'a'};
        if (chapterRequest) packet = {0xFF, 'J', 'r'};
        const int objects = (data[at - 2] >> 3) & 3;
        const bool announcement = objects != 0;
        if (announcement) packet = {0xFF, 'O', uint8_t("-AsP"[objects])};
        const bool weather = (data[at - 2] & 0x40) != 0;
        if (weather) packet = {0xFF, 'W', 'w'};
        g_pApp->SelectEngine(&world);
        packet.insert(packet.end(), data + at, data + at + length);
        at += length;
        if (!network.ReceivePacket(sender, packet)) std::abort();
        router.ProcessMessages();
        router.DeleteQueuedMessages();
        // Only the host's slot (slot 1 of a client's session) may start a text.
        const bool shown = g_pApp->GetActiveEngine() == g_pApp->GetEngineChapter();
        if (text && !announcement && !chapterRequest && !weather && (host || sender != 1) && shown) std::abort();
        // The host alone answers a request; a client asked for a chapter changes nothing.
        if (chapterRequest && !announcement && !weather && !host && shown) std::abort();
        const CWeather& sky = world.m_weather;
        if (sky.m_nState > CWeather::kFog || (sky.m_nStep & ~0x0C) != 0 || (host && sky.m_nState != CWeather::kNone))
            std::abort();
        // Each rest stops the world; the next packet finds it going again.
        world.m_bHardPaused = 0;
        game.m_bPaused = 0;
        ++packets;
        takenBack += chapterRequest ? 8 : 1;
    }
    // A stop of the clock may take a tick back.
    const int64_t passed = int64_t(game.m_worldTimer.m_gameTime) - int64_t(start);
    if (passed < -takenBack || passed > int64_t(packets) * 36000) std::abort();
    for (CPlayerMessageQueue& queue : network.m_queues) queue.m_outgoing.clear();
    g_pApp->GetMultiplayerMessages().m_outgoing.clear();
    return 0;
}
