/*
 * Keeps pointers in one heap block whose capacity may exceed the size in use. SetAtGrow and
 * InsertAt enlarge through SetSize, the one place that allocates, while RemoveAt just closes the
 * gap. Growth can move the block, so earlier results of GetData do not survive it.
 */
#include "core/types/pointer_array.h"

#include <cassert>
#include <cstring>

CPointerArray::~CPointerArray() { delete[] m_pData; }

void CPointerArray::SetSize(int newSize, int growBy) {
    assert(newSize >= 0);
    if (growBy != -1) m_nGrowBy = growBy;
    if (newSize <= 0) {
        delete[] m_pData;
        m_pData = nullptr;
        m_nSize = 0;
        m_nCapacity = 0;
        return;
    }
    if (m_pData == nullptr) {
        m_pData = new void*[newSize]();
        m_nSize = newSize;
        m_nCapacity = newSize;
        return;
    }
    if (newSize <= m_nCapacity) {
        // Slots behind the size may still hold pointers from before a removal or a smaller size,
        // so they are cleared on reuse.
        if (newSize > m_nSize) std::memset(m_pData + m_nSize, 0, static_cast<size_t>(newSize - m_nSize) * sizeof(void*));
        m_nSize = newSize;
        return;
    }
    int step = m_nGrowBy;
    // The automatic step is an eighth of the size, held within 4 to 1024: size 16 gives 4, size
    // 100 gives 12, size 10000 gives 1024.
    if (step == 0) {
        step = m_nSize / 8;
        if (step < 4) step = 4;
        if (step > 1024) step = 1024;
    }
    // The spare room saves a reallocation per element: from capacity 100 with step 12, asking for
    // 101 allocates 112.
    int newCapacity = m_nCapacity + step > newSize ? m_nCapacity + step : newSize;
    void** data = new void*[newCapacity];
    std::memcpy(data, m_pData, static_cast<size_t>(m_nSize) * sizeof(void*));
    std::memset(data + m_nSize, 0, static_cast<size_t>(newSize - m_nSize) * sizeof(void*));
    delete[] m_pData;
    m_pData = data;
    m_nSize = newSize;
    m_nCapacity = newCapacity;
}

void CPointerArray::SetAtGrow(int index, void* element) {
    assert(index >= 0);
    if (index >= m_nSize) SetSize(index + 1);
    m_pData[index] = element;
}

void CPointerArray::InsertAt(int index, void* element, int count) {
    assert(index >= 0 && count > 0);
    if (index < m_nSize) {
        int oldSize = m_nSize;
        SetSize(m_nSize + count);
        // The old size is needed because SetSize has already changed m_nSize; the ranges may
        // overlap, hence memmove.
        std::memmove(m_pData + index + count, m_pData + index, static_cast<size_t>(oldSize - index) * sizeof(void*));
        std::memset(m_pData + index, 0, static_cast<size_t>(count) * sizeof(void*));
    } else {
        // With size 2, inserting one element at index 5 gives size 6 and nulls in slots 2 to 4.
        SetSize(index + count);
    }
    for (int i = 0; i < count; ++i) m_pData[index + i] = element;
}

void CPointerArray::RemoveAt(int index, int count) {
    assert(index >= 0 && count >= 0 && index + count <= m_nSize);
    int behind = m_nSize - index - count;
    if (behind > 0) std::memmove(m_pData + index, m_pData + index + count, static_cast<size_t>(behind) * sizeof(void*));
    m_nSize -= count;
}
