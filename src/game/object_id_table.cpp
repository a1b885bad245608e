#include "game/object_id_table.h"

#include "core/app/vastel_hollin.h"
#include "game/session/remote_id_map.h"
#include "game/vel_game.h"
#include "messages/session/multiplayer_messages.h"
#include "net/multiplayer_network.h"
#include "world/objects/game_entity.h"
#include "world/objects/scripted/game_scripted_object.h"

namespace {

struct SEntry {
    int16_t m_nSerial = -1;
    // The next free slot while this one is on the free list.
    int16_t m_nNextFree = -1;
    CGameEntity* m_pObject = nullptr;
};

}  // namespace

struct CObjectIdTableStore {
    SEntry m_entries[CObjectIdTable::kCapacity];
    int16_t m_nHighestIndex = -1;
    int16_t m_nNextSerial = 0;
    int16_t m_nFreeHead = -1;
    // Set once the serial has gone round from 0x7FFF to 0: from then on an old id may carry a
    // serial above the next one, and only the entry's own serial tells whether it is current.
    bool m_bSerialWrapped = false;
    CVelGame* m_pGame = nullptr;
};

namespace {

using STable = CObjectIdTableStore;

// Constant-initialised, so that ids work before main and look-ups pay no guard.
constinit STable s_table{};
constinit STable* s_pCurrent = &s_table;

STable& Table() { return *s_pCurrent; }

int16_t SlotOf(int32_t id) { return int16_t((uint32_t(id) >> 16) & 0x7FFF); }

int Validate(const STable& t, int32_t id) {
    if (id == -1) return CObjectIdTable::kInvalid;
    const int16_t slot = SlotOf(id);
    const int16_t serial = int16_t(id & 0xFFFF);
    if (slot > t.m_nHighestIndex || serial < 0) return CObjectIdTable::kInvalid;
    if (!t.m_bSerialWrapped && serial >= t.m_nNextSerial) return CObjectIdTable::kInvalid;
    return t.m_entries[slot].m_nSerial == serial ? CObjectIdTable::kFound : CObjectIdTable::kStale;
}

// Maps a new id in a session: owner 0 while the game builds its own objects, the remote area's
// owner while an area that came from another player is built, else this player.
void MapNewId(STable& t, int32_t id, int16_t serial, CGameEntity& object) {
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    CVelGame* game = t.m_pGame;
    if (network == nullptr || !network->IsSessionActive() || game == nullptr) return;
    CRemoteIdMap& map = game->m_remoteIds;
    const int32_t local = network->m_nOwnPlayerId;
    if (game->m_bLoadingRemoteArea) {
        map.Add(game->m_nRemoteAreaOwner, id, id, false);
        if (network->IsHost()) map.Add(local, id, id, false);
        object.m_ownerPlayerId = game->m_nRemoteAreaOwner;
        object.m_ownerObjectId = id;
        // The serials of one build rise, so the first one handed out is its lowest, also when
        // the counter goes round during the build.
        if (game->m_nRemoteAreaFirstSerial == 0xFFFFFFFFu) game->m_nRemoteAreaFirstSerial = uint32_t(serial);
    } else if (game->m_bCreatingGameObjects) {
        map.Add(0, id, id, false);
        if (network->IsHost()) map.Add(local, id, id, false);
        object.m_ownerPlayerId = 0;
        object.m_ownerObjectId = id;
    } else {
        const CMultiplayerMessages* messages = GetApplicationMessages();
        if (messages != nullptr && messages->m_bBuildingRemoteObject) return;
        map.AddWithHostMirror(local, id, id);
        object.m_ownerPlayerId = local;
        object.m_ownerObjectId = id;
    }
}

}  // namespace

int CObjectIdTable::Add(int32_t& id, CGameEntity* object) {
    STable& t = Table();
    int16_t slot;
    if (t.m_nFreeHead != -1) {
        slot = t.m_nFreeHead;
        t.m_nFreeHead = t.m_entries[slot].m_nNextFree;
    } else if (t.m_nHighestIndex + 1 < kCapacity) {
        slot = ++t.m_nHighestIndex;
    } else {
        id = -1;
        return kFull;
    }
    const int16_t serial = t.m_nNextSerial;
    id = int32_t((uint32_t(uint16_t(slot)) << 16) | uint32_t(uint16_t(serial)));
    t.m_entries[slot] = {serial, -1, object};
    if (serial == 0x7FFF) {
        t.m_nNextSerial = 0;
        t.m_bSerialWrapped = true;
    } else {
        t.m_nNextSerial = int16_t(serial + 1);
    }
    if (object == nullptr) return kDone;
    CObjectSpecifier specifier = object->GetObjectSpecifier();
    specifier.m_instanceID = id;
    object->SetObjectSpecifier(specifier);
    object->m_id = id;
    MapNewId(t, id, serial, *object);
    return kDone;
}

