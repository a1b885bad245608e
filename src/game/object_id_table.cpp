#include "game/object_id_table.h"

#include "world/game_entity.h"

namespace {
constexpr uint16_t kFreeSerial = 0xFFFF;
}

CObjectIdTable::CObjectIdTable() : m_slots(new SSlot[kSlots]) { Reset(); }
CObjectIdTable::~CObjectIdTable() { delete[] m_slots; }

void CObjectIdTable::Reset() {
    for (int i = 0; i < kSlots; ++i) m_slots[i] = {kFreeSerial, nullptr};
    m_nNextFree = 0;
}

int32_t CObjectIdTable::Add(CGameEntity* object) {
    for (int n = 0; n < kSlots; ++n) {
        const int slot = (m_nNextFree + n) % kSlots;
        SSlot& s = m_slots[slot];
        if (s.m_pObject) continue;
        // Serials run 0..0xFFFE; 0xFFFF marks a slot that never held an object.
        s.m_nSerial = uint16_t(s.m_nSerial == kFreeSerial || s.m_nSerial == 0xFFFE ? 0 : s.m_nSerial + 1);
        s.m_pObject = object;
        m_nNextFree = (slot + 1) % kSlots;
        const int32_t id = int32_t((uint32_t(slot) << 16) | s.m_nSerial);
        if (object) object->m_id = id;
        return id;
    }
    return -1;
}

CObjectIdTable::LookupResult CObjectIdTable::Lookup(int32_t id, CGameEntity*& out) const {
    out = nullptr;
    if (id < 0) return kInvalid;
    const uint32_t slot = uint32_t(id) >> 16;
    if (slot >= uint32_t(kSlots)) return kInvalid;
    const SSlot& s = m_slots[slot];
    if (!s.m_pObject || s.m_nSerial != uint16_t(id & 0xFFFF)) return kStale;
    out = s.m_pObject;
    return kFound;
}

bool CObjectIdTable::Remove(int32_t id) {
    CGameEntity* object = nullptr;
    if (Lookup(id, object) != kFound) return false;
    m_slots[uint32_t(id) >> 16].m_pObject = nullptr;
    return true;
}

CObjectIdTable& GetObjectIdTable() {
    static CObjectIdTable table;
    return table;
}
