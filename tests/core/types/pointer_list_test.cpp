/*
 * Checks a doubly linked list of untyped pointers whose nodes are carved out of chunks. Positions
 * returned by the add calls are used later to insert, remove and search, and the walks in both
 * directions confirm that the forward and backward links agree. Removing a node leaves its element
 * alone; destroying elements takes one of the explicit operations, chosen to match how the
 * elements were made.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/types/object_base.h"
#include "core/types/pointer_list.h"
#include "core/types/text_string.h"
#include "core/types/type_test_helpers.h"

namespace {

std::vector<intptr_t> Forward(const CPointerList& list) {
    std::vector<intptr_t> out;
    // GetNext returns the element at pos and moves pos on, so the loop has no step of its own; pos
    // turns null behind the tail.
    for (CPointerList::Position pos = list.GetHeadPosition(); pos != nullptr;) {
        out.push_back(reinterpret_cast<intptr_t>(list.GetNext(pos)));
    }
    return out;
}

std::vector<intptr_t> Backward(const CPointerList& list) {
    std::vector<intptr_t> out;
    for (CPointerList::Position pos = list.GetTailPosition(); pos != nullptr;) {
        out.push_back(reinterpret_cast<intptr_t>(list.GetPrev(pos)));
    }
    return out;
}

using V = std::vector<intptr_t>;

TEST(PointerList, AddsInsertsAndWalksBothWays) {
    CPointerList list;
    list.AddTail(P(2));
    CPointerList::Position three = list.AddTail(P(3));
    list.AddHead(P(1));
    list.InsertBefore(three, P(25));
    list.InsertAfter(three, P(35));
    list.InsertBefore(nullptr, P(0));  // null: the head
    list.InsertAfter(nullptr, P(9));   // null: the tail
    EXPECT_EQ(Forward(list), (V{0, 1, 2, 25, 3, 35, 9}));
    EXPECT_EQ(Backward(list), (V{9, 35, 3, 25, 2, 1, 0}));
    EXPECT_EQ(list.GetCount(), 7);
    EXPECT_EQ(list.GetHead(), P(0));
    EXPECT_EQ(list.GetTail(), P(9));
    // GetAt gives a reference into the node, so the element can be replaced without touching the
    // links.
    list.GetAt(three) = P(33);
    EXPECT_EQ(list.GetAt(three), P(33));

    EXPECT_EQ(list.RemoveHead(), P(0));
    EXPECT_EQ(list.RemoveTail(), P(9));
    // The node between 25 and 35 goes, so both neighbours need new links; the two walks below
    // would each show one that was missed.
    list.RemoveAt(three);
    EXPECT_EQ(Forward(list), (V{1, 2, 25, 35}));
    EXPECT_EQ(Backward(list), (V{35, 25, 2, 1}));
}

TEST(PointerList, AddingAListKeepsItsOrder) {
    CPointerList list;
    list.AddTail(P('D'));
    CPointerList other;
    for (char c : {'A', 'B', 'C'}) other.AddTail(P(c));
    // The elements go in front as a block. Adding them at the head one by one from the front would
    // give C, B, A.
    list.AddHeadList(other);
    EXPECT_EQ(Forward(list), (V{'A', 'B', 'C', 'D'}));
    list.AddTailList(other);
    EXPECT_EQ(Forward(list), (V{'A', 'B', 'C', 'D', 'A', 'B', 'C'}));
    EXPECT_EQ(other.GetCount(), 3);

    // A list added to itself is added once.
    CPointerList self;
    self.AddTail(P(1));
    self.AddTail(P(2));
    // The list grows while it is being read, so the end has to be fixed beforehand; a walk to the
    // live tail would never finish.
    self.AddTailList(self);
    EXPECT_EQ(Forward(self), (V{1, 2, 1, 2}));
    self.AddHeadList(self);
    EXPECT_EQ(Forward(self), (V{1, 2, 1, 2, 1, 2, 1, 2}));
}

TEST(PointerList, FindAndFindIndex) {
    CPointerList list;
    CPointerList::Position first = list.AddTail(P(7));
    list.AddTail(P(8));
    CPointerList::Position second = list.AddTail(P(7));
    EXPECT_EQ(list.Find(P(7)), first);
    // The search begins behind the given position, so passing the last hit finds the next one and
    // does not return the same node again.
    EXPECT_EQ(list.Find(P(7), first), second);
    EXPECT_EQ(list.Find(P(7), second), nullptr);
    EXPECT_EQ(list.Find(P(5)), nullptr);

    EXPECT_EQ(list.FindIndex(0), first);
    EXPECT_EQ(list.FindIndex(2), second);
    EXPECT_EQ(list.FindIndex(3), nullptr);  // index == count
    EXPECT_EQ(list.FindIndex(-1), nullptr);
}

TEST(PointerList, NodesComeFromChunksThatGoBackWhenTheListEmpties) {
    CPointerList list(4);
    EXPECT_FALSE(list.HoldsChunks());
    CPointerList::Position a = list.AddTail(P(1));
    CPointerList::Position b = list.AddTail(P(2));
    EXPECT_TRUE(list.HoldsChunks());
    // Two nodes taken in a row are neighbours in the chunk, and each is three pointers wide: 24
    // bytes where a pointer has 8.
    EXPECT_EQ(reinterpret_cast<char*>(b) - reinterpret_cast<char*>(a), 3 * static_cast<int>(sizeof(void*)));
    // A freed node is reused before any new one.
    list.RemoveAt(a);
    EXPECT_EQ(list.AddHead(P(3)), a);

    // Position a is valid again here because AddHead has just reused that node for P(3).
    list.RemoveAt(a);
    list.RemoveAt(b);  // the last node: every chunk goes
    EXPECT_FALSE(list.HoldsChunks());
    EXPECT_TRUE(list.IsEmpty());
    list.AddTail(P(4));
    EXPECT_TRUE(list.HoldsChunks());
    EXPECT_EQ(Forward(list), (V{4}));

    // Several chunks, all freed when the list empties.
    for (int i = 0; i < 10; ++i) list.AddTail(P(i));
    while (!list.IsEmpty()) list.RemoveHead();
    EXPECT_FALSE(list.HoldsChunks());
}

// Counts destructor runs of CCounted. It is shared by the whole program, so a test sets it to 0
// before it counts.
int g_destroyed = 0;
struct CCounted : CObjectBase {
    ~CCounted() override { ++g_destroyed; }
};

TEST(PointerList, ExplicitDeleteOperationsDestroyTheElements) {
    g_destroyed = 0;
    CPointerList objects;
    // The list drops the type, so the pointer is stored as the base class that DeleteAllObjects
    // works on; the virtual destructor then reaches CCounted.
    objects.AddTail(static_cast<CObjectBase*>(new CCounted));
    // A null element is passed over: three elements, but two destructions.
    objects.AddTail(nullptr);
    objects.AddTail(static_cast<CObjectBase*>(new CCounted));
    objects.DeleteAllObjects();
    EXPECT_EQ(g_destroyed, 2);
    EXPECT_TRUE(objects.IsEmpty());
    EXPECT_FALSE(objects.HoldsChunks());

    CPointerList strings;
    strings.AddTail(new CTextString("one"));
    strings.AddTail(nullptr);
    strings.AddTail(new CTextString('x', 2000));
    strings.DeleteAllStrings();
    EXPECT_TRUE(strings.IsEmpty());

    CPointerList blocks;
    // Blocks from malloc must go back through free, so they have an operation of their own apart
    // from the two that delete.
    blocks.AddTail(std::malloc(16));
    blocks.AddTail(std::malloc(100));
    blocks.FreeAllElements();
    EXPECT_TRUE(blocks.IsEmpty());

    // RemoveAll leaves the elements alone.
    CCounted kept;
    CPointerList plain;
    plain.AddTail(static_cast<CObjectBase*>(&kept));
    plain.RemoveAll();
    // The local object is still alive here, so the count stays at 2; its own destructor runs at
    // the end of the test.
    EXPECT_EQ(g_destroyed, 2);
}

}  // namespace
