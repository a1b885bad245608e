/*
 * Translates a pair of owner player and remote object id into the object id used on this machine,
 * through chains picked by the upper bits of the remote id. Ownership changes go through Remap,
 * which finds the object under its old pair, adds the new pair and stamps it on the object. The
 * host also queues a notice of the change; WriteAdditions sends the queue with the recorded area
 * claims and empties both, and ApplyAdditions replays them on the receiving machine. Removal
 * notices wait in a separate queue for WriteRemovals.
 */
#include "game/session/remote_id_map.h"

#include <new>
#include <span>
#include <string_view>
#include <vector>

#include "core/app/vastel_hollin.h"
#include "core/types/byte_reader.h"
#include "core/types/byte_writer.h"
#include "core/types/text_string.h"
#include "creature/game_sprite.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "messages/message_router.h"
#include "messages/creature/message_sprite_update.h"
#include "net/multiplayer_network.h"
#include "resources/names/resource_helpers.h"
#include "game/session/multiplayer_settings.h"
#include "rules/item_instance.h"
#include "rules/rule_book.h"
#include "world/area/game_area.h"
#include "world/objects/game_entity.h"

namespace {

constexpr int kPickPocketGroup = 13;
// An effect of this opcode keeps the items of that group through an owner change.
constexpr int kKeepItemsOpcode = 112;
constexpr uint8_t kTypeMarkerLayer = 0x40;

// Bits 16 to 30 choose the bucket, so 0x00030012 falls in bucket 3. The mask drops the sign bit,
// which keeps the index within 0 to 32767 for negative ids too.
int BucketOf(int32_t id) { return int((uint32_t(id) >> 16) & 0x7FFF); }

bool IsHost() {
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    return network != nullptr && network->IsSessionActive() && network->IsHost();
}

int32_t LocalPlayer() {
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    return network != nullptr ? network->m_nOwnPlayerId : 0;
}

template <typename TNotice>
void FreeNotices(TNotice*& head, TNotice*& tail, int16_t& count) {
    while (TNotice* notice = head) {
        head = notice->m_pNext;
        delete notice;
    }
    // The tail has to go with the nodes: the queueing code appends behind a non-null tail and
    // would otherwise write into a freed notice.
    tail = nullptr;
    count = 0;
}

void SetClaimed(CGameEntity& object, bool claimed) {
    if (object.GetObjectType() == CGameEntity::kTypeCreature) static_cast<CGameSprite&>(object).m_bClaimed = claimed;
}

}  // namespace

// A failed allocation or a count of zero or less leaves m_nBuckets at 0, which Add later treats as
// a table to grow. The count is worked out from m_pBuckets, so that member has to be initialised
// first.
CRemoteIdMap::CRemoteIdMap(int bucketCount)
    : m_pBuckets(new (std::nothrow) SNode*[size_t(bucketCount > 0 ? bucketCount : 0)]()),
      m_nBuckets(m_pBuckets != nullptr && bucketCount > 0 ? bucketCount : 0) {}

// The array holds bare pointers, so the chains must be freed while it still exists.
CRemoteIdMap::~CRemoteIdMap() {
    Clear();
    m_pBuckets.reset();
}

// Returns 0 when memory runs out, when the reversed pair exists or when the claim finds no object.
// In that last case the node is already linked and stays, so the pair resolves although no object
// was stamped.
int CRemoteIdMap::Add(int32_t owner, int32_t remoteId, int32_t localId, bool claim) {
    const int b = BucketOf(remoteId);
    if (b >= m_nBuckets) {
        std::unique_ptr<SNode*[]> grown(new (std::nothrow) SNode*[size_t(b) + 1]());
        if (grown == nullptr) return 0;
        // Only the chain heads are copied; the nodes stay where they are and now belong to the new
        // array. An id in bucket 9 grows a table of 4 to 10, with the buckets between left empty.
        for (int i = 0; i < m_nBuckets; ++i) grown[size_t(i)] = m_pBuckets[size_t(i)];
        m_pBuckets = std::move(grown);
        m_nBuckets = b + 1;
    }
    // The pair reversed, in the bucket of the owner's slot, refuses the call; the same pair may
    // be added again (the newer node wins).
    if (const int ob = BucketOf(owner); ob < m_nBuckets)
        for (const SNode* n = m_pBuckets[size_t(ob)]; n != nullptr; n = n->m_pNext)
            if (n->m_nOwner == remoteId && n->m_nRemoteId == owner) return 0;
    // Linked in at the head, which is what lets the newest node for a pair be found first.
    SNode* node = new (std::nothrow) SNode{owner, remoteId, localId, m_pBuckets[size_t(b)]};
    if (node == nullptr) return 0;
    m_pBuckets[size_t(b)] = node;
    return claim ? Claim(owner, remoteId, localId) : 1;
}

