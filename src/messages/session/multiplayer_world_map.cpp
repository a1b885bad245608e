// The world map in a session: the host orders every journey ("ma"), a client asks for one ("mQ"),
// the host opens and closes everybody's map ("ms") and hears when a client closed its own ("mc");
// a script's reveal or hide of an area reaches every machine ("mR").
#include <string>
#include <string_view>

#include "core/app/vastel_hollin.h"
#include "core/types/byte_reader.h"
#include "core/types/byte_writer.h"
#include "game/vel_game.h"
#include "messages/message_elements.h"
#include "messages/session/multiplayer_messages.h"
#include "net/multiplayer_network.h"
#include "platform/engine_log.h"
#include "screens/world/screen_world.h"
#include "screens/world/screen_world_map.h"

namespace {

// Longest area name ReadName accepts in a journey or a reveal.
constexpr size_t kAreaNameLimit = 8;
// WriteWorldMapTravel cuts an entry name to this length and ReadWorldMapTravel refuses a longer
// one, so both must use the same limit.
constexpr size_t kEntryNameLimit = 32;
// The "ms" payload: the open byte, the player id and the value, 1 + 4 + 4.
constexpr size_t kStateSize = 9;
// Permission index the host looks up for a client's slot, for both "mQ" and "mr".
constexpr int kTravelPermission = 1;

// A name from a peer may end up in a resource look-up or a file name: only plain names pass.
bool IsPlainName(std::string_view name) {
    // Two dots are refused anywhere in the name, so "a..b" fails as well. An empty name passes.
    if (name.find("..") != std::string_view::npos) return false;
    for (const char c : name)
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
    return true;
}

// Reads a length byte and that many characters. On failure offset tells where: with a limit of 8,
// a length of 9 leaves it on the length byte, while missing characters or a name that is not plain
// leave it on the first character. The caller must look at the result, since out is already filled
// when the plain-name test fails.
bool ReadName(CByteReader& reader, size_t limit, std::string& out, size_t& offset) {
    offset = reader.Offset();
    uint8_t length = 0;
    if (!reader.U8(length) || length > limit) return false;
    offset = reader.Offset();
    std::span<const uint8_t> bytes;
    if (!reader.View(length, bytes)) return false;
    // The view only points into the packet; assigning copies the characters, so the name may
    // outlive it.
    out.assign(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return IsPlainName(out);
}

CScreenWorldMap* WorldMapScreen() { return g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineWorldMap() : nullptr; }

bool IsWorldMapOpen() {
    const CScreenWorldMap* map = WorldMapScreen();
    // A map screen was found, so g_pVastelHollin can't be null here.
    return map != nullptr && g_pVastelHollin->GetActiveEngine() == map;
}

// The switch is asked of the active engine, so without one, or without a world screen, nothing
// happens.
void SelectWorldScreen() {
    if (g_pVastelHollin != nullptr && g_pVastelHollin->GetEngineWorld() != nullptr &&
        g_pVastelHollin->GetActiveEngine() != nullptr)
        g_pVastelHollin->GetActiveEngine()->SelectEngine(g_pVastelHollin->GetEngineWorld());
}

// The sizes are unsigned: a plain subtraction would wrap to a huge number for a packet shorter
// than the envelope, so such a packet counts as 0.
size_t PayloadSize(std::span<const uint8_t> packet) {
    return packet.size() > CMultiplayerMessages::kEnvelopeSize ? packet.size() - CMultiplayerMessages::kEnvelopeSize : 0;
}

// Always returns false, so a handler can log and refuse in one return statement.
bool DropTravel(const char* code, int slot, size_t offset, const char* why) {
    EngineLog("world map \"%s\" from slot %d dropped at byte %zu: %s", code, slot, offset, why);
    return false;
}

// What "ma" and an honoured "mQ" do on the machine that takes them.
void MakeJourney(const CMultiplayerMessages::SWorldMapTravel& travel) {
    CVelGame* game = g_pVastelHollin->GetGame();
    CScreenWorldMap* map = WorldMapScreen();
    if (game == nullptr || map == nullptr) return;
    // The game's current area and link are set before TravelToArea is called, so code it runs
    // finds the destination there and not the area being left.
    game->m_currentAreaResRef = travel.m_area;
    game->m_nCurrentAreaValue = travel.m_nLink;
    map->TravelToArea(travel.m_area, travel.m_entry, travel.m_nDirection, travel.m_bEncounter != 0, travel.m_nTicks);
    // IsWorldMapOpen compares the active engine with the map, so it is asked before
    // SelectWorldScreen selects another engine.
    if (IsWorldMapOpen()) map->StopWorldMap(true);
    SelectWorldScreen();
    if (travel.m_bEncounter != 0) CScreenWorldMap::ShowEncounterNotice();
}

}  // namespace

// Payload shared by "ma" and "mQ": area length and name, link, entry length and name, direction,
// encounter flag, ticks. The fixed fields take 13 bytes, so a 6-letter area and a 5-letter entry
// give 24. ReadWorldMapTravel has to read the same order and widths.
std::vector<uint8_t> CMultiplayerMessages::WriteWorldMapTravel(const SWorldMapTravel& travel) {
    CByteWriter w;
    const std::string_view area = travel.m_area.View();
    const std::string_view entry(travel.m_entry.c_str());
    w.U8(uint8_t(area.size()));
    w.Bytes(area.data(), area.size());
    w.I32(travel.m_nLink);
    // A 40-character entry is sent as its first 32, because the reader would refuse the whole
    // packet over a longer one.
    const size_t entryLength = std::min(entry.size(), kEntryNameLimit);
    w.U8(uint8_t(entryLength));
    w.Bytes(entry.data(), entryLength);
    w.I16(travel.m_nDirection);
    w.U8(travel.m_bEncounter);
    w.I32(travel.m_nTicks);
    return w.Take();
}

// Before each read offset is moved to where that read starts, so on failure it names the byte for
// the log. The numbers go straight into travel and may be partly changed after a failure; the two
// names are set only once everything was read. Callers use travel only on true.
bool CMultiplayerMessages::ReadWorldMapTravel(std::span<const uint8_t> payload, SWorldMapTravel& travel, size_t& offset) {
    CByteReader r(payload, "world map travel");
    std::string area, entry;
    if (!ReadName(r, kAreaNameLimit, area, offset)) return false;
    offset = r.Offset();
    if (!r.I32(travel.m_nLink)) return false;
    if (!ReadName(r, kEntryNameLimit, entry, offset)) return false;
    offset = r.Offset();
    if (!r.I16(travel.m_nDirection)) return false;
    offset = r.Offset();
    if (!r.U8(travel.m_bEncounter)) return false;
    offset = r.Offset();
    if (!r.I32(travel.m_nTicks)) return false;
    offset = r.Offset();
    // The payload must end with the ticks; extra bytes refuse it.
    if (r.Remaining() != 0) return false;
    travel.m_area = CResourceName(area);
    travel.m_entry = CTextString(entry.c_str());
    return true;
}

// Host only, and it only sends: nothing here moves the host's own party.
bool CMultiplayerMessages::SendWorldMapTravel(const CResourceName& area, int32_t link, const CTextString& entry,
                                              int16_t direction, bool encounter, int32_t ticks) {
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    if (network == nullptr || !network->IsSessionActive() || !network->IsHost()) return false;
    const SWorldMapTravel travel{area, link, entry, direction, uint8_t(encounter ? 1 : 0), ticks};
    return SendToAll('m', 'a', WriteWorldMapTravel(travel));
}

// The client's counterpart, with the same payload under another code. True means the request was
// sent, not that the host granted it; no waiting state is kept as RequestRegionTravel does.
bool CMultiplayerMessages::SendWorldMapTravelRequest(const CResourceName& area, int32_t link, const CTextString& entry,
                                                     int16_t direction, bool encounter, int32_t ticks) {
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    if (network == nullptr || !network->IsSessionActive() || network->IsHost()) return false;
    const SWorldMapTravel travel{area, link, entry, direction, uint8_t(encounter ? 1 : 0), ticks};
    return SendToHost('m', 'Q', WriteWorldMapTravel(travel));
}

// Host only. OnWorldMapState looks at the player id and the value only when open is 1, so a
// closing can pass 0 for both.
bool CMultiplayerMessages::SendPacketms(uint8_t open, int32_t playerId, int32_t value) {
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    if (network == nullptr || !network->IsSessionActive() || !network->IsHost()) return false;
    CByteWriter w;
    w.U8(open);
    w.I32(playerId);
    w.I32(value);
    return SendToAll('m', 's', w.Data());
}

// Client only. The code alone carries the news, and OnWorldMapClosed refuses any payload.
bool CMultiplayerMessages::SendWorldMapClosed() {
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    if (network == nullptr || !network->IsSessionActive() || network->IsHost()) return false;
    return SendToHost('m', 'c', {});
}

// The host ignores this order, and a client takes it only from the host's slot, so one client
// can't move another.
bool CMultiplayerMessages::OnWorldMapTravel(int slot, std::span<const uint8_t> packet) {
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    if (network == nullptr || !network->IsSessionActive() || network->IsHost()) return false;
    if (!IsFromHost(slot)) return DropTravel("ma", slot, 0, "not from the host");
    SWorldMapTravel travel;
    size_t offset = 0;
    // The size is tested before subspan, whose behaviour is undefined when the offset lies beyond
    // the end of the span.
    if (packet.size() < kEnvelopeSize || !ReadWorldMapTravel(packet.subspan(kEnvelopeSize), travel, offset))
        return DropTravel("ma", slot, offset, "malformed");
    MakeJourney(travel);
    return true;
}

bool CMultiplayerMessages::OnWorldMapTravelRequest(int slot, std::span<const uint8_t> packet) {
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr;
    if (network == nullptr || !network->IsSessionActive() || !network->IsHost() || game == nullptr) return false;
    // The slot range is tested first, so GetPermission never sees an index outside the player
    // slots. Permission comes before parsing: a player without it is dropped whatever the packet
    // holds.
    if (slot < 0 || slot >= CMultiplayerNetwork::kPlayerSlots ||
        !game->m_multiplayerSettings.GetPermission(slot, kTravelPermission))
        return DropTravel("mQ", slot, 0, "the player may not travel");
    SWorldMapTravel travel;
    size_t offset = 0;
    if (packet.size() < kEnvelopeSize || !ReadWorldMapTravel(packet.subspan(kEnvelopeSize), travel, offset))
        return DropTravel("mQ", slot, offset, "malformed");
    // Set ahead of SaveGame, so the game already names the destination when it is saved.
    // MakeJourney sets the same two values again, because a client taking "ma" reaches it without
    // this step.
    game->m_currentAreaResRef = travel.m_area;
    game->m_nCurrentAreaValue = travel.m_nLink;
    game->SaveGame(false, false, true, false);
    MakeJourney(travel);
    return true;
}

bool CMultiplayerMessages::OnWorldMapState(int slot, std::span<const uint8_t> packet) {
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    CScreenWorldMap* map = WorldMapScreen();
    if (network == nullptr || !network->IsSessionActive() || network->IsHost() || map == nullptr) return false;
    if (!IsFromHost(slot)) return DropTravel("ms", slot, 0, "not from the host");
    // With exactly 9 bytes the three reads below can't run short, which is why their results are
    // not tested.
    if (PayloadSize(packet) != kStateSize) return DropTravel("ms", slot, PayloadSize(packet), "not 9 bytes");
    CByteReader r(packet.subspan(kEnvelopeSize), "world map state");
    uint8_t open = 0;
    int32_t player = 0, value = 0;
    r.U8(open);
    r.I32(player);
    r.I32(value);
    // Only 1 opens the map. Any other value closes it, and does nothing where the map is not open.
    if (open == 1) {
        // A map already open starts over with the host's direction.
        if (IsWorldMapOpen()) map->StopWorldMap(true);
        // Each client gets the same value, but the last argument is true only on the machine whose
        // own player the host named.
        map->StartWorldMap(CScreenWorldMap::kTravelMode, value, player == network->m_nOwnPlayerId);
        if (g_pVastelHollin->GetActiveEngine() != nullptr) g_pVastelHollin->GetActiveEngine()->SelectEngine(map);
    } else if (IsWorldMapOpen()) {
        map->StopWorldMap(true);
        SelectWorldScreen();
    }
    return true;
}

// The host does not open the map here; it records the request in the world screen under the
// sender's player id, not its slot. True therefore means recorded, not opened.
bool CMultiplayerMessages::OnWorldMapRequest(int slot, std::span<const uint8_t> packet) {
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr;
    CScreenWorld* world = g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineWorld() : nullptr;
    if (network == nullptr || !network->IsSessionActive() || !network->IsHost() || game == nullptr || world == nullptr)
        return false;
    if (slot < 0 || slot >= CMultiplayerNetwork::kPlayerSlots) return DropTravel("mr", slot, 0, "no such slot");
    if (PayloadSize(packet) != 4) return DropTravel("mr", slot, PayloadSize(packet), "not 4 bytes");
    // The client checked its own permission; the host does not take its word for it.
    if (!game->m_multiplayerSettings.GetPermission(slot, kTravelPermission))
        return DropTravel("mr", slot, 0, "the player may not travel");
    CByteReader r(packet.subspan(kEnvelopeSize), "world map request");
    int32_t value = 0;
    // Can't run short, since the payload was found to be exactly 4 bytes.
    r.I32(value);
    // Opened by the host's next pending operations, which wait while a conversation or a
    // synchronised stop blocks it.
    world->SetPendingWorldMap(network->GetPlayerIdOfSlot(slot), value);
    return true;
}

// One client closing its map closes it for everybody: the host sends "ms" with open 0, then stops
// its own map and returns to the world screen.
bool CMultiplayerMessages::OnWorldMapClosed(int slot, std::span<const uint8_t> packet) {
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    CScreenWorldMap* map = WorldMapScreen();
    if (network == nullptr || !network->IsSessionActive() || !network->IsHost() || map == nullptr) return false;
    if (slot < 0 || slot >= CMultiplayerNetwork::kPlayerSlots || PayloadSize(packet) != 0)
        return DropTravel("mc", slot, PayloadSize(packet), "malformed");
    // Not an error: when two clients close at nearly the same time, the second message finds the
    // host's map closed and must not send another "ms".
    if (!IsWorldMapOpen()) return true;
    SendPacketms(0, 0, 0);
    map->StopWorldMap(true);
    SelectWorldScreen();
    return true;
}

// Makes no host or session test of its own, unlike the other senders here.
bool CMultiplayerMessages::SendAreaRevealed(const CResourceName& area, uint8_t flags) {
    CByteWriter writer;
    WriteResourceNameText(writer, area);
    writer.U8(flags);
    return SendToAll('m', 'R', writer.Data());
}

bool CMultiplayerMessages::OnAreaRevealed(int slot, std::span<const uint8_t> packet) {
    CByteReader reader(packet, "mR");
    std::string area;
    // Starts at the envelope size so the log has a position even if Skip fails before ReadName
    // sets one.
    size_t offset = kEnvelopeSize;
    uint8_t flags = 0;
    if (!reader.Skip(kEnvelopeSize) || !ReadName(reader, kAreaNameLimit, area, offset))
        return DropTravel("mR", slot, offset, "no plain area name");
    // Exactly one byte must follow the name.
    if (!reader.U8(flags) || reader.Remaining() != 0) return DropTravel("mR", slot, reader.Offset(), "not one flag byte");
    CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr;
    // Any flag other than 0 reveals the area and 0 hides it. The result is false without a game or
    // when SetAreaRevealed returns false.
    return game != nullptr && game->m_worldMap.SetAreaRevealed(0, CResourceName(area), flags != 0);
}
