// Object ids: found, stale after removal, invalid out of range.
#include <gtest/gtest.h>

#include "game/object_id_table.h"
#include "world/game_entity.h"

namespace {

TEST(ObjectIdTable, IdsGoStaleWhenTheirObjectLeaves) {
    CObjectIdTable table;
    CGameEntity a(0x10), b(0x10);
    const int32_t idA = table.Add(&a);
    EXPECT_EQ(a.m_id, idA);
    CGameEntity* found = nullptr;
    EXPECT_EQ(table.Lookup(idA, found), CObjectIdTable::kFound);
    EXPECT_EQ(found, &a);
    EXPECT_TRUE(table.Remove(idA));
    EXPECT_FALSE(table.Remove(idA));
    EXPECT_EQ(table.Lookup(idA, found), CObjectIdTable::kStale);
    EXPECT_EQ(found, nullptr);
    // The slot comes round again with another serial: the old id still does not reach the new object.
    for (int i = 0; i < CObjectIdTable::kSlots; ++i) {
        const int32_t id = table.Add(&b);
        ASSERT_NE(id, -1);
        if ((id >> 16) == (idA >> 16)) {
            EXPECT_NE(id, idA);
            EXPECT_EQ(table.Lookup(idA, found), CObjectIdTable::kStale);
            break;
        }
        table.Remove(id);
    }
    EXPECT_EQ(table.Lookup(-1, found), CObjectIdTable::kInvalid);
    EXPECT_EQ(table.Lookup(int32_t(0x7FFF0000), found), CObjectIdTable::kInvalid);
}

TEST(ObjectIdTable, AFullTableGivesNoId) {
    CObjectIdTable table;
    CGameEntity e(0x10);
    for (int i = 0; i < CObjectIdTable::kSlots; ++i) ASSERT_NE(table.Add(&e), -1);
    EXPECT_EQ(table.Add(&e), -1);
}

}  // namespace