// Writes the pair into the object itself, so that object and map agree; the collecting passes
// below compare the two to skip outdated nodes. For a creature, the items in the slots of the
// pick-pocket group are destroyed as well, unless a timed or equipped effect keeps them.
int CRemoteIdMap::Claim(int32_t owner, int32_t remoteId, int32_t localId) {
    CGameEntity* object = FindObjectById(localId);
    if (object == nullptr) return 0;
    object->m_ownerPlayerId = owner;
    object->m_ownerObjectId = remoteId;
    if (object->GetObjectType() != CGameEntity::kTypeCreature) return 1;
    CGameSprite& creature = static_cast<CGameSprite&>(*object);
    creature.m_transferRecord.Reset(1);
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    // In a session only the machine of the new owner sends the update; outside one it goes out for
    // whatever owner is given.
    if (network == nullptr || !network->IsSessionActive() || owner == network->m_nOwnPlayerId) {
        auto* message = new CMessageSpriteUpdate(creature, localId, localId);
        if (g_pVastelHollin != nullptr) g_pVastelHollin->GetMessageRouter().SendMessage(message, 0);
        else delete message;
    }
    const bool keepItems = creature.m_timedEffects.ContainsOpcode(kKeepItemsOpcode) ||
                           creature.m_equippedEffects.ContainsOpcode(kKeepItemsOpcode);
    if (const CRuleBook* rules = GetActiveRuleBook(); rules != nullptr && !keepItems)
        for (int i = 0; i < rules->GetItemSlotCount(kPickPocketGroup); ++i) {
            const int slot = rules->GetItemSlot(kPickPocketGroup, i);
            if (creature.GetItemInSlot(slot) != nullptr) creature.DestroyItemInSlot(slot, false);
        }
    creature.SetHoldState(0, -1);
    return 1;
}

// On the host the object can afterwards also be looked up under the host's own player id with the
// local id as the remote one. The result is 1 even if an Add failed.
int CRemoteIdMap::AddWithHostMirror(int32_t owner, int32_t remoteId, int32_t localId) {
    Add(owner, remoteId, localId, false);
    if (IsHost()) Add(LocalPlayer(), localId, localId, false);
    return 1;
}

// On a miss localId is left untouched, so the caller has to test the result or preset the variable
// as Remap does.
bool CRemoteIdMap::Lookup(int32_t owner, int32_t remoteId, int32_t& localId) const {
    const int b = BucketOf(remoteId);
    if (b >= m_nBuckets) return false;
    for (const SNode* n = m_pBuckets[size_t(b)]; n != nullptr; n = n->m_pNext)
        if (n->m_nOwner == owner && n->m_nRemoteId == remoteId) {
            localId = n->m_nLocalId;
            return true;
        }
    return false;
}

// The old node is not removed, so ids that still name the old owner keep resolving to the same
// object. Flag 1 gives the object to this machine's player under its local id, whatever new pair
// was passed.
int CRemoteIdMap::Remap(int32_t oldOwner, int32_t oldRemoteId, int32_t newOwner, int32_t newRemoteId,
                        uint8_t flag) {
    int32_t localId = -1;
    if (!Lookup(oldOwner, oldRemoteId, localId)) return 0;
    const int result = flag == 1 ? Add(LocalPlayer(), localId, localId, true) : Add(newOwner, newRemoteId, localId, true);
    // Queued whatever the Add returned, and with the pair as passed in, not the one flag 1 puts in
    // its place. Appending at the tail keeps the order, which matters when one object changes
    // hands twice before a write.
    if (IsHost())
        if (auto* notice = new (std::nothrow) SRemapNotice{oldOwner, oldRemoteId, newOwner, newRemoteId, nullptr, flag}) {
            (m_pRemapTail != nullptr ? m_pRemapTail->m_pNext : m_pRemapHead) = notice;
            m_pRemapTail = notice;
            ++m_nRemapCount;
        }
    return result;
}

