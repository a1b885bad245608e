#pragma once

struct CBlockChain;

// Doubly linked list of pointers with nodes allocated in chunks. It never owns what its elements
// point to; an owner empties it with FreeAllElements, DeleteAllObjects or DeleteAllStrings. A list
// that empties gives all its chunks back at once.
class CPointerList {
    struct CNode {
        CNode* m_pNext;
        CNode* m_pPrev;
        void* m_pData;
    };

public:
    // A node; null means none.
    using Position = CNode*;

    // blockSize: nodes per chunk.
    explicit CPointerList(int blockSize = 10);
    virtual ~CPointerList();
    CPointerList(const CPointerList&) = delete;
    CPointerList& operator=(const CPointerList&) = delete;

    int GetCount() const { return m_nCount; }
    bool IsEmpty() const { return m_nCount == 0; }

    // The list must not be empty.
    void*& GetHead() { return m_pHead->m_pData; }
    void* GetHead() const { return m_pHead->m_pData; }
    void*& GetTail() { return m_pTail->m_pData; }
    void* GetTail() const { return m_pTail->m_pData; }

    Position GetHeadPosition() const { return m_pHead; }
    Position GetTailPosition() const { return m_pTail; }
    // The element at the position; the position moves to the next (previous) node.
    void*& GetNext(Position& position) { return Step(position, position->m_pNext); }
    void* GetNext(Position& position) const { return Step(position, position->m_pNext); }
    void*& GetPrev(Position& position) { return Step(position, position->m_pPrev); }
    void* GetPrev(Position& position) const { return Step(position, position->m_pPrev); }
    void*& GetAt(Position position) { return position->m_pData; }
    void* GetAt(Position position) const { return position->m_pData; }

    Position AddHead(void* element);
    Position AddTail(void* element);
    // The other list's elements in front of (behind) this list's, in their order.
    void AddHeadList(const CPointerList& other);
    void AddTailList(const CPointerList& other);
    // A null position means the head (before) or the tail (after).
    Position InsertBefore(Position position, void* element);
    Position InsertAfter(Position position, void* element);

    void RemoveAt(Position position);
    // The list must not be empty.
    void* RemoveHead();
    void* RemoveTail();

    // The first node after startAfter (from the head when null) holding the element; null when none.
    Position Find(const void* element, Position startAfter = nullptr) const;
    // Null when the index is negative or not below the count.
    Position FindIndex(int index) const;

    // Drops every node and frees every chunk; the elements are not touched.
    void RemoveAll();
    // Frees each element with std::free (plain memory from std::malloc), then RemoveAll.
    void FreeAllElements();
    // Each non-null element is a CObjectBase: destroys it, then RemoveAll.
    void DeleteAllObjects();
    // Each non-null element is a CTextString made with new: deletes it, then RemoveAll.
    void DeleteAllStrings();

    // For tests: whether any chunk is held.
    bool HoldsChunks() const { return m_pBlocks != nullptr; }

private:
    static void*& Step(Position& position, CNode* to) {
        CNode* node = position;
        position = to;
        return node->m_pData;
    }
    CNode* NewNode(CNode* previous, CNode* next);
    void FreeNode(CNode* node);

    CNode* m_pHead = nullptr;
    CNode* m_pTail = nullptr;
    int m_nCount = 0;
    CNode* m_pFreeList = nullptr;  // linked through m_pNext
    CBlockChain* m_pBlocks = nullptr;
    int m_nBlockSize;
};
