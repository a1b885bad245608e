/*
 * Keeps the declared packs and content names and answers whether a piece of content is enabled.
 * Records are numbered from 1 by their place, and a content entry refers to its pack by that
 * number. Content entries stay sorted by byte order so that a binary search can find them, while
 * the enabled state is asked of the options at each call and not stored here.
 */
#include "resources/catalog/dlc_registry.h"

#include <algorithm>
#include <strings.h>

#include "core/settings/options_store.h"

void CDlcRegistry::AddDlc(const char* name, const char* text, int displayName, int value, const char* text2,
                          const char* text3) {
    CDlcRecord record;
    record.m_sName = name ? name : "";
    record.m_sText = text ? text : "";
    record.m_nDisplayName = displayName;
    record.m_nValue = value;
    record.m_sText2 = text2 ? text2 : "";
    record.m_nValue2 = 0;
    record.m_sText3 = text3 ? text3 : "";
    SetRecordAt(GetCount(), record);
}

void CDlcRegistry::SetRecordAt(int index, const CDlcRecord& record) {
    if (index < 0) return;
    // A gap is filled with default records: writing index 5 when there are two records leaves 2 to
    // 4 with empty names, which IsDlcEnabled refuses.
    if (index >= m_records.GetCount()) m_records.SetSize(index + 1);
    m_records[index] = record;
}

void CDlcRegistry::AddContent(const char* contentName, int record) {
    const int n = m_content.GetCount();
    m_content.SetSize(n + 1);
    m_content[n].m_sName = contentName ? contentName : "";
    m_content[n].m_nRecord = record;
    std::vector<CDlcContentEntry>& items = m_content.Items();
    // Stable, so among equal names the first one added stays in front and is the one FindContent
    // returns.
    std::stable_sort(items.begin(), items.end(), [](const CDlcContentEntry& a, const CDlcContentEntry& b) {
        return CompareContentNames(a.m_sName.c_str(), b.m_sName.c_str()) < 0;
    });
}

const CDlcRecord* CDlcRegistry::GetRecord(int number) const {
    if (number < 1 || number > GetCount()) return nullptr;
    // The pointer leads into the array, so it dangles once an added record makes the storage grow
    // or Clear frees it.
    return &m_records[number - 1];
}

const CDlcRecord* CDlcRegistry::FindByName(const char* name) const {
    if (!name) return nullptr;
    for (const CDlcRecord& r : m_records.Items())
        if (strcasecmp(r.m_sName.c_str(), name) == 0) return &r;
    return nullptr;
}

const CDlcContentEntry* CDlcRegistry::FindContent(const char* contentName) const {
    if (!contentName) return nullptr;
    const std::vector<CDlcContentEntry>& items = m_content.Items();
    auto it = std::lower_bound(items.begin(), items.end(), contentName,
                               [](const CDlcContentEntry& e, const char* key) {
                                   return CompareContentNames(e.m_sName.c_str(), key) < 0;
                               });
    if (it == items.end() || CompareContentNames(it->m_sName.c_str(), contentName) != 0) return nullptr;
    return &*it;
}

int CDlcRegistry::CompareContentNames(const char* a, const char* b) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(a);
    const unsigned char* q = reinterpret_cast<const unsigned char*>(b);
    while (*p && *p == *q) ++p, ++q;
    // ab against abc stops at the end of ab and gives 0 - 99 = -99, so the shorter name sorts
    // first.
    return int(*p) - int(*q);
}

void CDlcRegistry::Clear() {
    m_records.SetSize(0);
    m_content.SetSize(0);
}

CDlcRegistry& DlcRegistry() {
    static CDlcRegistry registry;
    return registry;
}

bool HasDlc(const char* name) { return DlcRegistry().FindByName(name) != nullptr; }

// A missing option counts as enabled through the default, while a value other than 1, such as 2,
// counts as disabled.
bool IsOptionDlcEnabled(const char* packName) { return GetOptionInt("DLC", packName, 1) == 1; }

bool IsDlcEnabled(const char* contentName) {
    const CDlcContentEntry* entry = DlcRegistry().FindContent(contentName);
    if (!entry || entry->m_nRecord == -1) return false;
    const CDlcRecord* record = DlcRegistry().GetRecord(entry->m_nRecord);
    if (!record || record->m_sName.IsEmpty()) return false;
    return IsOptionDlcEnabled(record->m_sName.c_str());
}
