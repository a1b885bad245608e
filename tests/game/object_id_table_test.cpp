// The object-id table: ids from slot and serial, the validity test, the free list, replacement, the
// walk that empties the table, the serial's wrap and a full table.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "game/object_id_table.h"
#include "world/objects/game_entity.h"

namespace {

// A heap entity for tests in which the table itself deletes objects. The hook runs inside the
// destructor body, so it can call back into the table while Replace or DestroyAll is still at
// work.
struct CountedEntity : CGameEntity {
    CountedEntity() : CGameEntity(0x10) {}
    ~CountedEntity() override {
        ++s_nDestroyed;
        // Most entities set no hook, and calling an empty std::function would throw out of a
        // destructor.
        if (m_onDestroy) m_onDestroy();
    }
    std::function<void()> m_onDestroy;
    static inline int s_nDestroyed = 0;
};

class ObjectIdTableTest : public testing::Test {
protected:
    void SetUp() override {
        // The table is one global object, so ids left by an earlier test would shift the slots and
        // serials that the tests spell out, such as a first id of 0.
        T().Empty();
        CountedEntity::s_nDestroyed = 0;
    }
    // The tests' stack entities have already gone out of scope here, so Empty has to drop the
    // entries without deleting the objects. DestroyAll would not do.
    void TearDown() override { T().Empty(); }

    static CObjectIdTable& T() { return GetObjectIdTable(); }
    static int32_t Add(CGameEntity* object) {
        // Starts at a value that is neither an id nor the -1 of a full table, so an Add that
        // leaves it unwritten shows in the caller's comparison.
        int32_t id = -2;
        EXPECT_EQ(T().Add(id, object), CObjectIdTable::kDone);
        return id;
    }
    static int LookupCode(int32_t id) {
        CGameEntity* out = reinterpret_cast<CGameEntity*>(&out);  // must be cleared
        const int code = T().Lookup(id, out);
        // Checks both directions at once: a found id must give an object, and every other code
        // must have overwritten the non-null start value with null.
        EXPECT_EQ(out == nullptr, code != CObjectIdTable::kFound) << std::hex << id;
        return code;
    }
};

TEST_F(ObjectIdTableTest, TheFirstIdsAreSlotAndSerialAndReachTheirObjects) {
    CGameEntity a(0x10), b(0x10);
    a.m_objectSpecifier.m_EA = 7;
    EXPECT_EQ(Add(&a), 0);
    // The slot is in the high 16 bits and the serial in the low ones: slot 1 with serial 1 is (1
    // << 16) | 1.
    EXPECT_EQ(Add(&b), 0x00010001);
    EXPECT_EQ(a.m_id, 0);
    EXPECT_EQ(a.m_objectSpecifier.m_instanceID, 0);
    EXPECT_EQ(a.m_objectSpecifier.m_EA, 7);  // the rest of the specifier stays
    EXPECT_EQ(b.m_objectSpecifier.m_instanceID, 0x00010001);
    CGameEntity* out = nullptr;
    EXPECT_EQ(T().Lookup(0x00010001, out), CObjectIdTable::kFound);
    EXPECT_EQ(out, &b);
}

TEST_F(ObjectIdTableTest, IdsOutsideTheTableAreInvalidAndFreedSlotsStale) {
    CGameEntity a(0x10), b(0x10), c(0x10);
    Add(&a);                               // slot 0, serial 0
    const int32_t idB = Add(&b);           // slot 1, serial 1
    T().Remove(idB);
    const int32_t idC = Add(&c);           // slot 1 again, serial 2
    ASSERT_EQ(idC, 0x00010002);
    // After the three Adds the highest slot is 1 and the next serial is 3, which is why slot 2 and
    // serial 3 are just out of range.
    struct Case {
        int32_t id;
        int code;
    } cases[] = {
        {-1, CObjectIdTable::kInvalid},
        {0x00008000, CObjectIdTable::kInvalid},  // serial with bit 15
        {0x00020000, CObjectIdTable::kInvalid},  // slot above the highest in use
        {0x00000003, CObjectIdTable::kInvalid},  // serial not below the next serial
        {0x00010001, CObjectIdTable::kStale},    // the slot's earlier id
        {0x00010000, CObjectIdTable::kStale},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LookupCode(c.id), c.code) << std::hex << c.id;
        EXPECT_EQ(T().Remove(c.id), c.code) << std::hex << c.id;
        // The null replacement never gets in, because the id is checked first. The two lookups
        // after the loop confirm that the refused calls left both live ids alone.
        EXPECT_EQ(T().Replace(c.id, nullptr), c.code) << std::hex << c.id;
    }
    EXPECT_EQ(LookupCode(0), CObjectIdTable::kFound);
    EXPECT_EQ(LookupCode(idC), CObjectIdTable::kFound);
}