int CRemoteIdMap::RemoveLocal(int32_t localId) {
    // Buckets follow the remote id, so a local id may sit in any of them, and several times; the
    // whole table is searched.
    for (int b = 0; b < m_nBuckets; ++b)
        for (SNode** link = &m_pBuckets[size_t(b)]; *link != nullptr;) {
            SNode* node = *link;
            if (node->m_nLocalId != localId) {
                link = &node->m_pNext;
                continue;
            }
            *link = node->m_pNext;
            delete node;
        }
    return 1;
}

int CRemoteIdMap::QueueRemovalNotice(int32_t owner, int32_t remoteId) {
    if (!IsHost()) return 1;
    if (auto* notice = new (std::nothrow) SRemovalNotice{owner, remoteId, nullptr}) {
        (m_pRemovalTail != nullptr ? m_pRemovalTail->m_pNext : m_pRemovalHead) = notice;
        m_pRemovalTail = notice;
        ++m_nRemovalCount;
    }
    return 1;
}

bool CRemoteIdMap::ClaimAreaObjects(const CGameArea& area) {
    if (!IsHost()) return false;
    // Only six claims fit between two clears.
    if (m_nAreaClaims >= kAreaClaims) return false;
    // The claim is recorded before the walk because the receiver needs the area's name, owner and
    // first serial to translate the ids in the notices queued below.
    const int k = m_nAreaClaims++;
    m_aAreaClaimNames[k] = area.m_resName;
    m_aAreaClaimOwners[k] = area.m_nOwnerPlayerId;
    m_aAreaClaimFirstSerials[k] = area.m_nFirstObjectSerial;
    CObjectIdTable& table = GetObjectIdTable();
    const int16_t end = table.GetNextSerial();
    // Serials run 0..0x7FFF and then start again at 0; the walk follows them round.
    for (int16_t s = int16_t(area.m_nFirstObjectSerial & 0x7FFF); s != end; s = int16_t((s + 1) & 0x7FFF)) {
        const int slot = table.FindSerial(s);
        if (slot < 0) continue;
        // An object id is the table slot above the serial: slot 0x12 and serial 0x131 give
        // 0x00120131.
        const int32_t id = int32_t((uint32_t(slot) << 16) | uint32_t(uint16_t(s)));
        CGameEntity* object = nullptr;
        if (table.Lookup(id, object) != CObjectIdTable::kFound) return false;
        if (object->m_ownerPlayerId != area.m_nOwnerPlayerId) continue;
        SetClaimed(*object, true);
        const uint8_t flag = object->GetDrawLayer() == 2 || object->GetObjectType() == kTypeMarkerLayer ? 1 : 0;
        // The old pair is read from the object before Remap overwrites it. An object whose pair is
        // not in the map is passed over, with no notice queued.
        Remap(object->m_ownerPlayerId, object->m_ownerObjectId, LocalPlayer(), id, flag);
    }
    return true;
}

bool CRemoteIdMap::ClaimAfterLoad() {
    if (!IsHost()) return false;
    // The remaps add nodes; the game's own objects are collected first.
    struct SPending {
        int32_t m_nRemoteId, m_nLocalId;
        uint8_t m_nFlag;
    };
    std::vector<SPending> pending;
    for (int b = 0; b < m_nBuckets; ++b)
        for (const SNode* n = m_pBuckets[size_t(b)]; n != nullptr; n = n->m_pNext) {
            if (n->m_nOwner != 0) continue;
            const CGameEntity* object = FindObjectById(n->m_nLocalId);
            // A node can outlive its object or the object's ownership, so the object's own field
            // decides.
            if (object == nullptr || object->m_ownerPlayerId != 0) continue;
            pending.push_back({object->m_ownerObjectId, n->m_nLocalId, uint8_t(object->GetDrawLayer() == 2 ? 1 : 0)});
        }
    const int32_t local = LocalPlayer();
    for (const SPending& p : pending) {
        if (CGameEntity* object = FindObjectById(p.m_nLocalId)) SetClaimed(*object, true);
        Remap(0, p.m_nRemoteId, local, p.m_nLocalId, p.m_nFlag);
    }
    CVelGame* game = CObjectIdTable::GetAttachedGame();
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    if (game == nullptr || network == nullptr) return true;
    // Runs after the first pass, which has moved the loaded objects from owner 0 to this player;
    // party members are then handed on to the players controlling them. The remote id is kept, so
    // only the owner half of the pair changes.
    for (int i = 0; i < game->m_nCharacterCount && i < CVelGame::kPortraitPlaces; ++i) {
        CGameEntity* object = FindObjectById(game->m_aPortraitIds[i]);
        if (object == nullptr || object->m_ownerPlayerId != local) continue;
        const int32_t player = network->GetPlayerIdOfSlot(game->m_multiplayerSettings.GetCharacterOwnerSlot(i));
        SetClaimed(*object, player == local);
        Remap(local, object->m_ownerObjectId, player, object->m_ownerObjectId, 0);
    }
    return true;
}

