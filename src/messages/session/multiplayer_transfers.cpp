// Resources fetched from the host, the host's notice of a loaded area, and the host's orders of
// area transitions.
#include <string>
#include <string_view>

#include "core/app/vastel_hollin.h"
#include "core/types/byte_reader.h"
#include "core/types/byte_writer.h"
#include "core/types/text_string.h"
#include "game/vel_game.h"
#include "messages/message_elements.h"
#include "messages/session/multiplayer_messages.h"
#include "net/multiplayer_network.h"
#include "platform/engine_log.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/objects/resource.h"
#include "resources/names/resource_helpers.h"
#include "resources/names/resource_name.h"
#include "resources/text/string_overrides.h"
#include "resources/text/string_table.h"
#include "rules/store_file.h"

namespace {

// Not the opposite of IsHostOfSession: without an active session both are false.
bool IsClientOfSession() {
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    return network != nullptr && network->IsSessionActive() && !network->IsHost();
}

bool IsHostOfSession() {
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    return network != nullptr && network->IsSessionActive() && network->IsHost();
}

// An object reference (owner, remote id) to the local id; -1 when the pair is not mapped.
bool ReadMappedId(CByteReader& reader, int32_t& localId) {
    uint32_t owner = 0;
    int32_t remoteId = 0;
    localId = -1;
    // False means only that the eight bytes could not be read. A pair without a mapping still
    // returns true, so the caller can go on to the fields behind it.
    if (!reader.U32(owner) || !reader.I32(remoteId)) return false;
    const CVelGame* game = Game();
    int32_t mapped = -1;
    if (game != nullptr && game->m_remoteIds.Lookup(int32_t(owner), remoteId, mapped)) localId = mapped;
    return true;
}

}  // namespace

void CMultiplayerMessages::ServiceRequestsWhileWaiting() {
    // Of the requests a wait answers, the resource, settings, character and item requests have
    // their receivers so far; the others stay queued for the frame's dispatch. An item request is
    // answered, refused, so that two machines waiting on each other both go on.
    m_bServicingWait = true;
    ServiceNetwork();
    std::vector<uint8_t> packet;
    int slot = -1;
    // Resource and settings requests are taken only on the host, while the three below are
    // answered by either side.
    if (IsHostOfSession() && TakeQueuedPacket('R', 'D', packet, slot)) OnResourceRequest(slot, packet);
    if (IsHostOfSession() && TakeQueuedPacket('M', 'D', packet, slot)) OnSettingsRequest(slot, packet);
    if (TakeQueuedPacket('P', 'U', packet, slot)) OnCharacterUpdateRequest(slot, packet);
    if (TakeQueuedPacket('P', 'D', packet, slot)) OnCharacterRequest(slot, packet);
    if (TakeQueuedPacket('I', 'R', packet, slot)) OnItemRequest(slot, packet);
    m_bServicingWait = false;
}

// Send and wait are independent: send alone asks and returns at once, wait alone collects the
// answer to an earlier request, and both together make a blocking fetch.
bool CMultiplayerMessages::RequestResourceFromHost(const CResourceName& name, int32_t type, bool send, bool wait) {
    CMultiplayerNetwork* network = GetApplicationNetwork();
    if (!IsClientOfSession() || !name.IsSet()) return false;
    const CTextString host = network->GetHostName();
    if (host.IsEmpty()) return false;
    if (send) {
        const std::string text = name.GetText().c_str();
        CByteWriter writer;
        writer.I32(type);
        // The name has no length in front of it; it simply runs to the end of the packet.
        writer.Bytes(text.data(), text.size());
        if (!SendToHost('R', 'D', writer.Data())) return false;
    }
    if (!wait) return true;
    // The host answers within the client time-out or not at all: a wait without an end would hold
    // this machine for good when the host's answer is lost.
    const uint32_t start = GetWaitTime();
    const uint32_t limit = uint32_t(m_nClientTimeout) * 1000u;
    for (;;) {
        ServiceNetwork();
        // Servicing the network may have closed the session, so this is asked again on every pass,
        // as is the host's name.
        if (!network->IsSessionActive()) return false;
        const CTextString current = network->GetHostName();
        if (current.IsEmpty()) return false;
        if (network->HasMessage(current, 'R', 'R')) break;
        // Unsigned subtraction stays right when the clock wraps: from a start of 4294967000 to a
        // present time of 704, it gives 1000 milliseconds.
        if (GetWaitTime() - start >= limit) {
            EngineLog("resource request for %s: no answer from the host", name.GetText().c_str());
            return false;
        }
        // The host may itself be waiting for something from this machine, so requests are answered
        // while this loop runs.
        ServiceRequestsWhileWaiting();
    }
    std::vector<uint8_t> packet;
    int32_t sender = 0;
    if (!network->TakeMessage(network->GetHostName(), 'R', 'R', sender, packet)) return false;
    return OnResourceData(network->m_nHostSlot, packet);
}