int CObjectIdTable::Remove(int32_t id) {
    STable& t = Table();
    const int valid = Validate(t, id);
    if (valid != kFound) return valid;
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    if (network != nullptr && network->IsSessionActive())
        if (CMultiplayerMessages* messages = GetApplicationMessages();
            messages != nullptr && !messages->m_bRemovingRemoteObject)
            messages->AnnounceObjectRemoval(id);
    const int16_t slot = SlotOf(id);
    t.m_entries[slot] = {-1, t.m_nFreeHead, nullptr};
    t.m_nFreeHead = slot;
    if (t.m_pGame != nullptr) t.m_pGame->m_remoteIds.RemoveLocal(id);
    return kDone;
}

int CObjectIdTable::Lookup(int32_t id, CGameEntity*& out) const {
    out = nullptr;
    const STable& t = Table();
    const int valid = Validate(t, id);
    if (valid == kFound) out = t.m_entries[SlotOf(id)].m_pObject;
    return valid;
}

int CObjectIdTable::Replace(int32_t id, CGameEntity* object) {
    STable& t = Table();
    const int valid = Validate(t, id);
    if (valid != kFound) return valid;
    SEntry& entry = t.m_entries[SlotOf(id)];
    const int16_t serial = entry.m_nSerial;
    delete entry.m_pObject;
    // A destructor that gave the id up leaves the slot on the free list: the new object is not
    // put there, it stays the caller's.
    if (entry.m_nSerial != serial) return kStale;
    entry.m_pObject = object;
    if (object != nullptr) {
        CObjectSpecifier specifier = object->GetObjectSpecifier();
        specifier.m_instanceID = id;
        object->SetObjectSpecifier(specifier);
    }
    return kDone;
}

void CObjectIdTable::Walk(bool reset) {
    STable& t = Table();
    // Every slot is freed by the walk, so the free list it would thread through goes at once; ids
    // a destructor hands out meanwhile come from above the walk and are visited again.
    t.m_nFreeHead = -1;
    while (t.m_nHighestIndex >= 0) {
        const int16_t slot = t.m_nHighestIndex--;
        SEntry& entry = t.m_entries[slot];
        CGameEntity* object = entry.m_nSerial != -1 ? entry.m_pObject : nullptr;
        entry = SEntry();
        delete object;
    }
    if (!reset) return;
    t.m_nFreeHead = -1;
    t.m_nNextSerial = 0;
    t.m_bSerialWrapped = false;
    if (t.m_pGame != nullptr) t.m_pGame->m_remoteIds.Clear();
}

void CObjectIdTable::DestroyAll() { Walk(true); }

void CObjectIdTable::DeleteAllObjects() { Walk(false); }

void CObjectIdTable::Empty() {
    STable& t = Table();
    t.m_nHighestIndex = -1;
    t.m_nNextSerial = 0;
    t.m_nFreeHead = -1;
    t.m_bSerialWrapped = false;
}

void CObjectIdTable::AttachGame(CVelGame* game) { Table().m_pGame = game; }

CVelGame* CObjectIdTable::GetAttachedGame() { return Table().m_pGame; }

int16_t CObjectIdTable::GetHighestIndex() const { return Table().m_nHighestIndex; }

int16_t CObjectIdTable::GetNextSerial() const { return Table().m_nNextSerial; }

int CObjectIdTable::FindSerial(int16_t serial) const {
    const STable& t = Table();
    for (int slot = t.m_nHighestIndex; slot >= 0; --slot)
        if (t.m_entries[slot].m_nSerial == serial) return slot;
    return -1;
}

CObjectIdTable& GetObjectIdTable() {
    static CObjectIdTable handle;
    return handle;
}

CGameEntity* FindObjectById(int32_t id) {
    CGameEntity* object = nullptr;
    GetObjectIdTable().Lookup(id, object);
    return object;
}

CGameScriptedObject* FindScriptedObjectById(int32_t id) {
    CGameEntity* object = FindObjectById(id);
    return object != nullptr && object->IsScripted() ? static_cast<CGameScriptedObject*>(object) : nullptr;
}

void* IdToEntry(int32_t id) { return reinterpret_cast<void*>(intptr_t(id)); }
int32_t EntryToId(void* entry) { return int32_t(reinterpret_cast<intptr_t>(entry)); }

CObjectIdTableStore* CObjectIdTable::NewStore() { return new CObjectIdTableStore(); }

void CObjectIdTable::DeleteStore(CObjectIdTableStore* store) {
    if (store == s_pCurrent) s_pCurrent = &s_table;
    delete store;
}

void CObjectIdTable::MakeCurrent(CObjectIdTableStore* store) { s_pCurrent = store != nullptr ? store : &s_table; }