TEST_F(ObjectIdTableTest, ARemovedIdGoesStaleAndItsSlotComesBackWithALargerSerial) {
    CGameEntity a(0x10), b(0x10), c(0x10);
    const int32_t idA = Add(&a);
    Add(&b);
    EXPECT_EQ(T().Remove(idA), CObjectIdTable::kDone);
    EXPECT_EQ(LookupCode(idA), CObjectIdTable::kStale);
    EXPECT_EQ(T().Remove(idA), CObjectIdTable::kStale);
    const int32_t idC = Add(&c);
    // a had slot 0 and serial 0, b took serial 1, so c gets slot 0 with serial 2. The serial alone
    // tells the two ids of the slot apart.
    EXPECT_EQ(idC >> 16, idA >> 16);
    EXPECT_GT(idC & 0xFFFF, idA & 0xFFFF);
    EXPECT_EQ(LookupCode(idA), CObjectIdTable::kStale);
    CGameEntity* out = nullptr;
    EXPECT_EQ(T().Lookup(idC, out), CObjectIdTable::kFound);
    EXPECT_EQ(out, &c);
}

TEST_F(ObjectIdTableTest, FreedSlotsAreReusedLastFreedFirst) {
    CGameEntity e[6] = {CGameEntity(0x10), CGameEntity(0x10), CGameEntity(0x10),
                        CGameEntity(0x10), CGameEntity(0x10), CGameEntity(0x10)};
    const int32_t id0 = Add(&e[0]);
    Add(&e[1]);
    const int32_t id2 = Add(&e[2]);
    T().Remove(id0);
    T().Remove(id2);
    // Slots 0 and 2 were freed in that order, so 2 comes back first, then 0. With the free list
    // empty, the next Add opens slot 3, one above the highest used so far.
    EXPECT_EQ(Add(&e[3]) >> 16, 2);
    EXPECT_EQ(Add(&e[4]) >> 16, 0);
    EXPECT_EQ(Add(&e[5]) >> 16, 3);
}

TEST_F(ObjectIdTableTest, ReplaceDeletesTheOldObjectAndKeepsTheId) {
    // Must be on the heap, since Replace deletes the object it pushes out.
    auto* old = new CountedEntity();
    const int32_t id = Add(old);
    auto* replacement = new CountedEntity();
    EXPECT_EQ(T().Replace(id, replacement), CObjectIdTable::kDone);
    EXPECT_EQ(CountedEntity::s_nDestroyed, 1);
    CGameEntity* out = nullptr;
    EXPECT_EQ(T().Lookup(id, out), CObjectIdTable::kFound);
    EXPECT_EQ(out, replacement);
    EXPECT_EQ(replacement->m_objectSpecifier.m_instanceID, id);

    // An object whose destructor gives its id up: the replacement is not put into a freed slot.
    replacement->m_onDestroy = [id] { GetObjectIdTable().Remove(id); };
    CountedEntity refused;
    // Replace deletes the old object, whose hook removes the id in the middle of the call. The id
    // has to be checked again after the delete, and the refused object stays with the caller, here
    // on the stack.
    EXPECT_EQ(T().Replace(id, &refused), CObjectIdTable::kStale);
    EXPECT_EQ(LookupCode(id), CObjectIdTable::kStale);
    CountedEntity next;
    EXPECT_EQ(Add(&next) >> 16, id >> 16);  // the freed slot is handed out normally
}

