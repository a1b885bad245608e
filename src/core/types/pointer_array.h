#pragma once

#include <cassert>

// Growable array of pointers. It never owns what its elements point to.
class CPointerArray {
public:
    CPointerArray() = default;
    virtual ~CPointerArray();
    CPointerArray(const CPointerArray&) = delete;
    CPointerArray& operator=(const CPointerArray&) = delete;

    int GetSize() const { return m_nSize; }
    void** GetData() { return m_pData; }
    void* const* GetData() const { return m_pData; }

    // Indexes must lie inside the size.
    void* GetAt(int index) const { return m_pData[Checked(index)]; }
    void SetAt(int index, void* element) { m_pData[Checked(index)] = element; }
    void*& operator[](int index) { return m_pData[Checked(index)]; }
    void* operator[](int index) const { return m_pData[Checked(index)]; }

    // growBy other than -1 replaces the stored step (0: automatic). New elements are null.
    void SetSize(int newSize, int growBy = -1);
    // Grows to index + 1 when the index is not below the size, then stores.
    void SetAtGrow(int index, void* element);
    // count copies of the element at the index; an index past the size fills the gap with nulls.
    void InsertAt(int index, void* element, int count = 1);
    // Never shrinks the allocation.
    void RemoveAt(int index, int count = 1);

    // For tests: elements allocated.
    int GetCapacity() const { return m_nCapacity; }

private:
    int Checked(int index) const {
        assert(index >= 0 && index < m_nSize);
        return index;
    }

    void** m_pData = nullptr;
    int m_nSize = 0;
    int m_nCapacity = 0;
    int m_nGrowBy = 0;
};
