#include "core/types/block_pool.h"

#include <cassert>
#include <cstring>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
// Free pool blocks are poisoned so that a use after release is caught like one on the heap.
#define POOL_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define POOL_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define POOL_POISON(p, n) ((void)(p), (void)(n))
#define POOL_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

CBlockChain* CBlockChain::Create(CBlockChain*& pHead, size_t count, size_t elementSize) {
    auto* pChunk = static_cast<CBlockChain*>(::operator new(sizeof(CBlockChain) + count * elementSize));
    pChunk->m_pNext = pHead;
    pHead = pChunk;
    return pChunk;
}

void CBlockChain::FreeAll(CBlockChain*& pHead) {
    while (pHead != nullptr) {
        CBlockChain* pNext = pHead->m_pNext;
        ::operator delete(pHead);
        pHead = pNext;
    }
}

CFixedBlockPool::CFixedBlockPool(size_t blockSize, size_t blocksPerChunk)
    : m_nBlockSize(blockSize), m_nBlocksPerChunk(blocksPerChunk) {
    assert(blockSize >= sizeof(void*) && blocksPerChunk > 0);
}

CFixedBlockPool::~CFixedBlockPool() {
    // Blocks may still be poisoned; the chunks go back to the heap whole.
    for (CBlockChain* p = m_pBlocks; p != nullptr; p = p->m_pNext) {
        POOL_UNPOISON(p->Data(), m_nBlockSize * m_nBlocksPerChunk);
    }
    CBlockChain::FreeAll(m_pBlocks);
}

// Blocks need not be pointer-aligned (a 20-byte block size is common), so the link is copied bytewise.
void* CFixedBlockPool::Allocate() {
    if (m_pFreeList == nullptr) {
        CBlockChain* pChunk = CBlockChain::Create(m_pBlocks, m_nBlocksPerChunk, m_nBlockSize);
        char* pBase = static_cast<char*>(pChunk->Data());
        // Threaded from the last block to the first, so the first block is handed out first.
        for (size_t i = m_nBlocksPerChunk; i-- > 0;) {
            char* pBlock = pBase + i * m_nBlockSize;
            std::memcpy(pBlock, &m_pFreeList, sizeof(void*));
            m_pFreeList = pBlock;
            POOL_POISON(pBlock, m_nBlockSize);
        }
    }
    void* pBlock = m_pFreeList;
    POOL_UNPOISON(pBlock, m_nBlockSize);
    std::memcpy(&m_pFreeList, pBlock, sizeof(void*));
    return pBlock;
}

void CFixedBlockPool::Release(void* pBlock) {
    std::memcpy(pBlock, &m_pFreeList, sizeof(void*));
    m_pFreeList = pBlock;
    POOL_POISON(pBlock, m_nBlockSize);
}
