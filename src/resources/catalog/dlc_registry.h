#pragma once

#include <algorithm>
#include <vector>

#include "core/types/text_string.h"

// One downloadable-content pack as the game's scripts declare it. Only the name and the display
// string reference are read by the engine; the other fields belong to the scripts.
struct CDlcRecord {
    CTextString m_sName;  // key in the settings section "DLC", and the title of the pack's archive
    CTextString m_sText;
    int m_nDisplayName = 0;  // string reference
    int m_nValue = 0;
    CTextString m_sText2;
    int m_nValue2 = 0;
    CTextString m_sText3;
};

struct CDlcContentEntry {
    CTextString m_sName;
    int m_nRecord = -1;  // 1-based record number, -1 for none
};

// Growth of the registry's arrays: the first allocation is exactly what is asked for; later ones
// take max(asked, capacity + step), the step being the fixed one when set, else count / 8 kept in
// 4..1024. Resizing to 0 frees the storage.
template <typename T>
class CDlcArray {
public:
    void SetGrowBy(int step) { m_nGrowBy = step; }
    void SetSize(int newSize) {
        if (newSize <= 0) {
            std::vector<T>().swap(m_items);
            return;
        }
        const size_t wanted = size_t(newSize);
        if (wanted > m_items.capacity()) {
            size_t capacity = wanted;
            if (m_items.capacity() != 0) {
                size_t step = m_nGrowBy > 0 ? size_t(m_nGrowBy) : m_items.size() / 8;
                if (m_nGrowBy <= 0) step = step < 4 ? 4 : (step > 1024 ? 1024 : step);
                capacity = std::max(wanted, m_items.capacity() + step);
            }
            m_items.reserve(capacity);
        }
        m_items.resize(wanted);
    }
    int GetCount() const { return int(m_items.size()); }
    int GetCapacity() const { return int(m_items.capacity()); }
    T& operator[](int i) { return m_items[size_t(i)]; }
    const T& operator[](int i) const { return m_items[size_t(i)]; }
    std::vector<T>& Items() { return m_items; }
    const std::vector<T>& Items() const { return m_items; }

private:
    std::vector<T> m_items;
    int m_nGrowBy = 0;
};

// The packs the scripts declared and the content names that belong to them.
class CDlcRegistry {
public:
    void AddDlc(const char* name, const char* text, int displayName, int value, const char* text2,
                const char* text3);
    void AddContent(const char* contentName, int record);
    void SetRecordAt(int index, const CDlcRecord& record);

    int GetCount() const { return m_records.GetCount(); }
    int GetCapacity() const { return m_records.GetCapacity(); }
    // number 1..GetCount(); null outside.
    const CDlcRecord* GetRecord(int number) const;
    const CDlcRecord* FindByName(const char* name) const;
    const CDlcContentEntry* FindContent(const char* contentName) const;

    // Byte order, unsigned; equal only when both end together.
    static int CompareContentNames(const char* a, const char* b);

    void Clear();

private:
    CDlcArray<CDlcRecord> m_records;
    CDlcArray<CDlcContentEntry> m_content;
};

// The one process-wide registry.
CDlcRegistry& DlcRegistry();

bool HasDlc(const char* name);
// "DLC"/<pack> (default 1) reads 1.
bool IsOptionDlcEnabled(const char* packName);
// Registered, owned by a pack with a name, and that pack enabled.
bool IsDlcEnabled(const char* contentName);
