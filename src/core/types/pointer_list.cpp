/*
 * Links nodes in both directions and takes them from chunks through a free list. The adding and
 * inserting methods get a node from NewNode and then hook it to its neighbours; single removals go
 * through RemoveAt to FreeNode, which recycles the node. When the last node goes, RemoveAll
 * returns the chunks, so positions become invalid then as well as on their own removal. The three
 * emptying methods destroy the elements first and then drop the nodes.
 */
#include "core/types/pointer_list.h"

#include <cassert>
#include <cstdlib>

#include "core/types/block_pool.h"
#include "core/types/object_base.h"
#include "core/types/text_string.h"

// At least one node per chunk, or NewNode would find the free list still empty after allocating.
CPointerList::CPointerList(int blockSize) : m_nBlockSize(blockSize > 0 ? blockSize : 1) {}

CPointerList::~CPointerList() { RemoveAll(); }

// Sets only the new node's own links. The caller must still point the neighbours, or the head and
// tail, at it.
CPointerList::CNode* CPointerList::NewNode(CNode* previous, CNode* next) {
    if (m_pFreeList == nullptr) {
        CBlockChain* chunk = CBlockChain::Create(m_pBlocks, static_cast<size_t>(m_nBlockSize), sizeof(CNode));
        CNode* nodes = static_cast<CNode*>(chunk->Data());
        // From the last to the first, so the chunk's first node is used first.
        for (int i = m_nBlockSize; i-- > 0;) {
            nodes[i].m_pNext = m_pFreeList;
            m_pFreeList = &nodes[i];
        }
    }
    CNode* node = m_pFreeList;
    m_pFreeList = node->m_pNext;
    node->m_pPrev = previous;
    node->m_pNext = next;
    node->m_pData = nullptr;
    ++m_nCount;
    return node;
}

// The node goes to the front of the free list and is the next one reused. Releasing the last node
// frees its chunk too, so the node must not be touched after this call.
void CPointerList::FreeNode(CNode* node) {
    node->m_pNext = m_pFreeList;
    m_pFreeList = node;
    if (--m_nCount == 0) RemoveAll();
}

CPointerList::Position CPointerList::AddHead(void* element) {
    CNode* node = NewNode(nullptr, m_pHead);
    node->m_pData = element;
    if (m_pHead != nullptr) {
        m_pHead->m_pPrev = node;
    } else {
        m_pTail = node;
    }
    m_pHead = node;
    return node;
}

CPointerList::Position CPointerList::AddTail(void* element) {
    CNode* node = NewNode(m_pTail, nullptr);
    node->m_pData = element;
    if (m_pTail != nullptr) {
        m_pTail->m_pNext = node;
    } else {
        m_pHead = node;
    }
    m_pTail = node;
    return node;
}

// Counted rather than walked to the end, so that adding a list to itself stops.
void CPointerList::AddHeadList(const CPointerList& other) {
    // Goes from the tail backwards, because each AddHead lands in front of the one before: for C,
    // D it adds D, then C, and the order stays C, D.
    CNode* node = other.m_pTail;
    for (int n = other.m_nCount; n > 0; --n) {
        AddHead(node->m_pData);
        node = node->m_pPrev;
    }
}

void CPointerList::AddTailList(const CPointerList& other) {
    CNode* node = other.m_pHead;
    for (int n = other.m_nCount; n > 0; --n) {
        AddTail(node->m_pData);
        node = node->m_pNext;
    }
}

CPointerList::Position CPointerList::InsertBefore(Position position, void* element) {
    if (position == nullptr) return AddHead(element);
    // The new node takes its links from the position before the position's own link is changed;
    // the reverse order would lose the previous node.
    CNode* node = NewNode(position->m_pPrev, position);
    node->m_pData = element;
    if (position->m_pPrev != nullptr) {
        position->m_pPrev->m_pNext = node;
    } else {
        m_pHead = node;
    }
    position->m_pPrev = node;
    return node;
}

CPointerList::Position CPointerList::InsertAfter(Position position, void* element) {
    if (position == nullptr) return AddTail(element);
    CNode* node = NewNode(position, position->m_pNext);
    node->m_pData = element;
    if (position->m_pNext != nullptr) {
        position->m_pNext->m_pPrev = node;
    } else {
        m_pTail = node;
    }
    position->m_pNext = node;
    return node;
}

void CPointerList::RemoveAt(Position position) {
    assert(position != nullptr);
    // An end node has no neighbour on that side, so the head or tail moves instead. For a sole
    // node both move and become null.
    if (position == m_pHead) {
        m_pHead = position->m_pNext;
    } else {
        position->m_pPrev->m_pNext = position->m_pNext;
    }
    if (position == m_pTail) {
        m_pTail = position->m_pPrev;
    } else {
        position->m_pNext->m_pPrev = position->m_pPrev;
    }
    FreeNode(position);
}

void* CPointerList::RemoveHead() {
    assert(m_pHead != nullptr);
    // Read before the removal, which may free the chunk that holds the node.
    void* element = m_pHead->m_pData;
    RemoveAt(m_pHead);
    return element;
}

void* CPointerList::RemoveTail() {
    assert(m_pTail != nullptr);
    void* element = m_pTail->m_pData;
    RemoveAt(m_pTail);
    return element;
}

CPointerList::Position CPointerList::Find(const void* element, Position startAfter) const {
    // Passing the last result as startAfter finds duplicates one after another. Elements are
    // compared by address, not by content.
    for (CNode* node = startAfter == nullptr ? m_pHead : startAfter->m_pNext; node != nullptr; node = node->m_pNext) {
        if (node->m_pData == element) return node;
    }
    return nullptr;
}

CPointerList::Position CPointerList::FindIndex(int index) const {
    // With 3 nodes, indexes 0 to 2 are valid; the walk takes index steps from the head.
    if (index < 0 || index >= m_nCount) return nullptr;
    CNode* node = m_pHead;
    while (index-- > 0) node = node->m_pNext;
    return node;
}

void CPointerList::RemoveAll() {
    m_pHead = nullptr;
    m_pTail = nullptr;
    m_nCount = 0;
    // The free nodes lie inside the chunks, so this list must be dropped along with them.
    m_pFreeList = nullptr;
    CBlockChain::FreeAll(m_pBlocks);
}

void CPointerList::FreeAllElements() {
    // Only the element is freed here; the node stays intact until RemoveAll, so its link can still
    // be followed. A null element is harmless to std::free.
    for (CNode* node = m_pHead; node != nullptr; node = node->m_pNext) std::free(node->m_pData);
    RemoveAll();
}

void CPointerList::DeleteAllObjects() {
    // Deletion goes through the virtual destructor, so the stored address must be that of the
    // CObjectBase part.
    for (CNode* node = m_pHead; node != nullptr; node = node->m_pNext) delete static_cast<CObjectBase*>(node->m_pData);
    RemoveAll();
}

void CPointerList::DeleteAllStrings() {
    for (CNode* node = m_pHead; node != nullptr; node = node->m_pNext) delete static_cast<CTextString*>(node->m_pData);
    RemoveAll();
}
