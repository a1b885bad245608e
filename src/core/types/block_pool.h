#pragma once

#include <cstddef>

// One chunk of a chain of raw chunks: a link to the chunk created before it, then room for the
// elements. Elements are never freed one by one; the whole chain goes at once.
struct CBlockChain {
    CBlockChain* m_pNext;

    void* Data() { return this + 1; }

    // Allocates a chunk for count elements of elementSize bytes, pushes it on the chain and returns it.
    static CBlockChain* Create(CBlockChain*& pHead, size_t count, size_t elementSize);
    // Frees every chunk of the chain and leaves the head null.
    static void FreeAll(CBlockChain*& pHead);
};

// A free element of a chain's chunk: raw memory whose first word links to the next free element.
struct SFreeNode {
    void* m_pNext;
};

// A free-list allocator of equal blocks. Blocks of a new chunk are handed out in ascending address
// order; released blocks are reused first; chunks stay until the pool itself is destroyed.
class CFixedBlockPool {
public:
    // blockSize must hold at least one pointer (the free-list link lives in a free block's first word).
    CFixedBlockPool(size_t blockSize, size_t blocksPerChunk);
    ~CFixedBlockPool();
    CFixedBlockPool(const CFixedBlockPool&) = delete;
    CFixedBlockPool& operator=(const CFixedBlockPool&) = delete;

    void* Allocate();
    void Release(void* pBlock);

    size_t GetBlockSize() const { return m_nBlockSize; }

private:
    size_t m_nBlockSize;
    size_t m_nBlocksPerChunk;
    CBlockChain* m_pBlocks = nullptr;
    void* m_pFreeList = nullptr;
};
