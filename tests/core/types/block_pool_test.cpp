#include <gtest/gtest.h>

#include <cstdint>

#include "core/types/block_pool.h"

namespace {

TEST(BlockChain, ChunksArePushedInFrontAndFreedTogether) {
    CBlockChain* head = nullptr;
    CBlockChain* first = CBlockChain::Create(head, 4, 16);
    CBlockChain* second = CBlockChain::Create(head, 4, 16);
    EXPECT_EQ(head, second);
    EXPECT_EQ(second->m_pNext, first);
    EXPECT_EQ(first->m_pNext, nullptr);
    // Every byte of the room is usable.
    auto* bytes = static_cast<unsigned char*>(second->Data());
    for (int i = 0; i < 64; ++i) bytes[i] = static_cast<unsigned char>(i);
    CBlockChain::FreeAll(head);
    EXPECT_EQ(head, nullptr);
}

TEST(FixedBlockPool, HandsOutAscendingAddressesAndReusesReleasedBlocksFirst) {
    CFixedBlockPool pool(20, 3);
    auto* a = static_cast<char*>(pool.Allocate());
    auto* b = static_cast<char*>(pool.Allocate());
    auto* c = static_cast<char*>(pool.Allocate());
    EXPECT_EQ(b, a + 20);
    EXPECT_EQ(c, b + 20);
    // Blocks of 20 bytes are not pointer-aligned; the free-list link copes with that.
    pool.Release(b);
    pool.Release(a);
    EXPECT_EQ(pool.Allocate(), a);
    EXPECT_EQ(pool.Allocate(), b);
    // The chunk is used up: the next block comes from a new one.
    auto* d = static_cast<char*>(pool.Allocate());
    auto* e = static_cast<char*>(pool.Allocate());
    EXPECT_TRUE(d < a || d > c + 19);
    EXPECT_EQ(e, d + 20);
    for (char* p : {a, b, c, d, e}) pool.Release(p);
}

}  // namespace
