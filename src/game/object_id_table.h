#pragma once

#include <cstdint>

class CGameEntity;

// The game-wide table of object ids. An id is a 15-bit slot index shifted left by 16 with the
// slot's 16-bit serial below it; -1 is no object. A removed object's slot gets a new serial, so an
// id kept by another object reads as stale instead of reaching whatever takes the slot next.
class CObjectIdTable {
public:
    static constexpr int kSlots = 32767;
    enum LookupResult { kFound = 0, kStale = 2, kInvalid = 3 };

    CObjectIdTable();
    ~CObjectIdTable();
    CObjectIdTable(const CObjectIdTable&) = delete;
    CObjectIdTable& operator=(const CObjectIdTable&) = delete;

    // Gives the object an id (also stored in it); -1 when every slot is taken.
    int32_t Add(CGameEntity* object);
    LookupResult Lookup(int32_t id, CGameEntity*& out) const;
    // Frees the id's slot; false for an id that is not current.
    bool Remove(int32_t id);
    // Every slot free again, serials reset.
    void Reset();

private:
    struct SSlot {
        uint16_t m_nSerial;
        CGameEntity* m_pObject;
    };
    SSlot* m_slots;
    int m_nNextFree = 0;
};

// The table of the running game: the game session owns the objects, every subsystem looks ids up
// here.
CObjectIdTable& GetObjectIdTable();
