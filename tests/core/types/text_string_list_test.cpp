/*
 * Checks a linked list whose nodes hold strings. Adding a string shares its buffer with the node,
 * while adding a C text makes a new string in the node; removing a node gives its share back.
 * Walks, searches and insertions work through positions, and the nodes live in chunks that are
 * released when the list becomes empty.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/types/text_string_list.h"

namespace {

std::vector<std::string> Forward(const CTextStringList& list) {
    std::vector<std::string> out;
    for (CTextStringList::Position pos = list.GetHeadPosition(); pos != nullptr;) out.emplace_back(list.GetNext(pos).c_str());
    return out;
}

using Texts = std::vector<std::string>;

TEST(TextStringList, NodesShareOrCopyTheirStrings) {
    CTextStringList list;
    CTextString shared("shared");
    list.AddTail(shared);
    // One count belongs to the local string and one to the node, so no text was copied.
    EXPECT_EQ(shared.GetRefCount(), 2);
    list.AddHeadText("first");
    CTextStringList::Position last = list.AddTailText("last");
    list.AddHead(CTextString("zero"));
    list.InsertBefore(last, CTextString("before last"));
    // A null position puts the string before the head.
    list.InsertBefore(nullptr, CTextString("head"));
    EXPECT_EQ(Forward(list), (Texts{"head", "zero", "first", "shared", "before last", "last"}));
    std::vector<std::string> backward;
    for (CTextStringList::Position pos = list.GetTailPosition(); pos != nullptr;) backward.emplace_back(list.GetPrev(pos).c_str());
    EXPECT_EQ(backward, (Texts{"last", "before last", "shared", "first", "zero", "head"}));

    // Find takes the text and returns its position, which goes straight into RemoveAt; a text that
    // is absent would hand it null.
    list.RemoveAt(list.Find("shared"));
    EXPECT_EQ(shared.GetRefCount(), 1);
    EXPECT_EQ(list.GetCount(), 5);
    EXPECT_EQ(list.GetHead(), "head");
    EXPECT_EQ(list.GetTail(), "last");
}

TEST(TextStringList, FindIsExactAndStartsAfterThePosition) {
    CTextStringList list;
    CTextStringList::Position a = list.AddTailText("Name");
    list.AddTailText("name");
    CTextStringList::Position c = list.AddTailText("Name");
    EXPECT_EQ(list.Find("Name"), a);
    // The given position itself is left out of the search, so the second "Name" is found.
    EXPECT_EQ(list.Find("Name", a), c);
    EXPECT_EQ(list.Find("Name", c), nullptr);
    EXPECT_EQ(list.Find("NAME"), nullptr);
    EXPECT_EQ(list.FindIndex(1), list.Find("name"));
    EXPECT_EQ(list.FindIndex(3), nullptr);
    EXPECT_EQ(list.FindIndex(-1), nullptr);
}

TEST(TextStringList, AddTailListCopiesAndEmptyingFreesTheChunks) {
    CTextStringList list(2);
    list.AddTailText("a");
    CTextStringList other;
    other.AddTailText("b");
    other.AddTailText("c");
    list.AddTailList(other);
    // Appending the list to itself must stop at the three nodes it had at the start, not at the
    // moving tail.
    list.AddTailList(list);
    EXPECT_EQ(Forward(list), (Texts{"a", "b", "c", "a", "b", "c"}));
    EXPECT_EQ(Forward(other), (Texts{"b", "c"}));

    while (list.GetCount() > 1) list.RemoveAt(list.GetHeadPosition());
    // One remaining node is enough to keep the chunks; they go with the last node, not one by one
    // as nodes are freed.
    EXPECT_TRUE(list.HoldsChunks());
    list.RemoveAt(list.GetHeadPosition());
    EXPECT_FALSE(list.HoldsChunks());
    // An emptied list needs no reset: the next add fetches a chunk again.
    list.AddTailText("again");
    EXPECT_EQ(Forward(list), (Texts{"again"}));
    list.RemoveAll();
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_FALSE(list.HoldsChunks());
}

}  // namespace
