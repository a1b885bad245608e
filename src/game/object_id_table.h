#pragma once

#include <cstdint>

class CGameEntity;
class CGameScriptedObject;
class CVelGame;
struct CObjectIdTableStore;

// The game-wide table of object ids. An id is a 15-bit slot index shifted left by 16 with the
// slot's 16-bit serial below it; -1 is no object. A removed object's slot is handed out again with
// a newer serial, so an id kept by another object reads as stale instead of reaching whatever
// takes the slot next.
//
// The table is program-wide: every CObjectIdTable is a handle without state of its own (the game
// object keeps one as m_objectIds), and GetObjectIdTable gives one to everybody else.
class CObjectIdTable {
public:
    static constexpr int kCapacity = 32767;
    enum Result : int {
        kDone = 0,
        kFound = 0,
        // Add only: every slot is in use.
        kFull = 1,
        kStale = 2,
        kInvalid = 3,
    };

    // Gives the object a new id, written to id, into the object's specifier and into m_id; in a
    // session the id is also mapped in the game's remote-id map. kFull leaves id -1 and changes
    // nothing.
    int Add(int32_t& id, CGameEntity* object);
    // Frees the id's slot for reuse; in a session the removal is announced first.
    int Remove(int32_t id);
    // The object of a current id; out is null unless the result is kFound.
    int Lookup(int32_t id, CGameEntity*& out) const;
    // Puts a new object under a current id: the old one is deleted and the serial kept, so that
    // holders of the id reach the new object. kStale, the new object staying the caller's, also
    // when the old object's destructor gave the id up.
    int Replace(int32_t id, CGameEntity* object);
    // Deletes every object in the table, then resets it and the game's remote-id map.
    void DestroyAll();
    // Deletes every object and frees every entry, leaving the serial counter as it is.
    void DeleteAllObjects();
    // Highest index -1, next serial 0, no free slot: what the game object starts from. The entries
    // are not touched.
    void Empty();

    // The game whose session flags and remote-id map the table's session steps use; the game
    // object attaches itself for its lifetime.
    static void AttachGame(CVelGame* game);
    static CVelGame* GetAttachedGame();

    // Tests that run two machines in one process give each machine a table of its own and make
    // them current in turn; null makes the program's own table current again. An empty store
    // reads like an emptied table.
    static CObjectIdTableStore* NewStore();
    static void DeleteStore(CObjectIdTableStore* store);
    static void MakeCurrent(CObjectIdTableStore* store);

    int16_t GetHighestIndex() const;
    int16_t GetNextSerial() const;
    // The highest slot whose entry holds the serial, -1 when none.
    int FindSerial(int16_t serial) const;

private:
    static void Walk(bool reset);
};

CObjectIdTable& GetObjectIdTable();

// The object of a current id; null for a stale or invalid one.
CGameEntity* FindObjectById(int32_t id);
// The same for an object that runs scripts; null also when the id names one that does not.
CGameScriptedObject* FindScriptedObjectById(int32_t id);

// The id lists of the game and its areas keep object ids as the entries of pointer lists.
void* IdToEntry(int32_t id);
int32_t EntryToId(void* entry);