TEST_F(ObjectIdTableTest, DestroyAllDeletesObjectsWhoseDestructorsRemoveAndAddIds) {
    auto* a = new CountedEntity();
    auto* b = new CountedEntity();
    auto* c = new CountedEntity();
    const int32_t idA = Add(a);
    Add(b);
    Add(c);
    // c owns a: it gives a's id up and deletes it. b leaves a new object behind.
    c->m_onDestroy = [idA, a] {
        GetObjectIdTable().Remove(idA);
        delete a;
    };
    b->m_onDestroy = [] {
        int32_t id = -1;
        GetObjectIdTable().Add(id, new CountedEntity());
    };
    T().DestroyAll();
    // The three objects plus the one that b's destructor added during the walk.
    EXPECT_EQ(CountedEntity::s_nDestroyed, 4);
    EXPECT_EQ(T().GetHighestIndex(), -1);
    EXPECT_EQ(T().GetNextSerial(), 0);
    CGameEntity e(0x10);
    EXPECT_EQ(Add(&e), 0);
}

TEST_F(ObjectIdTableTest, IdsStayFoundAcrossTheSerialWrap) {
    CGameEntity kept(0x10), passing(0x10);
    const int32_t idKept = Add(&kept);
    int32_t beforeWrap = -1;
    // Serials run from 0 to 0x7FFF, so this many Adds go past the end once. With the one for kept
    // there are 0x8000 + 10 in all, which leaves the next serial small again.
    for (int i = 0; i < 0x7FFF + 10; ++i) {
        const int32_t id = Add(&passing);
        ASSERT_EQ(id & 0x8000, 0) << i;
        ASSERT_EQ(LookupCode(id), CObjectIdTable::kFound) << i;
        if ((id & 0xFFFF) == 0x7FF0) beforeWrap = id;
        T().Remove(id);
    }
    EXPECT_LT(T().GetNextSerial(), 16);
    EXPECT_EQ(LookupCode(idKept), CObjectIdTable::kFound);
    // Serial 0x7FF0 is now far above the next serial, yet the answer is stale and not invalid:
    // once the serial has wrapped, the not-below-next rule can no longer reject an id.
    EXPECT_EQ(LookupCode(beforeWrap), CObjectIdTable::kStale);
}

TEST_F(ObjectIdTableTest, AFullTableRefusesAndChangesNothing) {
    CGameEntity e(0x10);
    for (int i = 0; i < CObjectIdTable::kCapacity; ++i) {
        int32_t id = -1;
        // One entity can fill every slot because only the count matters here. Its own m_id just
        // ends up as the last id given.
        ASSERT_EQ(T().Add(id, &e), CObjectIdTable::kDone) << i;
    }
    const int16_t next = T().GetNextSerial();
    CGameEntity refused(0x10);
    int32_t id = 5;
    EXPECT_EQ(T().Add(id, &refused), CObjectIdTable::kFull);
    EXPECT_EQ(id, -1);
    EXPECT_EQ(refused.m_id, -1);
    EXPECT_EQ(T().GetHighestIndex(), CObjectIdTable::kCapacity - 1);
    // A refused Add must not use up a serial either.
    EXPECT_EQ(T().GetNextSerial(), next);
    // The table was filled in order from empty, so slot 5 holds serial 5. Freeing it leaves
    // exactly one slot for the next Add to take.
    T().Remove(0x00050005);
    EXPECT_EQ(T().Add(id, &refused), CObjectIdTable::kDone);
    EXPECT_EQ(id >> 16, 5);
}

}  // namespace