bool CMultiplayerMessages::OnResourceData(int slot, std::span<const uint8_t> packet) {
    if (!IsClientOfSession() || !IsFromHost(slot)) return false;
    CByteReader reader(packet, "RR");
    CResourceName name;
    int32_t type = 0, size = 0;
    std::span<const uint8_t> data;
    // The sign of size is tested before the cast, since -1 would turn into a huge length. The data
    // must also fill the packet exactly to its end.
    if (!reader.Skip(kEnvelopeSize) || !ReadPlainResourceName(reader, name) || !reader.I32(type) || !reader.I32(size) ||
        size < 0 || !reader.View(size_t(size), data) || reader.Remaining() != 0) {
        EngineLog("resource data from the host: %s", reader.Failed() ? reader.Error().c_str() : "malformed");
        return false;
    }
    // Override strings are not filed as a resource: they replace the string table's overrides, and
    // the function is done.
    if (type == kOverrideStringsType) {
        if (g_pVastelHollin == nullptr) return false;
        return g_pVastelHollin->GetStringTable().GetOverrides().Replace(data.data(), size);
    }
    if (type == CStoreFileRef::kType) {
        // A store from the host is read as a local one would be; one its reader refuses never
        // replaces this machine's copy, and the fetch counts as failed.
        CStoreFileContents store;
        std::string error;
        // The parsed store serves only as a check and is thrown away; what gets filed below is the
        // packet's own bytes.
        if (!ReadStoreFile(data, name.GetText().c_str() + std::string(".STO from the host"), store, error)) {
            EngineLog("%s", error.c_str());
            return false;
        }
    }
    CResource* resource = dimmFindResource(name, type, true);
    if (resource == nullptr) return false;
    dimmSetResourceData(resource, const_cast<uint8_t*>(data.data()), size, true, false);
    return true;
}

// Carries the name and not the contents. The flags are passed through whole, and OnResourceChanged
// takes them apart.
bool CMultiplayerMessages::SendResourceChanged(const CResourceName& name, int32_t type, int32_t flags) {
    if (!IsHostOfSession()) return false;
    const std::string text = name.GetText().c_str();
    CByteWriter writer;
    writer.I32(type);
    writer.I32(flags);
    writer.Bytes(text.data(), text.size());
    return SendToAll('R', 'S', writer.Data());
}

bool CMultiplayerMessages::OnResourceChanged(int slot, std::span<const uint8_t> packet) {
    CVelGame* game = Game();
    if (!IsClientOfSession() || !IsFromHost(slot) || game == nullptr) return false;
    CByteReader reader(packet, "RS");
    int32_t type = 0, flags = 0;
    if (!reader.Skip(kEnvelopeSize) || !reader.I32(type) || !reader.I32(flags)) return false;
    const std::string_view text(reinterpret_cast<const char*>(packet.data()) + reader.Offset(), reader.Remaining());
    // The name is the unmeasured rest of the packet, so it is checked for being empty, too long or
    // unfit as a file name before a CResourceName is made from it.
    if (text.empty() || text.size() > CResourceName::kLength || !IsSafeFileName(text)) return false;
    if (type != CAreaFileRef::kType) return false;
    // The low byte of flags is one argument and anything above it a yes or no: 0x102 gives 2 and
    // true. An area that fails to load makes the result false.
    return game->LoadArea(CResourceName(text), flags & 0xFF, (flags >> 8) != 0, false) != nullptr;
}

// The field order is fixed by OnAreaTransition. The creature goes as a reference and not as a bare
// id, because the receiver has to map it to its own local id.
bool CMultiplayerMessages::SendAreaTransition(int32_t creatureId, int32_t x, int32_t y, uint16_t facing,
                                              const CTextString& first, const CResourceName& area) {
    if (!IsHostOfSession()) return false;
    CByteWriter writer;
    WriteTargetReference(writer, creatureId);
    writer.I32(x);
    writer.I32(y);
    writer.U16(facing);
    WriteShortText(writer, first);
    WriteResourceNameText(writer, area);
    return SendToAll('X', 'A', writer.Data());
}

bool CMultiplayerMessages::OnAreaTransition(int slot, std::span<const uint8_t> packet) {
    CVelGame* game = Game();
    if (!IsClientOfSession() || !IsFromHost(slot) || game == nullptr) return false;
    CByteReader reader(packet, "XA");
    int32_t id = -1, x = 0, y = 0;
    uint16_t facing = 0;
    CTextString first;
    CResourceName area;
    // Everything is read and checked before the transfer, so a malformed packet moves nobody. A
    // creature without a mapping is not malformed: its id arrives below as -1.
    if (!reader.Skip(kEnvelopeSize) || !ReadMappedId(reader, id) || !reader.I32(x) || !reader.I32(y) ||
        !reader.U16(facing) || !ReadShortText(reader, first) || !ReadPlainResourceName(reader, area) ||
        reader.Remaining() != 0 || !area.IsSet()) {
        EngineLog("area transition from the host: %s", reader.Failed() ? reader.Error().c_str() : "malformed");
        return false;
    }
    // The cast reads facing as signed, so 65535 becomes -1. The call takes area before first, the
    // reverse of their order in the packet.
    game->TransferCreatureToArea(id, x, y, int16_t(facing), area, first);
    return true;
}

// The code differs from that of an area transition only in its small x. Both creature and region
// go as references.
bool CMultiplayerMessages::SendPartyTransition(int32_t creatureId, int32_t regionId, const CTextString& text) {
    if (!IsHostOfSession()) return false;
    CByteWriter writer;
    WriteTargetReference(writer, creatureId);
    WriteTargetReference(writer, regionId);
    WriteShortText(writer, text);
    return SendToAll('x', 'A', writer.Data());
}

bool CMultiplayerMessages::OnPartyTransition(int slot, std::span<const uint8_t> packet) {
    CVelGame* game = Game();
    if (!IsClientOfSession() || !IsFromHost(slot) || game == nullptr) return false;
    CByteReader reader(packet, "xA");
    int32_t creature = -1, region = -1;
    CTextString text;
    if (!reader.Skip(kEnvelopeSize) || !ReadMappedId(reader, creature) || !ReadMappedId(reader, region) ||
        !ReadShortText(reader, text) || reader.Remaining() != 0) {
        EngineLog("party transition from the host: %s", reader.Failed() ? reader.Error().c_str() : "malformed");
        return false;
    }
    // Either id may be -1 here if its pair is not mapped on this machine. True means the order was
    // passed on, not that the party moved.
    game->TransferPartyThroughRegion(creature, region, text);
    return true;
}