int CRemoteIdMap::ReassignObjectsOfPlayer(int32_t playerId) {
    if (!IsHost() || playerId == 0) return 1;
    // The remaps add nodes; the pairs are collected first. An entry whose object has another
    // owner by now stays as it is.
    std::vector<std::pair<int32_t, int32_t>> pairs;
    for (int b = 0; b < m_nBuckets; ++b)
        for (const SNode* n = m_pBuckets[size_t(b)]; n != nullptr; n = n->m_pNext) {
            if (n->m_nOwner != playerId) continue;
            const CGameEntity* object = FindObjectById(n->m_nLocalId);
            if (object == nullptr || object->m_ownerPlayerId != playerId) continue;
            pairs.emplace_back(n->m_nRemoteId, n->m_nLocalId);
        }
    const int32_t local = LocalPlayer();
    // The host's local id becomes the new remote id, the same form in which its other objects are
    // mapped.
    for (const auto& [remoteId, localId] : pairs) Remap(playerId, remoteId, local, localId, 0);
    return 1;
}

// ApplyAdditions reads this layout field by field, so a change here has to be made there too.
// Writing uses up the claims and notices: a second call writes two zero counts.
void CRemoteIdMap::WriteAdditions(CByteWriter& writer) {
    writer.I16(m_nAreaClaims);
    for (int k = 0; k < m_nAreaClaims; ++k) {
        const std::string_view name = m_aAreaClaimNames[k].View();
        writer.U8(uint8_t(name.size()));
        writer.Bytes(name.data(), name.size());
        writer.I32(m_aAreaClaimOwners[k]);
        writer.I16(m_aAreaClaimFirstSerials[k]);
    }
    writer.I16(m_nRemapCount);
    for (const SRemapNotice* n = m_pRemapHead; n != nullptr; n = n->m_pNext) {
        writer.I32(n->m_nOldOwner);
        writer.I32(n->m_nOldRemoteId);
        writer.I32(n->m_nNewOwner);
        writer.I32(n->m_nNewRemoteId);
        writer.U8(n->m_nFlag);
    }
    ClearRemapNotices();
}

void CRemoteIdMap::WriteRemovals(CByteWriter& writer) {
    writer.I16(m_nRemovalCount);
    for (const SRemovalNotice* n = m_pRemovalHead; n != nullptr; n = n->m_pNext) {
        writer.U32(uint32_t(n->m_nOwner));
        writer.I32(n->m_nRemoteId);
    }
    FreeRemovalNotices();
}

