/*
 * Keeps strings in a doubly linked list whose nodes are carved from chunks and reused through a
 * free list. Adding takes a node from NewNode, which sets the node's own links, and the caller
 * then sets the links that lead to it. Removing unlinks first and then hands the node to FreeNode,
 * which gives up all chunks through RemoveAll once the count reaches zero. Positions are plain
 * node pointers, so one is valid only until its node is removed.
 */
#include "core/types/text_string_list.h"

#include <cassert>
#include <cstring>
#include <new>

#include "core/types/block_pool.h"

// A chunk without nodes would leave the free list empty and NewNode reading through a null
// pointer, so the size is at least 1.
CTextStringList::CTextStringList(int blockSize) : m_nBlockSize(blockSize > 0 ? blockSize : 1) {}

CTextStringList::~CTextStringList() { RemoveAll(); }

CTextStringList::CNode* CTextStringList::NewNode(CNode* previous, CNode* next) {
    // A free-list link is built in the memory of a destroyed CNode and has to fit there.
    static_assert(sizeof(CNode) >= sizeof(SFreeNode));
    if (m_pFreeList == nullptr) {
        CBlockChain* chunk = CBlockChain::Create(m_pBlocks, static_cast<size_t>(m_nBlockSize), sizeof(CNode));
        char* base = static_cast<char*>(chunk->Data());
        // From the last to the first, so the chunk's first node is used first.
        for (int i = m_nBlockSize; i-- > 0;) {
            m_pFreeList = new (base + static_cast<size_t>(i) * sizeof(CNode)) SFreeNode{m_pFreeList};
        }
    }
    void* raw = m_pFreeList;
    // The link is read before the CNode is built, which overwrites it.
    m_pFreeList = static_cast<SFreeNode*>(raw)->m_pNext;
    ++m_nCount;
    return new (raw) CNode{next, previous, CTextString()};
}

void CTextStringList::FreeNode(CNode* node) {
    node->~CNode();
    m_pFreeList = new (node) SFreeNode{m_pFreeList};
    // The caller has already unlinked the node, so after the last one RemoveAll finds a null head
    // and destroys nothing twice.
    if (--m_nCount == 0) RemoveAll();
}

void CTextStringList::LinkAtHead(CNode* node) {
    if (m_pHead != nullptr) {
        m_pHead->m_pPrev = node;
    } else {
        m_pTail = node;
    }
    m_pHead = node;
}

void CTextStringList::LinkAtTail(CNode* node) {
    if (m_pTail != nullptr) {
        m_pTail->m_pNext = node;
    } else {
        m_pHead = node;
    }
    m_pTail = node;
}

CTextStringList::Position CTextStringList::AddHead(const CTextString& string) {
    CNode* node = NewNode(nullptr, m_pHead);
    node->m_string = string;
    LinkAtHead(node);
    return node;
}

CTextStringList::Position CTextStringList::AddHeadText(const char* text) {
    CNode* node = NewNode(nullptr, m_pHead);
    node->m_string = text;
    LinkAtHead(node);
    return node;
}

CTextStringList::Position CTextStringList::AddTail(const CTextString& string) {
    CNode* node = NewNode(m_pTail, nullptr);
    node->m_string = string;
    LinkAtTail(node);
    return node;
}

CTextStringList::Position CTextStringList::AddTailText(const char* text) {
    CNode* node = NewNode(m_pTail, nullptr);
    node->m_string = text;
    LinkAtTail(node);
    return node;
}

// Counted rather than walked to the end, so that adding a list to itself stops.
void CTextStringList::AddTailList(const CTextStringList& other) {
    CNode* node = other.m_pHead;
    for (int n = other.m_nCount; n > 0; --n) {
        AddTail(node->m_string);
        node = node->m_pNext;
    }
}

CTextStringList::Position CTextStringList::InsertBefore(Position position, const CTextString& string) {
    if (position == nullptr) return AddHead(string);
    CNode* node = NewNode(position->m_pPrev, position);
    node->m_string = string;
    // The old neighbour is reached through position's back link, so that link is changed last.
    if (position->m_pPrev != nullptr) {
        position->m_pPrev->m_pNext = node;
    } else {
        m_pHead = node;
    }
    position->m_pPrev = node;
    return node;
}

void CTextStringList::RemoveAt(Position position) {
    assert(position != nullptr);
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

void CTextStringList::RemoveAll() {
    for (CNode* node = m_pHead; node != nullptr;) {
        CNode* next = node->m_pNext;
        node->~CNode();
        node = next;
    }
    m_pHead = nullptr;
    m_pTail = nullptr;
    m_nCount = 0;
    // The free nodes lie in the chunks released next, so none may stay reachable.
    m_pFreeList = nullptr;
    CBlockChain::FreeAll(m_pBlocks);
}

CTextStringList::Position CTextStringList::Find(const char* text, Position startAfter) const {
    if (text == nullptr) text = "";
    // Passing the previous result as startAfter continues behind it, so equal strings can be
    // visited one by one.
    for (CNode* node = startAfter == nullptr ? m_pHead : startAfter->m_pNext; node != nullptr; node = node->m_pNext) {
        if (std::strcmp(node->m_string.c_str(), text) == 0) return node;
    }
    return nullptr;
}

CTextStringList::Position CTextStringList::FindIndex(int index) const {
    if (index < 0 || index >= m_nCount) return nullptr;
    CNode* node = m_pHead;
    while (index-- > 0) node = node->m_pNext;
    return node;
}
