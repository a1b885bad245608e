// A new object of one player's reaching the other machines ("OA"): the announcement of a creature
// placed in an area, and the local copy built from it or from a container's record, outline and
// items; the host's hand-over of an object to another
// player ("Os"); and the host's purge of every object ("OP").
#include <algorithm>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "animation/creature_animation.h"
#include "core/app/vastel_hollin.h"
#include "core/types/byte_reader.h"
#include "core/types/byte_writer.h"
#include "creature/game_sprite.h"
#include "game/object_id_table.h"
#include "game/session/remote_id_map.h"
#include "game/vel_game.h"
#include "messages/message_elements.h"
#include "messages/session/multiplayer_messages.h"
#include "net/multiplayer_network.h"
#include "platform/engine_log.h"
#include "resources/names/resource_helpers.h"
#include "resources/objects/resource.h"
#include "resources/names/resource_name.h"
#include "rules/stored_item_record.h"
#include "world/area/game_area.h"
#include "world/area_file/area_record.h"
#include "world/area_file/container_record.h"
#include "world/objects/game_container.h"

namespace {

// Sends and applies packets about single objects, each named by a pair: the owner's player id and
// the id the object has on the owner's machine. The announcing methods collect a record and hand
// it to SendObjectData, which puts the pair, type and size in front. On the other side
// OnObjectCreated checks the sender, parses the whole record, builds and places the object, and
// last enters the pair in the game's remote id map. The owner hand-over later finds the object
// through that map. While a copy is being built, m_bBuildingRemoteObject stops SendObjectData, so
// a copy is not announced in turn.
constexpr uint8_t kCreatureType = 0x31;
constexpr uint8_t kContainerType = 0x11;
// Shares the byte that otherwise holds the resource name's length. Names have at most 8 bytes, so
// 255 cannot be mistaken for a length.
constexpr uint8_t kCopyMark = 255;
constexpr uint8_t kFamiliarAllegiance = 3;
// The limit is inclusive: 15 still joins a list in OnObjectCreated, 16 does not.
constexpr uint8_t kAllyAllegianceLimit = 15;
constexpr size_t kScriptNameLength = 32;
constexpr int16_t kAnyDirection = -1;
// Stands in for a creature resource the receiving machine does not have.
constexpr const char* kStandInCreature = "DIALOGMO";

// Clears the building guard on every way out.
class CBuildingGuard {
public:
    // Guards on one flag must not nest: the destructor writes false instead of restoring the
    // earlier value, so an inner guard would clear the flag while the outer one still needs it.
    // The flag must outlive the guard, which holds it by reference.
    explicit CBuildingGuard(bool& flag) : m_flag(flag) { m_flag = true; }
    ~CBuildingGuard() { m_flag = false; }
    CBuildingGuard(const CBuildingGuard&) = delete;
    CBuildingGuard& operator=(const CBuildingGuard&) = delete;

private:
    bool& m_flag;
};

// Holds one of two forms. With m_bCopy set, the source pair counts and m_resource stays unset;
// otherwise m_resource counts and the pair keeps its defaults. Area, point and allegiance follow
// in both.
struct SCreatureData {
    bool m_bCopy = false;
    uint32_t m_nSourceOwner = 0;
    int32_t m_nSourceRemoteId = -1;
    CResourceName m_resource;
    CResourceName m_area;
    int32_t m_nX = 0;
    int32_t m_nY = 0;
    uint8_t m_nAllegiance = 0;
};

// The first byte picks the form: 4 is followed by a four-letter resource name, 255 by eight bytes
// of owner and id. A false return leaves the out structure partly filled, so the caller must
// discard it.
bool ReadCreatureData(CByteReader& reader, SCreatureData& out) {
    uint8_t length = 0;
    if (!reader.U8(length)) return false;
    if (length == kCopyMark) {
        out.m_bCopy = true;
        // The source's reference as every reference travels, owner first, as the creature's
        // identity record writes it.
        if (!reader.U32(out.m_nSourceOwner) || !reader.I32(out.m_nSourceRemoteId)) return false;
    } else {
        std::span<const uint8_t> bytes;
        // Lengths 9 to 254 end here, before any name byte is viewed.
        if (length > CResourceName::kLength) return reader.Fail("creature resource name longer than 8 bytes");
        if (!reader.View(length, bytes)) return false;
        const std::string_view name(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        if (!name.empty() && !IsSafeFileName(name)) return reader.Fail("not a plain resource name");
        out.m_resource = CResourceName(name);
    }
    if (!ReadPlainResourceName(reader, out.m_area) || !reader.I32(out.m_nX) || !reader.I32(out.m_nY) ||
        !reader.U8(out.m_nAllegiance))
        return false;
    // Leftover bytes mean the sender wrote another layout, so the fields already read cannot be
    // relied on.
    if (reader.Remaining() != 0) return reader.Fail("bytes after the allegiance");
    return true;
}

// The two counts on the wire are not kept, since the vectors' sizes carry them once reading is
// done.
struct SContainerData {
    CResourceName m_area;
    CContainerRecord m_record;
    std::vector<CAreaVertex> m_vertices;
    std::vector<CStoredItemRecord> m_items;
};

// The counts are the sender's: each vertex and item is read through the bounded reader, so a count
// past the payload fails at the first record it lacks.
bool ReadContainerData(CByteReader& reader, SContainerData& out) {
    // Both counts stand before the container record, while the vertices and items they count come
    // after it.
    uint16_t vertices = 0, items = 0;
    if (!ReadPlainResourceName(reader, out.m_area) || !reader.U16(vertices) || !reader.U16(items) ||
        !out.m_record.Read(reader))
        return false;
    // Tested before the resizes, so that a short packet claiming 65535 items cannot make this
    // machine allocate room for them. Only a shortfall is caught here; surplus bytes are caught
    // after the last item.
    if (reader.Remaining() < size_t(vertices) * CAreaVertex::kSize + size_t(items) * CStoredItemRecord::kSize)
        return reader.Fail("vertex and item counts past the end");
    out.m_vertices.resize(vertices);
    for (CAreaVertex& vertex : out.m_vertices)
        if (!vertex.Read(reader)) return false;
    out.m_items.resize(items);
    for (CStoredItemRecord& item : out.m_items)
        if (!item.Read(reader)) return false;
    if (reader.Remaining() != 0) return reader.Fail("bytes after the items");
    return true;
}

// A refused announcement's log line: where its reading failed.
bool Dropped(const CByteReader& reader) {
    EngineLog("%s; dropped", reader.Error().c_str());
    // Returning false lets a handler log and refuse in one statement.
    return false;
}

// The copy answers to its owner's pair from now on.
void MapReceivedObject(CVelGame& game, uint32_t owner, int32_t remoteId, CGameEntity& object) {
    // The map leads from the pair to the local id, and the object's two fields lead back. With
    // both set, a repeated announcement is recognised, and the Announce methods refuse this object
    // because its owner is not the local player.
    game.m_remoteIds.Add(int32_t(owner), remoteId, object.m_id, false);
    object.m_ownerPlayerId = int32_t(owner);
    object.m_ownerObjectId = remoteId;
}

CGameSprite* BuildFromResource(const CResourceName& resource, const CPosition& point) {
    CCreatureFileRef file;
    file.SetName(resource.IsSet() ? resource : CResourceName(kStandInCreature));
    const uint8_t* bytes = file.GetData();
    if ((bytes == nullptr || file.GetDataSize() <= 0) && resource.IsSet()) {
        file.SetName(CResourceName(kStandInCreature));
        bytes = file.GetData();
    }
    if (bytes == nullptr || file.GetDataSize() <= 0) return nullptr;
    CGameSprite* creature = CGameSprite::Create(std::span<const uint8_t>(bytes, size_t(file.GetDataSize())), 0,
                                                CGameSprite::kNeverRemoved, 0, 0, 0x7FFFFFFF, point.x, point.y, 0, 1,
                                                file.GetName().View());
    if (creature != nullptr) creature->SetResRef(file.GetName());
    return creature;
}

// The source must already be known here under its owner's pair. Null comes back if the pair is
// unmapped, if no creature has the local id, or if cloning fails.
CGameSprite* CloneSource(CVelGame& game, uint32_t owner, int32_t remoteId) {
    int32_t sourceId = -1;
    if (!game.m_remoteIds.Lookup(int32_t(owner), remoteId, sourceId)) return nullptr;
    CGameSprite* source = FindCreatureById(sourceId);
    if (source == nullptr) return nullptr;
    CGameSprite* copy = source->Clone(false, true, 0, 1);
    // Set before OnObjectCreated files the script name with the area, so the copy is entered there
    // as COPY.
    if (copy != nullptr) copy->m_scriptName = CTextString("COPY");
    return copy;
}

}  // namespace

// Writes 13 bytes ahead of the data: owner 4, id 4, type 1, size 4. A record of 20 bytes thus
// makes a payload of 33. OnObjectCreated reads the same order, so the two must change together.
bool CMultiplayerMessages::SendObjectData(int32_t objectId, uint8_t objectType, std::span<const uint8_t> data) {
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    if (network == nullptr || !network->IsSessionActive() || m_bBuildingRemoteObject) return false;
    const CGameEntity* object = FindObjectById(objectId);
    if (object == nullptr) return false;
    CByteWriter writer;
    writer.U32(uint32_t(object->m_ownerPlayerId));
    writer.I32(object->m_ownerObjectId);
    writer.U8(objectType);
    // The receiver compares this with the bytes that really follow and drops the packet on any
    // difference.
    writer.I32(int32_t(data.size()));
    writer.Bytes(data);
    return SendToAll('O', 'A', writer.Data());
}

// Call it once the creature stands in an area, because one without an area is refused. The test
// for a copy under construction is left to SendObjectData.
bool CMultiplayerMessages::AnnounceCreature(int32_t creatureId) {
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    const CVelGame* game = Game();
    if (network == nullptr || !network->IsSessionActive() || game == nullptr) return false;
    // What a new game, a loaded game or an area's file makes, every machine makes for itself.
    if (game->m_bCreatingGameObjects || game->m_bLoadingRemoteArea || game->m_bAreaLoadStep ||
        game->m_bLoadingPartyMember)
        return false;
    const CGameSprite* creature = FindCreatureById(creatureId);
    // Another player's creature moved here is that player's to announce: its owner would build
    // a second one of its own from it.
    if (creature == nullptr || creature->m_pArea == nullptr || creature->m_ownerPlayerId != network->m_nOwnPlayerId)
        return false;
    std::vector<uint8_t> data;
    creature->BuildIdentityRecord(data);
    return SendObjectData(creatureId, kCreatureType, data);
}

bool CMultiplayerMessages::AnnounceContainer(int32_t containerId) {
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    const CVelGame* game = Game();
    // Testing the building flag here as well saves marshalling a container that SendObjectData
    // would refuse to send.
    if (network == nullptr || !network->IsSessionActive() || game == nullptr || m_bBuildingRemoteObject) return false;
    if (game->m_bCreatingGameObjects || game->m_bLoadingRemoteArea || game->m_bAreaLoadStep ||
        game->m_bLoadingPartyMember)
        return false;
    // The cast gives null both for an unknown id and for an object that is no container, so one
    // test below covers both.
    const auto* container = dynamic_cast<const CGameContainer*>(FindObjectById(containerId));
    if (container == nullptr || container->m_pArea == nullptr || container->m_ownerPlayerId != network->m_nOwnPlayerId)
        return false;
    std::vector<uint8_t> data;
    container->MarshalForNetwork(data);
    return SendObjectData(containerId, kContainerType, data);
}

// True means the announcement needs nothing more, which includes a pair already known and an empty
// record. False means that it was refused or that the object could not be built.
bool CMultiplayerMessages::OnObjectCreated(int slot, std::span<const uint8_t> packet) {
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    CVelGame* game = Game();
    if (network == nullptr || !network->IsSessionActive() || game == nullptr || slot == network->m_nOwnSlot)
        return false;
    CByteReader reader(packet, "OA");
    uint32_t owner = 0;
    int32_t remoteId = -1, size = 0;
    uint8_t type = 0;
    if (!reader.Skip(kEnvelopeSize) || !reader.U32(owner) || !reader.I32(remoteId) || !reader.U8(type) ||
        !reader.I32(size))
        return Dropped(reader);
    // The sign is tested first, since a negative size cast to size_t would become a huge number. A
    // size of 20 with 19 bytes left is dropped, and so is one with 21 left.
    if (size < 0 || size_t(size) != reader.Remaining()) {
        // The reader stands just past the four-byte size field, so the offset less 4 names the
        // field itself.
        EngineLog("OA: the data's size %d at byte offset %zu is not the %zu bytes after it; dropped", size,
                  reader.Offset() - 4, reader.Remaining());
        return false;
    }
    // Only an object's owner announces it: a pair in anyone else's name would put words in the
    // owner's mouth.
    if (int32_t(owner) != network->GetPlayerIdOfSlot(slot) || int32_t(owner) == network->m_nOwnPlayerId) {
        EngineLog("OA: the owner at byte offset %zu is not the sender; dropped", kEnvelopeSize);
        return false;
    }
    // Raised before anything is created and held through placement, so an announcement attempted
    // on the way stops in SendObjectData.
    CBuildingGuard guard(m_bBuildingRemoteObject);
    int32_t known = -1;
    // A repeated announcement must not build a second copy under the same pair.
    if (game->m_remoteIds.Lookup(int32_t(owner), remoteId, known)) return true;
    if (size == 0) return true;
    if (type == kContainerType) {
        SContainerData containerData;
        if (!ReadContainerData(reader, containerData)) return Dropped(reader);
        CGameArea* area = game->GetAreaByResRef(containerData.m_area.GetText());
        if (area == nullptr) return false;
        CGameContainer* container =
            CGameContainer::Create(area, containerData.m_record, containerData.m_vertices, containerData.m_items);
        if (container == nullptr) return false;
        // Mapped only after creation succeeded. A failed build leaves the pair unknown, so a later
        // announcement can try again.
        MapReceivedObject(*game, owner, remoteId, *container);
        return true;
    }
    if (type != kCreatureType) {
        // The type byte follows the owner and the id, 4 + 4 bytes, hence the offset of 8.
        EngineLog("OA: object type 0x%02x at byte offset %zu is not built from an announcement", unsigned(type),
                  kEnvelopeSize + 8);
        return false;
    }
    SCreatureData creatureData;
    if (!ReadCreatureData(reader, creatureData)) return Dropped(reader);
    CGameArea* area = game->GetAreaByResRef(creatureData.m_area.GetText());
    if (area == nullptr) return false;
    const CPosition point{creatureData.m_nX, creatureData.m_nY};
    CGameSprite* creature = creatureData.m_bCopy
                                ? CloneSource(*game, creatureData.m_nSourceOwner, creatureData.m_nSourceRemoteId)
                                : BuildFromResource(creatureData.m_resource, point);
    if (creature == nullptr) return false;

    CPosition cell;
    // Search map cells are 16 units wide and 12 high. Point (100, 50) gives cell (6, 4) by integer
    // division, and the search answers with an open cell for a creature of this size and terrain
    // table.
    area->m_cSearchMap.GetNearestOpenCell(cell, CPosition{point.x / 16, point.y / 12}, creature->GetTerrainTable(),
                                          CCreatureAnimation::GetAnimationSizeValue(creature->m_animation),
                                          kAnyDirection);
    // The announced allegiance replaces in both specifiers whatever the resource or the cloned
    // source brought along.
    creature->m_storedSpecifier.m_EA = creatureData.m_nAllegiance;
    creature->m_objectSpecifier.m_EA = creatureData.m_nAllegiance;
    // Allegiance 3 joins the familiars and the other values from 0 to 15 join the allies. From 16
    // up the creature joins neither list and RegisterScriptName is not called.
    if (creatureData.m_nAllegiance <= kAllyAllegianceLimit) {
        if (creatureData.m_nAllegiance == kFamiliarAllegiance) game->AddFamiliar(creature->m_id);
        else game->AddAlly(creature->m_id);
        creature->RegisterScriptName(0, false);
    }
    // Turns the cell back into area units at its corner: cell (6, 4) becomes (96, 48), so the
    // creature may stand a little off the announced point. If placement fails the creature is
    // deleted and its pair stays unmapped.
    if (!creature->AddToArea(area, CPosition{cell.x * 16, cell.y * 12}, 0, creature->GetPlacementLayer())) {
        creature->RemoveAndDelete();
        return false;
    }
    std::string_view scriptName(creature->m_scriptName.c_str(), size_t(creature->m_scriptName.GetLength()));
    // The area's name table gets at most 32 characters: a name of 40 is filed under its first 32.
    if (scriptName.size() > kScriptNameLength) scriptName = scriptName.substr(0, kScriptNameLength);
    area->m_cObjectNames.SetInt(scriptName, creature->m_id);
    MapReceivedObject(*game, owner, remoteId, *creature);
    return true;
}

bool CMultiplayerMessages::OnObjectsPurged(int slot, std::span<const uint8_t> packet) {
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    // A host refuses the packet, and a client takes it only from the host's slot.
    if (network == nullptr || !network->IsSessionActive() || network->IsHost() || !IsFromHost(slot)) return false;
    if (packet.size() != kEnvelopeSize) {
        EngineLog("OP: %zu bytes after the envelope at byte offset %zu; dropped", packet.size() - kEnvelopeSize,
                  kEnvelopeSize);
        return false;
    }
    // Each machine purges its own: the deleted objects are announced to nobody.
    m_bRemovingRemoteObject = true;
    GetObjectIdTable().DestroyAll();
    m_bRemovingRemoteObject = false;
    return true;
}

void CMultiplayerMessages::SendObjectOwner(int32_t playerId, int32_t objectId) {
    // Both values are remembered before any check, so they are set even outside a session or on a
    // client.
    m_nLastOwnerPlayer = playerId;
    m_nLastOwnedObject = objectId;
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    if (network == nullptr || !network->IsSessionActive() || !network->IsHost()) return;
    const CGameEntity* object = FindObjectById(objectId);
    if (object == nullptr) return;
    // When the host itself is to own the object there is nobody to ask, so it makes the change
    // directly.
    if (playerId == network->m_nOwnPlayerId) {
        SendObjectOwnerChange(objectId);
        return;
    }
    const int slot = network->GetSlotOfPlayer(playerId, false);
    // Nothing is sent to a player who already owns the object or who holds no slot.
    if (object->m_ownerPlayerId == playerId || slot < 0) return;
    CByteWriter writer;
    // The pair is the present owner's, because that is the key under which the receiver looks the
    // object up.
    writer.U32(uint32_t(object->m_ownerPlayerId));
    writer.I32(object->m_ownerObjectId);
    SendToPlayer(network->GetPlayerName(slot), 'O', 's', writer.Data());
}

bool CMultiplayerMessages::OnObjectOwner(int slot, std::span<const uint8_t> packet) {
    CVelGame* game = Game();
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    // Only the host hands objects out: anyone else's "Os" would let a player take any object.
    if (network == nullptr || !network->IsSessionActive() || game == nullptr || !IsFromHost(slot)) return false;
    constexpr size_t kRecord = 8;
    if (packet.size() != kEnvelopeSize + kRecord) {
        // The min keeps the subtraction from wrapping when the packet is shorter than the
        // envelope; the log then says 0.
        EngineLog("Os: %zu bytes after the envelope, not %zu; dropped", packet.size() - std::min(packet.size(), kEnvelopeSize),
                  kRecord);
        return false;
    }
    CByteReader reader(packet, "Os");
    uint32_t owner = 0;
    int32_t remoteId = -1, local = -1;
    if (!reader.Skip(kEnvelopeSize) || !reader.U32(owner) || !reader.I32(remoteId)) return false;
    if (!game->m_remoteIds.Lookup(int32_t(owner), remoteId, local)) return false;
    // The new owner makes the change under its own local id, which the lookup has just supplied.
    return SendObjectOwnerChange(local);
}