// Everything is read before anything is applied, so a packet that breaks off or fails a check
// leaves the map unchanged.
bool CRemoteIdMap::ApplyAdditions(CByteReader& reader) {
    int16_t areas = 0;
    if (!reader.I16(areas) || areas < 0) return false;
    std::vector<SAreaRecord> records;
    for (int k = 0; k < areas; ++k) {
        SAreaRecord record{};
        uint8_t length = 0;
        std::span<const uint8_t> name;
        const size_t at = reader.Offset();
        if (!reader.U8(length)) return false;
        // The reader is set back to the length byte so that the failure is reported at the
        // offending position; for a bad name it is the first character.
        if (length > CResourceName::kLength) return reader.Seek(at) && reader.Fail("area name longer than 8 bytes");
        if (!reader.View(length, name)) return false;
        const std::string_view text(reinterpret_cast<const char*>(name.data()), name.size());
        // The name may load an area here: only a plain resource name is taken.
        if (!text.empty() && !IsSafeFileName(text)) return reader.Seek(at + 1) && reader.Fail("not a plain area name");
        record.m_name = CResourceName(text);
        if (!reader.I32(record.m_nOwner) || !reader.I16(record.m_nSerialBase)) return false;
        records.push_back(record);
    }
    int16_t count = 0;
    if (!reader.I16(count) || count < 0) return false;
    struct SChange {
        int32_t m_nOldOwner, m_nOldRemoteId, m_nNewOwner, m_nNewRemoteId;
        uint8_t m_nFlag;
    };
    std::vector<SChange> changes;
    for (int i = 0; i < count; ++i) {
        SChange c{};
        if (!reader.I32(c.m_nOldOwner) || !reader.I32(c.m_nOldRemoteId) || !reader.I32(c.m_nNewOwner) ||
            !reader.I32(c.m_nNewRemoteId) || !reader.U8(c.m_nFlag))
            return false;
        changes.push_back(c);
    }
    for (const SChange& c : changes) {
        int32_t owner = c.m_nOldOwner, remoteId = c.m_nOldRemoteId;
        // The result is ignored on purpose: when no area record fits, owner and id stay as they
        // came and are looked up directly.
        TranslateAreaObject(records, owner, remoteId);
        // The host's take-over flag names its own pair, which the notice already carries as the new one.
        Remap(owner, remoteId, c.m_nNewOwner, c.m_nNewRemoteId, 0);
    }
    return true;
}

bool CRemoteIdMap::TranslateAreaObject(std::span<SAreaRecord> records, int32_t& owner, int32_t& remoteId) {
    CVelGame* game = CObjectIdTable::GetAttachedGame();
    if (game == nullptr) return false;
    for (SAreaRecord& record : records) {
        if (record.m_nOwner != owner || record.m_name.View().empty()) continue;
        CGameArea* area = game->GetAreaByResRef(record.m_name.GetText());
        if (area == nullptr && !record.m_bLoadTried) {
            // The records are shared by all changes of the packet, so an area that fails to load
            // is tried once and not again for each object.
            record.m_bLoadTried = true;
            area = game->LoadArea(record.m_name, 255);
        }
        if (area == nullptr || area->m_nFirstObjectSerial < 0) continue;
        // Both machines build the area from the same data in the same order, so an object lies
        // as far from the area's first serial here as it does on the host.
        const int16_t serial =
            int16_t((area->m_nFirstObjectSerial - record.m_nSerialBase + (remoteId & 0xFFFF)) & 0x7FFF);
        const int slot = GetObjectIdTable().FindSerial(serial);
        if (slot < 0) continue;
        remoteId = int32_t((uint32_t(slot) << 16) | uint32_t(uint16_t(serial)));
        // Each machine numbers its own area owners; the local copies are mapped under this one's.
        owner = area->m_nOwnerPlayerId;
        return true;
    }
    return false;
}

// The bucket array keeps its size and ends with empty chains, so the map can be filled again after
// Clear.
void CRemoteIdMap::FreeNodes() {
    for (int b = 0; b < m_nBuckets; ++b)
        while (SNode* node = m_pBuckets[size_t(b)]) {
            m_pBuckets[size_t(b)] = node->m_pNext;
            delete node;
        }
}

void CRemoteIdMap::FreeRemapNotices() { FreeNotices(m_pRemapHead, m_pRemapTail, m_nRemapCount); }

void CRemoteIdMap::FreeRemovalNotices() { FreeNotices(m_pRemovalHead, m_pRemovalTail, m_nRemovalCount); }

int CRemoteIdMap::Clear() {
    FreeNodes();
    FreeRemovalNotices();
    FreeRemapNotices();
    m_nAreaClaims = 0;
    return 1;
}

// Area claims are dropped with the notices because their records only serve to translate those;
// the removal queue is left alone.
int CRemoteIdMap::ClearRemapNotices() {
    FreeRemapNotices();
    m_nAreaClaims = 0;
    return 1;
}
