// The session's settings packets over any bytes: a machine of a three-player session, the host or
// a client (input bit), takes each input's settings block "MS", the requests that change it ("Mc",
// "Mr", "Ms", "Mp", "My", "M9", "Mi", "Mj", "M6", "MD"), the kick request "KR", the version check
// "Vs" and chat lines through the router into their receivers. Input: a role byte (bit 0: this
// machine hosts), then records of a selector byte (bits 0-3: the code, in that order, 13 a chat
// line; bit 4: from the third player instead of the other side), a length byte and that many
// payload bytes. Afterwards the host's permissions are as they started (nobody but the host may
// change them, and nobody holds permission 6) and its player list holds only the players' own ids;
// every text a block brings fits its field and an area name is a plain one.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/app/chat_history.h"
#include "fuzz_session_app.h"
#include "game/session/multiplayer_settings.h"
#include "messages/message_router.h"
#include "messages/session/multiplayer_messages.h"
#include "resources/names/resource_helpers.h"

namespace {

CVastelHollin* g_pApp = nullptr;

constexpr const char* kCodes[] = {"MS", "Mc", "Mr", "Ms", "Mp", "My", "M9", "Mi", "Mj", "M6", "MD", "KR", "Vs"};
constexpr int kChat = 13;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_pApp = fuzz_session::MakeApplication("fuzz_settings_packets");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const bool host = (data[0] & 1) != 0;
    fuzz_session::OpenSession(*g_pApp, host);
    CMultiplayerNetwork& network = g_pApp->GetNetwork();
    CMultiplayerSettings& settings = g_pApp->GetGame()->m_multiplayerSettings;
    settings.Reset();
    for (int slot = 0; slot < 3; ++slot) settings.m_playerList[slot] = slot + 1;
    const CMultiplayerSettings before = settings;
    CMessageRouter& router = g_pApp->GetMessageRouter();
    size_t at = 1;
    while (at + 2 <= size && network.IsSessionActive()) {
        const int code = data[at] & 15;
        const int32_t sender = (data[at] & 16) ? 3 : host ? 2 : 1;
        const size_t length = std::min<size_t>(data[at + 1], size - at - 2);
        at += 2;
        std::vector<uint8_t> packet;
        if (code < kChat) packet = {0xFF, uint8_t(kCodes[code][0]), uint8_t(kCodes[code][1])};
        else if (code > kChat) continue;
        packet.insert(packet.end(), data + at, data + at + length);
        at += length;
        // A chat line's first byte is its label's length; 0xFF would be the envelope.
        if (packet.empty() || (code == kChat && packet[0] == 0xFF)) continue;
        // A block may have removed the sender; the other player's slot is there while the session is.
        if (!network.ReceivePacket(sender, packet)) {
            if (sender != 3) std::abort();
            continue;
        }
        router.ProcessMessages();
        router.DeleteQueuedMessages();
    }
    if (host && network.IsSessionActive()) {
        for (int slot = 0; slot < CMultiplayerSettings::kSlots; ++slot)
            if (std::memcmp(settings.m_slotPermissions[slot].m_permissions, before.m_slotPermissions[slot].m_permissions,
                            CPlayerPermissions::kPermissionCount) != 0)
                std::abort();
        if (std::memcmp(settings.m_defaultPermissions.m_permissions, before.m_defaultPermissions.m_permissions,
                        CPlayerPermissions::kPermissionCount) != 0)
            std::abort();
        for (int32_t entry : settings.m_playerList)
            if (entry < 0 || entry > 3) std::abort();
    }
    if (settings.m_sGameName.GetLength() > int(CMultiplayerSettings::kGameNameLength) ||
        settings.m_sThirdText.GetLength() > int(CMultiplayerSettings::kThirdTextLength))
        std::abort();
    const std::string_view area = settings.m_rejoinArea.View();
    if (!area.empty() && !IsSafeFileName(area)) std::abort();
    if (g_pApp->GetChatHistory().GetCount() > CChatHistory::kMaxLines) std::abort();
    for (CPlayerMessageQueue& queue : network.m_queues) queue.m_outgoing.clear();
    g_pApp->GetMultiplayerMessages().m_outgoing.clear();
    return 0;
}
