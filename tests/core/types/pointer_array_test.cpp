/*
 * Checks a growable array of untyped pointers through its size, its capacity and its elements.
 * Growth allocates ahead by a step, shrinking keeps the allocation, and only size 0 gives it back.
 * Elements that come into being through growth must read as null, whether they lie in old or new
 * storage.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "core/types/pointer_array.h"
#include "core/types/type_test_helpers.h"

namespace {

TEST(PointerArray, SetSizeGrowsByTheAutomaticStep) {
    struct Step {
        int size;
        int capacity;
    };
    // Each row grows the same array; the step is min(max(4, size / 8), 1024).
    const Step steps[] = {{1, 1}, {2, 5}, {5, 5}, {6, 9}, {100, 100}, {101, 112}, {8192, 8192}, {8193, 9216}, {3, 9216}};
    // The rows depend on their order. Size 2 exceeds capacity 1, so the step of 4 gives 5; size
    // 100 lies past 9 + 4 and is taken exactly; size 101 then gets 100 + 12 = 112.
    CPointerArray array;
    for (const Step& s : steps) {
        array.SetSize(s.size);
        EXPECT_EQ(array.GetSize(), s.size);
        EXPECT_EQ(array.GetCapacity(), s.capacity) << s.size;
    }
    array.SetSize(0);
    EXPECT_EQ(array.GetCapacity(), 0);
    EXPECT_EQ(array.GetData(), nullptr);

    CPointerArray fixedStep;
    fixedStep.SetSize(1, 10);
    // The step of 10 from the first call still holds: 1 + 10 = 11. Size 30 lies past 11 + 10, so
    // it is allocated exactly.
    fixedStep.SetSize(2);
    EXPECT_EQ(fixedStep.GetCapacity(), 11);
    fixedStep.SetSize(30);
    EXPECT_EQ(fixedStep.GetCapacity(), 30);
}

TEST(PointerArray, GrownElementsAreNull) {
    CPointerArray array;
    array.SetSize(5);
    for (int i = 0; i < 5; ++i) array[i] = P(i + 1);
    // Slots 2 to 4 still hold old pointers in the kept allocation, so growing again has to clear
    // them.
    array.SetSize(2);
    array.SetSize(5);  // inside the capacity
    EXPECT_EQ(array[1], P(2));
    for (int i = 2; i < 5; ++i) EXPECT_EQ(array[i], nullptr);
    array[4] = P(9);
    array.SetSize(40);  // a new allocation
    EXPECT_EQ(array[4], P(9));
    for (int i = 5; i < 40; ++i) EXPECT_EQ(array.GetAt(i), nullptr);

    CPointerArray grow;
    grow.SetAtGrow(3, P(7));
    EXPECT_EQ(grow.GetSize(), 4);
    EXPECT_EQ(grow.GetAt(0), nullptr);
    EXPECT_EQ(grow.GetAt(3), P(7));
    grow.SetAtGrow(1, P(5));
    EXPECT_EQ(grow.GetSize(), 4);
    grow.SetAt(2, P(6));
    EXPECT_EQ(grow.GetData()[2], P(6));
}

TEST(PointerArray, InsertAtAndRemoveAt) {
    CPointerArray array;
    array.SetAtGrow(0, P(1));
    array.SetAtGrow(1, P(2));
    array.InsertAt(5, P(8), 2);  // past the size: the gap is null
    ASSERT_EQ(array.GetSize(), 7);
    const void* expected[] = {P(1), P(2), nullptr, nullptr, nullptr, P(8), P(8)};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(array[i], expected[i]) << i;

    array.InsertAt(1, P(4), 3);
    const void* afterInsert[] = {P(1), P(4), P(4), P(4), P(2), nullptr, nullptr, nullptr, P(8), P(8)};
    ASSERT_EQ(array.GetSize(), 10);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(array[i], afterInsert[i]) << i;

    int capacity = array.GetCapacity();
    // Takes out the three P(4) just inserted; without a count, the next call removes one element.
    array.RemoveAt(1, 3);
    array.RemoveAt(0);
    const void* afterRemove[] = {P(2), nullptr, nullptr, nullptr, P(8), P(8)};
    ASSERT_EQ(array.GetSize(), 6);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(array[i], afterRemove[i]) << i;
    EXPECT_EQ(array.GetCapacity(), capacity);
}

}  // namespace
