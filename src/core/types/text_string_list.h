#pragma once

#include "core/types/text_string.h"

struct CBlockChain;

// Doubly linked list of CTextString with nodes allocated in chunks; a list that empties gives all
// its chunks back at once.
class CTextStringList {
    struct CNode {
        CNode* m_pNext;
        CNode* m_pPrev;
        CTextString m_string;
    };

public:
    // A node; null means none.
    using Position = CNode*;

    // blockSize: nodes per chunk.
    explicit CTextStringList(int blockSize = 10);
    virtual ~CTextStringList();
    CTextStringList(const CTextStringList&) = delete;
    CTextStringList& operator=(const CTextStringList&) = delete;

    int GetCount() const { return m_nCount; }
    bool IsEmpty() const { return m_nCount == 0; }

    // The list must not be empty.
    CTextString& GetHead() { return m_pHead->m_string; }
    const CTextString& GetHead() const { return m_pHead->m_string; }
    CTextString& GetTail() { return m_pTail->m_string; }
    const CTextString& GetTail() const { return m_pTail->m_string; }

    Position GetHeadPosition() const { return m_pHead; }
    Position GetTailPosition() const { return m_pTail; }
    // The string at the position; the position moves to the next (previous) node.
    CTextString& GetNext(Position& position) { return Step(position, position->m_pNext); }
    const CTextString& GetNext(Position& position) const { return Step(position, position->m_pNext); }
    CTextString& GetPrev(Position& position) { return Step(position, position->m_pPrev); }
    const CTextString& GetPrev(Position& position) const { return Step(position, position->m_pPrev); }
    CTextString& GetAt(Position position) { return position->m_string; }
    const CTextString& GetAt(Position position) const { return position->m_string; }

    // The node's string shares (AddHead, AddTail) or copies (the Text forms) the argument.
    Position AddHead(const CTextString& string);
    Position AddHeadText(const char* text);
    Position AddTail(const CTextString& string);
    Position AddTailText(const char* text);
    // A copy of every string of the other list, in order, behind this list's.
    void AddTailList(const CTextStringList& other);
    // A null position means the head.
    Position InsertBefore(Position position, const CTextString& string);

    void RemoveAt(Position position);
    void RemoveAll();

    // The first node after startAfter (from the head when null) whose string equals the text
    // exactly; null when none.
    Position Find(const char* text, Position startAfter = nullptr) const;
    // Null when the index is negative or not below the count.
    Position FindIndex(int index) const;

    // For tests: whether any chunk is held.
    bool HoldsChunks() const { return m_pBlocks != nullptr; }

private:
    static CTextString& Step(Position& position, CNode* to) {
        CNode* node = position;
        position = to;
        return node->m_string;
    }
    CNode* NewNode(CNode* previous, CNode* next);
    void FreeNode(CNode* node);
    void LinkAtHead(CNode* node);
    void LinkAtTail(CNode* node);

    CNode* m_pHead = nullptr;
    CNode* m_pTail = nullptr;
    int m_nCount = 0;
    void* m_pFreeList = nullptr;  // free nodes are raw memory linked through their first word
    CBlockChain* m_pBlocks = nullptr;
    int m_nBlockSize;
};
